// The Trace Property Set: its record in the environment, the runs that
// check properties on traces and print what falsifies what, and the check
// of one invariant on one trace by the SMT or the SAT solver.
#include "extension/core/ctp/ctp.h"

#include <string>
#include <vector>

#include "checker/core/be/be.h"
#include "checker/core/bmc/bmcConv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/sat/sat.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/utils.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"

namespace {

void ctp_log(MarvoEnv_ptr env, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(env), OptsHandler_get_instance(env), 1, text);
}

// Null until the first run has made the record, and again after ctp_destroy.
TracePropertySet_ptr ctp_record(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_CTP) ? static_cast<TracePropertySet_ptr>(MarvoEnv_get_value(env, ENV_CTP))
                                          : nullptr;
}

// Makes the record on the first run and stores it in the environment. The engine and the output
// streams are fixed here; later runs reuse both, whatever they are passed.
TracePropertySet_ptr ctp_create(MarvoEnv_ptr env, StreamMgr_ptr streams, Olist_ptr properties, Olist_ptr traces,
                                bool use_smt) {
  // The parentheses zero every field. ctp_destroy relies on this to tell which encodings were
  // made.
  auto self = new TracePropertySet();
  // Copies, because ctp_worker appends to these lists in later runs and the caller's own lists
  // must not grow with them.
  self->properties = Olist_copy(properties);
  self->traces = Olist_copy(traces);
  self->traces_by_property = new std::map<int, std::pair<Prop_ptr, Olist_ptr>>();
  self->properties_by_trace = new std::map<int, std::pair<Trace_ptr, Olist_ptr>>();
  self->output = streams;
  self->bdd_enc = MarvoEnv_get_bdd_enc(env);
  self->st = BaseEnc_get_symb_table(BASE_ENC(self->bdd_enc));
  self->use_smt = use_smt;
  // Stored before the encodings are made: a failure while making them
  // leaves a record that the quit destroys.
  MarvoEnv_set_value(env, ENV_CTP, self);
  if (use_smt) {
    self->zolt_enc = zolt_bmc_new_encoder(self->bdd_enc);
  } else {
    // The order is fixed by what builds on what: the boolean encoding gets the table's layers
    // first, then the BeEnc is created over it and gets them in turn.
    self->bool_enc = BoolEnc_create(self->st);
    Enc_commit_table_layers(self->st, BASE_ENC(self->bool_enc));
    self->be_enc = BeEnc_create(self->st, self->bool_enc);
    Enc_commit_table_layers(self->st, BASE_ENC(self->be_enc));
  }
  return self;
}

// A falsified pair, listed under both keys (also when an earlier run
// listed it).
void ctp_record_pair(TracePropertySet_ptr self, Prop_ptr property, Trace_ptr trace) {
  // Indexing a std::map inserts a pair of null pointers for a new key, so a null list marks a
  // property seen for the first time.
  auto& by_property = (*self->traces_by_property)[Prop_get_index(property)];
  if (by_property.second == nullptr) by_property = {property, Olist_create()};
  Olist_append(by_property.second, trace);
  auto& by_trace = (*self->properties_by_trace)[Trace_get_id(trace)];
  if (by_trace.second == nullptr) by_trace = {trace, Olist_create()};
  Olist_append(by_trace.second, property);
  // Only the first falsifying trace is written to the property. If traces 1 and 2 both falsify it,
  // its trace stays 1, while the maps list both.
  if (Prop_get_status(property) == Prop_Unchecked) {
    Prop_set_status(property, Prop_False);
    Prop_set_trace(property, Trace_get_id(trace));
  }
}

// Prints what is recorded from every run, not just the latest. The maps are ordered, so properties
// come by ascending index and traces by ascending id; within one key the order is that of
// recording. An unknown output kind prints nothing.
void ctp_print_findings(TracePropertySet_ptr self, int output_kind) {
  StreamMgr_ptr out = self->output;
  Oiter it;
  switch (output_kind) {
    case CTP_OUTPUT_BY_PROPERTY:
      for (const auto& [index, entry] : *self->traces_by_property) {
        OLIST_FOREACH(entry.second, it) {
          StreamMgr_print_output(out, "Property %d is falsified by Trace %d\n", index,
                                 Trace_get_id(static_cast<Trace_ptr>(Oiter_element(it))));
        }
      }
      break;
    case CTP_OUTPUT_BY_TRACE:
      for (const auto& [id, entry] : *self->properties_by_trace) {
        OLIST_FOREACH(entry.second, it) {
          StreamMgr_print_output(out, "Trace %d falsifies Property %d\n", id,
                                 Prop_get_index(static_cast<Prop_ptr>(Oiter_element(it))));
        }
      }
      break;
    case CTP_OUTPUT_XML: {
      StreamMgr_print_output(out, "%s\n", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
      StreamMgr_print_output(out, "<trace-property-set>\n");
      for (const auto& [index, entry] : *self->traces_by_property) {
        // One node element for each falsified pair, so a property with three traces appears three
        // times.
        OLIST_FOREACH(entry.second, it) {
          StreamMgr_print_output(out, "\t<node result=\"TRUE\">\n");
          StreamMgr_print_output(out, "\t\t<propertyid>%d</propertyid>\n", index);
          // The name element is left out for a property without a name. The string belongs to this
          // block, which frees it after writing.
          if (Prop_get_name(entry.first) != Nil) {
            char* name = Prop_get_name_as_string(entry.first);
            StreamMgr_print_output(out, "\t\t<propertyname>");
            // Written as entities: a name is the user's text.
            std::fflush(StreamMgr_get_output_stream(out));
            Utils_str_escape_xml_file(name, StreamMgr_get_output_stream(out));
            StreamMgr_print_output(out, "</propertyname>\n");
            std::free(name);
          }
          StreamMgr_print_output(out, "\t\t<traceid>%d</traceid>\n",
                                 Trace_get_id(static_cast<Trace_ptr>(Oiter_element(it))));
          StreamMgr_print_output(out, "\t</node>\n");
        }
      }
      StreamMgr_print_output(out, "</trace-property-set>");
      break;
    }
    default:
      break;
  }
}

void ctp_worker(MarvoEnv_ptr env, StreamMgr_ptr streams, Olist_ptr properties, Olist_ptr traces, bool use_smt,
                int output_kind) {
  TracePropertySet_ptr self = ctp_record(env);
  if (self == nullptr) {
    self = ctp_create(env, streams, properties, traces, use_smt);
  } else {
    // Becomes true when either list brings something the record lacks. Elements are compared as
    // pointers in the lists, and the record's own lists take up the new ones.
    bool gained = false;
    Oiter it;
    OLIST_FOREACH(properties, it) {
      if (!Olist_contains(self->properties, Oiter_element(it))) {
        Olist_append(self->properties, Oiter_element(it));
        gained = true;
      }
    }
    OLIST_FOREACH(traces, it) {
      if (!Olist_contains(self->traces, Oiter_element(it))) {
        Olist_append(self->traces, Oiter_element(it));
        gained = true;
      }
    }
    if (!gained) {
      // Nothing new means that the solver is not started, but the findings of earlier runs are
      // still printed, in the output kind of this call.
      StreamMgr_print_output(self->output, "No new Properties or Traces, so skipping computation\n");
      ctp_print_findings(self, output_kind);
      return;
    }
  }
  Oiter ti;
  Oiter pi;
  // Runs over the lists of this call, not over those of the record: a new trace is checked only
  // against the properties passed along with it.
  OLIST_FOREACH(traces, ti) {
    auto trace = static_cast<Trace_ptr>(Oiter_element(ti));
    OLIST_FOREACH(properties, pi) {
      auto property = static_cast<Prop_ptr>(Oiter_element(pi));
      const Prop_Status status = Prop_get_status(property);
      // A property proved true holds on every trace of the model, so no check is spent on it.
      if (status == Prop_True) continue;
      // The property's own counterexample needs no solver. For a property already false by trace
      // 1, trace 1 is taken at once, while trace 2 still goes through ctp_check_invar_on_trace.
      const bool falsified = (status == Prop_False && Prop_get_trace(property) == Trace_get_id(trace)) ||
                             ctp_check_invar_on_trace(self, property, trace) == 0;
      if (falsified) ctp_record_pair(self, property, trace);
    }
  }
  ctp_print_findings(self, output_kind);
}

// The values of the step as a conjunction: frozen and state variables
// (and, for a next step, inputs as they are and the others under next).
node_ptr ctp_step_values(TracePropertySet_ptr self, Trace_ptr trace, TraceIter step, bool next_step) {
  MarvoEnv_ptr env = SymbTable_get_environment(self->st);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  unsigned mask = TRACE_SECTION_MASK(SECT_FROZEN_VARS) | TRACE_SECTION_MASK(SECT_STATE_VARS);
  // Inputs are read from the later step of a pair, where the trace keeps the inputs of the
  // transition leading into it. They are therefore wanted only when next_step is set.
  if (next_step) mask |= TRACE_SECTION_MASK(SECT_INPUT_VARS);
  // Starting from true makes a step without usable variables an empty constraint.
  node_ptr result = ExprMgr_true(em);
  TraceSymbolsIter sit;
  Trace_symbols_iter(&sit, trace, mask);
  node_ptr var = Nil;
  while (Trace_symbols_iter_fetch(&sit, &var)) {
    node_ptr value = Trace_step_get_value(trace, step, var);
    // A missing value is refused rather than skipped: the variable would be left free, and the
    // solver could choose a value that the trace never had.
    if (value == Nil) {
      ErrorMgr_rpterr_node(errors, var, "A complete trace is required; no value found for the following variable: ");
    }
    // A trace may carry symbols that this table does not declare; they cannot be encoded and are
    // left out.
    if (!SymbTable_is_symbol_declared(self->st, var)) continue;
    // Booleans are tied to their value with an equivalence, other types with an equality. For a
    // next step the results are next(b) <-> TRUE and next(x = 3).
    const bool boolean = SymbType_is_boolean(SymbTable_get_var_type(self->st, var));
    node_ptr unit = Nil;
    if (next_step && !SymbTable_is_symbol_input_var(self->st, var)) {
      unit = boolean ? ExprMgr_iff(em, ExprMgr_next(em, var, self->st), value)
                     : ExprMgr_next(em, ExprMgr_equal(em, var, value, self->st), self->st);
    } else {
      unit = boolean ? ExprMgr_iff(em, var, value) : ExprMgr_equal(em, var, value, self->st);
    }
    result = ExprMgr_and(em, result, unit);
  }
  return result;
}

}  // namespace

void Ctp_init(MarvoEnv_ptr env) { ctp_log(env, "Initializing Trace Property Set (CTP) package... \n"); }

// Without a run there is no record, and ctp_destroy returns at once.
void Ctp_quit(MarvoEnv_ptr env) {
  ctp_destroy(env);
  ctp_log(env, "Quitting Trace Property Set (CTP) package... \n");
}

void Ctp_run(MarvoEnv_ptr env, StreamMgr_ptr streams, Olist_ptr properties, Olist_ptr traces, int use_smt,
             int output_kind) {
  StreamMgr_print_error(streams, "-- Note that Trace Property Set considers only INVARSPEC properties\n");
  // Only the low byte of use_smt is looked at: 1 selects SMT, while 256 counts as 0 and selects
  // SAT.
  ctp_worker(env, streams, properties, traces, (use_smt & 0xff) != 0, output_kind);
}

// Asserts the negated property once, then adds the values of one state or step at a time and asks
// for satisfiability. For the invariant x < 3, a state with x = 5 satisfies the negation and gives
// 0; with x = 1 the query is unsatisfiable and the walk goes on.
int ctp_check_invar_on_trace(TracePropertySet_ptr self, Prop_ptr property, Trace_ptr trace) {
  MarvoEnv_ptr env = SymbTable_get_environment(self->st);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // The SAT solver lives for this check; the encoder's assertions are reset
  // after it. Either happens on every way out.
  struct Release {
    TracePropertySet_ptr self;
    ~Release() {
      if (self->use_smt) {
        ZoltEnc_reset_assertions(self->zolt_enc);
      } else if (self->solver != nullptr) {
        SatIncSolver_destroy(self->solver);
        self->solver = nullptr;
      }
    }
  } release{self};
  if (!self->use_smt) {
    const char* name = get_sat_solver(opts);
    // Created after release is in place. If creation fails, the pointer is null and the destructor
    // has no solver to destroy.
    self->solver = Sat_CreateIncSolver(env, name);
    if (self->solver == nullptr)
      ErrorMgr_internal_error(errors, "Incremental sat solver '%s' is not available.\n", name);
  }
  const bool rewriting = Prop_needs_rewriting(self->st, property);
  SexpFsm_ptr fsm = Prop_compute_ground_sexp_fsm(env, property);

  node_ptr base = zolt_bmc_make_nnf(self->st, ExprMgr_not(em, Prop_get_flattened_expr(property, self->st)));
  // Over inputs or next-state values the property speaks of transitions:
  // only those the property's machine allows count.
  if (rewriting && fsm != nullptr && SexpFsm_get_trans(fsm) != Nil) {
    // With the transition relation added, a pair of states that the machine does not allow makes
    // the query unsatisfiable, and so does not count as falsifying.
    base = ExprMgr_and(em, base, zolt_bmc_make_nnf(self->st, SexpFsm_get_trans(fsm)));
  }
  const int cnf_algorithm = get_rbc2cnf_algorithm(opts);
  // The CNF of an expression in a group of the solver, its literal forced
  // true; the caller deletes it.
  auto add_cnf = [&](node_ptr e, SatGroup group) {
    Be_Manager_ptr be = BeEnc_get_be_manager(self->be_enc);
    be_ptr f = Bmc_Conv_Bexp2Be(self->be_enc, Compile_detexpr2bexpr(self->bdd_enc, e));
    // The polarity asked of the conversion, 1, is the same one that is forced on the literal
    // below; the two have to change together.
    Be_Cnf_ptr cnf = Be_ConvertToCnf(be, f, 1, cnf_algorithm);
    SatSolver_add(SAT_SOLVER(self->solver), cnf, group);
    SatSolver_set_polarity(SAT_SOLVER(self->solver), cnf, 1, group);
    return cnf;
  };
  // Holds the CNF of the base for the whole check, while the CNF of a pass is deleted with its
  // group.
  struct Cnfs {
    std::vector<Be_Cnf_ptr> all;
    ~Cnfs() {
      for (Be_Cnf_ptr c : all) Be_Cnf_Delete(c);
    }
  } cnfs;
  if (self->use_smt) {
    ZoltEnc_assert_expr(self->zolt_enc, base);
  } else {
    // The permanent group stays for all passes, so the negated property is converted once, not for
    // each step.
    cnfs.all.push_back(add_cnf(base, SatSolver_get_permanent_group(SAT_SOLVER(self->solver))));
  }

  // A pass is satisfiable when its state (or step) falsifies the property.
  auto falsifies = [&](node_ptr pass) {
    if (self->use_smt) {
      // Pushed after the base was asserted, so that the pop takes back the values of this pass and
      // nothing else. Without it, x = 1 from one state and x = 2 from the next would contradict
      // each other and hide a later falsifying state.
      ZoltEnc_push_backtrack_point(self->zolt_enc);
      struct Pop {
        ZoltEnc_ptr enc;
        ~Pop() { ZoltEnc_pop_backtrack_point(enc); }
      } pop{self->zolt_enc};
      ZoltEnc_assert_expr(self->zolt_enc, pass);
      const zolt_result answer = ZoltEnc_solve(self->zolt_enc);
      // An undecided answer must not be read as unsatisfiable, which would report the property as
      // holding.
      if (answer != ZOLT_SAT && answer != ZOLT_UNSAT) {
        ErrorMgr_internal_error(errors, "Unexpected result from Zoltrix (%d)", static_cast<int>(answer));
      }
      return answer == ZOLT_SAT;
    }
    // The SAT counterpart of the backtrack point: the values of this pass go into a group of their
    // own, which is destroyed before the next pass.
    const SatGroup group = SatIncSolver_create_group(self->solver);
    struct Group {
      SatIncSolver_ptr solver;
      SatGroup group;
      Be_Cnf_ptr cnf = nullptr;
      ~Group() {
        if (cnf != nullptr) Be_Cnf_Delete(cnf);
        SatIncSolver_destroy_group(solver, group);
      }
    } scope{self->solver, group};
    scope.cnf = add_cnf(pass, group);
    // Solves the permanent group together with the one group of this pass.
    const SatSolveResult answer = SatSolver_solve_all_groups(SAT_SOLVER(self->solver));
    if (answer != SAT_RESULT_SAT && answer != SAT_RESULT_UNSAT) {
      ErrorMgr_internal_error(errors, "Unexpected result from SAT_SOLVER (%d)", static_cast<int>(answer));
    }
    return answer == SAT_RESULT_SAT;
  };

  for (TraceIter step = Trace_first_iter(trace); !TraceIter_is_end(step); step = TraceIter_get_next(step)) {
    TraceIter next = TraceIter_get_next(step);
    node_ptr pass = Nil;
    if (!rewriting) {
      pass = ctp_step_values(self, trace, step, false);
    } else {
      // The last state has no successor and forms no pair. A trace of three states gives two
      // passes; one of a single state gives none, and the result is 1.
      if (TraceIter_is_end(next)) break;
      pass = ExprMgr_and(em, ctp_step_values(self, trace, step, false), ctp_step_values(self, trace, next, true));
    }
    // The first falsifying pass decides, and the rest of the trace is not examined.
    if (falsifies(pass)) return 0;
  }
  return 1;
}

void ctp_destroy(MarvoEnv_ptr env) {
  TracePropertySet_ptr self = ctp_record(env);
  if (self == nullptr) return;
  // Taken out of the environment first, so that ctp_record no longer finds a record that is being
  // torn down.
  MarvoEnv_remove_value(env, ENV_CTP);
  Olist_destroy(self->properties);
  Olist_destroy(self->traces);
  // The null tests cover the engine that was not chosen and a creation that stopped halfway. The
  // streams, the BDD encoding and the symbol table belong to the environment and are not destroyed
  // here.
  if (self->zolt_enc != nullptr) ZoltEnc_destroy(self->zolt_enc);
  if (self->solver != nullptr) SatIncSolver_destroy(self->solver);
  // Goes before the boolean encoding, over which it was created.
  if (self->be_enc != nullptr) BeEnc_destroy(self->be_enc);
  if (self->bool_enc != nullptr) BoolEnc_destroy(self->bool_enc);
  for (auto& entry : *self->traces_by_property) Olist_destroy(entry.second.second);
  for (auto& entry : *self->properties_by_trace) Olist_destroy(entry.second.second);
  delete self->traces_by_property;
  delete self->properties_by_trace;
  delete self;
}
