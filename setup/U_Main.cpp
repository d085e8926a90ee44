#include "setup/U_Main.h"

#include <cstdint>

#include <windows.h>
#include <shellapi.h>

#include "fib/FIBRegister.h"
#include "setup/AdminPassword.h"
#include "setup/ServiceControl.h"
#include "setup/SetUpAction.h"
#include "setup/ConnectionName.h"
#include "setup/SettingsText.h"
#include "vcl/Dialogs.h"
#include "vcl/SysUtils.h"
#include "vcl/TextFile.h"
#include "win/WinApi.h"

TF_Settings* F_Settings = nullptr;

namespace {
// The data-access package makes its classes known as the program starts,
// before the form description is read, and takes the tool's password setting.
const bool fibRegistered = (fib::RegisterClasses(&setup::AdminPassword), true);
}  // namespace

vcl::TFormClass TF_Settings::FormClass(TF_Settings* self) {
    using vcl::TComponent;
    auto field = [](const char* name, auto*& member) {
        return vcl::TPublishedField{name, [&member](TComponent* c) {
                                        member = dynamic_cast<std::remove_reference_t<decltype(member)>>(c);
                                        return member != nullptr;
                                    }};
    };
    vcl::TFormClass fc;
    fc.className = "TF_Settings";
    fc.published.fields = {
        field("GroupBox1", self->GroupBox1),     field("Ed_SERVER", self->Ed_SERVER),
        field("Ed_BASE", self->Ed_BASE),         field("BB_BASE", self->BB_BASE),
        field("BB_FBInstall", self->BB_FBInstall), field("M_Messech", self->M_Messech),
        field("Panel1", self->Panel1),           field("BB_Load", self->BB_Load),
        field("BB_Close", self->BB_Close),       field("BB_Save", self->BB_Save),
        field("IBDbase", self->IBDbase),         field("IBTransaction", self->IBTransaction),
        field("IBTransRead", self->IBTransRead), field("IBQuery", self->IBQuery),
        field("DataSource1", self->DataSource1), field("BB_FBCheck", self->BB_FBCheck),
        field("BB_Services", self->BB_Services),
    };
    fc.published.methods = {
        vcl::NotifyMethod("BB_LoadClick", &TF_Settings::BB_LoadClick, self),
        vcl::NotifyMethod("BB_FBInstallClick", &TF_Settings::BB_FBInstallClick, self),
        {"IsServiceRunning", {}},
        {"ServiceStop", {}},
        {"ServiceStart", {}},
        vcl::NotifyMethod("BB_FBCheckClick", &TF_Settings::BB_FBCheckClick, self),
        vcl::NotifyMethod("BB_BASEClick", &TF_Settings::BB_BASEClick, self),
        vcl::CloseMethod("FormClose", &TF_Settings::FormClose, self),
        vcl::NotifyMethod("BB_SaveClick", &TF_Settings::BB_SaveClick, self),
        vcl::NotifyMethod("BB_ServicesClick", &TF_Settings::BB_ServicesClick, self),
    };
    fc.windowIds = {
        {"Ed_SERVER", 101}, {"Ed_BASE", 102},  {"BB_BASE", 103},     {"BB_FBInstall", 104},
        {"M_Messech", 105}, {"BB_FBCheck", 106}, {"BB_Services", 107}, {"BB_Load", 108},
        {"BB_Close", 109},  {"BB_Save", 110},  {"GroupBox1", 111},   {"Panel1", 112},
    };
    return fc;
}

// ---------------------------------------------------------------- BB_LoadClick
void TF_Settings::BB_LoadClick(vcl::TObject* /*Sender*/) {
    const std::string path = win::ProgramFolder() + setup::kSettingsFile;
    if (!win::FileExists(path)) {
        vcl::ShowMessage("Фаил не найден !!!\r\rИли вы скинули программу\r не в ту папку\r или он удален");
        Ed_BASE->SetText("");
        return;
    }
    // Closed on every path, also before a failed read reaches the default
    // handling.
    vcl::TTextFileReader file(path);
    Ed_SERVER->SetText(file.ReadLine());
    const std::string base = file.ReadLine();
    file.Close();
    Ed_BASE->SetText(base);
}

// ---------------------------------------------------------------- BB_FBInstallClick
void TF_Settings::BB_FBInstallClick(vcl::TObject* /*Sender*/) {
    setup::RunSetUpAction(M_Messech->Lines(), setup::VclActionUi());
}

// ---------------------------------------------------------------- IsServiceRunning
bool TF_Settings::IsServiceRunning(const std::string& serviceName) {
    return setup::IsServiceRunning(serviceName);
}

// ---------------------------------------------------------------- ServiceStop
bool TF_Settings::ServiceStop(const std::string& serviceName) {
    return setup::ServiceStop(serviceName, setup::VclActionUi());
}

// ---------------------------------------------------------------- ServiceStart
bool TF_Settings::ServiceStart(const std::string& serviceName) {
    return setup::ServiceStart(serviceName);
}

// ---------------------------------------------------------------- BB_FBCheckClick
void TF_Settings::BB_FBCheckClick(vcl::TObject* /*Sender*/) {
    setup::CheckGuardianService(setup::VclActionUi());
}

// ---------------------------------------------------------------- BB_BASEClick
void TF_Settings::BB_BASEClick(vcl::TObject* /*Sender*/) {
    for (;;) {
        try {
            IBDbase->Close();
            const std::string server = Ed_SERVER->Text();
            const std::string base = Ed_BASE->Text();
            IBDbase->SetDBName(setup::DatabaseName(server, base));
            IBDbase->DBParams().Clear();
            IBDbase->DBParams().Add("user_name=SYSDBA");
            IBDbase->DBParams().Add("password=" + setup::AdminPassword());
            IBDbase->DBParams().Add("lc_ctype=WIN1251");
            IBDbase->Open();
            break;
        } catch (...) {
            // The failure's own text is never shown: the question stands for it.
        }
        const int answer = vcl::MessageDlg("Повторить подключение ?", vcl::mtWarning, vcl::mbAbortRetryIgnore, 0);
        if (answer == vcl::mrRetry) continue;
        if (answer == vcl::mrIgnore) return;
        if (answer == vcl::mrAbort) vcl::Application->Terminate();
        break;
    }
    // The outcome goes by the connection's state, not by how the last attempt ended.
    if (IBDbase->Connected())
        vcl::ShowMessage("Поздравляю !!! Соединение удачно прошло");
    else
        vcl::ShowMessage("Ошибка подключения к \r" + vcl::AnsiToUtf8(IBDbase->DBName()) +
                         "\r !!! Проверьте все ли запущено и указаный путь");
}

// ---------------------------------------------------------------- FormClose
void TF_Settings::FormClose(vcl::TObject* /*Sender*/, vcl::TCloseAction& /*Action*/) {
    // The close goes on (the action stays caHide) and ends the program.
    IBDbase->Close();
}

// ---------------------------------------------------------------- BB_SaveClick
void TF_Settings::BB_SaveClick(vcl::TObject* /*Sender*/) {
    const std::string server = Ed_SERVER->Text();
    const std::string base = Ed_BASE->Text();
    const std::string serverPart = setup::ServerPart(server);
    const std::string databasePart = setup::DatabasePart(base);
    const std::string path = win::ProgramFolder() + setup::kSettingsFile;
    vcl::TMemoStrings& lines = M_Messech->Lines();
    const bool exists = win::FileExists(path);
    // Not guarded: a file that cannot be read reaches the default handling,
    // nothing is written, and the buffer keeps what it held.
    if (exists) lines.LoadFile(path);
    setup::PutSettingsLines(lines, exists, serverPart, databasePart);
    try {
        lines.SaveFile(path);
        lines.ClearText();
        vcl::ShowMessage("настройки сохранены");
    } catch (...) {
        lines.ClearText();
        vcl::ShowMessage("ошибка сохранения настроек");
    }
}

// ---------------------------------------------------------------- BB_ServicesClick
void TF_Settings::BB_ServicesClick(vcl::TObject* /*Sender*/) {
    // Whether the console opens is not looked at: the shell reports its own failures.
    win::Win().ShellExecuteA(nullptr, "open", "services.msc", "/s", nullptr, SW_SHOWNORMAL);
}

// ---------------------------------------------------------------- WaitSeconds
void WaitSeconds(unsigned char seconds) {
    // Elapsed time, not the time of day: a clock change neither lengthens nor
    // shortens the wait. The end is tested after each whole pass.
    const std::uint64_t start = win::Win().ElapsedMilliseconds();
    const std::uint64_t span = seconds * 1000ull;
    do {
        vcl::Application->ProcessMessages();
        win::Win().Sleep(10);
    } while (win::Win().ElapsedMilliseconds() - start < span);
}

// ---------------------------------------------------------------- ShellCopyFile
bool ShellCopyFile(const std::string& from, const std::string& to) {
    // Lists of one name each, ended by two NULs.
    std::string source = from + std::string(2, '\0');
    std::string target = to + std::string(2, '\0');
    SHFILEOPSTRUCTA operation{};
    operation.hwnd = nullptr;
    operation.wFunc = FO_COPY;
    operation.pFrom = source.c_str();
    operation.pTo = target.c_str();
    operation.fFlags = FOF_NOCONFIRMATION | FOF_ALLOWUNDO;
    operation.fAnyOperationsAborted = FALSE;
    operation.hNameMappings = nullptr;
    operation.lpszProgressTitle = nullptr;
    return win::Win().SHFileOperationA(&operation) == 0;
}
