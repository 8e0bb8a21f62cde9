// Pixel checks on a chart window's retained image, and a look at a printed page.
#pragma once

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>

namespace chart {

inline bool isBlack(const QImage& img, int x, int y) { return img.valid(x, y) && img.pixel(x, y) == qRgb(0, 0, 0); }
inline bool isGrid(const QImage& img, int x, int y)
{
    return img.valid(x, y) && img.pixel(x, y) == qRgb(192, 192, 192);
}

// How many pixels of the rectangle have the colour.
inline int count(const QImage& img, const QRect& r, QRgb colour)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += img.valid(x, y) && img.pixel(x, y) == colour;
    return n;
}
inline int blacks(const QImage& img, const QRect& r) { return count(img, r, qRgb(0, 0, 0)); }

// The first page of a PDF as an image (pdftoppm at a low resolution); null when it fails.
inline QImage pdfPage(const QString& pdf)
{
    QTemporaryDir dir;
    QProcess p;
    p.start("pdftoppm", {"-r", "50", "-f", "1", "-l", "1", "-png", pdf, dir.filePath("page")});
    if (!p.waitForFinished(20000) || p.exitCode() != 0)
        return {};
    for (const QString& name : {QStringLiteral("page-1.png"), QStringLiteral("page-01.png")}) {
        QImage img(dir.filePath(name));
        if (!img.isNull())
            return img;
    }
    return {};
}

// Dark pixels of an image: the chart's lines and texts on a printed page.
inline int darkPixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            n += qGray(img.pixel(x, y)) < 96;
    return n;
}

} // namespace chart
