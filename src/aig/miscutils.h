// Process figures and log texts of the AIG engines: CPU time, resident
// memory, a scope timer, and the one-line text of a list of AIG literals.
#ifndef BRENLOX_AIG_MISCUTILS_H
#define BRENLOX_AIG_MISCUTILS_H

#include <string>
#include <vector>

namespace brenlox {

// User plus system CPU time of the process, in seconds.
double get_cpu_time_sec();
// Resident memory of the process in bytes; 0 when /proc cannot tell.
unsigned long get_mem_used_bytes();
// "[ " then per literal "<ERR>" for 0, else "~" when negated and "{id} " for
// an AND node or "v<index> " for a variable, then "]".
std::string aiglist2str(const std::vector<unsigned long>& literals);

// Adds the CPU time of its scope to a counter, also when an exception
// leaves the scope.
class TimeKeeper {
 public:
  explicit TimeKeeper(double* c) : counter(c), start_time(get_cpu_time_sec()), end_time(start_time) {}
  ~TimeKeeper() {
    end_time = get_cpu_time_sec();
    const double t = *counter + (end_time - start_time);
    *counter = t > 0 ? t : 0;
  }
  TimeKeeper(const TimeKeeper&) = delete;
  TimeKeeper& operator=(const TimeKeeper&) = delete;

 private:
  double* counter;
  double start_time;
  double end_time;
};

}  // namespace brenlox

#endif
