// The simplification package: clean-up of flat hierarchies, domains as
// invariant properties, predicate normal forms, the simplification
// pipeline before a BDD LTL check and the simplification of properties.
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/enc/enc_utils.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/simp/range_red/RangeExtract.h"
#include "extension/core/simp/range_red/RangeRed.h"
#include "extension/core/simp/simp.h"
#include "kit/Owned.h"

// Works on flat hierarchies, machines and properties: it drops unused symbols or normalises
// predicates, turns computed variable ranges into INVARSPEC properties, and simplifies models
// before they are checked. The clean-up rests on dependency sets: whatever uses a variable takes
// it out of a candidate set, and what is left is removed. The functions built on the model
// simplifier create it, prepare it, add assumptions and then simplify, before a result is read.
// The LTL check feeds each step the machine of the step before and encodes the last one for the
// checker. Start and stop do nothing, as no state is kept here between calls.
void Simp_init(MarvoEnv_ptr) {}
void Simp_quit(MarvoEnv_ptr) {}

namespace {

// An absent section is Nil and counts as using nothing. Either way the caller gets a set that it
// has to release.
Set_t deps_of(SymbTable_ptr st, node_ptr e) { return e == Nil ? Set_MakeEmpty() : Formula_GetDependencies(st, e, Nil); }

// Takes over other, which is released here, so a fresh dependency set can be passed straight in.
// The caller must go on with the returned set and not with the one it passed.
Set_t minus(Set_t set, Set_t other) {
  Set_t out = Set_Difference(set, other);
  Set_ReleaseSet(other);
  return out;
}

// Probes the indices from 0 until the accessor returns null, so it costs one lookup per property
// and relies on the indices having no gaps.
int prop_db_size(PropDbAccessor_ptr db) {
  int n = 0;
  while (PropDbAccessor_get_prop_at_index(db, n) != nullptr) ++n;
  return n;
}

}  // namespace

// Accepts a property list or a single property: a cons cell gives the union of its two sides, a
// property node the dependencies of its left child, the formula. The caller owns the returned set.
// A node of another kind is reported as an error, and since that branch returns no value, the
// report must not come back here.
Set_t properties_get_dependencies(SymbTable_ptr st, node_ptr list) {
  if (list == Nil) return Set_MakeEmpty();
  switch (node_get_type(list)) {
    case CONS: {
      Set_t head = properties_get_dependencies(st, car(list));
      Set_t tail = properties_get_dependencies(st, cdr(list));
      head = Set_Union(head, tail);
      Set_ReleaseSet(tail);
      return head;
    }
    case SPEC:
    case LTLSPEC:
    case PSLSPEC:
    case INVARSPEC:
    case COMPUTE:
      return deps_of(st, car(list));
    default:
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(SymbTable_get_environment(st)),
                      "Unable to determine the dependencies of the properties obtained from FlatHierarchy.");
  }
}

// Starts from a copy of the hierarchy's variables and subtracts what assignments, constraint
// sections and properties depend on; the remainder is unused. With remove_from_st false the
// variables leave the hierarchy but the symbol table keeps its entries.
void simp_cleanup_hierarchy(MarvoEnv_ptr env, FlatHierarchy_ptr fh, bool remove_from_st) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Starting hierarchy cleanup...\n");

  Set_t candidates = Set_Copy(FlatHierarchy_get_vars(fh));
  {
    // The members are copied out first because the loop below shrinks candidates, which must not
    // happen while the set is being iterated.
    std::vector<node_ptr> vars;
    Set_Iterator_t it;
    SET_FOREACH(candidates, it) vars.push_back(static_cast<node_ptr>(Set_GetMember(candidates, it)));
    for (node_ptr v : vars) {
      if (!SymbTable_is_symbol_state_var(st, v)) continue;
      // A variable can be assigned under three keys: its next value, its initial value and its
      // current value. Each is looked up on its own, since one variable may have both a next and
      // an init assignment.
      const node_ptr keys[] = {NodeMgr_find_node(nodes, NEXT, v, Nil), NodeMgr_find_node(nodes, SMALLINIT, v, Nil), v};
      for (node_ptr key : keys) {
        node_ptr rhs = FlatHierarchy_lookup_assign(fh, MasterNormalizer_normalize_node(normalizer, key));
        if (rhs == Nil) continue;
        // An assignment keeps alive both the variables it reads and the variable it defines. For
        // next(x) := y, y goes with the dependency set and x with the line below.
        candidates = minus(candidates, deps_of(st, rhs));
        candidates = Set_RemoveMember(candidates, v);
      }
    }
  }
  for (node_ptr section :
       {FlatHierarchy_get_trans(fh), FlatHierarchy_get_init(fh), FlatHierarchy_get_invar(fh),
        FlatHierarchy_get_compassion(fh), FlatHierarchy_get_justice(fh), FlatHierarchy_get_input(fh)}) {
    candidates = minus(candidates, deps_of(st, section));
  }
  // An element of this list is a property node, so the inner car takes the property and the outer
  // one its formula.
  for (node_ptr l = FlatHierarchy_get_spec(fh); l != Nil; l = cdr(l)) {
    candidates = minus(candidates, deps_of(st, car(car(l))));
  }
  for (node_ptr list : {FlatHierarchy_get_invarspec(fh), FlatHierarchy_get_pslspec(fh), FlatHierarchy_get_ltlspec(fh),
                        FlatHierarchy_get_compute(fh)}) {
    candidates = minus(candidates, properties_get_dependencies(st, list));
  }

  // A DEFINE over a variable that goes must go too.
  {
    std::vector<node_ptr> defines;
    SymbTableIter iter;
    for (SymbTable_gen_iter(st, &iter, STT_DEFINE); !SymbTable_iter_is_end(st, &iter); SymbTable_iter_next(st, &iter)) {
      defines.push_back(SymbTable_iter_get_symbol(st, &iter));
    }
    for (node_ptr d : defines) {
      // One shared variable is enough: with x a candidate, a DEFINE with body x & y joins the
      // candidates even when y stays.
      Set_t deps = deps_of(st, SymbTable_get_define_flatten_body(st, d));
      if (Set_Intersects(deps, candidates)) candidates = Set_AddMember(candidates, d);
      Set_ReleaseSet(deps);
    }
  }

  // The set is copied to a vector and released before the symbol table and the hierarchy change,
  // so the removals do not run over a live set iterator.
  std::vector<node_ptr> doomed;
  Set_Iterator_t it;
  SET_FOREACH(candidates, it) doomed.push_back(static_cast<node_ptr>(Set_GetMember(candidates, it)));
  Set_ReleaseSet(candidates);
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
  for (node_ptr sym : doomed) {
    if (SymbTable_is_symbol_var(st, sym)) {
      // The warning goes to the error stream whatever the verbosity, but just for state variables;
      // other variables go with no more than the log message below.
      if (SymbTable_is_symbol_state_var(st, sym)) {
        StreamMgr_nprint_error(streams, printer, "WARNING! I'm going to remove '%N", sym);
        StreamMgr_print_error(streams, "' variable because it is not used any more!\n");
        StreamMgr_print_error(streams, "This could be a problem for future integration ");
        StreamMgr_print_error(streams, "between old and new model!\n");
      }
      // A symbol is removed through the layer that declares it, so the layer has to be looked up
      // while the symbol is still in the table.
      if (remove_from_st) SymbLayer_remove_var(SymbTable_variable_get_layer(st, sym), sym);
      FlatHierarchy_remove_var(fh, sym);
      if (opt_verbose_level_gt(opts, 1)) {
        Logger_nlog(logger, printer, "Removed '%N' variable because it is not used any more.\n", sym);
      }
    } else if (SymbTable_is_symbol_define(st, sym) && remove_from_st) {
      // With remove_from_st false a doomed DEFINE is left alone, because the hierarchy calls here
      // deal with variables.
      SymbLayer_remove_define(SymbTable_define_get_layer(st, sym), sym);
      if (opt_verbose_level_gt(opts, 1)) {
        Logger_nlog(logger, printer, "Removed '%N' define because it is not used any more.\n", sym);
      }
    }
  }
}

// Builds a new hierarchy over the same symbol table with its expressions in predicate normal form,
// and returns it to the caller. The source is just read. Variables are carried over unchanged;
// assignments, constraint sections and property formulas pass through the normaliser, which lives
// until the function returns.
FlatHierarchy_ptr simp_expand_hierarcy(FlatHierarchy_ptr fh) {
  SymbTable_ptr st = FlatHierarchy_get_symb_table(fh);
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  teld::Owned<MasterCompilePredicateNormaliser_destroy> pn(MasterCompilePredicateNormaliser_create(st));
  // Guards the normaliser against Nil, so an absent section stays absent in the result.
  auto norm = [&](node_ptr e) {
    return e == Nil ? Nil : MasterCompilePredicateNormaliser_normalise_expr(pn.get(), e, true);
  };
  FlatHierarchy_ptr out = FlatHierarchy_create(st);
  Set_t vars = FlatHierarchy_get_vars(fh);
  Set_Iterator_t it;
  SET_FOREACH(vars, it) {
    node_ptr v = static_cast<node_ptr>(Set_GetMember(vars, it));
    FlatHierarchy_add_var(out, v);
    if (!SymbTable_is_symbol_state_var(st, v)) continue;
    for (node_ptr key : {NodeMgr_find_node(nodes, NEXT, v, Nil), NodeMgr_find_node(nodes, SMALLINIT, v, Nil), v}) {
      node_ptr rhs = FlatHierarchy_lookup_assign(fh, key);
      if (rhs != Nil) FlatHierarchy_insert_assign(out, key, norm(rhs));
    }
  }
  FlatHierarchy_set_trans(out, norm(FlatHierarchy_get_trans(fh)));
  FlatHierarchy_set_init(out, norm(FlatHierarchy_get_init(fh)));
  FlatHierarchy_set_invar(out, norm(FlatHierarchy_get_invar(fh)));
  FlatHierarchy_set_compassion(out, norm(FlatHierarchy_get_compassion(fh)));
  FlatHierarchy_set_justice(out, norm(FlatHierarchy_get_justice(fh)));
  FlatHierarchy_set_input(out, norm(FlatHierarchy_get_input(fh)));
  // Pairs the getter and setter of one property list, so that the five lists share the loop below.
  struct Section {
    node_ptr (*get)(FlatHierarchy_ptr);
    void (*set)(FlatHierarchy_ptr, node_ptr);
  };
  const Section sections[] = {{FlatHierarchy_get_spec, FlatHierarchy_set_spec},
                              {FlatHierarchy_get_invarspec, FlatHierarchy_set_invarspec},
                              {FlatHierarchy_get_pslspec, FlatHierarchy_set_pslspec},
                              {FlatHierarchy_get_ltlspec, FlatHierarchy_set_ltlspec},
                              {FlatHierarchy_get_compute, FlatHierarchy_set_compute}};
  for (const Section& s : sections) {
    // Consing onto the front reverses the list: properties (s1, s2) come out as (s2, s1).
    node_ptr list = Nil;
    for (node_ptr l = s.get(fh); l != Nil; l = cdr(l)) {
      node_ptr spec = car(l);
      node_ptr f = MasterCompilePredicateNormaliser_normalise_specification(pn.get(), car(spec));
      // The rebuilt node takes over the kind and the normalised formula of the property; its right
      // child is Nil.
      list = NodeMgr_cons(nodes, NodeMgr_find_node(nodes, node_get_type(spec), f, Nil), list);
    }
    s.set(out, list);
  }
  return out;
}

// States for each variable with a known range that it stays in that range, as an INVARSPEC. The
// properties are added to the hierarchy of fsm and to the property database, and are checked at
// once when verify is set. The result is the value returned by the database fill, not a verdict.
int simp_range_add_invariants(MarvoEnv_ptr env, SexpFsm_ptr fsm, hash_ptr ranges, bool verify) {
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  node_ptr list = Nil;
  int counter = 0;
  for (auto& [var, unused] : assoc_entries<node_ptr, void*>(ranges)) {
    (void)unused;
    // Ranges may also be keyed by next(x). These are skipped, since an invariant here speaks of
    // the current value.
    if (var == Nil || node_get_type(var) == NEXT) continue;
    VarDomain_ptr d = Simp_RangeRed_get_var_range(ranges, var);
    if (d == nullptr || VarDomain_is_undef(d)) continue;
    // The disjunction starts from false, its neutral element. For the domain 0..3 and 5 the loop
    // adds x >= 0 & x <= 3 and then x = 5. A domain with no interval would leave false itself.
    node_ptr disj = ExprMgr_false(em);
    VDIter iter;
    for (VarDomain_first(d, &iter); VDIter_is_valid_interval(&iter); VDIter_next_interval(&iter)) {
      RRInterval_ptr interval = nullptr;
      node_ptr literal = Nil;
      VDIter_interval(&iter, &interval, &literal);
      node_ptr piece;
      // The iterator hands out either an interval or a literal; a null interval means that the
      // literal is the value to compare with.
      if (interval == nullptr) {
        piece = ExprMgr_equal(em, var, literal, st);
      } else if (RRInterval_get_low_bound(interval) == RRInterval_get_high_bound(interval)) {
        // A one-point interval becomes an equality. The bounds are compared as pointers, which
        // relies on equal numbers being the same shared node.
        piece = ExprMgr_equal(em, var, RRInterval_get_high_bound(interval), st);
      } else {
        piece = ExprMgr_and(em, ExprMgr_ge(em, var, RRInterval_get_low_bound(interval), st),
                            ExprMgr_le(em, var, RRInterval_get_high_bound(interval), st));
      }
      disj = ExprMgr_or(em, piece, disj);
    }
    // The name has no length limit: any counter fits.
    const std::string name = "re" + std::to_string(counter++);
    node_ptr atom =
        NodeMgr_find_node(nodes, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, name.c_str())), Nil);
    // The property has the formula, wrapped in an empty context, on the left and its name on the
    // right. The counter moves just for variables that reach this point, so skipped ones leave no
    // gap in the names.
    node_ptr spec = NodeMgr_find_node(nodes, INVARSPEC, NodeMgr_find_node(nodes, CONTEXT, Nil, disj), atom);
    list = NodeMgr_cons(nodes, spec, list);
  }
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  // The size is taken before the fill, so that verification covers the new entries alone. With 4
  // properties present and 2 added, first is 4 and the loop checks 4 and 5.
  const int first = prop_db_size(db);
  FlatHierarchy_ptr fh = SexpFsm_get_hierarchy(fsm);
  FlatHierarchy_set_invarspec(fh, append_ns(nodes, FlatHierarchy_get_invarspec(fh), list));
  const int res = PropDbAccessor_fill(db, st, Nil, Nil, Nil, Nil, list);
  if (verify) {
    const int size = prop_db_size(db);
    for (int i = first; i < size; ++i) PropDbAccessor_verify_prop_at_index(db, i);
  }
  return res;
}

// Prints the normal form of expr to file, or to the output stream when file is null. As a module,
// the variable declarations come first and the expression becomes the body of TRANS. The file is
// flushed but not closed, so it remains the caller's.
void Simp_normalize_predicate(MarvoEnv_ptr env, SexpFsm_ptr fsm, std::FILE* file, bool as_module, bool as_dag,
                              node_ptr expr) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  teld::Owned<MasterCompilePredicateNormaliser_destroy> pn(MasterCompilePredicateNormaliser_create(st));
  node_ptr e = MasterCompilePredicateNormaliser_normalise_expr(pn.get(), expr, true);
  std::FILE* out = file != nullptr ? file : StreamMgr_get_output_stream(MarvoEnv_get_stream_mgr(env));
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  if (as_module) {
    std::fprintf(out, "MODULE main\n\n");
    NodeList_ptr vars = SexpFsm_get_vars_list(fsm);
    for (ListIter it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      node_ptr v = static_cast<node_ptr>(NodeList_get_elem_at(vars, it));
      // The first test that matches picks the keyword; a symbol that matches none is printed
      // without one.
      const char* kw = SymbTable_is_symbol_frozen_var(st, v)  ? "FROZENVAR "
                       : SymbTable_is_symbol_state_var(st, v) ? "VAR "
                       : SymbTable_is_symbol_input_var(st, v) ? "IVAR "
                                                              : "";
      std::fprintf(out, "%s", kw);
      print_node(printer, out, v);
      std::fprintf(out, " : ");
      SymbType_print(SymbTable_get_var_type(st, v), printer, out);
      std::fprintf(out, ";\n");
    }
    std::fprintf(out, "\n\nTRANS ");
  }
  hash_ptr dag_info = nullptr;
  hash_ptr defines = nullptr;
  if (as_dag) {
    dag_info = new_assoc();
    defines = new_assoc();
    // The information about shared parts must be gathered before the conversion, which reads it
    // and fills defines.
    Compile_make_dag_info(env, e, dag_info);
    e = Compile_convert_to_dag(env, st, e, dag_info, defines);
  }
  print_node(printer, out, e);
  std::fprintf(out, ";\n");
  if (as_dag) {
    std::fprintf(out, "\n");
    // The printed expression refers to names held in defines, so these are written before the
    // tables are destroyed. The contents go first and the tables themselves after.
    Compile_write_dag_defines(env, out, defines);
    Compile_destroy_dag_info(env, dag_info, defines);
    free_assoc(dag_info);
    free_assoc(defines);
  }
  std::fflush(out);
}

// Takes ownership of both lists, either of which may be null, and destroys them on return. The
// caller gets the simplifier itself after it has run and must destroy it.
ModelSimplifierExpr_ptr Simp_write_simplified_model_expr(MarvoEnv_ptr env, Olist_ptr assumptions, Olist_ptr properties,
                                                         bool no_inlining, bool no_defines, bool no_rewriting) {
  teld::Owned<Olist_destroy> a(assumptions), p(properties);
  teld::Owned<ModelSimplifierExpr_destroy> ms(ModelSimplifierExpr_create(MarvoEnv_get_sexp_fsm(env)));
  if (no_defines) ModelSimplifierExpr_disable_defines(ms.get());
  if (no_inlining) ModelSimplifierExpr_disable_defines_inlining(ms.get());
  if (no_rewriting) {
    ModelSimplifierExpr_disable_property_rewriting(ms.get());
  } else {
    ModelSimplifierExpr_enable_property_rewriting(ms.get());
  }
  ModelSimplifierExpr_prepare(ms.get());
  Oiter it;
  if (a != nullptr)
    OLIST_FOREACH(a.get(), it) ModelSimplifierExpr_add_assumption(ms.get(), static_cast<node_ptr>(Oiter_element(it)));
  if (p != nullptr)
    OLIST_FOREACH(p.get(), it) ModelSimplifierExpr_add_property(ms.get(), static_cast<Prop_ptr>(Oiter_element(it)));
  ModelSimplifierExpr_simplify_model(ms.get());
  // Release hands the simplifier over; without it the owner would destroy the object on return.
  return ms.release();
}

// Simplifies the model under the assumptions and then each property against that model, adding the
// result to db as a new property. The original properties and both lists stay as they are. Either
// list may be null, and the result is 0 on each normal return.
int Simp_simplify_property(MarvoEnv_ptr env, PropDbAccessor_ptr db, Olist_ptr assumptions, Olist_ptr properties) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  teld::Owned<ModelSimplifierExpr_destroy> ms(ModelSimplifierExpr_create(MarvoEnv_get_sexp_fsm(env)));
  ModelSimplifierExpr_prepare(ms.get());
  Oiter it;
  if (assumptions != nullptr) {
    OLIST_FOREACH(assumptions, it) {
      node_ptr a = static_cast<node_ptr>(Oiter_element(it));
      if (opt_verbose_level_gt(opts, 0)) Logger_nlog(logger, printer, "Adding invariant %N ... \n", a);
      ModelSimplifierExpr_add_assumption(ms.get(), a);
    }
  }
  // The assumptions have to be in place before this call, and the symbol table and the expressions
  // below are taken from the simplified model.
  ModelSimplifierExpr_simplify_model(ms.get());
  SymbTable_ptr sst = ModelSimplifierExpr_get_simplified_symb_table(ms.get());
  if (properties != nullptr) {
    OLIST_FOREACH(properties, it) {
      Prop_ptr p = static_cast<Prop_ptr>(Oiter_element(it));
      node_ptr e = ModelSimplifierExpr_simplify_expression(ms.get(), Prop_get_expr(p), nullptr);
      // Being registered changes the log text alone: a database property shows its own index, a
      // user property the index of its simplified form. Both kinds get a new entry.
      const bool registered = PropDbAccessor_is_prop_registered(db, p);
      if (opt_verbose_level_gt(opts, 0)) {
        if (registered) {
          Logger_nlog(logger, printer, "Simplifying database property '%N' ... \nregistered at %d index\n",
                      Prop_get_expr(p), Prop_get_index(p));
        } else {
          Logger_nlog(logger, printer, "Simplifying user %s property '%N' ... \n", Prop_get_type_as_string(p),
                      Prop_get_expr(p));
        }
      }
      const int index =
          PropDbAccessor_prop_create_and_add(db, sst, NodeMgr_find_node(nodes, CONTEXT, Nil, e), Prop_get_type(p));
      if (opt_verbose_level_gt(opts, 0) && !registered) Logger_log(logger, "registered at %d index\n", index);
    }
  }
  ModelSimplifierExpr_clean(ms.get());
  return 0;
}

// Applies the steps in list order to the environment's machine, builds encodings and a BDD machine
// for the outcome, and checks prop on it. A null prop selects the unchecked LTL properties of the
// database. Verdicts are written into the properties; the return value is 0 and carries no
// verdict.
int Simp_check_ltlspec(MarvoEnv_ptr env, Prop_ptr prop, node_ptr steps) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  SexpFsm_ptr own = MarvoEnv_get_sexp_fsm(env);
  // What the steps made goes on every path: the machine and its table.
  struct Made {
    SexpFsm_ptr own;
    SexpFsm_ptr fsm;
    BoolEnc_ptr bool_enc = nullptr;
    BddEnc_ptr bdd_enc = nullptr;
    BddFsm_ptr bdd_fsm = nullptr;
    // Tears down in reverse order of creation, because the BDD machine stands on the BDD encoding
    // and that one on the boolean encoding. Each encoding gives up its layer before it is
    // destroyed, and null members are steps not yet reached.
    ~Made() {
      if (bdd_fsm != nullptr) BddFsm_destroy(bdd_fsm);
      if (bdd_enc != nullptr) {
        BaseEnc_remove_layer(BASE_ENC(bdd_enc), "model");
        BddEnc_destroy(bdd_enc);
      }
      if (bool_enc != nullptr) {
        BaseEnc_remove_layer(BASE_ENC(bool_enc), "model");
        BoolEnc_destroy(bool_enc);
      }
      drop(fsm);
    }
    // The environment's own machine and symbol table are borrowed and must survive, so both are
    // compared with own before anything is destroyed.
    void drop(SexpFsm_ptr f) {
      if (f == nullptr || f == own) return;
      // The table has to be fetched before the machine that leads to it is destroyed.
      SymbTable_ptr st = SexpFsm_get_symb_table(f);
      SexpFsm_destroy(f);
      if (st != SexpFsm_get_symb_table(own)) SymbTable_destroy(st);
    }
  } made{own, own};
  int n = 1;
  for (node_ptr l = steps; l != Nil; l = cdr(l), ++n) {
    // Steps are integer codes: 1 is model simplification and 0 is range reduction. For the list
    // (1, 0) the first result replaces own, which drop leaves alone, and the second replaces the
    // first, which is then destroyed.
    const int code = NODE_TO_INT(car(l));
    SexpFsm_ptr next;
    if (code == 1) {
      if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "Step %d: Applying model simplification... ", n);
      next = ModelSimplifierExpr_SimplifyModel(made.fsm);
    } else if (code == 0) {
      if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "Step %d: Applying range reduction... ", n);
      next = Simp_RangeRed_reduce_ranges(made.fsm);
    } else {
      ErrorMgr_internal_error(errmgr, "simp_fsm_do_simplifications: unknown step code %d", code);
    }
    if (opt_verbose_level_gt(opts, 0)) Logger_log(logger, "done.\n");
    // The new machine is stored before the old one goes, so made does not hold a destroyed
    // machine.
    SexpFsm_ptr previous = made.fsm;
    made.fsm = next;
    made.drop(previous);
  }

  SymbTable_ptr st = SexpFsm_get_symb_table(made.fsm);
  // Each object goes into made as soon as it exists, so that the destructor finds it. The boolean
  // encoding comes first because parsing the ordering file and creating the BDD encoding both need
  // it.
  made.bool_enc = BoolEnc_create(st);
  BaseEnc_commit_layer(BASE_ENC(made.bool_enc), "model");
  const char* order = get_input_order_file(opts);
  OrdGroups_ptr groups = order != nullptr ? enc_utils_parse_ordering_file(env, order, made.bool_enc) : nullptr;
  made.bdd_enc = BddEnc_create(st, made.bool_enc, MarvoEnv_get_dd_vars_handler(env), groups);
  BaseEnc_commit_layer(BASE_ENC(made.bdd_enc), "model");
  made.bdd_fsm = FsmBuilder_create_bdd_fsm(MarvoEnv_get_fsm_builder(env), made.bdd_enc, made.fsm,
                                           static_cast<TransType>(get_partition_method(opts)));

  std::vector<Prop_ptr> props;
  if (prop != nullptr) {
    props.push_back(prop);
  } else {
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    for (int i = 0;; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
      if (p == nullptr) break;
      // A property given by the caller is checked whatever its status, while the database scan
      // skips those that already have a verdict.
      if (Prop_get_type(p) == Prop_Ltl && Prop_get_status(p) == Prop_Unchecked) props.push_back(p);
    }
  }
  for (Prop_ptr p : props) {
    McSpec spec{};
    // Names are resolved in the table of the simplified machine, the one the encodings were built
    // from.
    spec.formula = Compile_FlattenSexp(st, Prop_get_expr(p), Nil);
    spec.kind = "LTL";
    // The lambda captures nothing, so it can serve as a plain callback; the property reaches it
    // through print_arg.
    spec.print = [](OStream_ptr out, void* arg) { Prop_print(static_cast<Prop_ptr>(arg), out, 0); };
    spec.print_arg = p;
    Ltl_check_ltl_spec_on(env, made.bdd_fsm, made.fsm, &spec);
    if (spec.checked) {
      // Status 2 counts as true and any other value as false. When the check did not finish,
      // spec.checked is unset and the property keeps its old status.
      Prop_set_status(p, spec.status == 2 ? Prop_True : Prop_False);
      if (spec.trace > 0) Prop_set_trace(p, spec.trace);
    }
  }
  return 0;
}
