// Process figures and log texts of the AIG engines: CPU time, resident
// memory, a scope timer, and the one-line text of a list of AIG literals.
#ifndef BRENLOX_AIG_MISCUTILS_H
#define BRENLOX_AIG_MISCUTILS_H

#include <cstdint>
#include <string>
#include <utility>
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
// leaves the scope; without a counter it reads no clock (reading one is a
// system call, which short scopes run by the thousand feel).
class TimeKeeper {
 public:
  explicit TimeKeeper(double* c)
      : counter(c), start_time(c != nullptr ? get_cpu_time_sec() : 0), end_time(start_time) {}
  ~TimeKeeper() {
    if (counter == nullptr) return;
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

// The engines' pseudo-random numbers: the 48-bit linear congruential
// generator of the drand48 family, started directly from the seed, so that
// two runs with one seed draw alike.
class Random {
 public:
  explicit Random(uint64_t seed = 42) : state(seed) {}
  // Bits 16 to 47 of the next state.
  uint32_t draw() {
    state = (state * 0x5DEECE66DULL + 11) & ((uint64_t(1) << 48) - 1);
    return uint32_t(state >> 16);
  }
  uint64_t state;
};

// Shuffles in place with one draw per element (none for an empty vector).
template <class Container>
void random_shuffle(Random& random, Container& items) {
  const std::size_t n = items.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t j = i + std::size_t(random.draw()) % (n - i);
    using std::swap;
    swap(items[i], items[j]);
  }
}

}  // namespace brenlox

#endif
