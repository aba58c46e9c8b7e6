// Files, patterns and timers of the hybrid layer: fresh numbered files,
// reading a stream whole, regular-expression matching and CPU timers.
#include <fcntl.h>
#include <regex.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "hybrid/core/utils/brelan_utils.h"

char* brelan_utils_get_new_file(const char* base, const char* ext) {
  for (long n = 0;; ++n) {
    const std::string name = std::string(base) + std::to_string(n) + "." + ext;
    // Made here, exclusively and not through a link: a name that merely
    // cannot be read (or one another process takes meanwhile) is skipped
    // rather than handed out and overwritten.
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return util_strsav(name.c_str());
    }
    if (errno != EEXIST && errno != ELOOP) return nullptr;
  }
}

char* brelan_utils_read_stream(std::FILE* file) {
  std::string text;
  char buffer[1024];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  return util_strsav(text.c_str());
}

bool brelan_match_pattern(MarvoEnv_ptr env, const char* pattern, const char* text) {
  regex_t re;
  const int status = regcomp(&re, pattern, REG_EXTENDED | REG_NOSUB);
  if (status != 0) {
    char message[256];
    regerror(status, &re, message, sizeof message);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "%s:%d:%s: processing regular expression: %s", __FILE__,
                            __LINE__, __func__, message);
  }
  const bool matches = regexec(&re, text, 0, nullptr, 0) == 0;
  regfree(&re);
  return matches;
}

double brelan_stats_get_time() {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
}

void brelan_stats_start_timer(double* timer) { *timer = brelan_stats_get_time(); }

void brelan_stats_stop_timer(double* timer) { *timer = brelan_stats_get_time() - *timer; }

void brelan_stats_print_timer(StreamMgr_ptr streams, const char* label, double seconds) {
  StreamMgr_print_error(streams, "%s: %f\n", label, seconds);
}

void brelan_stats_print_proc(MarvoEnv_ptr env, const char* label, int id, node_ptr name) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(streams, "PROCESS %s: ID: %d\n", label, id);
  StreamMgr_print_error(streams, "PROCESS %s NAME: ", label);
  StreamMgr_nprint_output(streams, MarvoEnv_get_wff_printer(env), "%N", name);
  StreamMgr_print_error(streams, "\n");
}
