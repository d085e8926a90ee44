// The Firebird client library, loaded at run time, and the entry points
// that the connection calls. Uses the client's own header for the types and
// calling conventions (stdcall on Windows).
#pragma once

#include <ibase.h>

#include <memory>
#include <string>

namespace fib {

#define FIB_ENTRY_POINTS(X)         \
    X(isc_attach_database)          \
    X(isc_detach_database)          \
    X(isc_database_info)            \
    X(isc_start_transaction)        \
    X(isc_commit_transaction)       \
    X(isc_rollback_transaction)     \
    X(isc_dsql_allocate_statement)  \
    X(isc_dsql_prepare)             \
    X(isc_dsql_execute)             \
    X(isc_dsql_fetch)               \
    X(isc_dsql_free_statement)      \
    X(fb_interpret)

struct ClientEntryPoints {
#define FIB_MEMBER(name) decltype(&::name) name = nullptr;
    FIB_ENTRY_POINTS(FIB_MEMBER)
#undef FIB_MEMBER
};

class ClientLibrary {
public:
    // Entry points given by the caller (tests); nothing is loaded.
    explicit ClientLibrary(const ClientEntryPoints& api) : api(api) {}

    // The library of that file name, loaded through the system's ordinary
    // search and kept loaded for the rest of the process. Raises EFIBError
    // when it cannot be loaded or lacks an entry point; then nothing is kept
    // and the next call tries again.
    static std::shared_ptr<ClientLibrary> Load(const std::string& fileName);

    const ClientEntryPoints api;
};

}  // namespace fib
