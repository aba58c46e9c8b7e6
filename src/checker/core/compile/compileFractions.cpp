// The search for divisions of integer constants that meet a real value.
#include "checker/core/compile/compileFractions.h"

#include <string>
#include <unordered_set>
#include <utility>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeMemo.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/parser/parser_kinds.h"

namespace {

bool is_relation(int kind) {
  return kind == EQUAL || kind == NOTEQUAL || kind == LT || kind == LE || kind == GT || kind == GE || kind == EQDEF;
}

bool is_name(int kind) { return kind == ATOM || kind == DOT || kind == ARRAY; }

// A node whose right child is no node (the index of a bit).
bool is_bit(int kind) { return kind == BIT; }

struct FractionSearch {
  SymbTable_ptr st;
  const std::function<void(node_ptr, long long, long long)>& found;
  std::unordered_set<node_ptr> reported;  // the divisions already told
  std::unordered_set<node_ptr> open;      // the DEFINEs being read, against a cycle
  // What was walked, by node and context: an operand read twice (abs,
  // a DEFINE used twice) is searched once.
  NodePairSet related;
  NodePairSet fractioned;
  NodePairMap<bool> real;

  // The body and context of a DEFINE named n in ctx; false for any other name.
  bool define(node_ptr n, node_ptr ctx, node_ptr* body, node_ptr* body_ctx) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, n, ctx);
    // An ambiguous or undefined name is the type checker's to report.
    if (ResolveSymbol_is_error(rs) || !ResolveSymbol_is_define(rs)) return false;
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    if (open.count(name) != 0) return false;
    *body = SymbTable_get_define_body(st, name);
    *body_ctx = SymbTable_get_define_context(st, name);
    return true;
  }

  // Reads a DEFINE's body with f, the DEFINE marked open meanwhile.
  template <typename F>
  auto through(node_ptr n, node_ptr ctx, F f, decltype(f(Nil, Nil)) otherwise) {
    node_ptr body = Nil;
    node_ptr body_ctx = Nil;
    if (!define(n, ctx, &body, &body_ctx)) return otherwise;
    node_ptr name = ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(st, n, ctx));
    open.insert(name);
    auto result = f(body, body_ctx);
    open.erase(name);
    return result;
  }

  bool int_value(node_ptr n, node_ptr ctx, long long* v) {
    if (n == Nil) return false;
    const int kind = node_get_type(n);
    if (kind == NUMBER) {
      *v = node_get_int(n);
      return true;
    }
    if (kind == UMINUS) {
      if (!int_value(car(n), ctx, v)) return false;
      *v = -*v;
      return true;
    }
    if (kind == CONTEXT) return int_value(cdr(n), car(n), v);
    if (!is_name(kind)) return false;
    return through(
        n, ctx, [&](node_ptr body, node_ptr body_ctx) { return int_value(body, body_ctx, v); }, false);
  }

  bool reads_real(node_ptr n, node_ptr ctx) {
    if (n == Nil || node_is_leaf(n)) return false;
    auto known = real.find({n, ctx});
    if (known != real.end()) return known->second;
    const bool found = reads_real_once(n, ctx);
    real.emplace(NodePair{n, ctx}, found);
    return found;
  }
  bool reads_real_once(node_ptr n, node_ptr ctx) {
    const int kind = node_get_type(n);
    if (kind == CONTEXT) return reads_real(cdr(n), car(n));
    if (is_bit(kind)) return false;
    if (is_name(kind)) {
      ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, n, ctx);
      if (ResolveSymbol_is_error(rs)) return false;
      if (ResolveSymbol_is_var(rs)) {
        SymbType_ptr type = SymbTable_get_var_type(st, ResolveSymbol_get_resolved_name(rs));
        return type != nullptr && (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_clock(type));
      }
      if (ResolveSymbol_is_define(rs)) {
        return through(
            n, ctx, [&](node_ptr body, node_ptr body_ctx) { return reads_real(body, body_ctx); }, false);
      }
      // An element of an array read at an index.
      return kind == ARRAY && (reads_real(car(n), ctx) || reads_real(cdr(n), ctx));
    }
    return reads_real(car(n), ctx) || reads_real(cdr(n), ctx);
  }

  // Tells the divisions of integer constants with a remainder in n.
  void fractions(node_ptr n, node_ptr ctx) {
    if (n == Nil || node_is_leaf(n) || !fractioned.insert({n, ctx}).second) return;
    const int kind = node_get_type(n);
    if (kind == CONTEXT) return fractions(cdr(n), car(n));
    if (is_bit(kind)) return;
    if (is_name(kind)) {
      through(
          n, ctx,
          [&](node_ptr body, node_ptr body_ctx) {
            fractions(body, body_ctx);
            return true;
          },
          false);
      if (kind == ARRAY) fractions(cdr(n), ctx);
      return;
    }
    long long a = 0;
    long long b = 0;
    if (kind == DIVIDE && int_value(car(n), ctx, &a) && int_value(cdr(n), ctx, &b)) {
      if (b != 0 && a % b != 0 && reported.insert(n).second) found(n, a, b);
      return;
    }
    fractions(car(n), ctx);
    fractions(cdr(n), ctx);
  }

  // Finds the relations of n (not those of the DEFINEs it reads: they are
  // searched where they are declared).
  void relations(node_ptr n, node_ptr ctx) {
    if (n == Nil || node_is_leaf(n) || !related.insert({n, ctx}).second) return;
    const int kind = node_get_type(n);
    if (kind == CONTEXT) return relations(cdr(n), car(n));
    if (is_name(kind) || is_bit(kind)) return;
    if (is_relation(kind) && (reads_real(car(n), ctx) || reads_real(cdr(n), ctx))) {
      fractions(car(n), ctx);
      fractions(cdr(n), ctx);
      return;
    }
    relations(car(n), ctx);
    relations(cdr(n), ctx);
  }
};

}  // namespace

void Compile_find_integer_fractions(SymbTable_ptr st, node_ptr expr, node_ptr ctx,
                                    const std::function<void(node_ptr, long long, long long)>& found) {
  FractionSearch search{st, found, {}, {}, {}, {}, {}};
  search.relations(expr, ctx);
}

std::string Compile_integer_fraction_warning(MarvoEnv_ptr env, node_ptr division, long long dividend,
                                             long long divisor) {
  char* printed = sprint_node(MarvoEnv_get_wff_printer(env), division);
  std::string text = printed != nullptr ? printed : "";
  MMfree(printed);
  // C division: the quotient is truncated toward zero.
  return "Warning: '" + text + "' divides integer constants: its value is their integer quotient " +
         std::to_string(dividend / divisor) + ", also where it meets a real or continuous value (" +
         std::to_string(dividend) + ".0 / " + std::to_string(divisor) + " is the fraction)\n";
}
