#pragma once
// The image-matrix chooser: how many rows and columns of images a viewport shows.

#include <cstdint>

#include "viewer/ui/UiEvent.h"

class TanIMatrix {
public:
    virtual void SetMatrix(std::int32_t count, std::int32_t maxTiles, std::int32_t rows, std::int32_t columns) = 0;

    UiEvent<std::int32_t, std::int32_t> OnMatrix;  // rows, columns

protected:
    ~TanIMatrix() = default;
};
