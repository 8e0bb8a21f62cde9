/*
 * Draws all of the panel's art with QPainter onto a transparent 32 x 32 pixmap made by blank().
 * symbol() sets a round-capped pen in the caller's ink with no brush, then runs one of the draw
 * helpers, which change only the pen and brush of the painter they are given. toolbarPicture()
 * chooses one of ten fixed-colour picture functions by its 1-based number and wraps the pixmap in
 * a QIcon.
 */
#include "panel/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace PanelArt {
namespace {

// All coordinates below are written for this square; changing the size does not rescale them.
constexpr int Size = 32;

QPixmap blank()
{
    QPixmap pm(Size, Size);
    // A new QPixmap holds undefined pixels, so it must be filled before anything is drawn on it.
    pm.fill(Qt::transparent);
    return pm;
}

void drawOhm(QPainter& p)
{
    // Omega: an open ring standing on two feet.
    QPainterPath path;
    path.moveTo(5, 27);
    path.lineTo(12, 27);
    path.lineTo(12, 23);
    // Angles run in degrees counterclockwise from three o'clock. Starting at 235 and sweeping -290
    // goes clockwise over the top and ends at 305, so the gap is at the bottom, between the feet.
    // arcTo draws the line from (12, 23) to the start of the arc itself.
    path.arcTo(QRectF(5, 4, 22, 21), 235, -290);
    path.lineTo(20, 27);
    path.lineTo(27, 27);
    p.drawPath(path);
}

void drawDiode(QPainter& p, const QColor& ink)
{
    p.drawLine(2, 16, 30, 16);
    // The brush fills only the triangle; the bar at x = 22, just past the tip at x = 21, stays a
    // plain stroke.
    p.setBrush(ink);
    p.drawPolygon(QPolygonF({QPointF(9, 7), QPointF(9, 25), QPointF(21, 16)}));
    p.drawLine(22, 7, 22, 25);
}

void drawBeeper(QPainter& p)
{
    // A point source with sound waves: the continuity beeper.
    p.drawEllipse(QPointF(7, 16), 2.5, 2.5);
    // drawArc takes angles in sixteenths of a degree: each arc runs from -45 to +45 degrees around
    // the point at (7, 16), so the widest, with radius 20, reaches x = 27.
    for (int r : {8, 14, 20})
        p.drawArc(QRectF(7 - r, 16 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
}

void drawBattery(QPainter& p, const QColor& ink)
{
    p.drawRect(QRectF(3, 9, 23, 14));
    // The brush is set after the outline, so the body stays hollow (symbol() starts with no brush)
    // while the terminal and the single bar are filled.
    p.setBrush(ink);
    p.drawRect(QRectF(26, 13, 3, 6));
    p.drawRect(QRectF(6, 12, 5, 8)); // one bar left: low
}

void drawAcWave(QPainter& p)
{
    QPainterPath path;
    path.moveTo(3, 16);
    // x runs from 3 to 29, 26 pixels, so (x - 3) * 2 * pi / 26 covers one full period from 0 to 2
    // pi. The minus sign makes the first half rise, because y grows downward.
    for (int x = 3; x <= 29; ++x)
        path.lineTo(x, 16 - 8 * std::sin((x - 3) * 2.0 * M_PI / 26.0));
    p.drawPath(path);
}

void drawDcSign(QPainter& p)
{
    p.drawLine(4, 12, 28, 12);
    // The dashed pen is a copy of the current one, so it keeps the ink and width; the solid line
    // is drawn first.
    QPen dashed = p.pen();
    dashed.setDashPattern({2.0, 1.5});
    p.setPen(dashed);
    p.drawLine(4, 20, 28, 20);
}

QPen inkPen(const QColor& ink, double width)
{
    QPen pen(ink, width);
    // Round caps and joins keep thick strokes smooth at 32 pixels.
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Toolbar pictures, in a blue, grey and red scheme on a transparent background.
const QColor Blue(38, 84, 160), Grey(90, 90, 90), Red(200, 40, 40), Paper(250, 250, 240), Yellow(235, 190, 70);

void pictureSave(QPainter& p)
{
    p.setPen(inkPen(Grey, 1.5));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
    p.setBrush(Paper);
    p.drawRect(QRectF(9, 4, 14, 9));
    p.setBrush(Grey);
    p.drawRect(QRectF(10, 19, 12, 9));
}

void pictureOpen(QPainter& p)
{
    p.setPen(inkPen(Grey, 1.5));
    // darker(115) gives the back of the folder a slightly deeper shade than its front flap.
    p.setBrush(Yellow.darker(115));
    p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(12, 8), QPointF(14, 11), QPointF(27, 11), QPointF(27, 26),
                             QPointF(3, 26)}));
    p.setBrush(Yellow);
    p.drawPolygon(QPolygonF({QPointF(3, 26), QPointF(8, 15), QPointF(30, 15), QPointF(27, 26)}));
}

void pictureList(QPainter& p)
{
    p.setPen(inkPen(Grey, 1.5));
    p.setBrush(Paper);
    p.drawRect(QRectF(5, 3, 22, 26));
    p.setPen(inkPen(Blue, 2));
    // Four rows, at y = 9, 14, 19 and 24, each a short bullet followed by a longer line.
    for (int y = 9; y <= 24; y += 5) {
        p.drawLine(9, y, 11, y);
        p.drawLine(14, y, 23, y);
    }
}

void pictureGraph(QPainter& p)
{
    p.setPen(inkPen(Grey, 2));
    p.drawLine(5, 4, 5, 27);
    p.drawLine(5, 27, 29, 27);
    p.setPen(inkPen(Red, 2));
    p.drawPolyline(QPolygonF({QPointF(6, 22), QPointF(11, 14), QPointF(16, 18), QPointF(21, 8), QPointF(28, 12)}));
}

void pictureSampling(QPainter& p)
{
    // A stopwatch.
    p.setPen(inkPen(Grey, 2));
    p.setBrush(Paper);
    p.drawEllipse(QPointF(16, 18), 11, 11);
    p.drawLine(16, 3, 16, 7);
    p.drawLine(12, 3, 20, 3);
    p.setPen(inkPen(Red, 2));
    p.drawLine(16, 18, 22, 12);
}

void pictureId(QPainter& p)
{
    p.setPen(inkPen(Grey, 1.5));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(2, 7, 28, 19), 3, 3);
    QFont f = p.font();
    f.setBold(true);
    // A pixel size keeps the text at 12 pixels whatever the screen's DPI.
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(Blue);
    p.drawText(QRectF(2, 7, 28, 19), Qt::AlignCenter, QStringLiteral("ID"));
}

void pictureClock(QPainter& p)
{
    p.setPen(inkPen(Grey, 2));
    p.setBrush(Paper);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(inkPen(Blue, 2));
    p.drawLine(16, 16, 16, 7);
    p.drawLine(16, 16, 22, 19);
}

void pictureLogger(QPainter& p)
{
    // A memory chip with its pins.
    p.setPen(inkPen(Grey, 1.5));
    // Pins at x = 9, 13, 17 and 21, above and below the body; the body drawn afterwards covers
    // their inner ends.
    for (int x = 9; x <= 23; x += 4) {
        p.drawLine(x, 3, x, 7);
        p.drawLine(x, 25, x, 29);
    }
    p.setBrush(QColor(50, 50, 60));
    p.drawRect(QRectF(6, 7, 20, 18));
    p.setPen(inkPen(Yellow, 1.5));
    p.drawLine(10, 16, 22, 16);
}

void pictureErase(QPainter& p)
{
    p.setPen(inkPen(Grey, 1.5));
    p.setBrush(QColor(230, 140, 160));
    p.drawPolygon(QPolygonF({QPointF(4, 20), QPointF(16, 8), QPointF(28, 20), QPointF(20, 28), QPointF(12, 28)}));
    p.setPen(inkPen(Red, 2.5));
    p.drawLine(6, 6, 26, 26);
}

void pictureStop(QPainter& p)
{
    p.setPen(inkPen(Red.darker(130), 1.5));
    p.setBrush(Red);
    p.drawEllipse(QPointF(16, 16), 12, 12);
    p.setBrush(Paper);
    // No pen, so the square has no outline.
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(11, 11, 10, 10));
}

} // namespace

QPixmap symbol(Symbol s, const QColor& ink)
{
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(inkPen(ink, 2.5));
    p.setBrush(Qt::NoBrush);
    switch (s) {
    case Symbol::Ohm: drawOhm(p); break;
    case Symbol::Diode: drawDiode(p, ink); break;
    case Symbol::Beeper: drawBeeper(p); break;
    case Symbol::LowBattery: drawBattery(p, ink); break;
    case Symbol::AcWave: drawAcWave(p); break;
    case Symbol::DcSign: drawDcSign(p); break;
    }
    return pm;
}

QIcon toolbarPicture(int n)
{
    using Draw = void (*)(QPainter&);
    // The table's order is the picture number minus one: 1 save through 10 stop.
    static const Draw pictures[] = {pictureSave, pictureOpen,  pictureList,   pictureGraph,  pictureSampling,
                                    pictureId,   pictureClock, pictureLogger, pictureErase,  pictureStop};
    // Checked before indexing the table; any other number returns an empty QIcon.
    if (n < 1 || n > 10)
        return {};
    QPixmap pm = blank();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    pictures[n - 1](p);
    // Painting is ended before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

} // namespace PanelArt
