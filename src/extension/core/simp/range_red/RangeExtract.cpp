// Range extraction over flat models and the domains of expressions. The
// bounds of relations are folded as numbers per variable (the greatest
// lower and the smallest upper bound win), so no sort, and no state
// outside a call, is needed; assignments are evaluated in the order of
// their dependencies, round after round, until nothing changes or the
// bound is reached, and what still changes then is widened to its
// invariant range.
#include "extension/core/simp/range_red/RangeExtract.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/simp/range_red/RRBound.h"

namespace {

// Operands of multiplicative operators, bit selections and word negations
// are enumerated up to this many values (and pairs).
constexpr std::uint64_t kMaxEnumerated = 1000;
// Without a bound the fixpoint still stops here: an integer that grows
// without end would need 2^31 rounds to leave the numbers.
constexpr int kUnboundedRounds = 1000;

// Bundles what the evaluation helpers need so that they can pass one reference along. The members
// are handles fetched from the environment, and there is no destructor, so nothing here is
// released when a Ctx goes away.
struct Ctx {
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  ExprMgr_ptr em;
  NodeMgr_ptr nodes;
  ErrorMgr_ptr errors;
  StreamMgr_ptr streams;
  MasterPrinter_ptr printer;
  explicit Ctx(MarvoEnv_ptr e, SymbTable_ptr table)
      : env(e),
        st(table),
        em(MarvoEnv_get_expr_mgr(e)),
        nodes(MarvoEnv_get_node_mgr(e)),
        errors(MarvoEnv_get_error_mgr(e)),
        streams(MarvoEnv_get_stream_mgr(e)),
        printer(MarvoEnv_get_wff_printer(e)) {}
};

// Strips one NEXT, so that x and next(x) share one table entry. A range therefore covers a
// variable's values over all steps, not the values of one particular state.
node_ptr key_var(node_ptr var) { return var != Nil && node_get_type(var) == NEXT ? car(var) : var; }

// The answer for anything whose values are not known. The caller owns the new domain.
VarDomain_ptr undefined_domain(MarvoEnv_ptr env) {
  VarDomain_ptr d = VarDomain_create(env);
  VarDomain_set_undef(d);
  return d;
}

// ---- Domains of expressions ----------------------------------------------------------------

// The pieces of a domain: intervals as bound pairs, literals as themselves.
struct Piece {
  // additive takes a null high as the sign that the piece has no numeric bounds.
  node_ptr low, high;  // high null for a literal
};
std::vector<Piece> extract_pieces_of(VarDomain_ptr d) {
  std::vector<Piece> out;
  VDIter it;
  for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    RRInterval_ptr interval = nullptr;
    node_ptr literal = Nil;
    VDIter_interval(&it, &interval, &literal);
    if (interval != nullptr) {
      out.push_back({RRInterval_get_low_bound(interval), RRInterval_get_high_bound(interval)});
    } else {
      out.push_back({literal, Nil});
    }
  }
  return out;
}

// The values of a domain, or false when there are more than the limit.
bool values_of(VarDomain_ptr d, std::uint64_t limit, std::vector<node_ptr>* out) {
  std::uint64_t total = 0;
  VDIter it;
  for (VarDomain_first(d, &it); VDIter_is_valid_interval(&it); VDIter_next_interval(&it)) {
    const std::uint64_t size = VDIter_interval_size(&it);
    // The size is tested by itself first, since total + size could wrap around for a huge interval
    // and pass the limit unnoticed. On false the output may already hold the values of earlier
    // intervals, so callers must not use it.
    if (size > limit || total + size > limit) return false;
    total += size;
    for (VDIter_restart_value(&it); VDIter_is_valid_value(&it); VDIter_next_value(&it)) {
      out->push_back(VDIter_interval_value(&it));
    }
  }
  return true;
}

// Operators whose result is a truth value whatever the operands are, so compute answers without
// looking at them. AND, OR, XOR, XNOR and NOT are left out because they also work on words and
// need their operands' values.
bool is_boolean_valued(int kind) {
  switch (kind) {
    case EQUAL:
    case NOTEQUAL:
    case LT:
    case GT:
    case LE:
    case GE:
    case IMPLIES:
    case IFF:
    case SETIN:
      return true;
    default:
      return false;
  }
}

VarDomain_ptr boolean_domain(const Ctx& c) {
  VarDomain_ptr d = VarDomain_create(c.env);
  VarDomain_add_value(d, ExprMgr_false(c.em));
  VarDomain_add_value(d, ExprMgr_true(c.em));
  return d;
}

// A constant the expression manager folded the operation into.
bool is_value(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case TRUE:
    case FALSE:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
      return true;
    default:
      return false;
  }
}

bool is_zero(node_ptr n) {
  RRBound b;
  return rr_bound_read(n, &b) && b.value == 0;
}

VarDomain_ptr compute(const Ctx& c, hash_ptr table, node_ptr e);

// The operation on every pair of values, when there are few enough.
VarDomain_ptr enumerate_binary(const Ctx& c, int kind, VarDomain_ptr a, VarDomain_ptr b) {
  std::vector<node_ptr> xs, ys;
  // The limit holds for each operand and also for the number of pairs: 40 values against 30 pass
  // the first two tests, but their 1200 pairs exceed 1000 and the result is undefined.
  if (!values_of(a, kMaxEnumerated, &xs) || !values_of(b, kMaxEnumerated, &ys) ||
      static_cast<std::uint64_t>(xs.size()) * ys.size() > kMaxEnumerated) {
    return undefined_domain(c.env);
  }
  VarDomain_ptr out = VarDomain_create(c.env);
  for (node_ptr x : xs) {
    for (node_ptr y : ys) {
      // A zero divisor has no result to add, so the pair is left out. If zero is the only divisor,
      // the domain stays empty instead of becoming undefined.
      if ((kind == DIVIDE || kind == MOD) && is_zero(y)) continue;
      node_ptr r = ExprMgr_resolve(c.em, c.st, kind, x, y);
      // One pair that does not fold to a constant makes the whole result undefined, because a
      // domain listing only the other pairs would miss possible values.
      if (!is_value(r)) {
        VarDomain_set_undef(out);
        return out;
      }
      VarDomain_add_value(out, r);
    }
  }
  return out;
}

VarDomain_ptr enumerate_unary(const Ctx& c, node_ptr e, VarDomain_ptr a) {
  std::vector<node_ptr> xs;
  if (!values_of(a, kMaxEnumerated, &xs)) return undefined_domain(c.env);
  VarDomain_ptr out = VarDomain_create(c.env);
  for (node_ptr x : xs) {
    // Rebuilds the operation with the value in place of its operand and lets the expression
    // manager fold it. cdr(e) is carried over unchanged, as it holds the second operand of kinds
    // such as BIT_SELECTION and EXTEND.
    node_ptr r = ExprMgr_simplify(c.em, c.st, NodeMgr_find_node(c.nodes, node_get_type(e), x, cdr(e)));
    if (!is_value(r)) {
      VarDomain_set_undef(out);
      return out;
    }
    VarDomain_add_value(out, r);
  }
  return out;
}

// Sums and differences by interval arithmetic: integers that leave the
// 32-bit numbers give nothing known; words wrap, an interval of all their
// values or more standing for the whole range.
VarDomain_ptr additive(const Ctx& c, int kind, VarDomain_ptr a, VarDomain_ptr b) {
  VarDomain_ptr out = VarDomain_create(c.env);
  // Combines each piece of one operand with each piece of the other and collects the resulting
  // intervals in one domain, so gaps between pieces are not filled before the operation.
  for (const Piece& p : extract_pieces_of(a)) {
    for (const Piece& q : extract_pieces_of(b)) {
      RRBound l1, h1, l2, h2;
      // Literals, unreadable bounds and bounds of different kinds or widths have no common
      // arithmetic here. The partial result is dropped and the whole operation is redone value by
      // value.
      if (p.high == Nil || q.high == Nil || !rr_bound_read(p.low, &l1) || !rr_bound_read(p.high, &h1) ||
          !rr_bound_read(q.low, &l2) || !rr_bound_read(q.high, &h2) || l1.kind != l2.kind || l1.width != l2.width) {
        VarDomain_destroy(out);
        return enumerate_binary(c, kind, a, b);
      }
      // A difference is smallest when the greatest value is taken away. For 0..3 and 5..6 the sum
      // is 5..9, and the difference runs from 0 - 6 = -6 to 3 - 5 = -2.
      const RRValue low = kind == PLUS ? l1.value + l2.value : l1.value - h2.value;
      const RRValue high = kind == PLUS ? h1.value + h2.value : h1.value - l2.value;
      if (l1.kind == NUMBER) {
        if (low < rr_bound_min(l1) || high > rr_bound_max(l1)) {
          VarDomain_set_undef(out);
          return out;
        }
        VarDomain_add_interval(out, rr_bound_node(c.env, l1, low), rr_bound_node(c.env, l1, high));
      } else if (high - low + 1 >= (static_cast<RRValue>(1) << l1.width)) {
        VarDomain_add_interval(out, rr_bound_node(c.env, l1, rr_bound_min(l1)),
                               rr_bound_node(c.env, l1, rr_bound_max(l1)));
      } else {
        VarDomain_add_interval(out, rr_bound_node(c.env, l1, low), rr_bound_node(c.env, l1, high));
      }
    }
  }
  return out;
}

VarDomain_ptr identifier(const Ctx& c, hash_ptr table, node_ptr e) {
  // Parameters and defines have no domain of their own: the expression they stand for is evaluated
  // afresh at each use, against the current state of the table.
  if (SymbTable_is_symbol_parameter(c.st, e)) return compute(c, table, SymbTable_get_flatten_actual_parameter(c.st, e));
  if (SymbTable_is_symbol_define(c.st, e)) return compute(c, table, SymbTable_get_define_flatten_body(c.st, e));
  if (SymbTable_is_symbol_var(c.st, e)) {
    VarDomain_ptr d = Simp_RangeRed_get_var_range(table, e);
    // The copy matters because compute's callers unite into, intersect and destroy what they
    // receive, which would otherwise damage the table's entry. A variable without an entry counts
    // as undefined, so entries must be in place before expressions that read them are evaluated.
    return d != nullptr ? VarDomain_copy(d) : undefined_domain(c.env);
  }
  if (SymbTable_is_symbol_constant(c.st, e)) {
    VarDomain_ptr d = VarDomain_create(c.env);
    VarDomain_add_value(d, e);
    return d;
  }
  // Formulas of users come here from the untiming and rewriting paths: a
  // name that means nothing is their error.
  ErrorMgr_rpterr_node(c.errors, e, "Range Extractor: undeclared identifier ");
}

// Evaluates bottom up and returns a new domain that the caller must destroy. It reads the table
// but never writes to it, so one evaluation cannot change the ranges another one sees.
VarDomain_ptr compute(const Ctx& c, hash_ptr table, node_ptr e) {
  if (e == Nil) return VarDomain_create(c.env);
  const int kind = node_get_type(e);
  switch (kind) {
    case FAILURE:
      // A failure yields no value. Being empty, it adds nothing to the branches it is united with,
      // so a case that ends in a failure keeps just the values of its real branches.
      return VarDomain_create(c.env);
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      return identifier(c, table, e);
    case TWODOTS:
    case TRUE:
    case FALSE:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP: {
      VarDomain_ptr d = VarDomain_create(c.env);
      VarDomain_add_value(d, e);
      return d;
    }
    case NEXT:
      // The entry of a variable spans all its states, so next(x) reads the same domain as x.
      return compute(c, table, car(e));
    case CASE:
    case IFTHENELSE:
    case UNION: {
      // The conditions are not looked at: every branch may be taken.
      VarDomain_ptr d = compute(c, table, kind == UNION ? car(e) : cdr(car(e)));
      VarDomain_ptr rest = compute(c, table, cdr(e));
      VarDomain_union(d, rest);
      VarDomain_destroy(rest);
      return d;
    }
    default:
      break;
  }
  if (is_boolean_valued(kind)) return boolean_domain(c);
  switch (kind) {
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE:
    case MOD:
    case LSHIFT:
    case RSHIFT:
    case AND:
    case OR:
    case XOR:
    case XNOR: {
      // A MINUS without a right operand is not evaluated: it goes on to the report at the end and
      // becomes undefined.
      if (kind == MINUS && cdr(e) == Nil) break;
      VarDomain_ptr a = compute(c, table, car(e));
      VarDomain_ptr b = compute(c, table, cdr(e));
      VarDomain_ptr out = nullptr;
      // An unknown operand makes the result unknown, even where the other operand would settle it,
      // as in a multiplication by zero.
      if (VarDomain_is_undef(a) || VarDomain_is_undef(b)) {
        out = undefined_domain(c.env);
      } else if (kind == PLUS || kind == MINUS) {
        out = additive(c, kind, a, b);
      } else {
        out = enumerate_binary(c, kind, a, b);
      }
      VarDomain_destroy(a);
      VarDomain_destroy(b);
      return out;
    }
    case UMINUS:
    case NOT:
    case BIT_SELECTION:
    case EXTEND: {
      VarDomain_ptr a = compute(c, table, car(e));
      VarDomain_ptr out = VarDomain_is_undef(a) ? undefined_domain(c.env) : enumerate_unary(c, e, a);
      VarDomain_destroy(a);
      return out;
    }
    default:
      break;
  }
  // An operator that is not handled is reported but does not stop the extraction. Undefined is the
  // answer that claims nothing about the values.
  StreamMgr_print_error(c.streams, "range_compute_range: found unhandled case (TODO):\n");
  StreamMgr_nprint_error(c.streams, c.printer, "%N", e);
  StreamMgr_print_error(c.streams, "\nNode Type: %d\n", kind);
  return undefined_domain(c.env);
}

// ---- Type ranges and relations -----------------------------------------------------------

VarDomain_ptr type_range(const Ctx& c, node_ptr var) {
  // Only booleans and enumerations have values to list. Words, integers and all other types are
  // undefined, and their ranges have to come from relations and assignments.
  SymbType_ptr type = SymbTable_get_var_type(c.st, var);
  VarDomain_ptr d = VarDomain_create(c.env);
  if (SymbType_is_boolean(type)) {
    VarDomain_add_value(d, ExprMgr_false(c.em));
    VarDomain_add_value(d, ExprMgr_true(c.em));
  } else if (SymbType_is_enum(type)) {
    for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil; l = cdr(l)) VarDomain_add_value(d, car(l));
  } else {
    VarDomain_set_undef(d);
  }
  return d;
}

// Intersects the type range into the variable's domain, or stores it.
void add_type_range(const Ctx& c, hash_ptr table, node_ptr var) {
  VarDomain_ptr type = type_range(c, var);
  VarDomain_ptr d = Simp_RangeRed_get_var_range(table, var);
  if (d == nullptr) {
    // The table takes over the domain here, while on the other path it was only needed for the
    // intersection and is destroyed.
    Simp_range_set_var_range(table, var, type);
    return;
  }
  VarDomain_intersection(d, type);
  VarDomain_destroy(type);
}

// What the relations of one variable say.
struct VarBounds {
  // Once set, later relations of the variable are ignored and the bounds no longer count.
  bool contradiction = false;
  // low and high mean something only when their flag is set.
  bool has_low = false, has_high = false;
  RRBound low{}, high{};
  // Kept to print the relations in the warning when the bounds turn out inconsistent.
  std::vector<node_ptr> relations;
};

// The numeric bound a variable of this type is compared with: an integer
// for integers and integer ranges, a word of the same width and signedness.
bool bound_fits(SymbType_ptr type, const RRBound& b) {
  // Refusing other kinds and widths guarantees that the bounds folded for one variable are alike,
  // so comparing their plain values is enough.
  if (SymbType_is_unsigned_word(type))
    return b.kind == NUMBER_UNSIGNED_WORD && b.width == SymbType_get_word_width(type);
  if (SymbType_is_signed_word(type)) return b.kind == NUMBER_SIGNED_WORD && b.width == SymbType_get_word_width(type);
  if (SymbType_is_boolean(type)) return false;
  return b.kind == NUMBER && (SymbType_is_enum(type) || SymbType_is_integer(type));
}

void note_relation(const Ctx& c, std::map<node_ptr, VarBounds>& out, node_ptr rel, bool input) {
  const int kind = node_get_type(rel);
  if (kind != EQUAL && kind != LT && kind != GT && kind != LE && kind != GE) return;
  node_ptr var = car(rel);
  node_ptr other = cdr(rel);
  bool var_left = true;
  auto takes = [&](node_ptr v) {
    // Relations from TRANS are collected for inputs, those from INVAR for state and frozen
    // variables. The flag keeps the two groups apart, as their ranges go into different tables.
    if (v == Nil || !SymbTable_is_symbol_var(c.st, v)) return false;
    return input ? SymbTable_is_symbol_input_var(c.st, v)
                 : SymbTable_is_symbol_state_var(c.st, v) || SymbTable_is_symbol_frozen_var(c.st, v);
  };
  // The variable may stand on either side. If neither side is a variable of the wanted group the
  // relation says nothing here and is dropped.
  if (!takes(var)) {
    std::swap(var, other);
    var_left = false;
    if (!takes(var)) return;
  }
  RRBound b;
  // The other side may be a constant expression and is folded first. A relation between two
  // variables does not fold to a number and is skipped.
  if (!rr_bound_read(ExprMgr_simplify(c.em, c.st, other), &b)) return;
  if (!bound_fits(SymbTable_get_var_type(c.st, var), b)) return;
  VarBounds& vb = out[var];
  if (vb.contradiction) return;
  vb.relations.push_back(rel);
  // As var OP b, with the sides of "b OP var" turned around.
  int op = kind;
  // For 3 < x the operator becomes GT, so x > 3 is what is recorded. EQUAL reads the same from
  // both sides.
  if (!var_left) op = kind == LT ? GT : kind == GT ? LT : kind == LE ? GE : kind == GE ? LE : kind;
  RRBound low = b, high = b;
  bool sets_low = op == EQUAL || op == GE || op == GT;
  bool sets_high = op == EQUAL || op == LE || op == LT;
  // Strict bounds become inclusive ones: x > 3 sets the lower bound 4. The 128-bit value lets this
  // step pass the end of the kind's range without wrapping, which the next test relies on.
  if (op == GT) low.value = b.value + 1;
  if (op == LT) high.value = b.value - 1;
  // One past the end of the range: no value satisfies the relation.
  if ((sets_low && low.value > rr_bound_max(b)) || (sets_high && high.value < rr_bound_min(b))) {
    StreamMgr_print_error(c.streams,
                          "\nWarning : unsatisfiable relation was found in INIT, INVAR or TRANS (i.e. the model cannot "
                          "do even a single step) : ");
    StreamMgr_nprint_error(c.streams, c.printer, "%N", rel);
    StreamMgr_print_error(c.streams, "\n");
    vb.contradiction = true;
    return;
  }
  // Only a stricter bound replaces the stored one: x >= 2 and x >= 5 leave 5 in either order.
  if (sets_low && (!vb.has_low || low.value > vb.low.value)) {
    vb.low = low;
    vb.has_low = true;
  }
  if (sets_high && (!vb.has_high || high.value < vb.high.value)) {
    vb.high = high;
    vb.has_high = true;
  }
}

// The conjuncts of an expression, left side first along the right spine.
void conjuncts(node_ptr e, std::vector<node_ptr>* out) {
  // An explicit stack keeps long conjunctions from using up the call stack. The right side is
  // pushed first so that the left one is popped first.
  std::vector<node_ptr> todo{e};
  while (!todo.empty()) {
    node_ptr n = todo.back();
    todo.pop_back();
    // An absent section is Nil and simply gives no conjuncts.
    if (n == Nil) continue;
    if (node_get_type(n) == AND) {
      todo.push_back(cdr(n));
      todo.push_back(car(n));
    } else {
      out->push_back(n);
    }
  }
}

// The one value of a variable whose relations admit none.
VarDomain_ptr one_value(const Ctx& c, node_ptr var) {
  // Gives a contradictory variable a value of its own type: zero for words and integers, the first
  // listed value for enumerations.
  SymbType_ptr type = SymbTable_get_var_type(c.st, var);
  VarDomain_ptr d = VarDomain_create(c.env);
  if (SymbType_is_word(type)) {
    RRBound w{SymbType_is_signed_word(type) ? NUMBER_SIGNED_WORD : NUMBER_UNSIGNED_WORD, SymbType_get_word_width(type),
              0};
    if (w.width <= RR_WIDEST_WORD) VarDomain_add_value(d, rr_bound_node(c.env, w, 0));
  } else if (SymbType_is_enum(type) && SymbType_get_enum_type_values(type) != Nil) {
    VarDomain_add_value(d, car(SymbType_get_enum_type_values(type)));
  } else {
    VarDomain_add_value(d, ExprMgr_number(c.em, 0));
  }
  return d;
}

// Collects all bounds of a variable before building its domain, so the order of the conjuncts does
// not affect the range. Variables without a usable relation get no entry, and add_type_range
// supplies one afterwards.
void ranges_from_relations(const Ctx& c, node_ptr e, bool input, hash_ptr table) {
  std::vector<node_ptr> parts;
  conjuncts(e, &parts);
  std::map<node_ptr, VarBounds> bounds;
  for (node_ptr p : parts) note_relation(c, bounds, p, input);
  for (auto& [var, vb] : bounds) {
    VarDomain_ptr d = nullptr;
    // Here each relation can be met by itself but not together with the others, as in x >= 7 and x
    // <= 3. The crossed bounds show it.
    if (!vb.contradiction && vb.has_low && vb.has_high && vb.low.value > vb.high.value) {
      StreamMgr_nprint_error(c.streams, c.printer,
                             "\nWarning : relational constraints for variable \"%N\" are inconsistent\n", var);
      for (node_ptr r : vb.relations) StreamMgr_nprint_error(c.streams, c.printer, "%N ", r);
      StreamMgr_print_error(c.streams, "\n");
      vb.contradiction = true;
    }
    if (vb.contradiction) {
      d = one_value(c, var);
    } else {
      SymbType_ptr type = SymbTable_get_var_type(c.st, var);
      RRBound kind = vb.has_low ? vb.low : vb.high;
      // A one-sided bound on an unbounded integer says nothing finite.
      if (SymbType_is_integer(type) && !(vb.has_low && vb.has_high)) continue;
      d = VarDomain_create(c.env);
      // A missing side is filled with the end of the kind's range: for an unsigned four-bit w >= 3
      // the domain is 3..15. For an integer range type this reaches to the end of the 32-bit
      // numbers, and add_type_range then intersects it with the type's own values.
      const RRValue low = vb.has_low ? vb.low.value : rr_bound_min(kind);
      const RRValue high = vb.has_high ? vb.high.value : rr_bound_max(kind);
      VarDomain_add_interval(d, rr_bound_node(c.env, kind, low), rr_bound_node(c.env, kind, high));
    }
    VarDomain_ptr old = Simp_RangeRed_get_var_range(table, var);
    // The table owns its domains and the setter does not free a previous one, so it has to be
    // destroyed before it is replaced.
    if (old != nullptr) VarDomain_destroy(old);
    Simp_range_set_var_range(table, var, d);
  }
}

// ---- Assignments ------------------------------------------------------------------------------

// A key (v, or next(v)) to its right-hand sides, in the order met.
typedef std::map<node_ptr, std::vector<node_ptr>> Assignments;

// The variables (current, or under next) the expression reads, defines
// and parameters expanded.
void dependencies(const Ctx& c, node_ptr e, bool under_next, std::set<node_ptr>* out, int depth = 0) {
  if (e == Nil || depth > 10000) return;
  switch (node_get_type(e)) {
    case ATOM:
    case DOT:
    case ARRAY:
    case BIT:
      if (SymbTable_is_symbol_var(c.st, e)) {
        // A variable below a NEXT is recorded in its next form, the form of the keys of next
        // assignments. So next(y + z) depends on next(y) and next(z), whereas y + z depends on the
        // current y and z.
        out->insert(under_next ? ExprMgr_next(c.em, e, c.st) : e);
      } else if (SymbTable_is_symbol_define(c.st, e)) {
        dependencies(c, SymbTable_get_define_flatten_body(c.st, e), under_next, out, depth + 1);
      } else if (SymbTable_is_symbol_parameter(c.st, e)) {
        dependencies(c, SymbTable_get_flatten_actual_parameter(c.st, e), under_next, out, depth + 1);
      }
      return;
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
    case FAILURE:
      return;
    case NEXT:
      dependencies(c, car(e), true, out, depth + 1);
      return;
    default:
      dependencies(c, car(e), under_next, out, depth + 1);
      dependencies(c, cdr(e), under_next, out, depth + 1);
  }
}

// The keys, each after every key it depends on; circular assignments are
// an error of the extraction.
std::vector<node_ptr> sorted_keys(const Ctx& c, const Assignments& assigns,
                                  std::map<node_ptr, std::set<node_ptr>>* deps_out) {
  std::map<node_ptr, std::set<node_ptr>>& deps = *deps_out;
  for (const auto& [key, rhs] : assigns) {
    std::set<node_ptr>& d = deps[key];
    for (node_ptr e : rhs) dependencies(c, e, false, &d);
  }
  std::vector<node_ptr> order;
  std::set<node_ptr> done;
  std::set<node_ptr> left;
  for (const auto& entry : assigns) left.insert(entry.first);
  // Each pass takes the keys whose dependencies are all done. With next(a) := next(b) + 1 and
  // next(b) := c, the first pass takes next(b) and the second next(a).
  while (!left.empty()) {
    std::vector<node_ptr> ready;
    for (node_ptr k : left) {
      bool free = true;
      // next(x) := x + 1 reads the current x, no key: only keys order.
      for (node_ptr d : deps[k]) free = free && (assigns.count(d) == 0 || done.count(d) != 0);
      if (free) ready.push_back(k);
    }
    // A key that reads itself, as in next(x) := next(x) + 1, ends here too. The error report must
    // not return, because with no key ready the loop would make no progress.
    if (ready.empty()) {
      StreamMgr_print_error(c.streams, "\nThe dependency graph containing loops:\n");
      for (node_ptr k : left) StreamMgr_nprint_error(c.streams, c.printer, "%N\n", k);
      ErrorMgr_rpterr(c.errors, "Range Extractor: Loop detected in the FSM (are you sure there are only ASSIGNMENTS?)");
    }
    for (node_ptr k : ready) {
      order.push_back(k);
      done.insert(k);
      left.erase(k);
    }
  }
  return order;
}

bool is_infinite(const Ctx& c, node_ptr var) {
  SymbType_ptr type = SymbTable_get_var_type(c.st, var);
  // A variable without a type is treated like one of infinite precision: its assignments are not
  // evaluated.
  return type == nullptr || SymbType_is_infinite_precision(type);
}

// Evaluates the assignments of one key into the table; true when the
// variable's domain grew.
bool evaluate(const Ctx& c, node_ptr key, const std::vector<node_ptr>& rhs, hash_ptr table, hash_ptr invar) {
  node_ptr var = key_var(key);
  VarDomain_ptr d = Simp_RangeRed_get_var_range(table, var);
  const bool had = d != nullptr;
  if (d == nullptr) d = VarDomain_create(c.env);
  // Nothing can be added to an undefined domain, so it counts as unchanged. This also lets the
  // fixpoint end when some ranges are unknown.
  if (VarDomain_is_undef(d)) {
    if (!had) Simp_range_set_var_range(table, var, d);
    return false;
  }
  bool changed = false;
  for (node_ptr e : rhs) {
    VarDomain_ptr r = compute(c, table, e);
    VarDomain_ptr bound = Simp_RangeRed_get_var_range(invar, var);
    // Cuts the new values to the invariant range before they are united, so that values the
    // invariants exclude never enter the domain. With y in 0..7, y + 1 gives 1..8 and is cut back
    // to 7.
    if (bound != nullptr) VarDomain_intersection(r, bound);
    // The union stands first because the short circuit would otherwise skip it once an earlier
    // right-hand side had changed the domain.
    changed = VarDomain_union(d, r) || changed;
    VarDomain_destroy(r);
    // Warns only while the entry is being made. Later rounds find an entry and stay silent.
    if (VarDomain_is_empty(d) && !had) {
      StreamMgr_nprint_error(c.streams, c.printer,
                             "\nWarning : contradiction was detected during assignments evaluation for variable : %N\n",
                             var);
    }
  }
  if (!had) Simp_range_set_var_range(table, var, d);
  return changed;
}

// Destroys the domains together with the table, so pointers obtained from its entries are invalid
// afterwards.
void free_domain(hash_ptr table) {
  for (auto& [key, d] : assoc_entries<node_ptr, VarDomain_ptr>(table)) {
    (void)key;
    if (d != nullptr) VarDomain_destroy(d);
  }
  free_assoc(table);
}

// Frees the table on whatever way the scope is left. A function that hands its table out sets the
// member to null first.
struct TableGuard {
  hash_ptr table;
  ~TableGuard() {
    if (table != nullptr) free_domain(table);
  }
};

}  // namespace

// Returns the table's own domain, not a copy, or null when the variable has no entry. Changes made
// through the pointer change the table.
VarDomain_ptr Simp_RangeRed_get_var_range(hash_ptr table, node_ptr var) {
  return static_cast<VarDomain_ptr>(find_assoc(table, key_var(var)));
}

// The table becomes the owner of the domain. An earlier entry is not destroyed here, so a caller
// that replaces one has to do that itself.
void Simp_range_set_var_range(hash_ptr table, node_ptr var, VarDomain_ptr domain) {
  insert_assoc(table, key_var(var), domain);
}

// The result belongs to the caller. The table is only read.
VarDomain_ptr Simp_range_compute_range(MarvoEnv_ptr env, SymbTable_ptr st, hash_ptr table, node_ptr expr) {
  return compute(Ctx(env, st), table, expr);
}

void Simp_RangeRed_free_var_ranges(hash_ptr table) {
  if (table != nullptr) free_domain(table);
}

// Each pair holds a variable and its greatest value. The domain runs from the minimum of the
// bound's kind up to it: an unsigned four-bit 5 gives 0..5, a signed four-bit 3 gives -8..3. The
// caller owns the returned table.
hash_ptr Simp_RangeRed_extract_var_ranges_from_preds(MarvoEnv_ptr env, SymbTable_ptr st, Set_t pairs) {
  const Ctx c(env, st);
  TableGuard result{new_assoc()};
  Set_Iterator_t it;
  SET_FOREACH(pairs, it) {
    auto pair = static_cast<node_ptr>(Set_GetMember(pairs, it));
    node_ptr var = car(pair);
    RRBound b;
    // A bound that cannot be read as a number leaves the variable without an entry, which later
    // evaluations take as undefined.
    if (!rr_bound_read(cdr(pair), &b)) continue;
    VarDomain_ptr d = VarDomain_create(env);
    VarDomain_add_interval(d, rr_bound_node(env, b, rr_bound_min(b)), cdr(pair));
    VarDomain_ptr type = type_range(c, var);
    VarDomain_intersection(d, type);
    VarDomain_destroy(type);
    // When a variable occurs in several pairs the last one visited wins; the ranges are not
    // combined.
    VarDomain_ptr old = Simp_RangeRed_get_var_range(result.table, var);
    if (old != nullptr) VarDomain_destroy(old);
    Simp_range_set_var_range(result.table, var, d);
  }
  hash_ptr out = result.table;
  result.table = nullptr;
  return out;
}

// Works in phases that depend on each other: input ranges and invariant ranges first, then the
// initial values, then rounds over the next assignments, and finally widening of what did not
// settle. The returned table belongs to the caller and is released with
// Simp_RangeRed_free_var_ranges.
hash_ptr Simp_RangeRed_extract_var_ranges(MarvoEnv_ptr env, SexpFsm_ptr fsm, int fixpoint_bound) {
  SymbTable_ptr st = SexpFsm_get_symb_table(fsm);
  const Ctx c(env, st);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  Logger_ptr logger = MarvoEnv_get_logger(env);
  // Two tables are kept apart: result collects the ranges that grow, while invar holds the limits
  // they are cut to and, if need be, widened to.
  TableGuard result{new_assoc()};
  TableGuard invar{new_assoc()};

  std::vector<node_ptr> inputs, states, all;
  SymbTableIter sit;
  for (SymbTable_gen_iter(st, &sit, STT_VAR); !SymbTable_iter_is_end(st, &sit); SymbTable_iter_next(st, &sit)) {
    node_ptr v = SymbTable_iter_get_symbol(st, &sit);
    // Single bits get no range of their own.
    if (node_get_type(v) == BIT) continue;
    (SymbTable_is_symbol_input_var(st, v) ? inputs : states).push_back(v);
  }

  // Input ranges go straight into the result, since inputs are free within them and the
  // assignments evaluated later read them there. Relations come before the type ranges because the
  // latter are intersected into what is already stored.
  ranges_from_relations(c, SexpFsm_get_trans(fsm), true, result.table);
  for (node_ptr v : inputs) add_type_range(c, result.table, v);
  ranges_from_relations(c, SexpFsm_get_invar(fsm), false, invar.table);
  for (node_ptr v : states) add_type_range(c, invar.table, v);

  // Assignments appear in the machine as key := expression conjuncts.
  std::vector<node_ptr> init_parts, invar_parts, trans_parts;
  conjuncts(SexpFsm_get_init(fsm), &init_parts);
  conjuncts(SexpFsm_get_invar(fsm), &invar_parts);
  conjuncts(SexpFsm_get_trans(fsm), &trans_parts);
  Assignments init_assigns, next_assigns;
  for (const auto* parts : {&init_parts, &invar_parts}) {
    for (node_ptr p : *parts) {
      if (node_get_type(p) != EQDEF) continue;
      node_ptr lhs = car(p);
      // init(x) := e and x := e both speak about the initial value and are filed under x. An INVAR
      // assignment holds in the initial state as well, which is why both lists are walked.
      node_ptr var = node_get_type(lhs) == SMALLINIT ? car(lhs) : lhs;
      // Variables skipped here have no key, so the seeding below gives them their invariant range
      // or an undefined domain.
      if (!SymbTable_is_symbol_var(st, var) || is_infinite(c, var)) continue;
      init_assigns[var].push_back(cdr(p));
    }
  }
  for (node_ptr p : trans_parts) {
    if (node_get_type(p) != EQDEF || node_get_type(car(p)) != NEXT) continue;
    node_ptr var = car(car(p));
    if (!SymbTable_is_symbol_var(st, var) || is_infinite(c, var)) continue;
    next_assigns[ExprMgr_next(c.em, var, st)].push_back(cdr(p));
  }
  for (node_ptr p : invar_parts) {
    if (node_get_type(p) != EQDEF) continue;
    node_ptr var = car(p);
    if (!SymbTable_is_symbol_var(st, var) || is_infinite(c, var)) continue;
    // An invariant assignment also holds after each step, so v := e is added as next(v) :=
    // next(e). Wrapping the right-hand side too makes its dependencies refer to keys, which puts
    // them in the right order.
    next_assigns[ExprMgr_next(c.em, var, st)].push_back(NodeMgr_find_node(c.nodes, NEXT, cdr(p), Nil));
  }

  std::map<node_ptr, std::set<node_ptr>> init_deps;
  const std::vector<node_ptr> init_order = sorted_keys(c, init_assigns, &init_deps);
  // Variables without an initial assignment may start anywhere in their invariant range. They are
  // entered before the evaluation below, which would otherwise read them as undefined.
  for (node_ptr v : states) {
    if (init_assigns.count(v) != 0) continue;
    VarDomain_ptr bound = Simp_RangeRed_get_var_range(invar.table, v);
    Simp_range_set_var_range(result.table, v, bound != nullptr ? VarDomain_copy(bound) : undefined_domain(env));
  }
  // One pass is enough, as the order places each variable after the ones its assignment reads.
  for (node_ptr k : init_order) evaluate(c, k, init_assigns[k], result.table, invar.table);

  std::map<node_ptr, std::set<node_ptr>> next_deps;
  const std::vector<node_ptr> next_order = sorted_keys(c, next_assigns, &next_deps);
  for (node_ptr v : states) {
    // Without a next assignment a state variable may take any value of its invariant range after a
    // step, so the range is added to its initial values. Frozen variables are passed over because
    // they keep their initial value.
    if (!SymbTable_is_symbol_state_var(st, v) || next_assigns.count(ExprMgr_next(c.em, v, st)) != 0) continue;
    VarDomain_ptr bound = Simp_RangeRed_get_var_range(invar.table, v);
    VarDomain_ptr d = Simp_RangeRed_get_var_range(result.table, v);
    if (bound != nullptr && d != nullptr) VarDomain_union(d, bound);
  }

  // The bound counts repetitions after the first round: with a bound of 1, rounds 0 and 1 are run,
  // and widening starts if round 1 still changes something.
  const int last = fixpoint_bound > 0 ? fixpoint_bound : kUnboundedRounds;
  std::vector<node_ptr> widen;
  for (int round = 0;; ++round) {
    std::vector<node_ptr> changed;
    // Domains only grow here, and new values are visible to later keys of the same round. Take x
    // in 0..3, starting at 0, with next(x) := x + 1 or 0: the rounds reach 0..1, 0..2 and 0..3,
    // and the fourth cuts 4 off, changes nothing and ends the loop.
    for (node_ptr k : next_order) {
      if (evaluate(c, k, next_assigns[k], result.table, invar.table)) changed.push_back(key_var(k));
    }
    if (changed.empty()) {
      if (opt_verbose_level_gt(opts, 1)) Logger_log(logger, "Range Computation Fixpoint reached!\n");
      break;
    }
    if (round >= last) {
      widen = changed;
      break;
    }
  }
  // What still changes gets its invariant range, and so does every key
  // that reads it whose domain is narrower than its own invariant range.
  std::set<node_ptr> collected(widen.begin(), widen.end());
  while (!widen.empty()) {
    node_ptr v = widen.back();
    widen.pop_back();
    VarDomain_ptr d = Simp_RangeRed_get_var_range(result.table, v);
    VarDomain_ptr bound = Simp_RangeRed_get_var_range(invar.table, v);
    // The rounds were cut short, so the domain may still lack reachable values. Adding the whole
    // invariant range covers them at the cost of precision.
    if (d != nullptr && bound != nullptr) VarDomain_union(d, bound);
    if (opt_verbose_level_gt(opts, 3)) {
      Logger_nlog(logger, c.printer, "Var range is made to max range due to missed fixpoint : %N\n", v);
    }
    node_ptr next_v = ExprMgr_next(c.em, v, st);
    for (const auto& [key, deps] : next_deps) {
      // A key may read the variable in its current or its next form, and either way its own domain
      // was computed from a range that has just become wider.
      if (deps.count(v) == 0 && deps.count(next_v) == 0) continue;
      node_ptr parent = key_var(key);
      if (collected.count(parent) != 0) continue;
      VarDomain_ptr pd = Simp_RangeRed_get_var_range(result.table, parent);
      VarDomain_ptr pb = Simp_RangeRed_get_var_range(invar.table, parent);
      // A domain that already covers its invariant range cannot gain anything from widening, so
      // neither it nor its readers are followed from here.
      if (pd != nullptr && pb != nullptr && VarDomain_contains(pd, pb)) continue;
      collected.insert(parent);
      widen.push_back(parent);
    }
  }
  hash_ptr out = result.table;
  // Hands the table to the caller. Without this the guard would free it on return; the invariant
  // table is still freed that way.
  result.table = nullptr;
  return out;
}
