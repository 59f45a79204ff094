/*
 * Keeps a table of texts in memory and paints the rows in view straight onto a Qt scroll area,
 * with no child widget per cell. The control owns the texts, column widths, top row and selection;
 * GridWidget holds a back pointer and turns paint, press, resize and scroll-bar events into calls
 * on it. Scrolling, by the user or the program, ends in SetTopRow, which clamps the row, moves the
 * bar silently and asks for a repaint. Texts lie column first, and the two count setters keep each
 * column at FRows entries, which the painting loops rely on.
 */
#include "platform/gui/PlatformStringGrid.h"

#include <QAbstractScrollArea>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace platform {

namespace {

// GetCell returns a reference, so its empty answer needs an object that outlives the call.
const std::string kEmpty;

// Red sits in the lowest byte: 0xFF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor ColourOf(std::uint32_t bgr) { return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

class GridWidget : public QAbstractScrollArea {
public:
    GridWidget(PlatformStringGrid* c, QWidget* parent) : QAbstractScrollArea(parent), FControl(c)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        connect(verticalScrollBar(), &QScrollBar::valueChanged, [this](int value) {
            if (FControl) FControl->ScrollTo(value);
        });
    }
    PlatformStringGrid* FControl;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!FControl) return;
        QPainter p(viewport());
        p.setFont(font());
        FControl->PaintCells(&p, viewport()->width(), viewport()->height());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (FControl && e->button() == Qt::LeftButton) FControl->ClickAt(std::int32_t(e->position().y()));
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractScrollArea::resizeEvent(e);
        if (!FControl) return;
        // A taller viewport holds more rows, so the old top row could leave blank space at the
        // end. Clamping it again before OnResize lets the handler read the settled row.
        FControl->SetTopRow(FControl->GetTopRow());
        if (FControl->OnResize) FControl->OnResize();
    }
};

}  // namespace

PlatformStringGrid::PlatformStringGrid(PlatformControl* parent)
{
    Adopt(new GridWidget(this, parent ? parent->Native() : nullptr), parent);
    SetColCount(1);
}

PlatformStringGrid::~PlatformStringGrid()
{
    if (auto* w = static_cast<GridWidget*>(Native())) {
        // The widget's handlers test this pointer, so an event that still reaches the widget finds
        // no control instead of a destroyed one.
        w->FControl = nullptr;
        QObject::disconnect(w->verticalScrollBar(), nullptr, nullptr, nullptr);
    }
}

void PlatformStringGrid::SetColCount(std::int32_t columns)
{
    columns = std::max(columns, 1);
    FCells.resize(std::size_t(columns));
    FWidths.resize(std::size_t(columns), 64);
    // New columns start with no rows and must reach FRows entries before a cell in them is set or
    // painted.
    for (auto& c : FCells) c.resize(std::size_t(FRows));
}

void PlatformStringGrid::SetRowCount(std::int32_t rows)
{
    FRows = std::max(rows, 0);
    for (auto& c : FCells) c.resize(std::size_t(FRows));
    // A selection past the new end moves to the last row; with no rows left this gives -1, which
    // means none.
    if (FRow >= FRows) FRow = FRows - 1;
    // The range comes first: a bar clamps its value to its range, so SetTopRow could not place it
    // within a range that is still too short.
    UpdateScrollBar();
    SetTopRow(FTopRow);
}

void PlatformStringGrid::SetCell(std::int32_t column, std::int32_t row, std::string utf8)
{
    if (column < 0 || column >= GetColCount() || row < 0 || row >= FRows) return;
    FCells[std::size_t(column)][std::size_t(row)] = std::move(utf8);
}

const std::string& PlatformStringGrid::GetCell(std::int32_t column, std::int32_t row) const
{
    if (column < 0 || column >= GetColCount() || row < 0 || row >= FRows) return kEmpty;
    return FCells[std::size_t(column)][std::size_t(row)];
}

void PlatformStringGrid::SetColWidth(std::int32_t column, std::int32_t width)
{
    if (column < 0 || column >= GetColCount()) return;
    FWidths[std::size_t(column)] = std::max(width, 0);
    if (QWidget* w = Native()) static_cast<GridWidget*>(w)->viewport()->update();
}

std::int32_t PlatformStringGrid::GetColWidth(std::int32_t column) const
{
    if (column < 0 || column >= GetColCount()) return 0;
    return FWidths[std::size_t(column)];
}

void PlatformStringGrid::SetDefaultRowHeight(std::int32_t height)
{
    // ClickAt and VisibleRowCount divide by this height, so it stays at least 1.
    FRowHeight = std::max(height, 1);
    UpdateScrollBar();
}

void PlatformStringGrid::SetFont(const std::string& family, std::int32_t pointSize, bool bold)
{
    if (QWidget* w = Native()) {
        QFont f(QString::fromStdString(family), pointSize);
        f.setBold(bold);
        w->setFont(f);
    }
}

std::int32_t PlatformStringGrid::TextWidth(const std::string& utf8) const
{
    if (!Native()) return 0;
    return std::int32_t(QFontMetrics(Native()->font()).horizontalAdvance(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))));
}

std::int32_t PlatformStringGrid::VisibleRowCount() const
{
    auto* w = static_cast<GridWidget*>(Native());
    if (!w) return 0;
    return std::max(w->viewport()->height() / FRowHeight, 0);
}

std::int32_t PlatformStringGrid::ClientWidth() const
{
    auto* w = static_cast<GridWidget*>(Native());
    return w ? w->viewport()->width() : 0;
}

void PlatformStringGrid::SetTopRow(std::int32_t row)
{
    // With 50 rows and 10 visible, last is 40, so a request for 45 gives 40. A viewport lower than
    // one row counts as one row, and a grid that fits whole has last 0.
    const std::int32_t last = std::max(FRows - std::max(VisibleRowCount(), 1), 0);
    FTopRow = std::clamp(row, 0, last);
    if (auto* w = static_cast<GridWidget*>(Native())) {
        QScrollBar* bar = w->verticalScrollBar();
        if (bar->value() != FTopRow) {
            // Unblocked, the bar's valueChanged would call ScrollTo and re-enter this method.
            const QSignalBlocker block(bar);
            bar->setValue(FTopRow);
        }
        w->viewport()->update();
    }
}

void PlatformStringGrid::SetRow(std::int32_t row)
{
    FRow = row < 0 || row >= FRows ? -1 : row;
    if (auto* w = static_cast<GridWidget*>(Native())) w->viewport()->update();
}

void PlatformStringGrid::UpdateScrollBar()
{
    auto* w = static_cast<GridWidget*>(Native());
    if (!w) return;
    QScrollBar* bar = w->verticalScrollBar();
    // Shrinking the range can change the bar's value, which must not come back through ScrollTo as
    // if the user had scrolled.
    const QSignalBlocker block(bar);
    const std::int32_t page = std::max(VisibleRowCount(), 1);
    bar->setRange(0, std::max(FRows - page, 0));
    bar->setPageStep(page);
}

void PlatformStringGrid::ScrollTo(std::int32_t top) { SetTopRow(top); }

void PlatformStringGrid::ClickAt(std::int32_t y)
{
    // With top row 5 and a height of 20, a click at y 47 gives 5 + 2, row 7.
    const std::int32_t row = FTopRow + y / FRowHeight;
    if (row < 0 || row >= FRows) return;
    // The selection changes before the callback, so a handler that calls GetRow sees the clicked
    // row.
    SetRow(row);
    if (OnSelectRow) OnSelectRow(row);
}

void PlatformStringGrid::PaintCells(void* painter, std::int32_t width, std::int32_t height) const
{
    QPainter& p = *static_cast<QPainter*>(painter);
    const QColor background = ColourOf(FColor);
    p.fillRect(0, 0, width, height, background);
    const QColor fixed(0xC0, 0xC0, 0xC0);
    const QPalette palette = Native() ? Native()->palette() : QPalette();
    // A row is drawn as long as its top lies inside the area, so a cut last row shows too: height
    // 50 with rows of 20 draws three.
    for (std::int32_t r = FTopRow, y = 0; r < FRows && y < height; ++r, y += FRowHeight) {
        std::int32_t x = 0;
        for (std::int32_t c = 0; c < GetColCount() && x < width; ++c) {
            const std::int32_t w = FWidths[std::size_t(c)];
            const QRect cell(x, y, w, FRowHeight);
            const bool isFixed = c < FFixedCols;
            const bool selected = !isFixed && r == FRow;
            p.fillRect(cell, isFixed ? fixed : selected ? palette.color(QPalette::Highlight) : background);
            p.setPen(selected ? palette.color(QPalette::HighlightedText) : QColor(Qt::black));
            const std::string& text = FCells[std::size_t(c)][std::size_t(r)];
            p.drawText(cell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       QString::fromUtf8(text.data(), qsizetype(text.size())));
            // The extra pixel leaves a line of background between columns: after a width of 64 the
            // next column starts at 65.
            x += w + 1;
        }
    }
}

}  // namespace platform
