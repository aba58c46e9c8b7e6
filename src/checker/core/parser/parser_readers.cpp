// Readers of model-language and PSL text: they set the process-wide parser
// state, point the scanner at the input (a file, a preprocessor's output
// or a string), run the grammar and hand back the tree.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/parser_int.h"
#include "checker/core/parser/psl_handover.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"

MarvoEnv_ptr __marvo_parser_env__ = nullptr;
node_ptr parsed_tree = nullptr;
int parse_mode_flag = 0;
bool parser_scanning_string = false;

node_ptr psl_parsed_tree = nullptr;
node_ptr psl_property_name = nullptr;
MarvoEnv_ptr __psl_parser_env__ = nullptr;

namespace {

constexpr int kBufferSize = 16384;

// The scanner buffer made by the last Parser_OpenInput.
yy_buffer_state* marvo_yy_current_buffer = nullptr;

ErrorMgr_ptr errmgr_of(MarvoEnv_ptr env) {
  return static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
}
OptsHandler_ptr opts_of(MarvoEnv_ptr env) {
  return static_cast<OptsHandler_ptr>(MarvoEnv_get_value(env, ENV_OPTS_HANDLER));
}
StreamMgr_ptr streams_of(MarvoEnv_ptr env) {
  return static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
}
NodeMgr_ptr nodes_of(MarvoEnv_ptr env) {
  return static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
}

void log_at(MarvoEnv_ptr env, int above, const char* fmt, const char* arg) {
  OptsHandler_ptr opts = opts_of(env);
  auto* logger = static_cast<Logger_ptr>(MarvoEnv_get_value(env, ENV_LOGGER));
  if (opts == nullptr || logger == nullptr || !opt_verbose_level_gt(opts, above)) return;
  Logger_log(logger, fmt, arg);
}

void start_parse(MarvoEnv_ptr env, int mode) {
  __marvo_parser_env__ = env;
  __psl_parser_env__ = env;
  parsed_tree = Nil;
  parser_free_parsed_syntax_errors(env);
  parse_mode_flag = mode;
  Parser_clear_pending_input();
}

// Keeps the option "input_file" and puts it back at the end of the scope.
class InputFileGuard {
 public:
  InputFileGuard(MarvoEnv_ptr env, const char* value) : opts_(opts_of(env)) {
    if (const char* old = get_input_file(opts_)) saved_ = old;
    set_input_file(opts_, value);
  }
  ~InputFileGuard() {
    if (saved_) {
      set_input_file(opts_, saved_->c_str());
    } else {
      reset_input_file(opts_);
    }
  }
  InputFileGuard(const InputFileGuard&) = delete;
  InputFileGuard& operator=(const InputFileGuard&) = delete;

 private:
  OptsHandler_ptr opts_;
  std::optional<std::string> saved_;
};

// Closes the input opened by Parser_OpenInput at the end of the scope.
struct InputCloser {
  ~InputCloser() { Parser_CloseInput(); }
};

// ---- Preprocessors ---------------------------------------------------------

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

// A preprocessor running as a child process, started without a shell: the
// program and its words from the preprocessor table, then the input file
// as one more argument ("-" for standard input). Its output goes to out_fd.
// Returns the child's id, or -1 when it could not be started.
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

// The preprocessor chain of one model read: every stage but the last
// writes into a temporary file (at most one is kept: the input of the
// stage that runs), the last one writes into a pipe that the scanner
// reads. The destructor closes the pipe, waits for the child and removes
// the temporary file, on every path.
class PreprocessorChain {
 public:
  PreprocessorChain(MarvoEnv_ptr env, const char* filename) : env_(env) {
    if (filename != nullptr) filename_ = filename;
  }
  ~PreprocessorChain() {
    if (pipe_ != nullptr) {
      if (marvo_yyin == pipe_) marvo_yyin = nullptr;
      if (psl_yyin == pipe_) psl_yyin = nullptr;
      std::fclose(pipe_);
    }
    reap(child_);
    if (buffer_ != nullptr) marvo_yy_delete_buffer(buffer_);
  }
  PreprocessorChain(const PreprocessorChain&) = delete;
  PreprocessorChain& operator=(const PreprocessorChain&) = delete;

  void start(const char* pp_list) {
    ErrorMgr_ptr errmgr = errmgr_of(env_);
    std::vector<std::string> names = split_blanks(pp_list);
    for (const std::string& name : names) {
      if (get_preprocessor_call(env_, name.c_str()) == nullptr) {
        ErrorMgr_error_unknown_preprocessor(errmgr, name.c_str());
      }
    }
    // The temporary files live beside the model file.
    std::string dir;
    if (filename_) {
      std::string::size_type slash = filename_->rfind('/');
      if (slash != std::string::npos) dir = filename_->substr(0, slash + 1);
    }
    std::unique_ptr<UtilsTempFile> current;  // input of the next stage
    for (std::size_t i = 0; i < names.size(); ++i) {
      const char* input = current ? current->name() : (filename_ ? filename_->c_str() : nullptr);
      if (input != nullptr && !readable(input)) ErrorMgr_rpterr(errmgr, "cannot open input file %s", input);
      log_at(env_, 1, "Calling %s preprocessor\n", names[i].c_str());
      std::vector<std::string> argv = get_preprocessor_argv(env_, names[i].c_str());
      if (argv.empty()) ErrorMgr_error_unknown_preprocessor(errmgr, names[i].c_str());
      argv.push_back(input != nullptr ? input : "-");
      const std::string text = command_text(argv);
      marvo_yylineno = 1;
      log_at(env_, 2, "\nInvoking the command: '%s'...\n", text.c_str());
      if (i + 1 < names.size()) {
        auto next = std::make_unique<UtilsTempFile>(dir.empty() ? nullptr : dir.c_str(), "MarvoXXXXXX");
        if (!next->ok()) {
          ErrorMgr_rpterr(errmgr,
                          "Unable to generate unique temporary file. (Previously generated temporary file: %s)\n",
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
    // The last stage's input (a temporary file) must stay until it has
    // read it; it is removed with this chain.
    last_input_ = std::move(current);
    parser_scanning_string = false;
    marvo_yylex_destroy();
    marvo_yyin = pipe_;
    psl_yyin = pipe_;
    buffer_ = marvo_yy_create_buffer(pipe_, kBufferSize);
    marvo_yy_switch_to_buffer(buffer_);
    marvo_yyrestart(marvo_yyin);
  }

 private:
  static bool readable(const char* name) {
    std::FILE* f = std::fopen(name, "r");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
  }

  MarvoEnv_ptr env_;
  std::optional<std::string> filename_;
  std::unique_ptr<UtilsTempFile> last_input_;
  std::FILE* pipe_ = nullptr;
  pid_t child_ = -1;
  yy_buffer_state* buffer_ = nullptr;
};

// Builds "head arg1 arg2 ... tail" followed by two NUL bytes.
std::vector<char> command_buffer(int argc, const char** argv, const char* head, const char* tail) {
  std::string text = head != nullptr ? head : "";
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr) continue;
    text += argv[i];
    text += ' ';
  }
  if (tail != nullptr) text += tail;
  std::vector<char> buf(text.begin(), text.end());
  buf.push_back('\0');
  buf.push_back('\0');
  return buf;
}

int read_from_file(MarvoEnv_ptr env, const char* filename, int mode) {
  InputFileGuard input_file(env, filename != nullptr ? filename : "<stdin>");
  start_parse(env, mode);
  Parser_OpenInput(env, filename);
  InputCloser closer;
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
    in = std::fopen(filename, "r");
    if (in == nullptr) ErrorMgr_rpterr(errmgr_of(env), "cannot open input file %s", filename);
    marvo_yylineno = 1;
  } else {
    marvo_yylineno = 0;
  }
  marvo_yyin = in;
  psl_yyin = in;
  marvo_yy_current_buffer = marvo_yy_create_buffer(in, kBufferSize);
  marvo_yy_switch_to_buffer(marvo_yy_current_buffer);
  marvo_yyrestart(marvo_yyin);
}

void Parser_CloseInput() {
  if (marvo_yy_current_buffer != nullptr) marvo_yy_delete_buffer(marvo_yy_current_buffer);
  marvo_yy_current_buffer = nullptr;
  if (marvo_yyin != nullptr && marvo_yyin != stdin) std::fclose(marvo_yyin);
  if (psl_yyin == marvo_yyin) psl_yyin = nullptr;
  marvo_yyin = nullptr;
}

void Parser_switch_to_psl() { psl_yyrestart(psl_yyin); }

namespace {
std::string pending_input;
std::size_t pending_next = 0;
}  // namespace

void Parser_set_pending_input(const char* text, std::size_t length) {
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
    return static_cast<unsigned char>(pending_input[pending_next++]);
  }
  if (!pending_input.empty()) Parser_clear_pending_input();
  return stream == nullptr ? EOF : std::getc(stream);
}

void Parser_switch_to_duz() {
  // Only a model read from a stream has a scanner to give the input back to.
  if (marvo_yyin == nullptr || parser_scanning_string) return;
  marvo_yyrestart(marvo_yyin);
}

node_ptr Parser_get_parsed_tree() { return parsed_tree; }

// ---- Readers ---------------------------------------------------------------------

int Parser_ReadDUZFromFile(MarvoEnv_ptr env, const char* filename) {
  ErrorMgr_ptr errmgr = errmgr_of(env);
  const char* pp_list = get_pp_list(opts_of(env));
  int result = 0;
  bool ok;
  if (pp_list != nullptr && pp_list[0] != '\0') {
    PreprocessorChain chain(env, filename);
    chain.start(pp_list);
    start_parse(env, 0);
    ok = ErrorMgr_protect(errmgr, [&] { result = marvo_yyparse(); });
  } else {
    Parser_OpenInput(env, filename);
    InputCloser closer;
    start_parse(env, 0);
    ok = ErrorMgr_protect(errmgr, [&] { result = marvo_yyparse(); });
  }
  if (!ok) ErrorMgr_rpterr(errmgr, "Parser error");
  if (result != 0) return 1;
  marvo_yylineno = 0;
  return 0;
}

int Parser_read_model(MarvoEnv_ptr env, const char* filename) {
  OptsHandler_ptr opts = opts_of(env);
  ErrorMgr_ptr errmgr = errmgr_of(env);
  StreamMgr_ptr streams = streams_of(env);
  if (filename != nullptr) set_input_file(opts, filename);
  log_at(env, 0, "Parsing file \"%s\" ..... ", get_input_file(opts) != nullptr ? get_input_file(opts) : "stdin");
  if (Parser_ReadDUZFromFile(env, get_input_file(opts)) != 0) ErrorMgr_marvo_exit(errmgr, 1);
  node_ptr errors = Parser_get_syntax_errors_list(env);
  if (errors != Nil) {
    StreamMgr_print_error(streams, "\n");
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

int Parser_ReadCmdFromString(MarvoEnv_ptr env, int argc, const char** argv, const char* head,
                             const char* tail, node_ptr* tree) {
  std::vector<char> buf = command_buffer(argc, argv, head, tail);
  OptsHandler_ptr opts = opts_of(env);
  if (opts != nullptr && opt_verbose_level_gt(opts, 3)) {
    StreamMgr_print_error(streams_of(env), "%s\n", buf.data());
  }
  InputFileGuard input_file(env, "<command-line>");
  start_parse(env, 1);
  marvo_yylex_destroy();
  struct BufferGuard {
    yy_buffer_state* b;
    ~BufferGuard() {
      if (b != nullptr) marvo_yy_delete_buffer(b);
      parser_scanning_string = false;
    }
  } guard{marvo_yy_scan_buffer(buf.data(), buf.size())};
  parser_scanning_string = true;
  int result = marvo_yyparse();
  if (tree != nullptr) *tree = parsed_tree;
  return result != 0 ? 1 : 0;
}

int Parser_ReadSimpExprFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree) {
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
  int result = read_from_file(env, filename, 1);
  if (tree != nullptr) *tree = parsed_tree;
  return result;
}

int Parser_ReadNextExprFromFile(MarvoEnv_ptr env, const char* filename, node_ptr* tree) {
  return Parser_ReadCmdFromFile(env, filename, tree);
}

int Parser_ReadLtlExprFromFile(MarvoEnv_ptr env, const char* filename) {
  return read_from_file(env, filename, 2);
}

int Parser_read_psl_from_string(MarvoEnv_ptr env, int argc, const char** argv, node_ptr* tree) {
  __marvo_parser_env__ = env;
  __psl_parser_env__ = env;
  std::string text;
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
  if (tree != nullptr) *tree = psl_parsed_tree;
  return result != 0 ? 1 : 0;
}

int Parser_read_psl_from_file(MarvoEnv_ptr env, const char* filename, node_ptr* tree) {
  ErrorMgr_ptr errmgr = errmgr_of(env);
  __marvo_parser_env__ = env;
  __psl_parser_env__ = env;
  psl_parsed_tree = Nil;
  psl_property_name = Nil;
  Parser_clear_pending_input();
  std::FILE* in = std::fopen(filename, "r");
  if (in == nullptr) ErrorMgr_rpterr(errmgr, "cannot open input file %s", filename);
  psl_yylex_destroy();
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
  InputFileGuard input_file(env, filename);
  guard.b = psl_yy_create_buffer(in, kBufferSize);
  psl_yy_switch_to_buffer(guard.b);
  psl_yyrestart(psl_yyin);
  int result = 1;
  bool ok = ErrorMgr_protect(errmgr, [&] {
    result = psl_yyparse();
    if (result != 0) return;
    // White space after the property is no left-over text.
    int c;
    do {
      c = std::getc(in);
    } while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f');
    if (c != EOF) {
      char rest[50];
      rest[0] = static_cast<char>(c);
      std::size_t n = 1 + std::fread(rest + 1, 1, 48, in);
      rest[n] = '\0';
      marvo_yylineno = psl_yylineno;
      ErrorMgr_rpterr(errmgr, "unexpected text left after parsing done : \"%s\".", rest);
    }
  });
  if (!ok || result != 0) return 1;
  if (tree != nullptr) *tree = psl_parsed_tree;
  return 0;
}

// ---- Syntax errors -----------------------------------------------------------------

void parser_add_syntax_error(MarvoEnv_ptr env, const char* filename, int line, const char* token,
                             const char* message) {
  NodeMgr_ptr nm = nodes_of(env);
  auto* strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
  node_ptr file = filename != nullptr ? reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, filename)) : Nil;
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
  MarvoEnv_set_value(env, PARSER_ENV_SYNTAX_ERRORS, NodeMgr_cons(nm, error, list));
}

node_ptr Parser_get_syntax_errors_list(MarvoEnv_ptr env) {
  auto* list = static_cast<node_ptr>(MarvoEnv_get_value(env, PARSER_ENV_SYNTAX_ERRORS));
  if (list == Nil) return Nil;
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
  auto* list = static_cast<node_ptr>(MarvoEnv_remove_value(env, PARSER_ENV_SYNTAX_ERRORS));
  NodeMgr_ptr nm = nodes_of(env);
  while (list != Nil) {
    node_ptr error = car(list);
    node_ptr where = car(error);
    node_ptr what = cdr(error);
    NodeMgr_free_node(nm, where);
    if (car(what) != Nil) MMfree(car(what));
    if (cdr(what) != Nil) MMfree(cdr(what));
    NodeMgr_free_node(nm, what);
    NodeMgr_free_node(nm, error);
    node_ptr next = cdr(list);
    NodeMgr_free_node(nm, list);
    list = next;
  }
  MarvoEnv_set_flag(env, PARSER_ENV_SYNTAX_ERRORS_REVERSED, false);
}

// ---- Comment skippers -----------------------------------------------------------------

int Parser_skip_multiline_comment(ParserReadChar read_char) {
  char last[3] = {0, 0, 0};
  for (;;) {
    int c = read_char();
    if (c == 0 || c == EOF) {
      std::printf("\n Warning: There is no terminator for multiline comment!\n");
      return 0;
    }
    last[0] = last[1];
    last[1] = last[2];
    last[2] = static_cast<char>(c);
    if (last[0] == '-' && last[1] == '-' && last[2] == '/') return 0;
  }
}

int Parser_skip_one_line_comment(ParserReadChar read_char) {
  for (;;) {
    int c = read_char();
    if (c == '\n' || c == 0 || c == EOF) return 0;
  }
}

// ---- Package ------------------------------------------------------------------------

void Parser_Init(MarvoEnv_ptr env) {
  parser_free_parsed_syntax_errors(env);
  OptsHandler_ptr opts = opts_of(env);
  if (opts != nullptr && !OptsHandler_is_option_registered(opts, "parser_is_lax")) {
    OptsHandler_register_bool_option(opts, "parser_is_lax", false, true);
  }
}

void Parser_Quit(MarvoEnv_ptr env) { parser_free_parsed_syntax_errors(env); }
