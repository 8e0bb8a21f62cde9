/*
 * Reads the number at the start of a text by scanning its sign, digits, optional "." fraction and
 * optional exponent by hand, then gives only the scanned span after the sign to std::from_chars,
 * which ignores the locale. When std::from_chars reports the number out of range, RoughMagnitude
 * judges from the text alone whether it overflowed or underflowed, so the result becomes infinity
 * or 0 instead of a failure. LeadingNumber wraps ReadLeadingNumber and drops the count of
 * characters used.
 */
#include "meter/leadingnumber.h"

#include <charconv>
#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Rough power of ten of a number whose text std::from_chars found out of range: tells an
// overflow (large) from an underflow (tiny) without computing the number.
long long RoughMagnitude(std::string_view mantissa, std::string_view exponent)
{
    // The caller passes the exponent digits with their optional sign but without the "E"; the
    // value stops growing at about 1e9, so long digit runs cannot overflow the long long.
    long long exp = 0;
    bool expNegative = false;
    std::size_t i = 0;
    if (i < exponent.size() && (exponent[i] == '+' || exponent[i] == '-'))
        expNegative = exponent[i++] == '-';
    for (; i < exponent.size(); ++i)
        if (exp < 1'000'000'000) // saturate: anything this large is out of range anyway
            exp = exp * 10 + (exponent[i] - '0');
    if (expNegative)
        exp = -exp;

    long long integerDigits = 0; // significant digits before the "."
    long long leadingZeros = 0;  // zeros right after the "." before the first significant digit
    bool seenPoint = false, seenSignificant = false;
    for (char c : mantissa) {
        if (c == '.') {
            seenPoint = true;
        } else if (!seenPoint) {
            // Zeros before the first significant digit are skipped, so "007.5" counts one integer
            // digit.
            if (c != '0' || seenSignificant) {
                seenSignificant = true;
                ++integerDigits;
            }
        } else if (!seenSignificant) {
            if (c == '0')
                ++leadingZeros;
            else
                seenSignificant = true;
        }
    }
    // Examples: mantissa "123.4" with exponent "5" gives 2 + 5 = 7; mantissa "0.004" with exponent
    // "-400" gives -(2 + 1) - 400 = -403.
    return (integerDigits > 0 ? integerDigits - 1 : -(leadingZeros + 1)) + exp;
}

} // namespace

std::size_t ReadLeadingNumber(std::string_view text, double& value)
{
    // Cleared first so that every early return leaves the value at 0.
    value = 0.0;
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool negative = false;
    // The sign is taken off here and applied at the end, because std::from_chars does not accept a
    // leading "+".
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) {
        ++i;
        ++digits;
    }
    if (i < n && text[i] == '.') {
        std::size_t j = i + 1, fraction = 0;
        while (j < n && IsDigit(text[j])) {
            ++j;
            ++fraction;
        }
        // "5." and ".5" are accepted and their "." is used; a lone "." with no digit on either
        // side is not a number.
        if (digits + fraction > 0) {
            i = j;
            digits += fraction;
        }
    }
    if (digits == 0)
        return 0;
    const std::size_t mantissaEnd = i;

    // An exponent counts only when digits follow the "E" (and its sign).
    std::size_t end = mantissaEnd;
    // "12E" or "12e+" with no digits after them is read as 12, and the "E" is not counted as used.
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < n && (text[j] == '+' || text[j] == '-'))
            ++j;
        std::size_t k = j;
        while (k < n && IsDigit(text[k]))
            ++k;
        if (k > j)
            end = k;
    }

    double magnitude = 0.0;
    const char* first = text.data() + mantissaStart;
    // chars_format::general accepts both fixed and scientific forms within [first, end).
    const auto result = std::from_chars(first, text.data() + end, magnitude, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        const std::string_view mantissa(first, mantissaEnd - mantissaStart);
        // The exponent view starts one character past mantissaEnd, skipping the "E", and keeps its
        // sign.
        const std::string_view exponent = end > mantissaEnd
            ? std::string_view(text.data() + mantissaEnd + 1, end - mantissaEnd - 1)
            : std::string_view();
        magnitude = RoughMagnitude(mantissa, exponent) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (result.ec != std::errc()) {
        return 0;
    }
    value = negative ? -magnitude : magnitude;
    // end is counted from the start of text, so the sign is included: "-1.5e3x" returns 6.
    return end;
}

double LeadingNumber(std::string_view text)
{
    double value = 0.0;
    ReadLeadingNumber(text, value);
    return value;
}
