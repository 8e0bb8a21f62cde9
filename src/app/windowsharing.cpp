/*
 * Builds a Sharing on the chosen COM port and wires the panel to its hub, so each shown reading
 * and each link loss reaches it with the panel's poll counts.
 */
#include "app/windowsharing.h"

#include "core/appstate.h"
#include "panel/panel.h"

std::unique_ptr<Sharing> ShareThePanel(const SharingOptions& options, Panel& panel, AppState& state, Clock& clock,
                                       QString* error)
{
    auto sharing = std::make_unique<Sharing>(clock, state.ComPort);
    // A failed start returns nullptr, and the sharing is destroyed before any connection is made.
    if (!sharing->start(options, error))
        return nullptr;
    ReadingHub& hub = sharing->hub();
    hub.setRecordingSource([&state] { return std::pair{state.Recording, state.RecCount}; });
    // The hub is the context object, so these connections end with it; the lambdas hold references
    // to state and panel.
    QObject::connect(&panel, &Panel::readingShown, &hub, [&hub, &state, &panel] {
        hub.readingTaken(state.CurrentReading, panel.pollsSent(), panel.pollsFailed());
    });
    QObject::connect(&panel, &Panel::linkWentDown, &hub,
                     [&hub, &panel] { hub.linkLost(panel.pollsSent(), panel.pollsFailed()); });
    return sharing;
}
