/*
 * Each icon is painted into a 16 by 16 transparent pixmap by drawn(), which runs the caller's
 * drawing lambda with antialiasing off and wraps the result in a QIcon. Each public function
 * supplies only its shapes, given as pixel coordinates in that square. With a one-pixel pen, a
 * rectangle's outline reaches one pixel past its width and height.
 */
#include "recording/listicons.h"

#include <QPainter>
#include <QPixmap>

namespace {
constexpr int Size = 16;

template <typename Draw>
QIcon drawn(Draw draw)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);
    draw(p);
    // The painter is ended before the pixmap is handed to QIcon, so the drawing is finished when
    // it is copied.
    p.end();
    return QIcon(pixmap);
}
} // namespace

QIcon SaveListIcon()
{
    return drawn([](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(0, 0, 128));
        // The outline covers x and y from 1 to 14, a 14-pixel square inside the 16-pixel icon.
        p.drawRect(1, 1, 13, 13);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 5); // label
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(4, 9, 7, 5); // shutter
    });
}

QIcon PrintListIcon()
{
    return drawn([](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(4, 1, 7, 6); // sheet
        p.setBrush(QColor(192, 192, 192));
        p.drawRect(1, 6, 13, 6); // body
        p.setBrush(Qt::white);
        p.drawRect(4, 10, 7, 4); // printed sheet
        p.setPen(Qt::green);
        p.drawPoint(12, 8);
    });
}

QIcon PlotListIcon()
{
    return drawn([](QPainter& p) {
        p.setPen(Qt::black);
        p.drawLine(2, 1, 2, 14);
        p.drawLine(2, 14, 15, 14);
        p.setPen(QPen(Qt::red, 1));
        const QPoint line[] = {{3, 12}, {6, 8}, {9, 10}, {14, 3}};
        // y grows downward, so the points from (3,12) to (14,3) draw a line that rises to the
        // right.
        p.drawPolyline(line, 4);
    });
}

QIcon StatisticsListIcon()
{
    return drawn([](QPainter& p) {
        p.setPen(Qt::black);
        p.setBrush(QColor(0, 0, 128));
        p.drawRect(2, 8, 3, 6);
        p.drawRect(6, 3, 3, 11);
        p.drawRect(10, 6, 3, 8);
        p.setPen(Qt::red);
        p.drawLine(1, 7, 14, 7); // the mean
    });
}
