// The application object and forms.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Controls.h"
#include "vcl/FormReader.h"

namespace vcl {

enum TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter,
                 poDesktopCenter, poMainFormCenter, poOwnerFormCenter };

// Builds a TMethod entry of a form's published-method table.
template <class Form>
TMethod NotifyMethod(const char* name, void (Form::*method)(TObject*), Form* self) {
    return {name, TNotifyEvent([self, method](TObject* sender) { (self->*method)(sender); })};
}
template <class Form>
TMethod CloseMethod(const char* name, void (Form::*method)(TObject*, TCloseAction&), Form* self) {
    return {name, TCloseEvent([self, method](TObject* sender, TCloseAction& action) {
                (self->*method)(sender, action);
            })};
}

// What a form class publishes to its description, bound to one form
// object: a form class T provides static TFormClass FormClass(T* self).
struct TFormClass {
    const char* className;          // also names the RCDATA resource, upper-cased
    TPublishedClass published;      // fields (declaration order) and methods
    // Window ids by control name, so that a driver can find the controls.
    std::vector<std::pair<std::string, int>> windowIds;
};

class TForm : public TWinControl {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;
    const char* ClassName() const override;

    TCloseEvent OnClose;

    // Reads the form description of its class from the program's resources
    // and makes the window, still hidden.
    void LoadFromResource(const TFormClass& formClass);
    // The same from a description's text (tests).
    void LoadFromText(const std::string& text, const TFormClass& formClass);

    // The close of the form: OnClose, then the end of the program when this
    // is the main form, else the window is hidden.
    void Close();
    // Shows the window (placed by Position at the first show).
    void Show(int showCommand = SW_SHOWNORMAL);
    void Hide();

    // The control that has, or last had, the focus within the form.
    TControl* ActiveControl() const { return focused_; }
    // Moves the focus along the tab order.
    void SelectNext(TControl* current, bool forward);
    void SelectFirst();
    // The tab stops that can take the focus now, in tab order.
    std::vector<TControl*> TabStops() const;
    // Presses the button whose caption's accelerator is ch; false if none.
    bool DialogChar(wchar_t ch);

    TFormBorderStyle BorderStyle() const { return borderStyle_; }
    TPosition Position() const { return position_; }
    SIZE ClientSize() const override;
    int PixelsPerInch() const { return pixelsPerInch_; }

    bool SetProperty(const std::string& name, const TDfmValue& value) override;
    bool BindEvent(const std::string& name, const TMethod& method) override;
    void Loaded() override;
    void CreateHandle() override;

    // Called by a control of the form when it takes the focus.
    void NoteFocus(TControl* control);
    // Called by the loop for a pointer move over the form or its controls.
    void NoteMouseMove(const MSG& msg);

    // Scales the form as the class library does on a screen of screenPpi
    // pixels per inch (public for tests).
    void ScaleForScreen(int screenPpi);

protected:
    void CreateParams(TCreateParams& params) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    TFormClass formClass_{};
    TControl* focused_ = nullptr;
    TFormBorderStyle borderStyle_ = bsSizeable;
    TPosition position_ = poDesigned;
    int clientWidth_ = 0, clientHeight_ = 0;
    int pixelsPerInch_ = 96, textHeight_ = 13;
    bool shown_ = false;
    HWND tooltip_ = nullptr;
    bool hintsMade_ = false;
    std::vector<std::wstring> hintTexts_;

    void CreateHints();
    void CentreOnScreen();
};

class TApplication : public TComponent {
public:
    explicit TApplication(TComponent* owner);
    ~TApplication() override;
    const char* ClassName() const override { return "TApplication"; }

    // Derived once, at creation, from the executable's path; UTF-8.
    const std::string& Title() const { return title_; }
    // The hidden application window: owner of the message boxes.
    HWND Handle() const { return handle_; }
    TForm* MainForm() const { return mainForm_; }

    void Initialize();
    template <class T>
    void CreateForm(T*& reference);
    void Run();

    // Posts a quit message; the request is recorded when a loop takes it.
    void Terminate();
    bool Terminated() const { return terminated_; }
    // Records a quit message that a loop of its own (a modal box) has taken.
    void NoteQuit() { terminated_ = true; }

    // Takes one waiting message and handles it as the main loop does (quit
    // recorded, dialog keys, hints); false when the queue was empty.
    bool ProcessMessage();
    // Handles every waiting message.
    void ProcessMessages();
    // The default handling of a failure that escapes a handler.
    void HandleException(const std::exception& e);

    // The keys that the toolkit handles before the control that has the
    // focus: Tab, Enter, Esc and the accelerators. True when taken.
    bool IsKeyMsg(const MSG& msg);
    // The main form or the application's window was restored after a
    // minimised start: the other follows.
    void NoteRestored() { RestoreFromMinimized(); }

private:
    std::string title_;
    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
    bool minimized_ = false;

    static LRESULT CALLBACK AppWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    void RestoreFromMinimized();
};

extern TApplication* Application;

// The program's end: destroys the application object and with it every
// form and component; called by the start routine after the loop, and at
// the latest when the program exits.
void DoneApplication();

template <class T>
void TApplication::CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    try {
        form->LoadFromResource(T::FormClass(form));
    } catch (...) {
        reference = nullptr;
        delete form;
        throw;
    }
    if (!mainForm_) mainForm_ = form;
}

}  // namespace vcl
