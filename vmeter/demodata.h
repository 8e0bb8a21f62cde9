// Readings and logger contents the virtual meter shows off with: the demo's live script and
// ready-made logger memories (a few data sets, or a memory filled to the last byte).
#pragma once

#include "vmeter/engine.h"

#include <QDateTime>

#include <vector>

namespace vmeter {

// A reading from plain numbers: values as their four decimal digits (0..9999), decimals
// codes 0..3 for each value.
LiveReading MakeReading(std::uint8_t function, int value1, int decimals1, int value2,
                        int decimals2, std::uint8_t status = 0);

// One lap of the demo: AC current of a few amps with a wandering 50 Hz, a short HOLD, then a
// spell of mains voltage. Played at DemoHoldMs a reading.
std::vector<LiveReading> DemoReadings();
constexpr qint64 DemoHoldMs = 1000;

// Four data sets recorded one after the other from start on: current every 3 s, voltage
// every 5 s, power every 10 s and resistance once a minute.
std::vector<DataSet> DemoDataSets(const QDateTime& start);
// One data set that fills the logger memory to its last address.
std::vector<DataSet> FullDataSets(const QDateTime& start);

} // namespace vmeter
