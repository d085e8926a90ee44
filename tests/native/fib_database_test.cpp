// The connection component against the real Firebird server on 127.0.0.1
// (scripts/fb-up starts it and makes localhost:/BASE.GDB).
#include <gtest/gtest.h>

#include <ibase.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fib/AliasStore.h"
#include "fib/ClientLibrary.h"
#include "fib/FIBDatabase.h"
#include "fib/ParamBlock.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char kBase[] = "localhost:/BASE.GDB";

// A variable that is set but empty still counts and gives an empty password; the fallback serves
// only when it is unset.
std::string TestPassword() {
    const char* p = std::getenv("FB_TEST_PASSWORD");
    return p ? p : "fbs-test-pw";
}

// The three lines the connection test sets before each open.
void Prepare(fib::TpFIBDatabase& db, const std::string& name, const std::string& password) {
    // The component refuses a new name or new lines while attached, so the caller must have closed
    // it before coming here.
    db.SetDBName(name);
    // Without this, a second call would add its three lines to those of the first.
    db.DBParams().Clear();
    db.DBParams().Add("user_name=SYSDBA");
    db.DBParams().Add("password=" + password);
    db.DBParams().Add("lc_ctype=WIN1251");
}

// fb_interpret moves p past each message it turns into text and returns 0 after the last one, so
// the loop joins the whole chain of messages, each followed by "; ".
std::string StatusText(const ISC_STATUS* status) {
    std::string text;
    char line[512];
    const ISC_STATUS* p = status;
    while (fb_interpret(line, sizeof line, &p) > 0) text += std::string(line) + "; ";
    return text;
}

// A connection of the test's own, straight through the client, for looking
// at the server from outside the component.
class Observer {
public:
    // An attach that fails is recorded as a test failure, but the constructor still finishes; db_
    // then stays 0 and the destructor has nothing to detach.
    explicit Observer(const std::string& name, int dialect = 3) : dialect_(dialect) {
        std::string user = "SYSDBA", pw = TestPassword();
        // The block is a version byte, then items of a code byte, a length byte and the text: the
        // user name here gives its code, 6 and the six letters.
        std::vector<char> dpb = {isc_dpb_version1, isc_dpb_user_name, char(user.size())};
        dpb.insert(dpb.end(), user.begin(), user.end());
        dpb.push_back(isc_dpb_password);
        dpb.push_back(char(pw.size()));
        dpb.insert(dpb.end(), pw.begin(), pw.end());
        isc_attach_database(status_, short(name.size()), name.c_str(), &db_, short(dpb.size()), dpb.data());
        // A status vector holds an error when its first element is 1 and the second is not zero.
        // The same test is used throughout these helpers.
        if (status_[0] == 1 && status_[1]) ADD_FAILURE() << "observer attach " << name << ": " << StatusText(status_);
    }
    ~Observer() {
        if (db_) isc_detach_database(status_, &db_);
    }

    // One integer from a one-row query.
    long Scalar(const std::string& sql) {
        isc_tr_handle tr = 0;
        isc_stmt_handle stmt = 0;
        // A read-only snapshot, started anew for each call. The monitoring tables keep one picture
        // for the length of a transaction, so a transaction kept open would go on giving the old
        // count.
        const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_concurrency, isc_tpb_nowait};
        isc_start_transaction(status_, &tr, 1, &db_, short(sizeof tpb), tpb);
        Check("start");
        isc_dsql_allocate_statement(status_, &db_, &stmt);
        Check("allocate");
        // Room for a descriptor of exactly one column, laid over a char array, hence the explicit
        // alignment. A query with more columns does not fit.
        alignas(XSQLDA) char bytes[XSQLDA_LENGTH(1)] = {};
        XSQLDA* out = reinterpret_cast<XSQLDA*>(bytes);
        out->version = SQLDA_VERSION1;
        out->sqln = 1;
        // A length of 0 tells the client that the statement ends at its zero byte.
        isc_dsql_prepare(status_, &tr, &stmt, 0, sql.c_str(), dialect_, out);
        Check("prepare");
        ISC_INT64 value = 0;
        short ind = 0;
        // Prepare has filled in the column's own type; this overrides it, so that the client
        // converts whatever integer type the query yields to 64 bits. The added 1 marks the column
        // as nullable, which makes sqlind count.
        out->sqlvar[0].sqltype = SQL_INT64 + 1;
        out->sqlvar[0].sqlscale = 0;
        out->sqlvar[0].sqllen = sizeof value;
        out->sqlvar[0].sqldata = reinterpret_cast<char*>(&value);
        out->sqlvar[0].sqlind = &ind;
        isc_dsql_execute(status_, &tr, &stmt, dialect_, nullptr);
        Check("execute");
        isc_dsql_fetch(status_, &stmt, dialect_, out);
        Check("fetch");
        // DSQL_drop releases the statement itself, not just its cursor, before the transaction
        // ends.
        isc_dsql_free_statement(status_, &stmt, DSQL_drop);
        isc_commit_transaction(status_, &tr);
        return long(value);
    }

    // Attachments of this process to the database, the observer's own aside.
    long OurAttachments() {
        // The table lists attachments to the observer's own database, so the observer and the
        // component under test must open the same one. The process id keeps other programs'
        // connections out of the count.
        return Scalar("select count(*) from mon$attachments where mon$remote_pid = " + std::to_string(getpid()) +
                      " and mon$attachment_id <> current_connection");
    }

private:
    // Records the failure and returns, so the calls that follow still run and may add failures of
    // their own.
    void Check(const char* what) {
        if (status_[0] == 1 && status_[1]) ADD_FAILURE() << what << ": " << StatusText(status_);
    }
    ISC_STATUS_ARRAY status_ = {};
    isc_db_handle db_ = 0;
    unsigned short dialect_;
};

// A folder the server (running as another user) may write to.
class ServerFolder {
public:
    ServerFolder() {
        // mkdtemp writes the final name over the X's in this very string, which is why it must be
        // a modifiable copy.
        std::string tmpl = (fs::temp_directory_path() / "fib-test-XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
        // mkdtemp gives the folder to its maker alone, and the server process could not create a
        // file in it.
        chmod(path_.c_str(), 0777);
    }
    ~ServerFolder() {
        // The overload with an error code reports a failed removal there and not by an exception,
        // which must not leave a destructor.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Makes a database of the given dialect through the server at host.
void CreateDatabase(const std::string& host, const std::string& file, int dialect) {
    // The statement is run with no attachment and no transaction, since the database does not
    // exist yet. On success it leaves db attached to the new database, hence the detach at the
    // end.
    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // The host in front makes the server create the file, which is why the file has to lie in a
    // folder that the server may write to.
    std::string sql = "create database '" + host + ":" + file + "' user 'SYSDBA' password '" + TestPassword() + "'";
    isc_dsql_execute_immediate(status, &db, &tr, 0, sql.c_str(), static_cast<unsigned short>(dialect), nullptr);
    ASSERT_FALSE(status[0] == 1 && status[1]) << sql << ": " << StatusText(status);
    isc_detach_database(status, &db);
}

struct ConnectionTest : ::testing::Test {
    // Declared before db, so it is destroyed after it: the component keeps a pointer to this
    // store.
    fib::MemoryAliasStore aliases;
    fib::TpFIBDatabase db{nullptr};

    void SetUp() override {
        db.SetAliasStore(&aliases);
        db.SetAliasName("SYSDBA");
        db.SetSQLDialect(1);
    }
};

// Follows one whole open: version, server time and alias record are there afterwards, and an
// outside observer sees the attachment come and go.
TEST_F(ConnectionTest, OpensAndClosesTheDesignTimeDatabase) {
    Prepare(db, kBase, TestPassword());
    db.Open();
    ASSERT_TRUE(db.Connected());
    EXPECT_NE(db.ServerVersion().find("Firebird"), std::string::npos) << db.ServerVersion();

    // The server's clock came back: local time on this same machine.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The server reports its wall clock, so the local offset from UTC is added to the count of
    // seconds: at UTC+3 that is 10800 more. The 300 seconds allowed below cover small delays but
    // not an offset left out or applied twice.
    double localNow = double(now) + double(local.tm_gmtoff);
    EXPECT_NEAR(db.ServerTimeAtOpen(), localNow, 300.0);

    fib::AliasRecord record;
    ASSERT_TRUE(aliases.Read("SYSDBA", record));
    // Name, user, character set, role and dialect as text. No role line was set, so the role is
    // empty, and the password has no field here.
    EXPECT_EQ(record, (fib::AliasRecord{kBase, "SYSDBA", "WIN1251", "", "1"}));

    Observer observer(kBase);
    EXPECT_EQ(observer.OurAttachments(), 1);
    db.Close();
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(observer.OurAttachments(), 0);
    db.Close();  // nothing held: nothing to do
}

TEST_F(ConnectionTest, RefusedOpensLeaveNoAttachment) {
    ServerFolder folder;
    // The rows fail for different reasons: the login, the database file, the connection itself.
    // The code is the one the exception must carry.
    const struct {
        const char* what;
        std::string name;
        std::string password;
        ISC_STATUS code;
    } cases[] = {
        {"wrong password", kBase, TestPassword() + "x", isc_login},
        {"missing database file", "localhost:" + folder.Path() + "/none.gdb", TestPassword(), isc_io_error},
        {"server not running", "127.0.0.1/3051:/x.gdb", TestPassword(), isc_network_error},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new store for each row, so that a record found below could only come from this very
        // open.
        fib::MemoryAliasStore fresh;
        db.SetAliasStore(&fresh);
        Prepare(db, c.name, c.password);
        try {
            db.Open();
            ADD_FAILURE() << "the open succeeded";
        } catch (const fib::EFIBError& e) {
            EXPECT_EQ(e.ErrorCode(), c.code) << e.Message();
            // The text of the error may reach the user, so the password that was tried must not be
            // in it.
            EXPECT_EQ(e.Message().find(c.password), std::string::npos);
        }
        EXPECT_FALSE(db.Connected());
        fib::AliasRecord record;
        EXPECT_FALSE(fresh.Read("SYSDBA", record));
        EXPECT_NO_THROW(db.Close());
        EXPECT_EQ(db.DBName(), c.name);  // accepted again at once
    }
}

// A refused change must also leave the old state whole: the name is still kBase and the three
// lines are all there, even after the refused Clear. Once closed, the same setters work again.
TEST_F(ConnectionTest, NameAndParametersRefuseChangesWhileAttached) {
    Prepare(db, kBase, TestPassword());
    db.Open();
    ASSERT_TRUE(db.Connected());
    EXPECT_THROW(db.SetDBName("localhost:/other.gdb"), fib::EFIBError);
    EXPECT_THROW(db.DBParams().Clear(), fib::EFIBError);
    EXPECT_THROW(db.DBParams().Add("sql_role_name=X"), fib::EFIBError);
    EXPECT_EQ(db.DBName(), kBase);
    EXPECT_EQ(db.DBParams().Count(), 3);
    db.Close();
    EXPECT_NO_THROW(Prepare(db, "localhost:/other.gdb", TestPassword()));
    EXPECT_EQ(db.DBName(), "localhost:/other.gdb");
}

// Close then open again, as each press of the button does: the server sees
// one attachment of ours at a time.
TEST_F(ConnectionTest, ReopeningDetachesTheFirstAttachment) {
    Observer observer(kBase);
    Prepare(db, kBase, TestPassword());
    db.Open();
    EXPECT_EQ(observer.OurAttachments(), 1);
    db.Close();
    Prepare(db, kBase, TestPassword());
    db.Open();
    EXPECT_EQ(observer.OurAttachments(), 1);
    {
        // The count does see a second connection when there is one.
        fib::TpFIBDatabase other(nullptr);
        other.SetAliasStore(&aliases);
        Prepare(other, kBase, TestPassword());
        other.Open();
        EXPECT_EQ(observer.OurAttachments(), 2);
    }  // destroyed: detached
    EXPECT_EQ(observer.OurAttachments(), 1);
    db.Close();
    EXPECT_EQ(observer.OurAttachments(), 0);
}

TEST_F(ConnectionTest, DialectLoweredToTheDatabasesOwn) {
    ServerFolder folder;
    std::string d1 = folder.Path() + "/d1.gdb", d3 = folder.Path() + "/d3.gdb";
    CreateDatabase("localhost", d1, 1);
    CreateDatabase("localhost", d3, 3);
    const struct {
        std::string file;
        // The dialect asked for and the one in force after the open. It is lowered from 3 to 1 for
        // a dialect 1 database, but not raised from 1 to 3 for a dialect 3 one.
        int before, after;
    } cases[] = {{d1, 3, 1}, {d1, 1, 1}, {d3, 1, 1}, {d3, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file + " dialect " + std::to_string(c.before));
        db.SetSQLDialect(c.before);
        Prepare(db, "localhost:" + c.file, TestPassword());
        db.Open();
        EXPECT_EQ(db.SQLDialect(), c.after);
        fib::AliasRecord record;
        ASSERT_TRUE(aliases.Read("SYSDBA", record));
        // The alias record is written with the adjusted dialect, not the requested one.
        EXPECT_EQ(record.sqlDialect, std::to_string(c.after));
        db.Close();
    }
}

// A server of our own on another port, so that stopping it disturbs no one.
class SecondServer {
public:
    // Differs from the port of the main server, so both can run side by side.
    static constexpr int kPort = 3052;

    SecondServer() {
        // Builds a server root of links to the installed files with a configuration of its own,
        // starts the server on it and waits until it accepts connections. Changing to the firebird
        // user needs root.
        root_ = folder_.Path() + "/root";
        fs::create_directories(root_);
        fs::create_directories(folder_.Path() + "/lock");
        const fs::path installed = "/usr/lib/x86_64-linux-gnu/firebird/3.0";
        // The configuration file is left out of the links: writing to it below would otherwise go
        // through the link into the installed one.
        for (const auto& entry : fs::directory_iterator(installed))
            if (entry.path().filename() != "firebird.conf")
                fs::create_symlink(entry.path(), root_ + "/" + entry.path().filename().string());
        // Its own security database: a server holds its copy exclusively.
        fs::copy_file("/var/lib/firebird/3.0/system/security3.fdb", folder_.Path() + "/security3.fdb");
        std::ofstream(root_ + "/firebird.conf") << "RemoteServicePort = " << kPort
                                                << "\nRemoteBindAddress = localhost\nSecurityDatabase = "
                                                << folder_.Path() << "/security3.fdb\n";
        // Comes after the files are made, since the server runs as firebird and must be able to
        // write to its security database and lock folder.
        std::system(("chown -R firebird:firebird " + folder_.Path()).c_str());

        // This is the server's whole environment. A lock folder of its own keeps its lock files
        // apart from those of the main server.
        std::vector<std::string> env = {"FIREBIRD=" + root_, "FIREBIRD_LOCK=" + folder_.Path() + "/lock"};
        std::vector<char*> envp;
        // envp holds pointers into the strings of env, so env must stay unchanged and alive until
        // the spawn is done.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        // setpriv switches the user and then becomes the server by exec, so pid_ is the server's
        // own process and Stop hits the right one.
        const char* argv[] = {"setpriv", "--reuid=firebird", "--regid=firebird", "--init-groups",
                              "/usr/sbin/firebird", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (folder_.Path() + "/log").c_str(), O_WRONLY | O_CREAT, 0644);
        // Error output joins standard output in the log file.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, "setpriv", &actions, nullptr, const_cast<char**>(argv), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
        // Waits up to ten seconds, 100 tries of 100 ms, and ends early once the port answers. A
        // failed spawn has set pid_ to 0 and is not waited for.
        for (int i = 0; i < 100 && pid_ && !Listening(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~SecondServer() { Stop(); }

    bool Up() const { return pid_ && Listening(); }
    std::string Host() const { return "127.0.0.1/" + std::to_string(kPort); }
    const std::string& Folder() const { return folder_.Path(); }

    // Kills the server outright, so it gets no chance to close its connections in order. waitpid
    // then collects the process, and the zeroed pid_ turns a second call, such as the destructor's
    // after a test has stopped it, into nothing.
    void Stop() {
        if (!pid_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }

private:
    // Tries a real connection to the loopback address and drops it at once; success means that
    // something accepts on the port.
    static bool Listening() {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(kPort);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(s);
        return ok;
    }
    // Members are destroyed after the destructor's body, so the folder is removed once Stop has
    // ended the server that uses it.
    ServerFolder folder_;
    std::string root_;
    pid_t pid_ = 0;
};

// --- The client library: loaded once it can be, and tried again until then.

std::string InstalledClient() {
    // Asks the loader which file the client function linked into this test came from, so the path
    // need not be known beforehand.
    Dl_info info{};
    dladdr(reinterpret_cast<void*>(&isc_attach_database), &info);
    return info.dli_fname;
}

// The failed load must not be remembered: the second Open uses the same name with nothing reset in
// between, and succeeds because the file is there by then.
TEST_F(ConnectionTest, LibraryThatCannotLoadIsTriedAgainAtTheNextOpen) {
    ServerFolder folder;
    std::string path = folder.Path() + "/libclient-copy.so";
    db.SetLibraryName(path);
    Prepare(db, kBase, TestPassword());
    EXPECT_THROW(db.Open(), fib::EFIBError);
    EXPECT_FALSE(db.Connected());
    // Placed meanwhile; a link, so that the process keeps one client.
    fs::create_symlink(InstalledClient(), path);
    db.Open();
    EXPECT_TRUE(db.Connected());
    db.Close();
}

// libm loads well but lacks the client's functions, so the error has to name the one not found.
// The open with the right name then shows that the wrong library was not held on to.
TEST_F(ConnectionTest, LibraryWithoutTheEntryPointsIsNotKept) {
    db.SetLibraryName("libm.so.6");
    Prepare(db, kBase, TestPassword());
    try {
        db.Open();
        ADD_FAILURE() << "opened through libm";
    } catch (const fib::EFIBError& e) {
        EXPECT_NE(e.Message().find("isc_attach_database"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(db.Connected());
    db.SetLibraryName("libfbclient.so.2");
    db.Open();
    EXPECT_TRUE(db.Connected());
    db.Close();
}

// --- The parameter block.

std::vector<char> Block(std::initializer_list<std::string> lines) {
    vcl::TStringList list;
    for (const auto& l : lines) list.Add(l);
    return fib::BuildParamBlock(list);
}

// Writes the expected block as numbers followed by text: Bytes({29, 2}, "pw") is an item code, a
// length and the two letters.
std::vector<char> Bytes(std::initializer_list<int> head, const std::string& tail = "") {
    std::vector<char> v;
    for (int b : head) v.push_back(char(b));
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
}

std::vector<char> Cat(std::vector<char> a, const std::vector<char>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The block starts with 1, and each line adds its code, the length and the text: "password=pw"
// becomes 29, 2, "pw".
TEST(ParamBlock, ItemsInLineOrderWithTheTextAfterTheFirstEquals) {
    EXPECT_EQ(Block({"user_name=SYSDBA", "password=pw", "lc_ctype=WIN1251"}),
              Cat(Cat(Bytes({1, 28, 6}, "SYSDBA"), Bytes({29, 2}, "pw")), Bytes({48, 7}, "WIN1251")));
    // The order is the lines', not a fixed one.
    EXPECT_EQ(Block({"lc_ctype=WIN1251", "user_name=SYSDBA"}),
              Cat(Bytes({1, 48, 7}, "WIN1251"), Bytes({28, 6}, "SYSDBA")));
    // The split is at the first '=', so the value is "a=b" with a length of 3.
    EXPECT_EQ(Block({"password=a=b"}), Bytes({1, 29, 3}, "a=b"));
    // An empty value still makes an item, with length 0, and is not left out.
    EXPECT_EQ(Block({"password="}), Bytes({1, 29, 0}));
    EXPECT_EQ(Block({"sql_role_name=R"}), Bytes({1, 60, 1}, "R"));
    EXPECT_EQ(Block({}), Bytes({1}));
}

// The length is a single byte, so 255 characters is the most an item can carry. With 256 the
// builder must raise, not cut the text or wrap the length to 0.
TEST(ParamBlock, LongestItemFitsOneMoreRaises) {
    std::string v255(255, 'p');
    EXPECT_EQ(Block({"password=" + v255}), Cat(Bytes({1, 29, char(255)}), std::vector<char>(v255.begin(), v255.end())));
    EXPECT_THROW(Block({"user_name=SYSDBA", "password=" + v255 + "p"}), fib::EFIBError);
}

// A line that is not understood may still hold something private, so the message must not quote
// it.
TEST(ParamBlock, UnknownLinesRaiseWithoutShowingTheirText) {
    EXPECT_THROW(Block({"no_such_item=1"}), fib::EFIBError);
    try {
        Block({"secret-without-name"});
        ADD_FAILURE();
    } catch (const fib::EFIBError& e) {
        EXPECT_EQ(e.Message().find("secret"), std::string::npos);
    }
}

// --- Seams: the client's entry points wrapped, for what the real server
// cannot be made to do on request.

struct Seam {
    // The untouched entry points, to which the wrappers pass their calls on.
    fib::ClientEntryPoints real;
    int attachCalls = 0;
    std::string attachName;
    std::vector<char> attachBlock;
    // Holds a name the wrappers give to Fail, such as "fetch"; while it is empty, no call is made
    // to fail.
    std::string failing;  // the entry point that reports an error
    // Counted by the handle: started once the real call has set it, ended once the real call has
    // cleared it. Equal counts mean that no transaction is left open.
    int transactionsStarted = 0, transactionsEnded = 0;
    int detachCalls = 0;
    // The handle that was live when a detach was made to fail. The component forgets it, so the
    // test needs it to end the attachment for real.
    isc_db_handle refusedDetach = 0;
};
// The client's functions carry no argument for a caller's own data, so the wrappers find their
// state here. It is set from SetUp to TearDown, and the wrappers use it without checking for null.
Seam* seam = nullptr;

// For the chosen step, fills in the shortest status vector that reads as an error: the marker, the
// code and the end. For other steps the status is left alone and the caller goes on to the real
// function.
bool Fail(const char* name, ISC_STATUS* status) {
    if (seam->failing != name) return false;
    status[0] = isc_arg_gds;
    status[1] = isc_network_error;
    status[2] = isc_arg_end;
    return true;
}

ISC_STATUS SeamAttach(ISC_STATUS* st, short len, const ISC_SCHAR* name, isc_db_handle* db, short dpbLen,
                      const ISC_SCHAR* dpb) {
    // Recorded before the real call, so an attach that the server refuses is counted and kept too.
    ++seam->attachCalls;
    seam->attachName.assign(name, size_t(len));
    // Copied by length, as the block may contain zero bytes, for example the length of an empty
    // item.
    seam->attachBlock.assign(dpb, dpb + dpbLen);
    return seam->real.isc_attach_database(st, len, name, db, dpbLen, dpb);
}

ISC_STATUS SeamInfo(ISC_STATUS* st, isc_db_handle* db, short n, const ISC_SCHAR* items, short size, ISC_SCHAR* out) {
    // The dialect and the version are asked through the same function, so the first item requested
    // tells them apart; whatever is not the dialect goes by "version".
    if (items[0] == isc_info_db_sql_dialect ? Fail("dialect", st) : Fail("version", st)) return st[1];
    return seam->real.isc_database_info(st, db, n, items, size, out);
}

// The real function takes three more arguments for each database. One set is read and passed on,
// so this wrapper holds for a count of 1. The block's length is read as int because a short is
// widened when passed through the dots.
ISC_STATUS SeamStart(ISC_STATUS* st, isc_tr_handle* tr, short count, ...) {
    if (Fail("start", st)) return st[1];
    va_list args;
    va_start(args, count);
    isc_db_handle* db = va_arg(args, isc_db_handle*);
    int tpbLen = va_arg(args, int);
    const char* tpb = va_arg(args, const char*);
    va_end(args);
    ISC_STATUS rc = seam->real.isc_start_transaction(st, tr, count, db, tpbLen, tpb);
    if (*tr) ++seam->transactionsStarted;
    return rc;
}

ISC_STATUS SeamPrepare(ISC_STATUS* st, isc_tr_handle* tr, isc_stmt_handle* stmt, unsigned short len,
                       const ISC_SCHAR* sql, unsigned short dialect, XSQLDA* out) {
    // A failure is reported in place of the real call, so the server hears nothing of the request
    // and the transaction around it stays open.
    if (Fail("prepare", st)) return st[1];
    return seam->real.isc_dsql_prepare(st, tr, stmt, len, sql, dialect, out);
}

ISC_STATUS SeamFetch(ISC_STATUS* st, isc_stmt_handle* stmt, unsigned short dialect, const XSQLDA* out) {
    if (Fail("fetch", st)) return st[1];
    return seam->real.isc_dsql_fetch(st, stmt, dialect, out);
}

// A commit made to fail leaves the transaction open and uncounted, so the component has to roll it
// back for the counts to match.
ISC_STATUS SeamCommit(ISC_STATUS* st, isc_tr_handle* tr) {
    if (Fail("commit", st)) return st[1];
    ISC_STATUS rc = seam->real.isc_commit_transaction(st, tr);
    if (!*tr) ++seam->transactionsEnded;
    return rc;
}

// Has no step name of its own, as the failure tests depend on the rollback to clean up.
ISC_STATUS SeamRollback(ISC_STATUS* st, isc_tr_handle* tr) {
    ISC_STATUS rc = seam->real.isc_rollback_transaction(st, tr);
    if (!*tr) ++seam->transactionsEnded;
    return rc;
}

// The call is counted even when it is made to fail, which lets a test see that a dropped
// attachment is not tried again.
ISC_STATUS SeamDetach(ISC_STATUS* st, isc_db_handle* db) {
    ++seam->detachCalls;
    if (Fail("detach", st)) {
        seam->refusedDetach = *db;
        return st[1];
    }
    return seam->real.isc_detach_database(st, db);
}

struct SeamTest : ConnectionTest {
    Seam state;

    void SetUp() override {
        ConnectionTest::SetUp();
        // The real table is saved and seam set before the wrappers are handed over, as they use
        // both from the first call on.
        state.real = fib::ClientLibrary::Load("libfbclient.so.2")->api;
        seam = &state;
        // Starts as a copy of the real table, so the functions not replaced below go straight to
        // the client.
        fib::ClientEntryPoints api = state.real;
        api.isc_attach_database = SeamAttach;
        api.isc_database_info = SeamInfo;
        api.isc_start_transaction = SeamStart;
        api.isc_dsql_prepare = SeamPrepare;
        api.isc_dsql_fetch = SeamFetch;
        api.isc_commit_transaction = SeamCommit;
        api.isc_rollback_transaction = SeamRollback;
        api.isc_detach_database = SeamDetach;
        db.SetClientLibrary(std::make_shared<fib::ClientLibrary>(api));
    }
    void TearDown() override {
        // Closing may call SeamDetach, which needs seam, so the pointer is cleared afterwards.
        // state is also destroyed before the base fixture's db, so the close cannot be left to the
        // destructor.
        db.Close();
        seam = nullptr;
    }
};

// The open is meant to fail: the recording is made before the server looks at the password. The
// empty role line shows up as the code 60 with length 0.
TEST_F(SeamTest, AttachGetsTheNameAndTheBlockOfTheLines) {
    Prepare(db, kBase, "pw-seen");
    db.DBParams().Add("sql_role_name=");
    EXPECT_THROW(db.Open(), fib::EFIBError);  // not the test password
    EXPECT_EQ(state.attachCalls, 1);
    EXPECT_EQ(state.attachName, kBase);
    EXPECT_EQ(state.attachBlock, Cat(Cat(Cat(Bytes({1, 28, 6}, "SYSDBA"), Bytes({29, 7}, "pw-seen")),
                                         Bytes({48, 7}, "WIN1251")),
                                     Bytes({60, 0})));
}

// One character above the limit of 255, so the block cannot be built and the client must not be
// called at all.
TEST_F(SeamTest, OverlongItemRaisesBeforeAnyAttach) {
    Prepare(db, kBase, std::string(256, 'p'));
    EXPECT_THROW(db.Open(), fib::EFIBError);
    EXPECT_EQ(state.attachCalls, 0);
    EXPECT_FALSE(db.Connected());
}

// A request after the attach that fails: the open raises, the attachment
// stays and counts as connected, no alias is written, and Close detaches it.
TEST_F(SeamTest, FailureAfterTheAttachKeepsTheAttachment) {
    Observer observer(kBase);
    // These are the requests of an open that follow the attach, each made to fail in a round of
    // its own.
    for (const char* step : {"dialect", "start", "prepare", "fetch", "commit", "version"}) {
        SCOPED_TRACE(step);
        fib::MemoryAliasStore fresh;
        db.SetAliasStore(&fresh);
        state.failing = step;
        // The counters belong to the fixture, so they are reset for each round.
        state.transactionsStarted = state.transactionsEnded = 0;
        Prepare(db, kBase, TestPassword());
        EXPECT_THROW(db.Open(), fib::EFIBError);
        EXPECT_TRUE(db.Connected());
        // Also holds when no transaction was begun; for "prepare", "fetch" and "commit" it shows
        // that the failed transaction was rolled back.
        EXPECT_EQ(state.transactionsStarted, state.transactionsEnded) << "a transaction left open";
        fib::AliasRecord record;
        EXPECT_FALSE(fresh.Read("SYSDBA", record));
        EXPECT_EQ(observer.OurAttachments(), 1);
        db.Close();
        EXPECT_FALSE(db.Connected());
        EXPECT_EQ(observer.OurAttachments(), 0);
    }
}

// Uses a server of its own that can be killed while the component is attached. Close must still
// try one detach, raise nothing and leave the component unattached.
TEST_F(SeamTest, CloseAfterTheServerStoppedRaisesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "starting a server as the firebird user needs root";
    SecondServer server;
    ASSERT_TRUE(server.Up()) << "the second server did not start";
    std::string file = server.Folder() + "/gone.gdb";
    CreateDatabase(server.Host(), file, 3);
    Prepare(db, server.Host() + ":" + file, TestPassword());
    // This server finds no character-set library of its own; the built-in set serves.
    db.DBParams().Clear();
    db.DBParams().Add("user_name=SYSDBA");
    db.DBParams().Add("password=" + TestPassword());
    db.DBParams().Add("lc_ctype=UTF8");
    db.Open();
    ASSERT_TRUE(db.Connected());
    server.Stop();
    EXPECT_NO_THROW(db.Close());
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(state.detachCalls, 1);
    // Nothing held: the next open tries afresh, and fails as the server is gone.
    EXPECT_THROW(db.Open(), fib::EFIBError);
    EXPECT_FALSE(db.Connected());
}

// The client reports a lost server on detach as success; should it report an
// error, the attachment is forgotten all the same and nothing is raised.
TEST_F(SeamTest, DetachErrorIsSwallowedAndTheAttachmentDropped) {
    Observer observer(kBase);
    Prepare(db, kBase, TestPassword());
    db.Open();
    // Set after the open, so that just the detach in Close is affected.
    state.failing = "detach";
    EXPECT_NO_THROW(db.Close());
    EXPECT_FALSE(db.Connected());
    EXPECT_EQ(state.detachCalls, 1);
    db.Close();
    EXPECT_EQ(state.detachCalls, 1) << "a dropped attachment is not detached twice";
    ISC_STATUS_ARRAY st = {};
    // The server still holds this attachment, since the refused call did not reach it. Without the
    // real detach the count below would be 1.
    state.real.isc_detach_database(st, &state.refusedDetach);  // tidy up for the counts of later tests
    EXPECT_EQ(observer.OurAttachments(), 0);
}

// Holds no alias and refuses to store one, which makes an open fail after the server has accepted
// the attachment.
class FailingStore : public fib::AliasStore {
public:
    bool Read(const std::string&, fib::AliasRecord&) override { return false; }
    void Write(const std::string&, const fib::AliasRecord&) override { throw fib::EFIBError("registry refused"); }
};

// The store's exception leaves Open, but the attachment is already made and stays until Close, as
// with the failed requests above.
TEST_F(ConnectionTest, AliasThatCannotBeWrittenKeepsTheAttachment) {
    FailingStore store;
    db.SetAliasStore(&store);
    Prepare(db, kBase, TestPassword());
    EXPECT_THROW(db.Open(), fib::EFIBError);
    EXPECT_TRUE(db.Connected());
    db.Close();
}

// Covers both conditions apart: first the switch is off with a name set, then it is on again with
// an empty name, so the second round fails to write because of the name alone.
TEST_F(ConnectionTest, NoAliasWrittenWhenSwitchedOffOrUnnamed) {
    Prepare(db, kBase, TestPassword());
    db.SetSaveAliasParamsAfterConnect(false);
    db.Open();
    db.Close();
    fib::AliasRecord record;
    EXPECT_FALSE(aliases.Read("SYSDBA", record));
    db.SetSaveAliasParamsAfterConnect(true);
    db.SetAliasName("");
    db.Open();
    db.Close();
    EXPECT_FALSE(aliases.Read("", record));
}

}  // namespace
