// The recorder of a solver instance's calls: choosing it from the debug
// options, opening its stream, and what the process keeps so that traces
// never clobber each other nor lose the terms they name.

#include "smt/api/environment.h"

#include "kit/OutputFile.h"
#include "smt/api/capitracer.h"
#include "smt/smtlib/smtlib2apitracer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>

namespace zolt {

namespace {

// What every instance of the process shares about traces. An instance made
// from a copy of a traced configuration (the literal-consistency checker's,
// say) names the file of the first: opening it again would truncate that
// trace, so each file takes one trace for the process's life, and the
// standard output one trace at a time.
struct TraceRegistry {
  std::set<std::string> files;
  bool stdout_taken = false;
  // The number of attached tracers per term manager.
  std::map<const TermManager*, int> pinned;
};

TraceRegistry& registry() {
  static TraceRegistry r;
  return r;
}

// One spelling per file, whichever way the configuration names it.
std::string file_key(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(name, ec);
  if (ec) {
    return name;
  }
  const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
  return ec ? absolute.lexically_normal().string() : canonical.string();
}

// An output stream on a file opened by the shared writer (never through a
// link; an existing file replaced only when asked), closed with its life.
class NewFileStream : public std::ostream {
 public:
  // Null when the file cannot be opened.
  static std::unique_ptr<std::ostream> create(const std::string& name, teld::OutputMode mode) {
    const int fd = teld::open_output_file(name.c_str(), mode).fd;
    if (fd < 0) {
      return nullptr;
    }
    return std::unique_ptr<std::ostream>(new NewFileStream(fd));
  }
  ~NewFileStream() override {
    buf_.sync();
    ::close(buf_.fd);
  }

 private:
  struct Buf : std::streambuf {
    explicit Buf(int fd) : fd(fd) { setp(out, out + sizeof out); }
    int sync() override {
      const char* p = pbase();
      while (p < pptr()) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(pptr() - p));
        if (n < 0 && errno == EINTR) {
          continue;
        }
        if (n <= 0) {
          setp(out, out + sizeof out);
          return -1;
        }
        p += n;
      }
      setp(out, out + sizeof out);
      return 0;
    }
    int_type overflow(int_type c) override {
      if (sync() != 0) {
        return traits_type::eof();
      }
      if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
      }
      return traits_type::not_eof(c);
    }
    int fd;
    char out[8192];
  };
  explicit NewFileStream(int fd) : std::ostream(nullptr), buf_(fd) { rdbuf(&buf_); }
  Buf buf_;
};

std::unique_ptr<ApiTracer> make_plain_tracer(const Configuration* config, TermManager* mgr, std::ostream& out, int mode,
                                             bool dump_settings) {
  if (mode == 2) {
    return std::make_unique<CApiTracer>(config, mgr, out, dump_settings);
  }
  return std::make_unique<SmtLib2ApiTracer>(config, mgr, out, mode == 1, dump_settings);
}

}  // namespace

void Environment::open_tracer(bool allow_tracer) {
  if (allow_tracer) {
    open_tracer(make_plain_tracer);
  }
}

void Environment::open_tracer(TracerMaker make, bool create_new) {
  const int mode = config.debug.api_call_trace;
  if (mode == 0) {
    return;
  }
  std::ostream* stream = open_trace_stream(create_new);
  // Other values open the file and trace nothing.
  if (stream && mode >= 1 && mode <= 3) {
    attach_tracer(make(&config, term_manager, *stream, mode, config.debug.api_call_trace_dump_config));
  }
}

std::ostream* Environment::open_trace_stream(bool create_new) {
  const std::string& name = config.debug.api_call_trace_filename;
  TraceRegistry& r = registry();
  auto refuse = [&]() -> std::ostream* {
    logger("ENV") << loglevel(1) << "WARNING: can't open file `" << name
                  << "' for writing, tracing of API calls disabled" << endlog;
    return nullptr;
  };
  if (name.empty()) {
    if (r.stdout_taken) {
      return refuse();
    }
    r.stdout_taken = true;
    trace_on_stdout = true;
    return &std::cout;
  }
  const std::string key = file_key(name);
  if (r.files.count(key)) {
    return refuse();
  }
  // The trace is written as the calls come, so that a run that ends
  // abruptly leaves the calls up to its end: an earlier trace in its place
  // is replaced, and that is said.
  struct stat st;
  const bool replaces = !create_new && ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::unique_ptr<std::ostream> file =
      NewFileStream::create(name, create_new ? teld::OutputMode::kNew : teld::OutputMode::kReplace);
  if (!file || !file->good()) {
    return refuse();
  }
  if (replaces) {
    logger("ENV") << loglevel(0) << "WARNING: the API call trace replaces the existing file `" << name << "'" << endlog;
  }
  r.files.insert(key);
  trace_file = std::move(file);
  return trace_file.get();
}

void Environment::attach_tracer(std::unique_ptr<ApiTracer> t) {
  if (!tracer) {
    ++registry().pinned[term_manager];
  }
  tracer = std::move(t);
}

void Environment::close_tracer() {
  TraceRegistry& r = registry();
  if (tracer) {
    tracer.reset();
    auto it = r.pinned.find(term_manager);
    if (it != r.pinned.end() && --it->second == 0) {
      r.pinned.erase(it);
    }
  }
  trace_file.reset();
  if (trace_on_stdout) {
    std::cout.flush();
    r.stdout_taken = false;
    trace_on_stdout = false;
  }
}

bool Environment::terms_pinned_by_tracer() const { return registry().pinned.count(term_manager) != 0; }

}  // namespace zolt
