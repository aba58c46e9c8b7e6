#ifndef ZOLT_UTILS_RUSAGE_H
#define ZOLT_UTILS_RUSAGE_H

#include <cstdint>
#include <ctime>

namespace zolt {

// CPU time (user + system) of this process, in seconds.
double get_cpu_time_sec();
// Resident set size in bytes; 0 when the process file system is unavailable.
uint64_t get_mem_used_bytes();
// (program size - shared - text) pages in bytes; 0 when unavailable.
uint64_t get_mem_allocated_bytes();
// Total memory of the machine in bytes; 0 when unavailable.
uint64_t get_total_system_memory_bytes();
// Broken-down local time of the given seconds since the epoch.
struct tm get_local_time(const long* when);

}  // namespace zolt

#endif
