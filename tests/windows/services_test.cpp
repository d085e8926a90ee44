// The service routines and the check button's logic, against Wine's real
// service manager with the stand-in guardian service, and through the seam
// for what the real manager will not do on request.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <stdexcept>

#include "setup/ServiceControl.h"
#include "vcl/SysUtils.h"
#include "win_support.h"

using setup::kGuardianService;
using wintest::RecordingUi;

namespace {

// The tests compare whole lists for equality, so an extra box, a missing one or a changed order
// fails, not just a wrong text.
const std::vector<std::string> kRunningBoxes = {setup::kServiceRunningText};
const std::vector<std::string> kStartedBoxes = {setup::kServiceTryStartText,
                                                setup::kServiceStartedText};
const std::vector<std::string> kFailedBoxes = {setup::kServiceTryStartText,
                                               setup::kServiceStartFailedText};

using wintest::RawExists;
using wintest::RawRemove;
using wintest::RawState;

// Registers the service without starting it. The asserts here leave this helper alone, not the
// calling test, so a failed install is reported and the test body still goes on.
void RawInstall(const std::string& options, DWORD startType = SERVICE_DEMAND_START) {
    // The quotes keep a fixture path with spaces together as the program name; the options come
    // after the closing quote so that they reach the program as arguments.
    std::string binary = "\"" + wintest::FixtureBin() + "fbguard.exe\" --service " + options;
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    ASSERT_NE(m, nullptr);
    SC_HANDLE s = CreateServiceA(m, kGuardianService, "Stand-in guardian", SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, startType, SERVICE_ERROR_NORMAL,
                                 binary.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(s, nullptr) << GetLastError();
    CloseServiceHandle(s);
    CloseServiceHandle(m);
}

// StartServiceA returns once the start request is taken, which can be before the service runs. The
// wait at the end lets callers rely on SERVICE_RUNNING as their starting point.
void RawStartRunning() {
    SC_HANDLE m = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    SC_HANDLE s = OpenServiceA(m, kGuardianService, SERVICE_START);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(StartServiceA(s, 0, nullptr)) << GetLastError();
    CloseServiceHandle(s);
    CloseServiceHandle(m);
    ASSERT_TRUE(wintest::WaitFor([] { return RawState() == SERVICE_RUNNING; }));
}

// Each case begins and ends with no guardian service registered.
class RealManager : public ::testing::Test {
protected:
    // Removing before the case as well as after it covers a run that was killed before its
    // TearDown. A leftover registration would make CreateServiceA in RawInstall fail on the
    // duplicate name.
    void SetUp() override { RawRemove(); }
    void TearDown() override { RawRemove(); }
    RecordingUi ui;
};

// Counts the calls that pass through, forwarding all of them.
class CountingWin : public wintest::ForwardingWinApi {
public:
    int managerOpens = 0, controls = 0;
    SC_HANDLE OpenSCManagerA(LPCSTR m, LPCSTR d, DWORD a) override {
        ++managerOpens;
        return ForwardingWinApi::OpenSCManagerA(m, d, a);
    }
    // Counted before forwarding, so a control that the manager refuses counts too.
    BOOL ControlService(SC_HANDLE s, DWORD c, LPSERVICE_STATUS st) override {
        ++controls;
        return ForwardingWinApi::ControlService(s, c, st);
    }
};

}  // namespace

TEST_F(RealManager, RunningServiceGivesOneBox) {
    RawInstall("");
    RawStartRunning();
    EXPECT_TRUE(setup::IsServiceRunning(kGuardianService));
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kRunningBoxes);
}

TEST_F(RealManager, StoppedServiceIsStartedAndThenRuns) {
    RawInstall("");
    EXPECT_FALSE(setup::IsServiceRunning(kGuardianService));
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kStartedBoxes);
    // The started box means that the start was accepted, not that the service already runs, so the
    // running state is waited for before the second check.
    ASSERT_TRUE(wintest::WaitFor([] { return setup::IsServiceRunning(kGuardianService); }));
    // A fresh recorder is needed because the first one still holds the two boxes of the first
    // check.
    RecordingUi second;
    setup::CheckGuardianService(second);
    EXPECT_EQ(second.shown, kRunningBoxes);
}

namespace {

// Logs the start's own calls, forwarding all of them.
class StartLogWin : public wintest::ForwardingWinApi {
public:
    // Must be set before the first start goes through the seam: the overrides below use it without
    // a null check.
    std::vector<std::string>* log = nullptr;
    SC_HANDLE OpenServiceA(SC_HANDLE m, LPCSTR n, DWORD a) override {
        // The access right tells the two opens apart. The status check asks for
        // SERVICE_QUERY_STATUS and stays out of the log; the start asks for exactly SERVICE_START.
        if (a == SERVICE_START) log->push_back("open for the start");
        return ForwardingWinApi::OpenServiceA(m, n, a);
    }
    BOOL StartServiceA(SC_HANDLE s, DWORD c, LPCSTR* v) override {
        log->push_back("start");
        return ForwardingWinApi::StartServiceA(s, c, v);
    }
};

}  // namespace

// The start is tried only once the first box has been closed, and the
// outcome's box follows it.
TEST_F(RealManager, TheStartFollowsTheFirstBox) {
    const std::string tryStart = std::string("box ") + setup::kServiceTryStartText;
    const struct {
        const char* name;
        bool install;
        DWORD startType;
        // Boxes and manager calls share one list, so their relative order is compared too. The
        // missing service has no "start" entry because its open already fails, while the disabled
        // one opens and is refused at the start itself.
        std::vector<std::string> log;
    } cases[] = {
        {"stopped", true, SERVICE_DEMAND_START,
         {tryStart, "open for the start", "start", std::string("box ") + setup::kServiceStartedText}},
        {"disabled", true, SERVICE_DISABLED,
         {tryStart, "open for the start", "start", std::string("box ") + setup::kServiceStartFailedText}},
        {"missing", false, 0,
         {tryStart, "open for the start", std::string("box ") + setup::kServiceStartFailedText}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once per row, so the service left by the
        // previous row has to go before the next install.
        RawRemove();
        if (c.install) RawInstall("", c.startType);
        std::vector<std::string> log;
        StartLogWin seamLog;
        seamLog.log = &log;
        RecordingUi boxes;
        // Relies on the recorder adding the text to shown before it calls onShow; back() is then
        // the box being shown.
        boxes.onShow = [&] { log.push_back("box " + boxes.shown.back()); };
        // Declared after the log, the logging seam and the recorder, so it is destroyed before
        // them and no call can reach an object that is already gone.
        win::ScopedWinApi seam(seamLog);
        setup::CheckGuardianService(boxes);
        EXPECT_EQ(log, c.log);
    }
}

// With nothing registered, both routines answer false instead of throwing, and the check still
// goes through its two boxes.
TEST_F(RealManager, MissingServiceCannotBeStarted) {
    EXPECT_FALSE(setup::IsServiceRunning(kGuardianService));
    EXPECT_FALSE(setup::ServiceStart(kGuardianService));
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kFailedBoxes);
}

// A disabled service can be opened for the start, but the manager refuses to start it. To the user
// this gives the same boxes as a missing service.
TEST_F(RealManager, DisabledServiceIsRefused) {
    RawInstall("", SERVICE_DISABLED);
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kFailedBoxes);
    EXPECT_NE(RawState(), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(RealManager, ServiceThatStopsByItselfStillCountsAsStarted) {
    RawInstall("--stop-at-once");
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kStartedBoxes);
    // Without this wait the next check could still find the service running and show the running
    // box instead of trying a start.
    ASSERT_TRUE(wintest::WaitFor([] { return RawState() == SERVICE_STOPPED; }));
    RecordingUi next;
    setup::CheckGuardianService(next);
    // Must stop the test on an empty list, since front() on the next line needs an element.
    ASSERT_FALSE(next.shown.empty());
    EXPECT_EQ(next.shown.front(), setup::kServiceTryStartText);
}

// The delay holds the service in SERVICE_START_PENDING while the check runs. That state does not
// count as running, so the check tries a start of its own, and the manager refuses it because one
// is already under way.
TEST_F(RealManager, ServiceStillStartingIsNotRunningAndRefusesASecondStart) {
    RawInstall("--start-delay=4000");
    ASSERT_TRUE(setup::ServiceStart(kGuardianService));
    ASSERT_TRUE(wintest::WaitFor([] { return RawState() == SERVICE_START_PENDING; }));
    EXPECT_FALSE(setup::IsServiceRunning(kGuardianService));
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kFailedBoxes);
    // The failed box concerned the second start alone; the first one carries on and reaches the
    // running state.
    EXPECT_TRUE(wintest::WaitFor([] { return RawState() == SERVICE_RUNNING; }));
}

TEST_F(RealManager, StopOfRunningServiceIsAccepted) {
    RawInstall("");
    RawStartRunning();
    EXPECT_TRUE(setup::ServiceStop(kGuardianService, ui));
    EXPECT_TRUE(ui.shown.empty());
    // A true result from ServiceStop means that the request was accepted. The service stops in its
    // own time, hence the wait.
    EXPECT_TRUE(wintest::WaitFor([] { return RawState() == SERVICE_STOPPED; }));
}

// ServiceStop first checks whether the service runs. If it does not, there is nothing to do: it
// returns true without a box and without opening the manager a second time.
TEST_F(RealManager, StopOfStoppedServiceSendsNothing) {
    RawInstall("");
    CountingWin counting;
    win::ScopedWinApi seam(counting);
    EXPECT_TRUE(setup::ServiceStop(kGuardianService, ui));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(counting.managerOpens, 1);  // the check's only
    EXPECT_EQ(counting.controls, 0);
}

// A service that cannot be opened for the status check counts as not running, so the stop ends as
// it does for a stopped one, with success and no box.
TEST_F(RealManager, StopOfMissingServiceSendsNothing) {
    CountingWin counting;
    win::ScopedWinApi seam(counting);
    EXPECT_TRUE(setup::ServiceStop(kGuardianService, ui));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(counting.controls, 0);
}

// A running service that accepts no control: the manager refuses the stop
// and hands back its running state, which is taken as accepted.
namespace {

// Notes what the manager hands back for a refused control.
class RefusalWin : public wintest::ForwardingWinApi {
public:
    // Both stay 0 until a control is refused. 0 is no valid service state, so the test looks at
    // the error first to know that a refusal really took place.
    DWORD error = 0, state = 0;
    BOOL ControlService(SC_HANDLE s, DWORD c, LPSERVICE_STATUS st) override {
        BOOL ok = ForwardingWinApi::ControlService(s, c, st);
        if (!ok) {
            // The error is read straight after the call and set again before returning, so that
            // the caller finds the refusal's own code. The :: picks the system function over the
            // member of the same name.
            error = ::GetLastError();
            state = st->dwCurrentState;
            SetLastError(error);
        }
        return ok;
    }
};

}  // namespace

TEST_F(RealManager, RefusedStopOfRunningServiceCountsAsAccepted) {
    RawInstall("--refuse-stop");
    RawStartRunning();
    RefusalWin refusal;
    win::ScopedWinApi seam(refusal);
    EXPECT_TRUE(setup::ServiceStop(kGuardianService, ui));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(refusal.error, static_cast<DWORD>(ERROR_INVALID_SERVICE_CONTROL));
    // Windows hands back the running state here; Wine leaves whatever its
    // service manager had in the record, which is not the stopped state.
    RecordProperty("refusal_state", std::to_string(refusal.state));
    EXPECT_NE(refusal.state, static_cast<DWORD>(SERVICE_STOPPED));
    // Read outside the seam's routines: the service really is still running although ServiceStop
    // returned true.
    EXPECT_EQ(RawState(), static_cast<DWORD>(SERVICE_RUNNING));
}

// ---- without administrator rights (the manager refuses all access) --------

namespace {

// Fails the manager's open without asking the real one, and inherits the counters so that a test
// can show how far a routine went.
class NoAdminWin : public CountingWin {
public:
    SC_HANDLE OpenSCManagerA(LPCSTR m, LPCSTR d, DWORD a) override {
        // Counted here because CountingWin's version, which would count and then forward, is not
        // called.
        ++managerOpens;
        (void)m, (void)d, (void)a;
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
};

}  // namespace

// The status cannot be read without the manager, and an unreadable status counts as not running.
// The check therefore tries a start that fails, and the stop returns true with no box and nothing
// sent, while the guardian itself runs on.
TEST_F(RealManager, WithoutAdminRightsARunningGuardianCountsAsNotRunning) {
    RawInstall("");
    RawStartRunning();
    NoAdminWin noAdmin;
    win::ScopedWinApi seam(noAdmin);
    EXPECT_FALSE(setup::IsServiceRunning(kGuardianService));
    EXPECT_FALSE(setup::ServiceStart(kGuardianService));
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kFailedBoxes);

    RecordingUi stopUi;
    // The calls above have already opened the manager several times, so the difference is taken to
    // count the stop's opens alone.
    int before = noAdmin.managerOpens;
    EXPECT_TRUE(setup::ServiceStop(kGuardianService, stopUi));
    EXPECT_TRUE(stopUi.shown.empty());
    EXPECT_EQ(noAdmin.managerOpens - before, 1);
    EXPECT_EQ(noAdmin.controls, 0);
}

// ---- the stop when the second open fails ----------------------------------

namespace {

// Forwards to the real manager, but can fail the stop's own opens, and logs
// the order of boxes and closes.
class StopFailWin : public wintest::ForwardingWinApi {
public:
    // Applies to the second manager open since this object was made. In one ServiceStop call the
    // first belongs to the running check and the second to the stop itself, so the object serves a
    // single stop.
    bool failStopManager = false;
    DWORD serviceError = 0;  // fail the open for SERVICE_STOP with this
    int managerOpens = 0;
    // Remembers which handles came from OpenSCManagerA, so that CloseServiceHandle can name the
    // kind of handle it is closing.
    std::set<SC_HANDLE> managers;
    std::vector<std::string>* log = nullptr;

    SC_HANDLE OpenSCManagerA(LPCSTR m, LPCSTR d, DWORD a) override {
        // The increment stands before the && so that opens are counted whether or not the failure
        // is switched on.
        if (++managerOpens == 2 && failStopManager) {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        SC_HANDLE h = ForwardingWinApi::OpenSCManagerA(m, d, a);
        managers.insert(h);
        return h;
    }
    SC_HANDLE OpenServiceA(SC_HANDLE m, LPCSTR n, DWORD a) override {
        // Limited to the stop's right: the query open must succeed, or the service would count as
        // not running and the stop would end before reaching this failure.
        if (a == SERVICE_STOP && serviceError) {
            SetLastError(serviceError);
            return nullptr;
        }
        return ForwardingWinApi::OpenServiceA(m, n, a);
    }
    BOOL CloseServiceHandle(SC_HANDLE h) override {
        // Logging is optional, since the test of the failing manager sets no log.
        if (log) log->push_back(managers.count(h) ? "close manager" : "close service");
        return ForwardingWinApi::CloseServiceHandle(h);
    }
};

}  // namespace

TEST_F(RealManager, StopShowsTheSystemTextWhenTheServiceCanNoLongerBeOpened) {
    RawInstall("");
    RawStartRunning();
    // The service is installed and started once for both errors. No stop reaches it in either
    // pass, so the second pass finds it running as well.
    for (DWORD error : {DWORD(ERROR_SERVICE_DOES_NOT_EXIST), DWORD(ERROR_ACCESS_DENIED)}) {
        SCOPED_TRACE(error);
        std::vector<std::string> log;
        StopFailWin fail;
        fail.serviceError = error;
        fail.log = &log;
        RecordingUi stopUi;
        stopUi.onShow = [&] { log.push_back("box"); };
        win::ScopedWinApi seam(fail);
        log.clear();
        EXPECT_FALSE(setup::ServiceStop(kGuardianService, stopUi));
        ASSERT_EQ(stopUi.shown.size(), 1u);
        EXPECT_EQ(stopUi.shown[0], vcl::SysErrorMessage(error));
        // The comparison above would also hold if both texts were empty, which would mean a blank
        // box.
        EXPECT_FALSE(stopUi.shown[0].empty());
        // The check's two closes, then the box, then the stop's manager.
        std::vector<std::string> expected = {"close service", "close manager", "box",
                                             "close manager"};
        // There is no "close service" after the box, because the failed open gave no service
        // handle. The manager's close comes last, so the box is shown while that handle is still
        // held.
        EXPECT_EQ(log, expected);
    }
    EXPECT_EQ(RawState(), static_cast<DWORD>(SERVICE_RUNNING));
}

TEST_F(RealManager, StopShowsTheSystemTextWhenItsManagerCannotBeOpened) {
    RawInstall("");
    RawStartRunning();
    StopFailWin fail;
    fail.failStopManager = true;
    win::ScopedWinApi seam(fail);
    EXPECT_FALSE(setup::ServiceStop(kGuardianService, ui));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0], vcl::SysErrorMessage(ERROR_ACCESS_DENIED));
    EXPECT_EQ(RawState(), static_cast<DWORD>(SERVICE_RUNNING));
}

// ---- a manager of our own: every path, every handle -----------------------

namespace {

// A manager that answers from its settings and accounts for its handles.
class FakeManager : public wintest::ForwardingWinApi {
public:
    // Settings.
    std::set<int> failManagerOpen;  // 1-based numbers of the opens that fail
    // Compared with the exact access asked for, so {SERVICE_STOP} fails the stop's own open and
    // lets the query and start opens through.
    std::set<DWORD> failServiceAccess;
    BOOL queryOk = TRUE;
    // Neither a start nor a control changes this, so the same state is reported for the whole life
    // of the object.
    DWORD state = SERVICE_RUNNING;
    BOOL startOk = TRUE;
    BOOL controlOk = TRUE;
    DWORD refusalState = 0;  // written into the record on a refused control (0: left alone)
    DWORD refusalError = ERROR_SERVICE_CANNOT_ACCEPT_CTRL;

    // Accounting.
    int managerOpens = 0;
    // Filled in call order and before a failure is decided, so refused opens appear here too.
    std::vector<DWORD> managerAccess, serviceAccess;
    std::map<SC_HANDLE, SC_HANDLE> open;  // handle -> its manager (null for a manager)
    // Misuse is collected here instead of failing at once, so the routine runs to its end and the
    // test reports afterwards.
    std::vector<std::string> errors;
    int starts = 0, controls = 0, closes = 0;
    DWORD lastError = 0;

    SC_HANDLE OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access) override {
        if (machine || database) errors.push_back("machine or database given");
        managerAccess.push_back(access);
        // Failed opens count as well. When the service runs, IsServiceRunning makes open 1,
        // ServiceStart open 2, and ServiceStop opens 3 for its check and 4 for itself, so {4}
        // fails just the last.
        if (failManagerOpen.count(++managerOpens)) return Fail(ERROR_ACCESS_DENIED);
        return Issue(nullptr);
    }
    SC_HANDLE OpenServiceA(SC_HANDLE manager, LPCSTR, DWORD access) override {
        // A valid manager handle is in the map with a null owner. The count must come first:
        // open[manager] would insert an unknown handle and spoil the later test for an empty map.
        if (!open.count(manager) || open[manager]) errors.push_back("service opened on a bad handle");
        serviceAccess.push_back(access);
        if (failServiceAccess.count(access)) return Fail(ERROR_SERVICE_DOES_NOT_EXIST);
        return Issue(manager);
    }
    BOOL QueryServiceStatus(SC_HANDLE s, LPSERVICE_STATUS st) override {
        Check(s);
        // Fail returns a null handle, which does not fit a BOOL; the comma drops it after the
        // error is stored and returns FALSE. The record is left untouched.
        if (!queryOk) return Fail(ERROR_ACCESS_DENIED), FALSE;
        st->dwCurrentState = state;
        return TRUE;
    }
    BOOL StartServiceA(SC_HANDLE s, DWORD argc, LPCSTR* argv) override {
        Check(s);
        ++starts;
        if (argc || argv) errors.push_back("start with arguments");
        return startOk ? TRUE : (Fail(ERROR_SERVICE_DISABLED), FALSE);
    }
    BOOL ControlService(SC_HANDLE s, DWORD control, LPSERVICE_STATUS st) override {
        Check(s);
        ++controls;
        if (control != SERVICE_CONTROL_STOP) errors.push_back("control other than stop");
        if (!st) errors.push_back("control without a record");
        if (controlOk) return TRUE;
        // With refusalState 0 the caller's record keeps what it held, which stands for a manager
        // that refuses without filling it in.
        if (refusalState) st->dwCurrentState = refusalState;
        Fail(refusalError);
        return FALSE;
    }
    BOOL CloseServiceHandle(SC_HANDLE h) override {
        ++closes;
        auto it = open.find(h);
        if (it == open.end()) {
            errors.push_back("closed a handle not open");
            return FALSE;
        }
        // A null owner marks a manager. Its services are looked for among the entries still open,
        // so closing it before them is noted, but the close itself goes through.
        if (!it->second)
            for (auto& [other, owner] : open)
                if (owner == h) errors.push_back("manager closed before its service");
        open.erase(it);
        return TRUE;
    }
    // Answers with the fake's own stored code, since Fail does not touch the system's last error.
    // A later successful call does not clear it.
    DWORD GetLastError() override { return lastError; }

private:
    // Handles run 0x1004, 0x1008 and so on and are not reused, so a second close or a use after
    // closing cannot pass for a newer handle.
    uintptr_t next_ = 0x1000;
    SC_HANDLE Issue(SC_HANDLE manager) {
        SC_HANDLE h = reinterpret_cast<SC_HANDLE>(next_ += 4);
        open[h] = manager;
        return h;
    }
    SC_HANDLE Fail(DWORD error) {
        lastError = error;
        return nullptr;
    }
    // The reverse of the check in OpenServiceA: the handle must be open and must have an owner, so
    // a manager handle passed by mistake is noted as well.
    void Check(SC_HANDLE s) {
        if (!open.count(s) || !open[s]) errors.push_back("service call on a bad handle");
    }
};

// Short names to keep the access lists in the table below readable.
constexpr DWORD Q = SERVICE_QUERY_STATUS, S = SERVICE_START, T = SERVICE_STOP;

struct PathCase {
    const char* name;
    std::function<void(FakeManager&)> configure;
    // The results expected from IsServiceRunning, ServiceStart and ServiceStop, called in that
    // order on the same fake.
    bool running, started, stopped;
    size_t stopBoxes;
    // Rights asked of the service by IsServiceRunning, ServiceStart and
    // ServiceStop, in that order; and how many starts were sent.
    std::vector<DWORD> accesses;
    int starts;
};

}  // namespace

// One fake serves all three routines of a row, so its lists and counts add up. In "running", Q
// comes from the query, S from the start, and Q and T from the stop; in "stopped" the stop ends
// after its check and T is absent. The start is sent without looking at the state first, so
// "running" expects one too.
TEST(ServiceRoutinesThroughTheSeam, EveryHandleIsClosedOnEveryPath) {
    const std::vector<PathCase> cases = {
        {"running", [](FakeManager&) {}, true, true, true, 0, {Q, S, Q, T}, 1},
        {"stopped", [](FakeManager& f) { f.state = SERVICE_STOPPED; }, false, true, true, 0,
         {Q, S, Q}, 1},
        {"paused", [](FakeManager& f) { f.state = SERVICE_PAUSED; }, false, true, true, 0,
         {Q, S, Q}, 1},
        {"start pending", [](FakeManager& f) { f.state = SERVICE_START_PENDING; }, false, true,
         true, 0, {Q, S, Q}, 1},
        {"query fails", [](FakeManager& f) { f.queryOk = FALSE; }, false, true, true, 0, {Q, S, Q},
         1},
        {"no manager", [](FakeManager& f) { f.failManagerOpen = {1, 2, 3, 4}; }, false, false, true,
         0, {}, 0},
        {"no such service", [](FakeManager& f) { f.failServiceAccess = {Q, S, T}; }, false, false,
         true, 0, {Q, S, Q}, 0},
        {"start refused", [](FakeManager& f) { f.startOk = FALSE; }, true, false, true, 0,
         {Q, S, Q, T}, 1},
        {"stop's manager fails", [](FakeManager& f) { f.failManagerOpen = {4}; }, true, true, false,
         1, {Q, S, Q}, 1},
        {"stop's open fails", [](FakeManager& f) { f.failServiceAccess = {T}; }, true, true, false,
         1, {Q, S, Q, T}, 1},
        {"stop refused, record unfilled", [](FakeManager& f) { f.controlOk = FALSE; }, true, true,
         true, 0, {Q, S, Q, T}, 1},
        {"stop refused, stopping",
         [](FakeManager& f) {
             // A refusal does not by itself fail the stop. With any state but stopped in the
             // record it counts as accepted, here because the service is already stopping.
             f.controlOk = FALSE;
             f.refusalState = SERVICE_STOP_PENDING;
         },
         true, true, true, 0, {Q, S, Q, T}, 1},
        {"stop refused, stopped",
         [](FakeManager& f) {
             // The one refusal in the table that fails the stop: the record says stopped, so
             // ServiceStop returns false and shows the text of the refusal's error.
             f.controlOk = FALSE;
             f.refusalState = SERVICE_STOPPED;
             f.refusalError = ERROR_SERVICE_NOT_ACTIVE;
         },
         true, true, false, 1, {Q, S, Q, T}, 1},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeManager fake;
        c.configure(fake);
        win::ScopedWinApi seam(fake);

        EXPECT_EQ(setup::IsServiceRunning("X"), c.running);
        // Looked at after each routine, so a handle left open is pinned on the routine that leaked
        // it.
        EXPECT_TRUE(fake.open.empty());
        EXPECT_EQ(setup::ServiceStart("X"), c.started);
        EXPECT_TRUE(fake.open.empty());
        RecordingUi ui;
        EXPECT_EQ(setup::ServiceStop("X", ui), c.stopped);
        EXPECT_TRUE(fake.open.empty());
        // Stops the test on a wrong count, because shown[0] below needs at least one box.
        ASSERT_EQ(ui.shown.size(), c.stopBoxes);
        if (c.stopBoxes) {
            EXPECT_EQ(ui.shown[0], vcl::SysErrorMessage(fake.lastError));
        }
        // The streamed part is evaluated only when the expectation fails, so front() is not called
        // on an empty list.
        EXPECT_TRUE(fake.errors.empty()) << fake.errors.front();

        for (DWORD access : fake.managerAccess)
            EXPECT_EQ(access, static_cast<DWORD>(SC_MANAGER_ALL_ACCESS));
        EXPECT_EQ(fake.serviceAccess, c.accesses);
        EXPECT_EQ(fake.starts, c.starts);
        // Four accesses mean that the stop got as far as asking for T, and a control follows
        // unless that very open failed. "running" has four and expects 1, "stopped" has three and
        // expects 0. The std::string makes this compare text, not pointers.
        EXPECT_EQ(fake.controls, c.accesses.size() == 4 && c.name != std::string("stop's open fails")
                                     ? 1 : 0);
    }
}

TEST(ServiceRoutinesThroughTheSeam, HandlesAreClosedWhenTheStopBoxRaises) {
    FakeManager fake;
    fake.failServiceAccess = {SERVICE_STOP};
    win::ScopedWinApi seam(fake);
    RecordingUi ui;
    // Throws from inside the box, while the stop still holds its manager handle. The exception
    // must reach the caller unchanged, with the handle closed on the way out.
    ui.onShow = [] { throw std::bad_alloc(); };
    EXPECT_THROW(setup::ServiceStop("X", ui), std::bad_alloc);
    EXPECT_TRUE(fake.open.empty());
    EXPECT_EQ(fake.closes, 3);  // the check's two, the stop's manager
}

TEST(ServiceRoutinesThroughTheSeam, CheckUsesTwoConnectionsAndNoSecondQuery) {
    FakeManager fake;
    // The fake stays stopped even after the start. A second query would still find it stopped, so
    // the started box can come only from the start's own result.
    fake.state = SERVICE_STOPPED;
    win::ScopedWinApi seam(fake);
    RecordingUi ui;
    setup::CheckGuardianService(ui);
    EXPECT_EQ(ui.shown, kStartedBoxes);
    EXPECT_EQ(fake.managerOpens, 2);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(fake.serviceAccess, (std::vector<DWORD>{SERVICE_QUERY_STATUS, SERVICE_START}));
    EXPECT_TRUE(fake.open.empty());
}
