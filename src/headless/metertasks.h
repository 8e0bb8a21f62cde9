// The tasks that talk to a meter that is there and not logging: the parameters, the
// logger's read-out and the clock. MeterParameters opens the line and checks both first.
#pragma once

#include "headless/commandline.h"
#include "headless/console.h"

class Clock;
class MeterLink;
class Rs232;
struct AppState;

struct MeterSession {
    MeterLink& link;
    AppState& state;
    Rs232& rs232;
    const Console& console;
    const CommandLine& line;
    Clock& clock;
    double bound; // seconds a silent meter is waited for
};

// The whole logger memory, one list file per data set in the folder line.path.
ExitCode ReadOutLogger(MeterSession& s);

// Prints the meter's clock, after setting it to the PC's clock for clock --set.
ExitCode ReadOrSetClock(MeterSession& s);
