/*
 * Ties each control object to a native window and routes that window's messages to the object.
 * CreateHandle builds the window from the stored properties, and FromHandle finds the control
 * again for each message. Windows of the toolkit's own classes start with ToolkitWindowProc, while
 * system controls are subclassed afterwards; both paths end in the virtual WndProc, and what it
 * leaves goes to DefaultHandler. Parents pass notifications on to the child they concern and place
 * aligned children. The window map and the font cache are process-wide and take no lock, so this
 * belongs on one thread.
 */
#include "vcl/Controls.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {

// ---------------------------------------------------------------- fonts

bool TFont::operator<(const TFont& o) const {
    // Orders by every field that Handle passes to CreateFontW. A field that affects the font but
    // is missing here would make two different fonts share one cached handle.
    if (name != o.name) return name < o.name;
    if (height != o.height) return height < o.height;
    if (style != o.style) return style < o.style;
    return charset < o.charset;
}

HFONT TFont::Handle() const {
    // One handle per distinct font is kept for the life of the process. Callers share it and must
    // not delete it.
    static std::map<TFont, HFONT> fonts;
    auto it = fonts.find(*this);
    if (it != fonts.end()) return it->second;
    HFONT f = CreateFontW(height, 0, 0, 0, (style & fsBold) ? FW_BOLD : FW_NORMAL,
                          (style & fsItalic) != 0, (style & fsUnderline) != 0,
                          (style & fsStrikeOut) != 0, BYTE(charset), OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          Utf8ToWide(name).c_str());
    fonts[*this] = f;
    return f;
}

int TFont::TextHeight() const {
    HDC dc = GetDC(nullptr);
    // The screen context is borrowed: the old font goes back in before the release.
    HGDIOBJ old = SelectObject(dc, Handle());
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return int(tm.tmHeight);
}

// ---------------------------------------------------------------- windows

namespace {
// The toolkit's windows and their controls, looked up for every message:
// kept in the process, where a window property costs a call to the
// window server each time. Never freed, so that it outlives the
// application object.
std::unordered_map<HWND, TControl*>& Windows() {
    static auto* windows = new std::unordered_map<HWND, TControl*>;
    return *windows;
}
}  // namespace

LRESULT CALLBACK ToolkitWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    TControl* c = TControl::FromHandle(hwnd);
    // WM_NCCREATE carries the control pointer that CreateHandle gave to CreateWindowExW, so the
    // window is mapped here, before that call returns. Messages that arrive earlier find no
    // control and get the default treatment.
    if (!c && msg == WM_NCCREATE) {
        c = static_cast<TControl*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        if (c) c->Attach(hwnd);
    }
    if (!c) return DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = 0;
    // A C++ exception must not unwind through the Windows frames that called this procedure. It is
    // reported here and the message answers 0.
    try {
        result = c->WndProc(msg, wp, lp);
    } catch (...) {
        HandleEscapedException();
    }
    // WM_NCDESTROY is the last message a window gets. Detaching comes after WndProc because the
    // default handling still needs handle_ and oldProc_.
    if (msg == WM_NCDESTROY) c->Detach();
    return result;
}

LRESULT CALLBACK TControl::ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return ToolkitWindowProc(hwnd, msg, wp, lp);
}

TControl* TControl::FromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = Windows().find(hwnd);
    return it == Windows().end() ? nullptr : it->second;
}

void TControl::Attach(HWND hwnd) {
    handle_ = hwnd;
    Windows()[hwnd] = this;
}

// May run twice for one window, from WM_NCDESTROY and then from the destructor; the second call
// finds a null handle and erases nothing.
void TControl::Detach() {
    if (handle_) Windows().erase(handle_);
    handle_ = nullptr;
    oldProc_ = nullptr;
}

namespace {
void RegisterOwnClass(const std::wstring& name) {
    // Names are remembered so that a class is registered once, however many controls use it.
    static std::set<std::wstring> registered;
    if (registered.count(name)) return;
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ToolkitWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name.c_str();
    // A class that already exists under this name is accepted, and the name is remembered as well.
    if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw EInvalidOperation("Cannot register window class: " + SysErrorMessage(GetLastError()));
    registered.insert(name);
}
}  // namespace

// ---------------------------------------------------------------- TControl

TControl::TControl(TComponent* owner) : TComponent(owner) {}

// DestroyWindow sends its messages while the object is already reduced to a TControl, so overrides
// in derived classes no longer run. With programEnds_ set the window is left alone and only the
// link is cut. Leaving the parent's list last keeps the parent from holding a dead pointer.
TControl::~TControl() {
    if (handle_) {
        HWND h = handle_;
        if (!programEnds_) DestroyWindow(h);
        Detach();
    }
    SetParent(nullptr);
}

// Changes the link and the two child lists, not the native window. CreateHandle reads parent_ for
// the window's parent, so set it before then.
void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    if (parent_) {
        auto& list = parent_->controls_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    parent_ = parent;
    if (parent_) parent_->controls_.push_back(this);
}

bool TControl::SetParentComponent(TComponent* parent) {
    auto* p = dynamic_cast<TWinControl*>(parent);
    if (parent && !p) return false;
    SetParent(p);
    return true;
}

// Climbs to the topmost control; the result is null when that one is not a form, as for a control
// not yet placed on one.
TForm* TControl::ParentForm() {
    TControl* c = this;
    while (c->parent_) c = c->parent_;
    return dynamic_cast<TForm*>(c);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (handle_) MoveWindow(handle_, left, top, width, height, TRUE);
}

void TControl::SetCaption(const std::string& utf8) {
    caption_ = utf8;
    if (handle_) SetWindowTextW(handle_, WideCaption().c_str());
}

std::wstring TControl::WideCaption() const { return Utf8ToWide(caption_); }

bool TControl::ShowHint() const {
    // The answer comes from the nearest ancestor that does not inherit; at the top of a chain that
    // inherits throughout it is false.
    if (parentShowHint_) return parent_ ? parent_->ShowHint() : false;
    return showHint_;
}

const TFont& TControl::Font() const {
    // A control that inherits but has no parent falls back to its own font_.
    if (parentFont_ && parent_) return parent_->Font();
    return font_;
}

void TControl::SetWindowId(int id) {
    windowId_ = id;
    // For a child window this slot is its control id, the same value that CreateHandle passes in
    // the menu argument.
    if (handle_ && parent_) SetWindowLongPtrW(handle_, GWLP_ID, id);
}

bool TControl::CanFocus() const {
    if (!handle_) return false;
    // One hidden or disabled ancestor is enough to rule out the focus.
    for (const TControl* c = this; c; c = c->parent_)
        if (!c->visible_ || !c->enabled_) return false;
    return true;
}

bool TControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TControl::SetFocus() {
    if (handle_) ::SetFocus(handle_);
}

void TControl::ApplyFont() {
    if (handle_) SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
}

void TControl::ScaleOwnFont(int m, int d) {
    // An inherited font is scaled where it is owned; scaling the local copy here would have no
    // visible effect.
    if (!parentFont_) font_.height = MulDiv(font_.height, m, d);
}

void TControl::ChangeScale(int m, int d) {
    // Both edges are scaled and the width is their difference, so neighbours that touch still
    // touch. At 3/2, left 1 and width 5 give edges 2 and 9, so width 7; scaling the width alone
    // would give 8 and overlap a neighbour that moves from 6 to 9.
    int l = MulDiv(left_, m, d), t = MulDiv(top_, m, d);
    int w = MulDiv(left_ + width_, m, d) - l, h = MulDiv(top_ + height_, m, d) - t;
    SetBounds(l, t, w, h);
}

namespace {
bool FontProperty(TFont& font, const std::string& name, const TDfmValue& v) {
    if (name == "Font.Name") return dfmvalue::Text(v, font.name);
    if (name == "Font.Height") return dfmvalue::Int(v, font.height);
    if (name == "Font.Color") return v.kind == TDfmValue::Identifier || v.kind == TDfmValue::Integer;
    if (name == "Font.Charset") {
        static const std::map<std::string, int> charsets = {
            {"ANSI_CHARSET", ANSI_CHARSET}, {"DEFAULT_CHARSET", DEFAULT_CHARSET},
            {"RUSSIAN_CHARSET", RUSSIAN_CHARSET}, {"OEM_CHARSET", OEM_CHARSET}};
        if (v.kind == TDfmValue::Integer) return dfmvalue::Int(v, font.charset);
        auto it = v.kind == TDfmValue::Identifier ? charsets.find(v.text) : charsets.end();
        if (it == charsets.end()) return false;
        font.charset = it->second;
        return true;
    }
    if (name == "Font.Style") {
        if (v.kind != TDfmValue::Set) return false;
        static const std::map<std::string, unsigned> styles = {
            {"fsBold", fsBold}, {"fsItalic", fsItalic}, {"fsUnderline", fsUnderline}, {"fsStrikeOut", fsStrikeOut}};
        // The flags are gathered aside, so an unknown style name leaves the font's style
        // unchanged.
        unsigned s = 0;
        for (const std::string& item : v.items) {
            auto it = styles.find(item);
            if (it == styles.end()) return false;
            s |= it->second;
        }
        font.style = s;
        return true;
    }
    return false;
}
}  // namespace

bool TControl::SetProperty(const std::string& name, const TDfmValue& v) {
    using namespace dfmvalue;
    // These fields are stored without touching a window; CreateHandle applies them. Code that
    // changes a live control needs SetBounds or SetCaption.
    if (name == "Left") return Int(v, left_);
    if (name == "Top") return Int(v, top_);
    if (name == "Width") return Int(v, width_);
    if (name == "Height") return Int(v, height_);
    if (name == "Caption") return Text(v, caption_);
    if (name == "Hint") return Text(v, hint_);
    if (name == "ShowHint") {
        // Naming ShowHint at all ends the inheritance, even when its value is False.
        parentShowHint_ = false;
        return Bool(v, showHint_);
    }
    if (name == "ParentShowHint") return Bool(v, parentShowHint_);
    if (name == "TabOrder") return Int(v, tabOrder_);
    if (name == "TabStop") return Bool(v, tabStop_);
    if (name == "Visible") return Bool(v, visible_);
    if (name == "Enabled") return Bool(v, enabled_);
    if (name == "ParentFont") return Bool(v, parentFont_);
    if (name == "ParentCtl3D") return Bool(v, parentCtl3D_);
    if (name == "Align") {
        static const std::map<std::string, TAlign> aligns = {
            {"alNone", alNone}, {"alTop", alTop}, {"alBottom", alBottom},
            {"alLeft", alLeft}, {"alRight", alRight}, {"alClient", alClient}};
        auto it = v.kind == TDfmValue::Identifier ? aligns.find(v.text) : aligns.end();
        if (it == aligns.end()) return false;
        align_ = it->second;
        return true;
    }
    if (name.compare(0, 5, "Font.") == 0) {
        if (parentFont_) {
            // An own font starts as a copy of the one it replaces.
            font_ = Font();
            // Cleared only after the copy: with the flag already off, Font() would return font_
            // itself and the inherited values would be lost. Later "Font." properties then change
            // this same copy.
            parentFont_ = false;
        }
        return FontProperty(font_, name, v);
    }
    return TComponent::SetProperty(name, v);
}

// The properties are turned into window styles here, after CreateParams has chosen the class and
// base style. A second call does nothing while a window exists.
void TControl::CreateHandle() {
    if (handle_) return;
    TCreateParams p;
    p.parent = parent_ ? parent_->Handle() : nullptr;
    CreateParams(p);
    // Only child windows are created visible; a top-level window has to be shown separately.
    if (visible_ && (p.style & WS_CHILD)) p.style |= WS_VISIBLE;
    if (tabStop_) p.style |= WS_TABSTOP;
    if (!enabled_) p.style |= WS_DISABLED;
    if (p.ownClass) RegisterOwnClass(p.windowClass);
    // Windows reads this argument as a control id for a child window but as a menu handle for any
    // other, so the id is passed for children only.
    HMENU id = (p.style & WS_CHILD) ? reinterpret_cast<HMENU>(INT_PTR(windowId_)) : nullptr;
    HWND h = CreateWindowExW(p.exStyle, p.windowClass.c_str(), WideCaption().c_str(), p.style, left_, top_,
                             width_, height_, p.parent, id, GetModuleHandleW(nullptr),
                             p.ownClass ? this : nullptr);
    if (!h) throw EInvalidOperation("Error creating window: " + SysErrorMessage(GetLastError()));
    // A system class has its own window procedure and knows nothing of the control, so it is
    // mapped and subclassed once created. Messages sent during its creation therefore never reach
    // WndProc.
    if (!p.ownClass) {
        Attach(h);
        oldProc_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
    }
    // Needs handle_, so it follows the attaching on both paths.
    ApplyFont();
    CreateWnd();
}

LRESULT TControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
    // oldProc_ is set only for subclassed system controls; their native behaviour lives in that
    // procedure, and DefWindowProcW would not supply it.
    if (oldProc_) return CallWindowProcW(oldProc_, handle_, msg, wp, lp);
    return DefWindowProcW(handle_, msg, wp, lp);
}

LRESULT TControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SETFOCUS) {
        // The native handling of the focus runs first, then the form is told. The form itself is
        // left out, so only controls within it are noted.
        LRESULT r = DefaultHandler(msg, wp, lp);
        if (TForm* form = ParentForm(); form && form != static_cast<TControl*>(this)) form->NoteFocus(this);
        return r;
    }
    return DefaultHandler(msg, wp, lp);
}

// ---------------------------------------------------------------- TWinControl

TWinControl::~TWinControl() {
    // Children owned elsewhere lose their parent; their windows go with ours.
    for (TControl* c : controls_) c->parent_ = nullptr;
    // Cutting the links matters because components owned by this one are deleted later, in the
    // base destructor, and must not reach back into this list.
    controls_.clear();
}

void TWinControl::GetTabOrderList(std::vector<TControl*>& list) const {
    // Sorts a copy, leaving the creation order in controls_ alone. The stable sort keeps that
    // order among equal tab orders. Each container is followed at once by its own contents, and
    // the results are appended to whatever the list already holds.
    std::vector<TControl*> ordered = controls_;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TControl* c : ordered) {
        list.push_back(c);
        if (auto* w = dynamic_cast<TWinControl*>(c)) w->GetTabOrderList(list);
    }
}

void TWinControl::CreateHandle() {
    if (handle_) return;
    // The own window comes first because each child asks its parent for a handle. Alignment waits
    // until the end, when the real client size is known.
    TControl::CreateHandle();
    for (TControl* c : controls_) c->CreateHandle();
    AlignControls();
}

void TWinControl::ChangeScale(int m, int d) {
    TControl::ChangeScale(m, d);
    for (TControl* c : controls_) c->ChangeScale(m, d);
}

SIZE TWinControl::ClientSize() const {
    if (handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        return {r.right, r.bottom};
    }
    // Before there is a window the outer size stands in for the client size, without subtracting a
    // frame.
    return {width_, height_};
}

void TWinControl::AlignControls() {
    SIZE size = ClientSize();
    RECT rest{0, 0, size.cx, size.cy};
    // Each pass takes its share from what the earlier ones left. In a 200x100 client, a top
    // control 20 high gets the full width, a left one 50 wide gets the 80 rows below it, and a
    // client control gets 150x80 at (50, 20). Several controls with one alignment stack in list
    // order; hidden ones take no room.
    for (TAlign pass : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl* c : controls_) {
            if (c->Align() != pass || !c->Visible()) continue;
            int l = c->Left(), t = c->Top(), w = c->Width(), h = c->Height();
            switch (pass) {
            case alTop: l = rest.left; t = rest.top; w = rest.right - rest.left; rest.top += h; break;
            case alBottom: l = rest.left; t = rest.bottom - h; w = rest.right - rest.left; rest.bottom -= h; break;
            case alLeft: l = rest.left; t = rest.top; h = rest.bottom - rest.top; rest.left += w; break;
            case alRight: l = rest.right - w; t = rest.top; h = rest.bottom - rest.top; rest.right -= w; break;
            case alClient:
                l = rest.left; t = rest.top; w = rest.right - rest.left; h = rest.bottom - rest.top;
                break;
            default: break;
            }
            // Unchanged controls are not moved, which avoids needless repainting. Containers are
            // aligned explicitly because one without a window receives no WM_SIZE.
            if (l != c->Left() || t != c->Top() || w != c->Width() || h != c->Height()) {
                c->SetBounds(l, t, w, h);
                if (auto* wc = dynamic_cast<TWinControl*>(c)) wc->AlignControls();
            }
        }
    }
}

LRESULT TWinControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND:
        // lp is zero for menu and accelerator commands, which belong to no child. Otherwise the
        // child gets the notification code from the high word, and the default handling runs if it
        // declines.
        if (lp) {
            TControl* child = FromHandle(reinterpret_cast<HWND>(lp));
            if (child && child != this && child->CNCommand(HIWORD(wp))) return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        TControl* child = FromHandle(item->hwndItem);
        if (child && child != this && child->CNDrawItem(*item)) return TRUE;
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        TControl* child = FromHandle(reinterpret_cast<HWND>(lp));
        // A null brush means the child has no colour of its own, and the default colours apply.
        if (child && child != this)
            if (HBRUSH b = child->CNCtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
        break;
    }
    case WM_SIZE: {
        // The default handling comes first, then the children are fitted to the new client area.
        LRESULT r = TControl::WndProc(msg, wp, lp);
        AlignControls();
        return r;
    }
    default: break;
    }
    return TControl::WndProc(msg, wp, lp);
}

// ---------------------------------------------------------------- helpers

bool IsAccelerator(wchar_t ch, const std::wstring& caption) {
    // Finds the letter after the first single "&"; a doubled one is a literal ampersand and is
    // skipped. "Save && E&xit" yields x. A trailing "&" marks nothing, since the loop stops one
    // short of the end.
    wchar_t accel = 0;
    for (size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != L'&') continue;
        if (caption[i + 1] == L'&') {
            ++i;
            continue;
        }
        accel = caption[i + 1];
        break;
    }
    if (!accel) return false;
    // Both letters are raised together, so the comparison ignores case by the system's rules,
    // beyond plain ASCII.
    wchar_t s[2] = {accel, ch};
    CharUpperBuffW(s, 2);
    return s[0] == s[1];
}

// Call this only inside a catch block: it rethrows the current exception to learn its type, and
// with none active the program would terminate. Anything not derived from std::exception is
// reported under a general text.
void HandleEscapedException() {
    try {
        throw;
    } catch (const std::exception& e) {
        if (Application) Application->HandleException(e);
    } catch (...) {
        if (Application) Application->HandleException(Exception("Unknown exception"));
    }
}

}  // namespace vcl
