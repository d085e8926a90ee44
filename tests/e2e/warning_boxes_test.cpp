// The keys of the two warning boxes, each key against what its answer makes
// the handler do: the retry question of the connection test (Abort, Retry,
// Ignore) and the installation question of the set-up action (Yes, No,
// Cancel).
#include <gtest/gtest.h>

#include <stdexcept>

#include "Driver.h"

using namespace e2e;

namespace {

const std::wstring kRetryQuestion = L"Повторить подключение ?";
const std::wstring kInstallQuestion =
    L"Не запущена служба IBGuard или FBguard \rЗапустите службу или установите Interbase DesckTop Edition\r"
    L"Установить (да/закрыть/пропустить)?";

// What follows an answer, as the user sees it.
enum class Then {
    ProgramEnds,     // exit code 0, no box on the way
    SecondQuestion,  // the same question again
    Nothing,         // no box, the window works on
    OutcomeBox,      // a plain box captioned with the title
    StillOpen,       // the key did nothing: the question stays
};

struct KeyCase {
    const char* name;
    BoxKey key;
    int id;     // the button for Click and Letter
    int tabs;   // Tab presses before the key (the focus moved first)
    Then then;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class WarningKeys : public ::testing::TestWithParam<KeyCase> {
protected:
    void Launch(const std::string& caseName) {
        box_ = std::make_unique<Sandbox>(caseName);
        tool_ = std::make_unique<Tool>(box_->ExePath());
        main_ = tool_->WaitMainWindow();
        if (!main_) throw std::runtime_error("no main window: " + tool_->DescribeWindows());
        BringToFront(main_);
    }
    HWND C(int id) const { return tool_->Control(id); }

    // Acts on the question as the case says and checks what follows.
    void AnswerAndCheck(const Box& question) {
        const KeyCase& c = GetParam();
        BringToFront(question.hwnd);
        for (int i = 0; i < c.tabs; ++i) Tab();
        if (c.tabs) {
            ASSERT_TRUE(tool_->WaitFocus(question.buttons.at(c.tabs % question.buttons.size()).hwnd))
                << "Tab did not move the focus to the next button";
        }
        ActOnBox(question, c.key, c.id);
        if (c.then == Then::StillOpen) {
            tool_->Settle();
            Sleep(500);
            EXPECT_TRUE(IsWindowVisible(question.hwnd)) << "the key ended the question";
            ActOnBox(question, BoxKey::Click, question.Button(kIgnore) ? kIgnore : kCancel);
        }
        ASSERT_TRUE(WaitGone(question.hwnd)) << "the question stays open";
        switch (c.then) {
        case Then::ProgramEnds: {
            auto code = tool_->WaitExitOrKill();
            ASSERT_TRUE(code) << "the program did not end: " << tool_->DescribeWindows();
            EXPECT_EQ(*code, 0u);
            return;
        }
        case Then::SecondQuestion: {
            Box again = WaitReadBox(*tool_, 20s);
            ASSERT_NE(again.hwnd, nullptr) << "no second question";
            EXPECT_EQ(again.caption, L"Warning");
            EXPECT_EQ(again.text, question.text);
            ActOnBox(again, BoxKey::Click, again.Button(kIgnore) ? kIgnore : kCancel);
            EXPECT_TRUE(WaitGone(again.hwnd));
            break;
        }
        case Then::OutcomeBox: {
            Box outcome = WaitReadBox(*tool_, 20s);
            ASSERT_NE(outcome.hwnd, nullptr) << "no box after the answer";
            EXPECT_EQ(outcome.caption, L"Fbsetup") << Printable(outcome.text);
            // The set-up action may show more of them (one per command).
            for (int i = 0; i < 4 && outcome.hwnd; ++i) {
                ActOnBox(outcome, BoxKey::Click, kOK);
                EXPECT_TRUE(WaitGone(outcome.hwnd));
                outcome = WaitReadBox(*tool_, 3s);
            }
            break;
        }
        case Then::Nothing:
        case Then::StillOpen: EXPECT_TRUE(tool_->NoBoxFor(1500ms)) << tool_->DescribeWindows(); break;
        }
        EXPECT_TRUE(tool_->Running());
        for (int i = 0; i < 100 && !IsWindowEnabled(main_); ++i) Sleep(50);
        EXPECT_TRUE(IsWindowEnabled(main_));
        Click(C(BB_Close));
        EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
    }

    std::unique_ptr<Sandbox> box_;
    std::unique_ptr<Tool> tool_;
    HWND main_ = nullptr;
};

std::string CaseName(const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; }

}  // namespace

// The retry question: an attempt that cannot connect (nothing listens on
// port 1).
class RetryQuestionKeys : public WarningKeys {};

TEST_P(RetryQuestionKeys, AnswerAsTheKeySays) {
    Launch(std::string("retry-") + GetParam().name);
    SetAnsiText(C(Ed_SERVER), "127.0.0.1/1");
    SetAnsiText(C(Ed_BASE), "/no/such/base.gdb");
    Click(C(BB_BASE));
    Box q = WaitReadBox(*tool_, 30s);
    ASSERT_NE(q.hwnd, nullptr) << "no retry question: " << tool_->DescribeWindows();
    ASSERT_TRUE(IsWarningBox(*tool_, q, kAbortRetryIgnoreButtons, kRetryQuestion));
    AnswerAndCheck(q);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, RetryQuestionKeys,
    ::testing::Values(KeyCase{"Enter", BoxKey::Enter, 0, 0, Then::ProgramEnds},  // Abort
                      KeyCase{"Space", BoxKey::Space, 0, 0, Then::ProgramEnds},
                      KeyCase{"LetterA", BoxKey::Letter, kAbort, 0, Then::ProgramEnds},
                      KeyCase{"LetterR", BoxKey::Letter, kRetry, 0, Then::SecondQuestion},
                      KeyCase{"LetterI", BoxKey::Letter, kIgnore, 0, Then::Nothing},
                      KeyCase{"TabEnter", BoxKey::Enter, 0, 1, Then::SecondQuestion},  // Retry
                      KeyCase{"TabTabEnter", BoxKey::Enter, 0, 2, Then::Nothing},      // Ignore
                      KeyCase{"Esc", BoxKey::Esc, 0, 0, Then::StillOpen},
                      KeyCase{"CloseBox", BoxKey::CloseBox, 0, 0, Then::OutcomeBox},  // Cancel
                      KeyCase{"AltF4", BoxKey::AltF4, 0, 0, Then::OutcomeBox},
                      // Cancel, then the outcome box ends at once as well.
                      KeyCase{"Terminate", BoxKey::Terminate, 0, 0, Then::ProgramEnds}),
    CaseName);

// The installation question: the services file holds its line and the
// system folder its client library, so the set-up action asks at once; no
// server distribution beside the tool, so Yes starts nothing.
class InstallQuestionKeys : public WarningKeys {
protected:
    void SetUp() override { quiet_.emplace(); }
    void TearDown() override {
        if (tool_) tool_->Kill();
        quiet_.reset();
    }
    std::optional<QuietFirstStages> quiet_;
};

TEST_P(InstallQuestionKeys, AnswerAsTheKeySays) {
    Launch(std::string("install-") + GetParam().name);
    Click(C(BB_FBInstall));
    Box q = WaitReadBox(*tool_, 20s);
    ASSERT_NE(q.hwnd, nullptr) << "no installation question: " << tool_->DescribeWindows();
    ASSERT_TRUE(IsWarningBox(*tool_, q, kYesNoCancelButtons, kInstallQuestion));
    AnswerAndCheck(q);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InstallQuestionKeys,
    ::testing::Values(KeyCase{"Enter", BoxKey::Enter, 0, 0, Then::OutcomeBox},  // Yes: the commands fail
                      KeyCase{"Space", BoxKey::Space, 0, 0, Then::OutcomeBox},
                      KeyCase{"LetterY", BoxKey::Letter, kYes, 0, Then::OutcomeBox},
                      KeyCase{"LetterN", BoxKey::Letter, kNo, 0, Then::ProgramEnds},
                      KeyCase{"TabEnter", BoxKey::Enter, 0, 1, Then::ProgramEnds},  // No
                      KeyCase{"TabTabEnter", BoxKey::Enter, 0, 2, Then::Nothing},   // Cancel
                      KeyCase{"Esc", BoxKey::Esc, 0, 0, Then::Nothing},             // Cancel
                      KeyCase{"CloseBox", BoxKey::CloseBox, 0, 0, Then::Nothing},
                      KeyCase{"AltF4", BoxKey::AltF4, 0, 0, Then::Nothing},
                      KeyCase{"Terminate", BoxKey::Terminate, 0, 0, Then::ProgramEnds}),
    CaseName);
