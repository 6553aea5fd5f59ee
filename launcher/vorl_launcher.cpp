// The launcher's own code: start-up, string table, option loading, drawing,
// focus and launching.
#include "vorl_launcher.h"

#include <vector>

#include <fcntl.h>
#include <sys/utsname.h>

#include <wx/cmdline.h>
#include <wx/dcclient.h>
#include <wx/dir.h>
#include <wx/file.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/mimetype.h>
#include <wx/mstream.h>
#include <wx/platinfo.h>
#include <wx/process.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

// Made before main, in this order.
StringHashMap g_stringHash(100);
wxString g_exeDir;
wxString g_langDir;

// clang-format off
wxBEGIN_EVENT_TABLE(MainPanel, wxPanel)
    EVT_PAINT(MainPanel::OnPaint)
    EVT_LEFT_DOWN(MainPanel::OnLeftMouseClick)
    // wxGTK drops the second press of a double click and reports only the
    // double click: it is a press all the same.
    EVT_LEFT_DCLICK(MainPanel::OnLeftMouseClick)
    EVT_MOTION(MainPanel::OnMouseMotion)
    EVT_KEY_DOWN(MainPanel::OnKeyDown)
wxEND_EVENT_TABLE();
// clang-format on

// ---------------------------------------------------------------------------
// String table and language folder

wxString FormatMessageText(const wxString& text, const wxString& argument) {
    const int pos = text.Find(wxT("%s"));
    if (pos == wxNOT_FOUND)
        return text;
    return text.Left(pos) + argument + text.Mid(pos + 2);
}

wxString GetHashString(const wxString& id, const wxString& defaultText) {
    const wxString text = g_stringHash[id];
    if (!text.empty())
        return text;
    return FormatMessageText(defaultText, id);
}

wxString ChooseStringsFile(const wxString& dataDir, const wxString& languageName) {
    g_langDir = wxString::Format(wxT("%s/%s"), dataDir, languageName);
    if (!wxDir::Exists(g_langDir))
        g_langDir = wxString::Format(wxT("%s/%s"), dataDir, languageName.Left(2));
    if (!wxDir::Exists(g_langDir))
        g_langDir = wxString::Format(wxT("%s/%s"), dataDir, wxT("en"));
    wxString path = wxString::Format(wxT("%s/%s"), g_langDir, wxT("strings.xml"));
    if (!wxFile::Exists(path)) {
        g_langDir = wxString::Format(wxT("%s/%s"), dataDir, wxT("en"));
        path = wxString::Format(wxT("%s/%s"), g_langDir, wxT("strings.xml"));
    }
    return path;
}

wxString GetSystemLanguageName() {
    const int language = wxLocale::GetSystemLanguage();
    // The framework cannot name the language: never make a locale for it.
    if (language == wxLANGUAGE_UNKNOWN || language == wxLANGUAGE_DEFAULT)
        return wxString();
    wxLocale locale;
    if (!locale.Init(language, wxLOCALE_LOAD_DEFAULT) || !locale.IsOk())
        return wxString();
    return locale.GetCanonicalName();
}

wxString GetStringsFile() {
    const wxString dataDir = wxString::Format(wxT("%s/%s"), g_exeDir, wxT("launcher_data"));
    return ChooseStringsFile(dataDir, GetSystemLanguageName());
}

// The running system's id, found once. wxPlatformInfo's constructor runs
// uname and lsb_release through the shell nine times (about 30 ms at every
// start); the kernel's own name gives the same id.
static wxOperatingSystemId RunningSystemId() {
    static const wxOperatingSystemId id = [] {
        struct utsname names;
        wxOperatingSystemId os = wxOS_UNKNOWN;
        if (uname(&names) == 0)
            os = wxPlatformInfo::GetOperatingSystemId(wxString::FromUTF8(names.sysname));
        return os != wxOS_UNKNOWN ? os : wxPlatformInfo().GetOperatingSystemId();
    }();
    return id;
}

// Whether a path names a FIFO or a device. Opened the usual way, one nobody
// writes to would stop start-up in open() for good; opened without blocking, it
// reads as empty, and the framework reports the data it cannot use.
static bool IsFifoOrDevice(const wxString& path) {
    return wxFileName::Exists(path, wxFILE_EXISTS_FIFO | wxFILE_EXISTS_DEVICE);
}

// A descriptor of the file opened for reading without blocking, or -1.
static int OpenWithoutBlocking(const wxString& path) {
    return open(path.fn_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

// Reads strings.xml; what cannot be read or parsed the framework reports.
static bool LoadXmlFile(wxXmlDocument& doc, const wxString& path) {
    if (!IsFifoOrDevice(path))
        return doc.Load(path, wxT("UTF-8")) && doc.IsOk();
    wxFile file(OpenWithoutBlocking(path));
    if (!file.IsOpened())
        return false;
    wxFileInputStream stream(file);
    return doc.Load(stream, wxT("UTF-8")) && doc.IsOk();
}

static bool IsElement(const wxXmlNode* node, const wxString& name) {
    return node->GetType() == wxXML_ELEMENT_NODE && node->GetName() == name;
}

// ---------------------------------------------------------------------------
// Application

MyApp::MyApp() : m_checker(NULL) {}

MyApp::~MyApp() {}

bool MyApp::LoadStrings() {
    const wxString path = GetStringsFile();
    wxXmlDocument doc;
    if (!LoadXmlFile(doc, path))
        return false;
    for (wxXmlNode* node = doc.GetRoot()->GetChildren(); node; node = node->GetNext()) {
        if (!IsElement(node, wxT("string")))
            continue;
        const wxString id = node->GetAttribute(wxT("id"), wxEmptyString);
        if (id.empty())
            continue;
        g_stringHash[id] = node->GetNodeContent();
    }
    return true;
}

bool MyApp::OnInit() {
    g_exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();

    LoadStrings();

    {
        // The checker's own reports about the lock file are not for the user.
        wxLogNull noLog;
        // An instance starting at the same moment may have made the lock file
        // and not yet written its pid into it; the checker takes such a file
        // for an untrustworthy one. Ask again for a little while before going
        // on without a lock.
        for (int attempt = 1;; ++attempt) {
            m_checker = new wxSingleInstanceChecker;
            if (m_checker->Create(wxT("vorl_launcher_lock"), wxEmptyString) || attempt == 10)
                break;
            delete m_checker;
            wxMilliSleep(20);
        }
    }
    if (m_checker->IsAnotherRunning()) {
        wxLogError("%s", GetHashString(wxT("already_running"), UNDEFINED_PROPERTY));
        // This checker holds no lock: deleting it leaves the other's lock file alone.
        delete m_checker;
        m_checker = NULL;
        return false;
    }

    wxFrame* frame = new wxFrame(
        NULL, wxID_ANY, GetHashString(wxT("window_title"), UNDEFINED_PROPERTY), wxDefaultPosition,
        wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN);
    // On GTK 3 a size given to the constructor counts the decorations.
    frame->SetClientSize(947, 643);
    frame->CentreOnScreen();
    frame->Show();
    SetTopWindow(frame);

    wxImage::AddHandler(new wxPNGHandler);

    wxMemoryInputStream stream(vorl_launcher_png, vorl_launcher_png_size);
    wxImage iconImage(stream, wxBITMAP_TYPE_PNG);
    if (iconImage.IsOk()) {
        wxBitmap iconBitmap(iconImage);
        wxIcon icon;
        icon.CopyFromBitmap(iconBitmap);
        frame->SetIcon(icon);
    }

    MainPanel* panel = new MainPanel(frame);
    panel->SetFocus();
    return true;
}

int MyApp::OnExit() {
    if (m_checker) {
        delete m_checker;
        m_checker = NULL;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Main panel

// Loads one of the window's pictures; what cannot be loaded the framework reports.
static void LoadPicture(wxImage& image, const wxString& path) {
    if (!IsFifoOrDevice(path)) {
        image.LoadFile(path, wxBITMAP_TYPE_ANY, -1);
        return;
    }
    wxFile file(OpenWithoutBlocking(path));
    if (!file.IsOpened())
        return;
    wxFileInputStream stream(file);
    image.LoadFile(stream, wxBITMAP_TYPE_ANY, -1);
}

MainPanel::MainPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxPoint(0, 0), wxDefaultSize, wxWANTS_CHARS, wxPanelNameStr) {
    const wxSize size = parent->GetClientSize();
    SetSize(size);

    LoadPicture(m_background,
                wxString::Format(wxT("%s/%s/%s"), g_exeDir, wxT("launcher_data/images"),
                                 wxT("launcher_background.png")));
    if (m_background.IsOk() && size.x > 0 && size.y > 0)
        m_background.Rescale(size.x, size.y, wxIMAGE_QUALITY_NORMAL);

    LoadPicture(m_divider, wxString::Format(wxT("%s/%s/%s"), g_exeDir, wxT("launcher_data/images"),
                                            wxT("horiz_div_line.png")));

    m_mastheadFont = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                            wxEmptyString, wxFONTENCODING_DEFAULT);
    m_optionFont = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                          wxEmptyString, wxFONTENCODING_DEFAULT);
    m_titleFont = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false,
                         wxEmptyString, wxFONTENCODING_DEFAULT);
    m_descriptionFont = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                               false, wxEmptyString, wxFONTENCODING_DEFAULT);

    m_textColour = wxColour(220, 219, 217, 255);
    m_highlightColour = wxColour(213, 231, 248, 255);
    m_highlightBrush = wxBrush(m_highlightColour, wxBRUSHSTYLE_SOLID);
    m_handCursor = wxCursor(wxCURSOR_HAND);

    m_optionCount = 0;
    LoadOptions();

    CalculateOptionLayout();

    m_focusedOption = -1;
    for (int i = 0; i < 5; ++i)
        m_pids[i] = -1;
}

MainPanel::~MainPanel() {}

// ---------------------------------------------------------------------------
// Option loading

bool MainPanel::LoadOptions() {
    const wxString path = GetStringsFile();
    wxXmlDocument doc;
    if (!LoadXmlFile(doc, path))
        return false;

    const wxOperatingSystemId system = RunningSystemId();

    for (wxXmlNode* group = doc.GetRoot()->GetChildren(); group; group = group->GetNext()) {
        if (!IsElement(group, wxT("options")))
            continue;
        for (wxXmlNode* node = group->GetChildren(); node; node = node->GetNext()) {
            if (!IsElement(node, wxT("option")))
                continue;

            const wxString os = node->GetAttribute(wxT("os"), wxEmptyString);
            if (!os.empty()) {
                if (os.IsSameAs(wxT("windows"), false) && !(system & wxOS_WINDOWS))
                    continue;
                if (os.IsSameAs(wxT("linux"), false) && !(system & wxOS_UNIX_LINUX))
                    continue;
            }

            const wxString type = GetChildXmlContent(node, wxT("type"), UNDEFINED_PROPERTY);
            if (!type.IsSameAs(wxT("executable"), false) &&
                !type.IsSameAs(wxT("mimelookup"), false) && !type.IsSameAs(wxT("browser"), false)) {
                wxLogError("%s",
                           FormatMessageText(
                               GetHashString(wxT("unsupported_type"), UNDEFINED_PROPERTY), type));
                continue;
            }

            const wxString icon = wxString::Format(
                wxT("%s/%s"), g_langDir, GetChildXmlContent(node, wxT("icon"), UNDEFINED_PROPERTY));
            const wxString label = GetChildXmlContent(node, wxT("label"), UNDEFINED_PROPERTY);
            const wxString description =
                GetChildXmlContent(node, wxT("description"), UNDEFINED_PROPERTY);
            const wxString data = GetChildXmlContent(node, wxT("data"), UNDEFINED_PROPERTY);

            AddOption(type, icon, label, description, data);
        }
    }
    return true;
}

wxString MainPanel::GetChildXmlContent(const wxXmlNode* node, const wxString& name,
                                       const wxString& defaultText) {
    for (const wxXmlNode* child = node->GetChildren(); child; child = child->GetNext()) {
        if (IsElement(child, name))
            return child->GetNodeContent();
    }
    return defaultText;
}

bool MainPanel::AddOption(const wxString& type, const wxString& iconPath, const wxString& label,
                          const wxString& description, const wxString& data) {
    if (m_optionCount > 4)
        return false;
    PlaxtOption& option = m_options[m_optionCount];
    option.type = type;
    if (wxFile::Exists(iconPath))
        option.icon.LoadFile(iconPath, wxBITMAP_TYPE_ANY, -1);
    option.label = label;
    option.description = description;
    option.data = data;
    ++m_optionCount;
    return true;
}

// ---------------------------------------------------------------------------
// Text fitting and wrapping

wxString MainPanel::GetFittedText(wxDC& dc, wxString& text, int width) {
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(text, &w, &h);
    if (w <= width)
        return text;

    const wxString ellipsis(wxT("..."));
    wxCoord e = 0, eh = 0;
    dc.GetTextExtent(ellipsis, &e, &eh);

    wxArrayInt widths;
    dc.GetPartialTextExtents(text, widths);
    const size_t count = wxMin(widths.size(), text.length());
    size_t i = 0;
    while (i < count && widths[i] + e <= width)
        ++i;
    if (i == count)
        return text; // the table says everything fits although the whole did not
    if (i >= 4)
        return text.Left(i - 4) + ellipsis;
    // Not even the ellipsis and four characters fit: the ellipsis alone marks the cut.
    return ellipsis;
}

wxArrayString MainPanel::GetWrappedText(wxDC& dc, wxString& text, int width, int height) {
    wxArrayString lines;
    wxString rest = text;
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(rest, &w, &h);
    if (h <= 0)
        return lines;
    const int limit = height / h;

    for (int pass = 0; pass < limit; ++pass) {
        if (w <= width) {
            lines.Add(rest);
            break;
        }
        wxArrayInt widths;
        dc.GetPartialTextExtents(rest, widths);
        const size_t count = wxMin(widths.size(), rest.length());
        size_t j = 0;
        while (j < count && widths[j] <= width)
            ++j;
        if (j == count) {
            // The measures disagree: every character fits by the table, so
            // the rest is the last line.
            lines.Add(rest);
            break;
        }

        size_t lineLength;
        if (j == 0) {
            // Not even the first character fits: it takes a line of its own,
            // so that the rest still moves on.
            lineLength = 1;
        } else {
            lineLength = j - 1; // hard break: one fewer than fit
            for (size_t k = j - 1; k >= 1; --k) {
                if (rest[k] == wxUniChar(' ')) {
                    lineLength = k + 1;
                    break;
                }
            }
        }
        lines.Add(rest.Left(lineLength));
        rest = rest.Mid(lineLength);
        dc.GetTextExtent(rest, &w, &h);
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Layout and drawing

// Draws a picture; one without data draws nothing.
static void DrawImage(wxDC& dc, const wxImage& image, int x, int y) {
    if (image.IsOk())
        dc.DrawBitmap(wxBitmap(image), x, y, false);
}

void MainPanel::CalculateOptionLayout() {
    wxClientDC dc(this);
    dc.SetFont(m_optionFont);
    const int budget = GetClientSize().x - 465;
    int top = 100;
    for (int i = 0; i < m_optionCount; ++i) {
        PlaxtOption& option = m_options[i];
        int width = 0, height = 0;
        if (option.icon.IsOk()) {
            width += option.icon.GetWidth() + 10;
            height += option.icon.GetHeight();
        }
        const wxString label = GetFittedText(dc, option.label, budget - width);
        wxCoord lw = 0, lh = 0;
        dc.GetTextExtent(label, &lw, &lh);
        if (lh > height)
            height = lh;
        width += lw;
        option.rect = wxRect(30, top, width + 20, height + 20);
        top += option.rect.height + 20;
    }
}

void MainPanel::RenderOption(wxDC& dc, PlaxtOption& option, int x, int y, bool focused) {
    dc.SetFont(m_optionFont);
    dc.SetTextForeground(m_textColour);
    if (focused) {
        dc.SetBrush(m_highlightBrush);
        dc.DrawRoundedRectangle(x, y, option.rect.width, option.rect.height, 10.0);
        dc.SetTextForeground(*wxBLACK);
    }
    const int budget = GetClientSize().x - 465;
    int labelLeft = x + 10;
    int iconPart = 0;
    if (option.icon.IsOk()) {
        DrawImage(dc, option.icon, x + 10, y + 10);
        labelLeft = x + option.icon.GetWidth() + 20;
        iconPart = option.icon.GetWidth() + 10;
    }
    const wxString label = GetFittedText(dc, option.label, budget - iconPart);
    wxCoord lw = 0, lh = 0;
    dc.GetTextExtent(label, &lw, &lh);
    const int rh = option.rect.height;
    dc.DrawText(label, labelLeft, y + rh / 2 - lh / 2);
    DrawImage(dc, m_divider, x, y + rh + 10);
}

void MainPanel::Render(wxDC& dc) {
    DrawImage(dc, m_background, 0, 0);

    dc.SetFont(m_mastheadFont);
    dc.SetTextForeground(m_textColour);
    dc.DrawText(GetHashString(wxT("masthead_label"), UNDEFINED_PROPERTY), 150, 33);

    for (int i = 0; i < m_optionCount; ++i)
        RenderOption(dc, m_options[i], m_options[i].rect.x, m_options[i].rect.y,
                     i == m_focusedOption);

    const wxSize size = GetClientSize();
    dc.SetTextForeground(m_textColour);
    dc.SetFont(m_titleFont);
    wxString title = m_focusedOption == -1 ? GetHashString(wxT("welcome_label"), UNDEFINED_PROPERTY)
                                           : m_options[m_focusedOption].label;
    dc.DrawText(GetFittedText(dc, title, 395), size.x - 395, 105);

    dc.SetFont(m_descriptionFont);
    wxString description = m_focusedOption == -1
                               ? GetHashString(wxT("welcome_description"), UNDEFINED_PROPERTY)
                               : m_options[m_focusedOption].description;
    const wxArrayString lines = GetWrappedText(dc, description, 365, size.y - 180);
    int top = 150;
    for (size_t i = 0; i < lines.size(); ++i) {
        dc.DrawText(lines[i], size.x - 395, top);
        wxCoord lw = 0, lh = 0;
        dc.GetTextExtent(lines[i], &lw, &lh);
        top += lh;
    }
}

void MainPanel::OnPaint(wxPaintEvent& WXUNUSED(event)) {
    wxPaintDC dc(this);
    Render(dc);
}

// ---------------------------------------------------------------------------
// Focus and input

int MainPanel::HitTest(int x, int y) const {
    for (int i = 0; i < m_optionCount; ++i) {
        if (m_options[i].rect.Contains(x, y))
            return i;
    }
    return -1;
}

void MainPanel::OnMouseMotion(wxMouseEvent& event) {
    const int hit = HitTest(event.GetX(), event.GetY());
    if (hit != m_focusedOption)
        SetCursor(hit != -1 ? m_handCursor : wxNullCursor);
    FocusOption(hit);
}

void MainPanel::OnLeftMouseClick(wxMouseEvent& event) {
    const int hit = HitTest(event.GetX(), event.GetY());
    if (hit != -1)
        LaunchOption(hit);
}

void MainPanel::OnKeyDown(wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code == WXK_LEFT || code == WXK_UP || code == WXK_NUMPAD_LEFT || code == WXK_NUMPAD_UP ||
        (code == WXK_TAB && event.ShiftDown())) {
        int index = m_focusedOption - 1;
        if (index < 0)
            index = m_optionCount - 1;
        FocusOption(index);
    } else if (code == WXK_RIGHT || code == WXK_DOWN || code == WXK_NUMPAD_RIGHT ||
               code == WXK_NUMPAD_DOWN || code == WXK_TAB) {
        int index = m_focusedOption + 1;
        if (index > m_optionCount - 1)
            index = 0;
        FocusOption(index);
    } else if (code == WXK_ESCAPE) {
        FocusOption(-1);
    } else if (code == WXK_RETURN) {
        LaunchOption(m_focusedOption);
    }
    event.Skip();
}

bool MainPanel::FocusOption(int index) {
    if (index == m_focusedOption || index >= m_optionCount || index < -1)
        return false;

    wxRegion region;
    if (m_focusedOption != -1) {
        const wxRect& r = m_options[m_focusedOption].rect;
        region.Union(r.x, r.y, r.width, r.height);
    }
    m_focusedOption = index;
    if (index != -1) {
        const wxRect& r = m_options[index].rect;
        region.Union(r.x, r.y, r.width, r.height);
    }
    const wxSize size = GetClientSize();
    region.Union(size.x - 395, 105, 395, 30);
    region.Union(size.x - 395, 150, 395, size.y - 150);

    if (!m_background.IsOk() || m_background.HasAlpha()) {
        // Without the background picture, or with one that lets what lies
        // below show through, nothing of ours covers the old highlight and
        // texts: have the region painted afresh, background first.
        for (wxRegionIterator it(region); it; ++it)
            RefreshRect(it.GetRect(), true);
        return true;
    }

    wxClientDC dc(this);
    dc.SetDeviceClippingRegion(region);
    Render(dc);
    dc.DestroyClippingRegion();
    return true;
}

// ---------------------------------------------------------------------------
// Launching

// A relative path is taken from the language folder; "." and ".." are
// resolved. A path whose folder part begins with a tilde is used as written:
// wxFileName calls it relative and would expand it to a home folder.
static wxString ResolvePath(const wxString& text) {
    wxFileName name(text);
    const bool tildeFolder = text.StartsWith(wxT("~")) && text.find('/') != wxString::npos;
    if (name.IsRelative() && !tildeFolder)
        name.MakeAbsolute(g_langDir);
    return name.GetFullPath();
}

static bool CheckFileExists(const wxString& path) {
    if (wxFile::Exists(path))
        return true;
    wxLogError("%s",
               FormatMessageText(GetHashString(wxT("file_no_exist"), UNDEFINED_PROPERTY), path));
    return false;
}

// The file URL of a path, each byte but the unreserved ones and "/"
// percent-encoded. wxLaunchDefaultBrowser would make a plain path into a URL
// without escaping it, so that "#" started a fragment and "%" an escape.
static wxString FileUrl(const wxString& path) {
    const wxString absolute = path.StartsWith(wxT("/")) ? path : wxGetCwd() + wxT("/") + path;
    wxString url(wxT("file://"));
    const wxScopedCharBuffer bytes = absolute.utf8_str();
    for (const char* p = bytes.data(); *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           c == '/';
        if (plain)
            url += wxUniChar(c);
        else
            url += wxString::Format(wxT("%%%02X"), c);
    }
    return url;
}

// Starts a program from a list of words, each passed whole; returns its pid or 0.
static long ExecuteWords(const wxArrayString& words) {
    std::vector<wxWCharBuffer> buffers;
    for (size_t i = 0; i < words.size(); ++i)
        buffers.push_back(words[i].wc_str());
    std::vector<const wchar_t*> argv;
    for (size_t i = 0; i < buffers.size(); ++i)
        argv.push_back(buffers[i].data());
    argv.push_back(NULL);
    return wxExecute(argv.data(), wxEXEC_ASYNC);
}

wxArrayString SplitOpenCommand(const wxString& command, const wxString& placeholder,
                               const wxString& path) {
    wxArrayString words = wxCmdLineParser::ConvertStringToArgs(command, wxCMD_LINE_SPLIT_UNIX);
    for (size_t i = 0; i < words.size(); ++i)
        words[i].Replace(placeholder, path, true);
    return words;
}

bool MainPanel::LaunchOption(int index) {
    if (index < 0 || index > m_optionCount - 1)
        return false;
    const PlaxtOption& option = m_options[index];

    if (option.type.IsSameAs(wxT("executable"), false)) {
        wxBusyCursor busy;
        const wxString path = ResolvePath(option.data);
        if (!CheckFileExists(path))
            return false;
        if (m_pids[index] != -1 && wxProcess::Exists(m_pids[index])) {
            wxLogMessage("%s", GetHashString(wxT("already_running"), UNDEFINED_PROPERTY));
            return false;
        }
        wxArrayString words;
        words.Add(path);
        const long pid = ExecuteWords(words);
        m_pids[index] = pid == 0 ? -1 : static_cast<int>(pid);
        return true;
    }

    if (option.type.IsSameAs(wxT("browser"), false)) {
        wxString data = option.data;
        if (data.StartsWith(wxT("file://"))) {
            wxBusyCursor busy;
            data.Replace(wxT("file://"), wxEmptyString, true);
            const wxString path = ResolvePath(data);
            if (!CheckFileExists(path))
                return false;
            wxLaunchDefaultBrowser(FileUrl(path));
            return true;
        }
        if (data.StartsWith(wxT("http://"))) {
            wxBusyCursor busy;
            wxLaunchDefaultBrowser(data);
            return true;
        }
        wxLogError("%s",
                   FormatMessageText(GetHashString(wxT("unsupported_uri"), UNDEFINED_PROPERTY),
                                     option.data));
        return false;
    }

    if (option.type.IsSameAs(wxT("mimelookup"), false)) {
        const wxString path = ResolvePath(option.data);
        if (!CheckFileExists(path))
            return false;
        const wxString extension = wxFileName(path).GetExt();

        // The open command is asked for with a placeholder and split into
        // words before the real path goes in, so that no character of the
        // path can change how the command is split.
        const wxString placeholder(wxT("VORLLAUNCHERDOCUMENTPATH"));
        wxArrayString words;
        wxFileType* fileType =
            extension.empty() ? NULL : wxTheMimeTypesManager->GetFileTypeFromExtension(extension);
        if (fileType) {
            const wxString command = fileType->GetOpenCommand(placeholder);
            delete fileType;
            if (!command.empty())
                words = SplitOpenCommand(command, placeholder, path);
        } else if ((RunningSystemId() & wxOS_UNIX_LINUX) && extension.IsSameAs(wxT("txt"), false)) {
            wxArrayString output, errors;
            wxExecute(wxT("which gedit"), output, errors);
            if (!output.empty() && wxFile::Exists(output[0])) {
                words.Add(output[0]);
                words.Add(path);
            }
        }
        if (words.empty()) {
            wxLogError("%s", FormatMessageText(
                                 GetHashString(wxT("unregistered_filetype"), UNDEFINED_PROPERTY),
                                 extension));
            return false;
        }
        ExecuteWords(words);
        return true;
    }

    return false;
}
