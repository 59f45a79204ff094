/*
 * Turns the bytes of an animated cursor file into frames and timed steps, and plays them on the
 * screen cursor. Load reads the file and Parse checks it, splitting it with ReadChunks and
 * decoding each image with ReadIcon. Install keeps the result in the map behind Players, keyed by
 * cursor number, and builds one QCursor per frame when a GUI application exists. A timer per
 * number then advances the step, which PlatformAnimatedCursorShape also reads. The map has no
 * lock, so its users must share one thread.
 */
#include "platform/gui/PlatformAnimatedCursor.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "platform/gui/PlatformCursors.h"

namespace platform {

namespace {

// These readers build little-endian values byte by byte, so they depend neither on the host's byte
// order nor on alignment: 24 00 00 00 (hex) gives 36. The caller must have checked that the bytes
// exist.
std::uint32_t U32(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }
std::int32_t S32(const std::uint8_t* p) { return std::int32_t(U32(p)); }

// A view that owns nothing; the file's bytes must outlive each Span and Chunk made from them.
struct Span {
    const std::uint8_t* data;
    std::size_t size;
};

struct Chunk {
    std::string id;
    Span body;
};

// The chunks of a span, each inside it; false with the reason otherwise.
bool ReadChunks(Span span, std::vector<Chunk>& chunks, std::string& error)
{
    std::size_t at = 0;
    while (at < span.size) {
        if (span.size - at < 8) {
            error = "a chunk header is cut short";
            return false;
        }
        const std::uint32_t length = U32(span.data + at + 4);
        // The test above guarantees eight bytes from at, so this subtraction cannot wrap below
        // zero.
        if (length > span.size - at - 8) {
            error = "a chunk reaches past its parent";
            return false;
        }
        chunks.push_back({std::string(reinterpret_cast<const char*>(span.data + at), 4), {span.data + at + 8, length}});
        // Chunks start at even offsets, so an odd length is followed by a padding byte: length 5
        // advances by 8 + 5 + 1 = 14. If the last chunk lacks that byte, at ends one past the size
        // and the loop still stops.
        at += 8 + std::size_t(length) + (length & 1);
    }
    return true;
}

// One image of an icon or cursor file (ICONDIR with one or more entries;
// the first is used).
bool ReadIcon(Span icon, PlatformAniFrame& frame, std::string& error)
{
    // Six bytes of directory header and sixteen of the first entry must be there before any field
    // is read.
    if (icon.size < 6 + 16) {
        error = "an icon is cut short";
        return false;
    }
    const std::uint16_t type = U16(icon.data + 2);
    const std::uint16_t count = U16(icon.data + 4);
    if (U16(icon.data) != 0 || (type != 1 && type != 2) || count == 0) {
        error = "an image is not an icon or cursor";
        return false;
    }
    const std::uint8_t* entry = icon.data + 6;
    const std::uint32_t bytes = U32(entry + 8);
    const std::uint32_t offset = U32(entry + 12);
    // Testing offset first keeps the subtraction from wrapping, and avoids offset + bytes, which
    // could overflow 32 bits.
    if (offset > icon.size || bytes > icon.size - offset) {
        error = "an icon image lies outside its chunk";
        return false;
    }
    const Span image{icon.data + offset, bytes};
    // In a cursor (type 2) these two entry fields hold the hot spot; an icon has none, so its top
    // left corner is used.
    frame.HotX = type == 2 ? U16(entry + 4) : 0;
    frame.HotY = type == 2 ? U16(entry + 6) : 0;
    if (image.size >= 8 && std::memcmp(image.data, "\x89PNG", 4) == 0) {
        QImage png;
        if (!png.loadFromData(image.data, int(image.size), "PNG")) {
            error = "a PNG icon image cannot be read";
            return false;
        }
        if (png.width() > PlatformAnimatedCursor::kMaxSide || png.height() > PlatformAnimatedCursor::kMaxSide) {
            error = "an icon image is larger than 256 x 256";
            return false;
        }
        // Format_ARGB32 stores each pixel as a 0xAARRGGBB word, the layout of Pixels, so whole
        // rows can be copied below.
        png = png.convertToFormat(QImage::Format_ARGB32);
        frame.Width = png.width();
        frame.Height = png.height();
        frame.Pixels.resize(std::size_t(frame.Width) * std::size_t(frame.Height));
        for (int y = 0; y < frame.Height; ++y)
            std::memcpy(&frame.Pixels[std::size_t(y) * std::size_t(frame.Width)], png.constScanLine(y), std::size_t(frame.Width) * 4);
    } else {
        // The header states its own size; it may exceed 40, but must fit in the image because the
        // colour table is located from it.
        if (image.size < 40 || U32(image.data) < 40 || U32(image.data) > image.size) {
            error = "an icon bitmap header is cut short";
            return false;
        }
        const std::uint32_t headerSize = U32(image.data);
        const std::int32_t width = S32(image.data + 4);
        const std::int32_t doubled = S32(image.data + 8);
        const std::uint16_t bits = U16(image.data + 14);
        if (width <= 0 || doubled <= 0 || doubled % 2 != 0 || width > PlatformAnimatedCursor::kMaxSide ||
            doubled / 2 > PlatformAnimatedCursor::kMaxSide) {
            error = "an icon image is empty or larger than 256 x 256";
            return false;
        }
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
            error = "an icon image has an unsupported bit depth";
            return false;
        }
        // The stored height counts the colour rows and the mask rows together, so 64 means an
        // image 32 pixels high. This is why an odd value is refused above.
        const std::int32_t height = doubled / 2;
        std::uint32_t colours = U32(image.data + 32);
        // A count of 0 stands for the full table of the bit depth, for example 16 colours at 4
        // bits.
        if (bits <= 8 && colours == 0) colours = 1u << bits;
        if (bits > 8) colours = 0;
        if (colours > 256) {
            error = "an icon colour table is too large";
            return false;
        }
        const std::size_t tableAt = headerSize;
        // Rows are padded to whole four-byte units. A 1-bit row 33 pixels wide takes (33 + 31) /
        // 32 = 2 units, or 8 bytes.
        const std::size_t xorStride = ((std::size_t(width) * bits + 31) / 32) * 4;
        const std::size_t andStride = ((std::size_t(width) + 31) / 32) * 4;
        const std::size_t xorAt = tableAt + std::size_t(colours) * 4;
        const std::size_t andAt = xorAt + xorStride * std::size_t(height);
        // Header, colour table, colour rows and mask rows follow one another. For 32 x 32 at 4
        // bits with a 40-byte header and 16 colours, xorAt is 104, andAt is 104 + 16 * 32 = 616
        // and needed is 616 + 4 * 32 = 744. The pixel loop relies on this one check for its row
        // and mask reads.
        const std::size_t needed = andAt + andStride * std::size_t(height);
        if (needed > image.size) {
            error = "an icon bitmap is cut short";
            return false;
        }
        frame.Width = width;
        frame.Height = height;
        frame.Pixels.resize(std::size_t(width) * std::size_t(height));
        std::vector<bool> hidden(frame.Pixels.size());
        bool anyAlpha = false;
        for (std::int32_t y = 0; y < height; ++y) {
            // Rows are stored from the bottom up, while Pixels runs from the top, so y = 0 takes
            // the last stored row.
            const std::uint8_t* row = image.data + xorAt + xorStride * std::size_t(height - 1 - y);
            const std::uint8_t* mask = image.data + andAt + andStride * std::size_t(height - 1 - y);
            for (std::int32_t x = 0; x < width; ++x) {
                std::uint32_t argb = 0;
                if (bits == 32) {
                    const std::uint8_t* p = row + x * 4;
                    argb = std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
                } else if (bits == 24) {
                    const std::uint8_t* p = row + x * 3;
                    argb = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
                } else {
                    const std::size_t bit = std::size_t(x) * bits;
                    // The leftmost pixel sits in the highest bits of a byte. At 4 bits, x = 2
                    // starts at bit 8 and takes the upper half of row[1] (shift 4); x = 3 starts
                    // at bit 12 and takes the lower half (shift 0).
                    const std::uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                    if (index >= colours) {
                        error = "an icon pixel names no colour";
                        return false;
                    }
                    const std::uint8_t* c = image.data + tableAt + index * 4;
                    argb = 0xFF000000u | std::uint32_t(c[2]) << 16 | std::uint32_t(c[1]) << 8 | c[0];
                }
                const bool transparent = (mask[x / 8] >> (7 - x % 8)) & 1;
                // Whether the mask counts for a 32-bit image is known only after all pixels are
                // seen, so it is merely recorded in hidden here. At other depths it applies at
                // once.
                if (bits == 32) anyAlpha = anyAlpha || (argb >> 24) != 0;
                else if (transparent) argb = 0;
                hidden[std::size_t(y) * std::size_t(width) + std::size_t(x)] = transparent;
                frame.Pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = argb;
            }
        }
        // 32-bit images carry their own alpha, unless every alpha byte is
        // 0: then the mask says what is transparent.
        if (bits == 32 && !anyAlpha)
            for (std::size_t i = 0; i < frame.Pixels.size(); ++i)
                frame.Pixels[i] = hidden[i] ? 0 : frame.Pixels[i] | 0xFF000000u;
    }
    // Both image kinds end here, since the hot spot can be judged only once the frame's size is
    // known.
    if (frame.HotX < 0 || frame.HotY < 0 || frame.HotX >= frame.Width || frame.HotY >= frame.Height) {
        error = "a hot spot lies outside its image";
        return false;
    }
    return true;
}

}  // namespace

std::optional<PlatformAniCursor> PlatformAnimatedCursor::Parse(const std::uint8_t* data, std::size_t size,
                                                               std::string& error)
{
    if (size > kMaxFileSize) {
        error = "the file is larger than 1 MiB";
        return std::nullopt;
    }
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "ACON", 4) != 0) {
        error = "the file is not a RIFF ACON cursor";
        return std::nullopt;
    }
    const std::uint32_t riffLength = U32(data + 4);
    // The RIFF length counts from byte 8 and so includes the four bytes "ACON"; hence the minimum
    // of 4 and the chunk span of riffLength - 4 from byte 12. Bytes after the RIFF chunk are
    // ignored.
    if (riffLength < 4 || riffLength > size - 8) {
        error = "the RIFF chunk reaches past the end of the file";
        return std::nullopt;
    }
    std::vector<Chunk> chunks;
    if (!ReadChunks({data + 12, riffLength - 4}, chunks, error)) return std::nullopt;

    // These point into chunks, which must not grow from here on, or they would dangle. The first
    // chunk of each kind counts; repeats and unknown chunks are passed over.
    const Chunk* header = nullptr;
    const Chunk* rate = nullptr;
    const Chunk* sequence = nullptr;
    const Chunk* frames = nullptr;
    for (const Chunk& c : chunks) {
        if (c.id == "anih" && !header) header = &c;
        else if (c.id == "rate" && !rate) rate = &c;
        else if (c.id == "seq " && !sequence) sequence = &c;
        else if (c.id == "LIST" && c.body.size >= 4 && std::memcmp(c.body.data, "fram", 4) == 0 && !frames) frames = &c;
    }
    if (!header || header->body.size < 36 || U32(header->body.data) < 36) {
        error = "the \"anih\" header is missing or cut short";
        return std::nullopt;
    }
    if (!frames) {
        error = "the \"fram\" list is missing";
        return std::nullopt;
    }
    const std::uint32_t frameCount = U32(header->body.data + 4);
    std::uint32_t stepCount = U32(header->body.data + 8);
    const std::uint32_t displayRate = U32(header->body.data + 28);
    const std::uint32_t flags = U32(header->body.data + 32);
    if (frameCount == 0 || frameCount > kMaxFrames || stepCount > kMaxSteps) {
        error = "the cursor has no frames, or more than 256 frames or steps";
        return std::nullopt;
    }
    // A step count of 0 means one step per frame.
    if (stepCount == 0) stepCount = frameCount;
    if ((flags & 1) == 0) {
        error = "the frames are raw bitmaps, not icons";
        return std::nullopt;
    }

    std::vector<Chunk> icons;
    // The list's body starts with its type "fram"; the icon chunks follow those four bytes.
    if (!ReadChunks({frames->body.data + 4, frames->body.size - 4}, icons, error)) return std::nullopt;
    PlatformAniCursor cursor;
    for (const Chunk& c : icons) {
        if (c.id != "icon") {
            error = "the \"fram\" list holds a chunk that is not an icon";
            return std::nullopt;
        }
        // Icons beyond the stated count are ignored, but the id test comes first, so a chunk of
        // another kind refuses the file even after the last needed frame.
        if (cursor.Frames.size() == frameCount) break;
        PlatformAniFrame frame;
        if (!ReadIcon(c.body, frame, error)) return std::nullopt;
        cursor.Frames.push_back(std::move(frame));
    }
    if (cursor.Frames.size() != frameCount) {
        error = "the \"fram\" list holds fewer frames than the header states";
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < stepCount; ++i) {
        // Without a "seq " chunk the steps play the frames in file order. With one, frames can
        // repeat: 0, 1, 2, 1 makes four steps out of three frames.
        std::uint32_t frame = i;
        if (sequence) {
            if (sequence->body.size < std::size_t(stepCount) * 4) {
                error = "the \"seq \" chunk is shorter than the steps";
                return std::nullopt;
            }
            frame = U32(sequence->body.data + i * 4);
        }
        // This also refuses a file without a sequence that states more steps than frames. Players
        // index their shapes with these values unchecked.
        if (frame >= frameCount) {
            error = "a step names a frame that does not exist";
            return std::nullopt;
        }
        std::uint32_t jiffies = displayRate;
        if (rate) {
            if (rate->body.size < std::size_t(stepCount) * 4) {
                error = "the \"rate\" chunk is shorter than the steps";
                return std::nullopt;
            }
            jiffies = U32(rate->body.data + i * 4);
        }
        cursor.StepFrames.push_back(frame);
        // Durations are kept within 1 to 600, at most ten seconds, so the timer does not get a
        // zero interval and the conversion to milliseconds cannot overflow.
        cursor.StepJiffies.push_back(jiffies == 0 ? 1 : std::min<std::uint32_t>(jiffies, 600));
    }
    return cursor;
}

std::optional<PlatformAniCursor> PlatformAnimatedCursor::Load(const std::string& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "the file cannot be opened";
        return std::nullopt;
    }
    // One byte more than the limit is enough for Parse to see that a file is too large, without
    // reading all of it.
    std::vector<std::uint8_t> bytes(kMaxFileSize + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    // A shorter file sets the stream's fail state, which is expected; gcount tells how many bytes
    // arrived.
    bytes.resize(std::size_t(in.gcount()));
    return Parse(bytes.data(), bytes.size(), error);
}

namespace {

// Installed cursors and the player that steps the screen cursor through them.
struct Player {
    PlatformAniCursor cursor;
    // One shape per frame, not per step; empty when no GUI application existed at installation.
    std::vector<QCursor> shapes;
    // Index into the cursor's StepFrames and StepJiffies.
    std::size_t step = 0;
    QTimer* timer = nullptr;
};

std::map<std::int32_t, Player>& Players()
{
    static std::map<std::int32_t, Player> players;
    return players;
}

// Forgets the cursor of the number; its timer stops with it, so a cursor
// installed later under the number is not stepped twice.
void DropPlayer(std::int32_t number)
{
    auto it = Players().find(number);
    if (it == Players().end()) return;
    // deleteLater leaves the deletion to the event loop, so the timer is not destroyed in the
    // middle of its own signal.
    if (QTimer* timer = it->second.timer) {
        timer->stop();
        QObject::disconnect(timer, nullptr, nullptr, nullptr);
        timer->deleteLater();
    }
    Players().erase(it);
}

}  // namespace

bool PlatformAnimatedCursor::Install(std::int32_t number, const std::string& path)
{
    std::string error;
    auto cursor = Load(path, error);
    if (!cursor) {
        static std::set<std::int32_t> logged;
        if (logged.insert(number).second)
            std::fprintf(stderr, "Cursor %d: \"%s\" not used (%s); the busy cursor stands in.\n", int(number),
                         path.c_str(), error.c_str());
        // An earlier cursor under the number is dropped too, so its animation does not go on over
        // the busy shape.
        DropPlayer(number);
        PlatformCursors::Install(number, PlatformCursorShape::Busy);
        return false;
    }
    // Finds the existing entry or makes one; reinstalling therefore keeps the timer and replaces
    // the rest.
    Player& player = Players()[number];
    player.cursor = std::move(*cursor);
    player.shapes.clear();
    player.step = 0;
    PlatformCursors::Install(number, PlatformCursorShape::Busy);
    // Pixmaps need a GUI application. Without one the parsed cursor is still kept for Installed,
    // but there are no shapes and no timer.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const PlatformAniFrame& f : player.cursor.Frames) {
            // This QImage only refers to the frame's pixels; copy() gives the pixmap data of its
            // own.
            QImage image(reinterpret_cast<const uchar*>(f.Pixels.data()), f.Width, f.Height, f.Width * 4,
                         QImage::Format_ARGB32);
            player.shapes.emplace_back(QPixmap::fromImage(image.copy()), f.HotX, f.HotY);
        }
        if (!player.timer) player.timer = new QTimer(QCoreApplication::instance());
        // A reused timer still has the connection of the previous installation; left in place,
        // each timeout would advance two steps.
        QObject::disconnect(player.timer, nullptr, nullptr, nullptr);
        // The callback keeps the number and looks the player up each time, so it holds no
        // reference into an entry that may have been erased.
        QObject::connect(player.timer, &QTimer::timeout, player.timer, [number] {
            auto it = Players().find(number);
            if (it == Players().end() || it->second.shapes.empty()) return;
            Player& p = it->second;
            const QCursor* shown = QGuiApplication::overrideCursor();
            const QCursor& current = p.shapes[p.cursor.StepFrames[p.step]];
            p.step = (p.step + 1) % p.cursor.StepFrames.size();
            const QCursor& next = p.shapes[p.cursor.StepFrames[p.step]];
            // Copies of a pixmap share its cache key, so this tells whether the step just ended is
            // the cursor on screen. Another override cursor is left alone, while the step advances
            // regardless.
            if (shown && shown->pixmap().cacheKey() == current.pixmap().cacheKey()) QGuiApplication::changeOverrideCursor(next);
            // Restarting gives each step its own duration in milliseconds: 6 becomes 100, and 1
            // becomes 16.
            p.timer->start(int(p.cursor.StepJiffies[p.step]) * 1000 / 60);
        });
        player.timer->start(int(player.cursor.StepJiffies[0]) * 1000 / 60);
    }
    return true;
}

const PlatformAniCursor* PlatformAnimatedCursor::Installed(std::int32_t number)
{
    auto it = Players().find(number);
    // The pointer leads into the map: a later Install under the same number changes what it points
    // to, or erases it when the file is refused.
    return it == Players().end() ? nullptr : &it->second.cursor;
}

// The shape the screen shows for the number now (used by PlatformCursorFor).
std::optional<QCursor> PlatformAnimatedCursorShape(std::int32_t number)
{
    auto it = Players().find(number);
    if (it == Players().end() || it->second.shapes.empty()) return std::nullopt;
    return it->second.shapes[it->second.cursor.StepFrames[it->second.step]];
}

}  // namespace platform
