// Proof obligations of contract refinements: contextualised and leaf
// subcontracts, implementation and environment formulas, grouping of a
// refinement by component type, obligation properties and obligation files.
#include "tool/core/translate/TeldRefinement.h"

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/results/TeldVerdict.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/NodeList.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// Every helper here takes the environment from the specification, so callers hand over only spec;
// the symbol table code further down starts from a component and asks that instead.
MarvoEnv_ptr po_env(TeldSpec_ptr spec) { return ENV_OBJ_GET_ENV(spec); }
// A logger registered under "eteldlogger" wins, and the environment's own logger is the fallback,
// so the messages still come out when none was registered.
Logger_ptr po_logger(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, "eteldlogger")) return MarvoEnv_get_as<Logger_ptr>(env, "eteldlogger");
  return MarvoEnv_get_logger(env);
}
int po_verbosity(MarvoEnv_ptr env) { return get_verbose_level(MarvoEnv_get_opts_handler(env)); }

node_ptr po_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// True for a path with at least two steps: a.b is a DOT whose left part is a, so it is long. A
// plain atom a, a DOT with Nil on the left, and Nil itself are short. The length decides in
// po_contextualize whether stuttering is rewritten before or after prefixing.
bool po_path_is_long(node_ptr path) { return path != Nil && node_get_type(path) == DOT && car(path) != Nil; }

// Builds one new contract per member of set, with the member's formulas renamed from the names of
// its own component to those of comp. Each contract is appended as soon as it is complete, so that
// po_contextualize_or_drop can find and release the finished ones when a later member fails.
void po_contextualize(TeldSpec_ptr spec, TeldComponent_ptr comp, Set_t set, Olist_ptr out) {
  MarvoEnv_ptr env = po_env(spec);
  const bool contract2duz = TeldLtl2DuzRefinement_is_used(spec);
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  Set_Iterator_t iter;
  SET_FOREACH(set, iter) {
    auto member = static_cast<node_ptr>(Set_GetMember(set, iter));
    node_ptr path;
    node_ptr name;
    TeldSpec_split_refinement_member(spec, member, &path, &name);
    TeldComponent_ptr sub = nullptr;
    TeldContract_ptr sc = TeldSpec_get_refinement_member(spec, comp, member, &sub);
    // Tested before the contract, so that a wrong path is reported as a missing component and not
    // as a missing contract. Both checks must come before sub and sc are read below.
    if (sub == nullptr) {
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), path, "Error: sub component not defined: ");
    }
    if (sc == nullptr) {
      ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), member, "Error: sub contract not defined: ");
    }
    // The norm guarantee is what the new contract will carry as its guarantee. That is why
    // build_PO_environment can read the plain guarantee of a contextualised contract and still
    // work on this form. The assumption is taken as it stands.
    node_ptr guarantee = TeldContract_get_norm_guarantee(sc);
    node_ptr assumption = TeldContract_get_assumption(sc);
    // A direct sub-instance of an asynchronous component. The rewriting is given sub and so works
    // on formulas still written in the names of sub; prefixing them first would leave it names
    // such as a.x where it expects x.
    if (TeldComponent_is_async(comp) && !po_path_is_long(path) && !contract2duz) {
      // Read at the steps where the sub-instance moves.
      guarantee = TeldAsync_rewrite_with_stuttering(sub, guarantee);
      assumption = TeldAsync_rewrite_with_stuttering(sub, assumption);
      guarantee = TeldComponent_prefix_comp_vars(guarantee, comp, path, st);
      assumption = TeldComponent_prefix_comp_vars(assumption, comp, path, st);
    } else {
      // Here prefixing comes first, since the whole-architecture rewriting below is given comp and
      // needs names that start from comp.
      guarantee = TeldComponent_prefix_comp_vars(guarantee, comp, path, st);
      assumption = TeldComponent_prefix_comp_vars(assumption, comp, path, st);
      // For a.b.c the sub-instance architecture above the last step counts as well: a synchronous
      // comp can still hold an asynchronous part on the way down. Short paths under a synchronous
      // comp, and specifications checked by the tableau variant, keep the merely prefixed
      // formulas.
      if (po_path_is_long(path) && !contract2duz &&
          (TeldComponent_is_async(comp) ||
           TeldAsync_subinst_arch_is_async(spec, comp, TeldNode_pop_context(env, path)))) {
        guarantee = TeldAsync_rewrite_with_stuttering_whole_arch(spec, comp, guarantee);
        assumption = TeldAsync_rewrite_with_stuttering_whole_arch(spec, comp, assumption);
      }
    }
    TeldContract_ptr c = TeldContract_create(env);
    // The id is the member node itself. build_PO_environment compares ids to leave the subcontract
    // under proof out of its own premises, so the id has to stay this same node.
    TeldContract_set_id(c, member);
    TeldContract_set_assumption(c, assumption);
    TeldContract_set_guarantee(c, guarantee);
    Olist_append(out, c);
  }
}

// On a failure the contracts built so far and the list are released
// before the error goes on.
void po_contextualize_or_drop(TeldSpec_ptr spec, TeldComponent_ptr comp, Set_t set, Olist_ptr out) {
  try {
    po_contextualize(spec, comp, set, out);
  } catch (...) {
    // The contracts go before the list, because the list is the one place that still holds them.
    // After the rethrow out no longer exists, and the caller must not touch its pointer to it.
    for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(out)) {
      TeldContract_destroy(element);
    }
    Olist_destroy(out);
    throw;
  }
}

// Prefixes a member's path with prefix (Nil for none).
node_ptr po_prefixed(MarvoEnv_ptr env, node_ptr prefix, node_ptr member) {
  // Without a prefix the member is already relative to the top component and goes back unchanged,
  // not normalised again.
  if (prefix == Nil) return member;
  // The empty context is taken off the member before joining; otherwise it would end up in the
  // middle of the longer name. With prefix a and member b.d the result is a.b.d.
  return po_normal(env,
                   CompileFlatten_concat_contexts(env, prefix, TeldNode_remove_nil_context_from_expr(env, member)));
}

// Walks down the refinements and collects the members that are not refined any further, named from
// the top component. If the top refinement is {a.c} and c is refined in the component of a by
// {b.d, e.f}, the call for a runs with prefix a and adds a.b.d and a.e.f; a.c itself is not added.
// comp changes at each level, and prefix keeps the way back to the top.
void po_leaves(TeldSpec_ptr spec, TeldComponent_ptr comp, Set_t set, node_ptr prefix, Set_t* result) {
  MarvoEnv_ptr env = po_env(spec);
  Set_Iterator_t iter;
  SET_FOREACH(set, iter) {
    auto member = static_cast<node_ptr>(Set_GetMember(set, iter));
    node_ptr path;
    node_ptr name;
    TeldSpec_split_refinement_member(spec, member, &path, &name);
    // A Nil path names no sub-instance, so the lookup is skipped and the member is reported like
    // an unknown component.
    TeldComponent_ptr sub = path == Nil ? nullptr : TeldSpec_get_subsubcomponent_by_symbol(spec, comp, path);
    if (sub == nullptr) ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), path, "Error: sub component not defined: ");
    TeldContract_ptr sc = TeldComponent_get_contract(sub, name);
    // A contract that is not found counts as a leaf here. It is not reported at this point:
    // po_contextualize looks up each collected member again and has the check for it.
    Set_t below = sc == nullptr ? nullptr : TeldComponent_get_contract_refinement(sub, sc);
    // Set_AddMember hands back the set to go on with, so its result must be stored; this is why
    // the set travels by address through the recursion.
    if (below == nullptr || Set_IsEmpty(below)) {
      *result = Set_AddMember(*result, po_prefixed(env, prefix, member));
    } else {
      // At the top level the path is the whole prefix; below, it is joined to the one so far, so
      // prefix a and path b give a.b for the next level.
      node_ptr deeper = prefix == Nil ? path : po_prefixed(env, prefix, path);
      po_leaves(spec, sub, below, deeper, result);
    }
  }
}

// Steps shared by both obligations: stuttering, the constraint and the
// connections; then the context.
node_ptr po_close(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr f, node_ptr context, const char* before) {
  // The order of the steps matters. Stuttering is applied to the obligation before the constraint
  // is added, so the constraint is not rewritten by it. Connections come after the constraint, so
  // that connected names are replaced in both. The context comes last, because the earlier steps
  // work with the component's own names.
  MarvoEnv_ptr env = po_env(spec);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  if (TeldComponent_is_async(comp)) f = TeldAsync_apply_stuttering(spec, comp, f);
  node_ptr constraint = TeldComponent_get_constraint(comp);
  // A component without a constraint contributes true, so a Nil operand does not reach the
  // conjunction.
  f = ExprMgr_and(em, f, constraint == Nil ? ExprMgr_true(em) : constraint);
  if (po_verbosity(env) >= 3) Logger_nlog(po_logger(env), MarvoEnv_get_wff_printer(env), before, f);
  f = TeldComponent_apply_connection(comp, f);
  // With Nil the formula stays in the component's names. Otherwise its names are flattened under
  // context with the system component's table, or with that of comp when the specification has no
  // system.
  if (context != Nil) {
    TeldComponent_ptr system = TeldSpec_get_system(spec);
    SymbTable_ptr st = TeldComponent_get_symb_table(system != nullptr ? system : comp);
    f = TeldNode_remove_nil_context_from_expr(env, Compile_FlattenSexp(st, f, context));
  }
  return f;
}

}  // namespace

// A contract without a refinement gives an empty list, not null, so callers can iterate and
// destroy the result in the same way in both cases.
Olist_ptr TeldRefinement_get_subcontracts_contextualized(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                         TeldContract_ptr contract) {
  Olist_ptr out = Olist_create();
  Set_t set = TeldComponent_get_contract_refinement(component, contract);
  if (set != nullptr) po_contextualize_or_drop(spec, component, set, out);
  return out;
}

// *set is input as well as output: it must hold a valid set before the call, because it is tested
// even when the contract has no refinement. Members already in it are kept and contextualised
// together with the leaves found here, so a caller who wants just the leaves passes an empty set.
Olist_ptr TeldRefinement_get_leaf_subcontracts_contextualized(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                              TeldContract_ptr contract, Set_t* set) {
  Olist_ptr out = Olist_create();
  Set_t top = TeldComponent_get_contract_refinement(component, contract);
  if (top != nullptr) po_leaves(spec, component, top, Nil, set);
  if (!Set_IsEmpty(*set)) po_contextualize_or_drop(spec, component, *set, out);
  return out;
}

// Builds G1 & G2 & ... & !(A -> G). A run that satisfies it is one where the parts keep their
// guarantees while the refined contract fails, which makes it a counterexample to the step. The
// subcontracts must already be contextualised, since nothing here prefixes their names.
node_ptr TeldRefinement_build_PO_implementation(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                TeldContract_ptr contract, node_ptr context, Olist_ptr subcontracts) {
  MarvoEnv_ptr env = po_env(spec);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  Logger_ptr logger = po_logger(env);
  const bool v3 = po_verbosity(env) >= 3;
  node_ptr refined = ExprMgr_implies(em, TeldContract_get_assumption(contract), TeldContract_get_guarantee(contract));
  if (v3) {
    Logger_log(logger, "%s: ", "TeldRefinement_build_PO_implementation");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "A -> G:\n%N\n", refined);
  }
  // Starting from true makes an empty list work: the obligation is then just !(A -> G), so the
  // contract would have to hold on its own.
  node_ptr f = ExprMgr_true(em);
  for (TeldContract_ptr element : Olist_range<TeldContract_ptr>(subcontracts)) {
    node_ptr g = TeldContract_get_norm_guarantee(element);
    if (v3) Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "G_i:\n%N\n", g);
    f = ExprMgr_and(em, f, g);
  }
  // The negation is added after the guarantees and before po_close, so that stuttering,
  // constraint, connections and context apply to both sides alike.
  f = ExprMgr_and(em, f, ExprMgr_not(em, refined));
  f = po_close(spec, component, f, context, "\nProof obligation before applying connections:\n%N\n");
  if (po_verbosity(env) >= 2) Logger_nlog(logger, MarvoEnv_get_wff_printer(env), "\nProof obligation:\n%N\n", f);
  return f;
}

// Builds the obligation that the context of one part meets its assumption: the guarantees of the
// other parts and the contract's assumption A, with the part's own assumption negated. For parts
// 1, 2, 3 and subcontract 2 this is G1 & G3 & A & !A2.
node_ptr TeldRefinement_build_PO_environment(TeldSpec_ptr spec, TeldComponent_ptr component, TeldContract_ptr contract,
                                             TeldContract_ptr subcontract, node_ptr context, Olist_ptr subcontracts) {
  MarvoEnv_ptr env = po_env(spec);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr f = ExprMgr_true(em);
  for (TeldContract_ptr other : Olist_range<TeldContract_ptr>(subcontracts)) {
    // Ids are compared, not contract pointers, so subcontract may be another object than the list
    // element for the same member. If its own guarantee stayed in, the part could help to prove
    // its own assumption.
    if (TeldContract_get_id(other) == TeldContract_get_id(subcontract)) continue;
    f = ExprMgr_and(em, f, TeldContract_get_guarantee(other));
  }
  f = ExprMgr_and(em, f, TeldContract_get_assumption(contract));
  // subcontract has to be the contextualised contract: its assumption is joined to the others
  // without any prefixing.
  f = ExprMgr_and(em, f, ExprMgr_not(em, TeldContract_get_assumption(subcontract)));
  f = po_close(spec, component, f, context, "\nProof obligation:\n%N\n");
  if (po_verbosity(env) >= 2) {
    Logger_nlog(po_logger(env), MarvoEnv_get_wff_printer(env), "\nProof obligation after defined substitutions:\n%N",
                f);
  }
  return f;
}

// Instances of one type share an entry: the refinement {a1.c, a2.c, b.d}, with a1 and a2 of type A
// and b of type B, gives A -> {c} and B -> {d}. The instance paths are lost. Without a refinement
// the map is empty, not null.
hash_ptr TeldRefinement_get_contract_refinement_grouped_by_comp_type(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                                     TeldContract_ptr contract) {
  MarvoEnv_ptr env = po_env(spec);
  hash_ptr groups = new_assoc();
  Set_t set = TeldComponent_get_contract_refinement(component, contract);
  if (set == nullptr) return groups;
  Set_Iterator_t iter;
  SET_FOREACH(set, iter) {
    node_ptr path;
    node_ptr name;
    TeldSpec_split_refinement_member(spec, static_cast<node_ptr>(Set_GetMember(set, iter)), &path, &name);
    TeldComponent_ptr sub = path == Nil ? nullptr : TeldSpec_get_subsubcomponent_by_symbol(spec, component, path);
    if (sub == nullptr) ErrorMgr_rpterr_node(MarvoEnv_get_error_mgr(env), path, "Error: sub component not defined: ");
    node_ptr type = TeldComponent_get_name(sub);
    // The first member of a type finds no entry and starts a new set.
    auto names = static_cast<Set_t>(find_assoc(groups, type));
    if (names == nullptr) names = Set_MakeEmpty();
    // The set is stored back after each addition, because Set_AddMember may return another one
    // than it was given.
    insert_assoc(groups, type, reinterpret_cast<node_ptr>(Set_AddMember(names, name)));
  }
  return groups;
}

// Makes the name under which an obligation is stored and found again, so the same arguments have
// to give the same node. For contract c in context s the names are s.c_imp, s.c_implementation,
// and s.c_env_d for subcontract d. subcontract is read in the last case only and may be null in
// the other two.
node_ptr TeldRefinement_construct_proof_oblig_name_prop(TeldSpec_ptr spec, TeldComponent_ptr component,
                                                        TeldContract_ptr contract, TeldContract_ptr subcontract,
                                                        TeldRefinementProofType type, node_ptr context) {
  MarvoEnv_ptr env = po_env(spec);
  char* id = TeldContract_get_id_as_string(contract);
  std::string text(id);
  MMfree(id);
  if (type == TELD_PO_IMPLEMENTATION) {
    text.append("_imp");
  } else if (type == TELD_PO_MODEL) {
    text.append("_implementation");
  } else {
    char* sub = TeldContract_get_id_as_string(subcontract);
    text.append("_env_").append(sub);
    MMfree(sub);
  }
  auto* strings = MarvoEnv_get_string_mgr(env);
  NodeMgr_ptr nodes = node_env_node_mgr(env);
  // The text goes through the string manager and the node through find_node, so equal names are
  // one shared node and the later lookup by name can match.
  node_ptr atom =
      NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())), Nil);
  // Without a context the component's type name takes its place, which keeps equal contract ids in
  // different components apart.
  node_ptr where = context != Nil ? context : TeldComponent_get_name(component);
  node_ptr name = NodeMgr_find_node(nodes, DOT, where, atom);
  return CompileFlatten_concat_contexts(env, Nil, name);
}

int TeldRefinement_add_proof_oblig_property(TeldSpec_ptr spec, node_ptr obligation, node_ptr name,
                                            TeldComponent_ptr component, TeldContract_ptr contract,
                                            TeldContract_ptr subcontract) {
  MarvoEnv_ptr env = po_env(spec);
  TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(env);
  // Without the property view the call ends before a property is created, so nothing is left to
  // release.
  if (dba == nullptr) return -1;
  Prop_ptr prop = Prop_create_partial(env, obligation, Prop_Ltl);
  Prop_set_name(prop, name);
  // An obligation checked again (by another engine, another bound) is kept
  // once, with the verdict of its last check.
  TeldProp_ptr tprop = TeldPropDbAccessor_get_by_name(dba, name);
  int index = -1;
  // The category is checked too: a property of another kind that happens to have this name is left
  // alone, and the obligation gets an entry of its own.
  if (tprop != nullptr && TeldProp_get_category_prop(tprop) == TELD_PROP_PROOF_OBLIG) {
    TeldProp_renew(tprop, component, prop);
    // The renewed entry keeps its id, which serves as its index, so an index handed out earlier
    // still leads to this obligation.
    index = static_cast<int>(TeldProp_get_prop_id(tprop));
  } else {
    tprop = TeldProp_create(env, 0, component, TELD_PROP_PROOF_OBLIG, prop);
    index = TeldPropDbAccessor_add(dba, tprop);
    // Recorded for new entries only; a renewed one was recorded when it was first added, and its
    // index must not show up twice.
    TeldSpec_record_property_index(spec, index);
  }
  TeldProp_set_contract(tprop, contract);
  // Copied, because contextualised subcontracts belong to a list that the caller destroys, while
  // the property stays in the view.
  if (subcontract != nullptr) TeldProp_set_subcontract(tprop, TeldContract_copy(subcontract));
  return index;
}

// Runs the whole path for a decided obligation: verdict to status, then the name, the entry in the
// view, and the status and trace on that entry. Returns the index, or -1 when there is no view.
int TeldRefinement_prepare_and_add_proof_oblig_prop(TeldSpec_ptr spec, node_ptr obligation, TeldComponent_ptr component,
                                                    TeldContract_ptr contract, TeldContract_ptr subcontract,
                                                    TeldRefinementProofType type, node_ptr context, CrrVerdict verdict,
                                                    bool no_trace) {
  MarvoEnv_ptr env = po_env(spec);
  const TeldVerdictRow* row = TeldVerdict_row(verdict);
  // The status is read from the table row right after this, so a verdict without a row has to stop
  // here.
  if (row == nullptr) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "unknown verdict %d of a proof obligation",
                            static_cast<int>(verdict));
  }
  const TeldPropStatus status = row->stored;
  int trace = -1;
  // The newest trace is taken to be the counterexample of this check, so its trace must have been
  // registered before the call, with no other trace after it. With no_trace set, an older trace
  // would be picked up wrongly, hence the second condition.
  if (verdict == CRR_VERDICT_NOT_OK && !no_trace) {
    // Trace ids count from 1: the last one is the manager's size.
    auto traces = MarvoEnv_get_trace_mgr(env);
    if (traces != nullptr && TraceMgr_get_size(traces) > 0) trace = TraceMgr_get_size(traces);
  }
  node_ptr name = TeldRefinement_construct_proof_oblig_name_prop(spec, component, contract, subcontract, type, context);
  // The subcontract is passed on for environment obligations only; for the other kinds it is
  // dropped, whatever the caller gave.
  const int index = TeldRefinement_add_proof_oblig_property(spec, obligation, name, component, contract,
                                                            type == TELD_PO_ENVIRONMENT ? subcontract : nullptr);
  // No view means no entry to give a verdict to, and the call below would read the missing
  // accessor.
  if (index < 0) return index;
  TeldRefinement_set_proof_oblig_verdict(spec, index, status, trace);
  return index;
}

// Needs an existing view and a valid index, as neither is checked here.
void TeldRefinement_set_proof_oblig_verdict(TeldSpec_ptr spec, int index, TeldPropStatus status, int trace) {
  TeldProp_ptr tprop = TeldPropDbAccessor_get_prop_at_index(TeldPropPkg_get_accessor(po_env(spec)), index);
  TeldProp_set_status(tprop, status);
  // Both 0 and -1 mean no trace. A real id is stored twice, on the inner property and on the
  // tool's own entry.
  if (trace > 0) {
    Prop_set_trace(TeldProp_get_prop(tprop), trace);
    TeldProp_add_trace_not_ok(tprop, trace);
  }
  TeldProp_set_comp_context(tprop);
}

namespace {}  // namespace

void TeldRefinement_error_unwritable(MarvoEnv_ptr env, const char* path, int failure) {
  StreamMgr_print_error(MarvoEnv_get_stream_mgr(env), "Error: file %s cannot be written: %s\n", path,
                        std::strerror(failure));
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

namespace {

// Opens path in the batch as a new file, never through a symbolic link, so
// that an existing file is refused, also one that appears before the
// commit.
std::FILE* po_open_new(MarvoEnv_ptr env, teld::OutputBatch& batch, const std::string& path, char** out) {
  // Opens the file or ends the command with a message, so callers get no null back and need no
  // test of their own.
  teld::OutputOpen why;
  std::FILE* file = batch.open(path.c_str(), teld::OutputMode::kNew, {}, &why);
  // Told without a parser location: the file is the command's output, not
  // a line of any input.
  if (file == nullptr) {
    // ELOOP is what a symbolic link at this path gives, and it is reported in the same way as an
    // existing file.
    if (why.code == EEXIST || why.code == ELOOP) {
      ErrorMgr_error_file_clobbering(MarvoEnv_get_error_mgr(env), path.c_str());
    }
    // A failure that left no code is shown as an input/output error; strerror(0) would print a
    // text that speaks of success.
    TeldRefinement_error_unwritable(env, path.c_str(), why.code != 0 ? why.code : EIO);
  }
  *out = util_strsav(path.c_str());
  return file;
}

}  // namespace

std::FILE* TeldRefinement_open_file_with_counter(MarvoEnv_ptr env, teld::OutputBatch& batch, const char* base,
                                                 unsigned* counter, const char* extension, char** path) {
  std::string name = std::string(base).append("_").append(std::to_string(*counter)).append(extension);
  // Counted up before the open, so a number is used up even if its file cannot be made. With base
  // out, counter 3 and extension .smv the file is out_3.smv and the counter becomes 4.
  ++*counter;
  return po_open_new(env, batch, name, path);
}

// With qct_file m, component S and contract c, the implementation obligation goes to m_S_c_i plus
// the extension, and the environment obligation of subcontract d to m_S_c_e_d plus the extension.
// The i and e parts keep the two kinds from claiming the same file.
std::FILE* TeldRefinement_open_file_for_proof_obligation(TeldSpec_ptr spec, teld::OutputBatch& batch,
                                                         TeldComponent_ptr component, const char* extension,
                                                         char** path, const TeldRefinementFileInfo* info) {
  char* comp = TeldComponent_get_name_as_string(component);
  char* id = TeldContract_get_id_as_string(info->contract);
  std::string name = std::string(info->qct_file).append("_").append(comp).append("_").append(id).append("_");
  MMfree(comp);
  MMfree(id);
  if (info->subcontract == nullptr) {
    name.append("i");
  } else {
    char* sub = TeldContract_get_id_as_string(info->subcontract);
    name.append("e_").append(sub);
    MMfree(sub);
  }
  name.append(extension);
  return po_open_new(po_env(spec), batch, name, path);
}

namespace {

[[noreturn]] void po_not_handled(MarvoEnv_ptr env, node_ptr sym) {
  // The printed text is copied and freed before the error is raised, since control does not come
  // back from there.
  char* text = sprint_node(MarvoEnv_get_wff_printer(env), sym);
  std::string name(text != nullptr ? text : "");
  MMfree(text);
  ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env), "SymbTable_copy: Symbol %s not handled.\n", name.c_str());
}

// Declares sym in target as the same kind of symbol it is in source. Types are passed as copies,
// so the two tables do not share them. A kind with no branch here ends in an error, so that a
// symbol is not silently lost.
void po_copy_symbol(TeldComponent_ptr comp, SymbTable_ptr source, SymbLayer_ptr target, node_ptr sym) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  if (SymbTable_is_symbol_var(source, sym)) {
    SymbType_ptr type = SymbTable_get_var_type(source, sym);
    if (SymbType_is_enum(type)) {
      // The values of an enum are symbols too and are declared as constants before the variable
      // that uses them. Names are resolved in the source table first; other values, such as
      // numbers, are taken as they are.
      for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) {
        node_ptr value = car(l);
        if (node_get_type(value) == ATOM || node_get_type(value) == DOT) {
          value = TeldSymbTable_resolve_symbol(source, value, Nil);
        }
        // Different enum types can share a value, so the layer is asked before each declaration.
        if (SymbLayer_can_declare_constant(target, value)) SymbLayer_declare_constant(target, value);
      }
    }
    if (SymbTable_is_symbol_state_var(source, sym)) {
      SymbLayer_declare_state_var(target, sym, SymbType_copy(type));
    } else if (SymbTable_is_symbol_frozen_var(source, sym)) {
      SymbLayer_declare_frozen_var(target, sym, SymbType_copy(type));
    } else if (SymbTable_is_symbol_input_var(source, sym)) {
      SymbLayer_declare_input_var(target, sym, SymbType_copy(type));
    } else {
      po_not_handled(env, sym);
    }
  } else if (SymbTable_is_symbol_constant(source, sym)) {
    // The constant may already have come in with an enum variable, so the same question is asked
    // here.
    if (SymbLayer_can_declare_constant(target, sym)) SymbLayer_declare_constant(target, sym);
  } else if (SymbTable_is_symbol_variable_array(source, sym)) {
    SymbLayer_declare_variable_array(target, sym, SymbType_copy(SymbTable_get_variable_array_type(source, sym)));
  } else if (SymbTable_is_symbol_array_define(source, sym)) {
    // Array defines, parameters and functions keep the context of the source, because their bodies
    // are copied as written and are still relative to it.
    SymbLayer_declare_array_define(target, sym, SymbTable_get_array_define_context(source, sym),
                                   SymbTable_get_array_define_body(source, sym));
  } else if (SymbTable_is_symbol_define(source, sym)) {
    // The copy sees defines through the connections, as the obligations do.
    node_ptr body = TeldComponent_apply_connection(
        comp, TeldNode_remove_nil_context_from_expr(env, SymbTable_get_define_flatten_body(source, sym)));
    // The context is Nil because the flattened body already has complete names. Applying the
    // connections also keeps the body from naming connection targets, which the new table does not
    // contain.
    SymbLayer_declare_define(target, sym, Nil, TeldNode_remove_nil_context_from_expr(env, body));
  } else if (SymbTable_is_symbol_parameter(source, sym)) {
    SymbLayer_declare_parameter(target, sym, SymbTable_get_actual_parameter_context(source, sym),
                                SymbTable_get_actual_parameter(source, sym));
  } else if (SymbTable_is_symbol_function(source, sym)) {
    SymbLayer_declare_function(target, sym, SymbTable_get_function_context(source, sym),
                               SymbType_copy(SymbTable_get_function_type(source, sym)));
  } else {
    po_not_handled(env, sym);
  }
}

}  // namespace

SymbTable_ptr Teld_Refinement_compute_symb_table(TeldComponent_ptr component) {
  MarvoEnv_ptr env = TeldComponent_get_environment(component);
  SymbTable_ptr source = TeldComponent_get_symb_table(component);
  SymbTable_ptr result = TeldSymbTable_create(env);
  try {
    SymbTable_set_default_layers_class_name(result, SymbTable_get_default_layers_class_name(source));
    // The left sides of the connections. Membership is tested by node pointer, which works because
    // equal names are one shared node.
    std::set<node_ptr> targets;
    Olist_ptr connections = TeldComponent_get_connection_list(component);
    for (node_ptr element : Olist_range<node_ptr>(connections)) {
      targets.insert(car(element));
    }
    NodeList_ptr layers = SymbTable_get_layers(source);
    for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
      const char* name = SymbLayer_get_name(layer);
      // Layers keep their name, insert policy and class, so code that looks up symbols by layer or
      // class finds the same structure in the copy.
      SymbLayer_ptr target = SymbTable_create_layer(result, name, SymbLayer_get_insert_policy(layer));
      const char* class_name = SymbTable_get_class_of_layer(source, name);
      if (class_name != nullptr) {
        // Several layers can belong to one class, so it is created with the first of them only.
        if (!SymbTable_layer_class_exists(result, class_name)) SymbTable_create_layer_class(result, class_name);
        SymbTable_layer_add_to_class(result, name, class_name);
      }
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        node_ptr sym = SymbLayer_iter_get_symbol(layer, &iter);
        // Tried as stored and again without the empty context, since the connection may name the
        // symbol in either form.
        if (targets.count(sym) != 0 || targets.count(TeldNode_remove_nil_context_from_expr(env, sym)) != 0) {
          if (po_verbosity(env) >= 3)
            Logger_nlog(po_logger(env), MarvoEnv_get_wff_printer(env), "Skipped lhs connection symbol %N\n", sym);
          continue;
        }
        po_copy_symbol(component, source, target, sym);
      }
    }
  } catch (...) {
    // A symbol that cannot be copied ends the build, and the partly filled table is released
    // before the error goes on.
    TeldSymbTable_destroy(result);
    throw;
  }
  return result;
}

bool TeldLtl2DuzRefinement_is_used(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto* opts = MarvoEnv_get_opts_handler(env);
  if (!OptsHandler_get_bool_option_value(opts, TELD_OPT_USE_CONTRACT2DUZ)) return false;
  if (TeldAsync_is_stutter_fairness(env) || OptsHandler_get_bool_option_value(opts, TELD_OPT_TRUNCATED)) return true;
  // Reached only when neither fairness nor truncation is on. Then a single asynchronous component
  // anywhere in the specification is enough to answer false, even one that the refinement at hand
  // does not use; with none, the answer is true.
  Olist_ptr comps = TeldSpec_get_component_list(spec);
  for (Oiter it = Olist_first(comps); !Oiter_is_end(it); it = Oiter_next(it)) {
    if (TeldComponent_is_async(static_cast<TeldComponent_ptr>(Oiter_element(it)))) return false;
  }
  return true;
}
