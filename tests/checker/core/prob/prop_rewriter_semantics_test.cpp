// The rewriter's invariants mean what their originals mean: on random
// models with an input, the rewritten invariant holds on the reachable
// states of the product BDD machine exactly when the original formula
// (an invariant over inputs and next(), G p, or q -> G p) holds on every
// run found by explicit enumeration; and after each destruction the symbol
// table's layers and every encoding's committed layers are as before.
#include <random>

#include "checker/core/dd/dd.h"
#include "checker/core/prob/prob_fixture.h"
#include "checker/core/prob/prop/PropRewriter.h"

namespace {

// A boolean formula as text and as a function of the current state s (bit
// 0 a, bit 1 b), the input i and the next state n.
struct SemFormula {
  std::string text;
  std::function<bool(int s, int i, int n)> eval;
};

SemFormula sem_random(std::mt19937& rng, int depth, bool with_input, bool with_next) {
  std::uniform_int_distribution<int> pick(0, 9);
  const int r = pick(rng);
  if (depth == 0 || r < 3) {
    std::vector<SemFormula> atoms = {{"a", [](int s, int, int) { return (s & 1) != 0; }},
                                     {"b", [](int s, int, int) { return (s & 2) != 0; }}};
    if (with_input) atoms.push_back({"i", [](int, int i, int) { return i != 0; }});
    if (with_next) {
      atoms.push_back({"next(a)", [](int, int, int n) { return (n & 1) != 0; }});
      atoms.push_back({"next(b)", [](int, int, int n) { return (n & 2) != 0; }});
    }
    return atoms[std::uniform_int_distribution<size_t>(0, atoms.size() - 1)(rng)];
  }
  if (r < 5) {
    SemFormula f = sem_random(rng, depth - 1, with_input, with_next);
    return {"!(" + f.text + ")", [e = f.eval](int s, int i, int n) { return !e(s, i, n); }};
  }
  SemFormula l = sem_random(rng, depth - 1, with_input, with_next);
  SemFormula g = sem_random(rng, depth - 1, with_input, with_next);
  if (r < 8) {
    return {"(" + l.text + " & " + g.text + ")",
            [x = l.eval, y = g.eval](int s, int i, int n) { return x(s, i, n) && y(s, i, n); }};
  }
  return {"(" + l.text + " | " + g.text + ")",
          [x = l.eval, y = g.eval](int s, int i, int n) { return x(s, i, n) || y(s, i, n); }};
}

// A model over state variables a, b and input i: each variable's initial
// value fixed or free, its next value a formula or a free choice.
struct SemModel {
  std::string text;
  int init_mask = 0;  // bit s: state s is initial
  // next(a) <-> its formula, where a's next value is one: it always holds.
  SemFormula a_law{"TRUE", [](int, int, int) { return true; }};
  // succ[s][i]: bit n set when n is a successor of s under input i.
  int succ[4][2] = {};
};

SemModel sem_model(std::mt19937& rng) {
  SemModel m;
  std::string assigns;
  int init_values[2][2] = {{1, 1}, {1, 1}};  // [var][value] allowed
  bool free_next[2] = {false, false};
  SemFormula next_of[2];
  const char* names[2] = {"a", "b"};
  for (int v = 0; v < 2; ++v) {
    const int init = std::uniform_int_distribution<int>(0, 2)(rng);
    if (init < 2) {
      assigns += std::string("init(") + names[v] + ") := " + (init == 1 ? "TRUE" : "FALSE") + ";\n";
      init_values[v][1 - init] = 0;
    }
    if (std::uniform_int_distribution<int>(0, 4)(rng) == 0) {
      free_next[v] = true;
      assigns += std::string("next(") + names[v] + ") := {TRUE, FALSE};\n";
    } else {
      next_of[v] = sem_random(rng, 2, true, false);
      assigns += std::string("next(") + names[v] + ") := " + next_of[v].text + ";\n";
    }
  }
  if (!free_next[0]) {
    m.a_law = {"(next(a) <-> " + next_of[0].text + ")",
               [e = next_of[0].eval](int s, int i, int n) { return ((n & 1) != 0) == e(s, i, 0); }};
  }
  m.text = "MODULE main\nVAR a : boolean; b : boolean;\nIVAR i : boolean;\nASSIGN\n" + assigns;
  for (int s = 0; s < 4; ++s) {
    if (init_values[0][s & 1] != 0 && init_values[1][(s >> 1) & 1] != 0) m.init_mask |= 1 << s;
    for (int i = 0; i < 2; ++i) {
      for (int n = 0; n < 4; ++n) {
        bool ok = true;
        for (int v = 0; v < 2; ++v) {
          const int bit = (n >> v) & 1;
          if (!free_next[v] && bit != (next_of[v].eval(s, i, 0) ? 1 : 0)) ok = false;
        }
        if (ok) m.succ[s][i] |= 1 << n;
      }
    }
  }
  return m;
}

// Whether p holds on every transition of every run from the initial states
// in from_mask (every state has a successor, so every prefix is on a run).
bool sem_holds_on_runs(const SemModel& m, int from_mask, const SemFormula& p) {
  int reached = from_mask;
  for (bool grew = true; grew;) {
    grew = false;
    for (int s = 0; s < 4; ++s) {
      if (((reached >> s) & 1) == 0) continue;
      for (int i = 0; i < 2; ++i) {
        if ((reached | m.succ[s][i]) != reached) {
          reached |= m.succ[s][i];
          grew = true;
        }
      }
    }
  }
  for (int s = 0; s < 4; ++s) {
    if (((reached >> s) & 1) == 0) continue;
    for (int i = 0; i < 2; ++i) {
      for (int n = 0; n < 4; ++n) {
        if (((m.succ[s][i] >> n) & 1) != 0 && !p.eval(s, i, n)) return false;
      }
    }
  }
  return true;
}

class PropRewriterSemanticsTest : public ProbTest {
 protected:
  // The symbol table's layers and each encoding's committed layers.
  std::vector<std::vector<std::string>> all_layers() {
    std::vector<std::string> table;
    NodeList_ptr list = SymbTable_get_layers(st);
    for (ListIter it = NodeList_get_first_iter(list); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      table.push_back(SymbLayer_get_name(static_cast<SymbLayer_ptr>(NodeList_get_elem_at(list, it))));
    }
    return {table, *BaseEnc_get_committed_layer_names(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER))),
            *BaseEnc_get_committed_layer_names(BASE_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER)))};
  }

  // The rewritten property is an invariant; whether it holds on the
  // reachable states of its BDD machine.
  bool rewritten_invariant_holds(Prop_ptr prop, WffRewriterExpectedProperty kind, int fsm_kinds) {
    auto enc = BDD_ENC(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    DDMgr_ptr dd = BddEnc_get_dd_manager(enc);
    Prop_Rewriter_ptr rw =
        Prop_Rewriter_create(env, prop, WFF_REWRITE_METHOD_DELAYED, kind, fsm_kinds, BOOL_ENC_CLIENT(enc));
    Prop_RewriterGuard guard(rw);
    Prop_ptr out = Prop_Rewriter_rewrite(rw);
    EXPECT_EQ(Prop_get_type(out), Prop_Invar);
    BddFsm_ptr fsm = Prop_get_bdd_fsm(out);
    EXPECT_NE(fsm, nullptr);
    if (fsm == nullptr) return false;
    bdd_handle reachable = BddFsm_get_reachable_states(fsm);
    bdd_handle invariant = BddEnc_expr_to_bdd(enc, Prop_get_expr(out), Nil);
    const bool holds = bdd_entailed(dd, reachable, invariant);
    bdd_free(dd, invariant);
    bdd_free(dd, reachable);
    Prop_set_status(out, holds ? Prop_True : Prop_False);
    Prop_Rewriter_update_original_property(rw);
    EXPECT_EQ(Prop_get_status(prop), holds ? Prop_True : Prop_False);
    return holds;
  }
};

TEST_F(PropRewriterSemanticsTest, RewrittenInvariantsAgreeWithTheRuns) {
  std::mt19937 rng(48);
  int verdicts[2] = {0, 0};
  for (int round = 0; round < 40; ++round) {
    if (round > 0) {
      restart();
      loose.clear();  // destroyed by the teardown
    }
    const SemModel m = sem_model(rng);
    build_model(m.text);
    const auto before = all_layers();
    const int fsm_kinds = round % 2 == 0 ? PROP_REWRITER_BDD_FSM : PROP_REWRITER_BOOL_FSM | PROP_REWRITER_BDD_FSM;

    // An invariant over the input and next(); every other one is weakened
    // by a law of the model, so that both verdicts come up.
    SemFormula p = sem_random(rng, 3, true, true);
    if (round % 2 == 1) {
      p = {"(" + p.text + " | " + m.a_law.text + ")",
           [x = p.eval, y = m.a_law.eval](int s, int i, int n) { return x(s, i, n) || y(s, i, n); }};
    }
    const bool expected = sem_holds_on_runs(m, m.init_mask, p);
    Prop_ptr inv = parsed(p.text.c_str(), Prop_Invar);
    ASSERT_NE(inv, nullptr) << p.text;
    EXPECT_EQ(rewritten_invariant_holds(inv, WFF_REWRITER_REWRITE_INPUT_NEXT, fsm_kinds), expected)
        << m.text << "INVARSPEC " << p.text;
    EXPECT_EQ(all_layers(), before) << m.text << p.text;
    ++verdicts[expected ? 1 : 0];

    // G p as an invariant.
    const SemFormula g = sem_random(rng, 2, true, true);
    const std::string g_text = "G " + g.text;
    Prop_ptr ltl = parsed(g_text.c_str(), Prop_Ltl);
    ASSERT_NE(ltl, nullptr) << g_text;
    EXPECT_EQ(rewritten_invariant_holds(ltl, WFF_REWRITER_LTL_2_INVAR, fsm_kinds), sem_holds_on_runs(m, m.init_mask, g))
        << m.text << "LTLSPEC " << g_text;
    EXPECT_EQ(all_layers(), before) << m.text << g_text;

    // q -> G p: only the runs from initial states where q holds.
    const SemFormula q = sem_random(rng, 1, false, false);
    const SemFormula r = sem_random(rng, 2, true, true);
    const std::string qr_text = q.text + " -> G " + r.text;
    int from = 0;
    for (int s = 0; s < 4; ++s) {
      if (((m.init_mask >> s) & 1) != 0 && q.eval(s, 0, 0)) from |= 1 << s;
    }
    Prop_ptr implied = parsed(qr_text.c_str(), Prop_Ltl);
    ASSERT_NE(implied, nullptr) << qr_text;
    EXPECT_EQ(rewritten_invariant_holds(implied, WFF_REWRITER_LTL_2_INVAR, fsm_kinds), sem_holds_on_runs(m, from, r))
        << m.text << "LTLSPEC " << qr_text;
    EXPECT_EQ(all_layers(), before) << m.text << qr_text;
    if (HasFailure()) break;
  }
  // Both verdicts were met.
  EXPECT_GT(verdicts[0], 3);
  EXPECT_GT(verdicts[1], 3);
}

}  // namespace
