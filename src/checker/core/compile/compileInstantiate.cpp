// Module instantiation: the module table, the walk from one module down
// through its instances that declares every symbol under its qualified
// name and collects the sections into the flat hierarchy (and the
// module-instance tree when one is filled).
#include "checker/core/compile/compileInstantiate.h"

#include <cstdint>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileHrc.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"

namespace {

NodeMgr_ptr inst_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

// Sets the parser line for the reports of a step and puts it back on every
// exit.
struct InstLineGuard {
  // Guards nest: the line saved here may be one that an outer guard set, and the outer step gets
  // it back when this one ends.
  int saved;
  explicit InstLineGuard(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~InstLineGuard() { marvo_yylineno = saved; }
  InstLineGuard(const InstLineGuard&) = delete;
  InstLineGuard& operator=(const InstLineGuard&) = delete;
};

// The integer itself sits in the pointer-sized slot, so there is nothing to allocate or free. A
// key that was never set gives the caller's fallback.
int env_int(MarvoEnv_ptr env, const char* key, int absent) {
  if (!MarvoEnv_has_value(env, key)) return absent;
  return static_cast<int>(reinterpret_cast<intptr_t>(MarvoEnv_get_value(env, key)));
}

void set_env_int(MarvoEnv_ptr env, const char* key, int value) {
  MarvoEnv_set_value(env, key, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
}

// Only the value 1 counts as untimed. A key that was never set reads as 0, so such a model is
// treated as timed.
bool untimed(MarvoEnv_ptr env) { return env_int(env, ENV_TIME_DOMAIN_TYPE, 0) == 1; }

// Null before CompileFlatten_init_flattener has run and after the flattener is quit.
hash_ptr module_table(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_COMPILE_MODULE_HASH) ? MarvoEnv_get_as<hash_ptr>(env, ENV_COMPILE_MODULE_HASH)
                                                          : nullptr;
}

node_ptr module_stack(MarvoEnv_ptr env) {
  return MarvoEnv_has_value(env, ENV_MODULE_STACK) ? MarvoEnv_get_as<node_ptr>(env, ENV_MODULE_STACK) : Nil;
}

// Pushes a module on the stack of modules being instantiated and pops it
// on every exit, also when a report unwinds: a stale entry would make the
// next instantiation of the module look recursive.
class ModuleStackGuard {
 public:
  ModuleStackGuard(MarvoEnv_ptr env, node_ptr name) : env_(env) {
    // The new cell has the present stack as its tail, so the innermost module comes first.
    MarvoEnv_set_value(env_, ENV_MODULE_STACK, NodeMgr_cons(inst_nodes(env_), name, module_stack(env_)));
  }
  ~ModuleStackGuard() {
    // The stack is read again from the environment. Guards are destroyed innermost first, so its
    // head is the cell this guard pushed. The environment moves on to the tail before that cell is
    // freed.
    node_ptr stack = module_stack(env_);
    if (stack == Nil) return;
    MarvoEnv_set_value(env_, ENV_MODULE_STACK, cdr(stack));
    NodeMgr_free_node(inst_nodes(env_), stack);
  }
  ModuleStackGuard(const ModuleStackGuard&) = delete;
  ModuleStackGuard& operator=(const ModuleStackGuard&) = delete;

 private:
  MarvoEnv_ptr env_;
};

// The variable mode of a FROZENVAR or IVAR section, back to state
// variables after it whatever happens.
class VarModeGuard {
 public:
  VarModeGuard(MarvoEnv_ptr env, int mode) : env_(env) { set_env_int(env_, ENV_VARIABLE_INSTANTIATE_MODE, mode); }
  // Sets the state mode rather than the mode found on entry. compile_instantiate_vars allows for
  // this by reading the mode only once.
  ~VarModeGuard() { set_env_int(env_, ENV_VARIABLE_INSTANTIATE_MODE, COMPILE_STATE_VARS_MODE); }
  VarModeGuard(const VarModeGuard&) = delete;
  VarModeGuard& operator=(const VarModeGuard&) = delete;

 private:
  MarvoEnv_ptr env_;
};

// Keeps the order of the list, so a caller that wants source order from a parser list walks the
// result backwards.
std::vector<node_ptr> list_items(node_ptr list) {
  std::vector<node_ptr> items;
  for (node_ptr l = list; l != Nil; l = cdr(l)) items.push_back(car(l));
  return items;
}

node_ptr find(MarvoEnv_ptr env, int kind, node_ptr a, node_ptr b) {
  // Equal kind and children give the same node again, which is why a node built here can serve as
  // a key in the table of instances. Lists are made with NodeMgr_cons instead, as their cells may
  // be freed.
  return NodeMgr_find_node(inst_nodes(env), kind, a, b);
}

// Also used on names that are about to be declared: it gives the qualified name to declare them
// under.
node_ptr resolved(SymbTable_ptr st, node_ptr name, node_ptr context) {
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
}

[[noreturn]] void refuse_name(SymbTable_ptr st, node_ptr name) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(SymbTable_get_environment(st));
  // A clash with a formal parameter is reported as shadowing, any other clash as a redefinition.
  // Neither report may return, as the function is noreturn.
  if (SymbTable_is_symbol_parameter(st, name)) ErrorMgr_error_shadowing(errmgr, name);
  ErrorMgr_error_redefining(errmgr, name);
}

void mark_unusable(HrcNode_ptr root) {
  // The mark goes on the root, however deep the instance that caused it. Null means that no tree
  // is being filled.
  if (root != nullptr) HrcNode_set_undef(HrcNode_get_root(root), reinterpret_cast<void*>(-1));
}

// A property's operand in the instance's context and its qualified name,
// registered in the flat hierarchy's name space.
node_ptr property_node(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr section, node_ptr context) {
  node_ptr operand = car(section);
  node_ptr expr;
  // An operand that names its own context gets it appended to the instance's. In instance m, a
  // formula f written for the context s becomes CONTEXT(m.s, f), while a plain f becomes
  // CONTEXT(m, f).
  if (operand != Nil && node_get_type(operand) == CONTEXT) {
    expr = find(env, CONTEXT, CompileFlatten_concat_contexts(env, context, car(operand)), cdr(operand));
  } else {
    expr = find(env, CONTEXT, context, operand);
  }
  node_ptr name = cdr(section);
  node_ptr qualified = Nil;
  // An unnamed property keeps Nil and isn't registered, so any number of them can stand side by
  // side.
  if (name != Nil) {
    qualified = CompileFlatten_concat_contexts(env, context, name);
    // A refusal means the qualified name is already taken. The report prefers the line of the name
    // and falls back on the current one.
    if (!FlatHierarchy_add_property_name(fh, qualified)) {
      InstLineGuard line(node_get_lineno(name) != 0 ? node_get_lineno(name) : marvo_yylineno);
      ErrorMgr_error_redefining(MarvoEnv_get_error_mgr(env), qualified);
    }
  }
  return find(env, node_get_type(section), expr, qualified);
}

void declare_defines(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr body, node_ptr context,
                     HrcNode_ptr hrc) {
  NodeMgr_ptr nodes = inst_nodes(env);
  for (node_ptr section : list_items(body)) {
    // Picks only the DEFINE sections. The caller runs this before it walks the sections in order.
    if (node_get_type(section) != DEFINE) continue;
    for (node_ptr entry : list_items(car(section))) {
      node_ptr name = car(entry);
      node_ptr def_body = cdr(entry);
      node_ptr full = resolved(st, name, context);
      InstLineGuard line(node_get_lineno(entry));
      if (!SymbLayer_can_declare_define(layer, full)) {
        // The guard above has already saved the old line, so a more exact one can be set directly
        // and is still undone.
        marvo_yylineno = node_get_lineno(name) != 0 ? node_get_lineno(name) : marvo_yylineno;
        refuse_name(st, full);
      }
      // The tree gets the name and body as written, while the layer gets the qualified name along
      // with the context in which to read the body.
      node_ptr pair = NodeMgr_new_lined_node(nodes, CONS, name, def_body, node_get_lineno(entry));
      // An array DEFINE has a separate way into the layer and a separate list in the tree.
      if (def_body != Nil && node_get_type(def_body) == ARRAY_DEF) {
        instantiate_array_define(st, layer, full, context, def_body);
        if (hrc != nullptr) HrcNode_add_array_define(hrc, pair);
      } else {
        SymbLayer_declare_define(layer, full, context, def_body);
        if (hrc != nullptr) HrcNode_add_define(hrc, pair);
      }
    }
  }
}

void instantiate_fun(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr declarations, node_ptr context,
                     HrcNode_ptr hrc, hash_ptr instances) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  set_env_int(env, ENV_FUNCTION_INSTANTIATE_MODE, COMPILE_FROZEN_VARS_MODE);
  const int mode = COMPILE_FROZEN_VARS_MODE;
  std::vector<node_ptr> decls = list_items(declarations);
  // The parser's list has the last declaration first, so this is source order.
  for (auto it = decls.rbegin(); it != decls.rend(); ++it) {
    node_ptr name = car(*it);
    node_ptr type = cdr(*it);
    node_ptr key = find(env, MODTYPE, context, name);
    node_ptr full = resolved(st, name, context);
    // Two tests are needed: the layer knows the declared symbols, but a module instance is noted
    // only in the instances table, under its context and name.
    if (!SymbLayer_can_declare_var(layer, full) || find_assoc(instances, key) != nullptr) {
      InstLineGuard line(node_get_lineno(name) != 0 ? node_get_lineno(name) : marvo_yylineno);
      refuse_name(st, full);
    }
    if (type == Nil || node_get_type(type) != NFUNCTION_TYPE) {
      ErrorMgr_internal_error(errmgr, "compile_instantiate_fun: type = %d", type != Nil ? node_get_type(type) : 0);
    }
    SymbType_ptr symb_type = Compile_InstantiateType(st, layer, full, type, context);
    Compile_DeclareFunction(st, layer, full, symb_type, context, mode - 5);
    if (hrc != nullptr) {
      HrcNode_add_frozen_function(hrc, NodeMgr_new_lined_node(inst_nodes(env), CONS, name, type, node_get_lineno(*it)));
    }
  }
}

node_ptr wrap_actuals(MarvoEnv_ptr env, node_ptr actuals, node_ptr context) {
  // Kept in the parser's order, each actual in the caller's context.
  std::vector<node_ptr> items = list_items(actuals);
  node_ptr result = Nil;
  // Each step prepends, so starting from the last item leaves the new list in the same order as
  // actuals. compile_instantiate_by_name depends on that when it pairs it with the formals.
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    result = NodeMgr_cons(inst_nodes(env), find(env, CONTEXT, context, *it), result);
  }
  return result;
}

void add_hrc_var(MarvoEnv_ptr env, HrcNode_ptr hrc, int mode, node_ptr name, node_ptr type, int line) {
  // Name and type are stored as written, without the context, since the position of the tree node
  // already tells the instance.
  node_ptr pair = NodeMgr_new_lined_node(inst_nodes(env), CONS, name, type, line);
  switch (mode) {
    case COMPILE_STATE_VARS_MODE:
      HrcNode_add_state_variable(hrc, pair);
      break;
    case COMPILE_FROZEN_VARS_MODE:
      HrcNode_add_frozen_variable(hrc, pair);
      break;
    case COMPILE_INPUT_VARS_MODE:
      HrcNode_add_input_variable(hrc, pair);
      break;
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "compile_instantiate_var: impossible mode");
  }
}

}  // namespace

// ---- Module table ---------------------------------------------------------------------------------

void insert_module_hash(MarvoEnv_ptr env, node_ptr name, node_ptr definition) {
  // The table must exist, so CompileFlatten_init_flattener creates it before it hashes any module.
  insert_assoc(module_table(env), name, definition);
}

node_ptr lookup_module_hash(MarvoEnv_ptr env, node_ptr name) {
  // A missing table and an unknown name both give Nil, so callers need one test only.
  hash_ptr table = module_table(env);
  return table != nullptr ? static_cast<node_ptr>(find_assoc(table, name)) : Nil;
}

void CompileFlatten_hash_module(MarvoEnv_ptr env, node_ptr module) {
  NodeMgr_ptr nodes = inst_nodes(env);
  node_ptr head = car(module);
  node_ptr name = NodeMgr_find_atom(nodes, car(head));
  // The second definition is the one refused, and the report names its line. The first stays in
  // the table.
  if (lookup_module_hash(env, name) != Nil) {
    InstLineGuard line(node_get_lineno(module));
    ErrorMgr_error_redefining(MarvoEnv_get_error_mgr(env), name);
  }
  // The parser keeps the sections last first: the table keeps source order.
  node_ptr body = reverse_ns(nodes, cdr(module));
  // The entry keeps the formals in its car and the sections in its cdr. The formals stay last
  // first, as the actuals are, so the two can be walked together.
  insert_module_hash(env, name, NodeMgr_new_lined_node(nodes, LAMBDA, cdr(head), body, node_get_lineno(module)));
}

void CompileFlatten_init_flattener(MarvoEnv_ptr env) {
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 2)) {
    Logger_log(MarvoEnv_get_logger(env), "Initializing the flattener...\n");
  }
  // A table that is already there is kept, along with the modules in it.
  if (module_table(env) == nullptr) MarvoEnv_set_value(env, ENV_COMPILE_MODULE_HASH, new_assoc());
  // Up before the modules go in: a module defined twice stops the hashing,
  // and quitting the flattener must still release the table.
  MarvoEnv_set_flag(env, ENV_FLATTENER_INITIALIZED, true);
  for (node_ptr l = Parser_get_parsed_tree(); l != Nil; l = cdr(l)) {
    node_ptr module = car(l);
    // Anything in the parsed list that isn't a MODULE node is passed over.
    if (module != Nil && node_get_type(module) == MODULE) CompileFlatten_hash_module(env, module);
  }
}

void CompileFlatten_quit_flattener(MarvoEnv_ptr env) {
  // Makes a second call, or a call without initialization, do nothing.
  if (!MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) || !MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED)) return;
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 3)) {
    Logger_log(MarvoEnv_get_logger(env), "Clearing the flattener...\n");
  }
  NodeMgr_ptr nodes = inst_nodes(env);
  if (MarvoEnv_has_value(env, ENV_COMPILE_MODULE_HASH)) {
    hash_ptr table = static_cast<hash_ptr>(MarvoEnv_remove_value(env, ENV_COMPILE_MODULE_HASH));
    if (table != nullptr) free_assoc(table);
  }
  if (MarvoEnv_has_value(env, ENV_MODULE_STACK)) {
    // The guards pop their own entries, so this frees only what may still be on the stack.
    free_list(nodes, static_cast<node_ptr>(MarvoEnv_remove_value(env, ENV_MODULE_STACK)));
  }
  if (MarvoEnv_has_value(env, ENV_PROC_SELECTOR_VNAME)) MarvoEnv_remove_value(env, ENV_PROC_SELECTOR_VNAME);
  // Both modes go back to their defaults, so that the next model doesn't inherit them.
  set_env_int(env, ENV_VARIABLE_INSTANTIATE_MODE, COMPILE_STATE_VARS_MODE);
  set_env_int(env, ENV_FUNCTION_INSTANTIATE_MODE, COMPILE_FROZEN_VARS_MODE);
  MarvoEnv_set_flag(env, ENV_FLATTENER_INITIALIZED, false);
}

// ---- Instantiation ---------------------------------------------------------------------------------

void Compile_ConstructHierarchy(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr module_name,
                                node_ptr instance_name, node_ptr actuals, FlatHierarchy_ptr fh, HrcNode_ptr hrc,
                                hash_ptr instances) {
  // Gathers the assignments of the module and of the plain instances below it in one AND chain.
  // The chain is then filed under instance_name at the front of the flat hierarchy's list. A
  // process comes through here itself and so gets an entry of its own.
  node_ptr assign = Nil;
  compile_instantiate_by_name(env, st, layer, module_name, instance_name, actuals, &assign, fh, hrc, instances);
  NodeMgr_ptr nodes = inst_nodes(env);
  FlatHierarchy_set_assign(
      fh, NodeMgr_cons(nodes, NodeMgr_cons(nodes, instance_name, assign), FlatHierarchy_get_assign(fh)));
}

// Works in a fixed order: find the module, refuse recursion, declare the parameters, declare the
// DEFINEs, then handle the sections in source order. context is the qualified name of the
// instance, Nil for the top module. assign is added to, never reset, so the instances below can
// share the caller's chain.
void compile_instantiate_by_name(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr module_name,
                                 node_ptr context, node_ptr actuals, node_ptr* assign, FlatHierarchy_ptr fh,
                                 HrcNode_ptr hrc, hash_ptr instances) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  NodeMgr_ptr nodes = inst_nodes(env);
  node_ptr name = NodeMgr_find_atom(nodes, module_name);
  node_ptr module = lookup_module_hash(env, name);
  if (module == Nil) {
    InstLineGuard line(node_get_lineno(module_name));
    ErrorMgr_error_undefined(errmgr, module_name);
  }
  // Comparing pointers is enough because the names on the stack are atoms from NodeMgr_find_atom
  // too. If a holds an instance of b and b one of a, the stack is (b a) when a comes up again, and
  // the report ends a descent that would otherwise have no end.
  for (node_ptr s = module_stack(env); s != Nil; s = cdr(s)) {
    if (car(s) == name) {
      ErrorMgr_rpterr(errmgr, "module \"%s\" is recursively defined",
                      UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(name))));
    }
  }
  ModuleStackGuard on_stack(env, name);

  // Parameters: formals and actuals side by side. The top module's reports
  // name the line of its declaration.
  InstLineGuard module_line(context == Nil ? node_get_lineno(module) : marvo_yylineno);
  node_ptr a = actuals;
  for (node_ptr f = car(module); f != Nil; f = cdr(f)) {
    node_ptr formal = car(f);
    if (a == Nil) {
      if (context != Nil) {
        StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                               "While creating instance %N", context);
        ErrorMgr_rpterr(errmgr, "too few actual parameters");
      }
      ErrorMgr_rpterr(errmgr, "module 'main' cannot have formal parameters");
    }
    node_ptr actual = car(a);
    // The formal is declared under the instance: p in instance m becomes m.p, bound to the actual.
    node_ptr param = CompileFlatten_concat_contexts(env, context, formal);
    if (!SymbLayer_can_declare_parameter(layer, param)) {
      InstLineGuard line(node_get_lineno(formal));
      ErrorMgr_error_redefining(errmgr, param);
    }
    // wrap_actuals has already put an instance's actuals in the caller's context. Such a node is
    // split, so the parameter is read where the instance was declared. An actual without a context
    // is read in the context of this instance.
    if (actual != Nil && node_get_type(actual) == CONTEXT) {
      SymbLayer_declare_parameter(layer, param, car(actual), cdr(actual));
    } else {
      SymbLayer_declare_parameter(layer, param, context, actual);
    }
    a = cdr(a);
  }
  if (a != Nil) ErrorMgr_rpterr(errmgr, "too many actual parameters");

  node_ptr body = cdr(module);
  // Comes before the section loop so that a type or expression resolved there finds a DEFINE even
  // when it is written further down in the module.
  declare_defines(env, st, layer, body, context, hrc);

  // Cleared by an ISA section: the sections after it still go to the flat hierarchy but are no
  // longer recorded in the tree.
  bool fill_hrc = hrc != nullptr;
  for (node_ptr section : list_items(body)) {
    InstLineGuard line(node_get_lineno(section));
    HrcNode_ptr node = fill_hrc ? hrc : nullptr;
    node_ptr expr = car(section);
    // A named or anonymous property, prepended to its list in the flat
    // hierarchy and recorded as written in the instance's tree node.
    auto add_property = [&](node_ptr (*get)(FlatHierarchy_ptr), void (*set)(FlatHierarchy_ptr, node_ptr),
                            void (*record)(HrcNode_ptr, node_ptr)) {
      set(fh, NodeMgr_cons(nodes, property_node(env, fh, section, context), get(fh)));
      if (node != nullptr) record(node, section);
    };
    switch (node_get_type(section)) {
      case TRANS:
        // The flat hierarchy gets the formula wrapped in its context and joined to what is there,
        // while the tree node gets it as written. After f and g in instance m, the chain ends in
        // AND(AND(..., CONTEXT(m, f)), CONTEXT(m, g)).
        FlatHierarchy_set_trans(fh, find(env, AND, FlatHierarchy_get_trans(fh), find(env, CONTEXT, context, expr)));
        if (node != nullptr) HrcNode_add_trans_expr(node, expr);
        break;
      case INIT:
        FlatHierarchy_set_init(fh, find(env, AND, FlatHierarchy_get_init(fh), find(env, CONTEXT, context, expr)));
        if (node != nullptr) HrcNode_add_init_expr(node, expr);
        break;
      case INVAR:
        FlatHierarchy_set_invar(fh, find(env, AND, FlatHierarchy_get_invar(fh), find(env, CONTEXT, context, expr)));
        if (node != nullptr) HrcNode_add_invar_expr(node, expr);
        break;
      case ASSIGN:
        // An empty ASSIGN section has Nil here and must not add a conjunct. compile_add_assign_hrc
        // copes with Nil itself.
        if (expr != Nil) *assign = find(env, AND, *assign, find(env, CONTEXT, context, expr));
        if (node != nullptr) compile_add_assign_hrc(nodes, node, expr);
        break;
      case JUSTICE:
        // Prepended, so the list in the flat hierarchy has the latest constraint first.
        FlatHierarchy_set_justice(
            fh, NodeMgr_cons(nodes, find(env, CONTEXT, context, expr), FlatHierarchy_get_justice(fh)));
        if (node != nullptr) HrcNode_add_justice_expr(node, expr);
        break;
      case COMPASSION:
        // Each of the two formulas gets a context of its own, so that they stay a pair and can be
        // read separately.
        FlatHierarchy_set_compassion(fh, NodeMgr_cons(nodes,
                                                      NodeMgr_cons(nodes, find(env, CONTEXT, context, car(expr)),
                                                                   find(env, CONTEXT, context, cdr(expr))),
                                                      FlatHierarchy_get_compassion(fh)));
        if (node != nullptr) HrcNode_add_compassion_expr(node, NodeMgr_cons(nodes, car(expr), cdr(expr)));
        break;
      case SPEC:
        add_property(FlatHierarchy_get_spec, FlatHierarchy_set_spec, HrcNode_add_ctl_property_expr);
        break;
      case LTLSPEC:
        add_property(FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec, HrcNode_add_ltl_property_expr);
        break;
      case INVARSPEC:
        add_property(FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec, HrcNode_add_invar_property_expr);
        break;
      case COMPUTE:
        add_property(FlatHierarchy_get_compute, FlatHierarchy_set_compute, HrcNode_add_compute_property_expr);
        break;
      case DEFINE_PROPERTY:
        FlatHierarchy_add_property_pattern(fh, property_node(env, fh, section, context));
        if (node != nullptr) HrcNode_add_property_pattern_expr(node, section);
        break;
      case PSLSPEC: {
        node_ptr operand = car(section);
        // Contexts are joined as in property_node, but a context inside a PSL operand is rebuilt
        // with PslNode_new_context, so this case is written out here.
        node_ptr psl_expr =
            operand != Nil && node_get_type(operand) == CONTEXT
                ? PslNode_new_context(nodes, CompileFlatten_concat_contexts(env, context, car(operand)), cdr(operand))
                : find(env, CONTEXT, context, operand);
        node_ptr qualified = Nil;
        if (cdr(section) != Nil) {
          qualified = CompileFlatten_concat_contexts(env, context, cdr(section));
          if (!FlatHierarchy_add_property_name(fh, qualified)) ErrorMgr_error_redefining(errmgr, qualified);
        }
        FlatHierarchy_set_pslspec(
            fh, NodeMgr_cons(nodes, find(env, PSLSPEC, psl_expr, qualified), FlatHierarchy_get_pslspec(fh)));
        if (node != nullptr) HrcNode_add_psl_property_expr(node, section);
        break;
      }
      case DEFINE:
        // Already declared by declare_defines, before this loop began.
        break;
      case ISA:
        mark_unusable(hrc);
        // The other module's sections are taken in under the same context, as if they were written
        // here, and its assignments join the same chain. It gets no actuals, so a module with
        // formals is refused. No tree is filled for it.
        compile_instantiate_by_name(env, st, layer, expr, context, Nil, assign, fh, nullptr, instances);
        fill_hrc = false;
        break;
      case CONSTANTS: {
        // A temporary list in source order, released after the layer and the tree node have been
        // given the constants.
        node_ptr constants = reverse_ns(nodes, expr);
        flatten_declare_constants_within_list(st, layer, constants);
        if (node != nullptr) HrcNode_add_constants(node, constants);
        free_list(nodes, constants);
        break;
      }
      case URGENT:
        if (untimed(env)) ErrorMgr_rpterr(errmgr, "URGENT is not allowed in untimed models");
        // Joined with OR, unlike the constraints above: one URGENT condition that holds is enough.
        FlatHierarchy_set_urgent(fh, find(env, OR, FlatHierarchy_get_urgent(fh), find(env, CONTEXT, context, expr)));
        if (node != nullptr) HrcNode_add_urgent_expr(node, expr);
        break;
      case PRED: {
        node_ptr named = car(section);
        node_ptr qualified = Nil;
        // Predicate names go into the same name space as property names, so a predicate can't
        // reuse the name of a property. An unnamed one keeps Nil and can't clash.
        if (car(named) != Nil) {
          qualified = CompileFlatten_concat_contexts(env, context, car(named));
          if (!FlatHierarchy_add_property_name(fh, qualified)) ErrorMgr_error_redefining(errmgr, qualified);
        }
        FlatHierarchy_add_pred(
            fh, find(env, PRED, find(env, EQDEF, qualified, find(env, CONTEXT, context, cdr(named))), cdr(section)));
        if (node != nullptr) HrcNode_add_predicate(node, section);
        break;
      }
      case MIRROR:
        FlatHierarchy_add_mirror(fh, find(env, MIRROR, find(env, CONTEXT, context, expr), Nil));
        if (node != nullptr) HrcNode_add_mirror(node, section);
        break;
      case PSYNTH_PROB: {
        // An operand with a context of its own has it appended to the instance's, as in
        // property_node; there is no name to register.
        node_ptr problem = expr != Nil && node_get_type(expr) == CONTEXT
                               ? find(env, CONTEXT, CompileFlatten_concat_contexts(env, context, car(expr)), cdr(expr))
                               : find(env, CONTEXT, context, expr);
        FlatHierarchy_add_psynth_problem(fh, find(env, PSYNTH_PROB, problem, Nil));
        if (node != nullptr) HrcNode_add_psynth_problem(node, section);
        break;
      }
      case KLTL_PROB:
        // Flattened on the spot in the instance's context, where the other sections are only
        // wrapped in a CONTEXT node.
        FlatHierarchy_add_kltl_problem(fh, Compile_FlattenSexp(st, section, context));
        if (node != nullptr) HrcNode_add_kltl_problem(node, section);
        break;
      case VAR:
        // Sets no mode: outside a FROZENVAR or IVAR section the mode is that of state variables.
        compile_instantiate_vars(env, st, layer, expr, context, assign, fh, node, instances);
        break;
      case FROZENVAR: {
        // Lives to the closing brace of this case, so the mode is back before the next section is
        // handled.
        VarModeGuard mode(env, COMPILE_FROZEN_VARS_MODE);
        compile_instantiate_vars(env, st, layer, expr, context, assign, fh, node, instances);
        break;
      }
      case IVAR: {
        VarModeGuard mode(env, COMPILE_INPUT_VARS_MODE);
        compile_instantiate_vars(env, st, layer, expr, context, assign, fh, node, instances);
        break;
      }
      case FUN:
        instantiate_fun(env, st, layer, expr, context, node, instances);
        break;
      default:
        error_unreachable_code();
    }
  }
}

// Declares one section of variables. A plain variable goes to the layer, the flat hierarchy and
// the tree, whereas a module instance declares nothing itself and sends the walk back into
// compile_instantiate_by_name under its qualified name.
void compile_instantiate_vars(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, node_ptr declarations,
                              node_ptr context, node_ptr* assign, FlatHierarchy_ptr fh, HrcNode_ptr hrc,
                              hash_ptr instances) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  NodeMgr_ptr nodes = inst_nodes(env);
  // Read once, before the loop. An instance declared here may have FROZENVAR or IVAR sections of
  // its own, and their guard leaves the state mode behind.
  const int mode = env_int(env, ENV_VARIABLE_INSTANTIATE_MODE, COMPILE_STATE_VARS_MODE);
  std::vector<node_ptr> decls = list_items(declarations);
  // The parser keeps the last declaration first: walked backwards, this is
  // source order.
  for (auto it = decls.rbegin(); it != decls.rend(); ++it) {
    node_ptr name = car(*it);
    node_ptr type = cdr(*it);
    node_ptr key = find(env, MODTYPE, context, name);
    node_ptr full = resolved(st, name, context);
    InstLineGuard line(node_get_lineno(name) != 0 ? node_get_lineno(name) : node_get_lineno(*it));
    // The key catches a name already used by an instance, which the layer wouldn't know as a
    // variable.
    if (!SymbLayer_can_declare_var(layer, full) || find_assoc(instances, key) != nullptr) refuse_name(st, full);
    const int kind = type != Nil ? node_get_type(type) : 0;
    switch (kind) {
      case PROCESS: {
        mark_unusable(hrc);
        // The type of a process wraps an instance node, with the module's name in its car and the
        // actuals in its cdr. The process is walked without a tree, and its assignments are filed
        // under its own name, not in this chain.
        node_ptr instance = car(type);
        Compile_ConstructHierarchy(env, st, layer, car(instance), full, wrap_actuals(env, cdr(instance), context), fh,
                                   nullptr, instances);
        break;
      }
      case MODTYPE: {
        node_ptr actuals = wrap_actuals(env, cdr(type), context);
        // Noted before the descent, so that a later declaration of the same name in this context
        // is refused. The value 1 only has to differ from null.
        insert_assoc(instances, key, NODE_FROM_INT(1));
        HrcNode_ptr child = nullptr;
        if (hrc != nullptr) {
          node_ptr module_name = NodeMgr_find_atom(nodes, car(type));
          node_ptr module = lookup_module_hash(env, module_name);
          // compile_instantiate_by_name makes the same test, but only after the child node has
          // been built, and that needs the module's line and formals.
          if (module == Nil) ErrorMgr_error_undefined(errmgr, module_name);
          child = HrcNode_create(env);
          HrcNode_set_symbol_table(child, st);
          HrcNode_set_name(child, module_name);
          HrcNode_set_lineno(child, node_get_lineno(module));
          HrcNode_set_instance_name(child, name);
          // Parent and child are connected before the descent. From inside the instance,
          // mark_unusable looks for the root through the child it is given.
          HrcNode_set_parent(child, hrc);
          HrcNode_add_child_hrc_node(hrc, child);
          // The tree records the actuals as written, while the walk below uses the copies wrapped
          // in the caller's context.
          compile_make_params_hrc(env, name, cdr(type), car(module), child);
        }
        // The qualified name becomes the context of everything inside the instance. Passing assign
        // on puts its assignments in the same chain as those of this module.
        compile_instantiate_by_name(env, st, layer, car(type), full, actuals, assign, fh, child, instances);
        break;
      }
      case NONCONTINUOUS:
      case CLOCK:
      case BOOLEAN:
      case SCALAR:
      case TWODOTS:
      case UNSIGNED_WORD:
      case SIGNED_WORD:
      case INT:
      case REAL:
      case WORDARRAY_TYPE:
      case INTARRAY_TYPE:
      case ARRAY_TYPE: {
        if (kind == NONCONTINUOUS) {
          if (untimed(env)) {
            ErrorMgr_rpterr(errmgr,
                            "`noncontinuous` can be used only in timed models: see option -time and annotation "
                            "@TIME_DOMAIN");
          }
          // Tests the type inside the wrapper, so a clock is refused here before anything is
          // marked.
          if (car(type) != Nil && node_get_type(car(type)) == CLOCK) {
            ErrorMgr_rpterr(errmgr, "clock can not be `noncontinuous`");
          }
          SymbTable_mark_var_as_non_continuous(st, full);
        }
        // A clock advances with time, while a frozen variable keeps its first value, so the two
        // can't be combined.
        if ((kind == CLOCK) && mode == COMPILE_FROZEN_VARS_MODE) {
          ErrorMgr_rpterr(errmgr, "clock can not be declared as FROZENVAR");
        }
        SymbType_ptr symb_type = Compile_InstantiateType(st, layer, full, type, context);
        const bool is_array = symb_type != nullptr && SymbType_is_array(symb_type);
        if (is_array) {
          // The element names come from the type, which the declaration takes.
          SymbType_ptr shape = SymbType_copy(symb_type);
          Compile_DeclareVariable(st, layer, full, symb_type, context, mode - 5);
          // Uses the copy, as symb_type was given up to the declaration above. The copy still
          // belongs to this function and is destroyed right after.
          compile_add_vars_to_hierarhcy(full, shape, fh);
          SymbType_destroy(shape);
          if (hrc != nullptr) add_hrc_var(env, hrc, mode, name, type, node_get_lineno(*it));
        } else if (Compile_DeclareVariable(st, layer, full, symb_type, context, mode - 5)) {
          // The name enters the flat hierarchy only when the declaration really made a variable of
          // it.
          FlatHierarchy_add_var(fh, full);
          if (hrc != nullptr) add_hrc_var(env, hrc, mode, name, type, node_get_lineno(*it));
        } else if (hrc != nullptr && SymbTable_is_symbol_define(st, full)) {
          // The declaration made no variable and the name is now a DEFINE. The tree records that
          // DEFINE with the body from the symbol table, in place of a variable.
          node_ptr value = SymbTable_get_define_body(st, full);
          node_ptr define = NodeMgr_new_lined_node(nodes, CONS, name, value, node_get_lineno(*it));
          // A number can be written anywhere, but a symbolic value has to be among the constants
          // of the tree node for the DEFINE to refer to it.
          if (value == Nil || node_get_type(value) != NUMBER) {
            // A one-cell list just for the call. The cell is freed after it, while the value stays
            // in use in the DEFINE.
            node_ptr one = NodeMgr_cons(nodes, value, Nil);
            HrcNode_add_constants(hrc, one);
            NodeMgr_free_node(nodes, one);
          }
          HrcNode_add_define(hrc, define);
        }
        break;
      }
      default:
        ErrorMgr_internal_error(errmgr, "compile_instantiate_var: type = %d", kind);
    }
  }
}
