// The main window of the real tool: its start state, layout, keyboard and
// the ways it ends.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Driver.h"

using namespace e2e;

namespace {

// The path is relative to the sandbox folder: Write() and Path() take it as it stands, so it must
// not begin with a backslash or a drive.
const std::string kSettings = "TempLates\\config\\baze.ini";

// A started tool with its main window up.
class MainWindow : public ::testing::Test {
protected:
    // The sandbox comes first because the tool is started from the exe path that it gives. Call
    // this once in a case: a second call would replace the folder while the earlier tool object
    // still exists.
    void Start(const std::string& caseName, const StartOptions& options = {}) {
        box_ = std::make_unique<Sandbox>(caseName);
        tool_ = std::make_unique<Tool>(box_->ExePath(), options);
        main_ = tool_->WaitMainWindow();
        // Thrown, so that the case stops here and not in a cascade of checks.
        if (!main_) throw std::runtime_error("no main window: " + tool_->DescribeWindows());
    }
    // Looks the control up again on each call and keeps no handle. It needs tool_ to be set, so it
    // can't be used before the tool has started.
    HWND C(int id) const { return tool_->Control(id); }
    // The keyboard helpers such as Tab() and Enter() name no window, so the tool must have the
    // foreground before they are used. The cases also count their Tab presses from Ed_SERVER,
    // which is why a different starting focus ends the case here.
    void Front() const {
        if (!BringToFront(main_)) throw std::runtime_error("the main window does not come to the front");
        if (!tool_->WaitFocus(C(Ed_SERVER))) throw std::runtime_error("the focus is not in Ed_SERVER at start");
    }

    // Members are destroyed in reverse order, so with box_ declared before tool_ the Tool object
    // goes first and the folder it runs from goes after it.
    std::unique_ptr<Sandbox> box_;
    std::unique_ptr<Tool> tool_;
    HWND main_ = nullptr;
};

// Used in failure messages, where the focus may be nowhere; a null handle must not reach IdOf().
std::string FocusName(const Tool& tool) {
    HWND f = tool.Focus();
    return f ? ControlName(IdOf(f)) : "nothing";
}

}  // namespace

// Doesn't use Start(), because the settings file must be in place and its access time noted before
// the tool runs.
TEST_F(MainWindow, StartsWithDesignTextsFocusAndNothingTouched) {
    // A settings file and the services file are there to be read: the start
    // must read neither and write nothing.
    auto sandbox = std::make_unique<Sandbox>("start");
    sandbox->Write(kSettings, "otherhost\r\nOTHER\r\n");
    std::string ini = sandbox->Path(kSettings);
    // Taken after the write above, so it includes baze.ini. The same snapshot serves twice: while
    // the tool runs and again after it has ended.
    Tree before = ReadTree(sandbox->Folder());
    auto services = ReadFileBytes(kServices);
    AgeLastAccess(ini);  // after our own reads
    std::uint64_t iniAccess = LastAccess(ini);

    tool_ = std::make_unique<Tool>(sandbox->ExePath());
    main_ = tool_->WaitMainWindow();
    ASSERT_NE(main_, nullptr) << tool_->DescribeWindows();
    // From here the fixture owns the folder and the local pointer is null, so the checks below go
    // through box_.
    box_ = std::move(sandbox);

    EXPECT_EQ(Text(main_), L"Настройка");
    EXPECT_EQ(AnsiText(C(Ed_SERVER)), "localhost");
    EXPECT_EQ(AnsiText(C(Ed_BASE)), "BASE.GDB");
    // Printable() turns control characters into visible escapes, so the expected text is the four
    // characters \r\n, standing for a single line break in the memo.
    EXPECT_EQ(Printable(Text(C(M_Messech))), "\\r\\n");
    EXPECT_TRUE(tool_->WaitFocus(C(Ed_SERVER))) << "focus on " << FocusName(*tool_);
    // "localhost" has 9 characters, so a selection from 0 to 9 is the whole text.
    EXPECT_EQ(Selection(C(Ed_SERVER)), std::make_pair(0, 9));
    EXPECT_EQ(tool_->Active(), main_);
    EXPECT_TRUE(tool_->NoBoxFor(2s));

    // Checked before the ReadTree() below, which reads the contents of the file itself and could
    // move the access time.
    EXPECT_EQ(LastAccess(ini), iniAccess) << "the settings file was read";
    EXPECT_EQ(ReadTree(box_->Folder()), before);
    EXPECT_EQ(ReadFileBytes(kServices), services);

    Click(C(BB_Close));
    // The result is an optional, so a tool that gave no exit code fails this comparison just as a
    // non-zero code does.
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
    EXPECT_EQ(ReadTree(box_->Folder()), before);
}

TEST_F(MainWindow, CaptionsOfEveryControl) {
    Start("captions");
    // Text() returns the raw caption, so the "&" in "&Выйти" is part of the expected value. It
    // makes "В" the button's Alt letter, which Stop::AltLetter relies on.
    const std::pair<int, std::wstring> captions[] = {
        {GroupBox1, L"Настройки"},
        {BB_BASE, L"Подключ. к БД"},
        {BB_FBInstall, L"FB установка"},
        {BB_FBCheck, L"Проверить службу FB"},
        {BB_Services, L"Службы"},
        {Panel1, L""},
        {BB_Load, L"Загрузить"},
        {BB_Close, L"&Выйти"},
        {BB_Save, L"Сохранить"},
    };
    for (auto& [id, caption] : captions) {
        ASSERT_NE(C(id), nullptr) << ControlName(id);
        EXPECT_EQ(Text(C(id)), caption) << ControlName(id);
    }
}

TEST_F(MainWindow, ClientSizeAndControlRectangles) {
    Start("layout");
    // A client rectangle starts at 0, 0, so right and bottom are the width and height. The two
    // containers below fill it: 141 for GroupBox1 plus 41 for Panel1 gives 182.
    RECT client = ClientRect(main_);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 182);

    // The rectangle is x, y, width and height inside the parent, not on the screen: BB_Load at "8,
    // 8" is 8 pixels into Panel1, which itself begins at y 141 of the window.
    struct Place {
        int id;
        int parent;  // 0: the window
        const char* rect;
    };
    const Place places[] = {
        {GroupBox1, 0, "0, 0, 300, 141"},
        {Ed_SERVER, GroupBox1, "8, 47, 153, 21"},  // auto height, not the stored 22
        {Ed_BASE, GroupBox1, "8, 73, 153, 21"},
        {BB_BASE, GroupBox1, "168, 72, 122, 25"},
        {BB_FBInstall, GroupBox1, "17, 19, 110, 25"},
        {M_Messech, GroupBox1, "8, 98, 281, 35"},
        {BB_FBCheck, GroupBox1, "134, 19, 156, 25"},
        {BB_Services, GroupBox1, "169, 47, 121, 25"},
        {Panel1, 0, "0, 141, 300, 41"},
        {BB_Load, Panel1, "8, 8, 81, 25"},
        {BB_Close, Panel1, "216, 8, 75, 25"},
        {BB_Save, Panel1, "96, 8, 89, 25"},
    };
    for (const Place& p : places) {
        HWND h = C(p.id);
        ASSERT_NE(h, nullptr) << ControlName(p.id);
        // The parent is checked before the rectangle, since the numbers mean something else under
        // another parent.
        HWND expectedParent = p.parent ? C(p.parent) : main_;
        EXPECT_EQ(GetParent(h), expectedParent) << ControlName(p.id);
        EXPECT_EQ(Describe(RectInParent(h)), p.rect) << ControlName(p.id);
    }
}

TEST_F(MainWindow, DialogFrameCentredOnTheScreen) {
    Start("frame");
    LONG style = GetWindowLongW(main_, GWL_STYLE);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU) << "the close box";
    EXPECT_FALSE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME) << "not resizable";
    EXPECT_TRUE(GetWindowLongW(main_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) << "no icon in the title bar";
    EXPECT_FALSE(IsZoomed(main_));
    EXPECT_FALSE(IsIconic(main_));

    RECT r = ScreenRect(main_);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Centred on the whole primary screen, not on the area the taskbar leaves free. The division
    // drops a half pixel: a window 305 wide on a screen of 1024 gives 719 / 2 = 359.
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - w) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - h) / 2);
}

TEST_F(MainWindow, ControlKinds) {
    Start("kinds");
    for (int id : {Ed_SERVER, Ed_BASE}) {
        LONG s = GetWindowLongW(C(id), GWL_STYLE);
        EXPECT_FALSE(s & ES_MULTILINE) << ControlName(id);
        EXPECT_FALSE(s & ES_READONLY) << ControlName(id);
        // 0x7FFFFFFE is what a single-line edit control reports once its limit is lifted, so a
        // field with an ordinary finite limit fails here.
        EXPECT_EQ(SendMessageW(C(id), EM_GETLIMITTEXT, 0, 0) >= 0x7FFFFFFE, true) << ControlName(id) << ": no limit";
    }
    LONG memo = GetWindowLongW(C(M_Messech), GWL_STYLE);
    EXPECT_TRUE(memo & ES_MULTILINE);
    EXPECT_TRUE(memo & ES_READONLY);
    EXPECT_FALSE(memo & ES_AUTOHSCROLL) << "word wrap";
    EXPECT_FALSE(memo & (WS_VSCROLL | WS_HSCROLL)) << "no scroll bars";
    // A flat border one pixel wide (the edit control keeps WS_BORDER to
    // itself, so it shows only in the sizes).
    EXPECT_FALSE(GetWindowLongW(C(M_Messech), GWL_EXSTYLE) & WS_EX_CLIENTEDGE) << "flat border";
    // The outer size less the client size is what the frame takes: one pixel on each side makes 2.
    // For the memo of 281 by 35 that leaves a client area of 279 by 33.
    RECT outer = ScreenRect(C(M_Messech)), inner = ClientRect(C(M_Messech));
    EXPECT_EQ((outer.right - outer.left) - inner.right, 2) << "border";
    EXPECT_EQ((outer.bottom - outer.top) - inner.bottom, 2) << "border";

    // No default button in the window.
    for (int id : {BB_BASE, BB_FBInstall, BB_FBCheck, BB_Services, BB_Load, BB_Close, BB_Save}) {
        // The button itself is asked, because its answer to WM_GETDLGCODE tells whether it
        // currently acts as the default button.
        LRESULT code = SendMessageW(C(id), WM_GETDLGCODE, 0, 0);
        EXPECT_FALSE(code & DLGC_DEFPUSHBUTTON) << ControlName(id);
    }
}

TEST_F(MainWindow, TabCycleBothWays) {
    Start("tabs");
    Front();
    // The order the keyboard follows, which isn't the order on the screen: the memo comes before
    // BB_FBCheck and BB_Services. It has 10 stops; the StopPath and typing cases count their Tabs
    // by it too.
    const int order[] = {Ed_SERVER, Ed_BASE, BB_BASE, BB_FBInstall, M_Messech,
                         BB_FBCheck, BB_Services, BB_Load, BB_Close, BB_Save};
    const int n = static_cast<int>(std::size(order));
    for (int i = 1; i <= n; ++i) {
        Tab();
        // The focus starts on order[0], so press 1 wants order[1], Ed_BASE, and press 10 wants
        // order[10 % 10], Ed_SERVER again.
        int want = order[i % n];
        EXPECT_TRUE(tool_->WaitFocus(C(want))) << "Tab " << i << ": want " << ControlName(want) << ", focus on "
                                               << FocusName(*tool_);
    }
    // Back in Ed_SERVER from the keyboard: its whole text selected.
    EXPECT_EQ(Selection(C(Ed_SERVER)), std::make_pair(0, 9));
    for (int i = 1; i <= n; ++i) {
        ShiftTab();
        // Counts down from the start: press 1 wants order[9], BB_Save, and press 10 wants order[10
        // % 10 = 0], Ed_SERVER.
        int want = order[(n - i) % n];
        EXPECT_TRUE(tool_->WaitFocus(C(want))) << "Shift+Tab " << i << ": want " << ControlName(want)
                                               << ", focus on " << FocusName(*tool_);
    }
    Tab();  // Ed_BASE, entered from the keyboard: selected whole
    ASSERT_TRUE(tool_->WaitFocus(C(Ed_BASE)));
    // "BASE.GDB" has 8 characters.
    EXPECT_EQ(Selection(C(Ed_BASE)), std::make_pair(0, 8));
}

TEST_F(MainWindow, EnterAndEscInTheFieldsPressNothing) {
    Start("enter");
    Front();
    // A save that shows nothing would still leave its file.
    Tree before = ReadTree(box_->Folder());
    // Front() has left the focus in Ed_SERVER for the first pass; the second pass reaches Ed_BASE
    // with one Tab.
    for (int id : {Ed_SERVER, Ed_BASE}) {
        if (id == Ed_BASE) Tab();
        ASSERT_TRUE(tool_->WaitFocus(C(id)));
        Enter();
        Esc();
        // Lets the tool work through both keys first, so that the wait for a box doesn't begin
        // before they have had their effect.
        EXPECT_TRUE(tool_->Settle());
        EXPECT_TRUE(tool_->NoBoxFor(1s)) << ControlName(id);
        EXPECT_TRUE(tool_->Running()) << ControlName(id);
        EXPECT_EQ(tool_->Focus(), C(id));
    }
    EXPECT_EQ(AnsiText(C(Ed_SERVER)), "localhost");
    EXPECT_EQ(AnsiText(C(Ed_BASE)), "BASE.GDB");
    EXPECT_EQ(ReadTree(box_->Folder()), before);
}

TEST_F(MainWindow, ClickIntoAFieldDoesNotSelect) {
    Start("click");
    Front();
    // Move the focus away, then give it back with a click in the middle.
    Tab();
    ASSERT_TRUE(tool_->WaitFocus(C(Ed_BASE)));
    RECT r = ClientRect(C(Ed_SERVER));
    // Mouse messages carry client coordinates, x in the low word and y in the high word. The click
    // is posted straight to the control, so the real pointer doesn't move.
    LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageW(C(Ed_SERVER), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(C(Ed_SERVER), WM_LBUTTONUP, 0, at);
    ASSERT_TRUE(tool_->WaitFocus(C(Ed_SERVER)));
    tool_->Settle();
    auto [from, to] = Selection(C(Ed_SERVER));
    // Where the caret lands depends on the font, so the check asks just for an empty selection.
    // Entering by Tab would select all 9 characters.
    EXPECT_EQ(from, to) << "a click places the caret, it does not select";
}

TEST_F(MainWindow, TypedTextReachesTheField) {
    Start("typing");
    Front();
    // The whole text is selected: typing replaces it.
    PostChars(C(Ed_SERVER), L"db1");
    // The characters are posted, not sent, so the field may not hold them until the tool has
    // handled its queue.
    tool_->Settle();
    EXPECT_EQ(AnsiText(C(Ed_SERVER)), "db1");
    // A Cyrillic letter reaches the field as its byte of code page 1251.
    PostChars(C(Ed_SERVER), L"Б");
    tool_->Settle();
    // The first typing replaced the selection and left the caret at the end, so the letter is
    // appended; 0xC1 is "Б" in code page 1251.
    EXPECT_EQ(AnsiText(C(Ed_SERVER)), "db1\xc1");
    // The memo is read-only.
    for (int i = 0; i < 4; ++i) Tab();
    // Four Tabs from Ed_SERVER pass Ed_BASE, BB_BASE and BB_FBInstall and arrive at the memo.
    ASSERT_TRUE(tool_->WaitFocus(C(M_Messech)));
    PostChars(C(M_Messech), L"x");
    tool_->Settle();
    EXPECT_EQ(Printable(Text(C(M_Messech))), "\\r\\n");
}

// The stop paths: each ends the program with exit code 0 and no box.
enum class Stop { CloseClick, CloseEnter, CloseSpace, AltLetter, TitleCloseBox, AltF4, TaskbarClose };

// Takes Start(), Front() and the members from MainWindow and adds the Stop value, so each way of
// ending runs as a case with a tool of its own.
class StopPath : public MainWindow, public ::testing::WithParamInterface<Stop> {};

TEST_P(StopPath, EndsWithExitCodeZero) {
    Start("stop");
    Front();
    switch (GetParam()) {
    case Stop::CloseClick: Click(C(BB_Close)); break;
    case Stop::CloseEnter:
    case Stop::CloseSpace:
        // Eight Tabs from Ed_SERVER reach BB_Close, entry 8 of the order in TabCycleBothWays. A
        // change in the tab order must change this count as well. Both key cases share this walk
        // and differ in the key pressed.
        for (int i = 0; i < 8; ++i) Tab();
        ASSERT_TRUE(tool_->WaitFocus(C(BB_Close))) << FocusName(*tool_);
        GetParam() == Stop::CloseEnter ? Enter() : Space();
        break;
    // The key goes to the control with the focus, as a real key press would, and not to the
    // button. The letter is the one marked in "&Выйти".
    case Stop::AltLetter: AltLetter(tool_->Focus(), L'в'); break;
    case Stop::TitleCloseBox: CloseBox(main_); break;
    case Stop::AltF4: AltF4(); break;
    // The Close command of the taskbar entry goes to the application's window.
    case Stop::TaskbarClose:
        ASSERT_NE(tool_->AppWindow(), nullptr);
        CloseBox(tool_->AppWindow());
        break;
    }
    auto code = tool_->WaitExitOrKill();
    // Must stop the case on an empty result, because the next line dereferences it.
    ASSERT_TRUE(code) << "the tool did not end";
    EXPECT_EQ(*code, 0u);
}

// The enum value is the index, so the names must stay in the order of Stop, and a new value needs
// an entry both here and in the list of values below. The names become part of the test names,
// where GoogleTest accepts letters, digits and underscores.
std::string StopName(const ::testing::TestParamInfo<Stop>& info) {
    static const char* const names[] = {"CloseClick", "CloseEnter", "CloseSpace",
                                        "AltLetter",  "TitleCloseBox", "AltF4", "TaskbarClose"};
    return names[static_cast<int>(info.param)];
}

// GoogleTest finds this through the namespace of Stop and prints the name instead of a bare
// number. The index 0 is a filler that StopName() doesn't read.
void PrintTo(Stop s, std::ostream* os) { *os << StopName(::testing::TestParamInfo<Stop>(s, 0)); }

INSTANTIATE_TEST_SUITE_P(Ways, StopPath,
                         ::testing::Values(Stop::CloseClick, Stop::CloseEnter, Stop::CloseSpace, Stop::AltLetter,
                                           Stop::TitleCloseBox, Stop::AltF4, Stop::TaskbarClose),
                         StopName);

TEST_F(MainWindow, StartedMaximisedOpensMaximised) {
    StartOptions o;
    // Set before Start(), which passes the options on when it creates the tool.
    o.show = SW_SHOWMAXIMIZED;
    Start("maximised", o);
    EXPECT_TRUE(IsZoomed(main_));
}

TEST_F(MainWindow, StartedMinimisedShowsOnlyTheTaskbarEntryUntilRestored) {
    box_ = std::make_unique<Sandbox>("minimised");
    StartOptions o;
    o.show = SW_SHOWMINNOACTIVE;
    tool_ = std::make_unique<Tool>(box_->ExePath(), o);
    // Doesn't go through Start(), whose default wait is for a normally shown window; here the main
    // window may be hidden or minimised, as the check below allows.
    main_ = tool_->WaitMainWindow(kStartTimeout, false);
    ASSERT_NE(main_, nullptr) << tool_->DescribeWindows();
    ASSERT_TRUE(tool_->Settle());
    // Gives a window that appears late the time to do so, since the next checks are about what
    // must not be shown.
    Sleep(500);
    EXPECT_TRUE(!IsWindowVisible(main_) || IsIconic(main_)) << tool_->DescribeWindows();
    HWND entry = tool_->AppWindow();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(IsWindowVisible(entry) && IsIconic(entry)) << tool_->DescribeWindows();
    // Stays 0 when there is no foreground window at all, which differs from the tool's process id
    // and so passes.
    DWORD pid = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &pid);
    EXPECT_NE(pid, tool_->Pid()) << "activated";

    // What a click on the taskbar entry does.
    PostMessageW(entry, WM_SYSCOMMAND, SC_RESTORE, 0);
    ASSERT_NE(tool_->WaitMainWindow(), nullptr) << tool_->DescribeWindows();
    // Restoring isn't instant: polls for up to 40 times 50 ms, 2 seconds, before the checks.
    for (int i = 0; i < 40 && IsIconic(main_); ++i) Sleep(50);
    EXPECT_FALSE(IsIconic(main_));
    EXPECT_FALSE(IsZoomed(main_));
    // The minimised start must not cost the window its size or place: the same 300 by 182 and the
    // same centring as after a normal start.
    RECT client = ClientRect(main_);
    EXPECT_EQ(client.right, 300);
    EXPECT_EQ(client.bottom, 182);
    RECT r = ScreenRect(main_);
    EXPECT_EQ(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2);
    EXPECT_EQ(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2);
}

TEST_F(MainWindow, TwoCopiesRunSideBySide) {
    Start("twice");
    // Runs the same exe from the same folder as the first copy, so the two share their files.
    Tool second(box_->ExePath());
    HWND other = second.WaitMainWindow();
    ASSERT_NE(other, nullptr);
    // Different handles show that each Tool found the window of its own process; otherwise the
    // click below could close the first copy.
    EXPECT_NE(other, main_);
    Click(second.Control(BB_Close));
    EXPECT_EQ(second.WaitExitOrKill(), 0u);
    EXPECT_TRUE(tool_->Running());
}

// Wine has no services console: the press must show nothing of the tool's
// own (a window of the shell's may come, and is closed) and the window works
// on.
TEST_F(MainWindow, ServicesButtonWithoutAConsoleShowsNothingOfItsOwn) {
    Start("services");
    Click(C(BB_Services));
    tool_->Settle();
    if (HWND other = tool_->WaitBox(2s)) {
        Box b = ReadBox(other);
        // The caption tells the boxes apart: these two belong to the tool, while a window with
        // another caption is taken as the shell's and just printed.
        EXPECT_NE(b.caption, L"Fbsetup") << "a box of the tool: " << Printable(b.text);
        EXPECT_NE(b.caption, L"Warning") << "a box of the tool: " << Printable(b.text);
        std::printf("the shell's own window: \"%s\" \"%s\"\n", WideToUtf8(b.caption).c_str(),
                    Printable(b.text).c_str());
        CloseBox(other);
        EXPECT_TRUE(WaitGone(other));
    }
    EXPECT_TRUE(tool_->Running());
    // A modal box disables its owner while it is open, so an enabled main window shows that none
    // is left holding it.
    EXPECT_TRUE(IsWindowEnabled(main_));
    Click(C(BB_Close));
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
}
