/*
 * Answers how much virtual memory the process holds, in MB read from /proc, and changes
 * process-wide settings: x87 precision, soft resource limits and signal handlers. The peak figure
 * falls back on the current one when no peak was found, unless the caller is strict. A limit of 0
 * means no request and leaves the setting alone.
 */
#include "sat/System.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && (defined(__i386__) || defined(__x86_64__))
#include <fpu_control.h>
#endif

namespace Tinsat {

double memUsed() {
  char name[256];
  std::snprintf(name, sizeof name, "/proc/%d/statm", (int)getpid());
  FILE* in = std::fopen(name, "rb");
  if (in == nullptr) return 0;
  long pages = 0;
  int read = std::fscanf(in, "%ld", &pages);
  std::fclose(in);
  if (read != 1) {
    std::printf("ERROR! Failed to parse memory statistics from \"/proc\".\n");
    std::exit(1);
  }
  // The first field of statm counts pages: 2560 pages of 4096 bytes give 10 MB.
  return (double)pages * (double)getpagesize() / (1024 * 1024);
}

double memUsedPeak(bool strict) {
  char name[256];
  std::snprintf(name, sizeof name, "/proc/%d/status", (int)getpid());
  FILE* in = std::fopen(name, "rb");
  double peak = 0;
  if (in != nullptr) {
    char line[512];
    while (std::fgets(line, sizeof line, in) != nullptr) {
      int kb;
      if (std::sscanf(line, "VmPeak: %d kB", &kb) == 1) {
        peak = (double)kb / 1024;
        break;
      }
    }
    std::fclose(in);
  }
  if (peak == 0 && !strict) return memUsed();
  return peak;
}

void setX86FPUPrecision() {
#if defined(__linux__) && (defined(__i386__) || defined(__x86_64__))
  fpu_control_t oldcw, newcw;
  _FPU_GETCW(oldcw);
  // The extended mask covers both precision bits, so they are cleared before the double setting
  // goes in.
  newcw = (oldcw & ~_FPU_EXTENDED) | _FPU_DOUBLE;
  _FPU_SETCW(newcw);
  std::printf("WARNING: for repeatability, setting FPU to use double precision\n");
#endif
}

static void setLimit(int resource, rlim_t value, const char* what) {
  struct rlimit rl;
  getrlimit(resource, &rl);
  // Only the soft limit moves, and only below the hard one, which stays as it was.
  if (rl.rlim_max == RLIM_INFINITY || rl.rlim_max > value) {
    rl.rlim_cur = value;
    if (setrlimit(resource, &rl) == -1) std::printf("WARNING! Could not set resource limit: %s.\n", what);
  }
}

void limitMemory(unsigned long max_mem_mb) {
  if (max_mem_mb == 0) return;
  setLimit(RLIMIT_AS, (rlim_t)max_mem_mb * 1024 * 1024, "Virtual memory");
}

void limitTime(unsigned long max_cpu_time) {
  if (max_cpu_time == 0) return;
  setLimit(RLIMIT_CPU, (rlim_t)max_cpu_time, "CPU-time");
}

void sigTerm(void handler(int)) {
  signal(SIGINT, handler);
  signal(SIGTERM, handler);
#ifdef SIGXCPU
  signal(SIGXCPU, handler);
#endif
}

}  // namespace Tinsat
