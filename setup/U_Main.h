// The tool's one window: the settings form with its handlers.
#pragma once

#include <string>

#include "fib/FIBComponents.h"
#include "fib/FIBDatabase.h"
#include "vcl/Buttons.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TF_Settings : public vcl::TForm {
public:  // published: created from the form description, owned by the form
    vcl::TGroupBox* GroupBox1 = nullptr;
    vcl::TEdit* Ed_SERVER = nullptr;
    vcl::TEdit* Ed_BASE = nullptr;
    vcl::TBitBtn* BB_BASE = nullptr;
    vcl::TBitBtn* BB_FBInstall = nullptr;
    vcl::TMemo* M_Messech = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TBitBtn* BB_Load = nullptr;
    vcl::TBitBtn* BB_Close = nullptr;
    vcl::TBitBtn* BB_Save = nullptr;
    fib::TpFIBDatabase* IBDbase = nullptr;
    fib::TpFIBTransaction* IBTransaction = nullptr;
    fib::TpFIBTransaction* IBTransRead = nullptr;
    fib::TpFIBDataSet* IBQuery = nullptr;
    fib::TDataSource* DataSource1 = nullptr;
    vcl::TButton* BB_FBCheck = nullptr;
    vcl::TBitBtn* BB_Services = nullptr;

    void BB_LoadClick(vcl::TObject* Sender);
    void BB_FBInstallClick(vcl::TObject* Sender);
    bool IsServiceRunning(const std::string& serviceName);
    bool ServiceStop(const std::string& serviceName);
    bool ServiceStart(const std::string& serviceName);
    void BB_FBCheckClick(vcl::TObject* Sender);
    void BB_BASEClick(vcl::TObject* Sender);
    void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
    void BB_SaveClick(vcl::TObject* Sender);
    void BB_ServicesClick(vcl::TObject* Sender);

public:
    using vcl::TForm::TForm;
    // The published fields and methods, and the controls' window ids.
    static vcl::TFormClass FormClass(TF_Settings* self);
};

extern TF_Settings* F_Settings;

// Returns once at least the given seconds (0 to 59) have elapsed, handling
// the application's waiting messages all the while, in passes of 10 ms of
// sleep; at least one pass.
void WaitSeconds(unsigned char seconds);
// One file copied by the shell (SHFileOperationA, FO_COPY, no confirmation,
// undo allowed); true when the shell returns 0.
bool ShellCopyFile(const std::string& from, const std::string& to);
