// What a reader of one of the tree's languages swaps in for the time of a
// read and gives back however the read ends, and how it opens its file: the model front end's line,
// which stamps unlined nodes and heads every report, and the option
// "input_file", which names the input in the reports.
#ifndef TELD_CHECKER_CORE_PARSER_READER_GUARDS_H
#define TELD_CHECKER_CORE_PARSER_READER_GUARDS_H

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "checker/core/opt/opt.h"
#include "checker/core/node/node.h"
#include "kit/InputFile.h"

class ParserSharedLineGuard {
 public:
  ParserSharedLineGuard() : saved_(marvo_yylineno) {}
  ~ParserSharedLineGuard() { marvo_yylineno = saved_; }
  ParserSharedLineGuard(const ParserSharedLineGuard&) = delete;
  ParserSharedLineGuard& operator=(const ParserSharedLineGuard&) = delete;

 private:
  int saved_;
};

// Sets "input_file" to value (unsets it for null) for the scope, then puts
// the old value back, or unsets it again when it was unset. Putting it back
// takes memory: where none is left (a command abandoned for lack of it) the
// name stays as the scope set it, rather than ending the process from a
// destructor.
class ParserInputFileGuard {
 public:
  ParserInputFileGuard(OptsHandler_ptr opts, const char* value) : opts_(opts) {
    if (const char* old = get_input_file(opts_)) saved_ = old;
    if (value != nullptr) {
      set_input_file(opts_, value);
    } else {
      reset_input_file(opts_);
    }
  }
  ~ParserInputFileGuard() {
    try {
      if (saved_) {
        set_input_file(opts_, saved_->c_str());
      } else {
        reset_input_file(opts_);
      }
    } catch (const std::bad_alloc&) {
    }
  }
  ParserInputFileGuard(const ParserInputFileGuard&) = delete;
  ParserInputFileGuard& operator=(const ParserInputFileGuard&) = delete;

 private:
  OptsHandler_ptr opts_;
  std::optional<std::string> saved_;
};

// The file a reader's scanner reads, or null when it cannot be opened or
// is no file to read (a directory opens but reads as nothing, and a
// scanner's first read of it would stop the process; a named pipe without
// a writer would hold the command for ever).
inline std::string& parser_open_failure_text() {
  static std::string text;
  return text;
}
inline std::FILE* Parser_open_for_reading(const char* name) {
  return teld::fopen_input_file(name, &parser_open_failure_text());
}

// Why the last Parser_open_for_reading gave null, as the reports show it.
inline const char* Parser_open_failure() { return parser_open_failure_text().c_str(); }

#endif
