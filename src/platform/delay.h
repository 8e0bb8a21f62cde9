// Waiting without blocking the windows: Delay sleeps in a nested event loop until a
// single-shot timer on the monotonic clock fires. Timers and button handlers of every
// window run meanwhile, so every caller must check the result: when the program is
// closing, Delay returns at once with Closing and the caller ends its sequence without
// touching any window.
#pragma once

enum class DelayResult { Done, Closing };

// Whether the user's keys and clicks are handled during the wait. A short wait that runs all
// the time (the live poll's) defers them until it ends: a dialog opened from a click would
// otherwise run inside the wait, and the wait could not end (nor the poll go on) until the
// dialog closed.
enum class DelayInput { Handle, Defer };

DelayResult Delay(double seconds, DelayInput input = DelayInput::Handle);

// Called when the main window closes: wakes every running Delay, and makes every later one
// return Closing at once.
void BeginShutdown();
bool ShuttingDown();

// Lets a test start again after a shutdown.
void ResetShutdown();
