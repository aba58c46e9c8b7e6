// The type check of a contract specification: the traversal of its
// components, the connection rules and the reports.
#include "tool/core/compile/TypeCheckerTeld.h"

#include <algorithm>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/model/TeldValidationProp.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"

// Checks the types of a specification's formulas, guards and connections, component by component,
// each against the component's own symbol table. One traversal reads contracts, behaviour,
// connections and assertions; the other reads the guards and index expressions of the parametric
// architecture. Both copy the components into a vector before checking any of them. Type errors
// all pass through one function, which either ends the operation at once or, with the keep-going
// option, records the failure in the checker. That record becomes an exit only at the end of a
// traversal, so a contract or connection checked on its own with keep-going returns normally even
// after an error.
struct TypeCheckerTeld_TAG {
  TeldSpec_ptr spec;
  // Set only with the keep-going option and never cleared, so an error recorded by a single
  // contract or connection check also fails a later traversal made with the same checker.
  bool failed;
};

namespace {

// Report kinds of the connection rules.
enum {
  // Handled by the default branch of tct_report, and the only kind that reads the two type nodes;
  // the others are given Nil for both.
  TCT_MISMATCH = 0,
  TCT_OPERATIONS = 1,
  TCT_SILENT = 2,
  TCT_NOT_A_PORT = 3,
  TCT_NOT_BOOLEAN = 4,
};

MarvoEnv_ptr tct_env(TypeCheckerTeld_ptr self) { return TeldSpec_get_environment(self->spec); }
TypeChecker_ptr tct_checker(TeldComponent_ptr comp) {
  return SymbTable_get_type_checker(TeldComponent_get_symb_table(comp));
}

[[noreturn]] void tct_fail(TypeCheckerTeld_ptr self) { ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(tct_env(self)), 1); }

// Every type error ends here: with the keep-going option the check goes on
// and fails at the end of its traversal.
void tct_type_error(TypeCheckerTeld_ptr self) {
  // With keep-going this returns to the caller, so code after a call must either leave or cope
  // with an expression known to be ill typed.
  if (OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(tct_env(self)), TELD_OPT_TYPE_CHECKING_KEEP_GOING)) {
    self->failed = true;
    return;
  }
  tct_fail(self);
}

void tct_report(TypeCheckerTeld_ptr self, int kind, node_ptr where, node_ptr left_type, node_ptr right_type) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(tct_env(self));
  std::FILE* err = StreamMgr_get_error_stream(streams);
  const int line = where != Nil ? node_get_lineno(where) : 0;
  switch (kind) {
    case TCT_SILENT:
      return;
    case TCT_OPERATIONS:
      StreamMgr_print_error(
          streams, "Type Checking Error at line %d.\nCONNECTIONs must be between operations with the same firm\n",
          line);
      break;
    case TCT_NOT_A_PORT:
      StreamMgr_print_error(
          streams,
          "Type Checking Error at line %d.\nLeft hand side of CONNECTIONs must be a declared port or parameter\n",
          line);
      break;
    case TCT_NOT_BOOLEAN:
      StreamMgr_print_error(streams, "Type Checking Error at line %d.\nType of the assertion is not boolean!\n", line);
      break;
    default:
      StreamMgr_print_error(streams,
                            "Type Checking Error at line %d.\nCONNECTIONs must be between expressions with the same "
                            "type, but\nthe left expression has type ",
                            line);
      // The type is written straight to the error stream while the text around it goes through the
      // stream manager; flushing between the two keeps the pieces of the message in order.
      std::fflush(err);
      TeldNode_print_type(MarvoEnv_get_wff_printer(tct_env(self)), err, left_type);
      StreamMgr_print_error(streams, "\nand the right expression has type ");
      std::fflush(err);
      TeldNode_print_type(MarvoEnv_get_wff_printer(tct_env(self)), err, right_type);
      StreamMgr_print_error(streams, "\n");
      break;
  }
  std::fflush(err);
}

// The expression must be well typed and boolean.
void tct_check_assertion(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, node_ptr expr) {
  // An absent formula is accepted, so callers can pass an optional assumption, guarantee or
  // constraint without testing it first.
  if (expr == Nil) return;
  TypeChecker_ptr tc = tct_checker(comp);
  // The type is asked only of an expression that passed this test, and the return below keeps one
  // bad expression from being counted a second time as not boolean.
  if (!TypeChecker_is_expression_wellformed(tc, expr, Nil)) {
    tct_type_error(self);
    return;
  }
  if (!SymbType_is_boolean(TypeChecker_get_expression_type(tc, expr, Nil))) {
    tct_report(self, TCT_NOT_BOOLEAN, expr, Nil, Nil);
    tct_type_error(self);
  }
}

// Used for guards and index expressions: Nil passes, and unlike tct_check_assertion no boolean
// test is added here.
void tct_check_wellformed(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, node_ptr expr) {
  if (expr == Nil) return;
  if (!TypeChecker_is_specification_wellformed(tct_checker(comp), expr)) tct_type_error(self);
}

// Each element is handed on as a node_ptr, even when the list holds contracts or parametric
// connections. The callback must cast it back to the type that list really stores.
template <typename Fn>
void tct_for_each(Oiter it, Fn fn) {
  for (; !Oiter_is_end(it); it = Oiter_next(it)) fn(static_cast<node_ptr>(Oiter_element(it)));
}

bool tct_is_symbol(node_ptr n) {
  if (n == Nil) return false;
  const int kind = node_get_type(n);
  return kind == ATOM || kind == DOT || kind == ARRAY;
}

// The enumeration types list the same values, the second in the reverse
// order of the first.
bool tct_reversed_enums(SymbType_ptr a, SymbType_ptr b) {
  // Values are compared as node pointers, from the end of the first list. For a = {x, y, z} and b
  // = {z, y, x}, i goes 3, 2, 1, 0 and the result is true. With b = {z, y} the loop ends at i = 1,
  // which gives false; a fourth value in b meets i == 0 and gives false too.
  std::vector<node_ptr> left;
  for (node_ptr l = SymbType_get_enum_type_values(a); l != Nil; l = cdr(l)) left.push_back(car(l));
  size_t i = left.size();
  for (node_ptr l = SymbType_get_enum_type_values(b); l != Nil; l = cdr(l)) {
    if (i == 0 || left[--i] != car(l)) return false;
  }
  return i == 0;
}

void tct_log_component(TypeCheckerTeld_ptr self, TeldComponent_ptr comp) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(tct_env(self));
  // The logger is looked for in the environment before it is fetched, so a run without one simply
  // logs nothing.
  if (!opt_verbose_level_ge(opts, 3) || !MarvoEnv_has_value(tct_env(self), TELD_LOGGER_KEY)) return;
  auto* logger = TeldEnv_get_logger(tct_env(self));
  Logger_log(logger, "\n");
  Logger_log(logger, "%s: ", "type_checker_teld_check_component");
  Logger_nlog(logger, MarvoEnv_get_wff_printer(tct_env(self)), "%N\n", TeldComponent_get_name(comp));
}

// Properties without an assertion add nothing to the vector. The formulas are only gathered here
// and checked after the walk, so an error that ends the operation does not leave from inside
// assoc_foreach.
assoc_retval tct_collect_scenario(void*, void* value, void* arg) {
  node_ptr f = TeldValidationProp_get_assertion(static_cast<TeldValidationProp_ptr>(value));
  if (f != Nil) static_cast<std::vector<node_ptr>*>(arg)->push_back(f);
  return ASSOC_CONTINUE;
}

void tct_check_component(TypeCheckerTeld_ptr self, TeldComponent_ptr comp) {
  tct_log_component(self, comp);
  TypeChecker_ptr tc = tct_checker(comp);
  // With keep-going the formulas below are still checked after the symbol table has failed, so one
  // run can tell errors of both.
  if (!TypeChecker_check_symb_table(tc)) tct_type_error(self);
  if (TeldComponent_has_behaviour(comp)) {
    HrcNode_ptr h = TeldComponent_get_behaviour(comp);
    tct_for_each(HrcNode_get_trans_exprs_iter(h), [&](node_ptr e) { tct_check_assertion(self, comp, e); });
    tct_for_each(HrcNode_get_init_exprs_iter(h), [&](node_ptr e) { tct_check_assertion(self, comp, e); });
    tct_for_each(HrcNode_get_invar_exprs_iter(h), [&](node_ptr e) { tct_check_assertion(self, comp, e); });
    // Justice conditions are held to being well formed only, whereas the transition, initial and
    // invariant expressions above must also be boolean.
    tct_for_each(HrcNode_get_justice_exprs_iter(h), [&](node_ptr e) {
      if (!TypeChecker_is_expression_wellformed(tc, e, Nil)) tct_type_error(self);
    });
  }
  tct_for_each(Olist_first(TeldComponent_get_contract_list(comp)),
               [&](node_ptr c) { TypeCheckerTeld_check_contract(self, comp, reinterpret_cast<TeldContract_ptr>(c)); });
  tct_check_assertion(self, comp, TeldComponent_get_constraint(comp));
  tct_for_each(Olist_first(TeldComponent_get_connection_list(comp)),
               [&](node_ptr c) { TypeCheckerTeld_check_connection(self, comp, c); });
  // Each entry keeps a pair in its car, and the formula is the cdr of that pair; the list of
  // references below has the same shape.
  tct_for_each(Olist_first(TeldComponent_get_ltlspec_list(comp)),
               [&](node_ptr a) { tct_check_assertion(self, comp, cdr(car(a))); });
  tct_for_each(Olist_first(TeldComponent_get_ltlspec_ref_list(comp)),
               [&](node_ptr a) { tct_check_assertion(self, comp, cdr(car(a))); });
  tct_for_each(Olist_first(TeldComponent_get_parameter_assumptions(comp)),
               [&](node_ptr f) { tct_check_assertion(self, comp, f); });
  // The scenario of a possibility and the formula of an entailment, in the
  // order they were written: the check that reads one would otherwise meet
  // its type error far from its line.
  std::vector<node_ptr> scenarios;
  assoc_foreach(TeldComponent_get_validation_props_assoc(comp), tct_collect_scenario, &scenarios);
  // The sort is not stable, so formulas that share a line may be checked in either order; this
  // affects the order of reports, not the outcome.
  std::sort(scenarios.begin(), scenarios.end(),
            [](node_ptr a, node_ptr b) { return node_get_lineno(a) < node_get_lineno(b); });
  for (node_ptr f : scenarios) tct_check_assertion(self, comp, f);
}

// The guard of a parametric refinedby element, when its name part has one.
node_ptr tct_refinedby_guard(node_ptr element) {
  // A guarded element has a CONS as its car, with the guard in the cdr of that CONS. Other shapes
  // give Nil, which tct_check_wellformed accepts, so callers can pass plain references through
  // unfiltered.
  if (element == Nil || node_get_type(element) != TELD_REFINEDBY_BODY) return Nil;
  node_ptr name = car(element);
  return name != Nil && node_get_type(name) == CONS ? cdr(name) : Nil;
}

void tct_check_refinedby_guards(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, Set_t refining) {
  for (Set_Iterator_t it = Set_GetFirstIter(refining); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    tct_check_wellformed(self, comp, tct_refinedby_guard(static_cast<node_ptr>(Set_GetMember(refining, it))));
  }
}

// A copy of a refinement table's entries, taken so that the checks run after the table's walk has
// ended. The sets still belong to the table and are not released here.
struct TctEntries {
  std::vector<std::pair<node_ptr, Set_t>> entries;
};

assoc_retval tct_collect(void* key, void* value, void* arg) {
  static_cast<TctEntries*>(arg)->entries.emplace_back(static_cast<node_ptr>(key), static_cast<Set_t>(value));
  return ASSOC_CONTINUE;
}

// Index variables live in the component's symbol table for the length of
// its parametric check, whichever way the check ends.
class TctIndexesDeclared {
 public:
  explicit TctIndexesDeclared(TeldComponent_ptr comp) : comp_(comp) {
    TeldParamUtil_add_all_indexes_to_component_symbtable(comp);
  }
  ~TctIndexesDeclared() { TeldParamUtil_remove_all_indexes_to_component_symbtable(comp_); }
  // A copy would remove the same indexes from the symbol table a second time when it is destroyed.
  TctIndexesDeclared(const TctIndexesDeclared&) = delete;
  TctIndexesDeclared& operator=(const TctIndexesDeclared&) = delete;

 private:
  TeldComponent_ptr comp_;
};

void tct_check_param_component(TypeCheckerTeld_ptr self, TeldComponent_ptr comp) {
  // Must come before the checks and stay alive through all of them: the guards and bounds below
  // may name index variables, which resolve only while these are declared.
  TctIndexesDeclared indexes(comp);
  tct_for_each(Olist_first(TeldComponent_get_parameter_assumptions(comp)),
               [&](node_ptr f) { tct_check_wellformed(self, comp, f); });
  tct_for_each(Olist_first(TeldComponent_get_param_sub_list(comp)),
               [&](node_ptr s) { tct_check_wellformed(self, comp, cdr(s)); });
  tct_for_each(Olist_first(TeldComponent_get_param_ports(comp)),
               [&](node_ptr p) { tct_check_wellformed(self, comp, cdr(p)); });
  tct_for_each(Olist_first(TeldComponent_get_param_connections(comp)), [&](node_ptr pc) {
    tct_check_wellformed(self, comp, ParamTeldConnection_get_guard(reinterpret_cast<ParamTeldConnection_ptr>(pc)));
  });
  tct_for_each(Olist_first(TeldComponent_get_param_contracts(comp)), [&](node_ptr pc) {
    tct_check_wellformed(self, comp, ParamTeldContract_get_guard(reinterpret_cast<ParamTeldContract_ptr>(pc)));
  });
  TctEntries param_refines;
  assoc_foreach(TeldComponent_get_param_refine_assoc(comp), tct_collect, &param_refines);
  for (const auto& [header, refining] : param_refines.entries) {
    // A parametric header is read as (name . ((index . guard) . more)): rest is ((index . guard) .
    // more), index_guard is (index . guard), and its cdr, the guard, is what gets checked. A
    // header that is not a CONS, or has nothing after its name, has no guard to check, but its
    // refining elements are still read.
    node_ptr rest = header != Nil && node_get_type(header) == CONS ? cdr(header) : Nil;
    node_ptr index_guard = rest != Nil ? car(rest) : Nil;
    if (index_guard != Nil) tct_check_wellformed(self, comp, cdr(index_guard));
    tct_check_refinedby_guards(self, comp, refining);
  }
  // Contracts without parameters can also be refined by guarded elements, so this table is walked
  // too, for the guards of its elements alone.
  TctEntries refines;
  assoc_foreach(TeldComponent_get_refine_assoc(comp), tct_collect, &refines);
  for (const auto& [name, refining] : refines.entries) tct_check_refinedby_guards(self, comp, refining);
}

assoc_retval tct_collect_component(void*, void* value, void* arg) {
  static_cast<std::vector<TeldComponent_ptr>*>(arg)->push_back(static_cast<TeldComponent_ptr>(value));
  return ASSOC_CONTINUE;
}

}  // namespace

// The checker borrows the specification: destroying the checker leaves it alone, so it must
// outlive the checker.
TypeCheckerTeld_ptr TypeCheckerTeld_create(TeldSpec_ptr spec) { return new TypeCheckerTeld_TAG{spec, false}; }

void TypeCheckerTeld_destroy(TypeCheckerTeld_ptr self) { delete self; }

void TypeCheckerTeld_check_teld(TypeCheckerTeld_ptr self) {
  std::vector<TeldComponent_ptr> comps;
  assoc_foreach(TeldSpec_get_component_assoc(self->spec), tct_collect_component, &comps);
  for (TeldComponent_ptr comp : comps) tct_check_component(self, comp);
  // Reached with failed set only under keep-going, once every component has been checked; without
  // that option the first error has already ended the operation.
  if (self->failed) tct_fail(self);
}

void TypeCheckerTeld_check_parametrized_architecture(TypeCheckerTeld_ptr self) {
  std::vector<TeldComponent_ptr> comps;
  TeldSpecIter_ptr it = TeldSpecIter_create(self->spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) comps.push_back(TeldSpecIter_get_element(it));
  // The iterator is released before the first check, since a check may end the operation and never
  // come back here.
  TeldSpecIter_destroy(it);
  for (TeldComponent_ptr comp : comps) tct_check_param_component(self, comp);
  if (self->failed) tct_fail(self);
}

void TypeCheckerTeld_check_contract(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, TeldContract_ptr contract) {
  tct_check_assertion(self, comp, TeldContract_get_assumption(contract));
  tct_check_assertion(self, comp, TeldContract_get_guarantee(contract));
}

// A connection is a pair of the target and the expression that defines it. Operations are settled
// first, then two plain names by comparing their declared types, and whatever remains by the
// general type checker, which also allows conversions.
void TypeCheckerTeld_check_connection(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, node_ptr connection) {
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(tct_env(self));
  if (opt_verbose_level_ge(opts, 3) && MarvoEnv_has_value(tct_env(self), TELD_LOGGER_KEY)) {
    auto* logger = TeldEnv_get_logger(tct_env(self));
    Logger_log(logger, "%s: ", "TypeCheckerTeld_check_connection");
    Logger_nlog(logger, MarvoEnv_get_wff_printer(tct_env(self)), "Considering:\n%N\n", connection);
  }
  node_ptr left = car(connection);
  node_ptr right = cdr(connection);
  TeldSpec_ptr spec = self->spec;
  // An operation on the left facing one on the right must equal it, and no further check follows.
  // Facing anything else, the left side must resolve to a variable, a variable array or a
  // function.
  if (TeldSpec_is_symbol_operation(spec, comp, left)) {
    if (TeldSpec_is_symbol_operation(spec, comp, right)) {
      if (!TeldOperation_is_equal_to(TeldSpec_get_component_operation(spec, comp, left),
                                     TeldSpec_get_component_operation(spec, comp, right))) {
        tct_report(self, TCT_OPERATIONS, connection, Nil, Nil);
        tct_type_error(self);
      }
      return;
    }
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    node_ptr resolved = TeldSymbTable_resolve_symbol(st, left, Nil);
    if (!SymbTable_is_symbol_var(st, resolved) && !SymbTable_is_symbol_variable_array(st, resolved) &&
        !SymbTable_is_symbol_function(st, resolved)) {
      tct_type_error(self);
    }
    return;
  }
  // Both 1 (the types agree) and 0 (a mismatch already reported and recorded) settle the
  // connection; only -1 goes on to the general check. Testing for 1 alone would report a mismatch
  // twice under keep-going.
  if (TypeCheckerTeld_try_precise_check(self, comp, left, right, connection) >= 0) return;
  TypeChecker_ptr tc = tct_checker(comp);
  if (!TypeChecker_is_specification_wellformed(tc, connection)) {
    tct_type_error(self);
    return;
  }
  // The connection's own type is its target's: the defining expression is
  // checked here, so that an ill-typed one is told at its line rather than
  // when a check substitutes it into a formula.
  if (!TypeChecker_is_expression_wellformed(tc, right, Nil)) {
    tct_type_error(self);
    return;
  }
  SymbType_ptr lt = TypeChecker_get_expression_type(tc, left, Nil);
  SymbType_ptr rt = TypeChecker_get_expression_type(tc, right, Nil);
  // The conversion is tried in one direction only, from the expression's type to the target's, so
  // exchanging the two sides can change the answer. A nullptr result means there is no such
  // conversion and is the mismatch reported below.
  if (SymbType_convert_right_to_left(lt, SymbType_make_from_set_type(rt)) != nullptr) return;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(tct_env(self));
  tct_report(self, TCT_MISMATCH, connection, SymbType_to_node(lt, nodes), SymbType_to_node(rt, nodes));
  tct_type_error(self);
}

// Returns 1 when the types agree, 0 when they differ and -1 when it cannot decide. Without
// keep-going a mismatch ends the operation, so 0 is seen only with that option.
int TypeCheckerTeld_try_precise_check(TypeCheckerTeld_ptr self, TeldComponent_ptr comp, node_ptr left, node_ptr right,
                                      node_ptr connection) {
  if (!tct_is_symbol(left) || !tct_is_symbol(right)) return -1;
  SymbTable_ptr st = TeldComponent_get_symb_table(comp);
  node_ptr l = TeldSymbTable_resolve_symbol(st, left, Nil);
  node_ptr r = TeldSymbTable_resolve_symbol(st, right, Nil);
  // Either name being undeclared in this component's table leaves the decision to the general
  // check rather than making it an error here.
  if (!SymbTable_is_symbol_declared(st, l) || !SymbTable_is_symbol_declared(st, r)) return -1;
  SymbType_ptr lt = SymbTable_get_symbol_type(st, l);
  SymbType_ptr rt = SymbTable_get_symbol_type(st, r);
  // Types the symbol table lacks and types marked as memory shared are not compared here; such
  // connections also go on to the general check.
  if (lt == nullptr || rt == nullptr || SymbType_is_memory_shared(lt) || SymbType_is_memory_shared(rt)) return -1;
  const bool same_type =
      SymbType_equals(lt, rt) || (SymbType_is_enum(lt) && SymbType_is_enum(rt) && tct_reversed_enums(lt, rt));
  // Equal types are not enough: both sides must also agree on being non-continuous. Two symbols of
  // one type, only one of them non-continuous, are a mismatch here, and the general check with its
  // conversions is not consulted.
  if (same_type && SymbTable_is_var_non_continuous(st, l) == SymbTable_is_var_non_continuous(st, r)) return 1;
  tct_report(self, TCT_MISMATCH, connection, TeldComponent_get_symbol_node_type(comp, left),
             TeldComponent_get_symbol_node_type(comp, right));
  tct_type_error(self);
  return 0;
}
