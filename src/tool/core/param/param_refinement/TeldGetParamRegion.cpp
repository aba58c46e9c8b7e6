// The candidate parameter assignments a counterexample stands for.
#include "tool/core/param/param_refinement/TeldGetParamRegion.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "bdd/util.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"
#include "tool/core/checks/TeldDiagProperty.h"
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

// Whether the obligation reads the past, event clocks or derivatives,
// which the check of a formula on a trace does not evaluate.
bool gpr_needs_matching(node_ptr f) {
  if (f == Nil || node_is_leaf(f) || Node_is_symbol(f)) return false;
  switch (node_get_type(f)) {
    case SINCE:
    case TRIGGERED:
    case OP_PREC:
    case OP_NOTPRECNOT:
    case OP_HISTORICAL:
    case OP_ONCE:
    case HRELTL_TIME_UNTIL:
    case HRELTL_TIME_SINCE:
    case HRELTL_DER:
      return true;
    default:
      return gpr_needs_matching(car(f)) || gpr_needs_matching(cdr(f));
  }
}

// The frozen variables of the trace's first step, by name.
std::vector<std::pair<std::string, node_ptr>> gpr_frozen(MarvoEnv_ptr env, Trace_ptr trace) {
  std::vector<std::pair<std::string, node_ptr>> frozen;
  TraceStepIter iter;
  Trace_step_iter(&iter, trace, Trace_first_iter(trace), TRACE_SECTION_MASK(SECT_FROZEN_VARS));
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) {
    frozen.emplace_back(gpr_text(env, TeldNode_remove_nil_context_from_expr(env, symbol)), value);
  }
  return frozen;
}

// Whether the trace's first step meets every pair of the candidate.
bool gpr_meets(MarvoEnv_ptr env, const std::vector<std::pair<std::string, node_ptr>>& frozen, node_ptr candidate) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  for (node_ptr l = candidate; l != Nil; l = cdr(l)) {
    const std::string p = gpr_text(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
    bool met = false;
    for (const auto& [s, v] : frozen) {
      if (!gpr_names(s, p)) continue;
      met = ExprMgr_is_true(exprs, ExprMgr_simplify(exprs, nullptr, ExprMgr_equal(exprs, v, cdr(car(l)), nullptr)));
      break;
    }
    if (!met) return false;
  }
  return true;
}

// The first candidate whose every pair the trace's first step meets (the
// parameters are frozen).
void gpr_match(MarvoEnv_ptr env, Set_t candidates, Trace_ptr trace, Set_t* region) {
  const std::vector<std::pair<std::string, node_ptr>> frozen = gpr_frozen(env, trace);
  for (Set_Iterator_t it = Set_GetFirstIter(candidates); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* candidate = static_cast<node_ptr>(Set_GetMember(candidates, it));
    if (gpr_meets(env, frozen, candidate)) {
      *region = Set_AddMember(*region, candidate);
      return;
    }
  }
}

// The obligation with the candidate's values in place of its parameters.
node_ptr gpr_instance(MarvoEnv_ptr env, TeldComponent_ptr component, node_ptr obligation, node_ptr candidate) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  node_ptr f = obligation;
  for (node_ptr l = candidate; l != Nil; l = cdr(l)) {
    node_ptr name = MasterNormalizer_normalize_node(normalizer, car(car(l)));
    // A parameter of the component itself is named without its context.
    if (node_get_type(name) == DOT && car(name) == Nil) name = cdr(name);
    f = TeldNode_substitute(nodes, f, name, cdr(car(l)));
  }
  return ExprMgr_simplify(MarvoEnv_get_expr_mgr(env), TeldComponent_get_symb_table(component), f);
}

}  // namespace

int TeldGetParamRegion_find_region(TeldSpec_ptr spec, TeldComponent_ptr component, Set_t candidates, Trace_ptr trace,
                                   node_ptr obligation, Set_t* region) {
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  const int loopback = Trace_has_loopback(trace) ? Trace_get_first_loopback_from(trace, nullptr) : -1;
  if (spec == nullptr || obligation == Nil || loopback < 0 || gpr_needs_matching(obligation)) {
    gpr_match(env, candidates, trace, region);
    return 0;
  }
  // The checking form: every candidate whose instance of the obligation
  // the trace satisfies is violated by the same counterexample.
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  node_ptr normal = MasterNormalizer_normalize_node(normalizer, obligation);
  const bool use_smt = TeldSpec_does_language_require_zoltrix(spec);
  std::vector<node_ptr> covered;
  bool failed = false;
  // The trace checks' own verdict lines are no part of the refinement's
  // report: the output stream is detached while they run, whatever way
  // they end.
  struct Detached {
    StreamMgr_ptr streams;
    std::FILE* held;
    ~Detached() {
      StreamMgr_reset_output_stream(streams);
      StreamMgr_set_output_stream(streams, held);
    }
  } detached{MarvoEnv_get_stream_mgr(env), StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env))};
  const bool finished = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    for (Set_Iterator_t it = Set_GetFirstIter(candidates); !Set_IsEndIter(it) && !failed; it = Set_GetNextIter(it)) {
      auto* candidate = static_cast<node_ptr>(Set_GetMember(candidates, it));
      node_ptr f = gpr_instance(env, component, normal, TeldNode_remove_nil_context_from_expr(env, candidate));
      teld::Owned<Prop_destroy> prop(Prop_create_partial(env, f, Prop_Ltl));
      switch (teld_diag_prop_check_formula_on_trace(spec, component, prop.get(), trace, loopback, use_smt)) {
        case 0:
          covered.push_back(candidate);
          break;
        case 1:
          break;
        default:
          // No verdict is no cover: the caller reports the obligation.
          failed = true;
          break;
      }
    }
  });
  if (!finished || failed) return 1;
  for (node_ptr c : covered) *region = Set_AddMember(*region, c);
  return 0;
}

node_ptr TeldGetParamRegion_trace_assignment(MarvoEnv_ptr env, node_ptr pattern, Trace_ptr trace) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const std::vector<std::pair<std::string, node_ptr>> frozen = gpr_frozen(env, trace);
  std::vector<node_ptr> pairs;
  for (node_ptr l = pattern; l != Nil; l = cdr(l)) {
    const std::string p = gpr_text(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
    node_ptr value = Nil;
    for (const auto& [s, v] : frozen) {
      if (gpr_names(s, p)) {
        value = v;
        break;
      }
    }
    if (value == Nil) return Nil;
    pairs.push_back(NodeMgr_find_node(nodes, EQDEF, car(car(l)), value));
  }
  node_ptr list = Nil;
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) list = NodeMgr_find_node(nodes, CONS, *it, list);
  return list;
}

bool TeldGetParamRegion_trace_meets(MarvoEnv_ptr env, node_ptr assignment, Trace_ptr trace) {
  return gpr_meets(env, gpr_frozen(env, trace), assignment);
}

void TeldGetParamRegion_set_trace_assignment(MarvoEnv_ptr env, node_ptr assignment, Trace_ptr trace) {
  std::vector<node_ptr> symbols;
  TraceStepIter iter;
  Trace_step_iter(&iter, trace, Trace_first_iter(trace), TRACE_SECTION_MASK(SECT_FROZEN_VARS));
  node_ptr symbol = Nil;
  node_ptr value = Nil;
  while (Trace_step_iter_fetch(&iter, &symbol, &value)) symbols.push_back(symbol);
  for (node_ptr l = assignment; l != Nil; l = cdr(l)) {
    const std::string p = gpr_text(env, TeldNode_remove_nil_context_from_expr(env, car(car(l))));
    for (node_ptr s : symbols) {
      if (!gpr_names(gpr_text(env, TeldNode_remove_nil_context_from_expr(env, s)), p)) continue;
      Trace_step_put_value(trace, Trace_first_iter(trace), s, cdr(car(l)));
      break;
    }
  }
}
