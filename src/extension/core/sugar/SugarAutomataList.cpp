// The memoised automata lists of suffix properties: the universal and the
// existential encodings of always(v -> {r} op c) over the premise's
// automaton.
#include "extension/core/sugar/SugarAutomataList.h"

#include <atomic>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarDeterminise.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"

namespace {

constexpr const char* kSugarAutomata = "sugar_automata_memoizing_hash";
constexpr const char* kSosAutomata = "sos_automata_memoizing_hash";

// The encoding number of the suffix encodings: process-wide and only
// growing; the first encoding is 1001.
std::atomic<int> si_automata_counter{1000};

template <typename T>
std::vector<T*> items(lsList list) {
  std::vector<T*> out;
  lsGen gen;
  lsGeneric data;
  lsForEachItem(list, gen, data) out.push_back(static_cast<T*>(data));
  return out;
}

bool declared(SymbTable_ptr st, node_ptr atom) {
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(SymbTable_get_environment(st));
  return SymbTable_is_symbol_declared(st, atom) ||
         SymbTable_is_symbol_declared(st, NodeMgr_find_node(nm, DOT, Nil, atom));
}

class Encoder {
 public:
  Encoder(SymbTable_ptr st) : st_(st), env_(SymbTable_get_environment(st)), nm_(MarvoEnv_get_node_mgr(env_)) {}

  Sugar_Automaton_DUZ_ptr record(PslNode_ptr f, int mode) {
    if (mode == 1) return Sugar_AutomatonGetDUZ(st_, Sugar_MarvoAutomatonGenerateMemoizing(env_, f), 1);
    PslNode_ptr imp = f != Nil && psl_node_get_op(f) == PSL_ALWAYS ? psl_node_get_left(f) : Nil;
    PslNode_ptr s = imp != Nil && psl_node_get_op(imp) == IMPLIES ? psl_node_get_right(imp) : Nil;
    const int k = s != Nil ? psl_node_get_op(s) : 0;
    if (k != PSL_SUFFIX_OVERLAP && k != PSL_SUFFIX_NEXT && k != PSL_SUFFIX_DIAMOND) {
      ErrorMgr_rpterr(MarvoEnv_get_error_mgr(env_), "%s",
                      "psl_automata_list_fmcad: a suffix property is always (v -> {r} op c)");
    }
    v_ = PslNode_pslltl2ltl(env_, psl_node_get_left(imp), PSL2SMV);
    c_ = PslNode_pslltl2ltl(env_, psl_node_suffix_implication_get_consequence(s), PSL2SMV);
    // {r} |=> c asks for c on the letter after the match.
    if (k == PSL_SUFFIX_NEXT) c_ = mk(NEXT, c_);
    SugarAutomaton* a = premise_automaton(psl_node_suffix_implication_get_premise(s));
    return k == PSL_SUFFIX_DIAMOND ? existential(a) : universal(a);
  }

 private:
  node_ptr mk(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nm_, kind, l, r); }
  node_ptr join(int kind, node_ptr acc, node_ptr x) { return acc == Nil ? x : mk(kind, acc, x); }
  node_ptr var(const char* prefix, int k, int id) {
    return sym_intern(env_, (std::string(prefix) + "_" + std::to_string(k) + "_" + std::to_string(id)).c_str());
  }

  // The premise's automaton on finite words, deterministic: the encodings
  // follow one run per start (the universal one must follow every match,
  // and a branch of a conjunctive edge does not end a match by itself).
  SugarAutomaton* premise_automaton(PslNode_ptr r) {
    node_ptr key = mk(CONS, r, Nil);
    auto a = static_cast<SugarAutomaton*>(sugar_memoized(env_, key, kSugarAutomata));
    if (a != nullptr) return a;
    a = sugar_deterministic_finite(Sugar_MarvoAutomatonGenerateMemoizing(env_, r));
    sugar_memoize(env_, key, a, kSugarAutomata);
    return a;
  }

  // Encoding numbers whose names the model holds are skipped.
  int next_number(SugarAutomaton* a, bool existential) {
    for (;;) {
      const int k = ++si_automata_counter;
      bool clash = existential && declared(st_, sym_intern(env_, ("__Rempty__" + std::to_string(k)).c_str()));
      for (SugarNode* n : items<SugarNode>(a->nodes)) {
        if (clash) break;
        clash = existential ? declared(st_, var("q_SC_L", k, n->id)) || declared(st_, var("q_SC_R", k, n->id))
                            : declared(st_, var("q_SI", k, n->id));
      }
      if (!clash) return k;
    }
  }

  node_ptr initial(SugarAutomaton* a, const char* prefix, int k) {
    node_ptr out = Nil;
    for (int i = 0; i < array_n(a->initial_terms); ++i) {
      auto term = array_fetch(array_t*, a->initial_terms, i);
      node_ptr c = Nil;
      for (int j = 0; j < array_n(term); ++j) c = join(AND, c, var(prefix, k, array_fetch(SugarNode*, term, j)->id));
      if (c != Nil) out = join(OR, out, c);
    }
    return out;
  }

  static bool accepting(SugarAutomaton* a, SugarNode* n) {
    for (int i = 0; i < array_n(a->accepting); ++i) {
      if (array_fetch(SugarNode*, a->accepting, i) == n) return true;
    }
    return false;
  }

  // Every match of r from a start where v holds ends on a letter where c
  // holds: each required state passes the requirement to the destinations
  // of every edge whose label holds.
  Sugar_Automaton_DUZ_ptr universal(SugarAutomaton* a) {
    const int k = next_number(a, false);
    Sugar_Automaton_DUZ_ptr self = Sugar_Automaton_DUZCreate(env_);
    self->I = mk(TRUE, Nil);
    if (array_n(a->accepting) == 0) {
      self->TLR = mk(TRUE, Nil);
      return self;
    }
    const std::vector<SugarNode*> states = items<SugarNode>(a->nodes);
    for (SugarNode* n : states) self->LR = NodeMgr_cons(nm_, var("q_SI", k, n->id), self->LR);
    node_ptr init = initial(a, "q_SI", k);
    // Without a start there is no match to check.
    if (init == Nil) init = mk(TRUE, Nil);
    node_ptr h = Nil;
    for (SugarNode* n : states) {
      // The conjunction over the edges of label -> destinations is the
      // disjunction over the sets of enabled edges, without enumerating
      // them (exponential in the edges).
      node_ptr s = Nil;
      for (SugarEdge* e : items<SugarEdge>(n->outgoing)) {
        node_ptr d = Nil;
        for (SugarNode* to : items<SugarNode>(e->destinations)) {
          node_ptr x = mk(NEXT, var("q_SI", k, to->id));
          d = join(AND, d, accepting(a, to) ? mk(AND, x, c_) : x);
        }
        s = join(AND, s, mk(IMPLIES, get_formula_from_label(env_, e->label), d == Nil ? mk(TRUE, Nil) : d));
      }
      if (s != Nil) h = join(AND, h, mk(IMPLIES, var("q_SI", k, n->id), s));
    }
    node_ptr start = mk(IMPLIES, v_, init);
    self->TLR = h == Nil ? start : mk(AND, start, h);
    return self;
  }

  // Some match of r from a start where v holds ends on a letter where c
  // holds: L follows a run towards such a match, R the requirements still
  // open since the last breakpoint, which must come infinitely often.
  Sugar_Automaton_DUZ_ptr existential(SugarAutomaton* a) {
    if (a == nullptr) return nullptr;
    const int k = next_number(a, true);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    Sugar_Automaton_DUZ_ptr self = Sugar_Automaton_DUZCreate(env_);
    const std::vector<SugarNode*> states = items<SugarNode>(a->nodes);
    Set_t atoms = Set_MakeEmpty();
    for (SugarNode* n : states) {
      for (SugarEdge* e : items<SugarEdge>(n->outgoing)) {
        Set_t deps = extract_atoms(st_, get_formula_from_label(env_, e->label));
        atoms = Set_Union(atoms, deps);
        Set_ReleaseSet(deps);
      }
    }
    NodeList_ptr members = Set_Set2List(atoms);
    ListIter it;
    NODE_LIST_FOREACH(members, it) NodeList_append(self->symbols, NodeList_get_elem_at(members, it));
    Set_ReleaseSet(atoms);
    node_ptr b = sym_intern(env_, ("__Rempty__" + std::to_string(k)).c_str());
    node_ptr e0 = Nil, kk = Nil, fb = Nil;
    for (SugarNode* n : states) {
      node_ptr l = var("q_SC_L", k, n->id), r = var("q_SC_R", k, n->id);
      self->R = NodeMgr_cons(nm_, r, self->R);
      self->L = NodeMgr_cons(nm_, l, self->L);
      self->LR = NodeMgr_cons(nm_, l, NodeMgr_cons(nm_, r, self->LR));
      e0 = join(AND, e0, mk(NOT, r));
      kk = join(AND, kk, mk(NEXT, mk(IMPLIES, l, r)));
      fb = join(AND, fb, mk(IMPLIES, r, l));
    }
    node_ptr init = initial(a, "q_SC_L", k);
    // Without a start no match exists.
    if (init == Nil) init = mk(FALSE, Nil);
    auto trans = [&](const char* prefix) {
      node_ptr out = Nil;
      for (SugarNode* n : states) {
        node_ptr m = Nil;
        for (SugarEdge* e : items<SugarEdge>(n->outgoing)) {
          node_ptr d = Nil;
          for (SugarNode* to : items<SugarNode>(e->destinations)) {
            node_ptr x = mk(NEXT, var(prefix, k, to->id));
            d = join(AND, d, accepting(a, to) ? mk(OR, x, c_) : x);
          }
          m = join(OR, m, mk(AND, get_formula_from_label(env_, e->label), d == Nil ? mk(TRUE, Nil) : d));
        }
        node_ptr q = var(prefix, k, n->id);
        out = join(AND, out, m == Nil ? mk(NOT, q) : mk(IMPLIES, q, m));
      }
      return out;
    };
    node_ptr ltrans = trans("q_SC_L"), rtrans = trans("q_SC_R");
    if (array_n(a->accepting) == 0) {
      const char* warning = "--WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!! WARNING!!!!!\n";
      for (int i = 0; i < 4; ++i) StreamMgr_print_output(streams, "%s", warning);
      for (int i = 0; i < 4; ++i) StreamMgr_print_output(streams, "--The set of accepting states is empty!!!!!\n");
      for (int i = 0; i < 4; ++i) StreamMgr_print_output(streams, "%s", warning);
    }
    self->I = mk(TRUE, Nil);
    self->Rempty = e0;
    self->Rempty_symbol = b;
    self->TLR = mk(AND, mk(IMPLIES, v_, init), mk(AND, ltrans, mk(AND, mk(IMPLIES, b, kk), mk(AND, rtrans, fb))));
    return self;
  }

  SymbTable_ptr st_;
  MarvoEnv_ptr env_;
  NodeMgr_ptr nm_;
  node_ptr v_ = Nil;
  node_ptr c_ = Nil;
};

}  // namespace

SugarAutomaton* Sugar_MarvoAutomatonGenerateMemoizing(MarvoEnv_ptr env, PslNode_ptr formula) {
  auto a = static_cast<SugarAutomaton*>(sugar_memoized(env, formula, kSugarAutomata));
  if (a != nullptr) return a;
  a = Sugar_MarvoAutomatonGenerate(env, formula);
  sugar_memoize(env, formula, a, kSugarAutomata);
  return a;
}

int psl_automata_list_last_number() { return si_automata_counter.load(); }

lsList psl_automata_list_fmcad(SymbTable_ptr st, lsList list, int mode) {
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
  lsList out = lsCreate();
  // A report in the middle leaves no list behind (the records stay with
  // the memo).
  struct Guard {
    lsList l;
    ~Guard() {
      if (l != nullptr) lsDestroy(l, nullptr);
    }
  } guard{out};
  for (PslNode_ptr f : items<node>(list)) {
    node_ptr key = NodeMgr_find_node(nm, GOTO, f, NodeMgr_find_node(nm, NUMBER, NODE_FROM_INT(mode), Nil));
    auto r = static_cast<Sugar_Automaton_DUZ_ptr>(sugar_memoized(env, key, kSosAutomata));
    if (r == nullptr) {
      r = Encoder(st).record(f, mode);
      sugar_memoize(env, key, r, kSosAutomata);
    }
    lsNewEnd(out, r, nullptr);
  }
  guard.l = nullptr;
  return out;
}
