#include "recording/plotstate.h"

#include "core/appstate.h"
#include "recording/readingsmodel.h"

bool SetPlotState(AppState& state, const ReadingsModel& list)
{
    const int rows = list.rowCountWithHeading();
    if (rows < 2)
        return false;

    state.PlotOpen = true;
    state.PlotUnit = list.cells(0).value(2);
    // A voltage or current file without a frequency column is a DC reading: it can go negative.
    const bool noFrequency = list.cells(1).value(3).isEmpty();

    const QString& unit = state.PlotUnit;
    if (unit == QLatin1String("Diode(V)")) {
        state.PlotUpper = 2;
        state.PlotLower = 0;
    } else if (unit == QLatin1String("KOhm")) {
        state.PlotUpper = 1000;
        state.PlotLower = 0;
    } else if (unit == QLatin1String("V") || unit == QLatin1String("A")) {
        state.PlotUpper = 1000;
        state.PlotLower = noFrequency ? -1000 : 0;
    }

    state.PlotCount = rows - 1;
    state.PlotTo = rows - 1;
    state.PlotFrom = 1;
    state.PlotMax = state.PlotUpper;
    state.PlotMin = state.PlotLower;
    return true;
}
