// Expressions of a component evaluated over every assignment of the
// variables of finite domain they read: a three-valued reading, in which a
// value the assignment does not fix (a real, a parameter, a division by 0)
// is unknown and a connective is known when its known operands decide it.
#include "tool/core/compile/TeldFiniteValues.h"

#include <cstdlib>
#include <unordered_map>
#include <utility>
#include <vector>

#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/ltl/ltlSafety.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/node.h"
#include "checker/core/node/kinds.h"
#include "tool/core/model/TeldComponent.h"

namespace {

struct Value {
  enum Kind { Unknown, Bool, Int, Symbol } kind = Unknown;
  long long number = 0;  // a boolean's 0 or 1, an integer
  node_ptr symbol = Nil;
  static Value boolean(bool b) { return {Bool, b ? 1 : 0, Nil}; }
  static Value integer(long long i) { return {Int, i, Nil}; }
  bool is_true() const { return kind == Bool && number != 0; }
  bool is_false() const { return kind == Bool && number == 0; }
};

// Integers beyond this are left unknown, so that no product overflows.
constexpr long long kLargest = 1LL << 30;
// DEFINEs are followed this deep; a definition through itself is the
// syntax check's to refuse.
constexpr int kDeepestDefine = 32;

struct Evaluator {
  explicit Evaluator(TeldComponent_ptr c)
      : comp(c), st(TeldComponent_get_symb_table(c)), nodes(MarvoEnv_get_node_mgr(TeldComponent_get_environment(c))) {}
  TeldComponent_ptr comp;
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  // The variables met (their name, under NEXT for a next value) and the
  // values of each.
  std::vector<node_ptr> variables;
  std::unordered_map<node_ptr, std::vector<Value>> domains;
  std::unordered_map<node_ptr, Value> assignment;

  bool is_symbol(node_ptr e) const {
    const int kind = node_get_type(e);
    return kind == ATOM || kind == DOT || kind == ARRAY;
  }

  // The values of a variable's type; empty for one of no finite domain.
  std::vector<Value> values_of(SymbType_ptr type) const {
    std::vector<Value> out;
    if (type == nullptr) return out;
    if (SymbType_is_boolean(type)) return {Value::boolean(false), Value::boolean(true)};
    if (SymbType_is_range(type)) {
      const long long low = SymbType_get_range_lower_bound(type);
      const long long high = SymbType_get_range_upper_bound(type);
      if (high - low >= TeldFiniteValues_kMostAssignments) return out;
      for (long long v = low; v <= high; ++v) out.push_back(Value::integer(v));
      return out;
    }
    if (!SymbType_is_enum(type)) return out;
    for (node_ptr v = SymbType_get_enum_type_values(type); v != Nil; v = cdr(v)) {
      node_ptr x = car(v);
      if (node_get_type(x) == NUMBER) {
        out.push_back(Value::integer(node_get_int(x)));
      } else if (node_get_type(x) == ATOM || node_get_type(x) == DOT) {
        out.push_back({Value::Symbol, 0, x});
      } else {
        return {};
      }
    }
    return out;
  }

  // The variable a symbol names (under NEXT when read at the next step),
  // noted with its values the first time; Nil for any other symbol.
  node_ptr variable(node_ptr e, bool next) {
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, Nil);
    if (!ResolveSymbol_is_var(rs)) return Nil;
    node_ptr name = ResolveSymbol_get_resolved_name(rs);
    node_ptr key = next ? NodeMgr_find_node(nodes, NEXT, name, Nil) : name;
    if (domains.count(key) == 0) {
      std::vector<Value> values = values_of(SymbTable_get_var_type(st, name));
      if (!values.empty()) variables.push_back(key);
      domains.emplace(key, std::move(values));
    }
    return key;
  }

  // Notes the variables e reads.
  void collect(node_ptr e, bool next = false, int depth = 0) {
    if (e == Nil || depth > kDeepestDefine) return;
    const int kind = node_get_type(e);
    if (is_symbol(e)) {
      if (TeldComponent_is_symbol_declared(comp, e) && TeldComponent_is_symbol_define(comp, e)) {
        collect(TeldComponent_get_define_body(comp, e), next, depth + 1);
      } else if (variable(e, next) == Nil && kind == ARRAY) {
        collect(cdr(e), next, depth);
      }
      return;
    }
    if (node_is_leaf(e) || kind == NUMBER) return;
    if (kind == NEXT) return collect(car(e), true, depth);
    collect(car(e), next, depth);
    collect(cdr(e), next, depth);
  }

  static Value known_int(long long v) { return v < -kLargest || v > kLargest ? Value{} : Value::integer(v); }

  Value symbol(node_ptr e, bool next, int depth) {
    if (TeldComponent_is_symbol_declared(comp, e) && TeldComponent_is_symbol_define(comp, e)) {
      return eval(TeldComponent_get_define_body(comp, e), next, depth + 1);
    }
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, e, Nil);
    if (ResolveSymbol_is_constant(rs)) return {Value::Symbol, 0, ResolveSymbol_get_resolved_name(rs)};
    node_ptr key = variable(e, next);
    auto found = key != Nil ? assignment.find(key) : assignment.end();
    return found != assignment.end() ? found->second : Value{};
  }

  Value eval(node_ptr e, bool next = false, int depth = 0) {
    if (e == Nil || depth > kDeepestDefine) return {};
    const int kind = node_get_type(e);
    switch (kind) {
      case TRUE:
        return Value::boolean(true);
      case FALSE:
        return Value::boolean(false);
      case NUMBER:
        return known_int(node_get_int(e));
      case ATOM:
      case DOT:
      case ARRAY:
        return symbol(e, next, depth);
      case NEXT:
        return next ? Value{} : eval(car(e), true, depth);
      case NOT: {
        const Value a = eval(car(e), next, depth);
        return a.kind == Value::Bool ? Value::boolean(a.number == 0) : Value{};
      }
      case AND:
      case OR:
      case IMPLIES: {
        const Value a = eval(car(e), next, depth);
        const Value b = eval(cdr(e), next, depth);
        // The value that decides the connective whatever the other operand.
        const bool left_decides = kind == AND ? a.is_false() : kind == OR ? a.is_true() : a.is_false();
        const bool right_decides = kind == AND ? b.is_false() : b.is_true();
        if (left_decides || right_decides) return Value::boolean(kind != AND);
        if (a.kind != Value::Bool || b.kind != Value::Bool) return {};
        if (kind == AND) return Value::boolean(a.number != 0 && b.number != 0);
        if (kind == OR) return Value::boolean(a.number != 0 || b.number != 0);
        return Value::boolean(a.number == 0 || b.number != 0);
      }
      case IFF:
      case XNOR:
      case XOR: {
        const Value a = eval(car(e), next, depth);
        const Value b = eval(cdr(e), next, depth);
        if (a.kind != Value::Bool || b.kind != Value::Bool) return {};
        return Value::boolean((a.number == b.number) == (kind != XOR));
      }
      case EQUAL:
      case NOTEQUAL: {
        const Value a = eval(car(e), next, depth);
        const Value b = eval(cdr(e), next, depth);
        if (a.kind == Value::Unknown || b.kind == Value::Unknown) return {};
        const bool same = a.kind == b.kind && a.number == b.number && a.symbol == b.symbol;
        return Value::boolean(same == (kind == EQUAL));
      }
      case LT:
      case LE:
      case GT:
      case GE: {
        const Value a = eval(car(e), next, depth);
        const Value b = eval(cdr(e), next, depth);
        if (a.kind != Value::Int || b.kind != Value::Int) return {};
        const long long x = a.number, y = b.number;
        return Value::boolean(kind == LT ? x < y : kind == LE ? x <= y : kind == GT ? x > y : x >= y);
      }
      case UMINUS: {
        const Value a = eval(car(e), next, depth);
        return a.kind == Value::Int ? known_int(-a.number) : Value{};
      }
      case PLUS:
      case MINUS:
      case TIMES:
      case DIVIDE:
      case MOD: {
        const Value a = eval(car(e), next, depth);
        const Value b = eval(cdr(e), next, depth);
        if (a.kind != Value::Int || b.kind != Value::Int) return {};
        const long long x = a.number, y = b.number;
        if (kind == PLUS) return known_int(x + y);
        if (kind == MINUS) return known_int(x - y);
        if (kind == TIMES) return known_int(x * y);
        // A division by 0 has no value; otherwise C's, truncated.
        if (y == 0) return {};
        return known_int(kind == DIVIDE ? x / y : x % y);
      }
      case CASE:
      case IFTHENELSE: {
        node_ptr item = car(e);
        if (item == Nil || node_get_type(item) != COLON) return {};
        const Value c = eval(car(item), next, depth);
        if (c.is_true()) return eval(cdr(item), next, depth);
        if (c.is_false()) return eval(cdr(e), next, depth);
        // Either branch may be taken: known when both agree.
        const Value a = eval(cdr(item), next, depth);
        const Value b = eval(cdr(e), next, depth);
        const bool same = a.kind == b.kind && a.number == b.number && a.symbol == b.symbol;
        return same ? a : Value{};
      }
      default:
        return {};
    }
  }

  // Gives variables i on each of their values, then calls each; false once
  // each has.
  template <typename Each>
  bool assign(std::size_t i, Each& each) {
    if (i == variables.size()) return each();
    for (const Value& v : domains[variables[i]]) {
      assignment[variables[i]] = v;
      if (!assign(i + 1, each)) return false;
    }
    return true;
  }

  // Calls each(assignment) for every assignment of the variables noted;
  // false, having tried none, when they are too many. each returns false to
  // stop.
  template <typename Each>
  bool for_each_assignment(Each each) {
    long long count = 1;
    for (node_ptr v : variables) {
      count *= static_cast<long long>(domains[v].size());
      if (count > TeldFiniteValues_kMostAssignments) return false;
    }
    assign(0, each);
    return true;
  }
};

// A condition on the place of a division: the value there matters only
// where cond is not `unless` (false for the guard of a conjunct, a
// branch's condition; true for a disjunct, an earlier branch's condition).
struct Guard {
  node_ptr cond;
  bool unless;
};

// The connectives and terms read at the step of their operands: the
// conditions above them still hold there.
bool same_step(int kind) { return kind == NEXT || LtlSafety_is_state_operator(kind); }

// Each place of op in e with the guards on the way there; false when there
// are more places than kMostPlaces (a term shared by nested functions).
constexpr std::size_t kMostPlaces = 64;
bool places(node_ptr e, node_ptr op, std::vector<Guard>& on_way, std::vector<std::vector<Guard>>& out) {
  if (e == Nil) return true;
  if (e == op) {
    out.push_back(on_way);
    return out.size() <= kMostPlaces;
  }
  const int kind = node_get_type(e);
  if (node_is_leaf(e) || kind == NUMBER || kind == ATOM || kind == DOT) return true;
  // Below any other operator the conditions met are read at other steps.
  std::vector<Guard> none;
  std::vector<Guard>& kept = same_step(kind) ? on_way : none;
  // The places below child, with the guard g on the way when cond is set.
  auto under = [&](node_ptr child, node_ptr cond = Nil, bool unless = false) {
    if (cond != Nil) kept.push_back({cond, unless});
    const bool ok = places(child, op, kept, out);
    if (cond != Nil) kept.pop_back();
    return ok;
  };
  switch (kind) {
    case AND:
      return under(car(e), cdr(e), false) && under(cdr(e), car(e), false);
    case OR:
      return under(car(e), cdr(e), true) && under(cdr(e), car(e), true);
    case IMPLIES:
      return under(car(e), cdr(e), true) && under(cdr(e), car(e), false);
    case CASE:
    case IFTHENELSE: {
      node_ptr item = car(e);
      if (item == Nil || node_get_type(item) != COLON) break;
      return under(car(item)) && under(cdr(item), car(item), false) && under(cdr(e), car(item), true);
    }
    default:
      break;
  }
  return under(car(e)) && under(cdr(e));
}

}  // namespace

bool TeldFiniteValues_case_has_gap(TeldComponent_ptr comp, node_ptr n) {
  Evaluator values(comp);
  std::vector<node_ptr> conditions;
  node_ptr e = n;
  for (; e != Nil && node_get_type(e) == CASE; e = cdr(e)) {
    node_ptr item = car(e);
    if (item == Nil || node_get_type(item) != COLON) return false;
    conditions.push_back(car(item));
    values.collect(car(item));
  }
  if (e == Nil || node_get_type(e) != FAILURE) return false;
  bool gap = false;
  values.for_each_assignment([&] {
    bool all_false = true;
    for (node_ptr c : conditions) all_false = all_false && values.eval(c).is_false();
    gap = all_false;
    return !gap;
  });
  return gap;
}

namespace {

// Whether op's right operand is accepted by fits wherever formula's value
// depends on op's.
template <typename Fits>
bool operand_kept(TeldComponent_ptr comp, node_ptr formula, node_ptr op, Fits fits) {
  std::vector<Guard> on_way;
  std::vector<std::vector<Guard>> found;
  if (!places(formula, op, on_way, found) || found.empty()) return false;
  for (const std::vector<Guard>& guards : found) {
    Evaluator values(comp);
    values.collect(cdr(op));
    for (const Guard& g : guards) values.collect(g.cond);
    bool kept = true;
    const bool tried = values.for_each_assignment([&] {
      for (const Guard& g : guards) {
        const Value c = values.eval(g.cond);
        if (g.unless ? c.is_true() : c.is_false()) return true;
      }
      const Value operand = values.eval(cdr(op));
      kept = operand.kind == Value::Int && fits(operand.number);
      return kept;
    });
    if (!tried || !kept) return false;
  }
  return true;
}

}  // namespace

bool TeldFiniteValues_division_kept(TeldComponent_ptr comp, node_ptr formula, node_ptr op) {
  if (op == Nil || (node_get_type(op) != DIVIDE && node_get_type(op) != MOD)) return false;
  return operand_kept(comp, formula, op, [](long long v) { return v != 0; });
}

bool TeldFiniteValues_operand_kept(TeldComponent_ptr comp, node_ptr formula, node_ptr op, long long low,
                                   long long high) {
  if (op == Nil) return false;
  return operand_kept(comp, formula, op, [&](long long v) { return v >= low && v <= high; });
}
