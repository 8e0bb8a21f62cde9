// The tasks that talk to the meter from the command line: the ID code (printed, or written
// and read back), the logger's sampling time (printed from the status reply, or written),
// the logger's read-out and the clock, through the same exchanges as the windows. Each first
// checks that a meter answers and that it is not logging.
#pragma once

#include "headless/commandline.h"
#include "headless/console.h"

class Clock;

class MeterParameters {
public:
    MeterParameters(const CommandLine& line, Clock& clock, Console console);

    // How long the first reading and each exchange are waited for (seconds).
    void setAnswerBound(double seconds) { bound_ = seconds; }

    ExitCode run();

private:
    CommandLine line_;
    Clock& clock_;
    Console console_;
    double bound_ = 5.0;
};
