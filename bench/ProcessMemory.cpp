/*
 * Reads and resets this process's memory figures through /proc/self and trims the heap through
 * glibc.
 */
#include "ProcessMemory.h"

#include <malloc.h>

#include <fstream>
#include <string>

bool ResetPeakResidentMemory()
{
    // "5" resets the high-water mark of the resident set to its current size.
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    // The write reaches the kernel here; a refusal shows in the stream's state only afterwards.
    clearRefs.flush();
    return static_cast<bool>(clearRefs);
}

namespace {

double StatusMiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        // The field is compared with its colon. A line "VmHWM: 20480 kB" gives 20480 / 1024 = 20
        // MiB.
        if (key == field) {
            double kib = 0;
            status >> kib;
            return kib / 1024.0;
        }
        std::string rest;
        std::getline(status, rest);
    }
    return 0;
}

}  // namespace

double PeakResidentMemoryMiB()
{
    return StatusMiB("VmHWM:");
}

double ResidentMemoryMiB()
{
    return StatusMiB("VmRSS:");
}

void ReleaseFreeHeapMemory()
{
    malloc_trim(0);
}
