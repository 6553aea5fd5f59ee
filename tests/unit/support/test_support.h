// Helpers shared by the in-process tests.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include <wx/log.h>
#include <wx/wx.h>

// One message that reached the framework's log.
struct LoggedMessage {
    wxLogLevel level;
    wxString text;
};

// Captures everything logged while it lives, instead of showing it.
class CapturedLog : public wxLog {
  public:
    CapturedLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CapturedLog() { wxLog::SetActiveTarget(m_previous); }

    std::vector<LoggedMessage> messages;

    // The texts of the messages at one level.
    std::vector<wxString> TextsAt(wxLogLevel level) const {
        std::vector<wxString> texts;
        for (const LoggedMessage& m : messages)
            if (m.level == level)
                texts.push_back(m.text);
        return texts;
    }
    std::vector<wxString> Errors() const { return TextsAt(wxLOG_Error); }

  protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& msg) override {
        messages.push_back({level, msg});
    }
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        messages.push_back({level, msg});
    }

  private:
    wxLog* m_previous;
};

// A fresh temporary folder, removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const wxString& Path() const { return m_path; }
    // Writes a file below the folder (making its folders); returns its path.
    wxString Write(const wxString& relative, const std::string& content) const;
    // Makes a folder below the folder; returns its path.
    wxString MakeDir(const wxString& relative) const;

  private:
    wxString m_path;
};

// A shown frame made as the program makes its window: its style and a client
// area of 947 by 643.
wxFrame* MakeLauncherFrame(const wxString& title);

// The content of a file as UTF-8 text; empty when it cannot be read.
wxString ReadFile(const wxString& path);

// Every wait of the tests is given in milliseconds as a base and lasts the base
// times VORL_TEST_TIME_SCALE (at least 1; the sanitizer build sets 3), so that a
// slower build waits longer. A wait for a condition ends as soon as it holds;
// its base is far beyond the time it takes on an idle machine.
double TimeScale();
long ScaledMillis(long baseMillis);

// The base of a wait for something that should come: a child started, a file
// written, an event processed. All of these take milliseconds here.
constexpr long kWaitMillis = 30000;

// Pumps events until a condition holds or the scaled deadline passes;
// returns whether it holds.
bool WaitUntil(const std::function<bool()>& condition, long baseMillis = kWaitMillis);

// Pumps events for a while (scaled), so that whatever would come by then, if
// it came at all, has come: a program launched by mistake, a stray message.
void Settle(long baseMillis = 200);

// Pumps events until a file holds a number of whole lines (see WaitUntil);
// returns its content.
wxString WaitForLines(const wxString& path, size_t lines);

#endif
