// The windows' share of the live reading: each reading the panel shows goes to the sharing,
// with the recording's state beside it. The panel's own wait for a silent meter shows there as
// the link going down (no reading for a while).
#pragma once

#include "sharing/sharing.h"

#include <memory>

class Clock;
class Panel;
struct AppState;

// Starts sharing the panel's reading; nullptr with the reason in *error.
std::unique_ptr<Sharing> ShareThePanel(const SharingOptions& options, Panel& panel, AppState& state, Clock& clock,
                                       QString* error);
