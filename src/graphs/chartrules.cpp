#include "graphs/chartrules.h"

#include "meter/leadingnumber.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {
ChartGeometry Geometry(QSize client, int sideMargin)
{
    ChartGeometry g;
    g.bottom = client.height() - 27;
    g.height = client.height() - 100;
    const int w = client.width() - sideMargin;
    g.width = w - (w % 30);
    return g;
}

bool EmptyRange(double min, double max) { return !(max > min); }

// Significant digits kept of the axis' largest value: more than anyone types into the limit
// boxes plus the three that an eighth adds, far fewer than the 16 or 17 where the binary
// noise of min + i x (max - min) / 8 shows.
constexpr int AxisDigits = 12;

// A decimal number: units x 10^-decimals (decimals below 0 stand for trailing zeros).
struct Decimal {
    qint64 units = 0;
    int decimals = 0;
};

// v as the decimal number it stands for on an axis whose largest value is `scale`, without
// trailing zeros after the point.
Decimal AxisDecimal(double v, double scale)
{
    scale = std::max(scale, std::abs(v));
    const int magnitude = scale > 0 ? static_cast<int>(std::floor(std::log10(scale))) : 0;
    // The clamp keeps the powers of ten finite; with it |units| stays below about 10^13.
    Decimal d{0, std::clamp(AxisDigits - 1 - magnitude, -290, 290)};
    const double scaled = d.decimals >= 0 ? v * std::pow(10.0, d.decimals) : v / std::pow(10.0, -d.decimals);
    d.units = std::llround(scaled);
    if (d.units == 0)
        return {};
    while (d.decimals > 0 && d.units % 10 == 0) {
        d.units /= 10;
        --d.decimals;
    }
    return d;
}

// The number rounded to at most one decimal, a half-way value away from zero.
Decimal RoundedToTenths(Decimal d)
{
    if (d.decimals <= 1)
        return d;
    // |units| is below 10^14: with 15 or more decimals to drop the value is below 0.05.
    if (d.decimals - 1 > 15)
        return {};
    qint64 step = 1;
    for (int i = 1; i < d.decimals; ++i)
        step *= 10;
    const qint64 magnitude = (std::abs(d.units) + step / 2) / step;
    if (magnitude == 0)
        return {};
    return {d.units < 0 ? -magnitude : magnitude, 1};
}

// "-1.25", "0.0000125", "1000": "-" before a value below zero, at least one digit before the
// point, and a point only where there are decimals.
QString DecimalText(const Decimal& d)
{
    QString digits = QString::number(std::abs(d.units));
    if (d.decimals < 0) {
        digits += QString(-d.decimals, u'0');
    } else if (d.decimals > 0) {
        if (digits.size() <= d.decimals)
            digits.prepend(QString(d.decimals + 1 - digits.size(), u'0'));
        digits.insert(digits.size() - d.decimals, u'.');
    }
    if (d.units < 0)
        digits.prepend(u'-');
    return digits;
}

QString GraphAxisLabel(double v, double scale)
{
    if (!std::isfinite(v))
        return QString::number(v);
    QString text = DecimalText(RoundedToTenths(AxisDecimal(v, scale)));
    if (!text.contains(u'.'))
        text += QLatin1String(".0");
    return text;
}

QString PlotAxisLabel(double v, double scale)
{
    if (!std::isfinite(v))
        return QString::number(v);
    // Plain decimal text: a blank or "-", then the digits without a "0" before the point.
    QString text = DecimalText(AxisDecimal(v, scale));
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    text.prepend(negative ? u'-' : u' ');
    if (!text.contains(u'.'))
        text += QLatin1String(".0");
    return text;
}

QStringList AxisLabels(double min, double max, QString (*label)(double v, double scale))
{
    const double scale = std::max(std::abs(min), std::abs(max));
    QStringList labels;
    for (int i = 0; i <= 8; ++i)
        labels << label(min + i * (max - min) / 8, scale);
    return labels;
}
} // namespace

ChartGeometry GraphGeometry(QSize client) { return Geometry(client, 75); }
ChartGeometry PlotGeometry(QSize client) { return Geometry(client, 60); }

double TextValue(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    // Only the first few dozen characters can belong to a number worth reading; they are
    // copied to a buffer of bytes (anything but ASCII ends the number).
    char bytes[64];
    std::size_t n = 0;
    for (; i < text.size() && n < sizeof bytes; ++i, ++n) {
        const char16_t c = text[i].unicode();
        bytes[n] = c < 0x80 ? static_cast<char>(c) : '\0';
    }
    return LeadingNumber(std::string_view(bytes, n));
}

double GraphPointHeight(QStringView text, double min, double max, double plotHeight)
{
    if (EmptyRange(min, max))
        return 0;
    const bool overload = text.contains(u'L');
    const double v = TextValue(text);
    if ((overload && text.contains(u'-')) || (!overload && v < min))
        return -3;
    if (overload || v > max)
        return plotHeight + 5;
    return (v - min) / (max - min) * plotHeight;
}

double PlotPointHeight(double v, double min, double max, double plotHeight)
{
    if (EmptyRange(min, max))
        return 0;
    if (v > max)
        return plotHeight + 5;
    if (v < min)
        return -3;
    return (v - min) / (max - min) * plotHeight;
}

QStringList GraphAxisLabels(double min, double max) { return AxisLabels(min, max, GraphAxisLabel); }

QStringList PlotAxisLabels(double min, double max) { return AxisLabels(min, max, PlotAxisLabel); }

QString PlainNumber(double v)
{
    if (v == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(v, 'g', 15);
}

RecordMark PlotRecordMark(qint64 k, qint64 span)
{
    if (k == 1 || k == span)
        return RecordMark::Numbered;
    for (qint64 m = 1; m <= 4; ++m)
        if (k == m * span / 5)
            return RecordMark::Numbered;
    for (qint64 m = 1; m <= 10; ++m)
        if (k == m * span / 10)
            return RecordMark::Short;
    return RecordMark::None;
}

double NextSweepOffset(double offset, double step, double width)
{
    offset += step;
    return offset >= width + 2 ? 0 : offset;
}

SweepMark GraphSweepMark(double offset, double step, double width)
{
    const double h = width / 2, q = width / 4;
    const auto within = [&](double at) { return offset < at && at < offset + step; };
    if (offset == 0 || offset == h || within(h))
        return SweepMark::Time;
    if (offset == q || offset == 3 * q || within(q) || within(3 * q))
        return SweepMark::Quarter;
    return SweepMark::None;
}

bool EntryKeyAccepted(QChar c, EntryKind kind)
{
    if (c == u'\b' || (c >= u'0' && c <= u'9'))
        return true;
    return kind == EntryKind::Value && (c == u'-' || c == u'.');
}
