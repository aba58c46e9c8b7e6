// The translation of a boolean machine and a property into an AIGER
// circuit: the property's preparation (invariant monitor or LTL tableau),
// the fast copy of a circuit read from AIGER, the default encoding with
// one input per state variable, latch inlining, the expression-to-gate
// conversion, the literal maps and the files written.
#include "extension/core/aig/Duz2Aig.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "aig/graph/aiger.h"
#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/dependency/FormulaDependency.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/bool/BoolEnc.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/ltl/ltl2duz.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeAddressHash.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/PropRewriter.h"
#include "checker/core/utils/EnvObject_private.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "extension/core/aig/Aig2Duz.h"
#include "extension/core/aig/aig.h"
#include "extension/core/aig/aigWalk.h"
#include "kit/OutputFile.h"
#include "kit/Owned.h"

namespace {

struct NodeHash {
  std::size_t operator()(node_ptr n) const { return std::hash<const void*>()(n); }
};
typedef std::unordered_map<node_ptr, node_ptr, NodeHash> NodeMap;
typedef std::unordered_set<node_ptr, NodeHash> NodeSet;

// A set that keeps the order of insertion.
struct OrderedSet {
  std::vector<node_ptr> items;
  NodeSet members;
  bool add(node_ptr n) {
    if (!members.insert(n).second) return false;
    items.push_back(n);
    return true;
  }
  bool has(node_ptr n) const { return members.count(n) != 0; }
};

// A (node, under next) pair: the key of the walks whose result depends on
// the context.
struct Keyed {
  node_ptr node;
  bool next;
  bool operator==(const Keyed& o) const { return node == o.node && next == o.next; }
};
struct KeyedHash {
  std::size_t operator()(const Keyed& k) const { return std::hash<const void*>()(k.node) * 2 + (k.next ? 1 : 0); }
};

// An entry of the latch-inlining table: next(var) is func from the second
// step on, init its value at the first.
struct Inlined {
  node_ptr var;
  node_ptr init;
  node_ptr func;
  std::vector<node_ptr> deps;  // the variables func reads under next
  bool cleared = false;
};

}  // namespace

struct Duz2Aig_TAG {
  EnvObject_TAG parent;
  BoolSexpFsm_ptr fsm;
  BddEnc_ptr enc;
  SymbTable_ptr symb_table;
  FlatHierarchy_ptr hierarchy;
  aiger* circuit;
  // Literal of each variable (of next(v): v's next-state function) and of
  // every expression converted in the current state.
  NodeSlotMap<unsigned> var2lit;
  // Literal of the expressions converted under next.
  NodeSlotMap<unsigned> next_memo;
  std::unordered_map<unsigned, node_ptr> lit2var;
  std::unordered_map<unsigned, node_ptr> index2var;
  NodeMap latch_next;
  NodeMap subst;
  std::vector<node_ptr> latches;
  NodeSet inputs;
  NodeSet prop_support;
  node_ptr initialized_var;
  node_ptr model_valid_var;
  SymbLayer_ptr layer;
  std::vector<node_ptr> property;
  // The property's expressions without the guard of the model-valid latch
  // (the variables they read must not be dropped as unused).
  std::vector<node_ptr> property_core;
  node_ptr init;
  node_ptr trans;
  node_ptr invar;
  bool property_set;
  bool converted;
  bool from_aiger;
  unsigned next_lit;
};

namespace {

MarvoEnv_ptr d2a_env(Duz2Aig_ptr self) { return ENV_OBJ_GET_ENV(self); }

node_ptr d2a_find(Duz2Aig_ptr self, int kind, node_ptr l, node_ptr r = Nil) {
  return NodeMgr_find_node(MarvoEnv_get_node_mgr(d2a_env(self)), kind, l, r);
}

node_ptr d2a_name(Duz2Aig_ptr self, const std::string& text) {
  UStringMgr_ptr strings = MarvoEnv_get_string_mgr(d2a_env(self));
  node_ptr atom = d2a_find(self, ATOM, reinterpret_cast<node_ptr>(UStringMgr_find_string(strings, text.c_str())));
  return d2a_find(self, DOT, Nil, atom);
}

std::string d2a_text(Duz2Aig_ptr self, node_ptr n) {
  char* s = sprint_node(MarvoEnv_get_wff_printer(d2a_env(self)), n);
  std::string text = s != nullptr ? s : "";
  MMfree(s);
  return text;
}

bool d2a_is_name(int kind) { return kind == ATOM || kind == DOT || kind == BIT || kind == ARRAY; }

// The variable a name stands for, or null.
node_ptr d2a_resolve_var(Duz2Aig_ptr self, node_ptr name) {
  ResolveSymbol_ptr rs = SymbTable_resolve_symbol(self->symb_table, name, Nil);
  if (ResolveSymbol_is_error(rs) || !ResolveSymbol_is_var(rs)) return Nil;
  return ResolveSymbol_get_resolved_name(rs);
}

// The scalar variable of a variable: itself, or the one a bit belongs to.
node_ptr d2a_scalar(Duz2Aig_ptr self, node_ptr var) {
  if (node_get_type(var) != BIT) return var;
  BoolEnc_ptr bool_enc = BoolSexpFsm_get_bool_enc(self->fsm);
  if (BoolEnc_is_var_bit(bool_enc, var)) return BoolEnc_get_scalar_var_from_bit(bool_enc, var);
  return car(var);
}

// The variables of expr: mode 0 the variables (scalar variables of bits),
// 1 the names written outside next, 2 those written under next. False
// when expr holds a define, a constant or a kind the walk does not know.
bool duz2aig_get_support(Duz2Aig_ptr self, node_ptr expr, int mode, OrderedSet& out) {
  if (expr == Nil) return true;
  // A node is examined once in each context: a variable read both in the
  // current and the next state is seen under next as well.
  std::unordered_set<Keyed, KeyedHash> seen;
  std::vector<Keyed> stack{Keyed{expr, false}};
  while (!stack.empty()) {
    const Keyed k = stack.back();
    stack.pop_back();
    if (k.node == Nil || !seen.insert(k).second) continue;
    node_ptr n = k.node;
    switch (node_get_type(n)) {
      case FAILURE:
      case FALSE:
      case TRUE:
        break;
      case ATTIME:
      case NOT:
        stack.push_back(Keyed{car(n), k.next});
        break;
      case NEXT:
        stack.push_back(Keyed{car(n), true});
        break;
      case CASE:
      case IFTHENELSE:
        stack.push_back(Keyed{cdr(n), k.next});
        stack.push_back(Keyed{cdr(car(n)), k.next});
        stack.push_back(Keyed{car(car(n)), k.next});
        break;
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        stack.push_back(Keyed{cdr(n), k.next});
        stack.push_back(Keyed{car(n), k.next});
        break;
      case ATOM:
      case DOT:
      case BIT: {
        node_ptr var = d2a_resolve_var(self, n);
        if (var == Nil) return false;
        if (mode == 0) {
          out.add(d2a_scalar(self, var));
        } else if ((mode == 1 && !k.next) || (mode == 2 && k.next)) {
          out.add(n);
        }
        break;
      }
      default:
        return false;
    }
  }
  return true;
}

// The support of expr, through the dependency finder when the walk cannot.
void d2a_support(Duz2Aig_ptr self, node_ptr expr, OrderedSet& out) {
  if (expr == Nil) return;
  OrderedSet walked;
  if (duz2aig_get_support(self, expr, 0, walked)) {
    for (node_ptr v : walked.items) out.add(v);
    return;
  }
  Set_t deps = Formula_GetDependencies(self->symb_table, expr, Nil);
  teld::Owned<Set_ReleaseSet> release(deps);
  for (Set_Iterator_t it = Set_GetFirstIter(deps); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    out.add(d2a_scalar(self, static_cast<node_ptr>(Set_GetMember(deps, it))));
  }
}

node_ptr d2a_and(Duz2Aig_ptr self, node_ptr a, node_ptr b) {
  if (a == Nil) return b;
  if (b == Nil) return a;
  return ExprMgr_and(MarvoEnv_get_expr_mgr(d2a_env(self)), a, b);
}

// ---- The property ---------------------------------------------------------------------

// The conjuncts x of a conjunction of G F x (with G taken out of a
// conjunction, as the core form of a property does), or false.
bool d2a_gf_conjuncts(node_ptr e, std::vector<node_ptr>& out) {
  std::vector<std::pair<node_ptr, bool>> stack{{e, false}};  // (node, under G)
  while (!stack.empty()) {
    auto [n, under_g] = stack.back();
    stack.pop_back();
    switch (node_get_type(n)) {
      case AND:
        stack.emplace_back(cdr(n), under_g);
        stack.emplace_back(car(n), under_g);
        break;
      case OP_GLOBAL:
        stack.emplace_back(car(n), true);
        break;
      case OP_FUTURE:
        if (!under_g) return false;
        out.push_back(car(n));
        break;
      default:
        return false;
    }
  }
  return true;
}

// The fast path: a model read from AIGER and a property over the file's
// symbols (or what their definitions expand to).
bool d2a_try_fast_path(Duz2Aig_ptr self, Prop_ptr prop, node_ptr p) {
  MarvoEnv_ptr env = d2a_env(self);
  if (!MarvoEnv_has_value(env, ENV_AIG2DUZ)) return false;
  Aig2Duz_ptr source = AIG2DUZ(MarvoEnv_get_value(env, ENV_AIG2DUZ));
  // A recognised model is not the circuit of the file: the file holds the
  // encoding of a machine, whose properties speak of other steps.
  if (Aig2Duz_is_recognised(source)) return false;

  const bool invariant = Prop_get_type(prop) == Prop_Invar;
  std::vector<node_ptr> work, justice;
  if (invariant) {
    work.push_back(p);
  } else {
    if (node_get_type(p) != NOT || !d2a_gf_conjuncts(car(p), justice)) return false;
    // The model's justice constraints (the outputs taken as justice
    // constraints among them) restrict the paths as well.
    for (node_ptr l = SexpFsm_get_justice(SEXP_FSM(self->fsm)); l != Nil; l = cdr(l)) justice.push_back(car(l));
    work = justice;
  }
  NodeSet visited;
  while (!work.empty()) {
    node_ptr n = work.back();
    work.pop_back();
    if (!visited.insert(n).second) continue;
    switch (node_get_type(n)) {
      case FALSE:
      case TRUE:
        break;
      case CASE:
      case IFTHENELSE:
        work.push_back(car(car(n)));
        work.push_back(cdr(car(n)));
        work.push_back(cdr(n));
        break;
      case IMPLIES:
      case IFF:
      case OR:
      case XOR:
      case XNOR:
      case AND:
        work.push_back(car(n));
        work.push_back(cdr(n));
        break;
      case NOT:
        work.push_back(car(n));
        break;
      case DOT: {
        // The names the circuit knows are those of its inputs, latches and
        // gates (an output's literal names one of them, or is a constant or
        // a negation, which this walk takes apart).
        if (Aig2Duz_names_variable(source, n)) break;
        node_ptr expanded = Aig2Duz_expand_properties(source, n);
        if (expanded == n) return false;
        work.push_back(expanded);
        break;
      }
      default:
        return false;
    }
  }
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d2a_env(self));
  if (invariant) {
    self->property.push_back(ExprMgr_not(em, Aig2Duz_expand_properties(source, p)));
  } else {
    self->property.push_back(ExprMgr_true(em));
    for (node_ptr x : justice) self->property.push_back(Aig2Duz_expand_properties(source, x));
  }
  self->from_aiger = true;
  return true;
}

void d2a_set_invariant(Duz2Aig_ptr self, Prop_ptr prop, node_ptr p) {
  MarvoEnv_ptr env = d2a_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d2a_env(self));
  node_ptr b = Nil;
  if (Prop_needs_rewriting(self->symb_table, prop)) {
    // A property over inputs or next values: a monitor remembers whether
    // it held on the last transition.
    node_ptr m = SymbTable_get_fresh_symbol_name(self->symb_table, "aig_invar_monitor_var");
    SymbLayer_declare_state_var(self->layer, m, SymbTablePkg_boolean_type(env));
    self->init = d2a_and(self, self->init, m);
    self->trans =
        d2a_and(self, self->trans,
                Compile_expr2bexpr(self->enc, self->layer, ExprMgr_equal(em, d2a_find(self, NEXT, m), p, nullptr)));
    b = m;
  } else {
    b = Compile_expr2bexpr(self->enc, self->layer, p);
  }
  self->property_core.push_back(b);
  self->property.push_back(ExprMgr_not(em, ExprMgr_implies(em, self->model_valid_var, b)));
}

void d2a_set_ltl(Duz2Aig_ptr self, node_ptr p) {
  MarvoEnv_ptr env = d2a_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d2a_env(self));
  SexpFsm_ptr model = SEXP_FSM(self->fsm);
  if (SexpFsm_get_compassion(model) != Nil) {
    // A justice property cannot hold a compassion constraint: dropping it
    // would give verdicts on paths the model does not have.
    ErrorMgr_rpterr(MarvoEnv_get_error_mgr(d2a_env(self)),
                    "an LTL property of a model with COMPASSION constraints cannot be written as AIGER\n");
  }
  teld::Owned<FlatHierarchy_destroy> fh(FlatHierarchy_create(self->symb_table));
  node_ptr formula = p;
  {
    teld::Owned<MasterWffRewriter_destroy> rewriter(MasterWffRewriter_create(env));
    Pair_ptr rewritten =
        MasterWffRewriter_rewrite_formula(rewriter.get(), WFF_REWRITE_METHOD_DELAYED, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                          self->layer, fh.get(), p, LTLSPEC, true, false);
    formula = static_cast<node_ptr>(Pair_get_first(rewritten));
    Pair_destroy(rewritten);
  }
  Ltl_spec_to_hierarchy(env, ExprMgr_not(em, formula), Nil, ltl2duz, self->layer, fh.get());
  SymbLayerIter iter;
  SymbLayer_gen_iter(self->layer, &iter, STT_VAR);
  teld::Owned<Set_ReleaseSet> vars(SymbLayer_iter_to_set(self->layer, iter));
  BoolEnc_ptr bool_enc = BoolSexpFsm_get_bool_enc(self->fsm);
  BaseEnc_commit_layer(BASE_ENC(bool_enc), SymbLayer_get_name(self->layer));
  teld::Owned<BoolSexpFsm_destroy> tableau(BoolSexpFsm_create(fh.get(), vars.get(), self->enc, self->layer));
  SexpFsm_ptr t = SEXP_FSM(tableau.get());
  self->init = d2a_and(self, SexpFsm_get_init(t), self->init);
  self->trans = d2a_and(self, SexpFsm_get_trans(t), self->trans);
  self->invar = d2a_and(self, SexpFsm_get_invar(t), self->invar);
  std::vector<node_ptr> reversed;
  for (SexpFsm_ptr fsm : {t, model}) {
    for (node_ptr l = SexpFsm_get_justice(fsm); l != Nil; l = cdr(l)) {
      self->property_core.push_back(car(l));
      reversed.push_back(ExprMgr_and(em, car(l), self->model_valid_var));
    }
  }
  self->property.push_back(ExprMgr_true(em));
  self->property.push_back(self->model_valid_var);
  self->property.insert(self->property.end(), reversed.rbegin(), reversed.rend());
}

// ---- Latch inlining -------------------------------------------------------------------

// Whether one node is the negation of the other, through one De Morgan
// step at most.
bool duz2aig_match(node_ptr a, node_ptr b) {
  auto is_not_of = [](node_ptr x, node_ptr y) { return node_get_type(x) == NOT && car(x) == y; };
  if (is_not_of(a, b) || is_not_of(b, a)) return true;
  auto negated_pair = [&](node_ptr o, node_ptr n) {
    if (node_get_type(o) != OR || node_get_type(n) != AND) return false;
    auto neg = [&](node_ptr x, node_ptr y) { return is_not_of(x, y) || is_not_of(y, x); };
    return (neg(car(o), car(n)) && neg(cdr(o), cdr(n))) || (neg(car(o), cdr(n)) && neg(cdr(o), car(n)));
  };
  return negated_pair(a, b) || negated_pair(b, a);
}

struct Inliner {
  Duz2Aig_ptr self;
  NodeMap init_value;
  std::vector<Inlined> table;
  std::unordered_map<node_ptr, std::size_t, NodeHash> entry_of;

  bool is_var_name(node_ptr n) const { return d2a_is_name(node_get_type(n)) && d2a_resolve_var(self, n) != Nil; }
  bool is_next_var(node_ptr n) const { return node_get_type(n) == NEXT && is_var_name(car(n)); }

  void initial_values(node_ptr init) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d2a_env(self));
    std::vector<node_ptr> stack{init};
    NodeSet seen;
    while (!stack.empty()) {
      node_ptr n = stack.back();
      stack.pop_back();
      if (n == Nil || !seen.insert(n).second) continue;
      if (node_get_type(n) == AND) {
        stack.push_back(cdr(n));
        stack.push_back(car(n));
      } else if (is_var_name(n)) {
        init_value.emplace(n, ExprMgr_true(em));
      } else if (node_get_type(n) == NOT && is_var_name(car(n))) {
        init_value.emplace(car(n), ExprMgr_false(em));
      }
    }
  }

  // The accepted proposal next(x) := f.
  bool accept(node_ptr x, node_ptr f) {
    if (d2a_resolve_var(self, x) == Nil) return false;
    auto iv = init_value.find(x);
    if (iv == init_value.end() || entry_of.count(x) != 0) return false;
    OrderedSet deps;
    if (!duz2aig_get_support(self, f, 2, deps) || deps.has(x)) return false;
    entry_of[x] = table.size();
    table.push_back(Inlined{x, iv->second, f, deps.items});
    return true;
  }

  // The function a conjunct assigns to next(x), tried in the shapes the
  // booleanisation of an assignment takes.
  bool propose(node_ptr c) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d2a_env(self));
    const int kind = node_get_type(c);
    if (is_next_var(c)) return accept(car(c), ExprMgr_true(em));
    if (kind == NOT && is_next_var(car(c))) return accept(car(car(c)), ExprMgr_false(em));
    if (kind == IFF || kind == XNOR || kind == XOR) {
      const bool negate = kind == XOR;
      for (auto [nx, g] : {std::pair{car(c), cdr(c)}, std::pair{cdr(c), car(c)}}) {
        if (is_next_var(nx) && accept(car(nx), negate ? ExprMgr_not(em, g) : g)) return true;
      }
      return false;
    }
    // (A1 & A2) | (B1 & B2) and (A1 | A2) & (B1 | B2), B negating A.
    if ((kind == OR || kind == AND) && node_get_type(car(c)) == (kind == OR ? AND : OR) &&
        node_get_type(cdr(c)) == node_get_type(car(c))) {
      for (auto [A, B] : {std::pair{car(c), cdr(c)}, std::pair{cdr(c), car(c)}}) {
        for (auto [nx, g] : {std::pair{car(A), cdr(A)}, std::pair{cdr(A), car(A)}}) {
          if (!is_next_var(nx)) continue;
          const bool negated = (duz2aig_match(car(B), nx) && duz2aig_match(cdr(B), g)) ||
                               (duz2aig_match(car(B), g) && duz2aig_match(cdr(B), nx));
          if (negated && accept(car(nx), kind == OR ? g : ExprMgr_not(em, g))) return true;
        }
      }
      return false;
    }
    // !(!(P & Q) & (R | S)) with {R, S} = {P, Q} = {next(x), g}.
    if (kind == NOT && node_get_type(car(c)) == AND) {
      node_ptr inner = car(c);
      for (auto [np, rs] : {std::pair{car(inner), cdr(inner)}, std::pair{cdr(inner), car(inner)}}) {
        if (node_get_type(np) != NOT || node_get_type(car(np)) != AND || node_get_type(rs) != OR) continue;
        node_ptr pq = car(np);
        const bool same = (car(pq) == car(rs) && cdr(pq) == cdr(rs)) || (car(pq) == cdr(rs) && cdr(pq) == car(rs));
        if (!same) continue;
        for (auto [nx, g] : {std::pair{car(rs), cdr(rs)}, std::pair{cdr(rs), car(rs)}}) {
          if (is_next_var(nx) && accept(car(nx), g)) return true;
        }
      }
    }
    return false;
  }

  // The transition relation with the accepted assignments replaced by
  // TRUE; every AND that is not an assignment is rebuilt over its parts.
  node_ptr assignments(node_ptr trans) {
    if (trans == Nil) return Nil;
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d2a_env(self));
    std::unordered_map<node_ptr, node_ptr, NodeHash> memo;
    auto children = [&](node_ptr n, std::vector<node_ptr>& out) {
      if (node_get_type(n) == AND && !is_assignment_shape(n)) {
        out.push_back(car(n));
        out.push_back(cdr(n));
      }
    };
    auto build = [&](node_ptr n) -> node_ptr {
      if (propose(n)) return ExprMgr_true(em);
      if (node_get_type(n) == AND && !is_assignment_shape(n)) {
        return ExprMgr_and(em, memo.at(car(n)), memo.at(cdr(n)));
      }
      return n;
    };
    return aig_walk::rebuild(trans, memo, children, build);
  }

  // An AND that is itself the (A1 | A2) & (B1 | B2) form of an assignment.
  bool is_assignment_shape(node_ptr n) const {
    return node_get_type(car(n)) == OR && node_get_type(cdr(n)) == OR &&
           (is_next_var(car(car(n))) || is_next_var(cdr(car(n))) || is_next_var(car(cdr(n))) ||
            is_next_var(cdr(cdr(n))));
  }

  // A dependency cycle among the inlined variables, as its variables, or
  // empty.
  std::vector<node_ptr> find_cycle() const {
    std::vector<char> colour(table.size(), 0);  // 0 new, 1 on the path, 2 done
    for (std::size_t root = 0; root < table.size(); ++root) {
      if (table[root].cleared || colour[root] != 0) continue;
      std::vector<std::pair<std::size_t, std::size_t>> path{{root, 0}};
      colour[root] = 1;
      while (!path.empty()) {
        auto& [e, next_dep] = path.back();
        if (next_dep == table[e].deps.size()) {
          colour[e] = 2;
          path.pop_back();
          continue;
        }
        node_ptr d = table[e].deps[next_dep++];
        auto it = entry_of.find(d);
        if (it == entry_of.end() || table[it->second].cleared) continue;
        const std::size_t f = it->second;
        if (colour[f] == 1) {
          std::vector<node_ptr> cycle;
          for (std::size_t i = path.size(); i-- > 0;) {
            cycle.push_back(table[path[i].first].var);
            if (path[i].first == f) break;
          }
          return cycle;
        }
        if (colour[f] == 0) {
          colour[f] = 1;
          path.emplace_back(f, 0);
        }
      }
    }
    return {};
  }

  // Breaks the cycles: each time the variable of the cycle with the
  // smallest printed name goes back to the default encoding, until no
  // cycle is left (one un-inlining may leave another cycle).
  void break_cycles(node_ptr& init, node_ptr& trans) {
    for (std::vector<node_ptr> cycle = find_cycle(); !cycle.empty(); cycle = find_cycle()) {
      node_ptr z = cycle[0];
      std::string z_text = d2a_text(self, z);
      for (node_ptr v : cycle) {
        std::string t = d2a_text(self, v);
        if (std::strcmp(t.c_str(), z_text.c_str()) < 0) {
          z = v;
          z_text = t;
        }
      }
      Inlined& entry = table[entry_of.at(z)];
      entry.cleared = true;
      entry.deps.clear();
      for (Inlined& other : table)
        other.deps.erase(std::remove(other.deps.begin(), other.deps.end(), z), other.deps.end());
      init = d2a_and_plain(init, d2a_find(self, IFF, z, entry.init));
      trans = d2a_and_plain(trans, d2a_find(self, IFF, d2a_find(self, NEXT, z), entry.func));
    }
    std::vector<Inlined> kept;
    for (Inlined& e : table) {
      if (!e.cleared) kept.push_back(std::move(e));
    }
    table.swap(kept);
    entry_of.clear();
    for (std::size_t i = 0; i < table.size(); ++i) entry_of[table[i].var] = i;
  }

  node_ptr d2a_and_plain(node_ptr a, node_ptr b) { return a == Nil ? b : d2a_find(self, AND, a, b); }

  // The inlined variables, each after those its function reads under next.
  std::vector<std::size_t> order() const {
    std::vector<std::size_t> out;
    std::vector<char> done(table.size(), 0);
    std::vector<std::size_t> stack;
    for (std::size_t i = 0; i < table.size(); ++i) stack.push_back(i);
    while (!stack.empty()) {
      const std::size_t e = stack.back();
      if (done[e]) {
        stack.pop_back();
        continue;
      }
      std::vector<std::pair<std::string, std::size_t>> pending;
      for (node_ptr d : table[e].deps) {
        auto it = entry_of.find(d);
        if (it != entry_of.end() && !done[it->second]) pending.emplace_back(d2a_text(self, d), it->second);
      }
      if (pending.empty()) {
        done[e] = 1;
        out.push_back(e);
        stack.pop_back();
        continue;
      }
      std::sort(pending.begin(), pending.end());
      for (const auto& p : pending) stack.push_back(p.second);
    }
    return out;
  }
};

// expr rewritten bottom-up under map; NEXT nodes and names are kept unless
// the map names them.
node_ptr duz2aig_subst(Duz2Aig_ptr self, node_ptr expr, const NodeMap& map,
                       std::unordered_map<node_ptr, node_ptr, NodeHash>& memo) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(d2a_env(self));
  auto children = [&](node_ptr n, std::vector<node_ptr>& out) {
    if (map.count(n) != 0) return;
    switch (node_get_type(n)) {
      case FAILURE:
      case ARRAY:
      case FALSE:
      case TRUE:
      case NEXT:
      case DOT:
      case BIT:
        return;
      case ATOM:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        error_unreachable_code();
      default:
        if (car(n) != Nil) out.push_back(car(n));
        if (cdr(n) != Nil) out.push_back(cdr(n));
    }
  };
  auto build = [&](node_ptr n) -> node_ptr {
    auto m = map.find(n);
    if (m != map.end()) return m->second;
    switch (node_get_type(n)) {
      case FAILURE:
      case ARRAY:
      case FALSE:
      case TRUE:
      case NEXT:
      case DOT:
      case BIT:
        return n;
      default:
        return NodeMgr_find_node(nodes, node_get_type(n), car(n) != Nil ? memo.at(car(n)) : Nil,
                                 cdr(n) != Nil ? memo.at(cdr(n)) : Nil);
    }
  };
  return aig_walk::rebuild(expr, memo, children, build);
}

// Latch inlining over init' and trans'; the table of the inlined
// variables.
std::vector<Inlined> d2a_inline_latches(Duz2Aig_ptr self, node_ptr& init, node_ptr& trans) {
  Inliner in{self, {}, {}, {}};
  in.initial_values(init);
  trans = in.assignments(trans);
  in.break_cycles(init, trans);
  // Substitution in order: every next(t) becomes t's function, which by
  // then reads no inlined variable under next itself.
  NodeMap next_map;
  for (std::size_t e : in.order()) {
    Inlined& entry = in.table[e];
    std::unordered_map<node_ptr, node_ptr, NodeHash> memo;
    entry.func = duz2aig_subst(self, entry.func, next_map, memo);
    next_map[d2a_find(self, NEXT, entry.var)] = entry.func;
  }
  std::unordered_map<node_ptr, node_ptr, NodeHash> memo;
  trans = duz2aig_subst(self, trans, next_map, memo);
  NodeMap init_map;
  for (const Inlined& entry : in.table) init_map[entry.var] = entry.init;
  memo.clear();
  init = duz2aig_subst(self, init, init_map, memo);
  return in.table;
}

// ---- Conversion -----------------------------------------------------------------------

// The variables replaced by their inputs: in the initial condition every
// one, in the transition relation those under next.
node_ptr duz2aig_sub_var_with_input(Duz2Aig_ptr self, node_ptr expr, bool in_trans) {
  if (expr == Nil) return Nil;
  NodeMgr_ptr nodes = MarvoEnv_get_node_mgr(d2a_env(self));
  std::unordered_map<Keyed, node_ptr, KeyedHash> memo;
  auto children = [&](const Keyed& k, std::vector<Keyed>& out) {
    node_ptr n = k.node;
    switch (node_get_type(n)) {
      case FAILURE:
      case FALSE:
      case TRUE:
      case ARRAY:
      case DOT:
      case BIT:
        return;
      case ATOM:
      case NUMBER:
      case NUMBER_UNSIGNED_WORD:
      case NUMBER_SIGNED_WORD:
      case NUMBER_FRAC:
      case NUMBER_REAL:
      case NUMBER_EXP:
        error_unreachable_code();
      case NEXT:
        out.push_back(Keyed{car(n), true});
        return;
      default:
        if (car(n) != Nil) out.push_back(Keyed{car(n), k.next});
        if (cdr(n) != Nil) out.push_back(Keyed{cdr(n), k.next});
    }
  };
  auto build = [&](const Keyed& k) -> node_ptr {
    node_ptr n = k.node;
    switch (node_get_type(n)) {
      case FAILURE:
      case FALSE:
      case TRUE:
        return n;
      case ARRAY:
      case DOT:
      case BIT: {
        if (in_trans && !k.next) return n;
        auto s = self->subst.find(n);
        return s != self->subst.end() ? s->second : n;
      }
      case NEXT:
        return memo.at(Keyed{car(n), true});
      default:
        return NodeMgr_find_node(nodes, node_get_type(n), car(n) != Nil ? memo.at(Keyed{car(n), k.next}) : Nil,
                                 cdr(n) != Nil ? memo.at(Keyed{cdr(n), k.next}) : Nil);
    }
  };
  return aig_walk::rebuild(Keyed{expr, false}, memo, children, build);
}

unsigned d2a_take(Duz2Aig_ptr self) {
  const unsigned l = self->next_lit;
  self->next_lit += 2;
  return l;
}

void d2a_set_latch_next(Duz2Aig_ptr self, node_ptr var, node_ptr f) {
  if (self->latch_next.emplace(var, f).second) {
    self->latches.push_back(var);
  } else {
    self->latch_next[var] = f;
  }
}

// The literal of expr: gates for its connectives, inputs and latches for
// its variables, each latch with its next-state function. An explicit
// stack of frames stands for the recursion, in the same order of steps,
// so that literals come out as the recursive conversion numbers them.
unsigned duz2aig_expr_to_aig(Duz2Aig_ptr self, node_ptr root, bool root_next) {
  struct Frame {
    node_ptr e;
    bool next;
    int pc;
    unsigned v[4];
  };
  aiger* a = self->circuit;
  std::vector<Frame> stack{Frame{root, root_next, 0, {0, 0, 0, 0}}};
  unsigned ret = 0;
  // Latches whose function is being converted: met again under next, their
  // next value is not known yet.
  NodeSet open;
  auto memo_of = [&](bool next) -> auto& { return next ? self->next_memo : self->var2lit; };
  while (!stack.empty()) {
    Frame& f = stack.back();
    node_ptr e = f.e;
    const int kind = node_get_type(e);
    const bool var = kind == ARRAY || kind == DOT || kind == BIT;
    if (f.pc == 0) {
      if (var) {
        // A variable: its latch or input, made on the first meeting.
        const unsigned* known = self->var2lit.find(e);
        if (known != nullptr) {
          if (!f.next || self->inputs.count(e) != 0) {
            ret = *known;
            stack.pop_back();
            continue;
          }
          const unsigned* nx = self->var2lit.find(d2a_find(self, NEXT, e));
          if (nx == nullptr || open.count(e) != 0) error_unreachable_code();
          ret = *nx;
          stack.pop_back();
          continue;
        }
        const unsigned l = d2a_take(self);
        self->var2lit[e] = l;
        self->lit2var[l] = e;
        if (self->inputs.count(e) != 0) {
          aiger_add_input(a, l, d2a_text(self, e).c_str());
          ret = l;
          stack.pop_back();
          continue;
        }
        auto ln = self->latch_next.find(e);
        if (ln == self->latch_next.end()) {
          debug_print_sexp(d2a_env(self), e);
          error_unreachable_code();
        }
        open.insert(e);
        f.v[0] = l;
        f.pc = 1;
        stack.push_back(Frame{ln->second, false, 0, {0, 0, 0, 0}});
        continue;
      }
      auto& memo = memo_of(f.next);
      const unsigned* hit = memo.find(e);
      if (hit != nullptr && *hit != 0) {
        ret = *hit;
        stack.pop_back();
        continue;
      }
    }
    if (var) {
      // Back from the latch's function.
      const unsigned l = f.v[0];
      aiger_add_latch(a, l, ret, 0, d2a_text(self, e).c_str());
      if (SymbTable_is_symbol_frozen_var(self->symb_table, d2a_scalar(self, e))) aiger_add_reset(a, l, l);
      self->var2lit[d2a_find(self, NEXT, e)] = ret;
      open.erase(e);
      const bool next = f.next;
      ret = next ? ret : l;
      stack.pop_back();
      continue;
    }
    // The connectives: pc counts the operands converted so far.
    auto operand = [&](node_ptr child, bool next) {
      ++f.pc;
      stack.push_back(Frame{child, next, 0, {0, 0, 0, 0}});
    };
    auto finish = [&](unsigned result) {
      Frame done = stack.back();
      memo_of(done.next)[done.e] = result;
      ret = result;
      stack.pop_back();
    };
    switch (kind) {
      case FALSE:
        finish(0);
        break;
      case TRUE:
        finish(1);
        break;
      case NOT:
        if (f.pc == 0) {
          operand(car(e), f.next);
        } else {
          finish(ret ^ 1);
        }
        break;
      case NEXT:
        if (f.pc == 0) {
          operand(car(e), true);
        } else {
          finish(ret);
        }
        break;
      case AND:
        // The gate's literal is taken before its operands are converted.
        if (f.pc == 0) {
          f.v[0] = d2a_take(self);
          operand(car(e), f.next);
        } else if (f.pc == 1) {
          f.v[1] = ret;
          operand(cdr(e), f.next);
        } else {
          aiger_add_and(a, f.v[0], f.v[1], ret);
          finish(f.v[0]);
        }
        break;
      case IMPLIES:
      case OR:
      case IFF:
      case XNOR:
      case XOR:
        if (f.pc == 0) {
          operand(car(e), f.next);
        } else if (f.pc == 1) {
          f.v[1] = ret;
          operand(cdr(e), f.next);
        } else {
          const unsigned x = f.v[1], y = ret;
          if (kind == IMPLIES) {
            const unsigned g = d2a_take(self);
            aiger_add_and(a, g, x, y ^ 1);
            finish(g ^ 1);
          } else if (kind == OR) {
            const unsigned d = d2a_take(self);
            aiger_add_and(a, d, x ^ 1, y ^ 1);
            finish(d ^ 1);
          } else {
            const unsigned g = d2a_take(self);
            d2a_take(self);
            aiger_add_and(a, g, x, y ^ 1);
            aiger_add_and(a, g + 2, y, x ^ 1);
            const unsigned d = d2a_take(self);
            aiger_add_and(a, d, g ^ 1, (g + 2) ^ 1);
            finish(kind == XOR ? d ^ 1 : d);
          }
        }
        break;
      case CASE:
      case IFTHENELSE:
        // c : t; rest, the missing default of a case being false.
        if (f.pc == 0) {
          operand(car(car(e)), f.next);
        } else if (f.pc == 1) {
          f.v[1] = ret;
          operand(cdr(car(e)), f.next);
        } else if (f.pc == 2) {
          f.v[2] = ret;
          if (node_get_type(cdr(e)) == FAILURE) {
            ++f.pc;
            ret = 0;
          } else {
            operand(cdr(e), f.next);
          }
        } else {
          const unsigned c = f.v[1], t = f.v[2], rest = ret;
          const unsigned g = d2a_take(self);
          d2a_take(self);
          aiger_add_and(a, g, c, t);
          aiger_add_and(a, g + 2, c ^ 1, rest);
          const unsigned h = d2a_take(self);
          aiger_add_and(a, h, g ^ 1, (g + 2) ^ 1);
          finish(h ^ 1);
        }
        break;
      case FAILURE:
        ErrorMgr_report_failure_node(MarvoEnv_get_error_mgr(d2a_env(self)), e);
      default:
        error_unreachable_code();
    }
  }
  return ret;
}

void d2a_fill_index(Duz2Aig_ptr self) {
  aiger* a = self->circuit;
  self->index2var.clear();
  for (std::size_t i = 0; i < a->inputs.size(); ++i) {
    auto v = self->lit2var.find(a->inputs[i].lit);
    if (v != self->lit2var.end()) self->index2var[unsigned(i + 1)] = v->second;
  }
  for (std::size_t j = 0; j < a->latches.size(); ++j) {
    auto v = self->lit2var.find(a->latches[j].lit);
    if (v != self->lit2var.end()) self->index2var[unsigned(a->inputs.size() + j + 1)] = v->second;
  }
}

// A fresh input for the next value of v: "__aig_next_" and v's name, or
// that with a number when a symbol has the name already.
node_ptr d2a_next_input(Duz2Aig_ptr self, node_ptr v, NodeSet& taken) {
  const std::string base = std::string("__aig_next_") + d2a_text(self, v);
  std::string text = base;
  for (int k = 1;; ++k) {
    node_ptr n = d2a_name(self, text);
    if (!SymbTable_is_symbol_declared(self->symb_table, n) && taken.insert(n).second) return n;
    text = base + "_" + std::to_string(k);
  }
}

void d2a_fast_conversion(Duz2Aig_ptr self) {
  MarvoEnv_ptr env = d2a_env(self);
  Aig2Duz_ptr source = AIG2DUZ(MarvoEnv_get_value(env, ENV_AIG2DUZ));
  aiger* src = Aig2Duz_get_aiger(source);
  aiger* a = self->circuit;
  if (opt_verbose_level_gt(MarvoEnv_get_opts_handler(env), 0)) {
    Logger_log(MarvoEnv_get_logger(env), "duz2aig: using fast conversion from the input aiger\n");
  }
  self->var2lit.reserve(src->inputs.size() + src->latches.size() + src->ands.size() + src->outputs.size());
  for (const aiger_symbol& s : src->inputs) {
    aiger_add_input(a, s.lit, nullptr);
    node_ptr sym = Aig2Duz_get_symbol(source, s.lit);
    self->inputs.insert(sym);
    self->lit2var[s.lit] = sym;
    self->var2lit[sym] = s.lit;
  }
  for (const aiger_symbol& s : src->latches) {
    aiger_add_latch(a, s.lit, s.next, 0, nullptr);
    aiger_add_reset(a, s.lit, s.reset);
    node_ptr sym = Aig2Duz_get_symbol(source, s.lit);
    self->lit2var[s.lit] = sym;
    self->var2lit[sym] = s.lit;
  }
  for (const aiger_symbol& s : src->constraints) aiger_add_constraint(a, s.lit, nullptr);
  for (const aiger_symbol& s : src->fairness) aiger_add_fairness(a, s.lit, nullptr);
  for (const aiger_and& g : src->ands) {
    self->var2lit[Aig2Duz_get_symbol(source, g.lhs)] = g.lhs;
    aiger_add_and(a, g.lhs, g.rhs0, g.rhs1);
  }
  for (const aiger_symbol& s : src->outputs) {
    node_ptr sym = Aig2Duz_get_symbol(source, s.lit);
    if (sym != Nil) self->var2lit[sym] = s.lit;
  }
  self->next_lit = 2 * src->maxvar + 2;
}

void d2a_general_conversion(Duz2Aig_ptr self) {
  MarvoEnv_ptr env = d2a_env(self);
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(d2a_env(self));
  SymbTable_ptr st = self->symb_table;
  node_ptr init = d2a_and(self, self->invar, self->init);
  node_ptr trans = self->invar != Nil
                       ? d2a_and(self, d2a_find(self, NEXT, self->invar), d2a_and(self, self->invar, self->trans))
                       : self->trans;

  d2a_set_latch_next(self, self->initialized_var, ExprMgr_true(em));
  d2a_set_latch_next(self, self->model_valid_var, ExprMgr_true(em));

  // The boolean variables, layer class by layer class.
  OrderedSet vars;
  BoolEnc_ptr bool_enc = BoolSexpFsm_get_bool_enc(self->fsm);
  auto take_layer = [&](SymbLayer_ptr layer) {
    SymbLayerIter iter;
    for (SymbLayer_gen_iter(layer, &iter, STT_VAR); !SymbLayer_iter_is_end(layer, &iter);
         SymbLayer_iter_next(layer, &iter)) {
      node_ptr v = SymbLayer_iter_get_symbol(layer, &iter);
      if (SymbType_is_boolean(SymbTable_get_var_type(st, v))) vars.add(v);
    }
  };
  for (const char* cls : {SymbTable_get_default_layers_class_name(st), "Artifacts Class"}) {
    if (cls == nullptr || !SymbTable_layer_class_exists(st, cls)) continue;
    for (const std::string& name : *SymbTable_get_class_layer_names(st, cls)) {
      SymbLayer_ptr layer = SymbTable_get_layer(st, name.c_str());
      if (layer == nullptr) continue;
      take_layer(layer);
      const char* bool_name = BoolEnc_scalar_layer_to_bool_layer(bool_enc, name.c_str());
      SymbLayer_ptr bool_layer = bool_name != nullptr ? SymbTable_get_layer(st, bool_name) : nullptr;
      if (bool_layer != nullptr && BaseEnc_layer_occurs(BASE_ENC(bool_enc), bool_name)) take_layer(bool_layer);
    }
  }
  take_layer(self->layer);

  // What the machine and the property read (before inlining takes the
  // assignments out of the transition relation): a variable read nowhere keeps
  // no value worth a latch input.
  OrderedSet support;
  d2a_support(self, init, support);
  d2a_support(self, trans, support);
  for (node_ptr e : self->property_core) d2a_support(self, e, support);

  std::vector<Inlined> inlined;
  if (OptsHandler_get_bool_option_value(MarvoEnv_get_opts_handler(env), AIG_NEW_ENCODING_OPTION)) {
    inlined = d2a_inline_latches(self, init, trans);
  }
  std::unordered_map<node_ptr, std::size_t, NodeHash> inlined_at;
  for (std::size_t i = 0; i < inlined.size(); ++i) inlined_at[inlined[i].var] = i;

  NodeSet taken;
  node_ptr not_initialized = ExprMgr_not(em, self->initialized_var);
  for (node_ptr v : vars.items) {
    node_ptr s = d2a_scalar(self, v);
    if (SymbTable_is_symbol_frozen_var(st, s)) {
      d2a_set_latch_next(self, v, v);
    } else if (SymbTable_is_symbol_input_var(st, s)) {
      self->inputs.insert(v);
    } else if (!support.has(s) && self->prop_support.count(s) == 0) {
      d2a_set_latch_next(self, v, ExprMgr_false(em));
    } else if (inlined_at.count(v) != 0) {
      const Inlined& entry = inlined[inlined_at.at(v)];
      d2a_set_latch_next(self, v, ExprMgr_ite(em, not_initialized, entry.init, entry.func, nullptr));
    } else {
      node_ptr n = d2a_next_input(self, v, taken);
      d2a_set_latch_next(self, v, n);
      self->subst[v] = n;
      self->inputs.insert(n);
    }
  }
  node_ptr init2 = duz2aig_sub_var_with_input(self, init, false);
  node_ptr trans2 = duz2aig_sub_var_with_input(self, trans, true);
  if (init2 == Nil) init2 = ExprMgr_true(em);
  if (trans2 == Nil) trans2 = ExprMgr_true(em);
  d2a_set_latch_next(self, self->model_valid_var,
                     ExprMgr_ite(em, not_initialized, init2, ExprMgr_and(em, self->model_valid_var, trans2), nullptr));
  // The list grows while it is walked: only what was on it at the start
  // is walked here, the rest is converted on the way.
  const std::vector<node_ptr> latches = self->latches;
  for (node_ptr v : latches) duz2aig_expr_to_aig(self, v, false);
}

void duz2aig_do_conversion(Duz2Aig_ptr self) {
  if (self->converted) return;
  aiger* a = self->circuit;
  if (!self->property_set) {
    // A machine written without a property.
    SexpFsm_ptr fsm = SEXP_FSM(self->fsm);
    self->init = SexpFsm_get_init(fsm);
    self->trans = SexpFsm_get_trans(fsm);
    self->invar = SexpFsm_get_invar(fsm);
  }
  if (self->from_aiger) {
    d2a_fast_conversion(self);
  } else {
    d2a_general_conversion(self);
  }
  if (self->property.size() == 1) {
    aiger_add_bad(a, duz2aig_expr_to_aig(self, self->property[0], false), nullptr);
  } else {
    std::vector<unsigned> lits;
    for (node_ptr p : self->property) lits.push_back(duz2aig_expr_to_aig(self, p, false));
    aiger_add_justice(a, unsigned(lits.size()), lits.data(), nullptr);
  }
  d2a_fill_index(self);
  if (const char* message = aiger_check(a)) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(d2a_env(self)), "Aiger reported an error: '%s'\n", message);
  }
  self->converted = true;
}

// After the binary writer's renumbering in place, every literal kept
// follows the circuit.
void d2a_follow_reencoding(Duz2Aig_ptr self, const std::unordered_map<unsigned, unsigned>& vars) {
  if (vars.empty()) return;
  auto lit = [&](unsigned l) -> unsigned {
    if (l < 2) return l;
    auto it = vars.find(l / 2);
    return it == vars.end() ? l : 2 * it->second + (l & 1);
  };
  self->var2lit.for_each([&](node_ptr, unsigned& l) { l = lit(l); });
  self->next_memo.for_each([&](node_ptr, unsigned& l) { l = lit(l); });
  std::unordered_map<unsigned, node_ptr> moved;
  for (const auto& [l, v] : self->lit2var) moved[lit(l)] = v;
  self->lit2var.swap(moved);
  self->next_lit = 2 * self->circuit->maxvar + 2;
  d2a_fill_index(self);
}

void duz2aig_finalize(Object_ptr object, void*) {
  Duz2Aig_ptr self = DUZ2AIG(object);
  if (self->circuit != nullptr) aiger_reset(self->circuit);
  const char* name = SymbLayer_get_name(self->layer);
  if (BaseEnc_layer_occurs(BASE_ENC(self->enc), name)) BaseEnc_remove_layer(BASE_ENC(self->enc), name);
  BoolEnc_ptr bool_enc = BoolSexpFsm_get_bool_enc(self->fsm);
  if (BaseEnc_layer_occurs(BASE_ENC(bool_enc), name)) BaseEnc_remove_layer(BASE_ENC(bool_enc), name);
  SymbTable_remove_layer(self->symb_table, self->layer);
  BoolSexpFsm_destroy(self->fsm);
  env_object_deinit(ENV_OBJECT(self));
  delete self;
}

}  // namespace

Duz2Aig_ptr Duz2Aig_create(BddEnc_ptr enc, BoolSexpFsm_ptr fsm) {
  MarvoEnv_ptr env = ENV_OBJ_GET_ENV(enc);
  Duz2Aig_ptr self = new Duz2Aig_TAG();
  env_object_init(ENV_OBJECT(self), env);
  OBJECT(self)->finalize = duz2aig_finalize;
  self->next_lit = 2;
  self->enc = enc;
  self->fsm = BoolSexpFsm_copy(fsm);
  self->hierarchy = SexpFsm_get_hierarchy(SEXP_FSM(self->fsm));
  self->symb_table = SexpFsm_get_symb_table(SEXP_FSM(self->fsm));
  self->layer = SymbTable_create_layer(self->symb_table, nullptr, SYMB_LAYER_POS_DEFAULT);
  SymbTable_layer_add_to_class(self->symb_table, SymbLayer_get_name(self->layer), "Artifacts Class");
  self->circuit = aiger_init();
  self->initialized_var = d2a_name(self, "__aig_initialized__");
  self->model_valid_var = d2a_name(self, "__aig_model_valid__");
  self->init = Nil;
  self->trans = Nil;
  self->invar = Nil;
  self->property_set = false;
  self->converted = false;
  self->from_aiger = false;
  return self;
}

void Duz2Aig_destroy(Duz2Aig_ptr self) { Object_destroy(OBJECT(self), nullptr); }

void Duz2Aig_set_property(Duz2Aig_ptr self, Prop_ptr prop) {
  if (self->property_set || self->converted) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(d2a_env(self)), "duz2aig: the property is set already\n");
  }
  SexpFsm_ptr fsm = SEXP_FSM(self->fsm);
  self->init = SexpFsm_get_init(fsm);
  self->trans = SexpFsm_get_trans(fsm);
  self->invar = SexpFsm_get_invar(fsm);
  node_ptr p = Compile_FlattenSexp(self->symb_table, Prop_get_expr_core(prop), Nil);
  self->property_set = true;
  if (d2a_try_fast_path(self, prop, p)) return;
  OrderedSet support;
  d2a_support(self, p, support);
  self->prop_support.insert(support.items.begin(), support.items.end());
  if (Prop_get_type(prop) == Prop_Invar) {
    d2a_set_invariant(self, prop, p);
  } else {
    d2a_set_ltl(self, p);
  }
  FlatHierarchy_set_init(self->hierarchy, self->init);
  FlatHierarchy_set_trans(self->hierarchy, self->trans);
  FlatHierarchy_set_invar(self->hierarchy, self->invar);
}

int Duz2Aig_dump(Duz2Aig_ptr self, std::FILE* file, bool binary) {
  duz2aig_do_conversion(self);
  if (binary && !aiger_is_reencoded(self->circuit)) d2a_follow_reencoding(self, aiger_reencode_vars(self->circuit));
  return aiger_write_to_file(self->circuit, binary ? aiger_binary_mode : aiger_ascii_mode, file);
}

aiger* Duz2Aig_get_aiger_manager(Duz2Aig_ptr self) {
  duz2aig_do_conversion(self);
  return self->circuit;
}

node_ptr Duz2Aig_lit_to_var_internal(Duz2Aig_ptr self, unsigned lit, bool by_index) {
  duz2aig_do_conversion(self);
  if (by_index) {
    auto it = self->index2var.find(lit / 2);
    return it != self->index2var.end() ? it->second : Nil;
  }
  auto it = self->lit2var.find(lit & ~1u);
  return it != self->lit2var.end() ? it->second : Nil;
}

node_ptr Duz2Aig_lit_to_var(Duz2Aig_ptr self, unsigned lit, bool by_index) {
  node_ptr v = Duz2Aig_lit_to_var_internal(self, lit, by_index);
  if (v == Nil) StreamMgr_print_output(MarvoEnv_get_stream_mgr(d2a_env(self)), "Error: %u (%d)", lit, by_index ? 1 : 0);
  return v;
}

unsigned Duz2Aig_var_to_lit(Duz2Aig_ptr self, node_ptr var) {
  const unsigned* l = var == Nil ? nullptr : self->var2lit.find(var);
  return l != nullptr ? *l : 0;
}

bool Duz2Aig_is_variable_aux(Duz2Aig_ptr self, node_ptr var) {
  return SymbLayer_is_variable_in_layer(self->layer, var);
}

bool Duz2Aig_is_from_aiger(Duz2Aig_ptr self) { return self->from_aiger; }

Olist_ptr Duz2Aig_write_aig(Duz2Aig_ptr self, bool binary, const char* name, const char* dir, const char* prefix,
                            Olist_ptr props) {
  MarvoEnv_ptr env = d2a_env(self);
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(d2a_env(self));
  const char* ext = binary ? "aig" : "aag";
  const std::string where = dir != nullptr ? dir : ".";
  Olist_ptr written = Olist_create();
  auto dump_to = [&](Duz2Aig_ptr translator, const std::string& path) {
    // Moved into place only when whole: a refusal (a link) or a failed
    // write is told with its reason and keeps what was there.
    teld::OutputBatch batch;
    teld::OutputOpen why;
    std::FILE* f = batch.open(path.c_str(), teld::OutputMode::kReplace, {}, &why);
    if (f == nullptr) {
      ErrorMgr_warning_msg(errors, "File %s cannot be opened for writing\n(%s)\n", path.c_str(), why.error.c_str());
      return false;
    }
    Duz2Aig_dump(translator, f, binary);
    if (!batch.commit()) {
      ErrorMgr_warning_msg(errors, "File %s cannot be written: %s\n", path.c_str(), batch.failure().c_str());
      return false;
    }
    char* copy = static_cast<char*>(MMalloc(path.size() + 1));
    std::memcpy(copy, path.c_str(), path.size() + 1);
    Olist_append(written, copy);
    return true;
  };
  if (name != nullptr) {
    dump_to(self, where + "/" + name + "." + ext);
    return written;
  }
  int counter = 0;
  for (Oiter it = Olist_first(props); !Oiter_is_end(it); it = Oiter_next(it)) {
    Prop_ptr prop = PROP(Oiter_element(it));
    teld::Owned<Duz2Aig_destroy> one(Duz2Aig_create(MarvoEnv_get_bdd_enc(env), MarvoEnv_get_bool_fsm(env)));
    Duz2Aig_set_property(one.get(), prop);
    const std::string path = where + "/" + (prefix != nullptr ? prefix : "") + "_" +
                             (Prop_get_type(prop) == Prop_Invar ? "invar" : "ltl") + "_" + std::to_string(counter) +
                             "." + ext;
    if (dump_to(one.get(), path)) ++counter;
  }
  return written;
}
