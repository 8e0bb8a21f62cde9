// Output of a headless run: values to standard output, messages to standard error, each
// line prefixed with the program's name. Tests hand in their own sinks.
#pragma once

#include <QString>

#include <functional>

struct Console {
    std::function<void(const QString&)> out; // one value line
    std::function<void(const QString&)> err; // one message line
    // Progress shown in place on a terminal, each text over the one before; a text that ends
    // in a line end is the last. Unset when standard error is no terminal.
    std::function<void(const QString&)> progress;

    // stdout and stderr; progress only when stderr is a terminal.
    static Console standard();
};
