/*
 * Gathers the figures of a record series in one pass and derives the rest on demand. add() stores
 * each record's instant and first value, extends the record-number runs, and updates both columns'
 * counts, extremes, decimals and compensated sums. figures() rebuilds the mean, median spacing,
 * gaps, energy and spells from those points without changing the builder. The energy figures read
 * the first column's unit, so setUnits must come before figures().
 */
#include "analysis/statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Counts the digits after the first point, at most 15: "12.340" gives 3, "1.5e3" gives 1, and "42"
// gives 0.
int DecimalsOf(QByteArrayView text) {
    const qsizetype point = text.indexOf('.');
    if (point < 0)
        return 0;
    qsizetype end = point + 1;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    return static_cast<int>(std::min<qsizetype>(end - point - 1, 15));
}

// Takes its own copy to reorder. For an even count it returns the upper middle, so {10, 20, 30,
// 40} gives 30; an empty list gives 0.
qint64 Median(std::vector<qint64> v) {
    if (v.empty())
        return 0;
    const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

} // namespace

std::optional<QString> EnergyUnit(const QString& unit1) {
    if (unit1 == QLatin1String("KW"))
        return QStringLiteral("kWh");
    if (unit1 == QLatin1String("KVA"))
        return QStringLiteral("kVAh");
    return std::nullopt;
}

void StatisticsBuilder::setUnits(const QString& unit1, const QString& unit2) {
    columns_[0].unit = unit1;
    columns_[1].unit = unit2;
}

void StatisticsBuilder::addColumn(ColumnFigures& c, const Value& v, const Record& r, double& sum,
                                  double& compensation) {
    switch (v.kind) {
    case ValueKind::Number:
        break;
    case ValueKind::Overload:
    case ValueKind::UnderOverload:
        ++c.overload;
        return;
    case ValueKind::Empty:
        ++c.empty;
        return;
    case ValueKind::Text:
        ++c.text;
        return;
    }
    const double x = v.number;
    if (c.count == 0 || x < c.min) {
        c.min = x;
        c.minRecord = r.number;
        c.minUtc = r.at.utc;
    }
    if (c.count == 0 || x > c.max) {
        c.max = x;
        c.maxRecord = r.number;
        c.maxUtc = r.at.utc;
    }
    ++c.count;
    c.decimals = std::max(c.decimals, DecimalsOf(v.text));
    // Compensated sum: a week of readings keeps the mean's last digits.
    const double t = sum + x;
    // Keeps the rounding error of each addition apart, taken from the smaller of the two terms.
    // With sum 1e16 and x 1, t rounds to 1e16 and the compensation gains exactly 1.
    compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
    sum = t;
}

void StatisticsBuilder::reserve(qint64 records) {
    if (records > 0)
        points_.reserve(static_cast<size_t>(records));
}

// Finds the last run starting at or before i and counts on from its number. With runs {0, 100} and
// {50, 1}, index 60 gives 11.
qint64 StatisticsBuilder::numberAt(size_t i) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), i,
                                        [](size_t index, const NumberRun& run) { return index < run.first; });
    if (after == runs_.begin())
        return 0;
    const NumberRun& run = *(after - 1);
    return run.number + static_cast<qint64>(i - run.first);
}

void StatisticsBuilder::add(const Record& r) {
    double value = std::numeric_limits<double>::quiet_NaN();
    if (r.value1.kind == ValueKind::Number)
        value = r.value1.number;
    else if (r.value1.kind == ValueKind::Overload)
        value = std::numeric_limits<double>::infinity();
    else if (r.value1.kind == ValueKind::UnderOverload)
        value = -std::numeric_limits<double>::infinity();
    // Starts a new run when the number does not follow the previous record's. The check runs
    // before the push, so points_.size() is the new point's index; numbers 5, 6, 7, 1 give runs
    // {0, 5} and {3, 1}.
    if (runs_.empty() || r.number != numberAt(points_.size() - 1) + 1)
        runs_.push_back({points_.size(), r.number});
    points_.push_back({r.at.utc, value});
    addColumn(columns_[0], r.value1, r, sums_[0], compensations_[0]);
    addColumn(columns_[1], r.value2, r, sums_[1], compensations_[1]);
}

Statistics StatisticsBuilder::figures(std::optional<double> above, std::optional<double> below) const {
    Statistics s;
    s.records = static_cast<qint64>(points_.size());
    for (int i = 0; i < 2; ++i) {
        s.columns[i] = columns_[i];
        if (columns_[i].count > 0)
            s.columns[i].mean = (sums_[i] + compensations_[i]) / static_cast<double>(columns_[i].count);
    }
    s.above = above;
    s.below = below;
    if (points_.empty())
        return s;
    s.firstUtc = points_.front().utc;
    s.lastUtc = points_.back().utc;

    std::vector<qint64> spacings;
    spacings.reserve(points_.size());
    for (size_t i = 1; i < points_.size(); ++i)
        if (const qint64 d = points_[i].utc - points_[i - 1].utc; d > 0)
            spacings.push_back(d);
    s.medianSpacing = Median(std::move(spacings));
    const auto gapBefore = [&](size_t i) {
        // A gap is a spacing of more than three medians: with a median of 10 s, 31 s is a gap and
        // 30 s is not. A median of 0 means no gaps.
        return s.medianSpacing > 0 && points_[i].utc - points_[i - 1].utc > 3 * s.medianSpacing;
    };
    for (size_t i = 1; i < points_.size(); ++i)
        if (gapBefore(i))
            s.gaps.push_back({numberAt(i - 1), points_[i - 1].utc, points_[i].utc - points_[i - 1].utc});

    if (const auto unit = EnergyUnit(columns_[0].unit)) {
        // The trapezoid rule over the real time between records; a gap, or an end without a
        // number, is not bridged.
        Energy e;
        e.unit = *unit;
        double sum = 0;
        for (size_t i = 1; i < points_.size(); ++i) {
            const qint64 d = points_[i].utc - points_[i - 1].utc;
            const double a = points_[i - 1].value, b = points_[i].value;
            // A pair counts only with rising time, no gap between and two finite values, so
            // overloads and missing values drop out. Readings of 2 and 4 kW taken 60 s apart add
            // 180, which is 0.05 kWh after the division by 3600.
            if (d <= 0 || gapBefore(i) || !std::isfinite(a) || !std::isfinite(b))
                continue;
            sum += (a + b) / 2 * static_cast<double>(d);
            e.seconds += d;
        }
        e.value = sum / 3600;
        s.energy = e;
    }

    for (const bool up : {true, false}) {
        const std::optional<double> limit = up ? above : below;
        if (!limit)
            continue;
        const auto beyond = [&](double v) { return up ? v > *limit : v < *limit; };
        std::optional<Spell> open;
        size_t last = 0; // the last record beyond the limit in the open spell
        const auto close = [&](qint64 endUtc) {
            open->seconds = std::max<qint64>(0, endUtc - open->startUtc); // a clock set back: no length
            s.spells.push_back(*open);
            open.reset();
        };
        for (size_t i = 0; i < points_.size(); ++i) {
            const double v = points_[i].value;
            // The gap test comes before the NaN test, so a gap ends the spell even at a record
            // without a value. The spell then ends at its last record beyond the limit.
            if (open && i > 0 && gapBefore(i))
                close(points_[last].utc);
            if (std::isnan(v))
                continue;
            // With an upper limit of 5, values 4, 6, 7, 5 at 0, 10, 20, 30 s give a spell from 10
            // s with 2 records and peak 7. It ends at 30 s, so it lasts 20 s.
            if (!beyond(v)) {
                if (open)
                    close(points_[i].utc);
                continue;
            }
            if (!open) {
                open = Spell{};
                open->above = up;
                open->startRecord = numberAt(i);
                open->startUtc = points_[i].utc;
            }
            last = i;
            ++open->records;
            if (std::isinf(v)) {
                open->overload = true;
            } else if (!open->hasPeak || (up ? v > open->peak : v < open->peak)) {
                open->hasPeak = true;
                open->peak = v;
                open->peakRecord = numberAt(i);
            }
        }
        if (open)
            close(points_[last].utc);
    }
    // Above spells are built first, so at an equal start the stable sort keeps them ahead of below
    // spells.
    std::stable_sort(s.spells.begin(), s.spells.end(),
                     [](const Spell& a, const Spell& b) { return a.startUtc < b.startUtc; });
    return s;
}
