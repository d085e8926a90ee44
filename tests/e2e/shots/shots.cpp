// Brings the real tool to each picture worth seeing (the window, its hints,
// each kind of box) and asks scripts/screenshots to take it: it writes the
// picture's name and rectangle to C:\e2e\shots\request and waits until the
// script has removed the file.
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "Driver.h"

using namespace e2e;

namespace {

const std::string kRequest = "C:\\e2e\\shots\\request";

void Shoot(const std::string& name, HWND window) {
    RECT r = ScreenRect(window);
    Sleep(300);  // let the window finish drawing
    MakeFolders(ParentFolder(kRequest));
    WriteFileBytes(kRequest + ".tmp", name + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                          std::to_string(r.right - r.left) + " " + std::to_string(r.bottom - r.top) +
                                          "\n");
    MoveFileA((kRequest + ".tmp").c_str(), kRequest.c_str());
    for (int i = 0; i < 600 && FileExists(kRequest); ++i) Sleep(50);
    std::printf("shot %s\n", name.c_str());
}

// Shoots every box that a press brings, one after another, answering each
// with the choice that changes least (Cancel, else Ignore, else OK).
void ShootBoxes(Tool& tool, const std::string& prefix) {
    for (int i = 1; i <= 6; ++i) {
        Box box = WaitReadBox(tool, 6s);
        if (!box.hwnd) break;
        Shoot(prefix + "-" + std::to_string(i), box.hwnd);
        int answer = box.Button(kCancel) ? kCancel : box.Button(kIgnore) ? kIgnore : kOK;
        if (HWND b = box.Button(answer)) Click(b);
        else CloseBox(box.hwnd);
        WaitGone(box.hwnd);
    }
}

void WithTool(const std::string& name, const std::function<void(Sandbox&)>& prepare,
              const std::function<void(Tool&)>& act) {
    Sandbox sandbox("shots-" + name);
    prepare(sandbox);
    Tool tool(sandbox.ExePath());
    if (!tool.WaitMainWindow()) {
        // A start that fails shows its own box.
        if (HWND h = tool.WaitWindow(L"Application Error", 3s)) {
            Shoot(name, h);
            Click(ReadBox(h).Button(kOK));
        } else {
            std::printf("%s: no window\n", name.c_str());
        }
        tool.WaitExitOrKill();
        return;
    }
    BringToFront(tool.MainWindow());
    tool.WaitFocus(tool.Control(Ed_SERVER), 3s);
    act(tool);
    if (tool.Running()) Click(tool.Control(BB_Close));
    tool.WaitExitOrKill();
}

void Nothing(Sandbox&) {}

}  // namespace

int main() {
    WithTool("window", Nothing, [](Tool& tool) {
        Shoot("window", tool.MainWindow());
        for (int id : {Ed_BASE, BB_BASE, BB_FBInstall, BB_Services}) {
            MouseTo(tool.Control(id));
            Sleep(1100);
            Shoot("hint-" + ControlName(id), tool.MainWindow());
            MouseTo(tool.MainWindow());
            Sleep(2800);
        }
        // The focus on a button of the panel.
        for (int i = 0; i < 8; ++i) Tab();
        tool.WaitFocus(tool.Control(BB_Close), 3s);
        Shoot("window-focus-close", tool.MainWindow());
    });
    WithTool("plain", Nothing, [](Tool& tool) {
        Click(tool.Control(BB_Load));
        ShootBoxes(tool, "plain");
    });
    HANDLE held = INVALID_HANDLE_VALUE;
    WithTool(
        "error",
        [&](Sandbox& s) {
            s.Write("TempLates\\config\\baze.ini", "a\r\nb\r\n");
            held = CreateFileA(s.Path("TempLates\\config\\baze.ini").c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        },
        [](Tool& tool) {
            Click(tool.Control(BB_Load));
            ShootBoxes(tool, "error");
        });
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    WithTool("connection", Nothing, [](Tool& tool) {
        SetAnsiText(tool.Control(Ed_BASE), "/no/such/base");
        Click(tool.Control(BB_BASE));
        ShootBoxes(tool, "connection");
    });
    // A loaded database name of 130 characters without a blank, no client
    // library, the retry question closed by its close box: the failure box
    // is as wide as the name, and the name is drawn whole.
    WithTool(
        "connection-long-name",
        [](Sandbox& s) {
            std::string name;
            while (name.size() < 126) name += "VeryLongDatabaseFolderName";
            name.resize(126);
            s.Write("TempLates\\config\\baze.ini", "localhost\r\n" + name + ".GDB\r\n");
        },
        [](Tool& tool) {
            Click(tool.Control(BB_Load));
            tool.Settle();
            Click(tool.Control(BB_BASE));
            Box question = WaitReadBox(tool, 30s);
            if (!question.hwnd) return;
            CloseBox(question.hwnd);
            WaitGone(question.hwnd);
            ShootBoxes(tool, "connection-long-name");
        });
    {
        // The set-up action writes to the machine: its files are put back after.
        SetUpFilesKept kept;
        WithTool("setup", Nothing, [](Tool& tool) {
            Click(tool.Control(BB_FBInstall));
            ShootBoxes(tool, "setup");
        });
    }
    WithTool(
        "start-failure",
        [](Sandbox& s) {
            RewriteResources(s.ExePath(), [](const std::string& data) -> std::optional<std::string> {
                size_t at = data.find("BB_LoadClick");
                if (data.find("F_Settings") == std::string::npos || at == std::string::npos) return std::nullopt;
                std::string changed = data;
                changed.replace(at, 12, "BB_LoadClack");
                return changed;
            });
        },
        [](Tool&) {});
    return 0;
}
