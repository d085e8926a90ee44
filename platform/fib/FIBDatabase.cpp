#include "fib/FIBDatabase.h"

#include <cstdlib>

#include "fib/AliasStore.h"
#include "fib/DfmProps.h"
#include "fib/FIBComponents.h"

namespace fib {

namespace {

// Form descriptions hold UTF-8; the connection's texts are ANSI.
std::string DfmToAnsi(const std::string& utf8) {
#ifdef _WIN32
    return vcl::WideToAnsi(vcl::Utf8ToWide(utf8));
#else
    return utf8;
#endif
}

bool HasName(const std::string& line, const std::string& name) {
    return line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=';
}

// The text after the first "=" of the line named name; empty when none.
std::string ValueOf(const vcl::TStrings& lines, const std::string& name) {
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line = lines.Get(i);
        if (HasName(line, name)) return line.substr(name.size() + 1);
    }
    return {};
}

// Sets the line named name in place, appends it when missing, removes it
// when the value is empty.
void SetValue(vcl::TStrings& lines, const std::string& name, const std::string& value) {
    std::vector<std::string> kept;
    bool done = false;
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line = lines.Get(i);
        if (HasName(line, name)) {
            if (!done && !value.empty()) kept.push_back(name + "=" + value);
            done = true;
        } else {
            kept.push_back(line);
        }
    }
    if (!done && !value.empty()) kept.push_back(name + "=" + value);
    lines.Clear();
    for (const std::string& line : kept) lines.Add(line);
}

}  // namespace

std::string AdminPassword() {
    const char* value = std::getenv("ISC_PASSWORD");
    return value ? value : "masterkey";
}

// The parameter lines, which refuse a change while the connection is attached.
class TpFIBDatabase::Params : public vcl::TStringList {
public:
    explicit Params(const TpFIBDatabase& db) : db_(db) {}
    void Clear() override {
        db_.RefuseWhileAttached("DBParams");
        vcl::TStringList::Clear();
    }
    void Add(const std::string& s) override {
        db_.RefuseWhileAttached("DBParams");
        vcl::TStringList::Add(s);
    }

private:
    const TpFIBDatabase& db_;
};

struct TpFIBDatabase::Handle {};

TpFIBDatabase::TpFIBDatabase(vcl::TComponent* owner)
    : vcl::TComponent(owner),
      dbParams_(std::make_unique<Params>(*this)),
#ifdef _WIN32
      libraryName_("gds32.dll"),
#else
      libraryName_("libfbclient.so.2"),
#endif
      aliasStore_(&DefaultAliasStore()) {
}

TpFIBDatabase::~TpFIBDatabase() { Close(); }

bool TpFIBDatabase::SetProperty(const std::string& name, const vcl::TDfmValue& v) {
    std::string text;
    if (name == "DBName") {
        if (!dfm::Text(v, text)) return false;
        SetDBName(DfmToAnsi(text));
        return true;
    }
    if (name == "DBParams.Strings" || name == "DBParams") {
        if (v.kind != vcl::TDfmValue::StringList) return false;
        dbParams_->Clear();
        for (const std::string& line : v.items) dbParams_->Add(DfmToAnsi(line));
        return true;
    }
    if (name == "DefaultTransaction") return dfm::Ident(v, defaultTransactionName_);
    if (name == "DefaultUpdateTransaction") return dfm::Ident(v, defaultUpdateTransactionName_);
    if (name == "SQLDialect") return dfm::Int(v, sqlDialect_);
    if (name == "Timeout") return dfm::Int(v, timeout_);
    if (name == "UpperOldNames") return dfm::Bool(v, upperOldNames_);
    if (name == "AliasName") return dfm::Text(v, aliasName_);
    if (name == "WaitForRestoreConnect") return dfm::Int(v, waitForRestoreConnect_);
    if (name == "LibraryName") return dfm::Text(v, libraryName_);
    if (name == "UseLoginPrompt") return dfm::Bool(v, useLoginPrompt_);
    if (name == "SaveAliasParamsAfterConnect") return dfm::Bool(v, saveAliasParams_);
    if (dfm::DesignInfo(name, v)) return true;
    return vcl::TComponent::SetProperty(name, v);
}

void TpFIBDatabase::Loaded() {
    defaultTransaction_ = dfm::Resolve<TpFIBTransaction>(*this, defaultTransactionName_);
    defaultUpdateTransaction_ = dfm::Resolve<TpFIBTransaction>(*this, defaultUpdateTransactionName_);
    // The form description holds no password: the setting supplies it.
    bool hasPassword = false;
    for (int i = 0; i < dbParams_->Count(); ++i) hasPassword = hasPassword || HasName(dbParams_->Get(i), "password");
    if (!hasPassword) dbParams_->Add("password=" + AdminPassword());
    ReadAlias();
}

void TpFIBDatabase::ReadAlias() {
    if (aliasName_.empty() || !aliasStore_) return;
    AliasRecord r;
    if (!aliasStore_->Read(aliasName_, r)) return;
    SetDBName(r.databaseName);
    SetValue(*dbParams_, "user_name", r.userName);
    SetValue(*dbParams_, "lc_ctype", r.lcCtype);
    SetValue(*dbParams_, "sql_role_name", r.roleName);
    if (!r.sqlDialect.empty()) {
        char* end = nullptr;
        long dialect = std::strtol(r.sqlDialect.c_str(), &end, 10);
        if (*end == '\0' && dialect >= 1 && dialect <= 3) sqlDialect_ = int(dialect);
    }
}

void TpFIBDatabase::SetDBName(const std::string& name) {
    RefuseWhileAttached("DBName");
    dbName_ = name;
}

void TpFIBDatabase::RefuseWhileAttached(const char* what) const {
    if (Connected()) throw EFIBError(std::string("Cannot change ") + what + " of an open connection");
}

bool TpFIBDatabase::Connected() const { return handle_ != nullptr; }

void TpFIBDatabase::SetClientLibrary(std::shared_ptr<ClientLibrary> client) { client_ = std::move(client); }

void TpFIBDatabase::Open() { throw EFIBError("The database client is not available"); }

void TpFIBDatabase::Close() { handle_.reset(); }

void TpFIBDatabase::AfterAttach() {}

}  // namespace fib
