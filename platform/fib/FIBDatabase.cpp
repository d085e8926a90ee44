/*
 * Attaches a form's connection component to a Firebird server. SetProperty collects the settings,
 * then Loaded links the transactions, supplies a missing password and lets a stored alias record
 * override the form's values. Open attaches with a parameter block built from the DBParams lines,
 * then asks the server for its dialect, clock and version and, if so configured, saves the alias
 * record. All of these share handle_, whose presence means attached: while it exists, changes to
 * the database name and the parameter lines are refused. Errors from the client are raised as
 * EFIBError.
 */
#include "fib/FIBDatabase.h"

#include <climits>
#include <cstdlib>

#include "fib/AliasStore.h"
#include "fib/ClientLibrary.h"
#include "fib/ParamBlock.h"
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

// The match is case-sensitive and needs "=" right after the name, so "user_name2=x" is not taken
// for "user_name". The size test comes first to keep the index of "=" in range.
bool HasName(const std::string& line, const std::string& name) {
    return line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == '=';
}

// The text after the first "=" of the line named name; empty when none.
std::string ValueOf(const vcl::TStrings& lines, const std::string& name) {
    for (int i = 0; i < lines.Count(); ++i) {
        std::string line = lines.Get(i);
        // Cuts after the first "=" only: for "password", the line "password=a=b" gives "a=b".
        if (HasName(line, name)) return line.substr(name.size() + 1);
    }
    return {};
}

// Sets the line named name in place, appends it when missing, removes it
// when the value is empty.
void SetValue(vcl::TStrings& lines, const std::string& name, const std::string& value) {
    // The new list is built aside and then swapped in. Duplicates collapse into the first one's
    // place: setting user_name to C in "user_name=A", "lc_ctype=X", "user_name=B" leaves
    // "user_name=C", "lc_ctype=X".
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
    // Clear comes before any Add, so on an attached connection the refusal is raised while the old
    // lines are still whole.
    lines.Clear();
    for (const std::string& line : kept) lines.Add(line);
}

// One setting shared by all connections; null until SetPasswordSetting is called.
std::string (*passwordSetting)() = nullptr;

}  // namespace

// Must be called before a connection's Loaded, which is where the setting is consulted.
void TpFIBDatabase::SetPasswordSetting(std::string (*setting)()) { passwordSetting = setting; }

// The parameter lines, which refuse a change while the connection is attached.
class TpFIBDatabase::Params : public vcl::TStringList {
public:
    // Only stores the reference, because the connection is still being constructed when it creates
    // this list.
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

// Allocated only after a successful attach, so a null pointer to it is the detached state and no
// separate flag is needed.
struct TpFIBDatabase::Handle {
    isc_db_handle db = 0;
};

namespace {

// A leading 1 introduces an error code in the status vector and a zero code means success. A
// vector that starts 1, 0 and goes on with warnings is thus not a failure.
bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

// The client's text for a failed call.
[[noreturn]] void Raise(const ClientEntryPoints& api, const ISC_STATUS* status) {
    std::string text;
    const ISC_STATUS* p = status;
    char line[512];
    // Each call writes one message and moves p on through the vector; zero means there are no
    // more. The messages are joined with line breaks.
    while (api.fb_interpret(line, sizeof line, &p) > 0) {
        text += text.empty() ? "" : "\n";
        text += line;
    }
#ifdef _WIN32
    text = vcl::AnsiToUtf8(text);
#endif
    throw EFIBError(text, long(status[1]));
}

// A little-endian number of an information reply.
long InfoNumber(const char* p, int length) {
    unsigned long value = 0;
    // Runs from the last byte to the first, since the last is the most significant: the bytes 01
    // 02 give 2 * 256 + 1 = 513.
    for (int i = length - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(p[i]);
    return long(value);
}

// Walks the items of an isc_database_info reply; returns the data of the
// item tag, or nullptr (length unchanged) when the reply lacks it.
const char* FindInfo(const char* reply, size_t size, char tag, int& length) {
    const char* p = reply;
    const char* end = reply + size;
    // An item is a tag byte, a two-byte length and the data, so three bytes must remain before its
    // head can be read.
    while (p + 3 <= end && *p != isc_info_end && *p != isc_info_truncated) {
        char item = *p;
        int len = int(InfoNumber(p + 1, 2));
        // An item whose stated length runs past the buffer ends the search, which keeps callers
        // from reading beyond the reply.
        if (p + 3 + len > end) break;
        if (item == tag) {
            length = len;
            return p + 3;
        }
        // Steps over head and data: an item with one data byte takes 4 bytes.
        p += 3 + len;
    }
    return nullptr;
}

// rdb$database holds exactly one row, so a single fetch gives the answer.
const char kServerTimeSql[] = "select current_timestamp from rdb$database";

// Days from 1858-11-17, the client's day zero, to 1970-01-01.
constexpr long kUnixEpochDay = 40587;

}  // namespace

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

// Close lets no exception out, which a destructor must not do either.
TpFIBDatabase::~TpFIBDatabase() { Close(); }

bool TpFIBDatabase::SetProperty(const std::string& name, const vcl::TDfmValue& v) {
    std::string text;
    if (name == "DBName") {
        if (!dfm::Text(v, text)) return false;
        SetDBName(DfmToAnsi(text));
        return true;
    }
    if (name == "DBParams.Strings" || name == "DBParams") {
        // Tested before Clear, so a value of the wrong kind does not wipe the existing lines.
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
    // The form description holds no password: the program's setting supplies it.
    if (passwordSetting) {
        bool hasPassword = false;
        // A "password=" line counts even with nothing after it, so the setting never overrides a
        // password line already present.
        for (int i = 0; i < dbParams_->Count(); ++i) hasPassword = hasPassword || HasName(dbParams_->Get(i), "password");
        if (!hasPassword) dbParams_->Add("password=" + passwordSetting());
    }
    // Comes last so that the alias record wins over what the form description set.
    ReadAlias();
}

void TpFIBDatabase::ReadAlias() {
    if (aliasName_.empty() || !aliasStore_) return;
    AliasRecord r;
    if (!aliasStore_->Read(aliasName_, r)) return;
    SetDBName(r.databaseName);
    // An empty field of the record removes the line rather than leaving the form's value.
    SetValue(*dbParams_, "user_name", r.userName);
    SetValue(*dbParams_, "lc_ctype", r.lcCtype);
    SetValue(*dbParams_, "sql_role_name", r.roleName);
    if (!r.sqlDialect.empty()) {
        char* end = nullptr;
        long dialect = std::strtol(r.sqlDialect.c_str(), &end, 10);
        // Accepts the text only if all of it is a number from 1 to 3: "3" is taken, while "3x" or
        // "7" leaves the dialect as it was.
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

// A library given here is used by Open as it is; with a null pointer Open loads one by
// libraryName_.
void TpFIBDatabase::SetClientLibrary(std::shared_ptr<ClientLibrary> client) { client_ = std::move(client); }

void TpFIBDatabase::Open() {
    if (Connected()) return;
    // A library that fails to load is not kept, so the next open tries again.
    if (!client_) client_ = ClientLibrary::Load(libraryName_);
    const ClientEntryPoints& api = client_->api;

    // The client takes both lengths as short, so longer texts are rejected before the casts below
    // could cut them.
    if (dbName_.size() > size_t(SHRT_MAX)) throw EFIBError("The database name is too long");
    const std::vector<char> dpb = BuildParamBlock(*dbParams_);
    if (dpb.size() > size_t(SHRT_MAX)) throw EFIBError("The connection parameters are too long");

    ISC_STATUS_ARRAY status = {};
    isc_db_handle db = 0;
    api.isc_attach_database(status, short(dbName_.size()), dbName_.c_str(), &db, short(dpb.size()), dpb.data());
    if (Failed(status)) Raise(api, status);
    // Created only after the attach succeeded, yet before AfterAttach, whose requests pass this
    // handle to the client.
    handle_ = std::make_unique<Handle>();
    handle_->db = db;
    AfterAttach();
}

// The requests after the attach; a failure raises with the attachment kept.
void TpFIBDatabase::AfterAttach() {
    ReadDialect();
    ReadServerTime();
    ReadServerVersion();
    if (!aliasName_.empty() && saveAliasParams_ && aliasStore_) {
        // Written after ReadDialect, so the record holds the dialect in effect and not the one
        // first asked for.
        AliasRecord r{dbName_, ValueOf(*dbParams_, "user_name"), ValueOf(*dbParams_, "lc_ctype"),
                      ValueOf(*dbParams_, "sql_role_name"), std::to_string(sqlDialect_)};
        aliasStore_->Write(aliasName_, r);
    }
}

// The database's dialect: a client dialect above it is lowered.
void TpFIBDatabase::ReadDialect() {
    const ClientEntryPoints& api = client_->api;
    ISC_STATUS_ARRAY status = {};
    const char items[] = {isc_info_db_sql_dialect, isc_info_end};
    char reply[32] = {};
    api.isc_database_info(status, &handle_->db, short(sizeof items), items, short(sizeof reply), reply);
    if (Failed(status)) Raise(api, status);
    int length = 0;
    const char* data = FindInfo(reply, sizeof reply, isc_info_db_sql_dialect, length);
    // At most 4 bytes are accepted, the width of the int the number goes into.
    if (!data || length < 1 || length > 4) throw EFIBError("The server did not give the database's SQL dialect");
    int dialect = int(InfoNumber(data, length));
    // Only ever lowers: setting 3 on a dialect 1 database becomes 1, while setting 1 on a dialect
    // 3 database stays 1.
    if (dialect < sqlDialect_) sqlDialect_ = dialect;
}

// The server's clock, through one short transaction of our own.
void TpFIBDatabase::ReadServerTime() {
    const ClientEntryPoints& api = client_->api;
    ISC_STATUS_ARRAY status = {};
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    // Clean-up calls report here, so they do not overwrite the status that describes the original
    // failure.
    ISC_STATUS_ARRAY ignored;
    // Releases whatever has been obtained so far, the statement before its transaction. Zero
    // handles are skipped, so it fits every point of failure below.
    auto cleanUp = [&] {
        if (stmt) api.isc_dsql_free_statement(ignored, &stmt, DSQL_drop);
        if (tr) api.isc_rollback_transaction(ignored, &tr);
    };
    auto failed = [&](const ISC_STATUS* st) {
        cleanUp();
        Raise(api, st);
    };
    auto unexpected = [&] {
        cleanUp();
        throw EFIBError("The server's time could not be read");
    };
    // Read-only, read committed and without waiting for locks: the transaction only looks at the
    // clock.
    const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                        isc_tpb_nowait};
    api.isc_start_transaction(status, &tr, 1, &handle_->db, int(sizeof tpb), tpb);
    if (Failed(status)) failed(status);
    api.isc_dsql_allocate_statement(status, &handle_->db, &stmt);
    if (Failed(status)) failed(status);

    alignas(XSQLDA) char sqldaBytes[XSQLDA_LENGTH(1)] = {};
    XSQLDA* out = reinterpret_cast<XSQLDA*>(sqldaBytes);
    // The client needs the version and the number of column slots, here one, before it can
    // describe the result.
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    unsigned short dialect = static_cast<unsigned short>(sqlDialect_);
    // Length 0 tells the client that the statement ends at its zero byte.
    api.isc_dsql_prepare(status, &tr, &stmt, 0, kServerTimeSql, dialect, out);
    if (Failed(status)) failed(status);
    // The low bit of sqltype only marks a column that may be null, so it is masked off before the
    // type is compared.
    if (out->sqld != 1 || (out->sqlvar[0].sqltype & ~1) != SQL_TIMESTAMP) unexpected();
    ISC_TIMESTAMP stamp = {};
    ISC_SHORT nullFlag = 0;
    // The fetch writes through these pointers, so both variables have to be in place before it
    // runs.
    out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&stamp);
    out->sqlvar[0].sqlind = &nullFlag;
    api.isc_dsql_execute(status, &tr, &stmt, dialect, nullptr);
    if (Failed(status)) failed(status);
    ISC_STATUS fetched = api.isc_dsql_fetch(status, &stmt, dialect, out);
    if (Failed(status)) failed(status);
    // A fetch that finds no row returns nonzero without being an error, hence the check beyond
    // Failed.
    if (fetched != 0 || nullFlag) unexpected();
    api.isc_dsql_free_statement(status, &stmt, DSQL_drop);
    if (Failed(status)) failed(status);
    // Cleared so that a failing commit rolls back the transaction without dropping the statement a
    // second time.
    stmt = 0;
    api.isc_commit_transaction(status, &tr);
    if (Failed(status)) failed(status);
    // Seconds since 1970-01-01 on the server's own clock, with no time zone applied. Date 40588
    // and time 36000000, in units of 1/10000 second, give 86400 + 3600 = 90000.
    serverTime_ = double(long(stamp.timestamp_date) - kUnixEpochDay) * 86400.0 +
                  double(stamp.timestamp_time) / ISC_TIME_SECONDS_PRECISION;
}

// The server's version: the first counted text of its version reply.
void TpFIBDatabase::ReadServerVersion() {
    const ClientEntryPoints& api = client_->api;
    ISC_STATUS_ARRAY status = {};
    // Two version items are requested; the Firebird one is preferred and the general one serves
    // when the reply lacks it.
    const char items[] = {isc_info_firebird_version, isc_info_version, isc_info_end};
    char reply[512] = {};
    api.isc_database_info(status, &handle_->db, short(sizeof items), items, short(sizeof reply), reply);
    if (Failed(status)) Raise(api, status);
    int length = 0;
    const char* data = FindInfo(reply, sizeof reply, isc_info_firebird_version, length);
    if (!data) data = FindInfo(reply, sizeof reply, isc_info_version, length);
    // A count, then counted texts; the first one names the server.
    if (!data || length < 2 || static_cast<unsigned char>(data[1]) + 2 > length)
        throw EFIBError("The server did not give its version");
    // Byte 0 is the count of texts and byte 1 the length of the first, so the text starts at byte
    // 2. With a length byte of 5 the item needs at least 7 bytes, which the test above ensures.
    serverVersion_.assign(data + 2, static_cast<unsigned char>(data[1]));
}

void TpFIBDatabase::Close() {
    // Makes a repeated Close, or one without an attachment, do nothing.
    if (!handle_) return;
    // A detach that fails (the server has gone) leaves nothing to send the
    // server any more: the attachment is simply forgotten.
    try {
        if (client_) {
            ISC_STATUS_ARRAY status = {};
            client_->api.isc_detach_database(status, &handle_->db);
        }
    } catch (...) {
    }
    // Runs whether or not the detach worked, so the settings can be changed and Open can attach
    // anew.
    handle_.reset();
}

}  // namespace fib
