// The fuzz targets' scratch folder, made once: memory-backed when it can be, since the targets
// write a file on every run.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

inline std::string fuzzscratchdir() {
    std::string pattern =
        std::string(access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/pixomat-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}
