// Failure-variable predicates, variable collectors and the operations
// built on them.
#include "safety/core/sa/saFailureVars.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/bmc/sbmc/sbmcUtils.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/dd/AddArray.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/sa/utils/saExprUtils.h"
#include "safety/core/sa/vestrel/vestrel.h"

namespace {

// The name handed to a predicate: the printed variable, cut at 1023
// characters.
struct PrintedName {
  char text[1024] = {};
  // The size passed is 1023, so the last byte of the zeroed array stays zero and the text ends
  // within the array even when the printed variable fills it. The callers build this as a
  // temporary, so the text lasts only for the call it is passed to.
  PrintedName(MarvoEnv_ptr env, node_ptr var) { my_sprint_node(env, text, sizeof text - 1, var); }
};

string_ptr unique_name(MarvoEnv_ptr env, const char* name) {
  return UStringMgr_find_string(MarvoEnv_get_string_mgr(env), name);
}

// The state and frozen symbols, then the input symbols, of the default
// class of the encoding's table; the list is the caller's.
NodeList_ptr model_symbols(BddEnc_ptr enc) {
  SymbTable_ptr st = BaseEnc_get_symb_table(BASE_ENC(enc));
  const std::vector<std::string>* layers = SymbTable_get_class_layer_names(st, nullptr);
  NodeList_ptr all = NodeList_create();
  // The list exists before this test, so callers get one to walk and destroy even when there are
  // no layers.
  if (layers == nullptr) return all;
  NodeList_ptr sf = SymbTable_get_layers_sf_symbols(st, *layers);
  NodeList_ptr in = SymbTable_get_layers_i_symbols(st, *layers);
  NodeList_concat(all, sf);
  NodeList_concat(all, in);
  NodeList_destroy(sf);
  NodeList_destroy(in);
  return all;
}

// The failure variables of the model's symbols, in the list's order.
std::vector<node_ptr> failure_variables(BddEnc_ptr enc) {
  node_ptr vars = Nil;
  bdd_handle cube = nullptr;
  bdd_handle rest = nullptr;
  // Without cubes, cube and rest come back null, which leaves only the list to release.
  ComputeVariableListBdd(enc, is_failure_var, &vars, &cube, &rest, false);
  std::vector<node_ptr> out;
  for (node_ptr l = vars; l != Nil; l = cdr(l)) out.push_back(car(l));
  // The list cells were made for this call by NodeMgr_cons and can go once the symbols are copied
  // out; the symbol nodes themselves stay in use.
  free_list(MarvoEnv_get_node_mgr(ENV_OBJ_GET_ENV(enc)), vars);
  return out;
}

}  // namespace

bool is_failure_var(MarvoEnv_ptr env, const char* name) {
  // Without a task the name is not looked up at all, and the answer is false.
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  return task != nullptr && VESTREL_get_nominal_value_from_history(task, unique_name(env, name)) != nullptr;
}

bool is_fault_var(MarvoEnv_ptr env, const char* name) {
  VestrelTask_ptr task = VESTREL_get_task_info(env);
  return task != nullptr && VESTREL_get_fm_struct_from_fm(task, unique_name(env, name)) != nullptr;
}

// The marker may stand anywhere in the name: "x_def_failure_1" is accepted as well as
// "x_def_failure". In a name longer than 1023 characters, a marker beyond the cut is not seen.
bool is_future_failure_var(MarvoEnv_ptr, const char* name) { return std::strstr(name, "_def_failure") != nullptr; }

bool is_define_future_failure_var(MarvoEnv_ptr, const char* name) {
  return std::strstr(name, "_def_future") != nullptr;
}

// An explicit stack replaces recursion, so deep expressions do not exhaust the call stack. No
// visited set is kept: a subexpression shared by two parents is walked twice, and its identifiers
// are appended twice.
Olist_ptr sa_collect_variables(MarvoEnv_ptr env, node_ptr expr, SaNamePredicate pred, Olist_ptr list, bool with_atoms) {
  if (list == nullptr) list = Olist_create();
  // Left operands first: the right one waits on the stack under the left.
  std::vector<node_ptr> work;
  if (expr != Nil) work.push_back(expr);
  while (!work.empty()) {
    node_ptr e = work.back();
    work.pop_back();
    const int kind = node_get_type(e);
    if (kind == DOT || (with_atoms && kind == ATOM)) {
      // A qualified identifier is offered whole; its parts are not.
      if (pred == nullptr || pred(env, PrintedName(env, e).text)) Olist_append(list, e);
      continue;
    }
    // An atom's child is its name, no node.
    if (kind == ATOM || node_is_leaf(e)) continue;
    // Nil operands, such as the missing right side of a unary operator, must stay off the stack
    // because each popped node has its type read. For a.x & b.y the right side is pushed first, so
    // a.x is popped and appended before b.y.
    if (cdr(e) != Nil) work.push_back(cdr(e));
    if (car(e) != Nil) work.push_back(car(e));
  }
  // Callers that passed null must take the list from here, even when nothing was accepted.
  return list;
}

Olist_ptr ComputeVariableListExpr(MarvoEnv_ptr env, node_ptr expr, SaNamePredicate pred, Olist_ptr list) {
  return sa_collect_variables(env, expr, pred, list, false);
}

Olist_ptr ComputeVariableListEnv(MarvoEnv_ptr env, SaNamePredicate pred, Olist_ptr list) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  NodeList_ptr symbols = model_symbols(MarvoEnv_get_bdd_enc(env));
  node_ptr chain = Nil;
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    // Each symbol goes in front of the chain, and the walk takes car before cdr, which gives the
    // reversed order: symbols s1, s2, i1 are offered as i1, s2, s1.
    chain = NodeMgr_find_node(nodes, CONS, static_cast<node_ptr>(NodeList_get_elem_at(symbols, it)), chain);
  }
  NodeList_destroy(symbols);
  return ComputeVariableListExpr(env, chain, pred, list);
}

int ComputeVariableListBdd(BddEnc_ptr enc, SaNamePredicate pred, node_ptr* vars, bdd_handle* cube, bdd_handle* rest,
                           bool with_cubes) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  *vars = Nil;
  int count = 0;
  NodeList_ptr symbols = model_symbols(enc);
  ListIter it;
  NODE_LIST_FOREACH(symbols, it) {
    node_ptr symbol = static_cast<node_ptr>(NodeList_get_elem_at(symbols, it));
    // Unlike in sa_collect_variables, a null pred is not accepted here.
    if (!pred(env, PrintedName(env, symbol).text)) continue;
    *vars = NodeMgr_cons(nodes, symbol, *vars);
    ++count;
  }
  NodeList_destroy(symbols);
  *cube = nullptr;
  *rest = nullptr;
  if (!with_cubes) return count;
  // True is the empty cube. When no symbol is accepted, *cube stays true and *rest covers all the
  // model bits.
  add_handle support = add_true(dd);
  for (node_ptr l = *vars; l != Nil; l = cdr(l)) {
    add_handle value = BddEnc_expr_to_add(enc, car(l), Nil);
    // A variable with several values is encoded over several bits; the support of its ADD is the
    // cube of exactly those bits.
    add_handle bits = add_support(dd, value);
    add_and_accumulate(dd, &support, bits);
    add_free(dd, bits);
    add_free(dd, value);
  }
  *cube = add_to_bdd(dd, support);
  add_free(dd, support);
  BddHeld state_frozen(dd, BddEnc_get_state_frozen_vars_cube(enc));
  BddHeld inputs(dd, BddEnc_get_input_vars_cube(enc));
  // The conjunction of two positive cubes is the cube of both sets of bits. With model bits a, b,
  // c and *cube holding b, *rest becomes the cube of a and c.
  BddHeld model(dd, bdd_and(dd, state_frozen.get(), inputs.get()));
  *rest = bdd_cube_diff(dd, model.get(), *cube);
  return count;
}

bdd_handle get_bdd_not_failed_from_cube(BddEnc_ptr enc, bdd_handle cube) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr false_value = ExprMgr_false(MarvoEnv_get_expr_mgr(env));
  bdd_handle result = bdd_true(dd);
  // Following the then-branch visits each variable once, provided the cube is a conjunction of
  // positive literals; a negated one would lead to false and never to the true that ends the loop.
  // The walk takes no references, so the cube remains the caller's. A cube of f and g gives !f &
  // !g, and the true cube gives true.
  for (bdd_handle c = cube; !bdd_is_true(dd, c); c = bdd_then(dd, c)) {
    node_ptr bit = BddEnc_get_var_name_from_index(enc, bdd_index(dd, c));
    bdd_handle off = BddEnc_expr_to_bdd(enc, NodeMgr_find_node(nodes, EQUAL, bit, false_value), Nil);
    bdd_and_accumulate(dd, &result, off);
    bdd_free(dd, off);
  }
  return result;
}

Slist_ptr get_preferred_variables_at_time(BeEnc_ptr be_enc, BddEnc_ptr bdd_enc, Be_Cnf_ptr, int k, bool sbmc) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(bdd_enc);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  Be_Manager_ptr be_mgr = BeEnc_get_be_manager(be_enc);
  // This number is only for the messages; the variable is timed with k as given.
  const int step = sbmc ? sbmc_model_k(k) : k;
  Slist_ptr preferred = Slist_create();
  for (node_ptr v : failure_variables(bdd_enc)) {
    const std::string name = sa_printed(env, v);
    const int literal = Be_BeIndex2CnfLiteral(be_mgr, BeEnc_var_to_index(be_enc, BeEnc_name_to_timed(be_enc, v, k)));
    if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Adding preferred variable %s at k=%d\n", name.c_str(), step);
    if (literal > 0) {
      // The literal itself is stored in the pointer, so elements must be cast back to an integer
      // and never dereferenced or freed.
      Slist_push(preferred, reinterpret_cast<void*>(static_cast<std::intptr_t>(literal)));
    } else if (opt_verbose_level_gt(opts, 1)) {
      StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "  Variable %s not present at k=%d: skipped\n", name.c_str(),
                            step);
    }
  }
  return preferred;
}

Slist_ptr zolt_get_preferred_variables_at_time(BddEnc_ptr bdd_enc, ZoltEnc_ptr zolt_enc, int k) {
  Slist_ptr preferred = Slist_create();
  const int max_time = ZoltEnc_get_max_time(zolt_enc);
  // Terms are requested only for steps the encoder has: with a maximum time of 3, k = 4 gives the
  // empty list.
  if (max_time < 0 || max_time < k) return preferred;
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(bdd_enc);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  for (node_ptr v : failure_variables(bdd_enc)) {
    // List elements are pointers, so each term needs a heap cell that outlives this function.
    zolt_term* cell = static_cast<zolt_term*>(MMalloc(sizeof(zolt_term)));
    *cell = ZoltEnc_term_from_timed_var(zolt_enc, v, k);
    if (opt_verbose_level_gt(opts, 1)) {
      Logger_log(MarvoEnv_get_logger(env), "Adding preferred variable %s at k=%d\n", sa_printed(env, v).c_str(), k);
    }
    Slist_push(preferred, cell);
  }
  return preferred;
}

node_ptr fault_config_map_history(MarvoEnv_ptr env, node_ptr config) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  switch (node_get_type(config)) {
    case AND:
      return ExprMgr_and(exprs, fault_config_map_history(env, car(config)), fault_config_map_history(env, cdr(config)));
    case EQUAL: {
      VestrelTask_ptr task = VESTREL_get_task_info(env);
      string_ptr history = unique_name(env, PrintedName(env, car(config)).text);
      string_ptr mode = task != nullptr ? VESTREL_get_name_from_history(task, history) : nullptr;
      // The value is the one the task records for the history variable; the right side of the
      // configuration's own literal is not read. A missing mode skips this lookup and ends in the
      // same error as a missing value.
      const char* value = mode != nullptr ? VESTREL_get_value_from_history(task, history) : nullptr;
      if (value == nullptr) {
        error_unreachable_code_msg("no fault mode has a value for the history variable %s",
                                   UStringMgr_get_string_text(history));
      }
      // The variable gets the shape of a qualified identifier with no context, and the whole mode
      // name becomes a single atom.
      node_ptr var =
          NodeMgr_find_node(nodes, DOT, Nil, NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(mode), Nil));
      return ExprMgr_equal(exprs, var, sym_intern(env, value), nullptr);
    }
    case TRUE:
      return config;
    default:
      // Only AND, EQUAL and TRUE may occur; a disjunction or negation in the configuration is a
      // fatal error.
      error_unreachable_code();
  }
}
