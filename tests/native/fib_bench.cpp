// What one connection test costs (close, then open: attach, dialect, the
// server's time through a transaction, version, alias record), beside a bare
// attach and detach through the same client library. Prints figures; not a test.
#include <ibase.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fib/AliasStore.h"
#include "fib/FIBDatabase.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
    const std::string name = argc > 1 ? argv[1] : "localhost:/BASE.GDB";
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
    const char* pwEnv = std::getenv("FB_TEST_PASSWORD");
    const std::string password = pwEnv ? pwEnv : "fbs-test-pw";

    // The component, as each press of the button uses it.
    fib::MemoryAliasStore aliases;
    fib::TpFIBDatabase db(nullptr);
    db.SetAliasStore(&aliases);
    db.SetAliasName("SYSDBA");
    db.SetSQLDialect(1);
    auto press = [&] {
        db.Close();
        db.SetDBName(name);
        db.DBParams().Clear();
        db.DBParams().Add("user_name=SYSDBA");
        db.DBParams().Add("password=" + password);
        db.DBParams().Add("lc_ctype=WIN1251");
        db.Open();
    };
    press();  // loads the library and warms the server
    db.Close();
    auto t0 = Clock::now();
    for (int i = 0; i < rounds; ++i) press();
    db.Close();
    double component = Seconds(Clock::now() - t0) / rounds;

    // A bare attach and detach with the same parameter block.
    std::vector<char> dpb = {isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A', isc_dpb_password,
                             char(password.size())};
    dpb.insert(dpb.end(), password.begin(), password.end());
    const std::string charset = "WIN1251";
    dpb.push_back(isc_dpb_lc_ctype);
    dpb.push_back(char(charset.size()));
    dpb.insert(dpb.end(), charset.begin(), charset.end());
    ISC_STATUS_ARRAY status = {};
    auto t1 = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        isc_db_handle h = 0;
        isc_attach_database(status, short(name.size()), name.c_str(), &h, short(dpb.size()), dpb.data());
        if (status[0] == 1 && status[1]) {
            std::fprintf(stderr, "fib_bench: bare attach failed (%ld)\n", long(status[1]));
            return 1;
        }
        isc_detach_database(status, &h);
    }
    double bare = Seconds(Clock::now() - t1) / rounds;

    std::printf("database            %s\n", name.c_str());
    std::printf("rounds              %d\n", rounds);
    std::printf("connection test     %.3f ms (close + open with dialect, server time, version, alias)\n",
                component * 1e3);
    std::printf("bare attach+detach  %.3f ms\n", bare * 1e3);
    std::printf("ratio               %.2f\n", component / bare);
    return 0;
}
