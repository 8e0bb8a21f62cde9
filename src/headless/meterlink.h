// The serial line to the meter for a run without windows: the live poll (" " answered by a
// 9-byte live frame, decoded into a Reading) and the wait for a meter that has stopped
// answering. Every wait sleeps in Delay, so a stop request (Ctrl+C) ends it at once.
#pragma once

#include "headless/commandline.h"
#include "headless/console.h"
#include "platform/serialport.h"

#include <optional>

struct Reading;

class MeterLink {
public:
    enum class Poll {
        Frame,    // a live frame arrived and was decoded
        NoAnswer, // seven polls in a row brought no live frame
        LineDown, // the port failed or is closed
        Closing,  // a stop was requested
    };

    explicit MeterLink(int comPort) : comPort_(comPort) {}

    // Opens the port; false with a message that names the device, the reason and a hint.
    bool open(QString* message);
    SerialPort& port() { return port_; }
    int comPort() const { return comPort_; }

    // Polls until a live frame arrives, at most seven times 0.2 s.
    Poll poll(Reading& reading);
    // Poll bytes sent by poll(), and those that brought no live frame.
    qint64 polls() const { return polls_; }
    qint64 failedPolls() const { return failedPolls_; }

    // Polls until a frame arrives or the bound (seconds) runs out: NoAnswer then.
    Poll firstReading(Reading& reading, double boundSeconds);

    // Waits for the meter to answer again: pings every 0.2 s, opens the port again after the
    // line failed and follows the COM number to a new device (once a second, every five
    // seconds after a minute). False when a stop was requested.
    bool waitForMeter();

private:
    SerialPort port_;
    int comPort_;
    qint64 polls_ = 0;
    qint64 failedPolls_ = 0;
};

// Opens the link's port and waits for the meter's first live frame, for at most the bound
// (seconds). nullopt once a frame has arrived; else the exit status for a port that cannot be
// opened or a meter that does not answer, with the reason said on the console, or
// ExitCode::Ok with nothing said when a stop was requested meanwhile.
std::optional<ExitCode> StartMeter(MeterLink& link, Reading& reading, double boundSeconds,
                                   const Console& console);
