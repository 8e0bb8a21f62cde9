#include "panel/segmentdisplay.h"

#include <QPainter>
#include <QPixmap>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// One character cell of the display: the character it shows, its segments and whether a
// decimal point follows it.
struct Cell {
    QChar ch;
    int segments = 0;
    bool point = false;
};

std::vector<Cell> CellsOf(const QString& text)
{
    std::vector<Cell> cells;
    for (QChar c : text) {
        if (c == QLatin1Char('.') || c == QLatin1Char(',')) {
            if (cells.empty())
                cells.push_back(Cell{});
            cells.back().point = true;
            continue;
        }
        cells.push_back(Cell{c, SegmentDisplay::segmentsFor(c), false});
    }
    return cells;
}

// The cells as painted: right-aligned in at least `minCells` cells. A text with more
// characters than that gets as many (narrower) cells as it needs: dropping a leading digit
// would show a plainly wrong number.
std::vector<Cell> Layout(const QString& text, int minCells)
{
    std::vector<Cell> cells = CellsOf(text);
    if (static_cast<int>(cells.size()) >= minCells)
        return cells;
    std::vector<Cell> shown(static_cast<size_t>(minCells) - cells.size());
    shown.insert(shown.end(), cells.begin(), cells.end());
    return shown;
}

// A segment as a slim hexagon from p to q with the given thickness.
QPolygonF Segment(QPointF p, QPointF q, double t)
{
    const QPointF d = q - p;
    const double len = std::max(1e-6, std::hypot(d.x(), d.y()));
    const QPointF u = d / len;           // along the segment
    const QPointF n(-u.y(), u.x());      // across it
    const double h = t / 2.0;
    const double gap = t * 0.18;         // a little space between neighbouring segments
    const QPointF a = p + u * gap, b = q - u * gap;
    return QPolygonF({a, a + u * h + n * h, b - u * h + n * h, b, b - u * h - n * h, a + u * h - n * h});
}

} // namespace

SegmentDisplay::SegmentDisplay(QWidget* parent) : QLabel(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SegmentDisplay::setDigitColor(const QColor& c)
{
    digit_ = c;
    update();
}

void SegmentDisplay::setCells(int cells)
{
    cells_ = std::max(1, cells);
    updateGeometry();
    update();
}

int SegmentDisplay::segmentsFor(QChar c)
{
    enum { A = 1, B = 2, C = 4, D = 8, E = 16, F = 32, G = 64 };
    static const std::array<int, 10> digits = {A | B | C | D | E | F, B | C, A | B | D | E | G, A | B | C | D | G,
                                               B | C | F | G, A | C | D | F | G, A | C | D | E | F | G, A | B | C,
                                               A | B | C | D | E | F | G, A | B | C | D | F | G};
    if (c.isDigit() && c.unicode() < 128)
        return digits[c.unicode() - '0'];
    switch (c.toUpper().unicode()) {
    case '-': return G;
    case 'O': return A | B | C | D | E | F;
    case 'L': return D | E | F;
    case 'E': return A | D | E | F | G;
    case 'H': return B | C | E | F | G;
    case 'P': return A | B | E | F | G;
    case 'A': return A | B | C | E | F | G;
    case 'F': return A | E | F | G;
    case 'C': return A | D | E | F;
    case 'B': return C | D | E | F | G;
    case 'D': return B | C | D | E | G;
    case 'N': return C | E | G;
    case 'R': return E | G;
    case 'U': return B | C | D | E | F;
    case '_': return D;
    default: return 0;
    }
}

int SegmentDisplay::shownCells() const { return static_cast<int>(Layout(text(), cells_).size()); }

QString SegmentDisplay::shownText() const
{
    QString shown;
    for (const Cell& cell : Layout(text(), cells_)) {
        if (!cell.ch.isNull())
            shown += cell.ch;
        if (cell.point)
            shown += QLatin1Char('.');
    }
    return shown;
}

QSize SegmentDisplay::sizeHint() const
{
    const int h = std::max(24, fontMetrics().height() * 3);
    return {static_cast<int>(cells_ * h * 0.62) + 8, h};
}

QSize SegmentDisplay::minimumSizeHint() const { return {cells_ * 12, 24}; }

namespace {
// Where the cells go in a display of the given size.
struct Metrics {
    QRectF area;
    double cellW, w, t, slant, top, bottom;

    Metrics(const QRect& rect, int count)
    {
        area = QRectF(rect).adjusted(2, 2, -2, -2);
        const double h = area.height();
        cellW = std::min(area.width() / count, h * 0.62);
        w = cellW * 0.78;                 // the digit; the rest is spacing and the point
        t = std::max(2.0, w * 0.17);      // segment thickness
        slant = h * 0.06;                 // digits lean a little to the right, like an LCD
        top = area.top() + t / 2.0;
        bottom = area.bottom() - t / 2.0;
    }
    // Left edge of the digit in cell i of count, on whole pixels so that every cell with the
    // same pattern looks the same.
    int digitLeft(int i, int count) const
    {
        return static_cast<int>(std::lround(area.right() - (count - i) * cellW + (cellW - w) / 2.0));
    }
    // Room a cell's drawing needs left of its digit's left edge, and in all.
    int margin() const { return static_cast<int>(std::ceil(t)) + 1; }
    int spriteWidth() const { return margin() + static_cast<int>(std::ceil(std::max(w + slant + t, cellW))) + margin(); }
};

// Draws one cell with the left edge of its digit at x0: lit segments in `lit`, the others in `unlit`.
void DrawCell(QPainter& p, const Metrics& m, double x0, int segments, bool point, const QColor& lit,
              const QColor& unlit)
{
    const double top = m.top, bottom = m.bottom, mid = (top + bottom) / 2.0, t = m.t;
    auto at = [&](double x, double y) {
        // Lean: shift by how high the point is.
        return QPointF(x + m.slant * (bottom - y) / (bottom - top), y);
    };
    const double l = x0 + t / 2.0, r = x0 + m.w - t / 2.0;
    const std::array<QPolygonF, 7> segs = {
        Segment(at(l, top), at(r, top), t),       // a
        Segment(at(r, top), at(r, mid), t),       // b
        Segment(at(r, mid), at(r, bottom), t),    // c
        Segment(at(l, bottom), at(r, bottom), t), // d
        Segment(at(l, mid), at(l, bottom), t),    // e
        Segment(at(l, top), at(l, mid), t),       // f
        Segment(at(l, mid), at(r, mid), t),       // g
    };
    for (int s = 0; s < 7; ++s) {
        p.setBrush((segments >> s) & 1 ? QBrush(lit) : QBrush(unlit));
        p.drawPolygon(segs[static_cast<size_t>(s)]);
    }
    const QPointF dot = at(x0 + m.w + (m.cellW - m.w) * 0.25, bottom - t * 0.1);
    p.setBrush(point ? QBrush(lit) : QBrush(unlit));
    p.drawEllipse(dot, t * 0.6, t * 0.6);
}
} // namespace

void SegmentDisplay::paintEvent(QPaintEvent*)
{
    const std::vector<Cell> shown = Layout(text(), cells_);
    const int count = static_cast<int>(shown.size());
    const Metrics m(rect(), count);
    const qreal dpr = devicePixelRatioF();

    // A reading changes a few digits a second: each cell pattern is drawn once, as a picture of
    // the whole cell (lit and unlit segments), and painted from there until the display's
    // size, colour or cell count changes.
    const SpriteKey key{size(), count, digit_.rgba(), dpr};
    if (!(key == spriteKey_)) {
        sprites_.clear();
        spriteKey_ = key;
    }
    QColor unlit = digit_;
    unlit.setAlpha(24);

    QPainter p(this);
    for (int i = 0; i < count; ++i) {
        const Cell& cell = shown[static_cast<size_t>(i)];
        const int pattern = cell.segments | (cell.point ? 0x80 : 0);
        QPixmap& sprite = sprites_[pattern];
        if (sprite.isNull()) {
            sprite = QPixmap(QSize(m.spriteWidth(), height()) * dpr);
            sprite.setDevicePixelRatio(dpr);
            sprite.fill(Qt::transparent);
            QPainter sp(&sprite);
            sp.setRenderHint(QPainter::Antialiasing);
            sp.setPen(Qt::NoPen);
            DrawCell(sp, m, m.margin(), cell.segments, cell.point, digit_, unlit);
        }
        p.drawPixmap(QPoint(m.digitLeft(i, count) - m.margin(), 0), sprite);
    }
}
