/*
 * Runs the set-up button's stages in order: the services file is completed, the client library is
 * supplied, and the installation is offered when no guardian process is found. The Windows folder
 * read by the first stage is handed to the second, which builds its target path from it. A failed
 * services update or library copy is shown in a box and does not stop the later stages.
 */
#include "setup/SetUpAction.h"

#include <cstring>

#include "setup/InstallCommands.h"
#include "setup/ServicesFile.h"
#include "setup/U_Main.h"
#include "vcl/Dialogs.h"
#include "win/WinApi.h"

namespace setup {
namespace {

std::string WindowsFolder() {
    // Zeroed, so that a call that writes nothing gives an empty folder.
    char buffer[255] = {};
    win::Win().GetWindowsDirectoryA(buffer, 255);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

}  // namespace

std::string UpdateServicesFile(vcl::TMemoStrings& lines, IActionUi& ui) {
    // Declared outside the try, so a failed load or save still returns the folder that the library
    // stage needs.
    std::string windowsFolder;
    try {
        windowsFolder = WindowsFolder();
        lines.LoadFile(ServicesPath(windowsFolder));
        if (AddPortLine(lines)) {
            lines.SaveFile(ServicesPath(windowsFolder));
            ui.ShowMessage(kPortLineAddedText);
        }
        lines.ClearText();
    } catch (...) {
        // The buffer keeps what it holds now; the failure's own text is not shown.
        ui.ShowMessage(kPortLineFailedText);
    }
    return windowsFolder;
}

void ProvideClientLibrary(const std::string& windowsFolder, IActionUi& ui) {
    std::string libraryPath = windowsFolder + kLibraryBelowWindows;
    if (win::FileExists(libraryPath)) return;
    ui.ShowMessage(kLibraryNotFoundText);
    if (!::ShellCopyFile(win::ProgramFolder() + kLibraryFile, libraryPath))
        ui.ShowMessage(kLibraryCopyFailedText);
}

bool GuardianRunning() {
    bool found = false;
    win::ProcessEntryA entry{};
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = 296;
    // Closed whichever way the search is left.
    win::SeamHandle snapshot(win::Win().CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    // A failed first read leaves found false, so the installation question is then asked.
    if (win::Win().Process32First(snapshot.Get(), &entry)) {
        do {
            std::string name(entry.szExeFile, strnlen(entry.szExeFile, sizeof entry.szExeFile));
            if (name == "fbguard.exe" || name == "ibguard.exe") found = true;
        } while (win::Win().Process32Next(snapshot.Get(), &entry));
    }
    return found;
}

void AskAndInstall(IActionUi& ui) {
    // An answer other than Yes or No, such as Cancel, starts nothing and leaves the program
    // running.
    int answer = ui.AskYesNoCancel(kInstallQuestionText);
    if (answer == vcl::mrYes) {
        for (const InstallCommand& command : kInstallCommands) {
            std::string line = CommandLine(win::ProgramFolder(), command);
            // WinExec returns more than 31 on success and does not wait for the program to end, so
            // the commands may overlap. A failed start is shown and the loop goes on.
            if (win::Win().WinExec(line.c_str(), SW_SHOW) < 32) ui.ShowMessage(command.failureText);
        }
        ::WaitSeconds(2);
    } else if (answer == vcl::mrNo) {
        ui.Terminate();
    }
}

void RunSetUpAction(vcl::TMemoStrings& lines, IActionUi& ui) {
    std::string windowsFolder = UpdateServicesFile(lines, ui);
    ProvideClientLibrary(windowsFolder, ui);
    if (GuardianRunning()) return;
    AskAndInstall(ui);
}

}  // namespace setup
