// What "Plot" of FileList hands to the plot window: the unit, the axis bounds for that unit
// and the range of records, all taken from the loaded list.
#pragma once

#include <utility>

struct AppState;
class ReadingsModel;

// Sets PlotOpen, PlotUnit, PlotUpper/PlotLower, PlotCount, PlotFrom, PlotTo, PlotMax and
// PlotMin from the list. Volts, amps, diode volts and kilo-ohms have the meter's bounds and
// the axis spans them. Every other unit ("KW", "KVA", ...) has no bounds (PlotLower is -inf,
// PlotUpper +inf, so any Min below Max is accepted) and the axis starts at the file's own
// smallest and largest value. A list without record rows changes nothing and gives false.
bool SetPlotState(AppState& state, const ReadingsModel& list);

// The smallest and largest value in column 2 of the record rows, read as the plot reads them
// (the number a cell begins with, 0 when none). Equal values are widened to a range around
// them, so that the line shows in the middle: v - |v| .. v + |v|, and -1 .. 1 for 0.
std::pair<double, double> PlotValueRange(const ReadingsModel& list);
