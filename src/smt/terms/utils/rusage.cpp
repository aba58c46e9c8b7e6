#include "smt/terms/utils/rusage.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zolt {

namespace {

// Number n (0-based) of this process's statm file, in pages; 0 on failure.
long read_mem_stat(int n) {
  char name[1024];
  std::snprintf(name, sizeof(name), "/proc/%d/statm", static_cast<int>(getpid()));
  int fd = open(name, O_RDONLY | O_NOATIME);
  if (fd < 0) {
    fd = open(name, O_RDONLY);  // O_NOATIME is refused for files we do not own
    if (fd < 0) {
      return 0;
    }
  }
  char buf[1025];
  ssize_t got = read(fd, buf, 1024);
  if (got <= 0) {
    close(fd);
    return 0;
  }
  buf[got] = '\0';
  const char* start = buf;
  if (n > 0) {
    int blanks = 0;
    for (ssize_t i = 0; i < got; ++i) {
      if (buf[i] == ' ' && ++blanks == n) {
        start = buf + i + 1;
        break;
      }
    }
  }
  long v = static_cast<int>(std::strtol(start, nullptr, 10));
  close(fd);
  return v;
}

}  // namespace

double get_cpu_time_sec() {
  struct rusage ru;
  std::memset(&ru, 0, sizeof(ru));
  getrusage(RUSAGE_SELF, &ru);
  double user = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1000000.0;
  double sys = ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1000000.0;
  return user + sys;
}

uint64_t get_mem_used_bytes() {
  static const long page = getpagesize();
  long pages = read_mem_stat(1);
  return pages > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(page) : 0;
}

uint64_t get_mem_allocated_bytes() {
  long size = read_mem_stat(0);
  long shared = read_mem_stat(2);
  long text = read_mem_stat(3);
  long pages = size - shared - text;
  if (pages <= 0) {
    return 0;
  }
  return static_cast<uint64_t>(pages) * static_cast<uint64_t>(getpagesize());
}

uint64_t get_total_system_memory_bytes() {
  FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) {
    return 0;
  }
  int kib = 0;
  int matched = std::fscanf(f, "MemTotal: %d kB", &kib);
  std::fclose(f);
  if (matched != 1 || kib < 0) {
    return 0;
  }
  return static_cast<uint64_t>(kib) * 1024;
}

struct tm get_local_time(const long* when) {
  struct tm t;
  std::memset(&t, 0, sizeof(t));
  time_t secs = static_cast<time_t>(*when);
  localtime_r(&secs, &t);
  return t;
}

}  // namespace zolt
