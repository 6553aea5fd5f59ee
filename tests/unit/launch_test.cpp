// Launching options: path resolution, browser data, programs started once
// per slot, open commands from the desktop's file types, and the messages
// for everything refused.
//
// The desktop is faked the XDG way before anything asks the file-type
// database: a recording opener (a script that writes its arguments to a
// file) is the registered application for text/plain, text/html and http.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/process.h>
#include <wx/utils.h>

#include "panel_stage.h"
#include "test_support.h"
#include "vorl_launcher.h"

namespace {

wxString g_root; // the fixture folder; all in lower case, see below

wxString Root(const wxString& relative) {
    return g_root + "/" + relative;
}

void WriteFile(const wxString& path, const std::string& content, int mode = 0644) {
    wxFileName::Mkdir(wxFileName(path).GetPath(), 0755, wxPATH_MKDIR_FULL);
    FILE* f = fopen(path.utf8_str(), "wb");
    ASSERT_TRUE(f) << path.utf8_str();
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
    chmod(path.utf8_str(), mode);
}

std::string Utf8(const wxString& s) {
    return std::string(s.utf8_str());
}

// Removes a file if it is there (wxRemoveFile reports a missing one).
void Remove(const wxString& path) {
    std::remove(path.utf8_str());
}

const char* const kNoFile = "No file %s here, %s stays";
const char* const kRunning = "Still running";
const char* const kBadUri = "Cannot open %s";
const char* const kNoType = "No program for [%s]";

wxString NoFileMessage(const wxString& path) {
    return "No file " + path + " here, %s stays";
}

// The fixture folder, the string table and the environment, made once
// before the first test asks for a file type.
class LaunchEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        GuardTheFramework();
        // The file-type database lower-cases the command lines it reads, so
        // the opener's path must be lower case to be found again.
        g_root = wxString::Format("/tmp/vorl-launch-test-%ld", static_cast<long>(getpid()));
        wxFileName::Rmdir(g_root, wxPATH_RMDIR_RECURSIVE);
        ASSERT_TRUE(wxFileName::Mkdir(g_root, 0755, wxPATH_MKDIR_FULL));

        const std::string root = Utf8(g_root);
        const std::string run = "#!/bin/sh\nprintf '[%s]\\n' \"$0\" >> " + root + "/exec.log\n";
        WriteFile(Root("bin/recorder"),
                  "#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; } >> " +
                      root + "/record.log\n",
                  0755);
        WriteFile(Root("lang/en/tools/run"), run, 0755);
        // Writes its pid, then runs until the test lets it end (by making
        // slow.release) or the fixture is gone, ten minutes at most.
        WriteFile(Root("lang/en/tools/slow"),
                  "#!/bin/sh\necho $$ >> " + root + "/slow.log\ni=0\nwhile [ ! -e " + root +
                      "/slow.release ] && [ -d " + root +
                      " ] && [ $i -lt 6000 ]; do sleep 0.1; i=$((i + 1)); done\n",
                  0755);
        WriteFile(Root("lang/common/run"), run, 0755);
        WriteFile(Root("home/bin/run"), run, 0755);
        wxFileName::Mkdir(Root("lang/en/folder"), 0755, wxPATH_MKDIR_FULL);
        symlink(Utf8(Root("lang/en/nowhere")).c_str(), Utf8(Root("lang/en/dangling")).c_str());
        symlink("tools/run", Utf8(Root("lang/en/link-to-run")).c_str());
        mkfifo(Utf8(Root("lang/en/fifo")).c_str(), 0644);
        for (const char* doc : {"docs/note.txt", "docs/NOTE.TXT", "docs/page.html", "docs/noext",
                                "docs/file.vorlnope", "docs/Mixed.VorlNope", "docs/trailing.",
                                "docs/.hidden", "docs/it's a \"quoted\" $HOME \\ `name`.txt"})
            WriteFile(Root("lang/en/") + wxString::FromUTF8(doc), "text\n");
        WriteFile(Root("lang/common/note.txt"), "text\n");

        const std::string exec = "Exec=" + root + "/bin/recorder";
        const std::string entry = "[Desktop Entry]\nType=Application\nName=Recorder\n";
        WriteFile(Root("xdg/data/applications/vorlrec.desktop"),
                  entry + exec + " %u\nMimeType=text/plain;text/html;x-scheme-handler/http;\n");
        WriteFile(Root("xdg/data/applications/vorlrec-flags.desktop"),
                  entry + exec + " --file=%f --flag\nMimeType=text/html;\n");
        WriteFile(Root("xdg/data/applications/defaults.list"),
                  "[Default Applications]\ntext/plain=vorlrec.desktop\n"
                  "text/html=vorlrec-flags.desktop\n");
        WriteFile(Root("xdg/config/mimeapps.list"),
                  "[Default Applications]\ntext/html=vorlrec.desktop\n"
                  "x-scheme-handler/http=vorlrec.desktop\n");
        wxSetEnv("XDG_DATA_HOME", Root("xdg/data"));
        wxSetEnv("XDG_CONFIG_HOME", Root("xdg/config"));
        wxSetEnv("XDG_DATA_DIRS", "/usr/share");
        // A tilde would find a program here if it were expanded.
        wxSetEnv("HOME", Root("home"));

        g_stringHash["file_no_exist"] = kNoFile;
        g_stringHash["already_running"] = kRunning;
        g_stringHash["unsupported_uri"] = kBadUri;
        g_stringHash["unregistered_filetype"] = kNoType;
    }
    void TearDown() override { wxFileName::Rmdir(g_root, wxPATH_RMDIR_RECURSIVE); }
};

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new LaunchEnvironment);

// A panel with one option slot whose type and data each case sets, the
// language folder being the fixture's "lang/en".
class Launcher {
  public:
    Launcher() {
        stage.panel->AddOption("executable", "", "Label", "Description", "");
        g_langDir = Root("lang/en");
    }
    // Launches slot 0 as a fresh option of a type and data.
    bool Launch(const wxString& type, const wxString& data) {
        PlaxtOption& option = stage.panel->m_options[0];
        option.type = type;
        option.data = data;
        stage.panel->m_pids[0] = -1;
        return stage.panel->LaunchOption(0);
    }
    MainPanel* panel() { return stage.panel; }

    StagedPanel stage;
};

std::string Show(const std::vector<LoggedMessage>& messages) {
    std::string out;
    for (const LoggedMessage& m : messages)
        out += "[" + std::to_string(m.level) + "] " + Utf8(m.text) + "\n";
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// Path resolution

struct PathCase {
    const char* type;
    wxString data;
    // Expected: the error message, or for an executable the path it runs
    // with, or for a document the arguments the opener gets.
    wxString error;
    wxString ran;
};

TEST(Launch, PathResolution) {
    const wxString lang = Root("lang/en");
    const std::vector<PathCase> cases = {
        {"executable", "tools/run", "", lang + "/tools/run"},
        {"executable", "./tools/../tools/run", "", lang + "/tools/run"},
        {"executable", "../common/run", "", Root("lang/common/run")},
        {"executable", Root("lang/common/run"), "", Root("lang/common/run")},
        {"executable", "link-to-run", "", lang + "/link-to-run"},
        {"executable", "tools/missing", NoFileMessage(lang + "/tools/missing"), ""},
        {"executable", "/nonexistent/bin/run", NoFileMessage("/nonexistent/bin/run"), ""},
        {"executable", "tools/run ", NoFileMessage(lang + "/tools/run "), ""},
        {"executable", "folder", NoFileMessage(lang + "/folder"), ""},
        {"executable", "dangling", NoFileMessage(lang + "/dangling"), ""},
        {"executable", "fifo", NoFileMessage(lang + "/fifo"), ""},
        {"executable", "/dev/null", NoFileMessage("/dev/null"), ""},
        {"mimelookup", "docs/note.txt", "", "[" + lang + "/docs/note.txt]"},
        {"mimelookup", "./docs/../docs/note.txt", "", "[" + lang + "/docs/note.txt]"},
        {"mimelookup", "../common/note.txt", "", "[" + Root("lang/common/note.txt") + "]"},
        {"mimelookup", Root("lang/common/note.txt"), "", "[" + Root("lang/common/note.txt") + "]"},
        {"mimelookup", "docs/missing.txt", NoFileMessage(lang + "/docs/missing.txt"), ""},
        {"mimelookup", "docs", NoFileMessage(lang + "/docs"), ""},
        {"mimelookup", "dangling", NoFileMessage(lang + "/dangling"), ""},
        {"mimelookup", "fifo", NoFileMessage(lang + "/fifo"), ""},
    };
    Launcher launcher;
    for (const PathCase& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " \"" + Utf8(c.data) + "\"");
        Remove(Root("exec.log"));
        Remove(Root("record.log"));
        CapturedLog log;
        const bool launched = launcher.Launch(c.type, c.data);
        if (!c.error.empty()) {
            EXPECT_FALSE(launched);
            EXPECT_EQ(Show(log.messages), Show({{wxLOG_Error, c.error}}));
            EXPECT_EQ(launcher.panel()->m_pids[0], -1);
            EXPECT_FALSE(wxFileExists(Root("exec.log")));
            EXPECT_FALSE(wxFileExists(Root("record.log")));
        } else if (wxString(c.type) == "executable") {
            EXPECT_TRUE(launched);
            EXPECT_NE(launcher.panel()->m_pids[0], -1);
            EXPECT_EQ(WaitForLines(Root("exec.log"), 1), "[" + c.ran + "]\n");
            EXPECT_EQ(Show(log.messages), "");
        } else {
            EXPECT_TRUE(launched);
            EXPECT_EQ(WaitForLines(Root("record.log"), 1), c.ran + "\n");
            EXPECT_EQ(Show(log.messages), "");
        }
    }
}

// Data whose folder part begins with a tilde is used as written: never
// expanded to the home folder (where HOME has such a program), never taken
// from the language folder, and refused even where the working folder has a
// folder named "~" with that program.
TEST(Launch, TildeFoldersAreUsedAsWritten) {
    Launcher launcher;
    Remove(Root("exec.log"));
    for (const char* data : {"~/bin/run", "~user/bin/run"}) {
        for (const char* type : {"executable", "mimelookup"}) {
            SCOPED_TRACE(std::string(type) + " " + data);
            CapturedLog log;
            EXPECT_FALSE(launcher.Launch(type, data));
            EXPECT_EQ(Show(log.messages), Show({{wxLOG_Error, NoFileMessage(data)}}));
        }
    }
    Settle();
    EXPECT_FALSE(wxFileExists(Root("exec.log"))) << "ran: " << Utf8(ReadFile(Root("exec.log")));
    // A tilde elsewhere, or alone, is an ordinary name in the language folder.
    for (const char* data : {"~", "tools/~/run"}) {
        SCOPED_TRACE(data);
        CapturedLog log;
        EXPECT_FALSE(launcher.Launch("executable", data));
        EXPECT_EQ(Show(log.messages),
                  Show({{wxLOG_Error, NoFileMessage(Root("lang/en/") + data)}}));
    }
}

// Used as written, a tilde path is found from the working folder, like any
// path the system is handed as it stands.
TEST(Launch, TildeFolderIsLookedUpAsWritten) {
    Launcher launcher;
    WriteFile(Root("cwd/~/bin/run"),
              "#!/bin/sh\nprintf '[%s]\\n' \"$0\" >> " + Utf8(Root("exec.log")) + "\n", 0755);
    const wxString saved = wxGetCwd();
    ASSERT_TRUE(wxSetWorkingDirectory(Root("cwd")));
    Remove(Root("exec.log"));
    CapturedLog log;
    const bool launched = launcher.Launch("executable", "~/bin/run");
    wxSetWorkingDirectory(saved);
    EXPECT_TRUE(launched);
    EXPECT_TRUE(log.messages.empty()) << Show(log.messages);
    WaitForLines(Root("exec.log"), 1);
    Settle();
    EXPECT_EQ(Utf8(ReadFile(Root("exec.log"))), "[~/bin/run]\n");
}

// Empty data names the language folder itself (written with a trailing
// "/"), which is no file.
TEST(Launch, EmptyDataNamesTheLanguageFolder) {
    Launcher launcher;
    for (const char* type : {"executable", "mimelookup"}) {
        SCOPED_TRACE(type);
        CapturedLog log;
        EXPECT_FALSE(launcher.Launch(type, ""));
        EXPECT_EQ(Show(log.messages), Show({{wxLOG_Error, NoFileMessage(Root("lang/en/"))}}));
    }
}

TEST(Launch, MissingStringsGiveUndefinedProperty) {
    Launcher launcher;
    const wxString saved = g_stringHash["file_no_exist"];
    g_stringHash.erase("file_no_exist");
    CapturedLog log;
    EXPECT_FALSE(launcher.Launch("executable", "tools/missing"));
    g_stringHash["file_no_exist"] = saved;
    EXPECT_EQ(Show(log.messages), Show({{wxLOG_Error, "Undefined Property"}}));
}

// ---------------------------------------------------------------------------
// Refusals at the entry

TEST(Launch, EntryRefusals) {
    const wxString run = Root("lang/en/tools/run");
    Remove(Root("exec.log"));
    Launcher launcher;
    MainPanel* p = launcher.panel();
    CapturedLog log;
    // Slots beyond the option count hold a launchable option: still refused.
    for (int i = 0; i < 5; ++i) {
        p->m_options[i].type = "executable";
        p->m_options[i].data = run;
    }
    for (int index : {-1, -100, 1, 4, 5, 100})
        EXPECT_FALSE(p->LaunchOption(index)) << index;
    for (const char* type :
         {"script", "", "exec", "Undefined Property", "browsers", " executable"}) {
        p->m_options[0].type = type;
        EXPECT_FALSE(p->LaunchOption(0)) << type;
    }

    StagedPanel empty;
    EXPECT_EQ(empty.panel->m_optionCount, 0);
    empty.panel->m_options[0].type = "executable";
    empty.panel->m_options[0].data = run;
    EXPECT_FALSE(empty.panel->LaunchOption(0));
    EXPECT_FALSE(empty.panel->LaunchOption(-1));

    Settle();
    EXPECT_EQ(Show(log.messages), "");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p->m_pids[i], -1) << i;
        EXPECT_EQ(empty.panel->m_pids[i], -1) << i;
    }
    EXPECT_FALSE(wxFileExists(Root("exec.log"))) << "ran: " << Utf8(ReadFile(Root("exec.log")));
}

// ---------------------------------------------------------------------------
// Programs: one copy per slot while it runs

TEST(Launch, ExecutableRunsOncePerSlot) {
    Launcher launcher;
    MainPanel* p = launcher.panel();
    p->AddOption("executable", "", "Second slot", "", "tools/slow");
    const wxString pids = Root("slow.log");
    const wxString release = Root("slow.release");
    Remove(pids);
    Remove(release);

    // However the test ends, the copies it started end with it: let go, and
    // killed (by their pids) and reaped if still there.
    struct EndCopies {
        MainPanel* panel;
        wxString release;
        ~EndCopies() {
            WriteFile(release, "");
            for (int slot : {0, 1}) {
                const int pid = panel->m_pids[slot];
                if (pid == -1 || !wxProcess::Exists(pid))
                    continue;
                wxProcess::Kill(pid, wxSIGKILL);
                WaitUntil([pid] { return !wxProcess::Exists(pid); });
            }
            Remove(release);
        }
    } endCopies{p, release};

    CapturedLog log;
    EXPECT_TRUE(launcher.Launch("executable", "tools/slow"));
    const int first = p->m_pids[0];
    ASSERT_NE(first, -1);
    const wxString once = WaitForLines(pids, 1);
    EXPECT_EQ(once, wxString::Format("%d\n", first));

    // Still running (it waits for the release): an information message,
    // nothing started.
    EXPECT_FALSE(p->LaunchOption(0));
    EXPECT_EQ(p->m_pids[0], first);
    EXPECT_EQ(Show(log.messages), Show({{wxLOG_Message, kRunning}}));

    // Another slot with the same program is another copy.
    EXPECT_TRUE(p->LaunchOption(1));
    EXPECT_NE(p->m_pids[1], -1);
    EXPECT_NE(p->m_pids[1], first);
    WaitForLines(pids, 2);

    // Once it ended (and was reaped while events were pumped) it starts again.
    WriteFile(release, "");
    WaitUntil([first] { return !wxProcess::Exists(first); });
    ASSERT_FALSE(wxProcess::Exists(first));
    EXPECT_TRUE(p->LaunchOption(0));
    EXPECT_NE(p->m_pids[0], -1);
    const wxString thrice = WaitForLines(pids, 3);
    EXPECT_EQ(thrice.Freq('\n'), 3);
    EXPECT_TRUE(thrice.EndsWith(wxString::Format("%d\n", p->m_pids[0])));
    EXPECT_EQ(Show(log.messages), Show({{wxLOG_Message, kRunning}}));
}

// ---------------------------------------------------------------------------
// Browser data

struct BrowserCase {
    wxString data;
    wxString error;    // expected message, or empty when opened
    wxString recorded; // what the opener got
};

TEST(Launch, BrowserRefusals) {
    const wxString lang = Root("lang/en");
    const std::vector<BrowserCase> cases = {
        {"", "Cannot open ", ""},
        {"FILE://docs/page.html", "Cannot open FILE://docs/page.html", ""},
        {"File://docs/page.html", "Cannot open File://docs/page.html", ""},
        {"Http://example.invalid/", "Cannot open Http://example.invalid/", ""},
        {"HTTP://example.invalid/", "Cannot open HTTP://example.invalid/", ""},
        {"https://example.invalid/", "Cannot open https://example.invalid/", ""},
        {"ftp://example.invalid/", "Cannot open ftp://example.invalid/", ""},
        {"mailto:someone@example.invalid", "Cannot open mailto:someone@example.invalid", ""},
        {"file:/", "Cannot open file:/", ""},
        {"file:", "Cannot open file:", ""},
        {"http:/", "Cannot open http:/", ""},
        {"http:", "Cannot open http:", ""},
        {"www.example.invalid", "Cannot open www.example.invalid", ""},
        {" http://example.invalid/", "Cannot open  http://example.invalid/", ""},
        {"docs/page.html", "Cannot open docs/page.html", ""},
        {"%s", "Cannot open %s", ""},
        // file:// data naming no file: the path after removing every file://
        {"file://docs/missing.html", NoFileMessage(lang + "/docs/missing.html"), ""},
        {"file:///nonexistent/page.html", NoFileMessage("/nonexistent/page.html"), ""},
        {"file://../common/missing.html", NoFileMessage(Root("lang/common/missing.html")), ""},
        {"file://docs/file://missing.html", NoFileMessage(lang + "/docs/missing.html"), ""},
        {"file://file://docs/missing.html", NoFileMessage(lang + "/docs/missing.html"), ""},
        {"file://folder", NoFileMessage(lang + "/folder"), ""},
        {"file://dangling", NoFileMessage(lang + "/dangling"), ""},
    };
    Launcher launcher;
    Remove(Root("record.log"));
    for (const BrowserCase& c : cases) {
        SCOPED_TRACE("browser \"" + Utf8(c.data) + "\"");
        CapturedLog log;
        EXPECT_FALSE(launcher.Launch("browser", c.data));
        EXPECT_EQ(Show(log.messages), Show({{wxLOG_Error, c.error}}));
    }
    Settle();
    EXPECT_FALSE(wxFileExists(Root("record.log")))
        << "opened: " << Utf8(ReadFile(Root("record.log")));
}

TEST(Launch, BrowserFileAloneNamesTheLanguageFolder) {
    Launcher launcher;
    CapturedLog log;
    EXPECT_FALSE(launcher.Launch("browser", "file://"));
    EXPECT_EQ(Show(log.messages), Show({{wxLOG_Error, NoFileMessage(Root("lang/en/"))}}));
}

// Accepted browser data reaches the desktop's browser (here the recording
// opener): a file as its resolved path, an http address unchanged.
TEST(Launch, BrowserOpens) {
    const wxString page = Root("lang/en/docs/page.html");
    const std::vector<BrowserCase> cases = {
        {"file://docs/page.html", "", "[" + page + "]"},
        {"file://" + page, "", "[" + page + "]"},
        {"file://./docs/../docs/page.html", "", "[" + page + "]"},
        {"file://docs/file://page.html", "", "[" + page + "]"},
        {"http://example.invalid/a b?c=d&e='f'", "", "[http://example.invalid/a b?c=d&e='f']"},
        {"http://", "", "[http://]"},
    };
    Launcher launcher;
    for (const BrowserCase& c : cases) {
        SCOPED_TRACE("browser \"" + Utf8(c.data) + "\"");
        Remove(Root("record.log"));
        CapturedLog log;
        EXPECT_TRUE(launcher.Launch("browser", c.data));
        EXPECT_EQ(WaitForLines(Root("record.log"), 1), c.recorded + "\n");
        EXPECT_EQ(Show(log.messages), "");
    }
}

// ---------------------------------------------------------------------------
// Documents and their open commands

TEST(Launch, DocumentsOpenWithTheRegisteredCommand) {
    const wxString docs = Root("lang/en/docs/");
    const std::vector<BrowserCase> cases = {
        // Every character of the path stays in one word.
        {wxString::FromUTF8("docs/it's a \"quoted\" $HOME \\ `name`.txt"), "",
         "[" + docs + wxString::FromUTF8("it's a \"quoted\" $HOME \\ `name`.txt]")},
        {"docs/NOTE.TXT", "", "[" + docs + "NOTE.TXT]"},
        // The html opener's command has the document inside a word.
        {"docs/page.html", "", "[--file=" + docs + "page.html][--flag]"},
        {"docs/noext", "No program for []", ""},
        {"docs/trailing.", "No program for []", ""},
        {"docs/.hidden", "No program for []", ""},
        {"docs/file.vorlnope", "No program for [vorlnope]", ""},
        {"docs/Mixed.VorlNope", "No program for [VorlNope]", ""},
    };
    Launcher launcher;
    for (const BrowserCase& c : cases) {
        SCOPED_TRACE("mimelookup \"" + Utf8(c.data) + "\"");
        Remove(Root("record.log"));
        CapturedLog log;
        const bool launched = launcher.Launch("mimelookup", c.data);
        if (c.error.empty()) {
            EXPECT_TRUE(launched);
            EXPECT_EQ(WaitForLines(Root("record.log"), 1), c.recorded + "\n");
            EXPECT_EQ(Show(log.messages), "");
        } else {
            EXPECT_FALSE(launched);
            Settle();
            EXPECT_EQ(Show(log.messages), Show({{wxLOG_Error, c.error}}));
            EXPECT_FALSE(wxFileExists(Root("record.log")));
        }
    }
}

// ---------------------------------------------------------------------------
// Splitting open commands

TEST(SplitOpenCommand, Table) {
    const wxString ph = "VORLPLACEHOLDER";
    const wxString odd = wxString::FromUTF8("/tmp/a b/it's \"x\" \\ $HOME `y` *;&|\t\xC3\xA9.txt");
    struct Case {
        wxString command, path;
        std::vector<wxString> words;
    };
    const std::vector<Case> cases = {
        {"xdg-open " + ph, "/tmp/doc.txt", {"xdg-open", "/tmp/doc.txt"}},
        {"xdg-open " + ph, "/tmp/a b/c d.txt", {"xdg-open", "/tmp/a b/c d.txt"}},
        {"viewer " + ph, odd, {"viewer", odd}},
        {"viewer " + ph, "-starts-with-dash", {"viewer", "-starts-with-dash"}},
        {"viewer " + ph, "", {"viewer", ""}},
        {"'/opt/my viewer/bin' --file=" + ph, odd, {"/opt/my viewer/bin", "--file=" + odd}},
        {"\"/opt/my viewer/bin\" \"" + ph + "\"", odd, {"/opt/my viewer/bin", odd}},
        {"viewer '" + ph + "'", odd, {"viewer", odd}},
        {"  viewer   --new-window   " + ph + "  ", "/tmp/x", {"viewer", "--new-window", "/tmp/x"}},
        {"my\\ viewer " + ph, "/tmp/x", {"my viewer", "/tmp/x"}},
        {"viewer --title='A title' " + ph, "/tmp/x", {"viewer", "--title=A title", "/tmp/x"}},
        {"viewer --at=" + ph + ":1", "/tmp/a b", {"viewer", "--at=/tmp/a b:1"}},
    };
    for (const Case& c : cases) {
        const wxArrayString words = SplitOpenCommand(c.command, ph, c.path);
        std::vector<std::string> got, expected;
        for (const wxString& w : words)
            got.push_back(Utf8(w));
        for (const wxString& w : c.words)
            expected.push_back(Utf8(w));
        EXPECT_EQ(got, expected) << Utf8(c.command) << " with " << Utf8(c.path);
    }
}
