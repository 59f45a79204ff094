/*
 * Builds the program's small pictures and tool cursors in code and hands them out by name or
 * number. PlatformGlyph fills a static map on its first call, from character patterns and painted
 * glyphs, and asks the list and tool-bar glyph sources only for names it lacks. PlatformCursorFor
 * tries the animated cursors, then Qt's stock shapes, and draws the tool cursors 17 to 25 once
 * each, on demand. PlatformCursorName counts from 17 as well, so its names and the drawn marks
 * have to stay in step.
 */
#include "platform/gui/PlatformResources.h"

#include <QBitmap>
#include <QCursor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <map>
#include <optional>
#include <string>

#include "platform/gui/PlatformControls.h"
#include "platform/gui/PlatformCursors.h"
#include "platform/gui/PlatformListGlyphs.h"
#include "platform/gui/PlatformToolBarGlyphs.h"

namespace platform {

namespace {

// Letters of 9 x 12 pixels ('#' lit).
const std::map<std::string, const char*>& LetterArt()
{
    // Adjacent literals join into one string of 9 x 12 = 108 characters without row breaks, so
    // each row needs exactly 9 characters; a shorter one would shift the rows after it.
    static const std::map<std::string, const char*> art = {
        {"L_ORIGINAL",
         "..##....."
         "..##....."
         "..##....."
         "..##....."
         "..##....."
         "..##....."
         "..##....."
         "..##....."
         "..##....."
         "..##....."
         "..######."
         "..######."},
        {"R_ORIGINAL",
         ".######.."
         ".##...##."
         ".##...##."
         ".##...##."
         ".######.."
         ".####...."
         ".##.##..."
         ".##..##.."
         ".##..##.."
         ".##...##."
         ".##...##."
         ".##...##."},
        {"H_ORIGINAL",
         ".##...##."
         ".##...##."
         ".##...##."
         ".##...##."
         ".##...##."
         ".#######."
         ".#######."
         ".##...##."
         ".##...##."
         ".##...##."
         ".##...##."
         ".##...##."},
        {"F_ORIGINAL",
         ".#######."
         ".#######."
         ".##......"
         ".##......"
         ".##......"
         ".######.."
         ".######.."
         ".##......"
         ".##......"
         ".##......"
         ".##......"
         ".##......"},
        {"A_ORIGINAL",
         "...###..."
         "..##.##.."
         ".##...##."
         ".##...##."
         ".##...##."
         ".#######."
         ".#######."
         ".##...##."
         ".##...##."
         ".##...##."
         ".##...##."
         ".##...##."},
        {"P_ORIGINAL",
         ".######.."
         ".##...##."
         ".##...##."
         ".##...##."
         ".##...##."
         ".######.."
         ".##......"
         ".##......"
         ".##......"
         ".##......"
         ".##......"
         ".##......"},
    };
    return art;
}

QImage MakeLetter(const char* pattern)
{
    // Columns 9 to 11 stay black, as the letter fills only the left 9. Pixel (3, 2) comes from
    // index 2 * 9 + 3 = 21.
    QImage cell(12, 12, QImage::Format_RGB32);
    cell.fill(QColor(0, 0, 0));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 9; ++x)
            if (pattern[y * 9 + x] == '#') cell.setPixel(x, y, qRgb(255, 255, 255));
    return cell;
}

// The localizer's line styles: the solid current line, then dotted lines
// (none, the first and last, every one).
QImage MakeStyleGlyph(int style)
{
    QImage glyph(16, 16, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    QPen dotted(QColor(0, 0, 0), 1);
    // Dash lengths count in pen widths, so with a width of 1 this is one pixel on, one off.
    dotted.setDashPattern({1.0, 1.0});
    p.setPen(dotted);
    if (style == 2) {
        p.drawLine(2, 3, 13, 3);
        p.drawLine(2, 12, 13, 12);
    } else if (style == 3) {
        // Draws at y = 2, 5, 8 and 11; the next value, 14, ends the loop.
        for (int y = 2; y <= 13; y += 3) p.drawLine(2, y, 13, y);
    }
    // The solid line comes last so that it covers the dotted one at y = 8. Style 1 gets nothing
    // else.
    p.setPen(QPen(QColor(0, 0, 0), 2));
    p.drawLine(2, 8, 13, 8);
    return glyph;
}

QImage MakeButtonGlyph(bool close)
{
    QImage glyph(13, 13, QImage::Format_ARGB32);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setPen(QPen(QColor(230, 230, 230), 2));
    if (close) {
        p.drawLine(3, 3, 9, 9);
        p.drawLine(9, 3, 3, 9);
    } else {
        p.drawPoint(6, 3);
        p.drawLine(6, 6, 6, 10);
    }
    return glyph;
}

}  // namespace

const QImage* PlatformGlyph(const std::string& name)
{
    // Nothing is added after the first fill and map nodes don't move, so pointers into the map
    // stay valid while the program runs.
    static std::map<std::string, QImage> glyphs;
    if (glyphs.empty()) {
        for (const auto& [key, art] : LetterArt()) glyphs.emplace(key, MakeLetter(art));
        glyphs.emplace("GLYPH_CLOSE_LIT", MakeButtonGlyph(true));
        glyphs.emplace("GLYPH_INFO_LIT", MakeButtonGlyph(false));
        for (int style = 1; style <= 3; ++style) glyphs.emplace("STYLE" + std::to_string(style), MakeStyleGlyph(style));
    }
    auto it = glyphs.find(name);
    if (it != glyphs.end()) return &it->second;
    if (const QImage* list = PlatformListGlyph(name)) return list;
    return PlatformToolBarGlyph(name);
}

std::string PlatformCursorName(std::int32_t number)
{
    static const char* names[] = {"H_POINT",       "H_MOVE",          "H_MAGNIFY",
                                  "H_MEASUREMENT", "H_WINDOWLEVEL",   "H_WINDOWLEVELNO",
                                  "H_ZOOM",        "H_CLIPBOARD",     "H_STACKNAVIGATOR"};
    // The range test guards the array: 17 gives names[0], 25 gives names[8].
    return number >= 17 && number <= 25 ? names[number - 17] : std::string();
}

// Defined with the animated cursors.
std::optional<QCursor> PlatformAnimatedCursorShape(std::int32_t number);

QCursor PlatformCursorFor(std::int32_t number)
{
    if (auto animated = PlatformAnimatedCursorShape(number)) return *animated;
    if (PlatformCursors::Get(number) == PlatformCursorShape::Busy) return QCursor(Qt::BusyCursor);
    switch (number) {
    case PlatformCursor::None: return QCursor(Qt::BlankCursor);
    case PlatformCursor::SizeWE: return QCursor(Qt::SizeHorCursor);
    case PlatformCursor::SizeNS: return QCursor(Qt::SizeVerCursor);
    default: break;
    }
    // Past this test number - 17 lies in 0 to 8.
    if (number < 17 || number > 25) return QCursor(Qt::ArrowCursor);
    // A cross hair with a mark per tool in the lower right quarter.
    static std::map<std::int32_t, QCursor> cursors;
    auto it = cursors.find(number);
    if (it != cursors.end()) return it->second;
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is made into a cursor.
        QPainter p(&pixmap);
        // A wide black cross under a thin white one leaves a dark edge, so the lines show on light
        // and dark pictures.
        p.setPen(QPen(Qt::black, 3));
        p.drawLine(8, 0, 8, 16);
        p.drawLine(0, 8, 16, 8);
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(8, 0, 8, 16);
        p.drawLine(0, 8, 16, 8);
        p.setBrush(Qt::white);
        p.setPen(QPen(Qt::black, 1));
        // 17 gives 0 and keeps the bare cross hair; 21 and 22 share one mark.
        const int k = number - 17;
        switch (k) {
        case 1: p.drawRect(18, 18, 10, 10); break;                  // move
        case 2: p.drawEllipse(18, 18, 11, 11); break;               // magnify
        case 3: p.drawLine(16, 30, 30, 16); break;                  // measurement
        // Angles are in sixteenths of a degree: 180 * 16 = 2880 fills the upper half.
        case 4: case 5: p.drawPie(17, 17, 13, 13, 0, 180 * 16); break;  // window/level
        case 6: p.drawRect(20, 16, 6, 14); break;                   // zoom
        case 7: p.drawRect(18, 16, 10, 14); break;                  // clipboard
        case 8: p.drawPolygon(QPolygon({QPoint(23, 16), QPoint(29, 23), QPoint(17, 23)})); break;  // stack
        default: break;
        }
    }
    // The hot spot (8, 8) is where the two lines cross.
    QCursor cursor(pixmap, 8, 8);
    cursors.emplace(number, cursor);
    return cursor;
}

}  // namespace platform
