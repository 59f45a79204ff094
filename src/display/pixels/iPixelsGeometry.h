#pragma once
// What the display/image coordinate mapping reads of a pixel buffer: the frame
// as the buffer holds it after its last preparation. Every pixel buffer
// implements it.
//
//   GetRect            the visible rectangle of the frame as held (after the
//                      turn and the mirrors), rows counted from the top of the
//                      picture as the view shows it
//   GetZoom            the zoom of the last preparation
//   GetWidth/GetHeight the frame as held: the record's columns and rows,
//                      exchanged when the frame is turned
//   IsRotatedLeft      held turned 90 degrees counter-clockwise
//   IsRotatedRight     held turned 90 degrees clockwise (never both)
//   IsColumnsFlipped   held mirrored left-right (after the turn)
//   IsRowsFlipped      held mirrored top-bottom (after the turn)

#include <cstdint>

#include "display/view/TnaRect.h"

class iPixelsGeometry {
public:
    virtual ~iPixelsGeometry() = default;

    virtual TnaRect GetRect() const = 0;
    virtual float GetZoom() const = 0;
    virtual std::int32_t GetWidth() const = 0;
    virtual std::int32_t GetHeight() const = 0;
    virtual bool IsRotatedLeft() const = 0;
    virtual bool IsRotatedRight() const = 0;
    virtual bool IsColumnsFlipped() const = 0;
    virtual bool IsRowsFlipped() const = 0;

    // Where the record's pixel (column, row) lies in the frame as held: turned,
    // then mirrored; (u, v) counted from the held frame's left and top.
    void HeldPosition(std::int64_t column, std::int64_t row, std::int64_t& u, std::int64_t& v) const
    {
        const std::int64_t w = GetWidth(), h = GetHeight();
        u = column;
        v = row;
        if (IsRotatedLeft()) {
            u = row;
            v = h - 1 - column;
        } else if (IsRotatedRight()) {
            u = w - 1 - row;
            v = column;
        }
        if (IsColumnsFlipped()) u = w - 1 - u;
        if (IsRowsFlipped()) v = h - 1 - v;
    }
};
