// The message boxes, driven in-process: a thread timer fires inside the box's
// own message loop, finds the box by its caption, reads it and presses keys.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

using namespace vcl;

namespace {

std::wstring WindowText(HWND w) {
    int n = GetWindowTextLengthW(w);
    // One place more for the closing zero, which GetWindowTextW writes too. The length asked for
    // beforehand can be larger than the real one, so the string is cut to the count that was
    // copied.
    std::wstring s(size_t(n) + 1, L'\0');
    s.resize(size_t(GetWindowTextW(w, s.data(), n + 1)));
    return s;
}

std::wstring ClassOf(HWND w) {
    // Zeroed, so that a failed call gives an empty name.
    wchar_t name[64] = {};
    GetClassNameW(w, name, 64);
    return name;
}

// Serves both the thread and the child enumeration; p is the vector to fill, and TRUE keeps the
// enumeration going.
BOOL CALLBACK AddWindow(HWND w, LPARAM p) {
    reinterpret_cast<std::vector<HWND>*>(p)->push_back(w);
    return TRUE;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> out;
    // This also reaches windows nested deeper than the direct children.
    EnumChildWindows(parent, &AddWindow, reinterpret_cast<LPARAM>(&out));
    return out;
}

// The visible top-level window of this thread with the given caption.
HWND FindBox(const std::wstring& caption) {
    std::vector<HWND> all;
    // Just this thread's windows are searched, so a window of another program with the same
    // caption cannot be taken for the box.
    EnumThreadWindows(GetCurrentThreadId(), &AddWindow, reinterpret_cast<LPARAM>(&all));
    // Plain boxes are looked up by the application's title, so the application's own window is
    // left out lest it match first.
    for (HWND w : all)
        if (IsWindowVisible(w) && WindowText(w) == caption &&
            (!Application || w != Application->Handle()))
            return w;
    return nullptr;
}

RECT ClientRectIn(HWND child, HWND parent) {
    RECT r;
    GetWindowRect(child, &r);
    // From screen to client coordinates of the parent; the rectangle is passed as its two corner
    // points.
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Runs one step each tick while the box with the caption is open. A box
// still open when the steps are done is closed, and counts as a time-out.
class BoxDriver {
public:
    using Step = std::function<void(HWND box)>;

    // Must be built before the call that opens the box, since that call does not return until the
    // box is closed. The timer has no window, so its ticks are dispatched by whatever message loop
    // this thread runs, here the box's own.
    BoxDriver(std::wstring caption, std::vector<Step> steps)
        : caption_(std::move(caption)), steps_(std::move(steps)) {
        // The timer procedure gets no pointer of ours and finds the driver through this static, so
        // one driver at a time receives the ticks.
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &Tick);
    }
    ~BoxDriver() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

    // Counts the steps begun. Tests compare it with the length of their list to see that the box
    // did not close early.
    size_t stepsDone = 0;
    bool timedOut = false;
    bool seen = false;

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        BoxDriver* self = current_;
        // KillTimer leaves a timer message that is already queued, so a late tick may find no
        // driver.
        if (!self) return;
        HWND box = FindBox(self->caption_);
        if (!box) {
            // 250 ticks of 20 ms are about five seconds. There is no window to close here, so just
            // the flag is set.
            if (++self->idle_ > 250) self->timedOut = true;  // never appeared
            return;
        }
        self->seen = true;
        if (self->stepsDone < self->steps_.size()) {
            // The count moves on before the step runs. A step may open a box of its own, whose
            // loop lets this timer fire again; that tick then takes the next step and does not
            // start the same one twice.
            self->steps_[self->stepsDone++](box);
        } else if (++self->idle_ > 50) {
            self->timedOut = true;
            // Works because the box belongs to this thread. Without it a box that ignores its keys
            // would hold the test for good.
            DestroyWindow(box);
        }
    }

    static inline BoxDriver* current_ = nullptr;
    std::wstring caption_;
    std::vector<Step> steps_;
    UINT_PTR timer_ = 0;
    // Ticks with nothing to do, counted over both waits and not set back between them.
    int idle_ = 0;
};

// Keys as a driver sends them: to the box itself, or to its focused control.
BoxDriver::Step Key(WPARAM vk, bool toFocus = false) {
    // The focus is read when the step runs, because the box does not exist yet when the list of
    // steps is built. Without a focused window the key goes to the box.
    return [=](HWND box) {
        HWND to = toFocus && GetFocus() ? GetFocus() : box;
        // Posted rather than sent, so that the key passes through the box's message loop, as a
        // real one does; a sent message would go straight to the window procedure.
        PostMessageW(to, WM_KEYDOWN, vk, 1);
    };
}
BoxDriver::Step Char(wchar_t c, bool toFocus = false) {
    // The character comes without a key-down before it, and its case is as given, so 'y' and 'N'
    // test both cases of an accelerator.
    return [=](HWND box) {
        HWND to = toFocus && GetFocus() ? GetFocus() : box;
        PostMessageW(to, WM_CHAR, c, 1);
    };
}
BoxDriver::Step AltChar(wchar_t c) {
    // Bit 29 of lParam says that Alt is held down.
    return [=](HWND box) { PostMessageW(box, WM_SYSCHAR, c, LPARAM(1) << 29); };
}
BoxDriver::Step AltF4() {
    // The Alt bit again, with a repeat count of 1 in the low word.
    return [](HWND box) { PostMessageW(box, WM_SYSKEYDOWN, VK_F4, (LPARAM(1) << 29) | 1); };
}
BoxDriver::Step CloseBox() {
    // The command that the close button in the title bar gives. It is kept apart from Esc because
    // the two answer differently in some boxes.
    return [](HWND box) { PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0); };
}
// Shift+Tab: the box reads the Shift key's state as it takes the Tab.
BoxDriver::Step ShiftTab() {
    // Posting a key does not change the thread's key state, so Shift is set by hand; the high bit,
    // 0x80, means down.
    return [](HWND box) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0x80;
        SetKeyboardState(keys);
        // The Tab is handled after this step has returned, so Shift has to stay down here.
        // ReleaseShift must follow as a step of its own, or later keys would be read with Shift
        // held.
        PostMessageW(box, WM_KEYDOWN, VK_TAB, 1);
    };
}
BoxDriver::Step ReleaseShift() {
    return [](HWND) {
        BYTE keys[256];
        GetKeyboardState(keys);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
    };
}
// Lets one tick pass while the box deals with the message before. When a later step still runs,
// that message did not close the box.
BoxDriver::Step Nothing() {
    return [](HWND) {};
}

class Dialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Made once and kept, since the boxes need it for their caption and owner; a second suite
        // run finds it in place.
        if (!Application) Application = new TApplication(nullptr);
    }
};

struct KeyCase {
    const char* name;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    std::vector<BoxDriver::Step> steps;
    // The modal result expected from MessageDlg, which need not belong to a button of the box:
    // closing a box with just OK gives mrCancel.
    int answer;
};

std::wstring CaptionOf(TMsgDlgType type) {
    // Of the types used here, the warning has a caption of its own and mtCustom takes the
    // application's title.
    return type == mtWarning ? L"Warning" : Utf8ToWide(Application->Title());
}

// A button set is a bit mask with one bit for each button's enum value.
constexpr TMsgDlgButtons kOk = 1u << mbOK;
constexpr TMsgDlgButtons kYesNo = (1u << mbYes) | (1u << mbNo);

TEST_F(Dialogs, KeysAnswerAsTheBoxKindSays) {
    // Enter and Space press the focused button, at first the leftmost. Esc answers Cancel where
    // there is such a button, No in a Yes/No box and OK in a box with OK alone, and does nothing
    // for Abort/Retry/Ignore; the close box gives mrCancel in each box tried.
    const std::vector<KeyCase> cases = {
        {"YNC Enter", mtWarning, mbYesNoCancel, {Key(VK_RETURN)}, mrYes},
        {"YNC Enter to the focused button", mtWarning, mbYesNoCancel, {Key(VK_RETURN, true)}, mrYes},
        {"YNC Space", mtWarning, mbYesNoCancel, {Key(VK_SPACE)}, mrYes},
        {"YNC Esc", mtWarning, mbYesNoCancel, {Key(VK_ESCAPE)}, mrCancel},
        {"YNC Esc to the focused button", mtWarning, mbYesNoCancel, {Key(VK_ESCAPE, true)}, mrCancel},
        {"YNC y", mtWarning, mbYesNoCancel, {Char(L'y')}, mrYes},
        {"YNC N", mtWarning, mbYesNoCancel, {Char(L'N')}, mrNo},
        {"YNC n to the focused button", mtWarning, mbYesNoCancel, {Char(L'n', true)}, mrNo},
        {"YNC Alt+N", mtWarning, mbYesNoCancel, {AltChar(L'n')}, mrNo},
        {"YNC c is no accelerator", mtWarning, mbYesNoCancel, {Char(L'c'), Key(VK_RETURN)}, mrYes},
        {"YNC Tab Enter", mtWarning, mbYesNoCancel, {Key(VK_TAB), Key(VK_RETURN)}, mrNo},
        {"YNC Tab Tab Space", mtWarning, mbYesNoCancel, {Key(VK_TAB), Key(VK_TAB), Key(VK_SPACE)}, mrCancel},
        {"YNC Tab wraps", mtWarning, mbYesNoCancel,
         {Key(VK_TAB), Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, mrYes},
        {"YNC Shift+Tab wraps back", mtWarning, mbYesNoCancel,
         {ShiftTab(), ReleaseShift(), Key(VK_RETURN)}, mrCancel},
        {"YNC Right Enter", mtWarning, mbYesNoCancel, {Key(VK_RIGHT), Key(VK_RETURN)}, mrNo},
        {"YNC Down Down Enter", mtWarning, mbYesNoCancel,
         {Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)}, mrCancel},
        {"YNC Left wraps", mtWarning, mbYesNoCancel, {Key(VK_LEFT), Key(VK_RETURN)}, mrCancel},
        {"YNC Right Up Enter", mtWarning, mbYesNoCancel, {Key(VK_RIGHT), Key(VK_UP), Key(VK_RETURN)}, mrYes},
        {"YNC close box", mtWarning, mbYesNoCancel, {CloseBox()}, mrCancel},
        {"YNC Alt+F4", mtWarning, mbYesNoCancel, {AltF4()}, mrCancel},
        {"ARI Enter", mtWarning, mbAbortRetryIgnore, {Key(VK_RETURN)}, mrAbort},
        {"ARI Space", mtWarning, mbAbortRetryIgnore, {Key(VK_SPACE)}, mrAbort},
        {"ARI Esc does nothing", mtWarning, mbAbortRetryIgnore,
         {Key(VK_ESCAPE), Nothing(), Key(VK_RETURN)}, mrAbort},
        {"ARI Esc then the close box", mtWarning, mbAbortRetryIgnore,
         {Key(VK_ESCAPE), Nothing(), CloseBox()}, mrCancel},
        {"ARI a", mtWarning, mbAbortRetryIgnore, {Char(L'a')}, mrAbort},
        {"ARI r", mtWarning, mbAbortRetryIgnore, {Char(L'r')}, mrRetry},
        {"ARI I", mtWarning, mbAbortRetryIgnore, {Char(L'I')}, mrIgnore},
        {"ARI Tab Enter", mtWarning, mbAbortRetryIgnore, {Key(VK_TAB), Key(VK_RETURN)}, mrRetry},
        {"ARI Tab Tab Enter", mtWarning, mbAbortRetryIgnore,
         {Key(VK_TAB), Key(VK_TAB), Key(VK_RETURN)}, mrIgnore},
        {"ARI close box", mtWarning, mbAbortRetryIgnore, {CloseBox()}, mrCancel},
        {"ARI Alt+F4", mtWarning, mbAbortRetryIgnore, {AltF4()}, mrCancel},
        {"OK Enter", mtCustom, kOk, {Key(VK_RETURN)}, mrOk},
        {"OK Space", mtCustom, kOk, {Key(VK_SPACE)}, mrOk},
        {"OK Esc", mtCustom, kOk, {Key(VK_ESCAPE)}, mrOk},
        {"OK close box", mtCustom, kOk, {CloseBox()}, mrCancel},
        {"Yes/No Esc answers No", mtWarning, kYesNo, {Key(VK_ESCAPE)}, mrNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxDriver driver(CaptionOf(c.type), c.steps);
        int answer = MessageDlg("Вопрос", c.type, c.buttons, 0);
        EXPECT_EQ(answer, c.answer);
        // A box that closed too soon leaves steps over. If Esc ended the Abort/Retry/Ignore box,
        // the count would be 1 instead of 3, even when the answer happened to fit.
        EXPECT_EQ(driver.stepsDone, c.steps.size());
        EXPECT_FALSE(driver.timedOut);
    }
}

TEST_F(Dialogs, PlainBoxEndsByEveryKey) {
    const std::vector<std::pair<const char*, BoxDriver::Step>> cases = {
        {"Enter", Key(VK_RETURN)}, {"Space", Key(VK_SPACE)}, {"Esc", Key(VK_ESCAPE)},
        {"close box", CloseBox()}, {"Alt+F4", AltF4()},
    };
    // ShowMessage returns no answer, so the driver is the witness: the box was seen, took one step
    // and closed without the time-out.
    for (const auto& [name, step] : cases) {
        SCOPED_TRACE(name);
        BoxDriver driver(Utf8ToWide(Application->Title()), {step});
        ShowMessage("Сообщение");
        EXPECT_TRUE(driver.seen);
        EXPECT_EQ(driver.stepsDone, 1u);
        EXPECT_FALSE(driver.timedOut);
    }
}

struct Shape {
    const char* name;
    bool plain;  // ShowMessage rather than the warning box
    TMsgDlgButtons buttons;
    // The captions and ids run from left to right on the screen.
    std::vector<std::wstring> captions;
    std::vector<int> ids;
};

// What a driver reads off each kind of box: caption, icon, the text's static
// with the exact text, the buttons in a centred row under it, first focus.
TEST_F(Dialogs, EachKindIsBuiltAsADriverReadsIt) {
    // A lone CR, a CR LF and an ampersand must all come back from the static as they went in.
    const std::string text = "Первая строка\rвторая строка & ещё\r\nтретья";
    const std::vector<Shape> shapes = {
        {"plain", true, kOk, {L"OK"}, {mrOk}},
        {"Yes/No/Cancel", false, mbYesNoCancel, {L"&Yes", L"&No", L"Cancel"}, {mrYes, mrNo, mrCancel}},
        {"Abort/Retry/Ignore", false, mbAbortRetryIgnore, {L"&Abort", L"&Retry", L"&Ignore"},
         {mrAbort, mrRetry, mrIgnore}},
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::wstring caption = shape.plain ? Utf8ToWide(Application->Title()) : L"Warning";
        bool checked = false;
        BoxDriver driver(caption, {[&](HWND box) {
                             // An ASSERT that fails in this step leaves just the step, and Enter
                             // still closes the box. This flag tells a step that ran from one that
                             // did not.
                             checked = true;
                             HWND textWnd = GetDlgItem(box, kMsgTextId);
                             ASSERT_TRUE(textWnd);
                             EXPECT_EQ(ClassOf(textWnd), L"Static");
                             EXPECT_EQ(WindowText(textWnd), Utf8ToWide(text));
                             RECT textRect = ClientRectIn(textWnd, box);

                             HWND icon = GetDlgItem(box, kMsgIconId);
                             int contentBottom = textRect.bottom;
                             if (shape.plain) {
                                 EXPECT_FALSE(icon);
                             } else {
                                 ASSERT_TRUE(icon);
                                 EXPECT_EQ(ClassOf(icon), L"Static");
                                 EXPECT_EQ(GetWindowLongW(icon, GWL_STYLE) & SS_TYPEMASK, SS_ICON);
                                 // System icons are shared, so loading the same one again gives
                                 // the same handle and the two can be compared.
                                 EXPECT_EQ(HICON(SendMessageW(icon, STM_GETICON, 0, 0)),
                                           LoadIconW(nullptr, MAKEINTRESOURCEW(32515)));  // IDI_EXCLAMATION
                                 RECT r = ClientRectIn(icon, box);
                                 EXPECT_EQ(r.right - r.left, 32);
                                 EXPECT_EQ(r.bottom - r.top, 32);
                                 EXPECT_LT(r.right, textRect.left);  // icon left of the text
                                 EXPECT_LE(r.top, textRect.top);
                                 // The text may end above or below the icon, and the buttons must
                                 // lie under the lower of the two.
                                 contentBottom = std::max(contentBottom, int(r.bottom));
                             }

                             std::vector<HWND> buttons;
                             for (HWND w : Children(box))
                                 if (ClassOf(w) == L"Button") buttons.push_back(w);
                             // Children are enumerated in Z order, which need not be their order
                             // on the screen, so they are sorted by the left edge first.
                             std::sort(buttons.begin(), buttons.end(), [&](HWND a, HWND b) {
                                 return ClientRectIn(a, box).left < ClientRectIn(b, box).left;
                             });
                             // The loop below indexes the expected lists by button, so a wrong
                             // count must stop here.
                             ASSERT_EQ(buttons.size(), shape.captions.size());
                             RECT client;
                             GetClientRect(box, &client);
                             for (size_t i = 0; i < buttons.size(); ++i) {
                                 EXPECT_EQ(WindowText(buttons[i]), shape.captions[i]);
                                 EXPECT_EQ(GetDlgCtrlID(buttons[i]), shape.ids[i]);
                                 RECT r = ClientRectIn(buttons[i], box);
                                 EXPECT_EQ(r.top, ClientRectIn(buttons[0], box).top);
                                 EXPECT_GT(r.top, contentBottom);
                                 LONG type = GetWindowLongW(buttons[i], GWL_STYLE) & BS_TYPEMASK;
                                 // Just the first button may have the default style, which matches
                                 // its first focus.
                                 EXPECT_EQ(type, i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
                             }
                             int leftGap = ClientRectIn(buttons.front(), box).left;
                             int rightGap = client.right - ClientRectIn(buttons.back(), box).right;
                             // An odd remainder cannot be halved evenly: 101 spare pixels give 50
                             // and 51.
                             EXPECT_LE(std::abs(leftGap - rightGap), 1);
                             EXPECT_EQ(GetFocus(), buttons.front());
                             EXPECT_EQ(GetActiveWindow(), box);

                             RECT wr;
                             GetWindowRect(box, &wr);
                             // Whole-number centring on the primary screen: a box 400 wide on a
                             // screen of 1920 starts at 760.
                             EXPECT_EQ(wr.left, (GetSystemMetrics(SM_CXSCREEN) - (wr.right - wr.left)) / 2);
                             EXPECT_EQ(wr.top, (GetSystemMetrics(SM_CYSCREEN) - (wr.bottom - wr.top)) / 2);
                             LONG style = GetWindowLongW(box, GWL_STYLE);
                             EXPECT_TRUE(style & WS_SYSMENU);
                             EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
                         },
                         Key(VK_RETURN)});
        if (shape.plain) ShowMessage(text);
        else MessageDlg(text, mtWarning, shape.buttons, 0);
        EXPECT_TRUE(checked);
        EXPECT_FALSE(driver.timedOut);
    }
}

// The size of the text's static for a text in the plain box.
SIZE TextSize(const std::string& text) {
    // Stays zero when the box never appears. Callers that use the height of "a" as their unit
    // check it or compare against it.
    SIZE size{};
    BoxDriver driver(Utf8ToWide(Application->Title()), {[&](HWND box) {
                         RECT r;
                         GetWindowRect(GetDlgItem(box, kMsgTextId), &r);
                         size = {r.right - r.left, r.bottom - r.top};
                     },
                     Key(VK_RETURN)});
    ShowMessage(text);
    return size;
}

TEST_F(Dialogs, CrLfAndCrLfEachStartALine) {
    // The height of one line is the unit; each case must be a whole multiple of it.
    const int line = TextSize("a").cy;
    ASSERT_GT(line, 0);
    // CR LF is one break, but LF CR is two, so "a\n\rb" takes three lines. A break at the start
    // leaves an empty first line.
    const std::vector<std::pair<std::string, int>> cases = {
        {"a\rb", 2}, {"a\nb", 2}, {"a\r\nb", 2}, {"a\n\rb", 3}, {"a\r\rb", 3},
        {"a\r\n\r\nb", 3}, {"\ra", 2}, {"a\rb\nc\r\nd", 4},
    };
    for (const auto& [text, lines] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TextSize(text).cy, lines * line);
    }
}

TEST_F(Dialogs, AmpersandUnderlinesAndDoubledShowsOne) {
    const SIZE plain = TextSize("WWWW");
    // A single ampersand takes no room, as it just underlines the next letter; a doubled one shows
    // as a character and widens the text.
    EXPECT_EQ(TextSize("WW&WW").cx, plain.cx);
    EXPECT_GT(TextSize("WW&&WW").cx, plain.cx);
}

TEST_F(Dialogs, LongTextWrapsWithinHalfTheScreen) {
    std::string text;
    // 120 words of six characters with their blanks make 720, too many for one or two lines at
    // this width.
    for (int i = 0; i < 120; ++i) text += "слово ";
    const int line = TextSize("a").cy;
    SIZE size = TextSize(text);
    EXPECT_LE(size.cx, GetSystemMetrics(SM_CXSCREEN) / 2);
    EXPECT_GE(size.cy, 3 * line);
}

// What the text's static paints, captured through PrintWindow into a DIB
// section: the size of its client area and the rows of pixels.
struct Painted {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;  // top-down, 0x00RRGGBB
    DWORD background = 0;

    // Row by row without a bounds check, so x and y must lie inside the picture.
    bool Ink(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)] != background; }
    // The rightmost column with ink in rows [top, bottom), -1 when none.
    int RightmostInk(int top, int bottom) const {
        // Columns go from right to left, so the first hit is the answer. The rows are clipped to
        // the picture, and callers may pass a range that runs over its edges.
        for (int x = width - 1; x >= 0; --x)
            for (int y = std::max(top, 0); y < std::min(bottom, height); ++y)
                if (Ink(x, y)) return x;
        return -1;
    }
};

Painted Capture(HWND wnd) {
    Painted p;
    RECT r;
    GetClientRect(wnd, &r);
    p.width = r.right;
    p.height = r.bottom;
    // An empty picture goes back for a window without area; the caller checks the width before it
    // looks at pixels.
    if (p.width <= 0 || p.height <= 0) return p;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    // A negative height makes the rows run from the top down, as Ink expects.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    // With 32 bits a pixel fills one DWORD and the rows need no padding, so the whole picture can
    // be copied as one run.
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    // A colour the box never paints, so that an area left unpainted shows too.
    RECT all{0, 0, p.width, p.height};
    // In memory this colour reads as 0x010203, the value that the painting test searches for.
    HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(dc, &all, marker);
    DeleteObject(marker);
    PrintWindow(wnd, dc, PW_CLIENTONLY);
    // GDI may still hold drawing calls in a batch; they must be finished before the bits are read
    // directly.
    GdiFlush();
    const auto* px = static_cast<const DWORD*>(bits);
    // Copied now, because the bits belong to the bitmap and go with it.
    p.pixels.assign(px, px + size_t(p.width) * size_t(p.height));
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    // A COLORREF holds red in its low byte, while the pixels hold blue there, so the channels are
    // put in the other order before they are compared.
    p.background = (DWORD(GetRValue(face)) << 16) | (DWORD(GetGValue(face)) << 8) | GetBValue(face);
    return p;
}

// Every line is painted whole: ink reaches the right end of the widest line,
// also when a word without blanks makes it wider than half the screen, and
// the last line of a wrapped paragraph is painted where it was laid out.
TEST_F(Dialogs, EveryLineIsPaintedInTheMeasuredWidth) {
    // 130 characters without a blank, as the connection-failure text names a database.
    std::string longName = "localhost:/";
    while (longName.size() < 126) longName += "DatabaseFolder";
    longName.resize(126);
    longName += ".gdM";
    std::string paragraph;
    for (int i = 0; i < 40; ++i) paragraph += "слово ";
    // The tested lines end in "M", a letter that fills nearly its whole cell, so its ink comes
    // close to the measured right edge.
    paragraph += "конецM";
    const int half = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int line = TextSize("a").cy;
    const struct {
        const char* name;
        std::string text;
        bool wide;  // wider than half the screen
    } cases[] = {
        {"short", "Короткий текстM", false},
        {"long name", "Ошибка подключения к \r" + longName + "\r !!! Проверьте все ли запущено", true},
        {"long name and a wrapped paragraph", longName + "\r" + paragraph, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Painted painted;
        BoxDriver driver(Utf8ToWide(Application->Title()),
                         {[&](HWND box) { painted = Capture(GetDlgItem(box, kMsgTextId)); }, Key(VK_RETURN)});
        ShowMessage(c.text);
        EXPECT_FALSE(driver.timedOut);
        ASSERT_GT(painted.width, 0);
        // Confirms that the case is what it claims to be: a long name that fitted into half the
        // screen would not test the widened box.
        if (c.wide) {
            ASSERT_GT(painted.width, half) << "the word did not widen the box: " << painted.width;
        } else {
            ASSERT_LE(painted.width, half);
        }
        int right = painted.RightmostInk(0, painted.height);
        // Four pixels are allowed for the blank margin at the right of the last letter.
        EXPECT_GE(right, painted.width - 4) << "ink ends at " << right << " of " << painted.width;
        // The last line: the word "конецM" of the paragraph, or the last line of the text.
        EXPECT_GE(painted.RightmostInk(painted.height - line, painted.height), 0) << "the last line is not drawn";
        for (DWORD px : painted.pixels)
            if (px == 0x010203) {
                // One report is enough, as an unpainted area holds many such pixels.
                ADD_FAILURE() << "a part of the text area is not painted";
                break;
            }
    }
}

LRESULT CALLBACK PlainWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(w, m, wp, lp);
}

// A visible window of the tool, with an edit box holding the focus.
struct ToolWindow {
    HWND window = nullptr;
    HWND edit = nullptr;
    ToolWindow() {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PlainWndProc;
        wc.lpszClassName = L"DialogsTestWindow";
        wc.hInstance = GetModuleHandleW(nullptr);
        // The class stays registered for the life of the process. For a second ToolWindow this
        // call fails, and the class from the first one serves.
        RegisterClassW(&wc);
        window = CreateWindowExW(0, L"DialogsTestWindow", L"Tool window", WS_OVERLAPPEDWINDOW,
                                 10, 10, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
        edit = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 10, 10, 100,
                               21, window, nullptr, wc.hInstance, nullptr);
        ShowWindow(window, SW_SHOW);
        SetForegroundWindow(window);
        // Comes last, since activating the window can move the focus to the window itself.
        SetFocus(edit);
    }
    // The edit box is a child and is destroyed along with the window.
    ~ToolWindow() { DestroyWindow(window); }
};

TEST_F(Dialogs, ModalBoxDisablesTheToolAndGivesTheFocusBack) {
    ToolWindow tool;
    ASSERT_EQ(GetFocus(), tool.edit);
    bool disabled = false;
    // Read while the box is open, because the window is enabled again by the time MessageDlg
    // returns.
    BoxDriver driver(L"Warning", {[&](HWND) { disabled = !IsWindowEnabled(tool.window); },
                                  Key(VK_ESCAPE)});
    EXPECT_EQ(MessageDlg("Вопрос", mtWarning, mbYesNoCancel, 0), mrCancel);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(IsWindowEnabled(tool.window));
    // Without the activation and focus given back, the user's next key would miss the edit box
    // that was in use before.
    EXPECT_EQ(GetActiveWindow(), tool.window);
    EXPECT_EQ(GetFocus(), tool.edit);
    EXPECT_FALSE(FindBox(L"Warning"));
}

TEST_F(Dialogs, ErrorBoxIsTheSystemBoxWithTheTextUnchanged) {
    ToolWindow tool;
    const std::string text = "Файл не найден & нет\rвторая строка";
    std::wstring shown;
    bool disabled = false, stopSign = false;
    HWND owner = nullptr;
    BoxDriver driver(Utf8ToWide(Application->Title()),
                     {[&](HWND box) {
                          owner = GetWindow(box, GW_OWNER);
                          disabled = !IsWindowEnabled(tool.window);
                          HICON hand = LoadIconW(nullptr, MAKEINTRESOURCEW(32513));  // IDI_HAND
                          for (HWND w : Children(box)) {
                              if (ClassOf(w) != L"Static") continue;
                              // The system box has one static for the icon and one for the text.
                              // The style tells them apart, and statics without text are passed
                              // over.
                              if ((GetWindowLongW(w, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                                  stopSign = stopSign ||
                                             HICON(SendMessageW(w, STM_GETICON, 0, 0)) == hand;
                              else if (!WindowText(w).empty())
                                  shown = WindowText(w);
                          }
                      },
                      Key(VK_RETURN, true)});
    ShowErrorBox(text);
    EXPECT_EQ(driver.stepsDone, 2u);
    EXPECT_FALSE(driver.timedOut);
    // The text arrives as given, without a full stop added and with its ampersand and CR kept.
    EXPECT_EQ(shown, Utf8ToWide(text));
    EXPECT_EQ(owner, Application->Handle());
    EXPECT_TRUE(stopSign);
    EXPECT_TRUE(disabled);
    EXPECT_TRUE(IsWindowEnabled(tool.window));
    EXPECT_EQ(GetActiveWindow(), tool.window);
    EXPECT_EQ(GetFocus(), tool.edit);
}

// Counts the top-level windows this thread creates while it lives.
class TopLevelCount {
public:
    TopLevelCount() {
        // The hook procedure has no pointer to the object, so the count is static and starts again
        // with each counter; two must not live at once.
        count_ = 0;
        // A hook on a thread of this process needs no module handle.
        hook_ = SetWindowsHookExW(WH_CBT, &Hook, nullptr, GetCurrentThreadId());
    }
    ~TopLevelCount() { UnhookWindowsHookEx(hook_); }
    int Count() const { return count_; }

private:
    static LRESULT CALLBACK Hook(int code, WPARAM wp, LPARAM lp) {
        // Called before a window is made, so a box that opens and closes without being seen is
        // counted too.
        if (code == HCBT_CREATEWND &&
            !(reinterpret_cast<CBT_CREATEWNDW*>(lp)->lpcs->style & WS_CHILD))
            ++count_;
        // The result is passed on, because a nonzero value would forbid the window.
        return CallNextHookEx(nullptr, code, wp, lp);
    }
    static inline int count_ = 0;
    HHOOK hook_;
};

bool QuitWaiting() {
    MSG msg;
    // Just looks: the message stays in the queue for a loop to take.
    return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE);
}

// After a terminate request every box ends at once with Cancel. Each case
// runs in a process of its own, since the request is never withdrawn.
void BoxesEndAtOnceOnceRecorded() {
    // On a failure this returns from the helper alone, and the calling test goes on.
    ASSERT_TRUE(Application->Terminated());
    TopLevelCount created;
    // Answers a box that opens after all, so that the test fails instead of hanging. It takes the
    // ticks over from the caller's driver and leaves none set afterwards, so this helper must be
    // the last call of a test.
    BoxDriver driver(L"Warning", {Key(VK_RETURN)});
    EXPECT_EQ(MessageDlg("Вопрос", mtWarning, mbYesNoCancel, 0), mrCancel);
    EXPECT_EQ(MessageDlg("Вопрос", mtWarning, mbAbortRetryIgnore, 0), mrCancel);
    ShowMessage("Сообщение");
    // The answers alone would not show that no window was made even for a moment.
    EXPECT_EQ(created.Count(), 0);
}

TEST_F(Dialogs, AfterTerminate_QuitPostedBeforeTheBoxOpens) {
    Application->Terminate();
    // The request is just a posted message so far; it is recorded when a loop takes it.
    ASSERT_FALSE(Application->Terminated());
    // The box's loop takes the quit message, records it and ends the box
    // without a press; the key the driver would send never comes.
    BoxDriver driver(L"Warning", {Nothing(), Key(VK_RETURN)});
    EXPECT_EQ(MessageDlg("Вопрос", mtWarning, mbAbortRetryIgnore, 0), mrCancel);
    EXPECT_TRUE(Application->Terminated());
    // The box must have used up the quit message, as the request is now held by the flag.
    EXPECT_FALSE(QuitWaiting());
    BoxesEndAtOnceOnceRecorded();
}

TEST_F(Dialogs, AfterTerminate_RequestedWhileTheBoxIsOpen) {
    BoxDriver driver(L"Warning", {[](HWND) { Application->Terminate(); }, Nothing(), Key(VK_TAB),
                                  Key(VK_RETURN)});
    EXPECT_EQ(MessageDlg("Вопрос", mtWarning, mbYesNoCancel, 0), mrCancel);
    EXPECT_TRUE(Application->Terminated());
    // The box ended before the next tick, so the Tab and Enter steps were not reached.
    EXPECT_EQ(driver.stepsDone, 1u);
    BoxesEndAtOnceOnceRecorded();
}

// A box opened inside a box takes the quit message; the outer box finds the
// request recorded after that message and ends too.
TEST_F(Dialogs, AfterTerminate_TakenByABoxInsideTheBox) {
    // Neither false nor true, so a step that did not run shows as -1.
    int inner = -1;
    BoxDriver driver(L"Warning", {[&](HWND) {
                                      Application->Terminate();
                                      ShowMessage("Внутри");
                                      // Read after the inner box has returned: it was that box's
                                      // loop, not the outer one, that took the message and set the
                                      // flag.
                                      inner = Application->Terminated();
                                  },
                                  Key(VK_TAB), Key(VK_RETURN)});
    EXPECT_EQ(MessageDlg("Вопрос", mtWarning, mbYesNoCancel, 0), mrCancel);
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(driver.stepsDone, 1u);
    BoxesEndAtOnceOnceRecorded();
}

TEST_F(Dialogs, AfterTerminate_PlainBoxEndsByItself) {
    Application->Terminate();
    BoxDriver driver(Utf8ToWide(Application->Title()), {Nothing(), Key(VK_RETURN)});
    ShowMessage("Сообщение");
    // The quit message was waiting before the box opened, so the box was gone before the first
    // tick of 20 ms.
    EXPECT_EQ(driver.stepsDone, 0u);
    EXPECT_TRUE(Application->Terminated());
    BoxesEndAtOnceOnceRecorded();
}

}  // namespace
