// The Qt side of a PlatformImage, for the other thin types of this folder.
#pragma once

#include <QImage>
#include <QList>

#include <functional>

#include "platform/gui/PlatformImage.h"

namespace platform {

struct PlatformImage::Impl {
    QImage image;
    QList<QRgb> colorTable;
    // Set by the control that shows the picture: called after something was
    // drawn or pasted into it, so that the screen follows (as a control
    // repaints itself when its picture's canvas changes). Belongs to the
    // picture object, not its pixels: copies start without it and an
    // assignment keeps the target's.
    std::function<void()> changed;
};

}  // namespace platform
