// The debug-only invariant check of the engines: TELD_ASSERT states a fact the
// code relies on, checked in builds without NDEBUG (the test build) and
// compiled out of Release builds. Caller errors are not invariants: they get
// the error the interface gives, in every build.
#ifndef TELD_KIT_ASSERT_H
#define TELD_KIT_ASSERT_H

#include <cstdio>
#include <cstdlib>

namespace teld {

// True where TELD_ASSERT checks; lets a debug-only helper be skipped in code.
#ifdef NDEBUG
inline constexpr bool kInvariantChecks = false;
#else
inline constexpr bool kInvariantChecks = true;
#endif

[[noreturn]] inline void invariant_failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n", file, line, what);
  std::fflush(stderr);
  std::abort();
}

}  // namespace teld

#ifdef NDEBUG
// Not evaluated; sizeof keeps the names it mentions used.
#define TELD_ASSERT(cond) static_cast<void>(sizeof(!(cond)))
#else
#define TELD_ASSERT(cond) ((cond) ? static_cast<void>(0) : ::teld::invariant_failed(#cond, __FILE__, __LINE__))
#endif

#endif
