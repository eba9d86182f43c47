// The console keyboard: a queue of key codes, read without echo. An extended key is queued as 0
// followed by its PC scan code.
#pragma once

int kbhit();
int getch();

// Host side: one code into the queue; whether a code waits in it (unlike kbhit, this is not
// a read of the program's).
void keyevent(int code);
bool keywaiting();
void keyflush();

// PC scan codes of the keys an extended code names (Alt with a letter or digit, by key
// position); 0 when the character has none.
int altscancode(char c);
