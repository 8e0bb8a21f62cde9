// Reading and setting the meter's clock over the line. Bytes handled here:
//   "C" -> the six BCD clock bytes (see clockbytes.h)
//   "D" -> Ack (0xBB alone), then the PC sends the six clock bytes; no answer
// A command is sent again every 0.2 s while the answer is not what it must be, for at most the
// bound; then the exchange ends with a message for the user. "D" is sent again on a silent
// line only after Rs232::AckPatience, so that a late acknowledgement is still taken. Every
// wait sleeps in Delay and may return Closing: the exchange then ends at once and touches
// nothing.
#pragma once

#include "serial/rs232.h"

#include <QByteArray>
#include <QString>

class Clock;
class SerialPort;

struct ClockExchange {
    Rs232::Result result = Rs232::Result::Ok;
    QByteArray bytes; // the six clock bytes read, for a read that succeeded
    QString message;  // why it failed, for a message box
};

// How long "C" and "D" are repeated before the exchange gives up (seconds).
constexpr double ClockAnswerBound = 3.0;

// Empties the input, then sends "C" every 0.2 s until a reply of exactly six bytes comes
// (the clock dialog's refresh, which asks anew each time).
ClockExchange ReadMeterClock(SerialPort& port, double boundSeconds = ClockAnswerBound);

// Empties the input, sends "C" once and collects the reply until it holds the six bytes, for
// at most the bound: a slow meter, or one whose reply comes in pieces, is asked only once.
// A reply longer than six bytes is dropped and "C" sent again once the line is quiet.
ClockExchange CollectMeterClock(SerialPort& port, double boundSeconds = ClockAnswerBound);

// Empties the input, then sends "D" until the meter answers with the single byte 0xBB, then
// sends the six clock bytes of the PC's time as it is at that moment (so a repeated "D" does
// not leave the meter behind) and waits 0.2 s; the bytes sent come back in `bytes`. Without
// the acknowledgement nothing else is sent: clock bytes such as 0x55 ("U") or 0x43 ("C")
// would start a command instead.
ClockExchange SetMeterClock(SerialPort& port, const Clock& pcClock, double boundSeconds = ClockAnswerBound);
