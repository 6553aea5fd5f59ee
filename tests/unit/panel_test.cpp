// The main panel right after construction: size, pictures, state, fonts,
// colours and window style.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "staged_panel_test.h"
#include "test_support.h"
#include "vorl_launcher.h"

namespace {

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// A 100 by 50 background: left half red, right half blue.
wxImage Background() {
    wxImage image(100, 50);
    image.SetRGB(wxRect(0, 0, 50, 50), 255, 0, 0);
    image.SetRGB(wxRect(50, 0, 50, 50), 0, 0, 255);
    return image;
}

// A 300 by 2 divider, one grey.
wxImage Divider() {
    wxImage image(300, 2);
    image.SetRGB(wxRect(0, 0, 300, 2), 128, 128, 128);
    return image;
}

// A staged executable folder (launcher_data with en/strings.xml holding two
// options) and a frame of the program's client size for the panel.
class PanelTest : public StagedPanelTest {
  protected:
    void SetUp() override {
        StagedPanelTest::SetUp();
        m_exe.Write("launcher_data/en/strings.xml",
                    "<launcher><options>"
                    "<option><type>executable</type><label>One</label></option>"
                    "<option><type>browser</type><label>Two</label></option>"
                    "</options></launcher>\n");
    }

    wxString ImagesDir() const { return m_exe.Path() + "/launcher_data/images"; }

    void SaveBackground(const wxString& folder) {
        m_exe.MakeDir(folder);
        ASSERT_TRUE(Background().SaveFile(m_exe.Path() + "/" + folder + "/launcher_background.png",
                                          wxBITMAP_TYPE_PNG));
    }
    void SaveDivider(const wxString& folder) {
        m_exe.MakeDir(folder);
        ASSERT_TRUE(Divider().SaveFile(m_exe.Path() + "/" + folder + "/horiz_div_line.png",
                                       wxBITMAP_TYPE_PNG));
    }

    MainPanel* MakePanel() { return StagedPanelTest::MakePanel("panel"); }
};

TEST_F(PanelTest, StateAfterConstruction) {
    SaveBackground("launcher_data/images");
    SaveDivider("launcher_data/images");
    CapturedLog log;
    MainPanel* panel = MakePanel();
    EXPECT_TRUE(log.messages.empty()) << Utf8(log.messages.front().text);

    EXPECT_EQ(panel->GetParent(), m_frame);
    EXPECT_EQ(panel->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(panel->GetClientSize(), wxSize(947, 643));

    // The background is stretched to the client size, the aspect not kept.
    ASSERT_TRUE(panel->m_background.IsOk());
    ASSERT_EQ(panel->m_background.GetSize(), wxSize(947, 643));
    EXPECT_EQ(panel->m_background.GetRed(10, 10), 255);
    EXPECT_EQ(panel->m_background.GetBlue(10, 10), 0);
    EXPECT_EQ(panel->m_background.GetRed(936, 632), 0);
    EXPECT_EQ(panel->m_background.GetBlue(936, 632), 255);
    // The divider keeps its own size.
    ASSERT_TRUE(panel->m_divider.IsOk());
    ASSERT_EQ(panel->m_divider.GetSize(), wxSize(300, 2));
    EXPECT_EQ(panel->m_divider.GetGreen(150, 1), 128);

    EXPECT_EQ(panel->m_optionCount, 2);
    EXPECT_EQ(panel->m_focusedOption, -1);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(panel->m_pids[i], -1);
        if (i < panel->m_optionCount)
            EXPECT_FALSE(panel->m_options[i].rect.IsEmpty());
        else
            EXPECT_EQ(panel->m_options[i].rect, wxRect(0, 0, 0, 0));
    }
}

TEST_F(PanelTest, FontsColoursAndStyle) {
    SaveBackground("launcher_data/images");
    SaveDivider("launcher_data/images");
    CapturedLog log;
    MainPanel* panel = MakePanel();

    struct Case {
        const char* what;
        const wxFont& font;
        wxFontWeight weight;
    };
    const Case fonts[] = {
        {"masthead", panel->m_mastheadFont, wxFONTWEIGHT_BOLD},
        {"option", panel->m_optionFont, wxFONTWEIGHT_NORMAL},
        {"title", panel->m_titleFont, wxFONTWEIGHT_BOLD},
        {"description", panel->m_descriptionFont, wxFONTWEIGHT_NORMAL},
    };
    for (const Case& c : fonts) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.font.IsOk());
        EXPECT_EQ(c.font.GetPointSize(), 12);
        EXPECT_EQ(c.font.GetWeight(), c.weight);
        EXPECT_EQ(c.font.GetStyle(), wxFONTSTYLE_NORMAL);
        EXPECT_FALSE(c.font.GetUnderlined());
        EXPECT_EQ(c.font.GetFamily(), wxFONTFAMILY_SWISS);
    }

    EXPECT_EQ(panel->m_textColour, wxColour(0xDC, 0xDB, 0xD9));
    EXPECT_EQ(panel->m_textColour.Alpha(), wxALPHA_OPAQUE);
    EXPECT_EQ(panel->m_highlightColour, wxColour(0xD5, 0xE7, 0xF8));
    EXPECT_EQ(panel->m_highlightColour.Alpha(), wxALPHA_OPAQUE);
    ASSERT_TRUE(panel->m_highlightBrush.IsOk());
    EXPECT_EQ(panel->m_highlightBrush.GetStyle(), wxBRUSHSTYLE_SOLID);
    EXPECT_EQ(panel->m_highlightBrush.GetColour(), wxColour(0xD5, 0xE7, 0xF8));
    EXPECT_TRUE(panel->m_handCursor.IsOk());

    // The panel takes every key itself, Tab included.
    EXPECT_TRUE(panel->HasFlag(wxWANTS_CHARS));
    EXPECT_FALSE(panel->HasFlag(wxTAB_TRAVERSAL));
}

// Missing pictures are reported by the framework and leave the picture empty;
// the panel is made all the same. Pictures in an images folder of the
// language folder are never used.
struct PictureCase {
    const char* what;
    bool background;
    bool divider;
    bool inLanguageFolder;
};

class MissingPictureTest : public PanelTest, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(MissingPictureTest, ReportedAndLeftEmpty) {
    const PictureCase& c = GetParam();
    if (c.background)
        SaveBackground("launcher_data/images");
    if (c.divider)
        SaveDivider("launcher_data/images");
    if (c.inLanguageFolder) {
        SaveBackground("launcher_data/en/images");
        SaveDivider("launcher_data/en/images");
    }

    CapturedLog log;
    MainPanel* panel = MakePanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->GetClientSize(), wxSize(947, 643));
    EXPECT_EQ(panel->m_optionCount, 2);
    EXPECT_EQ(panel->m_background.IsOk(), c.background);
    EXPECT_EQ(panel->m_divider.IsOk(), c.divider);

    // Two errors for each missing file, each naming it.
    std::vector<wxString> missing;
    if (!c.background)
        missing.push_back(ImagesDir() + "/launcher_background.png");
    if (!c.divider)
        missing.push_back(ImagesDir() + "/horiz_div_line.png");
    const std::vector<wxString> errors = log.Errors();
    EXPECT_EQ(log.messages.size(), errors.size());
    ASSERT_EQ(errors.size(), 2 * missing.size());
    for (size_t i = 0; i < missing.size(); ++i) {
        EXPECT_TRUE(errors[2 * i].StartsWith("can't open file '" + missing[i] + "'"))
            << Utf8(errors[2 * i]);
        EXPECT_EQ(errors[2 * i + 1], "Failed to load image from file \"" + missing[i] + "\".");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, MissingPictureTest,
    ::testing::Values(PictureCase{"no_background", false, true, false},
                      PictureCase{"no_divider", true, false, false},
                      PictureCase{"only_in_language_folder", false, false, true}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.what); });

} // namespace
