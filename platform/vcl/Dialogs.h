// The class library's message boxes: the message form (plain box and warning
// box) and the system's error box. Texts are UTF-8.
#pragma once

#include <string>

namespace vcl {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore };

// One bit (1u << TMsgDlgBtn) per button.
using TMsgDlgButtons = unsigned;
constexpr TMsgDlgButtons mbYesNoCancel = (1u << mbYes) | (1u << mbNo) | (1u << mbCancel);
constexpr TMsgDlgButtons mbAbortRetryIgnore = (1u << mbAbort) | (1u << mbRetry) | (1u << mbIgnore);

// Answer codes.
constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5,
              mrYes = 6, mrNo = 7;

// Control ids of the message form's children, so that a driver can read them;
// each button's id is its answer code.
constexpr int kMsgTextId = 50;
constexpr int kMsgIconId = 51;

// Shows the message form modally and returns the answer; Cancel when it was
// closed without a choice or ended by a terminate request.
int MessageDlg(const std::string& utf8Text, TMsgDlgType type, TMsgDlgButtons buttons,
               int helpContext);

// The plain box: the text and "OK", captioned with the application's title.
void ShowMessage(const std::string& utf8Text);

// The system's error box (stop sign, OK), owned by the application's window
// and captioned with its title; the text is shown unchanged.
void ShowErrorBox(const std::string& utf8Text);

}  // namespace vcl
