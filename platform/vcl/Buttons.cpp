/*
 * Decodes uncompressed bitmaps into an array of colours and paints a push button with such a
 * picture beside its caption. The picture comes from the form description, or from the program's
 * resources for a close button that has none once loading ends. Windows asks the parent to paint
 * the button, the parent passes the request to CNDrawItem, and that takes positions from
 * CalcLayout and draws the picture through DrawGlyph. A glyph may hold several equal cells side by
 * side, so width and NumGlyphs must be read together.
 */
#include "vcl/Buttons.h"

#include <cstring>
#include <map>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------- pictures

bool TGlyphImage::LoadDib(const unsigned char* dib, size_t size) {
    // The header is copied out because the bytes may not be aligned for a direct cast.
    BITMAPINFOHEADER h;
    if (size < sizeof h) return false;
    std::memcpy(&h, dib, sizeof h);
    if (h.biSize < sizeof h || h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biPlanes != 1)
        return false;
    int bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // A zero biClrUsed means a full table, such as 16 entries for 4 bits. Each entry takes four
    // bytes; with 24 or 32 bits the pixels are read as starting right after the header.
    size_t colours = bits <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << bits)) : 0;
    size_t tableAt = h.biSize, bitsAt = tableAt + colours * 4;
    int w = h.biWidth, hgt = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words or 16 bytes.
    size_t stride = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
    if (bitsAt + stride * size_t(hgt) > size) return false;
    std::vector<COLORREF> out(size_t(w) * size_t(hgt));
    for (int row = 0; row < hgt; ++row) {
        const unsigned char* line = dib + bitsAt + stride * size_t(row);
        // A positive height means the rows are stored bottom-up, so they are flipped here; a
        // negative one means they are already top-down.
        int y = h.biHeight < 0 ? row : hgt - 1 - row;
        for (int x = 0; x < w; ++x) {
            COLORREF c;
            if (bits <= 8) {
                unsigned index;
                // Packed pixels start at the high end of a byte: with 4 bits, x = 0 is the upper
                // half and x = 1 the lower; with 1 bit, x = 0 is bit 7.
                if (bits == 8) index = line[x];
                else if (bits == 4) index = (x & 1) ? (line[x / 2] & 0x0F) : (line[x / 2] >> 4);
                else index = (line[x / 8] >> (7 - x % 8)) & 1;
                if (index >= colours) return false;
                const unsigned char* q = dib + tableAt + index * 4;  // blue, green, red
                c = RGB(q[2], q[1], q[0]);
            } else {
                const unsigned char* p = line + size_t(x) * size_t(bits / 8);
                c = RGB(p[2], p[1], p[0]);
            }
            out[size_t(y) * size_t(w) + size_t(x)] = c;
        }
    }
    // The members change only after every pixel is decoded, so a refused bitmap leaves the earlier
    // picture as it was.
    width = w;
    height = hgt;
    pixels = std::move(out);
    return true;
}

bool TGlyphImage::LoadGlyphData(const std::vector<unsigned char>& data) {
    // A length of four bytes, then a bitmap file: its header, then the DIB.
    const size_t fileHeader = 14;
    // The four length bytes are skipped without being compared with the real size; the "BM" mark
    // behind them is what identifies the bitmap file.
    if (data.size() < 4 + fileHeader || data[4] != 'B' || data[5] != 'M') return false;
    return LoadDib(data.data() + 4 + fileHeader, data.size() - 4 - fileHeader);
}

namespace {
// A bitmap resource is stored without the file header, so its bytes go straight to LoadDib. A
// failed step yields null, which ends in false.
bool LoadBitmapResource(const wchar_t* name, TGlyphImage& image) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, name, MAKEINTRESOURCEW(2) /* RT_BITMAP */);
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const void* bytes = data ? LockResource(data) : nullptr;
    return bytes && image.LoadDib(static_cast<const unsigned char*>(bytes), SizeofResource(module, res));
}
}  // namespace

// ---------------------------------------------------------------- TBitBtn

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {}

// BS_OWNERDRAW makes Windows send WM_DRAWITEM to the parent window, which is how CNDrawItem gets
// called.
void TBitBtn::CreateParams(TCreateParams& p) {
    p.windowClass = L"BUTTON";
    p.style |= BS_OWNERDRAW;
}

bool TBitBtn::SetProperty(const std::string& name, const TDfmValue& v) {
    if (name == "Kind") {
        static const std::map<std::string, TBitBtnKind> kinds = {
            {"bkCustom", bkCustom}, {"bkOK", bkOK}, {"bkCancel", bkCancel}, {"bkHelp", bkHelp},
            {"bkYes", bkYes}, {"bkNo", bkNo}, {"bkClose", bkClose}, {"bkAbort", bkAbort},
            {"bkRetry", bkRetry}, {"bkIgnore", bkIgnore}, {"bkAll", bkAll}};
        auto it = v.kind == TDfmValue::Identifier ? kinds.find(v.text) : kinds.end();
        if (it == kinds.end()) return false;
        kind_ = it->second;
        return true;
    }
    if (name == "Glyph.Data") return v.kind == TDfmValue::Binary && glyph_.LoadGlyphData(v.bytes);
    if (name == "NumGlyphs") return dfmvalue::Int(v, numGlyphs_) && numGlyphs_ >= 1 && numGlyphs_ <= 4;
    if (name == "Spacing") return dfmvalue::Int(v, spacing_);
    if (name == "Layout") return v.kind == TDfmValue::Identifier && v.text == "blGlyphLeft";
    return TButton::SetProperty(name, v);
}

void TBitBtn::Loaded() {
    TButton::Loaded();
    // The close kind brings its standard picture when none is given.
    if (kind_ == bkClose && glyph_.pixels.empty() && LoadBitmapResource(L"BBCLOSE", glyph_)) numGlyphs_ = 2;
}

void TBitBtn::Click() {
    // Without a parent form the close kind falls through to the ordinary click.
    if (kind_ == bkClose) {
        if (TForm* form = ParentForm()) {
            form->Close();
            return;
        }
    }
    TButton::Click();
}

void TBitBtn::FocusChanged(bool) {
    // Drawn by the button itself: the focused one with the default border.
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

// With a client of 75x25, a glyph of 18x18, text of 30x13 and spacing 4, the total is 52 and x is
// 12: the glyph spans 12 to 30 across from y = 4, the text 34 to 64 from y = 6. The gap counts
// only when both parts have a width, so a lone part is centred by itself.
TBitBtn::TLayout TBitBtn::CalcLayout(SIZE client, SIZE glyph, SIZE text, int spacing) {
    int gap = (glyph.cx > 0 && text.cx > 0) ? spacing : 0;
    int total = glyph.cx + gap + text.cx;
    int x = (client.cx - total + 1) / 2;
    TLayout l;
    int gy = (client.cy - glyph.cy + 1) / 2, ty = (client.cy - text.cy + 1) / 2;
    l.glyph = {x, gy, x + glyph.cx, gy + glyph.cy};
    l.text = {x + glyph.cx + gap, ty, x + glyph.cx + gap + text.cx, ty + text.cy};
    return l;
}

void TBitBtn::DrawGlyph(HDC dc, int x, int y, bool enabled) const {
    if (glyph_.pixels.empty()) return;
    int cells = numGlyphs_ > 0 ? numGlyphs_ : 1;
    int cw = glyph_.width / cells, h = glyph_.height;
    COLORREF clear = glyph_.Transparent();
    if (enabled || cells >= 2) {
        // Cell 0 is the normal picture and cell 1 the disabled one. With two cells in a 36 pixel
        // wide glyph, the disabled look is read from column 18 on.
        int cell = enabled ? 0 : 1;
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < cw; ++px) {
                COLORREF c = glyph_.At(cell * cw + px, py);
                if (c != clear) SetPixelV(dc, x + px, y + py, c);
            }
        return;
    }
    // One picture only: the disabled look is its dark parts embossed.
    COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
    // The highlight goes down first, one pixel right and below, and the shadow is laid over it.
    for (int pass = 0; pass < 2; ++pass)
        for (int py = 0; py < h; ++py)
            for (int px = 0; px < cw; ++px) {
                COLORREF c = glyph_.At(px, py);
                if (c == clear) continue;
                // Weighted brightness from 0 to 255. Olive (128, 128, 0) gives 113 and is drawn;
                // light grey (192, 192, 192) gives 192 and is left out.
                int luma = (GetRValue(c) * 30 + GetGValue(c) * 59 + GetBValue(c) * 11) / 100;
                if (luma >= 192) continue;
                if (pass == 0) SetPixelV(dc, x + px + 1, y + py + 1, light);
                else SetPixelV(dc, x + px, y + py, shadow);
            }
}

bool TBitBtn::CNDrawItem(const DRAWITEMSTRUCT& item) {
    HDC dc = item.hDC;
    RECT r = item.rcItem;
    bool down = (item.itemState & ODS_SELECTED) != 0;
    bool focused = (item.itemState & ODS_FOCUS) != 0 || Focused();
    bool enabled = (item.itemState & ODS_DISABLED) == 0;

    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (focused) {
        // The button that Enter presses wears a dark outline.
        FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
        // The outline keeps the outermost pixel; the button's frame is drawn inside it.
        InflateRect(&r, -1, -1);
    }
    DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED | DFCS_FLAT : 0));
    if (down) {
        FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
    }

    std::wstring text = WideCaption();
    HGDIOBJ oldFont = SelectObject(dc, Font().Handle());
    RECT tr{0, 0, 0, 0};
    if (!text.empty()) DrawTextW(dc, text.c_str(), int(text.size()), &tr, DT_CALCRECT | DT_SINGLELINE);
    int cells = numGlyphs_ > 0 ? numGlyphs_ : 1;
    SIZE glyph{glyph_.pixels.empty() ? 0 : glyph_.width / cells, glyph_.pixels.empty() ? 0 : glyph_.height};
    // The layout uses the full item rectangle, not the shrunken r, so the contents do not move
    // when the focus changes.
    RECT client = item.rcItem;
    TLayout l = CalcLayout({client.right - client.left, client.bottom - client.top}, glyph,
                           {tr.right - tr.left, tr.bottom - tr.top}, spacing_);
    // The picture and caption move one pixel right and down together while the button is pressed.
    int shift = down ? 1 : 0;
    DrawGlyph(dc, client.left + l.glyph.left + shift, client.top + l.glyph.top + shift, enabled);
    if (!text.empty()) {
        RECT t = l.text;
        OffsetRect(&t, client.left + shift, client.top + shift);
        SetBkMode(dc, TRANSPARENT);
        if (enabled) {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_SINGLELINE);
        } else {
            OffsetRect(&t, 1, 1);
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_SINGLELINE);
            OffsetRect(&t, -1, -1);
            SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
            DrawTextW(dc, text.c_str(), int(text.size()), &t, DT_SINGLELINE);
        }
    }
    // The font handle is cached and shared, so it must not stay selected in a device context that
    // belongs to Windows.
    SelectObject(dc, oldFont);
    if (focused) {
        RECT f = item.rcItem;
        InflateRect(&f, -4, -4);
        DrawFocusRect(dc, &f);
    }
    return true;
}

}  // namespace vcl
