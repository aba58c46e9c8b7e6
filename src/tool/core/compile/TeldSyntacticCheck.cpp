// Static checks of compiled contract specifications: declarations, the
// component tree, the symbols each kind of expression may use, refinedby
// declarations, parameter assumptions and the stutter variable.
#include "tool/core/compile/TeldSyntacticCheck.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileFractions.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/symb_table/ResolveSymbol.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/opt/opt.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/WordNumber.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "hybrid/core/hreltl/Hreltl.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/utils/IterationBound.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/compile/TeldSyntacticCheck_private.h"
#include "tool/core/compile/TeldFiniteValues.h"
#include "checker/core/utils/utils.h"
#include "kit/StackRoom.h"

namespace {

// ---- Tables -----------------------------------------------------------------------------------

// A working table freed on every path out of a check.
struct TscTable {
  hash_ptr table;
  explicit TscTable(hash_ptr t) : table(t) {}
  ~TscTable() { free_assoc(table); }
  TscTable(const TscTable&) = delete;
  TscTable& operator=(const TscTable&) = delete;
};

// The same for a message that names no line, at the given one.
template <typename... Args>
[[noreturn]] void tsc_error_at(MarvoEnv_ptr env, int line, const char* fmt, Args... args) {
  Teld_warning_or_error_message(env, false, Teld_located_format(env, fmt, line).c_str(), args...);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// A bound is an integer constant when, DEFINEs replaced by their bodies,
// every leaf under it is a NUMBER and no +oo or other symbol is met.
bool tsc_is_int_constant(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr n, TscDefinePath& path) {
  if (n == Nil) return true;
  switch (node_get_type(n)) {
    case NUMBER:
      return true;
    case PLUS_INFINITY:
      return false;
    case ATOM:
    case DOT:
    case ARRAY: {
      if (!tsc_is_define(comp, n)) return false;
      node_ptr body = path.enter(env, comp, n);
      const bool result = tsc_is_int_constant(env, comp, body, path);
      path.leave();
      return result;
    }
    default:
      if (node_is_leaf(n)) return false;
      return tsc_is_int_constant(env, comp, car(n), path) && tsc_is_int_constant(env, comp, cdr(n), path);
  }
}

// The value of a bound that is an integer constant (a number, its
// negation, or a DEFINE of one); false for any other bound.
bool tsc_int_value(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr n, TscDefinePath& path, long* value) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case NUMBER:
      *value = node_get_int(n);
      return true;
    case UMINUS:
      if (!tsc_int_value(env, comp, car(n), path, value)) return false;
      *value = -*value;
      return true;
    case ATOM:
    case DOT: {
      if (!tsc_is_define(comp, n)) return false;
      node_ptr body = path.enter(env, comp, n);
      const bool known = tsc_int_value(env, comp, body, path, value);
      path.leave();
      return known;
    }
    default:
      return false;
  }
}

// Whether a bound that is a constant (an integer, a real, an exponent or a
// fraction literal, their negations, or a DEFINE of one) is below zero;
// false when it is not such a constant. Real literals carry no sign: a
// minus is the grammar's negation.
bool tsc_is_negative_constant(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr n, TscDefinePath& path,
                              bool negated = false) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case NUMBER:
      return negated ? node_get_int(n) > 0 : node_get_int(n) < 0;
    case NUMBER_REAL:
    case NUMBER_EXP: {
      const double value = std::strtod(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))), nullptr);
      return negated && value > 0;
    }
    case NUMBER_FRAC: {
      // "F'p/q": positive unless p is 0.
      const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
      const char* digits = std::strchr(text, '\'');
      return negated && digits != nullptr && std::strtod(digits + 1, nullptr) > 0;
    }
    case UMINUS:
      return tsc_is_negative_constant(env, comp, car(n), path, !negated);
    case ATOM:
    case DOT: {
      if (!tsc_is_define(comp, n)) return false;
      node_ptr body = path.enter(env, comp, n);
      const bool negative = tsc_is_negative_constant(env, comp, body, path, negated);
      path.leave();
      return negative;
    }
    default:
      return false;
  }
}

// An exact value of a constant: an integer, or a fraction where a real
// literal is met.
struct TscConstant {
  __int128 num = 0;
  __int128 den = 1;
  bool integer = true;
};

// Whether a constant stays small enough that the next product cannot
// overflow.
bool tsc_constant_fits(const TscConstant& c) {
  constexpr __int128 kLargest = static_cast<__int128>(1) << 60;
  return c.num < kLargest && c.num > -kLargest && c.den < kLargest;
}

// The value of a literal's text: digits with a point and an exponent
// ("0.00", "1.5e-3"), or a fraction ("f'0/1"); false for what it cannot
// read exactly.
bool tsc_literal_value(const char* text, TscConstant* out) {
  if (text == nullptr) return false;
  if (const char* quote = std::strchr(text, '\''); quote != nullptr) {
    char* end = nullptr;
    const long long p = std::strtoll(quote + 1, &end, 10);
    if (end == nullptr || *end != '/') return false;
    const long long q = std::strtoll(end + 1, nullptr, 10);
    if (q == 0) return false;
    *out = {p, q, false};
    return true;
  }
  TscConstant c{0, 1, false};
  const char* t = text;
  bool point = false;
  for (; *t != '\0' && *t != 'e' && *t != 'E'; ++t) {
    if (*t == '.') {
      point = true;
      continue;
    }
    if (*t < '0' || *t > '9') return false;
    c.num = c.num * 10 + (*t - '0');
    if (point) c.den *= 10;
    if (!tsc_constant_fits(c)) return false;
  }
  if (*t != '\0') {
    const long exponent = std::strtol(t + 1, nullptr, 10);
    if (exponent > 18 || exponent < -18) return false;
    for (long i = 0; i < (exponent < 0 ? -exponent : exponent); ++i) {
      (exponent < 0 ? c.den : c.num) *= 10;
      if (!tsc_constant_fits(c)) return false;
    }
  }
  *out = c;
  return true;
}

// The value of an expression of constants (numbers, real and fraction
// literals, DEFINEs of them, + - * / and negation), as the engines fold
// it: a division of two integers is their integer quotient. False for
// anything else, and for a division by 0 (refused where it stands).
bool tsc_constant_value(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr n, TscDefinePath& path, TscConstant* out) {
  if (n == Nil) return false;
  const int kind = node_get_type(n);
  TscConstant a, b;
  switch (kind) {
    case NUMBER:
      *out = {node_get_int(n), 1, true};
      return true;
    case NUMBER_REAL:
    case NUMBER_EXP:
    case NUMBER_FRAC:
      return tsc_literal_value(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))), out);
    case UMINUS:
      if (!tsc_constant_value(env, comp, car(n), path, &a)) return false;
      *out = {-a.num, a.den, a.integer};
      return true;
    case ATOM:
    case DOT: {
      if (!tsc_is_define(comp, n)) return false;
      node_ptr body = path.enter(env, comp, n);
      const bool known = tsc_constant_value(env, comp, body, path, out);
      path.leave();
      return known;
    }
    case PLUS:
    case MINUS:
    case TIMES:
    case DIVIDE: {
      if (!tsc_constant_value(env, comp, car(n), path, &a) || !tsc_constant_value(env, comp, cdr(n), path, &b)) {
        return false;
      }
      if (b.num == 0 && kind == DIVIDE) return false;
      TscConstant c{0, 1, a.integer && b.integer};
      if (kind == TIMES) {
        c.num = a.num * b.num;
        c.den = a.den * b.den;
      } else if (kind == DIVIDE && c.integer) {
        c.num = a.num / b.num;
      } else if (kind == DIVIDE) {
        c.num = a.num * b.den * (b.num < 0 ? -1 : 1);
        c.den = a.den * (b.num < 0 ? -b.num : b.num);
      } else {
        c.num = a.num * b.den + (kind == PLUS ? 1 : -1) * b.num * a.den;
        c.den = a.den * b.den;
      }
      // Kept in lowest terms, within the bounds of the next step.
      __int128 x = c.num < 0 ? -c.num : c.num, y = c.den;
      while (y != 0) {
        const __int128 r = x % y;
        x = y;
        y = r;
      }
      if (x > 1) {
        c.num /= x;
        c.den /= x;
      }
      if (!tsc_constant_fits(c)) return false;
      *out = c;
      return true;
    }
    default:
      return false;
  }
}

// The value of an expression of word constants (DEFINEs of them, + - *
// and negation, which wrap at the width), as the engines fold it; null for
// anything else.
WordNumber_ptr tsc_word_constant(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr n, TscDefinePath& path) {
  if (n == Nil) return nullptr;
  WordNumberMgr_ptr words = MarvoEnv_get_word_number_mgr(env);
  switch (node_get_type(n)) {
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
      return reinterpret_cast<WordNumber_ptr>(car(n));
    case UMINUS: {
      WordNumber_ptr a = tsc_word_constant(env, comp, car(n), path);
      return a != nullptr ? WordNumberMgr_unary_minus(words, a) : nullptr;
    }
    case ATOM:
    case DOT: {
      if (!tsc_is_define(comp, n)) return nullptr;
      node_ptr body = path.enter(env, comp, n);
      WordNumber_ptr known = tsc_word_constant(env, comp, body, path);
      path.leave();
      return known;
    }
    case PLUS:
    case MINUS:
    case TIMES: {
      WordNumber_ptr a = tsc_word_constant(env, comp, car(n), path);
      WordNumber_ptr b = a != nullptr ? tsc_word_constant(env, comp, cdr(n), path) : nullptr;
      if (b == nullptr || WordNumber_get_width(a) != WordNumber_get_width(b)) return nullptr;
      if (node_get_type(n) == PLUS) return WordNumberMgr_plus(words, a, b);
      if (node_get_type(n) == MINUS) return WordNumberMgr_minus(words, a, b);
      return WordNumberMgr_times(words, a, b);
    }
    default:
      return nullptr;
  }
}

// ---- Tree of components --------------------------------------------------------------------

struct TscTree {
  TeldSpec_ptr spec;
  MarvoEnv_ptr env;
  hash_ptr path;
  hash_ptr unvisited;

  void descend(TeldComponent_ptr comp) {
    TscSet seen;
    for (const auto& [instance, type] : tsc_entries(TeldComponent_get_sub_type(comp))) {
      if (Set_IsMember(seen.set, type)) continue;
      seen.set = Set_AddMember(seen.set, type);
      if (find_assoc(path, type) != nullptr) tsc_error(env, "Error: circular definition of component %N.\n", type);
      TeldComponent_ptr sub = TeldSpec_get_component(spec, type);
      if (sub == nullptr) {
        tsc_error(env, "Error: SUB definition of %N over non existing component %N\n", instance, type);
      }
      insert_assoc(path, type, NODE_FROM_INT(1));
      remove_assoc(unvisited, type);
      descend(sub);
      remove_assoc(path, type);
    }
  }
};

void tsc_check_tree(TeldSpec_ptr spec, bool list_unvisited) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TscTable unvisited(copy_assoc(TeldSpec_get_component_assoc(spec)));
  TscTable path(new_assoc());
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  if (system == nullptr) tsc_error(env, "Error: missing system component\n");
  node_ptr name = TeldComponent_get_name(system);
  insert_assoc(path.table, name, NODE_FROM_INT(1));
  remove_assoc(unvisited.table, name);
  TscTree tree{spec, env, path.table, unvisited.table};
  tree.descend(system);
  if (!list_unvisited) return;
  // In file order: the table's own order follows the names' addresses,
  // which differ from run to run.
  std::vector<node_ptr> rest;
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    node_ptr type = TeldComponent_get_name(comp);
    if (find_assoc(unvisited.table, type) != nullptr) rest.push_back(type);
  }
  if (rest.empty()) return;
  tsc_note(env, "Warning: the following component(s) do(es) not belong to the tree rooted in system:\n");
  for (node_ptr type : rest) tsc_note(env, "%N\n", type);
  tsc_warning(env, "");
}

// ---- Symbol use --------------------------------------------------------------------------------

// The deepest nesting of timed operators the timed domain takes, in
// levels: one level more doubles the time and the memory of a check, and
// a bounded operator costs about as much as four X~ (measured: X~ 16 deep,
// four bounded F, or three with four X~ each check in about a second).
constexpr int kMaxTimedDepth = 16;
constexpr int kBoundedWeight = 4;

const char* bounded_name(int kind) {
  switch (kind) {
    case OP_GLOBAL:
      return "bounded G";
    case OP_FUTURE:
      return "bounded F";
    case OP_HISTORICAL:
      return "bounded H";
    default:
      return "bounded O";
  }
}

struct TscVarDecls {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  bool interface_level;
  TscDefinePath defines;
  // The levels of the timed operators above the node being walked: the
  // untiming of each level multiplies the monitors and the formula below
  // it, so the timed domain refuses a nesting deeper than its limit.
  int timed_depth = 0;
  // The nesting of the node being walked in its expression: the SMT
  // engines refuse an expression deeper than they take, told here at its
  // line rather than by the encoding of an obligation built from it.
  int depth = 0;
  // Whether the operations that may lack a value (divisions by no
  // constant, shifts, accesses to arrays by an index that is no constant)
  // are noted: in the formulas as written only, which carry their lines.
  bool note_partial_ops = false;
  // The formula walked, which an operation noted stands in.
  node_ptr root = Nil;
  // The nodes walked, each with the deepest nesting and timed levels it
  // was met at: met again no deeper, it tells nothing new (abs reads its
  // operand three times, xor each side twice).
  std::unordered_map<node_ptr, std::pair<int, int>> walked{};
  std::unordered_set<node_ptr> cases_checked{};
  // What operands read, by node (reads, reads_integer).
  std::unordered_map<node_ptr, std::pair<bool, bool>> read{};
  std::unordered_map<node_ptr, bool> read_integer{};

  void mark_within() {
    if (!TeldSpec_is_there_within_op(spec)) TeldSpec_set_is_there_within_op(spec);
  }
  void mark_timed() {
    if (!TeldSpec_is_there_timed_op(spec)) TeldSpec_set_is_there_timed_op(spec);
  }
  // A bound that is not a pair of integer constants (a length of time, or
  // an unbounded end) makes the operator one of the timed domain: noted
  // for the refusal of discrete time, which tells what it takes.
  void mark_timed_bound(node_ptr op) {
    mark_timed();
    TeldSpec_note_discrete_obstacle(spec, node_get_lineno(op), tsc_unbounded_in_discrete_time(env, op));
  }
  bool interval_is_constant(node_ptr interval) {
    if (interval == Nil) return true;
    return tsc_is_int_constant(env, comp, car(interval), defines) &&
           tsc_is_int_constant(env, comp, cdr(interval), defines);
  }
  // A bound below zero, or a lower bound above the upper one, is no range
  // of time: refused as the discrete time's type checker refuses it (that
  // checker runs in discrete time; the timed and hybrid readers would take
  // a negative bound for an open interval).
  void check_interval(node_ptr op) {
    if (tsc_option(env, TELD_OPT_DISCRETE_TIME)) return;
    node_ptr interval = cdr(op);
    long low = 0;
    long high = 0;
    const bool low_known = tsc_int_value(env, comp, car(interval), defines, &low);
    const bool high_known =
        node_get_type(cdr(interval)) != PLUS_INFINITY && tsc_int_value(env, comp, cdr(interval), defines, &high);
    const char* given = get_input_file(OptsHandler_get_instance(env));
    const char* file = given != nullptr ? given : "stdin";
    const bool negative = tsc_is_negative_constant(env, comp, car(interval), defines) ||
                          tsc_is_negative_constant(env, comp, cdr(interval), defines);
    if (negative || (low_known && low < 0) || (high_known && high < 0) || (low_known && high_known && low > high)) {
      tsc_error(env, "\nTYPE ERROR file %s: line %d : Invalid range in expression '%N'\n", file, node_get_lineno(op),
                op);
    }
    // The timed domain untimes [0, up] and [lo, +oo) only; told here, at
    // the formula, rather than by the untiming of an obligation built from
    // it, which knows neither its file nor its line.
    node_ptr lower = car(interval);
    const bool from_zero = lower != Nil && node_get_type(lower) == NUMBER && node_get_int(lower) == 0;
    if (tsc_option(env, TELD_OPT_TIMED) && !from_zero && node_get_type(cdr(interval)) != PLUS_INFINITY) {
      tsc_error(env, "\nfile %s: line %d: Unsupported bounded operator: %N\n", file, node_get_lineno(op), op);
    }
  }

  // Enters a timed operator of the given weight in levels, refused beyond
  // the limit in the timed domain.
  void enter_timed(node_ptr op, int weight, const char* name) {
    timed_depth += weight;
    if (timed_depth <= kMaxTimedDepth || !tsc_option(env, TELD_OPT_TIMED)) return;
    const char* given = get_input_file(OptsHandler_get_instance(env));
    tsc_error(env,
              "\nfile %s: line %d: The %s operator is nested too deep for the timed engine: at most %d levels, a "
              "bounded operator counting %d and X~ or Y~ 1\n",
              given != nullptr ? given : "stdin", node_get_lineno(op), name, kMaxTimedDepth, kBoundedWeight);
  }

  // What an operand reads, through DEFINE bodies: a clock, and any
  // variable at all.
  void reads(node_ptr n, bool* clock, bool* variable) {
    if (n == Nil || node_is_leaf(n)) return;
    auto known = read.find(n);
    if (known == read.end()) {
      bool c = false;
      bool v = false;
      reads_once(n, &c, &v);
      known = read.emplace(n, std::make_pair(c, v)).first;
    }
    *clock = *clock || known->second.first;
    *variable = *variable || known->second.second;
  }
  void reads_once(node_ptr n, bool* clock, bool* variable) {
    switch (node_get_type(n)) {
      case ATOM:
      case DOT:
      case ARRAY: {
        if (tsc_is_define(comp, n)) {
          node_ptr body = defines.enter(env, comp, n);
          reads(body, clock, variable);
          defines.leave();
          return;
        }
        SymbTable_ptr st = TeldComponent_get_symb_table(comp);
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, n, Nil);
        if (ResolveSymbol_is_constant(rs)) return;
        if (ResolveSymbol_is_var(rs)) {
          *variable = true;
          SymbType_ptr type = SymbTable_get_var_type(st, ResolveSymbol_get_resolved_name(rs));
          if (type != nullptr && SymbType_is_clock(type)) *clock = true;
          return;
        }
        // An element of an array read at a variable index.
        if (node_get_type(n) == ARRAY) {
          reads(car(n), clock, variable);
          reads(cdr(n), clock, variable);
        }
        return;
      }
      default:
        reads(car(n), clock, variable);
        reads(cdr(n), clock, variable);
    }
  }
  // A clock grows at rate one: scaled by a constant it stays a clock of
  // the timed domain, a product with a variable or a division by a clock
  // does not, and the untiming would hand the engines a non-linear model
  // they cannot decide. Refused as the type checker refuses clocks where
  // they are not allowed.
  void check_clock_product(node_ptr op) {
    if (!tsc_option(env, TELD_OPT_TIMED)) return;
    bool left_clock = false, left_variable = false, right_clock = false, right_variable = false;
    reads(car(op), &left_clock, &left_variable);
    reads(cdr(op), &right_clock, &right_variable);
    const bool divide = node_get_type(op) == DIVIDE;
    if ((left_clock && right_variable) || (right_clock && (left_variable || divide))) {
      const char* given = get_input_file(OptsHandler_get_instance(env));
      tsc_error(env, "\nTYPE ERROR file %s: line %d : Clock type not allowed in '%N'\n",
                given != nullptr ? given : "stdin", node_get_lineno(op), op);
    }
  }

  // Whether an operand reads a variable of the unbounded integer type,
  // through DEFINE bodies.
  bool reads_integer(node_ptr n) {
    if (n == Nil || node_is_leaf(n)) return false;
    auto known = read_integer.find(n);
    if (known != read_integer.end()) return known->second;
    const bool found = reads_integer_once(n);
    read_integer.emplace(n, found);
    return found;
  }
  bool reads_integer_once(node_ptr n) {
    switch (node_get_type(n)) {
      case ATOM:
      case DOT:
      case ARRAY: {
        if (tsc_is_define(comp, n)) {
          node_ptr body = defines.enter(env, comp, n);
          const bool found = reads_integer(body);
          defines.leave();
          return found;
        }
        SymbTable_ptr st = TeldComponent_get_symb_table(comp);
        ResolveSymbol_ptr rs = SymbTable_resolve_symbol(st, n, Nil);
        if (ResolveSymbol_is_var(rs)) {
          SymbType_ptr type = SymbTable_get_var_type(st, ResolveSymbol_get_resolved_name(rs));
          return type != nullptr && SymbType_is_integer(type);
        }
        return node_get_type(n) == ARRAY && (reads_integer(car(n)) || reads_integer(cdr(n)));
      }
      default:
        return reads_integer(car(n)) || reads_integer(cdr(n));
    }
  }
  // An operation that may lack a value is noted with its line: a check
  // whose verdict depends on it where it has none names it.
  void note_partial_op(node_ptr op) {
    if (note_partial_ops) TeldSpec_note_partial_op(spec, TeldComponent_get_name(comp), op, root);
  }
  // Whether the divisor of op is a constant (an integer, or real literals
  // and arithmetic of them), and then refused when it is 0: a division or
  // remainder by zero has no value in any engine, so it is refused at its
  // line, as the model readers refuse it, rather than by an engine while
  // it encodes an obligation (which names the model's file, or no file).
  bool constant_divisor(node_ptr op) {
    if (WordNumber_ptr word = tsc_word_constant(env, comp, cdr(op), defines); word != nullptr) {
      if (WordNumber_is_zero(word)) tsc_error_at(env, node_get_lineno(op), "Division by zero: %N\n", op);
      return true;
    }
    TscConstant value;
    if (!tsc_constant_value(env, comp, cdr(op), defines, &value)) return false;
    if (value.num == 0) tsc_error_at(env, node_get_lineno(op), "Division by zero: %N\n", op);
    return true;
  }
  void check_division(node_ptr op) {
    if (!constant_divisor(op)) note_partial_op(op);
  }
  // The remainder of an unbounded integer is decided by the SMT engines
  // for a constant divisor only (a linear term); by a variable no engine
  // decides it.
  void check_remainder(node_ptr op) {
    if (constant_divisor(op)) return;
    note_partial_op(op);
    if (!reads_integer(car(op)) && !reads_integer(cdr(op))) return;
    const char* given = get_input_file(OptsHandler_get_instance(env));
    tsc_error(env,
              "\nfile %s: line %d: the remainder '%N' of unbounded integers has a divisor that is no constant: no "
              "engine decides it (a constant divisor is taken)\n",
              given != nullptr ? given : "stdin", node_get_lineno(op), op);
  }

  void symbol(node_ptr sym, node_ptr parent) {
    if (TeldComponent_is_symbol_declared(comp, sym) || TeldSpec_is_symbol_operation(spec, comp, sym)) {
      if (!interface_level || TeldComponent_is_interface_symbol(comp, sym)) return;
      const int line = node_get_lineno(sym);
      if (line != 0) {
        tsc_error(env, "%s: at line %d: non interface symbol \"%N\"\nis referenced in component %N\n", "Error", line,
                  sym, TeldComponent_get_name(comp));
      }
      tsc_error(env, "%s: non interface symbol \"%N\"\nis referenced in component %N\n", "Error", sym,
                TeldComponent_get_name(comp));
    }
    // A name of the specification (an enumeration value) is a constant.
    if (node_get_type(sym) == ATOM && find_assoc(TeldSpec_get_simple_symb_table(spec), tsc_normal(env, sym)) != nullptr)
      return;
    ResolveSymbol_ptr rs = SymbTable_resolve_symbol(TeldComponent_get_symb_table(comp), sym, Nil);
    if (ResolveSymbol_is_constant(rs)) return;
    if (ResolveSymbol_is_error(rs) && !ResolveSymbol_is_undefined(rs) &&
        !TeldSpec_is_symbol_operation(spec, comp, sym)) {
      tsc_error(env, "Error: %s: symbol %N resolution failed\n", "tsc_check_var_decls_rec", sym);
    }
    node_ptr resolved = ResolveSymbol_get_resolved_name(rs);
    if (resolved == Nil) resolved = sym;
    const int line = node_get_lineno(sym) != 0 ? node_get_lineno(sym) : node_get_lineno(parent);
    if (TeldSyntacticCheck_check_symbol_comp_instance(comp, resolved)) {
      node_ptr instance = tsc_first_instance(node_get_type(resolved) == DOT ? car(resolved) : Nil);
      if (line != 0) {
        tsc_error(env, "Error: at line %d: reference to non existing subcomponent %N\nin the definition of symbol %N\n",
                  line, instance, sym);
      }
      tsc_error(env, "Error: reference to non existing subcomponent %N\nin the definition of symbol %N\n", instance,
                sym);
    }
    node_ptr shown = TeldNode_remove_nil_context_from_expr(env, sym);
    if (line != 0) {
      tsc_error(env, "Error: at line %d: undefined symbol \"%N\" in component %N.\n", line, shown,
                TeldComponent_get_name(comp));
    }
    tsc_error(env, "Error: undefined symbol \"%N\" in component %N.\n", shown, TeldComponent_get_name(comp));
  }

  void walk(node_ptr n, node_ptr parent) {
    if (n == Nil) return;
    teld::stack_check();
    if (node_is_leaf(n)) return walk_node(n, parent);
    // A case is checked once, at its first branch.
    const bool first_branch = parent == Nil || node_get_type(parent) != CASE || cdr(parent) != n;
    if (node_get_type(n) == CASE && first_branch && cases_checked.insert(n).second) check_case_exhaustive(n);
    auto [seen, fresh] = walked.try_emplace(n, depth, timed_depth);
    if (!fresh) {
      if (seen->second.first >= depth && seen->second.second >= timed_depth) return;
      seen->second = {std::max(seen->second.first, depth), std::max(seen->second.second, timed_depth)};
    }
    if (++depth > ZoltEnc_kMaxExprDepth && TeldSpec_is_zoltrix_required(spec)) {
      const char* given = get_input_file(OptsHandler_get_instance(env));
      tsc_error(env, "\nfile %s: line %d: the expression is nested more than %d levels deep for the SMT engine\n",
                given != nullptr ? given : "stdin", node_get_lineno(n), ZoltEnc_kMaxExprDepth);
    }
    walk_node(n, parent);
    --depth;
  }

  // A case whose conditions leave some values of the variables they read
  // without a branch has no value there: refused at its line, where the
  // engines would stop at the first state without one. Conditions that
  // read too many values, or values of no finite domain, are left to the
  // engines.
  void check_case_exhaustive(node_ptr n) {
    if (!TeldFiniteValues_case_has_gap(comp, n)) return;
    const char* given = get_input_file(OptsHandler_get_instance(env));
    tsc_error(env, "\nfile %s: line %d: case conditions are not exhaustive\n", given != nullptr ? given : "stdin",
              node_get_lineno(n));
  }

  // A number whose exponent the SMT engine cannot expand is refused at
  // its line (a shared literal carries none: its expression's is told).
  void check_exponent(node_ptr n, node_ptr parent) {
    const char* text = UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n)));
    int exponent = 0;
    if (Utils_decimal_exponent(text, &exponent)) return;
    const char* given = get_input_file(OptsHandler_get_instance(env));
    const int line = node_get_lineno(n) != 0 || parent == Nil ? node_get_lineno(n) : node_get_lineno(parent);
    tsc_error(env, "\nfile %s: line %d: The exponent of the number %s is out of the range the SMT engine supports\n",
              given != nullptr ? given : "stdin", line, text);
  }

  void walk_node(node_ptr n, node_ptr parent) {
    switch (node_get_type(n)) {
      case CASE:
        walk(car(n), n);
        walk(cdr(n), n);
        return;
      case ATOM:
      case DOT:
        symbol(n, parent);
        return;
      case ARRAY:
        // An element of a declared array, or an array declared as a whole.
        if (TeldComponent_is_symbol_declared(comp, n)) {
          symbol(n, parent);
          return;
        }
        walk(car(n), n);
        walk(cdr(n), n);
        note_partial_op(n);
        return;
      case BOUNDED_S:
      case BOUNDED_U:
        mark_within();
        if (!interval_is_constant(cdr(n))) mark_timed_bound(n);
        if (cdr(n) != Nil) check_interval(n);
        enter_timed(n, kBoundedWeight, node_get_type(n) == BOUNDED_U ? "bounded U" : "bounded S");
        walk(car(n), n);
        walk(cdr(n), n);
        timed_depth -= kBoundedWeight;
        return;
      case OP_GLOBAL:
      case OP_FUTURE:
      case OP_HISTORICAL:
      case OP_ONCE:
        if (cdr(n) == Nil) {
          walk(car(n), n);
          return;
        }
        mark_within();
        if (!interval_is_constant(cdr(n))) mark_timed_bound(n);
        check_interval(n);
        enter_timed(n, kBoundedWeight, bounded_name(node_get_type(n)));
        walk(car(n), n);
        timed_depth -= kBoundedWeight;
        walk(cdr(n), n);
        return;
      case X_TILDE:
      case Y_TILDE:
        mark_timed();
        TeldSpec_note_discrete_obstacle(spec, node_get_lineno(n),
                                        std::string("'")
                                            .append(TeldNode_sprint(env, n))
                                            .append("' is an operator of the timed domain (-teld-timed)"));
        enter_timed(n, 1, node_get_type(n) == X_TILDE ? "X~" : "Y~");
        walk(car(n), n);
        --timed_depth;
        return;
      case TIMES:
      case DIVIDE:
        walk(car(n), n);
        walk(cdr(n), n);
        check_clock_product(n);
        if (node_get_type(n) == DIVIDE) check_division(n);
        return;
      case MOD:
        walk(car(n), n);
        walk(cdr(n), n);
        check_remainder(n);
        return;
      case NUMBER_REAL:
      case NUMBER_EXP:
        check_exponent(n, parent);
        return;
      case LSHIFT:
      case RSHIFT:
      case LROTATE:
      case RROTATE:
        walk(car(n), n);
        walk(cdr(n), n);
        note_partial_op(n);
        return;
      case PLUS_INFINITY:
      case TELD_BIG_OR:
      case TELD_BIG_AND:
        return;
      case HRELTL_DER:
      case HRELTL_TIME_UNTIL:
      case HRELTL_TIME_SINCE:
        walk(car(n), n);
        return;
      default:
        if (node_is_leaf(n)) return;
        walk(car(n), n);
        walk(cdr(n), n);
    }
  }
};

// The symbols of expr, and its steps unless it is a DEFINE's body, whose
// steps are counted where it is read (a chain of DEFINEs, each reading the
// one before, would be walked once per link).
void tsc_check_var_decls(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr, bool interface_level,
                         bool note_partial_ops = false, bool define_body = false) {
  TscVarDecls check{spec, comp, TeldSpec_get_environment(spec), interface_level, {}};
  check.note_partial_ops = note_partial_ops;
  check.root = expr;
  check.walk(expr, expr);
  if (!define_body) tsc_check_formula_steps(comp, expr);
}

}  // namespace

// ---- Discrete steps ------------------------------------------------------------------------

Compile_StepsReader tsc_steps_reader(TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  Compile_StepsReader reader;
  // Each bound is expanded into one tableau step per unit of its upper end
  // (of its lower one when the upper is not a number), and into a copy of
  // its operand per step of its window.
  reader.bound = [env, comp](node_ptr op) -> Compile_BoundedSteps {
    node_ptr interval = cdr(op);
    if (interval == Nil) return {0, 1};
    TscDefinePath defines;
    long low = 0;
    long high = 0;
    const bool low_known = tsc_int_value(env, comp, car(interval), defines, &low);
    const bool high_known =
        node_get_type(cdr(interval)) != PLUS_INFINITY && tsc_int_value(env, comp, cdr(interval), defines, &high);
    const long long lo = low_known ? std::max(0L, low) : 0;
    if (!high_known) return {lo, 1};
    return {std::max<long long>(high, lo), std::max<long long>(1, high - lo + 1)};
  };
  // The engines read a DEFINE where it is used.
  reader.body = [comp](node_ptr name) -> node_ptr {
    return tsc_is_define(comp, name) ? TeldComponent_get_define_body(comp, name) : Nil;
  };
  return reader;
}

int tsc_steps_line(TeldComponent_ptr comp, node_ptr expr) {
  int line = node_get_lineno(expr);
  if (line > 0) return line;
  // A formula built anew carries no line: its first bounded operator does.
  Compile_StepsReader reader = tsc_steps_reader(comp);
  const auto bound = reader.bound;
  reader.bound = [&](node_ptr op) {
    if (line <= 0) line = node_get_lineno(op);
    return bound(op);
  };
  Compile_discrete_steps(expr, reader);
  return line;
}

void tsc_check_formula_steps(TeldComponent_ptr comp, node_ptr expr) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  if (expr == Nil) return;
  const Compile_StepsReader reader = tsc_steps_reader(comp);
  const char* given = get_input_file(OptsHandler_get_instance(env));
  const char* file = given != nullptr ? given : "stdin";
  // Every engine reads the formula written out, in every time model (the
  // copies a bounded operator makes in discrete time are its steps').
  const bool discrete = tsc_option(env, TELD_OPT_DISCRETE_TIME);
  Compile_StepsReader written = reader;
  written.bound = [](node_ptr) { return Compile_BoundedSteps{0, 1}; };
  const long long nodes = Compile_written_nodes(expr, written);
  if (nodes > Compile_kMaxWrittenNodes) {
    tsc_error(env,
              "\nfile %s: line %d: the formula is %s nodes written out (each DEFINE where it is read, each operand "
              "of abs, min and max where they read it), more than the %lld allowed\n",
              file, tsc_report_line(env, tsc_steps_line(comp, expr)), Compile_steps_text(nodes).c_str(),
              Compile_kMaxWrittenNodes);
  }
  if (!discrete) return;
  const long long steps = Compile_discrete_steps(expr, reader);
  if (steps <= Compile_kMaxDiscreteSteps) return;
  tsc_error(env, "\nfile %s: line %d: the formula takes %s steps in discrete time, more than the %lld allowed\n", file,
            tsc_report_line(env, tsc_steps_line(comp, expr)), Compile_steps_text(steps).c_str(),
            Compile_kMaxDiscreteSteps);
}

void tsc_check_parameter_assumptions(TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  for (node_ptr assumption : tsc_olist<node_ptr>(TeldComponent_get_parameter_assumptions(comp))) {
    Set_t found = TeldNode_get_nodes_by_types(assumption, 2, ATOM, DOT);
    TscSet held;
    held.set = found;
    for (Set_Iterator_t it = Set_GetFirstIter(found); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto* sym = static_cast<node_ptr>(Set_GetMember(found, it));
      // The name under a DOT is part of that symbol.
      if (node_get_type(sym) == ATOM && !TeldComponent_is_symbol_declared(comp, sym) &&
          TeldNode_contains_node_type(assumption, DOT)) {
        bool inside = false;
        for (Set_Iterator_t j = Set_GetFirstIter(found); !Set_IsEndIter(j); j = Set_GetNextIter(j)) {
          auto* other = static_cast<node_ptr>(Set_GetMember(found, j));
          if (node_get_type(other) == DOT && (cdr(other) == sym || car(other) == sym)) inside = true;
        }
        if (inside) continue;
      }
      if (TeldComponent_is_symbol_declared(comp, sym) && TeldComponent_is_symbol_parameter(comp, sym)) continue;
      // A value of an enumeration parameter's type (mode != slow).
      if (node_get_type(sym) == ATOM && TeldComponent_is_symbol_constant(comp, sym)) continue;
      tsc_error_at(env, node_get_lineno(assumption),
                   "Error: '%N' used in the parameter assumption '%N' is not\n\tdefined as a parameter on component "
                   "'%N' \n",
                   sym, assumption, TeldComponent_get_name(comp));
    }
  }
}

// ==== Declarations and the component tree ==========================================================

void TeldSyntacticCheck_check_tree_of_components(TeldSpec_ptr spec) { tsc_check_tree(spec, true); }

void TeldSyntacticCheck_check_tree_of_param_components(TeldSpec_ptr spec) { tsc_check_tree(spec, false); }

void TeldSyntacticCheck_check_sync_async_refinement(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  if (system == nullptr || Olist_get_size(TeldComponent_get_sub_list(system)) == 0) return;
  TscTable kinds(new_assoc());
  bool conflict = false;
  auto tag = [](TeldComponent_ptr c) { return TeldComponent_is_async(c) ? 1 : 2; };
  auto walk = [&](auto&& self, TeldComponent_ptr parent) -> void {
    const int parent_tag = tag(parent);
    for (const auto& [instance, type] : tsc_entries(TeldComponent_get_sub_type(parent))) {
      TeldComponent_ptr t = TeldSpec_get_component(spec, type);
      if (t == nullptr) continue;
      const int recorded = NODE_TO_INT(static_cast<node_ptr>(find_assoc(kinds.table, t)));
      if (recorded == 0) {
        insert_assoc(kinds.table, t, NODE_FROM_INT(parent_tag));
        if (!conflict) self(self, t);
      } else if (recorded == 3) {
        conflict = true;
      } else if (recorded != parent_tag) {
        tsc_warning(env, "Error: component type '%N' is part of both sync and async refinements.\n", type);
        insert_assoc(kinds.table, t, NODE_FROM_INT(3));
        conflict = true;
      }
    }
  };
  walk(walk, system);
  if (conflict) tsc_error(env, "");
}

void TeldSyntacticCheck_check_local_var_decls(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr) {
  tsc_check_var_decls(spec, comp, expr, true);
}

void TeldSyntacticCheck_check_refinement_var_decls(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr) {
  tsc_check_var_decls(spec, comp, expr, false);
}

bool TeldSyntacticCheck_check_symbol_comp_instance(TeldComponent_ptr comp, node_ptr symbol) {
  node_ptr base = symbol;
  while (base != Nil && node_get_type(base) == ARRAY) base = car(base);
  if (base == Nil || node_get_type(base) != DOT || car(base) == Nil) return false;
  node_ptr instance = tsc_first_instance(car(base));
  if (instance == Nil) return false;
  if (TeldComponent_get_sub_type_name(comp, instance) != Nil) return false;
  node_ptr array_base = instance;
  while (array_base != Nil && node_get_type(array_base) == ARRAY) array_base = car(array_base);
  return !TeldComponent_is_param_subcomponent(comp, array_base);
}

bool TeldSyntacticCheck_is_contract_defined(TeldComponent_ptr comp, node_ptr reference) {
  if (TeldComponent_get_contract(comp, reference) != nullptr) return true;
  if (reference == Nil || tsc_is_symbol(reference)) return false;
  node_ptr name = car(reference);
  if (name != Nil && node_get_type(name) == CONS) name = car(name);
  return TeldComponent_get_param_contract(comp, name) != nullptr;
}

bool TeldSyntacticCheck_check_refinedby_symbol(TeldComponent_ptr comp, node_ptr reference) {
  if (TeldSyntacticCheck_is_contract_defined(comp, reference)) return true;
  tsc_error(TeldComponent_get_environment(comp), "Error: refined contract %N has not been defined in component %N\n",
            reference, TeldComponent_get_name(comp));
}

void TeldSyntacticCheck_check_refinedby_array_indexes(TeldSpec_ptr spec, node_ptr tree) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const char* given = get_input_file(OptsHandler_get_instance(env));
  const char* file = given != nullptr ? given : "stdin";
  for (node_ptr l = tree != Nil ? cdr(tree) : Nil; l != Nil; l = cdr(l)) {
    node_ptr decl = car(l);
    if (decl == Nil || node_get_type(decl) != TELD_COMPONENT) continue;
    node_ptr name = car(decl);
    TeldComponent_ptr comp =
        node_get_type(name) == TELD_SYSTEM && car(name) == Nil
            ? TeldSpec_get_system(spec)
            : TeldSpec_get_component(spec, tsc_normal(env, node_get_type(name) == TELD_SYSTEM ? car(name) : name));
    node_ptr refinement = cdr(cdr(decl));
    if (comp == nullptr || refinement == Nil) continue;
    for (node_ptr items = car(refinement); items != Nil; items = cdr(items)) {
      node_ptr item = car(items);
      if (item == Nil || node_get_type(item) != TELD_REFINE) continue;
      for (node_ptr m = cdr(item); m != Nil; m = cdr(m)) {
        node_ptr reference = car(m);
        if (reference != Nil && node_get_type(reference) == TELD_REFINEDBY_BODY) reference = car(reference);
        if (reference != Nil && node_get_type(reference) == CONS) reference = car(reference);
        if (reference == Nil || node_get_type(reference) != DOT) continue;
        node_ptr context = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, car(reference)));
        if (context == Nil || node_get_type(context) == ARRAY || !TeldComponent_is_subcomponent_array(comp, context)) {
          continue;
        }
        tsc_error(env,
                  "\nfile %s: line %d: the refining contract \"%N\" names the SUB array %N without an index: a "
                  "contract belongs to one element, as in %N[0].%N or %N[i].%N for 0 <= i < n\n",
                  file, node_get_lineno(item), reference, context, context, cdr(reference), context, cdr(reference));
      }
    }
  }
}

// The three steps of a refining reference; the parametric variant accepts
// parametric contracts wherever a contract is accepted, and a one-level
// context naming a parametric sub-component whatever its index (which the
// values decide), whose type must have the contract.
void tsc_check_refinedby_reference(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr reference, bool parametric) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  auto has_contract = [&](TeldComponent_ptr c, node_ptr name) {
    return TeldComponent_get_contract(c, name) != nullptr ||
           (parametric && TeldComponent_get_param_contract(c, tsc_normal(env, name)) != nullptr);
  };
  node_ptr context = Nil;
  node_ptr name = reference;
  if (reference != Nil && node_get_type(reference) == DOT) {
    context = car(reference);
    name = cdr(reference);
  }
  if (context == Nil) {
    if (!has_contract(comp, name)) {
      tsc_error(env, "Error: reference to non existing contract \"%N\" in component %N.\n", reference,
                TeldComponent_get_name(comp));
    }
    return;
  }
  node_ptr plain = TeldNode_remove_nil_context_from_expr(env, context);
  const bool two_levels = plain != Nil && node_get_type(plain) == DOT && car(plain) != Nil;
  TeldComponent_ptr target = nullptr;
  if (parametric && !two_levels) {
    node_ptr base = plain;
    while (base != Nil && node_get_type(base) == ARRAY) base = car(base);
    if (TeldComponent_is_param_subcomponent(comp, base)) target = TeldSpec_get_param_subcomponent(spec, comp, base);
  }
  if (target == nullptr) {
    target = two_levels ? TeldSpec_get_subsubcomponent_by_symbol(spec, comp, plain)
                        : TeldSpec_get_subcomponent(spec, comp, plain);
  }
  if (target == nullptr) {
    tsc_error_at(env, node_get_lineno(reference),
                 two_levels ? "Error: sub-subcomponent \"%N\" has not been defined in component %N.\n"
                            : "Error: subcomponent \"%N\" has not been defined in component %N.\n",
                 plain, TeldComponent_get_name(comp));
  }
  if (!has_contract(target, name)) {
    tsc_error_at(env, node_get_lineno(reference), "Error: reference to non existing contract \"%N\" in component %N.\n",
                 name, TeldComponent_get_name(target));
  }
}

void TeldSyntacticCheck_check_refinedby_decl(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr reference) {
  tsc_check_refinedby_reference(spec, comp, reference, false);
}

void TeldSyntacticCheck_check_noncontinuous_annotation(TeldSpec_ptr spec, node_ptr decl) {
  node_ptr type = cdr(decl);
  if (type == Nil || !TeldNode_is_noncontinuous_type(type)) return;
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  bool event = false;
  node_ptr t = TeldEvent_convert_event_to_boolean(env, MarvoEnv_get_node_mgr(env), type, &event);
  while (t != Nil && (node_get_type(t) == NONCONTINUOUS || node_get_type(t) == ARRAY_TYPE)) {
    t = node_get_type(t) == NONCONTINUOUS ? car(t) : cdr(t);
  }
  const bool bad = event || (t != Nil && (node_get_type(t) == CLOCK || node_get_type(t) == CONTINUOUS));
  if (!bad) return;
  tsc_error(
      env,
      "Error at line %d, variable %N has type noncompatible with `noncontinuous` annotation\n\tCurrently the type "
      "non supported with `noncontinuous`are: `clock`, `continuous`, `event`\n",
      node_get_lineno(decl), car(decl));
}

void TeldSyntacticCheck_check_for_stutter_var(TeldComponent_ptr comp) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  node_ptr stutter = tsc_normal(env, Teld_get_atom_from_symbol(TeldComponent_get_stutter_var(comp)));
  for (TeldContract_ptr c : tsc_olist<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
    for (node_ptr part : {TeldContract_get_assumption(c), TeldContract_get_guarantee(c)}) {
      Set_t symbols = TeldNode_get_symbols_in_expr(part, Set_MakeEmpty());
      TscSet held;
      held.set = symbols;
      for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        if (tsc_normal(env, Teld_get_atom_from_symbol(static_cast<node_ptr>(Set_GetMember(symbols, it)))) == stutter) {
          tsc_error(env,
                    "Error: it is not allowed to refer to variable \"stutter\" in a contract of a component "
                    "involved in an asynchronous refinement");
        }
      }
    }
  }
}

bool TeldSyntacticCheck_contains_subcomponent_symbols(TeldComponent_ptr comp, node_ptr expr) {
  if (expr == Nil || node_is_leaf(expr) || node_get_type(expr) == ATOM) return false;
  if (node_get_type(expr) == DOT) return TeldComponent_is_subcomponent_symbol(comp, expr);
  return TeldSyntacticCheck_contains_subcomponent_symbols(comp, car(expr)) ||
         TeldSyntacticCheck_contains_subcomponent_symbols(comp, cdr(expr));
}

bool TeldSyntacticCheck_contains_subsubcomponent_symbols(TeldComponent_ptr comp, node_ptr expr) {
  if (expr == Nil || node_is_leaf(expr) || node_get_type(expr) == ATOM) return false;
  if (node_get_type(expr) == DOT) return TeldComponent_is_sub_subcomponent_symbol(comp, expr);
  return TeldSyntacticCheck_contains_subsubcomponent_symbols(comp, car(expr)) ||
         TeldSyntacticCheck_contains_subsubcomponent_symbols(comp, cdr(expr));
}

namespace {

// A division of two integer constants is their integer quotient, also beside
// a real value, where a fraction was likely meant: told at its line, or at
// line when it is given.
void tsc_warn_integer_fractions(TeldComponent_ptr comp, node_ptr expr, int line = 0) {
  MarvoEnv_ptr env = TeldComponent_get_environment(comp);
  const char* given = get_input_file(OptsHandler_get_instance(env));
  Compile_find_integer_fractions(
      TeldComponent_get_symb_table(comp), expr, Nil, [&](node_ptr division, long long dividend, long long divisor) {
        tsc_warning(env, "\nfile %s: line %d: %s", given != nullptr ? given : "stdin",
                    line != 0 ? line : node_get_lineno(division),
                    Compile_integer_fraction_warning(env, division, dividend, divisor).c_str());
      });
}

}  // namespace

void TeldSyntacticCheck_check_declarations(TeldSpec_ptr spec) {
  for (TeldComponent_ptr comp : tsc_table_components(spec)) {
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      tsc_check_var_decls(spec, comp, conn, false, true);
      // A connection sets its port to the source, an equality; its source
      // is built anew, without the lines of its parts.
      tsc_warn_integer_fractions(
          comp, NodeMgr_find_node(MarvoEnv_get_node_mgr(TeldSpec_get_environment(spec)), EQUAL, car(conn), cdr(conn)),
          node_get_lineno(conn));
    }
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    for (const auto& [layer_name, interface] :
         {std::pair<const char*, bool>{TELD_INTERFACE_LAYER, true}, {TELD_REFINEMENT_LAYER, false}}) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
      if (layer == nullptr) continue;
      std::vector<node_ptr> defines;
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, STT_DEFINE); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        defines.push_back(SymbLayer_iter_get_symbol(layer, &iter));
      }
      for (node_ptr d : defines) {
        tsc_check_var_decls(spec, comp, SymbTable_get_define_body(st, d), interface, true, true);
      }
    }
    for (const auto& [refined, refining] : tsc_entries(TeldComponent_get_refine_assoc(comp))) {
      TeldSyntacticCheck_check_refinedby_symbol(comp, refined);
      auto* set = reinterpret_cast<Set_t>(refining);
      std::vector<node_ptr> refs;
      for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        refs.push_back(static_cast<node_ptr>(Set_GetMember(set, it)));
      }
      for (node_ptr r : refs) TeldSyntacticCheck_check_refinedby_decl(spec, comp, r);
    }
    for (TeldContract_ptr c : tsc_olist<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
      tsc_check_var_decls(spec, comp, TeldContract_get_assumption(c), true, true);
      tsc_check_var_decls(spec, comp, TeldContract_get_guarantee(c), true, true);
      tsc_warn_integer_fractions(comp, TeldContract_get_assumption(c));
      tsc_warn_integer_fractions(comp, TeldContract_get_guarantee(c));
    }
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_list(comp))) {
      tsc_check_var_decls(spec, comp, cdr(car(a)), true, true);
    }
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_ref_list(comp))) {
      tsc_check_var_decls(spec, comp, cdr(car(a)), false, true);
    }
    tsc_check_var_decls(spec, comp, TeldComponent_get_constraint(comp), false, true);
    tsc_warn_integer_fractions(comp, TeldComponent_get_constraint(comp));
    tsc_check_parameter_assumptions(comp);
    for (const auto& [name, value] : tsc_entries(TeldComponent_get_validation_props_assoc(comp))) {
      auto* prop = reinterpret_cast<TeldValidationProp_ptr>(value);
      node_ptr id = TeldValidationProp_get_prop_id(prop);
      for (node_ptr f : tsc_olist<node_ptr>(TeldValidationProp_get_props(prop))) {
        TeldSyntacticCheck_check_property(spec, comp, f, id, false);
      }
      if (TeldValidationProp_get_validation_type(prop) != VALIDATION_CONSISTENCY) {
        TeldSyntacticCheck_check_property(spec, comp, TeldValidationProp_get_assertion(prop), id, true);
      }
    }
    if (TeldComponent_has_behaviour(comp)) {
      HrcNode_ptr b = TeldComponent_get_behaviour(comp);
      std::vector<node_ptr> exprs;
      for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_trans_exprs_iter(b))) {
        exprs.push_back(e);
      }
      for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_init_exprs_iter(b))) {
        exprs.push_back(e);
      }
      for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_invar_exprs_iter(b))) {
        exprs.push_back(e);
      }
      for (node_ptr e : Olist_range<node_ptr>(HrcNode_get_justice_exprs_iter(b))) {
        exprs.push_back(e);
      }
      for (node_ptr e : exprs) TeldSyntacticCheck_check_refinement_var_decls(spec, comp, e);
    }
  }
}
