#pragma once
// Pixel buffers of one sample per pixel.

#include "display/pixels/TnaPixelsBuffer.h"

class TnaOneChanelGroup : public TnaPixelsBuffer {
public:
    using TnaPixelsBuffer::TnaPixelsBuffer;
};
