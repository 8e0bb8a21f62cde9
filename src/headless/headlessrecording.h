// Recording without windows: the same Recorder as the main window's (data file, heading,
// continuation files, a change of function ending the run), fed once a second by the live
// poll instead of the panel's labels. A meter that stops answering is waited for with one
// message; the recording goes on in the same file when it answers again.
#pragma once

#include "headless/commandline.h"
#include "headless/console.h"

class Clock;

class HeadlessRecording {
public:
    HeadlessRecording(const CommandLine& line, Clock& clock, Console console);

    // How long the first reading is waited for before "no meter" (seconds).
    void setFirstReadingBound(double seconds) { firstBound_ = seconds; }

    // Records until a stop request, the end of --records or --duration, a change of
    // function, or a file error.
    ExitCode run();

private:
    CommandLine line_;
    Clock& clock_;
    Console console_;
    double firstBound_ = 5.0;
};
