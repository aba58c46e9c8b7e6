// The SMT refiner of the CEGAR loop: the concrete paths of an abstract
// counterexample in an SMT encoder, their feasibility and fairness, and the
// refinements by interpolants, weakest preconditions, unsatisfiable cores
// or blamed fairness constraints.
#include "extension/core/cegar/refzolt/Refzolt.h"

#include <cstdlib>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/BiMap.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "bdd/util.h"
#include "checker/core/utils/utils.h"
#include "kit/Assert.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/cegar/cegar.h"
#include "extension/core/zoltrix/bmc/zoltBmcGen.h"
#include "extension/core/zoltrix/bmc/zoltBmcUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

#define REFZOLT_FAIRNESS_LAYER "__refzolt_cslay__"
#define REFZOLT_SELECTOR_PREFIX "__refzolt_cs_"

struct Refzolt_TAG {
  int method;                               // 0 interpolants, 1 weakest preconditions, 2 unsatisfiable cores
  AbstractionMgr_ptr mgr;                   // the abstraction manager (not owned)
  MarvoEnv_ptr concrete;                    // its concrete environment
  MarvoEnv_ptr abstract;                    // its abstract environment
  Prop_ptr prop;                            // the concrete property (not owned)
  ZoltEnc_ptr enc;                          // the encoder of the current counterexample; null outside make/unmake
  MasterCompilePredicateNormaliser_ptr pn;  // over the concrete symbol table (owned)
  Trace_ptr trace;                          // the current abstract counterexample (not owned); null when idle
  int path_result;                          // 1 feasible, 0 infeasible, -1 not checked or undecided
  int length;                               // transitions of the abstract trace (steps 0..length)
  hash_ptr memo;                            // abstract expression -> concrete one, kept over counterexamples
  std::vector<int>* groups;                 // interpolation groups in step order (method 0); null outside make
  unsigned wp_pass;                         // weakest-precondition passes done (method 1)
  NodeList_ptr wp_list;                     // predicates whose preconditions come next (method 1); null outside make
  hash_ptr wp_memo;                         // expression -> precondition or null (method 1); null outside make
  int fair_result;                          // answer of the fairness check; -1 when none
  bool undecided;                           // the last check answered unknown
  BiMap_ptr selectors;                      // fairness selector variable -> its constraint
  SymbLayer_ptr fair_layer;                 // the selectors' layer; null outside fairness checks
};

namespace {

const char* const kItpOptions[] = {"model_generation",      "true",  "interpolation",   "true",
                                   "theory.eq_propagation", "false", "theory.bv.eager", "false",
                                   "theory.euf.dyn_ack",    "0",     nullptr,           nullptr};
const char* const kWpOptions[] = {"model_generation", "true", nullptr, nullptr};
const char* const kUcOptions[] = {"model_generation", "true", "unsat_core_generation", "1", nullptr, nullptr};

SymbTable_ptr concrete_table(Refzolt_ptr self) { return MarvoEnv_get_symb_table(self->concrete); }
SexpFsm_ptr concrete_fsm(Refzolt_ptr self) { return MarvoEnv_get_sexp_fsm(self->concrete); }
ExprMgr_ptr concrete_em(Refzolt_ptr self) { return MarvoEnv_get_expr_mgr(self->concrete); }
zolt_env solver(Refzolt_ptr self) { return ZoltEnc_get_environment(self->enc); }

[[noreturn]] void refuse_method(MarvoEnv_ptr env, const char* where, int method) {
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "%s: unknown refinement method %d\n", where, method);
}

void report_solver(Refzolt_ptr self, const char* what) {
  const char* msg = zolt_last_error_message(solver(self));
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(self->concrete), "%s\nThe SMT solver message is: \"%s\"\n", what,
                        msg != nullptr ? msg : "");
}

// The first step of the trace that is a loopback target; -1 when none.
int loopback_of(Trace_ptr trace) {
  int i = 0;
  for (TraceIter s = Trace_first_iter(trace); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++i) {
    if (Trace_step_is_loopback(trace, s)) return i;
  }
  return -1;
}

// Asserts what one abstract step says of the concrete state at the time.
void make_a2c_step(Refzolt_ptr self, TraceIter step, int time) {
  SymbTable_ptr ast = MarvoEnv_get_symb_table(self->abstract);
  SymbTable_ptr cst = concrete_table(self);
  ExprMgr_ptr em = concrete_em(self);
  TraceStepIter iter;
  Trace_step_iter(
      &iter, self->trace, step,
      TRACE_SECTION_MASK(SECT_FROZEN_VARS) | TRACE_SECTION_MASK(SECT_STATE_VARS) | TRACE_SECTION_MASK(SECT_INPUT_VARS));
  node_ptr var = Nil;
  node_ptr value = Nil;
  while (Trace_step_iter_fetch(&iter, &var, &value)) {
    node_ptr e = Nil;
    if (SymbTable_is_symbol_bool_var(ast, var)) {
      e = cegar_concretization(self->mgr, self->memo, var);
      if (node_get_type(value) != TRUE) e = ExprMgr_not(em, e);
    } else {
      e = ExprMgr_equal(em, E2E_port_node(self->abstract, self->concrete, var),
                        E2E_port_node(self->abstract, self->concrete, value), cst);
    }
    ZoltEnc_assert_expr(self->enc, ZoltEnc_expr_to_timed_expr(self->enc, e, time));
  }
}

// The disjunction of e at the times from..to.
node_ptr any_time(Refzolt_ptr self, node_ptr e, int from, int to) {
  ExprMgr_ptr em = concrete_em(self);
  node_ptr out = ExprMgr_false(em);
  for (int t = from; t <= to; ++t) out = ExprMgr_or(em, out, ExprMgr_attime(em, e, t, concrete_table(self)));
  return out;
}

std::vector<node_ptr> list_of(node_ptr list) {
  std::vector<node_ptr> out;
  for (node_ptr l = list; l != Nil; l = cdr(l)) out.push_back(car(l));
  return out;
}

// Declares a selector per fairness constraint and asserts, for each, that
// it forces its constraint on the loop l..length; 1, 0 or -1 (undecided).
int check_fairness(Refzolt_ptr self) {
  MarvoEnv_ptr c = self->concrete;
  SymbTable_ptr st = concrete_table(self);
  ExprMgr_ptr em = concrete_em(self);
  SexpFsm_ptr fsm = concrete_fsm(self);
  std::vector<node_ptr> justice = list_of(SexpFsm_get_justice(fsm));
  std::vector<node_ptr> compassion = list_of(SexpFsm_get_compassion(fsm));
  if (justice.empty() && compassion.empty()) return self->path_result;
  const int l = loopback_of(self->trace);
  // A counterexample without a loop cannot be a fair lasso: no path.
  if (l < 0) return 0;
  // Asked again on the same counterexample, the selectors are there: the
  // answer is the one already found.
  if (self->fair_layer != nullptr) return self->fair_result;
  self->fair_layer = SymbTable_create_layer(st, REFZOLT_FAIRNESS_LAYER, SYMB_LAYER_POS_BOTTOM);
  std::vector<node_ptr> constraints = justice;
  constraints.insert(constraints.end(), compassion.begin(), compassion.end());
  std::vector<node_ptr> vars;
  for (node_ptr constraint : constraints) {
    // The first index the table does not declare: names of the model may
    // take the prefix too.
    int index = static_cast<int>(BiMap_size(self->selectors));
    node_ptr s = abstraction_make_fresh_indexed_symbol(st, REFZOLT_SELECTOR_PREFIX, index);
    while (SymbTable_is_symbol_declared(st, s)) {
      s = abstraction_make_fresh_indexed_symbol(st, REFZOLT_SELECTOR_PREFIX, ++index);
    }
    SymbLayer_declare_state_var(self->fair_layer, s, SymbTablePkg_boolean_type(c));
    BiMap_put(self->selectors, s, constraint);
    vars.push_back(s);
  }
  const char* name = SymbLayer_get_name(self->fair_layer);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(c)), name);
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bdd_enc(c)), name);
  BaseEnc_commit_layer(BASE_ENC(self->enc), name);
  std::vector<zolt_term> assumptions;
  for (size_t k = 0; k < constraints.size(); ++k) {
    node_ptr body = Nil;
    if (k < justice.size()) {
      body = any_time(self, constraints[k], l, self->length);
    } else {
      body = ExprMgr_implies(em, any_time(self, car(constraints[k]), l, self->length),
                             any_time(self, cdr(constraints[k]), l, self->length));
    }
    node_ptr s0 = ExprMgr_attime(em, vars[k], 0, st);
    ZoltEnc_assert_expr(self->enc, ExprMgr_implies(em, s0, body));
    assumptions.push_back(ZoltEnc_term_from_timed_var(self->enc, vars[k], 0));
  }
  const zolt_result r = zolt_solve_with_assumptions(solver(self), assumptions.data(), assumptions.size());
  if (r == ZOLT_UNKNOWN) return -1;
  return r == ZOLT_SAT ? 1 : 0;
}

// Destroys a list on every way out unless it is handed on.
struct ListGuard {
  NodeList_ptr list;
  ~ListGuard() {
    if (list != nullptr) NodeList_destroy(list);
  }
  NodeList_ptr release() {
    NodeList_ptr out = list;
    list = nullptr;
    return out;
  }
};

// ---- Weakest preconditions ---------------------------------------------------------

node_ptr weakest_precondition(Refzolt_ptr self, node_ptr e);

node_ptr wp_rebuild(Refzolt_ptr self, node_ptr e) {
  node_ptr l = car(e) != Nil ? weakest_precondition(self, car(e)) : Nil;
  if (car(e) != Nil && l == Nil) return Nil;
  node_ptr r = cdr(e) != Nil ? weakest_precondition(self, cdr(e)) : Nil;
  if (cdr(e) != Nil && r == Nil) return Nil;
  node_ptr out = NodeMgr_find_node(MarvoEnv_get_node_mgr(self->concrete), node_get_type(e), l, r);
  return ZoltEnc_normalize_expr(self->enc, out);
}

// The precondition of e through one transition; null when the model's
// transition does not determine it.
node_ptr weakest_precondition(Refzolt_ptr self, node_ptr e) {
  if (e == Nil) return Nil;
  node_ptr hit = static_cast<node_ptr>(find_assoc(self->wp_memo, e));
  if (hit != Nil) return hit;
  node_ptr out = Nil;
  switch (node_get_type(e)) {
    case ARRAY:
    case ATOM:
    case DOT: {
      node_ptr trans = SexpFsm_get_var_trans(concrete_fsm(self), e);
      if (trans != Nil && node_get_type(trans) == EQDEF) out = ZoltEnc_normalize_expr(self->enc, cdr(trans));
      break;
    }
    case TRUE:
    case FALSE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
      out = e;
      break;
    case BIT:
    case FAILURE:
      // The bits of a word's assignment are not split here: no
      // precondition.
      return Nil;
    case CASE:
    case IFTHENELSE: {
      node_ptr cond = weakest_precondition(self, car(car(e)));
      node_ptr value = cond != Nil ? weakest_precondition(self, cdr(car(e))) : Nil;
      node_ptr rest = value != Nil ? weakest_precondition(self, cdr(e)) : Nil;
      if (rest == Nil) return Nil;
      NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->concrete);
      out = ZoltEnc_normalize_expr(
          self->enc, NodeMgr_find_node(nodes, node_get_type(e), NodeMgr_find_node(nodes, COLON, cond, value), rest));
      break;
    }
    default:
      out = wp_rebuild(self, e);
      if (out == Nil) return Nil;
  }
  if (out != Nil) insert_assoc(self->wp_memo, e, out);
  return out;
}

void refine_wp(Refzolt_ptr self, NodeList_ptr result) {
  SymbTable_ptr st = concrete_table(self);
  if (self->wp_pass == 0) {
    node_ptr p = Compile_FlattenSexpExpandDefine(st, Prop_get_expr(self->prop), Nil);
    p = MasterCompilePredicateNormaliser_normalise_expr(self->pn, p, true);
    // The property may be temporal: only its predicates go through the
    // solver.
    NodeList_ptr preds = NodeList_create();
    ListGuard guard{preds};
    cegar_extract_predicates(st, p, preds);
    for (ListIter it = NodeList_get_first_iter(preds); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto e = static_cast<node_ptr>(NodeList_get_elem_at(preds, it));
      NodeList_append(self->wp_list, ZoltEnc_normalize_expr(self->enc, e));
    }
  }
  for (; self->wp_pass <= static_cast<unsigned>(self->length); ++self->wp_pass) {
    ListIter it = NodeList_get_first_iter(self->wp_list);
    while (!ListIter_is_end(it)) {
      auto e = static_cast<node_ptr>(NodeList_get_elem_at(self->wp_list, it));
      node_ptr w = weakest_precondition(self, e);
      if (w != Nil) {
        NodeList_insert_before(self->wp_list, it, w);
        if (w != e) cegar_extract_predicates(st, w, result);
      }
      ListIter next = ListIter_get_next(it);
      NodeList_remove_elem_at(self->wp_list, it);
      it = next;
    }
  }
}

// Keeps the predicates of a timed formula that speak of one step, untimed.
void add_single_step_predicates(Refzolt_ptr self, node_ptr timed, NodeList_ptr result, bool normalise) {
  SymbTable_ptr st = concrete_table(self);
  NodeList_ptr scratch = NodeList_create();
  ListGuard guard{scratch};
  cegar_extract_predicates(st, timed, scratch);
  for (ListIter it = NodeList_get_first_iter(scratch); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto e = static_cast<node_ptr>(NodeList_get_elem_at(scratch, it));
    int* interval = ExprMgr_get_time_interval(concrete_em(self), st, e);
    const bool single = interval == nullptr || interval[0] == interval[1];
    if (interval != nullptr) MMfree(interval);
    if (!single) continue;
    node_ptr u = ZoltEnc_expr_to_untimed_expr(self->enc, e);
    if (normalise) u = MasterCompilePredicateNormaliser_normalise_expr(self->pn, u, true);
    NodeList_append(result, u);
  }
}

}  // namespace

void Refzolt_cfg_init(RefzoltCfg* cfg) { cfg->method = 0; }

Refzolt_ptr Refzolt_create(const RefzoltCfg* cfg, AbstractionMgr_ptr mgr, int prop_index) {
  MarvoEnv_ptr c = AbstractionMgr_get_concrete_environment(mgr);
  if (cfg->method < 0 || cfg->method > 2) refuse_method(c, "Refzolt_create", cfg->method);
  auto self = static_cast<Refzolt_ptr>(MMalloc(sizeof(Refzolt_TAG)));
  self->method = cfg->method;
  self->mgr = mgr;
  self->concrete = c;
  self->abstract = AbstractionMgr_get_abstract_environment(mgr);
  self->prop = PropDbAccessor_get_prop_at_index(MarvoEnv_get_prop_db(c), prop_index);
  self->enc = nullptr;
  self->pn = MasterCompilePredicateNormaliser_create(MarvoEnv_get_symb_table(c));
  self->trace = nullptr;
  self->path_result = -1;
  self->length = 0;
  self->memo = new_assoc();
  self->groups = nullptr;
  self->wp_pass = 0;
  self->wp_list = nullptr;
  self->wp_memo = nullptr;
  self->fair_result = -1;
  self->undecided = false;
  self->selectors = BiMap_create();
  self->fair_layer = nullptr;
  return self;
}

void Refzolt_destroy(Refzolt_ptr self) {
  if (Refzolt_is_made(self)) Refzolt_unmake(self);
  BiMap_destroy(self->selectors);
  free_assoc(self->memo);
  MasterCompilePredicateNormaliser_destroy(self->pn);
  std::free(self);
}

bool Refzolt_is_made(Refzolt_ptr self) { return self->enc != nullptr; }

void Refzolt_make(Refzolt_ptr self, int trace_index) {
  TELD_ASSERT(self->enc == nullptr);
  MarvoEnv_ptr c = self->concrete;
  const char* const* options = self->method == 0 ? kItpOptions : self->method == 1 ? kWpOptions : kUcOptions;
  // Every model layer committed to the boolean encoding joins the encoder.
  self->enc = zolt_bmc_new_encoder_ext(MarvoEnv_get_bdd_enc(c), self->method == 0, options);
  self->undecided = false;
  self->path_result = -1;
  self->fair_result = -1;
  if (self->method == 0) self->groups = new std::vector<int>();
  if (self->method == 1) {
    self->wp_memo = new_assoc();
    self->wp_list = NodeList_create();
    self->wp_pass = 0;
  }
  self->trace = TraceMgr_get_trace_at_index(MarvoEnv_get_trace_mgr(self->abstract), trace_index);
  self->length = Trace_get_length(self->trace);
  zolt_env env = solver(self);
  SexpFsm_ptr fsm = concrete_fsm(self);
  int i = 0;
  for (TraceIter s = Trace_first_iter(self->trace); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++i) {
    if (self->method == 0) {
      const int g = zolt_create_itp_group(env);
      self->groups->push_back(g);
      zolt_set_itp_group(env, g);
    }
    make_a2c_step(self, s, i);
    ZoltEnc_assert_expr(self->enc, Zolt_Bmc_Gen_unrolling_fragment(self->enc, fsm, i));
  }
  // A lasso's concrete path must close its loop too, whatever the method:
  // a feasible prefix alone is no counterexample of an LTL property. The
  // loop condition gets an interpolation group of its own, the last.
  const int l = loopback_of(self->trace);
  if (l >= 0 && Prop_get_type(self->prop) != Prop_Invar) {
    if (self->method == 0) {
      const int g = zolt_create_itp_group(env);
      self->groups->push_back(g);
      zolt_set_itp_group(env, g);
    }
    SymbTable_ptr st = concrete_table(self);
    NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
    NodeList_ptr state = NodeList_create();
    for (ListIter it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      if (SymbTable_is_symbol_state_var(st, v)) NodeList_append(state, v);
    }
    ZoltEnc_assert_expr(self->enc, ZoltBmc_GetLoopCondition(st, state, self->length, l));
    NodeList_destroy(state);
  }
}

bool Refzolt_genuine(Refzolt_ptr self) {
  TELD_ASSERT(self->enc != nullptr);
  const zolt_result r = zolt_solve(solver(self));
  if (r == ZOLT_UNKNOWN) {
    self->undecided = true;
    report_solver(self, "The SMT Solver replied UNKNOWN");
    return false;
  }
  self->path_result = r == ZOLT_SAT ? 1 : 0;
  int answer = self->path_result;
  if (Prop_get_type(self->prop) != Prop_Invar && self->path_result == 1) {
    self->fair_result = check_fairness(self);
    if (self->fair_result < 0) {
      self->undecided = true;
      report_solver(self, "The SMT Solver replied UNKNOWN");
      return false;
    }
    answer = self->fair_result;
  }
  if (answer == 1 && opt_counter_examples(MarvoEnv_get_opts_handler(self->concrete))) {
    Zolt_Bmc_Utils_extract_register_trace(concrete_fsm(self), self->enc, TRACE_TYPE_CNTEXAMPLE,
                                          "REFZOLT counterexample", self->length);
  }
  return answer == 1;
}

bool Refzolt_undecided(Refzolt_ptr self) { return self->undecided; }

NodeList_ptr Refzolt_refinement(Refzolt_ptr self) {
  TELD_ASSERT(self->enc != nullptr && self->path_result >= 0);
  NodeList_ptr result = NodeList_create();
  ListGuard guard{result};
  zolt_env env = solver(self);
  if (self->path_result != 0) {
    // The path exists; its loop cannot meet the fairness constraints the
    // solver blames.
    size_t n = 0;
    zolt_term* blamed = zolt_get_unsat_assumptions(env, &n);
    for (size_t k = 0; blamed != nullptr && k < n; ++k) {
      node_ptr var = Nil;
      int time = -1;
      ZoltEnc_timed_var_from_term(self->enc, blamed[k], &var, &time);
      auto constraint = static_cast<node_ptr>(var != Nil ? BiMap_get(self->selectors, var) : nullptr);
      if (constraint == Nil) continue;
      // A compassion constraint is the pair (p, q); a justice one is an
      // expression, never a list.
      if (node_get_type(constraint) == CONS) {
        NodeList_append(result, car(constraint));
        NodeList_append(result, cdr(constraint));
        continue;
      }
      NodeList_append(result, constraint);
    }
    if (blamed != nullptr) zolt_free(blamed);
    return guard.release();
  }
  switch (self->method) {
    case 0: {
      for (size_t n = 1; n <= self->groups->size(); ++n) {
        zolt_term itp = zolt_get_interpolant(env, self->groups->data(), n);
        if (ZOLT_ERROR_TERM(itp)) {
          report_solver(self, "The SMT solver could not give an interpolant");
          return nullptr;
        }
        add_single_step_predicates(self, ZoltEnc_term_to_timed_expr(self->enc, itp), result, false);
      }
      break;
    }
    case 1:
      refine_wp(self, result);
      break;
    case 2: {
      size_t n = 0;
      zolt_term* core = zolt_get_unsat_core(env, &n);
      if (core == nullptr) {
        report_solver(self, "The SMT solver could not give an unsatisfiable core");
        return nullptr;
      }
      struct Core {
        zolt_term* terms;
        ~Core() { zolt_free(terms); }
      } owned{core};
      for (size_t k = 0; k < n; ++k) {
        add_single_step_predicates(self, ZoltEnc_term_to_timed_expr(self->enc, core[k]), result, true);
      }
      break;
    }
    default:
      refuse_method(self->concrete, "Refzolt_refinement", self->method);
  }
  return guard.release();
}

void Refzolt_unmake(Refzolt_ptr self) {
  if (self->fair_layer != nullptr) {
    MarvoEnv_ptr c = self->concrete;
    const char* name = SymbLayer_get_name(self->fair_layer);
    // Each encoding drops the layer before the table does.
    if (self->enc != nullptr) BaseEnc_remove_layer(BASE_ENC(self->enc), name);
    BaseEnc_remove_layer(BASE_ENC(MarvoEnv_get_bdd_enc(c)), name);
    BaseEnc_remove_layer(BASE_ENC(MarvoEnv_get_bool_enc(c)), name);
    SymbTable_remove_layer(concrete_table(self), self->fair_layer);
    self->fair_layer = nullptr;
    BiMap_clear(self->selectors);
  }
  delete self->groups;
  self->groups = nullptr;
  if (self->wp_memo != nullptr) free_assoc(self->wp_memo);
  self->wp_memo = nullptr;
  if (self->wp_list != nullptr) NodeList_destroy(self->wp_list);
  self->wp_list = nullptr;
  self->fair_result = -1;
  self->path_result = -1;
  self->trace = nullptr;
  if (self->enc != nullptr) ZoltEnc_destroy(self->enc);
  self->enc = nullptr;
}

void debug_print_bdd_support(MarvoEnv_ptr env, bdd_handle bdd) {
  if (bdd == nullptr) return;
  BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  bdd_handle support = bdd_support(dd, bdd);
  node_ptr e = BddEnc_bdd_to_expr(enc, support);
  bdd_free(dd, support);
  StreamMgr_nprint_output(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env), "bdd support = %N\n", e);
}
