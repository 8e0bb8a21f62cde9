// The figures as text for people, as one JSON object for programs, and the small pieces both
// and the Statistics window share. Numbers are written with "." whatever the locale.
#pragma once

#include "analysis/statistics.h"

#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <functional>

// The shortest text that reads back as the same number ("12.34", "-0.5", "1e+20").
QString NumberText(double value);
// A number with a fixed count of decimals ("2.058").
QString FixedText(double value, int decimals);
// The instant as the zone's local time with its offset there ("2026-10-25T02:30:00+01:00").
QString ZoneTimeText(qint64 utc, const QTimeZone& zone);
// "35 s", or with a minute or more "3725 s (1:02:05)".
QString DurationText(qint64 seconds);
// "2.058 kWh": three decimals.
QString EnergyText(const Energy& energy);
// The mean with two decimals more than the column's values have.
QString MeanText(const ColumnFigures& column);
// "12.34 at record 17, 2026-01-10T14:30:05+01:00"
QString ExtremeText(double value, qint64 record, qint64 utc, const QTimeZone& zone);
QString GapText(const Gap& gap, const QTimeZone& zone);
QString SpellText(const Spell& spell, const QTimeZone& zone);
// "Value 1 (A)": how the figures name a column.
QString ColumnName(int column, const QString& unit);

// The zone's offset from UTC at the instant, in seconds.
int ZoneOffset(qint64 utc, const QTimeZone& zone);

// The figures for people: a few lines, then one line per gap and per spell. The writers hand
// the text (UTF-8) to `write` in pieces, so that a report of many thousand spells is never
// held whole; the functions return it whole.
using ReportSink = std::function<void(const QByteArray& piece)>;
void WriteStatisticsText(const Statistics& s, const QTimeZone& zone, const ReportSink& write);
QString StatisticsText(const Statistics& s, const QTimeZone& zone);
// One JSON object, each gap and spell on a line of its own, ending with a line end.
void WriteStatisticsJson(const Statistics& s, const QTimeZone& zone, const ReportSink& write);
QByteArray StatisticsJson(const Statistics& s, const QTimeZone& zone);
