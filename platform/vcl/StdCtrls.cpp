/*
 * Wraps the system's EDIT and BUTTON window classes as form controls. Constructors give default
 * sizes, SetProperty stores the description's values in fields, CreateParams turns those fields
 * into window styles, and CreateWnd hands the stored text to the new window. SetProperty does not
 * touch a window here, so text and style properties have to be set before the window is made. Once
 * it exists, TEdit reads its text back from the window, while TMemo keeps its own ANSI copy and
 * changes both together.
 */
#include "vcl/StdCtrls.h"

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------- TEdit

TEdit::TEdit(TComponent* owner) : TWinControl(owner) {
    tabStop_ = true;
    width_ = 121;
    height_ = 21;
}

void TEdit::CreateParams(TCreateParams& p) {
    p.windowClass = L"EDIT";
    p.style |= ES_AUTOHSCROLL;
    p.exStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::CreateWnd() {
    SetWindowTextW(handle_, text_.c_str());
    // Zero lifts the edit control's default limit on typed text to the largest it supports.
    SendMessageW(handle_, EM_LIMITTEXT, 0, 0);
    AdjustHeight();
}

void TEdit::AdjustHeight() {
    if (!autoSize_) return;
    // A text height of 13 gives 21, the constructor's default height.
    int h = Font().TextHeight() + 8;
    if (h != height_) SetBounds(left_, top_, width_, h);
}

// The height is set last, so with autoSize_ on it follows the font and not the plain m/d scaling
// of the old height.
void TEdit::ChangeScale(int m, int d) {
    TWinControl::ChangeScale(m, d);
    ApplyFont();
    AdjustHeight();
}

std::string TEdit::Text() const {
    if (!handle_) return WideToAnsi(text_);
    int n = GetWindowTextLengthW(handle_);
    std::wstring w(size_t(n) + 1, L'\0');
    // The room includes the terminating NUL. The length asked for beforehand may be more than the
    // text really has, so the string is cut to the count actually copied.
    n = GetWindowTextW(handle_, w.data(), n + 1);
    w.resize(size_t(n));
    return WideToAnsi(w);
}

void TEdit::SetText(const std::string& ansi) {
    text_ = AnsiToWide(ansi);
    if (handle_) SetWindowTextW(handle_, text_.c_str());
}

void TEdit::SelectAll() {
    if (handle_) SendMessageW(handle_, EM_SETSEL, 0, -1);
}

bool TEdit::SetProperty(const std::string& name, const TDfmValue& v) {
    if (name == "Text") {
        std::string utf8;
        // Parsed into a local first, so a value of the wrong kind leaves text_ as it was.
        if (!dfmvalue::Text(v, utf8)) return false;
        text_ = Utf8ToWide(utf8);
        return true;
    }
    if (name == "AutoSelect") return dfmvalue::Bool(v, autoSelect_);
    if (name == "AutoSize") return dfmvalue::Bool(v, autoSize_);
    return TWinControl::SetProperty(name, v);
}

LRESULT TEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        // A click places the caret where it lands: no selection on entry.
        mouseDown_ = true;
        // The edit control takes the focus while it handles the click, so mouseDown_ must stay set
        // throughout this call for FocusChanged to see it.
        LRESULT r = TWinControl::WndProc(msg, wp, lp);
        mouseDown_ = false;
        return r;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

void TEdit::FocusChanged(bool focused) {
    if (focused && autoSelect_ && !mouseDown_) SelectAll();
}

// ---------------------------------------------------------------- TMemo

TMemo::TMemo(TComponent* owner) : TWinControl(owner), lines_(std::make_unique<TMemoStrings>(*this)) {
    tabStop_ = true;
    width_ = 185;
    height_ = 89;
}

TMemo::~TMemo() = default;

void TMemo::CreateParams(TCreateParams& p) {
    p.windowClass = L"EDIT";
    // A multiline edit wraps its lines when it has no horizontal scrolling, so word wrap is simply
    // the absence of ES_AUTOHSCROLL.
    p.style |= ES_MULTILINE | ES_AUTOVSCROLL | (wordWrap_ ? 0 : ES_AUTOHSCROLL) | (readOnly_ ? ES_READONLY : 0);
    // The flat border is added once the control exists (CreateWnd).
    if (ctl3D_) p.exStyle |= WS_EX_CLIENTEDGE;
}

void TMemo::CreateWnd() {
    if (!ctl3D_) {
        // A border of the window frame, one pixel outside the client area:
        // some edit controls draw a WS_BORDER given at creation inside it.
        SetWindowLongW(handle_, GWL_STYLE, GetWindowLongW(handle_, GWL_STYLE) | WS_BORDER);
        // Windows caches the frame, so a changed border style takes effect only after
        // SWP_FRAMECHANGED; the other flags leave place, size, order and activation alone.
        SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    SendMessageW(handle_, EM_LIMITTEXT, 0, 0);
    SetWindowTextW(handle_, AnsiToWide(text_).c_str());
}

bool TMemo::SetText(const std::string& ansi) {
    // The control is asked first: if it refuses, text_ is still the old text and the two agree.
    if (handle_ && !SetWindowTextW(handle_, AnsiToWide(ansi).c_str())) return false;
    text_ = ansi;
    return true;
}

void TMemo::ReplaceText(size_t pos, size_t len, const std::string& ansi) {
    // The position is clamped before the length, because text_.size() - pos would wrap round to a
    // huge number if pos lay past the end.
    if (pos > text_.size()) pos = text_.size();
    if (len > text_.size() - pos) len = text_.size() - pos;
    if (handle_) {
        // The control counts UTF-16 units, the buffer bytes.
        WPARAM start = AnsiToWide(text_.substr(0, pos)).size();
        // A two-byte character of a double-byte code page counts 2 in text_ but 1 in the control,
        // so each stretch is converted and its wide length taken.
        LPARAM end = LPARAM(start + AnsiToWide(text_.substr(pos, len)).size());
        SendMessageW(handle_, EM_SETSEL, start, end);
        SendMessageW(handle_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(AnsiToWide(ansi).c_str()));
    }
    // Changed last, since the selection above is measured on the old text.
    text_.replace(pos, len, ansi);
}

bool TMemo::SetProperty(const std::string& name, const TDfmValue& v) {
    if (name == "Lines.Strings") {
        if (v.kind != TDfmValue::StringList) return false;
        std::string text;
        // Each line gets a break, the last one too: "a" and "b" become "a\r\nb\r\n", and an empty
        // list gives an empty text.
        for (const std::string& line : v.items) text += WideToAnsi(Utf8ToWide(line)) + "\r\n";
        text_ = text;
        return true;
    }
    if (name == "ReadOnly") return dfmvalue::Bool(v, readOnly_);
    if (name == "WordWrap") return dfmvalue::Bool(v, wordWrap_);
    if (name == "Ctl3D") return dfmvalue::Bool(v, ctl3D_);
    // CreateParams asks for no scroll bars, so ssNone is the one value accepted.
    if (name == "ScrollBars") return v.kind == TDfmValue::Identifier && v.text == "ssNone";
    return TWinControl::SetProperty(name, v);
}

HBRUSH TMemo::CNCtlColor(HDC dc) {
    // A read-only edit asks for the static colours; the memo keeps its own.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    // A system colour brush belongs to Windows, so it can be returned each time without anyone
    // freeing it.
    return GetSysColorBrush(COLOR_WINDOW);
}

// ---------------------------------------------------------------- TButton

TButton::TButton(TComponent* owner) : TWinControl(owner) {
    tabStop_ = true;
    width_ = 75;
    height_ = 25;
}

void TButton::CreateParams(TCreateParams& p) {
    p.windowClass = L"BUTTON";
    p.style |= BS_PUSHBUTTON;
}

bool TButton::CNCommand(WORD notifyCode) {
    if (notifyCode != BN_CLICKED) return false;
    Click();
    return true;
}

void TButton::Click() {
    if (OnClick) OnClick(this);
}

// Restyles the live window and redraws it at once; without a window there is nothing to do.
void TButton::FocusChanged(bool focused) {
    // The focused button is drawn as the one Enter presses.
    if (handle_) SendMessageW(handle_, BM_SETSTYLE, focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool TButton::SetProperty(const std::string& name, const TDfmValue& v) {
    // No button is the default or the cancel one (Enter presses the focused
    // button, Esc none): a description that makes one is refused.
    if (name == "Default" || name == "Cancel") {
        bool on = true;
        // True only for a readable value of False; a True value and a value of another kind are
        // both refused.
        return dfmvalue::Bool(v, on) && !on;
    }
    return TWinControl::SetProperty(name, v);
}

bool TButton::BindEvent(const std::string& name, const TMethod& method) {
    if (name != "OnClick") return false;
    // The pointer form of any_cast gives null for a handler of another type, such as a
    // TCloseEvent, so a mismatch is reported by false and not by an exception.
    const auto* f = std::any_cast<TNotifyEvent>(&method.code);
    if (!f) return false;
    OnClick = *f;
    return true;
}

// ---------------------------------------------------------------- TGroupBox

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner) {
    width_ = 185;
    height_ = 105;
}

void TGroupBox::CreateParams(TCreateParams& p) {
    p.windowClass = L"BUTTON";
    // WS_CLIPCHILDREN keeps the background fill in WndProc from painting over the controls inside
    // the box.
    p.style |= BS_GROUPBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
}

LRESULT TGroupBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        // The system's group box paints its frame only.
        RECT r;
        GetClientRect(handle_, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        // A nonzero result tells Windows that the background is already erased.
        return 1;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

}  // namespace vcl
