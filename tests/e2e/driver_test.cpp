// The driver's own cases, run against the probe window: a fault here would
// make every case of the tool pass or fail for the wrong reason.
#include <gtest/gtest.h>

#include "Driver.h"

using namespace e2e;

namespace {

std::string Probe() { return UnixToWindows(E2E_PROBE_EXE); }

// The Sandbox constructor already puts an exe under the given name, and SetUp then replaces it
// with the probe. Each case gets its own box_, so one that alters or kills its exe does not touch
// the next.
class DriverTest : public ::testing::Test {
protected:
    Sandbox box_{"driver", "probe.exe"};
    void SetUp() override { box_.Copy(Probe(), "probe.exe"); }
};

}  // namespace

TEST_F(DriverTest, FindsWindowControlsAndFocus) {
    Tool tool(box_.ExePath());
    HWND main = tool.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND edit = tool.Control(101);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(Text(edit), L"localhost");
    EXPECT_EQ(AnsiText(edit), "localhost");
    EXPECT_TRUE(tool.WaitFocus(edit));
    // The whole text is selected: "localhost" has 9 characters, so the range runs from 0 to 9.
    EXPECT_EQ(Selection(edit), std::make_pair(0, 9));
    EXPECT_EQ(Describe(RectInParent(edit)), "8, 47, 153, 21");
    SetAnsiText(edit, "\xc1\xc0\xc7\xc0");  // "БАЗА" in code page 1251
    EXPECT_EQ(Text(edit), L"БАЗА");
    EXPECT_TRUE(tool.NoBoxFor(300ms));
    Click(tool.Control(109));
    // The probe ends with 7 when it closes by itself, so this also tells a normal end from a
    // forced one, which gives no code.
    EXPECT_EQ(tool.WaitExitOrKill(), 7u);
}

TEST_F(DriverTest, KeysReachTheFocusedWindow) {
    Tool tool(box_.ExePath());
    HWND main = tool.WaitMainWindow();
    ASSERT_NE(main, nullptr);
    // Keyboard input goes to the foreground window, so the probe must be in front before the first
    // Tab.
    ASSERT_TRUE(BringToFront(main));
    ASSERT_TRUE(tool.WaitFocus(tool.Control(101)));
    Tab();
    EXPECT_TRUE(tool.WaitFocus(tool.Control(108)));
    ShiftTab();
    EXPECT_TRUE(tool.WaitFocus(tool.Control(101)));
    AltF4();
    // The probe ignores nothing here: Alt+F4 closes it.
    EXPECT_EQ(tool.WaitExitOrKill(), 7u);
}

TEST_F(DriverTest, ReadsAndAnswersASystemBox) {
    Tool tool(box_.ExePath());
    ASSERT_NE(tool.WaitMainWindow(), nullptr);
    Click(tool.Control(108));
    Box box = WaitReadBox(tool);
    ASSERT_NE(box.hwnd, nullptr);
    EXPECT_TRUE(box.IsSystemBox());
    EXPECT_EQ(box.caption, L"Probe");
    EXPECT_EQ(Printable(box.text), Printable(L"Текст\rвторой"));
    EXPECT_TRUE(box.hasIcon);
    // The system's own button, in the system's language.
    ASSERT_EQ(box.buttons.size(), 1u);
    ASSERT_EQ(box.buttons[0].id, kOK);
    Click(box.Button(kOK));
    EXPECT_TRUE(WaitGone(box.hwnd));
    CloseBox(tool.MainWindow());
    EXPECT_EQ(tool.WaitExitOrKill(), 7u);
}

TEST_F(DriverTest, KillsAToolThatDoesNotEnd) {
    StartOptions o;
    o.arguments = "--hang";
    Tool tool(box_.ExePath(), o);
    ASSERT_NE(tool.WaitMainWindow(), nullptr);
    CloseBox(tool.MainWindow());
    // With --hang the probe outlives the close request. After 1 s the driver kills it and returns
    // nullopt instead of an exit code.
    EXPECT_EQ(tool.WaitExitOrKill(1s), std::nullopt);
    EXPECT_FALSE(tool.Running());
}

TEST_F(DriverTest, RewritesResourcesOfTheCopy) {
    // Returning nullopt leaves a resource as it is, and a string replaces it. The result counts
    // the replacements, here the single resource that equals "localhost" as a whole. This comes
    // before the start, because Windows does not let a running exe be rewritten.
    int n = RewriteResources(box_.ExePath(), [](const std::string& data) -> std::optional<std::string> {
        if (data != "localhost") return std::nullopt;
        return std::string("rewritten");
    });
    EXPECT_EQ(n, 1);
    Tool tool(box_.ExePath());
    ASSERT_NE(tool.WaitMainWindow(), nullptr);
    EXPECT_EQ(Text(tool.Control(101)), L"rewritten");
}

TEST(DriverFiles, TreeAndAccessTime) {
    Sandbox box("driver-files", "x.exe");
    box.Write("TempLates\\config\\baze.ini", "a\r\nb\r\n");
    Tree t = ReadTree(box.Folder());
    EXPECT_EQ(t.at("TempLates\\config\\baze.ini"), "a\r\nb\r\n");
    // Folders are entries of their own, with a trailing backslash in the key.
    EXPECT_TRUE(t.count("TempLates\\"));
    EXPECT_TRUE(t.count("x.exe"));
    std::string ini = box.Path("TempLates\\config\\baze.ini");
    // The access time is set back first, so that the read below gives a clearly later one.
    AgeLastAccess(ini);
    std::uint64_t aged = LastAccess(ini);
    EXPECT_EQ(ReadFileBytes(ini), "a\r\nb\r\n");
    EXPECT_GT(LastAccess(ini), aged) << "a read must show in the access time";
}

TEST(DriverRegistry, TextValues) {
    const std::string key = "Software\\e2e-driver\\k";
    RegDeleteTree("Software\\e2e-driver");
    // A missing value reads as no value at all, which differs from a stored empty string.
    EXPECT_FALSE(RegText(key, "v"));
    RegSetText(key, "v", "x y");
    EXPECT_EQ(RegText(key, "v"), "x y");
    RegDeleteTree("Software\\e2e-driver");
    EXPECT_FALSE(RegKeyExists(key));
}
