/*
 * Builds the standard Console: each sink converts its text to the local 8-bit encoding, writes it
 * with its line end and flushes at once, so lines on stdout and stderr appear in the order they
 * were written.
 */
#include "headless/console.h"

#include <cstdio>
#include <unistd.h>

namespace {
void Put(std::FILE* f, const QString& text, const char* end) {
    const QByteArray bytes = text.toLocal8Bit();
    std::fprintf(f, "%s%s", bytes.constData(), end);
    std::fflush(f);
}
} // namespace

Console Console::standard() {
    Console c;
    c.out = [](const QString& line) { Put(stdout, line, "\n"); };
    c.err = [](const QString& line) { Put(stderr, QStringLiteral("radozodi-panel: ") + line, "\n"); };
    // Progress redraws in place with a carriage return and the erase-to-line-end escape, which
    // only works on a terminal; elsewhere progress stays unset, and calling an empty std::function
    // throws.
    if (::isatty(STDERR_FILENO))
        c.progress = [](const QString& text) {
            // Over the previous progress text; a final line end stays after the text.
            const bool last = text.endsWith(QLatin1Char('\n'));
            // For "42%\n" this writes "\r42%\x1b[K" and then "\n", so the last text stays on its
            // own finished line.
            Put(stderr, QStringLiteral("\r") + (last ? text.chopped(1) : text) + QStringLiteral("\x1b[K"),
                last ? "\n" : "");
        };
    return c;
}
