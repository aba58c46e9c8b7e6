// The CPU-time budget alarm: the work under it ends with an interrupt that
// the alarm owns, and the flag is clear again when the alarm goes.
#include <gtest/gtest.h>

#include "checker/core/utils/CpuBudget.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

// Spins, polling the interrupt flag as long work does, until it is raised
// or about two CPU seconds have gone.
bool spin_until_interrupted() {
  const double stop = cpu_user_seconds() + 2.0;
  try {
    volatile unsigned long sink = 0;
    while (cpu_user_seconds() < stop) {
      for (int i = 0; i < 10000; ++i) sink = sink + static_cast<unsigned long>(i);
      ErrorMgr_poll_interrupt();
    }
  } catch (const ErrorMgrInterrupt&) {
    return true;
  }
  return false;
}

TEST(CpuBudgetTest, AnAlarmEndsTheWorkAndTakesItsInterruptBack) {
  {
    CpuBudgetAlarm alarm(0.05);
    EXPECT_FALSE(alarm.fired());
    EXPECT_TRUE(spin_until_interrupted());
    EXPECT_TRUE(alarm.fired());
  }
  EXPECT_EQ(error_mgr_interrupt_flag, 0);
}

TEST(CpuBudgetTest, AnInterruptNotTheAlarmsIsNotTakenForIt) {
  CpuBudgetAlarm alarm(30.0);
  error_mgr_interrupt_flag = 1;
  EXPECT_TRUE(spin_until_interrupted());
  EXPECT_FALSE(alarm.fired());
  error_mgr_interrupt_flag = 0;
}

TEST(CpuBudgetTest, NoBudgetArmsNothing) {
  CpuBudgetAlarm alarm(-1);
  error_mgr_interrupt_flag = 1;
  EXPECT_TRUE(spin_until_interrupted());
  EXPECT_FALSE(alarm.fired());
  error_mgr_interrupt_flag = 0;
}

}  // namespace
