/*
 * Passes the matrix figures to the chooser window, and the rows and columns picked there back out
 * through OnMatrix once Bind has run.
 */
#include "ui/viewer/interfaces/TanMatrixManager.h"

#include "ui/viewer/TfmMatrixForm.h"
#include "ui/viewer/ViewerWindows.h"

void TanMatrixManager::SetMatrix(std::int32_t count, std::int32_t maxTiles, std::int32_t rows, std::int32_t columns)
{
    fmMatrixForm->SetMatrix(count, maxTiles, rows, columns);
}

void TanMatrixManager::Bind()
{
    fmMatrixForm->OnMatrix = [this](std::int32_t rows, std::int32_t columns) { OnMatrix(rows, columns); };
}
