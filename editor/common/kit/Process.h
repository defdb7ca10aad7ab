#pragma once
// What both programs do around their process: the display fallback at
// start, and the termination signals.
//
// Termination signals (SIGTERM, SIGINT, SIGHUP) end a program as closing
// does. The handler only writes a byte to a pipe; the GUI thread reads it,
// runs the program's own step (close the main window without questions)
// and quits the event loop. The first signal counts; later ones are let be.
#include <functional>

namespace kit {

// Without a display (neither DISPLAY nor WAYLAND_DISPLAY, and no platform
// chosen) the program runs offscreen and says so on stderr. Before the
// application object is made.
void FallBackToOffscreen(const char* program);

// Installs the handlers; onSignal runs on the GUI thread before the loop
// quits. Call once, after the application object is made.
void CatchTermination(std::function<void()> onSignal);

// True once a signal has been handled: a program that has not reached its
// event loop yet skips it.
bool TerminationRequested();

// Puts the handlers back after a library reset the default reactions (the
// burning library does as it starts). Nothing before CatchTermination.
void RestoreTerminationHandlers();

}  // namespace kit

namespace kit::testing {
// Tests that send themselves a signal, several in one process: forgets the
// handling (pipe, notifier, the signal seen) and puts the default reactions
// back, so that CatchTermination installs afresh.
void ForgetTermination();
}  // namespace kit::testing
