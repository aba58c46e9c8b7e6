// A CPU-time budget for work that may give up: an alarm that raises the
// interrupt flag long work polls once the process has used the budget.
#ifndef TELD_CHECKER_CORE_UTILS_CPUBUDGET_H
#define TELD_CHECKER_CORE_UTILS_CPUBUDGET_H

#include <signal.h>
#include <sys/time.h>

// The user CPU seconds the process has used.
double cpu_user_seconds();

// Armed for the given seconds of user CPU time (none when seconds < 0; a
// budget of nearly nothing fires at once). When it fires, its handler
// raises the interrupt flag, and the work under it ends with
// ErrorMgrInterrupt; the owner catches that and, when fired() says the
// interrupt was this alarm's, takes it as the budget used up (a user's
// interrupt is passed on). The previous handler and timer come back when
// the alarm goes, and an alarm that fired takes its interrupt back with
// it. One alarm is armed at a time.
class CpuBudgetAlarm {
 public:
  explicit CpuBudgetAlarm(double seconds);
  ~CpuBudgetAlarm();
  CpuBudgetAlarm(const CpuBudgetAlarm&) = delete;
  CpuBudgetAlarm& operator=(const CpuBudgetAlarm&) = delete;
  // Whether the interrupt being handled is this alarm's.
  bool fired() const;

 private:
  bool armed_ = false;
  struct sigaction old_action_ {};
  struct itimerval old_timer_ {};
};

#endif
