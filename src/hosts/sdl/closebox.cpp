/*
 * Asks through an SDL message box and turns every outcome, a failed call included, into one of
 * three CLOSE_ answers.
 */
#include "hosts/sdl/closebox.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "platform/host.h"

int askclosebox(SDL_Window *window, const char *name) {
    // The middle value is the id SDL reports for a pressed button, so the answer needs no
    // translation.
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, CLOSE_SAVE, "Save"},
        {0, CLOSE_DISCARD, "Don't save"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, CLOSE_CANCEL, "Cancel"},
    };
    // Kept in a named variable because box holds only a pointer to its characters until the call
    // returns.
    std::string text = std::string("Save the changes to ") + name + " before closing?";
    const SDL_MessageBoxData box = {
        SDL_MESSAGEBOX_WARNING | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT,
        window,
        "Unsaved changes - Pixomat",
        text.c_str(),
        static_cast<int>(std::size(buttons)),
        buttons,
        nullptr,
    };
    int answer = CLOSE_CANCEL;
    if (SDL_ShowMessageBox(&box, &answer) != 0) {
        std::fprintf(stderr, "Cannot ask whether to save %s: %s\n", name, SDL_GetError());
        return CLOSE_CANCEL;
    }
    // Closing the box without a button answers -1.
    return answer == CLOSE_SAVE || answer == CLOSE_DISCARD ? answer : CLOSE_CANCEL;
}
