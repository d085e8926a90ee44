// The tool's system libraries, referenced so that the loader maps them, but
// never called: a baseline then pays the same library start-up as the tool.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

[[gnu::used]] inline const void* const benchImports[] = {reinterpret_cast<const void*>(&RegOpenKeyExA),
                                                         reinterpret_cast<const void*>(&InitCommonControlsEx),
                                                         reinterpret_cast<const void*>(&ShellExecuteA)};
