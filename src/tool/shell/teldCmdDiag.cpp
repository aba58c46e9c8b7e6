// The commands that look at stored properties and traces: teld_debug_property,
// teld_show_property, teld_check_ltlspec_on_trace and teld_show_traces.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/shell/cmd/cmdInt.h"
#include "checker/core/shell/trace/traceCmd.h"
#include "checker/core/trace/Trace.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/utils.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/TeldCmdState.h"
#include "tool/core/checks/TeldDiagProperty.h"
#include "tool/core/TeldPkg.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/results/TeldSpecProp.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/utils/TeldOutputs.h"
#include "tool/shell/teldCmd.h"

namespace {

// A null command state counts as not built, so a caller that got true may dereference the state at
// once, as the handlers below do when they fetch the specification.
bool diag_built(MarvoEnv_ptr env) {
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  return state != nullptr && TeldCmdState_is_teld_built(state);
}

void diag_log_built(MarvoEnv_ptr env) {
  if (opt_verbose_level_ge(MarvoEnv_get_opts_handler(env), 3)) {
    Logger_log(TeldEnv_get_logger(env), "teld already built\n");
  }
}

// Turns command-line text into the form component names are looked up by: the string is found in
// the string manager, wrapped in an ATOM node and passed through the normalizer. A plain text
// comparison would not do, since TeldSpec_get_component takes a node.
node_ptr diag_name(MarvoEnv_ptr env, const char* text) {
  auto nodes = MarvoEnv_get_node_mgr(env);
  auto strings = MarvoEnv_get_string_mgr(env);
  node_ptr atom =
      NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), atom);
}

// Counts the slots of the problem database beneath the accessor. The accessor is used without a
// check, so the caller must rule out null first, as diag_valid_index does.
int diag_slots(TeldPropDbAccessor_ptr dba) {
  return ProblemDb_get_size(ProblemDbAccessor_get_db(PROBLEM_DB_ACCESSOR(dba)));
}

// Whether index names an entry; prints the range error when it does not.
bool diag_valid_index(MarvoEnv_ptr env, TeldPropDbAccessor_ptr dba, int index) {
  // The tests run from cheap to dependent: the accessor must exist and the index be non-negative
  // before the lookup. A null entry at the index is refused like an index out of range.
  if (dba != nullptr && index >= 0 && TeldPropDbAccessor_get_prop_at_index(dba, index) != nullptr) return true;
  // The upper bound is the last slot, not the count: a database of 3 slots reports [0,2]. With no
  // accessor, or with an empty database, the range printed is [0,-1].
  const int last = dba != nullptr ? diag_slots(dba) - 1 : -1;
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                        "Error: property index \"%d\" is not valid (must be in the range [%d,%d]).\n", index, 0, last);
  return false;
}

// Returns 1 so that a handler can take the result as its own failing status. The -h option comes
// here too and so ends with the same status as a wrong option.
int diag_check_ltlspec_usage(MarvoEnv_ptr env) {
  StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(s,
                        "usage: teld_check_ltlspec_on_trace [-h] [-i] [-n <number> | -P <name> | [[-c <name>] -p "
                        "\"expr\"]]]\n                                   [-l loopback] trace_number\n");
  StreamMgr_print_error(s, " -h \t\tPrints the command usage\n");
  StreamMgr_print_error(s, " -i \t\tForces the use of SMT solver\n");
  StreamMgr_print_error(s, " -n <number>\tChecks only the property with the given index number\n");
  StreamMgr_print_error(s, " -P <name>\tChecks only the property with the given name\n");
  StreamMgr_print_error(s, " -c <name>\tComponent name to be assigned to the input formula\n");
  StreamMgr_print_error(s, " -p \"expr\"\tChecks only the given formula \"expr\"\n");
  StreamMgr_print_error(s, " -l <loopback>\tChecks the formula on the trace using <loopback> value\n");
  StreamMgr_print_error(s, " \t\t(loopbacks count the states from 0: the loop printed at N.4 is loopback 3)\n");
  StreamMgr_print_error(s, " trace_number\tThe number of the trace to performs the check\n");
  return 1;
}

// Loopbacks are state indexes from 0, the states of a printed trace count
// from 1: the first loopback of the trace shown both ways.
void diag_loopback_counting(StreamMgr_ptr streams, Trace_ptr trace, int number) {
  // For example, on trace 2 with a first loopback of 3 the line reads "loopback 3 is the loop
  // printed at 2.4".
  const int first = Trace_get_first_loopback_from(trace, nullptr);
  // A negative value means that no loopback was found, so there is nothing to translate and the
  // hint is left out.
  if (first < 0) return;
  StreamMgr_print_error(streams, "Loopbacks count the states from 0: loopback %d is the loop printed at %d.%d.\n",
                        first, number, first + 1);
}

// Like the other usage routine it returns 1, which teld_show_traces hands straight back after -h,
// an unknown option or a combination it refuses.
int diag_show_traces_usage(MarvoEnv_ptr env) {
  StreamMgr_ptr s = MarvoEnv_get_stream_mgr(env);
  StreamMgr_print_error(s,
                        "usage: teld_show_traces [-h] [-v] [-t] [-A] [-m | -o file] [-a | "
                        "trace_number[.from_state[:[to_state]]]\n");
  StreamMgr_print_error(s, " -h \t\tPrints the command usage.\n");
  StreamMgr_print_error(s, " -v \t\tVerbosely prints traces content (unchanged vars also).\n");
  StreamMgr_print_error(s, " -a \t\tPrints all the currently stored traces.\n");
  StreamMgr_print_error(s, " -t \t\tPrints only the total number of currently stored traces.\n");
  StreamMgr_print_error(s, " -A \t\tPrints the trace in anonimized form.\n");
  StreamMgr_print_error(s,
                        " -m \t\tPipes output through the program specified by the \"PAGER\"\n\t\tenvironment variable "
                        "if defined, else through the UNIX command \"more\".\n");
  StreamMgr_print_error(s, " -o file\tWrites the generated output to \"file\".\n");
  StreamMgr_print_error(s, " trace_number\tThe number of the trace to be printed.\n");
  StreamMgr_print_error(s, " from_state\tLeft end of the trace slice to be printed.\n");
  StreamMgr_print_error(
      s, " to_state\tRight end of the trace slice to printed.\n\t\t(if omitted, last step is assumed by default).\n");
  return 1;
}

}  // namespace

// Settles on at most one property, checks that its category and status allow a diagnosis, then
// leaves the work to teldDiagProperty_debug_prop. The body runs inside TeldCmd_run, which supplies
// the parsed options; the value the lambda returns is the status of the command.
int teld_cmd_teld_debug_property(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdDebugProperty, argc, argv, [&](TeldCmdOpts_ptr opts) {
    // A report that stopped half-way leaves no indentation to the next
    // command's messages (nor to the failure said after it).
    struct ResetIndent {
      MarvoEnv_ptr env;
      // Being a destructor, this runs on each of the early returns below as well as at the normal
      // end, so no exit path has to remember it.
      ~ResetIndent() { StreamMgr_reset_indent_size(MarvoEnv_get_stream_mgr(env)); }
    } reset{env};
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    // Its formulas are evaluated on the traces as over discrete time.
    teld_cmd_require_discrete_time(env);
    if (!diag_built(env)) {
      StreamMgr_print_error(streams, "A model must be read before. \n");
      return 1;
    }
    diag_log_built(env);
    TeldSpec_ptr spec = TeldCmdState_get_teld(TeldEnv_get_cmd_state(env));
    TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
    OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
    const char* name = OptsHandler_get_string_option_value(h, "P");
    // -1 stands for "no property chosen" from here to the final call. It cannot clash with a real
    // choice, because entries are numbered from 0.
    int index = -1;
    // Asks whether -n was given instead of testing its value, since 0 is a valid index.
    if (TeldCmdOpts_is_option_given(opts, 'n')) {
      index = OptsHandler_get_int_option_value(h, "n");
      if (!diag_valid_index(env, dba, index)) return 1;
    }
    // The name is resolved after the number, so if both are present the index found by name is the
    // one used.
    if (name != nullptr) {
      index = teld_cmd_get_prop_index(env, spec, name);
      if (index == -1) {
        StreamMgr_print_error(streams, "Error: no property named '%s'\n", name);
        return 1;
      }
    }
    if (index != -1) {
      TeldProp_ptr entry = TeldPropDbAccessor_get_prop_at_index(dba, index);
      const TeldPropCategory cat = TeldProp_get_category_prop(entry);
      const TeldPropStatus st = TeldProp_get_status(entry);
      // Two groups of categories are told apart. Entailments and proof obligations can be debugged
      // when they failed; consistency, possibility, assumption and guarantee properties when they
      // hold. An entailment with status OK is thus turned away here, while a consistency check
      // with status OK goes on to the report.
      const bool failing_kind = cat == TELD_PROP_ENTAILMENT || cat == TELD_PROP_PROOF_OBLIG;
      if (failing_kind && st != TELD_PROP_STATUS_NOT_OK) {
        if (name != nullptr) {
          StreamMgr_print_error(streams, "Error: the status of property named '%s' is different to NOT OK. \n", name);
        } else {
          StreamMgr_print_error(streams, "Error: the status of property '%d' is different to NOT OK. \n", index);
        }
        return 1;
      }
      const bool holding_kind = cat == TELD_PROP_CONSISTENCY || cat == TELD_PROP_POSSIBILITY ||
                                cat == TELD_PROP_ASSUMPTION || cat == TELD_PROP_GUARANTEE;
      // Reached with failing_kind true only if the status was NOT OK, so that case passes. A
      // category in neither group is refused here whatever its status.
      if (!failing_kind && !(holding_kind && st == TELD_PROP_STATUS_OK)) {
        if (name != nullptr) {
          StreamMgr_print_error(streams, "Error: the status of property named '%s' is different to OK. \n", name);
        } else {
          StreamMgr_print_error(streams, "Error: the status of property '%d' is different to OK. \n", index);
        }
        return 1;
      }
    }
    // Without -n or -P the index is still -1 and the status tests above were skipped; the callee
    // receives -1 and deals with the whole choice itself.
    return teldDiagProperty_debug_prop(spec, index, OptsHandler_get_bool_option_value(h, "s"));
  });
}

// Collects filters from the options and hands them to the property database in one call. Name,
// index and component are checked first, so a wrong one fails the command before anything is
// listed.
int teld_cmd_teld_show_property(MarvoEnv_ptr env, int argc, const char** argv) {
  return TeldCmd_run(env, kTeldCmdShowProperty, argc, argv, [&](TeldCmdOpts_ptr opts) {
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    if (!diag_built(env)) {
      StreamMgr_print_error(streams, "A model must be read before. \n");
      return 1;
    }
    diag_log_built(env);
    TeldSpec_ptr spec = TeldCmdState_get_teld(TeldEnv_get_cmd_state(env));
    TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
    OptsHandler_ptr h = TeldCmdOpts_get_handler(opts);
    auto flag = [&](const char* letter) { return OptsHandler_get_bool_option_value(h, letter); };
    const char* name = OptsHandler_get_string_option_value(h, "P");
    int index = -1;
    if (TeldCmdOpts_is_option_given(opts, 'n')) {
      index = OptsHandler_get_int_option_value(h, "n");
      if (!diag_valid_index(env, dba, index)) return 1;
    }
    if (name != nullptr) {
      index = teld_cmd_get_prop_index(env, spec, name);
      if (index == -1) {
        StreamMgr_print_error(streams, "No property named '%s'\n", name);
        return 1;
      }
    }
    // Nil is passed on when -c is absent. When it is present, the name taken from the component
    // found replaces it, not the text typed by the user.
    node_ptr comp_name = Nil;
    const char* comp_text = OptsHandler_get_string_option_value(h, "c");
    if (comp_text != nullptr) {
      TeldComponent_ptr comp = TeldSpec_get_component(spec, diag_name(env, comp_text));
      if (comp == nullptr) {
        StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env),
                               "The component name '%N' does not exist in the input spec. \n",
                               diag_name(env, comp_text));
        return 1;
      }
      comp_name = TeldComponent_get_name(comp);
    }
    // Asking for proof obligations when none are stored is treated as an answer, not an error: the
    // hint goes to the normal output and the status is 0.
    if (flag("r") && (dba == nullptr || !TeldPropDbAccessor_exists_proof_oblig(dba))) {
      StreamMgr_print_output(streams,
                             "No proof obligation has been yet stored. \nUse command 'teld_check_refinement' in order "
                             "to store them. \n");
      return 0;
    }
    // Without a database there is nothing to list, and that counts as success. A bad -n, -P or -c
    // has already returned 1 by this point.
    if (dba == nullptr) return 0;
    TeldPropDbAccessor_show_property(dba, flag("s"), StreamMgr_get_output_stream(streams), comp_name, flag("v"),
                                     flag("a"), flag("g"), flag("q"), flag("r"), flag("t"), flag("f"), index);
    return 0;
  });
}

// Checks one formula, or the whole specification, on a stored trace. Unlike the two handlers above
// it parses its own options, inside ErrorMgr_protect. The protected lambda returns nothing, so
// each exit sets status before returning. Order matters: options, time domain, specification,
// trace number and loopback are all settled before a formula given with -p is added.
int teld_cmd_teld_check_ltlspec_on_trace(MarvoEnv_ptr env, int argc, const char** argv) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  int status = 0;
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
    int index = -1;
    // Shared by -n, -P and -p, which exclude one another: the second of them on the command line,
    // even the same letter twice, ends in the usage text.
    bool chosen = false;
    const char* formula = nullptr;
    // The loopback stays as text while options are read, because whether it is valid depends on
    // the trace, which is known later.
    const char* loop_text = nullptr;
    TeldComponent_ptr comp = nullptr;
    bool use_smt = false;
    Utils_getopt_state st;
    Utils_getopt_init(&st);
    int c;
    while ((c = Utils_getopt(&st, argc, argv, "hin:P:c:p:l:")) != -1) {
      switch (c) {
        case 'P':
          if (chosen) {
            status = diag_check_ltlspec_usage(env);
            return;
          }
          index = dba != nullptr ? TeldPropDbAccessor_prop_parse_name(dba, st.optarg) : -1;
          if (index == -1) {
            StreamMgr_print_error(streams, "No property named \"%s\"\n", st.optarg);
            status = 1;
            return;
          }
          chosen = true;
          break;
        case 'n':
          if (chosen) {
            status = diag_check_ltlspec_usage(env);
            return;
          }
          index = dba != nullptr ? PropShell_get_prop_index_from_string(PROBLEM_DB_ACCESSOR(dba), st.optarg) : -1;
          if (index == -1) {
            status = 1;
            return;
          }
          chosen = true;
          break;
        case 'p':
          if (chosen) {
            status = diag_check_ltlspec_usage(env);
            return;
          }
          formula = st.optarg;
          chosen = true;
          break;
        // The component is resolved as soon as the option is met, so the specification must
        // already be built here, ahead of the general test after the loop. The result is used when
        // a -p formula is added.
        case 'c':
          if (!diag_built(env)) {
            StreamMgr_print_error(streams, "A model must be read before. \n");
            status = 1;
            return;
          }
          comp = TeldSpec_get_component(TeldCmdState_get_teld(TeldEnv_get_cmd_state(env)), diag_name(env, st.optarg));
          if (comp == nullptr) {
            StreamMgr_print_error(
                streams, "Error: The specified component '%s' does not belong to the teld specification\n", st.optarg);
            status = 1;
            return;
          }
          break;
        case 'i':
          use_smt = true;
          break;
        case 'l':
          loop_text = st.optarg;
          break;
        case 'h':
        default:
          status = diag_check_ltlspec_usage(env);
          return;
      }
    }
    // Refused before anything is read or stored.
    teld_cmd_require_discrete_time(env);
    if (!diag_built(env)) {
      StreamMgr_print_error(streams, "A model must be read before. \n");
      status = 1;
      return;
    }
    TeldSpec_ptr spec = TeldCmdState_get_teld(TeldEnv_get_cmd_state(env));
    // A specification that needs this engine switches the SMT route on even if -i was not given;
    // -i can add to the choice but leaving it out cannot undo it.
    if (TeldSpec_is_zoltrix_required(spec)) use_smt = true;
    TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
    const int count = TraceMgr_get_size(traces);
    if (count == 0) {
      StreamMgr_print_error(streams, "There are no traces currently available.\n");
      status = 1;
      return;
    }
    // After the option loop, optind is the position of the first argument that is not an option,
    // so reaching argc means the trace number is absent.
    if (st.optind >= argc) {
      StreamMgr_print_error(streams, "No trace number was provided. \n");
      status = 1;
      return;
    }
    // Exactly one such argument is accepted. With "2 3" left over, argc - optind is 2, and the
    // message says that 2 were given.
    if (st.optind + 1 < argc) {
      StreamMgr_print_error(streams, "Error: wrong number of non option arguments; given %d but expected 1.\n",
                            argc - st.optind);
      status = diag_check_ltlspec_usage(env);
      return;
    }
    const char* arg = argv[st.optind];
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look wrong.
    errno = 0;
    const long value = std::strtol(arg, &end, 10);
    // Covers text with no digits (end stays at arg), trailing characters ("12x" stops at the x)
    // and overflow. The comparison with the int limits must precede the cast below, since long may
    // be wider than int.
    if (end == arg || *end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) {
      StreamMgr_print_error(streams,
                            "Error: \"%s\" is not a valid value for trace number (must be a positive integer).\n", arg);
      status = 1;
      return;
    }
    const int number = static_cast<int>(value);
    if (number < 1 || number > count) {
      StreamMgr_print_error(streams, "Error: \"%d\" is not a valid trace number. Acceptable range is 1..%d.\n", number,
                            count);
      status = 1;
      return;
    }
    // Users count traces from 1 and the manager from 0: trace 1 is index 0, and the range test
    // above keeps the index within 0..count-1.
    Trace_ptr trace = TraceMgr_get_trace_at_index(traces, number - 1);
    // The remaining steps need a loopback on this trace, so a trace refused here ends the command
    // before one is parsed or chosen.
    if (!teld_diag_prop_trace_has_loop(spec, trace, number)) {
      status = 1;
      return;
    }
    int loopback = 0;
    if (loop_text != nullptr) {
      int outcome = 0;
      loopback = Bmc_Utils_ConvertLoopFromString(loop_text, &outcome);
      if (outcome != BMC_UTILS_OUTCOME_SUCCESS) {
        ErrorMgr_error_invalid_number(MarvoEnv_get_error_mgr(env), loop_text);
        status = 1;
        return;
      }
      // The order of these tests protects the last one: Trace_validate_loopback is called only
      // with a single loopback that is a state index of the trace. On a trace of length 5,
      // loopback 5 is refused by the length test, while 4 goes on to be validated. A refusal lists
      // the trace's loopbacks, with a note on how they are counted.
      if (!Bmc_Utils_IsSingleLoopback(loopback) || loopback < 0 || loopback >= Trace_get_length(trace) ||
          !Trace_validate_loopback(trace, loopback)) {
        StreamMgr_print_error(streams, "Error: loopback \"%d\" is not valid on trace \"%d\".\n", loopback, number);
        Trace_print_loopbacks(trace, StreamMgr_get_error_ostream(streams));
        diag_loopback_counting(streams, trace, number);
        StreamMgr_print_error(streams, "\n");
        status = 1;
        return;
      }
    } else {
      // The default is the value diag_loopback_counting would show, again counted from 0. The user
      // is told of the choice, as another loopback may give a different verdict.
      loopback = Trace_get_first_loopback_from(trace, nullptr);
      StreamMgr_print_output(streams,
                             "Warning: no loopback was selected for the check on trace \"%d\". \nBy default, the first "
                             "loopback found on trace \"%d\" is selected, loopback = \"%d\". \n",
                             number, number, loopback);
    }
    // Adding the formula changes the stored properties, so it waits until the trace and loopback
    // are accepted. The new entry's index then follows the same path as one picked with -n or -P.
    if (formula != nullptr) {
      index = TeldSpec_add_trace_property(spec, formula, comp);
      if (index == -1) {
        status = 1;
        return;
      }
    }
    // Still -1 means that none of -n, -P and -p was given; the specification is then checked as a
    // whole on the trace.
    if (index == -1) {
      StreamMgr_print_error(streams,
                            "No formula was provided. \nBy default, all contracts in the qct file will be checked on "
                            "the trace. \n");
      status = teldDiagProperty_check_spec_on_trace(spec, trace, loopback, use_smt);
      return;
    }
    TeldProp_ptr entry = TeldPropDbAccessor_get_prop_at_index(dba, index);
    Prop_ptr core = TeldProp_get_prop(entry);
    // A property chosen by -n or -P can be of another type, and the check on a trace takes LTL
    // formulas.
    if (Prop_get_type(core) != Prop_Ltl) {
      StreamMgr_print_error(streams, "Specified spec is not LTL\n");
      status = 1;
      return;
    }
    status = teldDiagProperty_check_formula_on_trace(spec, core, trace, loopback, use_smt);
  });
  // If an error broke out of the protected block, status may still hold its initial 0, so the
  // failure is reported as 1 regardless.
  return ok ? status : 1;
}

// Prints one trace, a slice of it, a count or the whole store, to the shell output, a pager or a
// file. Arguments are checked before an output is opened; then a plugin is picked for each trace
// shown, a footer with its component and check is added, and the exits after a file has been
// opened pass through commit.
int teld_cmd_teld_show_traces(MarvoEnv_ptr env, int argc, const char** argv) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(env);
  const int count = TraceMgr_get_size(mgr);
  // With no trace number the last trace is shown: when 4 are stored, trace 4.
  int number = count;
  // Both slice ends stay 0 unless the argument carries a slice; they are passed on unchanged
  // either way.
  int from = 0;
  int to = 0;
  bool verbose = false;
  bool all = false;
  bool count_only = false;
  bool use_pager = false;
  const char* out_name = nullptr;
  TraceOpt_ptr opts = TraceOpt_create_from_env(env);
  std::FILE* pipe = nullptr;
  std::FILE* file = nullptr;
  // The -o file: written beside its place (never through a link, never
  // over the specification) and moved in once every trace is printed; a
  // command that fails or is interrupted before leaves what was there.
  teld::OutputBatch batch;
  // Whatever way the command ends: no indentation left, the options
  // released, the pipe closed (the file is the batch's).
  struct Finish {
    StreamMgr_ptr streams;
    TraceOpt_ptr opts;
    // Pointers to the two handles, not copies: both are still null when the guard is built, and it
    // must see what is opened later.
    std::FILE** pipe;
    std::FILE** file;
    ~Finish() {
      StreamMgr_reset_indent_size(streams);
      // The options must stop referring to the pipe or file before either goes away. The guard is
      // declared after the batch and so is destroyed first, which means the options are released
      // before the batch lets go of its file.
      if (*pipe != nullptr || *file != nullptr) TraceOpt_set_output_stream(opts, StreamMgr_get_output_stream(streams));
      TraceOpt_destroy(opts);
      // Closed last, once the options that wrote to it are gone.
      if (*pipe != nullptr) CmdClosePipe(*pipe);
    }
  } finish{streams, opts, &pipe, &file};
  Utils_getopt_state st;
  Utils_getopt_init(&st);
  int c;
  while ((c = Utils_getopt(&st, argc, argv, "hvAatmo:")) != -1) {
    switch (c) {
      case 'v':
        verbose = true;
        break;
      case 'A':
        TraceOpt_set_obfuscate(opts, true);
        break;
      case 'a':
        all = true;
        break;
      case 't':
        count_only = true;
        break;
      case 'm':
        // The pager and an output file exclude each other. The test appears under both letters so
        // that the order in which they are typed makes no difference.
        if (out_name != nullptr) return diag_show_traces_usage(env);
        use_pager = true;
        break;
      case 'o':
        if (use_pager) return diag_show_traces_usage(env);
        out_name = st.optarg;
        break;
      case 'h':
      default:
        return diag_show_traces_usage(env);
    }
  }
  // -a already selects the whole store, so a trace number beside it is contradictory.
  if (all && st.optind < argc) return diag_show_traces_usage(env);
  // Options after the trace number are not read: refused, not left unheard.
  if (st.optind + 1 < argc) {
    StreamMgr_print_error(streams, "Error: wrong number of non option arguments; given %d but expected 1.\n",
                          argc - st.optind);
    return diag_show_traces_usage(env);
  }
  // A trace asked for and not there is a failure; a count of none, or all
  // of none, is an answer.
  if (count == 0) {
    StreamMgr_print_error(streams, "There are no traces currently available.\n");
    return count_only || all ? 0 : 1;
  }
  if (st.optind < argc) {
    // The argument has the form given in the usage text: "3.2:5" asks for trace 3 from state 2 to
    // state 5. A non-zero result means the text could not be used.
    if (traceCmd_parse_slice(env, argv[st.optind], &number, &from, &to) != 0) return 1;
    if (number < 1 || number > count) {
      StreamMgr_print_error(streams, "Invalid trace number (valid values are 1-%d).\n", count);
      return 1;
    }
  }
  if (use_pager) {
    pipe = CmdOpenPipe(env, true);
    if (pipe == nullptr) return 1;
    TraceOpt_set_output_stream(opts, pipe);
  } else if (out_name != nullptr) {
    // The files of this command: the specification loaded is one.
    TeldOutputs_begin_command(env);
    // Noted before the output is opened, so that TeldOutputs_open_in can compare the -o name with
    // the specification's file and refuse it.
    if (diag_built(env)) TeldOutputs_note_file(env, TeldCmdState_get_qct_model(TeldEnv_get_cmd_state(env)));
    teld::OutputOpen why;
    file = TeldOutputs_open_in(env, batch, out_name, teld::OutputMode::kReplace, &why);
    if (file == nullptr) {
      StreamMgr_print_error(streams, "%s", TeldOutputs_refusal(out_name, why).c_str());
      return 1;
    }
    TraceOpt_set_output_stream(opts, file);
  }
  // The file takes its place once the traces are printed: a write that
  // failed is told with its reason and fails the command.
  auto commit = [&](int result) {
    // With the shell output or the pager there is no file to put in place, and the result passes
    // through untouched.
    if (file == nullptr) return result;
    TraceOpt_set_output_stream(opts, StreamMgr_get_output_stream(streams));
    // Cleared after the stream is switched back, so the guard finds no file left to detach.
    file = nullptr;
    // A failed or interrupted listing skips the commit, so an existing file of that name keeps its
    // content. An interruption with result 0 is turned into 1; another result is kept as it is.
    if (result != 0 || Cmd_interrupt_pending()) return result != 0 ? result : 1;
    return TeldOutputs_commit(env, batch) ? 0 : 1;
  };
  if (count_only) {
    StreamMgr_print_error(
        streams, count == 1 ? "There is %d trace currently available.\n" : "There are %d traces currently available.\n",
        count);
    return commit(0);
  }
  // A parametric check keeps its specification compiled in part (not
  // built): its traces are named there all the same.
  TeldCmdState_ptr state = TeldEnv_get_cmd_state(env);
  TeldSpec_ptr spec = state != nullptr && TeldCmdState_has_teld(state) ? TeldCmdState_get_teld(state) : nullptr;
  // Read after the pager or file was set in the options, so the footers go to the same place as
  // the traces.
  OStream_ptr out = TraceOpt_output_stream(opts);
  // The user's setting is saved because plugin_for overwrites it in the options. Under -a, an
  // implementation trace would otherwise pass its forced setting on to the next trace shown by the
  // user's plugin.
  const bool user_defines = TraceOpt_show_defines(opts);
  // The tool's changes-only plugin shows the traces of its own checks; the
  // explainer and the user's plugin the others.
  auto plugin_for = [&](int n) {
    // The specification indexes traces from 0, so trace 3 is looked up as 2. Without a
    // specification the category is 0 and the tool's own plugin is not chosen.
    const int categ = spec != nullptr ? TeldSpec_get_categ_check_from_trace(spec, n - 1) : 0;
    const bool own = categ == TELD_TRACE_CHECK_VALIDATION || categ == TELD_TRACE_CHECK_REFINEMENT ||
                     (spec != nullptr && TeldSpec_is_interface_context(spec, n - 1) &&
                      TeldTimeDomain_get_time_domain(env) != TELD_TIME_HYBRID);
    if (own) {
      const int plugin = TraceTeld_get_plugin_index(env, TELD_TRACE_CHANGES_ONLY_PLUGIN_KEY);
      // Besides returning the number, this changes the trace manager's default plugin, a state
      // shared beyond this command.
      TraceMgr_set_default_plugin(mgr, plugin);
      return plugin;
    }
    // An implementation gives the contract's output ports as defines: they
    // are shown, as in the report that printed the trace first.
    TraceOpt_set_show_defines(opts, categ == TELD_TRACE_CHECK_IMPLEMENTATION || user_defines);
    const int explainer = TraceTeld_get_plugin_index(env, "env_trace_explainer");
    // A negative index means the explainer is not registered, and the current default is then left
    // alone. The number returned comes from the user's options, not from this lookup.
    if (explainer >= 0) TraceMgr_set_default_plugin(mgr, explainer);
    return get_default_trace_plugin(MarvoEnv_get_opts_handler(env));
  };
  // -v shows every variable in each state: the explainer that prints only
  // the changes gives way to the one that prints them all. Another plugin
  // has no such form, and the option is ignored with a warning, once.
  bool warned = false;
  auto verbose_form = [&](int plugin) {
    if (!verbose) return plugin;
    // Plugin 0 is exchanged for 1, and 1 stays as it is. A plugin such as 9 is returned unchanged
    // after the warning, which the shared flag limits to one per command even under -a.
    if (plugin == 0) return 1;
    if (plugin != 1 && !warned) {
      StreamMgr_print_error(streams, "Warning: -v option ignored.\n");
      warned = true;
    }
    return plugin;
  };
  // The second argument is a printf format with one %s for the check's name, because the two
  // callers word and space that line differently.
  auto footer = [&](int n, const char* performed) {
    StreamMgr_dec_indent_size(streams);
    StreamMgr_dec_indent_size(streams);
    TeldComponent_ptr comp = spec != nullptr ? TeldSpec_get_comp_info_from_trace(spec, n - 1) : nullptr;
    // sprint_node hands back an allocated string, released with MMfree below. A trace with no
    // known component gets an empty name, so the line is printed in either case.
    char* name = comp != nullptr ? sprint_node(MarvoEnv_get_wff_printer(env), TeldComponent_get_name(comp)) : nullptr;
    OStream_printf(out, "Trace Component: %s\n", name != nullptr ? name : "");
    if (name != nullptr) MMfree(name);
    OStream_printf(out, performed,
                   spec != nullptr ? TeldSpec_get_categ_from_trace_as_string(spec, n - 1) : "Unknown check");
  };
  if (!all) {
    const int plugin = verbose_form(plugin_for(number));
    const int result = TraceMgr_show_traces(ENV_OBJECT(mgr), plugin, false, number, opts, count, from, to);
    if (result != 1) footer(number, "Check performed: %s\n\n");
    return commit(result);
  }
  int result = 0;
  for (int n = 1; n <= count; ++n) {
    // Chosen anew in each round, since neighbouring traces can come from different kinds of check.
    const int plugin = verbose_form(plugin_for(n));
    // The separator is written as an XML comment and for this plugin alone, so the other plugins'
    // output carries no markup.
    if (plugin == 9) OStream_printf(out, "<!-- ################### Trace number: %d ################### -->\n", n);
    result = TraceMgr_show_traces(ENV_OBJECT(mgr), plugin, false, n, opts, count, from, to);
    footer(n, "Check Performed: %s\n\n ");
  }
  return commit(result);
}
