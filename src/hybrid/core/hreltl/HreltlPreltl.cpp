// The discrete-step reading of a discretised problem: the step rewriting
// of next() and X, the progress constraint with the frame conditions, and
// the subset whose next() can be read as X.
#include "hybrid/core/hreltl/HreltlPreltl.h"

#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/ustring.h"
#include "hybrid/core/hreltl/Hreltl_private.h"
#include "kit/Assert.h"

namespace {

// Rewrites a discretised problem so that next() and X count only across a discrete step. One
// recursive pass conjoins the "step" atom where an expression looks ahead, and the progress
// function applies it to defines and LTL properties before adding its own constraints, which must
// stay unrewritten. The subset function works separately: it moves to a new node the constraints
// in which each next() is over a boolean, then destroys the old node.
node_ptr find(NodeMgr_ptr nodes, int kind, node_ptr l, node_ptr r = Nil) {
  return NodeMgr_find_node(nodes, kind, l, r);
}

// The atom is built from the managed string, so each call for one environment gives the same node,
// which can be compared and shared by pointer.
node_ptr step_symbol(MarvoEnv_ptr env) {
  return find(MarvoEnv_get_node_mgr(env), ATOM,
              reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), HRELTL_STEP_VAR_NAME)));
}

bool is_symbol_kind(int kind) { return kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT; }

bool logging(MarvoEnv_ptr env, int level) { return get_verbose_level(MarvoEnv_get_opts_handler(env)) >= level; }

void log_node(MarvoEnv_ptr env, const char* fmt, node_ptr n) {
  Logger_nlog(MarvoEnv_get_logger(env), MarvoEnv_get_wff_printer(env), fmt, n);
}

// Works bottom-up and leaves the input nodes untouched. in_predicate is true below a relation,
// where next() is a value and cannot be conjoined with step; the relation takes the conjunct
// instead. Under a negation this matters: !next(b) becomes !(next(b) & step), which is true when
// no step is taken.
node_ptr rewrite(HrcNode_ptr problem, node_ptr e, bool in_predicate, node_ptr step) {
  // Leaves carry values instead of children, so they must be stopped here before car and cdr are
  // read. Symbols are names and stay whole; the body of a define is rewritten at its declaration.
  if (e == Nil || node_is_leaf(e) || is_symbol_kind(node_get_type(e))) return e;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(problem));
  const int kind = node_get_type(e);
  switch (kind) {
    case OP_NEXT:
      return find(nodes, AND, find(nodes, OP_NEXT, rewrite(problem, car(e), in_predicate, step)), step);
    case OP_PREC:
      // Built plainly: the step before the past operand is what is read.
      return NodeMgr_new_node(nodes, OP_PREC,
                              NodeMgr_new_node(nodes, AND, step, rewrite(problem, car(e), in_predicate, step)), Nil);
    case NEXT:
      return in_predicate ? e : find(nodes, AND, e, step);
    case HRELTL_STEP:
      return step;
    default:
      break;
  }
  if (hreltl_is_relation_kind(kind)) {
    // Passing true keeps next(x) > 3 from becoming (next(x) & step) > 3, a boolean compared with a
    // number. The result is (next(x) > 3) & step, with step added once for the whole relation.
    node_ptr r = find(nodes, kind, rewrite(problem, car(e), true, step), rewrite(problem, cdr(e), true, step));
    return hreltl_node_is_next_present(problem, r) ? find(nodes, AND, r, step) : r;
  }
  node_ptr right = rewrite(problem, cdr(e), in_predicate, step);
  node_ptr left = rewrite(problem, car(e), in_predicate, step);
  return find(nodes, kind, left, right);
}

// A type node of the array kinds has no frame equality of one value.
bool is_array_type(node_ptr type) {
  if (type == Nil) return false;
  const int kind = node_get_type(type);
  return kind == ARRAY_TYPE || kind == WORDARRAY_TYPE || kind == INTARRAY_TYPE;
}

}  // namespace

node_ptr hreltl_add_step_to_next_pred(HrcNode_ptr problem, node_ptr expr, bool in_predicate) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(problem);
  const bool log = logging(env, 3);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  if (log) {
    Logger_log(logger, "%s: ", __func__);
    log_node(env, "Input:\n%N\n", expr);
    Logger_inc_indent_size(logger);
  }
  node_ptr out = rewrite(problem, expr, in_predicate, step_symbol(env));
  if (log) {
    Logger_dec_indent_size(logger);
    Logger_log(logger, "%s: ", __func__);
    // Comparing pointers is enough because find returns the existing node when kind and children
    // are unchanged. A past operator is built as a new node, so an expression containing one is
    // printed in full.
    if (out == expr) {
      Logger_log(logger, "Output: same as input\n");
    } else {
      log_node(env, "Output:\n%N\n", out);
    }
  }
  return out;
}

// Call this once per problem. A second call would rewrite the frame conditions added by the first,
// turning !step -> v = next(v) into !step -> (v = next(v) & step), which no state without a step
// satisfies.
HrcNode_ptr hreltl_preltl_add_progress_constraint(HrcNode_ptr problem) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(problem);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  const bool log = logging(env, 3);
  node_ptr step = step_symbol(env);

  // Refused before anything changes, so that the caller's problem stays whole.
  for (node_ptr v : Olist_range<node_ptr>(HrcNode_get_state_variables_iter(problem))) {
    // A declaration entry holds the name in car and the type node in cdr.
    if (is_array_type(cdr(v))) {
      std::string name = hreltl_name_text(env, car(v));
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env),
                      "The state variable \"%s\" has an array type: arrays are not supported in discrete-step "
                      "problems.\n",
                      name.c_str());
    }
  }

  for (node_ptr d : Olist_range<node_ptr>(HrcNode_get_defines_iter(problem))) {
    if (log) {
      log_node(env, "Define symbol:\n%N\n", car(d));
      log_node(env, "Input definition:\n%N\n", cdr(d));
    }
    // The entry is changed in place, so expressions that use the define by name get the guarded
    // body without being rewritten themselves.
    setcdr(d, hreltl_add_step_to_next_pred(problem, cdr(d), false));
    if (log) log_node(env, "Output definition:\n%N\n", cdr(d));
  }

  Olist_ptr ltl = Olist_create();
  for (node_ptr p : Olist_range<node_ptr>(HrcNode_get_ltl_properties_iter(problem))) {
    if (log) log_node(env, "Input LTL:\n%N\n", car(p));
    node_ptr f = hreltl_add_step_to_next_pred(problem, car(p), false);
    if (log) log_node(env, "Output LTL:\n%N\n", f);
    Olist_append(ltl, find(nodes, LTLSPEC, f, cdr(p)));
  }
  // The rewritten list has to go in before the progress and frame properties are added, or the
  // replacement would discard them.
  HrcNode_replace_ltl_properties(problem, ltl);

  // Rules out runs that from some point on take only discrete steps. The step values 1, 1, 0
  // repeated are accepted; 1 repeated forever is not.
  node_ptr progress = find(nodes, OP_GLOBAL, find(nodes, OP_FUTURE, find(nodes, NOT, step)));
  if (log) log_node(env, "LTL progress constraint:\n%N\n", progress);
  HrcNode_add_ltl_property_expr(problem, find(nodes, LTLSPEC, progress, Nil));

  // The variables added below are not themselves framed: copy the list first.
  std::vector<node_ptr> vars;
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_state_variables_iter(problem))) {
    vars.push_back(e);
  }
  for (node_ptr v : vars) {
    node_ptr e = find(nodes, EQUAL, car(v), find(nodes, NEXT, car(v)));
    if (HreltlNodeSymbType_is_boolean(nodes, cdr(v))) {
      // A boolean equality over next() has no LTL form of its own: a
      // fresh input carries it.
      node_ptr s = Compile_Util_symbol_from_expr(env, e, "", "");
      HrcNode_add_input_variable(problem, NodeMgr_cons(nodes, s, Node_find_boolean_type(nodes)));
      HrcNode_add_trans_expr(problem, find(nodes, IFF, s, e));
      e = s;
    }
    // With step false and v = 5, the next state must have v = 5 too; with step true the
    // implication leaves v free. For a boolean v, e is now the input s, tied to the equality by
    // the transition constraint above.
    node_ptr frame = find(nodes, OP_GLOBAL, find(nodes, IMPLIES, find(nodes, NOT, step), e));
    if (log) log_node(env, "Frame condition during continuous evolution:\n%N\n", frame);
    HrcNode_add_ltl_property_expr(problem, find(nodes, LTLSPEC, frame, Nil));
  }
  // Declared last so that the loop does not frame it: with step = next(step) required while step
  // is false, the first state without a step would rule out discrete steps from then on.
  HrcNode_add_state_variable(problem, NodeMgr_cons(nodes, step, Node_find_boolean_type(nodes)));
  return problem;
}

// One unsuitable next() anywhere makes the whole expression fail. With b boolean and x real,
// next(b) & x > 3 passes and next(x) > 3 does not. The symbol table is needed as soon as expr is
// more than a leaf.
bool hreltl_utils_can_rewrite_next_to_X(HrcNode_ptr problem, node_ptr expr) {
  if (expr == Nil || node_is_leaf(expr)) return true;
  SymbTable_ptr st = HrcNode_get_symbol_table(problem);
  TELD_ASSERT(st != nullptr);
  const int kind = node_get_type(expr);
  if (is_symbol_kind(kind)) {
    // A define can hide a next() behind its name, so its flattened body decides.
    if (SymbTable_is_symbol_define(st, expr)) {
      return hreltl_utils_can_rewrite_next_to_X(problem, SymbTable_get_define_flatten_body(st, expr));
    }
    return true;
  }
  // The operand's type settles the answer without looking inside it; an operand with no type
  // counts as unsuitable.
  if (kind == NEXT) {
    SymbType_ptr type = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), car(expr), Nil);
    return type != nullptr && SymbType_is_boolean(type);
  }
  return hreltl_utils_can_rewrite_next_to_X(problem, car(expr)) &&
         hreltl_utils_can_rewrite_next_to_X(problem, cdr(expr));
}

// Leaving constraints out only weakens the problem: the result keeps each run of the original and
// may allow more. If the result has no run, neither has the original, but a run of the result need
// not be one of the original.
HrcNode_ptr hreltl_get_smtltl_subset(HrcNode_ptr problem, bool drop_trans) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(problem);
  HrcNode_ptr out = HrcNode_create(env);
  HrcNode_set_symbol_table(out, HrcNode_get_symbol_table(problem));
  for (node_ptr p : Olist_range<node_ptr>(HrcNode_get_ltl_properties_iter(problem))) {
    // The test reads the formula in car, while the whole property node is carried over.
    if (hreltl_utils_can_rewrite_next_to_X(problem, car(p))) HrcNode_add_ltl_property_expr(out, p);
  }
  auto keep = [&](Oiter it, void (*add)(HrcNode_ptr, node_ptr)) {
    for (node_ptr e : Olist_range<node_ptr>(it)) {
      if (hreltl_utils_can_rewrite_next_to_X(problem, e)) add(out, e);
    }
  };
  if (!drop_trans) keep(HrcNode_get_trans_exprs_iter(problem), HrcNode_add_trans_expr);
  keep(HrcNode_get_init_exprs_iter(problem), HrcNode_add_init_expr);
  keep(HrcNode_get_invar_exprs_iter(problem), HrcNode_add_invar_expr);
  keep(HrcNode_get_justice_exprs_iter(problem), HrcNode_add_justice_expr);
  // The declaration entries belong to their node: the new one gets copies.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  auto copy = [&](Oiter it, void (*add)(HrcNode_ptr, node_ptr)) {
    for (node_ptr d : Olist_range<node_ptr>(it)) {
      add(out, NodeMgr_cons(nodes, car(d), cdr(d)));
    }
  };
  copy(HrcNode_get_state_variables_iter(problem), HrcNode_add_state_variable);
  copy(HrcNode_get_input_variables_iter(problem), HrcNode_add_input_variable);
  copy(HrcNode_get_frozen_variables_iter(problem), HrcNode_add_frozen_variable);
  copy(HrcNode_get_defines_iter(problem), HrcNode_add_define);
  // Destroyed only after the last list has been read. The caller's pointer is dead from here on
  // and the returned node takes its place.
  HrcNode_destroy(problem);
  return out;
}
