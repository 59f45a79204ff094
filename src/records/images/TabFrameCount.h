#pragma once
// How many frames a native (uncompressed) Pixel Data value holds: one rule
// for every reader that divides such a value into frames (a whole read, a
// file's head read, the first read's step-over of a head).

#include <cstdint>

// The declared Number of Frames (at least 1) bounded by the whole frames the
// value of `valueLength` bytes holds, a frame taking rows x columns x samples
// per pixel (at least 1) x bytes per sample bytes, as the display's pixel
// buffers size a native frame; subsampled YBR_FULL_422 and YBR_PARTIAL_422
// (`photometric` 9 and 10, PhotometricCode) of three samples take two samples'
// bytes a pixel, as they are stored. When a frame's size is not known (rows,
// columns or bytes per sample below 1) the count is bounded by the value's
// bytes instead. Always at least 1 (one frame of a value shorter than one
// frame, or empty).
std::int64_t NativeFrameCount(std::int64_t declared, std::uint64_t valueLength, std::int64_t rows, std::int64_t columns,
                              std::int64_t samplesPerPixel, std::int64_t bytesPerSample, std::int32_t photometric);
