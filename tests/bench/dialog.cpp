// The benchmark's baselines: the smallest Win32 window of the tool's kind
// (one window, four buttons, an edit box). BENCH_DLLS makes it import the
// tool's system libraries as well; BENCH_CONNECT makes its first button run
// a connection the way the tool's connection test does, through gds32.dll,
// and answer with a plain box. Not shipped.
#include <windows.h>

#include "loop.h"
#ifdef BENCH_DLLS
#include "imports.h"
#endif
#ifdef BENCH_CONNECT
#include <ibase.h>
#endif

namespace {

#ifdef BENCH_CONNECT
// Entry points of gds32.dll, looked up at run time so that the window can open without the
// library. decltype takes each signature from ibase.h; the pointers stay null until Connect()
// first runs.
struct Client {
    decltype(&isc_attach_database) attach = nullptr;
    decltype(&isc_detach_database) detach = nullptr;
    decltype(&isc_database_info) info = nullptr;
    decltype(&isc_start_transaction) start = nullptr;
    decltype(&isc_commit_transaction) commit = nullptr;
    decltype(&isc_dsql_allocate_statement) allocate = nullptr;
    decltype(&isc_dsql_prepare) prepare = nullptr;
    decltype(&isc_dsql_execute) execute = nullptr;
    decltype(&isc_dsql_fetch) fetch = nullptr;
    decltype(&isc_dsql_free_statement) free = nullptr;
} client;

template <class F>
void Bind(HMODULE m, F& f, const char* name) {
    // GetProcAddress gives null for a name the library lacks, and f then holds null. The step
    // through void* turns the generic result into the pointer type deduced for F.
    f = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// A status vector reports an error when it opens with 1 and a nonzero code follows; 1 followed by
// 0 means success.
bool Failed(const ISC_STATUS* s) { return s[0] == 1 && s[1] != 0; }

// Attach, the dialect, the server's time through one short transaction,
// the server's version, detach: what the connection test asks of the server.
bool Connect() {
    // A non-null attach marks the lookup as done, so later presses reuse the pointers. The module
    // is never freed, which keeps them valid.
    if (!client.attach) {
        HMODULE m = LoadLibraryA("gds32.dll");
        if (!m) return false;
        Bind(m, client.attach, "isc_attach_database");
        Bind(m, client.detach, "isc_detach_database");
        Bind(m, client.info, "isc_database_info");
        Bind(m, client.start, "isc_start_transaction");
        Bind(m, client.commit, "isc_commit_transaction");
        Bind(m, client.allocate, "isc_dsql_allocate_statement");
        Bind(m, client.prepare, "isc_dsql_prepare");
        Bind(m, client.execute, "isc_dsql_execute");
        Bind(m, client.fetch, "isc_dsql_fetch");
        Bind(m, client.free, "isc_dsql_free_statement");
        if (!client.attach || !client.free) return false;
    }
    char password[64] = "masterkey";
    // With ISC_PASSWORD unset the call leaves the buffer alone, and the initial text stays in use.
    GetEnvironmentVariableA("ISC_PASSWORD", password, sizeof password);
    char dpb[128];
    int n = 0;
    // Writes a tag byte, a length byte and the text without its NUL: "SYSDBA" takes 8 bytes. With
    // a password of 63 characters the whole block is 1 + 8 + 65 + 9 = 83 bytes, within the 128 of
    // dpb.
    auto item = [&](char tag, const char* text) {
        dpb[n++] = tag;
        dpb[n++] = char(lstrlenA(text));
        for (const char* p = text; *p; ++p) dpb[n++] = *p;
    };
    dpb[n++] = isc_dpb_version1;
    item(isc_dpb_user_name, "SYSDBA");
    item(isc_dpb_password, password);
    item(isc_dpb_lc_ctype, "WIN1251");
    const char name[] = "localhost:/BASE.GDB";
    ISC_STATUS_ARRAY st = {};
    isc_db_handle db = 0;
    // The name's length is passed without its closing NUL, 19 here.
    client.attach(st, short(sizeof name - 1), name, &db, short(n), dpb);
    if (Failed(st)) return false;
    // From here on the attachment is open, so a failure is noted in ok and the run goes on to the
    // detach instead of returning early.
    bool ok = true;
    char reply[512];
    const char dialect[] = {isc_info_db_sql_dialect, isc_info_end};
    // The reply's bytes are not read; the status alone counts, here and for the version request
    // below.
    client.info(st, &db, short(sizeof dialect), dialect, short(sizeof reply), reply);
    ok = ok && !Failed(st);
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    // With nowait a lock conflict is reported at once instead of holding up the press.
    const char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                        isc_tpb_nowait};
    client.start(st, &tr, 1, &db, int(sizeof tpb), tpb);
    ok = ok && !Failed(st);
    client.allocate(st, &db, &stmt);
    ok = ok && !Failed(st);
    // Raw storage needs the alignment of XSQLDA because it is used through a cast pointer. It has
    // room for one output column, and sqln tells prepare so.
    alignas(XSQLDA) char sqlda[XSQLDA_LENGTH(1)] = {};
    XSQLDA* out = reinterpret_cast<XSQLDA*>(sqlda);
    out->version = SQLDA_VERSION1;
    out->sqln = 1;
    client.prepare(st, &tr, &stmt, 0, "select current_timestamp from rdb$database", 1, out);
    ok = ok && !Failed(st);
    ISC_TIMESTAMP stamp = {};
    ISC_SHORT nullFlag = 0;
    // Prepare has described the column; fetch writes the value and its null flag through these two
    // pointers, so they must be set before it.
    out->sqlvar[0].sqldata = reinterpret_cast<ISC_SCHAR*>(&stamp);
    out->sqlvar[0].sqlind = &nullFlag;
    client.execute(st, &tr, &stmt, 1, nullptr);
    ok = ok && !Failed(st);
    client.fetch(st, &stmt, 1, out);
    ok = ok && !Failed(st);
    // DSQL_drop releases the statement together with its open cursor, ahead of the commit. This
    // call's status does not enter ok.
    client.free(st, &stmt, DSQL_drop);
    client.commit(st, &tr);
    ok = ok && !Failed(st);
    const char version[] = {isc_info_firebird_version, isc_info_version, isc_info_end};
    client.info(st, &db, short(sizeof version), version, short(sizeof reply), reply);
    ok = ok && !Failed(st);
    client.detach(st, &db);
    return ok;
}
#endif

// WM_CLOSE is left to DefWindowProcW, which destroys the window; WM_DESTROY then posts the quit
// message.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
#ifdef BENCH_CONNECT
    case WM_COMMAND:
        if (LOWORD(wp) == 101 && HIWORD(wp) == BN_CLICKED) {
            // Connect() runs on the window's own thread and the box opens after it returns, so the
            // time from press to box covers the whole connection.
            MessageBoxW(hwnd, Connect() ? L"Соединение удачно прошло" : L"Ошибка подключения", L"Bench", MB_OK);
            return 0;
        }
        break;
#endif
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WndProc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BenchDialog";
    RegisterClassW(&wc);
    // The client area wanted; AdjustWindowRectEx grows it by the caption and frame, so w and h
    // below are outer sizes.
    RECT r{0, 0, 300, 182};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_DLGMODALFRAME);
    int w = r.right - r.left, h = r.bottom - r.top;
    // Created without WS_VISIBLE and shown after its controls exist, so a program waiting for the
    // visible window finds it complete.
    HWND hwnd = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, L"BenchDialog", L"Настройка", style,
                                (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                                w, h, nullptr, nullptr, instance, nullptr);
    const wchar_t* captions[] = {L"Подключ. к БД", L"FB установка", L"Загрузить", L"&Выйти"};
    // The buttons get ids 101 to 104 and tops 10, 40, 70 and 100; WndProc answers 101.
    for (int i = 0; i < 4; ++i)
        CreateWindowExW(0, L"BUTTON", captions[i], WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                        168, 10 + 30 * i, 122, 25, hwnd, reinterpret_cast<HMENU>(INT_PTR(101 + i)), instance,
                        nullptr);
    HWND edit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"localhost", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                8, 47, 153, 21, hwnd, reinterpret_cast<HMENU>(INT_PTR(105)), instance, nullptr);
    ShowWindow(hwnd, show);
    SetFocus(edit);
    return RunDialogLoop(hwnd);
}
