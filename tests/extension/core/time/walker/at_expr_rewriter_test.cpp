// The at-time and next rewriters: monitors and constraints of at next and
// at last, formulas left alone, the rewriter's place in the master formula
// rewriters across restarts; and on random finite models, the BDD verdict
// of properties over at next and at last against a brute-force reading of
// the operators on the models' lassos.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/mc/harness_fixture.h"
#include "checker/core/utils/Slist.h"
#include "checker/core/wff/rewriters/MasterWffRewriter.h"
#include "checker/core/wff/wff.h"
#include "extension/core/time/timePkg.h"
#include "extension/core/time/wff/rewrite/AtExprRewriter.h"
#include "time_fixture.h"

namespace {

class AtExprRewriterTest : public TimeTest {
 protected:
  void TearDown() override {
    if (at != nullptr) AtExprRewriter_destroy(at);
    at = nullptr;
    TimeTest::TearDown();
  }
  void start(const std::string& properties) {
    ASSERT_TRUE(load("MODULE main\nVAR a : boolean; b : boolean; x : 0..3;\nIVAR i : boolean;\n" + properties))
        << problems;
    layer = SymbTable_create_layer(st, "monitors", SYMB_LAYER_POS_BOTTOM);
    at = AtExprRewriter_create(env);
  }
  // "rewritten || constraint" of the rewriting of f.
  std::string rewrite(node_ptr f) {
    node_ptr r = Nil;
    if (!guarded([&] { r = AtExprRewriter_rewrite(at, f, flat(), layer); })) return "<report>";
    return text_of(car(r)) + " || " + (cdr(r) == Nil ? "-" : text_of(cdr(r)));
  }
  std::vector<std::string> monitors() {
    std::vector<std::string> names;
    SymbLayerIter it;
    for (SymbLayer_gen_iter(layer, &it, STT_VAR); !SymbLayer_iter_is_end(layer, &it); SymbLayer_iter_next(layer, &it)) {
      names.push_back(text_of(SymbLayer_iter_get_symbol(layer, &it)));
    }
    return names;
  }
  AtExprRewriter_ptr at = nullptr;
  SymbLayer_ptr layer = nullptr;
};

TEST_F(AtExprRewriterTest, AtNextAndAtLastBecomeConstrainedMonitors) {
  start(
      "LTLSPEC G ((x at next a) >= 1)\nLTLSPEC G ((b at last a) | (b at last a))\n"
      "LTLSPEC G ((x at next a) = 0 | X ((x at next a) = 3))\n");
  std::vector<node_ptr> p = ltl_props();
  EXPECT_TRUE(AtExprRewriter_is_rewriting_needed(at, p[0]));
  // G ((X a -> m = next(x)) & (m != next(m) -> X a)), the implications
  // as the expression manager builds them.
  EXPECT_EQ(rewrite(p[0]),
            " G \"__(x @F~ a)__\" >= 1 || "
            " G ((!( X a) | \"__(x @F~ a)__\" = next(x)) & (!(\"__(x @F~ a)__\" != next(\"__(x @F~ a)__\"))"
            " |  X a))");
  // The monitor takes the values of its operand.
  char* type = SymbType_sprint(SymbTable_get_var_type(st, op(DOT, Nil, atom_named("\"__(x @F~ a)__\""))), printer);
  EXPECT_STREQ(type, "{3, 2, 1, 0}");
  MMfree(type);
  // One at last met twice: one monitor, declared once.
  EXPECT_EQ(rewrite(p[1]),
            " G (\"__(b @O~ a)__\" | \"__(b @O~ a)__\") || "
            " G ((!a | next(\"__(b @O~ a)__\") = b) & (!(\"__(b @O~ a)__\" != next(\"__(b @O~ a)__\")) |"
            " a))");
  EXPECT_EQ(monitors(), (std::vector<std::string>{"\"__(x @F~ a)__\"", "\"__(b @O~ a)__\""}));
  // One at next met twice, and met before: the monitor stands for both,
  // declared once.
  EXPECT_EQ(rewrite(p[2]).substr(0, 57), " G (\"__(x @F~ a)__\" = 0 |  X \"__(x @F~ a)__\" = 3) ||  G (");
  EXPECT_EQ(monitors(), (std::vector<std::string>{"\"__(x @F~ a)__\"", "\"__(b @O~ a)__\""}));
}

TEST_F(AtExprRewriterTest, NextValuesInTheWatchedOperandGetMonitorsOfTheirOwn) {
  start("LTLSPEC G (next(b) at last a)\nLTLSPEC G (x at next b)  = 2\n");
  std::vector<node_ptr> p = ltl_props();
  const std::string first = rewrite(p[0]);
  EXPECT_NE(first.find("next(\"__(next(b) @O~ a)__\") = \"__next(b)__\""), std::string::npos) << first;
  EXPECT_NE(first.find(" G \"__next(b)__\" = next(b)"), std::string::npos) << first;
  // The definitions made stay with the rewriter: a later rewriting carries
  // them.
  const std::string second = rewrite(p[1]);
  EXPECT_NE(second.find(" G \"__next(b)__\" = next(b)"), std::string::npos) << second;
}

TEST_F(AtExprRewriterTest, FormulasWithoutAtOperatorsReachTheCoreRewriterUnchanged) {
  start("LTLSPEC G (a -> X b)\nLTLSPEC G (i -> X b)\n");
  std::vector<node_ptr> p = ltl_props();
  EXPECT_FALSE(AtExprRewriter_is_rewriting_needed(at, p[0]));
  EXPECT_FALSE(AtExprRewriter_is_rewriting_needed(at, p[1]));
  // Through the master rewriters: the state formula stays as it is, the
  // input one gets the core rewriter's monitor and no at-time constraint.
  for (node_ptr f : p) {
    teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
    Pair_ptr r = nullptr;
    ASSERT_TRUE(guarded([&] {
      r = MasterWffRewriter_rewrite_formula(wff.get(), WFF_REWRITE_METHOD_DIRECT, WFF_REWRITER_REWRITE_INPUT_NEXT,
                                            layer, flat(), f, LTLSPEC, false, false);
    }));
    const std::string text = text_of(static_cast<node_ptr>(Pair_get_first(r)));
    Pair_destroy(r);
    if (f == p[0]) {
      EXPECT_EQ(text, text_of(f));
    } else {
      EXPECT_NE(text.find(WFF_MONITOR_PREFIX), std::string::npos) << text;
      EXPECT_EQ(text.find("@"), std::string::npos) << text;
    }
  }
}

TEST_F(AtExprRewriterTest, EveryMasterRewriterHoldsOneAtTimeRewriterAfterRestarts) {
  auto count = [&](WffRewriterConstructor c) {
    int n = 0;
    Slist_ptr list = static_cast<Slist_ptr>(MarvoEnv_get_value(env, ENV_WFF_REWRITER_LIST));
    for (Siter it = Slist_first(list); !Siter_is_end(it); it = Siter_next(it)) {
      n += reinterpret_cast<WffRewriterConstructor>(Siter_element(it)) == c ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(count(WffAtExprRewriter_create), 1);
  EXPECT_EQ(count(WffRewriterCore_create), 0);
  // The formula package started again puts the core rewriter back; the
  // package then runs at every start of the extension layer.
  WffPkg_register_rewriter(env, WffRewriterCore_create);
  WffAtExprRewriterPkg_init(env);
  WffAtExprRewriterPkg_init(env);
  EXPECT_EQ(count(WffAtExprRewriter_create), 1);
  EXPECT_EQ(count(WffRewriterCore_create), 0);
}

TEST_F(AtExprRewriterTest, AnUnknownKindInAFormulaIsAnErrorOfTheCall) {
  start("");
  node_ptr bad = op(AND, op(VAR, atom_named("a"), Nil), op(AT_NEXT, atom_named("a"), atom_named("b")));
  teld::Owned<MasterWffRewriter_destroy> wff(MasterWffRewriter_create(env));
  const std::string report = report_of(
      [&] { MasterWffRewriter_is_rewriting_needed(wff.get(), st, WFF_REWRITER_REWRITE_INPUT_NEXT, bad, Nil); });
  EXPECT_NE(report.find("unhandled node type: 141"), std::string::npos) << report;
}

// ---------------------------------------------------------------- against brute force

enum AtOp { kAtom, kAtNext, kAtLast, kNot, kAnd, kOr, kX, kG, kF };

struct AtFormula {
  AtOp op;
  harness::Prop p, q;  // the atom (p), or the operands of at next and at last
  std::shared_ptr<AtFormula> a, b;
  std::string text() const {
    switch (op) {
      case kAtom:
        return "(" + p.text + ")";
      case kAtNext:
        return "((" + p.text + ") at next (" + q.text + "))";
      case kAtLast:
        return "((" + p.text + ") at last (" + q.text + "))";
      case kNot:
        return "(!" + a->text() + ")";
      case kAnd:
        return "(" + a->text() + " & " + b->text() + ")";
      case kOr:
        return "(" + a->text() + " | " + b->text() + ")";
      case kX:
        return "(X " + a->text() + ")";
      case kG:
        return "(G " + a->text() + ")";
      case kF:
        return "(F " + a->text() + ")";
    }
    return "";
  }
};
typedef std::shared_ptr<AtFormula> AtPtr;

AtPtr random_formula(harness::Model& m, int depth, bool need_at = false) {
  auto f = std::make_shared<AtFormula>();
  if (depth == 0 || (!need_at && m.chance(0.2))) {
    const int k = m.pick(3);
    f->op = need_at || k > 0 ? (m.chance(0.5) ? kAtNext : kAtLast) : kAtom;
    f->p = m.condition(1);
    f->q = m.condition(1);
    return f;
  }
  static const AtOp kOps[] = {kNot, kAnd, kOr, kX, kG, kF};
  f->op = kOps[m.pick(6)];
  const bool binary = f->op == kAnd || f->op == kOr;
  const bool left_at = need_at && (!binary || m.chance(0.5));
  f->a = random_formula(m, depth - 1, left_at);
  if (binary) f->b = random_formula(m, depth - 1, need_at && !left_at);
  return f;
}

// The at-time operands of f by their text, each once.
void at_nodes(const AtPtr& f, std::vector<std::string>* out) {
  if (f->op == kAtNext || f->op == kAtLast) {
    for (const std::string& t : *out) {
      if (t == f->text()) return;
    }
    out->push_back(f->text());
    return;
  }
  if (f->a) at_nodes(f->a, out);
  if (f->b) at_nodes(f->b, out);
}

// The values of f along the word w of state numbers, whose last position
// continues at loop. An at-time operator with no instant to refer to takes
// its constant from choice (its monitor is then free and never changes).
std::vector<char> values(const harness::Model& m, const AtPtr& f, const std::vector<int>& w, size_t loop,
                         const std::map<std::string, bool>& choice) {
  const size_t n = w.size();
  auto next_of = [&](size_t i) { return i + 1 < n ? i + 1 : loop; };
  auto holds = [&](const harness::Prop& p, size_t i) { return p.holds(m.state_of(w[i])); };
  std::vector<char> out(n, 0);
  switch (f->op) {
    case kAtom:
      for (size_t i = 0; i < n; ++i) out[i] = holds(f->p, i);
      return out;
    case kAtNext:
      for (size_t i = 0; i < n; ++i) {
        out[i] = choice.at(f->text());
        size_t j = i;
        for (size_t steps = 0; steps < n; ++steps) {
          j = next_of(j);
          if (holds(f->q, j)) {
            out[i] = holds(f->p, j);
            break;
          }
        }
      }
      return out;
    case kAtLast:
      for (size_t i = 0; i < n; ++i) {
        out[i] = choice.at(f->text());
        for (size_t j = i; j-- > 0;) {
          if (holds(f->q, j)) {
            out[i] = holds(f->p, j);
            break;
          }
        }
      }
      return out;
    case kNot: {
      auto a = values(m, f->a, w, loop, choice);
      for (size_t i = 0; i < n; ++i) out[i] = !a[i];
      return out;
    }
    case kAnd:
    case kOr: {
      auto a = values(m, f->a, w, loop, choice);
      auto b = values(m, f->b, w, loop, choice);
      for (size_t i = 0; i < n; ++i) out[i] = f->op == kAnd ? (a[i] && b[i]) : (a[i] || b[i]);
      return out;
    }
    case kX: {
      auto a = values(m, f->a, w, loop, choice);
      for (size_t i = 0; i < n; ++i) out[i] = a[next_of(i)];
      return out;
    }
    case kG:
    case kF: {
      auto b = values(m, f->a, w, loop, choice);
      if (f->op == kG) {
        for (auto& x : b) x = !x;
      }
      // F b = b | X F b, the least fixpoint around the loop.
      for (size_t round = 0; round <= n; ++round) {
        for (size_t i = n; i-- > 0;) out[i] = b[i] || out[next_of(i)];
      }
      if (f->op == kG) {
        for (auto& x : out) x = !x;
      }
      return out;
    }
  }
  return out;
}

// Whether f fails on the lasso prefix . loop^omega for some choice of the
// free monitors' constants.
bool fails_on_lasso(const harness::Model& m, const AtPtr& f, const std::vector<int>& prefix,
                    const std::vector<int>& loop) {
  std::vector<int> w = prefix;
  // Three copies of the loop: at last looks back over one.
  for (int c = 0; c < 3; ++c) w.insert(w.end(), loop.begin(), loop.end());
  std::vector<std::string> ats;
  at_nodes(f, &ats);
  for (unsigned bits = 0; bits < (1U << ats.size()); ++bits) {
    std::map<std::string, bool> choice;
    for (size_t k = 0; k < ats.size(); ++k) choice[ats[k]] = ((bits >> k) & 1U) != 0;
    if (!values(m, f, w, w.size() - loop.size(), choice)[0]) return true;
  }
  return false;
}

class AtHarnessTest : public HarnessTest {
 protected:
  void SetUp() override {
    HarnessTest::SetUp();
    Tavox_Init(env);
  }
  void TearDown() override {
    release_machine();
    Tavox_Quit(env);
    HarnessTest::TearDown();
  }
};

TEST_P(AtHarnessTest, BddVerdictsAgreeWithTheOperatorsOnLassos) {
  int agreed = 0, violated = 0;
  const int batch = models_per_batch() / 2;
  for (int k = 0; k < batch; ++k) {
    if (k > 0) restart();
    const unsigned seed = 24200U + 1000U * static_cast<unsigned>(GetParam()) + static_cast<unsigned>(k);
    harness::Model m(seed);
    m.generate();
    std::vector<AtPtr> fs = {random_formula(m, 1, true), random_formula(m, 2, true), random_formula(m, 3, true)};
    std::vector<std::string> sections;
    for (const auto& f : fs) sections.push_back("LTLSPEC " + f->text());
    const std::string text = m.text(sections);
    SCOPED_TRACE(text);
    ASSERT_TRUE(load(text)) << problems;
    std::vector<node_ptr> props = ltl_props();
    ASSERT_EQ(props.size(), fs.size());
    for (size_t i = 0; i < fs.size(); ++i) {
      SCOPED_TRACE(fs[i]->text());
      Prop_ptr p = property(props[i], Prop_Ltl);
      ASSERT_TRUE(guarded([&] { Prop_verify(p); }));
      const bool found =
          m.lasso_found([&](const std::vector<int>& prefix,
                            const std::vector<int>& loop) { return fails_on_lasso(m, fs[i], prefix, loop); },
                        4, 3000);
      const bool bdd_false = Prop_get_status(p) == Prop_False;
      EXPECT_TRUE(bdd_false || Prop_get_status(p) == Prop_True) << Prop_get_status_as_string(p);
      if (found) {
        EXPECT_TRUE(bdd_false) << "a lasso violates the property";
      }
      if (bdd_false) {
        ++violated;
        ASSERT_GT(Prop_get_trace(p), 0);
        Trace_ptr t = TraceMgr_get_trace_at_index(traces(), Prop_get_trace(p) - 1);
        std::vector<int> states = states_of(m, t);
        ASSERT_TRUE(is_execution(m, states));
        int loop = -1, at = 0;
        for (TraceIter s = Trace_first_iter(t); !TraceIter_is_end(s); s = TraceIter_get_next(s), ++at) {
          if (Trace_step_is_loopback(t, s) && loop < 0) loop = at;
        }
        ASSERT_GE(loop, 0);
        ASSERT_EQ(states.back(), states[static_cast<size_t>(loop)]);
        std::vector<int> prefix(states.begin(), states.begin() + loop);
        std::vector<int> cycle(states.begin() + loop, states.end() - 1);
        ASSERT_FALSE(cycle.empty());
        EXPECT_TRUE(m.loop_is_fair(cycle));
        EXPECT_TRUE(fails_on_lasso(m, fs[i], prefix, cycle)) << "the counterexample does not violate the property";
      }
      agreed += (!found || bdd_false) ? 1 : 0;
      out_text();
      err_text();
    }
  }
  std::printf("batch %d: %d verdicts over at next and at last agree, %d counterexamples replayed\n", GetParam(), agreed,
              violated);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AtHarnessTest, ::testing::ValuesIn(harness_batches(0, 4)));

}  // namespace
