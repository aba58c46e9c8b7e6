// Declaring the symbols of one instance of the module-instance tree in a
// symbol-table layer, and the record of what an instance's formulas use.
#include "checker/core/hrc/hrcSymbTableUtils.h"

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/hrc/hrcPrefixUtils.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"

namespace {

node_ptr hst_normalise(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// The full name the table gives to name when read from context. The checks and the declarations
// below use this same name, so what is tested is what is declared.
node_ptr hst_resolved(SymbTable_ptr st, node_ptr name, node_ptr context) {
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
}

// Reported at the line of the declaration entry that clashes, where known.
[[noreturn]] void hst_redeclared(SymbTable_ptr st, node_ptr name, node_ptr entry) {
  // The error manager takes its position from the parser's line counter, so the counter is moved
  // first. A line of 0 means the entry has none, and the counter stays as it was.
  if (node_get_lineno(entry) != 0) marvo_yylineno = node_get_lineno(entry);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
  // A clash with a formal parameter is worded as shadowing; other clashes fall to the redefinition
  // error.
  if (SymbTable_is_symbol_parameter(st, name)) ErrorMgr_error_shadowing(errmgr, name);
  ErrorMgr_error_redefining(errmgr, name);
}

}  // namespace

void hrc_symb_table_utils_declare_variables(SymbTable_ptr st, SymbLayer_ptr layer, Oiter iter, node_ptr context,
                                            int kind, bool allow_update) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  for (node_ptr entry : Olist_range<node_ptr>(iter)) {
    node_ptr name = hst_normalise(env, car(entry));
    node_ptr type = cdr(entry);
    if (type != Nil && node_get_type(type) == PROCESS) {
      // A user's model can hold processes: a report, not a stop.
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "Processes are not yet supported by the HRC hierarchy");
    }
    node_ptr full = hst_resolved(st, name, context);
    if (allow_update) {
      // In update mode a name already held as a variable or as a variable array is passed over, so
      // an instance can be populated again without a clash.
      if (SymbTable_is_symbol_var(st, full) || SymbTable_is_symbol_variable_array(st, full)) continue;
      // Unless single-value variables are kept as variables, a DEFINE of this name also counts as
      // the variable being there already. With the option on, such a name goes on to the check
      // below.
      if (!opt_keep_single_value_vars(opts) && SymbTable_is_symbol_define(st, full)) continue;
    }
    // Refused before the type is made, which the declaration would own.
    if (!SymbLayer_can_declare_var(layer, full)) hst_redeclared(st, full, entry);
    Compile_DeclareVariable(st, layer, full, Compile_InstantiateType(st, layer, full, type, context), context, kind);
  }
}

// Declares name itself before its elements and recurses into nested arrays. For m with body [[p,
// q], [r]] it declares the arrays m, m[0] and m[1] and the plain DEFINEs m[0][0] = p, m[0][1] = q
// and m[1][0] = r. The name must be the full one, as it is not resolved here.
void hrc_symb_table_utils_instantiate_array_define(SymbTable_ptr st, SymbLayer_ptr layer, node_ptr name,
                                                   node_ptr context, node_ptr body) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  if (!SymbLayer_can_declare_define(layer, name)) ErrorMgr_error_redefining(MarvoEnv_get_error_mgr(env), name);
  // The recursion ends here: a body that is not an array, an absent one included, becomes an
  // ordinary DEFINE.
  if (body == Nil || node_get_type(body) != ARRAY_DEF) {
    SymbLayer_declare_define(layer, name, context, body);
    return;
  }
  SymbLayer_declare_array_define(layer, name, context, body);
  int i = 0;
  // The elements hang in a list from the body's car, and their position in it is their index,
  // counted from 0.
  for (node_ptr l = car(body); l != Nil; l = cdr(l), ++i) {
    node_ptr element = NodeMgr_find_node(nodes, ARRAY, name, NodeMgr_find_node(nodes, NUMBER, NODE_FROM_INT(i), Nil));
    hrc_symb_table_utils_instantiate_array_define(st, layer, element, context, car(l));
  }
}

// Parameters go in before everything else. hst_redeclared asks the table whether a clashing name
// is a parameter, so a variable or DEFINE named like a formal is reported as shadowing only
// because the formal is already there.
void hrc_symb_table_utils_populate_symb_table(SymbTable_ptr st, SymbLayer_ptr layer, HrcNode_ptr node, node_ptr context,
                                              bool allow_update) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);

  // Parameters: an actual belongs to the enclosing instance.
  Oiter formal = HrcNode_get_formal_parameters_iter(node);
  // Formals and actuals are paired by position, and the loop ends with the shorter list; an
  // instance without actuals declares no parameter.
  for (Oiter actual = HrcNode_get_actual_parameters_iter(node); !Oiter_is_end(actual) && !Oiter_is_end(formal);
       actual = Oiter_next(actual), formal = Oiter_next(formal)) {
    node_ptr formal_name = car(static_cast<node_ptr>(Oiter_element(formal)));
    node_ptr actual_expr = car(static_cast<node_ptr>(Oiter_element(actual)));
    node_ptr full = hrc_prefix_utils_concat_context(env, context, formal_name);
    if (allow_update && SymbTable_is_symbol_parameter(st, hst_resolved(st, formal_name, context))) continue;
    // The parameter lives in the instance, but its actual is read one level up: for instance top.m
    // with formal p and actual x, top.m.p is declared with x in context top.
    SymbLayer_declare_parameter(layer, full, hrc_prefix_utils_pop_context(env, context), actual_expr);
  }

  hrc_symb_table_utils_declare_variables(st, layer, HrcNode_get_state_variables_iter(node), context, 0, allow_update);
  hrc_symb_table_utils_declare_variables(st, layer, HrcNode_get_frozen_variables_iter(node), context, 1, allow_update);
  hrc_symb_table_utils_declare_variables(st, layer, HrcNode_get_input_variables_iter(node), context, 2, allow_update);

  for (node_ptr entry : Olist_range<node_ptr>(HrcNode_get_frozen_functions_iter(node))) {
    node_ptr full = hst_resolved(st, car(entry), context);
    if (allow_update && SymbTable_is_symbol_function(st, full)) continue;
    if (!SymbLayer_can_declare_function(layer, full)) hst_redeclared(st, full, entry);
    SymbLayer_declare_function(layer, full, context, Compile_InstantiateType(st, layer, full, cdr(entry), context));
  }

  for (node_ptr entry : Olist_range<node_ptr>(HrcNode_get_defines_iter(node))) {
    node_ptr full = hst_resolved(st, car(entry), context);
    if (allow_update && SymbTable_is_symbol_define(st, full)) continue;
    if (!SymbLayer_can_declare_define(layer, full)) hst_redeclared(st, full, entry);
    // The body is stored as written, together with context, so that its names are read from this
    // instance's path.
    SymbLayer_declare_define(layer, full, context, cdr(entry));
  }

  for (node_ptr entry : Olist_range<node_ptr>(HrcNode_get_array_defines_iter(node))) {
    node_ptr full = hst_resolved(st, car(entry), context);
    // The test looks at the whole array only; when it is known, its elements are skipped along
    // with it.
    if (allow_update && SymbTable_is_symbol_array_define(st, full)) continue;
    hrc_symb_table_utils_instantiate_array_define(st, layer, full, context, cdr(entry));
  }

  // The same constant may come from many instances.
  for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_constants_iter(node))) {
    // Constants are declared without the instance's path, so a repeated one is passed over
    // whatever allow_update says.
    node_ptr constant = hst_normalise(env, e);
    if (SymbLayer_can_declare_constant(layer, constant)) SymbLayer_declare_constant(layer, constant);
  }
}

// ---- What an instance's formulas use ------------------------------------------

struct HrcVarDependencies_TAG {
  // Borrowed: destroying the record leaves the node manager alone.
  NodeMgr_ptr nodes;
  // The record holds its own reference to each of the four sets and releases them when it is
  // destroyed.
  Set_t variables;
  Set_t defines;
  Set_t formals;
  Set_t actuals;
};

HrcVarDependencies_ptr HrcVarDependencies_create(NodeMgr_ptr nodes) {
  return new HrcVarDependencies_TAG{nodes, Set_MakeEmpty(), Set_MakeEmpty(), Set_MakeEmpty(), Set_MakeEmpty()};
}

void HrcVarDependencies_destroy(HrcVarDependencies_ptr self) {
  Set_ReleaseSet(self->variables);
  Set_ReleaseSet(self->defines);
  Set_ReleaseSet(self->formals);
  Set_ReleaseSet(self->actuals);
  delete self;
}

NodeMgr_ptr HrcVarDependencies_get_node_manager(HrcVarDependencies_ptr self) { return self->nodes; }
void HrcVarDependencies_add_variable(HrcVarDependencies_ptr self, node_ptr variable) {
  // Set_AddMember returns the set to use from then on, so the field must take the result; the
  // other add functions do the same.
  self->variables = Set_AddMember(self->variables, variable);
}
void HrcVarDependencies_add_define(HrcVarDependencies_ptr self, node_ptr define) {
  self->defines = Set_AddMember(self->defines, define);
}
// The two sets do not keep the pairing, and equal members merge: formals p and q both given x
// leave {p, q} and {x}.
void HrcVarDependencies_add_parameter(HrcVarDependencies_ptr self, node_ptr formal, node_ptr actual) {
  self->formals = Set_AddMember(self->formals, NodeMgr_find_atom(self->nodes, formal));
  self->actuals = Set_AddMember(self->actuals, actual);
}
// A set fetched before a later add may no longer be the one in the record, because adding replaces
// the field; fetch it again after adding.
Set_t HrcVarDependencies_get_variables_set(HrcVarDependencies_ptr self) { return self->variables; }
Set_t HrcVarDependencies_get_defines_set(HrcVarDependencies_ptr self) { return self->defines; }
Set_t HrcVarDependencies_get_formal_par_set(HrcVarDependencies_ptr self) { return self->formals; }
Set_t HrcVarDependencies_get_actual_par_set(HrcVarDependencies_ptr self) { return self->actuals; }
bool HrcVarDependencies_has_formal_parameter(HrcVarDependencies_ptr self, node_ptr name) {
  // The name goes through the same NodeMgr_find_atom as when the formal was added, since
  // membership depends on both being the same node.
  return Set_IsMember(self->formals, NodeMgr_find_atom(self->nodes, name));
}
