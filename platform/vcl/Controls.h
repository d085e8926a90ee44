// Controls: windowed components with a parent, bounds, font, hint and tab
// stop, over Win32 windows.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "vcl/Classes.h"

namespace vcl {

class TWinControl;
class TForm;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFont {
    std::string name = "MS Sans Serif";  // UTF-8
    int height = -11;                    // negative: character height in pixels
    unsigned style = 0;                  // TFontStyle bits
    int charset = DEFAULT_CHARSET;
    bool operator<(const TFont& o) const;
    // A shared GDI font for this description; lives until the program ends.
    HFONT Handle() const;
    // The text height (tmHeight) of the font on the screen.
    int TextHeight() const;
};

class TControl : public TComponent {
public:
    explicit TControl(TComponent* owner);
    ~TControl() override;

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    bool SetParentComponent(TComponent* parent) override;
    // The form that holds this control, itself when it is a form.
    TForm* ParentForm();

    int Left() const { return left_; }
    int Top() const { return top_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    virtual void SetBounds(int left, int top, int width, int height);

    // The caption as the window shows it (UTF-8, "&" marks the accelerator).
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& utf8);

    const std::string& Hint() const { return hint_; }
    bool ShowHint() const;  // in force: ParentShowHint takes the parent's
    int TabOrder() const { return tabOrder_; }
    bool TabStop() const { return tabStop_; }
    TAlign Align() const { return align_; }
    bool Visible() const { return visible_; }
    bool Enabled() const { return enabled_; }
    const TFont& Font() const;
    bool ParentFont() const { return parentFont_; }

    // The window's id (GWL_ID), by which tests find it.
    int WindowId() const { return windowId_; }
    void SetWindowId(int id);

    HWND Handle() const { return handle_; }
    bool HandleAllocated() const { return handle_ != nullptr; }
    bool CanFocus() const;
    bool Focused() const;
    void SetFocus();

    bool SetProperty(const std::string& name, const TDfmValue& value) override;

    // The object behind one of the toolkit's windows; nullptr for others.
    static TControl* FromHandle(HWND hwnd);
    // From the program's end on, a control freed leaves its window to the
    // process's end, which frees every window at once.
    static void ProgramEnds() { programEnds_ = true; }

    // Creates the window (and those of its children), hidden when the
    // control is a form.
    virtual void CreateHandle();
    // The keyboard's view of the control.
    virtual bool WantsChars() const { return false; }
    // Scales position and size by m/d (and those of the children).
    virtual void ChangeScale(int m, int d);
    // Scales an own font's height by m/d; a parent's font is scaled with it.
    void ScaleOwnFont(int m, int d);

protected:
    struct TCreateParams {
        std::wstring windowClass;
        bool ownClass = false;  // registered by the toolkit, no subclassing
        DWORD style = WS_CHILD;
        DWORD exStyle = 0;
        HWND parent = nullptr;
    };
    virtual void CreateParams(TCreateParams& params) = 0;
    // After the window exists: fonts, texts, children.
    virtual void CreateWnd() {}
    virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);

    // Messages that the parent reflects back to the control they concern.
    friend class TWinControl;
    friend class TForm;
    virtual bool CNCommand(WORD notifyCode) {
        (void)notifyCode;
        return false;
    }
    virtual bool CNDrawItem(const DRAWITEMSTRUCT& item) {
        (void)item;
        return false;
    }
    virtual HBRUSH CNCtlColor(HDC dc) {
        (void)dc;
        return nullptr;
    }
    // Called by the form when the focus comes to the control or leaves it.
    virtual void FocusChanged(bool focused) { (void)focused; }
    // Applies the font (own or the parent's) to the window.
    void ApplyFont();

    std::wstring WideCaption() const;

    TWinControl* parent_ = nullptr;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    std::string caption_;
    std::string hint_;
    bool showHint_ = false, parentShowHint_ = true;
    int tabOrder_ = -1;
    bool tabStop_ = false;
    TAlign align_ = alNone;
    bool visible_ = true, enabled_ = true;
    TFont font_;
    bool parentFont_ = true;
    bool parentCtl3D_ = true;
    int windowId_ = 0;
    HWND handle_ = nullptr;
    WNDPROC oldProc_ = nullptr;
    static inline bool programEnds_ = false;

private:
    static LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    friend LRESULT CALLBACK ToolkitWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void Attach(HWND hwnd);
    void Detach();
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
    using TControl::TControl;
    ~TWinControl() override;

    int ControlCount() const { return int(controls_.size()); }
    TControl* Controls(int i) const { return controls_[size_t(i)]; }

    // The controls that Tab visits, in order: each child by TabOrder,
    // followed by its own children.
    void GetTabOrderList(std::vector<TControl*>& list) const;

    void CreateHandle() override;
    void ChangeScale(int m, int d) override;
    // Places the aligned children in the client area.
    void AlignControls();
    // The client area's size in pixels.
    virtual SIZE ClientSize() const;

protected:
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    friend class TControl;
    std::vector<TControl*> controls_;  // in the order they were placed
};

// True when ch, in either letter case, is the caption's accelerator: the
// character after its single "&" ("&&" shows one "&" and marks none).
bool IsAccelerator(wchar_t ch, const std::wstring& caption);

// Runs one handler of the tool's own; a failure that escapes it goes to the
// application's default handling instead of into the window system.
template <class F>
void SafeCall(F&& f);

// The default handling of the failure being handled (call it in a catch block).
void HandleEscapedException();

template <class F>
void SafeCall(F&& f) {
    try {
        f();
    } catch (...) {
        HandleEscapedException();
    }
}

}  // namespace vcl
