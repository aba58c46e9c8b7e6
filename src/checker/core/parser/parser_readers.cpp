// Readers of model-language and PSL text: they set the process-wide parser
// state, point the scanner at the input (a file, a preprocessor's output
// or a string), run the grammar and hand back the tree.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/parser/reader_guards.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_int.h"
#include "checker/core/parser/parser_stack.h"
#include "checker/core/parser/preprocessor_chain.h"
#include "checker/core/parser/psl_handover.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

// Feeds model-language and PSL text to the generated scanners and returns the trees their grammars
// build. A reader sets the globals below, discards old scanner buffers, attaches a stream or a
// string, runs the grammar and copies the result out, while scope guards release buffers and
// streams. The two scanners can share one stream within a model, so text that one has read but not
// scanned is passed on through the pending input. Syntax errors collect in a list kept in the
// environment, which start_parse empties before a model-language parse.
MarvoEnv_ptr __marvo_parser_env__ = nullptr;
node_ptr parsed_tree = nullptr;
int parse_mode_flag = 0;
bool parser_scanning_string = false;

// Results and environment of the PSL grammar. The PSL readers reset the tree and the name to Nil
// themselves, since they do not go through start_parse.
node_ptr psl_parsed_tree = nullptr;
node_ptr psl_property_name = nullptr;
MarvoEnv_ptr __psl_parser_env__ = nullptr;

namespace {

constexpr int kBufferSize = 16384;

// The scanner buffer made by the last Parser_OpenInput.
yy_buffer_state* marvo_yy_current_buffer = nullptr;

// Logs only when the verbosity is greater than above. fmt must consume exactly one string
// argument, which is why fixed text is passed with "%s".
void log_at(MarvoEnv_ptr env, int above, const char* fmt, const char* arg) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  auto* logger = MarvoEnv_get_logger(env);
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, above)) return;
  Logger_log(logger, fmt, arg);
}

// Clears what an earlier parse left behind: its tree, so that a failed parse does not hand back an
// old one, its recorded errors, and any text still pending. Both environments are set because PSL
// text may occur inside a model.
void start_parse(MarvoEnv_ptr env, int mode) {
  __marvo_parser_env__ = env;
  __psl_parser_env__ = env;
  parsed_tree = Nil;
  parser_free_parsed_syntax_errors(env);
  parse_mode_flag = mode;
  Parser_clear_pending_input();
}

// Closes the input opened by Parser_OpenInput at the end of the scope.
struct InputCloser {
  ~InputCloser() { Parser_CloseInput(); }
};

// The model scanner reading the output of a preprocessor chain; at the end
// of the scope the scanners let go of the stream (which the chain closes)
// and the buffer is released.
class ChainInput {
 public:
  // Old scanner buffers go first, because marvo_yylex_destroy also resets the scanner's globals,
  // marvo_yyin among them. The PSL scanner gets the same stream so that it can take over in the
  // middle of the model.
  explicit ChainInput(std::FILE* in) : in_(in) {
    parser_scanning_string = false;
    marvo_yylex_destroy();
    marvo_yyin = in;
    psl_yyin = in;
    buffer_ = marvo_yy_create_buffer(in, kBufferSize);
    marvo_yy_switch_to_buffer(buffer_);
    marvo_yyrestart(marvo_yyin);
  }
  ~ChainInput() {
    // Each pointer is cleared only if it still refers to this stream, so one that was redirected
    // meanwhile is left alone.
    if (marvo_yyin == in_) marvo_yyin = nullptr;
    if (psl_yyin == in_) psl_yyin = nullptr;
    marvo_yy_delete_buffer(buffer_);
  }
  // A copy would delete the same scanner buffer twice.
  ChainInput(const ChainInput&) = delete;
  ChainInput& operator=(const ChainInput&) = delete;

 private:
  std::FILE* in_;
  yy_buffer_state* buffer_ = nullptr;
};

// Builds "head arg1 arg2 ... tail" followed by two NUL bytes.
std::vector<char> command_buffer(int argc, const char** argv, const char* head, const char* tail) {
  std::string text = head != nullptr ? head : "";
  // Starts at 1: argv[0] is the place of the command's name and is not part of the text.
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    text += argv[i];
    text += ' ';
  }
  if (tail != nullptr) text += tail;
  std::vector<char> buf(text.begin(), text.end());
  // flex scans such a buffer in place and demands two NUL bytes at its end. With head "SIMPWFF ",
  // one argument x and tail ";\n" the text is "SIMPWFF x ;\n" and then the two NULs.
  buf.push_back('\0');
  buf.push_back('\0');
  return buf;
}

int read_from_file(MarvoEnv_ptr env, const char* filename, int mode) {
  ParserInputFileGuard input_file(MarvoEnv_get_opts_handler(env), filename != nullptr ? filename : "<stdin>");
  start_parse(env, mode);
  Parser_OpenInput(env, filename);
  // Created once the input is open. The parser stack scope below is declared later and so ends
  // before the input is closed.
  InputCloser closer;
  ParserStackScope stack;
  return marvo_yyparse();
}

}  // namespace

// ---- Input -------------------------------------------------------------------

void Parser_OpenInput(MarvoEnv_ptr env, const char* filename) {
  parser_scanning_string = false;
  std::FILE* in = stdin;
  // Buffers the scanner made for itself (a restart after a string) go.
  marvo_yylex_destroy();
  if (filename != nullptr) {
    in = Parser_open_for_reading(filename);
    if (in == nullptr) {
      // No line of this file was read: the report names none (nor one of
      // the file read before).
      marvo_yylineno = 0;
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "cannot open input file %s: %s", filename, Parser_open_failure());
    }
    marvo_yylineno = 1;
  } else {
    marvo_yylineno = 0;
  }
  // Set after marvo_yylex_destroy, which resets marvo_yyin. Both scanners share the stream, as a
  // model may switch to PSL and back.
  marvo_yyin = in;
  psl_yyin = in;
  marvo_yy_current_buffer = marvo_yy_create_buffer(in, kBufferSize);
  marvo_yy_switch_to_buffer(marvo_yy_current_buffer);
  marvo_yyrestart(marvo_yyin);
}

void Parser_CloseInput() {
  // The scanner buffer is released before its stream is closed. With nothing open the function
  // does nothing harmful, and stdin is never closed.
  if (marvo_yy_current_buffer != nullptr) marvo_yy_delete_buffer(marvo_yy_current_buffer);
  marvo_yy_current_buffer = nullptr;
  if (marvo_yyin != nullptr && marvo_yyin != stdin) std::fclose(marvo_yyin);
  // Has to come before marvo_yyin is cleared, because the comparison is what shows that both
  // scanners used the same stream.
  if (psl_yyin == marvo_yyin) psl_yyin = nullptr;
  marvo_yyin = nullptr;
}

void Parser_switch_to_psl() { psl_yyrestart(psl_yyin); }

namespace {
// Text that a scanner gave back. pending_next is the index of the first character not yet read
// again and never exceeds the size.
std::string pending_input;
std::size_t pending_next = 0;
}  // namespace

void Parser_set_pending_input(const char* text, std::size_t length) {
  // The new text goes in front of what is still unread: with "abc" pending and one character
  // consumed, giving back "XY" leaves "XYbc". The copy is made before pending_input changes.
  std::string rest(text, length);
  rest.append(pending_input, pending_next, std::string::npos);
  pending_input = std::move(rest);
  pending_next = 0;
}

void Parser_clear_pending_input() {
  pending_input.clear();
  pending_next = 0;
}

int Parser_pending_getc(std::FILE* stream) {
  if (pending_next < pending_input.size()) {
    // The cast keeps a byte 0xFF at 255; as a signed char it would become -1 and look like EOF.
    return static_cast<unsigned char>(pending_input[pending_next++]);
  }
  if (!pending_input.empty()) Parser_clear_pending_input();
  return stream == nullptr ? EOF : std::getc(stream);
}

// Fills a scanner's buffer one word at a time, so that little text beyond the current token is
// held when the other scanner takes over. From "ab cd" the first call returns 3 characters, "ab "
// with its blank. No NUL is added, and 0 means the end of input.
std::size_t Parser_read_word(std::FILE* stream, char* buf, std::size_t max_size) {
  std::size_t n = 0;
  while (n < max_size) {
    int c = Parser_pending_getc(stream);
    if (c == EOF) {
      // getc returns EOF for a read error as well as for the end of the file; an error ends the
      // process.
      if (stream != nullptr && std::ferror(stream)) {
        std::fprintf(stderr, "%s\n", "input in flex scanner failed");
        std::exit(2);
      }
      break;
    }
    buf[n++] = static_cast<char>(c);
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') break;
  }
  return n;
}

std::string Parser_unread_text(char hold, const char* next, const char* end) {
  // The scanner keeps the character after its last token in hold and a NUL
  // in its place: that character is the first one it has not scanned.
  if (next >= end) return {};
  // With hold 'x' and next pointing at the NUL in front of "yz", the result is "xyz": the held
  // character replaces the NUL, and copying resumes one position later.
  std::string rest(1, hold);
  rest.append(next + 1, end);
  return rest;
}

void Parser_switch_to_duz() {
  // Only a model read from a stream has a scanner to give the input back to.
  if (marvo_yyin == nullptr || parser_scanning_string) return;
  // Fetched before the model scanner restarts, so that what the PSL scanner had read ahead becomes
  // pending and is read before the rest of the stream.
  const std::string rest = psl_scanner_unread();
  if (!rest.empty()) Parser_set_pending_input(rest.data(), rest.size());
  marvo_yyrestart(marvo_yyin);
}

node_ptr Parser_get_parsed_tree() { return parsed_tree; }
void Parser_set_parsed_tree(node_ptr tree) { parsed_tree = tree; }

// ---- Readers ---------------------------------------------------------------------

int Parser_ReadDUZFromFile(MarvoEnv_ptr env, const char* filename) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  const char* pp_list = get_pp_list(MarvoEnv_get_opts_handler(env));
  int result = 0;
  bool ok;
  // With preprocessors configured the scanner reads the output of their chain, otherwise the file
  // itself. Both branches parse in mode 0, a whole model.
  if (pp_list != nullptr && pp_list[0] != '\0') {
    ParserPreprocessorChain chain(env, filename, {"cannot open input file %s", ENV_LOGGER, &marvo_yylineno});
    // Declared after chain and therefore destroyed before it: the scanners let go of the stream
    // while it is still open.
    ChainInput input(chain.start(pp_list));
    start_parse(env, 0);
    // An error raised during the parse is caught here and turned into ok == false, so this scope's
    // input is released before the error is raised again below.
    ok = ErrorMgr_protect(errmgr, [&] {
      ParserStackScope stack;
      result = marvo_yyparse();
    });
  } else {
    Parser_OpenInput(env, filename);
    InputCloser closer;
    start_parse(env, 0);
    ok = ErrorMgr_protect(errmgr, [&] {
      ParserStackScope stack;
      result = marvo_yyparse();
    });
  }
  if (!ok) ErrorMgr_rpterr(errmgr, "Parser error");
  if (result != 0) return 1;
  // Only a successful read resets the line; after a syntax error it stays where the parse stopped.
  marvo_yylineno = 0;
  return 0;
}

int Parser_read_model(MarvoEnv_ptr env, const char* filename) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Stored as the option, which the read below and the error reports take the file name from. A
  // null filename keeps the option as it is.
  if (filename != nullptr) set_input_file(opts, filename);
  log_at(env, 0, "Parsing file \"%s\" ..... ", get_input_file(opts) != nullptr ? get_input_file(opts) : "stdin");
  if (Parser_ReadDUZFromFile(env, get_input_file(opts)) != 0) ErrorMgr_marvo_exit(errmgr, 1);
  node_ptr errors = Parser_get_syntax_errors_list(env);
  // A parse can succeed and still have recorded errors. A lax parser did not print them when they
  // were found, so this is where they are shown.
  if (errors != Nil) {
    StreamMgr_print_error(streams, "\n");
    // The errors are written directly to the underlying stream, so what went through the manager
    // is flushed first to keep the order.
    StreamMgr_flush_streams(streams);
    for (node_ptr e = errors; e != Nil; e = cdr(e)) {
      Parser_print_syntax_error(car(e), StreamMgr_get_error_stream(streams));
    }
  }
  log_at(env, 0, "%s", "done.\n");
  StreamMgr_flush_streams(streams);
  if (cmps != nullptr) cmp_struct_set_read_model(cmps);
  return 0;
}

int Parser_ReadCmdFromString(MarvoEnv_ptr env, int argc, const char** argv, const char* head, const char* tail,
                             node_ptr* tree) {
  // Must outlive the scanner buffer, which scans these bytes in place. The guard below is declared
  // later and so is destroyed first.
  std::vector<char> buf = command_buffer(argc, argv, head, tail);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opts != nullptr && opt_verbose_level_gt(opts, 3)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "%s\n", buf.data());
  }
  ParserInputFileGuard input_file(MarvoEnv_get_opts_handler(env), "<command-line>");
  // A command's reports count its text's own lines from 1; afterwards the
  // count is where it was before, so that a command text leaves no trace
  // in the lines of what follows (counted on by the text's lines, every
  // guard or trigger read in turn moved the lines of the nodes made after
  // it one further).
  const int line_before = marvo_yylineno;
  marvo_yylineno = 1;
  struct LineAfter {
    int before;
    ~LineAfter() { marvo_yylineno = before; }
  } line_after{line_before};
  start_parse(env, 1);
  marvo_yylex_destroy();
  // Deletes the scanner's record of the buffer, not the bytes, which remain buf's. The flag is
  // cleared as well, so the next parse does not take its input for a string.
  struct BufferGuard {
    yy_buffer_state* b;
    ~BufferGuard() {
      if (b != nullptr) marvo_yy_delete_buffer(b);
      parser_scanning_string = false;
    }
  } guard{marvo_yy_scan_buffer(buf.data(), buf.size())};
  parser_scanning_string = true;
  ParserStackScope stack;
  int result = marvo_yyparse();
  // Assigned after a failure too; start_parse has set parsed_tree to Nil, so no earlier tree can
  // appear here.
  if (tree != nullptr) *tree = parsed_tree;
  return result != 0 ? 1 : 0;
}

int Parser_ReadSimpExprFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree) {
  // The null fills position 0, which command_buffer skips. The head word selects what the command
  // grammar reads, so a & b is parsed as "SIMPWFF a & b ;".
  const char* argv[2] = {nullptr, text};
  return Parser_ReadCmdFromString(env, 2, argv, "SIMPWFF ", ";\n", tree);
}

int Parser_ReadNextExprFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree) {
  const char* argv[2] = {nullptr, text};
  return Parser_ReadCmdFromString(env, 2, argv, "NEXTWFF ", ";\n", tree);
}

int Parser_ReadTypeFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree) {
  const char* argv[2] = {nullptr, text};
  return Parser_ReadCmdFromString(env, 2, argv, "ITYPE ", ";\n", tree);
}

int Parser_ReadIdentifierExprFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree) {
  const char* argv[2] = {nullptr, text};
  return Parser_ReadCmdFromString(env, 2, argv, "COMPID ", ";\n", tree);
}

int Parser_ReadCmdFromFile(MarvoEnv_ptr env, const char* filename, node_ptr* tree) {
  // Unlike the string readers, no head word or closing semicolon is added: the file is parsed as a
  // command as it stands.
  int result = read_from_file(env, filename, 1);
  if (tree != nullptr) *tree = parsed_tree;
  return result;
}

int Parser_ReadNextExprFromFile(MarvoEnv_ptr env, const char* filename, node_ptr* tree) {
  return Parser_ReadCmdFromFile(env, filename, tree);
}

// Mode 2 makes the grammar accept a bare expression. The caller fetches the tree with
// Parser_get_parsed_tree.
int Parser_ReadLtlExprFromFile(MarvoEnv_ptr env, const char* filename) { return read_from_file(env, filename, 2); }

int Parser_read_psl_from_string(MarvoEnv_ptr env, int argc, const char** argv, node_ptr* tree) {
  __marvo_parser_env__ = env;
  __psl_parser_env__ = env;
  std::string text;
  // Starts at 0, unlike command_buffer: here every argument is property text. The arguments "a"
  // and "b" give "a b ;".
  for (int i = 0; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    text += argv[i];
    text += ' ';
  }
  text += ';';
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  buf.push_back('\0');
  psl_parsed_tree = Nil;
  psl_property_name = Nil;
  Parser_clear_pending_input();
  psl_yylex_destroy();
  struct BufferGuard {
    yy_buffer_state* b;
    ~BufferGuard() {
      if (b != nullptr) psl_yy_delete_buffer(b);
    }
  } guard{psl_yy_scan_buffer(buf.data(), buf.size())};
  int result = psl_yyparse();
  // Assigned whatever the result; Parser_read_psl_from_file sets *tree only on success.
  if (tree != nullptr) *tree = psl_parsed_tree;
  return result != 0 ? 1 : 0;
}

int Parser_read_psl_from_file(MarvoEnv_ptr env, const char* filename, node_ptr* tree) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  __marvo_parser_env__ = env;
  __psl_parser_env__ = env;
  psl_parsed_tree = Nil;
  psl_property_name = Nil;
  Parser_clear_pending_input();
  std::FILE* in = Parser_open_for_reading(filename);
  if (in == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s: %s", filename, Parser_open_failure());
  psl_yylex_destroy();
  // Takes charge of the file at once and of the buffer when it exists, hence the null default. The
  // buffer is deleted before the file is closed.
  struct FileGuard {
    std::FILE* f;
    yy_buffer_state* b = nullptr;
    ~FileGuard() {
      if (b != nullptr) psl_yy_delete_buffer(b);
      if (psl_yyin == f) psl_yyin = nullptr;
      std::fclose(f);
    }
  } guard{in};
  psl_yyin = in;
  marvo_yylineno = 1;
  psl_yylineno = 1;
  ParserInputFileGuard input_file(MarvoEnv_get_opts_handler(env), filename);
  guard.b = psl_yy_create_buffer(in, kBufferSize);
  psl_yy_switch_to_buffer(guard.b);
  psl_yyrestart(psl_yyin);
  // Starts as a failure, so the value is right even if the protected block is left before the
  // grammar returns.
  int result = 1;
  bool ok = ErrorMgr_protect(errmgr, [&] {
    result = psl_yyparse();
    if (result != 0) return;
    // What the scanner read past the property is looked at first; white
    // space after the property is no left-over text.
    const std::string unread = psl_scanner_unread();
    // Giving the scanner's surplus back lets the loop below read it and the rest of the file
    // through the same function, in order.
    if (!unread.empty()) Parser_set_pending_input(unread.data(), unread.size());
    int c;
    do {
      c = Parser_pending_getc(in);
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f');
    if (c != EOF) {
      char rest[50];
      std::size_t n = 0;
      // Quotes at most 49 characters of the left-over text, which leaves room for the NUL. The
      // loop starts with the non-blank character already held in c.
      for (; n < 49 && c != EOF; c = Parser_pending_getc(in)) rest[n++] = static_cast<char>(c);
      rest[n] = '\0';
      // Error reports take their line from the model scanner's counter, while the PSL scanner did
      // the counting.
      marvo_yylineno = psl_yylineno;
      // Raised inside the protected block, so it ends in ok == false: the function returns 1 and
      // *tree is not set although the property itself was parsed.
      ErrorMgr_rpterr(errmgr, "unexpected text left after parsing done : \"%s\".", rest);
    }
  });
  if (!ok || result != 0) return 1;
  if (tree != nullptr) *tree = psl_parsed_tree;
  return 0;
}

// ---- Syntax errors -----------------------------------------------------------------

void parser_add_syntax_error(MarvoEnv_ptr env, const char* filename, int line, const char* token, const char* message) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  auto* strings = MarvoEnv_get_string_mgr(env);
  node_ptr file = filename != nullptr ? reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, filename)) : Nil;
  // An error is SYNTAX_ERROR(COLON(file, line), COLON(token, message)). The file name is interned
  // and not owned by the list. Token and message are copies that the list owns, since the scanner
  // overwrites its token text as it moves on.
  node_ptr where = NodeMgr_new_node(nm, COLON, file, NODE_FROM_INT(line));
  node_ptr what = NodeMgr_new_node(nm, COLON, token != nullptr ? reinterpret_cast<node_ptr>(util_strsav(token)) : Nil,
                                   message != nullptr ? reinterpret_cast<node_ptr>(util_strsav(message)) : Nil);
  node_ptr error = NodeMgr_new_node(nm, SYNTAX_ERROR, where, what);
  auto* list = static_cast<node_ptr>(MarvoEnv_remove_value(env, PARSER_ENV_SYNTAX_ERRORS));
  if (MarvoEnv_get_flag(env, PARSER_ENV_SYNTAX_ERRORS_REVERSED)) {
    // Back to newest first before the new error goes in front.
    list = reverse(list);
    MarvoEnv_set_flag(env, PARSER_ENV_SYNTAX_ERRORS_REVERSED, false);
  }
  // New errors go in front. With e1 and e2 stored as (e2 e1), reading the list turns it into (e1
  // e2) and sets the flag; adding e3 turns it back and gives (e3 e2 e1) with the flag cleared.
  MarvoEnv_set_value(env, PARSER_ENV_SYNTAX_ERRORS, NodeMgr_cons(nm, error, list));
}

node_ptr Parser_get_syntax_errors_list(MarvoEnv_ptr env) {
  auto* list = MarvoEnv_get_as<node_ptr>(env, PARSER_ENV_SYNTAX_ERRORS);
  if (list == Nil) return Nil;
  // The flag spares a second reversal, which would undo the first. The list still belongs to the
  // environment and is freed by the next start_parse.
  if (MarvoEnv_get_flag(env, PARSER_ENV_SYNTAX_ERRORS_REVERSED)) return list;
  list = reverse(static_cast<node_ptr>(MarvoEnv_remove_value(env, PARSER_ENV_SYNTAX_ERRORS)));
  MarvoEnv_set_value(env, PARSER_ENV_SYNTAX_ERRORS, list);
  MarvoEnv_set_flag(env, PARSER_ENV_SYNTAX_ERRORS_REVERSED, true);
  return list;
}

void Parser_get_syntax_error(node_ptr error, const char** filename, int* line, const char** token,
                             const char** message) {
  node_ptr where = car(error);
  node_ptr what = cdr(error);
  if (filename != nullptr) {
    *filename = car(where) != Nil ? UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(where))) : nullptr;
  }
  // The line is an integer stored in the pointer, not a node. The strings handed out are not
  // copies: token and message end with the recorded error.
  if (line != nullptr) *line = NODE_TO_INT(cdr(where));
  if (token != nullptr) *token = reinterpret_cast<const char*>(car(what));
  if (message != nullptr) *message = reinterpret_cast<const char*>(cdr(what));
}

void Parser_print_syntax_error(node_ptr error, std::FILE* out) {
  const char* filename;
  int line;
  const char* token;
  const char* message;
  Parser_get_syntax_error(error, &filename, &line, &token, &message);
  if (filename != nullptr) {
    std::fprintf(out, "file %s: ", filename);
  } else {
    std::fprintf(out, "file stdin: ");
  }
  std::fprintf(out, "line %d: ", line);
  if (token != nullptr) std::fprintf(out, "at token \"%s\"", token);
  std::fprintf(out, ": %s\n", message != nullptr ? message : "");
}

void parser_free_parsed_syntax_errors(MarvoEnv_ptr env) {
  // Taken out of the environment first, so that no freed list can be reached through it.
  auto* list = static_cast<node_ptr>(MarvoEnv_remove_value(env, PARSER_ENV_SYNTAX_ERRORS));
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  while (list != Nil) {
    node_ptr error = car(list);
    node_ptr where = car(error);
    node_ptr what = cdr(error);
    NodeMgr_free_node(nm, where);
    // Token and message are the list's own copies and either may be missing. The file name in
    // where is an interned string and is not freed.
    if (car(what) != Nil) MMfree(car(what));
    if (cdr(what) != Nil) MMfree(cdr(what));
    NodeMgr_free_node(nm, what);
    NodeMgr_free_node(nm, error);
    // Read before the cell is freed, since the link to the rest is inside it.
    node_ptr next = cdr(list);
    NodeMgr_free_node(nm, list);
    list = next;
  }
  // An empty list counts as newest first, the state in which parser_add_syntax_error can simply
  // put errors in front.
  MarvoEnv_set_flag(env, PARSER_ENV_SYNTAX_ERRORS_REVERSED, false);
}

// ---- Comment skippers -----------------------------------------------------------------

int Parser_skip_multiline_comment(ParserReadChar read_char) {
  // Holds the last three characters read. Sliding them along finds the end even after extra
  // dashes: "---/" leaves "--/" in the window.
  char last[3] = {0, 0, 0};
  for (;;) {
    int c = read_char();
    if (c == 0 || c == EOF) {
      Parser_warn_unterminated_comment();
      return 0;
    }
    last[0] = last[1];
    last[1] = last[2];
    last[2] = static_cast<char>(c);
    if (last[0] == '-' && last[1] == '-' && last[2] == '/') return 0;
  }
}

void Parser_warn_unterminated_comment() { std::printf("\n Warning: There is no terminator for multiline comment!\n"); }

int Parser_skip_one_line_comment(ParserReadChar read_char) {
  for (;;) {
    int c = read_char();
    // The newline is consumed. The end of input also ends the comment, without a warning, since a
    // one-line comment needs no terminator.
    if (c == '\n' || c == 0 || c == EOF) return 0;
  }
}

// ---- Package ------------------------------------------------------------------------

void Parser_Init(MarvoEnv_ptr env) {
  parser_free_parsed_syntax_errors(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // An option that is already registered is left alone, so a repeated call keeps the value the
  // user has set.
  if (opts != nullptr && !OptsHandler_is_option_registered(opts, "parser_is_lax")) {
    OptsHandler_register_bool_option(opts, "parser_is_lax", false, true);
  }
}

void Parser_Quit(MarvoEnv_ptr env) {
  // Comes first because it needs the environment's node manager. Trees and pointers are then
  // cleared only if this environment was the last to parse, so that quitting one does not disturb
  // another.
  parser_free_parsed_syntax_errors(env);
  // The last trees are process-wide but made of this environment's nodes,
  // which go down right after: another environment must not read them.
  if (__marvo_parser_env__ == env) {
    parsed_tree = Nil;
    psl_parsed_tree = Nil;
    __marvo_parser_env__ = nullptr;
  }
  if (__psl_parser_env__ == env) __psl_parser_env__ = nullptr;
}
