// The boxes of the real tool as the user meets them: the plain box, the
// error box, the title that captions them, the end of a box after a
// terminate request, and the box of a failure at start.
#include <gtest/gtest.h>

#include <regex>

#include <stdexcept>

#include "Driver.h"

using namespace e2e;

namespace {

const std::string kSettings = "TempLates\\config\\baze.ini";
const std::wstring kMissingSettings =
    L"Фаил не найден !!!\r\rИли вы скинули программу\r не в ту папку\r или он удален";

class Boxes : public ::testing::Test {
protected:
    void Start(const std::string& caseName, const std::string& exeName = "FbSetup.exe") {
        box_ = std::make_unique<Sandbox>(caseName, exeName);
        tool_ = std::make_unique<Tool>(box_->ExePath());
        main_ = tool_->WaitMainWindow();
        // Thrown, so that the case stops here and not in a cascade of checks.
        if (!main_) throw std::runtime_error("no main window: " + tool_->DescribeWindows());
        if (!BringToFront(main_)) throw std::runtime_error("the main window does not come to the front");
    }
    HWND C(int id) const { return tool_->Control(id); }

    // Presses BB_Load from the keyboard, so the focus is on it before the
    // box and must come back to it after.
    Box PressLoad() {
        if (!tool_->WaitFocus(C(Ed_SERVER))) throw std::runtime_error("the focus is not in Ed_SERVER at start");
        for (int i = 0; i < 7; ++i) Tab();
        EXPECT_TRUE(tool_->WaitFocus(C(BB_Load)));
        Space();
        return WaitReadBox(*tool_, 5s);
    }

    // The window works as before once a box has ended.
    void ExpectWindowBack() {
        EXPECT_TRUE(tool_->Running());
        EXPECT_TRUE(IsWindowEnabled(main_));
        for (int i = 0; i < 40 && tool_->Active() != main_; ++i) Sleep(50);
        EXPECT_EQ(tool_->Active(), main_);
        EXPECT_TRUE(tool_->WaitFocus(C(BB_Load), 2s)) << "the focus did not come back to BB_Load";
    }

    std::unique_ptr<Sandbox> box_;
    std::unique_ptr<Tool> tool_;
    HWND main_ = nullptr;
};

#define ASSERT_BOX(box) ASSERT_NE((box).hwnd, nullptr) << "no box: " << tool_->DescribeWindows()

}  // namespace

// The plain box, opened by the load button when there is no settings file.
class PlainBox : public Boxes, public ::testing::WithParamInterface<BoxKey> {};

TEST_P(PlainBox, EndsByEveryKeyAndGivesTheWindowBack) {
    Start("plain");
    Box box = PressLoad();
    ASSERT_BOX(box);
    ASSERT_TRUE(IsPlainBox(*tool_, box, L"Fbsetup", kMissingSettings));
    RECT r = ScreenRect(box.hwnd);
    EXPECT_NEAR(r.left, (GetSystemMetrics(SM_CXSCREEN) - (r.right - r.left)) / 2, 1) << "centred";
    EXPECT_NEAR(r.top, (GetSystemMetrics(SM_CYSCREEN) - (r.bottom - r.top)) / 2, 1) << "centred";
    EXPECT_LE(r.right - r.left, GetSystemMetrics(SM_CXSCREEN) / 2 + 100);

    ActOnBox(box, GetParam(), kOK);
    ASSERT_TRUE(WaitGone(box.hwnd)) << "the box did not end";
    EXPECT_EQ(AnsiText(C(Ed_BASE)), "") << "the handler went on after the box";
    EXPECT_EQ(AnsiText(C(Ed_SERVER)), "localhost");
    ExpectWindowBack();
    Click(C(BB_Close));
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, PlainBox,
                         ::testing::Values(BoxKey::Click, BoxKey::Enter, BoxKey::Space, BoxKey::Esc,
                                           BoxKey::CloseBox, BoxKey::AltF4),
                         [](const auto& info) { return BoxKeyName(info.param); });

TEST_F(Boxes, PlainBoxTakesNoOtherInputWhileOpen) {
    Start("modal");
    Box box = PressLoad();
    ASSERT_BOX(box);
    // Real clicks on the main window's buttons must not get through.
    MouseClick(C(BB_Close));
    MouseClick(C(BB_Save));
    tool_->Settle();
    EXPECT_TRUE(tool_->Running());
    EXPECT_TRUE(IsWindowVisible(box.hwnd));
    ActOnBox(box, BoxKey::Enter);
    ASSERT_TRUE(WaitGone(box.hwnd));
    ExpectWindowBack();
}

// A quit message taken while a box is open ends the box at once, the
// handler goes on, and the program ends with 0.
TEST_F(Boxes, PlainBoxEndsByItselfAfterATerminateRequest) {
    Start("terminate");
    Box box = PressLoad();
    ASSERT_BOX(box);
    PostQuit(tool_->Tid());
    EXPECT_TRUE(WaitGone(box.hwnd, 5s)) << "the box waited for a press";
    auto code = tool_->WaitExitOrKill();
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, 0u);
}

// The title: the exe's file name up to its first ".", first character as it
// stands and the rest in lower case, read as OEM text. "ЉЊЊ" is bytes 8A 8C
// 8C in the ANSI code page, which read as OEM text are the capitals "КММ".
struct TitleCase {
    const char* exe;  // UTF-8
    const wchar_t* title;
    const char* name;
};

void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.exe; }

class Title : public Boxes, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(Title, CaptionsThePlainBox) {
    Start(std::string("title-") + GetParam().name, WideToAnsi(Utf8ToWide(GetParam().exe)));
    Box box = PressLoad();
    ASSERT_BOX(box);
    EXPECT_EQ(WideToUtf8(box.caption), WideToUtf8(GetParam().title));
    ActOnBox(box, BoxKey::Enter);
    EXPECT_TRUE(WaitGone(box.hwnd));
}

INSTANTIATE_TEST_SUITE_P(Names, Title,
                         ::testing::Values(TitleCase{"FbSetup.exe", L"Fbsetup", "FbSetup"},
                                           TitleCase{"TOOL.EXE", L"Tool", "TOOL"},
                                           TitleCase{"setup.new.exe", L"setup", "setupnew"},
                                           TitleCase{".x.exe", L"", "dot"},
                                           TitleCase{"ЉЊЊ.exe", L"Кмм", "oem"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The error box of the default handling: a settings file held open without
// sharing makes the load fail with "I/O error 32", shown with a full stop.
class ErrorBox : public Boxes, public ::testing::WithParamInterface<BoxKey> {};

TEST_P(ErrorBox, ShowsTheFailureWithAFullStopAndTheWindowGoesOn) {
    Start("error", "TOOL.EXE");
    box_->Write(kSettings, "server\r\nbase\r\n");
    HANDLE held = CreateFileA(box_->Path(kSettings).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Box box = PressLoad();
    if (!box.hwnd) CloseHandle(held);
    ASSERT_BOX(box);
    EXPECT_TRUE(IsErrorBox(box, L"Tool", L"I/O error 32."));
    EXPECT_FALSE(IsWindowEnabled(main_)) << "the error box is modal";

    ActOnBox(box, GetParam(), kOK);
    EXPECT_TRUE(WaitGone(box.hwnd)) << "the box did not end";
    CloseHandle(held);
    EXPECT_EQ(AnsiText(C(Ed_SERVER)), "localhost");
    EXPECT_EQ(AnsiText(C(Ed_BASE)), "BASE.GDB");
    ExpectWindowBack();

    // The window goes on: the same press now loads the file.
    Space();
    tool_->Settle();
    EXPECT_TRUE(tool_->NoBoxFor(1s));
    EXPECT_EQ(AnsiText(C(Ed_SERVER)), "server");
    EXPECT_EQ(AnsiText(C(Ed_BASE)), "base");
    Click(C(BB_Close));
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Keys, ErrorBox,
                         ::testing::Values(BoxKey::Click, BoxKey::Enter, BoxKey::Esc, BoxKey::CloseBox),
                         [](const auto& info) { return BoxKeyName(info.param); });

// A failure while the main form is created: the form description of the
// copy names something the program does not have.
struct BrokenForm {
    const char* name;
    const char* from;
    const char* to;
};

void PrintTo(const BrokenForm& f, std::ostream* os) { *os << f.from << " -> " << f.to; }

class StartFailure : public ::testing::TestWithParam<BrokenForm> {};

TEST_P(StartFailure, ShowsTheApplicationErrorBoxAndEndsWithOne) {
    Sandbox sandbox(std::string("broken-") + GetParam().name);
    const std::string from = GetParam().from, to = GetParam().to;
    int rewritten = RewriteResources(sandbox.ExePath(), [&](const std::string& data) -> std::optional<std::string> {
        if (data.find("F_Settings") == std::string::npos) return std::nullopt;
        size_t at = data.find(from);
        if (at == std::string::npos) return std::nullopt;
        std::string changed = data;
        changed.replace(at, from.size(), to);
        return changed;
    });
    ASSERT_EQ(rewritten, 1) << "no form description with \"" << from << "\" among the exe's resources";

    Tool tool(sandbox.ExePath());
    HWND h = tool.WaitWindow(L"Application Error", kStartTimeout);
    ASSERT_NE(h, nullptr) << (tool.Running() ? "no box" : "the tool ended without a box");
    Box box = ReadBox(h);
    EXPECT_TRUE(box.IsSystemBox());
    EXPECT_TRUE(box.hasIcon) << "stop sign";
    ASSERT_EQ(box.buttons.size(), 1u);
    EXPECT_EQ(box.buttons[0].id, kOK);
    EXPECT_EQ(GetWindow(h, GW_OWNER), nullptr) << "no owner window";
    for (HWND w : tool.TopWindows()) EXPECT_NE(Text(w), L"Настройка") << "the main window was shown";

    std::wsmatch m;
    const std::wregex shape(L"Exception (E[A-Za-z0-9_]+) in module FbSetup\\.exe at [0-9A-F]{8}\\.\\r\\n"
                            L"([\\s\\S]*)\\r\\n");
    ASSERT_TRUE(std::regex_match(box.text, m, shape)) << Printable(box.text);
    std::wstring message = m[2].str();
    EXPECT_FALSE(message.empty());
    if (!message.empty()) {
        EXPECT_EQ(message.back(), L'.') << Printable(message);
    }
    std::printf("start failure box: %s\n", Printable(box.text).c_str());

    ActOnBox(box, BoxKey::Enter);
    auto code = tool.WaitExitOrKill();
    ASSERT_TRUE(code) << "the tool did not end after the box";
    EXPECT_EQ(*code, 1u);
}

INSTANTIATE_TEST_SUITE_P(Forms, StartFailure,
                         ::testing::Values(BrokenForm{"handler", "BB_LoadClick", "BB_LoadClack"},
                                           BrokenForm{"class", "TBitBtn", "TBitBtx"}),
                         [](const auto& info) { return std::string(info.param.name); });
