/*
 * Fills the plot fields of the shared AppState from a loaded ReadingsModel. SetPlotState takes the
 * unit from the heading's third cell and uses fixed bounds for the units it knows. For any other
 * unit it calls PlotValueRange, which reads column 2 of every record row through CellValue and
 * sets the axis from the data.
 */
#include "recording/plotstate.h"

#include "core/appstate.h"
#include "meter/leadingnumber.h"
#include "recording/readingsmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace {
// The number a cell begins with, blanks before it skipped; 0 when none.
double CellValue(const QString& text)
{
    // Leading blanks and TABs are skipped. Only the next 64 characters are converted to Latin-1
    // and passed to LeadingNumber.
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const QByteArray bytes = text.mid(i, 64).toLatin1();
    return LeadingNumber(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}
} // namespace

std::pair<double, double> PlotValueRange(const ReadingsModel& list)
{
    // lo starts at +inf and hi at -inf, so the first finite value sets both. With no finite value,
    // lo stays above hi.
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (int r = 1; r < list.rowCountWithHeading(); ++r) {
        const double v = CellValue(list.cell(r, 2));
        if (!std::isfinite(v))
            continue; // a number beyond a double's range cannot be an axis end
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    // Either there are no record rows or none holds a finite value: the axis defaults to -1 .. 1.
    if (lo > hi)
        return {-1, 1};
    if (lo == hi) {
        // Example: all values 5 gives 0 .. 10, all values -3 gives -6 .. 0, and all values 0 gives
        // -1 .. 1.
        const double half = lo == 0 ? 1 : std::abs(lo);
        return {lo - half, hi + half};
    }
    return {lo, hi};
}

bool SetPlotState(AppState& state, const ReadingsModel& list)
{
    const int rows = list.rowCountWithHeading();
    // A list with only a heading row, or with no rows, leaves the state untouched.
    if (rows < 2)
        return false;

    state.PlotOpen = true;
    // A heading with fewer than three cells gives an empty unit, which falls to the unbounded case
    // below.
    state.PlotUnit = list.cells(0).value(2);
    // A voltage or current file without a frequency column is a DC reading: it can go negative.
    const bool noFrequency = list.cells(1).value(3).isEmpty();

    const QString& unit = state.PlotUnit;
    bool bounded = true;
    if (unit == QLatin1String("Diode(V)")) {
        state.PlotUpper = 2;
        state.PlotLower = 0;
    } else if (unit == QLatin1String("KOhm")) {
        state.PlotUpper = 1000;
        state.PlotLower = 0;
    } else if (unit == QLatin1String("V") || unit == QLatin1String("A")) {
        state.PlotUpper = 1000;
        state.PlotLower = noFrequency ? -1000 : 0;
    } else {
        bounded = false;
        state.PlotUpper = std::numeric_limits<double>::infinity();
        state.PlotLower = -std::numeric_limits<double>::infinity();
    }

    // Example: 101 grid rows hold 100 records, so PlotCount is 100 and the range runs from record
    // 1 to record 100.
    state.PlotCount = rows - 1;
    state.PlotTo = rows - 1;
    state.PlotFrom = 1;
    if (bounded) {
        state.PlotMax = state.PlotUpper;
        state.PlotMin = state.PlotLower;
    } else {
        std::tie(state.PlotMin, state.PlotMax) = PlotValueRange(list);
    }
    return true;
}
