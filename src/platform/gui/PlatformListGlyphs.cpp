/*
 * Paints a small fixed set of list pictures in code and hands out pointers to them by name. The
 * first lookup builds the whole set in a static map; later lookups only search it. The map keeps
 * owning the images, so callers must not free them.
 */
#include "platform/gui/PlatformListGlyphs.h"

#include <QImage>
#include <QPainter>
#include <map>

namespace platform {

namespace {

// A box with a minus (open) or a plus (closed).
QImage MakeTreeMark(bool open)
{
    QImage glyph(12, 12, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(QColor(235, 235, 235));
    p.setBrush(QColor(60, 60, 60));
    // Qt's one-pixel outline reaches one pixel past the given size, so a size of 9 covers 1 to 10
    // and leaves a clear pixel on each side of the 12.
    p.drawRect(1, 1, 9, 9);
    p.setPen(QPen(QColor(255, 255, 255), 1));
    p.drawLine(3, 6, 8, 6);
    if (!open) p.drawLine(6, 3, 6, 8);
    return glyph;
}

// A push-button face: a filled body with a one-pixel frame and, unless
// pressed, a lighter upper half.
QImage MakeFace(int width, QColor body, QColor frame, bool lit)
{
    QImage face(width, 20, QImage::Format_RGB32);
    face.fill(body);
    QPainter p(&face);
    // Filled before the frame is drawn; at width 50 it covers columns 1 to 48 and rows 1 to 8.
    if (lit) p.fillRect(1, 1, width - 2, 8, body.lighter(125));
    p.setPen(frame);
    p.drawRect(0, 0, width - 1, 19);
    return face;
}

}  // namespace

const QImage* PlatformListGlyph(const std::string& name)
{
    static const std::map<std::string, QImage> glyphs = [] {
        std::map<std::string, QImage> g;
        g.emplace("GLYPH_OPEN", MakeTreeMark(true));
        g.emplace("GLYPH_CLOSE", MakeTreeMark(false));
        for (int width : {50, 80}) {
            const std::string size = width == 50 ? "20X50" : "20X80";
            g.emplace("GLYPH_PRESS_FOCUS_OFF_" + size, MakeFace(width, QColor(64, 84, 116), QColor(32, 40, 56), true));
            g.emplace("GLYPH_PRESS_FOCUS_ON_" + size, MakeFace(width, QColor(74, 112, 170), QColor(210, 225, 255), true));
            g.emplace("GLYPH_PRESS_PRESS_" + size, MakeFace(width, QColor(30, 48, 84), QColor(210, 225, 255), false));
        }
        return g;
    }();
    auto it = glyphs.find(name);
    return it == glyphs.end() ? nullptr : &it->second;
}

}  // namespace platform
