// The event-script host: runs the editor without a display, driven by the script that
// PIXOMAT_SCRIPT names.
#pragma once

#include "platform/host.h"

extern const hostprocs scripthost;
