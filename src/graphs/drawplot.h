// DrawPlot: draws the records PlotFrom..PlotTo of a reading list onto the plot window, with
// the centre line, the dotted grid lines and the record marks, and the progress in the
// window's caption. Window events run every 20 ms while it draws, so a long list neither
// freezes the program nor slows the drawing down.
#pragma once

class ListPlot;
class ListWindow;

enum class DrawPlotEnd {
    Drawn,      // every record of the range is drawn
    ListGone,   // the list was closed or replaced (before or while drawing)
    Restarted,  // the plot window was resized or given a new range meanwhile
    WindowGone, // the plot window was closed meanwhile
    Busy,       // a drawing of this window is running already
};

// `eventSliceMs` is how long it draws before it lets window events run (tests shorten it).
DrawPlotEnd DrawPlot(ListPlot& window, ListWindow* list, int eventSliceMs = 20);
