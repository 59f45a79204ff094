#pragma once
// The start question: announces the viewer and asks whether to go on; its
// modal result is 6 for Yes and 7 for No (Enter and Escape answer too).

#include <memory>

#include "platform/gui/PlatformToolButton.h"
#include "ui/viewer/TfmToolsBasis.h"

class TfmExecutionQuery : public TfmToolsBasis {
public:
    static constexpr const char* kTitle = " OrveNIX v. 5.55 Unicode";

    TfmExecutionQuery();
    ~TfmExecutionQuery() override;

    void FormClose() override;
    void FormKeyPress(std::int32_t character) override;
    void FormPaint() override;

    std::unique_ptr<platform::PlatformPanel> Panel1;
    std::unique_ptr<platform::PlatformPanel> Image1;
    std::unique_ptr<platform::PlatformPanel> Image2;
    std::unique_ptr<platform::PlatformLabel> Label1;
    std::unique_ptr<platform::PlatformLabel> Label2;
    std::unique_ptr<platform::PlatformToolButton> btYes;
    std::unique_ptr<platform::PlatformToolButton> btNo;
};
