// The syntactic safety test of LTL formulas, the invariant of a safety
// property over its safety tableau, and truncated formulas made safe.
#include "extension/core/ic3/Ltl2Invar.h"

#include <unordered_map>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/fsm/BoolSexpFsm.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/kinds.h"
#include "checker/core/node/node.h"
#include "checker/core/opt/opt.h"
#include "checker/core/wff/wff.h"
#include "kit/Owned.h"

namespace {

// The invariants made here and the checking structures whose tableaux they
// speak of, kept per environment.
const char* const kStructuresKey = "ltl2invar_structures";
using Structures = std::unordered_map<Prop_ptr, Ltl_StructCheckLtlSpec_ptr>;

// Looks up the environment's table of invariants and their tableau structures. With create false
// it returns null instead of making an empty table, which is what the release functions rely on.
Structures* structures(MarvoEnv_ptr env, bool create) {
  if (MarvoEnv_has_value(env, kStructuresKey)) return static_cast<Structures*>(MarvoEnv_get_value(env, kStructuresKey));
  if (!create) return nullptr;
  auto* s = new Structures();
  MarvoEnv_set_value(env, kStructuresKey, s);
  return s;
}

// Nodes that the two walks below must take whole, because their children are not subformulas.
bool stops_descent(node_ptr f) { return node_is_leaf(f) || Node_is_symbol(f) || node_get_type(f) == MATH_PI; }

// Walks the formula with its polarity, which tells whether an operator counts as itself or as its
// dual. For G (p -> F q) the G is harmless in positive polarity, p is visited negatively and F q
// positively, so the answer is true. For ! F p the F is met negatively and the answer is false.
bool ltl2invar_contains_liveness(node_ptr f, bool positive) {
  if (f == Nil) return false;
  const int kind = node_get_type(f);
  if (positive && (kind == OP_FUTURE || kind == UNTIL)) return true;
  if (!positive && (kind == OP_GLOBAL || kind == RELEASES)) return true;
  if (stops_descent(f)) return false;
  node_ptr a = car(f);
  node_ptr b = cdr(f);
  switch (kind) {
    case IMPLIES:
      return ltl2invar_contains_liveness(a, !positive) || ltl2invar_contains_liveness(b, positive);
    case IFF:
      // Each side of an equivalence stands in both polarities, so a temporal operator on either
      // side is caught one way or the other: in p <-> G q the negative visit of G q answers true.
      return ltl2invar_contains_liveness(a, !positive) || ltl2invar_contains_liveness(a, positive) ||
             ltl2invar_contains_liveness(b, !positive) || ltl2invar_contains_liveness(b, positive);
    case NOT:
      return ltl2invar_contains_liveness(a, !positive);
    case OP_GLOBAL:
    case OP_FUTURE:
      return ltl2invar_contains_liveness(a, positive);
    default:
      return ltl2invar_contains_liveness(a, positive) || ltl2invar_contains_liveness(b, positive);
  }
}

// Expects negation normal form. Both replacements are implied by what they replace, and with no
// negation above them the whole formula can only get weaker. G (p U q) becomes G (q V (p | q)).
node_ptr ltl2invar_truncnnf2saf(MarvoEnv_ptr env, node_ptr f) {
  if (f == Nil || stops_descent(f)) return f;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  switch (node_get_type(f)) {
    case UNTIL:
      // This reads as p holding until q, or forever if q never comes, which drops the promise that
      // q arrives.
      return Wff_make_releases(nodes, cdr(f), Wff_make_or(nodes, car(f), cdr(f)));
    case OP_FUTURE:
      return Wff_make_truth(nodes);
    default:
      return NodeMgr_find_node(nodes, node_get_type(f), ltl2invar_truncnnf2saf(env, car(f)),
                               ltl2invar_truncnnf2saf(env, cdr(f)));
  }
}

}  // namespace

bool Ltl2Invar_is_safety_prop(MarvoEnv_ptr, Prop_ptr prop) {
  return !ltl2invar_contains_liveness(Prop_get_expr_core(prop), true);
}

Prop_ptr Ltl2Invar_safetyltl2invar(MarvoEnv_ptr env, Prop_ptr prop, BddEnc_ptr enc) {
  // A property handed back here is not entered in the table.
  if (Prop_get_type(prop) != Prop_Ltl || !Ltl2Invar_is_safety_prop(env, prop)) return prop;
  // Without a BDD machine in the environment one is made for the
  // structure and goes again once the invariant holds copies.
  teld::Owned<BddFsm_destroy> made(nullptr);
  if (!MarvoEnv_has_value(env, ENV_BDD_FSM)) {
    made.reset(FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), enc, MarvoEnv_get_sexp_fsm(env),
                                         get_partition_method(MarvoEnv_get_opts_handler(env))));
    MarvoEnv_set_value(env, ENV_BDD_FSM, made.get());
  }
  // Declared after made, so it is destroyed first: the environment stops naming the machine before
  // the machine goes, on an exception as well. It stays inactive when the environment already had
  // one.
  struct Unset {
    MarvoEnv_ptr env;
    bool active;
    ~Unset() {
      if (active) MarvoEnv_remove_value(env, ENV_BDD_FSM);
    }
  } unset{env, made != nullptr};
  teld::Owned<Ltl_StructCheckLtlSpec_destroy> check(Ltl_StructCheckLtlSpec_create(env, prop));
  Ltl_StructCheckLtlSpec_build(check.get(), true);
  teld::Owned<Prop_destroy> invariant(
      Prop_create_partial(env, Ltl_StructCheckLtlSpec_get_outspec(check.get()), Prop_Invar));
  Prop_set_bdd_fsm(invariant.get(), Ltl_StructCheckLtlSpec_get_fsm(check.get()));
  // The structure's boolean machine is the tableau's alone: the invariant
  // is checked on its product with the model's.
  BoolSexpFsm_ptr model = Prop_get_bool_sexp_fsm(prop);
  // The property's own machine comes first, then the environment's, and only then is one built.
  // Only the built one is owned here, so a borrowed machine is not destroyed.
  if (model == nullptr && MarvoEnv_has_value(env, ENV_BOOL_FSM)) model = MarvoEnv_get_bool_fsm(env);
  teld::Owned<BoolSexpFsm_destroy> made_model(
      model == nullptr ? BoolSexpFsm_create_from_scalar_fsm(Prop_compute_ground_sexp_fsm(env, prop), enc, nullptr)
                       : nullptr);
  if (model == nullptr) model = made_model.get();
  // The product changes its first machine in place, so a copy is taken and the structure keeps its
  // own machine unchanged.
  teld::Owned<BoolSexpFsm_destroy> product(BoolSexpFsm_copy(Ltl_StructCheckLtlSpec_get_sexp_fsm(check.get())));
  SexpFsm_apply_synchronous_product(SEXP_FSM(product.get()), SEXP_FSM(model));
  Prop_set_bool_sexp_fsm(invariant.get(), product.get());
  (*structures(env, true))[invariant.get()] = check.release();
  // The table now owns the structure and the caller the invariant. End it through
  // Ltl2Invar_release, since destroying it directly would leave its entry and structure behind.
  return invariant.release();
}

void Ltl2Invar_release(MarvoEnv_ptr env, Prop_ptr invariant) {
  Structures* s = structures(env, false);
  if (s == nullptr) return;
  auto found = s->find(invariant);
  if (found == s->end()) return;
  // Read before the erase, which invalidates the iterator.
  Ltl_StructCheckLtlSpec_ptr check = found->second;
  s->erase(found);
  Prop_destroy(invariant);
  Ltl_StructCheckLtlSpec_destroy(check);
  // The table goes with its last entry, which is also what ends the loop in Ltl2Invar_release_all.
  if (s->empty()) {
    MarvoEnv_remove_value(env, kStructuresKey);
    delete s;
  }
}

void Ltl2Invar_release_all(MarvoEnv_ptr env) {
  while (Structures* s = structures(env, false)) Ltl2Invar_release(env, s->begin()->first);
}

node_ptr Ltl2Invar_truncated2safety(MarvoEnv_ptr env, node_ptr formula, Ltl2InvarTruncate truncate) {
  return ltl2invar_truncnnf2saf(env, truncate(env, formula));
}
