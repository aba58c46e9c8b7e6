// The life of the process: keeping the init/quit pairs, the command phase,
// shutdown and reset.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/cinit/cinitInt.h"
#include "checker/core/cinit/cinitOptions.h"
#include "checker/core/shell/cmd/cmd.h"

namespace {

MarvoPkgPair** kept_pairs(MarvoEnv_ptr env, int* count) {
  *count = static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, ENV_CORE_INIT_FUNS_NUM)));
  return static_cast<MarvoPkgPair**>(MarvoEnv_get_value(env, ENV_CORE_INIT_FUNS));
}

bool same_file(const char* a, const char* b) {
  struct stat sa {
  }, sb{};
  if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool file_exists(const char* path) { return access(path, F_OK) == 0; }

// Why a script that exists cannot be read as one (an errno), or 0. The
// probe does not block on a FIFO.
int script_unreadable(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat st;
  const int why = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  ::close(fd);
  return why;
}

bool rc_file_is_trusted(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

void MarvoCore_init(MarvoEnv_ptr env, const MarvoPkgPair* pairs, int count) {
  if (count > 0) {
    auto copies = static_cast<MarvoPkgPair**>(MMalloc(sizeof(MarvoPkgPair*) * count));
    for (int i = 0; i < count; ++i) {
      copies[i] = static_cast<MarvoPkgPair*>(MMalloc(sizeof(MarvoPkgPair)));
      *copies[i] = pairs[i];
    }
    MarvoEnv_set_value(env, ENV_CORE_INIT_FUNS, copies);
    MarvoEnv_set_value(env, ENV_CORE_INIT_FUNS_NUM, reinterpret_cast<void*>(static_cast<std::intptr_t>(count)));
  }
  CInit_init(env);
  cinit_cmd_init(env);
  for (int i = 0; i < count; ++i) pairs[i].init(env);
  MarvoEnv_set_flag(env, ENV_FLAG_CORE_INIT, true);
}

std::vector<std::string> CInit_rc_files(const char* library_dir, const char* rc_name) {
  std::vector<std::string> files;
  files.push_back(std::string(library_dir != nullptr ? library_dir : "") + "/master" + rc_name);
  const std::string home_rc = std::string("~/") + rc_name;
  char* home_path = util_tilde_expand(home_rc.c_str());
  bool home_exists = home_path != nullptr && file_exists(home_path);
  bool local_exists = file_exists(rc_name);
  bool local_is_home = home_exists && local_exists && same_file(home_path, rc_name);
  MMfree(home_path);
  if (home_exists) files.push_back(home_rc);
  if (local_exists && !local_is_home) {
    if (rc_file_is_trusted(rc_name)) {
      files.push_back(rc_name);
    } else {
      std::fprintf(stderr,
                   "Warning: ignoring \"%s\": it must belong to you and be writable by you "
                   "alone\n",
                   rc_name);
    }
  }
  return files;
}

bool MarvoCore_main(MarvoEnv_ptr env, int argc, char** argv, int* status) {
  *status = 0;
  if (!cinit_parse_command_line(env, argc, argv, status)) return true;

  MarvoBannerFun banner = MarvoCore_get_banner_print_fun();
  if (cinit_opt_batch(env)) {
    if (!cinit_opt_quiet_mode(env) && banner != nullptr) banner(cinit_output_stream(env));
    if (cinit_verbose_level(env) > 0) cinit_log(env, "Starting the batch interaction.\n");
    if (MarvoBatchFun batch = MarvoCore_get_batch_fun()) batch(env);
    return true;
  }
  if (!cinit_opt_quiet_mode(env) && banner != nullptr) banner(cinit_output_stream(env));
  if (!cinit_opt_ignore_init_file(env)) {
    // A start-up file is a script as any other: a failing command under
    // on_failure_script_quits ends teld with its status.
    bool quit = false;
    Cmd_Misc_MarvorcSource(env, &quit);
    if (quit) {
      *status = -1;
      return true;
    }
  }

  int result = 0;
  const char* script = cinit_opt_script_file(env);
  if (script != nullptr) {
    if (!file_exists(script)) {
      std::fprintf(cinit_error_stream(env), "%s: No such file or directory. Exiting...\n", script);
      *status = -1;
      return true;
    }
    // A script there but not to be read (a directory, no permission) ends
    // the run the same way, before any command reads standard input.
    const int unreadable = script_unreadable(script);
    if (unreadable != 0) {
      std::fprintf(cinit_error_stream(env), "%s: %s. Exiting...\n", script, std::strerror(unreadable));
      *status = -1;
      return true;
    }
    // "--": a script whose name begins with "-" is not read as options.
    result = cinit_execute(env, {"source", "--", script});
  }
  while (result >= 0) {
    result = cinit_execute(env, {"source", "-ip", "-"});
    // Without the memory to read its next line the shell cannot go on: the
    // report has been given, and the process ends as at start-up.
    if (Cmd_shell_out_of_memory(env)) {
      *status = 1;
      return true;
    }
  }

  *status = 0;
  if (result == -4) return false;  // quit -x: no shutdown at all
  if (result == -3) *status = -1;  // a command failed with on_failure_script_quits
  return true;
}

void MarvoCore_quit(MarvoEnv_ptr env) { MarvoCore_quit_extended(env, false); }

void MarvoCore_quit_extended(MarvoEnv_ptr env, bool keep_tool_data) {
  int count = 0;
  MarvoPkgPair** pairs = kept_pairs(env, &count);
  for (int i = count - 1; i >= 0; --i) pairs[i]->quit(env);
  for (int i = 0; i < count; ++i) MMfree(pairs[i]);
  MMfree(pairs);
  // The pairs are gone: leave no dangling pointer behind under the keys.
  MarvoEnv_remove_value(env, ENV_CORE_INIT_FUNS);
  MarvoEnv_remove_value(env, ENV_CORE_INIT_FUNS_NUM);
  cinit_cmd_end(env);
  CInit_end(env);
  if (!keep_tool_data) MarvoCore_free_data();
  MarvoEnv_set_flag(env, ENV_FLAG_CORE_INIT, false);
}

void MarvoCore_reset(MarvoEnv_ptr env) {
  if (cinit_verbose_level(env) > 1) {
    cinit_log(env, "Shutting down the system...\n");
    cinit_log_indent(env, 1);
  }
  int count = 0;
  MarvoPkgPair** pairs = kept_pairs(env, &count);
  for (int i = count - 1; i >= 0; --i) pairs[i]->quit(env);
  CInit_reset_first(env);
  if (cinit_verbose_level(env) > 1) cinit_log(env, "Shutdown completed, rebooting the system...\n");
  CInit_reset_last(env);
  for (int i = 0; i < count; ++i) pairs[i]->init(env);
  if (cinit_verbose_level(env) > 1) {
    cinit_log(env, "The system is now up and ready\n");
    cinit_log_indent(env, -1);
  }
}
