// The hybrid quantifier-elimination engine: boolean abstraction of theory
// predicates, the theory-consistency walks over a BDD or an array of BDDs,
// and the projection that joins them.
#include "extension/core/qe/hybrid/QeHybrid.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/BiMap.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "kit/Assert.h"

namespace {

// These five keys are registered in qe_hybrid_init_opts, dropped in qe_hybrid_quit_opts and read
// back in Qe_Hybrid_get_opts. A new key has to be added in all three places and to the
// QeHybridOpts initialisers, which are positional.
constexpr const char* kPartitioning = "qe.hybrid.partitioning_enabled";
constexpr const char* kDagostino = "qe.hybrid.dagostino_enabled";
constexpr const char* kThreshold = "qe.hybrid.threshold_enabled";
constexpr const char* kThresholdValue = "qe.hybrid.threshold_value";
constexpr const char* kBackjumping = "qe.hybrid.backjumping_enabled";

// The same name is used to create the layer, to commit it to the two encoders and to remove it
// from them, so one elimination at a time can hold it in a symbol table.
constexpr const char* kLayerName = "__qehybrid_balayer__";
constexpr const char* kVarPrefix = "__qehybrid_a";

// A walk's answer carries no conflict; a branch not walked counts lower
// than any level.
constexpr int kNoConflict = -1;
constexpr int kNotExplored = -2;

// Ends the process through std::exit, so the destructors of the callers' scopes do not run. The
// printed line number is the one in this function; the where argument is what tells the callers
// apart.
[[noreturn]] void invalid_code(const char* where) {
  std::fprintf(stderr, "%s:%d:%s: reached invalid code\n", __FILE__, __LINE__, where);
  std::exit(4);
}

// ---- Walks ---------------------------------------------------------------------------

// What the walks share.
struct ThContext {
  BddEnc_ptr enc;                               // whose variables the BDD levels stand for
  DDMgr_ptr dd;                                 // the BDDs' manager
  ErrorMgr_ptr errors;                          // where a failed check is reported
  TCCZoltEnc_ptr tenc;                          // the theory-consistency encoder
  zolt_tcc_env tcc;                             // its checker, holding the assumptions of the current branch
  QeHybridCheckFn check;                        // zolt_tcc_check, or a test's stand-in
  QeHybridNameTest is_important;                // a variable kept in the projection
  QeHybridNameTest boolean_atom;                // a variable of the model, not a predicate's
  QeHybridNameMap var_to_constraint;            // the theory atom of a variable
  void* data;                                   // the callbacks' data
  BddArrayStack_ptr stack = nullptr;            // the cofactor arrays of the walk
  bool dagostino = false;                       // else branches conjoined with the negated then result
  int deepest_important = -1;                   // backjumping: the largest level of an important variable, -1 for none
  std::unordered_map<std::size_t, int> levels;  // backjumping: the BDD level of each atom's term
};

[[noreturn]] void checker_failed(ThContext& c, const char* what) {
  // A check without an answer names no conflict: taking it for consistent
  // would widen the projection, so the elimination fails instead.
  ErrorMgr_rpterr(c.errors, "The hybrid quantifier elimination failed: the theory-consistency %s gave no answer\n",
                  what);
}

// Asks the checker about the assumptions made so far: 0 means the theory refutes them, a negative
// answer aborts the elimination. A caller with no use for the culprit passes null and a local term
// takes its place, so the check function is handed a valid address either way.
int consistent(ThContext& c, zolt_term* culprit) {
  zolt_term none = zolt_error_term;
  const int r = c.check(c.tcc, 0, culprit != nullptr ? culprit : &none);
  if (r < 0) checker_failed(c, "check");
  return r;
}

// A solve instead of a check, used where the walk needs a final answer about what the checker
// holds. It goes straight to the library, so a check function installed through the hook has no
// influence here, and a null culprit is passed on as it is.
int solvable(ThContext& c, zolt_term* culprit) {
  const int r = zolt_tcc_solve(c.tcc, culprit);
  if (r < 0) checker_failed(c, "solve");
  return r;
}

void assume(ThContext& c, zolt_term t, int value) {
  if (zolt_tcc_assume(c.tcc, t, value) < 0) checker_failed(c, "assumption");
}

void undo(ThContext& c, zolt_term t) {
  if (zolt_tcc_undo(c.tcc, t) < 0) checker_failed(c, "undo");
}

node_ptr name_at_index(ThContext& c, int index) { return BddEnc_get_var_name_from_index(c.enc, index); }

// Turns the variable of a level into the term that is assumed and undone. Both failures are
// reported as errors, because going on without the atom would drop a theory constraint from the
// branch.
zolt_term constraint_term(ThContext& c, node_ptr name) {
  node_ptr e = c.var_to_constraint(name, c.data);
  if (e == Nil) ErrorMgr_rpterr_node(c.errors, name, "The hybrid walk has no theory atom for: ");
  zolt_term t = TCCZoltEnc_expr_to_term(c.tenc, e);
  if (ZOLT_ERROR_TERM(t)) ErrorMgr_rpterr_node(c.errors, e, "The hybrid walk cannot encode: ");
  return t;
}

// The walk's reordering switch and the checker's trail are put back on
// every exit, a fatal report included.
struct WalkScope {
  // The walks keep levels as plain numbers, in the arrays, in deepest_important and in the levels
  // map. A reordering in mid-walk would make those numbers stand for other variables.
  DdReorderingOff reordering;
  zolt_tcc_env tcc;
  WalkScope(DDMgr_ptr dd, zolt_tcc_env t) : reordering(dd), tcc(t) {}
  // Takes back whatever is still assumed: the backjumping walk may leave assumptions in place when
  // it returns, and an error may leave any walk between an assume and its undo.
  ~WalkScope() { zolt_tcc_undo_all(tcc); }
};

// Two arrays of the stack for one level's cofactors, given back cleared
// (the last taken first) however the level ends.
class LevelArrays {
 public:
  // The pointers stay usable while deeper levels push their own arrays, because the stack holds
  // arrays made in advance. Both arrays are empty here, which the cofactor functions require of
  // their output, since each pop below clears what it gives back.
  explicit LevelArrays(BddArrayStack_ptr s) : stack_(s) {
    BddArrayStack_push(stack_);
    then_ = BddArrayStack_top(stack_);
    BddArrayStack_push(stack_);
    else_ = BddArrayStack_top(stack_);
  }
  ~LevelArrays() {
    BddArray_clear(BddArrayStack_pop(stack_));
    BddArray_clear(BddArrayStack_pop(stack_));
  }
  LevelArrays(const LevelArrays&) = delete;
  LevelArrays& operator=(const LevelArrays&) = delete;
  BddArray_ptr then_side() const { return then_; }
  BddArray_ptr else_side() const { return else_; }

 private:
  BddArrayStack_ptr stack_;
  BddArray_ptr then_ = nullptr;
  BddArray_ptr else_ = nullptr;
};

// A cheaper test than BddArray_any_zero: it looks for an element that is the constant false and
// does not compare what different elements require of the top variable.
bool has_false(BddArray_ptr a) {
  for (int i = 0; i < BddArray_get_size(a); ++i) {
    if (bdd_is_false(BddArray_get_dd(a), BddArray_get_element_at_index(a, i))) return true;
  }
  return false;
}

// Conjoins the negation of t to the array as one more element. The insert takes a reference of its
// own, so the local one can be released on return.
void add_negation(DDMgr_ptr dd, BddArray_ptr a, bdd_handle t) {
  BddHeld not_t(dd, bdd_not(dd, t));
  BddArray_insert(a, not_t.get());
}

// An important variable is kept by rebuilding its node over the two results; another one is
// quantified away by their disjunction. With t = TRUE and e = FALSE the first gives the variable
// itself, the second TRUE.
bdd_handle join(ThContext& c, bool important, int index, bdd_handle t, bdd_handle e) {
  if (!important) return bdd_or(c.dd, t, e);
  BddHeld v(c.dd, bdd_new_var_with_index(c.dd, index));
  return bdd_ite(c.dd, v.get(), t, e);
}

bdd_handle list_walk(ThContext& c, BddArray_ptr a);

// The walk of one side under the atom assumed with value: FALSE when the
// side is false or the theory refutes the assumption.
bdd_handle walk_under(ThContext& c, zolt_term atom, int value, BddArray_ptr side) {
  // Tested before the assumption is made, so that a side already false costs no call to the
  // checker. This also catches a side that add_negation has just made false.
  if (has_false(side)) return bdd_false(c.dd);
  assume(c, atom, value);
  // The check has to follow the assumption and come before the descent: list_walk returns TRUE at
  // a true leaf without asking the checker again, so an inconsistent branch let through here would
  // count as a solution.
  bdd_handle r = consistent(c, nullptr) == 0 ? bdd_false(c.dd) : list_walk(c, side);
  // Reached for a refuted assumption as well, so the checker is back in the state it had on entry
  // before the caller assumes the opposite value.
  undo(c, atom);
  return r;
}

// Walks the conjunction of the array from the smallest level down, splitting every element on one
// variable per call. A variable of the model is branched on without the checker; a predicate is
// branched on through walk_under. The result is referenced and mentions important variables alone.
bdd_handle list_walk(ThContext& c, BddArray_ptr a) {
  if (BddArray_any_zero(a)) return bdd_false(c.dd);
  if (BddArray_all_one(a)) return bdd_true(c.dd);
  const int level = BddArray_level(a);
  // Levels follow the current variable order while names hang on the fixed index, so the level has
  // to be translated before the name can be looked up.
  const int index = dd_get_index_at_level(c.dd, level);
  LevelArrays sides(c.stack);
  BddArray_then_at_level(a, sides.then_side(), level);
  BddArray_else_at_level(a, sides.else_side(), level);
  node_ptr name = name_at_index(c, index);
  if (c.boolean_atom(name, c.data)) {
    BddHeld t(c.dd, list_walk(c, sides.then_side()));
    if (c.is_important(name, c.data)) {
      // No negation is added under an important variable, since its two results must stay exact.
      // If both sides are TRUE, adding the negated then result would make the else side FALSE, and
      // the join would yield the variable where TRUE is right.
      BddHeld e(c.dd, list_walk(c, sides.else_side()));
      return join(c, true, index, t.get(), e.get());
    }
    // Leaves out of the else walk what the then walk has already found, which the disjunction
    // allows because t or (e and not t) equals t or e. With t = TRUE the else array gains a FALSE
    // element and its walk ends at once.
    if (c.dagostino) add_negation(c.dd, sides.else_side(), t.get());
    BddHeld e(c.dd, list_walk(c, sides.else_side()));
    return bdd_or(c.dd, t.get(), e.get());
  }
  // A predicate: both of its values are tried and it never survives.
  const zolt_term atom = constraint_term(c, name);
  // The then result has to be complete before the else side is walked, both because its negation
  // may be added there and because the atom must be free again to take the value 0.
  BddHeld t(c.dd, walk_under(c, atom, 1, sides.then_side()));
  if (c.dagostino) add_negation(c.dd, sides.else_side(), t.get());
  BddHeld e(c.dd, walk_under(c, atom, 0, sides.else_side()));
  return bdd_or(c.dd, t.get(), e.get());
}

// ---- Backjumping walk ----------------------------------------------------------------

struct Walked {
  bdd_handle bdd;  // referenced
  int level;       // kNoConflict, or the level of the atom the conflict is laid to
};

// Maps the term the checker blames to the BDD level of its variable. A missing culprit, or one
// that is no atom of the support, is laid to level 0.
int conflict_level(ThContext& c, zolt_term culprit) {
  if (ZOLT_ERROR_TERM(culprit)) return 0;
  auto it = c.levels.find(zolt_term_id(culprit));
  return it == c.levels.end() ? 0 : it->second;
}

Walked bj_walk(ThContext& c, BddArray_ptr a);

Walked bj_side(ThContext& c, BddArray_ptr side) { return bj_walk(c, side); }

// Walks like list_walk, but assumes every variable it branches on, model variables included, and
// returns beside the BDD the level a conflict is laid to. The checker must already hold the
// formula itself, because the lower part of the BDD is left to a single solve.
Walked bj_walk(ThContext& c, BddArray_ptr a) {
  // A purely boolean dead end: the theory has refuted nothing, so no conflict is reported and the
  // caller takes its assumption back.
  if (BddArray_any_zero(a)) return {bdd_false(c.dd), kNoConflict};
  zolt_term culprit = zolt_error_term;
  // Checks the assumption the caller has just made. It comes before the test for a true leaf,
  // since a branch whose BDDs are all true still counts for nothing when the theory refutes its
  // assumptions.
  if (consistent(c, &culprit) == 0) return {bdd_false(c.dd), conflict_level(c, culprit)};
  if (BddArray_all_one(a)) return {bdd_true(c.dd), kNoConflict};
  const int level = BddArray_level(a);
  // Beneath every important variable nothing is kept: one solve decides.
  if (level > c.deepest_important) {
    if (solvable(c, &culprit) == 1) return {bdd_true(c.dd), kNoConflict};
    return {bdd_false(c.dd), conflict_level(c, culprit)};
  }
  const int index = dd_get_index_at_level(c.dd, level);
  node_ptr name = name_at_index(c, index);
  const bool important = c.is_important(name, c.data);
  const zolt_term atom = constraint_term(c, name);
  auto own = c.levels.find(zolt_term_id(atom));
  // Conflicts are named by the level stored for the term, so the comparison in withdraw has to use
  // the stored level too. The BDD level stands in when the term has no entry.
  const int own_level = own == c.levels.end() ? level : own->second;
  BddHeld var(c.dd, bdd_new_var_with_index(c.dd, index));
  // Reads from the elements whether one value of the variable is ruled out. For the elements x and
  // a, x or b, with x on top, the first is false without x, so the answer is BDD_ARRAY_TRUE and
  // the else side is not viable.
  const int allowed = BddArray_get_value(a, var.get());
  const bool then_viable = allowed == BDD_ARRAY_FREE || allowed == BDD_ARRAY_TRUE;
  const bool else_viable = allowed == BDD_ARRAY_FREE || allowed == BDD_ARRAY_FALSE;
  LevelArrays sides(c.stack);
  BddArray_then_at_level(a, sides.then_side(), level);
  BddArray_else_at_level(a, sides.else_side(), level);
  // Both results start as FALSE, so a side that is not walked adds nothing to the disjunction, and
  // under an important variable the join excludes that value.
  BddHeld t(c.dd, bdd_false(c.dd));
  BddHeld e(c.dd, bdd_false(c.dd));
  int t_level = kNotExplored;
  int e_level = kNotExplored;
  bool conflict_free = false;
  // An assumption is taken back when its subtree ended without a conflict
  // or with one laid to this very atom; else it stays until the walk is
  // back at the level the conflict names.
  auto withdraw = [&](int sub_level) {
    if (sub_level == kNoConflict || sub_level == own_level) {
      undo(c, atom);
      return true;
    }
    return false;
  };
  // Earlier assumptions may already have fixed the atom. In the cases 1 and 0 the matching side
  // alone is walked, and nothing is assumed or undone at this level, because the value does not
  // belong to it.
  switch (zolt_tcc_get_value(c.tcc, atom)) {
    case 1:
      if (then_viable) {
        Walked w = bj_side(c, sides.then_side());
        t.reset(w.bdd);
        t_level = w.level;
        conflict_free = w.level == kNoConflict;
      } else {
        // The theory demands a value that the BDDs rule out, so there is no solution here and no
        // culprit to name; the branch counts as a boolean dead end.
        conflict_free = true;
      }
      break;
    case 0:
      if (else_viable) {
        Walked w = bj_side(c, sides.else_side());
        e.reset(w.bdd);
        e_level = w.level;
        conflict_free = w.level == kNoConflict;
      } else {
        conflict_free = true;
      }
      break;
    default:
      // The BDDs leave a single value open. It still has to be assumed, so that the checks further
      // down take it into account.
      if (then_viable && !else_viable) {
        assume(c, atom, 1);
        Walked w = bj_side(c, sides.then_side());
        t.reset(w.bdd);
        t_level = w.level;
        conflict_free = withdraw(w.level);
      } else if (!then_viable && else_viable) {
        assume(c, atom, 0);
        Walked w = bj_side(c, sides.else_side());
        e.reset(w.bdd);
        e_level = w.level;
        conflict_free = withdraw(w.level);
      } else {
        assume(c, atom, 1);
        Walked wt = bj_side(c, sides.then_side());
        t.reset(wt.bdd);
        t_level = wt.level;
        // Undone whatever level the then side reported, because the same atom is assumed with the
        // opposite value next.
        undo(c, atom);
        assume(c, atom, 0);
        // The same saving as in list_walk, again restricted to variables that are quantified away.
        // It has to come before the else side is walked, as the walk splits whatever the array
        // holds at that moment.
        if (c.dagostino && !important) add_negation(c.dd, sides.else_side(), t.get());
        Walked we = bj_side(c, sides.else_side());
        e.reset(we.bdd);
        e_level = we.level;
        conflict_free = withdraw(we.level);
      }
      break;
  }
  bdd_handle r = join(c, important, index, t.get(), e.get());
  // When one side was walked, the other still holds kNotExplored and cannot win the maximum:
  // max(3, -2) gives 3.
  return {r, conflict_free ? kNoConflict : std::max(t_level, e_level)};
}

// Lets the environment replace the consistency check. The stored value is cast back without any
// test, so whoever sets the hook must store a function of exactly the type QeHybridCheckFn.
QeHybridCheckFn check_of(BddEnc_ptr enc) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  if (MarvoEnv_has_value(env, QE_HYBRID_CHECK_HOOK)) {
    return reinterpret_cast<QeHybridCheckFn>(MarvoEnv_get_value(env, QE_HYBRID_CHECK_HOOK));
  }
  return zolt_tcc_check;
}

ThContext make_context(BddEnc_ptr enc, TCCZoltEnc_ptr tenc, QeHybridNameTest is_important,
                       QeHybridNameTest boolean_atom, QeHybridNameMap var_to_constraint, bool dagostino, void* data) {
  // The initialisers are positional and must follow the field order of ThContext. The stack stays
  // null until a run function creates it, and the level map stays empty for the plain walk, which
  // does not read it.
  ThContext c{enc,
              BddEnc_get_dd_manager(enc),
              MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(enc)),
              tenc,
              TCCZoltEnc_get_tcc_environment(tenc),
              check_of(enc),
              is_important,
              boolean_atom,
              var_to_constraint,
              data,
              nullptr,
              dagostino,
              -1,
              {}};
  return c;
}

// The stack of one walk: two arrays a level, each wide enough for the
// array and one added negation a level.
struct StackScope {
  BddArrayStack_ptr stack;
  StackScope(DDMgr_ptr dd, BddArray_ptr a) {
    BddHeld support(dd, BddArray_get_supportbdd(a));
    // Sized from the support because a walk splits each variable at most once on a path, and added
    // negations bring in no variable from outside the support. With s = 4 and an array of 2
    // elements this makes 9 arrays with a capacity of 10.
    const int s = bdd_size(dd, support.get());
    stack = BddArrayStack_create(dd, 2 * s + 1, 2 * s + BddArray_get_size(a));
  }
  ~StackScope() { BddArrayStack_destroy(stack); }
};

bdd_handle run_list_walk(ThContext& c, BddArray_ptr a) {
  // Constructed before the stack, so the arrays are released first and the checker's assumptions
  // and the reordering switch are put back last.
  WalkScope scope(c.dd, c.tcc);
  StackScope stack(c.dd, a);
  c.stack = stack.stack;
  return list_walk(c, a);
}

bdd_handle run_backjumping(ThContext& c, BddArray_ptr a) {
  // If what the checker already holds has no solution, the projection is FALSE and neither levels
  // nor arrays are needed.
  if (solvable(c, nullptr) == 0) return bdd_false(c.dd);
  // Reordering must be off before any level is read below, since the recorded levels are compared
  // with those of the arrays throughout the walk.
  WalkScope scope(c.dd, c.tcc);
  StackScope stack(c.dd, a);
  c.stack = stack.stack;
  // The levels of the atoms and the deepest important one, over the
  // variables the walk can meet; level 0 counts like every other.
  BddHeld support(c.dd, BddArray_get_supportbdd(a));
  // The support is a conjunction of variables, so following the then edge visits each of them
  // once, from the top down. The held reference keeps the nodes alive meanwhile.
  for (bdd_handle s = support.get(); !bdd_isleaf(s); s = bdd_then(c.dd, s)) {
    const int index = bdd_index(c.dd, s);
    const int level = bdd_readperm(c.dd, s);
    node_ptr name = name_at_index(c, index);
    if (name == Nil) continue;
    // Done before the tests that skip a variable, so that an important variable without a theory
    // atom still keeps the final solve below its own level.
    if (c.is_important(name, c.data)) c.deepest_important = std::max(c.deepest_important, level);
    // The next-state copy of a predicate's boolean variable has no predicate behind it, so there
    // is nothing to register for it.
    if (!c.boolean_atom(name, c.data) && node_get_type(name) == NEXT) continue;
    node_ptr e = c.var_to_constraint(name, c.data);
    if (e == Nil) continue;
    const zolt_term t = TCCZoltEnc_expr_to_term(c.tenc, e);
    // Registered, so that assuming it can never be refused.
    if (zolt_tcc_add_constraint(c.tcc, t) < 0) checker_failed(c, "registration");
    c.levels[zolt_term_id(t)] = level;
  }
  Walked w = bj_walk(c, a);
  // The level of the outermost call is dropped, as no assumption lies above it; anything still
  // assumed is taken back by the scope.
  return w.bdd;
}

// A one-element array: the monolithic walks are the array walks over it.
struct SingleArray {
  BddArray_ptr a;
  // The array takes a reference of its own, so the caller's BDD is left as it was when the array
  // is destroyed.
  SingleArray(DDMgr_ptr dd, bdd_handle b) : a(BddArray_create(dd, 1)) { BddArray_insert(a, b); }
  ~SingleArray() { BddArray_destroy(a); }
};

// ---- Boolean abstraction ---------------------------------------------------------------

struct AbsContext {
  MarvoEnv_ptr src_env;      // of the source expressions
  ExprMgr_ptr src_exprs;     // their builders
  SymbTable_ptr src_st;      // their symbols
  ExprMgr_ptr dst_exprs;     // the builders of the result
  SymbTable_ptr dst_st;      // the result's symbols
  NodeMgr_ptr dst_nodes;     // the result's node manager
  QeHybridNameMap callback;  // predicate to boolean, or variable to predicate
  void* data;                // the callback's data
};

// Gives a symmetric predicate one form, so that a = b and b = a reach the callback as the same
// node. The order comes from node addresses: it is fixed within a run but may differ between runs,
// and must not be used where the sides are not interchangeable.
node_ptr ordered(AbsContext& c, int kind, node_ptr a, node_ptr b) {
  if (reinterpret_cast<std::uintptr_t>(a) > reinterpret_cast<std::uintptr_t>(b)) std::swap(a, b);
  return NodeMgr_find_node(c.dst_nodes, kind, a, b);
}

node_ptr pred(AbsContext& c, node_ptr p) { return c.callback(p, c.data); }

// Rewrites a term so that defines are replaced by their bodies and next is pushed down to the
// variables. With d defined as x + 1, next(d) becomes next(x) + 1. Nil is returned unchanged,
// which lets the recursion treat unary and binary nodes alike.
node_ptr normal_input_term(AbsContext& c, node_ptr e, bool in_next) {
  if (e == Nil) return Nil;
  switch (node_get_type(e)) {
    case ARRAY:
    case ATOM:
    case DOT:
      // Constants and functions do not change from one state to the next, so they are returned
      // without a next, even inside one.
      if (SymbTable_is_symbol_constant(c.src_st, e) || SymbTable_is_symbol_function(c.src_st, e)) return e;
      if (SymbTable_is_symbol_var(c.src_st, e)) return in_next ? NodeMgr_find_node(c.dst_nodes, NEXT, e, Nil) : e;
      if (SymbTable_is_symbol_define(c.src_st, e)) {
        return normal_input_term(c, SymbTable_get_define_flatten_body(c.src_st, e), in_next);
      }
      // An array expression that is no symbol of its own is rebuilt from its operands below; an
      // atom or a dotted name that is no known symbol ends the program.
      if (node_get_type(e) == ARRAY) break;
      invalid_code("normal_input_term");
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
      return e;
    case NEXT:
      return normal_input_term(c, car(e), true);
    case SMALLINIT:
      return normal_input_term(c, car(e), false);
    case BIT:
      // A bit is a variable of its own; its position is no node.
      return in_next ? NodeMgr_find_node(c.dst_nodes, NEXT, e, Nil) : e;
    default:
      break;
  }
  return NodeMgr_find_node(c.dst_nodes, node_get_type(e), normal_input_term(c, car(e), in_next),
                           normal_input_term(c, cdr(e), in_next));
}

// Flattens nested unions breadth first: for ((a union b) union c) the members come out as c, a, b.
// The loop goes by index because push_back may move the vector's storage.
void union_members(node_ptr set, std::vector<node_ptr>* out) {
  std::vector<node_ptr> queue{set};
  for (std::size_t i = 0; i < queue.size(); ++i) {
    node_ptr n = queue[i];
    if (n != Nil && node_get_type(n) == UNION) {
      queue.push_back(car(n));
      queue.push_back(cdr(n));
    } else {
      out->push_back(n);
    }
  }
}

// Brings each theory predicate to an equality or a <= before the callback sees it, so that
// equivalent spellings share one predicate and refine_formula has few kinds to handle.
node_ptr abstract_predicate(AbsContext& c, node_ptr p, bool in_next) {
  const int kind = node_get_type(p);
  ExprMgr_ptr em = c.dst_exprs;
  switch (kind) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return pred(c, normal_input_term(c, p, in_next));
    case TRUE:
    case FALSE:
      return kind == TRUE ? ExprMgr_true(em) : ExprMgr_false(em);
    case EQUAL:
    case EQDEF:
    case SETIN: {
      node_ptr l = normal_input_term(c, car(p), in_next);
      node_ptr r = normal_input_term(c, cdr(p), in_next);
      // Membership in a set becomes one equality per member: x in {1, 2} turns into x = 1 or x =
      // 2, each abstracted by itself. FALSE is the neutral start of the disjunction.
      if (r != Nil && node_get_type(r) == UNION) {
        std::vector<node_ptr> members;
        union_members(r, &members);
        node_ptr acc = ExprMgr_false(em);
        for (node_ptr m : members) acc = ExprMgr_or(em, acc, pred(c, ordered(c, EQUAL, l, m)));
        return acc;
      }
      return pred(c, ordered(c, EQUAL, l, r));
    }
    case NOTEQUAL:
      return ExprMgr_not(
          em, pred(c, ordered(c, EQUAL, normal_input_term(c, car(p), in_next), normal_input_term(c, cdr(p), in_next))));
    case LT:
    case GT:
    case LE:
    case GE: {
      node_ptr a = normal_input_term(c, car(p), in_next);
      node_ptr b = normal_input_term(c, cdr(p), in_next);
      // Every comparison becomes a <= atom, possibly negated.
      if (kind == LT) return ExprMgr_not(em, pred(c, NodeMgr_find_node(c.dst_nodes, LE, b, a)));
      if (kind == GT) return ExprMgr_not(em, pred(c, NodeMgr_find_node(c.dst_nodes, LE, a, b)));
      if (kind == LE) return pred(c, NodeMgr_find_node(c.dst_nodes, LE, a, b));
      return pred(c, NodeMgr_find_node(c.dst_nodes, LE, b, a));
    }
    case CAST_BOOL:
      return pred(c, ordered(c, EQUAL, normal_input_term(c, car(p), in_next), ExprMgr_number(em, 1)));
    default:
      invalid_code("boolean_abstraction_predicate");
  }
}

// A failure node belongs to the error manager that made it, so message, kind and line are read
// from the source environment and a new node is made and normalised in the destination.
node_ptr copy_failure(AbsContext& c, node_ptr f) {
  ErrorMgr_ptr src = MarvoEnv_get_error_mgr(c.src_env);
  MarvoEnv_ptr dst_env = ENV_OBJ_GET_ENV(c.dst_exprs);
  node_ptr copy = ErrorMgr_failure_make(MarvoEnv_get_error_mgr(dst_env), ErrorMgr_failure_get_msg(src, f),
                                        ErrorMgr_failure_get_kind(src, f), ErrorMgr_failure_get_lineno(src, f));
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(dst_env), copy);
}

node_ptr abstract_formula(AbsContext& c, node_ptr f, bool in_next);

// Follows the chain of a case expression, whose tail is another case, a failure or a plain
// formula. The tail is abstracted first as far as nesting goes, and each step wraps it in an
// if-then-else.
node_ptr abstract_case(AbsContext& c, node_ptr f, bool in_next, bool abstraction) {
  if (node_get_type(f) == FAILURE) return copy_failure(c, f);
  if (node_get_type(f) != CASE) return abstract_formula(c, f, in_next);
  node_ptr cond = car(car(f));
  node_ptr value = cdr(car(f));
  (void)abstraction;
  return ExprMgr_ite(c.dst_exprs, abstract_formula(c, cond, in_next), abstract_formula(c, value, in_next),
                     abstract_case(c, cdr(f), in_next, abstraction), c.dst_st);
}

// Rebuilds the boolean structure and hands the leaves to abstract_predicate. The in_next flag
// carries an enclosing next down to them, so no connective of the result stands under a next.
node_ptr abstract_formula(AbsContext& c, node_ptr f, bool in_next) {
  const int kind = node_get_type(f);
  switch (kind) {
    case NEXT:
      return abstract_formula(c, car(f), true);
    case SMALLINIT:
      return abstract_formula(c, car(f), false);
    case NOT:
      return ExprMgr_not(c.dst_exprs, abstract_formula(c, car(f), in_next));
    case CASE:
      return abstract_case(c, f, in_next, true);
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      return NodeMgr_find_node(c.dst_nodes, kind, abstract_formula(c, car(f), in_next),
                               abstract_formula(c, cdr(f), in_next));
    case EQUAL:
    case EQDEF:
    case NOTEQUAL:
      // Equality between formulas is boolean structure, not a theory predicate, so it becomes an
      // equivalence whose two sides are abstracted further. The left operand alone decides this.
      if (qe_is_formula(c.src_env, car(f))) {
        node_ptr iff = NodeMgr_find_node(c.dst_nodes, IFF, abstract_formula(c, car(f), in_next),
                                         abstract_formula(c, cdr(f), in_next));
        return kind == NOTEQUAL ? ExprMgr_not(c.dst_exprs, iff) : iff;
      }
      return abstract_predicate(c, f, in_next);
    case ARRAY:
    case FALSE:
    case TRUE:
    case ATOM:
    case LT:
    case GT:
    case LE:
    case GE:
    case SETIN:
    case DOT:
    case BIT:
    case CAST_BOOL:
      return abstract_predicate(c, f, in_next);
    default:
      invalid_code("boolean_abstraction_formula");
  }
}

node_ptr refine_formula(AbsContext& c, node_ptr f);

node_ptr refine_case(AbsContext& c, node_ptr f) {
  if (node_get_type(f) == FAILURE) return copy_failure(c, f);
  if (node_get_type(f) != CASE) return refine_formula(c, f);
  return ExprMgr_ite(c.dst_exprs, refine_formula(c, car(car(f))), refine_formula(c, cdr(car(f))),
                     refine_case(c, cdr(f)), c.dst_st);
}

// Undoes the abstraction by sending the leaves through the callback. It expects the output of
// abstract_formula: kinds rewritten there, such as LT, GT, GE, NOTEQUAL and CAST_BOOL, end in
// invalid_code.
node_ptr refine_formula(AbsContext& c, node_ptr f) {
  const int kind = node_get_type(f);
  switch (kind) {
    case ARRAY:
    case ATOM:
    case EQUAL:
    case LE:
    case SETIN:
    case DOT:
    case BIT:
      return c.callback(f, c.data);
    case FALSE:
      return ExprMgr_false(c.dst_exprs);
    case TRUE:
      return ExprMgr_true(c.dst_exprs);
    case CASE:
      return refine_case(c, f);
    case IMPLIES:
    case IFF:
    case OR:
    case XOR:
    case XNOR:
    case AND:
      return NodeMgr_find_node(c.dst_nodes, kind, refine_formula(c, car(f)), refine_formula(c, cdr(f)));
    case NOT:
      return ExprMgr_not(c.dst_exprs, refine_formula(c, car(f)));
    case NEXT:
      // The abstraction has pushed next down to single variables, so the operand is looked up as
      // it is and the next is put around the answer.
      return ExprMgr_next(c.dst_exprs, c.callback(car(f), c.data), c.dst_st);
    default:
      invalid_code("refinement_formula");
  }
}

AbsContext abs_context(ExprMgr_ptr src_exprs, SymbTable_ptr src_st, ExprMgr_ptr dst_exprs, SymbTable_ptr dst_st,
                       QeHybridNameMap callback, void* data) {
  return AbsContext{ENV_OBJ_GET_ENV(src_exprs),
                    src_exprs,
                    src_st,
                    dst_exprs,
                    dst_st,
                    MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(dst_exprs)),
                    callback,
                    data};
}

// ---- The projection's own callbacks ----------------------------------------------------

// The abstraction data of one projection.
struct Abstraction {
  MarvoEnv_ptr env;        // the environment of the formula
  Set_t kept;              // the important variables (not owned)
  hash_ptr booleanizable;  // memo of Compile_is_expr_booleanizable
  TCCZoltEnc_ptr tenc;     // the theory-consistency encoder
  BiMap_ptr predicates;    // normalised theory predicate -> its boolean variable
  SymbLayer_ptr layer;     // declares the boolean variables
};

// The test behind both the walk's choice of variables to keep and the refusal in
// predicate_to_bool. The two must agree, or a predicate over a kept variable could be quantified
// away unnoticed.
bool kept_contains(Abstraction* a, node_ptr name) {
  if (Set_IsMember(a->kept, name)) return true;
  // A bit of a kept scalar stands for part of it: kept as well.
  return node_get_type(name) == BIT && Set_IsMember(a->kept, car(name));
}

bool is_important_var(node_ptr name, void* data) { return kept_contains(static_cast<Abstraction*>(data), name); }

bool boolean_atom(node_ptr name, void* data) {
  auto* a = static_cast<Abstraction*>(data);
  if (node_get_type(name) == NEXT) {
    // The map of predicates holds current-state names, so a next-state name is judged by the layer
    // that declares its variable.
    SymbLayer_ptr l = SymbTable_variable_get_layer(MarvoEnv_get_symb_table(a->env), car(name));
    return l != a->layer;
  }
  return !BiMap_codomain_contains(a->predicates, name);
}

// Serves the plain walks, which ask for a constraint after boolean_atom has said no, so the names
// that arrive here belong to predicates.
node_ptr var_to_constraint(node_ptr name, void* data) {
  return static_cast<node_ptr>(BiMap_inverse_get(static_cast<Abstraction*>(data)->predicates, name));
}

// The backjumping walk assumes model variables too, so a name with no predicate behind it stands
// for itself as its own atom.
node_ptr backjumping_var_to_constraint(node_ptr name, void* data) {
  auto* a = static_cast<Abstraction*>(data);
  if (node_get_type(name) == NEXT || !BiMap_codomain_contains(a->predicates, name)) return name;
  return static_cast<node_ptr>(BiMap_inverse_get(a->predicates, name));
}

node_ptr predicate_to_bool(node_ptr p, void* data) {
  auto* a = static_cast<Abstraction*>(data);
  SymbTable_ptr st = MarvoEnv_get_symb_table(a->env);
  // A predicate that can be encoded in booleans stays as it is: the BDDs represent it exactly, and
  // its variables can be kept or quantified like other model variables.
  if (Compile_is_expr_booleanizable(st, p, false, a->booleanizable)) return p;
  // The normalised form is the key, so predicates that normalise to the same node share one
  // boolean variable and the BDD sees them as equal.
  node_ptr normal = ZoltEnc_normalize_expr(ZOLT_ENC(a->tenc), p);
  if (BiMap_domain_contains(a->predicates, normal)) return static_cast<node_ptr>(BiMap_get(a->predicates, normal));
  // Predicates never survive the walk: one over a kept variable would lose
  // what it says of that variable.
  Set_t vars = qe_get_variables(a->env, normal);
  bool keeps = false;
  for (Set_Iterator_t it = Set_GetFirstIter(vars); !Set_IsEndIter(it) && !keeps; it = Set_GetNextIter(it)) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    // A next-state variable counts as kept when its current-state variable is, so next(x) in a
    // predicate is refused as well if x is in the kept set.
    keeps = kept_contains(a, v) || (node_get_type(v) == NEXT && kept_contains(a, car(v)));
  }
  // Released before the error below is raised, since the report does not return here.
  Set_ReleaseSet(vars);
  if (keeps) {
    ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(a->env), p,
                         "The hybrid projection keeps no variable of a theory predicate, in: ");
  }
  char text[64];
  // The number is the count of predicates stored so far, so the third one is named
  // __qehybrid_a0000000002. Names stay distinct because each new variable is put into the map
  // before the next one is made.
  std::snprintf(text, sizeof text, "%s%010d", kVarPrefix, static_cast<int>(BiMap_size(a->predicates)));
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(a->env);
  node_ptr var = NodeMgr_find_node(nodes, DOT, Nil, sym_intern(a->env, text));
  var = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(a->env), var);
  SymbLayer_declare_state_var(a->layer, var, SymbType_create(a->env, TAG_BOOLEAN, Nil));
  BiMap_put(a->predicates, normal, var);
  return var;
}

node_ptr bool_to_predicate(node_ptr name, void* data) {
  auto* a = static_cast<Abstraction*>(data);
  if (BiMap_codomain_contains(a->predicates, name))
    return static_cast<node_ptr>(BiMap_inverse_get(a->predicates, name));
  return name;
}

}  // namespace

// Stops at the first key that cannot be registered. The counterpart below asks for each key before
// removing it, so it also copes with a set registered in part.
void qe_hybrid_init_opts(OptsHandler_ptr opts) {
  const QeHybridOpts d = Qe_Hybrid_get_default();
  if (!OptsHandler_register_bool_option(opts, kPartitioning, d.partitioning, true)) return;
  if (!OptsHandler_register_bool_option(opts, kDagostino, d.dagostino, true)) return;
  if (!OptsHandler_register_bool_option(opts, kThreshold, d.threshold, true)) return;
  if (!OptsHandler_register_int_option(opts, kThresholdValue, d.threshold_value, true)) return;
  OptsHandler_register_bool_option(opts, kBackjumping, d.backjumping, true);
}

void qe_hybrid_quit_opts(OptsHandler_ptr opts) {
  for (const char* name : {kPartitioning, kDagostino, kThreshold, kThresholdValue, kBackjumping}) {
    if (OptsHandler_is_option_registered(opts, name)) OptsHandler_unregister_option(opts, name);
  }
}

QeHybridOpts Qe_Hybrid_get_default() { return QeHybridOpts{false, false, false, 300, false}; }

QeHybridOpts Qe_Hybrid_get_opts(OptsHandler_ptr opts) {
  return QeHybridOpts{
      OptsHandler_get_bool_option_value(opts, kPartitioning), OptsHandler_get_bool_option_value(opts, kDagostino),
      OptsHandler_get_bool_option_value(opts, kThreshold), OptsHandler_get_int_option_value(opts, kThresholdValue),
      OptsHandler_get_bool_option_value(opts, kBackjumping)};
}

node_ptr Qe_Hybrid_boolean_abstraction(node_ptr formula, ExprMgr_ptr src_exprs, SymbTable_ptr src_st,
                                       ExprMgr_ptr dst_exprs, SymbTable_ptr dst_st, QeHybridNameMap predicate,
                                       void* data) {
  AbsContext c = abs_context(src_exprs, src_st, dst_exprs, dst_st, predicate, data);
  return abstract_formula(c, formula, false);
}

node_ptr Qe_Hybrid_refinement(node_ptr formula, ExprMgr_ptr src_exprs, SymbTable_ptr src_st, ExprMgr_ptr dst_exprs,
                              SymbTable_ptr dst_st, QeHybridNameMap variable, void* data) {
  AbsContext c = abs_context(src_exprs, src_st, dst_exprs, dst_st, variable, data);
  return refine_formula(c, formula);
}

bdd_handle Qe_Hybrid_BddThAbstract(bdd_handle bdd, BddEnc_ptr enc, TCCZoltEnc_ptr tenc, QeHybridNameTest is_important,
                                   QeHybridNameTest boolean_atom, QeHybridNameMap var_to_constraint, void* data) {
  ThContext c = make_context(enc, tenc, is_important, boolean_atom, var_to_constraint, false, data);
  SingleArray one(c.dd, bdd);
  return run_list_walk(c, one.a);
}

bdd_handle Qe_Hybrid_BddListThAbstract(BddArray_ptr array, BddEnc_ptr enc, TCCZoltEnc_ptr tenc,
                                       QeHybridNameTest is_important, QeHybridNameTest boolean_atom,
                                       QeHybridNameMap var_to_constraint, bool dagostino, void* data) {
  ThContext c = make_context(enc, tenc, is_important, boolean_atom, var_to_constraint, dagostino, data);
  return run_list_walk(c, array);
}

bdd_handle Qe_Hybrid_BddThAbstract_backjumping(bdd_handle bdd, BddEnc_ptr enc, TCCZoltEnc_ptr tenc,
                                               QeHybridNameTest is_important, QeHybridNameTest boolean_atom,
                                               QeHybridNameMap var_to_constraint, bool dagostino, void* data) {
  ThContext c = make_context(enc, tenc, is_important, boolean_atom, var_to_constraint, dagostino, data);
  SingleArray one(c.dd, bdd);
  return run_backjumping(c, one.a);
}

bdd_handle Qe_Hybrid_BddListThAbstract_backjumping(BddArray_ptr array, BddEnc_ptr enc, TCCZoltEnc_ptr tenc,
                                                   QeHybridNameTest is_important, QeHybridNameTest boolean_atom,
                                                   QeHybridNameMap var_to_constraint, bool dagostino, void* data) {
  ThContext c = make_context(enc, tenc, is_important, boolean_atom, var_to_constraint, dagostino, data);
  return run_backjumping(c, array);
}

// Abstracts the normalised formula into booleans, encodes it, walks the BDDs with the theory
// checker and returns a referenced BDD over the kept variables. The layer of predicate variables
// can be removed on return because no predicate variable survives in that result.
bdd_handle Qe_Hybrid_allsmt(QeHybridOpts opts, MarvoEnv_ptr env, Set_t kept, node_ptr formula) {
  BoolEnc_ptr bool_enc = MarvoEnv_get_bool_enc(env);
  BddEnc_ptr bdd_enc = MarvoEnv_get_bdd_enc(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(bdd_enc);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);

  // Everything made here goes on every path, in the reverse order.
  struct Owned {
    Abstraction a{};
    BoolEnc_ptr bool_enc = nullptr;
    BddEnc_ptr bdd_enc = nullptr;
    SymbTable_ptr st = nullptr;
    bool committed = false;
    // The encoders let go of the layer before the symbol table drops it, and the map is destroyed
    // after the layer whose variables it names. The null tests allow for an error that strikes
    // while the members are still being set up.
    ~Owned() {
      if (committed) {
        BaseEnc_remove_layer(BASE_ENC(bdd_enc), kLayerName);
        BaseEnc_remove_layer(BASE_ENC(bool_enc), kLayerName);
      }
      if (a.layer != nullptr) SymbTable_remove_layer(st, a.layer);
      if (a.predicates != nullptr) BiMap_destroy(a.predicates);
      if (a.booleanizable != nullptr) free_assoc(a.booleanizable);
      if (a.tenc != nullptr) TCCZoltEnc_destroy(a.tenc);
    }
  } own;
  own.bool_enc = bool_enc;
  own.bdd_enc = bdd_enc;
  own.st = st;
  own.a.env = env;
  own.a.kept = kept;
  own.a.tenc = TCCZoltEnc_create(bdd_enc, opts.backjumping ? 1 : 0);
  qe_commit_language(env, BASE_ENC(own.a.tenc));
  own.a.booleanizable = new_assoc();
  own.a.predicates = BiMap_create();
  own.a.layer = SymbTable_create_layer(st, kLayerName, SYMB_LAYER_POS_BOTTOM);
  Abstraction* data = &own.a;

  node_ptr normal = Nil;
  {
    MasterCompilePredicateNormaliser_ptr pn = MasterCompilePredicateNormaliser_create(st);
    struct Drop {
      MasterCompilePredicateNormaliser_ptr p;
      ~Drop() { MasterCompilePredicateNormaliser_destroy(p); }
    } drop{pn};
    normal = MasterCompilePredicateNormaliser_normalise_expr(pn, formula, true);
  }
  node_ptr abstracted = Qe_Hybrid_boolean_abstraction(normal, em, st, em, st, predicate_to_bool, data);
  // Committed after the abstraction, when all predicate variables have been declared, and before
  // the encoding, which needs BDD variables for them.
  BaseEnc_commit_layer(BASE_ENC(bool_enc), kLayerName);
  BaseEnc_commit_layer(BASE_ENC(bdd_enc), kLayerName);
  own.committed = true;

  zolt_tcc_env tcc = TCCZoltEnc_get_tcc_environment(own.a.tenc);
  // Makes the predicates known to the checker before the plain walks assume them. The backjumping
  // path does without this call, because run_backjumping registers the atoms it finds in the
  // support.
  auto register_predicates = [&] {
    for (ListIter it = NodeList_get_first_iter(BiMap_domain(data->predicates)); !ListIter_is_end(it);
         it = ListIter_get_next(it)) {
      node_ptr p = static_cast<node_ptr>(NodeList_get_elem_at(BiMap_domain(data->predicates), it));
      if (zolt_tcc_add_constraint(tcc, TCCZoltEnc_expr_to_term(own.a.tenc, p)) < 0) {
        ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                        "The hybrid quantifier elimination failed: a predicate cannot be registered\n");
      }
    }
  };

  // Without partitioning the whole formula becomes one BDD and goes through the plain walk; the
  // threshold and the added negations are then not used, whatever their options say.
  if (!opts.partitioning) {
    BddHeld b(dd, BddEnc_expr_to_bdd(bdd_enc, abstracted, Nil));
    register_predicates();
    return Qe_Hybrid_BddThAbstract(b.get(), bdd_enc, own.a.tenc, is_important_var, boolean_atom, var_to_constraint,
                                   data);
  }
  struct ArrayHeld {
    BddArray_ptr a;
    ~ArrayHeld() {
      if (a != nullptr) BddArray_destroy(a);
    }
  } array{BddArray_create_from_expr(bdd_enc, abstracted)};
  if (opts.threshold) {
    // The merged array is built from the old one, so the old one is destroyed afterwards. If the
    // merge fails, the holder still owns the old array.
    BddArray_ptr merged = BddArray_apply_threshold(array.a, opts.threshold_value);
    BddArray_destroy(array.a);
    array.a = merged;
  }
  if (opts.backjumping) {
    node_ptr refined = Qe_Hybrid_refinement(abstracted, em, st, em, st, bool_to_predicate, data);
    if (zolt_tcc_assert_formula(tcc, TCCZoltEnc_expr_to_term(own.a.tenc, refined)) < 0) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                      "The hybrid quantifier elimination failed: the formula cannot be asserted\n");
    }
    return Qe_Hybrid_BddListThAbstract_backjumping(array.a, bdd_enc, own.a.tenc, is_important_var, boolean_atom,
                                                   backjumping_var_to_constraint, opts.dagostino, data);
  }
  register_predicates();
  return Qe_Hybrid_BddListThAbstract(array.a, bdd_enc, own.a.tenc, is_important_var, boolean_atom, var_to_constraint,
                                     opts.dagostino, data);
}
