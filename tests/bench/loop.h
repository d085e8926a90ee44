// The baselines' message loop: a dialog's keys, then the window procedures,
// until the quit message.
#pragma once

#include <windows.h>

inline int RunDialogLoop(HWND window) {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
