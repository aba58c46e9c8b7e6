// The type checker.
#include "checker/core/compile/type_checking/TypeChecker.h"

#include <map>
#include <utility>

#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/utils/WordNumber.h"

struct TypeChecker_TAG {
  SymbTable_ptr st;
  std::map<std::pair<node_ptr, node_ptr>, SymbType_ptr> memo;  // (context, e)
};

TypeChecker_ptr TypeChecker_create_with_default_checkers(SymbTable_ptr table) {
  TypeChecker_ptr self = new TypeChecker_TAG();
  self->st = table;
  return self;
}

void TypeChecker_destroy(TypeChecker_ptr self) { delete self; }
SymbTable_ptr TypeChecker_get_symb_table(TypeChecker_ptr self) { return self->st; }

namespace {

struct Typer {
  TypeChecker_ptr tc;
  MarvoEnv_ptr env;

  SymbType_ptr err() { return SymbTablePkg_error_type(env); }
  SymbType_ptr boolean() { return SymbTablePkg_boolean_type(env); }

  static bool numeric(SymbType_ptr t) {
    return SymbType_is_integer(t) || SymbType_is_real(t) || SymbType_is_continuous(t) ||
           SymbType_is_pure_int_enum(t);
  }

  // The larger of two numeric types, or the common type of equal ones.
  SymbType_ptr common(SymbType_ptr a, SymbType_ptr b) {
    if (SymbType_is_error(a) || SymbType_is_error(b)) return err();
    if (a == b) return a;
    if (numeric(a) && numeric(b)) {
      if (SymbType_is_continuous(a) || SymbType_is_continuous(b)) return SymbTablePkg_continuous_type(env);
      if (SymbType_is_real(a) || SymbType_is_real(b)) return SymbTablePkg_real_type(env);
      return SymbTablePkg_integer_type(env);
    }
    if (SymbType_is_enum(a) && SymbType_is_enum(b)) return SymbTablePkg_int_symbolic_enum_type(env);
    if ((SymbType_is_enum(a) && SymbType_is_integer(b)) || (SymbType_is_integer(a) && SymbType_is_enum(b))) {
      return SymbTablePkg_int_symbolic_enum_type(env);
    }
    return err();
  }

  SymbType_ptr type(node_ptr e, node_ptr ctx) {
    if (e == Nil) return SymbTablePkg_no_type(env);
    auto key = std::make_pair(ctx, e);
    auto it = tc->memo.find(key);
    if (it != tc->memo.end()) return it->second;
    SymbType_ptr t = compute(e, ctx);
    tc->memo[key] = t;
    return t;
  }

  SymbType_ptr identifier(node_ptr e, node_ptr ctx) {
    SymbTable_ptr st = tc->st;
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, ctx);
    if (ResolveSymbol_is_error(rs)) return err();
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (ResolveSymbol_is_var(rs)) return SymbType_make_memory_shared(SymbTable_get_var_type(st, name));
    if (ResolveSymbol_is_array(rs)) {
      return SymbType_make_memory_shared(SymbTable_get_variable_array_type(st, name));
    }
    if (ResolveSymbol_is_define(rs)) {
      return type(SymbTable_get_define_body(st, name), SymbTable_get_define_context(st, name));
    }
    if (ResolveSymbol_is_parameter(rs)) return type(SymbTable_get_flatten_actual_parameter(st, name), Nil);
    if (ResolveSymbol_is_constant(rs)) {
      return node_get_type(name) == NUMBER ? SymbTablePkg_integer_type(env)
                                           : SymbTablePkg_pure_symbolic_enum_type(env);
    }
    return err();
  }

  SymbType_ptr compute(node_ptr e, node_ptr ctx) {
    const int kind = node_get_type(e);
    switch (kind) {
      case TRUE: case FALSE: return boolean();
      case NUMBER: return SymbTablePkg_integer_type(env);
      case NUMBER_FRAC: case NUMBER_REAL: case NUMBER_EXP: return SymbTablePkg_real_type(env);
      case FAILURE: return SymbTablePkg_no_type(env);
      case NUMBER_UNSIGNED_WORD: case NUMBER_SIGNED_WORD: {
        const unsigned width = (unsigned)WordNumber_get_width(WORD_NUMBER(car(e)));
        return kind == NUMBER_UNSIGNED_WORD ? SymbTablePkg_unsigned_word_type(env, width)
                                            : SymbTablePkg_signed_word_type(env, width);
      }
      case INTERNAL_ARRAY_STRUCT: {
        SymbType_ptr t = (SymbType_ptr)car(car(e));
        return t != nullptr ? t : err();
      }
      case ATOM: case DOT: case BIT: case SELF: return identifier(e, ctx);
      case ARRAY: {
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(tc->st, e, ctx);
        if (!ResolveSymbol_is_undefined(rs)) return identifier(e, ctx);
        // an element with an index that is no constant: the element type
        SymbType_ptr a = type(car(e), ctx);
        if (SymbType_is_array(a)) return SymbType_get_array_subtype(a);
        if (SymbType_is_wordarray(a)) return SymbType_get_wordarray_subtype(a);
        if (SymbType_is_intarray(a)) return SymbType_get_intarray_subtype(a);
        return err();
      }
      case CONTEXT: return type(cdr(e), car(e));

      case NOT: case OP_NEXT: case OP_GLOBAL: case OP_FUTURE: case OP_PREC: case OP_NOTPRECNOT:
      case OP_HISTORICAL: case OP_ONCE: case EX: case AX: case EF: case AF: case EG: case AG:
      case EBF: case EBG: case ABF: case ABG: case BOUNDED_S: case BOUNDED_U:
        return SymbType_is_boolean(type(car(e), ctx)) ? boolean() : err();

      case AND: case OR: case XOR: case XNOR: case IFF: case IMPLIES: case SINCE: case UNTIL:
      case TRIGGERED: case RELEASES: case EU: case AU: case EBU: case ABU:
        return SymbType_is_boolean(type(car(e), ctx)) && SymbType_is_boolean(type(cdr(e), ctx))
                   ? boolean()
                   : err();

      case NEXT: case SMALLINIT: return type(car(e), ctx);
      case ATTIME: return type(car(e), ctx);

      case EQUAL: case NOTEQUAL: case SETIN: {
        SymbType_ptr a = type(car(e), ctx), b = type(cdr(e), ctx);
        if (SymbType_is_error(a) || SymbType_is_error(b)) return err();
        return boolean();
      }
      case EQDEF: {
        SymbType_ptr a = type(car(e), ctx), b = type(cdr(e), ctx);
        if (SymbType_is_error(a) || SymbType_is_error(b)) return err();
        return SymbTablePkg_statement_type(env);
      }
      case LT: case GT: case LE: case GE: {
        SymbType_ptr a = type(car(e), ctx), b = type(cdr(e), ctx);
        const bool ok = (numeric(a) && numeric(b)) || (SymbType_is_word(a) && a == b);
        return ok ? boolean() : err();
      }
      case PLUS: case MINUS: case TIMES: case DIVIDE: case MOD: {
        SymbType_ptr a = type(car(e), ctx), b = type(cdr(e), ctx);
        if (SymbType_is_word(a) && a == b) return a;
        return numeric(a) && numeric(b) ? common(a, b) : err();
      }
      case UMINUS: {
        SymbType_ptr a = type(car(e), ctx);
        return numeric(a) || SymbType_is_word(a) ? a : err();
      }
      case CASE: case IFTHENELSE: {
        node_ptr colon = car(e);
        if (!SymbType_is_boolean(type(car(colon), ctx))) return err();
        SymbType_ptr then_type = type(cdr(colon), ctx);
        if (node_get_type(cdr(e)) == FAILURE) return then_type;
        return common(then_type, type(cdr(e), ctx));
      }
      case TWODOTS: return SymbTablePkg_integer_set_type(env);
      case UNION: {
        SymbType_ptr a = type(car(e), ctx), b = type(cdr(e), ctx);
        if (SymbType_is_error(a) || SymbType_is_error(b)) return err();
        if (SymbType_is_boolean(a) && SymbType_is_boolean(b)) return SymbTablePkg_boolean_set_type(env);
        return SymbTablePkg_integer_symbolic_set_type(env);
      }
      default: return err();
    }
  }
};

}  // namespace

SymbType_ptr TypeChecker_get_expression_type(TypeChecker_ptr self, node_ptr e, node_ptr context) {
  return Typer{self, SymbTable_get_environment(self->st)}.type(e, context);
}

bool TypeChecker_is_expression_type_checked(TypeChecker_ptr self, node_ptr e, node_ptr context) {
  return self->memo.count(std::make_pair(context, e)) != 0;
}

bool TypeChecker_is_expression_wellformed(TypeChecker_ptr self, node_ptr e, node_ptr context) {
  if (e == Nil) return true;
  if (SymbType_is_error(TypeChecker_get_expression_type(self, e, context))) {
    self->memo.clear();
    return false;
  }
  return true;
}

bool TypeChecker_check_layer(TypeChecker_ptr self, SymbLayer_ptr layer) {
  SymbLayerIter iter;
  bool ok = true;
  for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE); ok && !SymbLayer_iter_is_end(layer, &iter);
       SymbLayer_iter_next(layer, &iter)) {
    node_ptr name = SymbLayer_iter_get_symbol(layer, &iter);
    ok = TypeChecker_is_expression_wellformed(self, SymbTable_get_define_body(self->st, name),
                                              SymbTable_get_define_context(self->st, name));
  }
  return ok;
}

bool TypeChecker_check_constraints(TypeChecker_ptr self, node_ptr init, node_ptr trans,
                                   node_ptr invar, node_ptr assign, node_ptr urgent,
                                   node_ptr justice, node_ptr compassion) {
  for (node_ptr e : {init, trans, invar, urgent}) {
    if (!TypeChecker_is_expression_wellformed(self, e, Nil)) return false;
  }
  for (node_ptr l = assign; l != Nil; l = cdr(l)) {
    if (!TypeChecker_is_expression_wellformed(self, car(l), Nil)) return false;
  }
  for (node_ptr l = justice; l != Nil; l = cdr(l)) {
    if (!TypeChecker_is_expression_wellformed(self, car(l), Nil)) return false;
  }
  for (node_ptr l = compassion; l != Nil; l = cdr(l)) {
    node_ptr pair = car(l);
    if (pair == Nil) continue;
    if (!TypeChecker_is_expression_wellformed(self, car(pair), Nil)) return false;
    if (!TypeChecker_is_expression_wellformed(self, cdr(pair), Nil)) return false;
  }
  return true;
}
