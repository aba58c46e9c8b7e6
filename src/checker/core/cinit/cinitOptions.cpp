// The command-line option table, the core's options, reading the command
// line and the usage listing.
#include "checker/core/cinit/cinitOptions.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/cinit/cinitInt.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/sat.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/utils/avl.h"
#include "checker/core/utils/utils.h"

namespace {

// Keeps one process-wide table of command-line options, fills it with the core's own, prints it as
// the usage listing and applies a command line to the options handler. Declarations pass through
// add_option, which copies the texts and indexes the record by the unique string of its name, so
// an option must be declared before a command line using it is parsed. The parser applies options
// from left to right, and only then checks exclusions and requirements over all that were given.
// Those checks rest on one record per name and on strings drawn from the table's own manager.
struct CmdLineOption {
  char* name;
  char* usage;
  // Null marks a flag; otherwise the parser takes the next word as the argument, even one that
  // starts with a dash.
  char* arg_name;
  MarvoCmdLineApplyFun apply_fun;
  // The parser looks at this before apply_fun: when it is set the function is not called, and when
  // it is null the function must exist.
  char* registry_option;
  bool is_deprecated;
  // Governs the usage listing only; the parser accepts a hidden option like any other.
  bool is_public;
  string_ptr required;
  // Comes from marvo_core_split, so an option that excludes nothing holds an empty list and
  // readers test Olist_is_empty, not null.
  Olist_ptr excludes;
};

struct OptionTable {
  hash_ptr options = nullptr;  // unique string of the name -> CmdLineOption*
  // Supplies the keys of options and the strings that required and excludes refer to, so it has to
  // outlive both.
  UStringMgr_ptr strings = nullptr;
  std::vector<CmdLineOption*> in_order;  // for freeing
};

OptionTable* g_table = nullptr;

// Creates the table on first use, so options can be declared without a separate setup call. After
// MarvoCore_free_cmd_line_options the next call starts again with an empty table.
OptionTable* table() {
  if (g_table == nullptr) {
    g_table = new OptionTable();
    g_table->options = new_assoc();
    g_table->strings = UStringMgr_create();
  }
  return g_table;
}

const char* text_of(string_ptr s) { return UStringMgr_get_string_text(s); }

// Both public declaration functions end here. The texts are copied, so callers may pass the
// buffers of local strings, as MarvoCore_init_cmd_options does. The required and excluded options
// are kept as names and resolved only when used, so they may be declared later: "-bmc_length"
// names "-bmc" one declaration ahead of it.
void add_option(const char* name, const char* usage, const char* arg_name, MarvoCmdLineApplyFun apply_fun,
                const char* registry_option, bool is_public, bool is_deprecated, const char* required,
                const char* excludes) {
  OptionTable* t = table();
  auto option = new CmdLineOption();
  option->name = util_strsav(name);
  option->usage = util_strsav(usage);
  option->arg_name = util_strsav(arg_name);
  option->apply_fun = apply_fun;
  option->registry_option = util_strsav(registry_option);
  option->is_deprecated = is_deprecated;
  option->is_public = is_public;
  option->required = required != nullptr ? UStringMgr_find_string(t->strings, required) : nullptr;
  option->excludes = marvo_core_split(t->strings, excludes);
  string_ptr key = UStringMgr_find_string(t->strings, name);
  if (auto old = static_cast<CmdLineOption*>(find_assoc(t->options, key))) {
    // A second declaration replaces the first.
    for (auto& o : t->in_order) {
      // The new record takes the old one's slot before the old one is freed; otherwise in_order
      // would keep a dangling pointer that the listing and the final cleanup would follow.
      if (o == old) o = option;
    }
    MMfree(old->name);
    MMfree(old->usage);
    MMfree(old->arg_name);
    MMfree(old->registry_option);
    Olist_destroy(old->excludes);
    delete old;
  } else {
    t->in_order.push_back(option);
  }
  // Runs in both cases: it adds a new name, or points an existing one at the replacement record.
  insert_assoc(t->options, key, option);
}

// The word is turned into the unique string of the same manager that made the keys; a string from
// another manager would not match. Gives null for a name that was not declared.
CmdLineOption* find_option(const char* name) {
  OptionTable* t = table();
  return static_cast<CmdLineOption*>(find_assoc(t->options, UStringMgr_find_string(t->strings, name)));
}

std::FILE* err(MarvoEnv_ptr env) { return cinit_error_stream(env); }

// Wrapped printing with the given indentation.
void print_wrapped(std::FILE* file, const char* text, int indent) {
  // Starts a new output line and indents it; the caller has to reset count itself.
  auto newline = [&] {
    std::fputc('\n', file);
    for (int i = 0; i < indent; ++i) std::fputc(' ', file);
  };
  for (int i = 0; i < indent; ++i) std::fputc(' ', file);
  // Counts the indentation and the non-blank characters; the blanks between words are not added,
  // so a line can grow somewhat longer than count says.
  int count = indent;
  bool after_char = false;  // the last thing printed on this line is a character
  const std::size_t n = std::strlen(text);
  for (std::size_t i = 0; i < n; ++i) {
    const char c = text[i];
    if (c == ' ') {
      const char next = text[i + 1];
      // Collapses a run of blanks to one: for "a  b" the first blank is skipped because another
      // follows, and the second is printed. Blanks at the start of a line or at the end of the
      // text are dropped.
      if (after_char && next != ' ' && next != '\0') {
        std::fputc(' ', file);
        after_char = false;
        // Lines break only at a blank, so a word is not split. With an indent of 6 the break comes
        // at the first blank after 64 printed characters, since 6 + 64 = 70 is the first count
        // above 69.
        if (count > 69) {
          newline();
          count = indent;
        }
      }
    } else if (c == '\n') {
      const char next = text[i + 1];
      // Only the last of several newlines in a row starts a new line, so "a\n\nb" prints no empty
      // line between a and b.
      if (next != '\0' && next != '\n') {
        newline();
        count = indent;
        after_char = false;
      }
    } else {
      std::fputc(c, file);
      ++count;
      after_char = true;
    }
  }
  if (n == 0 || text[n - 1] != '\n') std::fputc('\n', file);
}

std::string format(const char* fmt, const std::vector<std::string>& args) {
  // Fills the "%s" directives of fmt in order.
  std::string out;
  std::size_t k = 0;
  for (const char* p = fmt; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      // Arguments are copied in without being scanned again, so a "%s" inside one stays as it is.
      // A directive with no argument left produces nothing.
      if (k < args.size()) out += args[k++];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// ---- Options applied by their own functions ----------------------------------

bool set_pre(OptsHandler_ptr opts, const char* list, MarvoEnv_ptr) {
  // The new names go in front of the stored list: with "cpp" stored, the argument "m4" gives "m4
  // cpp". An empty or missing list is simply replaced, which avoids a stray blank at the end.
  const char* old = get_pp_list(opts);
  if (old == nullptr || old[0] == '\0') return OptsHandler_set_option_value(opts, OPT_PP_LIST, list);
  const std::string value = std::string(list != nullptr ? list : "") + " " + old;
  return OptsHandler_set_option_value(opts, OPT_PP_LIST, value.c_str());
}

bool set_cpp(OptsHandler_ptr opts, const char*, MarvoEnv_ptr) {
  const char* old = get_pp_list(opts);
  if (old == nullptr || old[0] == '\0') {
    OptsHandler_set_option_value(opts, OPT_PP_LIST, "cpp");
  } else {
    const std::string value = std::string("cpp ") + old;
    OptsHandler_set_option_value(opts, OPT_PP_LIST, value.c_str());
  }
  return true;
}

// Accepts exactly "on" and "off". Other spellings, such as "ON", return false, which the parser
// reports as a value that cannot be set.
bool set_on_off(OptsHandler_ptr opts, const char* option, const char* value) {
  if (value == nullptr) return false;
  if (std::strcmp(value, "on") == 0) return OptsHandler_set_bool_option_value(opts, option, true);
  if (std::strcmp(value, "off") == 0) return OptsHandler_set_bool_option_value(opts, option, false);
  return false;
}

bool check_sin(OptsHandler_ptr opts, const char* value, MarvoEnv_ptr) {
  return set_on_off(opts, OPT_SYMB_INLINING, value);
}

bool check_rbc(OptsHandler_ptr opts, const char* value, MarvoEnv_ptr) {
  return set_on_off(opts, OPT_RBC_INLINING, value);
}

bool set_mono_partition(OptsHandler_ptr opts, const char*, MarvoEnv_ptr) {
  return OptsHandler_set_option_value(opts, OPT_PARTITION_METHOD, "Monolithic");
}

bool set_thresh_partition(OptsHandler_ptr opts, const char* value, MarvoEnv_ptr) {
  // The two results are kept apart and joined afterwards, so the threshold is set even if the
  // method was refused; a direct && between the calls would skip the second one.
  const bool method = OptsHandler_set_option_value(opts, OPT_PARTITION_METHOD, "Threshold");
  const bool threshold = OptsHandler_set_option_value(opts, OPT_CONJ_PART_THRESHOLD, value);
  return method && threshold;
}

bool set_iwls95_partition(OptsHandler_ptr opts, const char* value, MarvoEnv_ptr) {
  const bool method = OptsHandler_set_option_value(opts, OPT_PARTITION_METHOD, "Iwls95CP");
  const bool size = OptsHandler_set_option_value(opts, OPT_IMAGE_CLUSTER_SIZE, value);
  return method && size;
}

// Accepts the option and changes nothing. The function has to exist because the parser calls
// apply_fun without a null test when no registry option is bound.
bool set_fs(OptsHandler_ptr, const char*, MarvoEnv_ptr) { return true; }

// Returning false makes the parser add its own "Cannot use option" message and stop with status
// -1, so despite the word WARNING the run does not go on.
bool set_dp(OptsHandler_ptr, const char*, MarvoEnv_ptr env) {
  std::fprintf(err(env), "WARNING: Disjunctive partitioning is no longer supported.\n");
  return false;
}

}  // namespace

void marvo_core_print_string(std::FILE* file, const char* text) { print_wrapped(file, text, 6); }

// Only the blank separates names, and a name that occurs twice is kept once: "-a -b -a" gives a
// list of two. Null or blank text gives an empty list. The strings belong to the manager passed
// in, so the list is of use only while that manager lives.
Olist_ptr marvo_core_split(UStringMgr_ptr strings, const char* text) {
  Olist_ptr list = Olist_create();
  if (text == nullptr) return list;
  const char* p = text;
  while (*p != '\0') {
    while (*p == ' ') ++p;
    const char* start = p;
    while (*p != '\0' && *p != ' ') ++p;
    // Nothing was read after skipping blanks, so the text ended in blanks; without this test an
    // empty name would be added.
    if (p == start) break;
    string_ptr s = UStringMgr_find_string(strings, std::string(start, p).c_str());
    if (!Olist_contains(list, s)) Olist_append(list, s);
  }
  return list;
}

// An empty list gives an empty string, still allocated. The blank after the last name disappears
// when the result goes through print_wrapped at the end of a text.
char* marvo_core_merge(Olist_ptr list) {
  std::string out;
  for (string_ptr element : Olist_range<string_ptr>(list)) {
    out += text_of(element);
    out += ' ';
  }
  return util_strsav(out.c_str());
}

// registry_option must not be null here: no apply function is passed, and the parser would call a
// null one.
void MarvoCore_add_env_command_line_option(const char* name, const char* usage, const char* arg_name,
                                           const char* registry_option, bool is_public, bool is_deprecated,
                                           const char* required, const char* excludes) {
  add_option(name, usage, arg_name, nullptr, registry_option, is_public, is_deprecated, required, excludes);
}

void MarvoCore_add_command_line_option(const char* name, const char* usage, const char* arg_name,
                                       MarvoCmdLineApplyFun apply_fun, bool is_public, bool is_deprecated,
                                       const char* required, const char* excludes) {
  add_option(name, usage, arg_name, apply_fun, nullptr, is_public, is_deprecated, required, excludes);
}

// The records are freed through in_order, which holds each live record once even after a
// redeclaration. The string manager goes after the lists that refer to its strings. A second call
// finds no table and returns.
void MarvoCore_free_cmd_line_options() {
  if (g_table == nullptr) return;
  for (CmdLineOption* o : g_table->in_order) {
    MMfree(o->name);
    MMfree(o->usage);
    MMfree(o->arg_name);
    MMfree(o->registry_option);
    Olist_destroy(o->excludes);
    delete o;
  }
  free_assoc(g_table->options);
  UStringMgr_destroy(g_table->strings);
  delete g_table;
  g_table = nullptr;
}

// The preprocessor table of env should be in place before this runs, because the help text of
// "-pre" is built from it here and not when the usage is printed.
void MarvoCore_init_cmd_options(MarvoEnv_ptr env) {
  char* library = CInit_MarvoObtainLibrary();
  const char* rc = MarvoCore_get_tool_rc_file_name();
  const std::string rc_name = rc != nullptr ? rc : "";
  // The tool's file name is used twice: with ".rc" as the name, the text mentions "/master.rc"
  // under the library directory and "~/.rc".
  const std::string s_usage =
      format("does not read any initialization file (%s/master%s, ~/%s) (default in batch mode)",
             {library != nullptr ? library : "", rc_name, rc_name});
  MMfree(library);
  const std::string ojeba_usage = format(
      "sets the algorthim used for BDD-based language emptiness of Buchi fair transition systems "
      "(default is %s). The available algorthims are: %s, %s",
      {"EL_bwd", "EL_fwd", "EL_bwd"});
  std::string preprocessors;
  if (get_preprocessors_num(env) > 0) {
    char* names = get_preprocessor_names(env);
    preprocessors = format("The available preprocessors are: %s", {names});
    MMfree(names);
  } else {
    preprocessors = "Warning: there are no available preprocessors";
  }
  // The newline before the last directive makes print_wrapped start the list of preprocessors on a
  // line of its own.
  const std::string pre_usage = format(
      "defines a space-separated list of pre-processors to run (in the order given) on the input "
      "file. The list must be in double quotes if there is more than one pre-processor named.\n%s",
      {preprocessors});
  char* solvers = Sat_GetAvailableSolversString();
  const std::string sat_usage =
      format("sets the sat_solver variable, used by BMC. The available SAT solvers are: %s", {solvers});
  MMfree(solvers);

  // These two helpers supply the usual defaults: listed, not deprecated, requiring and excluding
  // nothing. The two flags are positional, public first and then deprecated, so the single false
  // given for "-quiet" hides it, while "-dp" is both hidden and deprecated.
  auto env_opt = [](const char* name, const char* usage, const char* arg, const char* reg, bool is_public = true,
                    bool deprecated = false, const char* required = nullptr, const char* excludes = nullptr) {
    MarvoCore_add_env_command_line_option(name, usage, arg, reg, is_public, deprecated, required, excludes);
  };
  auto fun_opt = [](const char* name, const char* usage, const char* arg, MarvoCmdLineApplyFun fun,
                    bool is_public = true, bool deprecated = false, const char* required = nullptr,
                    const char* excludes = nullptr) {
    MarvoCore_add_command_line_option(name, usage, arg, fun, is_public, deprecated, required, excludes);
  };

  env_opt("-s", s_usage.c_str(), nullptr, OPT_IGNORE_INIT_FILE);
  // A flag stores the opposite of the registered default, not a fixed value. This is how options
  // such as "-old_div_op", "-noaffinity" and "-dcx" can switch a feature off through its positive
  // name, and changing a default in the registry reverses what the flag does.
  env_opt("-old_div_op", "enables the old semantics of \"/\" and \"mod\" operations instead of ANSI C semantics",
          nullptr, OPT_USE_ANSI_C_DIV_OP);
  env_opt("-m", "sets the variable ordering method to \"method\". Reordering will be activated", "method",
          OPT_REORDER_METHOD);
  env_opt("-ojeba", ojeba_usage.c_str(), "str", OPT_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM);
  fun_opt("-pre", pre_usage.c_str(), "pp_list", set_pre);
  env_opt("-sat_solver", sat_usage.c_str(), "str", OPT_SAT_SOLVER);
  fun_opt("-sin", "enables (on) or disables sexp inlining (default is off)", "on|off", check_sin);
  fun_opt("-rin", "enables (on) or disables rbc inlining (default is on)", "on|off", check_rbc);
  // The four partitioning options write the same method setting, so each one names the other three
  // as excluded.
  fun_opt("-mono", "enables monolithic transition relation", nullptr, set_mono_partition, true, false, nullptr,
          "-thresh -iwls95 -cp");
  fun_opt("-iwls95", "enables Iwls95 conjunctive partitioning and sets", "cp_t", set_iwls95_partition, true, false,
          nullptr, "-thresh -mono -cp");
  fun_opt("-thresh",
          "conjunctive partitioning with threshold of each partition set to \"cp_t\" (DEFAULT, "
          "with cp_t=1000)",
          "cp_t", set_thresh_partition, true, false, nullptr, "-iwls95 -mono -cp");
  // Shares its function with "-thresh", so both have the same effect; this one also prints the
  // deprecation warning once it has been applied.
  fun_opt("-cp",
          "conjunctive partitioning with threshold of each partition set to \"cp_t\" (DEFAULT, "
          "with cp_t=1000). Use -thresh instead of this.",
          "cp_t", set_thresh_partition, true, true, nullptr, "-iwls95 -mono -thresh");
  fun_opt("-cpp",
          "runs preprocessor on DUZ files before any specified with -pre. Environment variable "
          "'CPP' can be used to specify a different preprocessor. ",
          nullptr, set_cpp, true, true);
  env_opt("-r", "enables printing of reachable states", nullptr, OPT_PRINT_REACHABLE);
  fun_opt("-f", "computes the reachable states (forward search) (default)", nullptr, set_fs, true, true, nullptr,
          "-df");
  env_opt("-df", "disables the computation of reachable states", nullptr, OPT_FORWARD_SEARCH, true, false, nullptr,
          "-f");
  fun_opt("-dp", "UNSUPPORTED", nullptr, set_dp, false, true);
  env_opt("-old", "keeps backward compatibility with older versions of Marvo", nullptr, OPT_BACKWARD_COMPATIBILITY);
  env_opt("-ctt", "enables checking for the totality of the transition relation", nullptr, OPT_CHECK_FSM);
  env_opt("-lp", "lists all properties in DUZ model", nullptr, OPT_LIST_PROPERTIES);
  env_opt("-n", "specifies which property of DUZ model should be checked", "idx", OPT_PROP_NO);
  env_opt("-is", "does not check SPEC", nullptr, OPT_IGNORE_SPEC);
  env_opt("-ic", "does not check COMPUTE", nullptr, OPT_IGNORE_COMPUTE);
  env_opt("-ils", "does not check LTLSPEC", nullptr, OPT_IGNORE_LTLSPEC);
  env_opt("-ips", "does not check PSLSPEC", nullptr, OPT_IGNORE_PSLSPEC);
  env_opt("-ii", "does not check INVARSPEC", nullptr, OPT_IGNORE_INVAR);
  env_opt("-flt", "computes the reachable states also for the LTL Tableau", nullptr, OPT_LTL_TABLEAU_FORWARD_SEARCH);
  env_opt("-i", "reads order of variables from file \"iv_file\"", "iv_file", OPT_INPUT_ORDER_FILE);
  env_opt("-o", "prints order of variablesto file \"ov_file\"", "ov_file", OPT_OUTPUT_ORDER_FILE);
  env_opt("-t", "reads order of vars for clustering from file \"tv_file\"", "tv_file", OPT_TRANS_ORDER_FILE);
  env_opt("-AG", "enables AG only search", nullptr, OPT_AG_ONLY_SEARCH);
  env_opt("-reorder", "enables reordering of variables before exiting", nullptr, OPT_ENABLE_REORDER);
  env_opt("-dynamic", "enables dynamic reordering of variables", nullptr, OPT_DYNAMIC_REORDER);
  env_opt("-disable_sexp2bdd_caching", "disables caching of expressionsevaluation to BDD", nullptr,
          OPT_ENABLE_SEXP2BDD_CACHING);
  env_opt("-bdd_soh", "sets the static variable ordering heuristics to \"heuristics\"", "heuristics",
          OPT_BDD_STATIC_ORDER_HEURISTICS);
  env_opt("-coi", "enables cone of influence reduction", nullptr, OPT_CONE_OF_INFLUENCE);
  env_opt("-noaffinity", "disables affinity clustering", nullptr, OPT_AFFINITY);
  env_opt("-iwl95preorder", "enables iwls95 preordering", nullptr, OPT_IWLS95_PREORDER);
  env_opt("-ofm", "prints flattened model to file \"fn_file\"", "fn_file", OPT_OUTPUT_FLATTEN_MODEL_FILE);
  env_opt("-disable_daggifier", "disables the DUZ model dumper daggifier", nullptr, OPT_DAGGIFIER_ENABLED);
  env_opt("-obm", "prints boolean model to file \"bn_file\"", "bn_file", OPT_OUTPUT_BOOLEAN_MODEL_FILE);
  // The requirement is checked after the whole line is read, so "-bmc_length 10 -bmc" is accepted
  // as well as the reverse order.
  env_opt("-bmc_length", "sets bmc_length variable, used by BMC", "k", "bmc_length", true, false, "-bmc");
  env_opt("-bmc", "enables BMC instead of BDD model checking", nullptr, "bmc_mode");
  env_opt("-int", "enables interactive mode", nullptr, OPT_BATCH);
  env_opt("-dcx", "disables computation of counter-examples", nullptr, OPT_COUNTER_EXAMPLES);
  // "-load" and "-source" write the same registry option, so together the later file name would
  // replace the earlier; the mutual exclusion refuses that pair.
  env_opt("-load", "executes Marvo commands from file", "sc_file", OPT_SCRIPT_FILE, true, true, nullptr, "-source");
  env_opt("-source", "executes Marvo commands from file", "sc_file", OPT_SCRIPT_FILE, true, false, nullptr, "-load");
  env_opt("-quiet", "Quiet mode", nullptr, OPT_QUIET_MODE, false);
  env_opt("-v", "sets verbose level to \"vl\"", "vl", OPT_VERBOSE_LEVEL);
  env_opt("-disable_syntactic_checks",
          "Skips some correctness checks over the input model. Warning: when using this option, "
          "the input model MUST be correct, otherwise the tool may crash",
          nullptr, OPT_DISABLE_SYNTACTIC_CHECKS);
  env_opt("-keep_single_value_vars",
          "Does not convert variables that have only one single possible value into constant "
          "DEFINEs",
          nullptr, OPT_KEEP_SINGLE_VALUE_VARS);
}

// Writes to the error stream. Each option prints its name and argument at indent 3, and its usage
// text and notes at indent 6.
void cinit_print_usage(MarvoEnv_ptr env) {
  std::FILE* e = err(env);
  if (!cinit_opt_quiet_mode(env)) {
    if (MarvoBannerFun banner = MarvoCore_get_banner_print_fun()) banner(e);
  }
  std::fprintf(e, "Usage:  %s [-h | -help] [options]* [input_file]\n", MarvoCore_get_tool_name());
  std::fprintf(e, "   -h | -help\n");
  print_wrapped(e, "prints out current message", 6);

  // Sorts by name without regard to case, so the listing does not depend on the order of
  // declaration. The tree only borrows names and records.
  avl_tree* sorted = avl_init_table(Utils_strcasecmp);
  for (CmdLineOption* o : table()->in_order) {
    if (o->is_public) avl_insert(sorted, o->name, o);
  }
  avl_generator* gen = nullptr;
  char* key = nullptr;
  void* value = nullptr;
  avl_foreach_item(sorted, gen, AVL_FORWARD, &key, &value) {
    auto o = static_cast<CmdLineOption*>(value);
    std::string head = o->name;
    if (o->arg_name != nullptr) head += std::string(" ") + o->arg_name;
    print_wrapped(e, head.c_str(), 3);
    print_wrapped(e, o->usage, 6);
    if (o->required != nullptr) {
      print_wrapped(e, format("NOTE: Requires option \"%s\"", {text_of(o->required)}).c_str(), 6);
    }
    if (!Olist_is_empty(o->excludes)) {
      char* names = marvo_core_merge(o->excludes);
      // The text is copied into note before names is freed.
      const std::string note =
          format("NOTE: Incompatible with option%s %s", {Olist_get_size(o->excludes) > 1 ? "s" : "", names});
      MMfree(names);
      print_wrapped(e, note.c_str(), 6);
    }
    if (o->is_deprecated) {
      print_wrapped(e, format("WARNING: option \"%s\" is deprecated", {o->name}).c_str(), 6);
    }
  }
  // The null free functions leave keys and values alone; they still belong to the option table.
  avl_free_table(sorted, nullptr, nullptr);
  std::fprintf(e, "   input-file\n");
  print_wrapped(e, "the file both the model and its properties were read from", 6);
}

// Status is 0 on success, 2 after the usage was printed and -1 on an error; just the first returns
// true. Values are stored as the words are read, so a false return does not mean that the options
// handler is unchanged.
bool cinit_parse_command_line(MarvoEnv_ptr env, int argc, char** argv, int* status) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  std::FILE* e = err(env);
  *status = 0;
  if (argc > 0) OptsHandler_set_option_value(opts, OPT_PROGRAM_PATH, argv[0]);
  std::vector<CmdLineOption*> given;
  // Comparing pointers is enough because the table has one record per name.
  auto was_given = [&](CmdLineOption* o) {
    for (CmdLineOption* g : given) {
      if (g == o) return true;
    }
    return false;
  };
  bool error = false;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    // Recognised only where an option is expected: in "-i -h" the second word is the argument of
    // "-i" and no usage is printed.
    if (std::strcmp(word, "-help") == 0 || std::strcmp(word, "-h") == 0) {
      cinit_print_usage(env);
      *status = 2;
      return false;
    }
    // Only the last word can be the input file. Elsewhere a word without a dash is looked up as an
    // option and ends as unknown. The argument of a preceding option does not arrive here, as it
    // was consumed together with that option.
    if (i == argc - 1 && word[0] != '-') {
      OptsHandler_set_option_value(opts, OPT_INPUT_FILE, word);
      continue;
    }
    CmdLineOption* o = find_option(word);
    if (o != nullptr && was_given(o)) {
      std::fprintf(e,
                   "Warning: Option \"%s\" given more than once.\n"
                   "Warning: Only the first occurrence will be taken into account\n",
                   word);
      // Steps over the argument of the ignored repetition: in "-v 1 -v 2" the 2 would otherwise be
      // taken for the input file or an unknown option.
      if (o->arg_name != nullptr) ++i;
      continue;
    }
    if (o == nullptr) {
      std::fprintf(e, "The command line option \"%s\" is unknown\n", word);
      *status = -1;
      return false;
    }
    given.push_back(o);
    const char* arg = nullptr;
    if (o->arg_name != nullptr) {
      if (i + 1 >= argc) {
        std::fprintf(e, "The \"%s\" command line option requires an argument.\n", word);
        *status = -1;
        return false;
      }
      arg = argv[++i];
    }
    if (o->registry_option != nullptr) {
      const char* reg = o->registry_option;
      if (o->arg_name == nullptr) {
        // A flag: the registry option becomes the negation of its default.
        bool ok = OptsHandler_is_option_registered(opts, reg) &&
                  OptsHandler_set_bool_option_value(opts, reg, !OptsHandler_get_bool_option_default_value(opts, reg));
        if (!ok) {
          std::fprintf(e, "An error occurred with option \"%s\"\n", word);
          // A failing flag is only noted, so the remaining words are still read and reported; the
          // other failures in this loop return at once.
          error = true;
        }
      } else if (!OptsHandler_is_option_registered(opts, reg) || !OptsHandler_set_option_value(opts, reg, arg)) {
        std::fprintf(e, "Cannot set value \"%s\" to option \"%s\"\n", arg, word);
        *status = -1;
        return false;
      }
    } else if (!o->apply_fun(opts, arg, env)) {
      // arg is null exactly when the option takes no argument, and a null must not reach the "%s"
      // of the first message.
      if (arg != nullptr) {
        std::fprintf(e, "Cannot set value \"%s\" to option \"%s\"\n", arg, word);
      } else {
        std::fprintf(e, "Cannot use option \"%s\"\n", word);
      }
      *status = -1;
      return false;
    }
    if (o->is_deprecated) std::fprintf(e, "Warning: %s is deprecated\n", o->name);
  }
  if (error) {
    *status = -1;
    return false;
  }

  // Names already mentioned in a conflict message, so that a mutual exclusion is reported once.
  // For "-mono -thresh 5", "-mono" reports "-thresh", and when the turn of "-thresh" comes its own
  // list is skipped.
  std::vector<string_ptr> reported;
  auto is_reported = [&](string_ptr s) {
    for (string_ptr r : reported) {
      if (r == s) return true;
    }
    return false;
  };
  UStringMgr_ptr strings = table()->strings;
  for (CmdLineOption* o : given) {
    // Taken from the table's manager, as the names in excludes were, so that is_reported can
    // compare pointers.
    string_ptr self = UStringMgr_find_string(strings, o->name);
    if (!Olist_is_empty(o->excludes) && !is_reported(self)) {
      std::vector<string_ptr> collected;
      for (string_ptr name : Olist_range<string_ptr>(o->excludes)) {
        CmdLineOption* other = find_option(text_of(name));
        // An excluded name that was not declared, or not given, is no conflict. Since the lists of
        // all given options are walked, it is enough for one of the two options to name the other.
        if (other != nullptr && was_given(other)) collected.push_back(name);
      }
      for (string_ptr c : collected) {
        if (!is_reported(c)) reported.push_back(c);
      }
      if (!collected.empty()) {
        std::string names;
        for (string_ptr c : collected) names += std::string(text_of(c)) + " ";
        const std::string message =
            format("Option %s cannot be used with option%s %s", {o->name, collected.size() > 1 ? "s" : "", names});
        print_wrapped(e, message.c_str(), 0);
        error = true;
      }
    }
    if (o->required != nullptr) {
      CmdLineOption* required = find_option(text_of(o->required));
      // A required option that is not declared at all counts as not given, so the option that
      // needs it is refused.
      if (required == nullptr || !was_given(required)) {
        std::fprintf(e, "Option \"%s\" requires option \"%s\"\n", o->name, text_of(o->required));
        error = true;
      }
    }
  }
  if (error) {
    *status = -1;
    return false;
  }
  return true;
}
