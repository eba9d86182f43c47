// The window host: the editor in an SDL2 window.
#pragma once

#include "platform/host.h"

extern const hostprocs sdlhost;
