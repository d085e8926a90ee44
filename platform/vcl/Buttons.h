// The bitmap button: a push button with a picture left of its caption.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vcl/StdCtrls.h"

namespace vcl {

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };

// A picture decoded from a device-independent bitmap; pixels top-down.
struct TGlyphImage {
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    // The colour that is not drawn: the bottom-left pixel's.
    COLORREF Transparent() const { return pixels.empty() ? 0 : pixels[size_t(height - 1) * size_t(width)]; }
    COLORREF At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    // A DIB: BITMAPINFOHEADER, colour table, bits (1, 4, 8, 24 or 32 bits a
    // pixel, uncompressed). False when it is none of those.
    bool LoadDib(const unsigned char* dib, size_t size);
    // A form description's Glyph.Data: its length, then a bitmap file.
    bool LoadGlyphData(const std::vector<unsigned char>& data);
};

class TBitBtn : public TButton {
public:
    explicit TBitBtn(TComponent* owner);
    const char* ClassName() const override { return "TBitBtn"; }

    TBitBtnKind Kind() const { return kind_; }
    int NumGlyphs() const { return numGlyphs_; }
    int Spacing() const { return spacing_; }
    const TGlyphImage& Glyph() const { return glyph_; }

    // The close kind closes its form instead of running OnClick.
    void Click() override;

    bool SetProperty(const std::string& name, const TDfmValue& value) override;
    void Loaded() override;

    // Where the picture and the caption go in a button of the given size:
    // side by side, spacing apart, centred together.
    struct TLayout {
        RECT glyph, text;
    };
    static TLayout CalcLayout(SIZE client, SIZE glyph, SIZE text, int spacing);

protected:
    void CreateParams(TCreateParams& params) override;
    bool CNDrawItem(const DRAWITEMSTRUCT& item) override;
    void FocusChanged(bool focused) override;

private:
    TBitBtnKind kind_ = bkCustom;
    TGlyphImage glyph_;
    int numGlyphs_ = 1;
    int spacing_ = 4;

    void DrawGlyph(HDC dc, int x, int y, bool enabled) const;
};

}  // namespace vcl
