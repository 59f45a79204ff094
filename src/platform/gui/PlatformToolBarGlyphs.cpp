/*
 * Draws the tool-bar pictures with QPainter calls and keeps each finished image for later
 * requests. PlatformToolBarGlyph strips the prefix from the name, looks the rest up in the table
 * of drawing functions that Art builds once, and has Draw run the match on a fresh 24 x 24 image.
 * The drawing functions share three colours and a few helpers, and their coordinates are pixels of
 * that square with y growing downwards. Within a picture the order of calls matters, since later
 * shapes cover earlier ones and a pen or brush stays set until it is changed.
 */
#include "platform/gui/PlatformToolBarGlyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <functional>
#include <map>

namespace platform {

namespace {

const QColor kInk(24, 40, 88);
const QColor kAccent(196, 64, 32);
const QColor kPaper(250, 250, 250);

// Round caps and joins keep thick strokes from ending in hard corners at this small size.
QPen Ink(qreal width = 1.6) { return QPen(kInk, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// An arrow head at `tip`, pointing along (dx, dy).
void ArrowHead(QPainter& p, QPointF tip, QPointF dir)
{
    // The direction turned by a quarter, used to spread the base. It should have about unit
    // length, as it also scales the head: tip (22, 12) with direction (1, 0) puts the base corners
    // at (18, 15) and (18, 9).
    const QPointF side(-dir.y(), dir.x());
    p.setBrush(kInk);
    p.drawPolygon(QPolygonF({tip, tip - dir * 4 + side * 3, tip - dir * 4 - side * 3}));
    // The fill is switched off again, so shapes drawn after the head stay hollow unless the caller
    // sets a brush. The outline uses the caller's pen.
    p.setBrush(Qt::NoBrush);
}

// A lens with its handle, with a plus inside when `plus`.
void Lens(QPainter& p, bool plus)
{
    p.setPen(Ink(2));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(10, 10), 7, 7);
    p.setBrush(Qt::NoBrush);
    p.setPen(Ink(3.2));
    // The handle starts on the rim: at 45 degrees a circle of radius 7 around (10, 10) passes
    // close to (15, 15).
    p.drawLine(QPointF(15, 15), QPointF(21, 21));
    if (plus) {
        p.setPen(QPen(kAccent, 2));
        p.drawLine(QPointF(6.5, 10), QPointF(13.5, 10));
        p.drawLine(QPointF(10, 6.5), QPointF(10, 13.5));
    }
}

// A turning arrow around the centre, clockwise or not.
void TurnArrow(QPainter& p, bool clockwise)
{
    p.setPen(Ink(2));
    const QRectF ring(4, 4, 16, 16);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. The
    // clockwise ring runs from 120 degrees over 280 to 40, which leaves a gap of 80 degrees at the
    // top; the other one is its mirror image, from 60 back to 140.
    p.drawArc(ring, clockwise ? 120 * 16 : 60 * 16, clockwise ? 280 * 16 : -280 * 16);
    if (clockwise)
        ArrowHead(p, QPointF(8, 5.5), QPointF(0.8, -0.6));
    else
        ArrowHead(p, QPointF(16, 5.5), QPointF(-0.8, -0.6));
}

// A screen of `columns` x `rows` viewports, the first one marked.
void Viewports(QPainter& p, int columns, int rows)
{
    p.setPen(Ink(1.2));
    // The cells share a fixed area of 20 x 18, so each layout has the same outer size: 2 x 2 gives
    // cells of 10 x 9. The division is in floating point, and both counts must be above zero.
    const qreal width = 20.0 / columns, height = 18.0 / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            p.setBrush(r == 0 && c == 0 ? QColor(200, 208, 224) : kPaper);
            p.drawRect(QRectF(2.5 + c * width, 3.5 + r * height, width, height));
        }
}

// Maps the name without its prefix to the function that draws it. The table is built on the first
// call and stays unchanged, so the reference remains valid; a new picture needs just an entry
// here.
const std::map<std::string, std::function<void(QPainter&)>>& Art()
{
    static const std::map<std::string, std::function<void(QPainter&)>> art = {
        {"SELECT_PATIENT",
         [](QPainter& p) {
             p.setPen(Ink());
             p.setBrush(kPaper);
             p.drawRect(QRectF(2.5, 3.5, 19, 17));
             p.setBrush(kInk);
             p.drawEllipse(QPointF(8, 9), 2.5, 2.5);
             // From 0 to 180 degrees is the upper half of the 8 x 8 square, so the shoulders span
             // y 12 to 16 under the head.
             p.drawChord(QRectF(4, 12, 8, 8), 0, 180 * 16);
             p.drawLine(QPointF(14, 8), QPointF(19, 8));
             p.drawLine(QPointF(14, 12), QPointF(19, 12));
             p.drawLine(QPointF(14, 16), QPointF(19, 16));
         }},
        {"LAYOUT",
         [](QPainter& p) {
             p.setPen(Ink());
             p.setBrush(kPaper);
             p.drawRect(QRectF(1.5, 5.5, 9, 11));
             p.drawRect(QRectF(13.5, 5.5, 9, 11));
             p.drawLine(QPointF(6, 17), QPointF(6, 20));
             p.drawLine(QPointF(18, 17), QPointF(18, 20));
             p.drawLine(QPointF(3, 20), QPointF(21, 20));
         }},
        // The layout chooser's four viewport layouts: one, two side by side,
        // two one above the other, four.
        {"VIEW_SINGLE", [](QPainter& p) { Viewports(p, 1, 1); }},
        {"VIEW_HORIZONTAL", [](QPainter& p) { Viewports(p, 2, 1); }},
        {"VIEW_VERTICAL", [](QPainter& p) { Viewports(p, 1, 2); }},
        {"VIEW_FOUR", [](QPainter& p) { Viewports(p, 2, 2); }},
        {"MATRIX",
         [](QPainter& p) {
             p.setPen(Ink(1));
             for (int r = 0; r < 3; ++r)
                 for (int c = 0; c < 3; ++c) {
                     p.setBrush(r == 0 && c == 0 ? kAccent : kPaper);
                     // Squares of 5 at a pitch of 6 leave a gap of 1 between them before the
                     // outlines are drawn.
                     p.drawRect(QRectF(3.5 + c * 6, 3.5 + r * 6, 5, 5));
                 }
         }},
        {"LINK",
         [](QPainter& p) {
             p.setPen(Ink(2.2));
             // No brush is set, and a new painter has none, so both rings stay hollow and their
             // overlap from x 10 to 14 shows the two outlines crossing.
             p.drawRoundedRect(QRectF(2, 8, 12, 8), 4, 4);
             p.setPen(QPen(kAccent, 2.2));
             p.drawRoundedRect(QRectF(10, 8, 12, 8), 4, 4);
         }},
        {"MPR",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             p.setBrush(kPaper);
             // Top, front and right faces of a box, which meet at (15, 8); a corner moved in one
             // face must move in its neighbours.
             p.drawPolygon(QPolygonF({QPointF(4, 8), QPointF(10, 3), QPointF(21, 3), QPointF(15, 8)}));
             p.drawRect(QRectF(4, 8, 11, 13));
             p.drawPolygon(QPolygonF({QPointF(15, 8), QPointF(21, 3), QPointF(21, 16), QPointF(15, 21)}));
             p.setPen(QPen(kAccent, 1.6));
             p.drawLine(QPointF(4, 14.5), QPointF(15, 14.5));
             // The cut goes on across the right face parallel to its upper edge: both rise 5 over
             // a run of 6.
             p.drawLine(QPointF(15, 14.5), QPointF(21, 9.5));
         }},
        {"STACK_NAVIGATOR",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             // Counts down so that the front sheet, i = 0, is drawn last and covers the two behind
             // it, each shifted by 3.
             for (int i = 2; i >= 0; --i) {
                 p.setBrush(i == 0 ? kPaper : QColor(200, 208, 224));
                 p.drawRect(QRectF(3.5 + i * 3, 3.5 + i * 3, 12, 12));
             }
             ArrowHead(p, QPointF(20, 21), QPointF(0.7, 0.7));
         }},
        {"MOVE",
         [](QPainter& p) {
             p.setPen(Ink(1.8));
             p.drawLine(QPointF(12, 3), QPointF(12, 21));
             p.drawLine(QPointF(3, 12), QPointF(21, 12));
             // Each tip lies 1 beyond its line's end and the head reaches back 4, so it hides the
             // end of the line.
             ArrowHead(p, QPointF(12, 2), QPointF(0, -1));
             ArrowHead(p, QPointF(12, 22), QPointF(0, 1));
             ArrowHead(p, QPointF(2, 12), QPointF(-1, 0));
             ArrowHead(p, QPointF(22, 12), QPointF(1, 0));
         }},
        {"MEASUREMENT",
         [](QPainter& p) {
             p.setPen(Ink(1.6));
             p.drawLine(QPointF(4, 20), QPointF(20, 4));
             p.setPen(QPen(kAccent, 1.6));
             p.drawLine(QPointF(1.5, 17.5), QPointF(6.5, 22.5));
             p.drawLine(QPointF(17.5, 1.5), QPointF(22.5, 6.5));
             p.setPen(Ink(1));
             for (int i = 1; i < 4; ++i) {
                 // The ruler runs where x + y = 24, so (t, 24 - t) lies on it. The marks start at
                 // (8, 16), (12, 12) and (16, 8) and go off at a right angle.
                 const qreal t = 4 + i * 4;
                 p.drawLine(QPointF(t, 24 - t), QPointF(t + 2, 26 - t));
             }
         }},
        {"WINDOW_LEVEL",
         [](QPainter& p) {
             p.setPen(Ink(1.4));
             p.setBrush(kPaper);
             p.drawEllipse(QPointF(12, 12), 9, 9);
             p.setBrush(kInk);
             // The half from 90 to 270 degrees is the left one; its square matches the circle of
             // radius 9 around (12, 12).
             p.drawPie(QRectF(3, 3, 18, 18), 90 * 16, 180 * 16);
         }},
        {"ZOOM", [](QPainter& p) { Lens(p, true); }},
        {"MAGNIFIER",
         [](QPainter& p) {
             p.setPen(Ink(1));
             p.setBrush(QColor(200, 208, 224));
             p.drawRect(QRectF(2.5, 2.5, 19, 19));
             p.setPen(QPen(kAccent, 2));
             p.setBrush(kPaper);
             p.drawRect(QRectF(8, 8, 10, 10));
             p.setPen(Ink(1.4));
             p.drawLine(QPointF(10, 15), QPointF(16, 11));
         }},
        {"ROTATION",
         [](QPainter& p) {
             TurnArrow(p, true);
             p.setPen(QPen(kAccent, 1.6));
             p.drawLine(QPointF(12, 9), QPointF(12, 15));
         }},
        {"LOCALIZER",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             p.setBrush(QColor(40, 40, 40));
             p.drawRect(QRectF(2.5, 2.5, 19, 19));
             p.setPen(QPen(QColor(255, 224, 64), 1.6));
             p.drawLine(QPointF(3, 16), QPointF(21, 8));
             // The dotted lines run parallel to the solid one, 4 above and 4 below it.
             p.setPen(QPen(QColor(255, 224, 64), 1, Qt::DotLine));
             p.drawLine(QPointF(3, 12), QPointF(21, 4));
             p.drawLine(QPointF(3, 20), QPointF(21, 12));
         }},
        {"INVERT",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             p.setBrush(kPaper);
             p.drawRect(QRectF(3.5, 3.5, 17, 17));
             p.setBrush(kInk);
             // The triangle uses the square's own corners, so the dark half ends exactly on its
             // outline.
             p.drawPolygon(QPolygonF({QPointF(3.5, 20.5), QPointF(20.5, 3.5), QPointF(20.5, 20.5)}));
         }},
        {"SYNCHRONIZE",
         [](QPainter& p) {
             p.setPen(Ink(1.8));
             p.drawLine(QPointF(4, 8), QPointF(19, 8));
             ArrowHead(p, QPointF(21, 8), QPointF(1, 0));
             p.setPen(QPen(kAccent, 1.8));
             p.drawLine(QPointF(5, 16), QPointF(20, 16));
             // ArrowHead fills with ink but outlines with the current pen, so the ink pen must
             // return or this head would get an accent edge.
             p.setPen(Ink(1.8));
             ArrowHead(p, QPointF(3, 16), QPointF(-1, 0));
         }},
        {"RESET",
         [](QPainter& p) {
             TurnArrow(p, false);
             // Set after TurnArrow, which leaves the painter without a brush.
             p.setBrush(kAccent);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
         }},
        {"CINEMA",
         [](QPainter& p) {
             p.setPen(Ink(1));
             p.setBrush(kInk);
             p.drawRect(QRectF(2.5, 4.5, 19, 15));
             p.setBrush(kPaper);
             for (int i = 0; i < 5; ++i) {
                 // Five holes at a pitch of 3.6 start at x 4, and the last ends at 20.4, inside
                 // the strip's right edge at 21.5.
                 p.drawRect(QRectF(4 + i * 3.6, 5.5, 2, 2));
                 p.drawRect(QRectF(4 + i * 3.6, 16.5, 2, 2));
             }
             p.setBrush(kAccent);
             p.setPen(Qt::NoPen);
             p.drawPolygon(QPolygonF({QPointF(9, 9), QPointF(16, 12), QPointF(9, 15)}));
         }},
        {"SAVE_TO_CLIPBOARD",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             p.setBrush(QColor(200, 160, 110));
             p.drawRoundedRect(QRectF(4.5, 4.5, 15, 18), 2, 2);
             p.setBrush(kPaper);
             p.drawRect(QRectF(7, 8, 10, 12));
             p.setBrush(QColor(160, 160, 160));
             // The clip comes last because it covers part of the board's upper edge.
             p.drawRect(QRectF(8.5, 2.5, 7, 4));
         }},
        {"SAVE_TO_FILE",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             p.setBrush(kInk);
             p.drawPolygon(QPolygonF({QPointF(3, 3), QPointF(18, 3), QPointF(21, 6), QPointF(21, 21), QPointF(3, 21)}));
             p.setBrush(kPaper);
             p.drawRect(QRectF(6.5, 3.5, 10, 6));
             p.drawRect(QRectF(6.5, 13.5, 11, 7));
             p.setBrush(kInk);
             p.drawRect(QRectF(13, 4.5, 2, 4));
         }},
        {"INFO",
         [](QPainter& p) {
             p.setPen(Ink(1.4));
             p.setBrush(kPaper);
             p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
             p.setBrush(kInk);
             // Without an outline the dot and the stem keep their exact widths, both centred on x
             // 12.
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(12, 7.5), 1.6, 1.6);
             p.drawRect(QRectF(10.8, 10.5, 2.4, 7.5));
         }},
        {"CLOSE",
         [](QPainter& p) {
             // A power switch's sign: a ring broken at its top, a bar through
             // the gap.
             p.setPen(QPen(kAccent, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
             // From 125 degrees over 290 the arc ends at 55, so the gap of 70 degrees is centred
             // on the top, where the bar passes.
             p.drawArc(QRectF(4.5, 5, 15, 15), 125 * 16, 290 * 16);
             p.drawLine(QPointF(12, 3), QPointF(12, 11.5));
         }},
        {"LUNG_CAD",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             p.setBrush(QColor(232, 176, 176));
             p.drawEllipse(QRectF(3, 6, 7.5, 15));
             p.drawEllipse(QRectF(13.5, 6, 7.5, 15));
             p.drawLine(QPointF(12, 2), QPointF(12, 9));
             p.drawLine(QPointF(12, 9), QPointF(9, 11));
             p.drawLine(QPointF(12, 9), QPointF(15, 11));
             p.setBrush(kAccent);
             p.setPen(Qt::NoPen);
             p.drawEllipse(QPointF(17, 15), 1.8, 1.8);
         }},
        {"MPR_ALGORITHM",
         [](QPainter& p) {
             p.setPen(Ink(1.2));
             p.setBrush(kPaper);
             // Each slab starts 4 lower, its own height, and 2 further right, so the three touch
             // like steps.
             for (int i = 0; i < 3; ++i) p.drawRect(QRectF(3.5 + i * 2, 5.5 + i * 4, 15, 4));
             p.setPen(QPen(kAccent, 1.8));
             p.drawLine(QPointF(21, 4), QPointF(21, 20));
         }},
    };
    return art;
}

QImage Draw(const std::function<void(QPainter&)>& art)
{
    QImage glyph(24, 24, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the ground must be cleared before anything is drawn.
    glyph.fill(Qt::transparent);
    // Each picture gets its own painter, so pens and brushes left set by one never affect another.
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    art(p);
    return glyph;
}

}  // namespace

const QImage* PlatformToolBarGlyph(const std::string& name)
{
    static const std::string prefix = "GLYPH_TB_";
    if (name.compare(0, prefix.size(), prefix) != 0) return nullptr;
    // A map never moves its entries and none is erased here, so a returned pointer stays valid
    // while later pictures are added. The caller must not delete it.
    static std::map<std::string, QImage> glyphs;
    auto it = glyphs.find(name);
    if (it != glyphs.end()) return &it->second;
    const auto& art = Art();
    // "GLYPH_TB_ZOOM" is looked up as "ZOOM". An unknown name is not remembered and is searched
    // for again on each request.
    auto drawn = art.find(name.substr(prefix.size()));
    if (drawn == art.end()) return nullptr;
    return &glyphs.emplace(name, Draw(drawn->second)).first->second;
}

}  // namespace platform
