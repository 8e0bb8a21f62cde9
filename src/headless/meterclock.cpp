// The meter's clock from the command line, through the same exchanges as the Memory window,
// the clock dialog and the quick setting (clockexchange.h): "D" with its acknowledgement and
// the six clock bytes for clock --set, then "C" to print what the meter keeps.
#include "headless/meterlink.h"
#include "headless/metertasks.h"
#include "logger/clockbytes.h"
#include "logger/clockexchange.h"

namespace {

ExitCode Failed(const MeterSession& s, const ClockExchange& e) {
    s.console.err(e.result == Rs232::Result::Closing ? QStringLiteral("stopped before the meter had answered")
                                                     : e.message);
    return ExitCode::Failure;
}

} // namespace

ExitCode ReadOrSetClock(MeterSession& s) {
    if (s.line.setClock) {
        const ClockExchange set = SetMeterClock(s.link.port(), s.clock, s.bound);
        if (set.result != Rs232::Result::Ok)
            return Failed(s, set);
    }
    const ClockExchange read = CollectMeterClock(s.link.port(), s.bound);
    if (read.result != Rs232::Result::Ok)
        return Failed(s, read);
    s.console.out(ClockText(read.bytes, u" "));
    return ExitCode::Ok;
}
