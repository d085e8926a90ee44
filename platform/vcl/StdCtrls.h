// Standard controls: edit box, memo, button, group box.
#pragma once

#include <memory>
#include <string>

#include "vcl/Controls.h"
#include "vcl/LineText.h"
#include "vcl/MemoStrings.h"

namespace vcl {

// An edit box of one line; its text is data, in the ANSI code page.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent* owner);
    const char* ClassName() const override { return "TEdit"; }

    std::string Text() const;
    void SetText(const std::string& ansi);
    bool AutoSelect() const { return autoSelect_; }
    void SelectAll();

    bool SetProperty(const std::string& name, const TDfmValue& value) override;
    bool WantsChars() const override { return true; }
    void ChangeScale(int m, int d) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
    void FocusChanged(bool focused) override;
    // The height that the font asks for: its text height and the border.
    void AdjustHeight();

private:
    std::wstring text_;  // until the window exists
    bool autoSelect_ = true;
    bool autoSize_ = true;
    bool mouseDown_ = false;
};

// A memo: a multi-line edit box whose text its line list works on.
class TMemo : public TWinControl, public IMemoText {
public:
    explicit TMemo(TComponent* owner);
    ~TMemo() override;
    const char* ClassName() const override { return "TMemo"; }

    TMemoStrings& Lines() { return *lines_; }
    bool ReadOnly() const { return readOnly_; }
    bool WordWrap() const { return wordWrap_; }

    // IMemoText: the control's text as ANSI bytes.
    const std::string& GetText() const override { return text_; }
    bool SetText(const std::string& ansi) override;
    void ReplaceText(size_t pos, size_t len, const std::string& ansi) override;

    bool SetProperty(const std::string& name, const TDfmValue& value) override;
    bool WantsChars() const override { return true; }

protected:
    void CreateParams(TCreateParams& params) override;
    void CreateWnd() override;
    HBRUSH CNCtlColor(HDC dc) override;

private:
    std::string text_;  // what the control holds, byte for byte
    std::unique_ptr<TMemoStrings> lines_;
    bool readOnly_ = false, wordWrap_ = true, ctl3D_ = true;
};

class TButton : public TWinControl {
public:
    explicit TButton(TComponent* owner);
    const char* ClassName() const override { return "TButton"; }

    TNotifyEvent OnClick;
    // What a press does: runs OnClick.
    virtual void Click();

    bool SetProperty(const std::string& name, const TDfmValue& value) override;
    bool BindEvent(const std::string& name, const TMethod& method) override;

protected:
    void CreateParams(TCreateParams& params) override;
    bool CNCommand(WORD notifyCode) override;
    void FocusChanged(bool focused) override;
};

class TGroupBox : public TWinControl {
public:
    explicit TGroupBox(TComponent* owner);
    const char* ClassName() const override { return "TGroupBox"; }

protected:
    void CreateParams(TCreateParams& params) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
};

}  // namespace vcl
