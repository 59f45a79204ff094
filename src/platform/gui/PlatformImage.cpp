/*
 * Holds a bitmap in a QImage and keeps the pixels, the depth in FBitsPerPixel and a separately
 * stored colour table in step. Requested depths are first reduced to 8, 24 or 32, so FBitsPerPixel
 * / 8 gives the bytes of one pixel in the copying loops. The stored table survives depth changes
 * and is attached to the QImage when that becomes 8-bit. Paste reports through the changed
 * callback, while resizing and changing the depth do not.
 */
#include "platform/gui/PlatformImage.h"

#include <QImage>
#include <algorithm>
#include <cstring>

#include "platform/gui/PlatformImageImpl.h"

namespace platform {

namespace {

QImage::Format FormatOf(std::int32_t bits)
{
    if (bits == 8) return QImage::Format_Indexed8;
    return bits == 32 ? QImage::Format_RGB32 : QImage::Format_BGR888;
}

std::int32_t NormalBits(std::int32_t bits) { return bits == 8 || bits == 32 ? bits : 24; }

QImage MakeImage(std::int32_t width, std::int32_t height, std::int32_t bits)
{
    // A size without area gives a null QImage, which SetSize, SetBitsPerPixel and Paste test for
    // before they touch pixels.
    if (width <= 0 || height <= 0) return QImage();
    QImage image(width, height, FormatOf(bits));
    if (image.isNull()) return image;
    // QImage leaves new pixel memory uninitialised, so it is cleared here.
    image.fill(0);
    return image;
}

}  // namespace

PlatformImage::PlatformImage() : FImpl(std::make_unique<Impl>()) {}

PlatformImage::PlatformImage(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel)
    : FImpl(std::make_unique<Impl>()), FBitsPerPixel(NormalBits(bitsPerPixel))
{
    FImpl->image = MakeImage(width, height, FBitsPerPixel);
}

PlatformImage::~PlatformImage() = default;

PlatformImage::PlatformImage(const PlatformImage& other)
    : FImpl(std::make_unique<Impl>(*other.FImpl)), FBitsPerPixel(other.FBitsPerPixel)
{
    FImpl->changed = nullptr;
}

PlatformImage& PlatformImage::operator=(const PlatformImage& other)
{
    if (this != &other) {
        // The callback is set aside because the next line overwrites the whole Impl.
        std::function<void()> changed = std::move(FImpl->changed);
        *FImpl = *other.FImpl;
        FImpl->changed = std::move(changed);
        FBitsPerPixel = other.FBitsPerPixel;
    }
    return *this;
}

std::int32_t PlatformImage::Width() const { return FImpl->image.width(); }
std::int32_t PlatformImage::Height() const { return FImpl->image.height(); }
std::int32_t PlatformImage::BytesPerLine() const { return static_cast<std::int32_t>(FImpl->image.bytesPerLine()); }

void PlatformImage::SetSize(std::int32_t width, std::int32_t height)
{
    // A default-built image has no depth yet; it is settled before FBitsPerPixel / 8 is used as a
    // size.
    if (FBitsPerPixel == 0) FBitsPerPixel = 24;
    QImage next = MakeImage(width, height, FBitsPerPixel);
    if (!next.isNull() && FBitsPerPixel == 8) next.setColorTable(FImpl->colorTable);
    const QImage& old = FImpl->image;
    if (!next.isNull() && !old.isNull()) {
        std::int32_t rows = std::min(old.height(), next.height());
        // Rows are copied one by one because the line lengths of the two images can differ.
        // Shrinking a 24-bit image from 10 to 6 pixels wide copies 6 * 3 = 18 bytes of each kept
        // row.
        std::size_t bytes = std::size_t(std::min(old.width(), next.width())) * (FBitsPerPixel / 8);
        for (std::int32_t y = 0; y < rows; ++y) std::memcpy(next.scanLine(y), old.constScanLine(y), bytes);
    }
    FImpl->image = next;
}

void PlatformImage::SetBitsPerPixel(std::int32_t bits)
{
    bits = NormalBits(bits);
    if (bits == FBitsPerPixel) return;
    // The step belongs to the old depth, so it is read before FBitsPerPixel changes.
    const std::size_t step = FBitsPerPixel == 32 ? 4 : 3;
    FBitsPerPixel = bits;
    if (FImpl->image.isNull()) return;
    if (bits == 8) {
        // Greys: the mean of the three channels as the index.
        QImage next(FImpl->image.width(), FImpl->image.height(), QImage::Format_Indexed8);
        next.setColorTable(FImpl->colorTable);
        for (int y = 0; y < next.height(); ++y) {
            const std::uint8_t* in = FImpl->image.constScanLine(y);
            std::uint8_t* out = next.scanLine(y);
            // The sum is an int and cannot overflow a byte: 10, 20 and 60 give 90 / 3 = 30. With a
            // step of 4 the fourth byte is skipped.
            for (int x = 0; x < next.width(); ++x, in += step) out[x] = std::uint8_t((in[0] + in[1] + in[2]) / 3);
        }
        FImpl->image = next;
    } else {
        QImage source = FImpl->image;
        // Indices past the end of a short table become greys: with 16 entries, index 200 converts
        // to grey 200. The padding goes into a local copy, so the stored table stays as it was.
        if (source.colorTable().size() < 256) {
            QList<QRgb> table = source.colorTable();
            while (table.size() < 256) table.push_back(qRgb(table.size(), table.size(), table.size()));
            source.setColorTable(table);
        }
        FImpl->image = source.convertToFormat(FormatOf(bits));
    }
}

std::uint8_t* PlatformImage::ScanLine(std::int32_t row)
{
    // A null image has height 0, so every row is refused. The non-const scanLine first separates
    // pixel data shared with a copy, which keeps writes inside this image.
    if (row < 0 || row >= Height()) return nullptr;
    return FImpl->image.scanLine(row);
}

const std::uint8_t* PlatformImage::ScanLine(std::int32_t row) const
{
    if (row < 0 || row >= Height()) return nullptr;
    return FImpl->image.constScanLine(row);
}

PlatformColorTable PlatformImage::ColorTable() const
{
    const QList<QRgb>& table = FImpl->colorTable;
    return PlatformColorTable(table.begin(), table.end());
}

void PlatformImage::SetColorTable(const PlatformColorTable& table)
{
    FImpl->colorTable = QList<QRgb>(table.begin(), table.end());
    // At other depths the table is only stored; SetBitsPerPixel(8) attaches it later.
    if (FBitsPerPixel == 8 && !FImpl->image.isNull()) FImpl->image.setColorTable(FImpl->colorTable);
}

bool PlatformImage::HasColorTable() const { return !FImpl->colorTable.isEmpty(); }

PlatformImage PlatformImage::Copy(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) const
{
    PlatformImage piece;
    piece.FBitsPerPixel = FBitsPerPixel == 0 ? 24 : FBitsPerPixel;
    piece.FImpl->colorTable = FImpl->colorTable;
    QRect area = QRect(left, top, std::max(width, 0), std::max(height, 0)).intersected(FImpl->image.rect());
    // Copy(-2, 0, 5, 5) covers columns -2 to 2 and is clipped to 0 to 2, so the piece is 3 wide.
    // An area wholly outside gives a piece without pixels that still has the depth and table.
    if (!area.isEmpty()) piece.FImpl->image = FImpl->image.copy(area);
    return piece;
}

void PlatformImage::Paste(const PlatformImage& piece, std::int32_t left, std::int32_t top)
{
    if (piece.FBitsPerPixel != FBitsPerPixel || piece.FImpl->image.isNull() || FImpl->image.isNull()) return;
    QRect area = QRect(left, top, piece.Width(), piece.Height()).intersected(FImpl->image.rect());
    if (area.isEmpty()) return;
    std::size_t bpp = std::size_t(FBitsPerPixel / 8);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Target positions are turned into piece positions here. Pasting at left = -2 makes
        // area.left() 0, so reading starts at piece column 2, which is byte 6 at 24 bits.
        const std::uint8_t* in = piece.FImpl->image.constScanLine(y - top) + std::size_t(area.left() - left) * bpp;
        std::memcpy(FImpl->image.scanLine(y) + std::size_t(area.left()) * bpp, in, std::size_t(area.width()) * bpp);
    }
    if (FImpl->changed) FImpl->changed();
}

}  // namespace platform
