// Named stopwatches of process CPU time (milliseconds), and the registry
// of the environment under "hash_timers" that Utils_start_timer and its
// siblings use. Registry names are compared by address: pass the same
// text object each time.
#ifndef TELD_CHECKER_CORE_UTILS_TIMERBENCH_H
#define TELD_CHECKER_CORE_UTILS_TIMERBENCH_H

#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"

struct TimerBench {
  std::int64_t start;  // CPU time when the current run began, -1 when stopped
  std::int64_t total;  // milliseconds of the finished runs
  std::int64_t laps;   // starts since creation or the last reset
  char* name;
};
typedef TimerBench* TimerBench_ptr;

TimerBench_ptr TimerBench_create(const char* name);
void TimerBench_destroy(TimerBench_ptr self);
// Counts a lap and starts a run now (a running stopwatch restarts without
// adding its interrupted run).
void TimerBench_start(TimerBench_ptr self);
// Adds the current run to the total and returns its time; must be running.
std::int64_t TimerBench_stop(TimerBench_ptr self);
bool TimerBench_is_running(TimerBench_ptr self);
// Total and laps to 0; a running stopwatch restarts its run.
void TimerBench_reset(TimerBench_ptr self);
std::int64_t TimerBench_get_time(TimerBench_ptr self);
std::int64_t TimerBench_get_laps(TimerBench_ptr self);
void TimerBench_print(TimerBench_ptr self, std::FILE* file, const char* msg);

// Package start-up and shutdown: the registry of stopwatches.
void Utils_pkg_init(MarvoEnv_ptr env);
void Utils_pkg_quit(MarvoEnv_ptr env);
void Utils_start_timer(MarvoEnv_ptr env, const char* name);
void Utils_stop_timer(MarvoEnv_ptr env, const char* name);
void Utils_reset_timer(MarvoEnv_ptr env, const char* name);
// Prints the stopwatch on the environment's error stream.
void Utils_print_timer(MarvoEnv_ptr env, const char* name, const char* msg);

#endif
