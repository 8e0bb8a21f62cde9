/*
 * Writes a meter parameter with W, reads it back with R, and repeats the pair until the read value
 * equals the written one or boundMs has passed since the first try.
 */
#include "serial/confirmedwrite.h"

#include "core/appstate.h"

#include <QElapsedTimer>

Rs232::Result WriteConfirmed(Rs232& rs232, AppState& state, int address, int value, qint64 boundMs,
                             bool* kept) {
    *kept = false;
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        Rs232::Result result = rs232.WriteExchange(address, value);
        if (result == Rs232::Result::Ok)
            result = rs232.ReadExchange(address);
        if (result != Rs232::Result::Ok)
            return result;
        if (state.MeterReply == value) {
            *kept = true;
            return result;
        }
        // The bound is checked only after a full write and read, so the last pair may end past
        // boundMs.
        if (elapsed.elapsed() >= boundMs)
            return result;
    }
}
