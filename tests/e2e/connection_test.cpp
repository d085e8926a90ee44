// The connection test button of the real tool, through the client bridge
// (GDS32.DLL beside the exe) to the real Firebird server on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "Driver.h"
#include "fib/ClientLibrary.h"

using namespace e2e;

namespace {

const std::wstring kQuestion = L"Повторить подключение ?";
const std::wstring kSuccess = L"Поздравляю !!! Соединение удачно прошло";
const std::string kAliasKey = "Software\\FIBC_Software\\Aliases\\SYSDBA";

std::wstring FailureText(const std::string& dbName) {
    return L"Ошибка подключения к \r" + AnsiToWide(dbName) + L"\r !!! Проверьте все ли запущено и указаный путь";
}

std::string Env(const char* name, const char* fallback) {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

std::string TestPassword() { return Env("FB_TEST_PASSWORD", "fbs-test-pw"); }

std::string Bridge() { return BuildFile("bridge/gds32.dll.so"); }

// A database that only these cases use (scripts/fb-up makes it), as the
// server sees its path, with the leading "/" left for the server part.
std::string ConnectFile() { return std::string(E2E_FB_DATA).substr(1) + "/CONNECT.GDB"; }

// The driver's own connection through the bridge, counting the other
// attachments to that database.
class Observer {
public:
    Observer() : folder_("connection-observer") {
        folder_.Copy(Bridge(), "GDS32.DLL");
        api_ = fib::ClientLibrary::Load(folder_.Path("GDS32.DLL"))->api;
        std::string name = "localhost:/" + ConnectFile(), user = "SYSDBA", pw = TestPassword();
        std::vector<char> dpb = {isc_dpb_version1, isc_dpb_user_name, char(user.size())};
        dpb.insert(dpb.end(), user.begin(), user.end());
        dpb.push_back(isc_dpb_password);
        dpb.push_back(char(pw.size()));
        dpb.insert(dpb.end(), pw.begin(), pw.end());
        api_.isc_attach_database(status_, short(name.size()), name.c_str(), &db_, short(dpb.size()), dpb.data());
        Check("attach " + name);
    }
    ~Observer() {
        if (db_) api_.isc_detach_database(status_, &db_);
    }

    // extra: further conditions on mon$attachments, in SQL.
    long OtherAttachments(const std::string& extra = "") {
        isc_tr_handle tr = 0;
        isc_stmt_handle stmt = 0;
        const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
        api_.isc_start_transaction(status_, &tr, 1, &db_, int(sizeof tpb), tpb);
        Check("start");
        api_.isc_dsql_allocate_statement(status_, &db_, &stmt);
        Check("allocate");
        alignas(XSQLDA) char bytes[XSQLDA_LENGTH(1)] = {};
        XSQLDA* out = reinterpret_cast<XSQLDA*>(bytes);
        out->version = SQLDA_VERSION1;
        out->sqln = 1;
        const std::string sql = "select count(*) from mon$attachments where mon$attachment_id <> current_connection"
                                " and mon$system_flag = 0" + extra;
        api_.isc_dsql_prepare(status_, &tr, &stmt, 0, sql.c_str(), 3, out);
        Check("prepare");
        ISC_INT64 value = -1;
        short ind = 0;
        out->sqlvar[0].sqltype = SQL_INT64 + 1;
        out->sqlvar[0].sqlscale = 0;
        out->sqlvar[0].sqllen = sizeof value;
        out->sqlvar[0].sqldata = reinterpret_cast<char*>(&value);
        out->sqlvar[0].sqlind = &ind;
        api_.isc_dsql_execute(status_, &tr, &stmt, 3, nullptr);
        Check("execute");
        api_.isc_dsql_fetch(status_, &stmt, 3, out);
        Check("fetch");
        api_.isc_dsql_free_statement(status_, &stmt, DSQL_drop);
        api_.isc_commit_transaction(status_, &tr);
        return long(value);
    }

private:
    void Check(const std::string& what) {
        if (status_[0] == 1 && status_[1]) throw std::runtime_error(what + ": client error " + std::to_string(status_[1]));
    }
    Sandbox folder_;
    fib::ClientEntryPoints api_;
    ISC_STATUS_ARRAY status_ = {};
    isc_db_handle db_ = 0;
};

// A box of the tool: the class library's message form or a system box.
HWND FindBox(const Tool& tool, Ms timeout) {
    HWND hit = nullptr;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        for (HWND h : tool.TopWindows()) {
            std::wstring cls = ClassOf(h);
            if (cls == L"TMessageForm" || cls == L"#32770") hit = h;
        }
        if (hit || !tool.Running()) break;
        Sleep(50);
    } while (std::chrono::steady_clock::now() < deadline);
    return hit;
}

Box ReadToolBox(const Tool& tool, Ms timeout) {
    HWND h = FindBox(tool, timeout);
    if (!h) return {};
    for (int i = 0; i < 40 && ReadBox(h).buttons.empty(); ++i) Sleep(50);
    return ReadBox(h);
}

class Connection : public ::testing::Test {
protected:
    // withClient: the bridge beside the tool as GDS32.DLL.
    void Start(const std::string& caseName, bool withClient = true) {
        box_ = std::make_unique<Sandbox>(caseName);
        if (withClient) box_->Copy(Bridge(), "GDS32.DLL");
        StartOptions options;
        options.env = {{"ISC_PASSWORD", TestPassword()}};
        tool_ = std::make_unique<Tool>(box_->ExePath(), options);
        main_ = tool_->WaitMainWindow();
        if (!main_) throw std::runtime_error(tool_->Running() ? "no main window" : "the tool ended without a window");
        if (!BringToFront(main_)) throw std::runtime_error("the main window does not come to the front");
    }
    HWND C(int id) const { return tool_->Control(id); }

    void Fields(const std::string& server, const std::string& base) {
        SetAnsiText(C(Ed_SERVER), server);
        SetAnsiText(C(Ed_BASE), base);
    }
    Box Press() {
        Click(C(BB_BASE));
        return ReadToolBox(*tool_, 30s);
    }
    // Answers the box and waits until it is gone.
    void Answer(const Box& b, BoxKey key, int id = kOK) {
        ActOnBox(b, key, id);
        ASSERT_TRUE(WaitGone(b.hwnd)) << "the box did not end";
    }
    ::testing::AssertionResult IsQuestion(const Box& b) {
        return IsWarningBox(*tool_, b, kAbortRetryIgnoreButtons, kQuestion);
    }
    ::testing::AssertionResult IsPlain(const Box& b, const std::wstring& text) {
        return IsPlainBox(*tool_, b, L"Fbsetup", text);
    }
    bool NoBoxFor(Ms time) const { return FindBox(*tool_, time) == nullptr; }
    void CloseWindow() {
        Click(C(BB_Close));
        EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
    }

    std::unique_ptr<Sandbox> box_;
    std::unique_ptr<Tool> tool_;
    HWND main_ = nullptr;
};

// The design-time fields reach localhost:/BASE.GDB: one box, the success
// text, and the alias record in the registry without a password.
TEST_F(Connection, DesignTimeFieldsConnectWithOneBox) {
    RegDeleteTree(kAliasKey);
    Start("connect-design");
    Box b = Press();
    ASSERT_TRUE(IsPlain(b, kSuccess));
    Answer(b, BoxKey::Enter);
    EXPECT_TRUE(NoBoxFor(1500ms));

    EXPECT_EQ(RegText(kAliasKey, "Database Name"), "localhost:/BASE.GDB");
    EXPECT_EQ(RegText(kAliasKey, "user_name"), "SYSDBA");
    EXPECT_EQ(RegText(kAliasKey, "lc_ctype"), "WIN1251");
    EXPECT_EQ(RegText(kAliasKey, "sql_role_name"), "");
    EXPECT_EQ(RegText(kAliasKey, "SQL_DIALECT"), "1");
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kAliasKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD count = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr);
    for (DWORD i = 0; i < count; ++i) {
        char name[256];
        BYTE data[512];
        DWORD nameLen = sizeof name, dataLen = sizeof data;
        ASSERT_EQ(RegEnumValueA(key, i, name, &nameLen, nullptr, nullptr, data, &dataLen), ERROR_SUCCESS);
        EXPECT_NE(std::string(reinterpret_cast<char*>(data)), TestPassword()) << name;
    }
    RegCloseKey(key);
    EXPECT_EQ(count, 5u);
    CloseWindow();
}

TEST_F(Connection, FailureThenRetryThenSuccess) {
    Start("connect-retry");
    Fields("localhost", "NOPE.GDB");
    Box q = Press();
    ASSERT_TRUE(IsQuestion(q));
    Fields("localhost", "BASE.GDB");
    Answer(q, BoxKey::Click, kRetry);
    Box b = ReadToolBox(*tool_, 30s);
    ASSERT_TRUE(IsPlain(b, kSuccess));
    Answer(b, BoxKey::Enter);
    EXPECT_TRUE(NoBoxFor(1500ms));
    CloseWindow();
}

TEST_F(Connection, FailureRetryFailureIgnoreShowsNothingMore) {
    Start("connect-ignore");
    Fields("localhost", "NOPE.GDB");
    Box q = Press();
    ASSERT_TRUE(IsQuestion(q));
    Answer(q, BoxKey::Click, kRetry);
    Box q2 = ReadToolBox(*tool_, 30s);
    ASSERT_TRUE(IsQuestion(q2));
    Answer(q2, BoxKey::Click, kIgnore);
    EXPECT_TRUE(NoBoxFor(2s));
    EXPECT_TRUE(tool_->Running());
    CloseWindow();
}

// Two failed attempts, the second answered by the close box: one box, whose
// text names the database of the last attempt.
TEST_F(Connection, FailureRetryFailureCloseShowsOneBoxForTheLastAttempt) {
    Start("connect-retry-close");
    Fields("localhost", "NOPE");
    Box q = Press();
    ASSERT_TRUE(IsQuestion(q));
    Fields("localhost", "NOPE2");
    Answer(q, BoxKey::Click, kRetry);
    Box q2 = ReadToolBox(*tool_, 30s);
    ASSERT_TRUE(IsQuestion(q2));
    Answer(q2, BoxKey::CloseBox);
    Box b = ReadToolBox(*tool_, 10s);
    ASSERT_TRUE(IsPlain(b, FailureText("localhost:/NOPE2.gdb")));
    Answer(b, BoxKey::Enter);
    EXPECT_TRUE(NoBoxFor(1500ms));
    CloseWindow();
}

// The refusals the server gives, answered by the question's close box: the
// failure text, with the database name alone on its middle line.
TEST_F(Connection, RefusalThenCloseBoxShowsTheFailureText) {
    const struct {
        const char* what;
        std::string server, base, dbName;
        std::string password;
    } cases[] = {
        {"missing database file", "localhost", "NOPE", "localhost:/NOPE.gdb", TestPassword()},
        {"server not running", "127.0.0.1/3051:", "x.gdb", "127.0.0.1/3051:x.gdb", TestPassword()},
        {"wrong password", "localhost", "BASE.GDB", "localhost:/BASE.GDB", TestPassword() + "-wrong"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        box_ = std::make_unique<Sandbox>("connect-refused");
        box_->Copy(Bridge(), "GDS32.DLL");
        StartOptions options;
        options.env = {{"ISC_PASSWORD", c.password}};
        tool_ = std::make_unique<Tool>(box_->ExePath(), options);
        main_ = tool_->WaitMainWindow();
        ASSERT_NE(main_, nullptr);
        ASSERT_TRUE(BringToFront(main_));
        Fields(c.server, c.base);
        Box q = Press();
        ASSERT_TRUE(IsQuestion(q));
        Answer(q, BoxKey::CloseBox);
        Box b = ReadToolBox(*tool_, 10s);
        ASSERT_TRUE(IsPlain(b, FailureText(c.dbName)));
        Answer(b, BoxKey::Enter);
        EXPECT_TRUE(NoBoxFor(1s));
        CloseWindow();
    }
}

// Enter answers Abort: the terminate request, an outcome box that ends by
// itself, and the end of the program with 0.
TEST_F(Connection, EnterOnTheQuestionAbortsAndTheProgramEnds) {
    Start("connect-abort");
    Fields("localhost", "NOPE.GDB");
    Box q = Press();
    ASSERT_TRUE(IsQuestion(q));
    ActOnBox(q, BoxKey::Enter);
    EXPECT_EQ(tool_->WaitExitOrKill(15s), 0u);
}

// No client library anywhere the system looks: the question; once the
// bridge is beside the tool, Retry connects without a restart.
TEST_F(Connection, ClientPlacedMeanwhileServesTheRetry) {
    Start("connect-noclient", false);
    Box q = Press();
    ASSERT_TRUE(IsQuestion(q));
    box_->Copy(Bridge(), "GDS32.DLL");
    Answer(q, BoxKey::Click, kRetry);
    Box b = ReadToolBox(*tool_, 30s);
    ASSERT_TRUE(IsPlain(b, kSuccess));
    Answer(b, BoxKey::Enter);
    CloseWindow();
}

// One attachment of the tool at a time: a second press detaches the first,
// and closing the window detaches the last.
TEST_F(Connection, SecondPressAndTheWindowsCloseDetach) {
    Observer observer;
    ASSERT_EQ(observer.OtherAttachments(), 0) << "something else is attached to CONNECT.GDB";
    Start("connect-twice");
    Fields("localhost", ConnectFile());
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        Box b = Press();
        ASSERT_TRUE(IsPlain(b, kSuccess));
        Answer(b, BoxKey::Enter);
        EXPECT_EQ(observer.OtherAttachments(), 1);
    }
    CloseWindow();
    EXPECT_EQ(observer.OtherAttachments(), 0);
}

// The close handler itself detaches: the window closed during the set-up
// action's wait runs it at once, and the attachment is gone while the
// program still runs (it ends only once the wait is over).
TEST_F(Connection, TheCloseHandlerDetachesWhileTheProgramStillRuns) {
    Observer observer;
    ASSERT_EQ(observer.OtherAttachments(), 0) << "something else is attached to CONNECT.GDB";
    QuietFirstStages quiet;
    Start("connect-close-during-wait");  // no server distribution beside it
    Fields("localhost", ConnectFile());
    Box b = Press();
    ASSERT_TRUE(IsPlain(b, kSuccess));
    Answer(b, BoxKey::Enter);
    ASSERT_EQ(observer.OtherAttachments(), 1);

    Click(C(BB_FBInstall));
    Box question = ReadToolBox(*tool_, 10s);
    ASSERT_EQ(question.Captions(), kYesNoCancelButtons) << Printable(question.text);
    Answer(question, BoxKey::Click, kYes);
    for (int command = 1; command <= 3; ++command) {  // each start fails
        Box failed = ReadToolBox(*tool_, 10s);
        ASSERT_NE(failed.hwnd, nullptr) << "command " << command;
        Answer(failed, BoxKey::Enter);
    }
    // The 2-second wait runs now.
    CloseBox(main_);
    long attachments = 1;
    bool runningAfter = false;
    for (int i = 0; i < 100 && attachments; ++i) {
        attachments = observer.OtherAttachments();
        runningAfter = tool_->Running();
        if (attachments) Sleep(10);
    }
    EXPECT_EQ(attachments, 0);
    EXPECT_TRUE(runningAfter) << "the program had ended: the detach was its end's, not the close handler's";
    EXPECT_EQ(tool_->WaitExitOrKill(), 0u);
}

// An alias record of other values, read as the window is made: the test
// still attaches to the fields' database as SYSDBA, in WIN1251 and with no
// role, and writes the record afresh; only the stored dialect outlasts.
TEST_F(Connection, StoredAliasChangesNeitherTheAccountNorTheCharacterSet) {
    Observer observer;
    ASSERT_EQ(observer.OtherAttachments(), 0) << "something else is attached to CONNECT.GDB";
    struct Removed {
        ~Removed() { RegDeleteTree(kAliasKey); }
    } removed;
    RegDeleteTree(kAliasKey);
    RegSetText(kAliasKey, "Database Name", "localhost:/NOPE.GDB");
    RegSetText(kAliasKey, "user_name", "NOBODY");
    RegSetText(kAliasKey, "lc_ctype", "UTF8");
    RegSetText(kAliasKey, "sql_role_name", "RDB$ADMIN");
    RegSetText(kAliasKey, "SQL_DIALECT", "3");
    Start("connect-stored-alias");
    Fields("localhost", ConnectFile());
    Box b = Press();
    ASSERT_TRUE(IsPlain(b, kSuccess));
    Answer(b, BoxKey::Enter);
    // 52 is WIN1251's number on the server.
    EXPECT_EQ(observer.OtherAttachments(" and mon$user = 'SYSDBA' and mon$role = 'NONE'"
                                        " and mon$character_set_id = 52"),
              1);
    EXPECT_EQ(RegText(kAliasKey, "Database Name"), "localhost:/" + ConnectFile());
    EXPECT_EQ(RegText(kAliasKey, "user_name"), "SYSDBA");
    EXPECT_EQ(RegText(kAliasKey, "lc_ctype"), "WIN1251");
    EXPECT_EQ(RegText(kAliasKey, "sql_role_name"), "");
    EXPECT_EQ(RegText(kAliasKey, "SQL_DIALECT"), "3");
    CloseWindow();
}

// The registry refuses the alias record: a lasting key cannot be made below
// a volatile one. So the open raises after its attachment was made.
class RefusedAlias {
public:
    static constexpr const char* kAliases = "Software\\FIBC_Software\\Aliases";
    RefusedAlias() {
        RegDeleteTree(kAliases);
        HKEY key;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, kAliases, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr) != ERROR_SUCCESS)
            throw std::runtime_error("cannot make the volatile alias key");
        RegCloseKey(key);
    }
    ~RefusedAlias() { RegDeleteTree(kAliases); }
};

// Closing the question without a choice: the success text, since the
// connection holds its attachment; the window's close detaches it.
TEST_F(Connection, OpenRaisingWithItsAttachmentReportsSuccess) {
    Observer observer;
    RefusedAlias refused;
    Start("connect-attached");
    Fields("localhost", ConnectFile());
    Box q = Press();
    ASSERT_TRUE(IsQuestion(q));
    EXPECT_EQ(observer.OtherAttachments(), 1);
    Answer(q, BoxKey::CloseBox);
    Box b = ReadToolBox(*tool_, 10s);
    ASSERT_TRUE(IsPlain(b, kSuccess));
    Answer(b, BoxKey::Enter);
    EXPECT_FALSE(RegKeyExists(kAliasKey));
    CloseWindow();
    EXPECT_EQ(observer.OtherAttachments(), 0);
}

// Ignore leaves the attachment open; the next press closes it before its
// own attempt, so the server never sees two.
TEST_F(Connection, IgnoreKeepsTheAttachmentUntilTheNextPress) {
    Observer observer;
    RefusedAlias refused;
    Start("connect-attached-ignore");
    Fields("localhost", ConnectFile());
    for (int press = 1; press <= 2; ++press) {
        SCOPED_TRACE("press " + std::to_string(press));
        Box q = Press();
        ASSERT_TRUE(IsQuestion(q));
        Answer(q, BoxKey::Click, kIgnore);
        EXPECT_TRUE(NoBoxFor(1s));
        EXPECT_EQ(observer.OtherAttachments(), 1);
    }
    CloseWindow();
    EXPECT_EQ(observer.OtherAttachments(), 0);
}

// Abort with the attachment in place: the close handler does not run, and
// the attachment goes as the form is destroyed; the exit code is 0.
TEST_F(Connection, AbortWithTheAttachmentDetachesAtTheProgramsEnd) {
    Observer observer;
    RefusedAlias refused;
    Start("connect-attached-abort");
    Fields("localhost", ConnectFile());
    Box q = Press();
    ASSERT_TRUE(IsQuestion(q));
    EXPECT_EQ(observer.OtherAttachments(), 1);
    Answer(q, BoxKey::Click, kAbort);
    EXPECT_EQ(tool_->WaitExitOrKill(15s), 0u);
    EXPECT_EQ(observer.OtherAttachments(), 0);
}

}  // namespace
