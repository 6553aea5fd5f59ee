// The launcher: application object, main panel, option record and string table.
#ifndef VORL_LAUNCHER_H
#define VORL_LAUNCHER_H

#include <cstddef>

#include <wx/hashmap.h>
#include <wx/snglinst.h>
#include <wx/wx.h>
#include <wx/xml/xml.h>

// Localized text by string id.
WX_DECLARE_STRING_HASH_MAP(wxString, StringHashMap);

extern StringHashMap g_stringHash;
extern wxString g_exeDir;
extern wxString g_langDir;

// The window icon: a 32 by 32 RGBA PNG file built into the program.
extern const unsigned char vorl_launcher_png[];
extern const std::size_t vorl_launcher_png_size;

// The text every lookup falls back to.
#define UNDEFINED_PROPERTY wxT("Undefined Property")

// The message rule: the argument takes the place of the text's first "%s";
// nothing else in the text has a meaning.
wxString FormatMessageText(const wxString& text, const wxString& argument);

// The text for a string id, or the default made into a message with the id.
wxString GetHashString(const wxString& id, const wxString& defaultText);

// Splits an open command (as the file-type database gives it, with the
// placeholder in place of the document) into words and puts the document's
// path in place of the placeholder, each word kept whole.
wxArrayString SplitOpenCommand(const wxString& command, const wxString& placeholder,
                               const wxString& path);

// Chooses the language folder for a language name inside a data folder, sets
// g_langDir and returns the path of its strings.xml. An empty name tries the
// data folder itself first.
wxString ChooseStringsFile(const wxString& dataDir, const wxString& languageName);

// The canonical name of the system language, or empty when the framework
// cannot name it or cannot set its locale up.
wxString GetSystemLanguageName();

// Chooses the language folder from the system language (sets g_langDir) and
// returns the path of its strings.xml.
wxString GetStringsFile();

class MyApp : public wxApp {
  public:
    MyApp();
    virtual ~MyApp();
    virtual bool OnInit() wxOVERRIDE;
    virtual int OnExit() wxOVERRIDE;
    bool LoadStrings();

    wxSingleInstanceChecker* m_checker;
};

// One option as read from strings.xml.
struct PlaxtOption {
    wxString type;
    wxImage icon;
    wxString label;
    wxString description;
    wxString data;
    wxRect rect;
};

class MainPanel : public wxPanel {
  public:
    explicit MainPanel(wxWindow* parent);
    virtual ~MainPanel();

    static wxString GetChildXmlContent(const wxXmlNode* node, const wxString& name,
                                       const wxString& defaultText);
    static wxArrayString GetWrappedText(wxDC& dc, wxString& text, int width, int height);
    static wxString GetFittedText(wxDC& dc, wxString& text, int width);
    void RenderOption(wxDC& dc, PlaxtOption& option, int x, int y, bool focused);
    void CalculateOptionLayout();
    void Render(wxDC& dc);
    void OnPaint(wxPaintEvent& event);
    bool LaunchOption(int index);
    void OnLeftMouseClick(wxMouseEvent& event);
    bool FocusOption(int index);
    void OnKeyDown(wxKeyEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    bool AddOption(const wxString& type, const wxString& iconPath, const wxString& label,
                   const wxString& description, const wxString& data);
    bool LoadOptions();

    // The option under a point of the client area, or -1.
    int HitTest(int x, int y) const;

    wxImage m_background;
    wxFont m_mastheadFont;
    wxFont m_optionFont;
    wxFont m_titleFont;
    wxFont m_descriptionFont;
    wxColour m_textColour;
    wxColour m_highlightColour;
    wxBrush m_highlightBrush;
    wxCursor m_handCursor;
    wxImage m_divider;
    PlaxtOption m_options[5];
    int m_optionCount;
    int m_focusedOption;
    int m_pids[5];

    wxDECLARE_EVENT_TABLE();
};

#endif
