// The message rule, the string table, the choice of the language folder, the
// system language name and the reading of strings.xml.
#include <clocale>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "vorl_launcher.h"

namespace {

std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

// The whole string table as plain strings, for exact comparison.
std::map<std::string, std::string> TableContents() {
    std::map<std::string, std::string> contents;
    for (StringHashMap::const_iterator it = g_stringHash.begin(); it != g_stringHash.end(); ++it)
        contents[Utf8(it->first)] = Utf8(it->second);
    return contents;
}

// Every test starts and ends with an empty table and the folder globals as found.
class StringTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_stringHash.clear();
        m_exeDir = g_exeDir;
        m_langDir = g_langDir;
    }
    void TearDown() override {
        g_stringHash.clear();
        g_exeDir = m_exeDir;
        g_langDir = m_langDir;
    }

  private:
    wxString m_exeDir;
    wxString m_langDir;
};

// ---------------------------------------------------------------------------
// The message rule

TEST(MessageRule, ArgumentTakesThePlaceOfTheFirstPercentSOnly) {
    struct Case {
        const char* text;
        const char* argument;
        const char* expected;
    };
    const Case cases[] = {
        {"The file %s does not exist.", "/x/y", "The file /x/y does not exist."},
        {"%s", "whole", "whole"},
        {"%s and %s", "first", "first and %s"},
        {"100%% sure about %s", "it", "100%% sure about it"},
        {"%%s", "x", "%x"},
        {"%d files in %s", "dir", "%d files in dir"},
        {"%S is not it", "x", "%S is not it"},
        {"no placeholder here", "x", "no placeholder here"},
        {"ends with %", "x", "ends with %"},
        {"%", "x", "%"},
        {"", "x", ""},
        {"before %s after", "", "before  after"},
        {"keep %s as is", "%s", "keep %s as is"},
        {"only %s once, not %s", "%s", "only %s once, not %s"},
        {"%s then %d", "%d %s %%", "%d %s %% then %d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\", argument \"" + c.argument + "\"");
        EXPECT_EQ(
            Utf8(FormatMessageText(wxString::FromUTF8(c.text), wxString::FromUTF8(c.argument))),
            c.expected);
    }
}

// ---------------------------------------------------------------------------
// Lookups

TEST_F(StringTableTest, MissingIdGivesTheDefaultEveryTime) {
    EXPECT_EQ(GetHashString("no_such_id", UNDEFINED_PROPERTY), "Undefined Property");
    EXPECT_EQ(GetHashString("no_such_id", UNDEFINED_PROPERTY), "Undefined Property");
    // A later entry for the id is found after the misses.
    g_stringHash["no_such_id"] = "now here";
    EXPECT_EQ(GetHashString("no_such_id", UNDEFINED_PROPERTY), "now here");
}

TEST_F(StringTableTest, EmptyStoredTextGivesTheDefault) {
    g_stringHash["blank"] = wxEmptyString;
    EXPECT_EQ(GetHashString("blank", UNDEFINED_PROPERTY), "Undefined Property");
    EXPECT_EQ(GetHashString("blank", "fallback"), "fallback");
}

TEST_F(StringTableTest, DefaultWithPercentSGetsTheId) {
    EXPECT_EQ(GetHashString("welcome_label", "No text for %s (%s)"),
              "No text for welcome_label (%s)");
    g_stringHash["empty"] = wxEmptyString;
    EXPECT_EQ(GetHashString("empty", "[%s]"), "[empty]");
}

TEST_F(StringTableTest, StoredTextIsReturnedUnformatted) {
    g_stringHash["file_no_exist"] = "The file %s does not exist.";
    EXPECT_EQ(GetHashString("file_no_exist", "default %s"), "The file %s does not exist.");
}

// ---------------------------------------------------------------------------
// Choice of the language folder

TEST_F(StringTableTest, ChoosesTheLanguageFolder) {
    struct Case {
        const char* what;
        // Files made below the data folder; a name ending in "/" is an empty folder.
        std::vector<const char*> files;
        const char* language;
        // g_langDir as the data folder followed by this.
        const char* expected;
    };
    const Case cases[] = {
        {"full name present",
         {"de_DE/strings.xml", "de/strings.xml", "en/strings.xml"},
         "de_DE",
         "/de_DE"},
        {"only the first two letters", {"de/strings.xml", "en/strings.xml"}, "de_DE", "/de"},
        {"no region match across regions",
         {"de_DE/strings.xml", "de/strings.xml", "en/strings.xml"},
         "de_AT",
         "/de"},
        {"only en", {"en/strings.xml"}, "de_DE", "/en"},
        {"full name folder without strings.xml beside a full two-letter folder",
         {"de_DE/icons/", "de/strings.xml", "en/strings.xml"},
         "de_DE",
         "/en"},
        {"two-letter folder without strings.xml", {"de/", "en/strings.xml"}, "de_DE", "/en"},
        {"neither, en missing too", {"fr/strings.xml"}, "de_DE", "/en"},
        {"neither and nothing at all", {}, "de_DE", "/en"},
        {"a file of the full name is no folder",
         {"de_DE", "de/strings.xml", "en/strings.xml"},
         "de_DE",
         "/de"},
        {"strings.xml that is a folder", {"de_DE/strings.xml/", "en/strings.xml"}, "de_DE", "/en"},
        {"folder names are case-sensitive",
         {"DE_de/strings.xml", "en/strings.xml"},
         "de_DE",
         "/en"},
        {"two-letter name", {"de/strings.xml", "en/strings.xml"}, "de", "/de"},
        {"English default", {"en/strings.xml"}, "en_US", "/en"},
        {"empty name, strings.xml in the data folder", {"strings.xml", "en/strings.xml"}, "", "/"},
        {"empty name, no strings.xml in the data folder", {"en/strings.xml"}, "", "/en"},
        {"name with a modifier, folder of that name",
         {"sr_RS@latin/strings.xml", "sr/strings.xml", "en/strings.xml"},
         "sr_RS@latin",
         "/sr_RS@latin"},
        {"name with a modifier, only the two-letter folder",
         {"sr_RS/strings.xml", "sr/strings.xml", "en/strings.xml"},
         "sr_RS@latin",
         "/sr"},
        {"name with a modifier, only the folder without the modifier",
         {"sr_RS/strings.xml", "en/strings.xml"},
         "sr_RS@latin",
         "/en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data;
        for (const char* file : c.files) {
            const wxString name(file);
            if (name.EndsWith("/"))
                data.MakeDir(name);
            else
                data.Write(name, "<strings/>\n");
        }
        const wxString path = ChooseStringsFile(data.Path(), c.language);
        EXPECT_EQ(g_langDir, data.Path() + c.expected);
        EXPECT_EQ(path, data.Path() + c.expected + "/strings.xml");
    }
}

// ---------------------------------------------------------------------------
// The system language, from the environment

class SystemLanguageTest : public StringTableTest {
  protected:
    void SetUp() override {
        StringTableTest::SetUp();
        for (const char* name : kVariables) {
            const char* value = getenv(name);
            m_saved.push_back(value ? std::make_pair(true, std::string(value))
                                    : std::make_pair(false, std::string()));
            unsetenv(name);
        }
    }
    void TearDown() override {
        for (size_t i = 0; i < m_saved.size(); ++i) {
            if (m_saved[i].first)
                setenv(kVariables[i], m_saved[i].second.c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
        StringTableTest::TearDown();
    }

    static constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"};

  private:
    std::vector<std::pair<bool, std::string>> m_saved;
};

constexpr const char* SystemLanguageTest::kVariables[];

TEST_F(SystemLanguageTest, NamesTheLanguageOfTheEnvironment) {
    struct Case {
        const char* lcAll; // nullptr: unset
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", nullptr, "de_DE"},
        {nullptr, "de_DE.UTF-8", "de_DE"},
        {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE"},
        {nullptr, "fr_FR.UTF-8", "fr_FR"},
        {"C", nullptr, "en_US"},
        {"POSIX", nullptr, "en_US"},
        {nullptr, nullptr, "en_US"},
        {nullptr, "C.UTF-8", "en_US"},
        {"it_IT.UTF-8", nullptr, ""}, // a known language whose locale is not generated
        {"xx_YY.UTF-8", nullptr, ""},
        {"nonsense", nullptr, ""},
    };
    const std::string processLocale = setlocale(LC_ALL, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("LC_ALL=") + (c.lcAll ? c.lcAll : "(unset)") +
                     " LANG=" + (c.lang ? c.lang : "(unset)"));
        if (c.lcAll)
            setenv("LC_ALL", c.lcAll, 1);
        else
            unsetenv("LC_ALL");
        if (c.lang)
            setenv("LANG", c.lang, 1);
        else
            unsetenv("LANG");
        CapturedLog log;
        EXPECT_EQ(Utf8(GetSystemLanguageName()), c.expected);
        EXPECT_TRUE(log.messages.empty()) << Utf8(log.messages.front().text);
        // Asking leaves the process locale as it was.
        EXPECT_EQ(setlocale(LC_ALL, nullptr), processLocale);
    }
}

// GetStringsFile puts the system language and the data folder beside the
// executable together.
TEST_F(SystemLanguageTest, StringsFileFollowsTheSystemLanguage) {
    TempDir exe;
    exe.Write("launcher_data/de/strings.xml", "<strings/>\n");
    exe.Write("launcher_data/en/strings.xml", "<strings/>\n");
    g_exeDir = exe.Path();
    const wxString data = exe.Path() + "/launcher_data";

    setenv("LC_ALL", "de_DE.UTF-8", 1);
    EXPECT_EQ(GetStringsFile(), data + "/de/strings.xml");
    EXPECT_EQ(g_langDir, data + "/de");

    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(GetStringsFile(), data + "/en/strings.xml");
    EXPECT_EQ(g_langDir, data + "/en");

    // An unknown language gives an empty name: the data folder itself first.
    setenv("LC_ALL", "xx_YY.UTF-8", 1);
    EXPECT_EQ(GetStringsFile(), data + "/en/strings.xml");
    exe.Write("launcher_data/strings.xml", "<strings/>\n");
    EXPECT_EQ(GetStringsFile(), data + "//strings.xml");
    EXPECT_EQ(g_langDir, data + "/");
}

// ---------------------------------------------------------------------------
// Reading strings.xml

// Runs MyApp::LoadStrings on a strings.xml staged as launcher_data/en/strings.xml
// beside a made-up executable folder.
class LoadStringsTest : public StringTableTest {
  protected:
    void SetUp() override {
        StringTableTest::SetUp();
        g_exeDir = m_exe.Path();
        m_exe.MakeDir("launcher_data/en");
    }

    wxString Stage(const std::string& content) {
        return m_exe.Write("launcher_data/en/strings.xml", content);
    }

    // A MyApp object makes itself the framework's application object and
    // clears that on destruction; the test program's own is put back.
    static bool Load() {
        wxAppConsole* const testApp = wxApp::GetInstance();
        bool loaded = false;
        {
            MyApp app;
            wxApp::SetInstance(testApp);
            loaded = app.LoadStrings();
        }
        wxApp::SetInstance(testApp);
        return loaded;
    }

    TempDir m_exe;
};

TEST_F(LoadStringsTest, StoresTheDirectStringChildrenOfTheRoot) {
    struct Case {
        const char* what;
        std::string content;
        std::map<std::string, std::string> expected;
    };
    const Case cases[] = {
        {"duplicate ids: the last wins, even when empty",
         "<r><string id=\"a\">first</string><string id=\"a\">second</string>"
         "<string id=\"b\">kept?</string><string id=\"b\"></string></r>",
         {{"a", "second"}, {"b", ""}}},
        {"nested string elements are not read",
         "<r><group><string id=\"inner\">no</string></group>"
         "<string id=\"outer\">yes<string id=\"deeper\">no</string></string></r>",
         {{"outer", "yes"}}},
        {"element and attribute names are case-sensitive, ids too",
         "<r><String id=\"upper_element\">no</String><string ID=\"upper_attr\">no</string>"
         "<string id=\"key\">lower</string><string id=\"KEY\">upper</string></r>",
         {{"key", "lower"}, {"KEY", "upper"}}},
        {"no id or an empty id: not stored",
         "<r><string>no id</string><string id=\"\">empty id</string></r>",
         {}},
        {"entity and character references resolved",
         "<r><string id=\"e\">Tom &amp; Jerry &lt;3&gt; &quot;q&quot; &apos;a&apos; "
         "&#233;&#x263A;</string></r>",
         {{"e", "Tom & Jerry <3> \"q\" 'a' \xC3\xA9\xE2\x98\xBA"}}},
        {"spaces at start and end kept, whitespace-only is empty",
         "<r><string id=\"padded\">  two  spaces  </string><string id=\"blanks\">   </string>"
         "<string id=\"tabs\">\t \t</string><string id=\"lines\">\n  \n</string></r>",
         {{"padded", "  two  spaces  "}, {"blanks", ""}, {"tabs", ""}, {"lines", ""}}},
        {"CDATA and UTF-8 text",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>"
         "<string id=\"cdata\"><![CDATA[<b>%s</b>]]></string>"
         "<string id=\"utf8\">Gr\xC3\xBC\xC3\x9F"
         "e</string></r>",
         {{"cdata", "<b>%s</b>"},
          {"utf8", "Gr\xC3\xBC\xC3\x9F"
                   "e"}}},
        {"root of any name, comments and other children skipped",
         "<!-- head -->\n<anything_at_all>\n  <!-- c -->\n  <options><option/></options>\n"
         "  <string id=\"r\">root</string>\n</anything_at_all>\n",
         {{"r", "root"}}},
        {"Latin-1 file with an encoding declaration",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><string id=\"l\">Gr\xFC\xDF"
         "e \xE0 bient\xF4t</string></r>\n",
         {{"l", "Gr\xC3\xBC\xC3\x9F"
                "e \xC3\xA0 bient\xC3\xB4t"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_stringHash.clear();
        Stage(c.content);
        CapturedLog log;
        EXPECT_TRUE(Load());
        EXPECT_EQ(TableContents(), c.expected);
        EXPECT_TRUE(log.messages.empty()) << Utf8(log.messages.front().text);
    }
}

TEST_F(LoadStringsTest, EmptyAndWhitespaceTextsLookUpAsUndefined) {
    Stage("<r><string id=\"empty\"></string><string id=\"blank\">  </string>"
          "<string id=\"full\">text</string><string id=\"full\"/></r>");
    ASSERT_TRUE(Load());
    EXPECT_EQ(GetHashString("empty", UNDEFINED_PROPERTY), "Undefined Property");
    EXPECT_EQ(GetHashString("blank", UNDEFINED_PROPERTY), "Undefined Property");
    EXPECT_EQ(GetHashString("full", UNDEFINED_PROPERTY), "Undefined Property");
}

TEST_F(LoadStringsTest, MalformedFileStoresNothing) {
    Stage("<r><string id=\"a\">A</string><string id=\"b\">B</string>"
          "<string id=\"c\">C</strin></r>");
    CapturedLog log;
    EXPECT_FALSE(Load());
    EXPECT_TRUE(g_stringHash.empty());
    const std::vector<wxString> errors = log.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().Find("XML parsing error"), wxNOT_FOUND) << Utf8(errors.front());
}

TEST_F(LoadStringsTest, MissingFileIsReportedByTheFramework) {
    CapturedLog log;
    EXPECT_FALSE(Load());
    EXPECT_TRUE(g_stringHash.empty());
    const std::vector<wxString> errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(
        errors[0].StartsWith("can't open file '" + m_exe.Path() + "/launcher_data/en/strings.xml'"))
        << Utf8(errors[0]);
}

} // namespace
