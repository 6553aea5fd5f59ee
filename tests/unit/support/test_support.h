// Helpers shared by the in-process tests.
#ifndef TEST_SUPPORT_H
#define TEST_SUPPORT_H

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

// Pumps events until a file holds a number of lines (at most 5 seconds);
// returns its content.
wxString WaitForLines(const wxString& path, size_t lines);

#endif
