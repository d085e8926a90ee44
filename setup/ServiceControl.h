// The service routines of the main form and the guardian service check,
// over the service manager (through win::Win()).
#pragma once

#include <string>

#include "setup/ActionUi.h"

namespace setup {

inline constexpr const char* kGuardianService = "FirebirdGuardianDefaultInstance";

// Texts of the check button.
inline constexpr const char* kServiceRunningText = "Запущен";
inline constexpr const char* kServiceTryStartText = "не Запущен, Попробую запустить";
inline constexpr const char* kServiceStartedText = "Поздравляю !!! все запустилось";
inline constexpr const char* kServiceStartFailedText =
    "Не запустился сервис !!!\rУстановите FB\r\rили проверьте в службах установлен\r"
    " ли он и коректно (проверьте пути)";

// True only when the service reports SERVICE_RUNNING. Shows nothing.
bool IsServiceRunning(const std::string& name);
// True when the manager accepted the start; does not wait for the service.
bool ServiceStart(const std::string& name);
// True when the service does not run or the stop control was taken; a failed
// open of the manager or the service is shown with the system's text.
bool ServiceStop(const std::string& name, IActionUi& ui);

// The check button: one box when the guardian service runs, else two around
// a start.
void CheckGuardianService(IActionUi& ui);

}  // namespace setup
