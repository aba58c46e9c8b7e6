// Formula dependencies.
#include "checker/core/compile/dependency/FormulaDependency.h"

#include <set>

#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

struct Deps {
  SymbTable_ptr st;
  MarvoEnv_ptr env;
  ErrorMgr_ptr errmgr;
  ExprMgr_ptr em;
  bool preserve;
  std::set<node_ptr> expanding;

  static Set_t unite(Set_t a, Set_t b) {
    a = Set_Union(a, b);
    Set_ReleaseSet(b);
    return a;
  }

  Set_t run(node_ptr e, node_ptr ctx, unsigned filter, int time) {
    if (e == Nil || filter == 0) return Set_MakeEmpty();
    const int kind = node_get_type(e);
    switch (kind) {
      case ATTIME:
        return run(car(e), ctx, filter, ExprMgr_attime_get_time(em, e));
      case NEXT: {
        unsigned f = filter;
        if (f & DEPENDENCY_FILTER_NEXT) {
          f = (f & ~3u) | DEPENDENCY_FILTER_CURRENT;
        } else {
          f &= ~(unsigned)DEPENDENCY_FILTER_CURRENT;
        }
        return run(car(e), ctx, f, -1);
      }
      case CONTEXT:
        return run(cdr(e), car(e), filter, time);
      case FAILURE: case TWODOTS: case FALSE: case TRUE: case NUMBER: case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD: case UWCONST: case SWCONST: case NUMBER_FRAC: case NUMBER_REAL:
      case NUMBER_EXP:
        return Set_MakeEmpty();
      case ATOM: case DOT: case ARRAY: case BIT: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
        node_ptr name = ResolveSymbol_get_resolved_name(rs);
        if (kind == ARRAY && !ResolveSymbol_is_defined(rs)) {
          return unite(run(car(e), ctx, filter, time), run(cdr(e), ctx, filter, time));
        }
        if (ResolveSymbol_is_parameter(rs) && !ResolveSymbol_is_var(rs)) {
          return run(SymbTable_get_flatten_actual_parameter(st, name), Nil, filter, time);
        }
        return definition(name, filter, time);
      }
      case CASE: case IFTHENELSE: {
        node_ptr colon = car(e);
        Set_t s = run(car(colon), ctx, filter, time);
        s = unite(s, run(cdr(colon), ctx, filter, time));
        return unite(s, run(cdr(e), ctx, filter, time));
      }
      case WAREAD: case CAST_TO_UNSIGNED_WORD:
        return unite(run(cdr(e), ctx, filter, time), run(car(e), ctx, filter, time));
      case BIT_SELECTION: case WAWRITE: {
        Set_t s = run(car(e), ctx, filter, time);
        if (cdr(e) != Nil) {
          s = unite(s, run(car(cdr(e)), ctx, filter, time));
          s = unite(s, run(cdr(cdr(e)), ctx, filter, time));
        }
        return s;
      }
      case CONST_ARRAY:
        return run(cdr(e), ctx, filter, time);
      case OP_GLOBAL: case OP_FUTURE: case OP_HISTORICAL: case OP_ONCE: case OP_NEXT:
      case OP_PREC: case OP_NOTPRECNOT: case NOT: case UMINUS: case SMALLINIT: case EX: case AX:
      case EF: case AF: case EG: case AG: case EBF: case EBG: case ABF: case ABG: case EBU:
      case ABU: case BOUNDED_S: case BOUNDED_U: case CAST_BOOL: case CAST_WORD1: case CAST_SIGNED:
      case CAST_UNSIGNED: case WRESIZE: case WSIZEOF: case CAST_TOINT: case FLOOR:
        return run(car(e), ctx, filter, time);
      default:
        return unite(run(car(e), ctx, filter, time), run(cdr(e), ctx, filter, time));
    }
  }

  node_ptr timed(node_ptr name, int time, bool is_input) {
    if (!preserve) return name;
    if (time == -1) return is_input ? name : ExprMgr_next(em, name, st);
    if (time >= 0) return ExprMgr_attime(em, name, time, st);
    return name;
  }

  Set_t definition(node_ptr name, unsigned filter, int time) {
    if (SymbTable_is_symbol_var(st, name) || SymbTable_is_symbol_parameter(st, name)) {
      const bool input = SymbTable_is_symbol_input_var(st, name);
      const bool taken = (input && (filter & DEPENDENCY_FILTER_INPUT)) ||
                         (SymbTable_is_symbol_state_var(st, name) && (filter & DEPENDENCY_FILTER_CURRENT)) ||
                         (SymbTable_is_symbol_frozen_var(st, name) && (filter & DEPENDENCY_FILTER_FROZEN)) ||
                         SymbTable_is_symbol_parameter(st, name);
      if (!taken) return Set_MakeEmpty();
      return Set_MakeSingleton(timed(name, time, input || SymbTable_is_symbol_parameter(st, name)));
    }
    if (SymbTable_is_symbol_function(st, name)) {
      return filter & DEPENDENCY_FILTER_FUNCTION ? Set_MakeSingleton(name) : Set_MakeEmpty();
    }
    if (SymbTable_is_symbol_define(st, name)) {
      if (expanding.count(name) != 0) ErrorMgr_error_circular(errmgr, name);
      expanding.insert(name);
      ErrorMgr_io_atom_push(errmgr, name);
      Set_t s = run(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name),
                    filter, time);
      ErrorMgr_io_atom_pop(errmgr);
      expanding.erase(name);
      if (filter & DEPENDENCY_FILTER_DEFINE) s = Set_AddMember(s, name);
      return s;
    }
    if (SymbTable_is_symbol_constant(st, name)) {
      const int k = node_get_type(name);
      if ((k == ATOM || k == DOT || k == CONTEXT) && (filter & DEPENDENCY_FILTER_CONSTANT)) {
        return Set_MakeSingleton(name);
      }
      return Set_MakeEmpty();
    }
    StreamMgr_nprint_error((StreamMgr_ptr)MarvoEnv_get_value(env, ENV_STREAM_MANAGER),
                           MASTER_PRINTER(MarvoEnv_get_value(env, ENV_WFF_PRINTER)),
                           "Undefined symbol \"%N\"\n", name);
    ErrorMgr_marvo_exit(errmgr, 1);
  }
};

}  // namespace

Set_t Formula_GetDependenciesByType(SymbTable_ptr st, node_ptr expr, node_ptr context,
                                    unsigned int filter, bool preserve_time) {
  if (expr == Nil) return Set_MakeEmpty();
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  Deps d{st, env, ERROR_MGR(MarvoEnv_get_value(env, ENV_ERROR_MANAGER)),
         EXPR_MGR(MarvoEnv_get_value(env, ENV_EXPR_MANAGER)), preserve_time, {}};
  const int saved = marvo_yylineno;
  marvo_yylineno = node_get_lineno(expr);
  struct Restore {
    int line;
    ~Restore() { marvo_yylineno = line; }
  } restore{saved};
  return d.run(expr, context, filter, -2);
}

Set_t Formula_GetDependencies(SymbTable_ptr st, node_ptr expr, node_ptr context) {
  return Formula_GetDependenciesByType(st, expr, context, DEPENDENCY_FILTER_ALL_VARS, false);
}
