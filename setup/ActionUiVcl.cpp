/*
 * Answers the actions' requests with the class library's dialogs and application object, using one
 * stateless instance that is created on first use and shared by all callers.
 */
#include "setup/ActionUi.h"

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace setup {
namespace {

class VclUi final : public IActionUi {
public:
    void ShowMessage(const std::string& utf8Text) override { vcl::ShowMessage(utf8Text); }
    int AskYesNoCancel(const std::string& utf8Text) override {
        return vcl::MessageDlg(utf8Text, vcl::mtWarning, vcl::mbYesNoCancel, 0);
    }
    void Terminate() override { vcl::Application->Terminate(); }
};

}  // namespace

IActionUi& VclActionUi() {
    static VclUi ui;
    return ui;
}

}  // namespace setup
