/*
 * Shows the navigator's rows and columns in the matrix window and writes the user's choice back,
 * then raises OnPageChanged.
 */
#include "viewer/adapters/TnaMatrixInterface.h"

#include "viewer/TnaNavigatorManager.h"
#include "viewer/ui/TanOrvenixUserInterface.h"

TanIMatrix* TnaMatrixInterface::Ui() const { return FUserInterface ? FUserInterface->GetMatrix() : nullptr; }

void TnaMatrixInterface::SetNavigator(TnaNavigatorManagerBasis* navigator)
{
    // The navigator is kept in its own field, and the inherited manager pointer stays null.
    FManager = nullptr;
    FNavigator = navigator;
}

void TnaMatrixInterface::SetCanvasManager(TabCanvasManagerBasis* canvasManager) { FCanvasManager = canvasManager; }

void TnaMatrixInterface::Activate(bool on)
{
    TanIMatrix* ui = Ui();
    if (!ui) return;
    if (!on || !FNavigator) {
        ui->OnMatrix.Clear();
        return;
    }
    ui->SetMatrix(FNavigator->GetCount(), FNavigator->GetMaxTiles(), FNavigator->GetRows(), FNavigator->GetColumns());
    ui->OnMatrix = FLife.Guard([this](std::int32_t rows, std::int32_t columns) { OnMatrix(rows, columns); });
}

void TnaMatrixInterface::OnMatrix(std::int32_t rows, std::int32_t columns)
{
    if (!FNavigator) return;
    FireBeforeChange();
    FNavigator->SetMatrix(rows, columns);
    // Raised last, so the listener finds the new rows and columns already in the navigator.
    if (OnPageChanged) OnPageChanged();
}
