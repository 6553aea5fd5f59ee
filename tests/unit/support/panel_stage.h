// A main panel on a frame of the program's client size, built on a staged
// program folder, and a guard that turns framework assertions into test
// failures and stray log messages into lines on stderr, instead of blocking
// dialogs.
#ifndef PANEL_STAGE_H
#define PANEL_STAGE_H

#include <memory>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/wx.h>

#include "test_support.h"
#include "vorl_launcher.h"

// Reports every framework assertion as a failure of the running test.
inline void FailOnAssert(const wxString& file, int line, const wxString& func, const wxString& cond,
                         const wxString& msg) {
    ADD_FAILURE() << "wx assertion " << cond.utf8_str() << " in " << func.utf8_str() << " at "
                  << file.utf8_str() << ":" << line << ": " << msg.utf8_str();
}

// Assertions fail the test; anything logged outside a CapturedLog goes to
// stderr instead of a message dialog that would wait for a click.
inline void GuardTheFramework() {
    wxSetAssertHandler(FailOnAssert);
    delete wxLog::SetActiveTarget(new wxLogStderr);
}

class AssertGuardEnvironment : public ::testing::Environment {
  public:
    void SetUp() override { GuardTheFramework(); }
};

// Writes a PNG of one colour; returns whether it was saved.
inline bool WriteSolidPng(const wxString& path, int width, int height, const wxColour& colour) {
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    return image.SaveFile(path, wxBITMAP_TYPE_PNG);
}

// A frame with a main panel, built with g_exeDir pointing at a staged folder
// (pictures optional, no strings.xml: the panel starts with no options). The
// framework's reports about the missing files are captured, not shown.
class StagedPanel {
  public:
    static const wxColour& BackgroundColour() {
        static const wxColour c(12, 90, 34);
        return c;
    }
    static const wxColour& DividerColour() {
        static const wxColour c(250, 10, 240);
        return c;
    }

    explicit StagedPanel(bool background = false, bool divider = false, bool show = true) {
        g_exeDir = m_dir.Path();
        const wxString images = m_dir.Path() + "/launcher_data/images/";
        if (background)
            WriteSolidPng(images + "launcher_background.png", 64, 48, BackgroundColour());
        if (divider)
            WriteSolidPng(images + "horiz_div_line.png", 300, 2, DividerColour());
        CapturedLog log;
        frame = new wxFrame(NULL, wxID_ANY, "test");
        frame->SetClientSize(947, 643);
        panel = new MainPanel(frame);
        if (show) {
            frame->Show();
            for (int i = 0; i < 5; ++i)
                wxYield();
        }
        startupLog = log.messages;
    }
    ~StagedPanel() {
        frame->Destroy();
        wxYield();
    }
    StagedPanel(const StagedPanel&) = delete;
    StagedPanel& operator=(const StagedPanel&) = delete;

    const wxString& Dir() const { return m_dir.Path(); }

  private:
    TempDir m_dir;

  public:
    wxFrame* frame;
    MainPanel* panel;
    std::vector<LoggedMessage> startupLog;
};

#endif
