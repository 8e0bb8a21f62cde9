// Prints lines of text on a printer in a fixed-pitch font, one line under the other, with a
// new page whenever a page is full; end() ends the job so that the printer prints it.
#pragma once

#include <QFont>
#include <QPainter>
#include <QString>

class QPrinter;

class TextPrinter {
public:
    explicit TextPrinter(QPrinter& printer);
    ~TextPrinter(); // ends a job that is still open

    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    // Opens the job; false when the printer cannot be used (see errorString()).
    bool begin();
    // Prints one line (an empty text is an empty line); false on a printer error.
    bool printLine(const QString& line);
    // Ends the job; false when the printer reports an error.
    bool end();

    bool isActive() const { return painter_.isActive(); }
    int linesPerPage() const { return linesPerPage_; }
    QString errorString() const { return error_; }

private:
    QPrinter& printer_;
    QPainter painter_;
    QFont font_;
    int lineHeight_ = 0;
    int ascent_ = 0;
    int linesPerPage_ = 0;
    int line_ = 0; // lines printed on the current page
    QString error_;
};
