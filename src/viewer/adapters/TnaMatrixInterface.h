#pragma once
// Binds the image-matrix chooser to the rows and columns of the shown
// series' navigator.

#include <cstdint>
#include <functional>

#include "platform/Lifetime.h"
#include "viewer/adapters/TiaToolsInterface.h"

class TnaNavigatorManagerBasis;
class TanIMatrix;

class TnaMatrixInterface : public TiaToolsInterface {
public:
    void SetNavigator(TnaNavigatorManagerBasis* navigator);
    TnaNavigatorManagerBasis* GetNavigator() const { return FNavigator; }
    void Activate(bool on) override;
    // Stores the canvas manager; no canvas event belongs to the matrix.
    void SetCanvasManager(TabCanvasManagerBasis* canvasManager) override;

    // The page becomes the block of rows x columns images holding the
    // current one; the current image stays.
    void OnMatrix(std::int32_t rows, std::int32_t columns);

    // The page changed: the display controller lays out and repaints it.
    std::function<void()> OnPageChanged;

private:
    platform::Lifetime FLife;
    TanIMatrix* Ui() const;

    TnaNavigatorManagerBasis* FNavigator = nullptr;
};
