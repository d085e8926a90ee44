/*
 * Draws and configures the panel, a container with up to two bevelled edges and a centred caption.
 * Values from a form description arrive through SetProperty, which keeps the bevel settings and
 * hands other names to TWinControl. WM_PAINT then uses those settings: both bevels shrink one
 * shared rectangle, so the inner bevel lies inside the outer one and the caption is centred in
 * what remains.
 */
#include "vcl/ExtCtrls.h"

#include <map>

namespace vcl {

TPanel::TPanel(TComponent* owner) : TWinControl(owner) {
    width_ = 185;
    height_ = 41;
}

void TPanel::CreateParams(TCreateParams& p) {
    p.windowClass = L"TPanel";
    p.ownClass = true;
    p.style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

bool TPanel::SetProperty(const std::string& name, const TDfmValue& v) {
    static const std::map<std::string, TPanelBevel> bevels = {
        {"bvNone", bvNone}, {"bvLowered", bvLowered}, {"bvRaised", bvRaised}};
    if (name == "BevelOuter" || name == "BevelInner") {
        // A value that is not an identifier takes the same path as an unknown bevel name: end(),
        // then false, which the form reader reports as an error.
        auto it = v.kind == TDfmValue::Identifier ? bevels.find(v.text) : bevels.end();
        if (it == bevels.end()) return false;
        (name == "BevelOuter" ? bevelOuter_ : bevelInner_) = it->second;
        return true;
    }
    if (name == "BevelWidth") return dfmvalue::Int(v, bevelWidth_);
    return TWinControl::SetProperty(name, v);
}

namespace {
// One bevel: light on the top and left, dark on the bottom and right, or
// the other way round for a lowered one; the rectangle shrinks by its width.
void DrawBevel(HDC dc, RECT& r, TPanelBevel bevel, int width) {
    if (bevel == bvNone) return;
    HBRUSH light = GetSysColorBrush(bevel == bvRaised ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    HBRUSH dark = GetSysColorBrush(bevel == bvRaised ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    for (int i = 0; i < width; ++i) {
        // Top and left stop one pixel short, so the second pair owns the top-right and bottom-left
        // corners. In a rectangle from 0 to 10, top covers x 0 to 8 and right covers x 9.
        RECT top{r.left, r.top, r.right - 1, r.top + 1}, left{r.left, r.top, r.left + 1, r.bottom - 1};
        RECT bottom{r.left, r.bottom - 1, r.right, r.bottom}, right{r.right - 1, r.top, r.right, r.bottom};
        FillRect(dc, &top, light);
        FillRect(dc, &left, light);
        FillRect(dc, &bottom, dark);
        FillRect(dc, &right, dark);
        InflateRect(&r, -1, -1);
    }
}
}  // namespace

LRESULT TPanel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(handle_, &ps);
        RECT r;
        GetClientRect(handle_, &r);
        DrawBevel(dc, r, bevelOuter_, bevelWidth_);
        DrawBevel(dc, r, bevelInner_, bevelWidth_);
        if (!caption_.empty()) {
            std::wstring text = WideCaption();
            HGDIOBJ old = SelectObject(dc, Font().Handle());
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            DrawTextW(dc, text.c_str(), int(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            // The old font goes back before EndPaint, so the panel's font is not left selected in
            // the DC.
            SelectObject(dc, old);
        }
        EndPaint(handle_, &ps);
        return 0;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

}  // namespace vcl
