#include "checker/core/utils/TimerBench.h"

#include <cstring>

#include "bdd/util.h"
#include "checker/core/utils/fatal.h"

TimerBench_ptr TimerBench_create(const char* name) {
  TimerBench_ptr self = static_cast<TimerBench_ptr>(MMalloc(sizeof(TimerBench)));
  self->start = -1;
  self->total = 0;
  self->laps = 0;
  self->name = util_strsav(name);
  return self;
}

void TimerBench_destroy(TimerBench_ptr self) {
  MMfree(self->name);
  MMfree(self);
}

void TimerBench_start(TimerBench_ptr self) {
  self->start = util_cpu_time();
  ++self->laps;
}

std::int64_t TimerBench_stop(TimerBench_ptr self) {
  if (self->start < 0) error_unreachable_code_msg("Timer %s is not running\n", self->name);
  std::int64_t run = util_cpu_time() - self->start;
  self->total += run;
  self->start = -1;
  return run;
}

bool TimerBench_is_running(TimerBench_ptr self) { return self->start >= 0; }

void TimerBench_reset(TimerBench_ptr self) {
  self->total = 0;
  self->laps = 0;
  if (self->start >= 0) self->start = util_cpu_time();
}

std::int64_t TimerBench_get_time(TimerBench_ptr self) {
  std::int64_t t = self->total;
  if (self->start >= 0) t += util_cpu_time() - self->start;
  return t;
}

std::int64_t TimerBench_get_laps(TimerBench_ptr self) { return self->laps; }

void TimerBench_print(TimerBench_ptr self, std::FILE* file, const char* msg) {
  long time = (long)TimerBench_get_time(self);
  if (msg != nullptr) {
    std::fprintf(file, "TIMER %s # %s # %ld # ", self->name, msg, time);
  } else {
    std::fprintf(file, "TIMER %s # # %ld # ", self->name, time);
  }
  std::fprintf(file, "%ld laps # ", (long)self->laps);
  std::fputs(TimerBench_is_running(self) ? "Running\n" : "Stopped\n", file);
}
