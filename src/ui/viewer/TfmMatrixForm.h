#pragma once
// The image-matrix chooser: hosts the cell grid, reports the chosen rows and
// columns and closes; it also closes itself when the mouse leaves it.

#include <cstdint>
#include <memory>

#include "platform/gui/PlatformForm.h"
#include "ui/viewer/TAutoCloseFrameFrame.h"
#include "ui/viewer/TabCanvasMatrix.h"
#include "viewer/ui/UiEvent.h"

class TfmMatrixForm : public platform::PlatformForm {
public:
    explicit TfmMatrixForm(std::unique_ptr<platform::PlatformTimer> timer = nullptr);
    ~TfmMatrixForm() override;

    void SetMatrix(std::int32_t count, std::int32_t limit, std::int32_t rows, std::int32_t columns)
    {
        abCanvasMatrix1.SetMatrix(count, limit, rows, columns);
    }

    TabCanvasMatrix abCanvasMatrix1;
    TAutoCloseFrameFrame AutoCloseFrameFrame1;
    UiEvent<std::int32_t, std::int32_t> OnMatrix;
};
