/*
 * Wraps the C allocator so that a failed request reaches one replaceable hook, and builds string,
 * path and resource-usage helpers on top. The allocators pass a failure to report_failure, which
 * calls the global MMoutOfMemory hook and hands back null if the hook returns. The string and path
 * helpers take their results from MMalloc, so the caller owns them and they can be null once a
 * returning hook is installed. A path search builds one candidate per directory, expands its tilde
 * and tests it with access. The usage report and the limit query keep no state and read the system
 * afresh at each call.
 */
#include "bdd/util.h"

#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

// Linker-provided segment boundaries of the executable image.
extern "C" {
// Only the addresses of these three symbols mean anything; the linker places them at segment ends
// and no char is stored there to be read.
extern char etext;
extern char edata;
extern char end;
}

MMOutOfMemoryHook MMoutOfMemory = MMout_of_memory;

namespace {

// A request for zero bytes is raised to this size, so a null result from an allocator means
// failure and not an empty block.
constexpr std::size_t kMinBlock = 8;
constexpr std::size_t kMaxTildeExpansion = 255;
constexpr std::uint64_t kDefaultSoftDataLimit = 67108864;

// Returns null with the type of the allocators, so that they can fail in one return statement.
// With the initial hook control does not come back here, because that hook exits.
void* report_failure(std::size_t size) {
  MMOutOfMemoryHook hook = MMoutOfMemory;
  if (hook != nullptr) hook(size);
  return nullptr;
}

// Rounds to the nearest kilobyte by adding a half before the cast truncates: 1536 bytes give 2,
// 1535 give 1. This suits non-negative values, since the cast truncates toward zero.
long to_kbytes(double bytes) { return static_cast<long>(bytes / 1024.0 + 0.5); }

}  // namespace

void* MMalloc(std::size_t size) {
  if (size == 0) size = kMinBlock;
  void* p = std::malloc(size);
  if (p == nullptr) return report_failure(size);
  return p;
}

void* MMcalloc(std::size_t n, std::size_t size) {
  // Takes the same 8-byte block as any other empty request, since calloc itself may return null
  // for zero items.
  if (n == 0 || size == 0) return MMalloc(0);
  void* p = std::calloc(n, size);
  if (p == nullptr) return report_failure(n * size);
  return p;
}

void* MMrealloc(void* ptr, std::size_t size) {
  if (ptr == nullptr) return MMalloc(size);
  // realloc with size 0 may free the block and return null, which would read as a failure, so the
  // block is shrunk to 8 bytes instead.
  if (size == 0) size = kMinBlock;
  void* p = std::realloc(ptr, size);
  if (p == nullptr) return report_failure(size);
  return p;
}

void MMreport_failure(std::size_t size) { report_failure(size); }

void MMfree(void* ptr) {
  if (ptr != nullptr) std::free(ptr);
}

void MMout_of_memory(std::size_t size) {
  // The report teld makes once its error manager is up, so that too little
  // memory to start reads the same wherever start-up runs out.
  std::fflush(stdout);
  std::fprintf(stderr, "\n##################################################\n");
  std::fprintf(stderr, "### Out of memory allocating %lu bytes\n", static_cast<unsigned long>(size));
  std::fprintf(stderr, "##################################################\n");
  // std::exit runs the atexit handlers and static destructors, so these must cope with memory
  // having run out.
  std::exit(1);
}

char* util_strsav(const char* s) {
  if (s == nullptr) return nullptr;
  // The count includes the terminating NUL, so the single memcpy below also ends the copy.
  std::size_t n = std::strlen(s) + 1;
  char* copy = static_cast<char*>(MMalloc(n));
  if (copy != nullptr) std::memcpy(copy, s, n);
  return copy;
}

std::int64_t util_cpu_time() {
  struct rusage self {
  }, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  // Each of the two times is cut to whole milliseconds before they are added: 1.2345 s and 0.0009
  // s give 1234 + 0. System time is not part of the sum.
  auto ms = [](const struct timeval& tv) {
    return static_cast<std::int64_t>(tv.tv_sec) * 1000 + static_cast<std::int64_t>(tv.tv_usec) / 1000;
  };
  return ms(self.ru_utime) + ms(children.ru_utime);
}

void util_print_cpu_stats(std::FILE* fp) {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  struct rlimit rl {};
  bool have_limit = getrlimit(RLIMIT_DATA, &rl) == 0;

  char hostname[257];
  // A name that is too long may be cut without a terminator. The call gets 256 of the 257 bytes,
  // and the last byte is set to NUL afterwards.
  if (gethostname(hostname, 256) != 0) hostname[0] = '\0';
  hostname[256] = '\0';

  double text = static_cast<double>(reinterpret_cast<std::uintptr_t>(&etext));
  // The sizes are differences between neighbouring boundaries, taken in the order etext, edata,
  // end, current break. sbrk(0) reads the break without moving it.
  double data =
      static_cast<double>(reinterpret_cast<std::uintptr_t>(&edata) - reinterpret_cast<std::uintptr_t>(&etext));
  double bss = static_cast<double>(reinterpret_cast<std::uintptr_t>(&end) - reinterpret_cast<std::uintptr_t>(&edata));
  double brk = static_cast<double>(reinterpret_cast<std::uintptr_t>(sbrk(0)) - reinterpret_cast<std::uintptr_t>(&end));

  double user = ru.ru_utime.tv_sec + ru.ru_utime.tv_usec / 1.0e6;
  double system = ru.ru_stime.tv_sec + ru.ru_stime.tv_usec / 1.0e6;
  // Only the whole seconds count here: 2.7 s of user and 1.6 s of system time give (2 + 1) * 100 =
  // 300. A run with no whole second would give 0, and the small substitute keeps the averages
  // below from dividing by zero.
  double ticks = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 100.0;
  if (ticks == 0) ticks = 0.001;

  std::fprintf(fp, "Runtime Statistics\n");
  std::fprintf(fp, "------------------\n");
  std::fprintf(fp, "Machine name: %s\n", hostname);
  std::fprintf(fp, "User time   %6.3f seconds\n", user);
  std::fprintf(fp, "System time %6.3f seconds\n\n", system);
  std::fprintf(fp, "Average resident text size       = %5dK\n", static_cast<int>(ru.ru_ixrss / ticks + 0.5));
  std::fprintf(fp, "Average resident data+stack size = %5dK\n",
               static_cast<int>((ru.ru_idrss + ru.ru_isrss) / ticks + 0.5));
  std::fprintf(fp, "Maximum resident size            = %5ldK\n\n", static_cast<long>(ru.ru_maxrss / 2));
  std::fprintf(fp, "Virtual text size                = %5ldK\n", to_kbytes(text));
  std::fprintf(fp, "Virtual data size                = %5ldK\n", to_kbytes(data + bss + brk));
  std::fprintf(fp, "    data size initialized        = %5ldK\n", to_kbytes(data));
  std::fprintf(fp, "    data size uninitialized      = %5ldK\n", to_kbytes(bss));
  std::fprintf(fp, "    data size sbrk               = %5ldK\n", to_kbytes(brk));
  // An unlimited (or unreadable) limit is shown as "unlimited".
  auto limit_text = [&](rlim_t v) {
    if (!have_limit || v == RLIM_INFINITY) return std::string("unlimited");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%dK", static_cast<int>(v / 1024));
    return std::string(buf);
  };
  std::string soft = limit_text(rl.rlim_cur), hard = limit_text(rl.rlim_max);
  std::fprintf(fp, "Virtual memory limit             = %5s (%s)\n\n", soft.c_str(), hard.c_str());
  std::fprintf(fp, "Major page faults = %ld\n", static_cast<long>(ru.ru_majflt));
  std::fprintf(fp, "Minor page faults = %ld\n", static_cast<long>(ru.ru_minflt));
  std::fprintf(fp, "Swaps = %ld\n", static_cast<long>(ru.ru_nswap));
  std::fprintf(fp, "Input blocks = %ld\n", static_cast<long>(ru.ru_inblock));
  std::fprintf(fp, "Output blocks = %ld\n", static_cast<long>(ru.ru_oublock));
  std::fprintf(fp, "Context switch (voluntary) = %ld\n", static_cast<long>(ru.ru_nvcsw));
  std::fprintf(fp, "Context switch (involuntary) = %ld\n", static_cast<long>(ru.ru_nivcsw));
}

char* util_tilde_expand(const char* path) {
  if (path == nullptr) return nullptr;
  const std::size_t size = std::strlen(path) + 512;
  std::size_t room = size - 1;
  std::string out;

  const char* rest = path;
  if (path[0] == '~') {
    const char* p = path + 1;
    std::string user;
    // The user name ends at a slash of either kind. Afterwards p stands on the part of the path
    // that is kept behind the expansion.
    while (*p != '\0' && *p != '/' && *p != '\\' && user.size() < kMaxTildeExpansion) {
      user.push_back(*p++);
    }
    std::string expansion;
    const char* home = std::getenv("HOME");
    if (home != nullptr) {
      std::string h(home);
      if (user.empty()) {
        expansion = h.substr(0, kMaxTildeExpansion);
      } else {
        // Trailing slashes go first, so that rfind meets the slash before the last directory name.
        // The user's home is then taken to be a sibling of $HOME: with HOME=/home/ann/, "~bob/x"
        // becomes /home/bob/x. No user database is consulted.
        std::size_t last = h.find_last_not_of('/');
        h = (last == std::string::npos) ? std::string() : h.substr(0, last + 1);
        std::size_t slash = h.rfind('/');
        if (slash == std::string::npos) {
          expansion = user;
        } else {
          expansion = h.substr(0, slash + 1) + user;
        }
        if (expansion.size() > kMaxTildeExpansion) expansion.resize(kMaxTildeExpansion);
      }
    }
    // Without an expansion, as when HOME is unset, rest still points to the start of path and the
    // tilde is copied as it stands.
    if (!expansion.empty()) {
      out = expansion;
      room -= expansion.size();
      rest = p;
    }
  }
  // The expansion has at most 255 characters and room starts at the path length plus 511, so what
  // follows the tilde fits and one byte stays free for the NUL.
  out.append(rest, std::min(std::strlen(rest), room));

  char* result = static_cast<char*>(MMalloc(size));
  if (result == nullptr) return nullptr;
  std::memcpy(result, out.c_str(), out.size() + 1);
  return result;
}

char* util_file_search(const char* file, const char* path, const char* mode) {
  if (file == nullptr) return nullptr;
  if (path == nullptr || path[0] == '\0') path = ".";
  if (mode == nullptr) mode = "";
  // The mode must match exactly; "rw", for example, falls through to the plain existence test.
  int how = F_OK;
  if (std::strcmp(mode, "r") == 0) {
    how = R_OK;
  } else if (std::strcmp(mode, "w") == 0) {
    how = W_OK;
  } else if (std::strcmp(mode, "x") == 0) {
    how = X_OK;
  }

  const std::string dirs(path);
  std::size_t start = 0;
  while (true) {
    std::size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    // The directory "." adds no prefix, so a hit there returns the file name as it was given.
    std::string candidate = dir == "." ? std::string(file) : dir + "/" + file;
    char* expanded = util_tilde_expand(candidate.c_str());
    if (expanded != nullptr) {
      // The expanded block itself becomes the caller's result; blocks of rejected candidates are
      // freed before the next directory is tried.
      if (access(expanded, how) == 0) return expanded;
      MMfree(expanded);
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return nullptr;
}

char* util_path_search(const char* program) { return util_file_search(program, std::getenv("PATH"), "x"); }

std::uint64_t getSoftDataLimit() {
  struct rlimit rl {};
  // The limit is looked at only if the call succeeded. An unlimited value is replaced too, since
  // RLIM_INFINITY is a marker and not a usable byte count.
  if (getrlimit(RLIMIT_DATA, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) {
    return kDefaultSoftDataLimit;
  }
  return static_cast<std::uint64_t>(rl.rlim_cur);
}
