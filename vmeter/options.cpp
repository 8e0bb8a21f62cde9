// Fault names and fixed readings as the command line spells them.
#include "vmeter/options.h"

#include <QByteArray>


namespace vmeter {

namespace {

// One row for each fault the command line can name: its spelling, the engine's fault and its line
// of help.
struct FaultName {
    const char* name;
    Fault fault;
    const char* help;
};

// The table's order is the order of FaultNames() and FaultHelp(). Fault::None has no row, so it
// cannot be chosen by name.
constexpr FaultName kFaults[] = {
    {"silent", Fault::Silent, "no answer at all"},
    {"short-frame", Fault::ShortFrame, "8-byte answers to the poll"},
    {"long-frame", Fault::LongFrame, "10-byte answers to the poll"},
    {"bad-marks", Fault::BadMarks, "poll frames with wrong start and end marks"},
    {"stale-byte", Fault::StaleByte, "a noise byte before every answer"},
    {"no-ack", Fault::NoAck, "R, W and D answered with 0x00 instead of 0xBB"},
    {"double-ack", Fault::DoubleAck, "R, W and D answered with two bytes"},
    {"wrong-status-len", Fault::WrongStatusLen, "Y answered with 4 bytes"},
    {"long-status", Fault::LongStatus, "Y answered with 6 bytes"},
    {"bad-end-address", Fault::BadEndAddress, "Y reports the end address 0xFFFF"},
    {"bad-clock", Fault::BadClock, "C answered with bytes that are no BCD date"},
    {"truncated-upload", Fault::TruncatedUpload, "U sends half of the memory"},
    {"oversized-upload", Fault::OversizedUpload, "U sends 16 bytes too many"},
    {"late-ack", Fault::LateAck, "R, W and D acknowledged after the fault delay"},
    {"split-clock", Fault::SplitClock, "C answered with 3 bytes, the other 3 after the fault delay"},
    {"empty-status-stream", Fault::EmptyStatusStream,
     "Y says no data (flag 0, end 32768), yet U streams a full memory"},
};

} // namespace

QStringList FaultNames()
{
    QStringList names;
    for (const FaultName& f : kFaults)
        names << QString::fromLatin1(f.name);
    return names;
}

QString FaultHelp()
{
    QString text;
    for (const FaultName& f : kFaults)
        text += QStringLiteral("  %1 %2\n").arg(QString::fromLatin1(f.name), -19).arg(QString::fromLatin1(f.help));
    return text;
}

std::optional<FaultOption> ParseFault(const QString& text)
{
    // "a:b:c" is rejected. "silent:" gives an empty count, toInt fails and nullopt follows. A
    // count below 1 is refused, so -1 only comes from a bare name.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return std::nullopt;
    FaultOption opt;
    if (parts.size() == 2) {
        bool ok = false;
        opt.count = parts[1].toInt(&ok);
        if (!ok || opt.count < 1)
            return std::nullopt;
    }
    for (const FaultName& f : kFaults) {
        // Names match exactly, case included.
        if (parts[0] == QLatin1String(f.name)) {
            opt.fault = f.fault;
            return opt;
        }
    }
    return std::nullopt;
}

std::optional<LiveReading> ParseReading(const QString& hex)
{
    // The length and digit checks come first because QByteArray::fromHex skips invalid characters.
    // After them b always holds exactly 7 bytes, so b[0]..b[6] stay in range.
    if (hex.size() != 14)
        return std::nullopt;
    for (QChar c : hex) {
        if (!QStringLiteral("0123456789abcdefABCDEF").contains(c))
            return std::nullopt;
    }
    const QByteArray b = QByteArray::fromHex(hex.toLatin1());
    LiveReading r;
    // Example: "20123405000006" gives function 0x20, value 1 0x12 0x34, value 2 0x05 0x00, status
    // 0x00, scale 0x06.
    r.function = std::uint8_t(b[0]);
    r.value1[0] = std::uint8_t(b[1]);
    r.value1[1] = std::uint8_t(b[2]);
    r.value2[0] = std::uint8_t(b[3]);
    r.value2[1] = std::uint8_t(b[4]);
    r.status = std::uint8_t(b[5]);
    r.scale = std::uint8_t(b[6]);
    return r;
}

} // namespace vmeter
