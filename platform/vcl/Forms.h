// The application object and forms.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

#include "vcl/Classes.h"

namespace vcl {

class TForm;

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

private:
    std::string title_;
    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    bool terminated_ = false;
};

extern TApplication* Application;

}  // namespace vcl
