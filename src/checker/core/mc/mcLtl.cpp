// BDD LTL checking through tableaux: the checking structure with its
// tableau layer (removed again on every way out), the product with the
// model, the Emerson-Lei searches and the fair lasso under compassion, and
// the frozen counterexample trace with its loopbacks.
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/VarsHandler.h"
#include "checker/core/dd/dd.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/BoolEncClient.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/bdd.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mcInt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/trans/GenericTrans.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Assert.h"
#include "kit/Owned.h"

using mc::Held;

namespace {

const char* const kArtifactsClass = "Artifacts Class";

// A placed machine is built with some thousand nodes more than the
// threshold the manager had for its first reordering, which then fires at
// the first step of the reachable states and sifts the placed order for
// the transition relation, away from the links that the reachable states
// keep side by side (a chain of 64 then doubles its frontier at each step
// and reorders 11 times). The first reordering waits instead until the
// diagrams outgrow the machine several times over, as a placement that
// did not keep them small makes them do at once.
constexpr unsigned kGrowthBeforeReordering = 4;

}  // namespace

struct Ltl_StructCheckLtlSpec_TAG {
  MarvoEnv_ptr env;
  Prop_ptr prop;  // null when made on machines
  McSpec* spec;   // printing and verdict
  McSpec own_spec;
  McPropPrint printing;
  BddFsm_ptr model;        // the property's ground machine, not owned
  SexpFsm_ptr model_sexp;  // not owned
  BddFsm_ptr fsm;          // the product, owned
  BoolSexpFsm_ptr bool_fsm;
  BddEnc_ptr enc;
  DDMgr_ptr dd;
  SymbTable_ptr st;
  SymbLayer_ptr layer;
  std::string layer_name;
  bdd_handle s0;
  node_ptr outspec;
  Ltl2duzTranslator oreg2duz;
  Ltl2duzTranslator ltl2duz;
  Ltl2duzSafetyTranslator ltl2duz_safety;
  Ltl2duzSafetyTranslator ltl2duz_safety2;
  bool negate_formula;
  bool removed_layer;
  bool do_rewriting;
  bool place_tableau;
  bool place_frozen_first;
  // The first reordering after a placed machine's build, deferred until
  // the structure goes.
  std::optional<DdReorderingDeferred> deferred_reordering;
  // The rewriter of a property over inputs or next (made when the build
  // rewrites), the property given at creation, and the formula to
  // translate.
  Prop_Rewriter_ptr rewriter;
  Prop_ptr original;
  node_ptr formula;
};

namespace {

void init_common(Ltl_StructCheckLtlSpec_ptr self, MarvoEnv_ptr env, BddFsm_ptr model, SexpFsm_ptr sexp) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  self->env = env;
  self->model = model;
  self->model_sexp = sexp;
  self->fsm = nullptr;
  self->bool_fsm = nullptr;
  self->enc = BddFsm_get_bdd_encoding(model);
  self->dd = BddEnc_get_dd_manager(self->enc);
  self->st = BaseEnc_get_symb_table(BASE_ENC(self->enc));
  self->layer = SymbTable_create_layer(self->st, nullptr, SYMB_LAYER_POS_BOTTOM);
  self->layer_name = SymbLayer_get_name(self->layer);
  SymbTable_layer_add_to_class(self->st, self->layer_name.c_str(), kArtifactsClass);
  self->s0 = bdd_false(self->dd);
  self->outspec = Nil;
  self->oreg2duz = opt_ltl2duz_single_justice(opts) ? ltl2duz_single_justice : ltl2duz;
  self->ltl2duz = nullptr;
  self->ltl2duz_safety = safetyltl2duz;
  self->ltl2duz_safety2 = nullptr;
  self->negate_formula = true;
  self->removed_layer = false;
  self->do_rewriting = true;
  self->place_tableau = false;
  self->place_frozen_first = false;
  self->rewriter = nullptr;
  self->original = self->prop;
  self->formula = self->spec->formula;
  // The model's reachable states now, cached by the machine, when the
  // fixpoints will restrict to them. An interrupt may end the search: the
  // structure goes again with it, since nobody holds it yet.
  if (!opt_cone_of_influence(opts) && opt_use_reachable_states(opts) && !opt_ltl_tableau_forward_search(opts)) {
    try {
      bdd_free(self->dd, BddFsm_get_reachable_states(model));
    } catch (...) {
      Ltl_StructCheckLtlSpec_destroy(self);
      throw;
    }
  }
}

void remove_layer(Ltl_StructCheckLtlSpec_ptr self) {
  if (self->removed_layer) return;
  const char* name = self->layer_name.c_str();
  if (BaseEnc_layer_occurs(BASE_ENC(self->enc), name)) BaseEnc_remove_layer(BASE_ENC(self->enc), name);
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
  if (BaseEnc_layer_occurs(BASE_ENC(bool_enc), name)) BaseEnc_remove_layer(BASE_ENC(bool_enc), name);
  if (SymbTable_layer_class_exists(self->st, kArtifactsClass) &&
      SymbTable_is_layer_in_class(self->st, name, kArtifactsClass)) {
    SymbTable_layer_remove_from_class(self->st, name, kArtifactsClass);
  }
  SymbTable_remove_layer(self->st, self->layer);
  self->layer = nullptr;
  self->removed_layer = true;
}

// The product and its companions go before the layer whose variables they
// mention.
void release_machines(Ltl_StructCheckLtlSpec_ptr self) {
  if (self->fsm != nullptr) BddFsm_destroy(self->fsm);
  self->fsm = nullptr;
  if (self->bool_fsm != nullptr) BoolSexpFsm_destroy(self->bool_fsm);
  self->bool_fsm = nullptr;
  if (self->s0 != nullptr) bdd_free(self->dd, self->s0);
  self->s0 = nullptr;
}

[[noreturn]] void fail(Ltl_StructCheckLtlSpec_ptr self, const char* message) {
  release_machines(self);
  remove_layer(self);
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(self->env), "%s", message);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(self->env), 1);
}

// The next copy a conjunct next(u) = v makes of u (v holds now exactly when
// u holds at the next step), or null when the conjunct has another shape.
node_ptr copied_by(node_ptr e, node_ptr* copy) {
  const int kind = node_get_type(e);
  if (kind != EQUAL && kind != IFF) return Nil;
  node_ptr next = car(e);
  node_ptr other = cdr(e);
  if (node_get_type(next) != NEXT) std::swap(next, other);
  if (node_get_type(next) != NEXT) return Nil;
  *copy = other;
  return car(next);
}

// Hangs v below at, whose level is level, unless v already hangs at least
// as deep.
void hang_deepest(std::unordered_map<node_ptr, node_ptr>& anchor, std::unordered_map<node_ptr, int>& anchor_level,
                  node_ptr v, node_ptr at, int level) {
  auto known = anchor_level.find(v);
  if (known != anchor_level.end() && known->second >= level) return;
  anchor[v] = at;
  anchor_level[v] = level;
}

// A chain of X over a model variable (v1 = X u, v2 = X v1, ...) says at
// each step what u does that many steps later. Hung in a row below u, its
// links are tied through the reachable states to model variables far away
// in the order: with guarantees G (i -> X o) in a row, the link that says
// "u in j steps" goes with the stage j steps before u, and the reachable
// states of n stages take 2^n nodes. A conjunct that reads a next copy X m
// together with a model variable p at one step (G (p -> X m)) makes p the
// step before m; each link goes below the model variable that many steps
// before u as the link is long, so that the variables speaking of one time
// of u meet in the order. A link without such a variable keeps its anchor.
void align_next_copies(Ltl_StructCheckLtlSpec_ptr self, const std::vector<node_ptr>& conjuncts,
                       const std::unordered_set<node_ptr>& is_own, const std::function<int(node_ptr)>& level_of,
                       std::unordered_map<node_ptr, node_ptr>& anchor,
                       std::unordered_map<node_ptr, int>& anchor_level) {
  BddEnc_ptr enc = self->enc;
  auto is_model_bit = [&](node_ptr v) {
    return is_own.count(v) == 0 && BddEnc_find_var_index(enc, v) >= 0 && SymbTable_is_symbol_state_var(self->st, v);
  };
  std::unordered_map<node_ptr, node_ptr> copy_of;
  for (node_ptr e : conjuncts) {
    node_ptr copy = Nil;
    node_ptr u = copied_by(e, &copy);
    if (u == Nil || is_own.count(copy) == 0 || node_get_type(u) == NEXT) continue;
    if (is_own.count(u) != 0 || is_model_bit(u)) copy_of[copy] = u;
  }
  if (copy_of.empty()) return;
  // The step before m: the deepest model variable read at one step with a
  // next copy of m.
  std::unordered_map<node_ptr, node_ptr> before;
  std::unordered_map<node_ptr, int> before_level;
  for (node_ptr e : conjuncts) {
    node_ptr copy = Nil;
    node_ptr u = copied_by(e, &copy);
    if (u == Nil || copy_of.count(copy) != 0) continue;
    teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(self->st, u, Nil));
    std::vector<node_ptr> copied;
    node_ptr deepest = Nil;
    int deepest_level = 0;
    Set_Iterator_t it;
    SET_FOREACH(deps.get(), it) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps.get(), it));
      auto c = copy_of.find(v);
      if (c != copy_of.end() && is_model_bit(c->second)) copied.push_back(c->second);
      if (!is_model_bit(v)) continue;
      const int level = level_of(v);
      if (deepest == Nil || level > deepest_level) {
        deepest = v;
        deepest_level = level;
      }
    }
    if (deepest == Nil) continue;
    for (node_ptr m : copied) {
      if (m != deepest) hang_deepest(before, before_level, m, deepest, deepest_level);
    }
  }
  if (before.empty()) return;
  // The model variable each link speaks of at its own step, by memo along
  // the chain (Nil: none); a chain closed on itself has none.
  std::unordered_map<node_ptr, node_ptr> aligned;
  auto step_before = [&](node_ptr m) {
    auto b = before.find(m);
    return b == before.end() ? Nil : b->second;
  };
  for (const auto& start : copy_of) {
    // Up the chain to a model variable or a link already known; each link
    // on the way down is then the step before the one it copies.
    std::vector<node_ptr> path;
    std::unordered_set<node_ptr> on_path;
    node_ptr v = start.first;
    node_ptr base = Nil;
    for (;;) {
      auto known = aligned.find(v);
      if (known != aligned.end()) {
        base = known->second;
        break;
      }
      auto c = copy_of.find(v);
      if (c == copy_of.end() || !on_path.insert(v).second) break;
      path.push_back(v);
      if (is_own.count(c->second) == 0) {
        base = c->second;
        break;
      }
      v = c->second;
    }
    for (auto p = path.rbegin(); p != path.rend(); ++p) {
      base = base == Nil ? Nil : step_before(base);
      aligned[*p] = base;
    }
  }
  for (const auto& [v, m] : aligned) {
    if (m == Nil) continue;
    // The anchors are model variables, so the links stay a forest rooted
    // at them.
    TELD_ASSERT(is_model_bit(m));
    anchor[v] = m;
    anchor_level[v] = level_of(m);
  }
}

// The tableau's variables are made after every variable of the model, so
// that a conjunct tying one of them to a model variable spans the whole
// order, and a conjunction of n such conjuncts (the initial condition of
// n guarantees, each over its own ports and tableau variables) has 2^n
// nodes until reordering has moved each variable down by hand. Each
// tableau variable goes instead right below the deepest model variable its
// transition conjuncts read; one whose conjuncts read tableau variables
// only (the links of a chain of X) goes below the one it follows. True
// when the order was changed so.
bool place_tableau_variables(Ltl_StructCheckLtlSpec_ptr self, FlatHierarchy_ptr fh) {
  BddEnc_ptr enc = self->enc;
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  std::vector<node_ptr> own;
  std::unordered_set<node_ptr> is_own;
  SymbLayerIter iter;
  for (SymbLayer_gen_iter(self->layer, &iter, STT_STATE_VAR); !SymbLayer_iter_is_end(self->layer, &iter);
       SymbLayer_iter_next(self->layer, &iter)) {
    node_ptr v = SymbLayer_iter_get_symbol(self->layer, &iter);
    // Only boolean variables are their own bits.
    if (BddEnc_find_var_index(enc, v) < 0) return false;
    own.push_back(v);
    is_own.insert(v);
  }
  const int size = dd_get_size(dd);
  const bool frozen_first = self->place_frozen_first;
  // The frozen booleans the caller places by their companions, placed
  // also when the tableau has nothing to place: left where the encoding
  // put them (below the model), they select among the stages from below.
  const auto* companions =
      frozen_first && MarvoEnv_has_value(self->env, LTL_PLACED_COMPANIONS_KEY)
          ? static_cast<const LtlPlacedCompanions*>(MarvoEnv_get_value(self->env, LTL_PLACED_COMPANIONS_KEY))
          : nullptr;
  if (own.empty() && companions == nullptr) return false;
  auto is_frozen = [&](node_ptr name) { return frozen_first && SymbTable_is_symbol_frozen_var(self->st, name); };
  // The level a variable will have in the new order as far as the anchors
  // go: frozen variables that go first count as above every other.
  auto level_of = [&](node_ptr v) {
    const int index = BddEnc_find_var_index(enc, v);
    if (index < 0) return -1 - size;
    const int level = dd_get_level_at_index(dd, index);
    return is_frozen(v) ? level - size : level;
  };
  // The variable a conjunct's own variables may hang below, for one it
  // reads: a boolean variable itself; with the frozen variables first (the
  // placed order of a parameterised check) also the deepest bit of a scalar
  // one, since a tableau variable left below the whole order ties every
  // conjunct over integer ports to the bottom.
  BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(enc));
  auto anchor_of = [&](node_ptr v, int* level) {
    *level = level_of(v);
    if (!frozen_first || BddEnc_find_var_index(enc, v) >= 0 || !SymbTable_is_symbol_var(self->st, v)) return v;
    teld::Owned<NodeList_destroy> bits(BoolEnc_get_var_bits(bool_enc, v));
    node_ptr deepest = v;
    ListIter bit;
    NODE_LIST_FOREACH(bits.get(), bit) {
      node_ptr b = static_cast<node_ptr>(NodeList_get_elem_at(bits.get(), bit));
      const int at = level_of(b);
      if (at > *level) {
        *level = at;
        deepest = b;
      }
    }
    return deepest;
  };
  // Per transition conjunct: each own variable it reads may hang below the
  // deepest model variable it reads; its own variables are linked (in a
  // star, so that a conjunct of m of them costs m) for those that read no
  // model variable anywhere.
  std::unordered_map<node_ptr, node_ptr> anchor;
  std::unordered_map<node_ptr, int> anchor_level;
  std::unordered_map<node_ptr, std::vector<node_ptr>> linked;
  std::vector<node_ptr> conjuncts;
  std::vector<node_ptr> stack{FlatHierarchy_get_trans(fh)};
  while (!stack.empty()) {
    node_ptr e = stack.back();
    stack.pop_back();
    if (e == Nil) continue;
    if (node_get_type(e) == AND) {
      stack.push_back(cdr(e));
      stack.push_back(car(e));
      continue;
    }
    conjuncts.push_back(e);
    teld::Owned<Set_ReleaseSet> deps(Formula_GetDependencies(self->st, e, Nil));
    std::vector<node_ptr> read_own;
    node_ptr deepest = Nil;
    int deepest_level = -1 - size;
    Set_Iterator_t it;
    SET_FOREACH(deps.get(), it) {
      node_ptr v = static_cast<node_ptr>(Set_GetMember(deps.get(), it));
      if (is_own.count(v) != 0) {
        read_own.push_back(v);
        continue;
      }
      int level = 0;
      node_ptr at = anchor_of(v, &level);
      if (level > deepest_level) {
        deepest_level = level;
        deepest = at;
      }
    }
    for (node_ptr v : read_own) {
      if (deepest != Nil) hang_deepest(anchor, anchor_level, v, deepest, deepest_level);
    }
    for (std::size_t k = 1; k < read_own.size(); ++k) {
      linked[read_own[0]].push_back(read_own[k]);
      linked[read_own[k]].push_back(read_own[0]);
    }
  }
  align_next_copies(self, conjuncts, is_own, level_of, anchor, anchor_level);
  // The rest hang below a linked variable placed before them, taken in the
  // order of declaration, which follows a chain of X from the formula's
  // inside out.
  for (bool changed = true; changed;) {
    changed = false;
    for (node_ptr v : own) {
      if (anchor.count(v) != 0) continue;
      for (node_ptr w : linked[v]) {
        if (w != v && anchor.count(w) != 0) {
          anchor[v] = w;
          changed = true;
          break;
        }
      }
    }
  }
  // The new order: the levels as they are, each anchored variable (its
  // current and next copies) right after its anchor's levels.
  std::unordered_map<node_ptr, std::vector<node_ptr>> below;
  for (node_ptr v : own) {
    auto a = anchor.find(v);
    if (a != anchor.end()) below[a->second].push_back(v);
  }
  std::unordered_set<int> moved;
  auto indices_of = [&](node_ptr v) {
    return std::vector<int>{BddEnc_find_var_index(enc, v),
                            BddEnc_find_var_index(enc, NodeMgr_find_node(nodes, NEXT, v, Nil))};
  };
  for (const auto& [v, a] : anchor) {
    for (int index : indices_of(v)) moved.insert(index);
  }
  // The level (an unfrozen model variable's) each of the caller's frozen
  // booleans goes right above.
  std::unordered_map<int, std::vector<node_ptr>> above;
  if (companions != nullptr) {
    for (const auto& [g, with] : companions->of) {
      const int index = BddEnc_find_var_index(enc, g);
      if (index < 0 || !is_frozen(g) || moved.count(index) != 0) continue;
      int deepest_level = -1;
      int deepest = -1;
      for (node_ptr v : with) {
        // A frozen companion goes first itself, and an own one is moved.
        if (is_own.count(v) != 0 || SymbTable_is_symbol_frozen_var(self->st, v)) continue;
        int level = 0;
        anchor_of(v, &level);
        if (level < 0 || level <= deepest_level) continue;
        // Above the whole of a scalar companion, whose bits the order may
        // keep together: above its shallowest bit.
        int top = BddEnc_find_var_index(enc, v);
        if (top < 0 && SymbTable_is_symbol_var(self->st, v)) {
          teld::Owned<NodeList_destroy> bits(BoolEnc_get_var_bits(bool_enc, v));
          int top_level = size;
          ListIter bit;
          NODE_LIST_FOREACH(bits.get(), bit) {
            const int at = BddEnc_find_var_index(enc, static_cast<node_ptr>(NodeList_get_elem_at(bits.get(), bit)));
            if (at >= 0 && dd_get_level_at_index(dd, at) < top_level) {
              top_level = dd_get_level_at_index(dd, at);
              top = at;
            }
          }
        }
        if (top < 0) continue;
        deepest_level = level;
        deepest = top;
      }
      if (deepest < 0) continue;
      above[deepest].push_back(g);
      moved.insert(index);
    }
  }
  if (anchor.empty() && above.empty()) return false;
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(size));
  std::vector<node_ptr> pending;
  auto emit_below = [&](node_ptr w) {
    pending.push_back(w);
    while (!pending.empty()) {
      node_ptr u = pending.back();
      pending.pop_back();
      auto b = below.find(u);
      if (b == below.end()) continue;
      for (auto v = b->second.rbegin(); v != b->second.rend(); ++v) {
        for (int index : indices_of(*v)) order.push_back(index);
        // The links below form a forest rooted at model variables.
        TELD_ASSERT(order.size() <= static_cast<std::size_t>(size));
        pending.push_back(*v);
      }
    }
  };
  auto name_at = [&](int index) {
    return BddEnc_has_var_at_index(enc, index) ? BddEnc_get_var_name_from_index(enc, index) : Nil;
  };
  // A level, after the placed frozen booleans that go right above it.
  auto emit_level = [&](int index) {
    auto a = above.find(index);
    if (a != above.end()) {
      for (node_ptr g : a->second) {
        order.push_back(BddEnc_find_var_index(enc, g));
        emit_below(g);
      }
    }
    order.push_back(index);
  };
  if (frozen_first) {
    for (int level = 0; level < size; ++level) {
      const int index = dd_get_index_at_level(dd, level);
      node_ptr name = name_at(index);
      if (moved.count(index) != 0 || name == Nil || !is_frozen(name)) continue;
      moved.insert(index);
      emit_level(index);
      emit_below(name);
    }
  }
  for (int level = 0; level < size; ++level) {
    const int index = dd_get_index_at_level(dd, level);
    if (moved.count(index) != 0) continue;
    emit_level(index);
    node_ptr name = name_at(index);
    if (name == Nil) continue;
    // A state variable's block ends with its next copy.
    if (node_get_type(name) == NEXT) {
      emit_below(car(name));
    } else if (!SymbTable_is_symbol_state_var(self->st, name)) {
      emit_below(name);
    }
  }
  // Every level once: each anchor is met in the walk (a model variable's
  // level, or an own variable emitted below its own anchor), and so is
  // each level a placed frozen boolean goes above (an unmoved one).
  TELD_ASSERT(order.size() == static_cast<std::size_t>(size));
  if (order.size() != static_cast<std::size_t>(size)) return false;
  // Groups the order may not split keep the levels as they are.
  if (dd_set_order(dd, order.data()) == 0) return false;
  VarsHandler_update_levels(BddEnc_get_dd_vars_handler(enc));
  return true;
}

// Returns 1 when the tableau could not be made into a product.
int construct_tableau(Ltl_StructCheckLtlSpec_ptr self, bool safety) {
  MarvoEnv_ptr env = self->env;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  FlatHierarchy_ptr fh = FlatHierarchy_create(self->st);
  teld::Owned<FlatHierarchy_destroy> guard(fh);
  node_ptr formula = self->formula;
  BddFsm_ptr model = self->model;
  if (self->do_rewriting && self->prop != nullptr) {
    // A formula over inputs or next is checked as an equivalent one over
    // monitor variables, on the product of the monitors and the model. The
    // monitors are direct (m <-> subformula within the step): a delayed one
    // is read as X m, which gives the tableau a further variable per monitor
    // and a transition cluster tying next(m) to it.
    Prop_Rewriter_ptr rewriter =
        Prop_Rewriter_create(env, self->prop, WFF_REWRITE_METHOD_DIRECT, WFF_REWRITER_REWRITE_INPUT_NEXT,
                             PROP_REWRITER_BDD_FSM, BOOL_ENC_CLIENT(self->enc));
    // A rewriting that fails part-way has no property to update the
    // original from: its report releases the rewriter (and its monitor
    // layer) while unwinding, so the structure never holds one that would
    // demand the update when it is destroyed.
    Prop_RewriterGuard pending(rewriter);
    self->prop = Prop_Rewriter_rewrite(rewriter);
    self->rewriter = pending.release();
    formula = Compile_FlattenSexpExpandDefine(self->st, Prop_get_expr_core(self->prop), Nil);
    if (Prop_get_bdd_fsm(self->prop) != nullptr) model = Prop_get_bdd_fsm(self->prop);
  }
  node_ptr context = Nil;
  if (formula != Nil && node_get_type(formula) == CONTEXT) {
    context = car(formula);
    formula = cdr(formula);
  }
  if (self->negate_formula) formula = NodeMgr_find_node(nodes, NOT, formula, Nil);
  if (safety) {
    Ltl_spec_to_hierarchy_safety(env, formula, context, self->ltl2duz_safety, self->layer, fh, &self->outspec);
  } else {
    Ltl_spec_to_hierarchy(env, formula, context, self->oreg2duz, self->layer, fh);
  }
  node_ptr emitted = FlatHierarchy_get_ltlspec(fh);
  if (emitted != Nil && (safety ? self->ltl2duz_safety != nullptr : self->ltl2duz != nullptr)) {
    node_ptr conj = Nil;
    for (node_ptr l = emitted; l != Nil; l = cdr(l)) {
      node_ptr body = car(car(l));
      if (body != Nil && node_get_type(body) == CONTEXT) body = cdr(body);
      conj = conj == Nil ? body : NodeMgr_find_node(nodes, AND, conj, body);
    }
    FlatHierarchy_set_ltlspec(fh, Nil);
    node_ptr negated = NodeMgr_find_node(nodes, NOT, conj, Nil);
    if (safety) {
      Ltl_spec_to_hierarchy_safety(env, negated, Nil, self->ltl2duz_safety, self->layer, fh, &self->outspec);
    } else {
      Ltl_spec_to_hierarchy(env, negated, Nil, self->ltl2duz, self->layer, fh);
    }
  }
  if (FlatHierarchy_get_spec(fh) != Nil) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env),
                            "Error: CTL specification in tableau construction (check version of ltl2duz)\n");
  }
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 0)) {
    Logger_log(MarvoEnv_get_logger(env), ".... done\n");
    Logger_log(MarvoEnv_get_logger(env), "Creating LTL tableau variables...\n");
  }
  int result = 0;
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    const char* name = self->layer_name.c_str();
    BoolEnc_ptr bool_enc = BoolEncClient_get_bool_enc(BOOL_ENC_CLIENT(self->enc));
    BaseEnc_commit_layer(BASE_ENC(bool_enc), name);
    BaseEnc_commit_layer(BASE_ENC(self->enc), name);
    const bool placed_order = self->place_tableau && place_tableau_variables(self, fh);
    Set_t model_vars = FlatHierarchy_get_vars(SexpFsm_get_hierarchy(self->model_sexp));
    for (Set_Iterator_t it = Set_GetFirstIter(model_vars); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      FlatHierarchy_add_var(fh, static_cast<node_ptr>(Set_GetMember(model_vars, it)));
    }
    // The machine keeps the constraints of its variables only: without the
    // monitors among them, a constraint over monitors alone (the initial
    // one of a formula rewritten whole into a monitor) would be dropped.
    FlatHierarchy_ptr monitored =
        self->rewriter != nullptr ? Prop_Rewriter_get_flat_hierarchy(self->rewriter) : nullptr;
    if (monitored != nullptr) {
      Set_t monitors = FlatHierarchy_get_vars(monitored);
      for (Set_Iterator_t it = Set_GetFirstIter(monitors); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        FlatHierarchy_add_var(fh, static_cast<node_ptr>(Set_GetMember(monitors, it)));
      }
    }
    FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
    SexpFsm_ptr tableau_sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
    teld::Owned<SexpFsm_destroy> sexp_guard(tableau_sexp);
    const TransType kind = GenericTrans_get_type(GENERIC_TRANS(BddFsm_get_trans(model)));
    BddFsm_ptr product = nullptr;
    {
      // A placed tableau's machine is built in the order placed: reordering
      // there would sift for diagrams that are linear already. Where nothing
      // could be placed, reordering stays as it was; with the frozen
      // variables first too, the manager's own trigger decides (the check
      // that asks for it sets that late).
      std::optional<DdReorderingOff> placed;
      if (placed_order && !self->place_frozen_first) placed.emplace(self->dd);
      product = FsmBuilder_create_bdd_fsm(builder, self->enc, tableau_sexp, kind);
      BddFsm_apply_synchronous_product(product, model);
    }
    self->fsm = product;
    if (placed_order && !self->place_frozen_first) {
      self->deferred_reordering.emplace(self->dd, kGrowthBeforeReordering);
    }
    self->bool_fsm = BoolSexpFsm_create(fh, FlatHierarchy_get_vars(fh), self->enc, self->layer);
  });
  if (!ok) result = 1;
  return result;
}

}  // namespace

Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create(MarvoEnv_ptr env, Prop_ptr prop) {
  Ltl_StructCheckLtlSpec_ptr self = new Ltl_StructCheckLtlSpec_TAG();
  BddFsm_ptr model = Prop_compute_ground_bdd_fsm(env, prop);
  SexpFsm_ptr sexp = Prop_compute_ground_sexp_fsm(env, prop);
  if (model == nullptr || sexp == nullptr) {
    delete self;
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "A model must be built before. Use the \"build_model\" command.\n");
  }
  self->prop = prop;
  self->printing = McPropPrint{prop, get_prop_print_method(OptsHandler_get_instance(env))};
  self->own_spec = Mc_spec_of_prop(prop, &self->printing);
  self->spec = &self->own_spec;
  init_common(self, env, model, sexp);
  return self;
}

Ltl_StructCheckLtlSpec_ptr Ltl_StructCheckLtlSpec_create_on(MarvoEnv_ptr env, BddFsm_ptr fsm, SexpFsm_ptr sexp,
                                                            McSpec* spec) {
  Ltl_StructCheckLtlSpec_ptr self = new Ltl_StructCheckLtlSpec_TAG();
  self->prop = nullptr;
  self->spec = spec;
  init_common(self, env, fsm, sexp);
  return self;
}

void Ltl_StructCheckLtlSpec_destroy(Ltl_StructCheckLtlSpec_ptr self) {
  if (self == nullptr) return;
  release_machines(self);
  remove_layer(self);
  self->deferred_reordering.reset();
  if (self->rewriter != nullptr) {
    // A structure destroyed before its check leaves the original as it was.
    if (self->prop != self->original && std::uncaught_exceptions() == 0) {
      Prop_set_status(self->prop, Prop_get_status(self->original));
      Prop_Rewriter_update_original_property(self->rewriter);
    }
    Prop_Rewriter_destroy(self->rewriter);
  }
  delete self;
}

void Ltl_StructCheckLtlSpec_set_oreg2duz(Ltl_StructCheckLtlSpec_ptr self, Ltl2duzTranslator translator) {
  self->oreg2duz = translator;
}
void Ltl_StructCheckLtlSpec_set_ltl2duz(Ltl_StructCheckLtlSpec_ptr self, Ltl2duzTranslator translator) {
  self->ltl2duz = translator;
  self->ltl2duz_safety2 = safetyltl2duz;
}
void Ltl_StructCheckLtlSpec_set_negate_formula(Ltl_StructCheckLtlSpec_ptr self, bool negate) {
  self->negate_formula = negate;
}
void Ltl_StructCheckLtlSpec_set_do_rewriting(Ltl_StructCheckLtlSpec_ptr self, bool rewrite) {
  self->do_rewriting = rewrite;
}
void Ltl_StructCheckLtlSpec_set_place_tableau(Ltl_StructCheckLtlSpec_ptr self, bool place) {
  self->place_tableau = place;
}
void Ltl_StructCheckLtlSpec_set_place_frozen_first(Ltl_StructCheckLtlSpec_ptr self, bool first) {
  self->place_frozen_first = first;
}

int Ltl_StructCheckLtlSpec_build(Ltl_StructCheckLtlSpec_ptr self, bool safety) {
  MarvoEnv_ptr env = self->env;
  if (opt_verbose_level_gt(OptsHandler_get_instance(env), 0)) {
    OStream_ptr err = StreamMgr_get_error_ostream(MarvoEnv_get_stream_mgr(env));
    OStream_printf(err, "evaluating LTL specification ");
    self->spec->print(err, self->spec->print_arg);
    OStream_printf(err, "\n");
  }
  int result = 1;
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { result = construct_tableau(self, safety); })) {
    fail(self, "An error occured during tableau construction.\n");
  }
  if (result == 1) fail(self, "Ltl_CheckLtlSpec: Problems in Tableau generation.\n");
  return 0;
}

void Ltl_StructCheckLtlSpec_check(Ltl_StructCheckLtlSpec_ptr self) {
  MarvoEnv_ptr env = self->env;
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  DDMgr_ptr dd = self->dd;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (FairnessList_is_empty(FAIRNESS_LIST(BddFsm_get_compassion(self->fsm)))) {
    if (opt_verbose_level_gt(opts, 0)) {
      Held fair(dd, BddFsm_get_fair_states(self->fsm));
      if (bdd_is_false(dd, fair.get())) ErrorMgr_warning_fsm_fairness_empty(MarvoEnv_get_error_mgr(env));
    }
    switch (get_oreg_justice_emptiness_bdd_algorithm(opts)) {
      case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_BWD: {
        self->outspec = NodeMgr_find_node(
            nodes, NOT, NodeMgr_find_node(nodes, EG, ExprMgr_true(MarvoEnv_get_expr_mgr(env)), Nil), Nil);
        if (opt_verbose_level_gt(opts, 2)) {
          OStream_ptr err = StreamMgr_get_error_ostream(MarvoEnv_get_stream_mgr(env));
          OStream_nprintf(err, MarvoEnv_get_wff_printer(env),
                          "Checking CTL specification %N  generated from the tableau.\n", self->outspec);
        }
        bdd_handle res = nullptr;
        if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env),
                              [&] { res = eval_ctl_spec(self->fsm, self->enc, self->outspec, Nil); })) {
          fail(self, "ltl_checkltlspec_el_bwd: Problems in Tableau verification.\n");
        }
        // The fair initial states: where the negated formula holds on a
        // fair path.
        Held s0(dd, bdd_not(dd, res));
        bdd_free(dd, res);
        Held init(dd, BddFsm_get_init(self->fsm));
        Held invar(dd, BddFsm_get_state_constraints(self->fsm));
        Held fair(dd, BddFsm_get_fair_states(self->fsm));
        bdd_and_accumulate(dd, s0.ptr(), init.get());
        bdd_and_accumulate(dd, s0.ptr(), invar.get());
        bdd_and_accumulate(dd, s0.ptr(), fair.get());
        bdd_free(dd, self->s0);
        self->s0 = s0.release();
        break;
      }
      case BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD: {
        bdd_handle res = nullptr;
        if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { res = BddFsm_get_revfair_states(self->fsm); })) {
          fail(self, "ltl_checkltlspec_el_fwd: Problems in Tableau verification.\n");
        }
        bdd_free(dd, self->s0);
        self->s0 = res;
        break;
      }
      default:
        error_unreachable_code();
    }
  } else {
    bdd_free(dd, self->s0);
    self->s0 = feasible(self->fsm, self->enc);
  }
  const int status = bdd_is_false(dd, self->s0) ? 2 : 3;
  self->spec->status = status;
  self->spec->checked = true;
  if (self->prop != nullptr) Prop_set_status(self->prop, static_cast<Prop_Status>(status));
  if (self->rewriter != nullptr && self->prop != self->original) {
    Prop_Rewriter_update_original_property(self->rewriter);
    self->prop = self->original;
  }
}

void Ltl_StructCheckLtlSpec_print_result(Ltl_StructCheckLtlSpec_ptr self) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  OStream_ptr out = StreamMgr_get_output_ostream(streams);
  OStream_printf(out, "-- ");
  mc_print_spec(out, self->spec);
  OStream_printf(out, self->spec->status == 2 ? "is true\n" : "is false\n");
  StreamMgr_flush_streams(streams);
}

Trace_ptr Ltl_StructCheckLtlSpec_build_counter_example(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols) {
  DDMgr_ptr dd = self->dd;
  BddEnc_ptr enc = self->enc;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(self->env);
  if (self->s0 == nullptr || bdd_is_false(dd, self->s0)) return nullptr;
  node_ptr path = Nil;
  if (FairnessList_is_empty(FAIRNESS_LIST(BddFsm_get_compassion(self->fsm)))) {
    bdd_handle s = BddEnc_pick_one_state(enc, self->s0);
    bdd_free(dd, self->s0);
    self->s0 = bdd_dup(s);
    node_ptr start = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(s), Nil);
    node_ptr outspec = self->outspec;
    if (outspec == Nil) {
      outspec = NodeMgr_find_node(
          nodes, NOT, NodeMgr_find_node(nodes, EG, ExprMgr_true(MarvoEnv_get_expr_mgr(self->env)), Nil), Nil);
    }
    path = explain(self->fsm, enc, start, outspec, Nil);
    path = reverse(path == Nil ? start : path);
  } else {
    path = witness(self->fsm, enc, self->s0);
    if (path == Nil) path = NodeMgr_cons(nodes, reinterpret_cast<node_ptr>(bdd_dup(self->s0)), Nil);
  }
  // The loopback: the first earlier state equal (on product states,
  // tableau variables included) to the last one. The path closes a fair
  // cycle, so the loop from the first such state runs through the whole
  // cycle; a later equal state may loop on a part of it that meets no
  // fairness constraint, and the run it shows may not violate the formula.
  std::vector<int> loopbacks;
  node_ptr last_cell = path;
  int count = 0;
  for (node_ptr l = path; l != Nil; l = cdr(l) == Nil ? Nil : cdr(cdr(l))) {
    last_cell = l;
    ++count;
  }
  if (count > 1) {
    int position = 0;
    for (node_ptr l = path; l != last_cell; l = cdr(cdr(l))) {
      ++position;
      if (car(l) == car(last_cell)) {
        loopbacks.push_back(position);
        break;
      }
    }
  }
  Held cube(dd, BddEnc_get_layer_vars_cube(enc, self->layer, BDD_ENC_CURRENT_STATE | BDD_ENC_FROZEN | BDD_ENC_INPUT));
  for (node_ptr l = path; l != Nil; l = cdr(l)) {
    bdd_handle b = reinterpret_cast<bdd_handle>(car(l));
    setcar(l, reinterpret_cast<node_ptr>(bdd_forsome(dd, b, cube.get())));
    bdd_free(dd, b);
  }
  const std::string desc = std::string(self->spec->kind).append(" Counterexample");
  Trace_ptr trace = Mc_create_trace_from_bdd_state_input_list(enc, symbols, desc.c_str(), TRACE_TYPE_CNTEXAMPLE, path);
  Trace_freeze(trace);
  for (int i : loopbacks) Trace_step_force_loopback(trace, Trace_ith_iter(trace, i));
  mc_free_path(dd, path);
  return trace;
}

int Ltl_StructCheckLtlSpec_explain(Ltl_StructCheckLtlSpec_ptr self, NodeList_ptr symbols) {
  Trace_ptr trace = Ltl_StructCheckLtlSpec_build_counter_example(self, symbols);
  if (trace == nullptr) return 0;
  TraceMgr_ptr mgr = MarvoEnv_get_trace_mgr(self->env);
  StreamMgr_print_output(MarvoEnv_get_stream_mgr(self->env),
                         "-- as demonstrated by the following execution sequence\n");
  TraceMgr_register_trace(mgr, trace);
  TraceMgr_execute_plugin(mgr, nullptr, -1, -1);
  const int id = Trace_get_id(trace);
  self->spec->trace = id;
  if (self->prop != nullptr) Prop_set_trace(self->prop, id);
  return id;
}

bdd_handle Ltl_StructCheckLtlSpec_get_s0(Ltl_StructCheckLtlSpec_ptr self) { return self->s0; }

bdd_handle Ltl_StructCheckLtlSpec_get_clean_s0(Ltl_StructCheckLtlSpec_ptr self) {
  Held cube(self->dd,
            BddEnc_get_layer_vars_cube(self->enc, self->layer, BDD_ENC_CURRENT_STATE | BDD_ENC_FROZEN | BDD_ENC_INPUT));
  return bdd_forsome(self->dd, self->s0, cube.get());
}

node_ptr Ltl_StructCheckLtlSpec_get_outspec(Ltl_StructCheckLtlSpec_ptr self) { return self->outspec; }
BddFsm_ptr Ltl_StructCheckLtlSpec_get_fsm(Ltl_StructCheckLtlSpec_ptr self) { return self->fsm; }
BoolSexpFsm_ptr Ltl_StructCheckLtlSpec_get_sexp_fsm(Ltl_StructCheckLtlSpec_ptr self) { return self->bool_fsm; }
BddEnc_ptr Ltl_StructCheckLtlSpec_get_bdd_enc(Ltl_StructCheckLtlSpec_ptr self) { return self->enc; }
SymbTable_ptr Ltl_StructCheckLtlSpec_get_symb_table(Ltl_StructCheckLtlSpec_ptr self) { return self->st; }
const char* Ltl_StructCheckLtlSpec_get_layer_name(Ltl_StructCheckLtlSpec_ptr self) {
  return self->removed_layer ? nullptr : self->layer_name.c_str();
}

void print_ltlspec(OStream_ptr out, Prop_ptr prop, int method) {
  OStream_printf(out, "LTL specification ");
  Prop_print(prop, out, method);
}

namespace {

// The check and its printing; the structure and the options saved for
// forward Emerson-Lei are put back whichever way it ends.
// symbols are the trace's, in a list of the caller's.
void run_check(MarvoEnv_ptr env, Ltl_StructCheckLtlSpec_ptr (*make)(void*), void* arg, NodeList_ptr symbols) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  FlatHierarchy_ptr main_fh = MarvoEnv_get_flat_hierarchy(env);
  const bool no_compassion = main_fh == nullptr || FlatHierarchy_get_compassion(main_fh) == Nil;
  struct Saved {
    MarvoEnv_ptr env;
    Bdd_elfwd_opt_values_ptr values = nullptr;
    ~Saved() {
      if (values != nullptr) Bdd_elfwd_restore_options(env, BDD_ELFWD_OPT_ALL, values);
    }
  } saved{env};
  if (no_compassion &&
      get_oreg_justice_emptiness_bdd_algorithm(opts) == BDD_OREG_JUSTICE_EMPTINESS_BDD_ALGORITHM_EL_FWD) {
    saved.values = Bdd_elfwd_check_set_and_save_options(env, BDD_ELFWD_OPT_ALL);
  }
  teld::Owned<Ltl_StructCheckLtlSpec_destroy> owned(make(arg));
  Ltl_StructCheckLtlSpec_ptr check = owned.get();
  if (MarvoEnv_has_flag(env, LTL_PLACED_ORDER_FLAG) && MarvoEnv_get_flag(env, LTL_PLACED_ORDER_FLAG)) {
    Ltl_StructCheckLtlSpec_set_place_tableau(check, true);
    Ltl_StructCheckLtlSpec_set_place_frozen_first(check, true);
  }
  Ltl_StructCheckLtlSpec_build(check, false);
  Ltl_StructCheckLtlSpec_check(check);
  Ltl_StructCheckLtlSpec_print_result(check);
  DDMgr_ptr dd = check->dd;
  if (bdd_isnot_false(dd, check->s0) && opt_counter_examples(opts)) {
    Ltl_StructCheckLtlSpec_explain(check, symbols);
  }
}

struct OnArgs {
  MarvoEnv_ptr env;
  BddFsm_ptr fsm;
  SexpFsm_ptr sexp;
  McSpec* spec;
};

}  // namespace

void Ltl_CheckLtlSpec(MarvoEnv_ptr env, Prop_ptr prop) {
  struct PropArgs {
    MarvoEnv_ptr env;
    Prop_ptr prop;
  } args{env, prop};
  // The trace symbols are the property's scalar machine's, copied: fetching
  // the BDD machine of a property that has none puts the environment's
  // machines in it and destroys the scalar machine it held.
  SexpFsm_ptr sexp = Prop_compute_ground_sexp_fsm(env, prop);
  teld::Owned<NodeList_destroy> symbols(sexp != nullptr ? NodeList_copy(SexpFsm_get_symbols_list(sexp)) : nullptr);
  run_check(
      env,
      [](void* a) {
        PropArgs* p = static_cast<PropArgs*>(a);
        return Ltl_StructCheckLtlSpec_create(p->env, p->prop);
      },
      &args, symbols.get());
}

void Ltl_check_ltl_spec_on(MarvoEnv_ptr env, BddFsm_ptr fsm, SexpFsm_ptr sexp, McSpec* spec) {
  OnArgs args{env, fsm, sexp, spec};
  run_check(
      env,
      [](void* a) {
        OnArgs* p = static_cast<OnArgs*>(a);
        return Ltl_StructCheckLtlSpec_create_on(p->env, p->fsm, p->sexp, p->spec);
      },
      &args, SexpFsm_get_symbols_list(sexp));
}
