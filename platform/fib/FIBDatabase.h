// The database connection component over the Firebird client's C API.
// Portable: the client library is loaded at run time, and nothing of the
// client's header or of Windows shows here.
#pragma once

#include <memory>
#include <string>

#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

namespace fib {

// Raised by the data-access components; the client's status, when there is
// one, is kept beside the text.
class EFIBError : public vcl::Exception {
public:
    explicit EFIBError(const std::string& message, long errorCode = 0)
        : vcl::Exception(message), errorCode_(errorCode) {}
    const char* ClassName() const override { return "EFIBError"; }
    // The client's first error code (isc_...), 0 when the client was not asked.
    long ErrorCode() const { return errorCode_; }

private:
    long errorCode_;
};

class AliasStore;
class ClientLibrary;
class TpFIBTransaction;

class TpFIBDatabase : public vcl::TComponent {
public:
    explicit TpFIBDatabase(vcl::TComponent* owner);
    ~TpFIBDatabase() override;
    const char* ClassName() const override { return "TpFIBDatabase"; }

    bool SetProperty(const std::string& name, const vcl::TDfmValue& value) override;
    // Adds the password line from the setting when the description has
    // none, then reads the alias record.
    void Loaded() override;
    static void SetPasswordSetting(std::string (*setting)());

    // The connection string (ANSI). Refused, by raising, while attached.
    const std::string& DBName() const { return dbName_; }
    void SetDBName(const std::string& name);
    // "name=value" lines; a change is refused, by raising, while attached.
    vcl::TStringList& DBParams() { return *dbParams_; }
    const vcl::TStringList& DBParams() const { return *dbParams_; }

    // Loads the client library when none is loaded yet, attaches, then asks
    // the server for the dialect, its time and its version and writes the
    // alias record. Raises on any failure; a failure after the attach leaves
    // the attachment in place.
    void Open();
    // Detaches, or drops the attachment when the server no longer answers.
    // Never raises.
    void Close();
    // True while an attachment is held; asks nothing of the server.
    bool Connected() const;

    int SQLDialect() const { return sqlDialect_; }
    void SetSQLDialect(int dialect) { sqlDialect_ = dialect; }
    const std::string& LibraryName() const { return libraryName_; }
    void SetLibraryName(const std::string& name) { libraryName_ = name; }
    const std::string& AliasName() const { return aliasName_; }
    void SetAliasName(const std::string& name) { aliasName_ = name; }
    bool SaveAliasParamsAfterConnect() const { return saveAliasParams_; }
    void SetSaveAliasParamsAfterConnect(bool on) { saveAliasParams_ = on; }
    bool UseLoginPrompt() const { return useLoginPrompt_; }
    int Timeout() const { return timeout_; }
    bool UpperOldNames() const { return upperOldNames_; }
    int WaitForRestoreConnect() const { return waitForRestoreConnect_; }
    TpFIBTransaction* DefaultTransaction() const { return defaultTransaction_; }
    TpFIBTransaction* DefaultUpdateTransaction() const { return defaultUpdateTransaction_; }

    // Reads the alias record named AliasName, when there is one, into the
    // name, the user, character-set and role lines and the dialect.
    void ReadAlias();
    // Where the alias record is kept; the registry on Windows. Not owned.
    void SetAliasStore(AliasStore* store) { aliasStore_ = store; }

    // What the open learnt from the server.
    const std::string& ServerVersion() const { return serverVersion_; }
    // The server's clock at the open, seconds since 1970-01-01 (its own zone).
    double ServerTimeAtOpen() const { return serverTime_; }

    // For tests: the entry points to use instead of the loaded library's.
    void SetClientLibrary(std::shared_ptr<ClientLibrary> client);

private:
    class Params;
    struct Handle;

    std::string dbName_;
    std::unique_ptr<vcl::TStringList> dbParams_;  // a Params
    int sqlDialect_ = 3;
    int timeout_ = 0;
    bool upperOldNames_ = false;
    std::string aliasName_;
    int waitForRestoreConnect_ = 0;
    std::string libraryName_;
    bool useLoginPrompt_ = false;
    bool saveAliasParams_ = true;
    std::string defaultTransactionName_, defaultUpdateTransactionName_;
    TpFIBTransaction* defaultTransaction_ = nullptr;
    TpFIBTransaction* defaultUpdateTransaction_ = nullptr;

    AliasStore* aliasStore_;
    std::shared_ptr<ClientLibrary> client_;
    std::unique_ptr<Handle> handle_;
    std::string serverVersion_;
    double serverTime_ = 0;

    void RefuseWhileAttached(const char* what) const;
    void AfterAttach();
    void ReadDialect();
    void ReadServerTime();
    void ReadServerVersion();
};

}  // namespace fib
