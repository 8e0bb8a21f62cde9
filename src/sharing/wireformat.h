// The reading as it leaves the program: JSON for the page, the push channel and MQTT, the
// Prometheus text format for scrapers, and the times and names they carry. Pure functions of
// a SharedReading; numbers are written with "." whatever the locale.
#pragma once

#include "sharing/sharedreading.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

// "2026-12-12T20:14:13+01:00": the local time with the offset from UTC that applied then.
QString IsoTimeWithOffset(const QDateTime& time);

// The annunciators the panel shows for this reading, in the panel's order: "HOLD", "MAX",
// "MIN", "RECORD", "P+", "P-", "lead" or "lag" (power readings only), "low battery".
QStringList ReadingFlags(const Reading& r);

// The number a display text stands for: nullopt for "OL", "-OL", an empty text or a lone "-".
// "0000" and "-0000" (a second value of zero) are 0.
std::optional<double> DisplayNumber(const QString& text);

// A number as JSON and Prometheus write it: shortest round trip, "." as decimal point, no -0.
QByteArray WireNumber(double value);

// One line of compact JSON: time, link, value, text, unit, value2, text2, unit2, flags.
QByteArray ReadingJson(const SharedReading& s);

// The Prometheus text exposition (version 0.0.4). The reading's gauges are left out while the
// link is down or before the first reading, so that a scrape never stores a stale value.
QByteArray MetricsText(const SharedReading& s);

// The meter's name in topics and identifiers: host name and COM number, "bench-pc-com3",
// lower case, with every character but a-z, 0-9, "-" and "_" replaced by "_".
QString MeterName(const QString& hostName, int comPort);
