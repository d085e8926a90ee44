// The set-up button's four stages, over the Windows calls of win::Win(),
// the window's boxes of IActionUi and the form module's WaitSeconds and
// ShellCopyFile.
#pragma once

#include <string>

#include "setup/ActionUi.h"
#include "vcl/MemoStrings.h"

namespace setup {

// Texts of the stages (UTF-8).
inline constexpr const char* kPortLineAddedText = "Необходимая стока иницилизации ИнтерБеса добавлена";
inline constexpr const char* kPortLineFailedText = "Ошибка стоки иницилизации ИнтерБеса";
inline constexpr const char* kLibraryNotFoundText =
    "Ненайден фаил GDS32.DLL в папке WinDirStr\\system32\\";
inline constexpr const char* kLibraryCopyFailedText =
    "Ошибка копирования GDS32.DLL в папку WinDirStr\\system32\\";
inline constexpr const char* kInstallQuestionText =
    "Не запущена служба IBGuard или FBguard \rЗапустите службу или установите Interbase "
    "DesckTop Edition\rУстановить (да/закрыть/пропустить)?";

inline constexpr const char* kLibraryBelowWindows = "\\system32\\GDS32.DLL";
inline constexpr const char* kLibraryFile = "GDS32.DLL";

// Stage 1: adds the port line to the services file when it lacks the
// marker. Every failure is caught and reported; returns the Windows folder.
std::string UpdateServicesFile(vcl::TMemoStrings& lines, IActionUi& ui);

// Stage 2: copies the client library into the system folder when no file
// of that name is there.
void ProvideClientLibrary(const std::string& windowsFolder, IActionUi& ui);

// Stage 3: true when a process named exactly "fbguard.exe" or "ibguard.exe"
// runs. Walks the whole snapshot and closes it.
bool GuardianRunning();

// Stage 4: the installation question and, on Yes, the three commands and
// a 2-second wait; on No the terminate request.
void AskAndInstall(IActionUi& ui);

// The whole set-up action.
void RunSetUpAction(vcl::TMemoStrings& lines, IActionUi& ui);

}  // namespace setup
