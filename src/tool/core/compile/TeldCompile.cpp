// Compilation of a QCT specification: components built in file order,
// then the checks, the type check, the instantiation and the steps that
// finish the specification.
#include "tool/core/compile/TeldCompile.h"

#include <memory>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/parser/reader_guards.h"
#include "tool/core/results/TeldSpecProp.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/compile/TeldAsyncVars.h"
#include "tool/core/model/TeldOperation.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldInstantiator.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/utils/TeldNode.h"

namespace {

MarvoEnv_ptr compile_env(TeldSpec_ptr spec) { return TeldSpec_get_environment(spec); }
// The normalised node is unique for its structure, which is why the code below compares such nodes
// by pointer and uses them as table keys. Names should pass through here before either.
node_ptr compile_normal(TeldSpec_ptr spec, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(compile_env(spec)), n);
}

// The node of one of the kinds under e on the first line, for the notes;
// Nil for none.
node_ptr compile_first_of(node_ptr e, int kind, int other) {
  // The containment test comes first, so that an expression without either kind costs no set.
  if (e == Nil || !TeldNode_contains_node_types(e, 2, kind, other)) return Nil;
  Set_t found = TeldNode_get_nodes_by_types(e, 2, kind, other);
  node_ptr first = Nil;
  for (Set_Iterator_t it = Set_GetFirstIter(found); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* n = static_cast<node_ptr>(Set_GetMember(found, it));
    if (first == Nil || node_get_lineno(n) < node_get_lineno(first)) first = n;
  }
  Set_ReleaseSet(found);
  return first;
}

// A declaration that discrete time cannot read, noted at its line with the
// time model that reads it.
void compile_note_declaration(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr decl, const char* what,
                              const char* reader) {
  // Puts together a sentence from its parts: for a clock port c of component A, "the clock port c
  // of component A needs the timed domain (-teld-timed)". It reads the name from the first child
  // of decl and the line from decl itself, so decl must be the bare declaration, without an input
  // or output wrapper.
  MarvoEnv_ptr env = compile_env(spec);
  TeldSpec_note_discrete_obstacle(spec, node_get_lineno(decl),
                                  std::string(what) + " " + TeldNode_sprint(env, compile_normal(spec, car(decl))) +
                                      " of component " + TeldNode_sprint(env, TeldComponent_get_name(comp)) +
                                      " needs " + reader);
}

// Both texts are put directly after "needs" in a note, so they have to read as the end of that
// sentence.
const char* kTimedReader = "the timed domain (-teld-timed)";
const char* kHybridReader = "hybrid time (teld started without -teld-discrete-time)";

// An operator of hybrid time, noted at its line.
void compile_note_operator(TeldSpec_ptr spec, node_ptr op) {
  // The whole expression under the operator is printed between the quotes, not just the operator's
  // symbol.
  std::string text = "'";
  text += TeldNode_sprint(compile_env(spec), op);
  text += "' needs ";
  text += kHybridReader;
  TeldSpec_note_discrete_obstacle(spec, node_get_lineno(op), text);
}

node_ptr compile_find(TeldSpec_ptr spec, int kind, node_ptr left, node_ptr right) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(compile_env(spec)), kind, left, right);
}

// Node kinds that the grammar never puts where they are met end the
// process: the parse tree itself is broken.
[[noreturn]] void compile_unexpected(const char* routine) {
  error_unreachable_code_msg("teld compilation: unexpected node kind in %s\n", routine);
}

void compile_check_double(TeldSpec_ptr spec, hash_ptr table, node_ptr decl) {
  TeldSyntacticCheck_check_for_double_definition(compile_env(spec), table, decl);
}

// The same check for a name that is not the first child of a node.
void compile_check_double_name(TeldSpec_ptr spec, hash_ptr table, node_ptr name, int line) {
  // The table is keyed by normalised names, so the name as parsed has to be normalised before the
  // lookup. The line comes from the caller, since a bare name is shared and may carry the line of
  // another use.
  node_ptr key = compile_normal(spec, name);
  if (find_assoc(table, key) == nullptr) return;
  Teld_warning_or_error_message(
      compile_env(spec), false,
      Teld_located_format(compile_env(spec), "Error at line %d: duplicated declaration of %N\n", 0).c_str(), line, key);
}

// A set owned by this frame until released to its new owner.
struct CompileHeldSet {
  Set_t set;
  ~CompileHeldSet() {
    if (set != nullptr) Set_ReleaseSet(set);
  }
  // Clearing the member is what hands the set over: the destructor then finds null and leaves the
  // set to its new owner.
  Set_t release() {
    Set_t s = set;
    set = nullptr;
    return s;
  }
};

// ---- Ports and declarations ---------------------------------------------------

bool compile_size_is_parametric(node_ptr size) {
  // Nil is the size of a port that is no array. A size counts as parametric once a name, a bit
  // selection or an indexed name occurs anywhere in it: N + 1 does, through the atom N, while a
  // plain number does not.
  if (size == Nil) return false;
  return TeldNode_contains_node_types(size, 4, DOT, ATOM, BIT, ARRAY);
}

// Takes either a bare declaration, as for a parameter, or one wrapped with its direction. The
// symbol is declared in both cases, but a port whose type or array size depends on parameters is
// put aside with the parametric ports instead of becoming an interface variable now, as its type
// is not settled yet.
void teld_compile_compile_port(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  node_ptr decl = node_get_type(item) == TELD_IO_PORT ? cdr(item) : item;
  TeldSpec_declare_symbol(spec, comp, decl);
  if (TeldParamUtil_is_port_type_parametric(comp, decl) ||
      compile_size_is_parametric(TeldComponent_get_array_port_size_node(comp, decl))) {
    // Given the form of a guarded declaration with Nil for the guard, so that the list of
    // parametric ports holds one kind of node. The direction wrapper stays inside it, and the line
    // is copied because this node was not made by the parser.
    node_ptr guarded = compile_find(spec, TELD_GUARDED_DECL, item, Nil);
    node_set_lineno(guarded, node_get_lineno(decl));
    TeldComponent_add_param_port(comp, guarded);
    return;
  }
  TeldComponent_declare_interface_var(comp, item);
}

void compile_check_noncontinuous(TeldSpec_ptr spec, TeldComponent_ptr, node_ptr decl) {
  TeldSyntacticCheck_check_noncontinuous_annotation(spec, decl);
}

// ---- Interface items --------------------------------------------------------------

void compile_contract(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  // The item has the shape (name, (assumption, guarantee)). Scanning its second child therefore
  // looks for time operators in both formulas at once.
  MarvoEnv_ptr env = compile_env(spec);
  teld_compile_set_time_interpretation(spec, cdr(item));
  compile_check_double(spec, TeldComponent_get_contract_assoc(comp), item);
  TeldContract_ptr contract = TeldContract_create(env);
  TeldContract_set_id(contract, compile_normal(spec, car(item)));
  TeldContract_set_assumption(contract, car(cdr(item)));
  TeldContract_set_guarantee(contract, cdr(cdr(item)));
  TeldComponent_add_contract(comp, contract);
}

// The item has the shape (header, (assumption, guarantee)), and the header (name, ((index, guard),
// bound)). The instance checks on the header and on the bound come before their children are taken
// apart.
void compile_param_contract(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  MarvoEnv_ptr env = compile_env(spec);
  teld_compile_set_time_interpretation(spec, cdr(item));
  node_ptr header = car(item);
  ParamNodes_check_param_contract_header_instance(header);
  node_ptr id = compile_normal(spec, car(header));
  node_ptr index_guard = car(cdr(header));
  // A header without an index clause has Nil here, and then both index and guard stay Nil.
  node_ptr index = index_guard != Nil ? car(index_guard) : Nil;
  node_ptr guard = index_guard != Nil ? cdr(index_guard) : Nil;
  compile_check_double_name(spec, TeldComponent_get_param_contract_assoc(comp), id, node_get_lineno(item));
  IterationBound_ptr bound = nullptr;
  // The bound has a meaning only for an index, so it is read and checked only when there is one.
  // Without an index the contract is created with a null bound, which compile_refinement tests for
  // later.
  if (index != Nil) {
    node_ptr bound_node = cdr(cdr(header));
    ParamNodes_check_cons_iteration_bound_instance(bound_node);
    bound = IterationBound_create(env, bound_node);
  }
  TeldComponent_add_param_contract(
      comp, ParamTeldContract_create(env, id, index, car(cdr(item)), cdr(cdr(item)), guard, bound));
}

// Declares the events of the operation in the component, then adds the operation, then declares a
// symbol for its port.
void compile_operation(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  node_ptr port = car(item);
  compile_check_double(spec, TeldComponent_get_operation_assoc(comp), port);
  TeldOperation_ptr op = TeldOperation_create(compile_env(spec), item);
  TeldComponent_declare_operation_events(comp, op);
  TeldComponent_add_operation(comp, op);
  // TeldSpec_declare_symbol expects a name on the left and a type on the right. The port of an
  // operation is nested deeper than that, so a node of the expected shape is made from its
  // normalised name and the second child of its second child.
  TeldSpec_declare_symbol(spec, comp,
                          compile_find(spec, TELD_OPERATION_PORT, compile_normal(spec, car(port)), cdr(cdr(port))));
}

// Each kind that carries formulas scans them for time operators itself. Refinement items differ:
// compile_component scans them before handing them over.
void compile_interface_item(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  switch (node_get_type(item)) {
    case LTLSPEC:
      teld_compile_set_time_interpretation(spec, car(item));
      compile_check_double(spec, TeldComponent_get_ltlspec_assoc(comp), car(item));
      // The last argument tells the two halves of a component apart: false for a property of the
      // interface, true for one of the refinement.
      TeldComponent_add_ltlspec(comp, item, false);
      break;
    case DEFINE:
      teld_compile_set_time_interpretation(spec, car(item));
      TeldComponent_declare_interface_define(comp, item);
      break;
    case TELD_PARAMETER:
      teld_compile_compile_port(spec, comp, item);
      break;
    case TELD_IO_PORT:
      teld_compile_compile_port(spec, comp, item);
      compile_check_noncontinuous(spec, comp, cdr(item));
      break;
    // The declaration is already guarded, so it goes to the parametric ports as it stands, without
    // passing through teld_compile_compile_port. What that routine does for other ports, declaring
    // the symbol from under the direction wrapper, is done here.
    case TELD_GUARDED_DECL: {
      node_ptr inner = car(item);
      ParamNodes_check_param_port_instance(item);
      node_ptr decl = node_get_type(inner) == TELD_IO_PORT ? cdr(inner) : inner;
      TeldSpec_declare_symbol(spec, comp, decl);
      TeldComponent_add_param_port(comp, item);
      if (node_get_type(inner) == TELD_IO_PORT) compile_check_noncontinuous(spec, comp, decl);
      break;
    }
    case TELD_TIMER:
    case TELD_DELAY:
      TeldSpec_declare_symbol(spec, comp, item);
      break;
    case TELD_PROVIDED:
    case TELD_REQUIRED:
      compile_operation(spec, comp, item);
      break;
    case TELD_CONTRACT:
      compile_contract(spec, comp, item);
      break;
    case TELD_PARAMETER_ASSUMPTIONS:
      TeldComponent_add_parameter_assumption(comp, car(item));
      break;
    case TELD_PARAM_CONTRACT:
      compile_param_contract(spec, comp, item);
      break;
    default:
      compile_unexpected("compile_interface_item");
  }
}

// ---- Refinement items -----------------------------------------------------------

// A reference (of a body, its element too) on the line of the first
// declaration of spec that writes it; a bare name is an atom shared with
// every formula, which keeps its line.
void compile_set_reference_line(TeldSpec_ptr spec, node_ptr reference, int line) {
  if (reference == Nil) return;
  const int kind = node_get_type(reference);
  if (kind == TELD_REFINEDBY_BODY) {
    node_ptr element = Nil;
    node_ptr guard = Nil;
    ParamNodes_split_refinedby_body(reference, &element, &guard);
    compile_set_reference_line(spec, element, line);
  }
  if ((kind == DOT || kind == ARRAY || kind == TELD_REFINEDBY_BODY) && TeldSpec_is_first_reference(spec, reference)) {
    node_set_lineno(reference, line);
  }
}

// The refined contract comes in three forms. A CONS is a parametric header as written. A bare name
// that belongs to a parametric contract gets a header rebuilt from that contract, so both end in
// the same shape. Another name is a plain contract and leaves header Nil, which decides further
// down which table receives the references.
void compile_refinement(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  node_ptr refined = car(item);
  node_ptr header = Nil;
  if (node_get_type(refined) == CONS) {
    ParamNodes_check_param_contract_header_instance(refined);
    header = refined;
  } else if (ParamTeldContract_ptr pc = TeldComponent_get_param_contract(comp, refined); pc != nullptr) {
    IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc);
    // The same nesting that compile_param_contract takes apart: (name, ((index, guard), bound)),
    // with Nil for a bound the contract does not have.
    header = compile_find(
        spec, CONS, refined,
        compile_find(spec, CONS,
                     compile_find(spec, CONS, ParamTeldContract_get_index_var(pc), ParamTeldContract_get_guard(pc)),
                     bound != nullptr ? IterationBound_get_self_as_node(bound) : Nil));
  }
  // Both tables are consulted whatever form this item has, so that a contract refined once plainly
  // and once with a header is also met.
  compile_check_double(spec, TeldComponent_get_refinement_assoc(comp), item);
  compile_check_double(spec, TeldComponent_get_param_refine_assoc(comp), item);
  CompileHeldSet refining{Set_MakeEmpty()};
  // The references carry the declaration's line, for the checks of what
  // they name: also one made before (by an earlier specification, of
  // which this one may be an instance), which had the line it was made on.
  MarvoLineScope line(node_get_lineno(item));
  // Stays Nil for a parametric contract, so the test for a contract refined by itself concerns
  // plain contracts only.
  node_ptr refined_name = header == Nil ? compile_normal(spec, refined) : Nil;
  for (node_ptr l = cdr(item); l != Nil; l = cdr(l)) {
    node_ptr reference = compile_normal(spec, car(l));
    compile_set_reference_line(spec, reference, node_get_lineno(item));
    // A contract refined by itself names no subcomponent to check against.
    if (reference == refined_name) {
      Teld_warning_or_error_message(compile_env(spec), false, "Error at line %d: contract %N is refined by itself\n",
                                    node_get_lineno(item), reference);
    }
    // For the references a.c, b.c, a.c the third one gives a warning and is dropped, leaving a set
    // of two. Normalised references make the pointer membership test sufficient.
    if (Set_IsMember(refining.set, reference)) {
      Teld_warning_or_error_message(compile_env(spec), true,
                                    "Warning: at line %d: ignored duplicated contract %N in refinedby declaration\n",
                                    node_get_lineno(item), reference);
      continue;
    }
    // Adding may return another set than the one passed in, so the result has to be stored back.
    refining.set = Set_AddMember(refining.set, reference);
  }
  // From either call on, the set belongs to the component. Leaving the function before this point
  // releases it through CompileHeldSet.
  if (header != Nil) {
    TeldComponent_add_param_refinedby(comp, header, refining.release());
  } else {
    TeldComponent_add_refinedby(comp, compile_normal(spec, refined), refining.release());
  }
}

// A CONS list of nodes as a new ordered list.
Olist_ptr compile_olist(node_ptr list) {
  // A Nil list gives an empty ordered list, not null. Callers for which absence matters, such as
  // compile_param_connection, must test before calling.
  Olist_ptr result = Olist_create();
  for (node_ptr l = list; l != Nil; l = cdr(l)) Olist_append(result, car(l));
  return result;
}

void teld_compile_compile_validation_prop(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item, int kind) {
  compile_check_double(spec, TeldComponent_get_validation_props_assoc(comp), item);
  // The nodes the normaliser makes carry the declaration's line, so that
  // a type error in the formula is told there.
  ParserSharedLineGuard line;
  // Set before the normalisation below, since new nodes take their line from this shared variable
  // when they are made.
  marvo_yylineno = node_get_lineno(item);
  node_ptr prop = compile_normal(spec, item);
  // The property has the shape (name, (formula, list of identifiers)). A consistency property
  // lacks the formula level, which is why compile_refinement_item builds that one itself.
  node_ptr body = cdr(prop);
  TeldComponent_add_validation_prop(
      comp, TeldValidationProp_create(compile_env(spec), car(prop), TeldComponent_get_name(comp),
                                      compile_olist(cdr(body)), car(body), static_cast<ValidationType>(kind)));
}

// Finds the instance name under the guard: a single subcomponent has it as its first child, an
// array one level deeper, beside its size. The name is then tested against the plain and the
// parametric subcomponents, because both kinds share one space of instance names.
void teld_compile_compile_param_subcomp_node(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr guarded) {
  node_ptr inner = car(guarded);
  node_ptr instance = Nil;
  switch (node_get_type(inner)) {
    case TELD_SUB:
      instance = car(inner);
      break;
    case TELD_SUB_ARRAY:
      instance = car(car(inner));
      break;
    default:
      compile_unexpected("teld_compile_compile_param_subcomp_node");
  }
  compile_check_double_name(spec, TeldComponent_get_sub_type(comp), instance, node_get_lineno(inner));
  compile_check_double_name(spec, TeldComponent_get_param_sub_assoc(comp), instance, node_get_lineno(inner));
  // The same node goes into the list, which keeps the order of declaration, and into the table,
  // which finds it by its normalised instance name. The two have to be kept in step.
  Olist_append(TeldComponent_get_param_sub_list(comp), guarded);
  insert_assoc(TeldComponent_get_param_sub_assoc(comp), compile_normal(spec, instance), guarded);
}

// The item has the shape ((target, source), tail), where the tail holds an optional guard and an
// optional for-clause without a tag telling which of them is present.
void compile_param_connection(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  node_ptr target = car(car(item));
  node_ptr source = cdr(car(item));
  node_ptr tail = cdr(item);
  node_ptr guard = Nil;
  node_ptr for_clause = Nil;
  // The pair (guard, for-clause) is a DOT whose right child is the
  // for-clause, a list; a dotted name used as a guard has a name there.
  if (tail != Nil && node_get_type(tail) == DOT && cdr(tail) != Nil && node_get_type(cdr(tail)) == CONS) {
    guard = car(tail);
    for_clause = cdr(tail);
  } else if (tail != Nil && node_get_type(tail) == CONS) {
    for_clause = tail;
  } else {
    guard = tail;
  }
  // The iteration bounds are the list held in the first child of the clause. Null, as opposed to
  // an empty list, says that there is no for-clause.
  Olist_ptr bounds = for_clause != Nil ? compile_olist(car(for_clause)) : nullptr;
  TeldComponent_add_param_connection(comp,
                                     ParamTeldConnection_create(compile_env(spec), target, source, guard, bounds));
}

// Files each item under its own table or list of the component. The interface has been compiled by
// then, so contracts and parameters declared there can be looked up.
void compile_refinement_item(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr item) {
  switch (node_get_type(item)) {
    case TRANS:
      TeldComponent_add_trans(comp, car(item));
      break;
    case INIT:
      TeldComponent_add_init(comp, car(item));
      break;
    case INVAR:
      TeldComponent_add_invar(comp, car(item));
      break;
    case JUSTICE:
      TeldComponent_add_fairness(comp, car(item));
      break;
    case URGENT:
      TeldComponent_add_urgent(comp, car(item));
      // The flag is raised once, while the note is made for every URGENT item, so that each of
      // them is reported at its line.
      if (!TeldSpec_is_there_urgent(spec)) TeldSpec_set_is_there_urgent(spec);
      TeldSpec_note_discrete_obstacle(spec, node_get_lineno(item), std::string("URGENT needs ") + kTimedReader);
      break;
    case LTLSPEC:
      compile_check_double(spec, TeldComponent_get_ltlspec_ref_assoc(comp), car(item));
      TeldComponent_add_ltlspec(comp, item, true);
      break;
    case DEFINE:
      TeldComponent_declare_refinement_define(comp, item);
      break;
    case VAR:
      TeldSpec_declare_symbol(spec, comp, item);
      compile_check_noncontinuous(spec, comp, item);
      break;
    case TELD_SUB:
      compile_check_double(spec, TeldComponent_get_sub_type(comp), item);
      TeldComponent_declare_sub(comp, item);
      break;
    case TELD_CONNECTION:
      // A source with an indexed disjunction or conjunction has to be expanded over its index, so
      // the connection joins the parametric ones even though it has no guard and no bounds of its
      // own.
      if (TeldNode_contains_node_types(cdr(item), 2, TELD_BIG_OR, TELD_BIG_AND)) {
        TeldComponent_add_param_connection(
            comp, ParamTeldConnection_create(compile_env(spec), car(item), cdr(item), Nil, nullptr));
      } else {
        compile_check_double(spec, TeldComponent_get_connection_assoc(comp), item);
        TeldComponent_add_connection(comp, item);
      }
      break;
    case TELD_REFINE:
      compile_refinement(spec, comp, item);
      break;
    case TELD_CONSTRAINT:
      TeldComponent_add_constraint(comp, car(item));
      break;
    case TELD_CONSISTENCY: {
      compile_check_double(spec, TeldComponent_get_validation_props_assoc(comp), item);
      node_ptr prop = compile_normal(spec, item);
      // The second child of the property is the list of identifiers itself, and Nil fills the
      // place of the formula that a consistency property does not have.
      TeldComponent_add_validation_prop(
          comp, TeldValidationProp_create(compile_env(spec), car(prop), TeldComponent_get_name(comp),
                                          compile_olist(cdr(prop)), Nil, VALIDATION_CONSISTENCY));
      break;
    }
    case TELD_POSSIBILITY:
      teld_compile_compile_validation_prop(spec, comp, item, VALIDATION_POSSIBILITY);
      break;
    case TELD_ENTAILMENT:
      teld_compile_compile_validation_prop(spec, comp, item, VALIDATION_ENTAILMENT);
      break;
    case TELD_SUB_ARRAY: {
      // An array without a guard is wrapped as a guarded subcomponent whose guard is Nil, so that
      // one routine serves both. The line is copied as the wrapper is made here.
      node_ptr guarded = compile_find(spec, TELD_GUARDED_SUB, item, Nil);
      node_set_lineno(guarded, node_get_lineno(item));
      teld_compile_compile_param_subcomp_node(spec, comp, guarded);
      break;
    }
    case TELD_GUARDED_SUB:
      teld_compile_compile_param_subcomp_node(spec, comp, item);
      break;
    case TELD_PARAM_CONNECTION:
      compile_param_connection(spec, comp, item);
      break;
    default:
      compile_unexpected("compile_refinement_item");
  }
}

// ---- Components -----------------------------------------------------------------------

void compile_resolve_assertions(TeldComponent_ptr comp, TeldContract_ptr contract) {
  node_ptr assumption = TeldContract_get_assumption(contract);
  node_ptr formula = TeldComponent_get_assertion(comp, assumption, true);
  if (formula != Nil) TeldContract_set_assumption_with_assertion(contract, assumption, formula);
  node_ptr guarantee = TeldContract_get_guarantee(contract);
  formula = TeldComponent_get_assertion(comp, guarantee, true);
  if (formula != Nil) TeldContract_set_guarantee_with_assertion(contract, guarantee, formula);
}

void compile_component(TeldSpec_ptr spec, node_ptr decl) {
  MarvoEnv_ptr env = compile_env(spec);
  // Until the specification takes the component, this frame owns it, and leaving early destroys
  // it. The plain pointer beside it stays usable after the transfer.
  std::unique_ptr<TeldComponent_TAG, void (*)(TeldComponent_ptr)> held(TeldComponent_create(env),
                                                                       TeldComponent_destroy);
  TeldComponent_ptr comp = held.get();
  if (TeldSpec_folds_arrays(spec)) TeldComponent_set_fold_arrays(comp);
  node_ptr name = car(decl);
  const bool is_system = node_get_type(name) == TELD_SYSTEM;
  if (is_system) {
    // The system's name is wrapped in a TELD_SYSTEM node. An empty wrapper means the system was
    // left unnamed, and it then gets the name "system", made as an ordinary atom so that lookups
    // treat it like a written one.
    name = car(name) != Nil
               ? car(name)
               : NodeMgr_find_node(
                     MarvoEnv_get_node_mgr(compile_env(spec)), ATOM,
                     reinterpret_cast<node_ptr>(UStringMgr_find_string(MarvoEnv_get_string_mgr(env), "system")), Nil);
    if (TeldSpec_get_system(spec) != nullptr) {
      Teld_warning_or_error_message(env, false, "Error at line %d: duplicated system component\n",
                                    node_get_lineno(decl));
    }
  }
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (opt_verbose_level_ge(opts, 3) && MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
    auto* logger = TeldEnv_get_logger(env);
    Logger_log(logger, "%s: ", "teld_compile_handle_comp_name");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(compile_env(spec)), "Compiling component %N\n", name);
  }
  TeldComponent_set_name(comp, name);
  TeldComponent_set_line(comp, node_get_lineno(decl));
  // Has to come before the component is added, or the lookup would find the component itself and
  // report every declaration as a duplicate.
  if (TeldSpec_get_component(spec, TeldComponent_get_name(comp)) != nullptr) {
    Teld_warning_or_error_message(env, false, "Error at line %d: duplicated declaration of %N\n", node_get_lineno(decl),
                                  TeldComponent_get_name(comp));
  }
  // Ownership passes here, before the items are compiled. An error in one of them therefore leaves
  // a partly filled component, which goes away together with the specification.
  TeldSpec_add_component(spec, held.release());
  if (is_system) TeldSpec_set_system(spec, comp);

  // The interface goes first because the refinement relies on it: compile_refinement asks the
  // component for a parametric contract by name, and would take it for a plain one if it had not
  // been added yet.
  for (node_ptr l = car(cdr(decl)); l != Nil; l = cdr(l)) compile_interface_item(spec, comp, car(l));
  node_ptr refinement = cdr(cdr(decl));
  if (refinement != Nil) {
    if (node_get_type(refinement) == TELD_ASYNC_REFINEMENT) {
      TeldComponent_set_async(comp);
      // One asynchronous refinement is enough to make the whole specification no longer
      // synchronous.
      TeldSpec_unset_synchronous(spec);
    }
    for (node_ptr l = car(refinement); l != Nil; l = cdr(l)) {
      teld_compile_set_time_interpretation(spec, car(l));
      compile_refinement_item(spec, comp, car(l));
    }
  }
  // Left until all items are in, so that a contract can name an assertion that is declared after
  // it.
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    compile_resolve_assertions(comp, element);
  }
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(TeldComponent_get_param_contracts(comp))) {
    compile_resolve_assertions(comp, element);
  }
  // The requirement is only ever raised in this loop over components: once the specification has
  // it, later components are not asked.
  if (!TeldSpec_does_language_require_zoltrix(spec) && TeldComponent_does_language_require_zoltrix(comp)) {
    teld_spec_set_language_requires_zoltrix(spec);
  }
}

// The parametric architecture expanded with no parameter file (the values
// set by connections are applied); a parameter left without a value ends
// the compilation.
void compile_instantiate(TeldSpec_ptr spec) {
  TeldParamFileHandler_ptr handler = TeldParamFileHandler_create(compile_env(spec), Olist_create());
  TeldInstantiator_ptr inst = Teld_Instantiate(spec, handler);
  // The specification stays the compilation's on every path.
  struct Release {
    TeldInstantiator_ptr inst;
    ~Release() {
      // Must precede the destruction, which would otherwise still find the specification attached
      // to the instantiator.
      TeldInstantiator_set_teld_spec(inst, nullptr);
      TeldInstantiator_destroy(inst);
    }
  } release{inst};
  // The check reads the instantiator, so it runs while that is alive; the guard above destroys it
  // when the function returns.
  TeldSyntacticCheck_check_param_instantiations(inst);
}

}  // namespace

void TeldSpec_declare_symbol(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr decl) {
  node_ptr type = cdr(decl);
  // An array of clocks declares clocks as much as a clock does.
  node_ptr element = type;
  while (element != Nil && node_get_type(element) == ARRAY_TYPE) element = cdr(element);
  // A plain clock has element equal to type and is left to the switch below. Without that
  // condition it would be noted twice.
  if (element != Nil && element != type && node_get_type(element) == CLOCK) {
    TeldSpec_note_clock_decl(spec, TeldComponent_get_name(comp), compile_normal(spec, car(decl)),
                             node_get_type(decl) == TELD_PORT, node_get_lineno(decl));
    compile_note_declaration(spec, comp, decl, "the clock array", kTimedReader);
  }
  if (type != Nil) {
    switch (node_get_type(type)) {
      case CONTINUOUS:
        TeldSpec_set_is_there_continuous(spec);
        compile_note_declaration(spec, comp, decl, "the continuous variable", kHybridReader);
        break;
      case CLOCK:
        TeldSpec_note_clock_decl(spec, TeldComponent_get_name(comp), compile_normal(spec, car(decl)),
                                 node_get_type(decl) == TELD_PORT, node_get_lineno(decl));
        compile_note_declaration(
            spec, comp, decl, node_get_type(decl) == TELD_PORT ? "the clock port" : "the clock variable", kTimedReader);
        break;
      case NONCONTINUOUS:
        TeldSpec_set_is_there_noncontinuous(spec);
        compile_note_declaration(spec, comp, decl, "the noncontinuous variable", kHybridReader);
        break;
      case SCALAR: {
        NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(compile_env(spec));
        node_ptr constant = NodeMgr_find_node(nodes, HRELTL_CONSTANT_TYPE, Nil, Nil);
        // The symbolic values of an enumeration are registered as constants for the simple type
        // lookup. Of {idle, busy, 3}, idle and busy are entered and 3 is skipped, as it is no
        // atom.
        for (node_ptr l = car(type); l != Nil; l = cdr(l)) {
          if (car(l) != Nil && node_get_type(car(l)) == ATOM) {
            insert_assoc(TeldSpec_get_simple_symb_table(spec), NodeMgr_find_atom(nodes, car(l)), constant);
          }
        }
        break;
      }
      default:
        break;
    }
  }
  // Done for every declaration, whatever its type and also when the type is Nil; the cases above
  // only record what the specification as a whole has to know.
  TeldComponent_declare_symbol(comp, decl);
}

void teld_compile_set_time_interpretation(TeldSpec_ptr spec, node_ptr expr) {
  if (expr == Nil) return;
  // A raised flag makes the search needless, as nothing but the flag comes of it. The searches
  // below are repeated for every expression because each also leaves a note with a line.
  if (!TeldSpec_is_there_at_op(spec) && TeldNode_contains_node_types(expr, 2, AT_NEXT, AT_LAST)) {
    TeldSpec_set_is_there_at_op(spec);
  }
  if (node_ptr op = compile_first_of(expr, HRELTL_TIME_UNTIL, HRELTL_TIME_SINCE)) {
    if (!TeldSpec_is_there_event_clock_op(spec)) TeldSpec_set_is_there_event_clock_op(spec);
    compile_note_operator(spec, op);
  }
  // The helper looks for two kinds; giving the same kind twice makes it look for one.
  if (node_ptr op = compile_first_of(expr, HRELTL_DER, HRELTL_DER)) {
    if (!TeldSpec_is_there_der(spec)) TeldSpec_set_is_there_der(spec);
    compile_note_operator(spec, op);
  }
}

// On success the specification comes back and checker holds a type checker that the caller must
// destroy. On failure both are destroyed here, checker is null and the result is null, so the
// caller must not touch the specification it passed in.
TeldSpec_ptr teld_compile_compile_partial(TeldSpec_ptr spec, node_ptr tree, TypeCheckerTeld_ptr* checker) {
  *checker = nullptr;
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(compile_env(spec)), [&] {
    node_ptr domain = car(tree);
    // Without a time domain in the tree, no requirement is recorded.
    if (domain != Nil) {
      switch (node_get_type(domain)) {
        case TELD_DISCRETE_TIME:
          TeldSpec_set_required_discrete_time(spec);
          break;
        case TELD_HYBRID_TIME:
          TeldSpec_set_required_hybrid_time(spec);
          break;
        case TELD_TIMED_DOMAIN:
          TeldSpec_set_required_timed(spec);
          break;
        default:
          break;
      }
    }
    // Components are compiled in file order, and the checks on parameters and on the component
    // tree follow the loop, since a component may use types declared further down.
    for (node_ptr l = cdr(tree); l != Nil; l = cdr(l)) {
      if (node_get_type(car(l)) != TELD_COMPONENT) compile_unexpected("teld_compile_compile_partial");
      compile_component(spec, car(l));
    }
    TeldSyntacticCheck_check_param_declarations(spec);
    TeldSyntacticCheck_check_tree_of_param_components(spec);
    *checker = TypeCheckerTeld_create(spec);
    // The checker is stored through the pointer before it is used, so that a type error raised
    // here still lets the failure path find and destroy it.
    TypeCheckerTeld_check_parametrized_architecture(*checker);
    TeldSyntacticCheck_check_time_interpretation(spec);
  });
  if (ok) return spec;
  TypeCheckerTeld_destroy(*checker);
  *checker = nullptr;
  TeldSpec_destroy(spec);
  return nullptr;
}

// Expects a specification that has been instantiated already, and the checker made by
// teld_compile_compile_partial. On failure it destroys the specification and returns null, but the
// checker remains the caller's.
TeldSpec_ptr teld_compile_complete_compilation(TeldSpec_ptr spec, TypeCheckerTeld_ptr checker) {
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(compile_env(spec)), [&] {
    TeldSyntacticCheck_check_tree_of_components(spec);
    TeldSyntacticCheck_check_sync_async_refinement(spec);
    // The stutter, state and end variables are declared ahead of the declaration and type checks
    // below, which then cover them along with the written ones.
    TeldAsync_teld_declare_stutter_vars(spec);
    if (TeldSpec_declare_refinement_vars(spec, false) != 0)
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(compile_env(spec)), 1);
    TeldSpec_add_properties(spec);
    TeldSyntacticCheck_check_declarations(spec);
    TeldSyntacticCheck_connection_direction(spec);
    // The partial compilation ran this check on the parametric form; here it runs on the
    // specification after instantiation and with the variables declared above.
    TeldSyntacticCheck_check_time_interpretation(spec);
    TypeCheckerTeld_check_teld(checker);
    TeldSpec_declare_operation_connections(spec);
    TeldSyntacticCheck_event_type(spec);
    // Follows the operation connections, so that they are normalised too, and the last connection
    // check then reads the normalised form.
    TeldSpec_normalize(spec);
    TeldSyntacticCheck_connection(spec);
  });
  if (ok) return spec;
  TeldSpec_destroy(spec);
  return nullptr;
}

TeldSpec_ptr TeldCompile_compile(TeldSpec_ptr spec, node_ptr tree) {
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(compile_env(spec));
  TypeCheckerTeld_ptr checker = nullptr;
  // Null once a step has destroyed the specification itself.
  TeldSpec_ptr alive = spec;
  // The two inner steps catch their own errors and answer with null, so this protection reports
  // failure only for what escapes them, such as an error during instantiation.
  const bool ok = ErrorMgr_protect(errors, [&] {
    alive = teld_compile_compile_partial(spec, tree, &checker);
    // The partial step has already destroyed the specification. Returning normally leaves ok true
    // and alive null, and null is what the caller gets.
    if (alive == nullptr) return;
    compile_instantiate(spec);
    // A failure in this step also ends with ok true, as the step returns null after destroying the
    // specification; the assignment keeps alive from pointing at it.
    alive = teld_compile_complete_compilation(spec, checker);
  });
  TypeCheckerTeld_destroy(checker);
  if (ok) return alive;
  // Reached when instantiation fails, for instance: alive is still the specification then, and
  // nobody else has destroyed it.
  TeldSpec_destroy(alive);
  return nullptr;
}

// Stops before instantiation, so the result still has its parametric parts. The checker is needed
// only for the steps that would follow, and is destroyed whether or not the compilation succeeded.
TeldSpec_ptr TeldCompile_compile_partial(TeldSpec_ptr spec, node_ptr tree) {
  TypeCheckerTeld_ptr checker = nullptr;
  TeldSpec_ptr alive = spec;
  const bool ok = ErrorMgr_protect(MarvoEnv_get_error_mgr(compile_env(spec)),
                                   [&] { alive = teld_compile_compile_partial(spec, tree, &checker); });
  TypeCheckerTeld_destroy(checker);
  if (ok) return alive;
  TeldSpec_destroy(alive);
  return nullptr;
}
