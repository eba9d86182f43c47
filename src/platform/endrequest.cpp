/*
 * Holds close requests, dropped paths and end signals until the program polls for them, and ends
 * the program through onend or, without one, by a plain exit.
 */
#include "platform/endrequest.h"

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace {
bool closerequest;
const char *quitnoted;
bool dropped;
std::string droppedpath;

void notesignal(int signal) {
    // A second signal before the program looks replaces the first.
    endsignal = signal;
}
}  // namespace

volatile std::sig_atomic_t endsignal;
void (*onend)(const endrequest &request);

void requestend(const endrequest &request) {
    // Should onend return, the exit below still keeps the noreturn promise.
    if (onend) onend(request);
    std::fflush(stdout);
    std::fputs(request.reason.c_str(), stderr);
    std::exit(request.status);
}

void notequit(const char *cause) {
    // Keeps the pointer, not a copy, so the text must outlive later quitcause calls.
    quitnoted = cause;
}

const char *quitcause() {
    return quitnoted;
}

void closeevent() {
    closerequest = true;
}

bool closewaiting() {
    return closerequest;
}

bool takeclose() {
    bool was = closerequest;
    closerequest = false;
    return was;
}

void dropevent(const char *path) {
    dropped = true;
    droppedpath = path;
}

bool dropwaiting() {
    return dropped;
}

bool takedrop(std::string &path) {
    // With nothing waiting, path keeps its old value.
    if (!dropped) return false;
    dropped = false;
    path = droppedpath;
    return true;
}

void watchsignals() {
    struct sigaction action = {};
    action.sa_handler = notesignal;
    sigemptyset(&action.sa_mask);
    // Restarts interrupted system calls where the system allows it, instead of failing them with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1}) sigaction(s, &action, nullptr);
}
