// The program's entry: the framework's main and application factory.
#include "vorl_launcher.h"

wxIMPLEMENT_APP(MyApp);
