#include "platform/drawingsurface.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {
QPen PenFor(const QColor& color, int width, DrawingSurface::Style style)
{
    // A solid line covers both its end pixels; dashes and dots end where their pattern says.
    QPen pen(color, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    if (width == 1 && style != DrawingSurface::Style::Solid) {
        pen.setCapStyle(Qt::FlatCap);
        // Dashes of 4 pixels with gaps of 2; dots one pixel apart.
        pen.setDashPattern(style == DrawingSurface::Style::Dash ? QList<qreal>{4, 2} : QList<qreal>{1, 1});
    }
    return pen;
}

// Pixel centres: a line from (x1, y1) covers the pixel whose top left corner is (x1, y1).
QPointF Centre(double x, double y) { return {std::round(x) + 0.5, std::round(y) + 0.5}; }

// Coordinates far outside any window are cut back so that the painter never sees them.
double Bounded(double v) { return std::isfinite(v) ? std::clamp(v, -1.0e6, 1.0e6) : 0.0; }
} // namespace

DrawingSurface::DrawingSurface() : image_(1, 1, QImage::Format_RGB32), font_(chartFont())
{
    clear();
}

QColor DrawingSurface::paletteColor(int index)
{
    static const QRgb palette[16] = {qRgb(0, 0, 0),       qRgb(0, 0, 128),     qRgb(0, 128, 0),   qRgb(0, 128, 128),
                                     qRgb(128, 0, 0),     qRgb(128, 0, 128),   qRgb(128, 128, 0), qRgb(192, 192, 192),
                                     qRgb(128, 128, 128), qRgb(0, 0, 255),     qRgb(0, 255, 0),   qRgb(0, 255, 255),
                                     qRgb(255, 0, 0),     qRgb(255, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255)};
    return (index >= 0 && index < 16) ? QColor(palette[index]) : QColor(Qt::black);
}

QFont DrawingSurface::chartFont()
{
    QFont font;
    // Liberation Serif has the metrics of the classic Times face; DejaVu Serif is wider.
    font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                      QStringLiteral("DejaVu Serif"), QStringLiteral("serif")});
    font.setStyleHint(QFont::Serif);
    font.setPixelSize(11); // 8.25 points at 96 dots per inch
    // Crisp glyphs as on the meter's own charts: every pixel black or background.
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

void DrawingSurface::resize(QSize size)
{
    image_ = QImage(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    clear();
}

void DrawingSurface::clear() { image_.fill(back_); }

void DrawingSurface::line(double x1, double y1, double x2, double y2) { lines({QLineF(x1, y1, x2, y2)}); }

void DrawingSurface::lines(const QList<QLineF>& lines)
{
    if (lines.isEmpty())
        return;
    QList<QLineF> drawn;
    drawn.reserve(lines.size());
    for (const QLineF& l : lines) {
        const QPointF a = Centre(Bounded(l.x1()), Bounded(l.y1()));
        const QPointF b = Centre(Bounded(l.x2()), Bounded(l.y2()));
        drawn.append(QLineF(a, b));
    }
    QPainter p(&image_);
    p.setPen(PenFor(fore_, width_, style_));
    p.drawLines(drawn);
}

void DrawingSurface::fillRect(double x1, double y1, double x2, double y2, const QColor& color)
{
    const QRectF r(QPointF(std::round(Bounded(x1)), std::round(Bounded(y1))),
                   QPointF(std::round(Bounded(x2)), std::round(Bounded(y2))));
    QPainter p(&image_);
    p.fillRect(r.normalized(), color);
}

void DrawingSurface::text(double x, double y, const QString& text)
{
    QPainter p(&image_);
    p.setFont(font_);
    p.setPen(fore_);
    const QFontMetrics fm(font_);
    p.drawText(QPointF(std::round(Bounded(x)), std::round(Bounded(y)) + fm.ascent()), text);
}

int DrawingSurface::textWidth(const QString& text) const { return QFontMetrics(font_).horizontalAdvance(text); }

int DrawingSurface::textHeight() const { return QFontMetrics(font_).height(); }

void DrawingSurface::paint(QWidget* widget) const
{
    QPainter p(widget);
    p.drawImage(0, 0, image_);
}
