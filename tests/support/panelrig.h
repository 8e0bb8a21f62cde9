// A main window on a virtual meter over a real pty: the meter runs in-process as COM3 in a
// private port-map folder, the dialogs are scripted and the clock stands still.
#pragma once

#include "core/appstate.h"
#include "panel/panel.h"
#include "platform/clock.h"
#include "platform/delay.h"
#include "support/privateportmap.h"
#include "support/scripteddialogs.h"
#include "vmeter/ptymeter.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

struct PanelRig {
    static constexpr int Com = 3;

    PrivatePortMap portMap;
    vmeter::PtyMeter meter;
    AppState state;
    ScriptedDialogs dialogs;
    FixedClock clock;
    std::unique_ptr<Panel> panel;

    PanelRig()
    {
        ResetShutdown();
        panel = std::make_unique<Panel>(state, dialogs, clock);
        panel->setQuitOnClose(false);
        panel->rs232.setAnswerBound(1.0);
    }

    ~PanelRig()
    {
        panel.reset();
        ResetShutdown();
    }

    // Starts the meter with the given reading, then the panel on it; says why when it fails.
    bool start(const vmeter::LiveReading& reading = {})
    {
        if (!meter.start(Com)) {
            qWarning("virtual meter: %s", qPrintable(meter.error()));
            return false;
        }
        meter.engine().setReading(reading);
        state.ComPort = Com;
        if (panel->Form_Load())
            return true;
        if (!dialogs.asked.isEmpty())
            qWarning("start-up: %s", qPrintable(dialogs.asked.last().detail));
        return false;
    }

    int polls() { return meter.engine().count(' '); }
};

// A reading from the seven bytes between the frame marks.
inline vmeter::LiveReading Frame(std::uint8_t function, std::uint8_t v1hi, std::uint8_t v1lo, std::uint8_t v2hi,
                                 std::uint8_t v2lo, std::uint8_t status, std::uint8_t scale)
{
    vmeter::LiveReading r;
    r.function = function;
    r.value1[0] = v1hi;
    r.value1[1] = v1lo;
    r.value2[0] = v2hi;
    r.value2[1] = v2lo;
    r.status = status;
    r.scale = scale;
    return r;
}
