// The option parser of the contract tool's commands: the option record made
// from a command's rows, parsing, usage texts, the runner every command
// goes through and the preconditions of the handlers.
#include "kit/InputFile.h"
#include "kit/Owned.h"
#include "kit/StackRoom.h"
#include "tool/shell/TeldCmdOpts.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/checks/TeldEngine.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/TeldOutputs.h"

// Turns a command's option table into registered options, parses an argument vector against them
// and checks the values before a handler uses them. TeldCmd_run builds the record, parses, runs
// the command body under the error manager's protection and drops the record at the end. A letter
// leads to its row, which gives the registry name and the kind that decides how the argument is
// stored. Values live in the option handler, while the record remembers which letters were typed.
// The precondition functions read both, so they have to run after the parse.
struct TeldCmdOpts_TAG {
  MarvoEnv_ptr env;
  // Owned by the record and destroyed with it.
  OptsHandler_ptr handler;
  // Borrowed, like the synopsis: TeldCmd_run passes argv[0], so the text has to outlive the
  // record.
  const char* name;
  std::string getopt_string;
  const char* synopsis;
  // Letters typed in the latest parse. This tells an option typed with its default value from one
  // that was left out, which the stored value alone cannot do.
  std::set<char> given;
  // The meaning of each letter of the getopt string.
  std::vector<TeldCmdOptRow> rows;
  // An -l left to auto has been said to be ignored by a settled engine.
  bool loop_bound_warned = false;
};

namespace {

using Opts = TeldCmdOpts_ptr;

// The commands whose preconditions differ.
constexpr std::string_view kCheckSyntax = "teld_check_syntax";
constexpr std::string_view kPrintImplTemplate = "teld_print_implementation_template";

bool is(Opts self, std::string_view command) { return self->name != nullptr && command == self->name; }

// The result points into the record's own vector, so it holds only as long as the rows are not
// changed.
const TeldCmdOptRow* row_of(Opts self, char letter) {
  for (const TeldCmdOptRow& r : self->rows) {
    if (r.letter == letter) return &r;
  }
  return nullptr;
}

// Two letters can share one option: a row with letter x and name m is stored and read as "m",
// while a row whose name is 0 goes under its own letter.
std::string row_name(const TeldCmdOptRow& r) { return std::string(1, r.name != 0 ? r.name : r.letter); }

// The registry name under which a letter is stored.
std::string option_name(Opts self, char letter) {
  // A letter without a row stands for itself, which still reaches an int option registered as the
  // companion of another row.
  const TeldCmdOptRow* r = row_of(self, letter);
  return r != nullptr ? row_name(*r) : std::string(1, letter);
}

// Decides both whether a letter gets a colon in the generated getopt string and whether
// apply_letter insists on an argument, so the two stay in step.
bool takes_value(TeldCmdOptKind kind) { return kind != TELD_CMD_OPT_FLAG && kind != TELD_CMD_OPT_IGNORED; }

const char* string_value(Opts self, char letter) {
  const std::string name = option_name(self, letter);
  // Callers may ask for a letter the command does not have. Null then means the same as an option
  // without a value.
  if (!OptsHandler_is_option_registered(self->handler, name.c_str())) return nullptr;
  return OptsHandler_get_string_option_value(self->handler, name.c_str());
}

// Unlike string_value, this does not check that the option is registered, and neither does
// enum_value. Where a command may lack the letter, the caller has to test for it first.
int int_value(Opts self, char letter) {
  return OptsHandler_get_int_option_value(self->handler, option_name(self, letter).c_str());
}

int enum_value(Opts self, char letter) {
  return OptsHandler_get_enum_option_value(self->handler, option_name(self, letter).c_str());
}

bool bool_value(Opts self, char letter) {
  const std::string name = option_name(self, letter);
  return OptsHandler_is_option_registered(self->handler, name.c_str()) &&
         OptsHandler_get_bool_option_value(self->handler, name.c_str());
}

bool same_text(const char* a, const char* b) {
  // Two nulls count as equal, so an option with no default and no value is seen as unchanged. A
  // null and an empty text differ.
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// The "-a" engine code, or -1 when the command's -a is no engine choice.
int engine_code(Opts self) {
  // The letter may mean something else in another command, so the kind of the registered option is
  // tested before its value is read as an engine.
  if (!OptsHandler_is_enum_option(self->handler, "a")) return -1;
  return enum_value(self, 'a');
}

// The row of the "-a" engine, or null when the command's -a is no engine
// choice.
const TeldEngineRow* engine_row(Opts self) {
  const int code = engine_code(self);
  // Engine codes have to be zero or greater, since a negative code is the sign for no engine
  // choice.
  return code < 0 ? nullptr : &TeldEngine_row(self->env, static_cast<TeldEngine>(code));
}

bool is_engine(Opts self, TeldEngine engine) {
  const TeldEngineRow* row = engine_row(self);
  return row != nullptr && row->engine == engine;
}

// ---- Registration -----------------------------------------------------------------

// The engine words of the time domain, in the order of the engine table.
const std::vector<Opts_EnumRec>& engine_words(TeldTimeDomain domain) {
  // Built once, on the first call, and kept for the rest of the program, so the array handed to
  // the registration does not go away with a record. Index 1 serves hybrid time and index 0 the
  // other domains. An engine whose word is null in a column cannot be chosen there.
  static const std::vector<Opts_EnumRec> words[2] = {
      [] {
        std::vector<Opts_EnumRec> w;
        for (const TeldEngineRow& row : TeldEngine_rows()) {
          if (row.word != nullptr) w.push_back({row.word, static_cast<int>(row.engine)});
        }
        return w;
      }(),
      [] {
        std::vector<Opts_EnumRec> w;
        for (const TeldEngineRow& row : TeldEngine_rows()) {
          if (row.hybrid_word != nullptr) w.push_back({row.hybrid_word, static_cast<int>(row.engine)});
        }
        return w;
      }(),
  };
  return words[domain == TELD_TIME_HYBRID ? 1 : 0];
}

void register_row(Opts self, const TeldCmdOptRow& r, TeldTimeDomain domain) {
  OptsHandler_ptr h = self->handler;
  OptsHandler_ptr global = OptsHandler_get_instance(self->env);
  const std::string n = row_name(r);
  // Read when the option is registered: a later change of the global length does not reach a
  // record that already exists.
  const int bmc_length = get_bmc_pb_length(global);
  switch (r.kind) {
    case TELD_CMD_OPT_FLAG:
    case TELD_CMD_OPT_IGNORED:
      OptsHandler_register_bool_option(h, n.c_str(), r.number != 0, r.is_public);
      break;
    case TELD_CMD_OPT_TEXT:
    case TELD_CMD_OPT_INPUT:
    case TELD_CMD_OPT_READ:
    case TELD_CMD_OPT_OUTPUT:
    case TELD_CMD_OPT_DUMP:
      // The global input file becomes the default of the option itself. A later comparison with
      // the default therefore tells whether the command line named a different file.
      OptsHandler_register_generic_option(
          h, n.c_str(), r.from == TELD_CMD_DEFAULT_INPUT_FILE ? get_input_file(global) : r.text, r.is_public);
      break;
    case TELD_CMD_OPT_INT:
      OptsHandler_register_int_option(h, n.c_str(), r.from == TELD_CMD_DEFAULT_BMC_LENGTH ? bmc_length : r.number,
                                      r.is_public);
      break;
    case TELD_CMD_OPT_ENUM:
      OptsHandler_register_enum_option(h, n.c_str(), r.text, r.words, r.word_count, r.is_public);
      break;
    case TELD_CMD_OPT_ENGINE: {
      const std::vector<Opts_EnumRec>& words = engine_words(domain);
      OptsHandler_register_enum_option(h, n.c_str(), "auto", words.data(), static_cast<int>(words.size()), r.is_public);
      break;
    }
  }
  if (r.companion != 0) {
    OptsHandler_register_int_option(h, std::string(1, r.companion).c_str(), bmc_length, true);
  }
}

// ---- Parsing ----------------------------------------------------------------------

[[noreturn]] void opts_error(Opts self, const char* fmt, const char* arg) {
  // The false argument marks an error rather than a warning, and such a call does not come back.
  // The preconditions below rely on this too: code after an error message runs only when the error
  // did not occur.
  Teld_warning_or_error_message(self->env, false, fmt, arg);
  error_unreachable_code();
}

// Writing a file must be possible without touching it: an existing file
// must be writable (and not a directory), a new one must be creatable in
// its directory. Neither is created or truncated here; "-" is the output
// stream. An empty name names no file at all. Empty when it can be, else
// the reason it cannot.
std::string why_not_writable(const char* path) {
  if (std::strcmp(path, "-") == 0) return std::string();
  if (path[0] == '\0') return std::strerror(ENOENT);
  struct stat st;
  // Only an existing path is judged by its own permissions. When stat fails, the decision falls to
  // the directory that would hold the file.
  if (stat(path, &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    return access(path, W_OK) == 0 ? std::string() : std::strerror(errno);
  }
  // The directory part of "out.xml" is ".", of "/out.xml" it is "/", and of "a/b.xml" it is "a".
  // The root needs its own case because cutting at the slash would leave an empty name.
  const char* slash = std::strrchr(path, '/');
  const std::string dir = slash == nullptr ? std::string(1, '.')
                          : slash == path  ? std::string(1, '/')
                                           : std::string(path, static_cast<std::size_t>(slash - path));
  if (stat(dir.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return std::strerror(ENOTDIR);
  // Creating an entry takes both write and search permission on the directory.
  return access(dir.c_str(), W_OK | X_OK) == 0 ? std::string() : std::strerror(errno);
}

void set_string(Opts self, const std::string& name, const char* value) {
  OptsHandler_set_option_value(self->handler, name.c_str(), value);
}

void set_flag(Opts self, const std::string& name, bool value) {
  OptsHandler_set_bool_option_value(self->handler, name.c_str(), value);
}

void set_int(Opts self, const std::string& name, const char* value) {
  if (!OptsHandler_set_option_value(self->handler, name.c_str(), value)) {
    Teld_warning_or_error_message(self->env, false, "Error: int option %s cannot be set to \"%s\".\n", name.c_str(),
                                  value);
  }
}

void set_enum(Opts self, const std::string& name, const char* value) {
  if (OptsHandler_set_option_value(self->handler, name.c_str(), value)) return;
  int count = 0;
  node_ptr values = OptsHandler_get_enum_option_values_as_node(self->handler, self->env, name.c_str(), &count);
  char* text = sprint_node(MarvoEnv_get_wff_printer(self->env), values);
  // The text is copied, and both the C string and the node list are freed, before the error is
  // raised, because that call does not return here.
  const std::string listed = text != nullptr ? text : "";
  MMfree(text);
  free_list(MarvoEnv_get_node_mgr(self->env), values);
  Teld_warning_or_error_message(self->env, false, "Error: option %s cannot be set to \"%s\". Valid values are\n%s\n",
                                name.c_str(), value, listed.c_str());
}

// Adapts the usage function to the callback form that the check for leftover arguments expects.
// The untyped argument is the option record itself.
int usage_callback(MarvoEnv_ptr, void* arg) { return teld_cmd_opts_usage(static_cast<Opts>(arg)); }

bool is_output(const TeldCmdOptRow& r) { return r.kind == TELD_CMD_OPT_OUTPUT || r.kind == TELD_CMD_OPT_DUMP; }
bool is_input(const TeldCmdOptRow& r) { return r.kind == TELD_CMD_OPT_INPUT || r.kind == TELD_CMD_OPT_READ; }

// A file the command writes never replaces one it reads: the files its
// options name, the implementations its mapping file lists and the
// specification already read. The list stays with the command, for the
// outputs it opens later on.
void refuse_outputs_over_inputs(Opts self) {
  // The state may be missing, or hold no specification yet. Then only the files named by this
  // command count as inputs.
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(self->env);
  if (state != nullptr && TeldCmdState_is_teld_built(state)) {
    TeldOutputs_note_file(self->env, TeldCmdState_get_qct_model(state));
  }
  for (const TeldCmdOptRow& in : self->rows) {
    if (!is_input(in) || !TeldCmdOpts_is_option_given(self, in.letter)) continue;
    TeldOutputs_note_file(self->env, string_value(self, in.letter));
  }
  // -m (or its deprecated spelling) names the mapping file.
  if (row_of(self, 'm') != nullptr && string_value(self, 'm') != nullptr) {
    // The value is tested here, not the typed letter: a mapping file stored under m through
    // another spelling, or by default, has its entries noted as well.
    TeldOutputs_note_map_entries(self->env, string_value(self, 'm'));
  }
  // This loop needs the list of inputs to be complete, so it comes after all the notes above. The
  // outputs examined are those actually typed.
  for (const TeldCmdOptRow& out : self->rows) {
    if (!is_output(out) || !TeldCmdOpts_is_option_given(self, out.letter)) continue;
    const char* name = string_value(self, out.letter);
    // "-" is a stream and not a file, so it cannot replace an input.
    if (name == nullptr || std::strcmp(name, "-") == 0) continue;
    const char* input = TeldOutputs_clashing_file(self->env, name);
    if (input != nullptr) {
      Teld_warning_or_error_message(self->env, false,
                                    "Error: output file %s would overwrite %s, an input of the command\n", name, input);
    }
  }
}

// Applies one option letter; false for the letters that print the usage.
bool apply_letter(Opts self, char letter, const char* arg) {
  // The row is found by the typed letter, but the value is stored under the row's name, which may
  // be another letter.
  const TeldCmdOptRow* r = row_of(self, letter);
  if (r == nullptr) return false;
  // Letters that keep a value take it from their argument; a getopt string
  // that gives such a letter none leaves the value as it is.
  if (arg == nullptr && takes_value(r->kind)) return true;
  const std::string n = row_name(*r);
  switch (r->kind) {
    case TELD_CMD_OPT_FLAG:
      // Typing a flag flips its default: number 0 registers false and stores true here, and number
      // 1 registers true and stores false.
      set_flag(self, n, r->number == 0);
      break;
    // The letter is accepted so that command lines using it still parse, and the registered
    // default stays as it is.
    case TELD_CMD_OPT_IGNORED:
      break;
    case TELD_CMD_OPT_TEXT:
    // A dump file is not tested for writability at this point, yet is_output still includes it in
    // the comparison with the inputs.
    case TELD_CMD_OPT_DUMP:
      set_string(self, n, arg);
      break;
    case TELD_CMD_OPT_INPUT:
    case TELD_CMD_OPT_READ:
      set_string(self, n, arg);
      // The two input kinds part here. A missing file ends the parse for the READ kind and passes
      // for the INPUT kind, while a file that exists but cannot be read is an error for both.
      if (!Utils_file_exists(arg)) {
        // A missing file the command can do without is its own business.
        if (r->kind == TELD_CMD_OPT_READ) opts_error(self, "Error: file %s does not exist\n", arg);
      } else if (const std::string why = teld::input_file_problem(arg); !why.empty()) {
        // The message is composed first and passed through "%s", so a percent sign in a file name
        // is printed as it stands and not read as a format.
        opts_error(self, "%s", (std::string("Error: file ") + arg + " cannot be read: " + why + "\n").c_str());
      }
      break;
    case TELD_CMD_OPT_OUTPUT:
      set_string(self, n, arg);
      // Testing during the parse reports an unusable path before the command body has done any
      // work.
      if (const std::string why = why_not_writable(arg); !why.empty()) {
        opts_error(self, "%s", (std::string("Error: file ") + arg + " cannot be written: " + why + "\n").c_str());
      }
      break;
    case TELD_CMD_OPT_INT:
      set_int(self, n, arg);
      break;
    case TELD_CMD_OPT_ENUM:
    case TELD_CMD_OPT_ENGINE:
      set_enum(self, n, arg);
      break;
  }
  return true;
}

// ---- Usage --------------------------------------------------------------------------

void usage_row(Opts self, const TeldCmdOptRow& r) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  // A row without a usage text prints nothing here, so an option can be accepted and yet stay out
  // of the help.
  if (r.usage != nullptr) {
    if (r.usage_on_output) {
      StreamMgr_print_output(streams, "%s", r.usage);
    } else {
      StreamMgr_print_error(streams, "%s", r.usage);
    }
  }
  // This text is a format into which the node list of the registered words is printed. The words
  // shown therefore follow the time domain the record was made for.
  if (r.values != nullptr) {
    const std::string name = row_name(r);
    int count = 0;
    node_ptr list = OptsHandler_get_enum_option_values_as_node(self->handler, self->env, name.c_str(), &count);
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(self->env), r.values, list);
    free_list(MarvoEnv_get_node_mgr(self->env), list);
  }
}

// ---- Preconditions helpers ---------------------------------------------------------

void warn_ignored(Opts self, char letter, const char* tail) {
  Teld_warning_or_error_message(self->env, true, "Warning: %c option ignored%s\n", letter, tail);
}

void error_mandatory(Opts self, char letter, const char* tail) {
  Teld_warning_or_error_message(self->env, false, "Error: option -%c is mandatory%s\n", letter, tail);
}

TeldCmdState_ptr opts_state(Opts self) { return TeldEnv_get_cmd_state(self->env); }

bool is_default_string(Opts self, char letter) {
  const std::string name = option_name(self, letter);
  // Compares values, not typing: an option explicitly given its default value counts as default
  // here, although is_option_given reports it as given.
  return same_text(OptsHandler_get_string_option_value(self->handler, name.c_str()),
                   OptsHandler_get_string_option_default_value(self->handler, name.c_str()));
}

}  // namespace

namespace {

TeldCmdOpts_ptr make_opts(MarvoEnv_ptr env, const char* name, std::string getopt_string, const char* synopsis,
                          std::vector<TeldCmdOptRow> rows) {
  // The rows are moved into the record, so the loop below has to walk the record's vector and not
  // the parameter.
  auto self =
      new TeldCmdOpts_TAG{env, OptsHandler_create(), name, std::move(getopt_string), synopsis, {}, std::move(rows)};
  // The domain is read once, at creation, and fixes which engine words this record accepts.
  const TeldTimeDomain domain = TeldTimeDomain_get_time_domain(env);
  for (const TeldCmdOptRow& r : self->rows) register_row(self, r, domain);
  return self;
}

}  // namespace

TeldCmdOpts_ptr TeldCmdOpts_create(MarvoEnv_ptr env, const char* name, const char* getopt_string,
                                   const char* synopsis) {
  // The command's own table comes first and the common rows fill the gaps, so a command can give a
  // shared letter its own meaning.
  const TeldCmdTable* table = name != nullptr ? TeldCmdTable_find(name) : nullptr;
  std::vector<TeldCmdOptRow> rows;
  for (const char* c = getopt_string; *c != '\0'; ++c) {
    // A colon only says that the letter before it takes an argument. That has no part in choosing
    // the row, whose kind decides how the value is stored.
    if (*c == ':') continue;
    const TeldCmdOptRow* r = nullptr;
    if (table != nullptr) {
      for (std::size_t i = 0; i < table->row_count && r == nullptr; ++i) {
        if (table->rows[i].letter == *c) r = &table->rows[i];
      }
    }
    if (r == nullptr) r = TeldCmdOptRow_common(*c);
    // The getopt string is written in the program and not typed by a user, so a letter that no
    // table knows is a programming error.
    if (r == nullptr) error_unreachable_code();
    rows.push_back(*r);
  }
  return make_opts(env, name, getopt_string, synopsis, std::move(rows));
}

// Derives the getopt string from the rows: a flag v followed by an int k gives "vk:". A hidden row
// goes into neither the string nor the record, so its letter is not accepted and does not show in
// the usage.
TeldCmdOpts_ptr TeldCmdOpts_create_from_table(MarvoEnv_ptr env, const char* name, const TeldCmdTable& table) {
  std::string getopt_string;
  std::vector<TeldCmdOptRow> rows;
  for (std::size_t i = 0; i < table.row_count; ++i) {
    const TeldCmdOptRow& r = table.rows[i];
    if (r.hidden) continue;
    getopt_string += r.letter;
    if (takes_value(r.kind)) getopt_string += ':';
    rows.push_back(r);
  }
  return make_opts(env, name, std::move(getopt_string), table.synopsis, std::move(rows));
}

int TeldCmd_run(MarvoEnv_ptr env, const TeldCmdTable& table, int argc, const char** argv,
                const std::function<int(TeldCmdOpts_ptr)>& body) {
  // Held outside the protected block, so the record is there for the body and for the failure
  // message after it, and is destroyed on each way out of the function.
  teld::Owned<TeldCmdOpts_destroy> held(TeldCmdOpts_create_from_table(env, argv[0], table));
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  int status = 0;
  bool out_of_memory = false;
  bool out_of_stack = false;  // of those, a walk that ran the stack low
  const bool ok = ErrorMgr_protect(errors, [&] {
    if (TeldCmdOpts_get_opts(held.get(), argc, argv) != 0) {
      // Leaves the protected block as a failure, which leads to the failure text and status 1
      // below. With any other usage status the block ends normally and that status is returned.
      if (table.usage_status == TELD_CMD_USAGE_FAILS) ErrorMgr_marvo_exit(errors, 1);
      status = table.usage_status;
      return;
    }
    // Out of memory is told here, as soon as the body's frames are gone:
    // what the caller's guards print on their way out (the summary that
    // closes a check) comes after it.
    try {
      status = body(held.get());
    } catch (const teld::StackExhausted&) {
      // Both flags are set: the first leads to the report after the block, the second adds the
      // stack message to it.
      out_of_memory = true;
      out_of_stack = true;
    } catch (const std::bad_alloc&) {
      out_of_memory = true;
    }
  });
  if (out_of_memory) {
    // The body may have been left in the middle of indented output, so the indentation is cleared
    // before anything more is printed.
    StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env));
    // The first protection has ended by now, so the reports, which go through the error manager,
    // get one of their own. The command returns 1 in either case.
    ErrorMgr_protect(errors, [&] {
      if (out_of_stack) ErrorMgr_error_command_abandoned(errors, teld::StackExhausted());
      ErrorMgr_error_command_out_of_memory(errors);
    });
    return 1;
  }
  if (ok) return status;
  // The failure text is a format that takes the command's name, and a table without one fails
  // silently at this point.
  if (table.failure != nullptr) StreamMgr_print_error(MarvoEnv_get_stream_mgr(held.get()->env), table.failure, argv[0]);
  return 1;
}

void TeldCmdOpts_destroy(TeldCmdOpts_ptr self) {
  if (self == nullptr) return;
  if (self->handler != nullptr) OptsHandler_destroy(self->handler);
  delete self;
}

int TeldCmdOpts_get_opts(TeldCmdOpts_ptr self, int argc, const char** argv) {
  // A scanner of this parse only: what an earlier command left (also one
  // that failed half-way) never shifts these arguments.
  Utils_getopt_state scan;
  Utils_getopt_init(&scan);
  // Only the typed letters are forgotten. Values that an earlier parse of the same record stored
  // in the handler remain.
  self->given.clear();
  // Has to come before refuse_outputs_over_inputs, which adds this command's files to the list.
  TeldOutputs_begin_command(self->env);
  int c;
  while ((c = Utils_getopt(&scan, argc, argv, self->getopt_string.c_str())) != -1) {
    const char letter = static_cast<char>(c);
    // The characters ? and : are the scanner's answers to a bad option, and h asks for help. All
    // of them end the parse with the usage text.
    if (letter == 'h' || letter == '?' || letter == ':' || row_of(self, letter) == nullptr) {
      return teld_cmd_opts_usage(self);
    }
    // Duplicates are judged by the typed letter. Two spellings of one option do not clash here,
    // and the later value replaces the earlier one.
    if (!self->given.insert(letter).second) {
      Teld_warning_or_error_message(self->env, false, "Error: duplicated option %c\n", letter);
    }
    if (!apply_letter(self, letter, scan.optarg)) return teld_cmd_opts_usage(self);
  }
  const int status = Utils_check_non_option_args(self->env, argc, 0, scan.optind, usage_callback, self);
  // Waits until the whole line is parsed, because an output may be typed before the input it
  // clashes with, as in "-o a -i a".
  if (status == 0) refuse_outputs_over_inputs(self);
  return status;
}

// The result has to differ from 0, since TeldCmd_run takes 0 from the parse as leave to run the
// body.
int teld_cmd_opts_usage(TeldCmdOpts_ptr self) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  StreamMgr_print_error(streams, "usage: %s %s\n", self->name, self->synopsis);
  for (const TeldCmdOptRow& r : self->rows) usage_row(self, r);
  return TELD_CMD_USAGE_RESULT;
}

OptsHandler_ptr TeldCmdOpts_get_handler(TeldCmdOpts_ptr self) { return self->handler; }
// Replaces the pointer only. The previous handler is left to the caller, and the new one will be
// destroyed with the record.
void TeldCmdOpts_set_handler(TeldCmdOpts_ptr self, OptsHandler_ptr handler) { self->handler = handler; }
MarvoEnv_ptr TeldCmdOpts_get_env(TeldCmdOpts_ptr self) { return self->env; }
void TeldCmdOpts_set_env(TeldCmdOpts_ptr self, MarvoEnv_ptr env) { self->env = env; }
const char* TeldCmdOpts_get_name(TeldCmdOpts_ptr self) { return self->name; }
void TeldCmdOpts_set_name(TeldCmdOpts_ptr self, const char* name) { self->name = name; }

bool TeldCmdOpts_has_option(TeldCmdOpts_ptr self, char letter) {
  // The colon is excluded because in the getopt string it is syntax and not an option.
  return letter != ':' && self->getopt_string.find(letter) != std::string::npos;
}

bool TeldCmdOpts_is_option_given(TeldCmdOpts_ptr self, char letter) { return self->given.count(letter) != 0; }

void TeldCmdOpts_precondition_output_fileformat(TeldCmdOpts_ptr self) {
  if (enum_value(self, 'f') == TELD_CMD_FORMAT_TEXT && !is_default_string(self, 'o')) {
    warn_ignored(self, 'o', " for text output. Did you forget -f xml?");
    // An ignored option opens nothing: the report goes where it goes
    // without one.
    OptsHandler_reset_option_value(self->handler, option_name(self, 'o').c_str());
  }
}

void TeldCmdOpts_precondition_bound(TeldCmdOpts_ptr self) {
  const int k = int_value(self, 'k');
  if (k <= 0) {
    Teld_warning_or_error_message(self->env, false, "Error: The bound specified with -k must be greater than 0\n");
  }
  // Only the BDD engine has no bound: kzeno, complete as well, bounds its
  // underlying IC3 with -k.
  if (k != OptsHandler_get_int_option_default_value(self->handler, "k") && is_engine(self, TeldEngine::Bdd)) {
    warn_ignored(self, 'k', " with bdd algorithm");
  }
  if (TeldCmdOpts_has_option(self, 'l')) {
    const int l = int_value(self, 'l');
    if (l <= 0) {
      Teld_warning_or_error_message(self->env, false, "Error: The bound specified with -l must be greater than 0\n");
    }
    // With auto the engine is settled on each implementation's model,
    // which may well be IC3: the warning waits for it.
    if (!is_engine(self, TeldEngine::Auto)) TeldCmdOpts_warn_loop_bound_ignored(self, engine_row(self)->engine);
  }
}

void TeldCmdOpts_warn_loop_bound_ignored(TeldCmdOpts_ptr self, TeldEngine engine) {
  // Can be called for one implementation after another as their engines are settled. The flag
  // keeps it to one warning per record.
  if (self->loop_bound_warned || !TeldCmdOpts_has_option(self, 'l')) return;
  if (engine == TeldEngine::Ic3 || engine == TeldEngine::Kzeno) return;
  if (int_value(self, 'l') == OptsHandler_get_int_option_default_value(self->handler, "l")) return;
  self->loop_bound_warned = true;
  warn_ignored(self, 'l', " with bdd and bmc algorithms");
}

void TeldCmdOpts_precondition_fileformat(TeldCmdOpts_ptr self) {
  // The test covers both a typed "-" and a default of "-". The two get different messages, and
  // since an error does not return, the second is reached only when -o was not typed.
  if (enum_value(self, 'f') == TELD_CMD_FORMAT_XML && same_text(string_value(self, 'o'), "-")) {
    // The text of the report goes to the output stream: the XML beside it
    // needs a file of its own.
    if (TeldCmdOpts_is_option_given(self, 'o')) {
      Teld_warning_or_error_message(self->env, false,
                                    "Error: option -o cannot be \"-\" with -f xml: the text of the report goes to "
                                    "the standard output, and the XML needs a file of its own (-f xml_no_text writes "
                                    "the XML alone to the standard output)\n");
    }
    error_mandatory(self, 'o', " with -f xml");
  }
  // The composite check writes every report, a stored refinement result
  // printed again included, in the format asked: it never ignores -f, and
  // so never warns that it does.
}

void TeldCmdOpts_precondition_impl_file(TeldCmdOpts_ptr self) {
  if (string_value(self, 'I') == nullptr) error_mandatory(self, 'I', "");
}

void TeldCmdOpts_precondition_map_file(TeldCmdOpts_ptr self) {
  if (string_value(self, 'm') == nullptr) error_mandatory(self, 'm', "");
}

void TeldCmdOpts_precondition_system_file(TeldCmdOpts_ptr self) {
  const bool monolithic = bool_value(self, 'M');
  if (monolithic && string_value(self, 's') == nullptr) error_mandatory(self, 's', " with -M option");
  if (!monolithic && !is_default_string(self, 's')) warn_ignored(self, 's', " without -M");
}

void TeldCmdOpts_precondition_same_qct(TeldCmdOpts_ptr self) {
  TeldCmdState_ptr state = opts_state(self);
  // Nothing can conflict while no specification has been built, or while -i is at its default.
  if (state == nullptr || !TeldCmdState_is_teld_built(state) || is_default_string(self, 'i')) return;
  const char* file = string_value(self, 'i');
  if (file == nullptr || TeldCmdState_is_qct_model_file(state, file)) return;
  // A model without a file name was read from the standard input, and the message says so.
  const char* read = TeldCmdState_get_qct_model(state);
  Teld_warning_or_error_message(self->env, false,
                                "Error: %s is not the qct model already read (%s): issue reset to read a new model\n",
                                file, read != nullptr ? read : "standard input");
}

void TeldCmdOpts_precondition_qct(TeldCmdOpts_ptr self) {
  TeldCmdState_ptr state = opts_state(self);
  const bool built = state != nullptr && TeldCmdState_is_teld_built(state);
  if (string_value(self, 'i') == nullptr && !built) {
    // The specification would swallow the commands that follow it.
    if (Cmd_commands_from_stdin(self->env) && isatty(STDIN_FILENO) == 0) {
      Teld_warning_or_error_message(self->env, false,
                                    "Error: no specification loaded: give the qct specification with -i <file>\n");
    }
    Teld_warning_or_error_message(self->env, true, "warning: waiting the qct specification from standard input\n");
  }
  // Comes before the warning below on purpose: a different file ends the command here, so the
  // warning is reached only when -i names the model already in use.
  if (built && !is(self, kCheckSyntax)) TeldCmdOpts_precondition_same_qct(self);
  if (built && !is_default_string(self, 'i')) {
    warn_ignored(self, 'i', ". An qct model has already been read: issue reset to read a new model");
  }
  if (built && is(self, kCheckSyntax)) {
    Teld_warning_or_error_message(self->env, false,
                                  "An qct model has already been read: issue reset to read a new model\n");
  }
}

void TeldCmdOpts_precondition_S_opt(TeldCmdOpts_ptr self) {
  const int leaves = enum_value(self, 'S');
  // The other leaf modes carry no restriction. For these two the time domain is tested before the
  // engine, so a command gets at most one of the three errors.
  if (leaves != TELD_CMD_LEAVES_FULL && leaves != TELD_CMD_LEAVES_RECEPTIVENESS) return;
  if (TeldTimeDomain_get_time_domain(self->env) == TELD_TIME_HYBRID) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error: full and receptiveness mode are not supported with hybrid time\n");
  } else if (TeldTimeDomain_get_time_domain(self->env) == TELD_TIME_TIMED) {
    // The receptiveness check has no timed form: teld_check_receptiveness
    // refuses the timed domain too.
    Teld_warning_or_error_message(self->env, false,
                                  "Error: full and receptiveness mode are not supported in the timed domain\n");
  } else if (is_engine(self, TeldEngine::Kzeno)) {
    Teld_warning_or_error_message(self->env, false,
                                  "Error: full and receptiveness mode are not supported by kzeno algorithm\n");
  }
}

void TeldCmdOpts_precondition_qct_string(TeldCmdOpts_ptr self) {
  const bool has_p = TeldCmdOpts_is_option_given(self, 'p');
  if (has_p && TeldCmdOpts_is_option_given(self, 'i')) {
    Teld_warning_or_error_message(self->env, false, "error: it is not possible to specificy both -p and -i\n");
  }
  if (!has_p)
    Teld_warning_or_error_message(self->env, true, "warning: waiting an qct constraint from standard input\n");
}

TeldEngineChoice TeldCmdOpts_decide_engine(TeldCmdOpts_ptr self, TeldSpec_ptr spec, bool settle, bool region) {
  TeldEngineRequest request;
  const int code = engine_code(self);
  // Without an engine option the request keeps its initial engine.
  if (code >= 0) request.asked = static_cast<TeldEngine>(code);
  request.takes_time_port = TeldCmdOpts_has_option(self, 't');
  request.time_port_given = request.takes_time_port && string_value(self, 't') != nullptr;
  request.settle = settle;
  request.region = region;
  const TeldEngineChoice choice = TeldEngine_decide(self->env, spec, nullptr, request);
  // An -l under auto is told ignored once auto has settled on an engine.
  if (settle && is_engine(self, TeldEngine::Auto) && choice.row != nullptr) {
    TeldCmdOpts_warn_loop_bound_ignored(self, choice.row->engine);
  }
  return choice;
}

void TeldCmdOpts_precondition_instantiation(TeldCmdOpts_ptr self) {
  const bool has_p = string_value(self, 'p') != nullptr;
  const bool has_I = string_value(self, 'I') != nullptr;
  if (!has_p && !has_I) {
    Teld_warning_or_error_message(self->env, true,
                                  "Warning: no parameter assignment input was given to the specification.\n");
  }
  if (has_p && has_I) {
    Teld_warning_or_error_message(self->env, false, "Error: user can specify only -p option or -I, not both options\n");
  }
}

void TeldCmdOpts_precondition_component2impl_file(TeldCmdOpts_ptr self) {
  const char* map = string_value(self, 'm');
  // This command can work without a mapping file, so it returns before the mandatory test below.
  if (is(self, kPrintImplTemplate)) {
    if (map != nullptr && string_value(self, 'c') != nullptr) warn_ignored(self, 'm', " when -c option is specified");
    return;
  }
  if (map == nullptr || is_default_string(self, 'm')) {
    Teld_warning_or_error_message(self->env, false, "error: m option is mandatory\n");
  }
  // The letter is tested first because enum_value expects a registered option, and not each
  // command that takes a mapping file has to offer -S.
  if (TeldCmdOpts_has_option(self, 'S') && enum_value(self, 'S') == TELD_CMD_LEAVES_NONE) {
    warn_ignored(self, 'm', " with -S none");
  }
}

const char* TeldCmdOpts_default_component(TeldCmdOpts_ptr self) {
  const char* component = string_value(self, 'c');
  // A component typed by the user wins, and the implementation's file name is consulted only
  // without one.
  if (component != nullptr) return component;
  const char* impl = string_value(self, 'I');
  if (impl == nullptr) return nullptr;
  std::string base(impl);
  // The directory is removed before the extension is looked for, so a dot in a directory name is
  // not mistaken for it: "v1.2/pump" gives "pump", and "lib/pump.a.smv" gives "pump.a" because
  // only the last dot counts.
  const std::string::size_type slash = base.find_last_of('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const std::string::size_type dot = base.find_last_of('.');
  if (dot != std::string::npos) base.resize(dot);
  OptsHandler_set_option_value(self->handler, "c", base.c_str());
  return nullptr;
}
