// Waiting without blocking the windows: Delay sleeps in a nested event loop until a
// single-shot timer on the monotonic clock fires. Timers and button handlers of every
// window run meanwhile, so every caller must check the result: when the program is
// closing, Delay returns at once with Closing and the caller ends its sequence without
// touching any window.
#pragma once

enum class DelayResult { Done, Closing };

DelayResult Delay(double seconds);

// Called when the main window closes: wakes every running Delay, and makes every later one
// return Closing at once.
void BeginShutdown();
bool ShuttingDown();

// Lets a test start again after a shutdown.
void ResetShutdown();
