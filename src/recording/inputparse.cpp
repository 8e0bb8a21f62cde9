#include "recording/inputparse.h"

#include "meter/leadingnumber.h"

#include <algorithm>
#include <cmath>

namespace {

// The whole answer as a number, blanks around it allowed; nullopt when anything else is there.
std::optional<double> WholeNumber(const QString& answer)
{
    const QString trimmed = answer.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QByteArray text = trimmed.toLatin1(); // characters beyond Latin-1 become "?" and refuse
    double value = 0.0;
    const std::size_t used = ReadLeadingNumber(std::string_view(text.constData(), text.size()), value);
    if (used == 0 || used != static_cast<std::size_t>(text.size()))
        return std::nullopt;
    return value;
}

int Clamped(double value, int lo, int hi)
{
    // Clamp while still a double: a value like 1e9 or infinity must not overflow the int.
    return static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)));
}

double RoundHalfToEven(double value)
{
    const double below = std::floor(value);
    const double fraction = value - below;
    if (fraction > 0.5)
        return below + 1.0;
    if (fraction < 0.5)
        return below;
    return std::fmod(below, 2.0) == 0.0 ? below : below + 1.0;
}

} // namespace

std::optional<int> TruncatedAnswer(const QString& answer, int lo, int hi)
{
    const std::optional<double> value = WholeNumber(answer);
    if (!value)
        return std::nullopt;
    return Clamped(std::trunc(*value), lo, hi);
}

std::optional<int> RoundedAnswer(const QString& answer, int lo, int hi)
{
    QString text = answer;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text.remove(comma, 1);
    const std::optional<double> value = WholeNumber(text);
    if (!value)
        return std::nullopt;
    // Clamp first so that rounding never sees a value beyond the range of the int.
    const double clamped = std::clamp(*value, static_cast<double>(lo), static_cast<double>(hi));
    return Clamped(RoundHalfToEven(clamped), lo, hi);
}

QString RangeMessage(int lo, const QString& name, int hi)
{
    return QStringLiteral("Invalid, %1 <= %2 <= %3, try again").arg(lo).arg(name).arg(hi);
}
