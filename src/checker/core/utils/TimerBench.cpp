/*
 * Adds up CPU time over start and stop pairs, and keeps a table of such timers in the environment.
 * A start value of -1 marks a stopped timer; from 0 up it is the moment the current run began.
 * Utils_pkg_init must come first; Utils_start_timer then creates a timer on first use, while
 * stopping, resetting and printing expect it to exist.
 */
#include "checker/core/utils/TimerBench.h"

#include <cstring>

#include "bdd/util.h"
#include "bdd/st.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/StreamMgr.h"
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
  // Counts starts, so a run still in progress is already included.
  ++self->laps;
}

std::int64_t TimerBench_stop(TimerBench_ptr self) {
  if (self->start < 0) error_unreachable_code_msg("Timer %s is not running\n", self->name);
  std::int64_t run = util_cpu_time() - self->start;
  // With a total of 40, a run from 100 to 130 returns 30 and leaves a total of 70.
  self->total += run;
  self->start = -1;
  return run;
}

bool TimerBench_is_running(TimerBench_ptr self) { return self->start >= 0; }

void TimerBench_reset(TimerBench_ptr self) {
  self->total = 0;
  self->laps = 0;
  // A running timer keeps running, measured from now; its current run is no longer among the laps.
  if (self->start >= 0) self->start = util_cpu_time();
}

std::int64_t TimerBench_get_time(TimerBench_ptr self) {
  std::int64_t t = self->total;
  // Includes the current run without ending it or changing total.
  if (self->start >= 0) t += util_cpu_time() - self->start;
  return t;
}

std::int64_t TimerBench_get_laps(TimerBench_ptr self) { return self->laps; }

void TimerBench_print(TimerBench_ptr self, std::FILE* file, const char* msg) {
  // Utils_print_timer passes the error stream's file, which is null while that stream has none.
  if (file == nullptr) return;
  long time = (long)TimerBench_get_time(self);
  if (msg != nullptr) {
    std::fprintf(file, "TIMER %s # %s # %ld # ", self->name, msg, time);
  } else {
    std::fprintf(file, "TIMER %s # # %ld # ", self->name, time);
  }
  std::fprintf(file, "%ld laps # ", (long)self->laps);
  std::fputs(TimerBench_is_running(self) ? "Running\n" : "Stopped\n", file);
}

// ---- The registry of the environment ---------------------------------------------

#define ENV_TIMERS "hash_timers"

namespace {

StHashTable* timers(MarvoEnv_ptr env) { return static_cast<StHashTable*>(MarvoEnv_get_value(env, ENV_TIMERS)); }

TimerBench_ptr registered(MarvoEnv_ptr env, const char* name) {
  void* t = nullptr;
  StHashTable* table = timers(env);
  if (table == nullptr || !st_lookup(table, name, &t)) {
    error_unreachable_code_msg("No timer named %s\n", name);
  }
  return static_cast<TimerBench_ptr>(t);
}

st_retval destroy_timer(void*, void* timer, void*) {
  TimerBench_destroy(static_cast<TimerBench_ptr>(timer));
  // Keeps the entry, so the walk only destroys timers and st_free_table then releases the table.
  return ST_CONTINUE;
}

}  // namespace

// Names are hashed and compared by address, so a timer is found again through the same pointer
// that started it.
void Utils_pkg_init(MarvoEnv_ptr env) { MarvoEnv_set_value(env, ENV_TIMERS, st_init_table(st_ptrcmp, st_ptrhash)); }

void Utils_pkg_quit(MarvoEnv_ptr env) {
  StHashTable* table = static_cast<StHashTable*>(MarvoEnv_remove_value(env, ENV_TIMERS));
  if (table == nullptr) return;
  st_foreach(table, destroy_timer, nullptr);
  st_free_table(table);
}

void Utils_start_timer(MarvoEnv_ptr env, const char* name) {
  StHashTable* table = timers(env);
  if (table == nullptr) error_unreachable_code_msg("No timer registry\n");
  void* t = nullptr;
  if (!st_lookup(table, name, &t)) {
    t = TimerBench_create(name);
    // The table keeps the caller's pointer as key, while the timer prints from its own copy of the
    // name.
    st_insert(table, const_cast<char*>(name), t);
  }
  TimerBench_start(static_cast<TimerBench_ptr>(t));
}

void Utils_stop_timer(MarvoEnv_ptr env, const char* name) { TimerBench_stop(registered(env, name)); }

void Utils_reset_timer(MarvoEnv_ptr env, const char* name) { TimerBench_reset(registered(env, name)); }

void Utils_print_timer(MarvoEnv_ptr env, const char* name, const char* msg) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TimerBench_print(registered(env, name), StreamMgr_get_error_stream(streams), msg);
}
