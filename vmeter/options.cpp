// Fault names and fixed readings as the command line spells them.
#include "vmeter/options.h"

#include <QByteArray>


namespace vmeter {

namespace {

struct FaultName {
    const char* name;
    Fault fault;
};

constexpr FaultName kFaults[] = {
    {"silent", Fault::Silent},
    {"short-frame", Fault::ShortFrame},
    {"long-frame", Fault::LongFrame},
    {"bad-marks", Fault::BadMarks},
    {"stale-byte", Fault::StaleByte},
    {"no-ack", Fault::NoAck},
    {"double-ack", Fault::DoubleAck},
    {"wrong-status-len", Fault::WrongStatusLen},
    {"truncated-upload", Fault::TruncatedUpload},
    {"oversized-upload", Fault::OversizedUpload},
};

} // namespace

QStringList FaultNames()
{
    QStringList names;
    for (const FaultName& f : kFaults)
        names << QString::fromLatin1(f.name);
    return names;
}

std::optional<FaultOption> ParseFault(const QString& text)
{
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
        if (parts[0] == QLatin1String(f.name)) {
            opt.fault = f.fault;
            return opt;
        }
    }
    return std::nullopt;
}

std::optional<LiveReading> ParseReading(const QString& hex)
{
    if (hex.size() != 14)
        return std::nullopt;
    for (QChar c : hex) {
        if (!QStringLiteral("0123456789abcdefABCDEF").contains(c))
            return std::nullopt;
    }
    const QByteArray b = QByteArray::fromHex(hex.toLatin1());
    LiveReading r;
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
