// The stack left to the thread that runs the commands. Expressions are
// walked recursively all through the system, so input nested deep enough
// would run the stack out: the deep walks ask stack_check() first, which
// throws StackExhausted while room for the way out remains, and the
// command is abandoned as one that runs out of memory is.
#ifndef TELD_KIT_STACKROOM_H
#define TELD_KIT_STACKROOM_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

namespace teld {

// Thrown where the stack runs low: a kind of exhausted memory, so that
// every frame that gives back what it holds on the way out of a command
// out of memory does so here too.
class StackExhausted : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "out of stack"; }
};

class StackRoom {
 public:
  // The stack of the calling thread runs from low (its lowest usable
  // address) for size bytes; the checks fire once less than the margin is
  // left. Only the thread that runs the commands records itself (the
  // system is single-threaded); before the record the checks never fire.
  static void record(const void* low, std::size_t size) {
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(low);
    size_bytes().store(size, std::memory_order_relaxed);
    const std::size_t margin = margin_for(size);
    limit().store(base + margin, std::memory_order_relaxed);
    rearm_above().store(margin, std::memory_order_relaxed);
    armed() = true;
  }

  // The size recorded (0 before the record).
  static std::size_t size() { return size_bytes().load(std::memory_order_relaxed); }

  // Whether the caller's frame lies below the margin, once: after a true
  // the checks stay quiet (the frames on the way out, their destructors
  // included, run within the margin and must not throw again) until one is
  // made from a frame well above the margin again.
  static bool low() {
    const std::uintptr_t here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const std::uintptr_t at = limit().load(std::memory_order_relaxed);
    if (here >= at) {
      if (!armed() && here - at >= rearm_above().load(std::memory_order_relaxed)) armed() = true;
      return false;
    }
    if (!armed()) return false;
    armed() = false;
    return true;
  }

  // The room kept for what runs between two checks and for unwinding: a
  // sixteenth of the stack, at least 64 KiB and at most 16 MiB.
  static std::size_t margin_for(std::size_t size) {
    const std::size_t m = size / 16;
    constexpr std::size_t kLeast = std::size_t{64} << 10;
    constexpr std::size_t kMost = std::size_t{16} << 20;
    return m < kLeast ? kLeast : m > kMost ? kMost : m;
  }

 private:
  static std::atomic<std::uintptr_t>& limit() {
    static std::atomic<std::uintptr_t> value{0};
    return value;
  }
  // How far above the limit a check re-arms the checks after one fired.
  static std::atomic<std::size_t>& rearm_above() {
    static std::atomic<std::size_t> value{0};
    return value;
  }
  // The checks fire (false from a true of low() until the re-arming).
  static bool& armed() {
    static bool value = true;
    return value;
  }
  static std::atomic<std::size_t>& size_bytes() {
    static std::atomic<std::size_t> value{0};
    return value;
  }
};

// Called on the way down a walk whose depth the input decides.
inline void stack_check() {
  if (StackRoom::low()) throw StackExhausted();
}

}  // namespace teld

#endif
