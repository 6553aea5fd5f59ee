// libFuzzer target for the reading of strings.xml: each input is written to
// the strings.xml of a private data folder, then read the way start-up reads
// it (MyApp::LoadStrings for the string table, MainPanel::LoadOptions for the
// options), laid out and drawn with every focus state. One frame and panel
// live across inputs; run it with a display (tests/with_xvfb.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wx.h>

#include "vorl_launcher.h"

namespace {

// Swallows every message, so that nothing piles up for an idle time that never comes.
class DiscardLog : public wxLog {
  protected:
    void DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&) override {
        // Touch the text, so that its making is not optimised away.
        volatile size_t length = msg.length();
        (void)length;
    }
};

wxString g_stringsPath;
MainPanel* g_panel = NULL;
wxBitmap* g_canvas = NULL;

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = size == 0 || fwrite(data, 1, size, f) == size;
    return fclose(f) == 0 && ok;
}

// Copies a file of the sample data folder, if there is one, for the inputs' icons.
void CopyIfThere(const wxString& from, const wxString& to) {
    if (wxFileExists(from))
        wxCopyFile(from, to, true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The language folder is always "en": no locale of the system takes part.
    setenv("LANG", "C", 1);
    setenv("LC_ALL", "C", 1);
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 1);

    char pattern[] = "/tmp/vorl-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) {
        perror("mkdtemp");
        exit(1);
    }
    const wxString root = wxString::FromUTF8(dir);
    wxFileName::Mkdir(root + "/launcher_data/en/icons", 0755, wxPATH_MKDIR_FULL);
    wxFileName::Mkdir(root + "/launcher_data/images", 0755, wxPATH_MKDIR_FULL);
    const char* sample = getenv("VORL_SAMPLE_DATA");
    if (sample) {
        const wxString from = wxString::FromUTF8(sample);
        CopyIfThere(from + "/en/icons/system.png", root + "/launcher_data/en/icons/system.png");
        CopyIfThere(from + "/images/horiz_div_line.png",
                    root + "/launcher_data/images/horiz_div_line.png");
    }
    g_stringsPath = root + "/launcher_data/en/strings.xml";

    MyApp* app = new MyApp;
    wxApp::SetInstance(app);
    if (!wxEntryStart(*argc, *argv)) {
        fprintf(stderr, "cannot start the framework (is DISPLAY set?)\n");
        exit(1);
    }
    delete wxLog::SetActiveTarget(new DiscardLog);
    wxImage::AddHandler(new wxPNGHandler);
    g_exeDir = root;

    wxFrame* frame = new wxFrame(NULL, wxID_ANY, wxT("fuzz"));
    frame->SetClientSize(947, 643);
    frame->Show();
    g_panel = new MainPanel(frame);
    g_canvas = new wxBitmap(947, 643);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!WriteFile(std::string(g_stringsPath.utf8_str()), data, size))
        return 0;

    g_stringHash.clear();
    static_cast<MyApp*>(wxTheApp)->LoadStrings();

    for (int i = 0; i < 5; ++i)
        g_panel->m_options[i] = PlaxtOption();
    g_panel->m_optionCount = 0;
    g_panel->m_focusedOption = -1;
    g_panel->LoadOptions();
    g_panel->CalculateOptionLayout();

    wxMemoryDC dc(*g_canvas);
    for (int focus = -1; focus < g_panel->m_optionCount; ++focus) {
        g_panel->m_focusedOption = focus;
        g_panel->Render(dc);
    }
    g_panel->m_focusedOption = -1;
    return 0;
}
