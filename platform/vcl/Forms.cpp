/*
 * Runs the application and its forms on the Win32 API: loading, scaling, centring, focus, hints
 * and the message loop. LoadFromText has the reader fill the form, whose Loaded scales the stored
 * sizes before CreateHandle makes windows from them. Run shows the main form and pumps messages
 * through ProcessMessage, which shows mouse moves to the form's hints and offers keys to IsKeyMsg
 * before normal dispatch. Both classes share the global Application: it gives forms their owner
 * window, and closing its main form ends the program.
 */
#include "vcl/Forms.h"

#include <commctrl.h>

#include <algorithm>

#include "vcl/Buttons.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/TextRules.h"

namespace vcl {

// Null before applicationLifetime is constructed and again once DoneApplication begins, so the
// form code tests it before use.
TApplication* Application = nullptr;

namespace {

// The class library's own classes, known to every form description.
void RegisterControlClasses() {
    RegisterComponentClass("TEdit", [](TComponent* o) { return new TEdit(o); });
    RegisterComponentClass("TMemo", [](TComponent* o) { return new TMemo(o); });
    RegisterComponentClass("TButton", [](TComponent* o) { return new TButton(o); });
    RegisterComponentClass("TBitBtn", [](TComponent* o) { return new TBitBtn(o); });
    RegisterComponentClass("TGroupBox", [](TComponent* o) { return new TGroupBox(o); });
    RegisterComponentClass("TPanel", [](TComponent* o) { return new TPanel(o); });
}

// The application object lives from the program's start to its end, like
// the class library's own.
struct ApplicationLifetime {
    // The assignment happens after the constructor returns, so Application is still null while
    // TApplication's constructor runs.
    ApplicationLifetime() { Application = new TApplication(nullptr); }
    ~ApplicationLifetime() { DoneApplication(); }
} applicationLifetime;

std::string ResourceName(const char* className) {
    std::string name = className;
    // The resource is named after the class in capitals: TF_Main is looked up as TF_MAIN.
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

void DoneApplication() {
    TApplication* app = Application;
    // Cleared before the delete, so forms destroyed by it no longer find an application. A second
    // call, such as the one from applicationLifetime after an explicit one, deletes null and does
    // nothing.
    Application = nullptr;
    delete app;
}

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* owner) : TWinControl(owner) {
    // A form starts hidden. A client size of zero tells CreateHandle to use width_ and height_ as
    // they stand.
    visible_ = false;
    clientWidth_ = 0;
    clientHeight_ = 0;
}

TForm::~TForm() {
    // Cleared first, because hiding the window can send focus and activation messages into WndProc
    // while the form is being taken down.
    focused_ = nullptr;
    if (handle_) {
        ShowWindow(handle_, SW_HIDE);
        // One call takes the controls' windows and the hint window with the
        // form's, instead of one call for each control; at the program's end
        // the process's end takes them all.
        if (!programEnds_) DestroyWindow(handle_);
    }
    tooltip_ = nullptr;
    // The controls and components go before the form's own members.
    DestroyComponents();
}

const char* TForm::ClassName() const { return formClass_.className ? formClass_.className : "TForm"; }

void TForm::LoadFromResource(const TFormClass& formClass) {
    std::string name = ResourceName(formClass.className);
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC res = FindResourceW(module, Utf8ToWide(name).c_str(), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    // Each step passes null on, so a missing resource and a failed load both end in EResNotFound.
    HGLOBAL data = res ? LoadResource(module, res) : nullptr;
    const char* bytes = data ? static_cast<const char*>(LockResource(data)) : nullptr;
    if (!bytes) throw EResNotFound("Resource " + name + " not found");
    // The length comes from SizeofResource, since resource data need not end in a zero.
    LoadFromText(std::string(bytes, SizeofResource(module, res)), formClass);
}

void TForm::LoadFromText(const std::string& text, const TFormClass& formClass) {
    // The class must be in place before the reader runs: it compares ClassName(), which reads
    // formClass_, with the class named in the text.
    formClass_ = formClass;
    ReadComponent(text, *this, formClass_.published);
    // Ids are set before CreateHandle below. A name that finds no component, or one that is not a
    // control, is passed over.
    for (const auto& [name, id] : formClass_.windowIds)
        if (auto* c = dynamic_cast<TControl*>(FindComponent(name))) c->SetWindowId(id);
    CreateHandle();
}

bool TForm::SetProperty(const std::string& name, const TDfmValue& v) {
    using namespace dfmvalue;
    // Sizes are only stored here, in the units of the design; Loaded scales them once the whole
    // text is read.
    if (name == "ClientWidth") return Int(v, clientWidth_);
    if (name == "ClientHeight") return Int(v, clientHeight_);
    if (name == "PixelsPerInch") return Int(v, pixelsPerInch_);
    if (name == "TextHeight") return Int(v, textHeight_);
    if (name == "BorderStyle") {
        static const std::pair<const char*, TFormBorderStyle> styles[] = {
            {"bsNone", bsNone}, {"bsSingle", bsSingle}, {"bsSizeable", bsSizeable},
            {"bsDialog", bsDialog}, {"bsToolWindow", bsToolWindow}, {"bsSizeToolWin", bsSizeToolWin}};
        // The comma expression stores the style and returns true. An unknown name or another kind
        // of value reaches the false below, which the reader turns into an error.
        for (const auto& [n, s] : styles)
            if (v.kind == TDfmValue::Identifier && v.text == n) return borderStyle_ = s, true;
        return false;
    }
    if (name == "Position") {
        static const std::pair<const char*, TPosition> positions[] = {
            {"poDesigned", poDesigned}, {"poDefault", poDefault}, {"poDefaultPosOnly", poDefaultPosOnly},
            {"poDefaultSizeOnly", poDefaultSizeOnly}, {"poScreenCenter", poScreenCenter},
            {"poDesktopCenter", poDesktopCenter}, {"poMainFormCenter", poMainFormCenter},
            {"poOwnerFormCenter", poOwnerFormCenter}};
        for (const auto& [n, p] : positions)
            if (v.kind == TDfmValue::Identifier && v.text == n) return position_ = p, true;
        return false;
    }
    // Only the button face is a form colour here.
    if (name == "Color") return v.kind == TDfmValue::Identifier && v.text == "clBtnFace";
    // Accepted so that descriptions containing them load: the value must still be a valid Boolean,
    // but it is dropped.
    if (name == "OldCreateOrder" || name == "Scaled") {
        bool ignored;
        return Bool(v, ignored);
    }
    if (name == "Visible") return Bool(v, visible_);
    return TWinControl::SetProperty(name, v);
}

bool TForm::BindEvent(const std::string& name, const TMethod& method) {
    if (name != "OnClose") return false;
    // The pointer form of any_cast gives null on a type mismatch where the other form would throw.
    // A method of another signature is thus refused and the reader raises its own error.
    const auto* f = std::any_cast<TCloseEvent>(&method.code);
    if (!f) return false;
    OnClose = *f;
    return true;
}

void TForm::Loaded() {
    // The reader calls this after the controls are read and before LoadFromText calls
    // CreateHandle, so the form's window is made at its scaled size.
    HDC dc = GetDC(nullptr);
    int ppi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    ScaleForScreen(ppi);
}

void TForm::ScaleForScreen(int screenPpi) {
    // pixelsPerInch_ is the density that the stored sizes belong to. It is updated at the end, so
    // a second call with the same density changes nothing.
    if (screenPpi == pixelsPerInch_ || screenPpi <= 0) return;
    // First the fonts follow the density, then, when the text height has
    // changed, every size follows the text height.
    font_.height = MulDiv(font_.height, screenPpi, pixelsPerInch_);
    // The form owns every control the reader made, however deeply nested, so this flat loop
    // reaches them all. Controls that use their parent's font are left out.
    for (int i = 0; i < ComponentCount(); ++i)
        if (auto* c = dynamic_cast<TControl*>(Components(i)); c && !c->ParentFont())
            c->ScaleOwnFont(screenPpi, pixelsPerInch_);
    int newTextHeight = font_.TextHeight();
    // Sizes follow the ratio of the text heights, not that of the densities. If the height goes
    // from 13 to 16, a client width of 400 becomes 400 * 16 / 13, rounded to 492.
    if (newTextHeight != textHeight_) {
        for (int i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(newTextHeight, textHeight_);
        clientWidth_ = MulDiv(clientWidth_, newTextHeight, textHeight_);
        clientHeight_ = MulDiv(clientHeight_, newTextHeight, textHeight_);
        textHeight_ = newTextHeight;
    }
    pixelsPerInch_ = screenPpi;
}

SIZE TForm::ClientSize() const {
    if (handle_) {
        RECT r;
        GetClientRect(handle_, &r);
        return {r.right, r.bottom};
    }
    return {clientWidth_, clientHeight_};
}

void TForm::CreateParams(TCreateParams& p) {
    p.windowClass = Utf8ToWide(ClassName());
    p.ownClass = true;
    p.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    p.exStyle = WS_EX_CONTROLPARENT;
    switch (borderStyle_) {
    case bsDialog: p.exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE; break;
    case bsSingle: p.style |= WS_BORDER | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    default: p.style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    }
    // Owned by the application's window, which carries the taskbar entry.
    p.parent = Application ? Application->Handle() : nullptr;
}

void TForm::CreateHandle() {
    if (handle_) return;
    if (clientWidth_ > 0 && clientHeight_ > 0) {
        TCreateParams p;
        CreateParams(p);
        // The description gives the client area, but a window is created by its outer size. The
        // frame makes left and top negative, hence the subtractions: 400 by 300 with a 3 pixel
        // frame and a 23 pixel caption gives {-3, -26, 403, 303}, so 406 by 329.
        RECT r{0, 0, clientWidth_, clientHeight_};
        AdjustWindowRectEx(&r, p.style, FALSE, p.exStyle);
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
    }
    // Made where the first show places it, so that the show need not move it.
    if (position_ == poScreenCenter) CentreOnScreen();
    TControl::CreateHandle();
    if (clientWidth_ > 0 && clientHeight_ > 0) {
        // The frame that the system drew may differ from its own estimate.
        RECT c;
        GetClientRect(handle_, &c);
        // The shortfall of the real client area is added to the outer size: if it came out 2
        // pixels too low, dh is 2 and height_ grows by 2. A centred form must then be centred
        // again for the new size.
        int dw = clientWidth_ - c.right, dh = clientHeight_ - c.bottom;
        if (dw || dh) {
            width_ += dw;
            height_ += dh;
            if (position_ == poScreenCenter) CentreOnScreen();
            SetBounds(left_, top_, width_, height_);
        }
    }
    if (borderStyle_ == bsDialog) {
        // A fixed dialog frame: the window menu offers only Move and Close.
        if (HMENU menu = GetSystemMenu(handle_, FALSE))
            for (UINT cmd : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE}) DeleteMenu(menu, cmd, MF_BYCOMMAND);
    }
    // Child windows need the form's window to exist, and alignment waits until the form's size is
    // settled.
    for (int i = 0; i < ControlCount(); ++i) Controls(i)->CreateHandle();
    AlignControls();
}

void TForm::NoteMouseMove(const MSG& msg) {
    // The hint window is made when the pointer first moves over the form,
    // not at start; this first move starts its delay like any later one.
    if (hintsMade_) return;
    // Set before the attempt, so a form without hints, or a tooltip that could not be made, is not
    // tried again at every mouse move.
    hintsMade_ = true;
    CreateHints();
    if (tooltip_) SendMessageW(tooltip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
}

void TForm::CreateHints() {
    std::vector<TControl*> all;
    GetTabOrderList(all);
    for (TControl* c : all) {
        // A tool is identified by its control's window, so a control without one cannot have a
        // hint. The tooltip itself is made only when the first usable hint turns up.
        if (!c->ShowHint() || c->Hint().empty() || !c->HandleAllocated()) continue;
        if (!tooltip_) {
            tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                       WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                       CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, handle_, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
            if (!tooltip_) return;
            // Each CR LF starts a line: the tooltip breaks lines only with a width.
            SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, GetSystemMetrics(SM_CXSCREEN));
            SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_INITIAL, 500);
            SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2500);
            SendMessageW(tooltip_, TTM_SETDELAYTIME, TTDT_RESHOW, 50);
            // Room for every control at once, so that growth never moves strings whose data
            // pointers were passed to the tooltip.
            hintTexts_.reserve(all.size());
        }
        hintTexts_.push_back(Utf8ToWide(c->Hint()));
        TTTOOLINFOW ti{};
        // The size without the last field, which the older common controls accept as well as
        // version 6; the older ones refuse the full size.
        ti.cbSize = TTTOOLINFOW_V2_SIZE;
        // TTF_IDISHWND makes uId a window handle, so the whole control is the tool and no
        // rectangle is needed. TTF_SUBCLASS lets the tooltip watch that window's mouse messages by
        // itself.
        ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        ti.hwnd = handle_;
        ti.uId = reinterpret_cast<UINT_PTR>(c->Handle());
        ti.lpszText = hintTexts_.back().data();
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

void TForm::Show(int showCommand) {
    if (!handle_) CreateHandle();
    // Only the first show centres the form; later ones leave it where the user has moved it.
    if (!shown_ && position_ == poScreenCenter) {
        RECT r;
        GetWindowRect(handle_, &r);
        width_ = r.right - r.left;
        height_ = r.bottom - r.top;
        CentreOnScreen();
        // Moving a window costs a call to the display; it is made in place.
        if (r.left != left_ || r.top != top_)
            SetWindowPos(handle_, nullptr, left_, top_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    shown_ = true;
    visible_ = true;
    ShowWindow(handle_, showCommand);
    // The commands that do not activate must not bring the form to the front, or a minimized start
    // would take the focus from another program.
    if (showCommand != SW_SHOWNA && showCommand != SW_SHOWNOACTIVATE && showCommand != SW_SHOWMINNOACTIVE)
        SetForegroundWindow(handle_);
}

// Works from the outer size, so width_ and height_ must be current. A width of 406 on a 1920 pixel
// screen gives left 757; a form wider than the screen gets a negative left.
void TForm::CentreOnScreen() {
    // The middle of the primary screen, in whole pixels, not clamped.
    left_ = (GetSystemMetrics(SM_CXSCREEN) - width_) / 2;
    top_ = (GetSystemMetrics(SM_CYSCREEN) - height_) / 2;
}

void TForm::Hide() {
    visible_ = false;
    if (handle_) ShowWindow(handle_, SW_HIDE);
}

void TForm::Close() {
    // Without a handler the form hides. A handler that sets caNone refuses the close. For the main
    // form every other action ends the program; for other forms caMinimize minimizes and the rest
    // hide.
    TCloseAction action = caHide;
    if (OnClose) OnClose(this, action);
    if (action == caNone) return;
    if (Application && Application->MainForm() == this) Application->Terminate();
    else if (action == caMinimize) ShowWindow(handle_, SW_MINIMIZE);
    else Hide();
}

std::vector<TControl*> TForm::TabStops() const {
    std::vector<TControl*> all, stops;
    GetTabOrderList(all);
    for (TControl* c : all)
        if (c->TabStop() && c->CanFocus()) stops.push_back(c);
    return stops;
}

void TForm::SelectNext(TControl* current, bool forward) {
    std::vector<TControl*> stops = TabStops();
    if (stops.empty()) return;
    auto it = std::find(stops.begin(), stops.end(), current);
    // A current control that is not a tab stop starts from one end of the list. Going back adds n
    // - 1, because size_t cannot go below zero: from index 0 of 4 stops, (0 + 3) % 4 = 3, the last
    // one.
    size_t n = stops.size(), i;
    if (it == stops.end()) i = forward ? 0 : n - 1;
    else i = (size_t(it - stops.begin()) + (forward ? 1 : n - 1)) % n;
    stops[i]->SetFocus();
}

void TForm::SelectFirst() {
    std::vector<TControl*> stops = TabStops();
    if (!stops.empty()) stops.front()->SetFocus();
}

bool TForm::DialogChar(wchar_t ch) {
    std::vector<TControl*> all;
    GetTabOrderList(all);
    for (TControl* c : all) {
        auto* button = dynamic_cast<TButton*>(c);
        if (!button || !button->CanFocus()) continue;
        // The first match in tab order wins, so of two buttons with the same accelerator only the
        // earlier one is clicked.
        if (IsAccelerator(ch, Utf8ToWide(button->Caption()))) {
            button->Click();
            return true;
        }
    }
    return false;
}

void TForm::NoteFocus(TControl* control) {
    if (control == focused_) return;
    TControl* old = focused_;
    // Switched before either call, so code run by FocusChanged that reads it finds the new
    // control. The old control is told of its loss before the new one hears of its gain.
    focused_ = control;
    if (old) old->FocusChanged(false);
    control->FocusChanged(true);
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CLOSE:
        // Returning here keeps the system's default handling, which destroys the window, from
        // running. Close decides what happens instead.
        Close();
        return 0;
    case WM_SIZE:
        // SIZE_RESTORED also comes with ordinary resizing, not only when a minimized window is
        // restored.
        if (wp == SIZE_RESTORED && Application && Application->MainForm() == this) Application->NoteRestored();
        break;
    case WM_ACTIVATE:
        // The high word is nonzero while the window is minimized, and then no control gets the
        // focus. Returning 0 skips the default handling, which would put the focus on the form's
        // own window.
        if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp)) {
            // The focus goes back where it was, or to the first tab stop.
            if (focused_ && focused_->CanFocus()) focused_->SetFocus();
            else SelectFirst();
            return 0;
        }
        break;
    default: break;
    }
    return TWinControl::WndProc(msg, wp, lp);
}

// ---------------------------------------------------------------- TApplication

TApplication::TApplication(TComponent* owner) : TComponent(owner) {
    title_ = ApplicationTitle();
    RegisterControlClasses();
    WNDCLASSW wc{};
    wc.lpfnWndProc = AppWndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512) /* IDI_APPLICATION */);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.lpszClassName = L"TApplication";
    RegisterClassW(&wc);
    // A window of no size: it exists for the taskbar entry and as the owner
    // of the forms and boxes.
    handle_ = CreateWindowExW(0, L"TApplication", Utf8ToWide(title_).c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Stored only after creation, so messages sent during CreateWindowExW find null in AppWndProc
    // and get the default handling.
    if (handle_) SetWindowLongPtrW(handle_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TApplication::~TApplication() {
    // The program's end: windows hidden, hints off, then every component
    // freed; the main form takes its controls and components with it. The
    // windows themselves are left to the process's end, which frees them
    // at once, where destroying them one call after another cost as much
    // again as the hide.
    if (mainForm_) mainForm_->Hide();
    // Comes before DestroyComponents, which runs the form destructors that test programEnds_.
    TControl::ProgramEnds();
    DestroyComponents();
    mainForm_ = nullptr;
    // The window outlives this object. With the pointer cleared, late messages go to
    // DefWindowProcW and do not touch freed memory.
    if (handle_) SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
    handle_ = nullptr;
}

void TApplication::Initialize() {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
}

void TApplication::Run() {
    if (!mainForm_) return;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    // The show command counts only when the flag says that the starting program supplied one.
    int cmd = (si.dwFlags & STARTF_USESHOWWINDOW) ? si.wShowWindow : SW_SHOWNORMAL;
    if (cmd == SW_SHOWMINNOACTIVE) {
        // Only the taskbar entry until the user restores it, the form's or
        // the application's; the other then follows.
        minimized_ = true;
        ShowWindow(handle_, SW_SHOWMINNOACTIVE);
        mainForm_->Show(SW_SHOWMINNOACTIVE);
    } else {
        ShowWindow(handle_, SW_SHOWNA);
        mainForm_->Show(cmd == SW_SHOWMAXIMIZED ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
    }
    while (!terminated_) {
        // WaitMessage sleeps until something new arrives, so it is called only when the queue is
        // empty and no quit has been seen.
        if (!ProcessMessage() && !terminated_) WaitMessage();
    }
}

void TApplication::RestoreFromMinimized() {
    if (!minimized_) return;
    // Cleared before ShowWindow, whose WM_SIZE comes back to AppWndProc while this method is still
    // running; the flag then keeps it from starting over.
    minimized_ = false;
    if (IsIconic(handle_)) ShowWindow(handle_, SW_RESTORE);
    if (mainForm_ && mainForm_->Handle() && IsIconic(mainForm_->Handle())) mainForm_->Show(SW_RESTORE);
    if (mainForm_ && mainForm_->Handle()) SetForegroundWindow(mainForm_->Handle());
}

LRESULT CALLBACK TApplication::AppWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* app = reinterpret_cast<TApplication*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (app) {
        // An exception must not pass through the system code that calls this procedure, so it ends
        // here and the message counts as handled.
        try {
            switch (msg) {
            case WM_SIZE:
                if (wp == SIZE_RESTORED && app->minimized_) {
                    // Back to no size, and the main form comes up instead.
                    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
                    app->NoteRestored();
                    return 0;
                }
                break;
            case WM_ACTIVATE:
                // The application's window never keeps the focus itself.
                if (LOWORD(wp) != WA_INACTIVE && !HIWORD(wp) && !app->minimized_ && app->mainForm_ &&
                    app->mainForm_->Handle() && IsWindowVisible(app->mainForm_->Handle()) &&
                    IsWindowEnabled(app->mainForm_->Handle())) {
                    SetActiveWindow(app->mainForm_->Handle());
                    return 0;
                }
                break;
            case WM_CLOSE:
                // A close from the taskbar entry goes to the main form, whose OnClose may refuse
                // it; this window is not destroyed here.
                if (app->mainForm_) app->mainForm_->Close();
                return 0;
            default: break;
            }
        } catch (...) {
            HandleEscapedException();
            return 0;
        }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

bool TApplication::ProcessMessage() {
    MSG msg;
    // False means that the queue was empty. A message that was taken, WM_QUIT included, gives
    // true, so ProcessMessages goes on until nothing is left.
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
        terminated_ = true;
        return true;
    }
    if (msg.message == WM_MOUSEMOVE)
        if (TControl* control = TControl::FromHandle(msg.hwnd))
            if (TForm* form = control->ParentForm()) form->NoteMouseMove(msg);
    // A key that is taken is neither translated nor dispatched, so a taken WM_KEYDOWN leaves no
    // WM_CHAR behind it.
    if (!IsKeyMsg(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return true;
}

void TApplication::ProcessMessages() {
    while (ProcessMessage()) {
    }
}

bool TApplication::IsKeyMsg(const MSG& msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_CHAR && msg.message != WM_SYSCHAR) return false;
    TControl* control = TControl::FromHandle(msg.hwnd);
    TForm* form = control ? control->ParentForm() : nullptr;
    if (!form) return false;
    bool taken = false;
    // The returns inside leave only the lambda; taken carries the answer out, and it stays false
    // for keys that should be dispatched as usual.
    SafeCall([&] {
        if (msg.message == WM_KEYDOWN) {
            switch (msg.wParam) {
            case VK_TAB:
                // Tab with Ctrl or Alt held does not move the focus and goes on to normal
                // dispatch.
                if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return;
                // GetKeyState is negative while a key is down, so without Shift the last argument
                // is true and the focus moves forward.
                form->SelectNext(form->ActiveControl() ? form->ActiveControl() : control,
                                 GetKeyState(VK_SHIFT) >= 0);
                taken = true;
                return;
            case VK_RETURN:
                // Only the focused button answers Enter: there is no default button.
                taken = true;
                if (auto* button = dynamic_cast<TButton*>(control)) button->Click();
                return;
            case VK_ESCAPE:
                // No cancel button either.
                taken = true;
                return;
            default: return;
            }
        }
        wchar_t ch = wchar_t(msg.wParam);
        // A control that wants characters keeps the plain ones, so typing does not click buttons.
        // WM_SYSCHAR, which comes with Alt, goes to the accelerators whatever the control wants.
        if (msg.message == WM_SYSCHAR || !control->WantsChars()) taken = form->DialogChar(ch);
    });
    return taken;
}

// Only posts the request. Code after the call still runs, and the loop ends when ProcessMessage
// takes the WM_QUIT.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(const std::exception& e) {
    // EAbort stops an operation silently, so no box is shown for it.
    if (dynamic_cast<const EAbort*>(&e)) return;
    ShowErrorBox(ErrorBoxText(FailureMessage(e)));
}

}  // namespace vcl
