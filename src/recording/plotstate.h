// What "Plot" of FileList hands to the plot window: the unit, the axis bounds for that unit
// and the range of records, all taken from the loaded list.
#pragma once

struct AppState;
class ReadingsModel;

// Sets PlotOpen, PlotUnit, PlotUpper/PlotLower (by unit; "KW", "KVA" and unknown units keep
// the previous bounds), PlotCount, PlotFrom, PlotTo, PlotMax and PlotMin from the list.
// A list without record rows changes nothing and gives false.
bool SetPlotState(AppState& state, const ReadingsModel& list);
