/*
 * Turns a SharedReading into what leaves the program: compact JSON through ReadingJson and
 * Prometheus text through MetricsText. Both rest on DisplayNumber, which tells a display text that
 * is a number from one that is not, and on WireNumber, which writes numbers without regard to the
 * locale. Also builds the ISO time with its offset and the meter name used in topics.
 */
#include "sharing/wireformat.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <charconv>
#include <cmath>
#include <system_error>

QString IsoTimeWithOffset(const QDateTime& time)
{
    if (!time.isValid())
        return QString();
    // The offset is in seconds and its sign is written separately: -5400 becomes 90 minutes,
    // written as -01:30.
    const int offset = time.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))
           + QLatin1Char(offset < 0 ? '-' : '+')
           + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QStringList ReadingFlags(const Reading& r)
{
    QStringList flags;
    const std::pair<bool, const char*> shown[] = {
        {r.Hold, "HOLD"}, {r.Max, "MAX"}, {r.Min, "MIN"}, {r.Record, "RECORD"}, {r.PPlus, "P+"}, {r.PMinus, "P-"},
    };
    for (const auto& [on, name] : shown)
        if (on)
            flags << QLatin1String(name);
    // Lead and lag share one flag: a power reading without Lead is shown as lag.
    if (r.Power)
        flags << (r.Lead ? QStringLiteral("lead") : QStringLiteral("lag"));
    if (r.LowBattery)
        flags << QStringLiteral("low battery");
    return flags;
}

std::optional<double> DisplayNumber(const QString& text)
{
    // The decoder writes plain ASCII numbers; anything else (overload, a lone sign) is no number.
    const QByteArray ascii = text.toLatin1();
    if (ascii.isEmpty() || ascii.size() > 32)
        return std::nullopt;
    double value = 0;
    const char* end = ascii.constData() + ascii.size();
    // The fixed format takes no exponent and no leading +, and from_chars ignores the locale; "OL"
    // or a lone "-" fails at once, and "12.3V" fails because stop falls short of end.
    const auto [stop, error] = std::from_chars(ascii.constData(), end, value, std::chars_format::fixed);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QByteArray WireNumber(double value)
{
    // 0 == -0.0 holds, so both zeros take this branch and to_chars never writes "-0".
    if (value == 0)
        return "0"; // also -0, which "-0000" gives
    char buffer[32];
    // to_chars with no format given writes the shortest text that reads back to the same double,
    // e.g. 0.1 as "0.1", with "." whatever the locale.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (error != std::errc())
        return "NaN";
    return QByteArray(buffer, static_cast<qsizetype>(end - buffer));
}

namespace {

QJsonValue JsonNumber(const QString& text)
{
    const std::optional<double> n = DisplayNumber(text);
    // -0.0 becomes 0.0 here too, so "-0000" gives 0 in the JSON; a text that is no number gives
    // null.
    return n ? QJsonValue(*n == 0 ? 0.0 : *n) : QJsonValue(QJsonValue::Null);
}

// Prometheus label values escape backslash, double quote and line feed.
QByteArray LabelValue(const QString& text)
{
    QByteArray out;
    // Works on UTF-8 bytes; the escaped characters are ASCII, so multibyte characters pass
    // unchanged.
    for (const char c : text.toUtf8()) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

void Family(QByteArray& out, const char* name, const char* type, const char* help)
{
    out += QByteArray("# HELP ") + name + ' ' + help + "\n# TYPE " + name + ' ' + type + '\n';
}

} // namespace

QByteArray ReadingJson(const SharedReading& s)
{
    const Reading& r = s.reading;
    QJsonObject o;
    // Before the first reading, time is JSON null rather than an empty string.
    o.insert(QStringLiteral("time"), s.time.isValid() ? QJsonValue(IsoTimeWithOffset(s.time)) : QJsonValue());
    o.insert(QStringLiteral("link"), s.linkUp ? QStringLiteral("up") : QStringLiteral("down"));
    o.insert(QStringLiteral("value"), JsonNumber(r.Value1));
    o.insert(QStringLiteral("text"), r.Value1);
    o.insert(QStringLiteral("unit"), r.Unit1);
    o.insert(QStringLiteral("value2"), JsonNumber(r.Value2));
    o.insert(QStringLiteral("text2"), r.Value2);
    o.insert(QStringLiteral("unit2"), r.Unit2);
    o.insert(QStringLiteral("flags"), QJsonArray::fromStringList(ReadingFlags(r)));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray MetricsText(const SharedReading& s)
{
    const Reading& r = s.reading;
    QByteArray out;
    out.reserve(1024);
    Family(out, "radozodi_reading", "gauge", "The meter's reading as its display shows it, by channel and unit.");
    // The last reading stays in s while the link is down, so these gauges need linkUp as well as a
    // valid time.
    if (s.linkUp && s.time.isValid()) {
        const std::pair<const char*, std::pair<const QString*, const QString*>> channels[] = {
            {"main", {&r.Value1, &r.Unit1}}, {"second", {&r.Value2, &r.Unit2}}};
        for (const auto& [channel, texts] : channels) {
            const std::optional<double> n = DisplayNumber(*texts.first);
            // A channel whose text is no number, such as OL, gets no sample at all;
            // radozodi_overload below reports that for the main channel.
            if (n)
                out += QByteArray("radozodi_reading{channel=\"") + channel + "\",unit=\"" + LabelValue(*texts.second)
                       + "\"} " + WireNumber(*n) + '\n';
        }
        Family(out, "radozodi_overload", "gauge", "Whether the main display shows OL or -OL (1) or a number (0).");
        out += QByteArray("radozodi_overload ") + (DisplayNumber(r.Value1) ? "0" : "1") + '\n';
        Family(out, "radozodi_reading_timestamp_seconds", "gauge", "When the reading was taken, in seconds since 1970.");
        // Dividing the milliseconds by 1000.0 keeps the fraction, e.g. 1500 ms gives 1.5.
        out += "radozodi_reading_timestamp_seconds " + WireNumber(s.time.toMSecsSinceEpoch() / 1000.0) + '\n';
    }
    Family(out, "radozodi_link_up", "gauge", "Whether the meter answers the poll (1) or not (0).");
    out += QByteArray("radozodi_link_up ") + (s.linkUp ? "1" : "0") + '\n';
    Family(out, "radozodi_polls_total", "counter", "Polls sent to the meter.");
    out += "radozodi_polls_total " + QByteArray::number(s.polls) + '\n';
    Family(out, "radozodi_polls_failed_total", "counter", "Polls that brought no live frame.");
    out += "radozodi_polls_failed_total " + QByteArray::number(s.failedPolls) + '\n';
    Family(out, "radozodi_recording", "gauge", "Whether a recording to a data file runs (1) or not (0).");
    out += QByteArray("radozodi_recording ") + (s.recording ? "1" : "0") + '\n';
    // The records counter is written only while a recording runs, so it is absent between
    // recordings.
    if (s.recording) {
        Family(out, "radozodi_recorded_records_total", "counter", "Records written by the running recording.");
        out += "radozodi_recorded_records_total " + QByteArray::number(s.records) + '\n';
    }
    return out;
}

QString MeterName(const QString& hostName, int comPort)
{
    QString name = hostName.toLower() + QStringLiteral("-com") + QString::number(comPort);
    // Example: "Bench PC" and 3 give "bench_pc-com3".
    for (QChar& c : name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'))
            c = u'_';
    return name;
}
