// Parsing of the virtual meter's command-line values: fault names and fixed readings.
#pragma once

#include "vmeter/engine.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vmeter {

struct FaultOption {
    Fault fault = Fault::None;
    int count = -1; // -1: for good
};

// "NAME" or "NAME:COUNT", NAME one of FaultNames(); nullopt when it is neither.
std::optional<FaultOption> ParseFault(const QString& text);
QStringList FaultNames();
// One line per fault: its name and what the meter then does.
QString FaultHelp();

// Fourteen hex digits: function, value 1 (2 bytes), value 2 (2 bytes), status, scale.
std::optional<LiveReading> ParseReading(const QString& hex);

} // namespace vmeter
