#include "graphs/chartrules.h"

#include "meter/leadingnumber.h"

#include <cmath>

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

QString GraphAxisLabel(double v) { return QString::number(v, 'f', 1); }

QString PlainNumber(double v)
{
    if (v == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(v, 'g', 15);
}

QString PlotAxisLabel(double v)
{
    // Plain decimal text: a blank or "-", then the digits without a "0" before the point.
    QString text = PlainNumber(v);
    const bool negative = text.startsWith(u'-');
    if (negative)
        text.remove(0, 1);
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    text.prepend(negative ? u'-' : u' ');
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QLatin1String(".0");
    return text;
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
