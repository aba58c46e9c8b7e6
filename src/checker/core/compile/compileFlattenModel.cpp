// Flattening a parsed model (or any module) into a symbol-table layer and a
// flat hierarchy: instantiation, then the post-processing shared with the
// other hierarchy builders (processes, flattening of every section, the
// assignment table, the checks and type checking).
#include <cstdint>
#include <cstdio>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "kit/Owned.h"

namespace {

NodeMgr_ptr fm_nodes(MarvoEnv_ptr env) { return node_env_node_mgr(env); }

// Interns the text and stores the string pointer in the car slot of an ATOM node, hence the cast.
// Going through the find call rather than a new node is what lets equal names be compared and
// looked up by pointer.
node_ptr fm_atom(MarvoEnv_ptr env, const char* text) {
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  return NodeMgr_find_node(fm_nodes(env), ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text)), Nil);
}

// Gives the full name that a possibly relative name has in a context; a Nil context means the top
// level. The assignment table is keyed on these names, so every lookup and insertion has to pass
// through here first.
node_ptr fm_resolved(SymbTable_ptr st, node_ptr name, node_ptr context) {
  return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, name, context));
}

// Sets the parser line for the reports of one node and puts it back.
struct FmLineGuard {
  int saved;
  // Guards nest: compileFlattenProcessRecur opens one per call, so each return brings back the
  // line of the enclosing node. Copying is disabled because a second destructor would write the
  // saved line again at the wrong time.
  explicit FmLineGuard(int line) : saved(marvo_yylineno) { marvo_yylineno = line; }
  ~FmLineGuard() { marvo_yylineno = saved; }
  FmLineGuard(const FmLineGuard&) = delete;
  FmLineGuard& operator=(const FmLineGuard&) = delete;
};

// Ties the instance table to a scope, so it is freed on an early exit as well as on a normal
// return.
struct AssocGuard {
  hash_ptr table;
  ~AssocGuard() { free_assoc(table); }
};

int list_length(node_ptr l) {
  int n = 0;
  for (; l != Nil; l = cdr(l)) ++n;
  return n;
}

// The process selector, its enumeration and one `running` DEFINE per
// process (the top module's is the top-level `running`).
void declare_processes(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy_ptr fh) {
  NodeMgr_ptr nodes = fm_nodes(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  ErrorMgr_warning_processes_deprecated(errmgr);
  node_ptr main_atom = fm_atom(env, "main");
  std::vector<node_ptr> names;
  for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) {
    // The top module's Nil name is swapped for the atom main, so that it can appear as a value of
    // the enumeration.
    names.push_back(car(car(l)) == Nil ? main_atom : car(car(l)));
  }
  node_ptr values = Nil;
  // Consing prepends, so walking the names backwards leaves the values in the same order as the
  // names.
  for (auto it = names.rbegin(); it != names.rend(); ++it) values = NodeMgr_cons(nodes, *it, values);

  node_ptr selector = NodeMgr_find_node(nodes, DOT, Nil, fm_atom(env, "_process_selector_"));
  // The presence of this value is also the switch that compileFlattenProcessRecur tests to guard
  // next assignments, so it must be set before any assignment is recorded.
  MarvoEnv_set_value(env, ENV_PROC_SELECTOR_VNAME, selector);
  if (SymbTable_is_symbol_declared(st, selector)) ErrorMgr_error_redefining_operational_symbol(errmgr, selector);
  // The process names are declared as constants before the selector whose enumeration is built
  // from them.
  flatten_declare_constants_within_list(st, layer, values);
  SymbLayer_declare_input_var(layer, selector, SymbType_create(env, TAG_ENUM, values));

  node_ptr running = fm_atom(env, "running");
  for (node_ptr p : names) {
    // For main the context is Nil, which yields the top-level `running`; for any other process the
    // name is resolved inside that process.
    node_ptr name = fm_resolved(st, running, p == main_atom ? Nil : p);
    if (SymbTable_is_symbol_declared(st, name)) ErrorMgr_error_redefining_operational_symbol(errmgr, name);
    SymbLayer_declare_define(layer, name, Nil, NodeMgr_find_node(nodes, EQUAL, selector, p));
  }
}

}  // namespace

// Walks a tree of assignments and records each one in the hierarchy's table under one of three
// keys: the plain name, NEXT of the name, or SMALLINIT of the name. The three kinds therefore
// never collide, and a repeated key is how a double assignment is found. The running argument is
// the condition under which this process's next assignments apply.
void compileFlattenProcessRecur(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr expr, node_ptr context, node_ptr running,
                                FlatHierarchy_ptr fh) {
  if (expr == Nil) return;
  NodeMgr_ptr nodes = fm_nodes(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  FmLineGuard line(node_get_lineno(expr));
  switch (node_get_type(expr)) {
    case CONTEXT:
      // A CONTEXT node replaces the current context for its subtree instead of extending it.
      compileFlattenProcessRecur(env, st, cdr(expr), car(expr), running, fh);
      return;
    case AND:
    case CONS:
      // The left branch goes first, so assignments are recorded in list order and a reassignment
      // is reported at the later one.
      compileFlattenProcessRecur(env, st, car(expr), context, running, fh);
      compileFlattenProcessRecur(env, st, cdr(expr), context, running, fh);
      return;
    case EQDEF:
      break;
    default:
      ErrorMgr_internal_error(errmgr, "compileFlattenProcessRecur: type = %d", node_get_type(expr));
  }
  node_ptr target = car(expr);
  node_ptr value = cdr(expr);
  const int kind = node_get_type(target);
  if (kind == NEXT) {
    node_ptr name = fm_resolved(st, car(target), context);
    node_ptr key = NodeMgr_find_node(nodes, NEXT, name, Nil);
    node_ptr previous = FlatHierarchy_lookup_assign(fh, key);
    // With a selector, several processes may assign the same next value, and each new one wraps
    // the previous entry as its fallback. If the top module sets next(x) to 1 and p1 then sets it
    // to 2, the entry ends as: 2 if p1.running, else 1 if running, else x. Without a selector a
    // second assignment is an error.
    if (MarvoEnv_has_value(env, ENV_PROC_SELECTOR_VNAME)) {
      // A process that does not run leaves the variable as it was.
      value = NodeMgr_new_node(nodes, CASE, NodeMgr_new_node(nodes, COLON, running, value),
                               previous != Nil ? previous : name);
    } else if (previous != Nil) {
      ErrorMgr_error_reassigning(errmgr, name);
    }
    FlatHierarchy_insert_assign(fh, key, value);
    return;
  }
  if (kind == SMALLINIT) {
    node_ptr name = fm_resolved(st, car(target), context);
    node_ptr key = NodeMgr_find_node(nodes, SMALLINIT, name, Nil);
    // An initial value has no running condition to tell processes apart, so a second one is an
    // error even when there are processes.
    if (FlatHierarchy_lookup_assign(fh, key) != Nil) ErrorMgr_error_reassigning(errmgr, name);
    FlatHierarchy_insert_assign(fh, key, value);
    return;
  }
  node_ptr name = fm_resolved(st, target, context);
  // The same holds for a plain assignment: one per variable, whichever process makes it.
  if (FlatHierarchy_lookup_assign(fh, name) != Nil) ErrorMgr_error_reassigning(errmgr, name);
  FlatHierarchy_insert_assign(fh, name, value);
}

// Works in place on the hierarchy, replacing each section by its processed form. The order
// matters: process variables first, then the sections, then the assignment table, and only then
// the checks, which read the results.
void Compile_ProcessHierarchy(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer, FlatHierarchy_ptr fh,
                              node_ptr context, bool create_process_variables, bool calc_vars_constraints) {
  NodeMgr_ptr nodes = fm_nodes(env);
  // A single pair means there is only the top module, so no selector is made and next assignments
  // stay unguarded. This has to run before the assignment loop below, which behaves differently
  // once the selector exists.
  if (create_process_variables && list_length(FlatHierarchy_get_assign(fh)) > 1) {
    declare_processes(env, st, layer, fh);
  }

  FlatHierarchy_set_init(fh, Compile_FlattenSexp(st, FlatHierarchy_get_init(fh), context));
  FlatHierarchy_set_trans(fh, Compile_FlattenSexp(st, FlatHierarchy_get_trans(fh), context));
  FlatHierarchy_set_invar(fh, Compile_FlattenSexp(st, FlatHierarchy_get_invar(fh), context));
  FlatHierarchy_set_urgent(fh, Compile_FlattenSexp(st, FlatHierarchy_get_urgent(fh), context));

  // The lists were built by prepending: back to source order.
  FlatHierarchy_set_justice(fh, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_justice(fh)), context));
  FlatHierarchy_set_compassion(fh, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_compassion(fh)), context));
  FlatHierarchy_set_pred(fh, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_preds(fh)), context));
  FlatHierarchy_set_mirror(fh, Compile_FlattenSexp(st, reverse(FlatHierarchy_get_mirrors(fh)), context));

  // The properties are only put back in order, not flattened here, so the checks below and the
  // property database receive them unflattened.
  FlatHierarchy_set_spec(fh, reverse(FlatHierarchy_get_spec(fh)));
  FlatHierarchy_set_ltlspec(fh, reverse(FlatHierarchy_get_ltlspec(fh)));
  FlatHierarchy_set_invarspec(fh, reverse(FlatHierarchy_get_invarspec(fh)));
  FlatHierarchy_set_pslspec(fh, reverse(FlatHierarchy_get_pslspec(fh)));
  FlatHierarchy_set_compute(fh, reverse(FlatHierarchy_get_compute(fh)));
  FlatHierarchy_set_property_patterns(fh, reverse(FlatHierarchy_get_property_patterns(fh)));
  FlatHierarchy_set_psynth_problems(fh, reverse(FlatHierarchy_get_psynth_problems(fh)));
  FlatHierarchy_set_kltl_problems(fh, reverse(FlatHierarchy_get_kltl_problems(fh)));

  // The top module's pair comes first and the processes follow in reverse
  // order of completion: visit the top module, then the processes in order
  // of completion.
  std::vector<node_ptr> pairs;
  for (node_ptr l = FlatHierarchy_get_assign(fh); l != Nil; l = cdr(l)) pairs.push_back(car(l));
  std::vector<node_ptr> visit;
  if (!pairs.empty()) {
    // For pairs top, p2, p1 the visit order is top, p1, p2. It decides how guarded next
    // assignments nest: the process visited last ends up as the outermost case.
    visit.push_back(pairs.front());
    for (size_t i = pairs.size(); i > 1; --i) visit.push_back(pairs[i - 1]);
  }
  node_ptr running_atom = fm_atom(env, "running");
  node_ptr assign = Nil;
  for (node_ptr pair : visit) {
    node_ptr flat = Compile_FlattenSexp(st, cdr(pair), Nil);
    node_ptr process_running = fm_resolved(st, running_atom, car(pair));
    // Prepending reverses the visit order, so top, p1, p2 is stored as p2, p1, top. After this
    // loop the top module's pair is last, and code that expects it first must not read the rebuilt
    // list.
    assign = NodeMgr_cons(nodes, NodeMgr_cons(nodes, car(pair), flat), assign);
    // The flattened body is passed with a Nil context. The running name only has an effect when
    // the selector has been declared.
    compileFlattenProcessRecur(env, st, flat, Nil, process_running, fh);
  }
  FlatHierarchy_set_assign(fh, assign);

  // Placed after the loop so that the assignment table is already complete, and before the early
  // return so that it happens even when checks are disabled.
  if (calc_vars_constraints) FlatHierarchy_calculate_vars_constraints(fh);

  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  // This return skips everything that follows: the next checks, type checking, and the
  // input-variable and assignment checks.
  if (opt_syntactic_checks_disabled(opts)) {
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "WARNING *** Input model well-formance check skipped ***\n");
    return;
  }

  // The last argument is chosen per section, for instance false for the initial states and
  // invariants but true for the transition relation. A newly added section needs its own choice
  // here.
  Compile_check_next(st, FlatHierarchy_get_init(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_invar(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_trans(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_urgent(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_justice(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_compassion(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_compute(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_spec(fh), Nil, false);
  Compile_check_next(st, FlatHierarchy_get_invarspec(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_ltlspec(fh), Nil, true);
  Compile_check_next(st, FlatHierarchy_get_pslspec(fh), Nil, false);
  {
    SymbTableIter iter;
    // Iterates over the whole symbol table rather than just this layer, so definitions from other
    // layers are checked too, as are the `running` ones made above.
    for (SymbTable_gen_iter(st, &iter, STT_DEFINE | STT_ARRAY_DEFINE); !SymbTable_iter_is_end(st, &iter);
         SymbTable_iter_next(st, &iter)) {
      node_ptr define = SymbTable_iter_get_symbol(st, &iter);
      Compile_check_next(st, define, Nil, true);
      Compile_check_input_next(st, define, Nil);
    }
  }

  TypeChecker_ptr checker = SymbTable_get_type_checker(st);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  // The layer's declarations are checked before the constraints that use them.
  if (!TypeChecker_check_layer(checker, layer)) ErrorMgr_error_type_system_violation(errmgr);
  if (!TypeChecker_check_constraints(checker, FlatHierarchy_get_init(fh), FlatHierarchy_get_trans(fh),
                                     FlatHierarchy_get_invar(fh), FlatHierarchy_get_assign(fh),
                                     FlatHierarchy_get_urgent(fh), FlatHierarchy_get_justice(fh),
                                     FlatHierarchy_get_compassion(fh))) {
    ErrorMgr_error_type_system_violation(errmgr);
  }

  // These checks are tied to the same flag as the process variables; a caller that passes false
  // has to do without them.
  if (create_process_variables) {
    compileCheckForInputVars(st, fh);
    Compile_CheckAssigns(st, FlatHierarchy_get_assign(fh));
  }
}

// Returns a hierarchy that the caller owns. The tree node is optional: when it is null, no
// instance tree is filled and the related warning is skipped.
FlatHierarchy_ptr Compile_FlattenHierarchy(MarvoEnv_ptr env, SymbTable_ptr st, SymbLayer_ptr layer,
                                           node_ptr module_name, node_ptr instance_name, node_ptr actuals,
                                           bool create_process_variables, bool calc_vars_constraints, HrcNode_ptr hrc) {
  // Destroyed when a report leaves the construction, handed over otherwise.
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create(st));
  AssocGuard instances{new_assoc()};
  if (hrc != nullptr) {
    // The module is looked up here only to label the root of the tree, including its line number.
    // An unknown name is reported before construction starts.
    node_ptr module = lookup_module_hash(env, NodeMgr_find_atom(fm_nodes(env), module_name));
    if (module == Nil) ErrorMgr_error_undefined(MarvoEnv_get_error_mgr(env), module_name);
    HrcNode_set_symbol_table(hrc, st);
    HrcNode_set_lineno(hrc, node_get_lineno(module));
    HrcNode_set_name(hrc, module_name);
    HrcNode_set_instance_name(hrc, instance_name);
  }
  Compile_ConstructHierarchy(env, st, layer, module_name, instance_name, actuals, fh.get(), hrc, instances.table);
  Compile_ProcessHierarchy(env, st, layer, fh.get(), instance_name, create_process_variables, calc_vars_constraints);

  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  // Tested after processing, when the section holds its final flattened form.
  if (FlatHierarchy_get_compassion(fh.get()) != Nil) {
    StreamMgr_print_output(streams,
                           "WARNING *** The model contains COMPASSION declarations.        ***\n"
                           "WARNING *** Full fairness is not yet fully supported in Marvo. ***\n"
                           "WARNING *** Currently, COMPASSION declarations are only        ***\n"
                           "WARNING *** supported for BDD-based LTL Model Checking.        ***\n"
                           "WARNING *** Results of CTL Model Checking and of Bounded       ***\n"
                           "WARNING *** Model Checking may be wrong.                       ***\n");
  }
  // This only warns; CompileFlatten_flatten_duz later discards such a tree.
  if (hrc != nullptr && HrcNode_get_undef(hrc) != nullptr) {
    StreamMgr_print_output(streams,
                           "WARNING *** The model contains PROCESSes or ISAs. ***\n"
                           "WARNING *** The HRC hierarchy will not be usable. ***\n");
  }
  // Giving up ownership here keeps the guard from destroying the hierarchy on return.
  return fh.release();
}

// Builds the model from main, fills the property database and publishes the result in the
// environment. Returns 0 on success and 1 on failure, and each failing path calls undo before
// leaving.
int CompileFlatten_flatten_duz(MarvoEnv_ptr env, bool calc_vars_constraints) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  HrcNode_ptr hrc = MarvoEnv_has_value(env, ENV_HRC_HIERARCHY) ? MarvoEnv_get_hrc_hierarchy(env) : nullptr;
  SymbLayer_ptr layer = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  // What an earlier flattening left is not this one's to undo.
  const bool tree_was_empty = hrc != nullptr && HrcNode_get_name(hrc) == Nil && HrcNode_is_leaf(hrc);
  // A missing flag counts the same as a false one. It is read before the initialisation below, so
  // that undo shuts down only a flattener that was started by this call.
  const bool flattener_was_up =
      MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) && MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED);

  // Undoes what this flattening made: the hierarchy, the layer, the tree,
  // the module table; the rest of the environment stays as it was.
  auto undo = [&](bool keep_tree) {
    // Both pointers start as null and are cleared after use, so undo fits whatever stage was
    // reached. The hierarchy goes before the layer holding its symbols.
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    fh = nullptr;
    if (layer != nullptr) SymbTable_remove_layer(st, layer);
    layer = nullptr;
    // The tree is cleaned only if it was blank on entry and is still the one in the environment.
    // Calls made after the tree may have been removed from the environment pass true, so they
    // never reach this lookup.
    if (!keep_tree && tree_was_empty && MarvoEnv_get_hrc_hierarchy(env) == hrc) HrcNode_cleanup(hrc);
    if (!flattener_was_up) CompileFlatten_quit_flattener(env);
  };

  // The layer and the hierarchy are captured by reference, so undo can see how far a failed build
  // got. If the layer exists but flattening failed, fh is still null, because
  // Compile_FlattenHierarchy has already destroyed its own.
  const bool built = ErrorMgr_protect(errmgr, [&] {
    CompileFlatten_init_flattener(env);
    layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_BOTTOM);
    SymbTable_layer_add_to_class(st, "model", "Model Class");
    SymbTable_set_default_layers_class_name(st, "Model Class");
    fh = Compile_FlattenHierarchy(env, st, layer, fm_atom(env, "main"), Nil, Nil, true, calc_vars_constraints, hrc);
  });
  if (!built) {
    undo(false);
    return 1;
  }

  // A tree with undefined parts is destroyed and its environment entry removed together, so
  // nothing can reach the freed nodes through the environment.
  if (hrc != nullptr && HrcNode_get_undef(hrc) != nullptr) {
    HrcNode_destroy_recur(hrc);
    MarvoEnv_remove_value(env, ENV_HRC_HIERARCHY);
    hrc = nullptr;
  }

  // An environment without the problem package (a partial start-up) has
  // no property database to fill.
  int filled = 0;
  // Without a property database this is true at once and filled stays 0, so the step counts as a
  // success.
  const bool ok = !MarvoEnv_has_value(env, ENV_PROP_DB) || ErrorMgr_protect(errmgr, [&] {
    filled = PropDbAccessor_fill(MarvoEnv_get_prop_db(env), st, FlatHierarchy_get_spec(fh),
                                 FlatHierarchy_get_compute(fh), FlatHierarchy_get_ltlspec(fh),
                                 FlatHierarchy_get_pslspec(fh), FlatHierarchy_get_invarspec(fh));
  });
  // There are two ways to fail: an error report makes ok false, while a nonzero result comes back
  // without one.
  if (!ok || filled != 0) {
    undo(true);
    if (MarvoEnv_has_value(env, ENV_PROBLEM_DB)) {
      ProblemDb_remove_problems(MarvoEnv_get_problem_db(env), -1);
    }
    // Only this failure path clears the mark that a model has been read.
    cmp_struct_unset_read_model(cmps);
    return 1;
  }

  // Checked after the build, so a model that flattened without reports is still refused here if
  // the parser had recorded syntax errors.
  if (Parser_get_syntax_errors_list(env) != Nil) {
    StreamMgr_print_error(streams, "\nWarning! Syntax errors have been found, no flattening is possible.\n");
    StreamMgr_print_error(streams, "However, as option '%s' is set, a partial construction\nof the HRC was done.\n",
                          "parser_is_lax");
    StreamMgr_print_error(streams, "This allows you to dump the HRC.\n");
    // Nothing was flattened that could be used: the partial tree alone
    // stays, for dumping.
    undo(true);
    // The tree is marked as built but the hierarchy is not marked as flattened, even though the
    // result is 1.
    cmp_struct_set_hrc_built(cmps);
    return 1;
  }

  // From here on the hierarchy is reached through the environment, and no later step fails or
  // calls undo.
  MarvoEnv_set_value(env, ENV_FLAT_HIERARCHY, fh);
  if (MarvoEnv_has_value(env, ENV_TRACE_MGR)) {
    TraceMgr_register_layer(MarvoEnv_get_trace_mgr(env), "model");
  }
  cmp_struct_set_hrc_built(cmps);
  cmp_struct_set_flatten_hrc(cmps);
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0)) {
    Logger_log(MarvoEnv_get_logger(env), "...done\n");
  }
  return 0;
}
