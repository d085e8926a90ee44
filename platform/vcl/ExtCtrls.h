// The panel.
#pragma once

#include "vcl/Controls.h"

namespace vcl {

enum TPanelBevel { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
public:
    explicit TPanel(TComponent* owner);
    const char* ClassName() const override { return "TPanel"; }
    bool SetProperty(const std::string& name, const TDfmValue& value) override;

protected:
    void CreateParams(TCreateParams& params) override;
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // Defaults for a description that names no bevels: one raised edge outside, none inside.
    TPanelBevel bevelOuter_ = bvRaised, bevelInner_ = bvNone;
    // In pixels and shared by both bevels; zero or less draws no lines.
    int bevelWidth_ = 1;
};

}  // namespace vcl
