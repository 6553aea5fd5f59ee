// Fitting a label to a width and wrapping a description, on a drawing
// context with measures set by the test.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fake_dc.h"
#include "panel_stage.h"
#include "vorl_launcher.h"

namespace {

const ::testing::Environment* const g_guard =
    ::testing::AddGlobalTestEnvironment(new AssertGuardEnvironment);

std::string Show(const wxString& s) {
    std::string out;
    for (wxString::const_iterator it = s.begin(); it != s.end(); ++it) {
        const wxUniChar c = *it;
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == 0xA0)
            out += "<nbsp>";
        else
            out += wxString(c).utf8_str();
    }
    return "\"" + out + "\"";
}

std::string Show(const std::vector<wxString>& lines) {
    std::string out = "{";
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? ", " : "") + Show(lines[i]);
    return out + "}";
}

std::vector<wxString> ToVector(const wxArrayString& lines) {
    return std::vector<wxString>(lines.begin(), lines.end());
}

wxString Fit(const FakeMeasures& measures, const wxString& text, int width) {
    FakeDC dc(measures);
    wxString copy = text;
    return MainPanel::GetFittedText(dc, copy, width);
}

std::vector<wxString> Wrap(const FakeMeasures& measures, const wxString& text, int width,
                           int height) {
    FakeDC dc(measures);
    wxString copy = text;
    return ToVector(MainPanel::GetWrappedText(dc, copy, width, height));
}

const wxString kTwenty = "abcdefghijklmnopqrst";

} // namespace

// ---------------------------------------------------------------------------
// Fitting

struct FitCase {
    const char* name;
    wxString text;
    int width;
    int ellipsisWidth; // whole-text width of "...", or -1 for the sum (30)
    wxString expected;
};

TEST(FittedText, Table) {
    const std::vector<FitCase> cases = {
        {"exactly the width", "abcde", 50, 9, "abcde"},
        {"below the width", "abcde", 60, 9, "abcde"},
        {"empty text", "", 0, 9, ""},
        {"empty text, negative width", "", -5, 9, ""},
        // 10 px a character: partial[i] + 9 > 100 first at i = 9.
        {"worked example: i = 9 keeps 5", kTwenty, 100, 9, "abcde..."},
        {"i = 5 keeps 1", kTwenty, 59, 9, "a..."},
        {"i = 4 keeps none", kTwenty, 49, 9, "..."},
        {"i = 2 below 4", kTwenty, 30, 9, "..."},
        {"i = 0", kTwenty, 5, 9, "..."},
        {"width 0", kTwenty, 0, 9, "..."},
        {"negative width", kTwenty, -10, 9, "..."},
        {"one character over", "abcdefghijk", 100, 9, "abcde..."},
        // The ellipsis is measured as one text (40), not as three periods.
        {"ellipsis measured whole", kTwenty, 100, 40, "ab..."},
        {"ellipsis by its characters", kTwenty, 100, -1, "abc..."},
        {"kept part ends in a space", "abcd efghijklmnopq", 100, 9, "abcd ..."},
    };
    for (const FitCase& c : cases) {
        FakeMeasures m;
        if (c.ellipsisWidth >= 0)
            m.textWidths["..."] = c.ellipsisWidth;
        EXPECT_EQ(Show(Fit(m, c.text, c.width)), Show(c.expected)) << c.name;
    }
}

TEST(FittedText, CutCountsCharactersNotPixels) {
    // Ten narrow characters (2 px) then wide ones (10 px): partial widths
    // 2..20, then 30, 40, 50; with the 9 px ellipsis the first over 40 is
    // at i = 11, so 7 characters stay.
    FakeMeasures m;
    m.charWidths['i'] = 2;
    m.textWidths["..."] = 9;
    EXPECT_EQ(Show(Fit(m, "iiiiiiiiiimmmmm", 40)), Show("iiiiiii..."));
}

TEST(FittedText, DisagreeingMeasuresKeepTheText) {
    // The whole text reports 200 px, its characters add up to 50: by the
    // partial table everything fits, so the text stays as it is.
    FakeMeasures m;
    m.textWidths["abcde"] = 200;
    m.textWidths["..."] = 9;
    EXPECT_EQ(Show(Fit(m, "abcde", 100)), Show("abcde"));
    // With the ellipsis, the partial table fits three: i = 3, a normal cut.
    EXPECT_EQ(Show(Fit(m, "abcde", 45)), Show("..."));
}

TEST(FittedText, LeavesTheArgumentAlone) {
    FakeMeasures m;
    FakeDC dc(m);
    wxString text = kTwenty;
    MainPanel::GetFittedText(dc, text, 100);
    EXPECT_EQ(text, kTwenty);
}

// ---------------------------------------------------------------------------
// Wrapping (10 px a character, 15 px high unless a case says otherwise)

struct WrapCase {
    const char* name;
    wxString text;
    int width;
    int height;
    std::vector<wxString> expected;
};

TEST(WrappedText, Table) {
    const wxString nbsp(wxUniChar(0xA0));
    const std::vector<WrapCase> cases = {
        {"fits in one line", "hello world", 200, 15, {"hello world"}},
        {"exactly the width", "hello world", 110, 15, {"hello world"}},
        {"height below one line", "hello world", 200, 14, {}},
        {"height 0", "hello world", 200, 0, {}},
        {"negative height", "hello world", 200, -30, {}},
        {"empty text", "", 200, 100, {}},
        {"worked example", "abc defgh", 45, 45, {"abc ", "def", "gh"}},
        {"worked example, two lines", "abc defgh", 45, 30, {"abc ", "def"}},
        // j = 4 is the space: it is not searched, the break is hard.
        {"space at j is not a break", "abcd efgh", 45, 150, {"abc", "d ", "efgh"}},
        {"last of two spaces", "ab cd efgh", 75, 150, {"ab cd ", "efgh"}},
        {"two spaces in a row", "ab  cdefgh", 45, 150, {"ab  ", "cde", "fgh"}},
        // Position 0 is never a break.
        {"leading space, long word", " abcdefgh", 45, 150, {" ab", "cde", "fgh"}},
        {"j = 1 gives empty lines up to L", "ab", 15, 45, {"", "", ""}},
        // Not even one character fits: one-character lines; the empty rest
        // then fits and is the last line.
        {"j = 0", "abc", 5, 45, {"a", "b", "c"}},
        {"j = 0, passes end", "abc", 5, 1500, {"a", "b", "c", ""}},
        {"width 0", "abc", 0, 1500, {"a", "b", "c", ""}},
        {"negative width", "abc", -1, 1500, {"a", "b", "c", ""}},
        {"text dropped after L lines", "aaaa bbbb cccc dddd", 50, 30, {"aaaa ", "bbbb "}},
        {"all lines", "aaaa bbbb cccc dddd", 50, 60, {"aaaa ", "bbbb ", "cccc ", "dddd"}},
        {"tab is no break", "abc\tdefgh", 45, 150, {"abc", "\tde", "fgh"}},
        {"newline is no break", "abc\ndefgh", 45, 150, {"abc", "\nde", "fgh"}},
        {"no-break space is no break",
         "abc" + nbsp + "defgh",
         45,
         150,
         {"abc", nbsp + "de", "fgh"}},
        {"nothing trimmed", "ab   ", 45, 150, {"ab  ", " "}},
    };
    for (const WrapCase& c : cases) {
        FakeMeasures m;
        EXPECT_EQ(Show(Wrap(m, c.text, c.width, c.height)), Show(c.expected)) << c.name;
    }
}

TEST(WrappedText, DisagreeingMeasuresGiveTheRestWhole) {
    // "abc" reports 100 px as a whole but 30 px by its characters.
    FakeMeasures m;
    m.textWidths["abc"] = 100;
    EXPECT_EQ(Show(Wrap(m, "abc", 45, 150)), Show(std::vector<wxString>{"abc"}));
    // After a break the rest "de fg" reports 100 px but its characters fit
    // in 55: it is the last line, not broken at its space.
    m.textWidths["de fg"] = 100;
    EXPECT_EQ(Show(Wrap(m, "xxxx de fg", 55, 150)), Show(std::vector<wxString>{"xxxx ", "de fg"}));
}

TEST(WrappedText, LineCountComesFromTheFirstMeasure) {
    const wxString text = "aaaa bbbb cccc dddd";
    {
        // Whole text 15 high: L = 2, though the rests measure 1 high.
        FakeMeasures m;
        m.textHeights["bbbb cccc dddd"] = 1;
        m.textHeights["cccc dddd"] = 1;
        m.textHeights["dddd"] = 1;
        EXPECT_EQ(Show(Wrap(m, text, 50, 30)), Show(std::vector<wxString>{"aaaa ", "bbbb "}));
    }
    {
        // Whole text 10 high: L = 3, though the rests measure 30 or 0 high.
        FakeMeasures m;
        m.textHeights[text] = 10;
        m.textHeights["bbbb cccc dddd"] = 30;
        m.textHeights["cccc dddd"] = 0;
        EXPECT_EQ(Show(Wrap(m, text, 50, 30)),
                  Show(std::vector<wxString>{"aaaa ", "bbbb ", "cccc "}));
    }
    {
        // A text measuring 0 high has no lines, whatever the room.
        FakeMeasures m;
        m.textHeights[text] = 0;
        EXPECT_EQ(Show(Wrap(m, text, 500, 1000)), Show(std::vector<wxString>{}));
    }
}

TEST(WrappedText, WideCharacters) {
    // 'W' is 30 px: "aW Wa" has partial widths 10, 40, 50, 80, 90.
    FakeMeasures m;
    m.charWidths['W'] = 30;
    EXPECT_EQ(Show(Wrap(m, "aW Wa", 55, 150)), Show(std::vector<wxString>{"aW ", "Wa"}));
    // A single character wider than the width takes a line of its own.
    EXPECT_EQ(Show(Wrap(m, "WWa", 25, 45)), Show(std::vector<wxString>{"W", "W", "a"}));
}

// Over many random texts and widths: the lines joined are a leading part of
// the text, there are at most L lines, text is only dropped when all L
// passes ran, and every line fits unless it is a single character.
TEST(WrappedText, LinesAreALeadingPartOfTheText) {
    FakeMeasures m;
    m.charWidths[' '] = 4;
    m.charWidths['i'] = 3;
    m.charWidths['m'] = 16;
    const wxString alphabet = wxString::FromUTF8("aim  \t\xC2\xA0");
    std::mt19937 random(20240611);
    for (int round = 0; round < 3000; ++round) {
        wxString text;
        const int length = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < length; ++i)
            text += alphabet[std::uniform_int_distribution<int>(0, alphabet.length() - 1)(random)];
        const int width = std::uniform_int_distribution<int>(-5, 120)(random);
        const int height = std::uniform_int_distribution<int>(0, 200)(random);
        const std::vector<wxString> lines = Wrap(m, text, width, height);
        const size_t limit = text.empty() ? 0 : static_cast<size_t>(height / 15);

        wxString joined;
        for (const wxString& line : lines) {
            joined += line;
            EXPECT_TRUE(line.length() <= 1 || m.Width(line) <= width)
                << "line " << Show(line) << " wider than " << width << " in " << Show(text);
        }
        SCOPED_TRACE("text " + Show(text) + " width " + std::to_string(width) + " height " +
                     std::to_string(height) + " lines " + Show(lines));
        ASSERT_TRUE(text.StartsWith(joined));
        ASSERT_LE(lines.size(), limit);
        if (joined != text) {
            ASSERT_EQ(lines.size(), limit);
        }
    }
}

TEST(WrappedText, LeavesTheArgumentAlone) {
    FakeMeasures m;
    FakeDC dc(m);
    wxString text = "abc defgh";
    MainPanel::GetWrappedText(dc, text, 45, 45);
    EXPECT_EQ(text, "abc defgh");
}
