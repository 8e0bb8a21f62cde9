// Keys that a per-key filter of a text box lets through whatever characters it accepts: Tab
// and Shift+Tab move the focus on, and Escape reaches the window, which may cancel what runs.
#pragma once

#include <QKeyEvent>

inline bool PassesKeyFilters(const QKeyEvent& key)
{
    switch (key.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        return true;
    default:
        return false;
    }
}
