// Small pieces the parts of the instantiation share: normal forms, the
// constant values evaluations settle on, owners that release a bound or a
// set on every way out, and the walks over a component's contract formulas
// and named assertions.
#ifndef TELD_TOOL_CORE_PARAM_TELDPARAM_PRIVATE_H
#define TELD_TOOL_CORE_PARAM_TELDPARAM_PRIVATE_H

#include <memory>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/Olist.h"
#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldContract.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/TeldEnvNodes.h"

// The constant leaves an evaluation settles on.
inline bool teld_param_is_constant(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case BOOLEAN:
    case FALSE:
    case TRUE:
    case NUMBER:
      return true;
    default:
      return false;
  }
}

// The values of an assignment (EQDEF pairs) as the user writes them:
// "n = 2, m = 3".
std::string teld_param_values_text(MarvoEnv_ptr env, const std::vector<node_ptr>& pairs);

// An iteration bound made for one step and destroyed on every way out.
using TeldParamHeldBound = std::unique_ptr<IterationBound_TAG, void (*)(IterationBound_ptr)>;

inline TeldParamHeldBound teld_param_held_bound(MarvoEnv_ptr env, node_ptr node) {
  return TeldParamHeldBound(node == Nil ? nullptr : IterationBound_create(env, node), IterationBound_destroy);
}

// A set released on every way out, an error's unwinding included;
// release() hands it over.
struct TeldParamHeldSet {
  Set_t set = Set_MakeEmpty();
  TeldParamHeldSet() = default;
  explicit TeldParamHeldSet(Set_t s) : set(s) {}
  ~TeldParamHeldSet() { Set_ReleaseSet(set); }
  TeldParamHeldSet(const TeldParamHeldSet&) = delete;
  TeldParamHeldSet& operator=(const TeldParamHeldSet&) = delete;
  Set_t release() {
    Set_t out = set;
    set = Set_MakeEmpty();
    return out;
  }
};

// f applied to the assumption and the guarantee of every contract of the
// list that are formulas of their own (not references to named
// assertions); a changed formula is stored back.
template <typename F>
void teld_param_map_contract_formulas(Olist_ptr contracts, F f) {
  for (TeldContract_ptr k : Olist_range<TeldContract_ptr>(contracts)) {
    if (!TeldContract_is_assumption_assertion(k)) {
      node_ptr a = TeldContract_get_assumption(k);
      node_ptr mapped = f(a);
      if (mapped != a) TeldContract_set_assumption(k, mapped);
    }
    if (!TeldContract_is_guarantee_assertion(k)) {
      node_ptr g = TeldContract_get_guarantee(k);
      node_ptr mapped = f(g);
      if (mapped != g) TeldContract_set_guarantee(k, mapped);
    }
  }
}

// f applied to the formula of every named assertion, ASSERTION(CONS(name,
// formula)), of the interface and then of the refinement; a changed one is
// rebuilt in the list and stored again under its name.
template <typename F>
void teld_param_map_assertions(TeldComponent_ptr comp, F f) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(TeldComponent_get_environment(comp));
  for (const bool interface : {true, false}) {
    Olist_ptr list = interface ? TeldComponent_get_ltlspec_list(comp) : TeldComponent_get_ltlspec_ref_list(comp);
    for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
      auto* item = static_cast<node_ptr>(Oiter_element(it));
      node_ptr named = car(item);
      node_ptr mapped = f(cdr(named));
      if (mapped == cdr(named)) continue;
      node_ptr rebuilt = NodeMgr_find_node(
          nodes, node_get_type(item), NodeMgr_find_node(nodes, node_get_type(named), car(named), mapped), cdr(item));
      Oiter_set_element(it, rebuilt);
      TeldComponent_set_assertion(comp, car(named), rebuilt, interface);
    }
  }
}

#endif
