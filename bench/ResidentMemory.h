// The process's resident memory as Linux reports it, for the benchmarks' working-memory counters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace benchmemory {

// Resident memory of the process, and its peak since the last reset, in bytes (Linux).
inline int64_t statusBytes(const char* field) {
    std::FILE* file = std::fopen("/proc/self/status", "r");
    if (file == nullptr) return 0;
    char line[256];
    int64_t kb = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file) != nullptr)
        if (std::strncmp(line, field, length) == 0) kb = std::atoll(line + length + 1);
    std::fclose(file);
    return kb * 1024;
}
inline void resetPeakResident() {
    if (std::FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

}  // namespace benchmemory
