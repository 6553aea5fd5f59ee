// A test fixture with a staged executable folder: g_exeDir points at it while
// the test runs, and panels are built in frames made as the program makes its
// window. The globals and the string table are put back afterwards.
#ifndef STAGED_PANEL_TEST_H
#define STAGED_PANEL_TEST_H

#include <gtest/gtest.h>

#include "test_support.h"
#include "vorl_launcher.h"

class StagedPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_exeDir = g_exeDir;
        m_langDir = g_langDir;
        g_exeDir = m_exe.Path();
        g_stringHash.clear();
    }

    void TearDown() override {
        if (m_frame) {
            DestroyFrame();
            // The frame is really gone, not left for a later test.
            EXPECT_EQ(wxTopLevelWindows.GetCount(), 0u);
        }
        g_stringHash.clear();
        g_exeDir = m_exeDir;
        g_langDir = m_langDir;
    }

    // Builds the panel in a new frame; the frame goes with the next call or
    // at the end of the test.
    MainPanel* MakePanel(const wxString& title) {
        DestroyFrame();
        m_frame = MakeLauncherFrame(title);
        return new MainPanel(m_frame);
    }

    TempDir m_exe;
    wxFrame* m_frame = nullptr;
    // Catches whatever a test does not capture itself, so that nothing is
    // left for the framework to show in a box.
    CapturedLog m_quiet;

  private:
    void DestroyFrame() {
        if (!m_frame)
            return;
        m_frame->Destroy();
        wxTheApp->ProcessIdle();
        m_frame = nullptr;
    }

    wxString m_exeDir;
    wxString m_langDir;
};

#endif
