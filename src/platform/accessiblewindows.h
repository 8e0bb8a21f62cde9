// The program's own windows (Memory, the list windows, the graphs, the port window) are plain
// widgets shown as windows. Qt presents such a widget to a screen reader as an anonymous part
// of a window ("filler"), so the reader does not announce it as a window with its title when
// it opens or takes the focus. Installed once at start-up, this presents each of them as a
// window; dialogs and the main window keep what Qt gives them.
#pragma once

void PresentWidgetWindowsAsWindows();
