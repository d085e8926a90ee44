// The benchmark's baseline of the tool's own window, in plain Win32: the
// same windows (an application window that owns the form, the form, a
// group box, a panel, two edit boxes, a memo, seven buttons), the same
// sizes, the regular and the bold font, the tool's system libraries. What
// the tool costs beyond it is its toolkit's own. Not shipped.
#include <windows.h>

#include "imports.h"
#include "loop.h"

namespace {

struct Child {
    const wchar_t* cls;
    const wchar_t* text;
    DWORD style;
    DWORD exStyle;
    int parent;  // 0 the form, 1 the group box, 2 the panel
    bool bold;
    int left, top, width, height;
};

const DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kEdit = WS_TABSTOP | ES_AUTOHSCROLL;

// In the order the tool makes them.
const Child kChildren[] = {
    {L"BUTTON", L"Настройки", BS_GROUPBOX | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, false, 0, 0, 300, 141},
    {L"EDIT", L"localhost", kEdit, WS_EX_CLIENTEDGE, 1, false, 8, 47, 153, 21},
    {L"EDIT", L"BASE.GDB", kEdit, WS_EX_CLIENTEDGE, 1, false, 8, 73, 153, 21},
    {L"BUTTON", L"Подключ. к БД", kButton, 0, 1, true, 168, 72, 122, 25},
    {L"BUTTON", L"FB установка", kButton, 0, 1, true, 17, 19, 110, 25},
    {L"EDIT", L"\r\n", WS_TABSTOP | WS_BORDER | ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY, 0, 1, false,
     8, 98, 281, 35},
    {L"BUTTON", L"Проверить службу FB", kButton, 0, 1, true, 134, 19, 156, 25},
    {L"BUTTON", L"Службы", kButton, 0, 1, true, 169, 47, 121, 25},
    {L"BenchPanel", L"", WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, false, 0, 141, 300, 41},
    {L"BUTTON", L"Загрузить", kButton, 0, 2, false, 8, 8, 81, 25},
    {L"BUTTON", L"&Выйти", kButton, 0, 2, false, 216, 8, 75, 25},
    {L"BUTTON", L"Сохранить", kButton, 0, 2, false, 96, 8, 89, 25},
};

LRESULT CALLBACK FormProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The system's group box paints its frame only; as a parent it needs its
// background too.
WNDPROC groupProc = nullptr;
LRESULT CALLBACK GroupProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(hwnd, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return CallWindowProcW(groupProc, hwnd, msg, wp, lp);
}

void Register(HINSTANCE instance, const wchar_t* name, WNDPROC proc) {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

HFONT Font(bool bold) {
    return CreateFontW(-11, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       L"MS Sans Serif");
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    Register(instance, L"BenchApp", DefWindowProcW);
    Register(instance, L"BenchForm", FormProc);
    Register(instance, L"BenchPanel", DefWindowProcW);
    // A window of no size for the taskbar entry, the owner of the form.
    HWND app = CreateWindowExW(0, L"BenchApp", L"Bench_window",
                               WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                               GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                               nullptr, nullptr, instance, nullptr);
    RECT r{0, 0, 300, 182};
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    DWORD exStyle = WS_EX_CONTROLPARENT | WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
    AdjustWindowRectEx(&r, style, FALSE, exStyle);
    int w = r.right - r.left, h = r.bottom - r.top;
    HWND form = CreateWindowExW(exStyle, L"BenchForm", L"Настройка", style,
                                (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2,
                                w, h, app, nullptr, instance, nullptr);
    HFONT regular = Font(false), bold = Font(true);
    HWND parents[3] = {form, nullptr, nullptr}, first = nullptr;
    int id = 100;
    for (const Child& c : kChildren) {
        HWND hwnd = CreateWindowExW(c.exStyle, c.cls, c.text, WS_CHILD | WS_VISIBLE | c.style, c.left, c.top,
                                    c.width, c.height, parents[c.parent],
                                    reinterpret_cast<HMENU>(INT_PTR(++id)), instance, nullptr);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(c.bold ? bold : regular), FALSE);
        if (!parents[1]) {
            parents[1] = hwnd;
            groupProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&GroupProc)));
        }
        else if (!parents[2] && c.parent == 0) parents[2] = hwnd;
        if (!first && (c.style & WS_TABSTOP)) first = hwnd;
    }
    ShowWindow(app, SW_SHOWNA);
    ShowWindow(form, show);
    SetForegroundWindow(form);
    SetFocus(first);
    SendMessageW(first, EM_SETSEL, 0, -1);
    return RunDialogLoop(form);
}
