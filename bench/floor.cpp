// The floor of the start-up benchmark: a frame of the launcher's client size (947 by 643)
// that paints one bitmap, made once from the picture named on the command line, in its
// paint handler, and nothing else.
#include <wx/wx.h>

class FloorFrame : public wxFrame {
  public:
    explicit FloorFrame(const wxBitmap& bitmap)
        : wxFrame(NULL, wxID_ANY, wxT("Vorl Bench Floor"), wxDefaultPosition, wxDefaultSize,
                  wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN),
          m_bitmap(bitmap) {
        Bind(wxEVT_PAINT, &FloorFrame::OnPaint, this);
    }

  private:
    void OnPaint(wxPaintEvent&) {
        wxPaintDC dc(this);
        dc.DrawBitmap(m_bitmap, 0, 0, false);
    }

    wxBitmap m_bitmap;
};

class FloorApp : public wxApp {
  public:
    bool OnInit() override {
        if (argc < 2)
            return false;
        wxImage::AddHandler(new wxPNGHandler);
        wxImage image;
        if (!image.LoadFile(argv[1], wxBITMAP_TYPE_PNG))
            return false;
        FloorFrame* frame = new FloorFrame(wxBitmap(image));
        frame->SetClientSize(947, 643);
        frame->CentreOnScreen();
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(FloorApp);
