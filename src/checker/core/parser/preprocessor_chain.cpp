// The preprocessor chain of the readers: child processes started without a
// shell, temporary files made by mkstemp and removed on every path.
#include "checker/core/parser/preprocessor_chain.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"

namespace {

std::vector<std::string> split_blanks(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += *p;
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string command_text(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& w : argv) {
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

// A preprocessor running as a child process with its output on out_fd;
// close_fd (when not -1) is closed in the child. Returns the child's id, or
// -1 when the program could not be started.
pid_t spawn(const std::vector<std::string>& argv, int out_fd, int close_fd) {
  std::vector<char*> args;
  for (const std::string& w : argv) args.push_back(const_cast<char*>(w.c_str()));
  args.push_back(nullptr);
  // A close-on-exec pipe tells whether the program could be started.
  int status_pipe[2];
  if (pipe2(status_pipe, O_CLOEXEC) != 0) return -1;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(status_pipe[0]);
    close(status_pipe[1]);
    return -1;
  }
  if (pid == 0) {
    close(status_pipe[0]);
    if (close_fd >= 0) close(close_fd);
    if (dup2(out_fd, STDOUT_FILENO) < 0) _exit(127);
    execvp(args[0], args.data());
    int err = errno;
    ssize_t ignored = write(status_pipe[1], &err, sizeof err);
    (void)ignored;
    _exit(127);
  }
  close(status_pipe[1]);
  int err = 0;
  ssize_t n;
  do {
    n = read(status_pipe[0], &err, sizeof err);
  } while (n < 0 && errno == EINTR);
  close(status_pipe[0]);
  if (n > 0) {
    int ignored;
    while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return pid;
}

void reap(pid_t pid) {
  if (pid <= 0) return;
  int status;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

bool readable(const char* name) {
  std::FILE* f = std::fopen(name, "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace

ParserPreprocessorChain::ParserPreprocessorChain(MarvoEnv_ptr env, const char* filename, const Reader& reader)
    : env_(env), reader_(reader) {
  if (filename != nullptr) filename_ = filename;
}

ParserPreprocessorChain::~ParserPreprocessorChain() {
  if (pipe_ != nullptr) std::fclose(pipe_);
  reap(child_);
  // last_input_ removes the last temporary file.
}

void ParserPreprocessorChain::log(int above, const char* fmt, const char* arg) const {
  auto* opts = MarvoEnv_get_opts_handler(env_);
  if (opts == nullptr || !opt_verbose_level_gt(opts, above)) return;
  auto* logger = MarvoEnv_get_as<Logger_ptr>(env_, reader_.logger_key);
  if (logger == nullptr) logger = MarvoEnv_get_logger(env_);
  if (logger != nullptr) Logger_log(logger, fmt, arg);
}

std::FILE* ParserPreprocessorChain::start(const char* pp_list) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env_);
  std::vector<std::string> names = split_blanks(pp_list);
  for (const std::string& name : names) {
    if (get_preprocessor_call(env_, name.c_str()) == nullptr) {
      ErrorMgr_error_unknown_preprocessor(errmgr, name.c_str());
    }
  }
  // The temporary files live beside the input file.
  std::string dir;
  if (filename_) {
    std::string::size_type slash = filename_->rfind('/');
    if (slash != std::string::npos) dir = filename_->substr(0, slash + 1);
  }
  std::unique_ptr<UtilsTempFile> current;  // input of the next stage
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char* input = current ? current->name() : (filename_ ? filename_->c_str() : nullptr);
    if (input != nullptr && !readable(input)) ErrorMgr_rpterr(errmgr, reader_.unreadable_format, input);
    log(1, "Calling %s preprocessor\n", names[i].c_str());
    std::vector<std::string> argv = get_preprocessor_argv(env_, names[i].c_str());
    if (argv.empty()) ErrorMgr_error_unknown_preprocessor(errmgr, names[i].c_str());
    argv.push_back(input != nullptr ? input : "-");
    const std::string text = command_text(argv);
    if (reader_.line != nullptr) *reader_.line = 1;
    log(2, "\nInvoking the command: '%s'...\n", text.c_str());
    if (i + 1 < names.size()) {
      auto next = std::make_unique<UtilsTempFile>(dir.empty() ? nullptr : dir.c_str(), "MarvoXXXXXX");
      if (!next->ok()) {
        ErrorMgr_rpterr(errmgr, "Unable to generate unique temporary file. (Previously generated temporary file: %s)\n",
                        input != nullptr ? input : "(null)");
      }
      pid_t pid = spawn(argv, fileno(next->file()), -1);
      if (pid < 0) ErrorMgr_rpterr(errmgr, "error executing command \"%s\"", text.c_str());
      reap(pid);
      current = std::move(next);  // the previous temporary file is removed here
    } else {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) ErrorMgr_rpterr(errmgr, "error executing command \"%s\"", text.c_str());
      pid_t pid = spawn(argv, fds[1], fds[0]);
      close(fds[1]);
      if (pid < 0) {
        close(fds[0]);
        ErrorMgr_rpterr(errmgr, "error executing command \"%s\"", text.c_str());
      }
      child_ = pid;
      pipe_ = fdopen(fds[0], "r");
      if (pipe_ == nullptr) {
        close(fds[0]);
        ErrorMgr_rpterr(errmgr, "error executing command \"%s\"", text.c_str());
      }
    }
  }
  // The last stage's input (a temporary file) must stay until it has read
  // it; it is removed with this chain.
  last_input_ = std::move(current);
  return pipe_;
}
