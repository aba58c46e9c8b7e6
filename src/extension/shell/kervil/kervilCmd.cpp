// The handlers of the K-Zeno commands: option reading, the usage texts,
// the checks on the SMT model ("+5_sexp_fsm") and the printing of their
// verdicts and counterexamples.
#include "extension/shell/kervil/kervilCmd.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/shell/cmd/cmd.h"
#include "checker/core/shell/trace/traceCmd.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "extension/core/kervil/kervil.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "kit/Owned.h"

namespace {

using Usage = int (*)(MarvoEnv_ptr env, const char* name);

// Shortcut to the stream manager of env, through which the messages, verdicts and usage texts of
// the handlers are printed.
StreamMgr_ptr streams(MarvoEnv_ptr env) { return MarvoEnv_get_stream_mgr(env); }

// Returns 1, so a handler can print the text and fail in one statement, as in return
// usage_ltlspec(env, argv[0]). The -h option has no case of its own: it ends in the same branch as
// an unexpected letter and so also gives 1.
int usage_ltlspec(MarvoEnv_ptr env, const char*) {
  StreamMgr_print_error(
      streams(env), "%s",
      "usage: check_ltlspec_kzeno [-h] -t identifier [-p formula] [-P formula_name][-n formula_index] [-l bound] [-v "
      "verbose_level] \n   -h \t\tPrints the command usage.\n   -t <symbol>\tName of the time variable.\n   -l "
      "<integer>\tMaximum bound of k-liveness.\n   -p <string>\tLTL formula to check.\n   -P <string>\tName of the "
      "LTL formula to check.\n   -n <integer>\tIndex of the LTL formula to check.\n   -v <integer>\tVerbosity of the "
      "ic3 backend.\n");
  return 1;
}

int usage_zeno_state(MarvoEnv_ptr env, const char*) {
  StreamMgr_print_error(streams(env), "%s",
                        "usage: kervil_is_state_zeno [-h] -s formula -t identifier [-k bound] [-l bound] [-v "
                        "verbose_level] \n   -h \t\tPrints the command usage.\n   -s <formula>\tState to check.\n   -t "
                        "<symbol>\tName of the time variable.\n   -k <integer>\tMaximum depth of the search.\n   -l "
                        "<integer>\tMaximum bound of k-liveness.\n   -v <integer>\tVerbosity of the ic3 backend.\n");
  return 1;
}

// Decides from the command's name whether the usage text mentions q. check_pattern makes the same
// choice from its Pattern value, so a new pattern with two formulas has to be entered in both
// places, or the usage text and the accepted options drift apart.
bool two_formula_command(const char* name) {
  return std::string(name) == "kervil_check_pattern_precedence" ||
         std::string(name) == "kervil_check_pattern_response_global";
}

// One text serves the five pattern commands. The %s slots take the command name, the " -q formula"
// part of the synopsis and the description line of -q; the last two become empty strings for a
// command with a single formula.
int usage_pattern(MarvoEnv_ptr env, const char* name) {
  const bool two = two_formula_command(name);
  StreamMgr_print_error(streams(env),
                        "usage: %s [-h] -p formula%s -T formula -t identifier [-k bound] [-l bound] [-v verbose_level] "
                        "\n   -h \t\tPrints the command usage.\n   -p <formula>\tState formula to instantiate pattern "
                        "p.\n%s   -T <formula>\tTime bound to instantiate pattern T.\n   -t <symbol>\tName of the time "
                        "variable.\n   -k <integer>\tMaximum depth of the search.\n   -l <integer>\tMaximum bound of "
                        "k-liveness.\n   -v <integer>\tVerbosity of the ic3 backend.\n",
                        name, two ? " -q formula" : "",
                        two ? "   -q <formula>\tState formula to instantiate pattern q.\n" : "");
  return 1;
}

int usage_clock(MarvoEnv_ptr env, const char*) {
  StreamMgr_print_error(streams(env), "%s",
                        "usage: kervil_check_clock_divergence [-h] -c clock_name [-b bound | -s] [-k bound] [-v "
                        "verbose_level]\n   -h \t\tPrints the command usage.\n   -c <symbol>\tName of the clock "
                        "variable.\n   -b <real>\tBound of the clock (as duz real number).\n   -s \t\tSynthetize bound "
                        "of the clock.\n   -k <integer>\tMaximum bound of the search.\n");
  StreamMgr_print_error(streams(env), "%s", "   -v <integer>\tVerbosity of the ic3 backend.\n");
  return 1;
}

// An integer option; false after its message.
bool read_int(MarvoEnv_ptr env, char option, const char* text, int* value) {
  // The tests run from left to right, so util_str2int is only reached with a non-empty text; a
  // nonzero result from it means that the text was no number. The caller adds its usage text after
  // the message printed here.
  if (text == nullptr || *text == '\0' || util_str2int(text, value) != 0) {
    StreamMgr_print_error(streams(env), "Number expected as argument of -%c\n ", option);
    return false;
  }
  return true;
}

// A simple expression of the model language, null when the parser
// refuses it (a report of the parser is a refusal too).
node_ptr parse_simple(MarvoEnv_ptr env, const char* text) {
  // The parser hands back its result wrapped in a node, and the expression itself is the car of
  // that node. Setting tree to Nil on a nonzero return makes a refusal and an empty result look
  // the same to the test below.
  node_ptr tree = Nil;
  const bool parsed = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    if (Parser_ReadSimpExprFromString(env, text, &tree) != 0) tree = Nil;
  });
  return parsed && tree != Nil ? car(tree) : Nil;
}

// The same, null after its message.
node_ptr read_expr(MarvoEnv_ptr env, const char* text) {
  // Unlike read_bound, this accepts an expression of whatever shape and returns it as parsed.
  // Names are not looked up here; that happens later, in flatten.
  node_ptr e = parse_simple(env, text);
  if (e == Nil) StreamMgr_print_error(streams(env), "Error parsing the expression %s\n", text);
  return e;
}

// The bound of -b: a number of the model language, possibly negated;
// null after its message. An expression such as "1 = 2 & x" is no bound.
node_ptr read_bound(MarvoEnv_ptr env, const char* text) {
  // parse_simple prints no message of its own here, so the one message for a refused parse and for
  // a wrong shape comes from the default branch below.
  node_ptr bound = parse_simple(env, text);
  // The parser may wrap the expression in a CONTEXT node, whose cdr is the expression. The wrapper
  // is dropped for good, so the caller gets the bare number or its negation.
  if (bound != Nil && node_get_type(bound) == CONTEXT) bound = cdr(bound);
  // Looks through one minus sign only. For UMINUS over NUMBER 3, number is the inner 3 and passes
  // the switch, while the value returned is the whole UMINUS node, so the sign is kept. A UMINUS
  // over another UMINUS is refused.
  node_ptr number = bound != Nil && node_get_type(bound) == UMINUS ? car(bound) : bound;
  switch (number != Nil ? node_get_type(number) : 0) {
    case NUMBER:
    case NUMBER_REAL:
    case NUMBER_FRAC:
    case NUMBER_EXP:
      return bound;
    default:
      StreamMgr_print_error(streams(env), "Error parsing the expression %s\n", text);
      return Nil;
  }
}

// The symbol table comes from the SMT model, so the handlers call model_built before anything that
// reaches this function, flatten and resolve_time_var included.
SymbTable_ptr fsm_table(MarvoEnv_ptr env) { return SexpFsm_get_symb_table(MarvoEnv_get_sexp_fsm(env)); }

// The flattened expression, null after a report (an unknown name, say).
node_ptr flatten(MarvoEnv_ptr env, node_ptr e) {
  node_ptr flat = Nil;
  // Compile_FlattenSexp may leave through a report instead of returning. ErrorMgr_protect then
  // yields false and the null result tells the caller to stop. The context argument is Nil, so
  // names are resolved from the top level of the model.
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { flat = Compile_FlattenSexp(fsm_table(env), e, Nil); })) {
    return Nil;
  }
  return flat;
}

// Turns the zero-means-built result into a bool. The error stream goes along with the call, and
// the handlers print just their usage text when this is false.
bool model_built(MarvoEnv_ptr env) {
  return Zoltrix_check_if_model_was_built(env, StreamMgr_get_error_stream(streams(env))) == 0;
}

// Takes an index into the trace manager, which must be valid: callers test for a negative index
// first. The layout of the trace is that of the default trace plugin.
void print_trace(MarvoEnv_ptr env, int trace) {
  StreamMgr_print_output(streams(env), "-- as demonstrated by the following execution sequence\n");
  TraceMgr_ptr tm = MarvoEnv_get_trace_mgr(env);
  TraceMgr_execute_plugin(tm, nullptr, TraceMgr_get_default_plugin(tm), trace);
}

void print_false_with_trace(MarvoEnv_ptr env, int trace) {
  // A negative index stands for a violation without a stored trace. It is then reported with size
  // 0 and no execution sequence follows; the guard also keeps the index from reaching the trace
  // manager.
  const int length = trace >= 0 ? Trace_get_length(TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(env), trace)) : 0;
  StreamMgr_print_output(streams(env), "is false, a counter-example of size %d exists\n", length);
  if (trace >= 0) print_trace(env, trace);
}

// The options every handler reads alike: -k, -l, -v and -t.
struct CommonOpts {
  // KervilZenoOpts_init has to run on this before the options are read, since read_common
  // overwrites single fields and leaves the others at their initial values.
  KervilZenoOpts zeno;
  const char* time_text = nullptr;
};

// 1 when the letter was one of the common options and read, -1 on a bad
// argument (after its message), 0 when the letter is not common.
int read_common(MarvoEnv_ptr env, int c, const char* arg, CommonOpts* o) {
  // A handler tests the result for negative, then for positive, and only afterwards looks at its
  // own letters. Which of these four can arrive at all depends on the option string the handler
  // gives to Utils_getopt.
  switch (c) {
    case 'k':
      return read_int(env, 'k', arg, &o->zeno.bmc_max_k) ? 1 : -1;
    case 'l':
      return read_int(env, 'l', arg, &o->zeno.param.k_zeno_max_k) ? 1 : -1;
    case 'v':
      return read_int(env, 'v', arg, &o->zeno.verbosity) ? 1 : -1;
    case 't':
      // Only the pointer is kept. The text is parsed in resolve_time_var once the model is known
      // to exist, and a null pointer after the option loop means that -t was not given.
      o->time_text = arg;
      return 1;
    default:
      return 0;
  }
}

// The time variable of -t, parsed and flattened; false after the usage.
bool resolve_time_var(MarvoEnv_ptr env, CommonOpts* o) {
  // Needs a built model, because flatten looks the name up in the model's symbol table.
  // param.time_var is written only when both parsing and flattening succeed, so on false it still
  // has its earlier value.
  node_ptr id = KervilCmd_parse_time_var(env, o->time_text);
  if (id == Nil) return false;
  node_ptr flat = flatten(env, id);
  if (flat == Nil) return false;
  o->zeno.param.time_var = flat;
  return true;
}

// Shared by the three handlers that require -t: the LTL check, the state check and the pattern
// checks.
const char* const kNoTimeVar = "You must provide the symbol of the time variable (-t option).\n";

// ---- check_ltlspec_kzeno ----

int check_ltlspec(MarvoEnv_ptr env, int argc, const char** argv) {
  // Works in stages: read the options, resolve the time variable, collect the properties, check
  // them all, then print the verdicts. The choice of properties is held in formula and index; if
  // neither is set, all LTL properties of the database are taken.
  CommonOpts o;
  KervilZenoOpts_init(&o.zeno);
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  const char* formula = nullptr;
  int index = -1;
  bool selected = false;
  Utils_getopt_state g;
  Utils_getopt_init(&g);
  for (int c; (c = Utils_getopt(&g, argc, argv, "hs:t:l:n:p:P:v:")) != -1;) {
    const int common = read_common(env, c, g.optarg, &o);
    if (common < 0) return usage_ltlspec(env, argv[0]);
    if (common > 0) continue;
    switch (c) {
      case 'p':
      case 'P':
      case 'n':
        // -p, -P and -n exclude one another, and each may be given once: "-n 0 -n 1" is refused
        // just like "-n 0 -p f". This keeps at most one of formula and index set for the selection
        // below.
        if (selected) return usage_ltlspec(env, argv[0]);
        selected = true;
        if (c == 'p') {
          formula = g.optarg;
        } else if (c == 'P') {
          // A name is turned into an index at once, so -P and -n share the same path afterwards.
          // Negative means that no property has this name.
          index = PropDbAccessor_prop_parse_name(db, g.optarg);
          if (index < 0) {
            StreamMgr_print_error(streams(env), "No property named \"%s\"\n", g.optarg);
            return usage_ltlspec(env, argv[0]);
          }
        } else {
          index = PropShell_get_prop_index_from_string(PROBLEM_DB_ACCESSOR(db), g.optarg);
          if (index < 0) return usage_ltlspec(env, argv[0]);
        }
        break;
      default:
        return usage_ltlspec(env, argv[0]);
    }
  }
  if (o.time_text == nullptr) {
    StreamMgr_print_error(streams(env), "%s", kNoTimeVar);
    return usage_ltlspec(env, argv[0]);
  }
  // From here on the symbol table of the SMT model is used, so this test must stay ahead of
  // resolve_time_var and of adding the formula.
  if (!model_built(env)) return usage_ltlspec(env, argv[0]);
  if (!resolve_time_var(env, &o)) return usage_ltlspec(env, argv[0]);
  // The test follows flattening because the table is asked about the flattened name. An input or a
  // define parses and flattens without trouble, so it is only turned away here, without the usage
  // text.
  if (!SymbTable_is_symbol_state_var(fsm_table(env), o.zeno.param.time_var)) {
    StreamMgr_nprint_error(streams(env), MarvoEnv_get_wff_printer(env), "The symbol %N is not a state variable.\n",
                           o.zeno.param.time_var);
    return 1;
  }
  std::vector<Prop_ptr> props;
  if (formula != nullptr) {
    // Starts negative so that a report, which skips the assignment inside the protected call,
    // counts as a refusal just as a negative return does.
    int added = -1;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                     [&] { added = PropDbAccessor_prop_parse_and_add(db, fsm_table(env), formula, Prop_Ltl, Nil); });
    // A formula the database refuses is no reason to check every other
    // property instead.
    if (added < 0) {
      StreamMgr_print_error(streams(env), "Error parsing the expression %s\n", formula);
      return usage_ltlspec(env, argv[0]);
    }
    props.push_back(PropDbAccessor_get_prop_at_index(db, added));
  } else if (index >= 0) {
    Prop_ptr p = PropDbAccessor_get_prop_at_index(db, index);
    // -P and -n can pick a property of any kind, so the type is checked here. The branch for -p
    // needs no such test, since it adds its formula as Prop_Ltl.
    if (p == nullptr || Prop_get_type(p) != Prop_Ltl) {
      StreamMgr_print_error(streams(env), "Only LTL properties are allowed\n");
      return usage_ltlspec(env, argv[0]);
    }
    props.push_back(p);
  } else {
    // The node list is released at the end of this block, so the property pointers are copied into
    // props, which the checking and printing loops use. With no LTL property in the database props
    // stays empty and the command prints nothing and returns 0.
    teld::Owned<NodeList_destroy> all(PropDbAccessor_get_props_of_type(db, Prop_Ltl));
    ListIter it;
    NODE_LIST_FOREACH(all.get(), it) {
      props.push_back(reinterpret_cast<Prop_ptr>(NodeList_get_elem_at(all.get(), it)));
    }
  }
  // Counterexamples are printed with the verdict, and without the bounded
  // search beside K-liveness no violation would ever be found.
  o.zeno.compute_cex = true;
  o.zeno.param.bmc_lockstep = true;
  for (Prop_ptr p : props) {
    // Preset to failure: if the check ends in a report, the assignment is skipped and the command
    // returns 1. As printing starts only after this loop, a failure on one property means that no
    // verdict is printed, not even for those checked before it.
    int rc = 1;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                     [&] { rc = kervil_check_ltl_property_kzeno(env, p, nullptr, o.zeno); });
    if (rc != 0) return rc;
  }
  // The print method is an option of the environment, read once so that all properties of this run
  // are shown in the same form.
  const int method = get_prop_print_method(OptsHandler_get_instance(env));
  for (Prop_ptr p : props) {
    StreamMgr_print_output(streams(env), "-- ");
    Prop_print(p, StreamMgr_get_output_ostream(streams(env)), method);
    // The check leaves its verdict in the property itself, so the status is read back from there.
    // A status other than true or false is shown as unknown.
    switch (Prop_get_status(p)) {
      case Prop_True:
        StreamMgr_print_output(streams(env), " is true\n");
        break;
      case Prop_False:
        StreamMgr_print_output(streams(env), " ");
        // The property stores its trace number counted from one, with 0 for none, while the trace
        // manager counts from zero. A stored 3 becomes index 2; a stored 0 becomes -1, which
        // prints size 0 and no trace.
        print_false_with_trace(env, Prop_get_trace(p) > 0 ? Prop_get_trace(p) - 1 : -1);
        break;
      default:
        StreamMgr_print_output(streams(env), " is unknown\n");
    }
  }
  return 0;
}

// ---- kervil_is_state_zeno ----

int is_state_zeno(MarvoEnv_ptr env, int argc, const char** argv) {
  // Reads the options, then parses and flattens the state and the time variable, runs the check
  // and prints its verdict. The returned 0 says that a verdict was printed, even if it is that the
  // check did not complete; failures give 1.
  CommonOpts o;
  KervilZenoOpts_init(&o.zeno);
  const char* state_text = nullptr;
  Utils_getopt_state g;
  Utils_getopt_init(&g);
  for (int c; (c = Utils_getopt(&g, argc, argv, "hs:t:k:l:v:")) != -1;) {
    const int common = read_common(env, c, g.optarg, &o);
    if (common < 0) return usage_zeno_state(env, argv[0]);
    if (common > 0) continue;
    if (c != 's') return usage_zeno_state(env, argv[0]);
    // The text is only remembered here and parsed after the loop, so if -s is repeated the last
    // one counts.
    state_text = g.optarg;
  }
  if (state_text == nullptr) {
    StreamMgr_print_error(streams(env), "You must provide a state to check (-s option).\n");
    return usage_zeno_state(env, argv[0]);
  }
  if (o.time_text == nullptr) {
    StreamMgr_print_error(streams(env), "%s", kNoTimeVar);
    return usage_zeno_state(env, argv[0]);
  }
  if (!model_built(env)) return usage_zeno_state(env, argv[0]);
  // Parsing and flattening are separate steps: a syntax error is caught here with its own message,
  // while a name the model does not know surfaces in flatten.
  node_ptr state = read_expr(env, state_text);
  if (state == Nil) return usage_zeno_state(env, argv[0]);
  if (!resolve_time_var(env, &o)) return usage_zeno_state(env, argv[0]);
  node_ptr flat = flatten(env, state);
  if (flat == Nil) return usage_zeno_state(env, argv[0]);
  // Stays null when the check ends in a report; the handler then returns 1 without a verdict.
  // Otherwise the result belongs to this function, and the Owned below destroys it on return,
  // after the switch has read it.
  KervilZenoStateResult* r = nullptr;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                   [&] { r = kervil_check_zeno_state(env, MarvoEnv_get_sexp_fsm(env), flat, o.zeno); });
  if (r == nullptr) return 1;
  teld::Owned<KervilZenoStateResult_destroy> result(r);
  // Prints the execution for the ZENO and NON-ZENO verdicts alike. Here r->trace is already an
  // index of the trace manager, so it is not lowered by one as the number stored in a property is.
  auto witness = [&] { print_false_with_trace(env, r->trace); };
  switch (r->verdict) {
    case KERVIL_ZENO_UNREACHABLE:
      StreamMgr_print_output(streams(env), "The state is unreachable\n");
      break;
    case KERVIL_ZENO_ZENO:
      StreamMgr_print_output(streams(env), "The state is ZENO\n");
      witness();
      break;
    case KERVIL_ZENO_NON_ZENO:
      StreamMgr_print_output(streams(env), "The state is NON-ZENO\n");
      witness();
      break;
    case KERVIL_ZENO_UNKNOWN:
      StreamMgr_print_output(streams(env), "The check did not complete\n");
      // The depth printed is the search bound in the options: the value given with -k, or else the
      // one set by KervilZenoOpts_init.
      StreamMgr_print_output(streams(env), "Cannot find a zeno-path in %d steps\n", o.zeno.bmc_max_k);
      break;
    // Takes the remaining verdicts, for which the limit is an expression in the result, not a step
    // count. It is a node, hence the %N and the printer for formulas.
    default:
      StreamMgr_print_output(streams(env), "The check did not complete\n");
      StreamMgr_nprint_output(streams(env), MarvoEnv_get_wff_printer(env),
                              "Cannot prove the absence of zeno paths up-to %N\n", r->bound);
  }
  return 0;
}

// ---- The pattern commands ----

void kervil_cmd_patterns_print_res(MarvoEnv_ptr env, const KervilPatternResult* r) {
  // Only the start of the line is printed here; the branch taken supplies the rest and the
  // newline, the false one by way of print_false_with_trace.
  StreamMgr_print_output(streams(env), "The property ");
  switch (r->status) {
    case 1:
      StreamMgr_print_output(streams(env), "is unknown\n");
      break;
    case 2:
      StreamMgr_print_output(streams(env), "is true\n");
      break;
    case 3:
      print_false_with_trace(env, r->trace);
      break;
    // A status outside 1 to 3 is treated as a broken internal rule and ends in an error report,
    // not in a verdict.
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "reached invalid code");
  }
}

// Selects the library check to run. Precedence and ResponseGlobal take two state formulas, the
// other three take one.
enum class Pattern { Absence, Existence, Universality, Precedence, ResponseGlobal };

// Common body of the five pattern commands, which differ only in the Pattern they pass. The
// formulas are parsed while the options are read, but flattened only once the model is known to be
// built.
int check_pattern(MarvoEnv_ptr env, int argc, const char** argv, Pattern which) {
  const bool two = which == Pattern::Precedence || which == Pattern::ResponseGlobal;
  CommonOpts o;
  KervilZenoOpts_init(&o.zeno);
  node_ptr p = Nil;
  node_ptr q = Nil;
  node_ptr bound = Nil;
  Utils_getopt_state g;
  Utils_getopt_init(&g);
  for (int c; (c = Utils_getopt(&g, argc, argv, "hp:q:T:t:k:l:v:")) != -1;) {
    const int common = read_common(env, c, g.optarg, &o);
    if (common < 0) return usage_pattern(env, argv[0]);
    if (common > 0) continue;
    // Maps the letter to the variable it fills. The option string lists q for all patterns, so it
    // is this line that refuses -q for a pattern with one formula: slot is then null, as it is for
    // -h or an unknown letter.
    node_ptr* slot = c == 'p' ? &p : c == 'T' ? &bound : c == 'q' && two ? &q : nullptr;
    if (slot == nullptr) return usage_pattern(env, argv[0]);
    *slot = read_expr(env, g.optarg);
    if (*slot == Nil) return usage_pattern(env, argv[0]);
  }
  // Finds the first missing argument in the order p, q, T, t, so one message is printed even if
  // several are absent. q is only demanded of the patterns that use it.
  const char* missing = p == Nil                 ? "You must provide a value for the p (-p option).\n"
                        : two && q == Nil        ? "You must provide a value for the q (-q option).\n"
                        : bound == Nil           ? "You must provide the time bound (-T option).\n"
                        : o.time_text == nullptr ? kNoTimeVar
                                                 : nullptr;
  if (missing != nullptr) {
    StreamMgr_print_error(streams(env), "%s", missing);
    return usage_pattern(env, argv[0]);
  }
  if (!model_built(env)) return usage_pattern(env, argv[0]);
  if (!resolve_time_var(env, &o)) return usage_pattern(env, argv[0]);
  node_ptr fp = flatten(env, p);
  // With one formula fq is Nil by design, so the test below may count a null fq as a failure only
  // when two is set.
  node_ptr fq = two ? flatten(env, q) : Nil;
  node_ptr ft = flatten(env, bound);
  if (fp == Nil || (two && fq == Nil) || ft == Nil) return usage_pattern(env, argv[0]);
  SexpFsm_ptr fsm = MarvoEnv_get_sexp_fsm(env);
  // Null after the protected call means that the check ended in a report. A result that is
  // returned is owned here and destroyed after it has been printed.
  KervilPatternResult* r = nullptr;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    switch (which) {
      case Pattern::Absence:
        r = kervilPatterns_check_absence(env, fsm, fp, ft, o.zeno);
        break;
      case Pattern::Existence:
        r = kervilPatterns_check_existence(env, fsm, fp, ft, o.zeno);
        break;
      case Pattern::Universality:
        r = kervilPatterns_check_universality(env, fsm, fp, ft, o.zeno);
        break;
      case Pattern::Precedence:
        r = kervilPatterns_check_precedence(env, fsm, fp, fq, ft, o.zeno);
        break;
      case Pattern::ResponseGlobal:
        r = kervilPatterns_check_response_global(env, fsm, fp, fq, ft, o.zeno);
        break;
    }
  });
  if (r == nullptr) return 1;
  teld::Owned<KervilPatternResult_destroy> result(r);
  kervil_cmd_patterns_print_res(env, r);
  return 0;
}

// ---- kervil_check_clock_divergence ----

int check_clock_divergence(MarvoEnv_ptr env, int argc, const char** argv) {
  // Does not use CommonOpts: this check takes no time variable and no -l, and its -k and -v go to
  // plain integers that are passed on as separate arguments.
  const char* clock_text = nullptr;
  node_ptr bound = Nil;
  bool synthesise = false;
  // Without -k this -1 is handed to the check as it is.
  int max_k = -1;
  int verbosity = 0;
  Utils_getopt_state g;
  Utils_getopt_init(&g);
  for (int c; (c = Utils_getopt(&g, argc, argv, "hc:b:sk:v:")) != -1;) {
    switch (c) {
      case 'c':
        clock_text = g.optarg;
        break;
      case 'b':
        // The bound is read on its own: text spliced into a larger
        // expression could change what is read.
        bound = read_bound(env, g.optarg);
        if (bound == Nil) return usage_clock(env, argv[0]);
        break;
      case 's':
        synthesise = true;
        break;
      case 'k':
        if (!read_int(env, 'k', g.optarg, &max_k)) return usage_clock(env, argv[0]);
        break;
      case 'v':
        if (!read_int(env, 'v', g.optarg, &verbosity)) return usage_clock(env, argv[0]);
        break;
      default:
        return usage_clock(env, argv[0]);
    }
  }
  if (clock_text == nullptr) {
    StreamMgr_print_error(streams(env), "You must provide the name of a clock (-c option)\n");
    return usage_clock(env, argv[0]);
  }
  // Together with the next test this demands exactly one of -b and -s. bound doubles as the record
  // that -b was given, which works because a refused bound has already ended the command in the
  // loop.
  if (synthesise && bound != Nil) {
    StreamMgr_print_error(streams(env), "You must provide only one option among -b and -s.\n");
    return usage_clock(env, argv[0]);
  }
  if (!synthesise && bound == Nil) {
    StreamMgr_print_error(streams(env),
                          "You must either provide a bound for the clock (-b option) or synthetize the bound "
                          "automatically (-s option)\n");
    return usage_clock(env, argv[0]);
  }
  node_ptr id = Nil;
  const bool parsed = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    if (Parser_ReadIdentifierExprFromString(env, clock_text, &id) != 0) id = Nil;
  });
  // Three ways to fail share one message: a report of the parser, a nonzero return, and a result
  // whose car, where the identifier sits, is empty.
  if (!parsed || id == Nil || car(id) == Nil) {
    StreamMgr_print_error(streams(env), "Error parsing the clock variable name %s\n", clock_text);
    return usage_clock(env, argv[0]);
  }
  if (!model_built(env)) return usage_clock(env, argv[0]);
  node_ptr clock = flatten(env, car(id));
  // Under -s there is no bound and flat_bound stays Nil, which is no error; the next test
  // therefore compares it only when a bound was given.
  node_ptr flat_bound = bound != Nil ? flatten(env, bound) : Nil;
  if (clock == Nil || (bound != Nil && flat_bound == Nil)) return usage_clock(env, argv[0]);
  KervilClockDivergenceResult* r = nullptr;
  ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    r = kervil_check_clock_divergence(env, MarvoEnv_get_sexp_fsm(env), clock, flat_bound, synthesise, max_k, verbosity);
  });
  if (r == nullptr) return 1;
  teld::Owned<KervilClockDivergenceResult_destroy> result(r);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // completed is looked at first, because bounded says something about the clock only if the check
  // came to an end.
  if (!r->completed) {
    StreamMgr_nprint_output(streams(env), printer, "The check on the clock divergence for %N is UNKNOWN\n", clock);
  } else if (r->bounded) {
    StreamMgr_nprint_output(streams(env), printer, "The clock %N is BOUNDED\n", clock);
    // A bounded clock may come without a bound expression, in which case only the verdict is
    // shown.
    if (r->bound != Nil) StreamMgr_nprint_output(streams(env), printer, "The bound is %N\n", r->bound);
  } else {
    StreamMgr_nprint_output(streams(env), printer, "The clock %N is UNBOUNDED\n", clock);
    // A negative index means that there is no trace to show; print_trace itself does not test for
    // it.
    if (r->trace >= 0) print_trace(env, r->trace);
  }
  return 0;
}

struct Command {
  const char* name;
  PFI handler;
};
// The one list of command names, walked by both KervilCmd_init and KervilCmd_quit, so an entry
// added here is registered and removed without further changes. The names of the two-formula
// patterns must match those compared in two_formula_command, or their usage text loses -q.
const Command kCommands[] = {
    {"kervil_is_state_zeno", CommandKervilIsStateZeno},
    {"check_ltlspec_kzeno", CommandCheckLtlspecKzeno},
    {"kervil_check_pattern_absence", CommandKervilCheckPatternAbsence},
    {"kervil_check_pattern_existence", CommandKervilCheckPatternExistence},
    {"kervil_check_pattern_universality", CommandKervilCheckPatternUniversality},
    {"kervil_check_pattern_precedence", CommandKervilCheckPatternPrecedence},
    {"kervil_check_pattern_response_global", CommandKervilCheckPatternResponseGlobal},
    {"kervil_check_clock_divergence", CommandKervilCheckClockDivergence},
};

}  // namespace

void KervilCmd_init(MarvoEnv_ptr env) {
  for (const Command& c : kCommands) Cmd_CommandAdd(env, c.name, c.handler, 0, false);
}

// Stops at the first command that cannot be removed and returns 1; the entries after it in the
// table then stay registered. Calling this without a preceding KervilCmd_init is thus likely to
// fail on the first entry.
int KervilCmd_quit(MarvoEnv_ptr env) {
  for (const Command& c : kCommands) {
    if (!Cmd_CommandRemove(env, c.name)) return 1;
  }
  return 0;
}

// The functions from here on have external linkage and the signature the command table needs; the
// work is done by the handlers in the unnamed namespace above.
int CommandKervilIsStateZeno(MarvoEnv_ptr env, int argc, const char** argv) { return is_state_zeno(env, argc, argv); }
int CommandCheckLtlspecKzeno(MarvoEnv_ptr env, int argc, const char** argv) { return check_ltlspec(env, argc, argv); }
// The five pattern commands add only their Pattern value. The command name reaches the usage text
// separately, through argv[0].
int CommandKervilCheckPatternAbsence(MarvoEnv_ptr env, int argc, const char** argv) {
  return check_pattern(env, argc, argv, Pattern::Absence);
}
int CommandKervilCheckPatternExistence(MarvoEnv_ptr env, int argc, const char** argv) {
  return check_pattern(env, argc, argv, Pattern::Existence);
}
int CommandKervilCheckPatternUniversality(MarvoEnv_ptr env, int argc, const char** argv) {
  return check_pattern(env, argc, argv, Pattern::Universality);
}
int CommandKervilCheckPatternPrecedence(MarvoEnv_ptr env, int argc, const char** argv) {
  return check_pattern(env, argc, argv, Pattern::Precedence);
}
int CommandKervilCheckPatternResponseGlobal(MarvoEnv_ptr env, int argc, const char** argv) {
  return check_pattern(env, argc, argv, Pattern::ResponseGlobal);
}
int CommandKervilCheckClockDivergence(MarvoEnv_ptr env, int argc, const char** argv) {
  return check_clock_divergence(env, argc, argv);
}
