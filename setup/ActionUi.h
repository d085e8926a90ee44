// What the actions ask of the window: its boxes and the terminate request.
// The form passes the class library's own (VclActionUi); a test passes a
// recorder.
#pragma once

#include <string>

namespace setup {

class IActionUi {
public:
    virtual ~IActionUi() = default;
    // The plain box; returns when the user has closed it. UTF-8.
    virtual void ShowMessage(const std::string& utf8Text) = 0;
    // The warning box with Yes, No and Cancel; the answer code (mrYes...).
    virtual int AskYesNoCancel(const std::string& utf8Text) = 0;
    // The application's terminate request.
    virtual void Terminate() = 0;
};

// The class library's boxes and application object.
IActionUi& VclActionUi();

}  // namespace setup
