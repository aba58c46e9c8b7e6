// Small system facilities of the SAT solver library: memory figures,
// resource limits, floating-point precision and signal handlers. The library
// itself only reads the memory figures; the others touch process-wide state
// and are left to a program's main function.
#ifndef TELD_SAT_SYSTEM_H
#define TELD_SAT_SYSTEM_H

namespace Tinsat {

double memUsed();
double memUsedPeak(bool strict = false);
void setX86FPUPrecision();
void limitMemory(unsigned long max_mem_mb);
void limitTime(unsigned long max_cpu_time);
void sigTerm(void handler(int));

}  // namespace Tinsat

#endif
