// The SMT abstraction engine. Each call declares the predicate variables in
// a temporary layer of the concrete table, ties them to their predicates
// by equivalences in an SMT encoder, and projects everything on the
// important variables (predicate variables and mirrors): by enumerating the
// models over them or by eliminating the others. The projections are
// ported into the abstract environment and become its BDDs there.
#include "extension/core/abstraction/zolt/AbstractionZolt.h"

#include <cstdlib>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/abstraction/abstractionInt.h"
#include "extension/core/abstraction/utils/E2E.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "kit/Assert.h"

namespace {

// The working record of one call.
struct AbsZoltCtx {
  MarvoEnv_ptr concrete;  // where the encoder works and the layer lives
  MarvoEnv_ptr abstract;  // where the results go
  ZoltEnc_ptr enc;        // over the concrete BDD encoding, owned by the call
  BiMap_ptr preds;        // the manager's predicate map
  Set_t current;          // mirrors and copied predicate variables (concrete nodes)
  Set_t two_state;        // the same with the next-state copies of the state ones
  // Each copied predicate variable, in map order, with its predicate.
  std::vector<std::pair<node_ptr, node_ptr>> copies;
};

// Helpers that build or flatten expressions go through the concrete managers; a result crosses to
// the abstract environment only at the end, by E2E_port_node.
ExprMgr_ptr exprs_of(const AbsZoltCtx& c) { return MarvoEnv_get_expr_mgr(c.concrete); }
SymbTable_ptr table_of(const AbsZoltCtx& c) { return MarvoEnv_get_symb_table(c.concrete); }

// Prepares the record; Teardown undoes it on every way out, so the
// concrete table and encodings are as before the call.
void init(AbsZoltCtx* c, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds, NodeList_ptr mirrors) {
  // The concrete environment is stored before anything that can fail, because Teardown finds the
  // table and the encodings through this field.
  c->concrete = concrete;
  c->abstract = abstract;
  c->preds = preds;
  c->current = Set_MakeEmpty();
  c->two_state = Set_MakeEmpty();
  BddEnc_ptr bdd = MarvoEnv_get_bdd_enc(concrete);
  SymbTable_ptr st = table_of(*c);
  c->enc = ZoltEnc_create(bdd, true);
  // The model's own layers go into the fresh encoder before the temporary layer exists, so that
  // the predicates' variables are known to it when the equivalences are asserted.
  abstraction_commit_layer_class(st, ABSTRACTION_MODEL_CLASS, BASE_ENC(c->enc));
  SymbLayer_ptr layer = SymbTable_create_layer(st, ABSTRACTION_ZOLT_LAYER, SYMB_LAYER_POS_TOP);
  SymbType_ptr boolean = SymbTablePkg_boolean_type(concrete);
  NodeList_ptr domain = BiMap_domain(preds);
  for (ListIter it = NodeList_get_first_iter(domain); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto pred = static_cast<node_ptr>(NodeList_get_elem_at(domain, it));
    // The map is the manager's: every predicate has its declared variable.
    TELD_ASSERT(BiMap_get(preds, pred) != nullptr);
    // The map holds nodes of the abstract environment. The port gives the same name as a node of
    // the concrete one, so the copy can be declared and used in concrete expressions.
    node_ptr copy = E2E_port_node(abstract, concrete, static_cast<node_ptr>(BiMap_get(preds, pred)));
    if (!SymbLayer_can_declare_var(layer, copy)) {
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(concrete), copy,
                           "A predicate variable clashes with a symbol of the concrete model: ");
    }
    SymbLayer_declare_state_var(layer, copy, boolean);
    // The pairs keep the order of the map's domain, and every later loop over the predicates runs
    // in that order.
    c->copies.emplace_back(copy, pred);
  }
  // Boolean encoding first, then the BDD encoding, then the SMT encoder that was created over it;
  // Teardown takes the layer back in the opposite order.
  BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_bool_enc(concrete)), ABSTRACTION_ZOLT_LAYER);
  BaseEnc_commit_layer(BASE_ENC(bdd), ABSTRACTION_ZOLT_LAYER);
  BaseEnc_commit_layer(BASE_ENC(c->enc), ABSTRACTION_ZOLT_LAYER);
  ExprMgr_ptr em = exprs_of(*c);
  for (ListIter it = NodeList_get_first_iter(mirrors); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto m = static_cast<node_ptr>(NodeList_get_elem_at(mirrors, it));
    TELD_ASSERT(m != Nil);
    // Set_AddMember returns the set to go on with, so its result has to be stored each time.
    c->current = Set_AddMember(c->current, m);
    c->two_state = Set_AddMember(c->two_state, m);
    // An input has no successor value in a transition: only its current one.
    node_ptr base = node_get_type(m) == BIT ? car(m) : m;
    // The kind of symbol is asked of the variable, but the member added is the mirror itself: for
    // bit 3 of a state word w, w is looked up and the next of bit 3 is added.
    if (SymbTable_is_symbol_state_var(st, base) || SymbTable_is_symbol_frozen_var(st, base)) {
      c->two_state = Set_AddMember(c->two_state, ExprMgr_next(em, m, st));
    }
  }
  // The copies were declared as state variables above, so each one gets a next-state member
  // without a test of its kind.
  for (const auto& [copy, pred] : c->copies) {
    c->current = Set_AddMember(c->current, copy);
    c->two_state = Set_AddMember(c->two_state, copy);
    c->two_state = Set_AddMember(c->two_state, ExprMgr_next(em, copy, st));
  }
}

// Has to be constructed before init runs, so that a preparation that stops halfway is undone as
// well: a layer not yet created and an encoder not yet made are both skipped. The record must
// outlive it.
class Teardown {
 public:
  explicit Teardown(AbsZoltCtx* c) : c_(c) {}
  ~Teardown() {
    Set_ReleaseSet(c_->current);
    Set_ReleaseSet(c_->two_state);
    c_->current = c_->two_state = nullptr;
    MarvoEnv_ptr env = c_->concrete;
    SymbTable_ptr st = table_of(*c_);
    SymbLayer_ptr layer = SymbTable_get_layer(st, ABSTRACTION_ZOLT_LAYER);
    if (layer != nullptr) {
      // Each encoding forgets the layer only if it took it.
      BaseEnc_ptr encs[] = {c_->enc != nullptr ? BASE_ENC(c_->enc) : nullptr, BASE_ENC(MarvoEnv_get_bdd_enc(env)),
                            BASE_ENC(MarvoEnv_get_bool_enc(env))};
      // From the last encoding that took the layer to the first, and all of them before the table
      // drops the layer, so that no encoding is left holding symbols the table no longer has.
      for (BaseEnc_ptr e : encs) {
        if (e != nullptr && BaseEnc_layer_occurs(e, ABSTRACTION_ZOLT_LAYER))
          BaseEnc_remove_layer(e, ABSTRACTION_ZOLT_LAYER);
      }
      SymbTable_remove_layer(st, layer);
    }
    // The encoder goes last, since the loop above still had to ask it about the layer.
    if (c_->enc != nullptr) ZoltEnc_destroy(c_->enc);
    c_->enc = nullptr;
  }
  Teardown(const Teardown&) = delete;
  Teardown& operator=(const Teardown&) = delete;

 private:
  AbsZoltCtx* c_;
};

// For a predicate x > 3 with copy p this is (x > 3) <-> p: in every model p carries the
// predicate's truth value, so a projection on p describes the predicate after x is gone.
node_ptr equivalence(const AbsZoltCtx& c, node_ptr pred, node_ptr copy) { return ExprMgr_iff(exprs_of(c), pred, copy); }

// Adds the equivalences to the encoder at its current level. fsm_by_allsmt calls it before its
// first backtrack point, so they hold for both of its queries.
void assert_predicates(AbsZoltCtx* c) {
  for (const auto& [copy, pred] : c->copies) ZoltEnc_assert_expr(c->enc, equivalence(*c, pred, copy));
}

// Applies next to the whole equivalence, so the next value of the copy is tied to the predicate
// over the successor state. Without this the next-state copies in two_state would be
// unconstrained.
void assert_post_predicates(AbsZoltCtx* c) {
  for (const auto& [copy, pred] : c->copies) {
    ZoltEnc_assert_expr(c->enc, ExprMgr_next(exprs_of(*c), equivalence(*c, pred, copy), table_of(*c)));
  }
}

// The BDD in the abstract environment of a concrete projection.
bdd_handle abstract_bdd(const AbsZoltCtx& c, node_ptr projection) {
  // Ported first, because the abstract BDD encoding works on nodes of its own environment. The
  // caller owns the resulting BDD; BddPair is what frees it.
  node_ptr ported = E2E_port_node(c.concrete, c.abstract, projection);
  return BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(c.abstract), ported, Nil);
}

node_ptr normalized(const AbsZoltCtx& c, node_ptr e) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(c.concrete), e);
}

// Assignments come as init(x) := e: the solver knows only the variable.
node_ptr flat(const AbsZoltCtx& c, node_ptr e) {
  // Nil stands for an absent constraint and is passed on as such; the ExprMgr_and_nil calls of the
  // callers then leave it out of the conjunction.
  if (e == Nil) return Nil;
  e = abstraction_remove_smallinit(c.concrete, e);
  // Defines are expanded so that the elimination set is collected from the variables behind them.
  return normalized(c, Compile_FlattenSexpExpandDefine(table_of(c), e, Nil));
}

// The conjunction of the equivalences, or of their next-state copies.
node_ptr predicates_formula(const AbsZoltCtx& c, bool next) {
  // Nil is the empty conjunction, so the first equivalence becomes the result without a needless
  // "true" in front of it.
  node_ptr all = Nil;
  for (const auto& [copy, pred] : c.copies) {
    node_ptr e = equivalence(c, pred, copy);
    if (next) e = ExprMgr_next(exprs_of(c), e, table_of(c));
    all = ExprMgr_and_nil(exprs_of(c), all, e);
  }
  return normalized(c, all);
}

// A finite variable of another type than boolean is eliminated bit by bit.
Set_t add_elim_leaf(const AbsZoltCtx& c, Set_t set, node_ptr var, bool next) {
  SymbTable_ptr st = table_of(c);
  ExprMgr_ptr em = exprs_of(c);
  // The type is asked only of a declared variable. Any other leaf, such as a single bit, has none
  // and is added whole by the branch below.
  SymbType_ptr type = SymbTable_is_symbol_var(st, var) ? SymbTable_get_var_type(st, var) : nullptr;
  // Only enumerations and words are split. A word of three bits b0, b1, b2 met under next adds
  // next(b0), next(b1) and next(b2), and not the next of the word; booleans, integers and reals go
  // in whole.
  const bool finite =
      type != nullptr && !SymbType_is_boolean(type) && (SymbType_is_enum(type) || SymbType_is_word(type));
  if (!finite) return Set_AddMember(set, next ? ExprMgr_next(em, var, st) : var);
  NodeList_ptr bits = BoolEnc_get_var_bits(MarvoEnv_get_bool_enc(c.concrete), var);
  for (ListIter it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    auto bit = static_cast<node_ptr>(NodeList_get_elem_at(bits, it));
    set = Set_AddMember(set, next ? ExprMgr_next(em, bit, st) : bit);
  }
  NodeList_destroy(bits);
  return set;
}

// Every variable of f outside the kept set.
Set_t elimination_set(const AbsZoltCtx& c, node_ptr f, Set_t kept) {
  // The caller gets a new set and has to release it; the set of variables read from f is released
  // here.
  Set_t vars = qe_get_variables(c.concrete, f);
  Set_t out = Set_MakeEmpty();
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    // A next-state leaf is passed on as its variable and a flag, because the type and the bits
    // belong to the variable; add_elim_leaf puts the next operator back on what it adds.
    out = node_get_type(v) == NEXT ? add_elim_leaf(c, out, car(v), true) : add_elim_leaf(c, out, v, false);
  }
  Set_ReleaseSet(vars);
  // The subtraction comes after the split into bits and compares nodes, so an enumeration or word
  // variable is kept through its bit nodes: its whole name matches none of them.
  for (Set_Iterator_t it = Set_GetFirstIter(kept); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    out = Set_RemoveMember(out, Set_GetMember(kept, it));
  }
  return out;
}

node_ptr eliminate(const AbsZoltCtx& c, node_ptr f, Set_t kept, QeZoltOpts opts) {
  Set_t vars = elimination_set(c, f, kept);
  // Frees the set after the result is computed, and also if the elimination is left by an
  // exception.
  struct Release {
    Set_t s;
    ~Release() { Set_ReleaseSet(s); }
  } release{vars};
  return Qe_Zolt_untimed_exist_elim(c.enc, f, vars, opts);
}

void log(const AbsZoltCtx& c, const char* text) {
  Logger_vlog(MarvoEnv_get_logger(c.concrete), MarvoEnv_get_opts_handler(c.concrete), 1, "%s", text);
}

// The expression with every next-state operator pushed down to the
// variables, which the elimination set is read from.
node_ptr next_to_leaves(MarvoEnv_ptr env, node_ptr e) {
  // Also ends the recursion at the empty child of a unary operator or at the end of a list.
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  // The operand is handed over whole and not visited here, so next(x & y) comes back as next(x) &
  // next(y).
  if (kind == NEXT) return abstraction_make_next(env, car(e));
  // Constants carry their values, not children: a real or a word constant
  // is a leaf as much as an integer.
  if (kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT || kind == FAILURE ||
      abstraction_is_constant_kind(kind)) {
    // Returned as they are: names and bit selections count as one variable, and a descent into
    // them would treat parts of a name as operands.
    return e;
  }
  node_ptr l = next_to_leaves(env, car(e));
  node_ptr r = next_to_leaves(env, cdr(e));
  // Nodes are looked up by kind and children, so a subtree in which nothing changed comes back as
  // the same node.
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), kind, l, r);
}

// The cube timer's time and laps become the snapshot's only entry: each
// machine's computation replaces the last one's. Without the packages'
// timers (an engine called before their start-up) nothing is recorded.
void record_cubes(MarvoEnv_ptr env, const char* snapshot) {
  if (!MarvoEnv_has_value(env, QE_ZOLT_MTIMER_CUBES) || !MarvoEnv_has_value(env, snapshot)) return;
  Qe_utils_quit_mtimer_snapshot(env, snapshot);
  Qe_utils_init_mtimer_snapshot(env, snapshot);
  Qe_utils_take_mtimer_snapshot(env, QE_ZOLT_MTIMER_CUBES, snapshot);
}

// Called before each of the two computations of fsm_by_allsmt, so that the time and laps recorded
// after one do not include those of the other.
void reset_cubes(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, QE_ZOLT_MTIMER_CUBES)) Qe_utils_reset_mtimer(env, QE_ZOLT_MTIMER_CUBES);
}

// Releases the two abstract BDDs however the machine's building ends.
struct BddPair {
  // Must be the manager of the abstract environment, where both BDDs are made. The handles stay
  // null until computed, so an exit between INIT and TRANS frees just the first.
  DDMgr_ptr dd;
  bdd_handle init = nullptr;
  bdd_handle trans = nullptr;
  ~BddPair() {
    if (init != nullptr) bdd_free(dd, init);
    if (trans != nullptr) bdd_free(dd, trans);
  }
};

BddFsm_ptr build_fsm(const AbsZoltCtx& c, BddPair* bdds) {
  DDMgr_ptr dd = MarvoEnv_get_dd_mgr(c.abstract);
  // The machine gets empty fairness lists. The pair still frees its own handles when the caller
  // returns, so the machine must hold references of its own.
  return abstraction_bddfsm_from_bdd(c.abstract, bdds->init, bdds->trans, JusticeList_create(dd),
                                     CompassionList_create(dd));
}

BddFsm_ptr fsm_by_allsmt(AbsZoltCtx* c, SexpFsm_ptr fsm) {
  MarvoEnv_ptr env = c->concrete;
  SymbTable_ptr st = table_of(*c);
  ExprMgr_ptr em = exprs_of(*c);
  BddPair bdds{MarvoEnv_get_dd_mgr(c->abstract)};
  // The equivalences and the current-state invariant sit below both backtrack points and are
  // shared by the two queries; what belongs to just one query is asserted inside its own scope.
  assert_predicates(c);
  node_ptr invar = SexpFsm_get_invar(fsm);
  if (invar != Nil) ZoltEnc_assert_expr(c->enc, invar);
  reset_cubes(env);
  {
    // The initial condition must be popped again, otherwise the second query would find only
    // transitions that leave initial states.
    ZoltEnc_push_backtrack_point(c->enc);
    node_ptr init = SexpFsm_get_init(fsm);
    if (init != Nil) ZoltEnc_assert_expr(c->enc, init);
    // Enumerates over the current-state variables alone; the disjunction of models is the abstract
    // initial set.
    node_ptr projection = Qe_Zolt_untimed_allsmt(c->enc, c->current);
    ZoltEnc_pop_backtrack_point(c->enc);
    bdds.init = abstract_bdd(*c, projection);
  }
  record_cubes(env, ABSTRACTION_ZOLT_MTIMER_INIT_CUBES);
  reset_cubes(env);
  {
    ZoltEnc_push_backtrack_point(c->enc);
    // Only this query speaks of successor states, so the next-state equivalences are added inside
    // its scope.
    assert_post_predicates(c);
    node_ptr input = SexpFsm_get_input(fsm);
    if (input != Nil) ZoltEnc_assert_expr(c->enc, input);
    // With the invariant asserted below for the current state, both ends of an abstract transition
    // come from states that satisfy it.
    if (invar != Nil) ZoltEnc_assert_expr(c->enc, ExprMgr_next(em, invar, st));
    node_ptr trans = SexpFsm_get_trans(fsm);
    if (trans != Nil) ZoltEnc_assert_expr(c->enc, trans);
    // The projection keeps pairs of states: with one predicate variable p and no mirrors, it
    // ranges over p and next(p).
    node_ptr projection = Qe_Zolt_untimed_allsmt(c->enc, c->two_state);
    ZoltEnc_pop_backtrack_point(c->enc);
    bdds.trans = abstract_bdd(*c, projection);
  }
  record_cubes(env, ABSTRACTION_ZOLT_MTIMER_TRANS_CUBES);
  return build_fsm(*c, &bdds);
}

BddFsm_ptr fsm_by_elimination(AbsZoltCtx* c, SexpFsm_ptr fsm, QeZoltOpts opts) {
  ExprMgr_ptr em = exprs_of(*c);
  SymbTable_ptr st = table_of(*c);
  BddPair bdds{MarvoEnv_get_dd_mgr(c->abstract)};
  // Here nothing is asserted in the encoder: each query is one formula, so the parts are flattened
  // once and conjoined twice. A missing part stays Nil.
  node_ptr init = flat(*c, SexpFsm_get_init(fsm));
  node_ptr input = flat(*c, SexpFsm_get_input(fsm));
  node_ptr trans = flat(*c, SexpFsm_get_trans(fsm));
  node_ptr invar = flat(*c, SexpFsm_get_invar(fsm));
  node_ptr next_invar = invar == Nil ? Nil : normalized(*c, ExprMgr_next(em, invar, st));
  node_ptr p = predicates_formula(*c, false);
  node_ptr next_p = predicates_formula(*c, true);
  log(*c, "Computing abstract INIT\n");
  node_ptr f = ExprMgr_and_nil(em, ExprMgr_and_nil(em, init, invar), p);
  // Without an initial condition, an invariant or predicates there is nothing to conjoin, and the
  // elimination gets "true", which constrains nothing.
  if (f == Nil) f = ExprMgr_true(em);
  bdds.init = abstract_bdd(*c, eliminate(*c, f, c->current, opts));
  log(*c, "Computation of abstract INIT done\n");
  log(*c, "Computing abstract TRANS\n");
  // The same constraints as the transition query of fsm_by_allsmt: relation, invariant and
  // equivalences on both states, and the input constraint.
  node_ptr g = ExprMgr_and_nil(em, trans, invar);
  g = ExprMgr_and_nil(em, g, p);
  g = ExprMgr_and_nil(em, g, next_invar);
  g = ExprMgr_and_nil(em, g, next_p);
  g = ExprMgr_and_nil(em, g, input);
  if (g == Nil) g = ExprMgr_true(em);
  // The next-state invariant and equivalences were built by a next operator over whole formulas.
  // It has to reach the leaves before elimination_set looks for NEXT nodes around single
  // variables.
  g = next_to_leaves(c->concrete, g);
  bdds.trans = abstract_bdd(*c, eliminate(*c, g, c->two_state, opts));
  log(*c, "Computation of abstract TRANS done\n");
  return build_fsm(*c, &bdds);
}

}  // namespace

BddFsm_ptr Abstraction_Zolt_overapprox_bddfsm_from_sexpfsm(QeZoltOpts opts, MarvoEnv_ptr concrete,
                                                           MarvoEnv_ptr abstract, BiMap_ptr preds, NodeList_ptr mirrors,
                                                           SexpFsm_ptr fsm) {
  // Tested before init, so an unknown engine is reported while the concrete table is still
  // untouched.
  if (opts.engine != QE_ZOLT_FM && opts.engine != QE_ZOLT_LW && opts.engine != QE_ZOLT_ALLSMT) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(concrete), "Unknown SMT abstraction method %d\n", opts.engine);
  }
  // Value-initialised, so the encoder and sets are null and the list of copies empty until init
  // fills them.
  AbsZoltCtx c{};
  Teardown teardown(&c);
  init(&c, concrete, abstract, preds, mirrors);
  return opts.engine == QE_ZOLT_ALLSMT ? fsm_by_allsmt(&c, fsm) : fsm_by_elimination(&c, fsm, opts);
}

node_ptr Abstraction_Zolt_expr_from_expr(QeZoltOpts opts, MarvoEnv_ptr concrete, MarvoEnv_ptr abstract, BiMap_ptr preds,
                                         NodeList_ptr mirrors, node_ptr expr) {
  if (opts.engine != QE_ZOLT_FM && opts.engine != QE_ZOLT_LW && opts.engine != QE_ZOLT_ALLSMT) {
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(concrete), "Unknown SMT abstraction method %d\n", opts.engine);
  }
  AbsZoltCtx c{};
  Teardown teardown(&c);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(concrete);
  SymbTable_ptr st = MarvoEnv_get_symb_table(concrete);
  if (opts.engine == QE_ZOLT_ALLSMT) {
    // A missing expression means no constraint. It is made explicit here because the time interval
    // below is computed from a real expression.
    if (expr == Nil) expr = ExprMgr_true(em);
    int* interval = ExprMgr_get_time_interval(em, st, expr);
    const int earliest = interval[0];
    const int latest = interval[1];
    // The interval is a heap array for the caller to free, so both bounds are copied out first.
    std::free(interval);
    init(&c, concrete, abstract, preds, mirrors);
    if (expr != Nil) ZoltEnc_assert_expr(c.enc, expr);
    assert_predicates(&c);
    // An expression whose interval is, say, 0 to 1 relates two states, so the predicates are tied
    // at the successor too. The models are still projected on the current-state variables only.
    if (earliest != latest) assert_post_predicates(&c);
    // With no predicates and no mirrors there is nothing to enumerate, and the abstraction is a
    // constant: true when the solver answers 1. It is built in the abstract environment directly
    // and needs no port.
    if (Set_IsEmpty(c.current)) {
      ExprMgr_ptr aem = MarvoEnv_get_expr_mgr(abstract);
      return ZoltEnc_solve(c.enc) == 1 ? ExprMgr_true(aem) : ExprMgr_false(aem);
    }
    NodeList_ptr vars = NodeList_create();
    for (Set_Iterator_t it = Set_GetFirstIter(c.current); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      NodeList_append(vars, static_cast<node_ptr>(Set_GetMember(c.current, it)));
    }
    node_ptr models = Zolt_get_all_models_as_expr(c.enc, vars, latest == -1 ? 1 : 0);
    NodeList_destroy(vars);
    // The models speak of the solver's timed variables; they are turned back into untimed ones
    // before the port.
    return E2E_port_node(concrete, abstract, ZoltEnc_expr_to_untimed_expr(c.enc, models));
  }
  init(&c, concrete, abstract, preds, mirrors);
  node_ptr e = flat(c, expr);
  node_ptr p = predicates_formula(c, false);
  log(c, "Computing abstract expression\n");
  // Only the current-state equivalences are conjoined here. For a missing expression the formula
  // is just the equivalences, or "true" if there are no predicates either.
  node_ptr f = ExprMgr_and_nil(em, e, p);
  if (f == Nil) f = ExprMgr_true(em);
  node_ptr result = E2E_port_node(concrete, abstract, eliminate(c, f, c.current, opts));
  log(c, "Computation of abstract expression done\n");
  return result;
}

QeZoltOpts Abstraction_Zolt_get_default() { return QeZoltOpts{QE_ZOLT_FM, false, false, false}; }
// The engine has no options of its own: it reads those of the quantifier elimination, which is why
// the two option hooks at the end are empty.
QeZoltOpts Abstraction_Zolt_get_opts(OptsHandler_ptr opts) { return Qe_Zolt_get_opts(opts); }

// Creates the two snapshots that record_cubes looks for; until this has run, it records nothing.
void abstraction_zolt_init_benchmark(MarvoEnv_ptr env) {
  Qe_utils_init_mtimer_snapshot(env, ABSTRACTION_ZOLT_MTIMER_INIT_CUBES);
  Qe_utils_init_mtimer_snapshot(env, ABSTRACTION_ZOLT_MTIMER_TRANS_CUBES);
}

// Removes both snapshots again, after which the cube times are no longer recorded for this
// environment.
void abstraction_zolt_quit_benchmark(MarvoEnv_ptr env) {
  Qe_utils_quit_mtimer_snapshot(env, ABSTRACTION_ZOLT_MTIMER_INIT_CUBES);
  Qe_utils_quit_mtimer_snapshot(env, ABSTRACTION_ZOLT_MTIMER_TRANS_CUBES);
}

void Abstraction_Zolt_print_benchmark(MarvoEnv_ptr env, std::FILE* file) {
  Qe_utils_print_mtimer_snapshot(env, ABSTRACTION_ZOLT_MTIMER_INIT_CUBES, file);
  Qe_utils_print_mtimer_snapshot(env, ABSTRACTION_ZOLT_MTIMER_TRANS_CUBES, file);
}

void abstraction_zolt_init_opts(OptsHandler_ptr) {}
void abstraction_zolt_quit_opts(OptsHandler_ptr) {}
