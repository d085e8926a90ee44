// The connection component as the tool runs it under Wine: gds32.dll found
// beside the exe (the client bridge), the real server on 127.0.0.1, and the
// alias record in the prefix's registry.
#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <map>

#include "fib/FIBDatabase.h"

namespace {

const char kBase[] = "localhost:/BASE.GDB";
const char kAliasKey[] = "Software\\FIBC_Software\\Aliases\\SYSDBA";
// The code that the refused-password test expects from EFIBError::ErrorCode().
const long kIscLogin = 335544472L;

std::string TestPassword() {
    const char* p = std::getenv("FB_TEST_PASSWORD");
    return p ? p : "fbs-test-pw";
}

// Clears the parameters first, so the list holds just these three lines whatever the object had
// before. Alias name, dialect and library name are not touched, so a test may set them before or
// after this call.
void Prepare(fib::TpFIBDatabase& db, const std::string& name, const std::string& password) {
    db.SetDBName(name);
    db.DBParams().Clear();
    db.DBParams().Add("user_name=SYSDBA");
    db.DBParams().Add("password=" + password);
    db.DBParams().Add("lc_ctype=WIN1251");
}

// Every value of the alias key, by name.
std::map<std::string, std::string> AliasValues() {
    std::map<std::string, std::string> values;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kAliasKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return values;
    // Stops at the first result other than ERROR_SUCCESS, normally the end of the values. Both
    // lengths are set anew on each pass, because RegEnumValueA takes them as buffer sizes and
    // overwrites them with the lengths found.
    for (DWORD i = 0;; ++i) {
        char name[256];
        BYTE data[1024];
        DWORD nameLen = sizeof name, dataLen = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameLen, nullptr, &type, data, &dataLen) != ERROR_SUCCESS) break;
        EXPECT_EQ(type, DWORD(REG_SZ)) << name;
        // The registry's length counts the closing NUL: "1" is stored as 2 bytes and gives 1
        // character, an empty text as 1 byte gives none. The test for zero keeps a value without
        // data from wrapping round to a huge length.
        values[name] = std::string(reinterpret_cast<char*>(data), dataLen ? dataLen - 1 : 0);
    }
    RegCloseKey(key);
    return values;
}

void DeleteAlias() { RegDeleteKeyA(HKEY_CURRENT_USER, kAliasKey); }

struct BridgeTest : ::testing::Test {
    // The registry outlives a test and the first one leaves its record behind, so each test starts
    // by deleting it. The refused-password test relies on this when it expects no values at all.
    void SetUp() override { DeleteAlias(); }
};

TEST_F(BridgeTest, ConnectsThroughTheBridgeAndRecordsTheAlias) {
    fib::TpFIBDatabase db(nullptr);
    EXPECT_EQ(db.LibraryName(), "gds32.dll");
    db.SetAliasName("SYSDBA");
    db.SetSQLDialect(1);
    Prepare(db, kBase, TestPassword());
    db.Open();
    ASSERT_TRUE(db.Connected());
    EXPECT_NE(db.ServerVersion().find("Firebird"), std::string::npos) << db.ServerVersion();

    // The server's clock crossed the bridge intact: the same machine's time.
    SYSTEMTIME now;
    GetLocalTime(&now);
    FILETIME ft;
    SystemTimeToFileTime(&now, &ft);
    ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
    // A FILETIME counts steps of 100 ns from 1601; dividing by 1e7 gives seconds, and 11644473600
    // is the number of seconds from 1601 to 1970. The input was local time and is not converted to
    // UTC, so the result is wall-clock time, as the server's is expected to be.
    double localSeconds = double(t.QuadPart) / 1e7 - 11644473600.0;
    EXPECT_NEAR(db.ServerTimeAtOpen(), localSeconds, 300.0);

    auto values = AliasValues();
    // The whole map is compared, so an extra value fails as surely as a missing one. The role is
    // expected as an empty value although Prepare gives no role line.
    EXPECT_EQ(values, (std::map<std::string, std::string>{{"Database Name", kBase},
                                                           {"user_name", "SYSDBA"},
                                                           {"lc_ctype", "WIN1251"},
                                                           {"sql_role_name", ""},
                                                           {"SQL_DIALECT", "1"}}));
    for (const auto& [name, data] : values) EXPECT_NE(data, TestPassword()) << name;
    db.Close();
    EXPECT_FALSE(db.Connected());
}

TEST_F(BridgeTest, RefusedPasswordGivesTheClientsText) {
    fib::TpFIBDatabase db(nullptr);
    db.SetAliasName("SYSDBA");
    Prepare(db, kBase, TestPassword() + "-wrong");
    try {
        db.Open();
        ADD_FAILURE() << "opened with a wrong password";
    } catch (const fib::EFIBError& e) {
        EXPECT_EQ(e.ErrorCode(), kIscLogin);
        EXPECT_NE(e.Message().find("password"), std::string::npos) << e.Message();
    }
    EXPECT_FALSE(db.Connected());
    EXPECT_TRUE(AliasValues().empty());
    // Closing a database that never connected must be harmless.
    EXPECT_NO_THROW(db.Close());
}

TEST_F(BridgeTest, LibraryMissingOrWithoutEntryPointsIsNotKept) {
    fib::TpFIBDatabase db(nullptr);
    Prepare(db, kBase, TestPassword());
    // The first name cannot be loaded at all; kernel32.dll loads but has no database client
    // functions. The same object goes through both failures and then connects with gds32.dll,
    // which shows that a failed library does not stick.
    for (const char* name : {"no-such-client.dll", "kernel32.dll"}) {
        SCOPED_TRACE(name);
        db.SetLibraryName(name);
        EXPECT_THROW(db.Open(), fib::EFIBError);
        EXPECT_FALSE(db.Connected());
    }
    db.SetLibraryName("gds32.dll");
    db.Open();
    EXPECT_TRUE(db.Connected());
    db.Close();
}

// The registry refuses a lasting key below a volatile one: the alias record
// cannot be written, so the open raises with its attachment in place.
TEST_F(BridgeTest, AliasThatTheRegistryRefusesKeepsTheAttachment) {
    const char aliases[] = "Software\\FIBC_Software\\Aliases";
    // RegCreateKeyExA opens a key that already exists and ignores the volatile option, so an
    // earlier lasting key has to go first. RegDeleteKeyA refuses a key with subkeys, which is why
    // SetUp's removal of the alias below it matters.
    RegDeleteKeyA(HKEY_CURRENT_USER, aliases);
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, aliases, 0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    fib::TpFIBDatabase db(nullptr);
    db.SetAliasName("SYSDBA");
    Prepare(db, kBase, TestPassword());
    try {
        db.Open();
        ADD_FAILURE() << "the alias record was written below a volatile key";
    } catch (const fib::EFIBError& e) {
        EXPECT_NE(e.Message().find("alias"), std::string::npos) << e.Message();
    }
    EXPECT_TRUE(db.Connected());
    db.Close();
    EXPECT_FALSE(db.Connected());
    // Without this the volatile key would stay and later tests could not write their alias
    // records.
    RegDeleteKeyA(HKEY_CURRENT_USER, aliases);
}

// A record in the registry is read as the form is loaded; the password line
// is left alone.
TEST_F(BridgeTest, AliasReadFromTheRegistryWhenLoaded) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kAliasKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    auto put = [&](const char* name, const std::string& value) {
        // The size includes the closing NUL, which REG_SZ data should carry and which AliasValues
        // also counts on.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), DWORD(value.size() + 1));
    };
    put("Database Name", "srv:/stored.gdb");
    put("user_name", "SYSDBA");
    put("lc_ctype", "WIN1251");
    put("sql_role_name", "");
    put("SQL_DIALECT", "3");
    RegCloseKey(key);

    fib::TpFIBDatabase db(nullptr);
    vcl::TDfmValue alias;
    alias.kind = vcl::TDfmValue::String;
    alias.text = "SYSDBA";
    ASSERT_TRUE(db.SetProperty("AliasName", alias));
    vcl::TDfmValue params;
    params.kind = vcl::TDfmValue::StringList;
    // User and character set differ from the registry's on purpose, so the check below shows which
    // source won. The lines keep their order, and the empty role in the registry adds no line.
    params.items = {"user_name=OTHER", "password=pw", "lc_ctype=UTF8"};
    ASSERT_TRUE(db.SetProperty("DBParams.Strings", params));
    db.Loaded();
    EXPECT_EQ(db.DBName(), "srv:/stored.gdb");
    EXPECT_EQ(db.SQLDialect(), 3);
    EXPECT_EQ(db.DBParams().Lines(),
              (std::vector<std::string>{"user_name=SYSDBA", "password=pw", "lc_ctype=WIN1251"}));
    DeleteAlias();
}

}  // namespace
