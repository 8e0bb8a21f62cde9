// Turns the meter's reading bytes (function, status, scale and the four BCD value bytes of a
// live frame or a logger record) into the display texts, units and flags of a Reading.
// Any byte values are accepted: non-BCD nibbles give texts, never an error.
#include "meter/leadingnumber.h"
#include "meter/reading.h"

#include <charconv>
#include <string_view>

namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

bool Bit(std::uint8_t byte, int bit) { return (byte >> bit) & 1; }

// Decimal factor of a two-bit scale code, as single precision: 1, 0.1, 0.01, 0.001.
float ScaleFactor(int code)
{
    static constexpr float factors[4] = {1.0f, 0.1f, 0.01f, 0.001f};
    return factors[code & 3];
}

// Writes value scaled by factor: plain (no trailing zeros) for the factor 1, else with exactly
// as many decimals as the factor has, rounded. The "." never depends on the locale.
QString ScaledText(double value, float factor)
{
    double scaled = value * static_cast<double>(factor);
    if (scaled == 0.0)
        scaled = 0.0; // no "-0"
    int decimals = -1;
    if (factor == 0.1f)
        decimals = 1;
    else if (factor == 0.01f)
        decimals = 2;
    else if (factor == 0.001f)
        decimals = 3;

    char buffer[400]; // room for any double in fixed notation with three decimals
    const auto result = decimals < 0
        ? std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::fixed)
        : std::to_chars(buffer, buffer + sizeof buffer, scaled, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// The display text of two value bytes: an optional "-", then four upper-case hex digits.
std::string_view HexText(char* out, bool minus, std::uint8_t hi, std::uint8_t lo)
{
    char* p = out;
    if (minus)
        *p++ = '-';
    for (std::uint8_t b : {hi, lo}) {
        *p++ = HexDigits[b >> 4];
        *p++ = HexDigits[b & 15];
    }
    return std::string_view(out, p - out);
}

} // namespace

void DecodeFunction(Reading& r, std::uint8_t function)
{
    r.Diode = Bit(function, 0);
    r.Ohm = Bit(function, 1);
    r.Power = Bit(function, 4);
    r.Amp = Bit(function, 5);
    r.Volt = Bit(function, 6);

    if (r.Diode) {
        r.Unit1 = QStringLiteral("Diode(V)");
        r.Unit2.clear();
    } else if (r.Amp) {
        r.Unit1 = QStringLiteral("A");
        r.Unit2 = QStringLiteral("Hz");
    } else if (r.Volt) {
        r.Unit1 = QStringLiteral("V");
        r.Unit2 = QStringLiteral("Hz");
    } else if (r.Ohm) {
        r.Unit1 = QStringLiteral("KOhm");
        r.Unit2.clear();
    }
    // No unit bit: the units of the previous reading stay.
}

void DecodeStatus(Reading& r, std::uint8_t status)
{
    r.Hold = Bit(status, 2);
    r.Min = Bit(status, 3);
    r.Max = Bit(status, 4);
    r.Record = Bit(status, 5);
    r.Negative = Bit(status, 6);
    r.LowBattery = Bit(status, 7);

    if (!r.Power)
        return;
    switch (status & 3) {
    case 0:
        r.Unit1 = QStringLiteral("KW");
        r.Unit2 = QStringLiteral("PF");
        break;
    case 1:
        r.Unit1 = QStringLiteral("A");
        r.Unit2 = QStringLiteral("V");
        break;
    case 2:
        r.Unit1 = QStringLiteral("KVA");
        r.Unit2 = QStringLiteral("PF");
        break;
    default: // power kind 3 chooses no units
        break;
    }
}

void DecodeScale(Reading& r, std::uint8_t scale)
{
    r.Scale1 = ScaleFactor(scale & 3);
    r.Scale2 = ScaleFactor((scale >> 2) & 3);
    r.Negative2 = Bit(scale, 4);
    r.PPlus = Bit(scale, 5);
    r.PMinus = Bit(scale, 6);
    r.Lead = Bit(scale, 7);
}

void DecodeValue(Reading& r, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4, std::uint8_t b5)
{
    char text1[8], text2[8];

    // First value: the overload code, or the digits with the sign and decimals of this reading.
    if (b2 == 0xE0 && b3 == 0xDE) {
        r.Value1 = r.Negative ? QStringLiteral("-OL") : QStringLiteral("OL");
    } else {
        r.Value1 = ScaledText(LeadingNumber(HexText(text1, r.Negative, b2, b3)), r.Scale1);
    }

    // Second value: a text holding an "E" is a blank display; a zero keeps its digits as built.
    std::string_view second = HexText(text2, r.Negative2, b4, b5);
    if (second.find('E') != std::string_view::npos)
        second = r.Negative2 ? std::string_view("-") : std::string_view();
    const double number = LeadingNumber(second);
    r.Value2 = number != 0.0 ? ScaledText(number, r.Scale2)
                             : QString::fromLatin1(second.data(), static_cast<qsizetype>(second.size()));
}

bool IsLiveFrame(QByteArrayView bytes)
{
    return bytes.size() == LiveFrameSize && static_cast<std::uint8_t>(bytes[0]) == 0x02 &&
           static_cast<std::uint8_t>(bytes[8]) == 0x03;
}

void DecodeLiveFrame(Reading& r, QByteArrayView frame)
{
    if (!IsLiveFrame(frame))
        return; // not a frame: the reading stays as it was
    const auto at = [&](int i) { return static_cast<std::uint8_t>(frame[i]); };
    DecodeFunction(r, at(1));
    DecodeStatus(r, at(6));
    DecodeScale(r, at(7));
    DecodeValue(r, at(2), at(3), at(4), at(5));
}

int BarLevel(const Reading& r, std::uint8_t b2)
{
    if (r.Value1 == QLatin1String("OL"))
        return 100;
    if (r.Value1 == QLatin1String("-OL"))
        return 0;
    // The two hex digits of the first value byte read as a decimal number: 0x45 gives 45,
    // a letter ends the number (0x4A gives 4, 0xA5 gives 0).
    const int hi = b2 >> 4, lo = b2 & 15;
    if (hi > 9)
        return 0;
    return lo > 9 ? hi : hi * 10 + lo;
}
