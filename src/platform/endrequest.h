// Requests to end the program: the window's close request and the signals SIGTERM, SIGHUP,
// SIGINT, SIGQUIT and SIGUSR1, which come from outside its keys and buttons, and the end request
// through which every end of the program goes to the one procedure that serves it. A file
// dropped on the window comes from outside too, and waits here for the editor.
#pragma once

#include <csignal>
#include <string>

// Why the program ends.
enum endcause {
    END_QUIT,         // the quit command, or a close request the editor accepted
    END_REFUSAL,      // a start-up check failed
    END_GRAPHICS,     // graphics could not start
    END_SIGNAL,       // SIGTERM, SIGHUP or SIGINT
    END_DISPLAYLOST,  // the window's display went away
    END_MEMORY,       // memory ran out
    END_SCRIPT,       // the event script was used up, or could not be read any further
    END_EXITED,       // something else called exit while the editor ran
};

struct endrequest {
    endcause cause;
    int status;           // the exit status
    std::string message;  // standard output, after the banner
    std::string reason;   // standard error, after that
};

// Asks for the end: the program's end procedure serves it and exits. Without one (nothing is
// being edited) standard output is flushed, the reason goes to standard error, and the program
// exits with the status.
[[noreturn]] void requestend(const endrequest &request);
// The program's end procedure while it edits, null otherwise; it does not return.
extern void (*onend)(const endrequest &request);

// What made the editor quit (the quit command, a close request, the start screen left), for a
// session on the desktop to say as it ends; null while nothing is noted.
void notequit(const char *cause);
const char *quitcause();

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
// Installs the handlers of these signals.
void watchsignals();
// Called by the reads after the host's: a noted signal asks for the end, status 128 + its
// number, while the program has an end procedure.
inline void checkendsignal() {
    if (endsignal && onend) requestend({END_SIGNAL, 128 + endsignal, "", ""});
}
