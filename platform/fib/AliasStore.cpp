/*
 * Keeps alias records in a map held in memory or, on Windows, under the current user's registry
 * with one key per alias and one string value per field. DefaultAliasStore chooses between the two
 * at compile time and hands out one instance for the whole process. Read reports a missing record
 * by returning false, while a failed registry write raises EFIBError.
 */
#include "fib/AliasStore.h"

#ifdef _WIN32
#include <windows.h>

#include "fib/FIBDatabase.h"
#include "win/UniqueHandle.h"
#endif

namespace fib {

bool MemoryAliasStore::Read(const std::string& alias, AliasRecord& record) {
    // A miss leaves the caller's record untouched, because the copy is made only after the lookup
    // succeeds.
    auto it = records_.find(alias);
    if (it == records_.end()) return false;
    record = it->second;
    return true;
}

void MemoryAliasStore::Write(const std::string& alias, const AliasRecord& record) {
    // Inserts a new alias or replaces the whole record of an existing one; fields are not merged.
    records_[alias] = record;
}

#ifdef _WIN32
namespace {

// Ends in a backslash because the alias is appended directly: "Sales" gives the key
// Software\FIBC_Software\Aliases\Sales.
const char kAliasesKey[] = "Software\\FIBC_Software\\Aliases\\";

BOOL CloseKey(HKEY key) { return RegCloseKey(key) == ERROR_SUCCESS; }
// Closed on every path.
using KeyHandle = win::UniqueHandle<HKEY, CloseKey>;

class RegistryAliasStore : public AliasStore {
public:
    bool Read(const std::string& alias, AliasRecord& record) override {
        HKEY opened;
        // Any failure to open the key, not only its absence, counts as no record.
        if (RegOpenKeyExA(HKEY_CURRENT_USER, (kAliasesKey + alias).c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
            return false;
        KeyHandle key(opened);
        // Filled from empty, so a value missing in the registry comes out as an empty text instead
        // of keeping what the caller's record held.
        AliasRecord r;
        ReadValue(key.Get(), "Database Name", r.databaseName);
        ReadValue(key.Get(), "user_name", r.userName);
        ReadValue(key.Get(), "lc_ctype", r.lcCtype);
        ReadValue(key.Get(), "sql_role_name", r.roleName);
        ReadValue(key.Get(), "SQL_DIALECT", r.sqlDialect);
        record = r;
        return true;
    }

    void Write(const std::string& alias, const AliasRecord& r) override {
        HKEY created;
        // Creates Software, FIBC_Software, Aliases and the alias key as needed.
        LONG rc = RegCreateKeyExA(HKEY_CURRENT_USER, (kAliasesKey + alias).c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &created, nullptr);
        if (rc != ERROR_SUCCESS) Fail(rc);
        KeyHandle key(created);
        const std::pair<const char*, const std::string*> values[] = {
            {"Database Name", &r.databaseName}, {"user_name", &r.userName}, {"lc_ctype", &r.lcCtype},
            {"sql_role_name", &r.roleName},     {"SQL_DIALECT", &r.sqlDialect}};
        for (const auto& [name, text] : values) {
            // The size of a REG_SZ value includes its terminating zero, hence "abc" is written as
            // 4 bytes.
            rc = RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                                DWORD(text->size() + 1));
            // Stops at the first failure; values set earlier in the loop stay in the key.
            if (rc != ERROR_SUCCESS) Fail(rc);
        }
    }

private:
    static void ReadValue(HKEY key, const char* name, std::string& out) {
        DWORD type = 0, size = 0;
        // With no buffer this call only asks for type and size. A missing value or one of another
        // type leaves out unchanged.
        if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
            return;
        std::string buf(size, '\0');
        if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf.data()), &size) !=
            ERROR_SUCCESS)
            return;
        // The stored size may count terminating zeros: "abc" read as 4 bytes is cut back to 3
        // characters.
        buf.resize(size);
        while (!buf.empty() && buf.back() == '\0') buf.pop_back();
        out = buf;
    }

    // Registry functions return their error code directly, so rc is turned into text without
    // asking GetLastError.
    [[noreturn]] static void Fail(LONG rc) {
        throw EFIBError("The alias record cannot be written: " + vcl::SysErrorMessage(DWORD(rc)));
    }
};

}  // namespace

AliasStore& DefaultAliasStore() {
    static RegistryAliasStore store;
    return store;
}
#else
AliasStore& DefaultAliasStore() {
    static MemoryAliasStore store;
    return store;
}
#endif

}  // namespace fib
