#ifndef ZOLT_UTILS_LOGGER_H
#define ZOLT_UTILS_LOGGER_H

#include "smt/terms/utils/hashtable.h"

#include <cstring>
#include <ostream>

namespace zolt {

// Level of the message about to be written.
struct loglevel {
  explicit loglevel(int l) : level(l) {}
  int level;
};

// Ends a message (newline and flush).
struct EndLog {};
// Flushes the message without a newline.
struct FlushLog {};
// Restricts the current message to terminals.
struct TTYLog {};

inline constexpr EndLog endlog{};
inline constexpr FlushLog flushlog{};

// Levelled and sectioned diagnostic output:
//   log("section") << loglevel(2) << "text " << value << endlog;
class Logger {
 public:
  struct StrEq {
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
  };

  Logger();
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  int get_verbosity() const { return verbosity_; }
  void set_verbosity(int v) { verbosity_ = v; }
  std::ostream& get_stream() const { return *out_; }
  void set_stream(std::ostream& out) { out_ = &out; }

  // Starts a message in a section.
  Logger& operator()(const char* section);

  Logger& operator<<(const loglevel& l);
  Logger& operator<<(const TTYLog&);
  Logger& operator<<(const EndLog&);
  Logger& operator<<(const FlushLog&);

  template <class T>
  Logger& operator<<(const T& value) {
    if (active()) {
      clear_pending_spinner();
      *out_ << value;
    }
    return *this;
  }

  void enable_section(const char* name);
  void disable_section(const char* name);
  void enable_all_sections(bool yes) { all_sections_ = yes; }
  bool section_enabled(const char* name) const;

  void enable_interactive_progress(bool yes) { progress_ = yes; }
  bool interactive_progress_enabled() const { return progress_; }
  void show_interactive_progress();
  void clear_interactive_progress();

 private:
  bool active() const { return !suppressed_ && level_ >= 0 && level_ <= verbosity_; }
  void clear_pending_spinner();

  int verbosity_;
  int level_;
  std::ostream* out_;
  hsh::HashSet<const char*, hsh::hash<const char*>, StrEq> sections_;
  bool suppressed_;
  bool all_sections_;
  bool progress_;
  bool spinner_pending_;
  const char* spinner_;
  int spinner_pos_;
};

}  // namespace zolt

#endif
