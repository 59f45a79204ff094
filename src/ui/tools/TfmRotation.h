#pragma once
// The rotation window: six buttons that rotate, flip or reset the active
// image's orientation. Each click fires OnRotation with the button's code
// (1 rotate 180, 2 rotate -90, 3 rotate +90, 4 flip vertical, 5 flip
// horizontal, 6 reset).

#include <cstdint>
#include <memory>

#include "ui/viewer/TfmToolsBasis.h"
#include "viewer/ui/UiEvent.h"

class TfmRotation : public TfmToolsBasis {
public:
    TfmRotation();
    // Only the two quarter turns depend on the image.
    void SetRotationEnabled(bool enabled);

    UiEvent<std::int32_t> OnRotation;

    std::unique_ptr<platform::PlatformToolButton> tbRotate180, tbRotateLeft90, tbRotateRight90, tbFlipVertical,
        tbFlipHorizontal, tbResetRotation;
};
