// The mouse driver: presence, a pointer visibility level, position and buttons. Hosts feed it
// with mouseevent; the program reads it with mouseread.
#pragma once

#include <cstdint>

int16_t mousereset();
void mouseshow();
void mousehide();
void mouseread(int16_t *x, int16_t *y, int16_t *buttons);
void mousesetpos(int16_t x, int16_t y);

// Host side.
void mouseattach(bool present);                    // whether a mouse is there at all
void mouseevent(int x, int y, int buttons);        // the pointer moved or a button changed
bool mousevisible();                               // the pointer is to be drawn
void mouseposition(int *x, int *y, int *buttons);  // the driver's current state
