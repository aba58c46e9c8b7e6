// Boolean abstraction of flat models: the next assignments keep a chosen
// set of variables precise, and boolean sub-expressions over the others
// become fresh unconstrained boolean state variables, listed with what
// they stand for in a map file.
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/simp/simp.h"
#include "kit/Owned.h"

namespace {

// Rewriting state for one run, with two walkers that share fresh, map and order. The aggressive
// walker starts at the top and replaces a whole boolean expression once it mentions a variable
// outside kept; weak works up from the leaves and replaces the largest boolean parts that are free
// of kept variables. With kept = {x} and integers x and y, x = 1 & y = 2 becomes a single __AA_
// variable under aggressive, but x = 1 & a __BA_ variable under weak.
struct Abs {
  MarvoEnv_ptr env;
  SymbTable_ptr st;             // the copied table, where fresh variables are declared
  SymbLayer_ptr layer;          // "boolean_abstraction" in it
  Set_t kept;                   // the variables kept precise
  hash_ptr map;                 // abstracted expression -> its fresh variable
  // The two layouts must not mix, so a table serves one walker. It is also tied to one kept set,
  // since the stored results depend on it.
  hash_ptr memo;                // aggressive: expression -> result; weak: expression -> (result . pure)
  FlatHierarchy_ptr fh;         // the abstracted hierarchy
  std::vector<node_ptr> order;  // abstracted expressions in the order met, for the map file
  NodeMgr_ptr nodes;
  ExprMgr_ptr em;

  bool is_constant_leaf(node_ptr e) { return node_is_leaf(e); }
  bool is_boolean(node_ptr e) {
    SymbType_ptr t = TypeChecker_get_expression_type(SymbTable_get_type_checker(st), e, Nil);
    // A null type counts as not boolean, so such an expression is not replaced by a variable.
    return t != nullptr && SymbType_is_boolean(t);
  }
  Set_t vars_of(node_ptr e) { return Formula_GetDependencies(st, e, Nil); }
  bool single_boolean_var(Set_t d) {
    // The count comes first so that the member read below exists; an empty set answers false. Both
    // walkers leave an expression over one boolean variable alone, as replacing it would trade one
    // boolean for another.
    if (Set_GiveCardinality(d) != 1) return false;
    node_ptr v = static_cast<node_ptr>(Set_GetMember(d, Set_GetFirstIter(d)));
    return SymbTable_is_symbol_bool_var(st, v);
  }
  node_ptr fresh(node_ptr e, const char* prefix) {
    // An expression met again, even in another assignment, gets the same variable, so its
    // occurrences stay equal to each other in the abstract model.
    node_ptr hit = static_cast<node_ptr>(find_assoc(map, e));
    if (hit != Nil) return hit;
    node_ptr v = SymbTable_get_fresh_symbol_name(st, prefix);
    SymbLayer_declare_state_var(layer, v, SymbType_create(env, TAG_BOOLEAN, Nil));
    FlatHierarchy_add_var(fh, v);
    insert_assoc(map, e, v);
    // Reached on the first meeting alone, so the map file lists each abstracted expression once.
    order.push_back(e);
    return v;
  }

  node_ptr aggressive(node_ptr p) {
    if (p == Nil || node_get_type(p) == ATOM || is_constant_leaf(p)) return p;
    node_ptr hit = static_cast<node_ptr>(find_assoc(memo, p));
    if (hit != Nil) return hit;
    node_ptr res;
    const int k = node_get_type(p);
    // A colon pair joins a condition to its value and has no boolean meaning of its own, so it is
    // ruled out before the type is asked for.
    if (k != COLON && is_boolean(p)) {
      Set_t d = vars_of(p);
      // The difference is taken on a copy because d is still needed for the single variable test
      // and is released separately.
      Set_t outside = Set_Difference(Set_Copy(d), kept);
      if (Set_IsEmpty(outside) || single_boolean_var(d)) {
        res = p;
      } else {
        res = fresh(p, "__AA_");
      }
      Set_ReleaseSet(outside);
      Set_ReleaseSet(d);
    } else if (k == CASE || k == IFTHENELSE) {
      // The left child of a case pairs condition and value, so the three parts are car(car(p)),
      // cdr(car(p)) and cdr(p). This branch sees non-boolean cases; a boolean one was settled as a
      // whole above.
      res = ExprMgr_ite(em, aggressive(car(car(p))), aggressive(cdr(car(p))), aggressive(cdr(p)), st);
    } else {
      res = NodeMgr_find_node(nodes, k, aggressive(car(p)), aggressive(cdr(p)));
    }
    insert_assoc(memo, p, res);
    return res;
  }

  // Called by weak for a part without kept variables whose sibling has some. The part becomes a
  // variable if it is boolean and depends on more than a lone boolean variable; constants,
  // declared symbols and integer terms come back as they were.
  node_ptr abstract_part(node_ptr source, node_ptr walked) {
    node_ptr hit = static_cast<node_ptr>(find_assoc(map, walked));
    if (hit != Nil) return hit;
    Set_t d = vars_of(walked);
    const bool stays = Set_IsEmpty(d) || single_boolean_var(d);
    Set_ReleaseSet(d);
    if (stays) return walked;
    if (!SymbTable_is_symbol_declared(st, walked) && node_get_type(source) != COLON && is_boolean(source)) {
      return fresh(walked, "__BA_");
    }
    return walked;
  }

  // Sets pure when nothing under e is in kept. A pure result holds no fresh variable yet:
  // replacing it is left to the caller, which knows whether the siblings are pure too, and that is
  // how the replaced parts grow as large as possible.
  node_ptr weak(node_ptr e, bool* pure) {
    if (e == Nil || is_constant_leaf(e)) {
      *pure = true;
      return e;
    }
    // The walk must stop at a variable's name, because kept holds whole names and not the pieces
    // they are built from.
    if (node_get_type(e) == ATOM || SymbTable_is_symbol_var(st, e)) {
      *pure = !Set_IsMember(kept, e);
      return e;
    }
    node_ptr hit = static_cast<node_ptr>(find_assoc(memo, e));
    if (hit != Nil) {
      *pure = car(cdr(hit)) != Nil;
      return car(hit);
    }
    const int k = node_get_type(e);
    node_ptr res;
    bool p = false;
    if (k == CASE || k == IFTHENELSE) {
      node_ptr parts[3] = {car(car(e)), cdr(car(e)), cdr(e)};
      bool pures[3];
      node_ptr walked[3];
      for (int i = 0; i < 3; ++i) walked[i] = weak(parts[i], &pures[i]);
      if (pures[0] && pures[1] && pures[2]) {
        p = true;
        res = NodeMgr_find_node(nodes, k, NodeMgr_find_node(nodes, COLON, walked[0], walked[1]), walked[2]);
      } else {
        // A mixed case keeps its structure, and each pure part is abstracted on its own.
        for (int i = 0; i < 3; ++i) {
          if (pures[i]) walked[i] = abstract_part(parts[i], walked[i]);
        }
        res = ExprMgr_ite(em, walked[0], walked[1], walked[2], st);
      }
    } else {
      bool pl = false, pr = false;
      node_ptr l = weak(car(e), &pl);
      node_ptr r = weak(cdr(e), &pr);
      if (pl && pr) {
        p = true;
      } else {
        // The Nil tests cover operators with one operand: the absent side reports pure but has
        // nothing to abstract.
        if (pl && car(e) != Nil) l = abstract_part(car(e), l);
        if (pr && cdr(e) != Nil) r = abstract_part(cdr(e), r);
      }
      res = NodeMgr_find_node(nodes, k, l, r);
    }
    // The memo keeps its own cell: (result . pure flag).
    insert_assoc(memo, e, NodeMgr_cons(nodes, res, NodeMgr_cons(nodes, p ? ExprMgr_true(em) : Nil, Nil)));
    *pure = p;
    return res;
  }
};

void log_rewrite(MarvoEnv_ptr env, SymbTable_ptr st, bool aggressive, node_ptr next_v, node_ptr before,
                 node_ptr after) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (!opt_verbose_level_gt(opts, 1)) return;
  Logger_ptr logger = MarvoEnv_get_logger(env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  const std::string dashes(70, '-');
  Logger_log(logger, "%s\n", dashes.c_str());
  Logger_nlog(logger, printer, "%s%N\n",
              aggressive ? "Aggressive Boolean Abstraction:" : "Weak Boolean Abstraction:", next_v);
  // Each label is also the format string, so it must hold exactly one %d for the cone size.
  for (auto [label, e] : {std::pair<const char*, node_ptr>{"Original cone depth one size: %d\n", before},
                          std::pair<const char*, node_ptr>{"Abstracted cone depth one size: %d\n", after}}) {
    Set_t d = Formula_GetDependencies(st, e, Nil);
    Logger_log(logger, label, Set_GiveCardinality(d));
    if (opt_verbose_level_gt(opts, 2)) {
      Logger_log(logger, "Cone: [");
      Set_Iterator_t it;
      SET_FOREACH(d, it) Logger_nlog(logger, printer, "%N, ", static_cast<node_ptr>(Set_GetMember(d, it)));
      Logger_log(logger, "]\n");
    }
    Set_ReleaseSet(d);
  }
  Logger_log(logger, "%s\n", dashes.c_str());
}

void write_map(Abs& a, std::FILE* out) {
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(a.env);
  if (a.order.empty()) {
    std::fprintf(out, "-- No boolean abstraction performed\n");
    std::fflush(out);
    return;
  }
  teld::Owned<free_assoc> dag_info(new_assoc()), defines(new_assoc());
  // Sharing is gathered over all the expressions before the first is printed, so that a
  // subexpression common to two of them can be seen as shared.
  for (node_ptr e : a.order) Compile_make_dag_info(a.env, e, dag_info.get());
  SymbTableIter iter;
  for (SymbTable_gen_iter(a.st, &iter, STT_VAR); !SymbTable_iter_is_end(a.st, &iter);
       SymbTable_iter_next(a.st, &iter)) {
    node_ptr v = SymbTable_iter_get_symbol(a.st, &iter);
    std::fprintf(out, "VAR ");
    print_node(printer, out, v);
    std::fprintf(out, " : ");
    SymbType_print(SymbTable_get_var_type(a.st, v), printer, out);
    std::fprintf(out, ";\n");
  }
  std::fprintf(out, "\n");
  for (node_ptr e : a.order) {
    std::fprintf(out, "ASSIGN ");
    print_node(printer, out, static_cast<node_ptr>(find_assoc(a.map, e)));
    std::fprintf(out, " := ");
    print_node(printer, out, Compile_convert_to_dag(a.env, a.st, e, dag_info.get(), defines.get()));
    std::fprintf(out, ";\n");
  }
  std::fprintf(out, "\n");
  // The defines are filled while the assignments are printed, so they can be written only after
  // that loop.
  Compile_write_dag_defines(a.env, out, defines.get());
  Compile_destroy_dag_info(a.env, dag_info.get(), defines.get());
  std::fflush(out);
}

}  // namespace

FlatHierarchy_ptr Simp_Abs_boolean_abstract(MarvoEnv_ptr env, FlatHierarchy_ptr fh, Set_t kept, bool aggressive,
                                            std::FILE* map_file) {
  SymbTable_ptr old_st = FlatHierarchy_get_symb_table(fh);
  teld::Owned<free_assoc> map(new_assoc()), memo(new_assoc());
  teld::Owned<MasterCompilePredicateNormaliser_destroy> pn(MasterCompilePredicateNormaliser_create(old_st));
  // The copies are the caller's once returned; until then they go on
  // every path.
  teld::Owned<FlatHierarchy_destroy> copy(FlatHierarchy_copy(fh));
  // Fresh variables are declared in this copy, which leaves the source model's table without them.
  teld::Owned<SymbTable_destroy> st(SymbTable_copy(old_st, nullptr));
  FlatHierarchy_set_symb_table(copy.get(), st.get());
  SymbLayer_ptr layer = SymbTable_create_layer(st.get(), "boolean_abstraction", SYMB_LAYER_POS_TOP);
  SymbTable_layer_add_to_class(st.get(), "boolean_abstraction", SymbTable_get_default_layers_class_name(st.get()));

  // The values follow the field order of Abs; moving a field there means moving its value here.
  Abs a{env,
        st.get(),
        layer,
        kept,
        map.get(),
        memo.get(),
        copy.get(),
        {},
        MarvoEnv_get_node_mgr(env),
        MarvoEnv_get_expr_mgr(env)};
  MasterNormalizer_ptr normalizer = MarvoEnv_get_normalizer(env);
  std::vector<node_ptr> vars;
  Set_t source_vars = FlatHierarchy_get_vars(fh);
  Set_Iterator_t it;
  SET_FOREACH(source_vars, it) vars.push_back(static_cast<node_ptr>(Set_GetMember(source_vars, it)));
  for (node_ptr v : vars) {
    if (!SymbTable_is_symbol_state_var(old_st, v)) continue;
    node_ptr key = NodeMgr_find_node(a.nodes, NEXT, v, Nil);
    // Assignments are read from the source and written to the copy, so each variable is abstracted
    // from its original next expression. Variables without one are skipped.
    node_ptr e = FlatHierarchy_lookup_assign(fh, key);
    if (e == Nil) continue;
    e = MasterCompilePredicateNormaliser_normalise_expr(pn.get(), MasterNormalizer_normalize_node(normalizer, e), true);
    node_ptr r;
    if (aggressive) {
      r = a.aggressive(e);
    } else {
      bool pure = false;
      r = a.weak(e, &pure);
    }
    FlatHierarchy_insert_assign(copy.get(), key, r);
    log_rewrite(env, st.get(), aggressive, key, e, r);
  }
  if (map_file != nullptr) write_map(a, map_file);
  simp_cleanup_hierarchy(env, copy.get(), true);
  // The returned hierarchy still refers to this table, so its guard must let go as well. The
  // caller reaches it through FlatHierarchy_get_symb_table and destroys both.
  st.release();
  return copy.release();
}
