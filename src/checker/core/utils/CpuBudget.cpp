// The CPU-time budget alarm: a virtual timer whose handler raises the
// interrupt flag.
#include "checker/core/utils/CpuBudget.h"

#include <sys/resource.h>

#include <csignal>

#include "checker/core/utils/ErrorMgr.h"

double cpu_user_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec) + static_cast<double>(u.ru_utime.tv_usec) / 1e6;
}

namespace {

// Set by the alarm's handler alone; one alarm is armed at a time.
volatile std::sig_atomic_t budget_alarm_fired = 0;

void on_budget_alarm(int) {
  budget_alarm_fired = 1;
  error_mgr_interrupt_flag = 1;
}

}  // namespace

CpuBudgetAlarm::CpuBudgetAlarm(double seconds) {
  if (seconds < 0) return;
  // The virtual timer counts the process's user CPU time, as the budget
  // does.
  if (seconds < 0.001) seconds = 0.001;
  budget_alarm_fired = 0;
  struct sigaction action {};
  action.sa_handler = on_budget_alarm;
  sigemptyset(&action.sa_mask);
  sigaction(SIGVTALRM, &action, &old_action_);
  struct itimerval timer {};
  timer.it_value.tv_sec = static_cast<time_t>(seconds);
  timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - static_cast<double>(timer.it_value.tv_sec)) * 1e6);
  setitimer(ITIMER_VIRTUAL, &timer, &old_timer_);
  armed_ = true;
}

CpuBudgetAlarm::~CpuBudgetAlarm() {
  if (!armed_) return;
  setitimer(ITIMER_VIRTUAL, &old_timer_, nullptr);
  sigaction(SIGVTALRM, &old_action_, nullptr);
  if (budget_alarm_fired != 0) {
    error_mgr_interrupt_flag = 0;
    budget_alarm_fired = 0;
  }
}

bool CpuBudgetAlarm::fired() const { return armed_ && budget_alarm_fired != 0; }
