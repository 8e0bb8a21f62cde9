// The panel's symbols and the toolbar's pictures, drawn with QPainter at 32 x 32 pixels
// so the program ships no image files.
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace PanelArt {

enum class Symbol { Ohm, Diode, Beeper, LowBattery, AcWave, DcSign };

// A 32 x 32 LCD symbol in the given ink on a transparent background.
QPixmap symbol(Symbol s, const QColor& ink);

// Toolbar picture n, 1..10: 1 save, 2 open, 3 list, 4 graph, 5 sampling rate, 6 ID code,
// 7 real-time clock, 8 data logger, 9 erase, 10 stop recording. Any other n: an empty icon.
QIcon toolbarPicture(int n);

} // namespace PanelArt
