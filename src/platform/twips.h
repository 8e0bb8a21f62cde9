// Window positions and sizes are given in twips (1/1440 inch); the screen works in pixels.
#pragma once

#include <QGuiApplication>
#include <QScreen>

inline int Twips(int twips)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}
