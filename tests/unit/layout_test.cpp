// Option layout with the real option font, and drawing into a bitmap whose
// pixels the test reads back.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include "panel_stage.h"
#include "test_support.h"
#include "vorl_launcher.h"

namespace {

const ::testing::Environment* const g_guard =
    ::testing::AddGlobalTestEnvironment(new AssertGuardEnvironment);

const wxColour kIconColour(200, 40, 40);
const wxColour kTallIconColour(40, 40, 200);

// Writes an icon picture below the staged folder; returns its path.
wxString Icon(const StagedPanel& stage, const wxString& name, int width, int height,
              const wxColour& colour = kIconColour) {
    const wxString path = stage.Dir() + "/icons/" + name;
    EXPECT_TRUE(WriteSolidPng(path, width, height, colour)) << path.utf8_str();
    return path;
}

std::string Describe(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
           std::to_string(r.height);
}

// The label as the layout fits it, and its measures, in the option font.
struct Measured {
    wxString fitted;
    wxSize size;
};

Measured MeasureLabel(MainPanel* panel, const wxString& label, int budget) {
    wxClientDC dc(panel);
    dc.SetFont(panel->m_optionFont);
    wxString copy = label;
    Measured m;
    m.fitted = MainPanel::GetFittedText(dc, copy, budget);
    m.size = dc.GetTextExtent(m.fitted);
    return m;
}

bool SameColour(const wxImage& image, int x, int y, const wxColour& c) {
    return image.GetRed(x, y) == c.Red() && image.GetGreen(x, y) == c.Green() &&
           image.GetBlue(x, y) == c.Blue();
}

std::string PixelAt(const wxImage& image, int x, int y) {
    return std::to_string(x) + "," + std::to_string(y) + " = " +
           std::to_string(image.GetRed(x, y)) + "," + std::to_string(image.GetGreen(x, y)) + "," +
           std::to_string(image.GetBlue(x, y));
}

// Pixels of a rectangle that differ from a colour.
int CountOther(const wxImage& image, const wxRect& r, const wxColour& c) {
    int count = 0;
    for (int y = r.y; y < r.GetBottom() + 1; ++y)
        for (int x = r.x; x < r.GetRight() + 1; ++x)
            if (!SameColour(image, x, y, c))
                ++count;
    return count;
}

// Renders the panel into a 947x643 bitmap first filled with a colour.
wxImage RenderToImage(MainPanel* panel, const wxColour& fill) {
    wxBitmap bitmap(947, 643, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(fill));
        dc.Clear();
        panel->Render(dc);
    }
    return bitmap.ConvertToImage();
}

} // namespace

TEST(Layout, PanelHasTheProgramsClientWidth) {
    StagedPanel stage;
    EXPECT_EQ(stage.panel->GetClientSize(), wxSize(947, 643));
}

// The worked example's arithmetic with the real font: without an icon the
// rectangle is the label plus 20 each way; with an icon the icon's width and
// 10 come first and the taller of icon and label counts; each next option
// starts 20 below the last.
TEST(Layout, RectanglesFromIconsAndLabels) {
    StagedPanel stage;
    MainPanel* panel = stage.panel;
    const int budget = 947 - 465;
    struct Entry {
        const char* name;
        wxString icon; // empty: none
        int iconWidth, iconHeight;
        wxString label;
    };
    const std::vector<Entry> entries = {
        {"no icon", "", 0, 0, "Install the program"},
        {"48x48 icon", Icon(stage, "square.png", 48, 48), 48, 48, "Read the manual"},
        {"30x60 icon, taller than the label", Icon(stage, "tall.png", 30, 60), 30, 60, "Tall"},
        {"no icon, empty label", "", 0, 0, ""},
        {"8x4 icon, lower than the label", Icon(stage, "flat.png", 8, 4), 8, 4, "Flat one"},
    };
    for (const Entry& e : entries)
        ASSERT_TRUE(panel->AddOption("executable", e.icon, e.label, "d", "x"));
    ASSERT_EQ(panel->m_optionCount, 5);
    panel->CalculateOptionLayout();

    int top = 100;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const int iconPart = e.icon.empty() ? 0 : e.iconWidth + 10;
        const Measured label = MeasureLabel(panel, e.label, budget - iconPart);
        EXPECT_EQ(label.fitted, e.label) << e.name << ": short labels are not cut";
        const int height = std::max(e.icon.empty() ? 0 : e.iconHeight, label.size.y);
        const wxRect expected(30, top, iconPart + label.size.x + 20, height + 20);
        EXPECT_EQ(Describe(panel->m_options[i].rect), Describe(expected)) << e.name;
        top += expected.height + 20;
    }
    // The label measures something in this font, so the sizes above are not
    // all zero by accident.
    EXPECT_GT(MeasureLabel(panel, "Tall", budget).size.y, 0);
    EXPECT_EQ(panel->m_options[2].rect.height, 80);
    EXPECT_EQ(panel->m_options[3].rect.width, 20);

    // A second layout gives the same rectangles (the running top restarts).
    std::vector<std::string> first;
    for (int i = 0; i < 5; ++i)
        first.push_back(Describe(panel->m_options[i].rect));
    panel->CalculateOptionLayout();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Describe(panel->m_options[i].rect), first[i]) << "option " << i;
}

TEST(Layout, LongLabelsAreCutToTheBudgetLessTheIconPart) {
    StagedPanel stage;
    MainPanel* panel = stage.panel;
    const int budget = 947 - 465;
    wxString label;
    for (int i = 0; i < 12; ++i)
        label += "A rather long label ";
    const wxString icon = Icon(stage, "square.png", 48, 48);
    panel->AddOption("browser", "", label, "d", "x");
    panel->AddOption("browser", icon, label, "d", "x");
    panel->CalculateOptionLayout();

    const Measured plain = MeasureLabel(panel, label, budget);
    const Measured withIcon = MeasureLabel(panel, label, budget - 58);
    for (const Measured* m : {&plain, &withIcon}) {
        EXPECT_TRUE(m->fitted.EndsWith("...")) << m->fitted.utf8_str();
        EXPECT_TRUE(label.StartsWith(m->fitted.Left(m->fitted.length() - 3)));
    }
    EXPECT_LE(plain.size.x, budget);
    EXPECT_LE(withIcon.size.x, budget - 58);
    EXPECT_LT(withIcon.fitted.length(), plain.fitted.length());

    const wxRect& r0 = panel->m_options[0].rect;
    const wxRect& r1 = panel->m_options[1].rect;
    EXPECT_EQ(Describe(r0), Describe(wxRect(30, 100, plain.size.x + 20, plain.size.y + 20)));
    EXPECT_EQ(Describe(r1), Describe(wxRect(30, 100 + r0.height + 20, 58 + withIcon.size.x + 20,
                                            std::max(48, withIcon.size.y) + 20)));
    // Neither rectangle reaches into the right-hand column.
    EXPECT_LE(r0.GetRight(), 947 - 395);
    EXPECT_LE(r1.GetRight(), 947 - 395);
}

// An icon as wide as the label budget or wider leaves the label no room (a
// budget of 0 or less): the label becomes the ellipsis, nothing breaks.
TEST(Layout, IconsWiderThanTheBudget) {
    StagedPanel stage;
    MainPanel* panel = stage.panel;
    const std::vector<int> widths = {947 - 475, 947 - 474, 520};
    for (int w : widths)
        panel->AddOption("executable", Icon(stage, wxString::Format("wide%d.png", w), w, 20),
                         "Some label", "d", "x");
    panel->CalculateOptionLayout();
    int top = 100;
    for (size_t i = 0; i < widths.size(); ++i) {
        const int iconPart = widths[i] + 10;
        const Measured label = MeasureLabel(panel, "Some label", 947 - 465 - iconPart);
        EXPECT_EQ(label.fitted, "...") << widths[i];
        const wxRect expected(30, top, iconPart + label.size.x + 20,
                              std::max(20, label.size.y) + 20);
        EXPECT_EQ(Describe(panel->m_options[i].rect), Describe(expected)) << widths[i];
        top += expected.height + 20;
    }
}

TEST(Layout, UnusedSlotsStayEmpty) {
    StagedPanel stage;
    MainPanel* panel = stage.panel;
    EXPECT_EQ(panel->m_optionCount, 0);
    panel->CalculateOptionLayout();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Describe(panel->m_options[i].rect), "0,0,0,0") << "slot " << i;

    panel->AddOption("executable", "", "One", "d", "x");
    panel->AddOption("executable", "", "Two", "d", "x");
    panel->CalculateOptionLayout();
    EXPECT_NE(Describe(panel->m_options[1].rect), "0,0,0,0");
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(Describe(panel->m_options[i].rect), "0,0,0,0") << "slot " << i;
}

TEST(Layout, AtMostFiveOptions) {
    StagedPanel stage;
    MainPanel* panel = stage.panel;
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(panel->AddOption("executable", "", wxString::Format("O%d", i), "d", "x"));
    EXPECT_FALSE(panel->AddOption("executable", "", "Sixth", "d", "x"));
    EXPECT_EQ(panel->m_optionCount, 5);
    EXPECT_EQ(panel->m_options[4].label, "O4");
}

// Drawing: the background from 0,0, the highlight inside the focused
// option's rectangle only, the divider 10 below each rectangle, the icon 10
// in from the rectangle's corner, text in the masthead and title places.
TEST(Render, PixelsOfBackgroundHighlightDividerAndIcon) {
    StagedPanel stage(true, true);
    MainPanel* panel = stage.panel;
    ASSERT_TRUE(panel->m_background.IsOk());
    ASSERT_TRUE(panel->m_divider.IsOk());
    panel->AddOption("executable", "", "First option", "The first one.", "x");
    panel->AddOption("executable", Icon(stage, "square.png", 48, 48), "Second option",
                     "The second one.", "x");
    panel->CalculateOptionLayout();
    const wxColour& bg = StagedPanel::BackgroundColour();
    const wxColour& highlight = panel->m_highlightColour;
    const wxColour fill(1, 2, 3);

    for (int focus : {0, 1}) {
        SCOPED_TRACE("focus " + std::to_string(focus));
        panel->m_focusedOption = focus;
        const wxImage image = RenderToImage(panel, fill);
        EXPECT_TRUE(SameColour(image, 0, 0, bg)) << PixelAt(image, 0, 0);
        EXPECT_TRUE(SameColour(image, 946, 642, bg)) << PixelAt(image, 946, 642);

        for (int i = 0; i < 2; ++i) {
            const wxRect& r = panel->m_options[i].rect;
            const int midY = r.y + r.height / 2;
            // Left of the label and right of it, away from the rounded corners.
            const wxColour& inside = i == focus ? highlight : bg;
            EXPECT_TRUE(SameColour(image, r.x + 4, midY, inside)) << PixelAt(image, r.x + 4, midY);
            EXPECT_TRUE(SameColour(image, r.GetRight() - 3, midY, inside))
                << PixelAt(image, r.GetRight() - 3, midY);
            // Outside the rectangle, left of it: background.
            EXPECT_TRUE(SameColour(image, r.x - 3, midY, bg)) << PixelAt(image, r.x - 3, midY);

            const int dy = r.y + r.height + 10;
            EXPECT_TRUE(SameColour(image, r.x, dy, StagedPanel::DividerColour()))
                << PixelAt(image, r.x, dy);
            EXPECT_TRUE(SameColour(image, r.x + 299, dy + 1, StagedPanel::DividerColour()))
                << PixelAt(image, r.x + 299, dy + 1);
            EXPECT_TRUE(SameColour(image, r.x + 300, dy, bg)) << PixelAt(image, r.x + 300, dy);
            EXPECT_TRUE(SameColour(image, r.x, dy - 1, bg)) << PixelAt(image, r.x, dy - 1);
        }

        const wxRect& r = panel->m_options[1].rect;
        EXPECT_TRUE(SameColour(image, r.x + 10, r.y + 10, kIconColour))
            << PixelAt(image, r.x + 10, r.y + 10);
        EXPECT_TRUE(SameColour(image, r.x + 57, r.y + 57, kIconColour))
            << PixelAt(image, r.x + 57, r.y + 57);
        EXPECT_FALSE(SameColour(image, r.x + 58, r.y + 58, kIconColour))
            << PixelAt(image, r.x + 58, r.y + 58);
        EXPECT_FALSE(SameColour(image, r.x + 9, r.y + 9, kIconColour))
            << PixelAt(image, r.x + 9, r.y + 9);

        // Text was drawn in the masthead and in the title line.
        EXPECT_GT(CountOther(image, wxRect(150, 33, 200, 20), bg), 0);
        EXPECT_GT(CountOther(image, wxRect(947 - 395, 105, 365, 20), bg), 0);
        EXPECT_GT(CountOther(image, wxRect(947 - 395, 150, 365, 20), bg), 0);
        // The gap between the masthead and the title line stays background.
        EXPECT_EQ(CountOther(image, wxRect(947 - 395, 60, 365, 40), bg), 0);
    }

    // No focus: neither rectangle is highlighted.
    panel->m_focusedOption = -1;
    const wxImage image = RenderToImage(panel, fill);
    for (int i = 0; i < 2; ++i) {
        const wxRect& r = panel->m_options[i].rect;
        EXPECT_TRUE(SameColour(image, r.x + 4, r.y + r.height / 2, bg));
    }

    // The title and description follow the focus: each focus draws other
    // pixels there, and the same focus the same pixels again.
    const wxRect title(947 - 395, 105, 395, 30), description(947 - 395, 150, 365, 40);
    std::vector<wxImage> titles, descriptions;
    for (int focus : {-1, 0, 1, 0}) {
        panel->m_focusedOption = focus;
        const wxImage drawn = RenderToImage(panel, fill);
        titles.push_back(drawn.GetSubImage(title));
        descriptions.push_back(drawn.GetSubImage(description));
    }
    auto same = [](const wxImage& a, const wxImage& b) {
        return memcmp(a.GetData(), b.GetData(), a.GetWidth() * a.GetHeight() * 3) == 0;
    };
    for (const std::vector<wxImage>* band : {&titles, &descriptions}) {
        EXPECT_FALSE(same((*band)[0], (*band)[1]));
        EXPECT_FALSE(same((*band)[1], (*band)[2]));
        EXPECT_FALSE(same((*band)[0], (*band)[2]));
        EXPECT_TRUE(same((*band)[1], (*band)[3]));
    }
}

// Nothing to draw for a missing background, divider or icon (and an icon
// file that is no picture): no assertion, the bitmap keeps its fill there.
TEST(Render, MissingPicturesDrawNothing) {
    StagedPanel stage;
    MainPanel* panel = stage.panel;
    EXPECT_FALSE(panel->m_background.IsOk());
    EXPECT_FALSE(panel->m_divider.IsOk());
    const wxString notAPicture = stage.Dir() + "/icons/broken.png";
    {
        CapturedLog log;
        panel->AddOption("executable", stage.Dir() + "/icons/missing.png", "Missing icon", "d",
                         "x");
        wxFileName::Mkdir(stage.Dir() + "/icons", 0755, wxPATH_MKDIR_FULL);
        FILE* f = fopen(notAPicture.utf8_str(), "wb");
        ASSERT_TRUE(f);
        fputs("not a picture", f);
        fclose(f);
        panel->AddOption("executable", notAPicture, "Broken icon", "d", "x");
    }
    EXPECT_FALSE(panel->m_options[0].icon.IsOk());
    EXPECT_FALSE(panel->m_options[1].icon.IsOk());
    panel->CalculateOptionLayout();
    const wxColour fill(1, 2, 3);
    for (int focus : {-1, 0, 1}) {
        panel->m_focusedOption = focus;
        const wxImage image = RenderToImage(panel, fill);
        EXPECT_TRUE(SameColour(image, 0, 0, fill)) << PixelAt(image, 0, 0);
        for (int i = 0; i < 2; ++i) {
            const wxRect& r = panel->m_options[i].rect;
            EXPECT_TRUE(SameColour(image, r.x, r.y + r.height + 10, fill));
        }
    }
}
