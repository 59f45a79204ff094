// The Qt side of a PlatformImage, for the other thin types of this folder.
#pragma once

#include <QImage>
#include <QList>

#include "platform/gui/PlatformImage.h"

namespace platform {

struct PlatformImage::Impl {
    QImage image;
    QList<QRgb> colorTable;
};

}  // namespace platform
