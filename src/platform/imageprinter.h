// Prints a window's image (a chart) on a printer: one page, the image as large as the page
// allows without changing its proportions, at the page's top left corner.
#pragma once

#include <QImage>
#include <QString>

class QPrinter;

// False, with the reason in *error, when the printer cannot be used.
bool PrintImage(QPrinter& printer, const QImage& image, QString* error);
