// The numbers typed into the input boxes: the ID code, the PC and meter sampling times.
// Blanks around the number, a "+" and a "." fraction are accepted whatever the locale;
// anything that is not a number is refused (nullopt) so that the caller can name the range.
#pragma once

#include <QString>

#include <optional>

// The answer as a number truncated toward zero (17.9 gives 17, -3.2 gives -3), then clamped
// to lo..hi: the ID code (0..255), the PC sampling time from the panel (1..86400) and the
// meter's sampling time (3..255).
std::optional<int> TruncatedAnswer(const QString& answer, int lo, int hi);

// The answer with its first comma removed, rounded to a whole number with halves going to
// the even neighbour (2.5 gives 2, 3.5 gives 4), then clamped to lo..hi: the PC sampling
// time typed after a click on the interval label.
std::optional<int> RoundedAnswer(const QString& answer, int lo, int hi);

// "Invalid, <lo> <= <name> <= <hi>, try again": the message for a refused answer.
QString RangeMessage(int lo, const QString& name, int hi);
