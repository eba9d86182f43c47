// The canvas host: runs the editor on the page's canvas, with the page's keyboard and mouse.
#pragma once

#include "platform/host.h"

extern const hostprocs webhost;
