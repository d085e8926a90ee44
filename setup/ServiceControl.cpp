#include "setup/ServiceControl.h"

#include "vcl/SysUtils.h"
#include "win/WinApi.h"

namespace setup {
namespace {

// Manager and service handles are closed whichever way a routine is left.
using ScHandle = win::SeamServiceHandle;

SC_HANDLE OpenManager() {
    return win::Win().OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
}

void ShowLastError(IActionUi& ui) {
    DWORD code = win::Win().GetLastError();
    ui.ShowMessage(vcl::SysErrorMessage(code));
}

}  // namespace

bool IsServiceRunning(const std::string& name) {
    ScHandle manager(OpenManager());
    if (!manager) return false;
    ScHandle service(win::Win().OpenServiceA(manager.Get(), name.c_str(), SERVICE_QUERY_STATUS));
    if (!service) return false;
    SERVICE_STATUS status{};
    return win::Win().QueryServiceStatus(service.Get(), &status) &&
           status.dwCurrentState == SERVICE_RUNNING;
}

bool ServiceStart(const std::string& name) {
    ScHandle manager(OpenManager());
    if (!manager) return false;
    ScHandle service(win::Win().OpenServiceA(manager.Get(), name.c_str(), SERVICE_START));
    if (!service) return false;
    return win::Win().StartServiceA(service.Get(), 0, nullptr) != FALSE;
}

bool ServiceStop(const std::string& name, IActionUi& ui) {
    if (!IsServiceRunning(name)) return true;
    // A connection of its own, apart from the check's.
    ScHandle manager(OpenManager());
    if (!manager) {
        ShowLastError(ui);
        return false;
    }
    ScHandle service(win::Win().OpenServiceA(manager.Get(), name.c_str(), SERVICE_STOP));
    if (!service) {
        ShowLastError(ui);
        return false;
    }
    SERVICE_STATUS status{};
    if (win::Win().ControlService(service.Get(), SERVICE_CONTROL_STOP, &status)) return true;
    // A refusal from a service that is still anything but stopped (already
    // stopping, say) is taken as accepted; the manager fills the record for
    // some refusals only, and an unfilled one reads 0.
    DWORD code = win::Win().GetLastError();
    if (status.dwCurrentState != SERVICE_STOPPED) return true;
    ui.ShowMessage(vcl::SysErrorMessage(code));
    return false;
}

void CheckGuardianService(IActionUi& ui) {
    if (IsServiceRunning(kGuardianService)) {
        ui.ShowMessage(kServiceRunningText);
        return;
    }
    ui.ShowMessage(kServiceTryStartText);
    ui.ShowMessage(ServiceStart(kGuardianService) ? kServiceStartedText : kServiceStartFailedText);
}

}  // namespace setup
