// The drawing surface of a chart window: a retained image of the window's client area that
// the window's drawing goes to and that paint events copy to the screen, so a window that is
// covered and uncovered shows its chart again, and printing prints the chart. Coordinates
// are pixels of the client area, origin top left, y downward; lines are drawn without
// smoothing so that every pixel lies where the coordinates say.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QString>

class QWidget;

class DrawingSurface {
public:
    enum class Style { Solid, Dash, Dot };

    DrawingSurface();

    // The standard 16-colour palette: 0 black, 7 light grey (192,192,192), 15 white, ...
    // An index outside 0..15 gives black.
    static QColor paletteColor(int index);
    // The chart font: the nearest serif face at 8.25 points (11 pixels at 96 dots per inch).
    static QFont chartFont();

    // A new size clears the surface to the background colour.
    void resize(QSize size);
    QSize size() const { return image_.size(); }
    void clear();

    void setBackColor(const QColor& c) { back_ = c; }
    void setForeColor(const QColor& c) { fore_ = c; }
    // Width 2 and more draws solid whatever the style.
    void setDrawWidth(int width) { width_ = width < 1 ? 1 : width; }
    void setDrawStyle(Style style) { style_ = style; }
    void setFont(const QFont& font) { font_ = font; }

    void line(double x1, double y1, double x2, double y2);
    // Many lines in the current colour, width and style at once.
    void lines(const QList<QLineF>& lines);
    // A filled rectangle between two corners.
    void fillRect(double x1, double y1, double x2, double y2, const QColor& color);
    // Text in the foreground colour with its top left corner at (x, y).
    void text(double x, double y, const QString& text);
    int textWidth(const QString& text) const;
    int textHeight() const;

    const QImage& image() const { return image_; }
    // Copies the surface to the widget; call it from the widget's paint event.
    void paint(QWidget* widget) const;

private:
    QImage image_;
    QColor back_ = Qt::white;
    QColor fore_ = Qt::black;
    int width_ = 1;
    Style style_ = Style::Solid;
    QFont font_;
};
