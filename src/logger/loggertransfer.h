// The logger's two exchanges, without any window, for the Memory window's download and the
// read-out from the command line alike. Bytes handled here:
//   "Y" -> 5 status bytes: data flag, end address E (high, low), sampling time, unused
//   "U" -> the logger memory from address 256 to E - 1, L = E - 256 bytes, back to back
// Every wait sleeps in Delay and may return Closing: the exchange then ends at once.
#pragma once

#include "logger/loggerimage.h"
#include "serial/rs232.h"

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class SerialPort;

// "Y", repeated for the answer bound of rs232; Ok fills status. Any other result leaves the
// reason in rs232.message() (nothing for Closing).
Rs232::Result QueryLoggerStatus(Rs232& rs232, LoggerStatus& status);

// A status that claims data but ends outside 256..32768: nothing may be requested for it, since
// its length would be negative or beyond the memory.
bool LoggerStatusRefused(const LoggerStatus& status);

struct LoggerTransferHooks {
    // The bytes so far of the total; called at most every progressEveryMs, and always once
    // all have arrived.
    std::function<void(qint64 received, qint64 total)> progress;
    qint64 progressEveryMs = 500;
    // Asked between two looks at the line; true stops the transfer.
    std::function<bool()> cancelled;
    // How long the transfer waits for the next byte before it gives up (seconds).
    double idleBoundSeconds = 3.0;
};

struct LoggerTransfer {
    enum class End {
        Complete,  // all L bytes arrived (any surplus dropped), or L is 0
        Unsent,    // "U" could not be written: the line is down
        Stalled,   // no byte came for the idle bound
        LineDown,  // the line failed during the transfer
        Cancelled, // stopped by the caller; the rest the meter sent has been read and dropped
        Closing,   // the program is closing: the caller touches nothing
    };
    End end = End::Complete;
    QByteArray data; // what arrived, at most L bytes
    qint64 ms = -1;  // from sending "U" to the end of the transfer
};

// Empties the input, sends "U", waits 0.2 s, and collects L bytes (length), looking at the
// line ten times a second with batch receiving on. Ends early as the hooks and the line say.
LoggerTransfer TransferLogger(SerialPort& port, int length, const LoggerTransferHooks& hooks);
