// The candidate parameter assignments a counterexample stands for.
#include "tool/core/param/param_refinement/TeldGetParamRegion.h"

#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "bdd/util.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/param/TeldParam_private.h"
#include "tool/core/utils/TeldNode.h"

namespace {

std::string gpr_text(MarvoEnv_ptr env, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(env), n);
  std::string out(s);
  MMfree(s);
  return out;
}

std::vector<std::string> gpr_parts(const std::string& name) {
  std::vector<std::string> parts(1);
  for (char ch : name) {
    if (ch == '.') {
      parts.emplace_back();
    } else {
      parts.back() += ch;
    }
  }
  return parts;
}

// Whether the trace's symbol names the parameter: the same path at its
// end, below the problem's context, where the problem's hierarchy names a
// subcomponent instance x as _x.
bool gpr_names(const std::string& symbol, const std::string& parameter) {
  const std::vector<std::string> s = gpr_parts(symbol);
  const std::vector<std::string> p = gpr_parts(parameter);
  if (p.size() > s.size()) return false;
  const size_t offset = s.size() - p.size();
  for (size_t k = 0; k < p.size(); ++k) {
    const std::string& t = s[offset + k];
    const bool last = k + 1 == p.size();
    if (t != p[k] && (last || t != "_" + p[k])) return false;
  }
  return true;
}

}  // namespace

// The first candidate whose every pair the trace's first step meets (the
// parameters are frozen).
int TeldGetParamRegion_find_region(TeldSpec_ptr, TeldComponent_ptr component, Set_t candidates, Trace_ptr trace,
                                   node_ptr, Set_t* region) {
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  std::vector<std::pair<std::string, node_ptr>> frozen;
  TraceStepIter iter;
  Trace_step_iter(&iter, trace, Trace_first_iter(trace), TRACE_SECTION_MASK(SECT_FROZEN_VARS));
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    frozen.emplace_back(gpr_text(env, TeldNode_remove_nil_context_from_expr(env, symbol)), value);
  }
  for (Set_Iterator_t it = Set_GetFirstIter(candidates); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* candidate = static_cast<node_ptr>(Set_GetMember(candidates, it));
    bool all = true;
    for (node_ptr l = candidate; l != Nil && all; l = cdr(l)) {
      const std::string p = gpr_text(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
      bool met = false;
      for (const auto& [s, v] : frozen) {
        if (!gpr_names(s, p)) continue;
        met = ExprMgr_is_true(exprs, ExprMgr_simplify(exprs, nullptr, ExprMgr_equal(exprs, v, cdr(car(l)), nullptr)));
        break;
      }
      all = met;
    }
    if (all) {
      *region = Set_AddMember(*region, candidate);
      break;
    }
  }
  return 0;
}
