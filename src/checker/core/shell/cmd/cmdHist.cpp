// History references, the history list and reading lines.
#include <readline/history.h>
#include <poll.h>
#include <readline/readline.h>
#include <signal.h>
#include <unistd.h>

#include <gmp.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

constexpr std::size_t kMaxSelectedWord = 127;
// Consecutive ends of input readline may report on a terminal before the
// reader gives up (the terminal is gone, not a user pressing ^D).
constexpr int kMaxTerminalEofs = 100;

bool is_word_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ';'; }

// Start offsets of the words of an event.
std::vector<std::size_t> word_starts(const std::string& event) {
  std::vector<std::size_t> starts;
  std::size_t i = 0;
  while (i < event.size()) {
    while (i < event.size() && is_word_separator(event[i])) ++i;
    if (i >= event.size()) break;
    starts.push_back(i);
    while (i < event.size() && !is_word_separator(event[i])) ++i;
  }
  return starts;
}

std::string word_at(const std::string& event, std::size_t start) {
  std::size_t end = start;
  while (end < event.size() && !is_word_separator(event[end])) ++end;
  return event.substr(start, end - start);
}

// The decimal digits at text[*i], which is moved past them; *value is
// their number, held at kNumberCap once it is larger (every event number
// and word index is far below it). False when no digit is there.
constexpr long long kNumberCap = 1000000000000LL;
bool read_number(const char* text, std::size_t* i, long long* value, std::string* digits = nullptr) {
  if (!std::isdigit(static_cast<unsigned char>(text[*i]))) return false;
  const std::size_t start = *i;
  long long v = 0;
  while (std::isdigit(static_cast<unsigned char>(text[*i]))) {
    if (v < kNumberCap) v = std::min(kNumberCap, v * 10 + (text[*i] - '0'));
    ++*i;
  }
  *value = v;
  if (digits != nullptr) digits->assign(text + start, *i - start);
  return true;
}

// The event number count + 1 - n for n given as decimal digits, exact
// however long the digits are, as the message shows it.
std::string event_before(long long count, const std::string& digits) {
  mpz_t n;
  mpz_init_set_str(n, digits.c_str(), 10);
  mpz_ui_sub(n, static_cast<unsigned long>(count + 1), n);
  char* text = mpz_get_str(nullptr, 10, n);
  std::string result(text);
  void (*release)(void*, size_t);
  mp_get_memory_functions(nullptr, nullptr, &release);
  release(text, std::strlen(text) + 1);
  mpz_clear(n);
  return result;
}

// Decimal digits without their leading zeros.
std::string as_number(const std::string& digits) {
  const std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

std::string event(array_t* history, long long number) {
  return array_fetch(char*, history, static_cast<int>(number - 1));
}

// Waits until fd can be read; false when an interrupt came first. SIGINT
// stays blocked except inside ppoll, which unblocks it and waits in one
// step: an interrupt that comes after the check of the flag still wakes the
// wait instead of being lost until the next input.
bool wait_for_input(int fd) {
  sigset_t sigint, saved, waiting;
  sigemptyset(&sigint);
  sigaddset(&sigint, SIGINT);
  sigprocmask(SIG_BLOCK, &sigint, &saved);
  waiting = saved;
  sigdelset(&waiting, SIGINT);
  bool ready = false;
  for (;;) {
    if (Cmd_interrupt_pending()) break;
    pollfd p{fd, POLLIN, 0};
    const int n = ppoll(&p, 1, nullptr, &waiting);
    if (n < 0 && errno == EINTR) continue;  // SIGINT (checked above) or another signal
    ready = true;                           // input, its end or an error: the read tells
    break;
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  return ready;
}

// Reads single characters for readline: an interrupt ends the line.
int interruptible_getc(FILE* stream) {
  for (;;) {
    if (!wait_for_input(fileno(stream))) return EOF;
    unsigned char c = 0;
    const ssize_t n = read(fileno(stream), &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return EOF;
  }
}

// Whether reading file would have to wait for the system: its buffer holds
// nothing. Without a way to look (not glibc) it is taken to hold something,
// and the read itself waits.
bool read_buffer_empty(FILE* file) {
#ifdef __GLIBC__
  return file->_IO_read_ptr >= file->_IO_read_end;
#else
  (void)file;
  return false;
#endif
}

std::string trim_blanks(const char* text) {
  std::string s = text;
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  std::size_t e = s.size();
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

}  // namespace

char cmd_history_char(MarvoEnv_ptr env) {
  OptsHandler_ptr opts = cmd_opts(env);
  if (opts != nullptr && OptsHandler_is_option_registered(opts, "history_char")) {
    char* value = OptsHandler_get_string_representation_option_value(opts, "history_char");
    if (value != nullptr && value[0] != '\0') {
      MarvoEnv_set_value(env, CMD_HIST_CHAR_KEY,
                         reinterpret_cast<void*>(static_cast<std::intptr_t>(static_cast<unsigned char>(value[0]))));
    }
    MMfree(value);
  }
  if (MarvoEnv_has_value(env, CMD_HIST_CHAR_KEY)) {
    return static_cast<char>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, CMD_HIST_CHAR_KEY)));
  }
  return '%';
}

bool CmdHistorySubstitution(MarvoEnv_ptr env, const char* line, std::string* result, int* changed) {
  *changed = 0;
  const char hc = cmd_history_char(env);
  array_t* history = cmd_history(env);
  const long long count = history != nullptr ? array_n(history) : 0;
  const std::string last = count > 0 ? event(history, count) : std::string();
  std::FILE* err = cmd_err(env);

  const char* text = line;
  while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text))) ++text;
  if (*text == '\0') {
    *result = text;
    return true;
  }

  if (*text == '^') {
    const char* second = std::strchr(text + 1, '^');
    if (second == nullptr) {
      std::fprintf(err, "Modifier failed\n");
      return false;
    }
    const std::string old_text(text + 1, second);
    std::string new_text(second + 1);
    while (!new_text.empty() && new_text.back() == '\n') new_text.pop_back();
    const std::size_t at = last.find(old_text);
    if (at == std::string::npos) {
      std::fprintf(err, "Modifier failed\n");
      return false;
    }
    if (last.size() - old_text.size() + new_text.size() > kCmdMaxLine) {
      std::fprintf(err, "History substitution gives a line longer than %zu characters\n", kCmdMaxLine);
      return false;
    }
    *result = last.substr(0, at) + new_text + last.substr(at + old_text.size());
    *changed = 1;
    return true;
  }

  std::string out;
  bool replaced = false;
  bool escaped = false;
  std::size_t i = 0;
  while (text[i] != '\0') {
    const char c = text[i];
    if (c == '\\' && text[i + 1] == hc) {
      out += hc;
      i += 2;
      escaped = true;
      continue;
    }
    if (c != hc) {
      out += c;
      ++i;
      continue;
    }
    const char next = text[i + 1];
    // A history character followed by a separator or the end of the line
    // ("100%", "50% done") is taken literally, never as "repeat the newest
    // line".
    if (next == '\0' || is_word_separator(next) || next == '\r') {
      out += c;
      ++i;
      continue;
    }
    if (count == 0) {
      std::fprintf(err, "Event %d not found\n", 0);
      return false;
    }
    const std::vector<std::size_t> starts = word_starts(last);
    if (next == hc) {
      out += last;
      i += 2;
    } else if (next == '$') {
      if (!starts.empty()) out += last.substr(starts.back());
      i += 2;
    } else if (next == '*') {
      if (starts.size() >= 2) out += last.substr(starts[1]);
      i += 2;
    } else if (next == ':') {
      i += 2;
      long long n = 0;
      read_number(text, &i, &n);
      if (n + 1 > static_cast<long long>(starts.size())) {
        std::fprintf(err, "Bad %c arg selector\n", hc);
        return false;
      }
      std::string word = word_at(last, starts[static_cast<std::size_t>(n)]);
      if (word.size() > kMaxSelectedWord) word.resize(kMaxSelectedWord);
      out += word;
    } else if (next == '-') {
      i += 2;
      long long n = 0;
      std::string digits;
      if (!read_number(text, &i, &n, &digits)) {
        std::fprintf(err, "Event %lld not found\n", count + 1);
        return false;
      }
      if (n == 0 || n > count) {
        std::fprintf(err, "Event %s not found\n", event_before(count, digits).c_str());
        return false;
      }
      out += event(history, count - n + 1);
    } else if (std::isdigit(static_cast<unsigned char>(next))) {
      i += 1;
      long long n = 0;
      std::string digits;
      read_number(text, &i, &n, &digits);
      if (n == 0 || n > count) {
        std::fprintf(err, "Event %s not found\n", as_number(digits).c_str());
        return false;
      }
      out += event(history, n);
    } else {
      i += 1;
      std::size_t end = i;
      while (text[end] != '\0' && !is_word_separator(text[end])) ++end;
      const std::string prefix(text + i, text + end);
      bool found = false;
      for (long long k = count; k >= 1; --k) {
        const std::string e = event(history, k);
        if (e.compare(0, prefix.size(), prefix) == 0) {
          out += e;
          found = true;
          break;
        }
      }
      if (!found) {
        std::fprintf(err, "Event not found: %s\n", prefix.c_str());
        return false;
      }
      i = end;
    }
    replaced = true;
    // References that repeat a line ("%% %%") double it each time it is
    // used: the result is kept to the size of a line that is read.
    if (out.size() > kCmdMaxLine) {
      std::fprintf(err, "History substitution gives a line longer than %zu characters\n", kCmdMaxLine);
      return false;
    }
  }
  *result = (replaced || escaped) ? out : std::string(text);
  *changed = replaced ? 1 : 0;
  return true;
}

void cmd_history_record(MarvoEnv_ptr env, const std::string& line) {
  std::string entry = line;
  while (!entry.empty() && (entry.back() == '\n' || entry.back() == '\r')) entry.pop_back();
  if (entry.empty()) return;
  array_insert_last(char*, cmd_history(env), util_strsav(entry.c_str()));
  if (marvo_historyFile != nullptr) {
    std::fprintf(marvo_historyFile, "%s\n", entry.c_str());
    std::fflush(marvo_historyFile);
  }
}

CmdReadResult CmdFgetsFilec(MarvoEnv_ptr env, std::string* line, std::FILE* file, const char* prompt) {
  line->clear();
  Cmd_poll_flush_request(env);
  if (file == stdin && isatty(STDIN_FILENO)) {
    cmd_set_completion_table(env);
    rl_catch_signals = 0;
    rl_getc_function = interruptible_getc;
    for (int eofs = 0;;) {
      char* input = readline(prompt != nullptr ? prompt : "");
      if (Cmd_interrupt_pending()) {
        std::free(input);
        return CMD_READ_INTERRUPTED;
      }
      if (input == nullptr) {
        // On a terminal the end of input only brings a new prompt.
        if (++eofs >= kMaxTerminalEofs || !isatty(STDIN_FILENO)) return CMD_READ_EOF;
        continue;
      }
      *line = trim_blanks(input);
      std::free(input);
      if (!line->empty()) add_history(line->c_str());
      return CMD_READ_LINE;
    }
  }

  if (prompt != nullptr) {
    if (auto s = MarvoEnv_get_stream_mgr(env)) {
      StreamMgr_flush_streams(s);
    }
    const char hc = MarvoEnv_has_value(env, CMD_HIST_CHAR_KEY)
                        ? static_cast<char>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, CMD_HIST_CHAR_KEY)))
                        : '%';
    std::string shown;
    for (const char* p = prompt; *p != '\0'; ++p) {
      if (*p == hc) {
        array_t* history = cmd_history(env);
        shown += std::to_string((history != nullptr ? array_n(history) : 0) + 1);
      } else {
        shown += *p;
      }
    }
    for (std::size_t done = 0; done < shown.size();) {
      const ssize_t n = write(STDOUT_FILENO, shown.data() + done, shown.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    std::fflush(cmd_out(env));
  }

  // Whole lines: an overlong line is never cut into several commands.
  for (;;) {
    if (line->size() >= kCmdMaxLine) {
      if (file == stdin) {
        for (int c; (c = std::fgetc(file)) != EOF && c != '\n';) {
        }
      }
      return CMD_READ_TOO_LONG;
    }
    // A pipe or a terminal may keep the read waiting: wait where an
    // interrupt cannot slip by.
    if (read_buffer_empty(file) && !wait_for_input(fileno(file))) return CMD_READ_INTERRUPTED;
    const int c = std::fgetc(file);
    if (c == EOF) {
      if (Cmd_interrupt_pending()) return CMD_READ_INTERRUPTED;
      if (std::ferror(file) && errno == EINTR && line->empty()) {
        std::clearerr(file);
        continue;
      }
      return line->empty() ? CMD_READ_EOF : CMD_READ_LINE;
    }
    *line += static_cast<char>(c);
    if (c == '\n') return CMD_READ_LINE;
  }
}
