// Reading the options of strings.xml into a real panel: filtering by system,
// type checks, the children of an option, icons, the limit of five and the
// messages logged on the way.
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <wx/imagjpeg.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>
#include <wx/xml/xml.h>

#include "staged_panel_test.h"
#include "test_support.h"
#include "vorl_launcher.h"

namespace {

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

std::string LevelName(wxLogLevel level) {
    switch (level) {
    case wxLOG_Error:
        return "error";
    case wxLOG_Warning:
        return "warning";
    case wxLOG_Message:
        return "message";
    default:
        return "level " + std::to_string(level);
    }
}

// A picture of one colour.
wxImage Picture(int width, int height, unsigned char r, unsigned char g, unsigned char b) {
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), r, g, b);
    return image;
}

// What a slot is expected to hold; an icon size of 0 by 0 means no icon.
struct Slot {
    std::string type;
    std::string label;
    std::string description;
    std::string data;
    int iconWidth;
    int iconHeight;
};

// An executable option with a label and nothing else of note.
std::string Option(const std::string& label, const std::string& type = "executable",
                   const std::string& attributes = "") {
    return "<option" + attributes + "><type>" + type + "</type><label>" + label +
           "</label><description>about " + label + "</description><data>run/" + label +
           "</data></option>";
}

Slot Stored(const std::string& label, const std::string& type = "executable") {
    return {type, label, "about " + label, "run/" + label, 0, 0};
}

// A staged executable folder with launcher_data (pictures and en/strings.xml)
// and a frame of the program's client size holding the panel under test.
class OptionsTest : public StagedPanelTest {
  protected:
    void SetUp() override {
        StagedPanelTest::SetUp();
        g_stringHash["unsupported_type"] = "Unsupported type [%s]";

        m_exe.MakeDir("launcher_data/images");
        m_exe.MakeDir("launcher_data/en/icons");
        const wxString images = m_exe.Path() + "/launcher_data/images/";
        ASSERT_TRUE(Picture(100, 50, 40, 40, 60)
                        .SaveFile(images + "launcher_background.png", wxBITMAP_TYPE_PNG));
        ASSERT_TRUE(Picture(300, 2, 200, 200, 200)
                        .SaveFile(images + "horiz_div_line.png", wxBITMAP_TYPE_PNG));

        const wxString icons = LangDir() + "/icons/";
        ASSERT_TRUE(Picture(16, 12, 255, 0, 0).SaveFile(icons + "icon.png", wxBITMAP_TYPE_PNG));
        // A BMP file under a PNG name: loaded by its content.
        ASSERT_TRUE(
            Picture(20, 8, 0, 255, 0).SaveFile(icons + "really_bmp.png", wxBITMAP_TYPE_BMP));
        // A JPEG file: the program registers no handler that reads it.
        {
            wxImage photo = Picture(10, 10, 0, 0, 255);
            wxFileOutputStream out(icons + "photo.jpg");
            wxJPEGHandler jpeg;
            ASSERT_TRUE(jpeg.SaveFile(&photo, out, false));
        }
        // Outside the language folder.
        ASSERT_TRUE(
            Picture(24, 24, 9, 9, 9).SaveFile(m_exe.Path() + "/outside.png", wxBITMAP_TYPE_PNG));
        // Not regular files: reading the pipe would never end.
        ASSERT_EQ(mkfifo((icons + "pipe.png").utf8_str(), 0644), 0);
        ASSERT_EQ(symlink("icon.png", (icons + "link.png").utf8_str()), 0);
        ASSERT_EQ(symlink("pipe.png", (icons + "link_to_pipe.png").utf8_str()), 0);
        m_exe.MakeDir("launcher_data/en/icons/folder.png");
    }

    wxString LangDir() const { return m_exe.Path() + "/launcher_data/en"; }

    void WriteStrings(const std::string& body) {
        m_exe.Write("launcher_data/en/strings.xml",
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<launcher>\n"
                    "<string id=\"window_title\">Test</string>\n" +
                        body + "\n</launcher>\n");
    }

    MainPanel* MakePanel() { return StagedPanelTest::MakePanel("options"); }
};

TEST_F(OptionsTest, OptionFilesFillTheSlots) {
    struct Case {
        const char* what;
        std::string body;
        std::vector<Slot> slots;
        // Every message logged, in order, with its level; "$LANG" stands for the
        // language folder.
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"two groups of three: five stored, the sixth dropped silently",
         "<options>" + Option("a1") + Option("a2", "browser") + Option("a3", "mimelookup") +
             "</options><string id=\"between\">x</string><options>" + Option("b1") + Option("b2") +
             Option("b3") + "</options>",
         {Stored("a1"), Stored("a2", "browser"), Stored("a3", "mimelookup"), Stored("b1"),
          Stored("b2")},
         {}},
        {"an unsupported option after the fifth is still reported",
         "<options>" + Option("o1") + Option("o2") + Option("o3") + Option("o4") + Option("o5") +
             Option("bad", "shell") + Option("o6") + Option("o7") + "</options>",
         {Stored("o1"), Stored("o2"), Stored("o3"), Stored("o4"), Stored("o5")},
         {"error: Unsupported type [shell]"}},
        {"element names in another case are not the program's",
         "<Options>" + Option("in_Options") + "</Options><OPTIONS>" + Option("in_OPTIONS") +
             "</OPTIONS><options><OPTION><type>executable</type></OPTION>"
             "<Option><type>executable</type></Option>"
             "<option><Type>executable</Type><label>capital_type</label></option>"
             "<option><type>browser</type><Label>x</Label><DATA>y</DATA></option></options>",
         {{"browser", "Undefined Property", "Undefined Property", "Undefined Property", 0, 0}},
         {"error: Unsupported type [Undefined Property]"}},
        {"options outside an options element of the root are not read",
         Option("at_root") + "<group><options>" + Option("nested_group") +
             "</options></group><options><group>" + Option("nested_option") + "</group>" +
             Option("direct") + "</options>",
         {Stored("direct")},
         {}},
        {"os names in any case filter by system",
         "<options>" + Option("linux", "executable", " os=\"linux\"") +
             Option("windows", "executable", " os=\"windows\"") +
             Option("LINUX", "executable", " os=\"LINUX\"") +
             Option("WINDOWS", "executable", " os=\"WINDOWS\"") +
             Option("Linux", "executable", " os=\"Linux\"") +
             Option("Windows", "executable", " os=\"Windows\"") + "</options>",
         {Stored("linux"), Stored("LINUX"), Stored("Linux")},
         {}},
        {"other os values, blanks and empty are shown everywhere",
         "<options>" + Option("blank_linux", "executable", " os=\" linux \"") +
             Option("solaris", "executable", " os=\"solaris\"") +
             Option("empty", "executable", " os=\"\"") +
             Option("windows_blank", "executable", " os=\"windows \"") +
             Option("OS_attribute", "executable", " OS=\"windows\"") + "</options>",
         {Stored("blank_linux"), Stored("solaris"), Stored("empty"), Stored("windows_blank"),
          Stored("OS_attribute")},
         {}},
        {"the os filter comes before the type check",
         "<options>" + Option("hidden", "shell", " os=\"windows\"") +
             Option("shown", "bogus", " os=\"linux\"") +
             Option("kept", "browser", " os=\"linux\"") + "</options>",
         {Stored("kept", "browser")},
         {"error: Unsupported type [bogus]"}},
        {"types in any case are stored as written",
         "<options>" + Option("b", "Browser") + Option("m", "MIMELOOKUP") +
             Option("e", "eXeCuTaBlE") + "</options>",
         {Stored("b", "Browser"), Stored("m", "MIMELOOKUP"), Stored("e", "eXeCuTaBlE")},
         {}},
        {"types with blanks, empty or missing are refused one message each",
         "<options>" + Option("lead", " executable") + Option("trail", "browser ") +
             Option("empty", "") + "<option><label>no_type</label></option>" +
             Option("near", "executables") + Option("percent", "%d %s %%") +
             Option("fine", "mimelookup") + "</options>",
         {Stored("fine", "mimelookup")},
         {"error: Unsupported type [ executable]", "error: Unsupported type [browser ]",
          "error: Unsupported type []", "error: Unsupported type [Undefined Property]",
          "error: Unsupported type [executables]", "error: Unsupported type [%d %s %%]"}},
        {"missing children give Undefined Property, empty ones empty text",
         "<options><option><type>browser</type></option>"
         "<option><type>mimelookup</type><icon/><label/><description></description><data/>"
         "</option></options>",
         {{"browser", "Undefined Property", "Undefined Property", "Undefined Property", 0, 0},
          {"mimelookup", "", "", "", 0, 0}},
         {}},
        {"the first child of a name counts",
         "<options><option><type>bogus</type><type>executable</type></option>"
         "<option><type>executable</type><label>first</label><label>second</label>"
         "<description>d1</description><description>d2</description>"
         "<data>x1</data><data>x2</data><icon>icons/icon.png</icon><icon>icons/none.png</icon>"
         "</option></options>",
         {{"executable", "first", "d1", "x1", 16, 12}},
         {"error: Unsupported type [bogus]"}},
        {"a label split by a nested element keeps its first text",
         "<options><option><type>executable</type><label>Read<b>bold</b>me</label>"
         "<description>Tom &amp; Jerry</description><data><![CDATA[a<b>]]></data></option>"
         "<option><type>executable</type><label><b>inner</b>outer</label></option></options>",
         {{"executable", "Read", "Tom & Jerry", "a<b>", 0, 0},
          {"executable", "outer", "Undefined Property", "Undefined Property", 0, 0}},
         {}},
        {"icons that are not regular files, and a link to one that is",
         "<options>"
         "<option><type>executable</type><label>pipe</label><icon>icons/pipe.png</icon></option>"
         "<option><type>executable</type><label>folder</label><icon>icons/folder.png</icon>"
         "</option>"
         "<option><type>executable</type><label>to_pipe</label><icon>icons/link_to_pipe.png"
         "</icon></option>"
         "<option><type>executable</type><label>link</label><icon>icons/link.png</icon></option>"
         "</options>",
         {{"executable", "pipe", "Undefined Property", "Undefined Property", 0, 0},
          {"executable", "folder", "Undefined Property", "Undefined Property", 0, 0},
          {"executable", "to_pipe", "Undefined Property", "Undefined Property", 0, 0},
          {"executable", "link", "Undefined Property", "Undefined Property", 16, 12}},
         {}},
        {"icons",
         "<options>"
         "<option><type>executable</type><label>relative</label><icon>icons/icon.png</icon>"
         "</option>"
         "<option><type>executable</type><label>bmp</label><icon>icons/really_bmp.png</icon>"
         "</option>"
         "<option><type>executable</type><label>folder</label><icon></icon></option>"
         "<option><type>executable</type><label>missing</label><icon>icons/none.png</icon>"
         "</option>"
         "<option><type>executable</type><label>jpeg</label><icon>icons/photo.jpg</icon>"
         "</option></options>",
         {{"executable", "relative", "Undefined Property", "Undefined Property", 16, 12},
          {"executable", "bmp", "Undefined Property", "Undefined Property", 20, 8},
          {"executable", "folder", "Undefined Property", "Undefined Property", 0, 0},
          {"executable", "missing", "Undefined Property", "Undefined Property", 0, 0},
          {"executable", "jpeg", "Undefined Property", "Undefined Property", 0, 0}},
         {"warning: Unknown image data format.",
          "error: Failed to load image from file \"$LANG/icons/photo.jpg\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteStrings(c.body);
        CapturedLog log;
        MainPanel* panel = MakePanel();
        ASSERT_TRUE(panel);
        ASSERT_EQ(g_langDir, LangDir());

        std::vector<std::string> logged;
        for (const LoggedMessage& m : log.messages)
            logged.push_back(LevelName(m.level) + ": " + Utf8(m.text));
        std::vector<std::string> expected;
        for (std::string e : c.errors) {
            const std::string::size_type at = e.find("$LANG");
            if (at != std::string::npos)
                e.replace(at, 5, Utf8(LangDir()));
            expected.push_back(e);
        }
        EXPECT_EQ(logged, expected);

        ASSERT_EQ(panel->m_optionCount, static_cast<int>(c.slots.size()));
        for (size_t i = 0; i < c.slots.size(); ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            const PlaxtOption& option = panel->m_options[i];
            const Slot& slot = c.slots[i];
            EXPECT_EQ(Utf8(option.type), slot.type);
            EXPECT_EQ(Utf8(option.label), slot.label);
            EXPECT_EQ(Utf8(option.description), slot.description);
            EXPECT_EQ(Utf8(option.data), slot.data);
            if (slot.iconWidth == 0) {
                EXPECT_FALSE(option.icon.IsOk());
            } else {
                ASSERT_TRUE(option.icon.IsOk());
                EXPECT_EQ(option.icon.GetSize(), wxSize(slot.iconWidth, slot.iconHeight));
            }
        }
    }
}

// The icon text is always taken below the language folder, an absolute path too.
TEST_F(OptionsTest, AbsoluteIconPathIsLookedForInsideTheLanguageFolder) {
    const wxString outside = m_exe.Path() + "/outside.png";
    // The same absolute path, made again below the language folder.
    m_exe.MakeDir("launcher_data/en" + m_exe.Path());
    ASSERT_TRUE(Picture(6, 4, 1, 2, 3).SaveFile(LangDir() + outside, wxBITMAP_TYPE_PNG));
    WriteStrings("<options><option><type>executable</type><icon>" + Utf8(outside) +
                 "</icon></option><option><type>executable</type><icon>/icons/icon.png</icon>"
                 "</option><option><type>executable</type><icon>" +
                 Utf8(m_exe.Path()) + "/elsewhere.png</icon></option></options>");
    ASSERT_TRUE(
        Picture(5, 5, 1, 2, 3).SaveFile(m_exe.Path() + "/elsewhere.png", wxBITMAP_TYPE_PNG));
    CapturedLog log;
    MainPanel* panel = MakePanel();
    EXPECT_TRUE(log.messages.empty()) << Utf8(log.messages.front().text);
    ASSERT_EQ(panel->m_optionCount, 3);
    // 6 by 4: the copy inside the language folder, not the 24 by 24 original.
    ASSERT_TRUE(panel->m_options[0].icon.IsOk());
    EXPECT_EQ(panel->m_options[0].icon.GetSize(), wxSize(6, 4));
    ASSERT_TRUE(panel->m_options[1].icon.IsOk());
    EXPECT_EQ(panel->m_options[1].icon.GetSize(), wxSize(16, 12));
    // Exists outside only: no icon.
    EXPECT_FALSE(panel->m_options[2].icon.IsOk());
}

TEST_F(OptionsTest, NoOrBrokenStringsFileGivesNoOptions) {
    {
        CapturedLog log;
        MainPanel* panel = MakePanel();
        EXPECT_EQ(panel->m_optionCount, 0);
        const std::vector<wxString> errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].StartsWith("can't open file '" + LangDir() + "/strings.xml'"))
            << Utf8(errors[0]);
    }
    {
        WriteStrings("<options>" + Option("one") + Option("two") + "</options><oops>");
        CapturedLog log;
        MainPanel* panel = MakePanel();
        EXPECT_EQ(panel->m_optionCount, 0);
        const std::vector<wxString> errors = log.Errors();
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].Find("XML parsing error"), wxNOT_FOUND) << Utf8(errors[0]);
    }
}

TEST_F(OptionsTest, AddOptionRefusesASixth) {
    WriteStrings("");
    CapturedLog log;
    MainPanel* panel = MakePanel();
    ASSERT_EQ(panel->m_optionCount, 0);
    const wxString icon = LangDir() + "/icons/icon.png";
    for (int i = 0; i < 5; ++i) {
        const wxString n = wxString::Format("%d", i);
        EXPECT_TRUE(
            panel->AddOption("t" + n, i == 2 ? icon : wxString(), "l" + n, "d" + n, "x" + n));
    }
    EXPECT_FALSE(panel->AddOption("executable", icon, "sixth", "d", "x"));
    EXPECT_EQ(panel->m_optionCount, 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const wxString n = wxString::Format("%d", i);
        EXPECT_EQ(panel->m_options[i].type, "t" + n);
        EXPECT_EQ(panel->m_options[i].label, "l" + n);
        EXPECT_EQ(panel->m_options[i].description, "d" + n);
        EXPECT_EQ(panel->m_options[i].data, "x" + n);
        EXPECT_EQ(panel->m_options[i].icon.IsOk(), i == 2);
    }
    EXPECT_TRUE(log.messages.empty()) << Utf8(log.messages.front().text);
}

// GetChildXmlContent on a parsed option.
TEST(ChildXmlContent, FirstDirectChildOfTheName) {
    wxStringInputStream in("<option><!-- c -->text<label>first</label><label>second</label>"
                           "<Label>upper</Label><empty/><blank>  </blank><padded> p </padded>"
                           "<group><data>deep</data></group><split>a<i>b</i>c</split>"
                           "<cdata><![CDATA[ x ]]></cdata></option>");
    wxXmlDocument doc(in);
    ASSERT_TRUE(doc.IsOk());
    const wxXmlNode* option = doc.GetRoot();
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"label", "first"}, {"Label", "upper"}, {"LABEL", "default"},   {"empty", ""},
        {"blank", ""},      {"padded", " p "},  {"data", "default"},    {"group", ""},
        {"split", "a"},     {"cdata", " x "},   {"missing", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8(MainPanel::GetChildXmlContent(option, c.name, "default")), c.expected);
    }
}

} // namespace
