// The hints of the main window: four controls only, their lines, and the
// time they take to show and to go.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "Driver.h"

using namespace e2e;

namespace {

class Hints : public ::testing::Test {
protected:
    void SetUp() override {
        box_ = std::make_unique<Sandbox>("hints");
        tool_ = std::make_unique<Tool>(box_->ExePath());
        main_ = tool_->WaitMainWindow();
        if (!main_) throw std::runtime_error("no main window: " + tool_->DescribeWindows());
        BringToFront(main_);
    }
    // Rests the pointer on a control; the hint text shown within the time,
    // or nullopt.
    std::optional<std::wstring> HintOver(int id, Ms within) {
        Rest();
        MouseTo(tool_->Control(id));
        auto end = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < end) {
            if (HWND h = tool_->ShownHint()) return Text(h);
            std::this_thread::sleep_for(25ms);
        }
        return std::nullopt;
    }
    // The pointer on the window's title bar, away from every control, until
    // no hint is shown.
    void Rest() {
        RECT r = ScreenRect(main_);
        SetCursorPos(r.left + 40, r.top + 5);
        for (int i = 0; i < 200 && tool_->ShownHint(); ++i) Sleep(25);
    }

    std::unique_ptr<Sandbox> box_;
    std::unique_ptr<Tool> tool_;
    HWND main_ = nullptr;
};

}  // namespace

TEST_F(Hints, FourControlsShowTheirLines) {
    const std::pair<int, std::wstring> hints[] = {
        {Ed_BASE, L"Путь и название файла базы\r\nПример: BASE.GDB\r\nПример: D/BASA/BASE.GDB"},
        {BB_BASE, L"Проверка соединения \r\nс указаной базой"},
        {BB_FBInstall, L"Проверка настроен ли \r\nсервер FaerBird"},
        {BB_Services, L"Показать диспечер служб"},
    };
    for (auto& [id, text] : hints) {
        auto shown = HintOver(id, 3s);
        ASSERT_TRUE(shown) << ControlName(id) << ": no hint";
        EXPECT_EQ(Printable(*shown), Printable(text)) << ControlName(id);
    }
}

TEST_F(Hints, OtherControlsShowNone) {
    for (int id : {Ed_SERVER, M_Messech, BB_FBCheck, BB_Load, BB_Close, BB_Save, GroupBox1, Panel1}) {
        auto shown = HintOver(id, 1500ms);
        EXPECT_FALSE(shown) << ControlName(id) << " shows \"" << Printable(shown.value_or(L"")) << "\"";
    }
}

TEST_F(Hints, ShowsAfterARestAndGoesAfterItsTime) {
    Rest();
    auto start = std::chrono::steady_clock::now();
    MouseTo(tool_->Control(BB_Services));
    HWND hint = nullptr;
    while (!hint && std::chrono::steady_clock::now() - start < 3s) {
        hint = tool_->ShownHint();
        if (!hint) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(hint, nullptr);
    auto shownAfter = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
    while (tool_->ShownHint() && std::chrono::steady_clock::now() - start < 8s) std::this_thread::sleep_for(10ms);
    auto goneAfter = std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
    std::printf("hint shown after %d ms, gone after %d ms\n", int(shownAfter.count()), int(goneAfter.count()));
    // Generous bounds: the wait is 500 ms, the display 2500 ms.
    EXPECT_GE(shownAfter.count(), 400);
    EXPECT_GE((goneAfter - shownAfter).count(), 2000);
    EXPECT_LT(goneAfter.count(), 7000) << "the hint did not go";
}
