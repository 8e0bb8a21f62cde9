// The figures of a series of records: for each value column the count, minimum, maximum and
// mean; for the series its first and last instant, the gaps in its spacing, the energy of a
// power recording, and the spells above and below limits the user gives.
//
// Cost: the builder keeps 16 bytes a record (instant and first value), well under the
// record's line in its file; record numbers are kept as runs of consecutive numbers (one
// run per file of a recording), and the column figures are summed as the records come.
#pragma once

#include "analysis/recordreader.h"

#include <QString>

#include <optional>
#include <vector>

struct ColumnFigures {
    QString unit;
    qint64 count = 0;    // values that are numbers
    qint64 overload = 0; // "OL" and "-OL"
    qint64 empty = 0;
    qint64 text = 0;                   // other texts
    double min = 0, max = 0, mean = 0; // when count > 0
    qint64 minRecord = 0, maxRecord = 0;
    qint64 minUtc = 0, maxUtc = 0;
    int decimals = 0; // the most digits after the point among the values
};

// A spacing longer than three times the median spacing: no record was taken in it.
struct Gap {
    qint64 after = 0; // the record before the gap
    qint64 utc = 0;   // that record's instant
    qint64 seconds = 0;
};

struct Energy {
    QString unit; // "kWh" or "kVAh"
    double value = 0;
    qint64 seconds = 0; // the time it covers: gaps and spells without a reading are left out
};

// A run of records beyond a limit: above the upper one ("OL" counts as above) or below the
// lower one ("-OL" counts as below). Records without a value neither start nor end it; a
// gap ends it. It lasts from its first record to the first record back within the limit,
// or to its last record when a gap or the end of the series ends it.
struct Spell {
    bool above = true;
    qint64 startRecord = 0;
    qint64 startUtc = 0;
    qint64 seconds = 0;
    qint64 records = 0;
    bool overload = false; // it holds an "OL" (above) or "-OL" (below)
    bool hasPeak = false;  // a number among its values
    double peak = 0;       // the highest (above) or lowest (below) number
    qint64 peakRecord = 0;
};

struct Statistics {
    qint64 records = 0;
    qint64 firstUtc = 0, lastUtc = 0; // when records > 0
    ColumnFigures columns[2];
    qint64 medianSpacing = 0; // seconds; 0 with fewer than two records in order
    std::vector<Gap> gaps;
    std::optional<Energy> energy; // a file of kW or kVA
    std::optional<double> above, below;
    std::vector<Spell> spells; // in order of their start
};

// The energy unit of a file whose first value has this unit: "kWh" for "KW", "kVAh" for "KVA".
std::optional<QString> EnergyUnit(const QString& unit1);

class StatisticsBuilder {
public:
    void setUnits(const QString& unit1, const QString& unit2);
    // Room for this many records, so that a long series is not copied as it grows.
    void reserve(qint64 records);
    void add(const Record& record);
    // The figures; the spells for the limits given. Can be asked again with other limits.
    Statistics figures(std::optional<double> above = {}, std::optional<double> below = {}) const;

    struct Point {
        qint64 utc;
        double value; // the first value: the number, +inf for "OL", -inf for "-OL", NaN for none
    };
    const std::vector<Point>& points() const { return points_; }
    // The record number of points()[i].
    qint64 numberAt(size_t i) const;

private:
    void addColumn(ColumnFigures& c, const Value& v, const Record& r, double& sum, double& compensation);

    struct NumberRun {
        size_t first;  // the index of its first point
        qint64 number; // that point's record number; the next points count on by one
    };
    std::vector<Point> points_;
    std::vector<NumberRun> runs_;
    ColumnFigures columns_[2];
    double sums_[2] = {0, 0}, compensations_[2] = {0, 0};
};
