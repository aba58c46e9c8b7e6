// Readers of QCT text: each sets the scanner's state, points it at the
// input (a file, standard input, a preprocessor chain's output or a
// string), runs the grammar and releases the input on every path.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bdd/util.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/preprocessor_chain.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/parser/parser_stack.h"
#include "tool/core/parser/teld_parser_int.h"

node_ptr teld_parsed = nullptr;
MarvoEnv_ptr __teld_parser_env__ = nullptr;

namespace {

constexpr int kBufferSize = 16384;
// The most text of a specification that is kept: an endless input (a
// device, a runaway generator) is refused at this size instead of filling
// the memory.
constexpr std::size_t kMaxKeptMegabytes = 64;
constexpr std::size_t kMaxKeptBytes = kMaxKeptMegabytes << 20;
constexpr const char* kToolLogger = "eteldlogger";

// The error reporters of the grammar move the model front end's line, which
// stamps nodes and heads every report: a read gives it back as it found it.
using SharedLineGuard = ParserSharedLineGuard;

// Sets the option "input_file" for the scope (unsets it for null: standard
// input) and puts the old value back; reports name the file being read.
using InputFileGuard = ParserInputFileGuard;

// The scanner reading a stream through a buffer of its own; at the end of
// the scope the buffer is released and the stream closed when owned.
class StreamInput {
 public:
  StreamInput(std::FILE* in, bool owned) : in_(in), owned_(owned) {
    teld_yyin = in;
    buffer_ = teld_yy_create_buffer(in, kBufferSize);
    teld_yy_switch_to_buffer(buffer_);
  }
  ~StreamInput() {
    teld_yy_delete_buffer(buffer_);
    if (teld_yyin == in_) teld_yyin = nullptr;
    if (owned_) std::fclose(in_);
  }
  StreamInput(const StreamInput&) = delete;
  StreamInput& operator=(const StreamInput&) = delete;

 private:
  std::FILE* in_;
  bool owned_;
  yy_buffer_state* buffer_ = nullptr;
};

// The scanner reading a copy of a text, every byte of it: a NUL in a
// comment is the file's, and the text does not end there.
class StringInput {
 public:
  explicit StringInput(std::string_view text)
      : buffer_(teld_yy_scan_bytes(text.data(), static_cast<int>(text.size()))) {
    teld_scanning_string = true;
  }
  ~StringInput() {
    teld_yy_delete_buffer(buffer_);
    teld_scanning_string = false;
  }
  StringInput(const StringInput&) = delete;
  StringInput& operator=(const StringInput&) = delete;

 private:
  yy_buffer_state* buffer_;
};

void begin_parse(MarvoEnv_ptr env, int start_token) {
  __teld_parser_env__ = env;
  teld_parsed = Nil;
  teld_yylineno = 1;
  teld_start_token = start_token;
}

// Reads the rest of in into text and gives a stream over that copy (the
// caller closes it); null when the copy cannot be opened as a stream, and
// *too_large set (nothing opened) when in holds more than kMaxKeptBytes.
std::FILE* kept_copy(std::FILE* in, std::string* text, bool* too_large) {
  text->clear();
  *too_large = false;
  std::vector<char> chunk(1 << 16);
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) {
    if (got > kMaxKeptBytes - text->size()) {
      text->clear();
      text->shrink_to_fit();
      *too_large = true;
      return nullptr;
    }
    text->append(chunk.data(), got);
  }
  // fmemopen refuses an empty buffer: a lone newline reads the same.
  if (text->empty()) return fmemopen(const_cast<char*>("\n"), 1, "r");
  return fmemopen(text->data(), text->size(), "r");
}

// The report's header names the file, without a line.
[[noreturn]] void refuse_too_large(ErrorMgr_ptr errmgr) {
  marvo_yylineno = 0;
  ErrorMgr_rpterr(errmgr, "a specification may take at most %zu MB", kMaxKeptMegabytes);
}

int read_from_file(MarvoEnv_ptr env, const char* file, int start_token, std::string* keep = nullptr) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  bool ok = true;
  int result = 0;
  {
    SharedLineGuard line_guard;
    std::optional<std::string> name;
    if (file != nullptr) {
      char* expanded = Utils_util_tilde_expand(file);
      name = expanded;
      MMfree(expanded);
    }
    const char* c_name = name ? name->c_str() : nullptr;
    InputFileGuard input_file(MarvoEnv_get_opts_handler(env), file);
    // Reports before the first token name the file alone.
    marvo_yylineno = 0;
    const char* pp_list = get_pp_list(MarvoEnv_get_opts_handler(env));
    std::unique_ptr<ParserPreprocessorChain> chain;
    std::unique_ptr<StreamInput> input;
    if (pp_list != nullptr && pp_list[0] != '\0') {
      chain = std::make_unique<ParserPreprocessorChain>(
          env, c_name, ParserPreprocessorChain::Reader{"cannot open %s for input", kToolLogger, &teld_yylineno});
      std::FILE* out = chain->start(pp_list);
      if (keep != nullptr) {
        bool too_large = false;
        std::FILE* copy = kept_copy(out, keep, &too_large);
        if (too_large) refuse_too_large(errmgr);
        if (copy == nullptr) ErrorMgr_rpterr(errmgr, "cannot read %s", c_name != nullptr ? c_name : "stdin");
        input = std::make_unique<StreamInput>(copy, true);
      } else {
        input = std::make_unique<StreamInput>(out, false);
      }
    } else {
      std::FILE* in = stdin;
      if (c_name != nullptr) {
        in = Parser_open_for_reading(c_name);
        if (in == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s: %s", c_name, Parser_open_failure());
      }
      if (keep != nullptr) {
        bool too_large = false;
        std::FILE* copy = kept_copy(in, keep, &too_large);
        if (in != stdin) std::fclose(in);
        if (too_large) refuse_too_large(errmgr);
        if (copy == nullptr) ErrorMgr_rpterr(errmgr, "cannot read %s", c_name != nullptr ? c_name : "stdin");
        in = copy;
      }
      input = std::make_unique<StreamInput>(in, in != stdin);
    }
    begin_parse(env, start_token);
    teld_yyrestart(teld_yyin);
    ok = ErrorMgr_protect(errmgr, [&] {
      ParserStackScope stack;
      result = teld_yyparse();
    });
    if (ok && result == 0) teld_yylineno = 0;
    if (!ok) {
      // The input and the chain go first; the report names the file and
      // line the error was met at (the guards put the others back as it
      // unwinds), not standard input.
      input.reset();
      chain.reset();
      ErrorMgr_rpterr(errmgr, "Parser error");
    }
  }
  return result != 0 ? 1 : 0;
}

int read_from_string(MarvoEnv_ptr env, std::string_view text, int start_token) {
  InputFileGuard input_file(MarvoEnv_get_opts_handler(env), "<command-line>");
  SharedLineGuard line_guard;
  begin_parse(env, start_token);
  StringInput input(text);
  ParserStackScope stack;
  return teld_yyparse() != 0 ? 1 : 0;
}

}  // namespace

int TeldParser_ReadQCTFromFile(MarvoEnv_ptr env, const char* file, int formula_only) {
  return read_from_file(env, file, formula_only ? TELD_START_FORMULA : 0);
}

int TeldParser_ReadQCTFromFileKeepingText(MarvoEnv_ptr env, const char* file, std::string* text) {
  return read_from_file(env, file, 0, text);
}

int TeldParser_ReadParamAssignmentFromFile(MarvoEnv_ptr env, const char* file) {
  return read_from_file(env, file, TELD_START_PARAMS);
}

int TeldParser_ReadQCTFromString(MarvoEnv_ptr env, const char* text, int formula_only) {
  return read_from_string(env, text, formula_only ? TELD_START_FORMULA : 0);
}

int TeldParser_ReadQCTFromText(MarvoEnv_ptr env, const std::string& text) { return read_from_string(env, text, 0); }

int TeldParser_ReadPropIdsFromString(MarvoEnv_ptr env, const char* text) {
  return read_from_string(env, text, TELD_START_PROP_IDS);
}

int TeldParser_ReadParamAssignmentsFromString(MarvoEnv_ptr env, const char* text) {
  return read_from_string(env, text, TELD_START_PARAMS);
}
