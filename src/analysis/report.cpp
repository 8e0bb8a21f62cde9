/*
 * Formats a Statistics value as a text report for people and as one JSON object, with the helpers
 * both share. Every number goes through std::to_chars, so the output ignores the locale, and every
 * instant is written as local time with the offset ZoneOffset finds for it. The two writers fill a
 * buffer and pass it to the sink once it passes a threshold after a gap or spell line, and again
 * at the end; StatisticsText and StatisticsJson gather the pieces back into one value.
 */
#include "analysis/report.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

QByteArray JsonString(const QString& text) {
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(u));
            out += buffer;
        } else {
            out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

// Writes the shortest text that reads back as the same double. NaN and the infinities have no JSON
// form and come out as null, as does a failed conversion.
QByteArray JsonNumber(double v) {
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::isfinite(v) && ec == std::errc() ? QByteArray(buffer, ptr - buffer) : QByteArray("null");
}

QByteArray JsonTime(qint64 utc, const QTimeZone& zone) {
    return '"' + IsoTime(utc, ZoneOffset(utc, zone)) + '"';
}

} // namespace

// Returns an empty string when to_chars fails.
QString NumberText(double value) {
    char buffer[32];
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return ec == std::errc() ? QString::fromLatin1(buffer, ptr - buffer) : QString();
}

// The buffer is large because fixed notation writes every integer digit: a value near the top of
// the double range needs over 300 digits before the point, plus the decimals. If the text still
// does not fit, the shortest form is returned without the fixed decimals.
QString FixedText(double value, int decimals) {
    char buffer[400];
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return NumberText(value);
    QString text = QString::fromLatin1(buffer, ptr - buffer);
    // A small negative number rounded to zero is written "0.000", not "-0.000".
    if (text.startsWith(QLatin1Char('-')) && std::all_of(text.cbegin() + 1, text.cend(), [](QChar c) {
            return c == QLatin1Char('0') || c == QLatin1Char('.');
        }))
        text.remove(0, 1);
    return text;
}

// Keeps one cached span per thread: the zone, its offset and the half-open range [low, high)
// between the transitions around the last instant asked for. The starting range has low above
// high, so the first call always asks the zone. On a miss the range is rebuilt, and a side with no
// transition data stretches to the qint64 limit.
int ZoneOffset(qint64 utc, const QTimeZone& zone) {
    // The offset stays the same from one transition of the zone to the next: asking the zone
    // once per span keeps a report of many thousand instants quick.
    thread_local struct {
        QTimeZone zone;
        qint64 low = 1, high = 0;
        int offset = 0;
    } span;
    if (utc >= span.low && utc < span.high && span.zone == zone)
        return span.offset;
    const QDateTime at = QDateTime::fromSecsSinceEpoch(utc, QTimeZone::utc());
    span.zone = zone;
    span.offset = zone.offsetFromUtc(at);
    // Asking one second later makes a transition exactly at utc the span's start. For a transition
    // at T, previousTransition(T + 1 s) gives T, so low is T and the offset is the one in force
    // from T.
    const QTimeZone::OffsetData before = zone.previousTransition(at.addSecs(1));
    const QTimeZone::OffsetData after = zone.nextTransition(at);
    span.low = before.atUtc.isValid() ? before.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    span.high = after.atUtc.isValid() ? after.atUtc.toSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    if (span.low > utc || span.high <= utc) { // a zone without transition data: this second alone
        span.low = utc;
        span.high = utc + 1;
    }
    return span.offset;
}

QString ZoneTimeText(qint64 utc, const QTimeZone& zone) {
    return QString::fromLatin1(IsoTime(utc, ZoneOffset(utc, zone)));
}

// Hours are neither padded nor wrapped at a day: 90000 gives "90000 s (25:00:00)" and 60 gives "60
// s (0:01:00)". A value under 60, negative ones included, has no clock part.
QString DurationText(qint64 seconds) {
    QString text = QStringLiteral("%1 s").arg(seconds);
    if (seconds >= 60)
        text += QStringLiteral(" (%1:%2:%3)")
                    .arg(seconds / 3600)
                    .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString EnergyText(const Energy& energy) {
    return FixedText(energy.value, 3) + QLatin1Char(' ') + energy.unit;
}

QString MeanText(const ColumnFigures& column) {
    return FixedText(column.mean, column.decimals + 2);
}

QString ExtremeText(double value, qint64 record, qint64 utc, const QTimeZone& zone) {
    return QStringLiteral("%1 at record %2, %3")
        .arg(NumberText(value))
        .arg(record)
        .arg(ZoneTimeText(utc, zone));
}

QString GapText(const Gap& gap, const QTimeZone& zone) {
    return QStringLiteral("after record %1 (%2): %3")
        .arg(gap.after)
        .arg(ZoneTimeText(gap.utc, zone), DurationText(gap.seconds));
}

// Builds, for example, "above from record 12 (time): 30 s, 3 records, peak 5.5 at record 13, OL".
// The last part holds the peak when the spell has a number, and adds OL or -OL by direction when
// it holds an overload.
QString SpellText(const Spell& spell, const QTimeZone& zone) {
    QString peak;
    if (spell.hasPeak)
        peak = QStringLiteral("peak %1 at record %2").arg(NumberText(spell.peak)).arg(spell.peakRecord);
    if (spell.overload)
        peak += (peak.isEmpty() ? QString() : QStringLiteral(", ")) +
                (spell.above ? QStringLiteral("OL") : QStringLiteral("-OL"));
    return QStringLiteral("%1 from record %2 (%3): %4, %5, %6")
        .arg(spell.above ? QStringLiteral("above") : QStringLiteral("below"))
        .arg(spell.startRecord)
        .arg(ZoneTimeText(spell.startUtc, zone), DurationText(spell.seconds),
             spell.records == 1 ? QStringLiteral("1 record")
                                : QStringLiteral("%1 records").arg(spell.records),
             peak);
}

// Columns are counted from 0 but shown from 1. An empty unit leaves the brackets out, as in "Value
// 2".
QString ColumnName(int column, const QString& unit) {
    QString name = QStringLiteral("Value %1").arg(column + 1);
    if (!unit.isEmpty())
        name += QStringLiteral(" (%1)").arg(unit);
    return name;
}

// Stops after "Records: 0" when there are no records. Otherwise each column gets its counts, and
// its minimum, maximum and mean only when it holds numbers. The energy line appears only with
// energy figures, and the spell section only when a limit was given.
void WriteStatisticsText(const Statistics& s, const QTimeZone& zone, const ReportSink& write) {
    QString out;
    // Lines go out in pieces: a list of many thousand spells is never held whole.
    const auto flush = [&](bool always) {
        // The threshold counts UTF-16 units of the QString, not UTF-8 bytes, and flush(true)
        // writes even an empty buffer.
        if (always || out.size() >= 32 * 1024) {
            write(out.toUtf8());
            out.clear();
        }
    };
    out += QStringLiteral("Records: %1\n").arg(s.records);
    if (s.records == 0) {
        flush(true);
        return;
    }
    out += QStringLiteral("Start:   %1\nEnd:     %2\n")
               .arg(ZoneTimeText(s.firstUtc, zone), ZoneTimeText(s.lastUtc, zone));
    for (int i = 0; i < 2; ++i) {
        const ColumnFigures& c = s.columns[i];
        out += QStringLiteral("%1: %2 numbers, %3 OL, %4 empty, %5 other texts\n")
                   .arg(ColumnName(i, c.unit))
                   .arg(c.count)
                   .arg(c.overload)
                   .arg(c.empty)
                   .arg(c.text);
        if (c.count == 0)
            continue;
        out += QStringLiteral("  minimum %1\n").arg(ExtremeText(c.min, c.minRecord, c.minUtc, zone));
        out += QStringLiteral("  maximum %1\n").arg(ExtremeText(c.max, c.maxRecord, c.maxUtc, zone));
        out += QStringLiteral("  mean    %1\n").arg(MeanText(c));
    }
    if (s.energy)
        out += QStringLiteral("Energy:  %1 over %2\n")
                   .arg(EnergyText(*s.energy), DurationText(s.energy->seconds));
    out += QStringLiteral("Gaps:    %1 (longer than 3 x the median spacing of %2)\n")
               .arg(s.gaps.size())
               .arg(DurationText(s.medianSpacing));
    for (const Gap& g : s.gaps) {
        out += QStringLiteral("  %1\n").arg(GapText(g, zone));
        flush(false);
    }
    if (s.above || s.below) {
        QStringList limits;
        if (s.above)
            limits << QStringLiteral("above %1").arg(NumberText(*s.above));
        if (s.below)
            limits << QStringLiteral("below %1").arg(NumberText(*s.below));
        out +=
            QStringLiteral("Spells:  %1 (%2)\n").arg(s.spells.size()).arg(limits.join(QStringLiteral(", ")));
        for (const Spell& sp : s.spells) {
            out += QStringLiteral("  %1\n").arg(SpellText(sp, zone));
            flush(false);
        }
    }
    flush(true);
}

QString StatisticsText(const Statistics& s, const QTimeZone& zone) {
    QByteArray all;
    WriteStatisticsText(s, zone, [&all](const QByteArray& piece) { all += piece; });
    return QString::fromUtf8(all);
}

// Keys come in a fixed order: records, start, end, columns, energy (only with energy figures),
// median_spacing, gaps, and spells (only when a limit was given). Start, end and each column's
// extremes and mean are null when there is nothing to report. Each gap and spell starts on a new
// line, and the buffer goes to the sink from 64 KiB and at the end.
void WriteStatisticsJson(const Statistics& s, const QTimeZone& zone, const ReportSink& write) {
    QByteArray j = "{\"records\": " + QByteArray::number(s.records);
    const auto flush = [&](bool always) {
        if (always || j.size() >= 64 * 1024) {
            write(j);
            j.clear();
        }
    };
    j += ", \"start\": " + (s.records ? JsonTime(s.firstUtc, zone) : QByteArray("null"));
    j += ", \"end\": " + (s.records ? JsonTime(s.lastUtc, zone) : QByteArray("null"));
    j += ", \"columns\": [";
    for (int i = 0; i < 2; ++i) {
        const ColumnFigures& c = s.columns[i];
        const bool any = c.count > 0;
        j += i ? ", {" : "{";
        j += "\"unit\": " + JsonString(c.unit);
        j += ", \"count\": " + QByteArray::number(c.count);
        j += ", \"overload\": " + QByteArray::number(c.overload);
        j += ", \"empty\": " + QByteArray::number(c.empty);
        j += ", \"text\": " + QByteArray::number(c.text);
        j += ", \"min\": " + (any ? JsonNumber(c.min) : "null");
        j += ", \"min_record\": " + (any ? QByteArray::number(c.minRecord) : "null");
        j += ", \"min_time\": " + (any ? JsonTime(c.minUtc, zone) : "null");
        j += ", \"max\": " + (any ? JsonNumber(c.max) : "null");
        j += ", \"max_record\": " + (any ? QByteArray::number(c.maxRecord) : "null");
        j += ", \"max_time\": " + (any ? JsonTime(c.maxUtc, zone) : "null");
        j += ", \"mean\": " + (any ? JsonNumber(c.mean) : "null");
        j += '}';
    }
    j += ']';
    if (s.energy)
        j += ", \"energy\": {\"unit\": " + JsonString(s.energy->unit) +
             ", \"value\": " + JsonNumber(s.energy->value) +
             ", \"seconds\": " + QByteArray::number(s.energy->seconds) + '}';
    j += ", \"median_spacing\": " + QByteArray::number(s.medianSpacing);
    j += ", \"gaps\": [";
    for (size_t i = 0; i < s.gaps.size(); ++i) {
        j += (i ? ",\n" : "\n") + QByteArray("{\"after\": ") + QByteArray::number(s.gaps[i].after) +
             ", \"seconds\": " + QByteArray::number(s.gaps[i].seconds) + '}';
        flush(false);
    }
    j += ']';
    if (s.above || s.below) {
        j += ", \"spells\": [";
        for (size_t i = 0; i < s.spells.size(); ++i) {
            const Spell& sp = s.spells[i];
            j += i ? ",\n{" : "\n{"; // a line each: a long list goes out in pieces
            j += "\"kind\": " + QByteArray(sp.above ? "\"above\"" : "\"below\"");
            // The limit is taken by the spell's kind, so an above spell needs s.above set and a
            // below spell needs s.below. figures() builds spells only for limits it was given.
            j += ", \"limit\": " + JsonNumber(sp.above ? *s.above : *s.below);
            j += ", \"start\": " + JsonTime(sp.startUtc, zone);
            j += ", \"start_record\": " + QByteArray::number(sp.startRecord);
            j += ", \"seconds\": " + QByteArray::number(sp.seconds);
            j += ", \"records\": " + QByteArray::number(sp.records);
            j += ", \"peak\": " + (sp.hasPeak ? JsonNumber(sp.peak) : "null");
            j += ", \"peak_record\": " + (sp.hasPeak ? QByteArray::number(sp.peakRecord) : "null");
            j += ", \"overload\": " + QByteArray(sp.overload ? "true" : "false");
            j += '}';
            flush(false);
        }
        j += ']';
    }
    j += "}\n";
    flush(true);
}

QByteArray StatisticsJson(const Statistics& s, const QTimeZone& zone) {
    QByteArray all;
    WriteStatisticsJson(s, zone, [&all](const QByteArray& piece) { all += piece; });
    return all;
}
