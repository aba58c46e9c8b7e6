// The walkers of the epistemic LTL kinds: printers in wff and sexp form,
// the flattener and the type checker of K.
#include <cstdio>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/flattening/MasterCompileFlattener_private.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/type_checking/checkers/CheckerBase_private.h"
#include "checker/core/node/MasterPrinter_private.h"
#include "checker/core/parser/parser_kinds.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/kltl/Kltl.h"

namespace {

// 3700 (reserved) to 3703.
constexpr int kFirstKind = KLTL_PROBLEM - 1;
// Both ends are inclusive, hence the + 1: 3703 - 3700 + 1 gives 4 kinds. The walkers below all
// claim this same range, so a kind added after KLTL_KNOWS stays outside it until this expression
// is changed.
constexpr int kKindCount = KLTL_KNOWS - kFirstKind + 1;

MarvoEnv_ptr env_of(void* walker) { return EnvObject_get_environment(ENV_OBJECT(walker)); }

// ---------------------------------------------------------------- printers

struct PrinterKltl_TAG {
  // Must stay the first member: the print function receives a PrinterBase_ptr and casts it back to
  // this struct to read the flag.
  PrinterBase_TAG parent;
  bool sexp;  // s-expression form; the wff form otherwise
};

// Both helpers return the base printer's int status, zero for failure, so a chain of && stops at
// the first piece that could not be printed and hands that failure to the caller.
struct Out {
  PrinterBase_ptr self;
  int s(const char* text) const { return printer_base_print_string(self, text); }
  int n(node_ptr node) const { return printer_base_throw_print_node(self, node, 0); }
};

int printer_kltl_print_node(PrinterBase_ptr self, node_ptr n, int) {
  const Out o{self};
  const bool sexp = reinterpret_cast<PrinterKltl_TAG*>(self)->sexp;
  switch (node_get_type(n)) {
    case KLTL_PROBLEM: {
      // The problem node is (recall . (agents . spec)), so the agents and the formula both hang
      // below the cdr.
      node_ptr agents = car(cdr(n));
      node_ptr spec = cdr(cdr(n));
      if (sexp) return o.s("\n(KLTL_PROB_BODY ") && o.n(car(n)) && o.n(agents) && o.n(spec) && o.s(")");
      if (!(o.s("{ RECALL ") && o.n(car(n)) && o.s("; "))) return 0;
      // The wff form prints the agents one at a time, so the list cells themselves never reach the
      // printer; each agent brings its own closing "; ", and an empty list prints nothing.
      for (node_ptr l = agents; l != Nil; l = cdr(l)) {
        if (!o.n(car(l))) return 0;
      }
      return o.s(" SPEC ") && o.n(spec) && o.s("; }");
    }
    case KLTL_AGENT:
      if (sexp) return o.s("\n(KLTL_AGENT ") && o.n(car(n)) && o.n(cdr(n)) && o.s(")");
      return o.s("AGENT ") && o.n(car(n)) && o.s(" := ") && o.n(cdr(n)) && o.s("; ");
    case KLTL_KNOWS:
      if (sexp) return o.s("\n(K ") && o.n(car(n)) && o.n(cdr(n)) && o.s(")");
      // The node holds the operand in car and the agent in cdr, so the wff form reverses them:
      // operand p and agent a give K[a]p, while the s-expression keeps the node order, p then a.
      return o.s("K[") && o.n(cdr(n)) && o.s("]") && o.n(car(n));
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env_of(self)), "printer_kltl_print_node: not supported type = %d",
                              node_get_type(n));
  }
}

// Both forms share one print function and differ only in the flag. The function pointer is set
// after the base initialisation, which works on memory that MMalloc leaves uninitialised.
PrinterBase_ptr make_printer(MarvoEnv_ptr env, const char* name, bool sexp) {
  auto* self = static_cast<PrinterKltl_TAG*>(MMalloc(sizeof(PrinterKltl_TAG)));
  printer_base_init(PRINTER_BASE(self), env, name, kFirstKind, kKindCount, false);
  self->sexp = sexp;
  PRINTER_BASE(self)->print_node = printer_kltl_print_node;
  return PRINTER_BASE(self);
}

// ---------------------------------------------------------------- flattener

node_ptr flattener_kltl_flatten(FlattenerBase_ptr self, SymbTable_ptr st, hash_ptr cache, node_ptr expr, node_ptr ctx,
                                MasterCompileFlattener_def_mode mode) {
  MarvoEnv_ptr env = env_of(self);
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(env);
  // Sub-expressions go back through the base with the same table, cache, context and mode, so
  // operands of other kinds can be nested here.
  auto flat = [&](node_ptr n) { return flattener_base_throw_flatten(self, st, cache, n, ctx, mode); };
  switch (node_get_type(expr)) {
    case KLTL_PROBLEM:
      // The recall part is carried over as it is; only the agents and the formula are flattened.
      return NodeMgr_find_node(nodes, KLTL_PROBLEM, car(expr),
                               NodeMgr_find_node(nodes, CONS, flat(car(cdr(expr))), flat(cdr(cdr(expr)))));
    case KLTL_AGENT:
      // The agent's name is qualified by the context, not flattened as an expression. KLTL_KNOWS
      // qualifies its agent the same way, so in context m both the declaration of a and K[a] refer
      // to a within m, and the names still match.
      return NodeMgr_find_node(nodes, KLTL_AGENT, CompileFlatten_concat_contexts(env, ctx, car(expr)), flat(cdr(expr)));
    case KLTL_KNOWS:
      return NodeMgr_find_node(nodes, KLTL_KNOWS, flat(car(expr)), CompileFlatten_concat_contexts(env, ctx, cdr(expr)));
    default:
      return Nil;
  }
}

// The base part is torn down before its memory is released; the reverse order would touch freed
// memory.
void flattener_kltl_finalize(Object_ptr object, void*) {
  flattener_base_deinit(FLATTENER_BASE(object));
  MMfree(object);
}

// ---------------------------------------------------------------- checker

SymbType_ptr checker_kltl_check_expr(CheckerBase_ptr self, node_ptr e, node_ptr ctx) {
  MarvoEnv_ptr env = env_of(self);
  TypeChecker_ptr tc = checker_base_type_checker(self);
  // The same key, built from expression and context, serves the lookup here and the store at the
  // end; the two must agree or the memo would never be hit.
  node_ptr key = type_checker_memo_key(tc, e, ctx);
  SymbType_ptr memo = tc_lookup_expr_type(tc, key);
  if (memo != nullptr) return memo;
  // The checker is registered for the whole range of kinds, but only K has a type: a problem or an
  // agent declaration that arrives here is reported and ends in an internal error.
  if (node_get_type(e) != KLTL_KNOWS) {
    StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                           "*** type_checker_check_expression:\n*** UNABLE TO HANDLE EXPRESSION: %N\n", e);
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "reached invalid code");
  }
  // Only the operand is typed; the agent in cdr is a name and is not checked here.
  SymbType_ptr t = checker_base_type_operand(self, car(e), ctx);
  // K over a boolean is boolean; an operand of another type, an integer range for instance, yields
  // the error type. That result is stored as well, so a later lookup under this key finds it.
  SymbType_ptr result =
      SymbType_is_error(t) || !SymbType_is_boolean(t) ? SymbTablePkg_error_type(env) : SymbTablePkg_boolean_type(env);
  return tc_set_expression_type(tc, key, result);
}

void checker_kltl_finalize(Object_ptr object, void*) {
  checker_base_deinit(CHECKER_BASE(object));
  MMfree(object);
}

}  // namespace

PrinterBase_ptr PrinterKltl_create_wff(MarvoEnv_ptr env, const char* name) { return make_printer(env, name, false); }

PrinterBase_ptr PrinterKltl_create_sexp(MarvoEnv_ptr env, const char* name) { return make_printer(env, name, true); }

FlattenerBase_ptr FlattenerKltl_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<FlattenerBase_ptr>(MMalloc(sizeof(FlattenerBase_TAG)));
  flattener_base_init(self, env, name, kFirstKind, kKindCount, false);
  // The finalizer and the flatten function replace the base's entries, so they are set once
  // flattener_base_init has run.
  OBJECT(self)->finalize = flattener_kltl_finalize;
  self->flatten = flattener_kltl_flatten;
  return self;
}

CheckerBase_ptr CheckerKltl_create(MarvoEnv_ptr env, const char* name) {
  auto* self = static_cast<CheckerBase_ptr>(MMalloc(sizeof(CheckerBase_TAG)));
  checker_base_init(self, env, name, kFirstKind, kKindCount);
  OBJECT(self)->finalize = checker_kltl_finalize;
  // Typing K goes through this pointer; the checker adds no fields of its own, so the plain base
  // struct is allocated.
  self->check_expr = checker_kltl_check_expr;
  return self;
}
