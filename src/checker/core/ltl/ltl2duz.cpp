// The LTL tableau translation: temporal operators are normalised to X, Y,
// U and S over | and !, every X, Y, U, S and & subformula gets a fresh name
// (a variable for X and Y, a define for the others), and the constraints
// that tie the names to their subformulas make up a model-language module.
#include "checker/core/ltl/ltl2duz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/compileCheck.h"
#include "checker/core/compile/compileInstantiate.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/pne/PredicateNormaliser.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/assoc.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/wff.h"
#include "kit/Owned.h"

namespace {

// The working state of one translation lives in the environment under
// these keys.
constexpr const char* kDefines = "l2sDefDecl";
constexpr const char* kTrans = "l2sTraDecl";
constexpr const char* kInits = "l2sIniDecl";
constexpr const char* kJustice = "l2sJusDecl";
constexpr const char* kFutureVars = "l2sFVarDecl";
constexpr const char* kPastVars = "l2sPVarDecl";
constexpr const char* kNames = "l2sE2N";
constexpr const char* kNextName = "l2sUPN";
constexpr const char* kSpecNumber = "l2sSN";
constexpr const char* kCounter = "ltl_spec_counter";

// Integers are kept as pointer-sized values with an offset, so that a
// stored 0 is not mistaken for an absent key.
void* l2s_int_value(long value) { return reinterpret_cast<void*>(value); }
long l2s_value_int(void* value) { return reinterpret_cast<long>(value); }

struct Tableau {
  MarvoEnv_ptr env;
  SymbTable_ptr st;
  NodeMgr_ptr nodes;
  const char* var_prefix;
  const char* var_suffix;
  int flags;

  NodeList_ptr list(const char* key) const { return MarvoEnv_get_as<NodeList_ptr>(env, key); }
  hash_ptr names() const { return MarvoEnv_get_as<hash_ptr>(env, kNames); }
  unsigned spec_number() const {
    return static_cast<unsigned>(l2s_value_int(MarvoEnv_get_value(env, kSpecNumber)) - 2);
  }
  node_ptr node(int kind, node_ptr l, node_ptr r = Nil) const { return NodeMgr_find_node(nodes, kind, l, r); }
  // What normalise and transform made of each node met, by node (and
  // polarity): an operand the normalisation reads twice (<->, xnor and xor
  // read both of theirs so) is normalised and transformed once, not once
  // per path to it.
  mutable std::unordered_map<node_ptr, node_ptr> normalised{};
  mutable std::unordered_map<node_ptr, node_ptr> transformed[2]{};
};

// Appends unless an equal (shared) node is there already: the lists are
// ordered sets.
void l2s_add(const Tableau& t, const char* key, node_ptr entry) {
  NodeList_ptr l = t.list(key);
  if (!NodeList_belongs_to(l, entry)) NodeList_append(l, entry);
}

// Sets up the working state for specification number n, and takes it down
// on every path out of the translation.
class TableauState {
 public:
  TableauState(MarvoEnv_ptr env, unsigned n) : env_(env) {
    for (const char* key : {kDefines, kTrans, kInits, kJustice, kFutureVars, kPastVars}) {
      MarvoEnv_set_value(env, key, NodeList_create());
    }
    MarvoEnv_set_value(env, kNames, new_assoc());
    MarvoEnv_set_value(env, kNextName, l2s_int_value(1));
    MarvoEnv_set_value(env, kSpecNumber, l2s_int_value(static_cast<long>(n) + 2));
  }
  ~TableauState() {
    for (const char* key : {kDefines, kTrans, kInits, kJustice, kFutureVars, kPastVars}) {
      NodeList_destroy(static_cast<NodeList_ptr>(MarvoEnv_remove_value(env_, key)));
    }
    free_assoc(static_cast<hash_ptr>(MarvoEnv_remove_value(env_, kNames)));
  }
  TableauState(const TableauState&) = delete;
  TableauState& operator=(const TableauState&) = delete;

 private:
  MarvoEnv_ptr env_;
};

// Puts the model parser's line counter back, whatever way the translation
// ends.
class LineGuard {
 public:
  explicit LineGuard(int line) : held_(marvo_yylineno) { marvo_yylineno = line; }
  ~LineGuard() { marvo_yylineno = held_; }
  LineGuard(const LineGuard&) = delete;
  LineGuard& operator=(const LineGuard&) = delete;

 private:
  int held_;
};

[[noreturn]] void l2s_unexpected(MarvoEnv_ptr env, const char* where, node_ptr n) {
  StreamMgr_nprint_error(MarvoEnv_get_stream_mgr(env), MarvoEnv_get_wff_printer(env),
                         "Unexpected expression found during %s: %N\n", where, n);
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(env), 1);
}

bool l2s_is_temporal_or_boolean(int kind) {
  switch (kind) {
    case IMPLIES:
    case IFF:
    case XNOR:
    case XOR:
    case AND:
    case OR:
    case NOT:
    case UNTIL:
    case SINCE:
    case OP_NEXT:
    case OP_PREC:
    case OP_GLOBAL:
    case OP_FUTURE:
    case OP_HISTORICAL:
    case OP_ONCE:
    case OP_NOTPRECNOT:
      return true;
    default:
      return false;
  }
}

// Operators the tableau has no rule for.
bool l2s_is_rejected(int kind) {
  switch (kind) {
    case RELEASES:
    case TRIGGERED:
    case BOUNDED_U:
    case BOUNDED_S:
    case EX:
    case AX:
    case EF:
    case AF:
    case EG:
    case AG:
    case EU:
    case AU:
    case EBF:
    case EBG:
    case ABF:
    case ABG:
    case X_TILDE:
    case Y_TILDE:
    case AT_NEXT:
    case AT_LAST:
    case TIME_UNTIL:
    case TIME_SINCE:
      return true;
    default:
      return false;
  }
}

// Atomic propositions: everything below the boolean and temporal
// connectives (comparisons, arithmetic, case, names, constants).
bool l2s_is_leaf(node_ptr n) {
  return n == Nil || (!l2s_is_temporal_or_boolean(node_get_type(n)) && !l2s_is_rejected(node_get_type(n)));
}

// The first sub-formula with an operator the tableau has no rule for; it
// is reported before the predicate normaliser, which has no rule for the
// branching-time ones either.
node_ptr l2s_find_rejected(node_ptr e) {
  if (e == Nil || node_is_leaf(e)) return Nil;
  if (l2s_is_rejected(node_get_type(e))) return e;
  if (!l2s_is_temporal_or_boolean(node_get_type(e))) return Nil;
  node_ptr found = l2s_find_rejected(car(e));
  return found != Nil ? found : l2s_find_rejected(cdr(e));
}

node_ptr l2s_share(const Tableau& t, ExprMgr_ptr exprs, node_ptr e) {
  if (e == Nil) return Nil;
  const int kind = node_get_type(e);
  switch (kind) {
    case ATOM:
      return NodeMgr_find_atom(t.nodes, e);
    case TRUE:
    case FALSE:
    case NUMBER:
      return t.node(kind, car(e), cdr(e));
    case NEXT:
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(t.env), "Unexpected next operator.\n");
    case NOT:
    case UMINUS:
      // Double negation cancels.
      if (car(e) != Nil && node_get_type(car(e)) == kind) return l2s_share(t, exprs, car(car(e)));
      return ExprMgr_resolve(exprs, t.st, kind, l2s_share(t, exprs, car(e)), Nil);
    default:
      break;
  }
  if (node_is_leaf(e)) return t.node(kind, car(e), cdr(e));
  if (kind == DOT || kind == ARRAY || kind == CONS || kind == COLON || kind == CASE || kind == IFTHENELSE) {
    return t.node(kind, l2s_share(t, exprs, car(e)), l2s_share(t, exprs, cdr(e)));
  }
  return ExprMgr_resolve(exprs, t.st, kind, l2s_share(t, exprs, car(e)), l2s_share(t, exprs, cdr(e)));
}

node_ptr l2s_normalise_once(const Tableau& t, node_ptr e);

node_ptr l2s_normalise(const Tableau& t, node_ptr e) {
  if (l2s_is_leaf(e)) return e;
  auto known = t.normalised.find(e);
  if (known != t.normalised.end()) return known->second;
  node_ptr result = l2s_normalise_once(t, e);
  t.normalised.emplace(e, result);
  return result;
}

node_ptr l2s_normalise_once(const Tableau& t, node_ptr e) {
  const int kind = node_get_type(e);
  auto n = [&](node_ptr x) { return l2s_normalise(t, x); };
  auto lnot = [&](node_ptr x) { return t.node(NOT, x); };
  auto lor = [&](node_ptr a, node_ptr b) { return t.node(OR, a, b); };
  node_ptr truth = t.node(TRUE, Nil);
  switch (kind) {
    case IMPLIES:
      return lor(lnot(n(car(e))), n(cdr(e)));
    case IFF:
    case XNOR: {
      node_ptr a = n(car(e));
      node_ptr b = n(cdr(e));
      return lor(lnot(lor(lnot(a), lnot(b))), lnot(lor(a, b)));
    }
    case XOR: {
      node_ptr a = n(car(e));
      node_ptr b = n(cdr(e));
      return lor(lnot(lor(lnot(a), b)), lnot(lor(a, lnot(b))));
    }
    case AND:
      return lnot(lor(lnot(n(car(e))), lnot(n(cdr(e)))));
    case OR:
      return lor(n(car(e)), n(cdr(e)));
    case NOT:
      return lnot(n(car(e)));
    case UNTIL:
    case SINCE:
      return t.node(kind, n(car(e)), n(cdr(e)));
    case OP_NEXT:
    case OP_PREC:
      return t.node(kind, n(car(e)));
    case OP_GLOBAL:
      return lnot(t.node(UNTIL, truth, lnot(n(car(e)))));
    case OP_FUTURE:
      return t.node(UNTIL, truth, n(car(e)));
    case OP_HISTORICAL:
      return lnot(t.node(SINCE, truth, lnot(n(car(e)))));
    case OP_ONCE:
      return t.node(SINCE, truth, n(car(e)));
    case OP_NOTPRECNOT:
      return lnot(t.node(OP_PREC, lnot(n(car(e)))));
    default:
      l2s_unexpected(t.env, "normalise_formula", e);
  }
}

// A fresh name: the first of prefix, n, suffix, k (k counting up) that the
// symbol table does not define.
node_ptr l2s_generate_name(const Tableau& t) {
  long k = l2s_value_int(MarvoEnv_get_value(t.env, kNextName)) - 1;
  node_ptr name = Nil;
  for (;; ++k) {
    // Names are kept whole: a cut name could meet another one.
    const std::string text = std::string(t.var_prefix)
                                 .append(std::to_string(t.spec_number()))
                                 .append(t.var_suffix)
                                 .append(std::to_string(static_cast<int>(k)));
    name = sym_intern(t.env, text.c_str());
    if (!SymbTable_is_symbol_declared(t.st, CompileFlatten_concat_contexts(t.env, Nil, name))) break;
  }
  MarvoEnv_set_value(t.env, kNextName, l2s_int_value(k + 2));
  return name;
}

node_ptr l2s_name_of(const Tableau& t, node_ptr e, bool force) {
  auto* known = static_cast<node_ptr>(find_assoc(t.names(), e));
  if (known != Nil) return known;
  node_ptr name;
  if (l2s_is_leaf(e) && !force) {
    name = e;
  } else if (l2s_is_leaf(e) || l2s_is_temporal_or_boolean(node_get_type(e))) {
    name = l2s_generate_name(t);
  } else {
    l2s_unexpected(t.env, "expr_to_name", e);
  }
  insert_assoc(t.names(), e, name);
  return name;
}

// The transition constraint tying `now` to `later` at the next step: an
// equality, or `from -> to` with the implication flag.
node_ptr l2s_tie(const Tableau& t, node_ptr lhs, node_ptr rhs, node_ptr from, node_ptr to) {
  if ((t.flags & LTL2DUZ_IMPLICATIONS) != 0) return t.node(IMPLIES, from, to);
  return t.node(EQUAL, lhs, rhs);
}

node_ptr l2s_transform_once(const Tableau& t, node_ptr e, bool positive);

// The names and lists are made on the first visit, in the order the
// transformation meets them; a later visit finds its result.
node_ptr l2s_transform(const Tableau& t, node_ptr e, bool positive) {
  if (l2s_is_leaf(e)) return e;
  auto& known = t.transformed[positive ? 1 : 0];
  auto found = known.find(e);
  if (found != known.end()) return found->second;
  node_ptr result = l2s_transform_once(t, e, positive);
  known.emplace(e, result);
  return result;
}

node_ptr l2s_transform_once(const Tableau& t, node_ptr e, bool positive) {
  node_ptr falsity = t.node(FALSE, Nil);
  switch (node_get_type(e)) {
    case OR: {
      // The fresh names, the lists and so the tableau's variables and
      // their order follow the order the operands are transformed in: the
      // right one first, always, as the traces have been made (left to
      // the compiler, the order differed between compilers).
      node_ptr r = l2s_transform(t, cdr(e), positive);
      return t.node(OR, l2s_transform(t, car(e), positive), r);
    }
    case NOT:
      return t.node(NOT, l2s_transform(t, car(e), !positive));
    case AND: {
      node_ptr name = l2s_name_of(t, e, false);
      node_ptr r = l2s_transform(t, cdr(e), positive);  // right first, as for OR
      node_ptr body = t.node(AND, l2s_transform(t, car(e), positive), r);
      l2s_add(t, kDefines, t.node(EQDEF, name, body));
      return name;
    }
    case OP_NEXT: {
      node_ptr name = l2s_name_of(t, e, false);
      node_ptr next_a = t.node(NEXT, l2s_transform(t, car(e), positive));
      l2s_add(t, kFutureVars, name);
      l2s_add(t, kTrans, l2s_tie(t, next_a, name, name, next_a));
      return name;
    }
    case OP_PREC: {
      node_ptr name = l2s_name_of(t, e, false);
      node_ptr a = l2s_transform(t, car(e), positive);
      node_ptr next_name = t.node(NEXT, name);
      l2s_add(t, kPastVars, name);
      l2s_add(t, kTrans, l2s_tie(t, a, next_name, a, next_name));
      if ((t.flags & LTL2DUZ_NO_PAST_INIT) == 0) l2s_add(t, kInits, t.node(EQUAL, name, falsity));
      return name;
    }
    case UNTIL: {
      node_ptr name = l2s_name_of(t, e, false);
      node_ptr later = l2s_name_of(t, t.node(OP_NEXT, e), false);
      node_ptr a = l2s_transform(t, car(e), positive);
      node_ptr b = l2s_transform(t, cdr(e), positive);
      l2s_add(t, kFutureVars, later);
      l2s_add(t, kDefines, t.node(EQDEF, name, t.node(OR, b, t.node(AND, a, later))));
      node_ptr next_name = t.node(NEXT, name);
      l2s_add(t, kTrans, l2s_tie(t, next_name, later, later, next_name));
      // Under an even number of negations the until must be fulfilled; with
      // the positive-only flag the others need no fairness.
      const bool skip =
          (t.flags & LTL2DUZ_SAFETY) != 0 || ((t.flags & LTL2DUZ_POSITIVE_JUSTICE_ONLY) != 0 && !positive);
      if (!skip) l2s_add(t, kJustice, t.node(OR, t.node(NOT, name), b));
      return name;
    }
    case SINCE: {
      node_ptr name = l2s_name_of(t, e, false);
      node_ptr earlier = l2s_name_of(t, t.node(OP_PREC, e), false);
      node_ptr a = l2s_transform(t, car(e), positive);
      node_ptr b = l2s_transform(t, cdr(e), positive);
      l2s_add(t, kPastVars, earlier);
      l2s_add(t, kDefines, t.node(EQDEF, name, t.node(OR, b, t.node(AND, a, earlier))));
      node_ptr next_earlier = t.node(NEXT, earlier);
      l2s_add(t, kTrans, l2s_tie(t, name, next_earlier, name, next_earlier));
      if ((t.flags & LTL2DUZ_NO_PAST_INIT) == 0) l2s_add(t, kInits, t.node(EQUAL, earlier, falsity));
      return name;
    }
    default:
      l2s_unexpected(t.env, "transform_ltl_expression", e);
  }
}

// The entries of a list, last created first.
std::vector<node_ptr> l2s_reversed(NodeList_ptr list) {
  std::vector<node_ptr> out;
  for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    out.push_back(static_cast<node_ptr>(NodeList_get_elem_at(list, it)));
  }
  std::reverse(out.begin(), out.end());
  return out;
}

node_ptr l2s_cons_list(const Tableau& t, const std::vector<node_ptr>& items) {
  node_ptr l = Nil;
  for (auto it = items.rbegin(); it != items.rend(); ++it) l = NodeMgr_cons(t.nodes, *it, l);
  return l;
}

// The sub-expressions that the constraints of a tableau share and that are
// large written out get a DEFINE of their own, read by name: the
// normalisation writes each operand of <->, xnor and xor twice, and
// whatever reads the module (flattening, type checking, the encodings)
// would otherwise meet a chain of them as a tree that doubles at each
// link. Small shared ones stay as they are.
class L2sSharedNames {
 public:
  explicit L2sSharedNames(const Tableau& t) : t_(t) {}

  // Counts the readers of each node below e; every expression is counted
  // before any is named.
  void count(node_ptr e) {
    if (opaque(e)) return;
    if (++readers_[e] > 1) return;
    count(car(e));
    count(cdr(e));
  }

  // e with its shared large sub-expressions named.
  node_ptr name(node_ptr e) {
    if (opaque(e)) return e;
    auto known = named_.find(e);
    if (known != named_.end()) return known->second;
    node_ptr l = name(car(e));
    node_ptr r = name(cdr(e));
    node_ptr result = l == car(e) && r == cdr(e) ? e : NodeMgr_find_node(t_.nodes, node_get_type(e), l, r);
    const int kind = node_get_type(e);
    const bool connective = kind == OR || kind == AND || kind == NOT;
    if (connective && readers_[e] > 1 && written(e) >= kSharedSize) {
      node_ptr n = l2s_generate_name(t_);
      defines_.push_back(t_.node(EQDEF, n, result));
      result = n;
    }
    named_.emplace(e, result);
    return result;
  }

  // The DEFINEs made, in the order they were made.
  const std::vector<node_ptr>& defines() const { return defines_; }

 private:
  // The nodes written out from which a shared sub-expression is named.
  static constexpr long long kSharedSize = 32;

  // Names and constants are read whole.
  static bool opaque(node_ptr e) {
    if (e == Nil || node_is_leaf(e)) return true;
    const int kind = node_get_type(e);
    return kind == ATOM || kind == DOT || kind == ARRAY || kind == BIT || kind == CONTEXT;
  }

  long long written(node_ptr e) {
    if (opaque(e)) return 1;
    auto known = size_.find(e);
    if (known != size_.end()) return known->second;
    const long long n = std::min(kSharedSize, 1 + written(car(e)) + written(cdr(e)));
    size_.emplace(e, n);
    return n;
  }

  const Tableau& t_;
  std::unordered_map<node_ptr, int> readers_;     // per node: the nodes and constraints that read it
  std::unordered_map<node_ptr, node_ptr> named_;  // per node: it with its shared parts named
  std::unordered_map<node_ptr, long long> size_;  // per node: its nodes written out, up to kSharedSize
  std::vector<node_ptr> defines_;
};

node_ptr l2s_generate_module(const Tableau& t, node_ptr top, bool single_justice, const char* module_prefix) {
  node_ptr boolean = t.node(BOOLEAN, Nil);
  std::vector<node_ptr> sections;
  std::vector<node_ptr> vars;
  for (node_ptr v : l2s_reversed(t.list(kFutureVars))) vars.push_back(t.node(COLON, v, boolean));
  for (node_ptr v : l2s_reversed(t.list(kPastVars))) vars.push_back(t.node(COLON, v, boolean));
  sections.push_back(NodeMgr_new_node(t.nodes, VAR, l2s_cons_list(t, vars), Nil));
  L2sSharedNames shared(t);
  std::vector<node_ptr> defines = l2s_reversed(t.list(kDefines));
  std::vector<node_ptr> justices = l2s_reversed(t.list(kJustice));
  std::vector<node_ptr> inits = l2s_reversed(t.list(kInits));
  std::vector<node_ptr> transes = l2s_reversed(t.list(kTrans));
  shared.count(top);
  for (const auto* list : {&defines, &justices, &inits, &transes}) {
    for (node_ptr e : *list) shared.count(list == &defines ? cdr(e) : e);
  }
  top = shared.name(top);
  for (node_ptr& d : defines) d = t.node(EQDEF, car(d), shared.name(cdr(d)));
  for (auto* list : {&justices, &inits, &transes}) {
    for (node_ptr& e : *list) e = shared.name(e);
  }
  // The names made come after the tableau's own, last made first.
  std::vector<node_ptr> all_defines(shared.defines().rbegin(), shared.defines().rend());
  all_defines.insert(all_defines.end(), defines.begin(), defines.end());
  sections.push_back(NodeMgr_new_node(t.nodes, DEFINE, l2s_cons_list(t, all_defines), Nil));
  if (single_justice) {
    // One fairness flag F stands for all justice constraints: each ri
    // remembers that Ji held since F was last true, and F is true when all
    // of them did.
    const std::string text =
        std::string(t.var_prefix).append(std::to_string(t.spec_number())).append(t.var_suffix).append("_one_fairness");
    node_ptr flag = sym_intern(t.env, text.c_str());
    // The justice constraints in list order.
    std::vector<node_ptr> justice(justices.rbegin(), justices.rend());
    std::vector<node_ptr> remembered;
    for (node_ptr j : justice) remembered.push_back(l2s_name_of(t, j, true));
    node_ptr all = Nil;
    for (node_ptr r : remembered) all = all == Nil ? r : t.node(AND, all, r);
    if (all == Nil) all = t.node(TRUE, Nil);
    sections.push_back(NodeMgr_new_node(t.nodes, JUSTICE, flag, Nil));
    sections.push_back(NodeMgr_new_node(t.nodes, DEFINE, NodeMgr_cons(t.nodes, t.node(EQDEF, flag, all), Nil), Nil));
    for (size_t i = justice.size(); i-- > 0;) {
      node_ptr j = justice[i];
      node_ptr r = remembered[i];
      node_ptr next_r = t.node(NEXT, r);
      sections.push_back(NodeMgr_new_node(t.nodes, TRANS, t.node(IMPLIES, flag, t.node(IFF, j, next_r)), Nil));
      sections.push_back(NodeMgr_new_node(
          t.nodes, TRANS, t.node(IMPLIES, t.node(NOT, flag), t.node(IFF, t.node(OR, r, j), next_r)), Nil));
      sections.push_back(NodeMgr_new_node(t.nodes, INIT, t.node(NOT, r), Nil));
      sections.push_back(NodeMgr_new_node(t.nodes, VAR, NodeMgr_cons(t.nodes, t.node(COLON, r, boolean), Nil), Nil));
    }
  }
  sections.push_back(NodeMgr_new_node(t.nodes, INIT, top, Nil));
  if (!single_justice) {
    for (node_ptr j : justices) sections.push_back(NodeMgr_new_node(t.nodes, JUSTICE, j, Nil));
  }
  for (node_ptr i : inits) sections.push_back(NodeMgr_new_node(t.nodes, INIT, i, Nil));
  for (node_ptr tr : transes) sections.push_back(NodeMgr_new_node(t.nodes, TRANS, tr, Nil));

  const std::string name = std::string(module_prefix).append(std::to_string(t.spec_number()));
  // A module body is kept last section first, as the parser leaves it.
  node_ptr body = Nil;
  for (node_ptr s : sections) body = NodeMgr_cons(t.nodes, s, body);
  node_ptr head = NodeMgr_new_node(t.nodes, MODTYPE, sym_intern(t.env, name.c_str()), Nil);
  return NodeMgr_new_node(t.nodes, MODULE, head, body);
}

NodeList_ptr l2s_copy_list(NodeList_ptr list) { return NodeList_copy(list); }

// next() of an operand that reads no variable but frozen ones is the
// operand: a frozen variable keeps its value at every step, and a
// connection that feeds a constant to a port leaves next(0) where
// next(port) was. The tableau has no rule for next.
node_ptr l2s_drop_constant_next(const Tableau& t, node_ptr e) {
  if (e == Nil || node_is_leaf(e)) return e;
  const int kind = node_get_type(e);
  if (kind == ATOM || kind == DOT || kind == ARRAY || kind == CONTEXT || kind == BIT) return e;
  node_ptr l = l2s_drop_constant_next(t, car(e));
  if (kind == NEXT) {
    Set_t deps = Formula_GetDependencies(t.st, l, Nil);
    bool constant = true;
    Set_Iterator_t it;
    SET_FOREACH(deps, it) {
      constant = constant && SymbTable_is_symbol_frozen_var(t.st, static_cast<node_ptr>(Set_GetMember(deps, it)));
    }
    Set_ReleaseSet(deps);
    if (constant) return l;
    return l == car(e) ? e : t.node(NEXT, l);
  }
  node_ptr r = l2s_drop_constant_next(t, cdr(e));
  return l == car(e) && r == cdr(e) ? e : t.node(kind, l, r);
}

}  // namespace

node_ptr ltl2duz_core_extended(SymbTable_ptr st, unsigned n, node_ptr formula, const TableauNamePrefixes* names,
                               int flags, TableauVarLists* lists, node_ptr* invariant) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  Tableau t{env,
            st,
            MarvoEnv_get_node_mgr(env),
            names != nullptr && names->var_prefix != nullptr ? names->var_prefix : "LTL_",
            names != nullptr && names->var_suffix != nullptr ? names->var_suffix : "_SPECF_",
            flags};
  const char* module_prefix = names != nullptr && names->module_prefix != nullptr ? names->module_prefix : "ltl_spec_";
  LineGuard line(node_get_lineno(formula));
  node_ptr f = l2s_drop_constant_next(t, Compile_remove_ltl_bop(env, formula));
  node_ptr rejected = l2s_find_rejected(f);
  if (rejected != Nil) l2s_unexpected(env, "normalise_formula", rejected);
  if ((flags & LTL2DUZ_SHARED_REBUILD) != 0) {
    f = l2s_share(t, MarvoEnv_get_expr_mgr(env), f);
  } else {
    Compile_check_next(st, f, Nil, false);
    MasterCompilePredicateNormaliser_ptr pne = MasterCompilePredicateNormaliser_create(st);
    teld::Owned<MasterCompilePredicateNormaliser_destroy> pne_guard(pne);
    f = MasterCompilePredicateNormaliser_normalise_expr(pne, f, true);
  }
  if ((flags & LTL2DUZ_SAFETY) != 0) f = Wff2Nnf(env, f);
  f = l2s_normalise(t, f);
  TableauState state(env, n);
  node_ptr top = l2s_transform(t, f, true);
  node_ptr module = l2s_generate_module(t, top, (flags & LTL2DUZ_SINGLE_JUSTICE) != 0, module_prefix);
  if ((flags & LTL2DUZ_VAR_LISTS) != 0 && (flags & LTL2DUZ_NO_PAST_INIT) != 0 && lists != nullptr) {
    lists->future_vars = l2s_copy_list(t.list(kFutureVars));
    lists->past_vars = l2s_copy_list(t.list(kPastVars));
  }
  if (invariant != nullptr && (flags & LTL2DUZ_SAFETY) != 0) {
    // Some tableau variable is true: the negation of all of them false.
    node_ptr none = Nil;
    for (const char* key : {kPastVars, kFutureVars}) {
      NodeList_ptr vars = t.list(key);
      for (ListIter it = NodeList_get_first_iter(vars); !ListIter_is_end(it); it = ListIter_get_next(it)) {
        node_ptr off = t.node(NOT, static_cast<node_ptr>(NodeList_get_elem_at(vars, it)));
        none = none == Nil ? off : t.node(AND, none, off);
      }
    }
    *invariant = none == Nil ? t.node(FALSE, Nil) : t.node(NOT, none);
  }
  return module;
}

node_ptr ltl2duz_core(SymbTable_ptr st, unsigned n, node_ptr formula, bool single_justice, bool safety,
                      const TableauNamePrefixes* names, node_ptr* invariant) {
  int flags = LTL2DUZ_POSITIVE_JUSTICE_ONLY;
  if (single_justice) flags |= LTL2DUZ_SINGLE_JUSTICE;
  if (safety) flags |= LTL2DUZ_SAFETY | LTL2DUZ_IMPLICATIONS;
  return ltl2duz_core_extended(st, n, formula, names, flags, nullptr, invariant);
}

node_ptr ltl2duz(SymbTable_ptr st, unsigned n, node_ptr formula) {
  return ltl2duz_core(st, n, formula, false, false, nullptr, nullptr);
}

node_ptr ltl2duz_single_justice(SymbTable_ptr st, unsigned n, node_ptr formula) {
  return ltl2duz_core(st, n, formula, true, false, nullptr, nullptr);
}

node_ptr safetyltl2duz(SymbTable_ptr st, unsigned n, node_ptr formula, node_ptr* invariant) {
  return ltl2duz_core(st, n, formula, false, true, nullptr, invariant);
}

namespace {

template <typename Translate>
void l2s_to_hierarchy(MarvoEnv_ptr env, node_ptr formula, node_ptr context, SymbLayer_ptr layer,
                      FlatHierarchy_ptr hierarchy, Translate translate) {
  const unsigned n = MarvoEnv_has_value(env, kCounter)
                         ? static_cast<unsigned>(l2s_value_int(MarvoEnv_get_value(env, kCounter)) - 2)
                         : 0;
  if (formula != Nil && node_get_type(formula) == TRUE) return;
  // The module name grows with the counter: no check is refused for its
  // number.
  const std::string name = std::string("ltl_spec_").append(std::to_string(n));
  MarvoEnv_set_value(env, kCounter, l2s_int_value(static_cast<long>(n) + 1 + 2));
  SymbTable_ptr st = FlatHierarchy_get_symb_table(hierarchy);
  node_ptr module = translate(st, n, formula);
  CompileFlatten_hash_module(env, module);
  OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
  if (opt_verbose_level_gt(opts, 0)) {
    Logger_log(MarvoEnv_get_logger(env), "Flattening the generated tableau....");
  }
  FlatHierarchy_ptr tableau =
      Compile_FlattenHierarchy(env, st, layer, sym_intern(env, name.c_str()), context, Nil, false, false, nullptr);
  FlatHierarchy_mergeinto(hierarchy, tableau);
  FlatHierarchy_destroy(tableau);
}

}  // namespace

void Ltl_spec_to_hierarchy(MarvoEnv_ptr env, node_ptr formula, node_ptr context, Ltl2duzTranslator translator,
                           SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy) {
  l2s_to_hierarchy(env, formula, context, layer, hierarchy,
                   [&](SymbTable_ptr st, unsigned n, node_ptr f) { return translator(st, n, f); });
}

void Ltl_spec_to_hierarchy_safety(MarvoEnv_ptr env, node_ptr formula, node_ptr context,
                                  Ltl2duzSafetyTranslator translator, SymbLayer_ptr layer, FlatHierarchy_ptr hierarchy,
                                  node_ptr* invariant) {
  l2s_to_hierarchy(env, formula, context, layer, hierarchy,
                   [&](SymbTable_ptr st, unsigned n, node_ptr f) { return translator(st, n, f, invariant); });
}
