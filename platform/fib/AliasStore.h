// Where the connection keeps its alias record: on Windows the current
// user's registry, elsewhere a store in memory.
#pragma once

#include <map>
#include <string>

namespace fib {

// The values of one alias, as ANSI texts; never the password.
struct AliasRecord {
    std::string databaseName;  // "Database Name"
    std::string userName;      // "user_name"
    std::string lcCtype;       // "lc_ctype"
    std::string roleName;      // "sql_role_name"
    std::string sqlDialect;    // "SQL_DIALECT", decimal digits
    bool operator==(const AliasRecord&) const = default;
};

class AliasStore {
public:
    virtual ~AliasStore() = default;
    // False when there is no record of that name.
    virtual bool Read(const std::string& alias, AliasRecord& record) = 0;
    // Raises when the record cannot be written.
    virtual void Write(const std::string& alias, const AliasRecord& record) = 0;
};

// Records kept for the life of the process.
class MemoryAliasStore : public AliasStore {
public:
    bool Read(const std::string& alias, AliasRecord& record) override;
    void Write(const std::string& alias, const AliasRecord& record) override;

private:
    std::map<std::string, AliasRecord> records_;
};

// The store a new connection uses: on Windows
// HKEY_CURRENT_USER\Software\FIBC_Software\Aliases\<alias>.
AliasStore& DefaultAliasStore();

}  // namespace fib
