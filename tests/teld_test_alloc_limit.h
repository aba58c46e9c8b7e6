// Allocations that fail above a size, as the system's do when memory runs
// out (null with ENOMEM), in every build, the sanitizer builds included.
// For a test executable linked with "LINKER:--wrap=realloc",
// "LINKER:--wrap=malloc" and "LINKER:--wrap=calloc": this header defines the
// wrappers, so exactly one file of the executable includes it. With
// TELD_TEST_WRAP_NEW defined before it (and the executable linked with
// "LINKER:--wrap=_Znwm" and "LINKER:--wrap=_Znam" too), operator new and
// new[] fail above the limit as well, with std::bad_alloc.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {
// Requests larger than this fail; the tests set it and put it back.
std::size_t g_allocation_limit = SIZE_MAX;
}  // namespace

extern "C" void* __real_realloc(void* ptr, std::size_t size);
extern "C" void* __real_malloc(std::size_t size);
extern "C" void* __wrap_realloc(void* ptr, std::size_t size) {
  if (size > g_allocation_limit) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_realloc(ptr, size);
}
// The compiler turns a reallocation of nothing into malloc.
extern "C" void* __wrap_malloc(std::size_t size) {
  if (size > g_allocation_limit) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_malloc(size);
}
// The compiler turns an allocation cleared at once into calloc.
extern "C" void* __real_calloc(std::size_t n, std::size_t size);
extern "C" void* __wrap_calloc(std::size_t n, std::size_t size) {
  if (size != 0 && n > g_allocation_limit / size) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_calloc(n, size);
}

#ifdef TELD_TEST_WRAP_NEW
#include <new>
extern "C" void* __real__Znwm(std::size_t size);
extern "C" void* __real__Znam(std::size_t size);
extern "C" void* __wrap__Znwm(std::size_t size) {
  if (size > g_allocation_limit) throw std::bad_alloc();
  return __real__Znwm(size);
}
extern "C" void* __wrap__Znam(std::size_t size) {
  if (size > g_allocation_limit) throw std::bad_alloc();
  return __real__Znam(size);
}
#endif

namespace {

// Sets the limit for the scope of a test, on every way out.
class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t bytes) { g_allocation_limit = bytes; }
  ~AllocationLimit() { g_allocation_limit = SIZE_MAX; }
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

constexpr std::size_t kMiB = 1024 * 1024;

}  // namespace
