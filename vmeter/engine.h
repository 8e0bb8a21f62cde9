// The virtual meter's protocol engine: bytes from the PC in, bytes to the PC out. Pure: no
// port, no timers; the caller passes the time. It answers like the real meter:
//   " "  -> 9-byte live frame of the current reading
//   "R"  -> 0xBB, then the next byte is an address -> the parameter's value byte
//   "W"  -> 0xBB, then address byte and value byte -> stores the parameter, no answer
//   "Y"  -> 5 bytes: data flag, end address hi, end address lo, sampling time, 0
//   "U"  -> the logger memory from address 256 to the end address
//   "C"  -> 6 BCD clock bytes (yy mm dd hh nn ss)
//   "D"  -> 0xBB, then takes 6 BCD clock bytes and sets its clock
// Faults can be switched on to test the program against a misbehaving meter. Some answers
// (a late acknowledgement, a split clock reply, a streamed memory) come later than the byte
// that asked for them: they wait in the engine until their time, see takeDue().
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

namespace vmeter {

// One reading as the meter sends it: the 7 bytes between the frame marks.
struct LiveReading {
    std::uint8_t function = 0x20; // current
    std::uint8_t value1[2] = {0x12, 0x34};
    std::uint8_t value2[2] = {0x00, 0x60};
    std::uint8_t status = 0x00;
    std::uint8_t scale = 0x06;

    QByteArray frame() const;  // 0x02, the 7 bytes, 0x03
    QByteArray record() const; // the 7 bytes, as a logger record
};

// A data set in the logger memory: start time, interval and readings.
struct DataSet {
    QDateTime start;
    int interval = 3;
    std::vector<LiveReading> records;
};

enum class Fault {
    None,
    Silent,         // no answer at all
    ShortFrame,     // 8 bytes in answer to a poll
    LongFrame,      // 10 bytes in answer to a poll
    BadMarks,       // a 9-byte frame with wrong start and end marks
    StaleByte,      // a noise byte arrives before every answer
    NoAck,          // "R", "W" and "D" are answered with 0x00 instead of 0xBB
    DoubleAck,      // "R", "W" and "D" are answered with 0xBB and one more byte
    WrongStatusLen, // "Y" is answered with 4 bytes
    LongStatus,     // "Y" is answered with 6 bytes
    BadEndAddress,  // "Y" reports the end address 0xFFFF, beyond the memory
    BadClock,       // "C" is answered with bytes that are no BCD date
    TruncatedUpload, // "U" sends half of the memory
    OversizedUpload, // "U" sends 16 bytes more than the memory
    LateAck,         // "R", "W" and "D" are acknowledged after the fault delay; the meter takes
                     // the bytes that follow the command as its parameters all the same
    SplitClock,      // "C" is answered with three clock bytes at once, the other three after
                     // the fault delay
    EmptyStatusStream // "Y" says "no data" (data flag 0) with the end address 32768, and a "U"
                      // still streams a full memory, 32512 bytes at the 9600-baud rate
};

class Engine {
public:
    Engine();

    // Bytes from the PC; returns the answer bytes due by nowMs (possibly empty). An answer
    // that comes later waits in the engine, behind which every later answer queues.
    // nowMs is a monotonic time in milliseconds, used by scripted readings and the clock.
    QByteArray feed(QByteArrayView in, qint64 nowMs);
    // The waiting answer bytes that are due by nowMs, in the order they were made.
    QByteArray takeDue(qint64 nowMs);
    // When the next waiting answer falls due; -1 when none waits.
    qint64 nextDueMs() const;

    // The reading the poll answers with (cancels a script).
    void setReading(const LiveReading& r);
    // Readings that follow one another, each for holdMs, round and round.
    void setScript(std::vector<LiveReading> readings, qint64 holdMs);
    // The lively default of the demo: AC current with frequency that wanders, and now and then
    // a short spell of voltage.
    void setDemoScript();
    LiveReading currentReading(qint64 nowMs) const;

    // A fault for the next count answers it concerns (-1: until switched off).
    void setFault(Fault f, int count = -1);
    Fault fault() const { return fault_; }
    // How late the late acknowledgement and the second half of a split clock reply come (ms).
    void setFaultDelay(qint64 ms) { faultDelayMs_ = std::max<qint64>(0, ms); }
    qint64 faultDelay() const { return faultDelayMs_; }

    // Parameters read and written with "R" and "W" (243 sampling time, 245 ID code).
    int parameter(int address) const;
    void setParameter(int address, int value);

    // Logger memory built from data sets, laid out as the meter keeps it from address 256.
    void setDataSets(const std::vector<DataSet>& sets);
    QByteArray loggerData() const; // addresses 256 .. end address - 1
    int endAddress() const;        // 256 + loggerData().size()
    // While logging the meter sets the record bit in its status byte and appends live readings.
    void setLogging(bool on, qint64 nowMs);
    bool logging() const { return logging_; }
    // Appends the logger records that have fallen due by nowMs. feed() does it first, so a
    // meter left alone has every record in place when it is next asked.
    void tick(qint64 nowMs);

    // The meter's own clock.
    QDateTime clock(qint64 nowMs) const;
    void setClock(const QDateTime& t, qint64 nowMs);

    // What the meter has been sent, for tests: every byte (the last megabyte of a long
    // run), and how many times each command byte was taken as a command.
    QByteArray received() const { return received_; }
    int count(char command) const;

private:
    // An answer, or a piece of one, that leaves the meter afterMs after the command.
    struct Piece {
        qint64 afterMs = 0;
        QByteArray bytes;
    };
    struct Waiting {
        qint64 dueMs = 0;
        QByteArray bytes;
    };
    std::vector<Piece> answerCommand(char c, qint64 nowMs);
    void send(const QByteArray& bytes, qint64 dueMs);
    bool faultApplies(bool concerns);
    void appendRecord(qint64 atMs);

    enum class Expect { Command, ReadAddress, WriteAddress, WriteValue, ClockBytes };
    Expect expect_ = Expect::Command;
    int pendingAddress_ = 0;
    QByteArray pendingClock_;

    LiveReading reading_;
    std::vector<LiveReading> script_;
    qint64 holdMs_ = 1000;

    Fault fault_ = Fault::None;
    int faultCount_ = -1;
    qint64 faultDelayMs_ = 300;
    std::deque<Waiting> waiting_; // answers not yet due, in order; dueMs never decreases
    bool streamOnUpload_ = false; // the "no data" status was sent: a "U" streams the memory

    std::uint8_t params_[256] = {};
    QByteArray logger_;
    bool logging_ = false;
    qint64 lastLogMs_ = 0;
    bool loggerFull_ = false;
    int logIntervalS_ = 5; // interval of the set being logged

    qint64 clockBaseMs_ = 0;
    QDateTime clockBase_;

    QByteArray received_;
    int commandCounts_[256] = {};
};

} // namespace vmeter
