// Runs the tool and its baselines in alternating rounds and prints each
// figure's median and range beside the baseline's, with their ratio.
//   bench_driver start ROUNDS TOOL BASELINE...   start and exit of each
//   bench_driver connect ROUNDS TOOL BASELINE    press to box, warm
// Not a test: scripts/bench runs it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A measured program must show its main window under exactly this caption, or Start gives up with
// "no window".
const wchar_t kCaption[] = L"Настройка";

double Now() {
    // The counter's frequency is fixed while the system runs, so one read serves all calls.
    static LARGE_INTEGER freq = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1000.0 / double(freq.QuadPart);
}

[[noreturn]] void Fail(const char* what, const std::wstring& exe) {
    std::fprintf(stderr, "bench: %s: %ls\n", what, exe.c_str());
    std::exit(1);
}

// pid goes in as the search key; main and box come back, null when not found.
struct Found {
    DWORD pid;
    HWND main, box;
};

// Takes the first visible window with the caption as main, and another visible window of the
// process with a visible IDOK control as the box. It returns TRUE throughout, so one walk can find
// both in either order.
BOOL CALLBACK FindTop(HWND hwnd, LPARAM lp) {
    auto* f = reinterpret_cast<Found*>(lp);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != f->pid || !IsWindowVisible(hwnd)) return TRUE;
    wchar_t text[64] = {};
    GetWindowTextW(hwnd, text, 64);
    if (!f->main && lstrcmpW(text, kCaption) == 0) f->main = hwnd;
    else if (hwnd != f->main && GetDlgItem(hwnd, IDOK) && IsWindowVisible(GetDlgItem(hwnd, IDOK))) f->box = hwnd;
    return TRUE;
}

Found Windows(DWORD pid) {
    Found f{pid, nullptr, nullptr};
    EnumWindows(FindTop, reinterpret_cast<LPARAM>(&f));
    return f;
}

BOOL CALLBACK FindId(HWND hwnd, LPARAM lp) {
    auto* p = reinterpret_cast<std::pair<int, HWND>*>(lp);
    if (GetDlgCtrlID(hwnd) != p->first) return TRUE;
    p->second = hwnd;
    // FALSE ends the enumeration at the first match.
    return FALSE;
}

HWND Child(HWND parent, int id) {
    std::pair<int, HWND> p{id, nullptr};
    // EnumChildWindows also descends into nested children, which GetDlgItem does not, so a button
    // inside a panel is found too.
    EnumChildWindows(parent, FindId, reinterpret_cast<LPARAM>(&p));
    return p.second;
}

// Waits until the thread behind hwnd has taken every message sent so far.
void Settle(HWND hwnd) {
    DWORD_PTR ignored;
    // WM_NULL has no effect of its own; the send returns once the thread has handled it, or after
    // 10 seconds, and a timeout is not reported.
    SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
}

struct Running {
    PROCESS_INFORMATION pi{};
    HWND main = nullptr;
};

// Process created to its window visible and the process waiting for input.
Running Start(const std::wstring& exe, double& ms) {
    std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/") + 1);
    // CreateProcessW may write into its command line, hence the modifiable string; the quotes keep
    // a path with blanks in one piece.
    std::wstring cmd = L"\"" + exe + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    Running r;
    double t0 = Now();
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &r.pi))
        Fail("cannot start", exe);
    WaitForInputIdle(r.pi.hProcess, 20000);
    // Input idle does not promise a visible window, so the window is polled for. The pass that
    // finds it also ends in Sleep(1), which the figure includes.
    for (double until = t0 + 20000; !r.main; Sleep(1)) {
        r.main = Windows(r.pi.dwProcessId).main;
        if (Now() > until) Fail("no window", exe);
    }
    Settle(r.main);
    ms = Now() - t0;
    return r;
}

// WM_CLOSE to the process's end.
double Stop(Running& r) {
    double t0 = Now();
    // The time runs until the process handle is signalled, not just until the window is gone. Both
    // handles from Start are closed below, so r must not be used afterwards.
    PostMessageW(r.main, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(r.pi.hProcess, 20000) != WAIT_OBJECT_0) {
        TerminateProcess(r.pi.hProcess, 1);
        std::fprintf(stderr, "bench: a process did not end\n");
        std::exit(1);
    }
    double ms = Now() - t0;
    CloseHandle(r.pi.hThread);
    CloseHandle(r.pi.hProcess);
    return ms;
}

// A press of the button with that id to the box being shown; the box is
// then answered and the window settles.
double Press(Running& r, int buttonId, const std::wstring& exe) {
    HWND button = Child(r.main, buttonId);
    if (!button) Fail("no button", exe);
    double t0 = Now(), ms = 0;
    // Posted, not sent: a send would return only after the click's handler, which itself waits for
    // the box to be answered.
    PostMessageW(button, BM_CLICK, 0, 0);
    HWND box = nullptr;
    for (double until = t0 + 20000; !box; Sleep(1)) {
        box = Windows(r.pi.dwProcessId).box;
        if (Now() > until) Fail("no box", exe);
    }
    ms = Now() - t0;
    PostMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    // The box must be gone before the next press, or the search would find it again and report a
    // time far too short.
    for (double until = Now() + 20000; IsWindow(box) && IsWindowVisible(box); Sleep(1))
        if (Now() > until) Fail("the box stays", exe);
    Settle(r.main);
    return ms;
}

// One program's samples. The median and the range need at least one, which the minimum of one
// counted round provides.
struct Figure {
    std::vector<double> v;
    double Median() const {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        size_t n = s.size();
        // An even count takes the mean of the two middle values: 1, 2, 4, 9 gives 3.
        return n % 2 ? s[n / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
    }
    double Min() const { return *std::min_element(v.begin(), v.end()); }
    double Max() const { return *std::max_element(v.begin(), v.end()); }
};

void Print(const char* figure, const Figure& tool, const char* baseline, const Figure& base) {
    // The ratio divides the tool's median by the baseline's: 12 ms against 8 ms prints 1.50, so
    // above 1 the tool is slower.
    std::printf("%-34s tool %7.1f ms [%6.1f-%6.1f]   %-22s %7.1f ms [%6.1f-%6.1f]   ratio %.2f\n", figure,
                tool.Median(), tool.Min(), tool.Max(), baseline, base.Median(), base.Min(), base.Max(),
                tool.Median() / base.Median());
    std::fflush(stdout);
}

std::wstring Wide(const char* s) {
    // With length -1 the count includes the closing NUL, which the resize drops: "ab" gives n = 3
    // and keeps 2 characters. A failed conversion gives an empty string.
    int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
    w.resize(size_t(n > 0 ? n - 1 : 0));
    return w;
}

const char* Name(const std::wstring& exe) {
    static std::vector<std::string> names;
    std::wstring file = exe.substr(exe.find_last_of(L"\\/") + 1);
    file = file.substr(0, file.find(L'.'));
    names.emplace_back(file.begin(), file.end());
    // The pointer is to be used before the next call, since growing the vector can move the
    // strings; each Print here asks for one name.
    return names.back().c_str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_driver start|connect ROUNDS TOOL BASELINE...\n");
        return 2;
    }
    const std::string mode = argv[1];
    // atoi gives 0 for text that is no number, and that becomes one round.
    const int rounds = std::max(1, std::atoi(argv[2]));
    std::vector<std::wstring> exes;
    for (int i = 3; i < argc; ++i) exes.push_back(Wide(argv[i]));

    if (mode == "start") {
        std::vector<Figure> start(exes.size()), stop(exes.size());
        for (int round = -1; round < rounds; ++round) {  // round -1 warms the caches
            // With three programs the order is 0 1 2 in round -1, 1 2 0 in round 0 and 2 0 1 in
            // round 1.
            for (size_t k = 0; k < exes.size(); ++k) {
                // Each round starts with another program, so none always follows the same one.
                size_t i = (k + size_t(round + 1)) % exes.size();
                double up = 0;
                Running r = Start(exes[i], up);
                Sleep(150);
                double down = Stop(r);
                if (round >= 0) {
                    start[i].v.push_back(up);
                    stop[i].v.push_back(down);
                }
                Sleep(50);
            }
        }
        // Index 0 is the tool, so each baseline is set against the same tool samples.
        for (size_t i = 1; i < exes.size(); ++i)
            Print("start: created to visible, idle", start[0], Name(exes[i]), start[i]);
        for (size_t i = 1; i < exes.size(); ++i)
            Print("exit: WM_CLOSE to process end", stop[0], Name(exes[i]), stop[i]);
        return 0;
    }
    if (mode == "connect") {
        // The tool's connection button has id 103, the baseline's first button 101.
        const int ids[] = {103, 101};
        double ignored;
        // Both programs stay open for all rounds, so one-time work such as loading the client
        // library falls into the uncounted round -1. Baselines after the first are not used in
        // this mode.
        Running tool = Start(exes[0], ignored), base = Start(exes[1], ignored);
        Running* runs[] = {&tool, &base};
        Figure press[2];
        for (int round = -1; round < rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                // The two swap places each round: the tool goes first in round -1, the baseline in
                // round 0.
                int i = (k + round + 1) % 2;
                double ms = Press(*runs[i], ids[i], exes[i]);
                if (round >= 0) press[i].v.push_back(ms);
                Sleep(100);
            }
        }
        Stop(tool);
        Stop(base);
        Print("connection button: press to box", press[0], Name(exes[1]), press[1]);
        return 0;
    }
    std::fprintf(stderr, "bench: unknown mode %s\n", mode.c_str());
    return 2;
}
