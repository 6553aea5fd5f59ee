// A drawing context whose text measures the test sets: every character has a
// fixed width (with per-character overrides), every text a fixed height (with
// per-text overrides), and a whole text may be given a width that disagrees
// with the sum of its characters. Drawing calls do nothing.
#ifndef FAKE_DC_H
#define FAKE_DC_H

#include <map>

#include <wx/dc.h>
#include <wx/wx.h>

struct FakeMeasures {
    int charWidth = 10;
    int textHeight = 15;
    // Width of single characters, instead of charWidth.
    std::map<wxUniChar, int> charWidths;
    // Height of whole texts, instead of textHeight. The empty text measures
    // 0 high unless given here, as the real contexts report it.
    std::map<wxString, int> textHeights;
    // Width of whole texts as GetTextExtent reports it, instead of the sum
    // of their characters (the partial extents keep the sum).
    std::map<wxString, int> textWidths;
    // How often each measuring call ran.
    mutable int extentCalls = 0;
    mutable int partialCalls = 0;

    int CharWidth(wxUniChar c) const {
        const auto it = charWidths.find(c);
        return it == charWidths.end() ? charWidth : it->second;
    }
    int SumWidth(const wxString& text) const {
        int sum = 0;
        for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
            sum += CharWidth(*it);
        return sum;
    }
    int Width(const wxString& text) const {
        const auto it = textWidths.find(text);
        return it == textWidths.end() ? SumWidth(text) : it->second;
    }
    int Height(const wxString& text) const {
        const auto it = textHeights.find(text);
        if (it != textHeights.end())
            return it->second;
        return text.empty() ? 0 : textHeight;
    }
};

class FakeDCImpl : public wxDCImpl {
  public:
    FakeDCImpl(wxDC* owner, const FakeMeasures& measures) : wxDCImpl(owner), m_measures(measures) {
        m_ok = true;
    }

    void DoGetTextExtent(const wxString& string, wxCoord* x, wxCoord* y, wxCoord* descent,
                         wxCoord* externalLeading, const wxFont*) const override {
        ++m_measures.extentCalls;
        if (x)
            *x = m_measures.Width(string);
        if (y)
            *y = m_measures.Height(string);
        if (descent)
            *descent = 0;
        if (externalLeading)
            *externalLeading = 0;
    }
    bool DoGetPartialTextExtents(const wxString& text, wxArrayInt& widths) const override {
        ++m_measures.partialCalls;
        widths.clear();
        int sum = 0;
        for (wxString::const_iterator it = text.begin(); it != text.end(); ++it) {
            sum += m_measures.CharWidth(*it);
            widths.push_back(sum);
        }
        return true;
    }

    bool CanDrawBitmap() const override { return true; }
    bool CanGetTextExtent() const override { return true; }
    void DoGetSize(int* width, int* height) const override {
        if (width)
            *width = 947;
        if (height)
            *height = 643;
    }
    void DoGetSizeMM(int* width, int* height) const override { DoGetSize(width, height); }
    int GetDepth() const override { return 24; }
    wxSize GetPPI() const override { return wxSize(96, 96); }
    void SetFont(const wxFont& font) override { m_font = font; }
    void SetPen(const wxPen& pen) override { m_pen = pen; }
    void SetBrush(const wxBrush& brush) override { m_brush = brush; }
    void SetBackground(const wxBrush& brush) override { m_backgroundBrush = brush; }
    void SetBackgroundMode(int mode) override { m_backgroundMode = mode; }
    void SetPalette(const wxPalette&) override {}
    void SetLogicalFunction(wxRasterOperationMode function) override {
        m_logicalFunction = function;
    }
    wxCoord GetCharHeight() const override { return m_measures.textHeight; }
    wxCoord GetCharWidth() const override { return m_measures.charWidth; }
    void Clear() override {}
    void DoSetClippingRegion(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoSetDeviceClippingRegion(const wxRegion&) override {}
    bool DoFloodFill(wxCoord, wxCoord, const wxColour&, wxFloodFillStyle) override { return false; }
    bool DoGetPixel(wxCoord, wxCoord, wxColour*) const override { return false; }
    void DoDrawPoint(wxCoord, wxCoord) override {}
    void DoDrawLine(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoDrawArc(wxCoord, wxCoord, wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoDrawEllipticArc(wxCoord, wxCoord, wxCoord, wxCoord, double, double) override {}
    void DoDrawRectangle(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoDrawRoundedRectangle(wxCoord, wxCoord, wxCoord, wxCoord, double) override {}
    void DoDrawEllipse(wxCoord, wxCoord, wxCoord, wxCoord) override {}
    void DoCrossHair(wxCoord, wxCoord) override {}
    void DoDrawIcon(const wxIcon&, wxCoord, wxCoord) override {}
    void DoDrawBitmap(const wxBitmap&, wxCoord, wxCoord, bool) override {}
    void DoDrawText(const wxString&, wxCoord, wxCoord) override {}
    void DoDrawRotatedText(const wxString&, wxCoord, wxCoord, double) override {}
    bool DoBlit(wxCoord, wxCoord, wxCoord, wxCoord, wxDC*, wxCoord, wxCoord, wxRasterOperationMode,
                bool, wxCoord, wxCoord) override {
        return false;
    }
    void DoDrawLines(int, const wxPoint[], wxCoord, wxCoord) override {}
    void DoDrawPolygon(int, const wxPoint[], wxCoord, wxCoord, wxPolygonFillMode) override {}

  private:
    const FakeMeasures& m_measures;
};

// The fake context as a plain wxDC; the measures must outlive it.
class FakeDC : public wxDC {
  public:
    explicit FakeDC(const FakeMeasures& measures) : wxDC(new FakeDCImpl(this, measures)) {}
};

#endif
