/*
 * Draws lines, shapes and text on a PlatformImage through a QPainter that stays open for the life
 * of the object. An indexed picture is painted through an RGB copy, and the destructor writes the
 * changed pixels back, so the result is complete only once the painter is destroyed. The image
 * must outlive the painter. On a null image the painter never starts and the drawing calls return
 * without effect.
 */
#include "platform/gui/PlatformPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/gui/PlatformImageImpl.h"

namespace platform {

namespace {

QColor ToQColor(std::uint32_t color)
{
    // Red is in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

// Figures far outside any picture are drawn as if they were just outside it:
// the raster engine works in fixed point and every size stays in 32 bits.
int Near(std::int64_t v) { return int(std::clamp<std::int64_t>(v, -(1 << 20), 1 << 20)); }

// Used for drawing and for measuring alike, so measured widths match the text drawn.
QFont TextFont()
{
    QFont font;
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

}  // namespace

struct PlatformPainter::Impl {
    PlatformImage& image;
    QImage work;          // the image painted on when the target is indexed
    bool indexed = false;
    QPainter painter;
    QPoint current;

    explicit Impl(PlatformImage& target) : image(target)
    {
        QImage& native = image.Native().image;
        if (native.isNull()) return;
        if (native.format() == QImage::Format_Indexed8) {
            indexed = true;
            // QPainter cannot paint on an 8-bit indexed image.
            work = native.convertToFormat(QImage::Format_RGB32);
            painter.begin(&work);
        } else {
            painter.begin(&native);
        }
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        // Drawn pixels replace what is there instead of blending with it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setBrush(Qt::NoBrush);
        painter.setFont(TextFont());
    }

    ~Impl()
    {
        if (!painter.isActive()) return;
        // Painting has to end before the pixels are read back below.
        painter.end();
        if (indexed) {
            QImage& native = image.Native().image;
            // Maps to the picture's own colour table without dithering, so a flat colour stays
            // flat.
            QImage back = work.convertToFormat(QImage::Format_Indexed8, native.colorTable(),
                                               Qt::ThresholdDither | Qt::AvoidDither);
            // Only the pixels that changed take a new index, so untouched pixels
            // keep their index even where the colour table repeats a colour.
            QImage before = native.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < native.height(); ++y) {
                const QRgb* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
                const QRgb* b = reinterpret_cast<const QRgb*>(work.constScanLine(y));
                uchar* out = native.scanLine(y);
                const uchar* in = back.constScanLine(y);
                // If entries 3 and 7 are both white, an untouched pixel of index 7 stays 7 even
                // where the conversion chose 3. A pixel painted in the colour it already had
                // counts as untouched.
                for (int x = 0; x < native.width(); ++x)
                    if (a[x] != b[x]) out[x] = in[x];
            }
        }
        // Runs once, after the pixels are final, even if nothing was drawn.
        if (image.Native().changed) image.Native().changed();
    }
};

PlatformPainter::PlatformPainter(PlatformImage& image) : FImpl(std::make_unique<Impl>(image)) {}

PlatformPainter::~PlatformPainter() = default;

void PlatformPainter::SetPen(std::uint32_t color, std::int32_t width, bool dotted)
{
    QPen pen(ToQColor(color));
    // Width 0 is Qt's thinnest pen, one pixel wide; negative widths become that.
    pen.setWidth(width < 0 ? 0 : width);
    // Dash lengths count in pen widths: a pen of 3 draws 3 pixels and skips 3. The flat cap below
    // matters here, since square caps would fill the gaps.
    if (dotted) pen.setDashPattern({1.0, 1.0});
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    FImpl->painter.setPen(pen);
}

void PlatformPainter::SetBrush(bool solid, std::uint32_t color)
{
    if (solid)
        FImpl->painter.setBrush(QBrush(ToQColor(color)));
    else
        FImpl->painter.setBrush(Qt::NoBrush);
}

void PlatformPainter::MoveTo(std::int32_t x, std::int32_t y) { FImpl->current = QPoint(Near(x), Near(y)); }

void PlatformPainter::LineTo(std::int32_t x, std::int32_t y)
{
    const QPoint to(Near(x), Near(y));
    if (FImpl->painter.isActive()) FImpl->painter.drawLine(FImpl->current, to);
    // The line's end is the start of the next LineTo, and it moves even when nothing could be
    // drawn.
    FImpl->current = to;
}

void PlatformPainter::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    if (!FImpl->painter.isActive()) return;
    // The outline covers columns left .. right - 1 and rows top .. bottom - 1.
    const int l = Near(left), t = Near(top);
    // Qt's outline reaches one pixel past the size, hence the - 1: left 10 and right 20 give a
    // width of 9 and cover columns 10 to 19. Both sides are clamped first, so the subtraction
    // cannot overflow.
    FImpl->painter.drawRect(QRect(l, t, Near(right) - l - 1, Near(bottom) - t - 1));
}

void PlatformPainter::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom)
{
    if (!FImpl->painter.isActive()) return;
    const int l = Near(left), t = Near(top);
    FImpl->painter.drawEllipse(QRect(l, t, Near(right) - l - 1, Near(bottom) - t - 1));
}

void PlatformPainter::ArcAngles(std::int32_t fromDx, std::int32_t fromDy, std::int32_t toDx, std::int32_t toDy,
                                double& start, double& span)
{
    const double degrees = 180.0 / std::numbers::pi;
    // Picture rows grow downwards while Qt's angles run counter-clockwise, so y is negated. From
    // (10, 0) to (0, -10) gives start 0 and span 90; the other way round gives start 90 and span
    // 270. Equal directions give a span of 360, a full circle.
    start = std::atan2(-double(fromDy), double(fromDx)) * degrees;
    double end = std::atan2(-double(toDy), double(toDx)) * degrees;
    span = end - start;
    while (span <= 0.0) span += 360.0;
    while (span > 360.0) span -= 360.0;
}

void PlatformPainter::Arc(std::int32_t cx, std::int32_t cy, std::int32_t radius, std::int32_t fromX,
                          std::int32_t fromY, std::int32_t toX, std::int32_t toY)
{
    if (!FImpl->painter.isActive() || radius <= 0) return;
    double start = 0, span = 0;
    // Subtracted in 64 bits, since two far-apart 32-bit coordinates can differ by more than 32
    // bits hold.
    ArcAngles(Near(std::int64_t(fromX) - cx), Near(std::int64_t(fromY) - cy), Near(std::int64_t(toX) - cx),
              Near(std::int64_t(toY) - cy), start, span);
    const int r = Near(radius);
    // drawArc counts in sixteenths of a degree, so 90 degrees is passed as 1440.
    FImpl->painter.drawArc(QRect(Near(std::int64_t(cx) - r), Near(std::int64_t(cy) - r), 2 * r, 2 * r),
                           int(std::lround(start * 16)), int(std::lround(span * 16)));
}

void PlatformPainter::TextOut(std::int32_t x, std::int32_t y, const std::string& text)
{
    if (!FImpl->painter.isActive()) return;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    QFontMetrics metrics(FImpl->painter.font());
    // x and y are the top left corner of the text box, whereas drawText wants the baseline: with y
    // 10 and an ascent of 12 it draws at 22.
    QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
    QPen keep = FImpl->painter.pen();
    FImpl->painter.fillRect(box, Qt::white);
    FImpl->painter.setPen(Qt::black);
    // Keeps glyph parts that overhang their advance width from marking pixels outside the white
    // box.
    FImpl->painter.setClipRect(box);
    FImpl->painter.drawText(QPoint(x, y + metrics.ascent()), s);
    FImpl->painter.setClipping(false);
    // The text is black whatever the pen, so the caller's pen is put back for the next line or
    // shape.
    FImpl->painter.setPen(keep);
}

std::int32_t PlatformPainter::TextHeight() { return QFontMetrics(TextFont()).height(); }

std::int32_t PlatformPainter::TextWidth(const std::string& text)
{
    // The explicit length keeps zero bytes inside the text, as TextOut does, so both measure the
    // same string.
    return QFontMetrics(TextFont()).horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

}  // namespace platform
