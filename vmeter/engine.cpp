// The virtual meter's protocol engine. Bytes from the PC go through a small state machine:
// a command byte, then for "R" one address byte, for "W" an address and a value byte, for
// "D" six BCD clock bytes. Every answer is built here as raw bytes; a switched-on fault
// bends the answer it concerns. Bytes that are no command are ignored, as the meter does.
#include "vmeter/engine.h"

#include <algorithm>

namespace vmeter {

namespace {

constexpr std::uint8_t kAck = 0xBB;
constexpr std::uint8_t kNak = 0x00;
constexpr std::uint8_t kNoise = 0xE5;
constexpr int kSamplingAddress = 243;
constexpr int kIdAddress = 245;
constexpr int kDataStart = 256;
constexpr int kMemorySize = 32768;
constexpr int kLoggerCapacity = kMemorySize - kDataStart;
constexpr int kHeaderSize = 11;
constexpr int kRecordSize = 7;
constexpr char kMarker[4] = {0x00, 0x55, char(0xAA), 0x00};
constexpr std::uint8_t kRecordBit = 0x20;

std::uint8_t toBcd(int v)
{
    v = std::clamp(v, 0, 99);
    return std::uint8_t(((v / 10) << 4) | (v % 10));
}

// -1 when the byte holds a nibble above 9.
int fromBcd(std::uint8_t b)
{
    const int hi = b >> 4, lo = b & 0x0F;
    return (hi > 9 || lo > 9) ? -1 : hi * 10 + lo;
}

QByteArray clockBytes(const QDateTime& t)
{
    const QDate d = t.date();
    const QTime tm = t.time();
    QByteArray out;
    for (int v : {d.year() % 100, d.month(), d.day(), tm.hour(), tm.minute(), tm.second()})
        out.append(char(toBcd(v)));
    return out;
}

// An invalid QDateTime when a byte is no BCD or the date does not exist.
QDateTime clockFromBytes(const QByteArray& b)
{
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = fromBcd(std::uint8_t(b[i]));
        if (v[i] < 0)
            return {};
    }
    const QDate d(2000 + v[0], v[1], v[2]);
    const QTime t(v[3], v[4], v[5]);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

QByteArray setHeader(const QDateTime& start, int interval)
{
    QByteArray h(kMarker, 4);
    h += clockBytes(start);
    h.append(char(std::clamp(interval, 0, 255)));
    return h;
}

} // namespace

QByteArray LiveReading::record() const
{
    QByteArray r;
    r.reserve(kRecordSize);
    for (std::uint8_t b : {function, value1[0], value1[1], value2[0], value2[1], status, scale})
        r.append(char(b));
    return r;
}

QByteArray LiveReading::frame() const
{
    return char(0x02) + record() + char(0x03);
}

Engine::Engine()
{
    params_[kSamplingAddress] = 5;
    params_[kIdAddress] = 1;
    clockBase_ = QDateTime::currentDateTime();
    clockBase_.setTime(QTime(clockBase_.time().hour(), clockBase_.time().minute(),
                             clockBase_.time().second()));
}

void Engine::setReading(const LiveReading& r)
{
    reading_ = r;
    script_.clear();
}

void Engine::setScript(std::vector<LiveReading> readings, qint64 holdMs)
{
    script_ = std::move(readings);
    holdMs_ = std::max<qint64>(1, holdMs);
}

LiveReading Engine::currentReading(qint64 nowMs) const
{
    LiveReading r = reading_;
    if (!script_.empty()) {
        const qint64 step = std::max<qint64>(0, nowMs) / holdMs_;
        r = script_[std::size_t(step % qint64(script_.size()))];
    }
    if (logging_)
        r.status |= kRecordBit;
    return r;
}

void Engine::setFault(Fault f, int count)
{
    fault_ = count == 0 ? Fault::None : f;
    faultCount_ = count;
}

// True when the active fault concerns this answer; uses up one of its count.
bool Engine::faultApplies(bool concerns)
{
    if (fault_ == Fault::None || !concerns)
        return false;
    if (faultCount_ > 0 && --faultCount_ == 0)
        fault_ = Fault::None, faultCount_ = -1;
    return true;
}

int Engine::parameter(int address) const
{
    return (address >= 0 && address < 256) ? params_[address] : 0;
}

void Engine::setParameter(int address, int value)
{
    if (address >= 0 && address < 256)
        params_[address] = std::uint8_t(value);
}

void Engine::setDataSets(const std::vector<DataSet>& sets)
{
    logger_.clear();
    loggerFull_ = false;
    for (const DataSet& set : sets) {
        // A set goes in only when its header and at least one record fit; records past
        // the end of the memory are dropped, as the meter stops logging when it is full.
        if (logger_.size() + kHeaderSize + kRecordSize > kLoggerCapacity) {
            loggerFull_ = true;
            break;
        }
        logger_ += setHeader(set.start, set.interval);
        for (const LiveReading& r : set.records) {
            if (logger_.size() + kRecordSize > kLoggerCapacity) {
                loggerFull_ = true;
                break;
            }
            logger_ += r.record();
        }
    }
}

QByteArray Engine::loggerData() const
{
    return logger_;
}

int Engine::endAddress() const
{
    return kDataStart + int(logger_.size());
}

void Engine::setLogging(bool on, qint64 nowMs)
{
    if (on == logging_)
        return;
    tick(nowMs); // records that fell due before the switch
    logging_ = on;
    if (!on)
        return;
    if (logger_.size() + kHeaderSize + kRecordSize > kLoggerCapacity) {
        loggerFull_ = true;
        return;
    }
    loggerFull_ = false;
    logIntervalS_ = std::max(1, parameter(kSamplingAddress));
    logger_ += setHeader(clock(nowMs), logIntervalS_);
    appendRecord(nowMs);
}

void Engine::appendRecord(qint64 atMs)
{
    if (logger_.size() + kRecordSize > kLoggerCapacity) {
        loggerFull_ = true;
        return;
    }
    logger_ += currentReading(atMs).record();
    lastLogMs_ = atMs;
}

void Engine::tick(qint64 nowMs)
{
    // The interval of the running set was fixed when it started; a later "W" of the
    // sampling time applies to the next set only.
    if (!logging_ || loggerFull_)
        return;
    const qint64 intervalMs = 1000 * qint64(logIntervalS_);
    while (!loggerFull_ && nowMs - lastLogMs_ >= intervalMs)
        appendRecord(lastLogMs_ + intervalMs);
}

QDateTime Engine::clock(qint64 nowMs) const
{
    return clockBase_.addMSecs(nowMs - clockBaseMs_);
}

void Engine::setClock(const QDateTime& t, qint64 nowMs)
{
    clockBase_ = t;
    clockBaseMs_ = nowMs;
}

int Engine::count(char command) const
{
    return commandCounts_[std::uint8_t(command)];
}

QByteArray Engine::feed(QByteArrayView in, qint64 nowMs)
{
    tick(nowMs);
    constexpr qsizetype kKeep = 1 << 20;
    if (received_.size() + in.size() > kKeep) // a demo runs for days: keep the recent part
        received_.remove(0, std::min(received_.size(), received_.size() + in.size() - kKeep / 2));
    for (char c : in) {
        received_.append(c);
        const std::uint8_t b = std::uint8_t(c);
        switch (expect_) {
        case Expect::Command:
            for (const Piece& piece : answerCommand(c, nowMs))
                send(piece.bytes, nowMs + piece.afterMs);
            break;
        case Expect::ReadAddress:
            expect_ = Expect::Command;
            send(QByteArray(1, char(parameter(b))), nowMs);
            break;
        case Expect::WriteAddress:
            pendingAddress_ = b;
            expect_ = Expect::WriteValue;
            break;
        case Expect::WriteValue:
            setParameter(pendingAddress_, b);
            expect_ = Expect::Command;
            break;
        case Expect::ClockBytes:
            pendingClock_.append(c);
            if (pendingClock_.size() == 6) {
                // A time that is no valid BCD date leaves the clock as it was.
                const QDateTime t = clockFromBytes(pendingClock_);
                if (t.isValid())
                    setClock(t, nowMs);
                pendingClock_.clear();
                expect_ = Expect::Command;
            }
            break;
        }
    }
    return takeDue(nowMs);
}

void Engine::send(const QByteArray& bytes, qint64 dueMs)
{
    if (bytes.isEmpty())
        return;
    // The meter answers in order: nothing overtakes an answer that is still to come.
    if (!waiting_.empty()) {
        dueMs = std::max(dueMs, waiting_.back().dueMs);
        if (waiting_.back().dueMs == dueMs) {
            waiting_.back().bytes += bytes;
            return;
        }
    }
    waiting_.push_back({dueMs, bytes});
}

QByteArray Engine::takeDue(qint64 nowMs)
{
    QByteArray out;
    while (!waiting_.empty() && waiting_.front().dueMs <= nowMs) {
        out += waiting_.front().bytes;
        waiting_.pop_front();
    }
    return out;
}

qint64 Engine::nextDueMs() const
{
    return waiting_.empty() ? -1 : waiting_.front().dueMs;
}

std::vector<Engine::Piece> Engine::answerCommand(char c, qint64 nowMs)
{
    const bool known = c == ' ' || c == 'R' || c == 'W' || c == 'Y' || c == 'U' || c == 'C' ||
                       c == 'D';
    if (!known)
        return {};
    ++commandCounts_[std::uint8_t(c)];
    if (faultApplies(fault_ == Fault::Silent))
        return {};

    QByteArray a;
    std::vector<Piece> later; // pieces that follow a after their delay
    switch (c) {
    case ' ': {
        const QByteArray f = currentReading(nowMs).frame();
        if (faultApplies(fault_ == Fault::ShortFrame))
            a = f.left(8);
        else if (faultApplies(fault_ == Fault::LongFrame))
            a = f + char(0x03);
        else if (faultApplies(fault_ == Fault::BadMarks))
            a = char(0x03) + f.mid(1, 7) + char(0x02);
        else
            a = f;
        break;
    }
    case 'R':
    case 'W':
    case 'D': {
        // A meter that does not acknowledge takes no data after it: it stays ready for
        // the next command, which is what the program sends when the ack is wrong.
        if (faultApplies(fault_ == Fault::NoAck)) {
            a = QByteArray(1, char(kNak));
            break;
        }
        if (faultApplies(fault_ == Fault::DoubleAck)) {
            a = QByteArray(1, char(kAck)) + char(kAck);
            break;
        }
        // A late meter is ready for the parameters at once; only its acknowledgement lags.
        if (faultApplies(fault_ == Fault::LateAck))
            later.push_back({faultDelayMs_, QByteArray(1, char(kAck))});
        else
            a = QByteArray(1, char(kAck));
        expect_ = c == 'R' ? Expect::ReadAddress
                  : c == 'W' ? Expect::WriteAddress
                             : Expect::ClockBytes;
        pendingClock_.clear();
        break;
    }
    case 'Y': {
        const int end = endAddress();
        a.append(char(logger_.isEmpty() ? 0 : 1));
        a.append(char(end >> 8));
        a.append(char(end & 0xFF));
        a.append(char(parameter(kSamplingAddress)));
        a.append(char(0));
        if (faultApplies(fault_ == Fault::EmptyStatusStream)) {
            a[0] = char(0);
            a[1] = char(kMemorySize >> 8);
            a[2] = char(kMemorySize & 0xFF);
            streamOnUpload_ = true;
        }
        if (faultApplies(fault_ == Fault::BadEndAddress))
            a[1] = a[2] = char(0xFF);
        if (faultApplies(fault_ == Fault::WrongStatusLen))
            a.chop(1);
        else if (faultApplies(fault_ == Fault::LongStatus))
            a.append(char(0));
        break;
    }
    case 'U':
        if (streamOnUpload_) {
            // The whole memory goes out at the line's rate, however little the status promised.
            streamOnUpload_ = false;
            QByteArray memory = logger_.left(kLoggerCapacity);
            memory += QByteArray(kLoggerCapacity - memory.size(), char(0xFF));
            constexpr int kChunk = 16;
            for (int i = 0; i < memory.size(); i += kChunk) {
                const int n = std::min<int>(kChunk, int(memory.size()) - i);
                later.push_back({qint64(i + n) * 10000 / 9600, memory.mid(i, n)}); // 10 bits a byte
            }
            break;
        }
        a = logger_;
        if (faultApplies(fault_ == Fault::TruncatedUpload))
            a.truncate(a.size() / 2);
        else if (faultApplies(fault_ == Fault::OversizedUpload))
            a += QByteArray(16, char(0xFF));
        break;
    case 'C':
        a = faultApplies(fault_ == Fault::BadClock) ? QByteArray::fromHex("1AFF00E5BB7F")
                                                    : clockBytes(clock(nowMs));
        if (faultApplies(fault_ == Fault::SplitClock)) {
            later.push_back({faultDelayMs_, a.mid(3)});
            a.truncate(3);
        }
        break;
    }
    if (!a.isEmpty() && faultApplies(fault_ == Fault::StaleByte))
        a.prepend(char(kNoise));
    std::vector<Piece> pieces{{0, a}};
    pieces.insert(pieces.end(), later.begin(), later.end());
    return pieces;
}

} // namespace vmeter
