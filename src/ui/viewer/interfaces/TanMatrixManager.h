/*
 * Declares the link between the matrix interface and its chooser window; Bind must run before
 * choices arrive.
 */
#pragma once
// The image-matrix chooser.

#include "viewer/ui/TanIMatrix.h"

class TanMatrixManager : public TanIMatrix {
public:
    void SetMatrix(std::int32_t count, std::int32_t maxTiles, std::int32_t rows, std::int32_t columns) override;
    void Bind();
};
