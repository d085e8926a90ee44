// The connection test button of the form in-process, through the client
// bridge beside the exe to the real server: the parameter lines that the
// handler sets, the alias record that the open writes (its values in the
// order they are written, its keys made when missing), and the boxes, all
// in one log.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "setup/U_Main.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

const char kSoftwareKey[] = "Software\\FIBC_Software";
const char kAliasesKey[] = "Software\\FIBC_Software\\Aliases";
const char kAliasKey[] = "Software\\FIBC_Software\\Aliases\\SYSDBA";

std::string TestPassword() {
    const char* p = std::getenv("FB_TEST_PASSWORD");
    return p ? p : "fbs-test-pw";
}

std::vector<std::string>* theLog = nullptr;

// ---- the registry writes, seen where this program imports them -----------

using SetValueFn = LONG(WINAPI*)(HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD);
SetValueFn realSetValue = nullptr;

LONG WINAPI LoggedSetValue(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    if (theLog) {
        std::string text = type == REG_SZ && data ? reinterpret_cast<const char*>(data) : "(not a text)";
        theLog->push_back(std::string("value ") + (name ? name : "") + " = " + text);
    }
    return realSetValue(key, name, reserved, type, data, size);
}

// Puts a function of ours in this program's import table in the place of
// one it imports, for the object's lifetime; the real one stays callable.
class ImportHook {
public:
    ImportHook(const char* dll, const char* function, void* replacement) {
        auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
        auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
        const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        for (auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); imp->Name; ++imp) {
            if (_stricmp(reinterpret_cast<char*>(base + imp->Name), dll) != 0) continue;
            auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
            auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
            for (; names->u1.AddressOfData; ++names, ++slots) {
                if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
                auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
                if (std::strcmp(reinterpret_cast<char*>(byName->Name), function) != 0) continue;
                slot_ = &slots->u1.Function;
                original_ = *slot_;
                Put(reinterpret_cast<decltype(original_)>(replacement));
                return;
            }
        }
    }
    ~ImportHook() {
        if (slot_) Put(original_);
    }
    ImportHook(const ImportHook&) = delete;
    ImportHook& operator=(const ImportHook&) = delete;
    bool found() const { return slot_ != nullptr; }
    void* original() const { return reinterpret_cast<void*>(original_); }

private:
    decltype(IMAGE_THUNK_DATA::u1.Function)* slot_ = nullptr;
    decltype(IMAGE_THUNK_DATA::u1.Function) original_ = 0;
    void Put(decltype(original_) value) {
        DWORD old = 0;
        VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &old);
        *slot_ = value;
        VirtualProtect(slot_, sizeof *slot_, old, &old);
    }
};

// ---- the boxes, answered from inside their own loop -----------------------

const int kMessageTextId = 50;

// A thread timer that fires inside a box's loop: each box of the class
// library goes into the log with its text and is answered with the button
// given for its kind (the plain box's OK, the question's answer).
class BoxAnswerer {
public:
    explicit BoxAnswerer(int questionAnswer) : questionAnswer_(questionAnswer) {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 20, &Tick);
    }
    ~BoxAnswerer() {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }

private:
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM) {
        wchar_t cls[32] = {};
        GetClassNameW(hwnd, cls, 32);
        if (std::wcscmp(cls, L"TMessageForm") != 0 || !IsWindowVisible(hwnd)) return TRUE;
        if (GetPropW(hwnd, L"FbsAnswered")) return TRUE;
        SetPropW(hwnd, L"FbsAnswered", hwnd);
        wchar_t text[512] = {};
        GetDlgItemTextW(hwnd, kMessageTextId, text, 512);
        theLog->push_back("box " + vcl::WideToUtf8(text));
        int id = GetDlgItem(hwnd, vcl::mrOk) ? vcl::mrOk : current_->questionAnswer_;
        PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(hwnd, id)));
        return TRUE;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        if (current_) EnumThreadWindows(GetCurrentThreadId(), &Visit, 0);
    }
    static inline BoxAnswerer* current_ = nullptr;
    int questionAnswer_;
    UINT_PTR timer_ = 0;
};

bool KeyExists(const char* path) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

struct ConnectionButton : ::testing::Test {
    void SetUp() override {
        _putenv(("ISC_PASSWORD=" + TestPassword()).c_str());
        RegDeleteTreeA(HKEY_CURRENT_USER, kSoftwareKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kSoftwareKey);
        ASSERT_FALSE(KeyExists(kSoftwareKey));
        form = new TF_Settings(vcl::Application);
        form->LoadFromResource(TF_Settings::FormClass(form));
        theLog = &log;
    }
    void TearDown() override {
        theLog = nullptr;
        delete form;
        RegDeleteTreeA(HKEY_CURRENT_USER, kSoftwareKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kSoftwareKey);
    }
    TF_Settings* form = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(ConnectionButton, SetsTheLinesAndTheOpenWritesTheAliasRecordBeforeTheBox) {
    const std::vector<std::string> lines = {"user_name=SYSDBA", "password=" + TestPassword(), "lc_ctype=WIN1251"};
    // The form's own lines come in another order.
    ASSERT_NE(form->IBDbase->DBParams().Lines(), lines);

    ImportHook hook("advapi32.dll", "RegSetValueExA", reinterpret_cast<void*>(&LoggedSetValue));
    ASSERT_TRUE(hook.found()) << "the program does not import RegSetValueExA";
    realSetValue = reinterpret_cast<SetValueFn>(hook.original());
    {
        BoxAnswerer answerer(vcl::mrIgnore);
        form->BB_BASE->Click();  // the design-time fields: localhost:/BASE.GDB
    }
    EXPECT_EQ(form->IBDbase->DBParams().Lines(), lines);
    EXPECT_EQ(form->IBDbase->DBName(), "localhost:/BASE.GDB");
    EXPECT_EQ(log, (std::vector<std::string>{"value Database Name = localhost:/BASE.GDB", "value user_name = SYSDBA",
                                             "value lc_ctype = WIN1251", "value sql_role_name = ",
                                             "value SQL_DIALECT = 1", "box Поздравляю !!! Соединение удачно прошло"}));
    for (const char* key : {kSoftwareKey, kAliasesKey, kAliasKey}) EXPECT_TRUE(KeyExists(key)) << key;
}

// A refused attempt leaves the same lines, and the question comes after it.
TEST_F(ConnectionButton, ARefusedAttemptLeavesTheSameLines) {
    form->Ed_BASE->SetText("NOPE");
    {
        BoxAnswerer answerer(vcl::mrIgnore);
        form->BB_BASE->Click();
    }
    EXPECT_EQ(form->IBDbase->DBParams().Lines(),
              (std::vector<std::string>{"user_name=SYSDBA", "password=" + TestPassword(), "lc_ctype=WIN1251"}));
    EXPECT_EQ(form->IBDbase->DBName(), "localhost:/NOPE.gdb");
    EXPECT_EQ(log, std::vector<std::string>{"box Повторить подключение ?"});
    EXPECT_FALSE(form->IBDbase->Connected());
}
