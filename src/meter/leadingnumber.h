// The number at the start of a text, read the same way whatever the locale: an optional
// sign, decimal digits with an optional "." fraction, and an optional power-of-ten exponent
// ("E" or "e", an optional sign, digits). Used for the display texts built from the meter's
// value bytes and for the numbers the user types into the input boxes.
#pragma once

#include <cstddef>
#include <string_view>

// Reads the number at the very start of text (no blanks skipped). Returns how many
// characters it used, 0 when the text does not start with a number (value is then 0).
// A number beyond the range of a double gives +-infinity, one too small for it gives 0.
std::size_t ReadLeadingNumber(std::string_view text, double& value);

// The number at the start of text, 0 when there is none.
double LeadingNumber(std::string_view text);
