/* A Wine builtin gds32: the Windows client's entry points, forwarded to the
 * Linux client library (libfbclient.so.2) in the same 32-bit process.
 *
 * The client's own header is not used: under winegcc it would declare the
 * Linux entry points stdcall. Every type that crosses here is 32 bits wide
 * or a pointer, and the structures passed through (status vectors, XSQLDA,
 * ISC_TIMESTAMP) have the same layout on both sides. Nothing that involves
 * struct tm is forwarded: glibc's is larger than msvcrt's. */
#include <stdarg.h>
#include <stdint.h>
#include <dlfcn.h>

#include <windef.h>
#include <winbase.h>

typedef intptr_t STATUS;
typedef void* HANDLE_;  /* isc_db_handle, isc_tr_handle, isc_stmt_handle */

/* One database of a transaction, as isc_start_multiple takes it. */
struct teb {
    HANDLE_* db;
    int tpb_length;
    const char* tpb;
};

#define ENTRY_POINTS(X)                                                                                  \
    X(isc_attach_database, STATUS, (STATUS*, short, const char*, HANDLE_*, short, const char*))          \
    X(isc_detach_database, STATUS, (STATUS*, HANDLE_*))                                                  \
    X(isc_database_info, STATUS, (STATUS*, HANDLE_*, short, const char*, short, char*))                  \
    X(isc_start_multiple, STATUS, (STATUS*, HANDLE_*, short, void*))                                     \
    X(isc_commit_transaction, STATUS, (STATUS*, HANDLE_*))                                               \
    X(isc_rollback_transaction, STATUS, (STATUS*, HANDLE_*))                                             \
    X(isc_dsql_allocate_statement, STATUS, (STATUS*, HANDLE_*, HANDLE_*))                                \
    X(isc_dsql_prepare, STATUS, (STATUS*, HANDLE_*, HANDLE_*, unsigned short, const char*, unsigned short, \
                                 void*))                                                                 \
    X(isc_dsql_execute, STATUS, (STATUS*, HANDLE_*, HANDLE_*, unsigned short, const void*))              \
    X(isc_dsql_fetch, STATUS, (STATUS*, HANDLE_*, unsigned short, const void*))                          \
    X(isc_dsql_free_statement, STATUS, (STATUS*, HANDLE_*, unsigned short))                              \
    X(fb_interpret, int, (char*, unsigned int, const STATUS**))

/* The Linux functions: cdecl, as the system's compiler made them. */
#define POINTER(name, ret, args) static ret(*p_##name) args;
ENTRY_POINTS(POINTER)

static void* client;

static BOOL bind_client(void) {
    client = dlopen("libfbclient.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!client) return FALSE;
#define BIND(name, ret, args)                  \
    p_##name = (ret(*) args)dlsym(client, #name); \
    if (!p_##name) return FALSE;
    ENTRY_POINTS(BIND)
    return TRUE;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reserved;
    /* No Linux client: the load fails, as a missing gds32.dll would. */
    if (reason == DLL_PROCESS_ATTACH) return bind_client();
    return TRUE;
}

/* Windows callers keep the stack 4-byte aligned; the Linux library may
 * expect 16. */
#define BRIDGE __attribute__((force_align_arg_pointer))

BRIDGE STATUS WINAPI bridge_isc_attach_database(STATUS* st, short len, const char* name, HANDLE_* db, short dpb_len,
                                                const char* dpb) {
    return p_isc_attach_database(st, len, name, db, dpb_len, dpb);
}

BRIDGE STATUS WINAPI bridge_isc_detach_database(STATUS* st, HANDLE_* db) { return p_isc_detach_database(st, db); }

BRIDGE STATUS WINAPI bridge_isc_database_info(STATUS* st, HANDLE_* db, short n, const char* items, short size,
                                              char* out) {
    return p_isc_database_info(st, db, n, items, size, out);
}

BRIDGE STATUS WINAPI bridge_isc_start_multiple(STATUS* st, HANDLE_* tr, short count, void* tebs) {
    return p_isc_start_multiple(st, tr, count, tebs);
}

/* cdecl with variable arguments: count triples of database, TPB length and
 * TPB, passed on as the array that isc_start_multiple takes. */
BRIDGE STATUS __cdecl bridge_isc_start_transaction(STATUS* st, HANDLE_* tr, short count, ...) {
    struct teb tebs[16];
    va_list args;
    int i;
    if (count < 1 || count > 16) {
        st[0] = 1;
        st[1] = 335544344L; /* isc_bad_teb_form */
        st[2] = 0;
        return st[1];
    }
    va_start(args, count);
    for (i = 0; i < count; ++i) {
        tebs[i].db = va_arg(args, HANDLE_*);
        tebs[i].tpb_length = va_arg(args, int);
        tebs[i].tpb = va_arg(args, const char*);
    }
    va_end(args);
    return p_isc_start_multiple(st, tr, count, tebs);
}

BRIDGE STATUS WINAPI bridge_isc_commit_transaction(STATUS* st, HANDLE_* tr) { return p_isc_commit_transaction(st, tr); }

BRIDGE STATUS WINAPI bridge_isc_rollback_transaction(STATUS* st, HANDLE_* tr) {
    return p_isc_rollback_transaction(st, tr);
}

BRIDGE STATUS WINAPI bridge_isc_dsql_allocate_statement(STATUS* st, HANDLE_* db, HANDLE_* stmt) {
    return p_isc_dsql_allocate_statement(st, db, stmt);
}

BRIDGE STATUS WINAPI bridge_isc_dsql_prepare(STATUS* st, HANDLE_* tr, HANDLE_* stmt, unsigned short len,
                                             const char* sql, unsigned short dialect, void* sqlda) {
    return p_isc_dsql_prepare(st, tr, stmt, len, sql, dialect, sqlda);
}

BRIDGE STATUS WINAPI bridge_isc_dsql_execute(STATUS* st, HANDLE_* tr, HANDLE_* stmt, unsigned short dialect,
                                             const void* sqlda) {
    return p_isc_dsql_execute(st, tr, stmt, dialect, sqlda);
}

BRIDGE STATUS WINAPI bridge_isc_dsql_fetch(STATUS* st, HANDLE_* stmt, unsigned short dialect, const void* sqlda) {
    return p_isc_dsql_fetch(st, stmt, dialect, sqlda);
}

BRIDGE STATUS WINAPI bridge_isc_dsql_free_statement(STATUS* st, HANDLE_* stmt, unsigned short option) {
    return p_isc_dsql_free_statement(st, stmt, option);
}

BRIDGE int WINAPI bridge_fb_interpret(char* buffer, unsigned int size, const STATUS** status) {
    return p_fb_interpret(buffer, size, status);
}
