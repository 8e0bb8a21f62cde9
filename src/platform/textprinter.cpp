/*
 * Draws text lines top to bottom on the given printer through one QPainter, in a 10-point
 * fixed-pitch font. begin() must run first: it opens the painter and measures the line height,
 * ascent and lines per page. printLine() then draws line by line and starts a new page when the
 * current one is full. end() or the destructor closes the painter.
 */
#include "platform/textprinter.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPrinter>

#include <algorithm>

TextPrinter::TextPrinter(QPrinter& printer) : printer_(printer)
{
    font_ = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font_.setStyleHint(QFont::TypeWriter);
    font_.setFixedPitch(true);
    font_.setPointSize(10);
}

TextPrinter::~TextPrinter()
{
    if (painter_.isActive())
        painter_.end();
}

bool TextPrinter::begin()
{
    if (!printer_.isValid()) {
        error_ = QStringLiteral("The printer is not available.");
        return false;
    }
    if (!painter_.begin(&printer_)) {
        error_ = QStringLiteral("The printer could not be opened.");
        return false;
    }
    painter_.setFont(font_);
    const QFontMetrics fm(font_, &printer_);
    // std::max keeps the height at least 1, so the page division below never divides by zero.
    lineHeight_ = std::max(1, fm.lineSpacing());
    ascent_ = fm.ascent();
    // A page 3000 units tall with 50-unit lines gives 60 lines; a page shorter than one line still
    // gets one.
    linesPerPage_ = std::max(1, printer_.height() / lineHeight_);
    line_ = 0;
    return true;
}

bool TextPrinter::printLine(const QString& line)
{
    if (!painter_.isActive())
        return false;
    if (line_ >= linesPerPage_) {
        if (!printer_.newPage()) {
            error_ = QStringLiteral("The printer could not start a new page.");
            return false;
        }
        line_ = 0;
    }
    if (!line.isEmpty())
        painter_.drawText(0, line_ * lineHeight_ + ascent_, line);
    ++line_;
    return printer_.printerState() != QPrinter::Error;
}

bool TextPrinter::end()
{
    if (!painter_.isActive())
        return false;
    const bool ok = painter_.end() && printer_.printerState() != QPrinter::Error;
    if (!ok)
        error_ = QStringLiteral("The printer reported an error.");
    return ok;
}
