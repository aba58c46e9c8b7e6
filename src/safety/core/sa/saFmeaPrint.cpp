// The failure-mode-and-effects printers: prime implicants and failure
// states as numbered lists with their order statistics, and for each entry
// on request an example trace to the top-level event under it, kept in a
// file of its own.
#include <cstring>
#include <string>
#include <vector>

#include "checker/core/bmc/bmc.h"
#include "checker/core/bmc/bmcBmc.h"
#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trace/TraceOpt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "kit/Assert.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/saFmea_private.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/utils/saUtils.h"

// Turns sets and BDDs of failure configurations into text, on a stream made for the given file or
// else on the environment's output stream, which is left open. An entry's order is the number of
// its literals whose value is not FALSE; a histogram collects the orders and a separate call
// prints it as a table. For an example trace, a property whose counterexample reaches the
// configuration is checked, and growth of the trace manager tells whether one was found. Some
// modes search the kept traces first. Trace numbers handed to the file writer are one-based, trace
// manager indexes zero-based.
SaFmeaStream::SaFmeaStream(MarvoEnv_ptr env, std::FILE* file)
    : stream_(file != nullptr ? OStream_create(file) : StreamMgr_get_output_ostream(MarvoEnv_get_stream_mgr(env))),
      owned_(file != nullptr) {}

SaFmeaStream::~SaFmeaStream() {
  if (owned_) OStream_destroy_safe(stream_);
}

int sa_fmea_bmc_bound(MarvoEnv_ptr env) { return get_bmc_pb_length(MarvoEnv_get_opts_handler(env)); }

// Runs one bounded search, with a fresh SMT encoder that lives only for this call or with the
// plain SAT route. Nothing is returned: callers learn the outcome by comparing the size of the
// trace manager before and after.
void sa_fmea_bmc_search(MarvoEnv_ptr env, Prop_ptr prop, bool smt, int bound, int loop) {
  if (smt) {
    teld::Owned<ZoltEnc_destroy> enc(zolt_bmc_new_encoder(MarvoEnv_get_bdd_enc(env)));
    ZoltBmc_GenSolveLtl(env, enc.get(), prop, bound, loop, true, true, 0, nullptr, 0);
  } else {
    Bmc_GenSolveLtl(env, prop, bound, loop, true, true, 0, "");
  }
}

// Writes one trace to its own file, where trace is the one-based number, so 1 means index 0. A
// file that cannot be opened or finished gives only a warning, and the listing that called this
// goes on.
void sa_fmea_write_trace_file(MarvoEnv_ptr env, const char* prefix, int index, int trace) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  std::string name;
  // Kind 0 picks the "fault_cfg" stem: with prefix "out_" and index 3 the name is
  // "out_fault_cfg_3.trc". A null prefix counts as an empty one.
  generate_file_name(prefix, 0, index, &name);
  // The file is made here and nowhere else: an existing file, or a link
  // planted in its place, is left alone.
  teld::OutputOpen why;
  std::FILE* file = teld::fopen_output_file(name.c_str(), teld::OutputMode::kNew, {}, &why);
  if (file == nullptr) {
    StreamMgr_print_error(streams, "\nWarning: example trace file \"%s\" not written: %s\n", name.c_str(),
                          why.error.c_str());
    return;
  }
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  int plugin = get_default_trace_plugin(MarvoEnv_get_opts_handler(env));
  // A default plugin of 0 is replaced by 1 for the file, whatever the options say.
  if (plugin == 0) plugin = 1;
  {
    // The inner block ends the life of the options, which hold a stream over file, before fclose
    // runs; closing first would leave them pointing at a closed file.
    teld::Owned<TraceOpt_destroy> opts(TraceOpt_create_from_env(env));
    TraceOpt_set_output_stream(opts.get(), file);
    TraceOpt_set_from_here(opts.get(), 0);
    TraceOpt_set_to_here(opts.get(), 0);
    TraceMgr_execute_plugin(traces, opts.get(), plugin, trace - 1);
    OStream_reset_indent_size(TraceOpt_output_stream(opts.get()));
  }
  // Buffered text may reach the disk only at the close, so a full disk can show up here for the
  // first time.
  if (std::fclose(file) != 0) {
    StreamMgr_print_error(streams, "\nWarning: example trace file \"%s\" not completely written: %s\n", name.c_str(),
                          std::strerror(errno));
  }
}

namespace {

// Counts one entry of the given order, or warns about an order too high
// to count.
void count_order(OStream_ptr out, SaOrderHistogram hist, int order) {
  // The histogram is indexed by the order itself, from 0 up to and including SA_FMEA_MAX_ORDER. An
  // entry above that is still listed but is missing from the statistics.
  if (order > SA_FMEA_MAX_ORDER) {
    OStream_printf(out, "\nWarning: prime implicants with order > %d\n\n", SA_FMEA_MAX_ORDER);
    return;
  }
  hist[order] += 1;
}

// A copy of the literal (variable and value texts, each cut at 1023
// characters) at the end of the list.
void append_literal(lsList list, const std::string& name, const std::string& value) {
  // Zero-initialising matters: strncpy adds no terminator when it cuts a text, and the last byte,
  // which the copies below never touch, supplies it.
  ImplicantLiteral literal{};
  std::strncpy(literal.name, name.c_str(), sizeof literal.name - 1);
  std::strncpy(literal.value, value.c_str(), sizeof literal.value - 1);
  fmea_lsNewEnd(list, &literal, static_cast<int>(sizeof literal), nullptr);
}

}  // namespace

// Prints the literals of a conjunction and adds those that are not FALSE to list, so that the
// caller can take the list's length as the order. For a = TRUE & b = FALSE both lines are printed,
// but the list grows by one.
void print_implicant_leaf(MarvoEnv_ptr env, OStream_ptr out, node_ptr implicant, lsList list) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  // Explicit stack, left operand first: implicants are deep on one side.
  std::vector<node_ptr> work{implicant};
  while (!work.empty()) {
    node_ptr e = work.back();
    work.pop_back();
    switch (node_get_type(e)) {
      case AND:
        // The right operand goes on the stack first so that the left one is popped first: (a & b)
        // & c comes out as a, b, c.
        work.push_back(cdr(e));
        work.push_back(car(e));
        break;
      case EQUAL: {
        OStream_nprintf(out, printer, "    %N = %N\n", car(e), cdr(e));
        const std::string value = sa_printed(env, cdr(e));
        // FALSE literals are printed but not kept: they name faults that
        // did not happen.
        if (value != "FALSE") append_literal(list, sa_printed(env, car(e)), value);
        break;
      }
      case TRUE:
        break;
      default:
        error_unreachable_code();
    }
  }
}

// Lists each member of set, adds its literal list to out_set and counts its order in hist. Mode 0
// prints no traces, 1 checks a CTL property, 2 uses SAT-based and 3 SMT-based bounded search. The
// result is 1 only when a property is refused, which ends the listing at that entry; a failed
// check or a missing trace is reported and the loop continues.
int print_prime_implicants(MarvoEnv_ptr env, node_ptr spec, Set_t set, node_ptr vars, std::FILE* file, int mode,
                           const char* prefix, Set_t* out_set, SaOrderHistogram hist) {
  SaFmeaStream stream(env, file);
  OStream_ptr out = stream.get();
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  // The size is taken from the type because hist, as an array parameter, is really a pointer, and
  // sizeof hist would clear only the first few bytes.
  std::memset(hist, 0, sizeof(SaOrderHistogram));
  OStream_nprintf(out, printer, "\n-- prime implicants for specification %N\n", spec);
  OStream_printf(out, "\n***************  PRIME IMPLICANTS  *************\n");
  if (Set_IsEmpty(set)) OStream_printf(out, "\n    [no implicant found]\n");
  int counter = 1;
  Set_Iterator_t it;
  SET_FOREACH(set, it) {
    node_ptr implicant = static_cast<node_ptr>(Set_GetMember(set, it));
    OStream_printf(out, "\n%d) -------------------------\n", counter);
    lsList literals = fmea_lsCreate();
    if (node_get_type(implicant) == TRUE) {
      OStream_printf(out, "    [implicant with no variables]\n");
    } else if (node_get_type(implicant) == AND || node_get_type(implicant) == EQUAL) {
      print_implicant_leaf(env, out, implicant, literals);
    } else {
      fmea_lsDestroy(literals);
      error_unreachable_code();
    }
    // The order is the number of kept literals, so an implicant of TRUE, or one with only FALSE
    // literals, counts as order 0. Its empty list still goes into out_set.
    count_order(out, hist, fmea_lsLength(literals));
    *out_set = Set_AddMember(*out_set, literals);
    if (mode != 0) {
      if (mode < 1 || mode > 3) error_unreachable_code();
      OStream_printf(out, "\nPrinting example trace for prime implicant %d:\n\n", counter);
      std::string text;
      // The formula is negated so that its counterexample is the wanted trace. With event T,
      // variables a and b and the implicant a = TRUE, mode 2 gives "G ! ((T) & a = TRUE & b =
      // FALSE)" and mode 1 the same with AG.
      GenerateNmFmeaString(enc, spec, implicant, vars, &text, mode != 1);
      PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
      SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
      const int index = PropDbAccessor_prop_parse_and_add(db, st, text.c_str(), mode == 1 ? Prop_Ctl : Prop_Ltl, Nil);
      if (index == -1) {
        StreamMgr_print_error(streams, "\nProperty adding error in function print_prime_implicants\n");
        return 1;
      }
      TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
      // Must be read before the check: an unchanged size afterwards is the only sign that no
      // counterexample was made.
      const int before = TraceMgr_get_size(traces);
      // An error raised in the check is caught here, so one failing implicant does not end the
      // whole listing.
      const bool ran = ErrorMgr_protect(errors, [&] {
        Prop_ptr prop = PropDbAccessor_get_prop_at_index(db, index);
        if (mode == 1) {
          PropDbAccessor_verify_prop_at_index(db, index);
        } else {
          sa_fmea_bmc_search(env, prop, mode == 3, sa_fmea_bmc_bound(env), Bmc_Utils_GetAllLoopbacks());
        }
      });
      if (!ran) StreamMgr_print_error(streams, "\nProperty verification failure (prop no. %d)!\n", index);
      if (TraceMgr_get_size(traces) == before) {
        StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
      } else {
        // The size after the check is also the one-based number of the newest trace, which is what
        // the writer expects.
        sa_fmea_write_trace_file(env, prefix, counter, TraceMgr_get_size(traces));
      }
    }
    ++counter;
  }
  OStream_printf(out, "\n");
  return 0;
}

// Prints one row per order from 0 to the highest one in use, with a running total. With two
// entries of order 1 and one of order 3, the rows for 0 to 3 show the numbers 0, 2, 0, 1 and the
// totals 0, 2, 2, 3. An empty histogram still gives the row for order 0.
void print_pi_order(MarvoEnv_ptr env, std::FILE* file, const SaOrderHistogram hist) {
  SaFmeaStream stream(env, file);
  OStream_ptr out = stream.get();
  int highest = 0;
  for (int i = SA_FMEA_MAX_ORDER; i >= 1; --i) {
    if (hist[i] > 0) {
      highest = i;
      break;
    }
  }
  OStream_printf(out, "***************  STATISTICS  *************\n\n");
  OStream_printf(out, "%9s %15s %15s\n", "Order", "Number", "Cumul");
  long long cumul = 0;
  for (int i = 0; i <= highest; ++i) {
    cumul += hist[i];
    OStream_printf(out, "%9d %15d %15lld\n", i, hist[i], cumul);
  }
  OStream_printf(out, "\n");
}

// Finds the first step of the trace whose values lie inside pred and returns its one-based
// position, with the step's BDD in out for the caller to free. Without a match it returns -1 and
// sets out to null.
int find_bdd_mcs(BddEnc_ptr enc, Trace_ptr trace, bdd_handle pred, bdd_handle* out) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = Trace_get_symb_table(trace);
  // Only frozen and state variables are read, so inputs and other sections do not take part in the
  // comparison.
  const unsigned mask = TRACE_SECTION_MASK(SECT_FROZEN_VARS) | TRACE_SECTION_MASK(SECT_STATE_VARS);
  int count = 0;
  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    ++count;
    node_ptr values = ExprMgr_true(exprs);
    TraceStepIter iter;
    node_ptr symbol = Nil;
    node_ptr value = Nil;
    Trace_step_iter(&iter, trace, step, mask);
    while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
      values = ExprMgr_and(exprs, values, ExprMgr_equal(exprs, symbol, value, st));
    }
    bdd_handle b = BddEnc_expr_to_bdd(enc, values, Nil);
    // The order test is implication: the step matches when every assignment it allows satisfies
    // pred. A step with too few values to decide pred does not match.
    if (bdd_leq(dd, b, pred)) {
      *out = b;
      return count;
    }
    bdd_free(dd, b);
  }
  *out = nullptr;
  return -1;
}

// Builds the conjunction of the values that the listed variables have in the last step, unlike
// find_bdd_mcs, which looks at every step and variable. The caller frees the result. If the trace
// assigns none of the variables, the result is the constant true.
void find_bdd_mcs_zolt(BddEnc_ptr enc, Trace_ptr trace, node_ptr vars, bdd_handle* out) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = Trace_get_symb_table(trace);
  bdd_handle result = bdd_true(dd);
  TraceIter last = Trace_last_iter(trace);
  for (node_ptr l = vars; l != Nil; l = cdr(l)) {
    node_ptr value = Trace_step_get_value(trace, last, car(l));
    // A variable the trace does not assign constrains nothing.
    if (value == Nil) continue;
    bdd_handle eq = BddEnc_expr_to_bdd(enc, ExprMgr_equal(exprs, car(l), value, st), Nil);
    bdd_and_accumulate(dd, &result, eq);
    bdd_free(dd, eq);
  }
  *out = result;
}

namespace {

// What one example-trace search of show_failure_states works on.
struct CutSetSearch {
  MarvoEnv_ptr env;
  Prop_ptr lender;  // the property whose machines the new ones get
  node_ptr tle;     // the top-level event
  node_ptr vars;    // the failure variables
  int bound;        // BMC bound of modes 2, 3, 5 and 6
  int loopback;     // BMC loopback of the same modes
  int first_trace;  // 0-based index of the first kept trace searched
  const char* prefix;
};

// Adds the property text of kind with the lender's machines: the scalar
// one always, the BDD one for CTL and invariants, the BE and boolean ones
// for LTL and invariants. The index, or -1 when the database refused it.
int add_property(const CutSetSearch& s, const std::string& text, PropType kind) {
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(s.env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(s.env);
  const int index =
      PropDbAccessor_prop_parse_and_add(db, BaseEnc_get_symb_table(BASE_ENC(enc)), text.c_str(), kind, Nil);
  // Without a lender the new property keeps whatever the database gave it.
  if (index == -1 || s.lender == nullptr) return index;
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(db, index);
  Prop_set_scalar_sexp_fsm(prop, Prop_get_scalar_sexp_fsm(s.lender));
  if (kind == Prop_Ctl || kind == Prop_Invar) Prop_set_bdd_fsm(prop, Prop_get_bdd_fsm(s.lender));
  if (kind == Prop_Ltl || kind == Prop_Invar) {
    Prop_set_be_fsm(prop, Prop_get_be_fsm(s.lender));
    Prop_set_bool_sexp_fsm(prop, Prop_get_bool_sexp_fsm(s.lender));
  }
  return index;
}

// Runs one check inside a protected region; on failure prints message
// (with the index for "%d").
template <typename Body>
void guarded_check(MarvoEnv_ptr env, const char* message, int index, Body&& body) {
  // The failure is only printed, not returned; cut_set_trace notices it by the absence of a new
  // trace. The index is passed even for messages with no "%d", where printf rules ignore the
  // surplus argument.
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), body)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), message, index);
  }
}

void verify_bdd(const CutSetSearch& s, int index) {
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(s.env);
  guarded_check(s.env, "\nProperty verification failure (prop. %d)!\n", index,
                [&] { PropDbAccessor_verify_prop_at_index(db, index); });
}

void verify_sat(const CutSetSearch& s, int index) {
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(s.env), index);
  guarded_check(s.env, "\nBMC property verification failure!\n", index,
                [&] { sa_fmea_bmc_search(s.env, prop, false, s.bound, s.loopback); });
}

void verify_smt(const CutSetSearch& s, int index) {
  Prop_ptr prop = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(s.env), index);
  guarded_check(s.env, "\nZOLT property verification failure!\n", index,
                [&] { sa_fmea_bmc_search(s.env, prop, true, s.bound, s.loopback); });
}

// The example trace of cut set i (state): a kept trace that already
// reaches the configuration, else a check whose counterexample does. 1
// when a property is refused (the listing stops), 2 when no trace was
// found, else 0.
int cut_set_trace(const CutSetSearch& s, int mode, bdd_handle state, int i) {
  MarvoEnv_ptr env = s.env;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  // Serves twice: as the end of the range of old traces to search, and as the mark against which a
  // new counterexample is recognised.
  const int kept = TraceMgr_get_size(traces);
  bool found = false;
  int shown = 0;
  OStream_printf(StreamMgr_get_output_ostream(streams), "\nPrinting example trace for minimal cut set %d:\n\n", i);
  if (mode > 6) error_unreachable_code();
  std::string text;
  PropType kind = Prop_Ltl;
  // Modes 1, 2 and 3 check at once with BDDs, SAT and SMT. Modes 4, 5 and 6 use the same engines
  // in that order, but only if no kept trace fits.
  if (mode == 1) {
    GenerateFmeaString(enc, s.tle, state, s.vars, &text);
    kind = Prop_Ctl;
  } else if (mode == 4 || mode == 5) {
    // This text is the configuration itself, not its negation, for example "((T) & a = TRUE & b =
    // FALSE)". It is added to obtain a parsed expression for the search and is not verified.
    GenerateFmeaStringProp(enc, s.tle, state, s.vars, &text);
    kind = Prop_Invar;
  } else {
    GenerateFmeaStringBmc(enc, s.tle, state, s.vars, &text);
  }
  const int index = add_property(s, text, kind);
  if (index == -1) {
    StreamMgr_print_error(streams, "\nProperty adding error in function show_failure_states\n");
    return 1;
  }
  // Stops at the first match. The zero-based index t becomes the one-based number shown, so a
  // match at index 4 gives 5.
  auto search_kept = [&](auto&& matches) {
    for (int t = s.first_trace; t < kept; ++t) {
      if (matches(TraceMgr_get_trace_at_index(traces, t))) {
        found = true;
        shown = t + 1;
        return;
      }
    }
  };
  if (mode == 1) {
    verify_bdd(s, index);
  } else if (mode == 2) {
    verify_sat(s, index);
  } else if (mode == 3) {
    verify_smt(s, index);
  } else if (mode == 4 || mode == 5) {
    Prop_ptr prop = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(env), index);
    bdd_handle pred = BddEnc_expr_to_bdd(enc, Prop_get_expr_core(prop), Nil);
    search_kept([&](Trace_ptr trace) {
      bdd_handle step = nullptr;
      // The match hands over a BDD that is not needed here, so it is freed; on a miss there is
      // nothing to free.
      if (find_bdd_mcs(enc, trace, pred, &step) < 0) return false;
      bdd_free(dd, step);
      return true;
    });
    bdd_free(dd, pred);
    if (!found) {
      if (mode == 4) {
        GenerateFmeaString(enc, s.tle, state, s.vars, &text);
      } else {
        GenerateFmeaStringBmc(enc, s.tle, state, s.vars, &text);
      }
      // The invariant added above cannot yield the trace, so a second property with the negated
      // formula is added and checked in its place.
      const int again = add_property(s, text, mode == 4 ? Prop_Ctl : Prop_Ltl);
      if (again == -1) {
        StreamMgr_print_error(streams, "\nProperty adding error in function show_failure_states\n");
        return 1;
      }
      if (mode == 4) {
        verify_bdd(s, again);
      } else {
        verify_sat(s, again);
      }
    }
  } else {
    // Mode 6 compares only the final step, and only its failure variables, with the cut set.
    search_kept([&](Trace_ptr trace) {
      bdd_handle last = nullptr;
      find_bdd_mcs_zolt(enc, trace, s.vars, &last);
      const bool inside = bdd_leq(dd, last, state);
      bdd_free(dd, last);
      return inside;
    });
    if (!found) {
      StreamMgr_print_error(streams, "\nWarning: property not in DB\n");
      verify_smt(s, index);
    }
  }
  if (found) {
    // The kept trace is shown as it is, with the explainer.
    TraceOpt_ptr opts = TraceOpt_create_from_env(env);
    teld::Owned<TraceOpt_destroy> release(opts);
    // The environment stores the plugin number plus one in the pointer value itself, so it is cast
    // and not dereferenced. With no entry the key is 0 and the plugin passed is -1.
    const std::intptr_t key = MarvoEnv_has_value(env, "env_trace_explainer")
                                  ? reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, "env_trace_explainer"))
                                  : 0;
    TraceOpt_set_from_here(opts, 0);
    TraceOpt_set_to_here(opts, -1);
    TraceMgr_execute_plugin(traces, opts, static_cast<int>(key) - 1, shown - 1);
  } else {
    // After a check the newest trace is taken. If 4 traces were kept and the check adds one, shown
    // is 5; if it is still 4, there was no counterexample.
    shown = TraceMgr_get_size(traces);
    if (shown == kept) {
      StreamMgr_print_error(streams, "\nError: counterexample trace not found!\n");
      return 2;
    }
  }
  sa_fmea_write_trace_file(env, s.prefix, i, shown);
  return 0;
}

}  // namespace

// Lists the failure states as numbered cut sets, fills hist and, on request, shows traces and
// collects literal lists. With vars each minterm over the n BDD variables is an entry of its own.
// The result is 1 for too many states, a failed pick, a refused property or any missing trace,
// else 0; a missing trace does not stop the listing.
int show_failure_states(MarvoEnv_ptr env, Prop_ptr prop, node_ptr tle, bdd_handle states, bdd_handle* bdd_vars, int n,
                        node_ptr vars, const char* title, std::FILE* file, int mode, int bmc_bound, int bmc_loopback,
                        int first_trace, bool lists, lsList* out_lists, const char* prefix, SaOrderHistogram hist) {
  SaFmeaStream stream(env, file);
  OStream_ptr out = stream.get();
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  std::memset(hist, 0, sizeof(SaOrderHistogram));
  int status = 0;
  // Counted as a double because the number can exceed an int, and converting such a value would be
  // undefined. The constant true over 31 variables gives 2147483648, one over the limit, and is
  // turned away.
  const double minterms = bdd_count_minterm(dd, states, n);
  // The count sizes the array of states: checked before anything is made.
  if (minterms > 2147483647.0) {
    OStream_printf(out, "Integer overflow in function show_failure_states\n\n");
    return 1;
  }
  const int count = static_cast<int>(minterms);
  if (vars != Nil && count > SA_MINTERMS_MAX) {
    OStream_printf(out, "Error: %d failure states are more than the %d that can be listed\n\n", count, SA_MINTERMS_MAX);
    return 1;
  }
  std::vector<bdd_handle> cut_sets(static_cast<std::size_t>(count) + 1, nullptr);
  // Every state picked is released however the listing ends.
  struct Release {
    DDMgr_ptr dd;
    // A reference is enough because release is declared after cut_sets and is therefore destroyed
    // first, while the vector still exists.
    std::vector<bdd_handle>& states;
    ~Release() {
      for (bdd_handle b : states)
        if (b != nullptr) bdd_free(dd, b);
    }
  } release{dd, cut_sets};
  if (vars != Nil) {
    OStream_printf(out, "\nComputing Array of Failure States (dim = %d) ... ", count);
    OStream_flush(out);
    if (count > 0 && bdd_pick_all_terms(dd, states, bdd_vars, n, cut_sets.data(), count) != 0) {
      // Clearing the slots makes the destructor of release skip them after a failed pick.
      std::fill(cut_sets.begin(), cut_sets.end(), nullptr);
      return 1;
    }
    OStream_printf(out, "done!\n");
  } else if (count >= 1) {
    // A duplicate is stored because release frees each slot, while states still belongs to the
    // caller.
    cut_sets[0] = bdd_dup(states);
  }
  if (title != nullptr && std::strstr(title, "MINIMAL CUT SETS") != nullptr) {
    OStream_nprintf(out, MarvoEnv_get_wff_printer(env), "\n-- minimal cut sets for specification %N\n", tle);
  }
  OStream_printf(out, "%s", title != nullptr ? title : "");
  if (count < 1) OStream_printf(out, "\n    [no cut set found]\n");
  const CutSetSearch search{env, prop, tle, vars, bmc_bound, bmc_loopback, first_trace, prefix};
  for (int i = 1; i <= count; ++i) {
    OStream_printf(out, "\n%d) -------------------------\n", i);
    // With no variable list only the first entry holds a state.
    bdd_handle state = cut_sets[static_cast<std::size_t>(i) - 1];
    int order = 0;
    std::vector<std::pair<std::string, std::string>> literals;
    if (vars != Nil && state != nullptr) {
      for (node_ptr l = vars; l != Nil; l = cdr(l)) {
        std::string value;
        // Variables that the state leaves open or sets to FALSE are dropped. With a = TRUE, b =
        // FALSE and c open, only a is printed and the order is 1.
        if (!sa_fmea_value_in_state(enc, state, car(l), &value) || value == "FALSE") continue;
        literals.emplace_back(sa_printed(env, car(l)), value);
        OStream_printf(out, "    %s = %s\n", literals.back().first.c_str(), value.c_str());
      }
      order = static_cast<int>(literals.size());
    }
    if (order == 0) OStream_printf(out, "    [cut set with no variables]\n");
    count_order(out, hist, order);
    if (mode != 0 && state != nullptr) {
      const int found = cut_set_trace(search, mode, state, i);
      // A refused property ends the listing, and release still frees the states. A missing trace
      // only marks the final status.
      if (found == 1) return 1;
      if (found == 2) status = 1;
    }
    // Lists are made only for orders of 2 and up; the other slots of out_lists stay as the caller
    // left them. The array needs room for one slot per cut set, and the lists in it are the
    // caller's.
    if (lists && order >= 2 && out_lists != nullptr) {
      lsList list = fmea_lsCreate();
      for (const auto& [name, value] : literals) append_literal(list, name, value);
      out_lists[i - 1] = list;
    }
  }
  OStream_printf(out, "\n");
  return status;
}
