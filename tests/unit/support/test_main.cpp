// The main of every in-process test program: starts the framework on the
// X server in DISPLAY, then runs the tests.
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/wx.h>

#include "test_support.h"

namespace {
class TestApp : public wxApp {
  public:
    bool OnInit() override {
        wxImage::AddHandler(new wxPNGHandler);
        return true;
    }
};
} // namespace

TempDir::TempDir() {
    char pattern[] = "/tmp/vorl-test-XXXXXX";
    m_path = wxString::FromUTF8(mkdtemp(pattern));
}

TempDir::~TempDir() {
    if (!m_path.empty())
        wxFileName::Rmdir(m_path, wxPATH_RMDIR_RECURSIVE);
}

wxString TempDir::Write(const wxString& relative, const std::string& content) const {
    const wxString path = m_path + "/" + relative;
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    FILE* f = fopen(path.utf8_str(), "wb");
    if (f) {
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
    return path;
}

wxString TempDir::MakeDir(const wxString& relative) const {
    const wxString path = m_path + "/" + relative;
    wxFileName::Mkdir(path, 0755, wxPATH_MKDIR_FULL);
    return path;
}

wxFrame* MakeLauncherFrame(const wxString& title) {
    wxFrame* frame =
        new wxFrame(NULL, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
                    wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN);
    frame->SetClientSize(947, 643);
    frame->Show();
    return frame;
}

wxString ReadFile(const wxString& path) {
    FILE* f = fopen(path.utf8_str(), "rb");
    if (!f)
        return wxString();
    std::string content;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    fclose(f);
    return wxString::FromUTF8(content.c_str());
}

double TimeScale() {
    static const double scale = [] {
        const char* text = getenv("VORL_TEST_TIME_SCALE");
        const double value = text && *text ? strtod(text, nullptr) : 1.0;
        return value > 1.0 ? value : 1.0;
    }();
    return scale;
}

long ScaledMillis(long baseMillis) {
    return static_cast<long>(baseMillis * TimeScale());
}

bool WaitUntil(const std::function<bool()>& condition, long baseMillis) {
    const wxLongLong end = wxGetLocalTimeMillis() + ScaledMillis(baseMillis);
    while (!condition()) {
        if (wxGetLocalTimeMillis() >= end)
            return condition();
        wxYield();
        wxMilliSleep(10);
    }
    return true;
}

void Settle(long baseMillis) {
    const wxLongLong end = wxGetLocalTimeMillis() + ScaledMillis(baseMillis);
    do {
        wxYield();
        wxMilliSleep(10);
    } while (wxGetLocalTimeMillis() < end);
}

wxString WaitForLines(const wxString& path, size_t lines) {
    wxString content;
    WaitUntil([&] {
        content = ReadFile(path);
        return static_cast<size_t>(content.Freq('\n')) >= lines;
    });
    return content;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "cannot start the framework (is DISPLAY set?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
