// Compiler utilities: temporal rewrites and symbol names.
#include "checker/core/compile/compileUtil.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/SymbType.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bdd/util.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/node_env.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "kit/Assert.h"
#include "kit/StackRoom.h"

namespace {

bool is_leaf(int kind) {
  switch (kind) {
    case FAILURE:
    case BOOLEAN:
    case ARRAY:
    case FALSE:
    case TRUE:
    case SELF:
    case ATOM:
    case NUMBER:
    case DOT:
    case BIT:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case UWCONST:
    case SWCONST:
    case TIME:
      return true;
    default:
      return false;
  }
}

bool distributes_over_and(int kind) { return kind == AG || kind == OP_GLOBAL || kind == OP_HISTORICAL; }
bool distributes_over_or(int kind) { return kind == EF || kind == OP_FUTURE || kind == OP_ONCE; }

void log_result(MarvoEnv_ptr env, node_ptr before, node_ptr after, const char* same, const char* changed) {
  if (node_env_verbose_level(env) <= 6) return;
  Logger_ptr logger = MarvoEnv_get_logger(env);
  if (before == after) {
    Logger_log(logger, "%s", same);
  } else {
    Logger_nlog(logger, MarvoEnv_get_wff_printer(env), changed, after);
  }
}

struct Merger {
  NodeMgr_ptr nodes;
  node_ptr mk(int kind, node_ptr l, node_ptr r) { return NodeMgr_find_node(nodes, kind, l, r); }

  // Only unbounded operators merge: a range changes the meaning.
  static bool unbounded(node_ptr e, int op) { return node_get_type(e) == op && cdr(e) == Nil; }
  // e without an unbounded op in front.
  node_ptr strip(int op, node_ptr e) { return unbounded(e, op) ? car(e) : e; }

  node_ptr rewrite(node_ptr e) {
    if (e == Nil || is_leaf(node_get_type(e))) return e;
    const int kind = node_get_type(e);
    if (kind == CONTEXT) return mk(CONTEXT, car(e), rewrite(cdr(e)));
    if ((distributes_over_and(kind) || distributes_over_or(kind)) && cdr(e) == Nil) {
      node_ptr operand = rewrite(car(e));
      const int inner = distributes_over_and(kind) ? AND : OR;
      if (unbounded(operand, kind)) return operand;  // idempotence
      // Alternation: F G F p is G F p and G F G p is F G p, so that F G F G
      // ... p of any length is two operators, not a tableau variable and a
      // fairness constraint each.
      const int dual = kind == OP_GLOBAL ? OP_FUTURE : kind == OP_FUTURE ? OP_GLOBAL : 0;
      if (dual != 0 && unbounded(operand, dual) && unbounded(car(operand), kind)) return operand;
      if (node_get_type(operand) == inner) {
        node_ptr l = car(operand), r = cdr(operand);
        if (unbounded(l, kind) || unbounded(r, kind)) {  // absorption
          return rewrite(mk(kind, mk(inner, strip(kind, l), strip(kind, r)), Nil));
        }
      }
      return mk(kind, operand, Nil);
    }
    node_ptr l = rewrite(car(e)), r = rewrite(cdr(e));
    if ((kind == AND || kind == OR) && l != Nil && r != Nil && node_get_type(l) == node_get_type(r) &&
        (kind == AND ? distributes_over_and(node_get_type(l)) : distributes_over_or(node_get_type(l))) &&
        cdr(l) == Nil && cdr(r) == Nil) {
      return rewrite(mk(node_get_type(l), mk(kind, car(l), car(r)), Nil));  // distribution
    }
    return mk(kind, l, r);
  }
};

struct BoundedExpander {
  NodeMgr_ptr nodes;
  node_ptr mk(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes, kind, l, r); }

  node_ptr wrap(int op, node_ptr e, int times) {
    for (int i = 0; i < times; ++i) e = mk(op, e);
    return e;
  }

  node_ptr rewrite(node_ptr e) {
    if (e == Nil || is_leaf(node_get_type(e))) return e;
    const int kind = node_get_type(e);
    if (kind == CONTEXT) return mk(CONTEXT, car(e), rewrite(cdr(e)));
    if (kind == OP_GLOBAL || kind == OP_FUTURE || kind == OP_HISTORICAL || kind == OP_ONCE) {
      node_ptr p = rewrite(car(e));
      node_ptr range = cdr(e);
      if (range == Nil) return mk(kind, p);
      const int step = kind == OP_ONCE ? OP_PREC : kind == OP_HISTORICAL ? OP_NOTPRECNOT : OP_NEXT;
      const int join = kind == OP_GLOBAL || kind == OP_HISTORICAL ? AND : OR;
      const int lo = node_get_int(car(range));
      node_ptr hi = cdr(range);
      if (hi == Nil || node_get_type(hi) != NUMBER) return wrap(step, mk(kind, p), lo);
      node_ptr result = p;
      for (int i = lo; i < node_get_int(hi); ++i) result = mk(join, p, mk(step, result));
      return wrap(step, result, lo);
    }
    if (kind == BOUNDED_U || kind == BOUNDED_S) {
      node_ptr p = rewrite(car(car(e))), q = rewrite(cdr(car(e)));
      const int step = kind == BOUNDED_U ? OP_NEXT : OP_PREC;
      const int lo = node_get_int(car(cdr(e))), hi = node_get_int(cdr(cdr(e)));
      node_ptr result = q;
      for (int i = lo; i < hi; ++i) result = mk(OR, q, mk(AND, p, mk(step, result)));
      for (int i = 0; i < lo; ++i) result = mk(AND, p, mk(step, result));
      return result;
    }
    return mk(kind, rewrite(car(e)), rewrite(cdr(e)));
  }
};

bool is_bounded(node_ptr e) {
  const int kind = node_get_type(e);
  if (kind == BOUNDED_U || kind == BOUNDED_S) return true;
  return (kind == OP_GLOBAL || kind == OP_FUTURE || kind == OP_HISTORICAL || kind == OP_ONCE) && cdr(e) != Nil;
}

// Counts that stop at the cap instead of overflowing.
long long steps_add(long long a, long long b) { return std::min(Compile_kStepsCap, a + b); }
long long steps_mul(long long a, long long b) {
  if (a == 0 || b == 0) return 0;
  return a > Compile_kStepsCap / b ? Compile_kStepsCap : std::min(Compile_kStepsCap, a * b);
}
long long steps_clamp(long long v) { return std::min(Compile_kStepsCap, std::max(0LL, v)); }

// The parts of formulas and their steps (Compile_discrete_steps).
// Sub-formulas are told apart by their structure, not their cells: a
// rewrite that copies a shared operand (negation normal form does) makes
// no new tableau variable, and a DEFINE is the formula it stands for.
struct StepCounter {
  struct Shape {
    int kind;
    long long left;
    long long right;
    long long steps;  // of a bounded operator: its range counts in its shape
    long long copies;
    bool operator==(const Shape& o) const {
      return kind == o.kind && left == o.left && right == o.right && steps == o.steps && copies == o.copies;
    }
  };
  struct ShapeHash {
    std::size_t operator()(const Shape& s) const {
      const auto u = [](long long v) { return static_cast<unsigned long long>(v); };
      return std::hash<unsigned long long>()(((u(s.left) * 1000003ULL + u(s.right)) * 31ULL + u(s.steps)) * 17ULL +
                                             u(s.copies)) ^
             std::hash<int>()(s.kind);
    }
  };
  // What a distinct structure is.
  struct Info {
    long long left = -1;  // the ids of its operands, -1 for none
    long long right = -1;
    long long steps = 0;   // its own: one for X, Y and Z, its steps for a bounded operator
    bool part = false;     // an X, Y or Z, or a bounded operator of a step or more
    bool bounded = false;  // a bounded operator of a step or more
    bool window = false;   // a bounded operator of a window of two steps or more
    int depth = 0;         // such windows on its deepest path, itself included
    long long size = 1;    // its nodes written out
  };
  const Compile_StepsReader* reader = nullptr;
  long long instance = 0;                       // of the formula being read: it tells its names apart
  std::unordered_map<node_ptr, long long> ids;  // the structure of each cell of the formula being read
  std::unordered_map<Shape, long long, ShapeHash> shapes;
  std::vector<Info> infos;    // per id
  std::vector<char> counted;  // per id: its steps are some part's
  std::unordered_set<long long> roots;
  std::vector<long long> parts;  // the steps of each part found

  void add(node_ptr formula, const Compile_StepsReader& how, node_ptr in = Nil) {
    reader = &how;
    instance = static_cast<long long>(reinterpret_cast<std::intptr_t>(in));
    ids.clear();
    std::unordered_set<long long> outside;
    find_parts(walk(formula), outside);
  }

  long long sum() const {
    long long total = 0;
    for (long long p : parts) total = steps_add(total, p);
    return total;
  }

  // The parts' steps, and for every two parts of p and q steps
  // (p - 1/2) (q - 1/2) over Compile_kStepsPerPair: a part of one step ties
  // half a step. Counted four times over, to stay in integers: part k adds
  // (2 p - 1) times the sum of 2 q - 1 over the parts before it.
  long long together() const {
    long long total = 0;
    long long ties = 0;
    long long halves = 0;  // the sum of 2 q - 1 over the parts counted
    for (long long p : parts) {
      TELD_ASSERT(p >= 1);
      const long long odd = steps_add(p, p - 1);
      ties = steps_add(ties, steps_mul(odd, halves));
      halves = steps_add(halves, odd);
      total = steps_add(total, p);
    }
    return steps_add(total, ties / (4 * Compile_kStepsPerPair));
  }

  // The id of e's structure.
  long long walk(node_ptr e) {
    teld::stack_check();
    if (e == Nil) return -1;
    auto known = ids.find(e);
    if (known != ids.end()) return known->second;
    const int kind = node_get_type(e);
    if (is_leaf(kind)) {
      node_ptr body = kind == ATOM || kind == DOT || kind == ARRAY ? reader->body(e) : Nil;
      if (body == Nil) return ids[e] = leaf(e, kind);
      // A DEFINE met again inside its own body counts nothing there.
      ids[e] = -1;
      const long long id = walk(body);
      return ids[e] = id;
    }
    long long left = -1;
    long long right = -1;
    if (kind == BOUNDED_U || kind == BOUNDED_S) {
      left = walk(car(car(e)));
      right = walk(cdr(car(e)));
    } else if (kind == OP_GLOBAL || kind == OP_FUTURE || kind == OP_HISTORICAL || kind == OP_ONCE) {
      left = walk(car(e));
    } else {
      left = walk(car(e));
      right = walk(cdr(e));
    }
    const bool bounded = is_bounded(e);
    Compile_BoundedSteps b = bounded ? reader->bound(e) : Compile_BoundedSteps{0, 1};
    b.steps = steps_clamp(b.steps);
    b.copies = std::max(1LL, steps_clamp(b.copies));
    const Shape shape{kind, left, right, b.steps, b.copies};
    auto same = shapes.find(shape);
    if (same != shapes.end()) return ids[e] = same->second;
    Info info;
    info.left = left;
    info.right = right;
    const bool step = kind == OP_NEXT || kind == OP_PREC || kind == OP_NOTPRECNOT;
    info.steps = step ? 1 : b.steps;
    info.part = info.steps > 0;
    info.bounded = bounded && b.steps > 0;
    info.window = info.bounded && b.copies > 1;
    info.depth = std::max(depth(left), depth(right)) + (info.window ? 1 : 0);
    info.size = steps_add(steps_mul(b.copies, steps_add(size(left), size(right))), 1);
    return ids[e] = intern(shape, info);
  }

  long long intern(const Shape& shape, const Info& info) {
    auto found = shapes.find(shape);
    if (found != shapes.end()) return found->second;
    const long long id = static_cast<long long>(infos.size());
    shapes.emplace(shape, id);
    infos.push_back(info);
    counted.push_back(0);
    return id;
  }

  // A name or a constant, by what it names: names by their parts and their
  // instance, the rest by their words (atoms and numbers are unique
  // already).
  long long leaf(node_ptr e, int kind) {
    const auto raw = [](node_ptr n) { return static_cast<long long>(reinterpret_cast<std::intptr_t>(n)); };
    if (kind == DOT || kind == ARRAY) return intern(Shape{kind, walk(car(e)), walk(cdr(e)), -1, 0}, Info{});
    if (kind == BIT) return intern(Shape{kind, walk(car(e)), raw(cdr(e)), -1, 0}, Info{});
    if (kind == NUMBER) return intern(Shape{kind, node_get_int(e), 0, -2, 0}, Info{});
    return intern(Shape{kind, raw(car(e)), raw(cdr(e)), -2, kind == ATOM ? instance : 0}, Info{});
  }

  int depth(long long id) const { return id >= 0 ? infos[static_cast<std::size_t>(id)].depth : 0; }
  long long size(long long id) const { return id >= 0 ? infos[static_cast<std::size_t>(id)].size : 0; }

  // The parts below id that no part holds; outside holds what was looked
  // at, so that a shared operand is looked at once.
  void find_parts(long long id, std::unordered_set<long long>& outside) {
    if (id < 0 || !outside.insert(id).second) return;
    const Info& info = infos[static_cast<std::size_t>(id)];
    if (!info.part) {
      find_parts(info.left, outside);
      find_parts(info.right, outside);
      return;
    }
    if (!roots.insert(id).second) return;
    const long long steps = part_steps(id);
    if (steps > 0) parts.push_back(steps);
  }

  // A part's steps: those of its sub-formulas that no part counted yet,
  // each bounded operator's thrice for one window around it, five times for
  // two and so on, and for a nesting its size written out.
  long long part_steps(long long root) {
    // The most windows around each sub-formula on a path from the root.
    std::unordered_map<long long, int> around;
    std::vector<std::pair<long long, int>> todo{{root, 0}};
    while (!todo.empty()) {
      const auto [id, windows] = todo.back();
      todo.pop_back();
      if (id < 0 || counted[static_cast<std::size_t>(id)] != 0) continue;
      auto seen = around.find(id);
      if (seen != around.end() && seen->second >= windows) continue;
      around[id] = windows;
      const Info& info = infos[static_cast<std::size_t>(id)];
      const int below = windows + (info.window ? 1 : 0);
      todo.emplace_back(info.left, below);
      todo.emplace_back(info.right, below);
    }
    long long own = 0;
    for (const auto& [id, windows] : around) {
      counted[static_cast<std::size_t>(id)] = 1;
      const Info& info = infos[static_cast<std::size_t>(id)];
      own = steps_add(own, info.bounded ? steps_mul(info.steps, 1 + 2LL * windows) : info.steps);
    }
    const int levels = depth(root);
    // A nesting is written out copy by copy; a size that reached the cap is
    // at least that large, and so is the part.
    long long written = 0;
    if (levels > 1)
      written = size(root) >= Compile_kStepsCap ? Compile_kStepsCap : size(root) / Compile_kExpansionPerStep;
    return steps_add(own, written);
  }
};

// The conjuncts of a formula, through its top-level conjunctions and the
// negations of disjunctions and implications (an obligation conjoins the
// user's formulas and the negation of one).
void conjuncts(node_ptr e, bool negated, std::vector<node_ptr>& out) {
  if (e != Nil && node_get_type(e) == CONTEXT) return conjuncts(cdr(e), negated, out);
  if (e != Nil && node_get_type(e) == NOT) return conjuncts(car(e), !negated, out);
  const int kind = e != Nil ? node_get_type(e) : 0;
  if ((!negated && kind == AND) || (negated && kind == OR)) {
    conjuncts(car(e), negated, out);
    conjuncts(cdr(e), negated, out);
  } else if (negated && kind == IMPLIES) {
    conjuncts(car(e), false, out);
    conjuncts(cdr(e), true, out);
  } else {
    out.push_back(e);
  }
}

// Backslashes and double quotes escaped, for text inside a quoted name.
std::string escaped(const char* text) {
  std::string out;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') out += '\\';
    out += *c;
  }
  return out;
}

bool needs_escape(const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c == '"' || *c == '\\') return true;
  }
  return false;
}

}  // namespace

node_ptr Compile_pop_distrib_ops(MarvoEnv_ptr env, node_ptr formula) {
  node_ptr result = Merger{MarvoEnv_get_node_mgr(env)}.rewrite(formula);
  log_result(env, formula, result, "-- No simplification occured\n", "-- The simplified formula is: \"%N\"\n");
  return result;
}

Compile_BoundedSteps Compile_bounded_operator_steps(node_ptr op) {
  node_ptr range = cdr(op);
  if (range == Nil) return {0, 1};
  const long long lo = std::max(0, node_get_int(car(range)));
  node_ptr hi = cdr(range);
  if (hi == Nil || node_get_type(hi) != NUMBER) return {lo, 1};
  const long long up = node_get_int(hi);
  return {std::max(lo, up), std::max(1LL, up - lo + 1)};
}

long long Compile_discrete_steps(node_ptr formula, const Compile_StepsReader& reader) {
  StepCounter counter;
  counter.add(formula, reader);
  return counter.sum();
}

long long Compile_discrete_steps(node_ptr formula) { return Compile_discrete_steps(formula, Compile_StepsReader{}); }

int Compile_at_time_depth(node_ptr formula, const Compile_StepsReader& reader) {
  std::unordered_map<node_ptr, int> depths;  // per node met: its depth, -1 while its DEFINE is read
  std::function<int(node_ptr)> depth = [&](node_ptr e) -> int {
    if (e == Nil) return 0;
    const int kind = node_get_type(e);
    if (is_leaf(kind) && kind != ATOM && kind != DOT && kind != ARRAY) return 0;
    auto known = depths.find(e);
    if (known != depths.end()) return std::max(0, known->second);
    depths[e] = -1;
    int d = 0;
    if (kind == ATOM || kind == DOT || kind == ARRAY) {
      node_ptr body = reader.body(e);
      d = body != Nil ? depth(body) : 0;
      if (body == Nil && kind == ARRAY) d = std::max(depth(car(e)), depth(cdr(e)));
    } else {
      d = std::max(depth(car(e)), depth(cdr(e))) + (kind == AT_NEXT || kind == AT_LAST ? 1 : 0);
    }
    depths[e] = d;
    return d;
  };
  return depth(formula);
}

long long Compile_written_nodes(node_ptr formula, const Compile_StepsReader& reader) {
  StepCounter counter;
  counter.reader = &reader;
  return counter.size(counter.walk(formula));
}

long long Compile_check_steps(const std::vector<Compile_CheckFormula>& formulas) {
  StepCounter counter;
  for (const auto& f : formulas) counter.add(f.formula, f.reader, f.instance);
  return counter.together();
}

std::string Compile_steps_text(long long steps) {
  return steps >= Compile_kStepsCap ? "at least " + std::to_string(Compile_kStepsCap) : std::to_string(steps);
}

node_ptr Compile_remove_ltl_bop(MarvoEnv_ptr env, node_ptr formula) {
  std::vector<node_ptr> parts;
  conjuncts(formula, false, parts);
  for (node_ptr part : parts) {
    const long long steps = Compile_discrete_steps(part);
    if (steps <= Compile_kMaxConjunctSteps) continue;
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(env),
                          "Error: the formula takes %s steps in discrete time, more than the %lld allowed\n",
                          Compile_steps_text(steps).c_str(), Compile_kMaxConjunctSteps);
    ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
  }
  node_ptr result = BoundedExpander{MarvoEnv_get_node_mgr(env)}.rewrite(formula);
  log_result(env, formula, result, "-- No bounded operators have been rewritten\n",
             "-- The rewritten formula is: \"%N\"\n");
  return result;
}

node_ptr sym_intern(MarvoEnv_ptr env, const char* text) {
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(env);
  return sym_intern_from_ustring(env, UStringMgr_escape_string_for_atom(strings, text));
}

node_ptr sym_intern_from_ustring(MarvoEnv_ptr env, string_ptr text) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(env), ATOM, reinterpret_cast<node_ptr>(text), Nil);
}

node_ptr Compile_Util_symbol_from_expr(MarvoEnv_ptr env, node_ptr expr, const char* prefix, const char* suffix) {
  char* printed = sprint_node(MarvoEnv_get_wff_printer(env), expr);
  std::string text = printed != nullptr ? printed : "";
  MMfree(printed);
  const bool affixed = prefix[0] != '\0' || suffix[0] != '\0';
  const bool quoted = affixed && text.size() >= 2 && text.front() == '"' && text.back() == '"';
  if (quoted) text = text.substr(1, text.size() - 2);  // already escaped inside its quotes
  // A prefix or suffix is escaped inside the quotes, so that no crafted text
  // can close the quotes early and forge another name.
  if (quoted || needs_escape(prefix) || needs_escape(suffix)) {
    std::string name = "\"";
    name.append(escaped(prefix)).append(text).append(escaped(suffix)).append("\"");
    return sym_intern(env, name.c_str());
  }
  return sym_intern(env, (std::string(prefix) + text + suffix).c_str());
}

bool sym_names_are_equal(MarvoEnv_ptr env, node_ptr a, node_ptr b) {
  if (a == b) return true;
  if (a == Nil || b == Nil) return false;
  if (node_get_type(a) != node_get_type(b)) return false;
  switch (node_get_type(a)) {
    case NUMBER:
      return node_get_int(a) == node_get_int(b);
    case ATOM:
      return car(a) == car(b) || std::string(UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(a)))) ==
                                     UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(b)));
    case BIT:
      return sym_names_are_equal(env, car(a), car(b)) && cdr(a) == cdr(b);
    case ARRAY:
    case DOT:
      return sym_names_are_equal(env, car(a), car(b)) && sym_names_are_equal(env, cdr(a), cdr(b));
    default:
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(env), "Invalid case %d in sym_names_are_equal", node_get_type(a));
  }
}

// Names in vars and order may be written in any form the resolver accepts;
// both are compared by their resolved (hash-consed) names.
Set_t Compile_make_sorted_vars_list_from_order(SymbTable_ptr symb_table, NodeList_ptr vars, NodeList_ptr order) {
  auto resolved = [symb_table](node_ptr name) {
    return ResolveSymbol_get_resolved_name(SymbTable_resolve_symbol(symb_table, name, nullptr));
  };
  Set_t wanted = Set_MakeEmpty();
  ListIter it;
  NODE_LIST_FOREACH(vars, it) {
    wanted = Set_AddMember(wanted, resolved(static_cast<node_ptr>(NodeList_get_elem_at(vars, it))));
  }
  Set_t result = Set_MakeEmpty();
  NODE_LIST_FOREACH(order, it) {
    node_ptr name = resolved(static_cast<node_ptr>(NodeList_get_elem_at(order, it)));
    if (Set_IsMember(wanted, name)) result = Set_AddMember(result, name);
  }
  NODE_LIST_FOREACH(vars, it) {
    result = Set_AddMember(result, resolved(static_cast<node_ptr>(NodeList_get_elem_at(vars, it))));
  }
  Set_ReleaseSet(wanted);
  return result;
}

namespace {

bool is_case_chain(node_ptr n) {
  return n != Nil && (node_get_type(n) == CASE || node_get_type(n) == IFTHENELSE) && car(n) != Nil &&
         node_get_type(car(n)) == COLON;
}

// One case chain an assignment is under: the conditions of the chain, and
// the branch taken (the conditions before it false, its own true; the
// value after the last condition when taken is their number).
struct GuardLevel {
  const std::vector<node_ptr>* conditions;
  size_t taken;
};

struct AssignGuard {
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  std::unordered_map<node_ptr, node_ptr> memo;  // results under no case chain

  node_ptr find(int kind, node_ptr l, node_ptr r) const { return NodeMgr_find_node(nodes, kind, l, r); }

  // Only an assignment to an enumeration or range variable has its values
  // checked against the variable's.
  bool checked(node_ptr lhs) const {
    node_ptr v = var_of(lhs);
    if (v == Nil || !SymbTable_is_symbol_var(st, v)) return false;
    SymbType_ptr type = SymbTable_get_var_type(st, v);
    return type != nullptr && SymbType_is_enum(type);
  }
  static node_ptr self_of(node_ptr lhs) { return node_get_type(lhs) == SMALLINIT ? car(lhs) : lhs; }
  static node_ptr var_of(node_ptr lhs) {
    node_ptr v = lhs;
    while (v != Nil && (node_get_type(v) == NEXT || node_get_type(v) == SMALLINIT || node_get_type(v) == ATTIME)) {
      v = car(v);
    }
    return v;
  }

  // The least and greatest values of a term over integer ranges; false
  // when it reads anything else.
  bool bounds(node_ptr e, long long* lo, long long* hi) const {
    if (e == Nil) return false;
    const int kind = node_get_type(e);
    long long a = 0, b = 0, c = 0, d = 0;
    auto set = [&](long long x, long long y) {
      *lo = x;
      *hi = y;
      return x >= -(1LL << 40) && y <= (1LL << 40);
    };
    switch (kind) {
      case NUMBER:
        return set(node_get_int(e), node_get_int(e));
      case NEXT:
        return bounds(car(e), lo, hi);
      case UMINUS:
        return bounds(car(e), &a, &b) && set(-b, -a);
      case PLUS:
      case MINUS:
      case TIMES: {
        if (!bounds(car(e), &a, &b) || !bounds(cdr(e), &c, &d)) return false;
        if (kind == PLUS) return set(a + c, b + d);
        if (kind == MINUS) return set(a - d, b - c);
        const long long p[] = {a * c, a * d, b * c, b * d};
        return set(*std::min_element(p, p + 4), *std::max_element(p, p + 4));
      }
      default:
        break;
    }
    if (!Node_is_symbol(e) || !SymbTable_is_symbol_var(st, e)) return false;
    SymbType_ptr type = SymbTable_get_var_type(st, e);
    if (type == nullptr || !SymbType_is_enum(type)) return false;
    bool any = false;
    for (node_ptr v = SymbType_get_enum_type_values(type); v != Nil; v = cdr(v)) {
      if (node_get_type(car(v)) != NUMBER) return false;
      const long long x = node_get_int(car(v));
      a = any ? std::min(a, x) : x;
      b = any ? std::max(b, x) : x;
      any = true;
    }
    return any && set(a, b);
  }

  // Whether every value v may take is one of the assigned variable's: a
  // constant it holds, the variable itself, or a term over integer ranges
  // within the variable's range when its values are all of a range. Such a
  // value needs no guard: its check reports nothing anywhere.
  bool in_range(node_ptr lhs, node_ptr v) const {
    node_ptr var = var_of(lhs);
    if (v == self_of(lhs) || v == var) return true;
    SymbType_ptr type = SymbTable_get_var_type(st, var);
    node_ptr values = SymbType_get_enum_type_values(type);
    if (node_is_leaf(v) || node_get_type(v) == ATOM) {
      for (node_ptr l = values; l != Nil; l = cdr(l)) {
        if (car(l) == v) return true;
      }
      if (node_get_type(v) != NUMBER) return false;
    }
    long long lo = 0, hi = 0, vlo = 0, vhi = 0;
    if (!bounds(var, &lo, &hi) || !bounds(v, &vlo, &vhi)) return false;
    long long count = 0;
    for (node_ptr l = values; l != Nil; l = cdr(l)) ++count;
    return count == hi - lo + 1 && lo <= vlo && vhi <= hi;
  }

  // v where every level's branch is taken, filler elsewhere.
  node_ptr wrap(node_ptr v, const std::vector<GuardLevel>& levels, node_ptr filler) const {
    node_ptr x = v;
    for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
      const std::vector<node_ptr>& conditions = *level->conditions;
      node_ptr chain =
          level->taken < conditions.size() ? find(CASE, find(COLON, conditions[level->taken], x), filler) : x;
      for (size_t j = std::min(level->taken, conditions.size()); j-- > 0;) {
        chain = find(CASE, find(COLON, conditions[j], filler), chain);
      }
      x = chain;
    }
    return x;
  }

  // Whether a case chain of v (v's own, or one of its values') may fail:
  // the engines read such a chain each in a way of their own, which no
  // rewriting of it may change.
  static bool may_fail(node_ptr v) {
    node_ptr c = v;
    node_ptr last = Nil;
    for (; is_case_chain(c); c = cdr(c)) {
      if (may_fail(cdr(car(c)))) return true;
      last = car(car(c));
    }
    // The failure after a last condition TRUE is never reached.
    return node_is_failure(c) && (last == Nil || node_get_type(last) != TRUE);
  }

  // The chain c rebuilt with each value (and the value after the last
  // condition) made by f under the level of its branch.
  template <typename F>
  node_ptr per_branch(node_ptr c, std::vector<GuardLevel>& levels, F f) {
    std::vector<node_ptr> links;
    std::vector<node_ptr> conditions;
    for (; is_case_chain(c); c = cdr(c)) {
      links.push_back(c);
      conditions.push_back(car(car(c)));
    }
    std::vector<node_ptr> values;
    for (size_t i = 0; i < links.size(); ++i) {
      levels.push_back(GuardLevel{&conditions, i});
      values.push_back(f(cdr(car(links[i]))));
      levels.pop_back();
    }
    node_ptr rest = c;
    if (!node_is_failure(c)) {
      levels.push_back(GuardLevel{&conditions, conditions.size()});
      rest = f(c);
      levels.pop_back();
    }
    for (size_t i = links.size(); i-- > 0;) {
      rest = find(node_get_type(links[i]), find(COLON, conditions[i], values[i]), rest);
    }
    return rest;
  }

  // The assignment lhs := v under the levels, its case values lifted.
  node_ptr assignment(node_ptr lhs, node_ptr v, std::vector<GuardLevel>& levels) {
    node_ptr filler = Compile_assignment_filler(st, lhs);
    if (is_case_chain(v) && !may_fail(v) && !Compile_is_taken_branch_value(v, filler)) {
      return per_branch(v, levels, [&](node_ptr value) { return assignment(lhs, value, levels); });
    }
    if (levels.empty() || in_range(lhs, v)) return find(EQDEF, lhs, v);
    return find(EQDEF, lhs, wrap(v, levels, filler));
  }

  node_ptr walk(node_ptr e, std::vector<GuardLevel>& levels) {
    if (e == Nil) return e;
    if (levels.empty()) {
      auto found = memo.find(e);
      if (found != memo.end()) return found->second;
    }
    node_ptr out = e;
    switch (node_get_type(e)) {
      case AND:
        out = find(AND, walk(car(e), levels), walk(cdr(e), levels));
        break;
      case ATTIME:
        out = find(ATTIME, walk(car(e), levels), cdr(e));
        break;
      case CASE:
      case IFTHENELSE:
        if (is_case_chain(e) && !may_fail(e)) {
          out = per_branch(e, levels, [&](node_ptr value) { return walk(value, levels); });
        }
        break;
      case EQDEF:
        if (checked(car(e))) out = assignment(car(e), cdr(e), levels);
        break;
      default:
        break;
    }
    // Unchanged nodes are given back as they are, not rebuilt.
    if (out != e && node_get_type(out) == node_get_type(e) && car(out) == car(e) && cdr(out) == cdr(e)) out = e;
    if (levels.empty()) memo.emplace(e, out);
    return out;
  }
};

}  // namespace

node_ptr Compile_guard_assignment_branches(SymbTable_ptr st, node_ptr expr) {
  AssignGuard guard{st, MarvoEnv_get_node_mgr(SymbTable_get_environment(st)), {}};
  std::vector<GuardLevel> levels;
  return guard.walk(expr, levels);
}

node_ptr Compile_assignment_filler(SymbTable_ptr st, node_ptr lhs) {
  node_ptr v = lhs;
  while (v != Nil && (node_get_type(v) == NEXT || node_get_type(v) == SMALLINIT || node_get_type(v) == ATTIME)) {
    v = car(v);
  }
  if (v == Nil || !SymbTable_is_symbol_var(st, v)) return Nil;
  SymbType_ptr type = SymbTable_get_var_type(st, v);
  if (type == nullptr || !SymbType_is_enum(type)) return Nil;
  node_ptr values = SymbType_get_enum_type_values(type);
  return values != Nil ? car(values) : Nil;
}

bool Compile_is_taken_branch_value(node_ptr value, node_ptr filler) {
  if (filler == Nil || !is_case_chain(value)) return false;
  int kept = 0;
  auto counts = [&](node_ptr v) {
    if (v == filler) return true;
    ++kept;
    return !is_case_chain(v) || Compile_is_taken_branch_value(v, filler);
  };
  node_ptr c = value;
  for (; is_case_chain(c); c = cdr(c)) {
    if (!counts(cdr(car(c)))) return false;
  }
  // A kept value always ends in a value: a chain that may fail is the
  // user's own.
  if (node_is_failure(c) || !counts(c)) return false;
  return kept <= 1;
}
