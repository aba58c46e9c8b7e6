// Construction of the twin plant.
#include "safety/core/diag/diagTwinPlant.h"

#include <cstring>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/simp/fsm/ModelSimplifierExpr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "safety/core/diag/diag.h"
#include "safety/core/diag/diagObservable.h"
#include "safety/core/diag/diagUtils.h"

// Builds the twin plant: two copies of the user's model side by side, tied together by constraints
// on what is observed. Diag_build_twin_plant renames the user's main module, puts a new main with
// two instances of it in front, and flattens the result. It then edits the flat hierarchy in a
// fixed order: stuttering, equalities of the observables, history, and a final refresh that
// recomputes the derived data. BuildState records how far the build has come, so that undo reverts
// just that much. Diag_simplifyTwinPlant works separately, replacing the environment's state
// machine by a simplified one.
node_ptr diag_name(MarvoEnv_ptr env, const char* text) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, Nil, sym_intern(env, text));
}

// New constraints go in front of a section. A section is a tree of
// conjunctions whose leaves are its constraints (the type checker reads it
// so), so a constraint joins it under a conjunction node even when the
// section was empty.
node_ptr diag_conjoin(MarvoEnv_ptr env, node_ptr e, node_ptr section) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), AND, e, section);
}
void diag_add_init(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr e) {
  FlatHierarchy_set_init(fh, diag_conjoin(env, e, FlatHierarchy_get_init(fh)));
}
void diag_add_invar(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr e) {
  FlatHierarchy_set_invar(fh, diag_conjoin(env, e, FlatHierarchy_get_invar(fh)));
}
void diag_add_trans(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr e) {
  FlatHierarchy_set_trans(fh, diag_conjoin(env, e, FlatHierarchy_get_trans(fh)));
}

// Any kind other than input or frozen is declared as a state variable. The name goes both to the
// symbol layer and to the variable set of the flat hierarchy, because later steps read one or the
// other.
void diag_declare_bool(MarvoEnv_ptr env, SymbLayer_ptr layer, FlatHierarchy_ptr fh, node_ptr name, int kind) {
  SymbType_ptr type = SymbType_create(env, TAG_BOOLEAN, Nil);
  if (kind == STT_INPUT_VAR) {
    SymbLayer_declare_input_var(layer, name, type);
  } else if (kind == STT_FROZEN_VAR) {
    SymbLayer_declare_frozen_var(layer, name, type);
  } else {
    SymbLayer_declare_state_var(layer, name, type);
  }
  FlatHierarchy_add_var(fh, name);
}

namespace {

constexpr const char* kModelLayer = "model";

// Null stands for Nil, for a node of another kind and for an atom without text, so callers must
// test the result before comparing it.
const char* atom_text(node_ptr atom) {
  return atom != Nil && node_get_type(atom) == ATOM && car(atom) != Nil
             ? UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom)))
             : nullptr;
}

// The name text of a parsed module.
const char* module_name(node_ptr module) {
  // A module's first part is its head and the head's first part is the name atom, the same shape
  // get_twin_mockup builds.
  if (module == Nil || node_get_type(module) != MODULE || car(module) == Nil) return nullptr;
  return atom_text(car(car(module)));
}

// Names are compared by text, and the first match in list order wins. Modules without a readable
// name are skipped; Nil means that none matched.
node_ptr find_module(node_ptr modules, const char* name) {
  for (node_ptr l = modules; l != Nil; l = cdr(l)) {
    const char* text = module_name(car(l));
    if (text != nullptr && std::strcmp(text, name) == 0) return car(l);
  }
  return Nil;
}

// What one build changes, so that a failure puts it back.
struct BuildState {
  MarvoEnv_ptr env;
  node_ptr user_modules = Nil;  // the parsed module list as the user's model had it
  bool tree_replaced = false;   // the module list is the twin plant's
  bool flattened = false;       // the twin plant was flattened into the environment
  // Taken before flattening, so that undo shuts the flattener down only when this build started
  // it.
  bool flattener_was_up = false;
  // Also taken before flattening: undo clears the hierarchy tree only if it was empty at that
  // point, and so leaves a tree that was there before alone.
  bool hrc_was_empty = false;
};

// Undoes the build: the user's module list comes back, and the layer, flat
// hierarchy, module table, hierarchy tree, properties and build flags the
// flattening made go.
void undo(BuildState& b) {
  MarvoEnv_ptr env = b.env;
  // The two flags are independent. If flattening itself reports an error, only the module list has
  // been replaced, and this block is skipped while the list is still restored below.
  if (b.flattened) {
    // The hierarchy is taken out of the environment before it is destroyed, so the environment
    // never holds a pointer to a freed one.
    auto* fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_remove_value(env, ENV_FLAT_HIERARCHY));
    if (fh != nullptr) FlatHierarchy_destroy(fh);
    SymbTable_ptr st = MarvoEnv_get_symb_table(env);
    if (SymbLayer_ptr layer = SymbTable_get_layer(st, kModelLayer)) SymbTable_remove_layer(st, layer);
    if (MarvoEnv_has_value(env, ENV_TRACE_MGR)) TraceMgr_unregister_layer(MarvoEnv_get_trace_mgr(env), kModelLayer);
    if (MarvoEnv_has_value(env, ENV_PROP_DB)) ProblemDbAccessor_clean(PROBLEM_DB_ACCESSOR(MarvoEnv_get_prop_db(env)));
    if (b.hrc_was_empty && MarvoEnv_has_value(env, ENV_HRC_HIERARCHY)) HrcNode_cleanup(MarvoEnv_get_hrc_hierarchy(env));
    if (!b.flattener_was_up) CompileFlatten_quit_flattener(env);
    cmp_struct_unset_flatten_hrc(cmps);
    cmp_struct_unset_hrc_built(cmps);
  }
  if (b.tree_replaced) Parser_set_parsed_tree(b.user_modules);
}

// The type of an observable's left name: a variable's declared type, or
// the type of a define's flattened body.
SymbType_ptr symbol_type(SymbTable_ptr st, node_ptr name) {
  // The name must be a declared variable or define; check_observables establishes that before
  // calling.
  if (SymbTable_is_symbol_var(st, name)) return SymbTable_get_var_type(st, name);
  return TypeChecker_get_expression_type(SymbTable_get_type_checker(st), SymbTable_get_define_flatten_body(st, name),
                                         Nil);
}

// Runs on the flattened twin plant, since the left names exist only there. It stops at the first
// observable that is missing, is neither variable nor define, or has an unsupported type, after
// printing the reason.
bool check_observables(MarvoEnv_ptr env, Diag_TwinPlantParams_ptr params) {
  if (params->observables == nullptr) return true;
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 3);
  for (Siter it = Slist_first(params->observables); !Siter_is_end(it); it = Siter_next(it)) {
    // Checking the left name is enough: both copies are instances of one module, so the right twin
    // is declared alike.
    node_ptr name = Diag_Observable_get_twinL_name(static_cast<Diag_Observable_ptr>(Siter_element(it)));
    if (verbose) StreamMgr_nprint_error(streams, printer, "checking type of symbol '%N'\n", name);
    if (!SymbTable_is_symbol_declared(st, name)) {
      StreamMgr_nprint_error(streams, printer, "Symbol '%N' not found in model.\n", name);
      return false;
    }
    if (!SymbTable_is_symbol_var(st, name) && !SymbTable_is_symbol_define(st, name)) {
      StreamMgr_nprint_error(streams, printer, "Symbol '%N' is not a variable nor a define.\n", name);
      return false;
    }
    SymbType_ptr type = symbol_type(st, name);
    if (type == nullptr ||
        !(SymbType_is_enum(type) || SymbType_is_integer(type) || SymbType_is_boolean(type) || SymbType_is_word(type))) {
      StreamMgr_nprint_error(streams, printer, "Error: Observable '%N' is of an unsupported type.\n", name);
      return false;
    }
  }
  return true;
}

// The left copy's delta_t name, Nil when none is named; false after the
// message when it is not a usable one.
bool check_delta_t(MarvoEnv_ptr env, Diag_TwinPlantParams_ptr params, node_ptr* delta_t) {
  *delta_t = Nil;
  if (params->delta_t == nullptr || *params->delta_t == '\0') return true;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const bool verbose = opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 3);
  if (verbose) StreamMgr_print_output(streams, "parsing delta_t string '%s'\n", params->delta_t);
  node_ptr name = build_dot_name_from_string(env, params->delta_t);
  // The name must be given as in the user's model, without a copy's tag: a name already tagged is
  // refused, and a plain dt becomes twin_L.dt below.
  if (name == Nil || get_twin_tag(name) != Nil) {
    StreamMgr_print_error(streams, "Error: The selected delta_t name cannot be found in the model.\n");
    return false;
  }
  name = attach_twin_tag(MarvoEnv_get_node_mgr(env), name, sym_intern(env, DIAG_TWIN_L));
  if (verbose)
    StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(env), "validating delta_t variable '%N'\n", name);
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  if (!SymbTable_is_symbol_declared(st, name)) {
    StreamMgr_print_error(streams, "Error: The selected delta_t name cannot be found in the model.\n");
    return false;
  }
  // Only a variable gets a type here. A define keeps the null type and is refused by the next test
  // with the message about types.
  SymbType_ptr type = SymbTable_is_symbol_var(st, name) ? SymbTable_get_var_type(st, name) : nullptr;
  if (type == nullptr || !(SymbType_is_integer(type) || SymbType_is_real(type) || SymbType_is_pure_int_enum(type))) {
    StreamMgr_print_error(streams, "Error: Delta-t variable has an unsupported type.\n");
    return false;
  }
  if (!SymbTable_is_symbol_input_var(st, name)) {
    StreamMgr_print_error(streams, "Error: Delta-t variable is not an input variable.\n");
    return false;
  }
  *delta_t = name;
  return true;
}

// Stuttering: a stuttering copy keeps its state and sees none of its
// constraints; steps 10.2 to 10.4 of the construction.
void add_stutter(MarvoEnv_ptr env, Diag_TwinPlantParams_ptr params, FlatHierarchy_ptr fh) {
  // Must run before the other constraints are added: the sections are guarded as they stand now,
  // and whatever is conjoined afterwards holds during stuttering too.
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  SymbLayer_ptr layer = SymbTable_get_layer(st, kModelLayer);
  node_ptr sl = diag_name(env, DIAG_STUTTER_L);
  node_ptr sr = diag_name(env, DIAG_STUTTER_R);
  diag_declare_bool(env, layer, fh, sl, STT_INPUT_VAR);
  diag_declare_bool(env, layer, fh, sr, STT_INPUT_VAR);
  // INPUT and TRANS are rewritten so that each conjunct binds only while its copy moves. Were the
  // constraints further down added first, they would be guarded as well, and a stuttering copy
  // could change its state.
  FlatHierarchy_set_input(fh, add_stutter_constraints(env, FlatHierarchy_get_input(fh)));
  FlatHierarchy_set_trans(fh, add_stutter_constraints(env, FlatHierarchy_get_trans(fh)));
  node_ptr left = sym_intern(env, DIAG_TWIN_L);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // The variables are copied out first, because the loop below edits the flat hierarchy the set
  // comes from.
  std::vector<node_ptr> vars;
  Set_t var_set = FlatHierarchy_get_vars(fh);
  for (Set_Iterator_t it = Set_GetFirstIter(var_set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    vars.push_back(static_cast<node_ptr>(Set_GetMember(var_set, it)));
  }
  for (node_ptr v : vars) {
    node_ptr tag = get_twin_tag(v);
    // Untagged names belong to neither copy, as with the two stutter variables just declared.
    // Inputs and frozen variables are passed over because only state variables need a rule that
    // keeps their value.
    if (tag == Nil || !SymbTable_is_symbol_state_var(st, v)) continue;
    node_ptr s = tag == left ? sl : sr;
    node_ptr next_v = NodeMgr_find_node(nodes, NEXT, v, Nil);
    // An assignment to next(v) would still force a new value while the copy stutters, so it must
    // be changed itself; a constraint beside it would contradict it.
    node_ptr e = FlatHierarchy_lookup_assign(fh, next_v);
    if (e != Nil) {
      // With next(x) := x + 1 in the left copy, the new assignment is next(x) := x + 1 when the
      // left copy moves and next(x) := x when it stutters.
      update_fh_assign(env, fh, next_v, ExprMgr_ite(exprs, s, v, e, st));
    } else {
      // Without an assignment the next value was bound only by TRANS, whose conjuncts are now
      // lifted during stuttering, so the variable would be free to take any value. This constraint
      // holds it.
      diag_add_trans(env, fh, ExprMgr_implies(exprs, s, ExprMgr_equal(exprs, v, next_v, st)));
    }
  }
  node_ptr not_l = ExprMgr_not(exprs, sl);
  node_ptr not_r = ExprMgr_not(exprs, sr);
  // Only the name is used here; add_history declares the variable later in the same build, under
  // the same history option.
  node_ptr h = diag_name(env, DIAG_HISTORY_VAR);
  if (params->history && !params->asynchronous) {
    // In the synchronous case neither copy may stutter while the observations agree. Together with
    // the constraint of add_history this makes both stutter variables follow the history: both
    // false while it is true, both true once it is false.
    diag_add_trans(env, fh, ExprMgr_implies(exprs, h, ExprMgr_and(exprs, not_l, not_r)));
  } else if (params->history) {
    // In the asynchronous case one copy may wait for the other, but not both at once, so each step
    // makes progress while the observations agree.
    diag_add_trans(env, fh, ExprMgr_implies(exprs, h, ExprMgr_or(exprs, not_l, not_r)));
  } else {
    // Without history there is no halted phase, so at least one copy moves at each step.
    diag_add_trans(env, fh, ExprMgr_or(exprs, not_l, not_r));
  }
}

// The constraints of the observables (step 11); with history the
// equalities go to the two accumulators instead of the sections.
void add_observables(MarvoEnv_ptr env, Diag_TwinPlantParams_ptr params, FlatHierarchy_ptr fh, node_ptr delta_t,
                     node_ptr* state_eqs, node_ptr* input_eqs) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  const bool stutter = Diag_TwinPlantParams_stutter_mode(params);
  const bool synthesis = Diag_TwinPlantParams_synthesis_mode(params);
  // With the tag removed, one comparison recognises the delta_t variable of either copy.
  node_ptr delta_plain = delta_t != Nil ? strip_twin_tag(nodes, delta_t) : Nil;
  node_ptr sl = diag_name(env, DIAG_STUTTER_L);
  node_ptr sr = diag_name(env, DIAG_STUTTER_R);
  node_ptr zero = ExprMgr_number(exprs, 0);
  NodeList_ptr layers = SymbTable_get_layers(st);
  std::vector<SymbLayer_ptr> in_order;
  for (ListIter l = NodeList_get_first_iter(layers); !ListIter_is_end(l); l = ListIter_get_next(l)) {
    in_order.push_back(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, l)));
  }
  for (SymbLayer_ptr layer : in_order) {
    if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 2)) {
      StreamMgr_print_output(streams, "Processing observables in layer %s.\n", SymbLayer_get_name(layer));
    }
    // The symbols are copied out before any is handled, because activation variables may be
    // declared in this same layer during the loop. They would otherwise disturb the walk and the
    // parity test.
    std::vector<node_ptr> symbols;
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_STATE_VAR | STT_INPUT_VAR | STT_DEFINE);
         !SymbLayer_iter_is_end(layer, &iter); SymbLayer_iter_next(layer, &iter)) {
      symbols.push_back(SymbLayer_iter_get_symbol(layer, &iter));
    }
    // The two stutter variables come as a pair and keep the count even. The single history
    // variable would make it odd, so add_history must run after this function.
    if (symbols.size() % 2 != 0) error_unreachable_code_msg("Bug: uneven number of twin variables.");
    std::vector<bool> taken(symbols.size(), false);
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      if (taken[i]) continue;
      // Marking both members of a pair gives one constraint per pair: twin_L.x takes twin_R.x with
      // it, and the later position of twin_R.x is skipped.
      taken[i] = true;
      node_ptr o = symbols[i];
      const bool is_delta = delta_plain != Nil && get_twin_tag(o) != Nil && strip_twin_tag(nodes, o) == delta_plain;
      if (!is_delta && !symb_is_observable(env, params->observables, o)) continue;
      node_ptr t = Nil;
      // The search starts behind the current symbol, since an earlier one would already have
      // claimed it as its twin.
      for (std::size_t j = i + 1; j < symbols.size() && t == Nil; ++j) {
        if (!taken[j] && names_are_twins(env, o, symbols[j], false)) {
          t = symbols[j];
          taken[j] = true;
        }
      }
      // Every symbol of a copy has its twin in the same layer.
      if (t == Nil) error_unreachable_code_msg("Bug: observable without twin.");
      const bool input = SymbTable_is_symbol_input_var(st, o);
      node_ptr c = ExprMgr_equal(exprs, o, t, st);
      if (is_delta) {
        // Time must not pass for a stuttering copy, and the equality below ties the two deltas
        // together. So if either copy stutters, both deltas are zero.
        if (stutter) {
          node_ptr stutters = ExprMgr_or(exprs, sl, sr);
          diag_add_trans(env, fh, ExprMgr_implies(exprs, stutters, ExprMgr_equal(exprs, o, zero, st)));
          diag_add_trans(env, fh, ExprMgr_implies(exprs, stutters, ExprMgr_equal(exprs, t, zero, st)));
        }
        // An input belongs to a step and not to a state, so its equality goes to TRANS.
        if (input) {
          diag_add_trans(env, fh, c);
        } else {
          diag_add_invar(env, fh, c);
        }
        // The time equality is settled here: it gets no activation variable and is not collected
        // for the history, so it still holds after the observations have differed.
        continue;
      }
      // In synthesis the equality binds only if the sensor is active: with a false, the two copies
      // may show different values of this observable.
      if (synthesis) {
        node_ptr a = Diag_Observable_get_activation_name(get_observable_by_name(env, params->observables, o));
        // The choice of sensors must not change along a path. A frozen variable has this built in;
        // for c1/c2 synthesis a state variable is used, and the constraint on the next line holds
        // it.
        diag_declare_bool(env, layer, fh, a, params->asl_synthesis ? STT_FROZEN_VAR : STT_STATE_VAR);
        if (params->c1c2_synthesis) diag_add_trans(env, fh, ExprMgr_equal(exprs, ExprMgr_next(exprs, a, st), a, st));
        c = ExprMgr_implies(exprs, a, c);
      }
      // Without history, paths whose observations differ are excluded outright. With it they
      // remain possible, and the collected equalities only decide the value of the history
      // variable.
      if (!params->history) {
        if (input) {
          diag_add_trans(env, fh, c);
        } else {
          diag_add_invar(env, fh, c);
        }
      } else if (input) {
        *input_eqs = ExprMgr_and_nil(exprs, c, *input_eqs);
      } else {
        *state_eqs = ExprMgr_and_nil(exprs, c, *state_eqs);
      }
    }
  }
}

// Declares the history variable, which stays true as long as the observations have agreed so far.
// It names the stutter variables, so add_stutter must have declared them before.
void add_history(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr state_eqs, node_ptr input_eqs) {
  SymbTable_ptr st = MarvoEnv_get_symb_table(env);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr h = diag_name(env, DIAG_HISTORY_VAR);
  diag_declare_bool(env, SymbTable_get_layer(st, kModelLayer), fh, h, STT_STATE_VAR);
  if (state_eqs != Nil) {
    // The initial value is the agreement in the first state. An equivalence is used because an
    // implication would let the variable be false although the observations agree.
    diag_add_init(env, fh, ExprMgr_iff(exprs, h, state_eqs));
    // The old value is a conjunct, so false is final. If the observations agree in states 0 and 1,
    // differ in state 2 and agree again in state 3, the values are true, true, false, false.
    node_ptr kept = ExprMgr_and(exprs, h, ExprMgr_next(exprs, state_eqs, st));
    // Input equalities are taken without next, since they concern the step being made, while state
    // equalities are read in the state it leads to.
    if (input_eqs != Nil) kept = ExprMgr_and(exprs, kept, input_eqs);
    diag_add_trans(env, fh, ExprMgr_iff(exprs, ExprMgr_next(exprs, h, st), kept));
  } else {
    diag_add_invar(env, fh, h);
  }
  // Once the observations have differed, both copies stand still.
  diag_add_trans(env, fh,
                 ExprMgr_implies(exprs, ExprMgr_not(exprs, h),
                                 ExprMgr_and(exprs, diag_name(env, DIAG_STUTTER_L), diag_name(env, DIAG_STUTTER_R))));
}

}  // namespace

// Makes the nodes a parser would give for a main module with two variables, twin_L and twin_R,
// both of the module type the user's main is renamed to. The result is a list of one module, so
// the caller takes its first element.
node_ptr get_twin_mockup(MarvoEnv_ptr env) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr twin = NodeMgr_find_node(nodes, MODTYPE, sym_intern(env, DIAG_TWIN_MODULE), Nil);
  // The parser lists declarations last first.
  node_ptr decls =
      NodeMgr_cons(nodes, NodeMgr_new_node(nodes, COLON, sym_intern(env, DIAG_TWIN_R), twin),
                   NodeMgr_cons(nodes, NodeMgr_new_node(nodes, COLON, sym_intern(env, DIAG_TWIN_L), twin), Nil));
  node_ptr body = NodeMgr_cons(nodes, NodeMgr_new_node(nodes, VAR, decls, Nil), Nil);
  node_ptr head = NodeMgr_new_node(nodes, MODTYPE, sym_intern(env, "main"), Nil);
  return NodeMgr_cons(nodes, NodeMgr_new_node(nodes, MODULE, head, body), Nil);
}

// Compares two trees by content with an explicit stack, so deep trees do not exhaust the call
// stack. Atoms are compared by text, which lets trees match although they do not share nodes.
bool have_identical_structure(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  std::vector<std::pair<node_ptr, node_ptr>> stack{{a, b}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    // Nil matches only Nil. This test also has to come before the node kinds are read.
    if (x == Nil || y == Nil) {
      if (x != y) return false;
      continue;
    }
    if (node_get_type(x) != node_get_type(y)) return false;
    if (node_get_type(x) == ATOM) {
      const char* tx = atom_text(x);
      const char* ty = atom_text(y);
      if (tx == nullptr || ty == nullptr || std::strcmp(tx, ty) != 0) return false;
      continue;
    }
    // Leaves hold numbers, not nodes, in their parts.
    if (node_is_leaf(x)) {
      if (car(x) != car(y) || cdr(x) != cdr(y)) return false;
      continue;
    }
    stack.push_back({car(x), car(y)});
    stack.push_back({cdr(x), cdr(y)});
  }
  (void)env;
  return true;
}

// Rebuilds the conjunction without the assignments to the target; other nodes are kept as they
// are. Nil means that nothing is left.
node_ptr remove_assignment(MarvoEnv_ptr env, node_ptr assignments, node_ptr target) {
  if (assignments == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  if (node_get_type(assignments) == EQDEF) {
    return assign_ids_are_equal(env, car(assignments), target) ? Nil : assignments;
  }
  if (node_get_type(assignments) != AND) return assignments;
  node_ptr left = remove_assignment(env, car(assignments), target);
  node_ptr right = remove_assignment(env, cdr(assignments), target);
  if (left == Nil && right == Nil) return Nil;
  // Only an empty right side collapses; an empty left side is kept as a Nil branch. Removing b
  // from AND(a, b) gives a, while removing a gives AND(Nil, b).
  if (right == Nil) return left;
  return NodeMgr_find_node(nodes, AND, left, right);
}

// Replaces the assignment to the target in the first entry of the assignment list, or adds one if
// there was none. Later entries are carried over unchanged.
void update_fh_assign(MarvoEnv_ptr env, FlatHierarchy_ptr fh, node_ptr target, node_ptr value) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr block = FlatHierarchy_get_assign(fh);
  node_ptr pair = block != Nil ? car(block) : Nil;
  node_ptr assignments = pair != Nil ? cdr(pair) : Nil;
  assignments = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), assignments);
  // The old assignment has to go first, or the target would be assigned twice.
  node_ptr rest = remove_assignment(env, assignments, target);
  // A single remaining assignment gets one more conjunction level. With a left over and b new, the
  // result is AND(AND(Nil, AND(Nil, a)), AND(Nil, b)).
  if (rest != Nil && node_get_type(rest) == AND && car(rest) == Nil && cdr(rest) != Nil &&
      node_get_type(cdr(rest)) == EQDEF) {
    rest = NodeMgr_find_node(nodes, AND, Nil, rest);
  }
  node_ptr added = NodeMgr_find_node(nodes, AND, Nil, NodeMgr_find_node(nodes, EQDEF, target, value));
  node_ptr updated = rest != Nil ? NodeMgr_find_node(nodes, AND, rest, added) : added;
  node_ptr name = pair != Nil ? car(pair) : Nil;
  FlatHierarchy_set_assign(fh,
                           NodeMgr_cons(nodes, NodeMgr_cons(nodes, name, updated), block != Nil ? cdr(block) : Nil));
  // The tree and the association used by lookups are separate and both need the new value. The
  // refresh at the end of the build clears the associations, so a value entered only here would
  // not last.
  FlatHierarchy_insert_assign(fh, target, value);
}

// Gives the tag shared by all tagged names in the expression. The result is Nil both when there is
// no such name and when the two copies are mixed: twin_L.x & twin_L.y gives twin_L, twin_L.x =
// twin_R.x gives Nil.
node_ptr get_twinplant_context(MarvoEnv_ptr, node_ptr expression) {
  node_ptr found = Nil;
  bool mixed = false;
  std::vector<node_ptr> stack{expression};
  while (!stack.empty() && !mixed) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM) continue;
    const int kind = node_get_type(n);
    // Qualified names are taken whole and not searched further, because the tag is read from the
    // complete name.
    if (kind == DOT || kind == BIT || kind == ARRAY) {
      node_ptr tag = get_twin_tag(n);
      if (tag != Nil) {
        if (found != Nil && found != tag) mixed = true;
        found = tag;
      }
      // An index may name symbols too.
      if (kind == ARRAY) stack.push_back(cdr(n));
      continue;
    }
    stack.push_back(car(n));
    stack.push_back(cdr(n));
  }
  return mixed ? Nil : found;
}

// Turns each conjunct e into "copy moves -> e". The result is a new conjunction in the original
// order; Nil stays Nil.
node_ptr add_stutter_constraints(MarvoEnv_ptr env, node_ptr expression) {
  if (expression == Nil) return Nil;
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr left = sym_intern(env, DIAG_TWIN_L);
  node_ptr sl = diag_name(env, DIAG_STUTTER_L);
  node_ptr sr = diag_name(env, DIAG_STUTTER_R);
  // The conjuncts, in order, without recursion: TRANS may be a long chain.
  std::vector<node_ptr> conjuncts;
  std::vector<node_ptr> stack{expression};
  while (!stack.empty()) {
    node_ptr n = stack.back();
    stack.pop_back();
    if (n == Nil) continue;
    if (node_get_type(n) == AND || node_get_type(n) == CONS) {
      // The second part is pushed first so that the first part is popped first, which keeps the
      // conjuncts in source order.
      stack.push_back(cdr(n));
      stack.push_back(car(n));
      continue;
    }
    conjuncts.push_back(n);
  }
  node_ptr result = Nil;
  // diag_conjoin puts its constraint in front, so the list is walked backwards to keep the order:
  // e0, e1 become AND(g0 -> e0, AND(g1 -> e1, Nil)).
  for (std::size_t i = conjuncts.size(); i-- > 0;) {
    node_ptr e = conjuncts[i];
    // Conjuncts over left names are guarded by the left stutter variable and all others by the
    // right one: twin_L.x = 1 becomes !sl -> twin_L.x = 1, with sl the left stutter variable.
    node_ptr guard = ExprMgr_not(exprs, get_twinplant_context(env, e) == left ? sl : sr);
    result = diag_conjoin(env, ExprMgr_implies(exprs, guard, e), result);
  }
  return result;
}

void refresh_global_flat_hierarchy(MarvoEnv_ptr env, SymbTable_ptr st) {
  auto* fh = MarvoEnv_get_flat_hierarchy(env);
  if (fh == nullptr) return;
  // The old associations are dropped before processing fills them again from the edited sections.
  // This must therefore be the last step, after all sections and declarations have their final
  // form.
  FlatHierarchy_clear_var_expr_associations(fh);
  // Processing puts the lists it reads in source order by reversing them:
  // they already are, so they are turned round first.
  FlatHierarchy_set_justice(fh, reverse(FlatHierarchy_get_justice(fh)));
  FlatHierarchy_set_compassion(fh, reverse(FlatHierarchy_get_compassion(fh)));
  FlatHierarchy_set_pred(fh, reverse(FlatHierarchy_get_preds(fh)));
  FlatHierarchy_set_mirror(fh, reverse(FlatHierarchy_get_mirrors(fh)));
  FlatHierarchy_set_spec(fh, reverse(FlatHierarchy_get_spec(fh)));
  FlatHierarchy_set_ltlspec(fh, reverse(FlatHierarchy_get_ltlspec(fh)));
  FlatHierarchy_set_invarspec(fh, reverse(FlatHierarchy_get_invarspec(fh)));
  FlatHierarchy_set_pslspec(fh, reverse(FlatHierarchy_get_pslspec(fh)));
  FlatHierarchy_set_compute(fh, reverse(FlatHierarchy_get_compute(fh)));
  FlatHierarchy_set_property_patterns(fh, reverse(FlatHierarchy_get_property_patterns(fh)));
  FlatHierarchy_set_psynth_problems(fh, reverse(FlatHierarchy_get_psynth_problems(fh)));
  FlatHierarchy_set_kltl_problems(fh, reverse(FlatHierarchy_get_kltl_problems(fh)));
  Compile_ProcessHierarchy(env, st, SymbTable_get_layer(st, kModelLayer), fh, Nil, false, true);
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 2)) {
    StreamMgr_print_output(MarvoEnv_get_stream_mgr(env), "MainFlatHierarchy hashes and lists have been refreshed\n");
  }
}

// Replaces the environment's state machine by a simplified one. Without a machine there is nothing
// to do, and the result is 0 as well.
int Diag_simplifyTwinPlant(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  auto* old = MarvoEnv_get_sexp_fsm(env);
  if (old == nullptr) return 0;
  if (opt_verbose_level_gt(opts, 0)) StreamMgr_print_output(streams, "Simplifying main FSM ... \n");
  SexpFsm_ptr simplified = ModelSimplifierExpr_SimplifyModel(old);
  if (opt_verbose_level_gt(opts, 0)) StreamMgr_print_output(streams, "Simplifying main FSM ... done.\n");
  if (opt_verbose_level_gt(opts, 2)) {
    StreamMgr_print_output(streams, "simplified items:\n");
    bool any = false;
    const struct {
      node_ptr before, after;
      const char* line;
    } parts[] = {{SexpFsm_get_init(old), SexpFsm_get_init(simplified), "  init changed\n"},
                 {SexpFsm_get_invar(old), SexpFsm_get_invar(simplified), "  invar changed\n"},
                 {SexpFsm_get_trans(old), SexpFsm_get_trans(simplified), "  trans changed\n"},
                 {SexpFsm_get_justice(old), SexpFsm_get_justice(simplified), "  justice changed\n"},
                 {SexpFsm_get_compassion(old), SexpFsm_get_compassion(simplified), "  compassion changed\n"}};
    for (const auto& p : parts) {
      // Parts are compared by node identity, not by content, so this reports a replaced expression
      // tree.
      if (p.before != p.after) {
        StreamMgr_print_output(streams, "%s", p.line);
        any = true;
      }
    }
    if (NodeList_get_length(SexpFsm_get_vars_list(old)) != NodeList_get_length(SexpFsm_get_vars_list(simplified))) {
      StreamMgr_print_output(streams, "  number of variables changed\n");
      any = true;
    }
    if (!any) StreamMgr_print_output(streams, "  [none]\n");
  }
  MarvoEnv_set_value(env, ENV_SEXP_FSM, simplified);
  // The simplified machine stands on a table of its own, which the package
  // keeps; the one of a machine simplified before goes with that machine.
  SymbTable_ptr old_table = SexpFsm_get_symb_table(old);
  SexpFsm_destroy(old);
  if (MarvoEnv_has_value(env, DIAG_SIMPLIFIED_TABLE_KEY)) {
    auto* kept = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, DIAG_SIMPLIFIED_TABLE_KEY));
    // Only a table made by an earlier simplification is destroyed. On the first call the key is
    // absent and the old machine's table is left alone; on a second call the kept table is that of
    // the old machine and goes, after the machine that used it.
    if (kept == old_table) {
      MarvoEnv_remove_value(env, DIAG_SIMPLIFIED_TABLE_KEY);
      SymbTable_destroy(kept);
    }
  }
  // By now the key is free if the previous table was released or none was kept, and the new table
  // takes its place.
  if (!MarvoEnv_has_value(env, DIAG_SIMPLIFIED_TABLE_KEY)) {
    MarvoEnv_set_value(env, DIAG_SIMPLIFIED_TABLE_KEY, SexpFsm_get_symb_table(simplified));
  }
  return 0;
}

// Diag_build_twin_plant does not repeat these tests, so they belong before it. A missing progress
// record counts as nothing built and no failure.
bool preconditions_for_BTP_are_met(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Diag_Progress_ptr progress = Diag_get_progress(env);
  // After a failed build, undo clears the flattening flag again, so the flag tests below may pass.
  // This mark is what still refuses another attempt.
  if (progress != nullptr && progress->unrecoverable) {
    StreamMgr_print_error(streams,
                          "Error: An unrecoverable error has been encountered previously while building the "
                          "twin plant. Please start a new Marvo session to build a new twin plant.\n");
    return false;
  }
  if (progress != nullptr && progress->twin_plant_built) {
    StreamMgr_print_error(streams,
                          "Error: A twin plant has already been built. Please start a new Marvo session to "
                          "build a new twin plant.\n");
    return false;
  }
  if (cmp_struct_get_encode_variables(cmps)) {
    StreamMgr_print_error(streams, "Error: The variables of the model are already encoded.\n");
    return false;
  }
  if (cmp_struct_get_flatten_hrc(cmps)) {
    StreamMgr_print_error(streams, "Error: The hierarchy has already been flattened.\n");
    return false;
  }
  // The new main module is made from nodes: no temporary file is needed,
  // so none is probed.
  return true;
}

// Returns 0 once the twin plant is complete, or 1 after any failure. Each failure, even a missing
// main module, also marks the session as unrecoverable.
int Diag_build_twin_plant(MarvoEnv_ptr env) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  Diag_TwinPlantParams_ptr params = Diag_get_twin_plant_params(env);
  Diag_Progress_ptr progress = Diag_get_progress(env);
  BuildState b{env};
  // The state is captured by reference, so undo sees the flags as they are at the moment of
  // failure and reverts only the steps reached.
  auto fail = [&]() {
    undo(b);
    if (progress != nullptr) progress->unrecoverable = true;
    return 1;
  };
  if (params == nullptr) return fail();
  if (params->c1c2_synthesis) {
    StreamMgr_print_error(streams, "Building twin-plant for c1/c2 synthesis.\n");
  } else if (params->asl_synthesis) {
    StreamMgr_print_error(streams, "Building twin-plant for ASL synthesis.\n");
  }
  if (!cmp_struct_get_read_model(cmps) && Parser_read_model(env, nullptr) != 0) return fail();

  // Kept from here on for undo, which needs the original list once the parsed tree is replaced.
  b.user_modules = Parser_get_parsed_tree();
  if (find_module(b.user_modules, DIAG_TWIN_L) != Nil) {
    StreamMgr_print_error(streams, "Error: A module named 'twin_L' is already present in the original model.\n");
    return fail();
  }
  if (find_module(b.user_modules, DIAG_TWIN_R) != Nil) {
    StreamMgr_print_error(streams, "Error: A module named 'twin_R' is already present in the original model.\n");
    return fail();
  }
  node_ptr user_main = find_module(b.user_modules, "main");
  if (user_main == Nil) {
    StreamMgr_print_error(streams, "Error: No 'main' module found.\n");
    return fail();
  }

  // The user's main module becomes "twin" through a new name node: the
  // atom main itself, and every other use of it, stays as it is.
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  node_ptr head = car(user_main);
  // A new module node is made with the parameters, body and line number of the old one. The user's
  // own nodes are not modified, so putting the old list back is enough to restore the model.
  node_ptr renamed = NodeMgr_new_lined_node(
      nodes, MODULE, NodeMgr_new_node(nodes, MODTYPE, sym_intern(env, DIAG_TWIN_MODULE), cdr(head)), cdr(user_main),
      node_get_lineno(user_main));
  std::vector<node_ptr> modules;
  // The module to exchange is found by node identity, and the renamed one takes its position; the
  // other modules are shared by both lists.
  for (node_ptr l = b.user_modules; l != Nil; l = cdr(l)) modules.push_back(car(l) == user_main ? renamed : car(l));
  node_ptr twin_list = Nil;
  // Consing from the last element to the first keeps the source order, and the new main then goes
  // in front.
  for (std::size_t i = modules.size(); i-- > 0;) twin_list = NodeMgr_cons(nodes, modules[i], twin_list);
  twin_list = NodeMgr_cons(nodes, car(get_twin_mockup(env)), twin_list);
  Parser_set_parsed_tree(twin_list);
  b.tree_replaced = true;

  // Flattening may change the flattener's state and the hierarchy tree, so both are recorded
  // before it starts.
  b.flattener_was_up =
      MarvoEnv_has_flag(env, ENV_FLATTENER_INITIALIZED) && MarvoEnv_get_flag(env, ENV_FLATTENER_INITIALIZED);
  HrcNode_ptr hrc = MarvoEnv_has_value(env, ENV_HRC_HIERARCHY) ? MarvoEnv_get_hrc_hierarchy(env) : nullptr;
  // A nameless node without children counts as an empty tree.
  b.hrc_was_empty = hrc != nullptr && HrcNode_get_name(hrc) == Nil && HrcNode_is_leaf(hrc);
  if (CompileFlatten_flatten_duz(env, true) != 0) return fail();
  b.flattened = true;

  auto* fh = MarvoEnv_get_flat_hierarchy(env);
  node_ptr delta_t = Nil;
  // The checks look up names of the left copy, which are declared only once flattening is done.
  // They come before any section is edited.
  if (!check_observables(env, params) || !check_delta_t(env, params, &delta_t)) return fail();
  // More than one entry in the assignment list indicates processes. update_fh_assign edits only
  // the first entry and so relies on this test.
  if (llength(FlatHierarchy_get_assign(fh)) > 1) {
    StreamMgr_print_error(streams,
                          "Error: Models with process definitions are not supported by diagnosability "
                          "analysis.\n");
    return fail();
  }
  // The constraints are built in a protected region: a fatal report of the
  // compiler ends the build like any other failure.
  node_ptr state_eqs = Nil;
  node_ptr input_eqs = Nil;
  // The order matters. Stuttering first guards the model's own constraints only; the observables
  // come next and collect the equalities; the history variable is built from these; the refresh at
  // last processes everything that was added.
  const bool built = ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] {
    if (Diag_TwinPlantParams_stutter_mode(params)) add_stutter(env, params, fh);
    add_observables(env, params, fh, delta_t, &state_eqs, &input_eqs);
    if (params->history) add_history(env, fh, state_eqs, input_eqs);
    refresh_global_flat_hierarchy(env, MarvoEnv_get_symb_table(env));
  });
  if (!built) return fail();
  // Set only after all steps have succeeded; from then on preconditions_for_BTP_are_met refuses a
  // second build.
  if (progress != nullptr) progress->twin_plant_built = true;
  return 0;
}
