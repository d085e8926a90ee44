// A tiny window that the driver's own cases run against: a caption, an
// edit box, a button that opens a system box, one that closes the window,
// and a mode that never ends. It proves the driver, not the tool.
#include <windows.h>

#include <cstring>
#include <string>

namespace {

constexpr int kEdit = 101;
constexpr int kBox = 108;
constexpr int kClose = 109;

bool g_hang = false;

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(w) == kClose) DestroyWindow(hwnd);
        if (LOWORD(w) == kBox) MessageBoxW(hwnd, L"Текст\rвторой", L"Probe", MB_OK | MB_ICONSTOP);
        return 0;
    case WM_CLOSE:
        if (g_hang) return 0;
        break;
    case WM_DESTROY:
        PostQuitMessage(7);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR cmd, int show) {
    g_hang = std::strstr(cmd, "--hang") != nullptr;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = inst;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"E2eProbe";
    RegisterClassW(&wc);
    HWND main = CreateWindowExW(WS_EX_DLGMODALFRAME, L"E2eProbe", L"Настройка",
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 100, 100, 306, 211,
                                nullptr, nullptr, inst, nullptr);
    // The edit's text comes from a resource, so the driver can prove that it
    // rewrites resources.
    std::string text;
    if (HRSRC r = FindResourceA(inst, "PROBE_TEXT", MAKEINTRESOURCEA(10)))
        text.assign(static_cast<const char*>(LockResource(LoadResource(inst, r))), SizeofResource(inst, r));
    HWND edit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", text.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, 8,
                                47, 153, 21, main, reinterpret_cast<HMENU>(kEdit), inst, nullptr);
    CreateWindowExW(0, L"BUTTON", L"Box", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 8, 80, 75, 25, main,
                    reinterpret_cast<HMENU>(kBox), inst, nullptr);
    CreateWindowExW(0, L"BUTTON", L"&Close", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 216, 80, 75, 25, main,
                    reinterpret_cast<HMENU>(kClose), inst, nullptr);
    ShowWindow(main, show);
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(main, &m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return static_cast<int>(m.wParam);
}
