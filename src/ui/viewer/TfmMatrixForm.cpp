/*
 * Sizes a window to the cell grid it hosts, passes a chosen matrix to OnMatrix before closing, and
 * starts the auto-close frame at each showing.
 */
#include "ui/viewer/TfmMatrixForm.h"

TfmMatrixForm::TfmMatrixForm(std::unique_ptr<platform::PlatformTimer> timer)
    : abCanvasMatrix1(this), AutoCloseFrameFrame1(this, std::move(timer))
{
    platform::SetControlName(*this, "fmMatrixForm");
    SetStayOnTop(true);
    SetLeftToRight();
    SetColor(0xC0C0C0);
    SetWidth(abCanvasMatrix1.FPanelMatrix->Width());
    SetHeight(abCanvasMatrix1.FPanelMatrix->Height());
    abCanvasMatrix1.SetMatrix(10, 10, 1, 1);
    abCanvasMatrix1.OnMatrixChosen = [this](std::int32_t rows, std::int32_t columns) {
        OnMatrix(rows, columns);
        Close();
    };
    OnShow = [this] {
        // Set again at each showing, because the same window can be opened repeatedly.
        abCanvasMatrix1.FFirstMove = true;
        AutoCloseFrameFrame1.Start();
    };
}

TfmMatrixForm::~TfmMatrixForm()
{
    OnShow = nullptr;
    AutoCloseFrameFrame1.Timer().Stop();
}
