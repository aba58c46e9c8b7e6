// The memoised automata lists of suffix properties: the universal and the
// existential encodings of always(v -> {r} op c) over the premise's
// automaton.
#include "extension/core/sugar/SugarAutomataList.h"

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checker/core/automata/AbstractAutomaton.h"
#include "checker/core/automata/AutomataLoc.h"
#include "checker/core/automata/AutomataManager.h"
#include "checker/core/automata/AutomataTransition.h"
#include "checker/core/automata/Automaton.h"
#include "checker/core/automata/labels/AutomataLabel.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/compile/compileUtil.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/sugar/SereRewrite.h"
#include "extension/core/sugar/SugarDeterminise.h"
#include "extension/core/sugar/SugarMarvoTranslate.h"
#include "extension/core/sugar/sugar_private.h"

namespace {

constexpr const char* kSugarAutomata = "sugar_automata_memoizing_hash";
constexpr const char* kSosAutomata = "sos_automata_memoizing_hash";
constexpr const char* kAutomataAddon = "automata_addon_memoizing_hash";
constexpr const char* kAddonManager = "automata_addon_manager";

// The encoding number of the suffix encodings: process-wide and only
// growing; the first encoding is 1001.
std::atomic<int> si_automata_counter{1000};

template <typename T>
std::vector<T*> items(lsList list) {
  return sugar_items<T>(list);
}

// An automaton on finite words as the encodings read it: states by
// identifier, edges with their label formula and destinations, initial
// terms (each a conjunction of states) and accepting states.
struct Graph {
  struct Edge {
    node_ptr label;
    std::vector<size_t> to;
  };
  std::vector<int> ids;
  std::vector<bool> accepting;
  std::vector<std::vector<Edge>> edges;
  std::vector<std::vector<size_t>> initial;
  bool any_accepting() const {
    for (bool a : accepting) {
      if (a) return true;
    }
    return false;
  }
};

Graph graph_of(MarvoEnv_ptr env, SugarAutomaton* a) {
  Graph g;
  std::map<SugarNode*, size_t> index;
  for (SugarNode* n : items<SugarNode>(a->nodes)) {
    index[n] = g.ids.size();
    g.ids.push_back(n->id);
  }
  g.accepting.assign(g.ids.size(), false);
  for (int i = 0; i < array_n(a->accepting); ++i)
    g.accepting[index.at(array_fetch(SugarNode*, a->accepting, i))] = true;
  g.edges.resize(g.ids.size());
  for (SugarNode* n : items<SugarNode>(a->nodes)) {
    for (SugarEdge* e : items<SugarEdge>(n->outgoing)) {
      Graph::Edge edge{get_formula_from_label(env, e->label), {}};
      for (SugarNode* d : items<SugarNode>(e->destinations)) edge.to.push_back(index.at(d));
      g.edges[index.at(n)].push_back(edge);
    }
  }
  for (int i = 0; i < array_n(a->initial_terms); ++i) {
    auto term = array_fetch(array_t*, a->initial_terms, i);
    std::vector<size_t> t;
    for (int j = 0; j < array_n(term); ++j) t.push_back(index.at(array_fetch(SugarNode*, term, j)));
    g.initial.push_back(t);
  }
  return g;
}

Graph graph_of(Automaton_ptr a) {
  Graph g;
  std::map<AutomataLoc_ptr, size_t> index;
  Slist_ptr locations = AbstractAutomaton_get_location_list(ABSTRACT_AUTOMATON(a));
  Siter it;
  SLIST_FOREACH(locations, it) {
    auto loc = static_cast<AutomataLoc_ptr>(Siter_element(it));
    index[loc] = g.ids.size();
    g.ids.push_back(AutomataLoc_get_id(loc));
    g.accepting.push_back(AutomataLoc_is_final(loc));
  }
  g.edges.resize(g.ids.size());
  SLIST_FOREACH(locations, it) {
    auto loc = static_cast<AutomataLoc_ptr>(Siter_element(it));
    Siter t;
    SLIST_FOREACH(AutomataLoc_get_transitions(loc), t) {
      auto tr = static_cast<AutomataTransition_ptr>(Siter_element(t));
      g.edges[index.at(loc)].push_back({AutomataLabel_get_expr(AutomataTransition_get_label(tr)),
                                        {index.at(AutomataTransition_get_end_location(tr))}});
    }
  }
  AutomataLoc_ptr init = Automaton_get_unique_init_loc(a);
  if (init != nullptr) g.initial.push_back({index.at(init)});
  return g;
}

class Encoder {
 public:
  explicit Encoder(SymbTable_ptr st) : st_(st), env_(SymbTable_get_environment(st)), nm_(MarvoEnv_get_node_mgr(env_)) {}

  // The record of f in a mode other than 1; premise gives the graph of the
  // premise's automaton, null when there is none.
  template <typename Premise>
  Sugar_Automaton_DUZ_ptr record(PslNode_ptr f, Premise premise) {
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
    std::optional<Graph> g = premise(psl_node_suffix_implication_get_premise(s));
    if (k == PSL_SUFFIX_DIAMOND) return g ? existential(*g) : nullptr;
    return universal(g ? *g : Graph{});
  }

 private:
  node_ptr mk(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nm_, kind, l, r); }
  node_ptr join(int kind, node_ptr acc, node_ptr x) { return acc == Nil ? x : mk(kind, acc, x); }
  node_ptr var(const char* prefix, int k, int id) {
    return sym_intern(env_, (std::string(prefix) + "_" + std::to_string(k) + "_" + std::to_string(id)).c_str());
  }

  // Encoding numbers whose names the model holds are skipped.
  int next_number(const Graph& g, bool existential) {
    for (;;) {
      const int k = ++si_automata_counter;
      bool clash =
          existential && sugar_name_is_declared(st_, sym_intern(env_, ("__Rempty__" + std::to_string(k)).c_str()));
      for (size_t i = 0; i < g.ids.size() && !clash; ++i) {
        clash = existential ? sugar_name_is_declared(st_, var("q_SC_L", k, g.ids[i])) ||
                                  sugar_name_is_declared(st_, var("q_SC_R", k, g.ids[i]))
                            : sugar_name_is_declared(st_, var("q_SI", k, g.ids[i]));
      }
      if (!clash) return k;
    }
  }

  node_ptr initial(const Graph& g, const char* prefix, int k) {
    node_ptr out = Nil;
    for (const auto& term : g.initial) {
      node_ptr c = Nil;
      for (size_t i : term) c = join(AND, c, var(prefix, k, g.ids[i]));
      if (c != Nil) out = join(OR, out, c);
    }
    return out;
  }

  // Every match of r from a start where v holds ends on a letter where c
  // holds: each required state passes the requirement to the destinations
  // of every edge whose label holds.
  Sugar_Automaton_DUZ_ptr universal(const Graph& g) {
    const int k = next_number(g, false);
    Sugar_Automaton_DUZ_ptr self = Sugar_Automaton_DUZCreate(env_);
    self->I = mk(TRUE, Nil);
    if (!g.any_accepting()) {
      self->TLR = mk(TRUE, Nil);
      return self;
    }
    for (int id : g.ids) self->LR = NodeMgr_cons(nm_, var("q_SI", k, id), self->LR);
    node_ptr init = initial(g, "q_SI", k);
    // Without a start there is no match to check.
    if (init == Nil) init = mk(TRUE, Nil);
    node_ptr h = Nil;
    for (size_t n = 0; n < g.ids.size(); ++n) {
      // The conjunction over the edges of label -> destinations is the
      // disjunction over the sets of enabled edges, without enumerating
      // them (exponential in the edges).
      node_ptr s = Nil;
      for (const Graph::Edge& e : g.edges[n]) {
        node_ptr d = Nil;
        for (size_t to : e.to) {
          node_ptr x = mk(NEXT, var("q_SI", k, g.ids[to]));
          d = join(AND, d, g.accepting[to] ? mk(AND, x, c_) : x);
        }
        s = join(AND, s, mk(IMPLIES, e.label, d == Nil ? mk(TRUE, Nil) : d));
      }
      if (s != Nil) h = join(AND, h, mk(IMPLIES, var("q_SI", k, g.ids[n]), s));
    }
    node_ptr start = mk(IMPLIES, v_, init);
    self->TLR = h == Nil ? start : mk(AND, start, h);
    return self;
  }

  // Some match of r from a start where v holds ends on a letter where c
  // holds: L follows a run towards such a match, R the requirements still
  // open since the last breakpoint, which must come infinitely often.
  Sugar_Automaton_DUZ_ptr existential(const Graph& g) {
    const int k = next_number(g, true);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env_);
    Set_t atoms = Set_MakeEmpty();
    for (const auto& edges : g.edges) {
      for (const Graph::Edge& e : edges) {
        Set_t deps = extract_atoms(st_, e.label);
        atoms = Set_Union(atoms, deps);
        Set_ReleaseSet(deps);
      }
    }
    Sugar_Automaton_DUZ_ptr self = Sugar_Automaton_DUZCreate(env_);
    NodeList_ptr members = Set_Set2List(atoms);
    ListIter it;
    NODE_LIST_FOREACH(members, it) NodeList_append(self->symbols, NodeList_get_elem_at(members, it));
    Set_ReleaseSet(atoms);
    node_ptr b = sym_intern(env_, ("__Rempty__" + std::to_string(k)).c_str());
    node_ptr e0 = Nil, kk = Nil, fb = Nil;
    for (int id : g.ids) {
      node_ptr l = var("q_SC_L", k, id), r = var("q_SC_R", k, id);
      self->R = NodeMgr_cons(nm_, r, self->R);
      self->L = NodeMgr_cons(nm_, l, self->L);
      self->LR = NodeMgr_cons(nm_, l, NodeMgr_cons(nm_, r, self->LR));
      e0 = join(AND, e0, mk(NOT, r));
      kk = join(AND, kk, mk(NEXT, mk(IMPLIES, l, r)));
      fb = join(AND, fb, mk(IMPLIES, r, l));
    }
    node_ptr init = initial(g, "q_SC_L", k);
    // Without a start no match exists.
    if (init == Nil) init = mk(FALSE, Nil);
    auto trans = [&](const char* prefix) {
      node_ptr out = Nil;
      for (size_t n = 0; n < g.ids.size(); ++n) {
        node_ptr m = Nil;
        for (const Graph::Edge& e : g.edges[n]) {
          node_ptr d = Nil;
          for (size_t to : e.to) {
            node_ptr x = mk(NEXT, var(prefix, k, g.ids[to]));
            d = join(AND, d, g.accepting[to] ? mk(OR, x, c_) : x);
          }
          m = join(OR, m, mk(AND, e.label, d == Nil ? mk(TRUE, Nil) : d));
        }
        node_ptr q = var(prefix, k, g.ids[n]);
        out = join(AND, out, m == Nil ? mk(NOT, q) : mk(IMPLIES, q, m));
      }
      return out;
    };
    node_ptr ltrans = trans("q_SC_L"), rtrans = trans("q_SC_R");
    if (!g.any_accepting()) {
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

// The premise's Sugar automaton on finite words, deterministic: the
// encodings follow one run per start (the universal one must follow every
// match, and a branch of a conjunctive edge does not end a match by
// itself).
SugarAutomaton* premise_automaton(MarvoEnv_ptr env, PslNode_ptr r) {
  node_ptr key = NodeMgr_find_node(MarvoEnv_get_node_mgr(env), CONS, r, Nil);
  auto a = static_cast<SugarAutomaton*>(sugar_memoized(env, key, kSugarAutomata));
  if (a != nullptr) return a;
  a = sugar_deterministic_finite(Sugar_MarvoAutomatonGenerateMemoizing(env, r));
  sugar_memoize(env, key, a, kSugarAutomata);
  return a;
}

// The manager of the core automata, one per environment: the memoised
// automata's labels live in it.
AutomataManager_ptr addon_manager(MarvoEnv_ptr env) {
  if (MarvoEnv_has_value(env, kAddonManager))
    return static_cast<AutomataManager_ptr>(MarvoEnv_get_value(env, kAddonManager));
  AutomataManager_ptr m = AutomataManager_create(env);
  MarvoEnv_set_value(env, kAddonManager, m);
  return m;
}

template <typename Build>
lsList automata_list(SymbTable_ptr st, lsList list, int mode, Build build) {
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
      r = mode == 1 ? Sugar_AutomatonGetDUZ(st, Sugar_MarvoAutomatonGenerateMemoizing(env, f), 1) : build(f);
      sugar_memoize(env, key, r, kSosAutomata);
    }
    lsNewEnd(out, r, nullptr);
  }
  guard.l = nullptr;
  return out;
}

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
  return automata_list(st, list, mode, [&](PslNode_ptr f) {
    return Encoder(st).record(f, [&](PslNode_ptr r) -> std::optional<Graph> {
      SugarAutomaton* a = premise_automaton(env, r);
      if (a == nullptr) return std::nullopt;
      return graph_of(env, a);
    });
  });
}

Automaton_ptr Sugar_MarvoAutomatonAddonGenerateMemoizing(MarvoEnv_ptr env, AutomataManager_ptr manager, node_ptr sere) {
  auto a = static_cast<Automaton_ptr>(sugar_memoized(env, sere, kAutomataAddon));
  if (a != nullptr) return a;
  a = Automaton_create_from_sere(manager, sere);
  sugar_memoize(env, sere, a, kAutomataAddon);
  return a;
}

lsList psl_automata_list_fmcad_automata_addon(BaseEnc_ptr encoding, lsList list, int mode) {
  SymbTable_ptr st = BaseEnc_get_symb_table(encoding);
  MarvoEnv_ptr env = SymbTable_get_environment(st);
  return automata_list(st, list, mode, [&](PslNode_ptr f) {
    return Encoder(st).record(f, [&](PslNode_ptr r) -> std::optional<Graph> {
      Automaton_ptr a = Sugar_MarvoAutomatonAddonGenerateMemoizing(env, addon_manager(env), r);
      if (a == nullptr) return std::nullopt;
      return graph_of(a);
    });
  });
}

void sugar_automata_addon_memoize_quit(MarvoEnv_ptr env) {
  sugar_memoize_quit_owning(env, kAutomataAddon, [](MarvoEnv_ptr, void* automaton) {
    Automaton_destroy(static_cast<Automaton_ptr>(automaton));
  });
  // The automata first: their labels are the manager's.
  if (MarvoEnv_has_value(env, kAddonManager)) {
    AutomataManager_destroy(static_cast<AutomataManager_ptr>(MarvoEnv_remove_value(env, kAddonManager)));
  }
}
void sugar_automata_addon_memoize_init(MarvoEnv_ptr env) {
  sugar_automata_addon_memoize_quit(env);
  sugar_memoize_init(env, kAutomataAddon);
}
