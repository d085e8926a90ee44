// The program's start: the application, its main form, the message loop.
#include <windows.h>

#include <exception>
#include <string>
#include <typeinfo>

#include "setup/U_Main.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/TextRules.h"

namespace {

// The code address where a failure reached the start routine.
__attribute__((noinline)) void* CallerAddress() { return __builtin_return_address(0); }

std::string ModuleFileName(void* address) {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       static_cast<LPCWSTR>(address), &module);
    wchar_t path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    std::wstring name(path, n);
    size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos) name.erase(0, slash + 1);
    return vcl::WideToUtf8(name);
}

// The run time's own box for a failure before the message loop runs.
int ShowStartFailure(const char* className, const std::string& message, void* address) {
    std::string text = vcl::StartFailureText(className, ModuleFileName(address),
                                             reinterpret_cast<uintptr_t>(address), message);
    MessageBoxW(nullptr, vcl::Utf8ToWide(text).c_str(), L"Application Error",
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 1;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    try {
        vcl::Application->Initialize();
        vcl::Application->CreateForm(F_Settings);
        vcl::Application->Run();
    } catch (const std::exception& e) {
        return ShowStartFailure(vcl::FailureClassName(e), vcl::FailureMessage(e), CallerAddress());
    }
    // The program's end: the form and its components are destroyed, an
    // attachment still held is detached.
    vcl::DoneApplication();
    return 0;
}
