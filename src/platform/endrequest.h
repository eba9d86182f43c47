// Requests that come from outside the program's keys and buttons: the window's close request,
// the signals SIGTERM, SIGHUP and SIGINT, and a file dropped on the window.
#pragma once

#include <csignal>
#include <string>

// Host side: the user asked the window to close.
void closeevent();
// Program side: whether a close request waits; taking it clears it.
bool closewaiting();
bool takeclose();

// Host side: a file was dropped on the window (the last of several counts).
void dropevent(const char *path);
// Program side: whether a dropped file waits to be opened; taking it gives its path.
bool dropwaiting();
bool takedrop(std::string &path);

// The signal that asked the program to end, 0 while none has. The handlers only set it, so a
// save in progress completes; the program acts on it at its next keyboard test or mouse read.
extern volatile std::sig_atomic_t endsignal;
// Installs the handlers of the three signals.
void watchsignals();
// What the reads call once endsignal is set (the program's shutdown, which does not return);
// null while nothing acts on signals.
extern void (*onendsignal)(int signal);
// Called by the reads after the host's: hands a noted signal to onendsignal.
inline void checkendsignal() {
    if (endsignal && onendsignal) onendsignal(endsignal);
}
