// Static checks of compiled contract specifications: declarations, the
// component tree, connections, events, the time interpretation, property
// references and parametric declarations.
#include "tool/core/compile/TeldSyntacticCheck.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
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

namespace {

// ---- Reports ------------------------------------------------------------------------------

node_ptr tsc_normal(MarvoEnv_ptr env, node_ptr n) {
  return MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), n);
}

// A note: printed on the error stream whatever the options say.
void tsc_note(MarvoEnv_ptr env, const char* fmt, ...) {
  auto* streams = MarvoEnv_get_stream_mgr(env);
  OStream_ptr err = StreamMgr_get_error_ostream(streams);
  OStream_reset_indent_size(err);
  va_list args;
  va_start(args, fmt);
  OStream_nvprintf(err, MarvoEnv_get_wff_printer(env), fmt, args);
  va_end(args);
  OStream_flush(err);
}

// An error: printed, with the file being read, then the running operation
// ends.
template <typename... Args>
[[noreturn]] void tsc_error(MarvoEnv_ptr env, const char* fmt, Args... args) {
  Teld_warning_or_error_message(env, false, Teld_located_format(env, fmt, 0).c_str(), args...);
  // Teld_warning_or_error_message ends the operation for an error; the
  // exit here only tells the compiler so.
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

// The same for a message that names no line, at the given one.
template <typename... Args>
[[noreturn]] void tsc_error_at(MarvoEnv_ptr env, int line, const char* fmt, Args... args) {
  Teld_warning_or_error_message(env, false, Teld_located_format(env, fmt, line).c_str(), args...);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

template <typename... Args>
void tsc_warning(MarvoEnv_ptr env, const char* fmt, Args... args) {
  Teld_warning_or_error_message(env, true, fmt, args...);
}

bool tsc_option(MarvoEnv_ptr env, const char* name) {
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  return OptsHandler_is_option_registered(opts, name) && OptsHandler_get_bool_option_value(opts, name);
}

// ---- Tables -----------------------------------------------------------------------------------

// A working table freed on every path out of a check.
struct TscTable {
  hash_ptr table;
  explicit TscTable(hash_ptr t) : table(t) {}
  ~TscTable() { free_assoc(table); }
  TscTable(const TscTable&) = delete;
  TscTable& operator=(const TscTable&) = delete;
};

struct TscSet {
  Set_t set = Set_MakeEmpty();
  ~TscSet() { Set_ReleaseSet(set); }
};

// The entries of a table in its own order, so that a report thrown from
// a check never crosses the table's walk.
std::vector<std::pair<node_ptr, node_ptr>> tsc_entries(hash_ptr table) {
  return assoc_entries<node_ptr, node_ptr>(table);
}

// The component types in the order of the specification's table.
std::vector<TeldComponent_ptr> tsc_table_components(TeldSpec_ptr spec) {
  std::vector<TeldComponent_ptr> out;
  for (const auto& [name, value] : tsc_entries(TeldSpec_get_component_assoc(spec))) {
    out.push_back(reinterpret_cast<TeldComponent_ptr>(value));
  }
  return out;
}

// The components in file order.
std::vector<TeldComponent_ptr> tsc_list_components(TeldSpec_ptr spec) {
  std::vector<TeldComponent_ptr> out;
  TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
  for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) out.push_back(TeldSpecIter_get_element(it));
  TeldSpecIter_destroy(it);
  return out;
}

template <typename T>
std::vector<T> tsc_olist(Olist_ptr list) {
  std::vector<T> out;
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
    out.push_back(reinterpret_cast<T>(Oiter_element(it)));
  }
  return out;
}

// ---- Symbols ------------------------------------------------------------------------------------

bool tsc_is_symbol(node_ptr n) {
  return n != Nil && (node_get_type(n) == ATOM || node_get_type(n) == DOT || node_get_type(n) == ARRAY);
}

// The first instance level of a context: a in a.b.p.
node_ptr tsc_first_instance(node_ptr context) {
  while (context != Nil && node_get_type(context) == DOT && car(context) != Nil) context = car(context);
  if (context != Nil && node_get_type(context) == DOT) return cdr(context);
  return context;
}

node_ptr tsc_resolve(TeldComponent_ptr comp, node_ptr sym) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(TeldComponent_get_symb_table(comp), sym, Nil);
  return ResolveSymbol_get_resolved_name(rs);
}

// The atom text of the last name of a symbol.
const char* tsc_last_name(node_ptr sym) {
  node_ptr atom = Teld_get_atom_from_symbol(sym);
  if (atom == Nil || node_get_type(atom) != ATOM) return "";
  return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(atom)));
}

// DEFINE bodies met on the current path of a walk that follows them: one
// met again is a definition through itself, which would make the walk go
// on for ever.
struct TscDefinePath {
  std::vector<node_ptr> open;
  node_ptr enter(MarvoEnv_ptr env, TeldComponent_ptr comp, node_ptr sym) {
    node_ptr resolved = tsc_resolve(comp, sym);
    for (node_ptr d : open) {
      if (d == resolved) tsc_error(env, "Error: DEFINE %N is recursively defined\n", resolved);
    }
    open.push_back(resolved);
    return TeldComponent_get_define_body(comp, sym);
  }
  void leave() { open.pop_back(); }
};

bool tsc_is_define(TeldComponent_ptr comp, node_ptr n) {
  return tsc_is_symbol(n) && TeldComponent_is_symbol_declared(comp, n) && TeldComponent_is_symbol_define(comp, n);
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

// Whether a bounded operator's upper bound is "inf".
bool tsc_has_unbounded_end(node_ptr op) {
  switch (node_get_type(op)) {
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
    case BOUNDED_U:
    case BOUNDED_S: {
      node_ptr interval = cdr(op);
      return interval != Nil && node_get_type(interval) == TWODOTS && cdr(interval) != Nil &&
             node_get_type(cdr(interval)) == PLUS_INFINITY;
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

// What discrete time takes instead of a bound that is not two integer
// constants.
std::string tsc_unbounded_in_discrete_time(MarvoEnv_ptr env, node_ptr op) {
  std::string text = "the bound of '";
  text += TeldNode_sprint(env, op);
  text +=
      "' is not two integer constants: discrete time takes bounds [a, b] of steps (for F [a, inf] f, write a X "
      "before F f: X X F f for a = 2); the timed domain (-teld-timed) takes lengths of time";
  return text;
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
    if (tsc_option(env, TELD_OPT_DISCRETE_TIME)) {
      check_discrete_steps(op);
      return;
    }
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

  // In discrete time a bounded operator is expanded into one step per
  // unit of its upper bound (of its lower one when the upper is not a
  // number): refused here, at its line, beyond what the expansion takes.
  void check_discrete_steps(node_ptr op) {
    node_ptr interval = cdr(op);
    long low = 0;
    long high = 0;
    const bool low_known = tsc_int_value(env, comp, car(interval), defines, &low);
    const bool high_known =
        node_get_type(cdr(interval)) != PLUS_INFINITY && tsc_int_value(env, comp, cdr(interval), defines, &high);
    const long steps = high_known ? std::max(high, low_known ? low : 0L) : low_known ? low : 0L;
    if (steps <= Compile_kMaxBoundedSteps) return;
    const char* given = get_input_file(OptsHandler_get_instance(env));
    tsc_error(env,
              "\nfile %s: line %d: the bounded operator '%N' takes %ld steps in discrete time, more than the %lld "
              "allowed\n",
              given != nullptr ? given : "stdin", node_get_lineno(op), op, steps, Compile_kMaxBoundedSteps);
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
  // A division or remainder by a constant zero has no value in any
  // engine: refused at its line, as the model readers refuse it, rather
  // than by an engine while it encodes an obligation (which names the
  // model's file, or no file).
  void check_divisor(node_ptr op, long divisor) {
    if (divisor == 0) tsc_error_at(env, node_get_lineno(op), "Division by zero: %N\n", op);
  }
  void check_division(node_ptr op) {
    long divisor = 0;
    if (tsc_int_value(env, comp, cdr(op), defines, &divisor)) check_divisor(op, divisor);
  }
  // The remainder of an unbounded integer is decided by the SMT engines
  // for a constant divisor only (a linear term); by a variable no engine
  // decides it.
  void check_remainder(node_ptr op) {
    long divisor = 0;
    if (tsc_int_value(env, comp, cdr(op), defines, &divisor)) {
      check_divisor(op, divisor);
      return;
    }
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
    if (node_is_leaf(n)) return walk_node(n, parent);
    if (++depth > ZoltEnc_kMaxExprDepth && TeldSpec_is_zoltrix_required(spec)) {
      const char* given = get_input_file(OptsHandler_get_instance(env));
      tsc_error(env, "\nfile %s: line %d: the expression is nested more than %d levels deep for the SMT engine\n",
                given != nullptr ? given : "stdin", node_get_lineno(n), ZoltEnc_kMaxExprDepth);
    }
    walk_node(n, parent);
    --depth;
  }

  void walk_node(node_ptr n, node_ptr parent) {
    switch (node_get_type(n)) {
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

void tsc_check_var_decls(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr, bool interface_level) {
  TscVarDecls check{spec, comp, TeldSpec_get_environment(spec), interface_level, {}};
  check.walk(expr, expr);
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
      tsc_error(env,
                "Error: '%N' used in the parameter assumption '%N' is not\n\tdefined as a parameter on component "
                "'%N' \n",
                sym, assumption, TeldComponent_get_name(comp));
    }
  }
}

// ---- Connections ---------------------------------------------------------------------------------

struct TscDirection {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  int line;
  TscDefinePath defines;
  // Before instantiation the sub-components' ports are not in the
  // component's table: symbols are classified by their names and the types
  // of the sub-components instead.
  bool no_st = false;

  bool is_param_sub(node_ptr sym) {
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, sym);
    while (plain != Nil && node_get_type(plain) == ARRAY) plain = car(plain);
    if (plain == Nil || node_get_type(plain) != DOT || car(plain) == Nil) return false;
    node_ptr context = car(plain);
    if (node_get_type(context) == DOT && car(context) != Nil) return false;
    node_ptr instance = tsc_first_instance(context);
    while (instance != Nil && node_get_type(instance) == ARRAY) instance = car(instance);
    return TeldComponent_is_param_subcomponent(comp, instance);
  }
  bool is_sub(node_ptr sym) {
    if (!no_st) return TeldSpec_is_subcomponent_symbol(spec, comp, sym);
    return TeldSpec_is_subcomponent_symbol_no_st(spec, comp, sym) || is_param_sub(sym);
  }
  bool is_subsub(node_ptr sym) {
    if (!no_st) return TeldSpec_is_sub_subcomponent_symbol(spec, comp, sym);
    return TeldSpec_is_sub_subcomponent_symbol_no_st(spec, comp, sym);
  }
  bool is_refinement(node_ptr sym) {
    if (!no_st) return TeldSpec_is_refinement_symbol(spec, comp, sym);
    return !is_sub(sym) && !is_subsub(sym) && TeldComponent_is_symbol_declared(comp, sym) &&
           TeldSpec_is_refinement_symbol(spec, comp, sym);
  }

  int direction_of(node_ptr sym) {
    if (!no_st) return TeldSpec_get_var_direction(spec, comp, sym);
    // An element of an array port has the direction of the array; a port
    // of a parametric sub-component that of its type's port.
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, sym);
    while (plain != Nil && node_get_type(plain) == ARRAY) plain = car(plain);
    if (is_param_sub(plain)) {
      node_ptr instance = tsc_first_instance(car(plain));
      while (instance != Nil && node_get_type(instance) == ARRAY) instance = car(instance);
      TeldComponent_ptr type = TeldSpec_get_param_subcomponent(spec, comp, instance);
      return type == nullptr ? 0 : TeldComponent_get_var_direction(type, cdr(plain));
    }
    return TeldSpec_get_var_direction(spec, comp, plain);
  }

  void by_direction(node_ptr sym, bool left) {
    const int direction = direction_of(sym);
    const bool sub = is_sub(sym);
    if (left) {
      if (direction == TELD_DIRECTION_INPUT && !sub) {
        tsc_warning(env,
                    "Warning at line %d:\nINPUT port %N belonging to the refined component should not be the "
                    "left side of a CONNECTION\n",
                    line, sym);
      } else if (direction == TELD_DIRECTION_OUTPUT && sub) {
        tsc_warning(env,
                    "Warning at line %d:\nOUTPUT port %N belonging to a sub-component should not be the left "
                    "side of a CONNECTION\n",
                    line, sym);
      } else if (direction == TELD_DIRECTION_INTERNAL) {
        tsc_warning(env, "Warning at line %d:\nport %N should have a direction\n", line, sym);
      }
      return;
    }
    if (direction == TELD_DIRECTION_INPUT && sub) {
      tsc_warning(env,
                  "Warning at line %d:\nINPUT port %N belonging to a sub-component should not be the right side "
                  "of a CONNECTION\n",
                  line, sym);
    } else if (direction == TELD_DIRECTION_OUTPUT && !sub) {
      tsc_warning(env,
                  "Warning at line %d:\nOUTPUT port %N belonging to the refined component should not be the "
                  "right side of a CONNECTION\n",
                  line, sym);
    } else if (direction == TELD_DIRECTION_INTERNAL) {
      tsc_warning(env, "Warning at line %d:\nport %N should have a direction\n", line, sym);
    }
  }

  void left_side(node_ptr l) {
    if (is_subsub(l)) {
      tsc_error(env, "Error at line %d:\nsubsubcomponent symbol %N cannot be the left side of a CONNECTION\n", line, l);
    }
    if (TeldOperation_ptr op = TeldSpec_get_component_operation(spec, comp, l); op != nullptr) {
      const bool sub = is_sub(l);
      if (TeldOperation_type_is(op, TELD_REQUIRED) && !sub) {
        tsc_warning(env,
                    "Warning at line %d:\nREQUIRED operation %N belonging to the refined component should not "
                    "be the left side of a CONNECTION\n",
                    line, l);
      } else if (TeldOperation_type_is(op, TELD_PROVIDED) && sub) {
        tsc_warning(env,
                    "Warning at line %d:\nPROVIDED operation %N belonging to a sub-component should not be the "
                    "left side of a CONNECTION\n",
                    line, l);
      }
      return;
    }
    if (is_refinement(l)) {
      tsc_error(env, "Error at line %d:\nRefinement symbol %N cannot be the left side of a CONNECTION\n", line, l);
    }
    by_direction(l, true);
  }

  bool is_constant(node_ptr n) {
    if (!tsc_is_symbol(n)) return node_is_leaf(n);
    if (node_get_type(n) == ATOM && find_assoc(TeldSpec_get_simple_symb_table(spec), tsc_normal(env, n)) != nullptr)
      return true;
    return TeldComponent_is_symbol_declared(comp, n) && TeldComponent_is_symbol_constant(comp, n);
  }

  void walk_right(node_ptr n) {
    if (n == Nil || is_constant(n)) return;
    // The iteration bound of an iterative formula binds, it does not read.
    if (TeldNode_is_iterative_formula(n)) {
      walk_right(car(n));
      return;
    }
    if (tsc_is_symbol(n) && (TeldComponent_is_symbol_declared(comp, n) || TeldSpec_is_symbol_operation(spec, comp, n) ||
                             node_get_type(n) != ARRAY)) {
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        walk_right(body);
        defines.leave();
        return;
      }
      if (is_refinement(n)) return;
      by_direction(n, false);
      return;
    }
    if (node_is_leaf(n)) return;
    walk_right(car(n));
    walk_right(cdr(n));
  }

  void right_side(node_ptr r) {
    if (is_constant(r)) return;
    if (!tsc_is_symbol(r) || tsc_is_define(comp, r)) {
      walk_right(r);
      return;
    }
    if (is_subsub(r)) {
      tsc_error(env, "Error at line %d:\nsubsubcomponent symbol %N cannot be the right side of a CONNECTION\n", line,
                r);
    }
    if (TeldOperation_ptr op = TeldSpec_get_component_operation(spec, comp, r); op != nullptr) {
      const bool sub = is_sub(r);
      if (TeldOperation_type_is(op, TELD_PROVIDED) && !sub) {
        tsc_warning(env,
                    "Warning at line %d:\nPROVIDED operation %N belonging to the refined component should not "
                    "be the right side of a CONNECTION\n",
                    line, r);
      } else if (TeldOperation_type_is(op, TELD_REQUIRED) && sub) {
        tsc_warning(env,
                    "Warning at line %d:\nREQUIRED operation %N belonging to a sub-component should not be the "
                    "right side of a CONNECTION\n",
                    line, r);
      }
      return;
    }
    if (is_refinement(r)) return;
    by_direction(r, false);
  }
};

// ---- Events ----------------------------------------------------------------------------------------

struct TscEvents {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  TscDefinePath defines;

  bool is_event(node_ptr n) {
    return tsc_is_symbol(n) && TeldComponent_is_symbol_declared(comp, n) && TeldEvent_is_symbol_event(comp, n);
  }

  // Contains, DEFINEs followed, a next or an event port.
  bool is_next_event(node_ptr n) {
    if (n == Nil) return false;
    if (node_get_type(n) == NEXT) return true;
    if (tsc_is_symbol(n)) {
      if (TeldComponent_is_symbol_declared(comp, n) && TeldComponent_is_symbol_constant(comp, n)) return false;
      if (is_event(n)) return true;
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        const bool result = is_next_event(body);
        defines.leave();
        return result;
      }
      if (node_get_type(n) != ARRAY) return false;
    }
    if (node_is_leaf(n)) return false;
    return is_next_event(car(n)) || is_next_event(cdr(n));
  }

  void clock_operands(node_ptr n) {
    if (n == Nil || node_is_leaf(n)) return;
    const int kind = node_get_type(n);
    if (kind == HRELTL_TIME_UNTIL || kind == HRELTL_TIME_SINCE) {
      if (is_next_event(car(n))) return;
      tsc_error(env, "%s at line %d: %s%N\n", "Error", node_get_lineno(n),
                "event clock operator over a non next boolean expression\n", n);
    }
    if (tsc_is_symbol(n)) {
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        clock_operands(body);
        defines.leave();
      }
      if (node_get_type(n) != ARRAY) return;
    }
    clock_operands(car(n));
    clock_operands(cdr(n));
  }

  // An event port inside the operand of a next, DEFINEs followed; next_node
  // is the innermost next met, null outside any.
  void under_next(node_ptr n, node_ptr next_node) {
    if (n == Nil || node_is_leaf(n)) return;
    if (node_get_type(n) == NEXT) {
      // A next nested through a DEFINE body reports against the outer one.
      under_next(car(n), next_node != Nil ? next_node : n);
      return;
    }
    if (tsc_is_symbol(n)) {
      if (next_node != Nil && is_event(n)) {
        tsc_error(env, "%s at line %d: %s%N\n", "Error", node_get_lineno(next_node),
                  "event port inside a next operator\n", n);
      }
      if (tsc_is_define(comp, n)) {
        node_ptr body = defines.enter(env, comp, n);
        under_next(body, next_node);
        defines.leave();
        return;
      }
      if (node_get_type(n) != ARRAY) return;
    }
    under_next(car(n), next_node);
    under_next(cdr(n), next_node);
  }
};

// ---- Validation properties -----------------------------------------------------------------------

bool tsc_is_part_name(const char* name) {
  return std::strcmp(name, "ASSUMPTION") == 0 || std::strcmp(name, "GUARANTEE") == 0 ||
         std::strcmp(name, "NORM_GUARANTEE") == 0;
}

struct TscProperty {
  TeldSpec_ptr spec;
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  node_ptr prop;
  bool accept_declared;

  bool is_contract_of(TeldComponent_ptr c, node_ptr name) { return TeldComponent_get_contract(c, name) != nullptr; }

  void part_reference(node_ptr formula) {
    node_ptr part = cdr(formula);
    node_ptr x = car(formula);
    TeldComponent_ptr current = comp;
    // path.name: the path names a sub-subcomponent.
    if (x != Nil && node_get_type(x) == DOT && car(x) != Nil && node_get_type(car(x)) == DOT && car(car(x)) != Nil) {
      node_ptr path = car(x);
      current = TeldSpec_get_subsubcomponent_by_symbol(spec, comp, path);
      if (current == nullptr) {
        tsc_error(env, "Error: reference to non existing instance %N in property %N.\n", path, prop);
      }
      x = TeldNode_uncontextualize_symbol(env, x);
    }
    node_ptr contract_name = x;
    node_ptr shown_instance = TeldComponent_get_name(current);
    if (x != Nil && node_get_type(x) == DOT && car(x) != Nil) {
      node_ptr e = car(x);
      contract_name = cdr(x);
      if (tsc_normal(env, e) == TeldComponent_get_name(current) ||
          (node_get_type(e) == DOT && cdr(e) == TeldComponent_get_name(current))) {
        if (!is_contract_of(current, contract_name)) {
          tsc_error(env, "Error: reference to non existing contract %N in property %N for component %N. \n",
                    contract_name, prop, TeldComponent_get_name(current));
        }
      } else {
        TeldComponent_ptr sub = TeldSpec_get_subcomponent(spec, current, e);
        if (sub == nullptr) tsc_error(env, "Error: reference to non existing instance %N in property %N\n", e, prop);
        if (!is_contract_of(sub, contract_name)) {
          tsc_error(env, "Error: reference to non existing contract %N in property %N on component %N.\n",
                    contract_name, prop, e);
        }
        shown_instance = e;
      }
    } else if (!is_contract_of(current, x)) {
      tsc_error(env, "Error: reference to non existing contract %N in property %N for component %N. \n", x, prop,
                TeldComponent_get_name(current));
    }
    if (!tsc_is_part_name(tsc_last_name(part))) {
      tsc_error(env, "Error: invalid reference %N on formula id %N.%N.%N in property %N\n", part, shown_instance,
                contract_name, part, prop);
    }
  }

  void symbol(node_ptr f, node_ptr whole) {
    if (tsc_is_define(comp, f)) return;
    if (accept_declared && TeldComponent_is_symbol_declared(comp, f)) return;
    if (node_get_type(f) == DOT && tsc_is_part_name(tsc_last_name(cdr(f)))) {
      part_reference(f);
      return;
    }
    if (TeldSyntacticCheck_is_prop_ltlspec(spec, comp, f)) return;
    tsc_error(env, "Error: invalid reference %N in formula %N in property %N.\n", f, whole, prop);
  }

  void walk(node_ptr f, node_ptr whole) {
    if (f == Nil) return;
    if (node_get_type(f) == ATOM || node_get_type(f) == DOT) {
      symbol(f, whole);
      return;
    }
    // The unbounded end of a bound ("inf") has no children; discrete time
    // refuses it, as in a contract.
    if (node_get_type(f) == PLUS_INFINITY) return;
    if (tsc_option(env, TELD_OPT_DISCRETE_TIME) && tsc_has_unbounded_end(f)) {
      // A formula of the command line is its one line; the nodes made of
      // it carry the line of the reader last run.
      const char* given = get_input_file(OptsHandler_get_instance(env));
      const bool command_line = given != nullptr && std::strcmp(given, "<command-line>") == 0;
      tsc_error(env, "\nfile %s: line %d: %s\n", given != nullptr ? given : "stdin",
                command_line ? 1 : node_get_lineno(f), tsc_unbounded_in_discrete_time(env, f).c_str());
    }
    if (node_is_leaf(f) || tsc_is_define(comp, f)) return;
    if (accept_declared && tsc_is_symbol(f) && TeldComponent_is_symbol_declared(comp, f)) return;
    if (car(f) == Nil && cdr(f) == Nil) tsc_error(env, "Error: an error ocurred during teld_check_validation_prop \n");
    walk(car(f), whole);
    walk(cdr(f), whole);
  }
};

// ---- Parametric declarations ---------------------------------------------------------------

void tsc_check_sub_array(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr decl) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  node_ptr name = car(car(decl));
  node_ptr type_name = cdr(car(decl));
  if (TeldSpec_get_component(spec, tsc_normal(env, type_name)) == nullptr) {
    tsc_error(env, "Error: SUB definition of array '%N' over non existing component '%N'\n", name, type_name);
  }
  node_ptr range = cdr(decl) != Nil ? car(cdr(decl)) : Nil;
  node_ptr size = range != Nil && node_get_type(range) == TWODOTS ? cdr(range) : Nil;
  if (size == Nil) return;
  // The reader gives -1 as the negation of 1.
  const bool negative = (node_get_type(size) == NUMBER && node_get_int(size) < 0) ||
                        (node_get_type(size) == UMINUS && car(size) != Nil && node_get_type(car(size)) == NUMBER &&
                         node_get_int(car(size)) > 0);
  if (negative) {
    tsc_error(env,
              "Error: invalid size of array in SUB definition of array '%N' on component '%N' \n\tcons array size has "
              "to be greater or equal to 0 \n",
              name, TeldComponent_get_name(comp));
  }
  if (node_get_type(size) == NUMBER) return;
  Set_t symbols = TeldNode_get_nodes_by_types(size, 2, ATOM, DOT);
  TscSet held;
  held.set = symbols;
  for (Set_Iterator_t it = Set_GetFirstIter(symbols); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    auto* sym = static_cast<node_ptr>(Set_GetMember(symbols, it));
    if (node_get_type(sym) == ATOM && TeldNode_contains_node_type(size, DOT)) continue;
    if (TeldComponent_is_symbol_declared(comp, sym) && TeldComponent_is_symbol_parameter(comp, sym)) continue;
    tsc_error(env,
              "Error at line %d:\n'%N' is not an architectural parameter but\n is considered as part of the size of "
              "subcomponent array '%N'\n",
              node_get_lineno(decl), sym, name);
  }
}

// The symbols of a parametric expression: declared, operations, bound
// index variables, constants, or ports of instances that exist or can
// exist under their guards and array bounds.
struct TscParamExpr {
  TeldSpec_ptr spec;
  TeldComponent_ptr owner;
  MarvoEnv_ptr env;
  node_ptr whole;
  std::vector<node_ptr>* indexes;

  bool is_index(node_ptr n) {
    node_ptr key = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, n));
    for (node_ptr i : *indexes) {
      if (i == key) return true;
    }
    return false;
  }
  [[noreturn]] void not_defined(node_ptr n) {
    tsc_error(env, "Error at line %d, in expression '%N', '%N' is not defined\n", node_get_lineno(whole), whole, n);
  }
  bool is_false(node_ptr guard) {
    return guard != Nil &&
           (node_get_type(guard) == FALSE || (node_get_type(guard) == NUMBER && node_get_int(guard) == 0));
  }
  bool known(TeldComponent_ptr current, node_ptr n) {
    node_ptr key = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, n));
    return TeldComponent_is_symbol_declared(current, n) || TeldSpec_is_symbol_operation(spec, current, n) ||
           is_index(n) || find_assoc(TeldSpec_get_simple_symb_table(spec), key) != nullptr ||
           find_assoc(TeldComponent_get_simple_symb_table(current), key) != nullptr;
  }

  // The path without its first instance level: b.c of a.b.c.
  node_ptr drop_first(node_ptr path) {
    if (path == Nil || node_get_type(path) != DOT || car(path) == Nil) return Nil;
    node_ptr inner = drop_first(car(path));
    return inner == Nil ? cdr(path) : NodeMgr_find_node(MarvoEnv_get_node_mgr(env), DOT, inner, cdr(path));
  }

  // inst.rest: the instance, then rest inside its type.
  void contextual(TeldComponent_ptr current, node_ptr n, bool iteratives) {
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, n);
    if (plain == Nil || node_get_type(plain) != DOT || car(plain) == Nil) {
      walk(current, plain, iteratives);
      return;
    }
    node_ptr instance = tsc_first_instance(car(plain));
    TeldComponent_ptr sub = instance_type(current, instance, n);
    walk(sub, drop_first(plain), iteratives);
  }

  TeldComponent_ptr instance_type(TeldComponent_ptr current, node_ptr instance, node_ptr symbol) {
    if (instance == Nil) not_defined(symbol);
    if (node_get_type(instance) == ARRAY) walk(owner, cdr(instance), true);
    if (node_get_type(instance) != ATOM && node_get_type(instance) != ARRAY && node_get_type(instance) != DOT) {
      not_defined(symbol);
    }
    node_ptr type = TeldComponent_get_sub_type_name(current, instance);
    if (type != Nil) {
      TeldComponent_ptr sub = TeldSpec_get_component(spec, type);
      if (sub == nullptr) not_defined(symbol);
      return sub;
    }
    node_ptr base = instance;
    while (base != Nil && node_get_type(base) == ARRAY) base = car(base);
    if (!TeldComponent_is_param_subcomponent(current, base)) not_defined(symbol);
    if (is_false(TeldComponent_get_param_subcomp_guard(current, base))) not_defined(symbol);
    if (node_get_type(instance) == ARRAY && cdr(instance) != Nil && node_get_type(cdr(instance)) == NUMBER) {
      const int size = TeldComponent_get_sub_array_size(current, base);
      const int k = node_get_int(cdr(instance));
      if (size != -1 && (k < 0 || k >= size)) not_defined(symbol);
    }
    TeldComponent_ptr sub = TeldSpec_get_param_subcomponent(spec, current, base);
    if (sub == nullptr) not_defined(symbol);
    return sub;
  }

  void walk(TeldComponent_ptr current, node_ptr n, bool iteratives) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == PLUS_INFINITY) return;
    switch (node_get_type(n)) {
      case DOT:
        if (car(n) != Nil) {
          contextual(current, n, iteratives);
          return;
        }
        [[fallthrough]];
      case ATOM:
        if (!known(current, n)) not_defined(n);
        return;
      case ARRAY: {
        if (TeldComponent_is_symbol_declared(current, n)) return;
        node_ptr a = car(n);
        node_ptr i = cdr(n);
        // s.t[i] is element i of the port t of instance s: looked at
        // inside s, as every other symbol with an instance context.
        // The rest is walked inside the instance as it is: put back together
        // as one path, s[k].t[i] would read as this same access again.
        if (node_ptr plain = TeldNode_remove_nil_context_from_expr(env, a);
            plain != Nil && node_get_type(plain) == DOT && car(plain) != Nil) {
          TeldComponent_ptr sub = instance_type(current, tsc_first_instance(car(plain)), n);
          walk(sub, NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ARRAY, drop_first(plain), i), iteratives);
          return;
        }
        if (!(is_index(n) ||
              (TeldComponent_is_symbol_declared(current, a) && i != Nil && node_get_type(i) != NUMBER))) {
          node_ptr port = TeldComponent_get_param_port(current, a);
          if (port == Nil || !iteratives ||
              find_assoc(TeldComponent_get_simple_symb_table(current), tsc_normal(env, a)) == nullptr) {
            // An array of instances is looked at as a whole.
            if (!TeldComponent_is_param_subcomponent(current, a)) not_defined(n);
          } else {
            if (is_false(cdr(port))) not_defined(n);
            node_ptr decl = node_get_type(car(port)) == TELD_IO_PORT ? cdr(car(port)) : car(port);
            node_ptr size = TeldComponent_get_array_port_size_node(current, decl);
            if (i != Nil && node_get_type(i) == NUMBER && size != Nil && node_get_type(size) == NUMBER &&
                node_get_int(i) >= node_get_int(size)) {
              not_defined(n);
            }
          }
        }
        walk(owner, i, iteratives);
        return;
      }
      case TELD_COUNT:
      case TELD_BIG_OR:
      case TELD_BIG_AND: {
        if (!iteratives) {
          tsc_error(env, "Error at line %d: iterative formula '%N' should be expanded.\n", node_get_lineno(n), n);
        }
        node_ptr index = tsc_normal(env, TeldNode_get_iterative_formula_index_var(MarvoEnv_get_node_mgr(env), n));
        if (is_index(index)) {
          tsc_error(env,
                    "Error at line %d:\nIndex variable '%N' is declared in different levels of the expression "
                    "'%N'\n",
                    node_get_lineno(n), index, whole);
        }
        indexes->push_back(index);
        walk(current, car(n), true);
        indexes->pop_back();
        return;
      }
      default:
        walk(current, car(n), iteratives);
        walk(current, cdr(n), iteratives);
    }
  }
};

void tsc_check_param_expr(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr expr, bool iteratives,
                          std::vector<node_ptr>& indexes) {
  if (expr == Nil) return;
  TscParamExpr check{spec, comp, TeldSpec_get_environment(spec), expr, &indexes};
  check.walk(comp, expr, iteratives);
}

void tsc_check_iteration_bound(TeldSpec_ptr spec, TeldComponent_ptr comp, IterationBound_ptr bound,
                               std::vector<node_ptr>& indexes) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  node_ptr index = IterationBound_get_index_var(bound);
  node_ptr lower = IterationBound_get_lower_bound_node(bound);
  const int line = node_get_lineno(lower);
  if (index == Nil || node_get_type(index) != ATOM) {
    tsc_error(env, "Error at line %d:\nIndex variable '%N' must be an atomic string", line, index);
  }
  if (TeldComponent_is_symbol_declared(comp, index)) {
    tsc_error(env, "Error at line %d:\nIndex variable '%N' has been already declared as COMPONENT's variable.\n", line,
              index);
  }
  tsc_check_param_expr(spec, comp, lower, false, indexes);
  tsc_check_param_expr(spec, comp, IterationBound_get_upper_bound_node(bound), false, indexes);
}

// Array accesses on a side of a parametric connection: plain indexes over
// bound index variables or declared symbols.
struct TscArraySides {
  TeldComponent_ptr comp;
  MarvoEnv_ptr env;
  node_ptr side;
  const char* which;
  std::vector<node_ptr> indexes;

  bool is_plain_name(node_ptr n) { return node_get_type(n) == DOT && car(n) == Nil; }

  void index_symbols(node_ptr array, node_ptr n) {
    if (n == Nil || node_is_leaf(n)) return;
    if (node_get_type(n) == ATOM || node_get_type(n) == DOT) {
      node_ptr key = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, n));
      for (node_ptr i : indexes) {
        if (i == key) return;
      }
      if (TeldComponent_is_symbol_declared(comp, n)) return;
      tsc_error(env,
                "Error:  no iterator is defined for index '%N' in array '%N' on %s side\n\tof parametric connection "
                "'%N' on component '%N \n",
                n, array, which, side, TeldComponent_get_name(comp));
    }
    index_symbols(array, car(n));
    index_symbols(array, cdr(n));
  }

  void forbidden(node_ptr array, node_ptr n) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM) return;
    const char* what = nullptr;
    switch (node_get_type(n)) {
      case DOT:
        what = is_plain_name(n) ? nullptr : "DOT";
        break;
      case TELD_BIG_OR:
        what = "big_or";
        break;
      case TELD_BIG_AND:
        what = "big_and";
        break;
      case TELD_COUNT:
        what = "count iterator";
        break;
      default:
        break;
    }
    if (what != nullptr) {
      tsc_error(env, "Error at line %d: right side of array '%N' cannot contains %s expressions\n",
                node_get_lineno(array), car(array), what);
    }
    if (node_get_type(n) == DOT) return;
    forbidden(array, car(n));
    forbidden(array, cdr(n));
  }

  void walk(node_ptr n) {
    if (n == Nil || node_is_leaf(n) || node_get_type(n) == ATOM) return;
    if (node_get_type(n) == ARRAY) {
      forbidden(n, cdr(n));
      index_symbols(n, cdr(n));
      return;
    }
    if (TeldNode_is_iterative_formula(n)) {
      indexes.push_back(tsc_normal(env, TeldNode_get_iterative_formula_index_var(MarvoEnv_get_node_mgr(env), n)));
    }
    walk(car(n));
    walk(cdr(n));
  }
};

void tsc_check_param_contract(MarvoEnv_ptr env, ParamTeldContract_ptr pc) {
  node_ptr index = ParamTeldContract_get_index_var(pc);
  IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc);
  if (bound != nullptr) {
    node_ptr bound_index = IterationBound_get_index_var(bound);
    if (tsc_normal(env, index) != tsc_normal(env, bound_index)) {
      tsc_error(env,
                "Error at line %d:\nIn ParamContract '%N', index var '%N' differs from iteration bound index var "
                "'%N'.\n",
                node_get_lineno(index), ParamTeldContract_get_id(pc), index, bound_index);
    }
  } else if (index != Nil) {
    tsc_error(env,
              "Error at line %d:\nIn ParamContract '%N', index var '%N' differs from iteration bound index var "
              "'%N'.\n",
              node_get_lineno(index), ParamTeldContract_get_id(pc), index, Nil);
  }
}

}  // namespace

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

namespace {

// The three steps of a refining reference; the parametric variant accepts
// parametric contracts wherever a contract is accepted, and a one-level
// context naming a parametric sub-component without looking further.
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
  if (parametric && !two_levels) {
    node_ptr base = plain;
    while (base != Nil && node_get_type(base) == ARRAY) base = car(base);
    if (TeldComponent_is_param_subcomponent(comp, base)) return;
  }
  TeldComponent_ptr target = two_levels ? TeldSpec_get_subsubcomponent_by_symbol(spec, comp, plain)
                                        : TeldSpec_get_subcomponent(spec, comp, plain);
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

}  // namespace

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

void TeldSyntacticCheck_check_declarations(TeldSpec_ptr spec) {
  for (TeldComponent_ptr comp : tsc_table_components(spec)) {
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      TeldSyntacticCheck_check_refinement_var_decls(spec, comp, conn);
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
      for (node_ptr d : defines) tsc_check_var_decls(spec, comp, SymbTable_get_define_body(st, d), interface);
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
      TeldSyntacticCheck_check_local_var_decls(spec, comp, TeldContract_get_assumption(c));
      TeldSyntacticCheck_check_local_var_decls(spec, comp, TeldContract_get_guarantee(c));
    }
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_list(comp))) {
      TeldSyntacticCheck_check_local_var_decls(spec, comp, cdr(car(a)));
    }
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_ref_list(comp))) {
      TeldSyntacticCheck_check_refinement_var_decls(spec, comp, cdr(car(a)));
    }
    TeldSyntacticCheck_check_refinement_var_decls(spec, comp, TeldComponent_get_constraint(comp));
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

// ==== Connections, time interpretation and properties ====================================================

void TeldSyntacticCheck_connection_direction(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      TscDirection check{spec, comp, env, node_get_lineno(conn), {}, false};
      check.left_side(car(conn));
      check.right_side(cdr(conn));
    }
  }
}

namespace {

// The elements of a folded array, in the order declaring them one by one
// would give: each array before its own elements.
void tsc_add_folded_elements(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr array, Set_t* set) {
  SymbType_ptr type = SymbTable_get_variable_array_type(st, array);
  for (int i = SymbType_get_array_lower_bound(type); i <= SymbType_get_array_upper_bound(type); ++i) {
    node_ptr index = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), NUMBER, NODE_FROM_INT(i), Nil);
    node_ptr element = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ARRAY, array, index);
    *set = Set_AddMember(*set, element);
    if (SymbTable_is_symbol_variable_array(st, element)) tsc_add_folded_elements(env, st, element, set);
  }
}

}  // namespace

void TeldSyntacticCheck_connection(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(env);
  Logger_ptr logger = nullptr;
  if (opt_verbose_level_ge(OptsHandler_get_instance(env), 3) && MarvoEnv_has_value(env, TELD_LOGGER_KEY)) {
    logger = TeldEnv_get_logger(env);
  }
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    if (!TeldComponent_is_refined(comp)) continue;
    // A refinement that only states validation properties connects
    // nothing: its ports are not unconnected.
    const bool connects = !Olist_is_empty(TeldComponent_get_sub_list(comp)) ||
                          !Olist_is_empty(TeldComponent_get_param_sub_list(comp)) ||
                          !Olist_is_empty(TeldComponent_get_connection_list(comp));
    if (!connects) continue;
    if (logger != nullptr) Logger_nlog(logger, printer, "Considering component %N\n", TeldComponent_get_name(comp));
    TscSet referenced;
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      if (logger != nullptr) Logger_nlog(logger, printer, "Considering define %N\n", conn);
      node_ptr left = tsc_resolve(comp, car(conn));
      if (left == Nil) left = car(conn);
      if (Set_IsMember(referenced.set, left)) {
        tsc_error(env,
                  "\nError: in component %N, symbol %N is referenced in\n%N\nbut is has been already referenced\n\n",
                  TeldComponent_get_name(comp), left, conn);
      }
      referenced.set = Set_AddMember(referenced.set, left);
      TscSet vars;
      vars.set = Teld_get_vars_in_formula(comp, cdr(conn));
      if (Set_IsMember(vars.set, left)) tsc_error(env, "Error: Circular definition of %N\n", left);
      referenced.set = Set_Union(referenced.set, vars.set);
    }
    TscSet ports;
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    for (const char* layer_name : {TELD_INTERFACE_LAYER, TELD_SUB_COMPONENTS_LAYER}) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, layer_name);
      if (layer == nullptr) continue;
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, STT_VAR | STT_VARIABLE_ARRAY); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        node_ptr port = SymbLayer_iter_get_symbol(layer, &iter);
        ports.set = Set_AddMember(ports.set, port);
        if (SymbTable_get_folded_element_kind(st, port) != STT_NONE) tsc_add_folded_elements(env, st, port, &ports.set);
      }
    }
    if (logger != nullptr) {
      Logger_log(logger, "The set of symbols\n");
      for (Set_Iterator_t it = Set_GetFirstIter(ports.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        Logger_nlog(logger, printer, "%N\n", static_cast<node_ptr>(Set_GetMember(ports.set, it)));
      }
      Logger_log(logger, "\nThe set of referenced symbols\n");
      for (Set_Iterator_t it = Set_GetFirstIter(referenced.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        Logger_nlog(logger, printer, "%N\n", static_cast<node_ptr>(Set_GetMember(referenced.set, it)));
      }
    }
    std::vector<node_ptr> unconnected;
    for (Set_Iterator_t it = Set_GetFirstIter(ports.set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto* port = static_cast<node_ptr>(Set_GetMember(ports.set, it));
      if (Set_IsMember(referenced.set, port)) continue;
      if (TeldSpec_is_stutter_var(spec, comp, port)) continue;
      // Nor are the other bookkeeping variables of an asynchronous
      // component's sub-instances ("state", "end" of truncated semantics):
      // the user never connects them.
      if (TeldComponent_is_async(comp) && TeldComponent_is_async_symbol(comp, port)) continue;
      if (SymbTable_is_symbol_variable_array(st, port)) continue;
      if (SymbTable_is_symbol_array_var_element(st, port) &&
          Set_IsMember(referenced.set, SymbTable_get_var_array_from_element(st, port))) {
        continue;
      }
      unconnected.push_back(port);
    }
    // Only the ports the warning can name are reported: a sub-component's
    // port has no direction here, and a parameter is given its value by
    // the instantiation, not by a connection.
    std::vector<std::pair<const char*, node_ptr>> named;
    for (node_ptr port : unconnected) {
      node_ptr shown = TeldNode_remove_nil_context_from_expr(env, port);
      if (!TeldComponent_does_var_have_direction(comp, shown)) continue;
      if (TeldComponent_is_symbol_parameter(comp, shown)) continue;
      const int direction = TeldComponent_get_var_direction(comp, shown);
      const char* text = direction == TELD_DIRECTION_INPUT    ? "input"
                         : direction == TELD_DIRECTION_OUTPUT ? "output"
                                                              : "";
      named.emplace_back(text, shown);
    }
    if (named.empty()) continue;
    tsc_note(env, "Warning: in the refinement of component %N the following ports are not connected:\n",
             TeldComponent_get_name(comp));
    for (const auto& [text, shown] : named) tsc_note(env, "%s port %N\n", text, shown);
    tsc_warning(env, "");
  }
}

void TeldSyntacticCheck_event_type(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    TscEvents ev{spec, comp, env, {}};
    std::vector<node_ptr> connections = tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp));
    for (node_ptr conn : connections) {
      node_ptr right = cdr(conn);
      if (ev.is_event(car(conn))) {
        if (!Hreltl_isCorrectExp(right, 25) || !ev.is_next_event(right)) {
          tsc_note(env, "%s at line %d: %s%N\n", "Warning", node_get_lineno(conn),
                   "CONNECTION between an event and a non next/event boolean expression\n", conn);
        }
      } else if (!Hreltl_isCorrectExp(right, 28) || ev.is_next_event(right)) {
        tsc_note(env, "%s at line %d: %s%N\n", "Warning", node_get_lineno(conn),
                 "CONNECTION between a non event and a next/event expression\n", conn);
      }
    }
    std::vector<node_ptr> parts;
    for (TeldContract_ptr c : tsc_olist<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
      parts.push_back(TeldContract_get_assumption(c));
      parts.push_back(TeldContract_get_guarantee(c));
    }
    std::vector<node_ptr> clocked = parts;
    clocked.insert(clocked.end(), connections.begin(), connections.end());
    clocked.push_back(TeldComponent_get_constraint(comp));
    for (node_ptr e : clocked) ev.clock_operands(e);
    std::vector<node_ptr> nexts = parts;
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_ref_list(comp))) nexts.push_back(cdr(car(a)));
    for (node_ptr a : tsc_olist<node_ptr>(TeldComponent_get_ltlspec_list(comp))) nexts.push_back(cdr(car(a)));
    nexts.insert(nexts.end(), connections.begin(), connections.end());
    nexts.push_back(TeldComponent_get_constraint(comp));
    for (node_ptr e : nexts) ev.under_next(e, Nil);
  }
}

void TeldSyntacticCheck_check_time_interpretation(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  const bool discrete = tsc_option(env, TELD_OPT_DISCRETE_TIME);
  const bool timed = tsc_option(env, TELD_OPT_TIMED);
  if (discrete && timed) {
    tsc_error(env,
              "Error: both options -teld-discrete-time and                                  -teld-timed are "
              "enabled\n");
  }
  const bool req_discrete = TeldSpec_is_required_discrete_time(spec);
  const bool req_hybrid = TeldSpec_is_required_hybrid_time(spec);
  const bool req_timed = TeldSpec_is_required_timed(spec);
  if (discrete) {
    if (req_hybrid) {
      tsc_error(env, "Error: the model requires hybrid time interpretation, but -teld-discrete-time has been set\n");
    }
    if (req_timed) {
      tsc_error(env,
                "Error: the model requires timed domain   interpretation, but -teld-discrete-time has been "
                "set\n");
    }
  } else if (req_discrete) {
    tsc_error(env,
              "Error: the model requires discrete time interpretation, but -teld-discrete-time has not been "
              "set\n");
  } else if (timed) {
    if (req_hybrid) {
      tsc_error(env, "Error: the model requires %s time interpretation, but -teld-timed has been set\n", "hybrid");
    }
  } else if (req_timed) {
    tsc_error(env, "Error: the model requires timed domain interpretation, but -teld-timed has not been set\n");
  }
  // The reason is the first construct noted that discrete time cannot
  // read, at its line, when one was noted.
  std::string discrete_reason =
      "for the presence of continuous variables, or der and event clock operators, or "
      "timed operators";
  int obstacle_line = 0;
  if (const char* obstacle = TeldSpec_get_discrete_obstacle(spec, &obstacle_line)) {
    const char* given = get_input_file(OptsHandler_get_instance(env));
    discrete_reason = std::string("file ") + (given != nullptr ? given : "stdin") + ": line " +
                      std::to_string(obstacle_line) + ": " + obstacle;
  }
  // A reason at its line names the file there.
  auto discrete_error = [&](const char* fmt) {
    if (obstacle_line > 0) {
      Teld_warning_or_error_message(env, false, fmt, discrete_reason.c_str());
      ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
    }
    tsc_error(env, fmt, discrete_reason.c_str());
  };
  if (discrete && !TeldSpec_is_interpretable_over_discrete_time(spec)) {
    discrete_error(
        "Error: -teld-discrete-time has been set, but the model cannot be interpreted\nover discrete time\n%s\n");
  } else if (req_discrete && !TeldSpec_is_interpretable_over_discrete_time(spec)) {
    discrete_error(
        "Error: the model requires discrete time interpretation, but it is not\ninterpretable over it\n%s\n");
  }
  const char* timed_reason = "for the presence of continuous variables, or der";
  if (timed && !TeldSpec_is_interpretable_over_timed(spec)) {
    tsc_error(env, "Error: -teld-timed has been set, but the model cannot be interpreded\nover timed domain\n%s\n",
              timed_reason);
  } else if (req_timed && !TeldSpec_is_interpretable_over_timed(spec)) {
    tsc_error(env, "Error: the model requires timed domain interpretation, but it is not\ninterpretable over it\n%s\n",
              timed_reason);
  }
  const char* hybrid_reason =
      "Error: function types and 'at next' or 'at last' operators or timed operators\nare not "
      "supported yet with hybrid time interpretation";
  if (!discrete && !timed && !TeldSpec_is_interpretable_over_hybrid_time(spec)) {
    // A clock is the one reason a declaration gives: it is named.
    node_ptr clock_comp = Nil;
    bool clock_port = false;
    int clock_line = 0;
    node_ptr clock = TeldSpec_get_clock_decl(spec, &clock_comp, &clock_port, &clock_line);
    if (clock != Nil) {
      tsc_error(env,
                "%s.\nError at line %d: the clock %s %N of component %N needs the timed domain (option "
                "-teld-timed)\n",
                hybrid_reason, clock_line, clock_port ? "port" : "variable", clock, clock_comp);
    }
    tsc_error(env, "%s.\n", hybrid_reason);
  } else if ((discrete || timed) && req_hybrid && !TeldSpec_is_interpretable_over_hybrid_time(spec)) {
    tsc_error(env, "%s, which is required by the model\n", hybrid_reason);
  }
  if (discrete) return;
  node_ptr reserved[] = {brelan_utils_get_delta_symbol(env), brelan_utils_get_time_symbol(env)};
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    for (node_ptr sym : reserved) {
      if (TeldComponent_is_symbol_declared(comp, sym)) {
        tsc_error(env, "Error: `delta` is a reserved symbol in hybrid time interpretation.\n");
      }
    }
  }
}

void TeldSyntacticCheck_check_property(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr formula, node_ptr prop,
                                       bool accept_declared) {
  TscProperty check{spec, comp, TeldSpec_get_environment(spec), prop, accept_declared};
  check.walk(formula, formula);
}

bool TeldSyntacticCheck_is_prop_ltlspec(TeldSpec_ptr spec, TeldComponent_ptr comp, node_ptr name) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldComponent_ptr current = comp;
  node_ptr last = name;
  if (name != Nil && node_get_type(name) == DOT && car(name) != Nil) {
    node_ptr prefix = car(name);
    last = cdr(name);
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, prefix);
    if (tsc_normal(env, plain) != TeldComponent_get_name(comp)) {
      current = TeldSpec_get_subsubcomponent_by_symbol(spec, comp, plain);
      if (current == nullptr) return false;
    }
  }
  node_ptr key = tsc_normal(env, last);
  node_ptr bare = tsc_normal(env, TeldNode_remove_nil_context_from_expr(env, last));
  for (hash_ptr table : {TeldComponent_get_ltlspec_assoc(current), TeldComponent_get_ltlspec_ref_assoc(current)}) {
    if (find_assoc(table, key) != nullptr || find_assoc(table, bare) != nullptr) return true;
  }
  return false;
}

// ==== Parametric declarations ===========================================================================

void TeldSyntacticCheck_check_param_declarations(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  // A sub-component of a type that does not exist is told as such before
  // any expression names its ports.
  for (TeldComponent_ptr comp : tsc_table_components(spec)) {
    for (node_ptr sub : tsc_olist<node_ptr>(TeldComponent_get_sub_list(comp))) {
      if (TeldSpec_get_component(spec, cdr(sub)) == nullptr) {
        tsc_error(env, "Error: SUB definition of %N over non existing component %N\n", car(sub), cdr(sub));
      }
    }
  }
  for (TeldComponent_ptr comp : tsc_table_components(spec)) {
    std::vector<node_ptr> sub_indexes;
    for (node_ptr guarded : tsc_olist<node_ptr>(TeldComponent_get_param_sub_list(comp))) {
      tsc_check_param_expr(spec, comp, cdr(guarded), true, sub_indexes);
      node_ptr decl = car(guarded);
      if (decl != Nil && node_get_type(decl) == TELD_SUB_ARRAY) tsc_check_sub_array(spec, comp, decl);
    }
    std::vector<node_ptr> port_indexes;
    for (node_ptr guarded : tsc_olist<node_ptr>(TeldComponent_get_param_ports(comp))) {
      tsc_check_param_expr(spec, comp, cdr(guarded), true, port_indexes);
      node_ptr decl = node_get_type(car(guarded)) == TELD_IO_PORT ? cdr(car(guarded)) : car(guarded);
      tsc_check_param_expr(spec, comp, TeldComponent_get_array_port_size_node(comp, decl), true, port_indexes);
      tsc_check_param_expr(spec, comp, TeldParamUtil_get_param_port_type(comp, decl), true, port_indexes);
    }
    tsc_check_parameter_assumptions(comp);
    for (ParamTeldConnection_ptr pc : tsc_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
      if (TeldComponent_is_param_connection_instantiated(comp, pc)) continue;
      std::vector<node_ptr> indexes;
      Olist_ptr bounds = ParamTeldConnection_get_iteration_bounds(pc);
      if (bounds != nullptr) {
        for (IterationBound_ptr bound : tsc_olist<IterationBound_ptr>(bounds)) {
          std::vector<node_ptr> none;
          tsc_check_iteration_bound(spec, comp, bound, none);
          node_ptr index = tsc_normal(env, IterationBound_get_index_var(bound));
          const int line = node_get_lineno(IterationBound_get_lower_bound_node(bound));
          for (node_ptr i : indexes) {
            if (i == index) {
              tsc_error(env, "Error at line %d:\nIndex variable '%N' declared twice in the same connection.\n", line,
                        index);
            }
          }
          indexes.push_back(index);
        }
      }
      node_ptr right = ParamTeldConnection_get_right_side(pc);
      Set_t bound_by_right = TeldNode_get_it_index_vars_from_formula(MarvoEnv_get_node_mgr(env), right);
      TscSet held;
      held.set = bound_by_right;
      for (Set_Iterator_t it = Set_GetFirstIter(bound_by_right); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        node_ptr index = tsc_normal(env, static_cast<node_ptr>(Set_GetMember(bound_by_right, it)));
        if (TeldComponent_is_symbol_declared(comp, index)) {
          tsc_error(env, "Error at line %d:\nIndex variable '%N' has been already declared as COMPONENT's variable.\n",
                    node_get_lineno(right), index);
        }
        for (node_ptr i : indexes) {
          if (i == index) {
            tsc_error(env,
                      "Error at line %d:\nIndex variable '%N' is declared in different levels of the same "
                      "connection.\n",
                      node_get_lineno(right), index);
          }
        }
      }
      tsc_check_param_expr(spec, comp, ParamTeldConnection_get_left_side(pc), true, indexes);
      TscArraySides left_rule{comp, env, ParamTeldConnection_get_left_side(pc), "left", indexes};
      left_rule.walk(ParamTeldConnection_get_left_side(pc));
      tsc_check_param_expr(spec, comp, right, true, indexes);
      TscArraySides right_rule{comp, env, right, "right", indexes};
      right_rule.walk(right);
    }
    TscSet defined;
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      node_ptr left = tsc_normal(env, car(conn));
      if (Set_IsMember(defined.set, left)) {
        tsc_error(env,
                  "\nError: in component %N, symbol %N is referenced in\n%N\nbut is has been already referenced\n\n",
                  TeldComponent_get_name(comp), left, conn);
      }
      defined.set = Set_AddMember(defined.set, left);
      std::vector<node_ptr> none;
      tsc_check_param_expr(spec, comp, car(conn), true, none);
      tsc_check_param_expr(spec, comp, cdr(conn), true, none);
    }
    std::vector<node_ptr> contract_indexes;
    for (TeldContract_ptr c : tsc_olist<TeldContract_ptr>(TeldComponent_get_contract_list(comp))) {
      std::vector<node_ptr> own;
      tsc_check_param_expr(spec, comp, TeldContract_get_assumption(c), true,
                           TeldContract_is_assumption_assertion(c) ? own : contract_indexes);
      tsc_check_param_expr(spec, comp, TeldContract_get_guarantee(c), true,
                           TeldContract_is_guarantee_assertion(c) ? own : contract_indexes);
    }
    for (ParamTeldContract_ptr pc : tsc_olist<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(comp))) {
      tsc_check_param_contract(env, pc);
      std::vector<node_ptr> indexes;
      if (IterationBound_ptr bound = ParamTeldContract_get_iteration_bound(pc); bound != nullptr) {
        std::vector<node_ptr> none;
        tsc_check_iteration_bound(spec, comp, bound, none);
        indexes.push_back(tsc_normal(env, IterationBound_get_index_var(bound)));
      }
      tsc_check_param_expr(spec, comp, ParamTeldContract_get_assumption(pc), true, indexes);
      tsc_check_param_expr(spec, comp, ParamTeldContract_get_guarantee(pc), true, indexes);
    }
    auto check_bound_node = [&](node_ptr b) {
      IterationBound_ptr bound = IterationBound_create(env, b);
      node_ptr index = tsc_normal(env, IterationBound_get_index_var(bound));
      try {
        std::vector<node_ptr> none;
        tsc_check_iteration_bound(spec, comp, bound, none);
      } catch (...) {
        IterationBound_destroy(bound);
        throw;
      }
      IterationBound_destroy(bound);
      return index;
    };
    auto check_refining = [&](Set_t refining, node_ptr header_index) {
      std::vector<node_ptr> refs;
      for (Set_Iterator_t it = Set_GetFirstIter(refining); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        refs.push_back(static_cast<node_ptr>(Set_GetMember(refining, it)));
      }
      for (node_ptr r : refs) {
        if (r != Nil && node_get_type(r) == TELD_REFINEDBY_BODY) {
          std::vector<node_ptr> indexes;
          if (header_index != Nil) indexes.push_back(tsc_normal(env, header_index));
          node_ptr reference = car(r);
          node_ptr guard = Nil;
          if (reference != Nil && node_get_type(reference) == CONS) {
            guard = cdr(reference);
            reference = car(reference);
          }
          for (node_ptr b : ParamNodes_get_refinedby_body_bounds(cdr(r))) {
            IterationBound_ptr bound = IterationBound_create(env, b);
            node_ptr index = tsc_normal(env, IterationBound_get_index_var(bound));
            IterationBound_destroy(bound);
            for (node_ptr i : indexes) {
              if (i == index) {
                tsc_error(env,
                          "Error: index variable `%N` has been redefined inside refined-by element `%N` inside the "
                          "component `%N`\n",
                          index, r, TeldComponent_get_name(comp));
              }
            }
            indexes.push_back(index);
          }
          tsc_check_param_expr(spec, comp, guard, false, indexes);
          for (node_ptr b : ParamNodes_get_refinedby_body_bounds(cdr(r))) check_bound_node(b);
          r = reference;
        }
        if (tsc_is_symbol(r)) tsc_check_refinedby_reference(spec, comp, r, true);
      }
    };
    for (const auto& [refined, refining] : tsc_entries(TeldComponent_get_refine_assoc(comp))) {
      if (TeldComponent_get_contract(comp, refined) == nullptr) {
        tsc_error(env, "Error at line %d:\ncontract '%N' has not been defined in component '%N'\n",
                  node_get_lineno(refined), refined, TeldComponent_get_name(comp));
      }
      check_refining(reinterpret_cast<Set_t>(refining), Nil);
    }
    for (const auto& [header, refining] : tsc_entries(TeldComponent_get_param_refine_assoc(comp))) {
      node_ptr name = node_get_type(header) == CONS ? car(header) : header;
      if (TeldComponent_get_param_contract(comp, tsc_normal(env, name)) == nullptr &&
          TeldComponent_get_contract(comp, name) == nullptr) {
        tsc_error(env, "Error at line %d:\ncontract '%N' has not been defined in component '%N'\n",
                  node_get_lineno(name), name, TeldComponent_get_name(comp));
      }
      // The header: (name . ((index . guard) . bound)); its bound is the
      // parametric contract's, checked with it.
      node_ptr header_index = Nil;
      if (node_get_type(header) == CONS && cdr(header) != Nil && node_get_type(cdr(header)) == CONS) {
        node_ptr index_guard = car(cdr(header));
        if (index_guard != Nil && node_get_type(index_guard) == CONS) header_index = car(index_guard);
      }
      check_refining(reinterpret_cast<Set_t>(refining), header_index);
    }
  }
}

void TeldSyntacticCheck_param_file_instantiation(TeldSpec_ptr spec, TeldParamFileHandler_ptr handler) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  TeldComponent_ptr system = TeldSpec_get_system(spec);
  if (system == nullptr) return;
  // The handler's table, in its own order: the first fault met ends the
  // check.
  const auto assignments = tsc_entries(TeldParamFileHandler_get_param_assoc(handler));
  for (const auto& [name, value] : assignments) {
    node_ptr plain = TeldNode_remove_nil_context_from_expr(env, name);
    node_ptr context = plain != Nil && node_get_type(plain) == DOT ? car(plain) : Nil;
    node_ptr param = context != Nil ? cdr(plain) : plain;
    TeldComponent_ptr comp = system;
    if (context != Nil) {
      comp = TeldSpec_get_subsubcomponent_by_symbol(spec, system, context);
      if (comp == nullptr) {
        tsc_error(env,
                  "Error in param instantiation via file:\nunable to resolve '%N', component instance '%N' does not "
                  "exist.\n",
                  name, context);
      }
    }
    if (!TeldComponent_is_symbol_declared(comp, param)) {
      tsc_error(env,
                "Error in param instantiation via file:\nunable to resolve '%N', parameter '%N' does not belong to "
                "component '%N'.\n",
                name, param, TeldComponent_get_name(comp));
    }
    if (!TeldComponent_is_symbol_parameter(comp, param)) {
      tsc_error(env,
                "Error in param instantiation via file:\nAssignment refer to a symbol '%N' of component '%N' that is "
                "not a parameter.\n",
                param, TeldComponent_get_name(comp));
    }
    const int kind = value == Nil ? 0 : node_get_type(value);
    if (kind != NUMBER && kind != TRUE && kind != FALSE) {
      tsc_error(env,
                "Error in param instantiation via file:\n'%N' has been assigned with value '%N' but '%N' is neither an "
                "integer nor a boolean\n",
                name, value, value);
    }
    SymbType_ptr type = TeldComponent_get_symbol_type(comp, param, nullptr);
    // The type as the type printer writes it: the wff printer knows no types.
    std::string type_text;
    if (type != nullptr) {
      char* text = SymbType_sprint(type, MarvoEnv_get_wff_printer(env));
      type_text = text;
      MMfree(text);
    }
    bool fits = false;
    if (type != nullptr && SymbType_is_boolean(type)) {
      fits = kind == TRUE || kind == FALSE;
    } else if (type != nullptr && SymbType_is_enum(type)) {
      for (node_ptr l = SymbType_get_enum_type_values(type); l != Nil && !fits; l = cdr(l)) {
        fits = kind == NUMBER && car(l) != Nil && node_get_type(car(l)) == NUMBER &&
               node_get_int(car(l)) == node_get_int(value);
      }
    } else if (type != nullptr && SymbType_is_integer(type)) {
      fits = kind == NUMBER;
    } else {
      tsc_error(env,
                "Error in param instantiation via file:\n'%N' has type '%s' which is not a permitted type for an "
                "architectural parameter.\n",
                name, type_text.c_str());
    }
    if (!fits) {
      tsc_error(env, "Error in param instantiation via file:\n'%N' has type '%s' but its value is equal to '%N'.\n",
                name, type_text.c_str(), value);
    }
  }
}

namespace {

// Index variables declared in a component's internal layer for the time
// of one connection, removed on every path out.
struct TscIndexScope {
  SymbTable_ptr st;
  ParamTeldConnection_ptr connection = nullptr;
  std::vector<node_ptr> indexes;
  explicit TscIndexScope(SymbTable_ptr table) : st(table) {}
  TscIndexScope(const TscIndexScope&) = delete;
  TscIndexScope& operator=(const TscIndexScope&) = delete;
  ~TscIndexScope() {
    for (node_ptr i : indexes) TeldParamUtil_remove_index_var_from_symbtable(st, TELD_INTERNAL_LAYER, i);
    if (connection != nullptr) {
      TeldParamUtil_remove_param_connection_indexes_from_symbtable(st, TELD_INTERNAL_LAYER, connection);
    }
  }
  void add_connection(ParamTeldConnection_ptr pc) {
    TeldParamUtil_add_param_connection_indexes_to_symbtable(st, TELD_INTERNAL_LAYER, pc);
    connection = pc;
  }
  void add_iterative(MarvoEnv_ptr env, node_ptr expr) {
    Set_t found = TeldNode_get_it_index_vars_from_formula(MarvoEnv_get_node_mgr(env), expr);
    TscSet held;
    held.set = found;
    for (Set_Iterator_t it = Set_GetFirstIter(found); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      auto* index = static_cast<node_ptr>(Set_GetMember(found, it));
      if (SymbTable_is_symbol_declared(st, index)) continue;
      TeldParamUtil_add_index_var_to_symbtable(st, TELD_INTERNAL_LAYER, index);
      indexes.push_back(index);
    }
  }
};

}  // namespace

void TeldSyntacticCheck_param_connection_direction(TeldSpec_ptr spec) {
  MarvoEnv_ptr env = TeldSpec_get_environment(spec);
  for (TeldComponent_ptr comp : tsc_list_components(spec)) {
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    for (ParamTeldConnection_ptr pc : tsc_olist<ParamTeldConnection_ptr>(TeldComponent_get_param_connections(comp))) {
      node_ptr left = ParamTeldConnection_get_left_side(pc);
      node_ptr right = ParamTeldConnection_get_right_side(pc);
      TscIndexScope scope(st);
      scope.add_connection(pc);
      TscDirection check{spec, comp, env, node_get_lineno(left), {}, true};
      check.left_side(left);
      check.right_side(right);
    }
    for (node_ptr conn : tsc_olist<node_ptr>(TeldComponent_get_connection_list(comp))) {
      TscIndexScope scope(st);
      scope.add_iterative(env, cdr(conn));
      TscDirection check{spec, comp, env, node_get_lineno(conn), {}, true};
      check.left_side(car(conn));
      check.right_side(cdr(conn));
    }
  }
}
