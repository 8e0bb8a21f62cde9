// Window positions and sizes are given in twips (1/1440 inch); the screen works in pixels.
#pragma once

#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWidget>

inline int Twips(int twips)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    return static_cast<int>(twips * dpi / 1440.0 + 0.5);
}

// The top-left corner of the usable screen area, on the screen the main window shows on (the
// primary screen without one). The windows opened beside the main window sit on its top edge.
inline QPoint ScreenOrigin(const QWidget* mainWindow)
{
    const QScreen* screen = mainWindow ? mainWindow->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().topLeft() : QPoint();
}

// Places a control at a rectangle given in twips. A caption (a label, a button, a frame) gets at
// least the room its text needs; a text box or a grid keeps the size given.
void PlaceInTwips(QWidget* control, int left, int top, int width, int height);
