/*
 * Opens a painter on the printer and draws the image once, scaled to fit the page's viewport; a
 * failed begin or end returns false, with the reason in *error when it is given.
 */
#include "platform/imageprinter.h"

#include <QPainter>
#include <QPrinter>

bool PrintImage(QPrinter& printer, const QImage& image, QString* error)
{
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("The printer could not be opened.");
        return false;
    }
    const QRect page = painter.viewport();
    QSize size = image.size();
    // For example, a 600×400 image on a 4800×6000 page becomes 4800×3200.
    size.scale(page.size(), Qt::KeepAspectRatio);
    // Scaled without smoothing: the chart's one-pixel lines stay crisp on paper.
    painter.drawImage(QRect(page.topLeft(), size), image);
    if (!painter.end()) {
        if (error)
            *error = QStringLiteral("The printer reported an error.");
        return false;
    }
    return true;
}
