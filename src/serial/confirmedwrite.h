// Writing a meter parameter so that it sticks: the meter does not answer a write, so the
// value is read back and written again until the two agree, for a bounded time.
#pragma once

#include "serial/rs232.h"

#include <QtGlobal>

// Ok with *kept true once the meter reads back value; Ok with *kept false when it has not
// within boundMs; any other result as the exchanges gave it (the message is in rs232).
Rs232::Result WriteConfirmed(Rs232& rs232, AppState& state, int address, int value, qint64 boundMs,
                             bool* kept);
