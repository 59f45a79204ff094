// The series edit window: the edit frame under a navy caption bar that drags
// the window, with Apply (remember the texts, fill the container, OK) and
// Cancel.
#pragma once

#include <memory>
#include <string>

#include "platform/Lifetime.h"
#include "platform/gui/PlatformForm.h"
#include "platform/gui/PlatformToolButton.h"
#include "ui/patientlist/TdpProxyButtonPress.h"
#include "ui/query/TabCaptionDrag.h"
#include "ui/query/dialogs/TabEditFrame.h"

class TfmEditSeries : public platform::PlatformForm {
public:
    // `folder`: where the remembered lists are; the current directory when empty.
    explicit TfmEditSeries(const std::string& folder = std::string());
    ~TfmEditSeries() override;

    TabEditFrame* FGetEditFrame() const { return FFrame.get(); }
    void FbtApplyClick();
    void FbtCancelClick() { SetModalResult(platform::PlatformModalResult::Cancel); }
    TabCaptionDrag& Drag() { return *FDrag; }

    std::unique_ptr<platform::PlatformPanel> Image1;
    std::unique_ptr<platform::PlatformPanel> pnlClose;
    std::unique_ptr<platform::PlatformToolButton> sbClose;
    std::unique_ptr<TdpProxyButtonPress> FApply;
    std::unique_ptr<TdpProxyButtonPress> FCancel;

private:
    std::unique_ptr<TabEditFrame> FFrame;
    std::unique_ptr<TabCaptionDrag> FDrag;
    // Ends first in the destructor: the events it filled are emptied.
    platform::Lifetime FLife;
};
