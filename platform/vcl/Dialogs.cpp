/*
 * Shows modal message boxes: a form laid out around its text with buttons chosen from a bit set,
 * and the system's own box for errors. MessageDlg and ShowMessage build a MessageForm on the stack
 * and call its ShowModal, which creates the window, disables the thread's other windows and runs a
 * message loop. Clicks, dialog keys and the close box meet in Press, which records the answer that
 * ends the loop. The error box shares the disabling and focus helpers, whose order matters:
 * remember the focus, disable, show, enable, restore.
 */
#include "vcl/Dialogs.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace vcl {
namespace {

const wchar_t kFormClass[] = L"TMessageForm";

// Ties a bit of the button set to its caption and result. The answer is also the button's control
// id, so the id in WM_COMMAND is already the value to return.
struct ButtonKind {
    TMsgDlgBtn button;
    const wchar_t* caption;
    int answer;
};

// The order of the set is the order left to right.
const ButtonKind kButtonKinds[] = {
    {mbYes, L"&Yes", mrYes},         {mbNo, L"&No", mrNo},
    {mbOK, L"OK", mrOk},             {mbCancel, L"Cancel", mrCancel},
    {mbAbort, L"&Abort", mrAbort},   {mbRetry, L"&Retry", mrRetry},
    {mbIgnore, L"&Ignore", mrIgnore},
};

// Each CR, each LF and each CR LF ends a line; as in DrawText, a break at
// the very end opens no further line, and an empty text has no line at all.
std::vector<std::wstring> SplitLines(const std::wstring& text) {
    // "A", CR LF, CR LF, "B" gives "A", "" and "B"; "A" followed by one LF gives just "A".
    if (text.empty()) return {};
    std::vector<std::wstring> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            // Skips the LF of a CR LF pair; otherwise the pair would count as two breaks and open
            // an extra empty line.
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    // Drops one empty line only: "A" with two LFs after it keeps "A" and one blank line.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    return lines;
}

// The windows of this thread that a modal box disables while it is open.
struct DisabledWindows {
    // Holds only windows that this object disabled itself.
    std::vector<HWND> windows;
    HWND except = nullptr;

    void Disable(HWND box) {
        except = box;
        // Collects first and disables afterwards, so the enumeration judges each window by the
        // state it had before the box.
        EnumThreadWindows(GetCurrentThreadId(), &Collect, reinterpret_cast<LPARAM>(this));
        for (HWND w : windows) EnableWindow(w, FALSE);
    }
    static BOOL CALLBACK Collect(HWND w, LPARAM p) {
        auto* self = reinterpret_cast<DisabledWindows*>(p);
        // Windows already disabled are left out, so Enable does not wake them. With one box over
        // another, the inner one collects the outer box but not the windows the outer one
        // disabled; those wait for the outer box to close.
        if (w != self->except && IsWindowVisible(w) && IsWindowEnabled(w))
            self->windows.push_back(w);
        return TRUE;
    }
    // A collected window may have been destroyed while the box ran its messages, hence the
    // IsWindow test. Clearing the list makes a second call do nothing.
    void Enable() {
        for (HWND w : windows)
            if (IsWindow(w)) EnableWindow(w, TRUE);
        windows.clear();
    }
};

// Remembers the thread's active window and focus at the moment of construction, so it has to be
// constructed before the box takes either.
struct Activation {
    HWND active = GetActiveWindow();
    HWND focus = GetFocus();

    // Activation goes first because it can move the focus itself; the exact control is then
    // focused. Call it after the windows are enabled again, as a disabled one is refused the
    // focus.
    void Restore() const {
        if (active && IsWindow(active) && IsWindowVisible(active)) SetActiveWindow(active);
        if (focus && IsWindow(focus) && IsWindowVisible(focus) && IsWindowEnabled(focus))
            SetFocus(focus);
    }
};

// Serves one showing: result_ and done_ are not reset. The window keeps a raw pointer to the
// object, which therefore must not move or die while the window exists.
class MessageForm {
public:
    MessageForm(const std::string& text, const std::wstring& caption, LPCWSTR icon,
                TMsgDlgButtons buttons)
        : text_(Utf8ToWide(text)), caption_(caption), icon_(icon) {
        // Follows the table, not the bit values, so the table alone sets the order on screen. The
        // stored pointers refer to static data and stay valid.
        for (const auto& kind : kButtonKinds)
            if (buttons & (1u << kind.button)) kinds_.push_back(&kind);
        lines_ = SplitLines(text_);
    }
    // ShowModal clears hwnd_ once the window is gone, so a window is destroyed here only if
    // ShowModal was left early, as by an exception. The font goes after the controls that use it.
    ~MessageForm() {
        if (hwnd_) DestroyWindow(hwnd_);
        if (font_) DeleteObject(font_);
    }

    int ShowModal();

private:
    static void RegisterFormClass();
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Create();
    void Layout(HDC dc);
    void DrawText(const DRAWITEMSTRUCT& item) const;
    bool DialogKey(const MSG& msg);
    // Only records the choice; the window is destroyed later by ShowModal, so this may be called
    // from within the window's own message handling.
    void Press(int answer) { result_ = answer; done_ = true; }
    void FocusButton(size_t index);
    int FocusedButton() const;
    int Mnemonic(wchar_t c) const;
    int CancelAnswer() const;

    std::wstring text_;
    std::wstring caption_;
    // Resource id of a system icon; null means no icon, and the text then starts at the left
    // margin.
    LPCWSTR icon_;
    std::vector<const ButtonKind*> kinds_;
    std::vector<std::wstring> lines_;
    // Each line's size as laid out: it is painted into the same width, so
    // that it wraps as measured and a word wider than the wrap width is
    // drawn whole.
    std::vector<SIZE> lineSizes_;

    HWND hwnd_ = nullptr;
    HWND textWnd_ = nullptr;
    // Parallel to kinds_: the same index names a button's window and its kind.
    std::vector<HWND> buttons_;
    // Index into buttons_ and kinds_. It is 0 even when there are no buttons, so users check it
    // against the size.
    size_t focused_ = 0;
    HFONT font_ = nullptr;
    int result_ = mrNone;
    bool done_ = false;
};

void MessageForm::RegisterFormClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MessageForm::WndProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // A system colour used as a class brush is given as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    RegisterClassExW(&wc);
    registered = true;
}

LRESULT CALLBACK MessageForm::WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        auto* form = static_cast<MessageForm*>(cs->lpCreateParams);
        // Set here because Handle uses hwnd_ for messages that arrive before CreateWindowExW
        // returns. Messages earlier than WM_NCCREATE find no object and get the default handling.
        form->hwnd_ = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* self = reinterpret_cast<MessageForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) return self->Handle(msg, wp, lp);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT MessageForm::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        int id = LOWORD(wp);
        HWND from = reinterpret_cast<HWND>(lp);
        auto it = std::find(buttons_.begin(), buttons_.end(), from);
        // Commands from anything but the form's buttons, such as the text static, fall through to
        // the default handling.
        if (it == buttons_.end()) break;
        if (HIWORD(wp) == BN_CLICKED) Press(id);
        else if (HIWORD(wp) == BN_SETFOCUS) FocusButton(size_t(it - buttons_.begin()));
        return 0;
    }
    // The window's last message: the link to the object is cut so that nothing can reach it
    // through the dead window.
    case WM_NCDESTROY:
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        break;
    case WM_CLOSE:  // the close box and Alt+F4: closed without a choice
        // Returning without the default handling keeps the window alive; ShowModal destroys it
        // after enabling the others.
        Press(mrCancel);
        return 0;
    case WM_ACTIVATE:
        // The form has no dialog manager: give the focus back to its button.
        if (LOWORD(wp) != WA_INACTIVE && focused_ < buttons_.size()) {
            // Skips the default handling, which would put the focus on the form itself.
            SetFocus(buttons_[focused_]);
            return 0;
        }
        break;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        if (item->hwndItem == textWnd_) {
            DrawText(*item);
            return TRUE;
        }
        break;
    }
    }
    return DefWindowProcW(hwnd_, msg, wp, lp);
}

// Builds the window hidden and at a placeholder size; Layout gives the real one once the font and
// the children it measures and moves exist.
void MessageForm::Create() {
    RegisterFormClass();
    HWND owner = Application && Application->Handle() ? Application->Handle() : GetActiveWindow();
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    DWORD exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    // The assignment overwrites the handle stored during WM_NCCREATE, so a failed creation leaves
    // hwnd_ null, which ShowModal tests.
    hwnd_ = CreateWindowExW(exStyle, kFormClass, caption_.c_str(), style, 0, 0, 100, 100, owner,
                            nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd_) return;

    // A fixed dialog frame: the window menu offers only Move and Close.
    if (HMENU menu = GetSystemMenu(hwnd_, FALSE)) {
        for (UINT cmd : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
            DeleteMenu(menu, cmd, MF_BYCOMMAND);
    }

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        // Older systems know the structure without its last member.
        metrics.cbSize = sizeof metrics - sizeof metrics.iPaddedBorderWidth;
        SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    }
    font_ = CreateFontIndirectW(&metrics.lfMessageFont);

    HINSTANCE inst = GetModuleHandleW(nullptr);
    if (icon_) {
        HWND iconWnd = CreateWindowExW(0, L"Static", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, 0, 0,
                                       32, 32, hwnd_, reinterpret_cast<HMENU>(INT_PTR(kMsgIconId)),
                                       inst, nullptr);
        // LoadIconW with a null instance yields a shared system icon, which must not be destroyed.
        SendMessageW(iconWnd, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, icon_)), 0);
    }
    // The static keeps the exact text; it is drawn by the form so that the
    // line breaks and the "&" follow the rules of the box.
    textWnd_ = CreateWindowExW(0, L"Static", text_.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                               0, 0, 0, 0, hwnd_, reinterpret_cast<HMENU>(INT_PTR(kMsgTextId)),
                               inst, nullptr);
    SendMessageW(textWnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    for (size_t i = 0; i < kinds_.size(); ++i) {
        // BS_NOTIFY makes the button report BN_SETFOCUS, by which Handle learns of focus changes
        // made with the mouse.
        DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_NOTIFY |
                   (i == 0 ? WS_GROUP | BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        HWND b = CreateWindowExW(0, L"Button", kinds_[i]->caption, bs, 0, 0, 0, 0, hwnd_,
                                 reinterpret_cast<HMENU>(INT_PTR(kinds_[i]->answer)), inst, nullptr);
        SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
        buttons_.push_back(b);
    }

    HDC dc = GetDC(hwnd_);
    // Layout measures with whatever font the DC holds, so the message font has to be selected
    // before the call.
    HGDIOBJ old = SelectObject(dc, font_);
    Layout(dc);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    // Shows accelerator underlines and focus rectangles from the start, even when the box was
    // opened with the mouse.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEACCEL | UISF_HIDEFOCUS), 0);
}

// Measures text and buttons, derives the client size from them, then places the children and
// centres the window. Needs the children created and font_ selected in dc.
void MessageForm::Layout(HDC dc) {
    // Sizes in the dialog units of the message font.
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SIZE abc{};
    const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    GetTextExtentPoint32W(dc, alphabet, 52, &abc);
    // Average letter width, rounded: a total of 338 gives 338 / 26 + 1 = 14, halved to 7. A
    // horizontal dialog unit is a quarter of cx, a vertical one an eighth of cy; with cx 6 and cy
    // 13 the margins are 12 and 13 pixels.
    int cx = std::max(1, int(abc.cx / 26 + 1) / 2), cy = int(tm.tmHeight);
    int horzMargin = MulDiv(8, cx, 4), vertMargin = MulDiv(8, cy, 8);
    int horzSpacing = MulDiv(10, cx, 4), vertSpacing = MulDiv(10, cy, 8);
    int buttonSpacing = MulDiv(4, cx, 4);
    int buttonHeight = MulDiv(14, cy, 8);
    int buttonWidth = MulDiv(50, cx, 4);
    // All buttons share one width, that of the widest caption plus margins, but at least 50 units.
    for (const auto* kind : kinds_) {
        RECT r{0, 0, 0, 0};
        ::DrawTextW(dc, kind->caption, -1, &r, DT_CALCRECT | DT_SINGLELINE);
        buttonWidth = std::max(buttonWidth, int(r.right) + 2 * horzMargin);
    }

    const int wrapWidth = GetSystemMetrics(SM_CXSCREEN) / 2;
    int textWidth = 0, textHeight = 0;
    lineSizes_.clear();
    for (const auto& line : lines_) {
        // An empty line still takes the height of one line of text.
        SIZE size{0, tm.tmHeight};
        if (!line.empty()) {
            // The wrap limit goes in; DrawTextW returns the width really used and the height of
            // all the rows the line wrapped into.
            RECT r{0, 0, wrapWidth, 0};
            ::DrawTextW(dc, line.c_str(), int(line.size()), &r,
                        DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
            size = {r.right, r.bottom};
            textWidth = std::max(textWidth, int(r.right));
        }
        lineSizes_.push_back(size);
        textHeight += size.cy;
    }

    int iconSize = icon_ ? 32 : 0;
    int textLeft = horzMargin + (icon_ ? iconSize + horzSpacing : 0);
    // n buttons have n - 1 gaps: three of 75 pixels with gaps of 6 take 237. The empty set is
    // tested apart because size() - 1 is unsigned and would wrap.
    int buttonsWidth = int(kinds_.size()) * buttonWidth +
                       int(kinds_.empty() ? 0 : kinds_.size() - 1) * buttonSpacing;
    int clientWidth = std::max(textLeft + textWidth + horzMargin, buttonsWidth + 2 * horzMargin);
    // The taller of icon and text decides: icon 32, one text line of 13, margin 13 and spacing 16
    // put the buttons at 61.
    int buttonTop = vertMargin + std::max(iconSize, textHeight) + vertSpacing;
    int clientHeight = buttonTop + (kinds_.empty() ? 0 : buttonHeight) + vertMargin;

    if (HWND iconWnd = GetDlgItem(hwnd_, kMsgIconId))
        MoveWindow(iconWnd, horzMargin, vertMargin, iconSize, iconSize, FALSE);
    MoveWindow(textWnd_, textLeft, vertMargin, textWidth, textHeight, FALSE);
    int x = (clientWidth - buttonsWidth) / 2;
    for (HWND b : buttons_) {
        MoveWindow(b, x, buttonTop, buttonWidth, buttonHeight, FALSE);
        x += buttonWidth + buttonSpacing;
    }

    // Turns the client size into a window size, using the styles the window really has.
    RECT frame{0, 0, clientWidth, clientHeight};
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(hwnd_, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
    int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(hwnd_, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                 (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Paints the text static. The DrawTextW flags must match those in Layout apart from DT_CALCRECT,
// or the lines would break elsewhere than measured.
void MessageForm::DrawText(const DRAWITEMSTRUCT& item) const {
    HDC dc = item.hDC;
    FillRect(dc, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    int y = item.rcItem.top;
    for (size_t i = 0; i < lines_.size(); ++i) {
        RECT r{item.rcItem.left, y, item.rcItem.left + lineSizes_[i].cx, y + lineSizes_[i].cy};
        if (!lines_[i].empty())
            ::DrawTextW(dc, lines_[i].c_str(), int(lines_[i].size()), &r,
                        DT_WORDBREAK | DT_EXPANDTABS);
        y += lineSizes_[i].cy;
    }
    SelectObject(dc, old);
}

void MessageForm::FocusButton(size_t index) {
    if (index >= buttons_.size()) return;
    // Recorded before SetFocus, which makes the button send BN_SETFOCUS and so calls this method
    // again with the same index. By then the styles match and the focus is in place, so the nested
    // call changes nothing.
    focused_ = index;
    // The focused button carries the default border.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        LONG style = GetWindowLongW(buttons_[i], GWL_STYLE);
        LONG type = i == index ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        if ((style & BS_TYPEMASK) != type)
            SendMessageW(buttons_[i], BM_SETSTYLE, WPARAM((style & ~BS_TYPEMASK) | type), TRUE);
    }
    if (GetFocus() != buttons_[index]) SetFocus(buttons_[index]);
}

// The button that holds the form's focus; the form keeps it while another
// window is active, as a form keeps its active control.
int MessageForm::FocusedButton() const {
    return focused_ < buttons_.size() ? kinds_[focused_]->answer : mrNone;
}

// The first match in button order wins. "OK" and "Cancel" carry no "&", so no letter picks them.
int MessageForm::Mnemonic(wchar_t c) const {
    for (const auto* kind : kinds_)
        if (IsAccelerator(c, kind->caption)) return kind->answer;
    return mrNone;
}

// What Escape means: Cancel if present, else No, else OK. Yes and No give mrNo; Abort, Retry and
// Ignore give mrNone, and Escape then does nothing.
int MessageForm::CancelAnswer() const {
    for (int answer : {mrCancel, mrNo, mrOk})
        for (const auto* kind : kinds_)
            if (kind->answer == answer) return answer;
    return mrNone;
}

// The form's dialog keys, for a key sent to the form or to one of its
// children; true when the key was taken.
bool MessageForm::DialogKey(const MSG& msg) {
    // Messages for other windows of the thread pass through the same loop and must keep their
    // normal handling.
    if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) return false;
    int answer = mrNone;
    switch (msg.message) {
    case WM_KEYDOWN:
        switch (msg.wParam) {
        case VK_TAB:
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN: {
            if (buttons_.empty()) return true;
            bool back = msg.wParam == VK_LEFT || msg.wParam == VK_UP ||
                        (msg.wParam == VK_TAB && GetKeyState(VK_SHIFT) < 0);
            size_t n = buttons_.size();
            // Wraps at both ends. Adding n - 1 steps back without going below zero in unsigned
            // arithmetic: of three buttons, back from 0 gives (0 + 2) % 3 = 2.
            FocusButton(back ? (focused_ + n - 1) % n : (focused_ + 1) % n);
            return true;
        }
        case VK_RETURN:
            // A button always holds the focus, so the nominal default (OK,
            // else Yes, else Retry) never takes Enter here.
            answer = FocusedButton();
            break;
        case VK_SPACE:
            answer = FocusedButton();
            break;
        case VK_ESCAPE:
            answer = CancelAnswer();
            break;
        default:
            // Left to TranslateMessage, whose WM_CHAR or WM_SYSCHAR comes back here to be matched
            // as an accelerator.
            return false;
        }
        if (answer != mrNone) Press(answer);
        return true;
    case WM_CHAR:
    case WM_SYSCHAR:
        answer = Mnemonic(wchar_t(msg.wParam));
        // Unmatched control characters are swallowed; other characters, and Alt combinations
        // without a match, go on to the window.
        if (answer == mrNone) return msg.message == WM_CHAR && msg.wParam < L' ';
        Press(answer);
        return true;
    }
    return false;
}

// Runs the box to its end and returns the chosen answer, or mrCancel when the window cannot be
// created, is destroyed from elsewhere, or the loop is ended by a quit or terminate request.
int MessageForm::ShowModal() {
    Activation before;
    Create();
    if (!hwnd_) return mrCancel;
    DisabledWindows disabled;
    // Follows Create, since the box must exist to be exempted from the disabling.
    disabled.Disable(hwnd_);
    ShowWindow(hwnd_, SW_SHOW);
    SetForegroundWindow(hwnd_);
    SetActiveWindow(hwnd_);
    FocusButton(0);

    // The same steps as the application's loop; a terminate request, taken
    // here or recorded before, ends the form with Cancel.
    while (!done_) {
        // Tested before each wait, as GetMessageW could block with the request already recorded.
        if (Application && Application->Terminated()) {
            result_ = mrCancel;
            break;
        }
        MSG msg;
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) {
            // This loop has consumed the WM_QUIT, so the request must be passed on or the outer
            // loop would never see it.
            if (Application) Application->NoteQuit();
            else PostQuitMessage(int(msg.wParam));  // no application: leave it to the caller's loop
            result_ = mrCancel;
            break;
        }
        if (got < 0) {
            result_ = mrCancel;
            break;
        }
        // A taken key is neither translated nor dispatched, so the button does not act on it a
        // second time.
        if (DialogKey(msg)) continue;
        TranslateMessage(&msg);
        try {
            DispatchMessageW(&msg);
        } catch (const std::exception& e) {
            if (Application) Application->HandleException(e);
        }
        // Something other than this method destroyed the window. Clearing the handle keeps the
        // steps below from destroying it again.
        if (!IsWindow(hwnd_)) {
            hwnd_ = nullptr;
            result_ = mrCancel;
            break;
        }
    }
    // Covers a message that both recorded an answer and requested termination: done_ then ends the
    // loop before the test at its top runs.
    if (Application && Application->Terminated()) result_ = mrCancel;

    // Enable the other windows before the form goes, so that activation can
    // return to the window that had it.
    disabled.Enable();
    if (hwnd_) {
        ShowWindow(hwnd_, SW_HIDE);
        DestroyWindow(hwnd_);
        hwnd_ = nullptr;
    }
    before.Restore();
    return result_;
}

std::wstring TitleCaption() {
    return Application ? Utf8ToWide(Application->Title()) : std::wstring();
}

}  // namespace

// Derives caption and icon from the type; mtCustom has no icon and takes the application's title.
// Once the application is terminated no box appears and the answer is mrCancel.
int MessageDlg(const std::string& utf8Text, TMsgDlgType type, TMsgDlgButtons buttons,
               int /*helpContext*/) {
    if (Application && Application->Terminated()) return mrCancel;
    std::wstring caption;
    LPCWSTR icon = nullptr;
    switch (type) {
    case mtWarning: caption = L"Warning"; icon = MAKEINTRESOURCEW(32515); break;      // IDI_EXCLAMATION
    case mtError: caption = L"Error"; icon = MAKEINTRESOURCEW(32513); break;          // IDI_HAND
    case mtInformation: caption = L"Information"; icon = MAKEINTRESOURCEW(32516); break; // IDI_ASTERISK
    case mtConfirmation: caption = L"Confirm"; icon = MAKEINTRESOURCEW(32514); break; // IDI_QUESTION
    case mtCustom: caption = TitleCaption(); break;
    }
    MessageForm form(utf8Text, caption, icon, buttons);
    return form.ShowModal();
}

void ShowMessage(const std::string& utf8Text) {
    if (Application && Application->Terminated()) return;
    // With OK as the only button, Escape also answers mrOk; the answer is not passed on.
    MessageForm form(utf8Text, TitleCaption(), nullptr, 1u << mbOK);
    form.ShowModal();
}

// Unlike the message form, it also shows its box when the application has been terminated.
void ShowErrorBox(const std::string& utf8Text) {
    // The system's box disables only its owner; the tool's windows are
    // disabled as for the message form.
    Activation before;
    DisabledWindows disabled;
    // The system's box does not exist yet, so there is nothing to exempt; it is created after the
    // disabling and stays usable.
    disabled.Disable(nullptr);
    HWND owner = Application ? Application->Handle() : nullptr;
    MessageBoxW(owner, Utf8ToWide(utf8Text).c_str(), TitleCaption().c_str(), MB_OK | MB_ICONHAND);
    disabled.Enable();
    before.Restore();
}

}  // namespace vcl
