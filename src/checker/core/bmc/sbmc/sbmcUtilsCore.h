// The services of incremental SBMC written once for the SAT check and the
// SMT one, over the list type each keeps variable names in (lsList here,
// NodeList_ptr in the SMT check): the list operations, the unique ids and
// loop-variable names under each check's own environment keys, fresh
// translation variables, the state-variable record, the check's layers in
// the encodings, and the printers.
#ifndef TELD_CHECKER_CORE_BMC_SBMC_SBMCUTILSCORE_H
#define TELD_CHECKER_CORE_BMC_SBMC_SBMCUTILSCORE_H

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "checker/core/bmc/bmcCheck.h"
#include "checker/core/bmc/sbmc/sbmcStructs.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/NodeList.h"
#include "checker/core/utils/array.h"
#include "checker/core/utils/list.h"
#include "checker/core/wff/wff.h"
#include "kit/Assert.h"

// ---- Lists of names ---------------------------------------------------------------------

template <class List>
struct SbmcList;

template <>
struct SbmcList<lsList> {
  static lsList create() { return lsCreate(); }
  static void destroy(lsList l) { lsDestroy(l, nullptr); }
  static int length(lsList l) { return lsLength(l); }
  static void prepend(lsList l, node_ptr n) { lsNewBegin(l, n, nullptr); }
  static void append(lsList l, node_ptr n) { lsNewEnd(l, n, nullptr); }
  template <class F>
  static void for_each(lsList l, F f) {
    lsGen gen;
    lsGeneric data;
    lsForEachItem(l, gen, data) f(static_cast<node_ptr>(data));
  }
  static bool contains(lsList l, node_ptr n) {
    bool found = false;
    for_each(l, [&](node_ptr x) { found = found || x == n; });
    return found;
  }
};

template <>
struct SbmcList<NodeList_ptr> {
  static NodeList_ptr create() { return NodeList_create(); }
  static void destroy(NodeList_ptr l) { NodeList_destroy(l); }
  static int length(NodeList_ptr l) { return NodeList_get_length(l); }
  static void prepend(NodeList_ptr l, node_ptr n) { NodeList_prepend(l, n); }
  static void append(NodeList_ptr l, node_ptr n) { NodeList_append(l, n); }
  template <class F>
  static void for_each(NodeList_ptr l, F f) {
    ListIter it;
    NODE_LIST_FOREACH(l, it) f(static_cast<node_ptr>(NodeList_get_elem_at(l, it)));
  }
  static bool contains(NodeList_ptr l, node_ptr n) { return NodeList_belongs_to(l, n); }
};

// An empty list in place of list: list itself when it is empty, else a
// new one (list is freed).
template <class List>
List sbmc_list_emptied(List list) {
  if (list != nullptr && SbmcList<List>::length(list) == 0) return list;
  if (list != nullptr) SbmcList<List>::destroy(list);
  return SbmcList<List>::create();
}

// Appends the items of from that to lacks, each once.
template <class List>
void sbmc_list_append_unique(List to, List from) {
  SbmcList<List>::for_each(from, [&](node_ptr v) {
    if (!SbmcList<List>::contains(to, v)) SbmcList<List>::append(to, v);
  });
}

// ---- Per-environment state -----------------------------------------------------------------

// The environment keys under which one kind of check keeps its state, so
// that the SAT and the SMT checks of one environment count apart: the
// unique id (stored as id + 2, never null), the loop variable's name, and
// the flags "a name is held" and "the loop variable's layer is in".
struct SbmcEnvKeys {
  const char* unique_id;
  const char* loop_var;
  const char* has_loop_var;
  const char* loop_var_added;
};

// The current id, -1 before the first.
inline int sbmc_core_get_unique_id(MarvoEnv_ptr env, const SbmcEnvKeys& keys) {
  if (!MarvoEnv_has_value(env, keys.unique_id)) return -1;
  return static_cast<int>(reinterpret_cast<std::intptr_t>(MarvoEnv_get_value(env, keys.unique_id)) - 2);
}

inline void sbmc_core_increment_unique_id(MarvoEnv_ptr env, const SbmcEnvKeys& keys) {
  const std::intptr_t next = sbmc_core_get_unique_id(env, keys) + 1;
  MarvoEnv_set_or_replace_value(env, keys.unique_id, reinterpret_cast<void*>(next + 2));
}

inline void sbmc_core_reset_unique_id(MarvoEnv_ptr env, const SbmcEnvKeys& keys) {
  if (MarvoEnv_has_value(env, keys.unique_id)) MarvoEnv_remove_value(env, keys.unique_id);
}

// Null clears.
inline void sbmc_core_loop_var_name_set(MarvoEnv_ptr env, const SbmcEnvKeys& keys, node_ptr name) {
  if (name == Nil) {
    if (MarvoEnv_has_value(env, keys.loop_var)) MarvoEnv_remove_value(env, keys.loop_var);
    MarvoEnv_set_flag(env, keys.has_loop_var, false);
    return;
  }
  MarvoEnv_set_or_replace_value(env, keys.loop_var, name);
  MarvoEnv_set_flag(env, keys.has_loop_var, true);
}

// Null when no name is held.
inline node_ptr sbmc_core_loop_var_name_get(MarvoEnv_ptr env, const SbmcEnvKeys& keys) {
  if (!MarvoEnv_get_flag(env, keys.has_loop_var)) return Nil;
  return static_cast<node_ptr>(MarvoEnv_get_value(env, keys.loop_var));
}

// ---- Fresh variables ------------------------------------------------------------------------

// Declares the boolean state variable "<id>_<base>" (the check's current
// id) in layer; a name the layer cannot declare is the redefinition
// report. The name is as long as it needs to be: a cut one could meet
// another check's variable.
inline node_ptr sbmc_core_new_state_variable(MarvoEnv_ptr env, const SbmcEnvKeys& keys, SymbLayer_ptr layer,
                                             const char* base) {
  const std::string text =
      std::to_string(sbmc_core_get_unique_id(env, keys)).append("_").append(base != nullptr ? base : "");
  node_ptr name = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil, sym_intern(env, text.c_str()));
  if (!SymbLayer_can_declare_var(layer, name)) ErrorMgr_error_redefining(MarvoEnv_get_error_mgr(env), name);
  SymbLayer_declare_state_var(layer, name, SymbType_create(env, TAG_BOOLEAN, Nil));
  return name;
}

// The translation variable "#LTL_t<*counter>"; the counter advances.
inline node_ptr sbmc_core_fresh_state_var(MarvoEnv_ptr env, const SbmcEnvKeys& keys, SymbLayer_ptr layer,
                                          unsigned* counter) {
  const std::string base = std::string("#LTL_t").append(std::to_string(*counter));
  ++*counter;
  return sbmc_core_new_state_variable(env, keys, layer, base.c_str());
}

// A new array of n translation variables in creation order.
inline array_t* sbmc_core_n_fresh_state_vars(MarvoEnv_ptr env, const SbmcEnvKeys& keys, SymbLayer_ptr layer, int n,
                                             unsigned* counter) {
  array_t* vars = array_alloc(node_ptr, n > 0 ? n : 1);
  for (int i = 0; i < n; ++i) array_insert(node_ptr, vars, i, sbmc_core_fresh_state_var(env, keys, layer, counter));
  return vars;
}

// Past depth + 1 translation variables become the record's; variable 0
// goes to the front of pd0, the deeper ones each to the front of pdx.
template <class List>
void sbmc_core_allocate_trans_vars(MarvoEnv_ptr env, const SbmcEnvKeys& keys, SbmcNodeInfo info, SymbLayer_ptr layer,
                                   List pd0, List pdx, unsigned* counter) {
  const int depth = static_cast<int>(sbmc_node_info_get_past_depth(info));
  array_t* vars = sbmc_core_n_fresh_state_vars(env, keys, layer, depth + 1, counter);
  sbmc_node_info_set_past_trans_vars(info, vars);
  SbmcList<List>::prepend(pd0, array_fetch(node_ptr, vars, 0));
  for (int d = 1; d <= depth; ++d) SbmcList<List>::prepend(pdx, array_fetch(node_ptr, vars, d));
}

// ---- The state-variable record ---------------------------------------------------------------

// The variables of one check. The record owns its seven lists, not the
// names in them.
template <class List>
struct SbmcStateVarsOf {
  MarvoEnv_ptr env = nullptr;  // the environment the check runs in
  // The model's state variables the simple paths compare, in the order
  // found.
  List trans_state_vars = SbmcList<List>::create();
  // The translation variables of depth 0, of the deeper depths and of the
  // auxiliary <<F f>> and <<G f>>, newest first.
  List translation_vars_pd0 = SbmcList<List>::create();
  List translation_vars_pdx = SbmcList<List>::create();
  List translation_vars_aux = SbmcList<List>::create();
  node_ptr l_var = Nil;           // the loop selector: true at the state the loop goes back to
  node_ptr LoopExists_var = Nil;  // some state selects the loop
  node_ptr LastState_var = Nil;   // true at the last state of the path only
  // The state and input variables of the formula, and the system
  // variables of the simple-path constraints (the three lists before,
  // each name once).
  List formula_state_vars = SbmcList<List>::create();
  List formula_input_vars = SbmcList<List>::create();
  List simple_path_system_vars = SbmcList<List>::create();

  explicit SbmcStateVarsOf(MarvoEnv_ptr e) : env(e) {}
  SbmcStateVarsOf(const SbmcStateVarsOf&) = delete;
  SbmcStateVarsOf& operator=(const SbmcStateVarsOf&) = delete;
  ~SbmcStateVarsOf() {
    for (List l : {trans_state_vars, translation_vars_pd0, translation_vars_pdx, translation_vars_aux,
                   formula_state_vars, formula_input_vars, simple_path_system_vars}) {
      if (l != nullptr) SbmcList<List>::destroy(l);
    }
  }
};

// Fills the formula's state and input variables and the simple-path
// system variables: the trans_state_vars, then the formula's state
// variables, then its input variables, each once. for_each_var(f) hands f
// every variable of the formula; a variable that is neither state, input
// nor frozen is an internal error against file.
template <class List, class ForEachVar>
void sbmc_core_find_relevant_vars(SbmcStateVarsOf<List>& vars, SymbTable_ptr st, ForEachVar for_each_var,
                                  const char* file) {
  List state_vars = sbmc_list_emptied(vars.formula_state_vars);
  List input_vars = sbmc_list_emptied(vars.formula_input_vars);
  List path_vars = sbmc_list_emptied(vars.simple_path_system_vars);
  vars.formula_state_vars = state_vars;
  vars.formula_input_vars = input_vars;
  vars.simple_path_system_vars = path_vars;
  bool unknown = false;
  for_each_var([&](node_ptr v) {
    if (SymbTable_is_symbol_state_var(st, v)) {
      SbmcList<List>::append(state_vars, v);
    } else if (SymbTable_is_symbol_input_var(st, v)) {
      SbmcList<List>::append(input_vars, v);
    } else if (!SymbTable_is_symbol_frozen_var(st, v)) {
      unknown = true;
    }
  });
  if (unknown) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(vars.env),
                            "%s:%d: Unknown variable type (nor state nor input nor frozen)", file, __LINE__);
  }
  sbmc_list_append_unique(path_vars, vars.trans_state_vars);
  sbmc_list_append_unique(path_vars, state_vars);
  sbmc_list_append_unique(path_vars, input_vars);
}

// ---- The formula ---------------------------------------------------------------------------

// f AND G F j for each propositional justice constraint j of fsm, in
// order.
inline node_ptr sbmc_core_with_justice(MarvoEnv_ptr env, SexpFsm_ptr fsm, node_ptr f) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr justice = Bmc_CheckFairnessListForPropositionalFormulae(env, SexpFsm_get_justice(fsm));
  for (node_ptr j = justice; j != Nil; j = cdr(j)) {
    f = Wff_make_and(nodes, f, Wff_make_globally(nodes, Wff_make_eventually(nodes, car(j))));
  }
  free_list(nodes, justice);
  return f;
}

// ---- Printers --------------------------------------------------------------------------------

inline void sbmc_core_print_node(MarvoEnv_ptr env, std::FILE* out, const char* prefix, node_ptr n, const char* suffix) {
  if (prefix != nullptr) std::fputs(prefix, out);
  print_node(MarvoEnv_get_wff_printer(env), out, n);
  if (suffix != nullptr) std::fputs(suffix, out);
}

// The nodes separated by ",".
template <class List>
void sbmc_core_print_node_list(MarvoEnv_ptr env, std::FILE* out, List nodes) {
  bool first = true;
  SbmcList<List>::for_each(nodes, [&](node_ptr n) {
    if (!first) std::fputs(",", out);
    print_node(MarvoEnv_get_wff_printer(env), out, n);
    first = false;
  });
}

// The ten lines of the record.
template <class List>
void sbmc_core_state_vars_print(const SbmcStateVarsOf<List>& vars, std::FILE* out) {
  MarvoEnv_ptr env = vars.env;
  auto list = [&](const char* head, List l) {
    std::fputs(head, out);
    sbmc_core_print_node_list(env, out, l);
    std::fputs("\n", out);
  };
  auto var = [&](const char* head, node_ptr v) { sbmc_core_print_node(env, out, head, v, "\n"); };
  std::fprintf(out,
               "The %d state variables in transition relation are: ", SbmcList<List>::length(vars.trans_state_vars));
  list("", vars.trans_state_vars);
  var("The l variable is: ", vars.l_var);
  var("The LoopExists variable is: ", vars.LoopExists_var);
  var("The LastState variable is: ", vars.LastState_var);
  list("Translation state variables at depth 0 are: ", vars.translation_vars_pd0);
  list("Translation state variables at depth d>0 are: ", vars.translation_vars_pdx);
  list("Translation state variables for aux translation are: ", vars.translation_vars_aux);
  list("State variables in formula are: ", vars.formula_state_vars);
  list("Input variables in formula are: ", vars.formula_input_vars);
  std::fprintf(out, "The %d system variables in the simple path constraint are: ",
               SbmcList<List>::length(vars.simple_path_system_vars));
  list("", vars.simple_path_system_vars);
}

// ---- Layers ----------------------------------------------------------------------------------

// Commits the layer name to each encoding in order.
inline void sbmc_core_commit_layer(const char* name, std::initializer_list<BaseEnc_ptr> encodings) {
  for (BaseEnc_ptr enc : encodings) BaseEnc_commit_layer(enc, name);
}

// Takes the layer name out of each encoding that has it (null ones
// skipped), out of klass when given and out of the symbol table; what was
// never made is skipped, so it undoes a set-up cut short too.
inline void sbmc_core_remove_layer(SymbTable_ptr st, const char* name, const char* klass,
                                   std::initializer_list<BaseEnc_ptr> encodings) {
  for (BaseEnc_ptr enc : encodings) {
    if (enc != nullptr && BaseEnc_layer_occurs(enc, name)) BaseEnc_remove_layer(enc, name);
  }
  if (klass != nullptr && SymbTable_layer_class_exists(st, klass) && SymbTable_is_layer_in_class(st, name, klass)) {
    SymbTable_layer_remove_from_class(st, name, klass);
  }
  SymbLayer_ptr layer = SymbTable_get_layer(st, name);
  if (layer != nullptr) SymbTable_remove_layer(st, layer);
}

// A fresh loop variable "<id>_<base>" (the id advanced first) in a layer
// name of its own at the bottom of st, in klass when given and committed
// to the encodings in order; a loop variable added before goes first
// (remove takes it away).
template <class Remove>
void sbmc_core_add_loop_variable(MarvoEnv_ptr env, const SbmcEnvKeys& keys, SymbTable_ptr st, const char* name,
                                 const char* klass, const char* base, std::initializer_list<BaseEnc_ptr> encodings,
                                 Remove remove) {
  if (MarvoEnv_get_flag(env, keys.loop_var_added)) remove();
  // Two layers of one name cannot be in the table at once.
  TELD_ASSERT(!MarvoEnv_get_flag(env, keys.loop_var_added) && SymbTable_get_layer(st, name) == nullptr);
  SymbLayer_ptr layer = SymbTable_create_layer(st, name, SYMB_LAYER_POS_BOTTOM);
  // From here on the layer is in the table: a report on the way still
  // leaves the removal something to take away.
  MarvoEnv_set_flag(env, keys.loop_var_added, true);
  sbmc_core_increment_unique_id(env, keys);
  sbmc_core_loop_var_name_set(env, keys, sbmc_core_new_state_variable(env, keys, layer, base));
  if (klass != nullptr) SymbTable_layer_add_to_class(st, name, klass);
  sbmc_core_commit_layer(name, encodings);
}

// Undoes sbmc_core_add_loop_variable; nothing when no loop variable is
// added.
inline void sbmc_core_remove_loop_variable(MarvoEnv_ptr env, const SbmcEnvKeys& keys, SymbTable_ptr st,
                                           const char* name, std::initializer_list<BaseEnc_ptr> encodings) {
  if (!MarvoEnv_get_flag(env, keys.loop_var_added)) return;
  sbmc_core_remove_layer(st, name, nullptr, encodings);
  sbmc_core_loop_var_name_set(env, keys, Nil);
  MarvoEnv_set_flag(env, keys.loop_var_added, false);
}

// The layer name of one check's own variables at the bottom of st, in
// klass: "#LTL_l", "#LTL_LoopExists", "#LTL_ass_SimplePath" (handed back
// through simple_path_var) and "#LTL_LastState", then the LTL information
// of the formula that ltl_info(layer) builds, stored through *map as soon
// as it exists (the caller's clean-up frees it if a commit fails), and the
// layer committed to the encodings in order. The layer joins klass as it
// is made with join_first, else once its variables are in (each check's
// log keeps its order).
template <class List, class LtlInfo>
void sbmc_core_setup_check_layer(SbmcStateVarsOf<List>& vars, const SbmcEnvKeys& keys, SymbTable_ptr st,
                                 const char* name, const char* klass, bool join_first, LtlInfo ltl_info,
                                 node_ptr* simple_path_var, SbmcNodeInfoMap* map,
                                 std::initializer_list<BaseEnc_ptr> encodings) {
  // A map held here would be lost with its records: a front shuts the
  // previous layer down first.
  TELD_ASSERT(*map == nullptr);
  MarvoEnv_ptr env = vars.env;
  SymbLayer_ptr layer = SymbTable_create_layer(st, name, SYMB_LAYER_POS_BOTTOM);
  if (join_first) SymbTable_layer_add_to_class(st, name, klass);
  vars.l_var = sbmc_core_new_state_variable(env, keys, layer, "#LTL_l");
  vars.LoopExists_var = sbmc_core_new_state_variable(env, keys, layer, "#LTL_LoopExists");
  node_ptr sp = sbmc_core_new_state_variable(env, keys, layer, "#LTL_ass_SimplePath");
  if (simple_path_var != nullptr) *simple_path_var = sp;
  vars.LastState_var = sbmc_core_new_state_variable(env, keys, layer, "#LTL_LastState");
  *map = ltl_info(layer);
  if (!join_first) SymbTable_layer_add_to_class(st, name, klass);
  sbmc_core_commit_layer(name, encodings);
}

#endif
