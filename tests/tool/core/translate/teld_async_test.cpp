// Asynchronous composition: bookkeeping variables, the stuttering rewriting
// of formulas (one component and whole architecture) against hand-derived
// results and against the plain semantics on stuttered lassos, frame
// conditions and the fairness of the sub-components.
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "checker/core/wff/wff.h"
#include "tool/core/checks/TeldTightenParams.h"
#include "tool/core/translate/TeldAsync.h"
#include "tool/core/compile/TeldAsyncVars.h"
#include "tool/core/model/TeldEvent.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/utils/TeldNode.h"

namespace {

const char* const kAsyncArch =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT a : boolean;\n"
    "  OUTPUT PORT b : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G (a -> F b);\n"
    "ASYNC REFINEMENT\n"
    "  SUB u1 : unit;\n"
    "  SUB u2 : unit;\n"
    "  CONNECTION u1.i := a;\n"
    "  CONNECTION u2.i := u1.o;\n"
    "  CONNECTION b := u2.o;\n"
    "  CONTRACT c REFINEDBY u1.k, u2.k;\n"
    "COMPONENT unit\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  INPUT PORT e : event;\n"
    "  OUTPUT PORT oe : event;\n"
    "  PARAMETER p : boolean;\n"
    "  DEFINE d := i & o;\n"
    "  DEFINE q := o & p;\n"
    "  CONTRACT k assume : TRUE; guarantee : G (i -> F o);\n";

// A synchronous middle layer between an asynchronous top and its leaves.
const char* const kAsyncTwoLevels =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  INPUT PORT a : boolean;\n"
    "  OUTPUT PORT b : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G (a -> F b);\n"
    "ASYNC REFINEMENT\n"
    "  SUB m : mid;\n"
    "  SUB n : cell;\n"
    "  CONNECTION m.x := a;\n"
    "  CONNECTION n.i := m.y;\n"
    "  CONNECTION b := n.o;\n"
    "  CONTRACT c REFINEDBY m.g, n.k;\n"
    "COMPONENT cell\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT k assume : TRUE; guarantee : G (i -> F o);\n"
    "COMPONENT mid\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : boolean;\n"
    "  CONTRACT g assume : TRUE; guarantee : G (x -> F y);\n"
    "REFINEMENT\n"
    "  SUB l : leaf;\n"
    "  CONNECTION l.i := x;\n"
    "  CONNECTION y := l.o;\n"
    "  CONTRACT g REFINEDBY l.k;\n"
    "COMPONENT leaf\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT k assume : TRUE; guarantee : G (i -> F o);\n";

class TeldAsyncTest : public TeldTwoWorldsTest {
 protected:
  // Each body gets a world with discrete time and the given options.
  template <typename Body>
  void with(bool fairness, bool truncated, Body body) {
    in_both([&](TeldWorld& w) {
      w.set_option("teld_discrete_time", true);
      w.set_option("teld_async_fairness", fairness);
      w.set_option("teld_truncated", truncated);
      body(w);
      w.set_option("teld_truncated", false);
      w.set_option("teld_async_fairness", true);
    });
  }
};

TeldComponent_ptr comp_of(TeldWorld& w, TeldSpec_ptr spec, const char* name) {
  return TeldSpec_get_component(spec, w.atom(name));
}

std::string rewritten(TeldWorld& w, TeldComponent_ptr c, const std::string& text) {
  node_ptr r = Nil;
  if (!w.guarded([&] { r = TeldAsync_rewrite_with_stuttering(c, w.formula(text)); })) return "<error>" + w.errors();
  return w.show(r);
}

// The variables are declared once per type, as ports or defines by the
// semantics, and a second declaration keeps them.
TEST_F(TeldAsyncTest, BookkeepingVariablesOfTheSubComponentTypes) {
  for (bool truncated : {false, true}) {
    with(true, truncated, [&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(kAsyncArch);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr unit = comp_of(w, spec, "unit");
      TeldComponent_ptr sys = comp_of(w, spec, "sys");
      EXPECT_TRUE(TeldComponent_is_symbol_port(unit, w.atom("stutter")));
      EXPECT_TRUE(TeldEvent_is_symbol_event(unit, w.atom("stutter")));
      EXPECT_TRUE(TeldComponent_is_input_symbol(unit, w.atom("stutter")));
      EXPECT_EQ(TeldComponent_is_symbol_define(unit, w.atom("state")), !truncated);
      EXPECT_EQ(TeldComponent_is_symbol_define(unit, w.atom("end")), !truncated);
      if (!truncated) {
        EXPECT_EQ(w.show(TeldComponent_get_define_body(unit, w.atom("state"))), "!stutter");
        EXPECT_EQ(w.show(TeldComponent_get_define_body(unit, w.atom("end"))), "FALSE");
      }
      // The system itself is no sub-component of an asynchronous one.
      EXPECT_FALSE(TeldComponent_is_symbol_declared(sys, w.atom("stutter")));
      // Imported in the parent with the other sub-component symbols.
      EXPECT_TRUE(TeldComponent_is_symbol_declared(sys, w.op(DOT, w.atom("u1"), w.atom("stutter"))));
      EXPECT_TRUE(w.guarded([&] { TeldAsync_teld_declare_stutter_vars(spec); })) << w.errors();
      TeldSpec_destroy(spec);
      // A second specification in the same environment gets them too.
      spec = w.compile(kAsyncArch);
      ASSERT_NE(spec, nullptr) << w.errors();
      EXPECT_TRUE(TeldComponent_is_symbol_port(comp_of(w, spec, "unit"), w.atom("stutter")));
      TeldSpec_destroy(spec);
    });
  }
}

TEST_F(TeldAsyncTest, AContractNamingStutterIsRefused) {
  with(true, false, [&](TeldWorld& w) {
    std::string text(kAsyncArch);
    text.replace(text.find("guarantee : G (i -> F o)"), 24, "guarantee : G (stutter -> o)");
    // The compiler's earlier checks already refuse the unknown name.
    int status = -1;
    ASSERT_TRUE(w.guarded([&] { status = TeldParser_ReadQCTFromString(w.env, text.c_str(), 0); }));
    ASSERT_EQ(status, 0);
    EXPECT_EQ(TeldCompile_compile(TeldSpec_create(w.env), teld_parsed), nullptr);
    EXPECT_NE(w.errors().find("'stutter' is not defined"), std::string::npos);
    // The declaration's own check, on a specification fed directly.
    TeldSpec_ptr spec = w.read(text);
    ASSERT_NE(spec, nullptr) << w.errors();
    EXPECT_FALSE(w.guarded([&] { TeldAsync_teld_declare_stutter_vars(spec); }));
    EXPECT_NE(w.errors().find("it is not allowed to refer to variable \"stutter\" in a contract"), std::string::npos);
    TeldSpec_destroy(spec);
  });
}

struct RewriteCase {
  const char* formula;
  const char* normal;     // fairness on
  const char* strong;     // fairness off (strong next-move)
  const char* truncated;  // truncated semantics, fairness on
};

// Hand-derived rewritings; s = stutter.
const RewriteCase kRewrites[] = {
    // An input alone is anchored at the first move.
    {"i", "!(stutter U (!stutter & !i))", "stutter U (!stutter & i)", "!(!state U (!(!state) & !i))"},
    // Outputs, parameters and defines over them are not anchored.
    {"o", "o", "o", "o"},
    {"p & o", "p & o", "p & o", "p & o"},
    {"q", "o & p", "o & p", "o & p"},
    {"G o", "G o", "G o", "G o"},
    // An output event is.
    {"oe", "!(stutter U (!stutter & !oe))", "stutter U (!stutter & oe)", "!(!state U (!(!state) & !oe))"},
    {"d", "!(stutter U (!stutter & !(i & o)))", "stutter U (!stutter & (i & o))", "!(!state U (!(!state) & !(i & o)))"},
    // Temporal operators over inputs read the moving steps.
    {"G i", "G (stutter | i)", "G (stutter | i)", "G (!state | i)"},
    {"F i", "F (!stutter & i)", "F (!stutter & i)", "F (Y end | (state & i))"},
    {"F o", "F o", "F o", "F (Y end | o)"},
    {"i U o", "(stutter | i) U (!stutter & o)", "(stutter | i) U (!stutter & o)",
     "(!state | i) U (Y end | (state & o))"},
    {"o U p", "o U p", "o U p", "o U (Y end | p)"},
    // X is a next-step operator: the whole formula is anchored.
    {"X o", "!(stutter U (!stutter & !X o))", "stutter U (!stutter & X o)", "!(!state U (!(!state) & !(end | X o)))"},
    {"X i", "!(stutter U (!stutter & !X !(stutter U (!stutter & !i))))",
     "stutter U (!stutter & X (stutter U (!stutter & i)))",
     "!(!state U (!(!state) & !X !(!state U (!(!state) & !i))))"},
    // Y is always read at the previous move.
    {"Y o", "Y (stutter S (!stutter & o))", "Y (stutter S (!stutter & o))", "Y (stutter S (!stutter & o))"},
    {"O i", "O (!stutter & i)", "O (!stutter & i)", "O (state & i)"},
    {"H o", "H o", "H o", "H o"},
    {"o S i", "!(stutter U (!stutter & !((stutter | o) S (!stutter & i))))",
     "stutter U (!stutter & ((stutter | o) S (!stutter & i)))",
     "!(!state U (!(!state) & !((!state | o) S (state & i))))"},
};

TEST_F(TeldAsyncTest, RewritingForOneComponentMatchesTheHandDerivedTable) {
  struct Mode {
    bool fairness;
    bool truncated;
    const char* RewriteCase::*expected;
  };
  for (const Mode& m : {Mode{true, false, &RewriteCase::normal}, Mode{false, false, &RewriteCase::strong},
                        Mode{true, true, &RewriteCase::truncated}}) {
    with(m.fairness, m.truncated, [&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(kAsyncArch);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr unit = comp_of(w, spec, "unit");
      for (const RewriteCase& c : kRewrites) {
        EXPECT_EQ(rewritten(w, unit, c.formula), w.show(w.formula(c.*m.expected)))
            << c.formula << " fairness " << m.fairness << " truncated " << m.truncated;
      }
      EXPECT_EQ(TeldAsync_rewrite_with_stuttering(unit, Nil), Nil);
      TeldSpec_destroy(spec);
    });
  }
}

// What the tightening of an asynchronous refinement writes back: the
// stuttering artefacts of the rewriting taken away give the formula that
// was rewritten, with and without fairness (the weak and the strong
// reading of the next moving step).
TEST_F(TeldAsyncTest, StutteringArtefactsRemovedGiveTheFormulaBack) {
  for (bool fairness : {true, false}) {
    with(fairness, false, [&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(kAsyncArch);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr unit = comp_of(w, spec, "unit");
      for (const char* text : {"i", "X i", "G (i -> F o)", "G (o -> X !o)", "i U o", "F (i & X o)", "G i & F G i",
                               "G (i -> X (o & X i))", "!(i U X o)", "o"}) {
        node_ptr original = w.formula(text);
        node_ptr stuttered = Nil;
        ASSERT_TRUE(w.guarded([&] { stuttered = TeldAsync_rewrite_with_stuttering(unit, original); })) << w.errors();
        EXPECT_EQ(w.show(remove_internal_symbols(w.env, stuttered)), w.show(original))
            << text << " stuttered " << w.show(stuttered) << " fairness " << fairness;
      }
      EXPECT_EQ(remove_internal_symbols(w.env, Nil), Nil);
      TeldSpec_destroy(spec);
    });
  }
}

// The same sub-formula rewritten twice within one call is one node.
TEST_F(TeldAsyncTest, RepeatedSubformulasGiveOneNode) {
  with(true, false, [&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kAsyncArch);
    ASSERT_NE(spec, nullptr) << w.errors();
    node_ptr r = TeldAsync_rewrite_with_stuttering(comp_of(w, spec, "unit"), w.formula("G i & F G i"));
    // F G i: G i is not anchored below F, and F (G ...) is not either.
    ASSERT_EQ(node_get_type(r), AND);
    node_ptr g1 = car(r);
    node_ptr g2 = car(cdr(r));
    EXPECT_EQ(g1, g2) << w.show(r);
    TeldSpec_destroy(spec);
  });
}

// A (non-boolean) case expression in truncated semantics gets a fresh
// input of the component for the steps its condition cannot decide.
TEST_F(TeldAsyncTest, TruncatedCaseExpressionsGetAFreshInput) {
  for (bool truncated : {false, true}) {
    with(true, truncated, [&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(kAsyncArch);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr unit = comp_of(w, spec, "unit");
      const int inputs = TeldComponent_get_input_symbols_num(unit);
      node_ptr r = Nil;
      ASSERT_TRUE(w.guarded([&] { r = TeldAsync_rewrite_with_stuttering(unit, w.formula("G ((p ? 1 : 2) = 1)")); }))
          << w.errors();
      if (!truncated) {
        EXPECT_EQ(w.show(r), w.show(w.formula("G ((p ? 1 : 2) = 1)")));
        EXPECT_EQ(TeldComponent_get_input_symbols_num(unit), inputs);
      } else {
        // G (((p & !p) ? fresh : (p ? 1 : 2)) = 1), the fresh input named
        // after the else branch.
        const std::string text = w.show(r);
        EXPECT_NE(text.find("__2__"), std::string::npos) << text;
        EXPECT_NE(text.find("(p ? 1 : 2)"), std::string::npos) << text;
        EXPECT_EQ(TeldComponent_get_input_symbols_num(unit), inputs + 1);
      }
      TeldSpec_destroy(spec);
    });
  }
}

// Sub-component symbols take the stutter variable of the instance right
// below the deepest asynchronous component on their path.
TEST_F(TeldAsyncTest, WholeArchitectureRewritingFollowsTheInstancePaths) {
  for (bool mid_async : {false, true}) {
    with(true, false, [&](TeldWorld& w) {
      std::string text(kAsyncTwoLevels);
      if (mid_async) text.replace(text.rfind("REFINEMENT\n  SUB l"), 10, "ASYNC REFINEMENT");
      TeldSpec_ptr spec = w.compile(text);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr top = comp_of(w, spec, "top");
      auto arch = [&](const std::string& f) {
        node_ptr r = Nil;
        if (!w.guarded([&] { r = TeldAsync_rewrite_with_stuttering_whole_arch(spec, top, w.formula(f)); })) {
          return "<error>" + w.errors();
        }
        return w.show(r);
      };
      const std::string ls = mid_async ? "m.l.stutter" : "m.stutter";
      EXPECT_EQ(arch("G m.l.i"), w.show(w.formula("G (" + ls + " | m.l.i)")));
      EXPECT_EQ(arch("F n.i"), w.show(w.formula("F (!n.stutter & n.i)")));
      EXPECT_EQ(arch("m.l.i U n.o"),
                w.show(w.formula("(" + ls + " | n.stutter | m.l.i) U (!(" + ls + " | n.stutter) & n.o)")));
      // Every sub-instance symbol is anchored at that instance's first move.
      EXPECT_EQ(arch("n.o"), w.show(w.formula("!(n.stutter U (!n.stutter & !n.o))")));
      EXPECT_EQ(TeldAsync_subinst_arch_is_async(spec, top, w.atom("m")), mid_async);
      EXPECT_EQ(TeldAsync_subinst_arch_is_async(spec, top, w.op(DOT, w.atom("m"), w.atom("l"))), mid_async);
      EXPECT_FALSE(TeldAsync_subinst_arch_is_async(spec, top, w.atom("n")));
      TeldSpec_destroy(spec);
    });
  }
}

TEST_F(TeldAsyncTest, FrameConditionAndFairness) {
  for (bool fairness : {true, false}) {
    with(fairness, false, [&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(kAsyncArch);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr unit = comp_of(w, spec, "unit");
      TeldComponent_ptr sys = comp_of(w, spec, "sys");
      EXPECT_EQ(w.show(TeldAsync_compute_frame_condition(unit)),
                w.show(w.formula("G (stutter -> (o = next(o) & !e & !oe))")));
      node_ptr phi = w.formula("G a");
      node_ptr f = TeldAsync_add_gf_not_stutter(sys, phi);
      if (fairness) {
        EXPECT_EQ(w.show(f), w.show(w.formula("G a & (G F !u2.stutter & G F !u1.stutter)")));
      } else {
        EXPECT_EQ(f, phi);
      }
      EXPECT_EQ(TeldAsync_is_stutter_fairness(w.env), fairness);
      // A leaf and a synchronous composite keep the formula.
      EXPECT_EQ(TeldAsync_add_gf_not_stutter(unit, phi), phi);
      TeldComponent_unset_async(sys);
      EXPECT_EQ(TeldAsync_add_gf_not_stutter(sys, phi), phi);
      TeldSpec_destroy(spec);
    });
  }
}

// ---- The rewriting against the semantics on stuttered lassos -------------

// A lasso: the values of i, o and stutter at each step, the loop from
// loop_start to the last step.
struct Lasso {
  std::vector<std::map<std::string, bool>> steps;
  size_t loop_start = 0;
};

// The lasso with its loop repeated: past operators see enough history that
// the last copy behaves like every later one.
Lasso unrolled(const Lasso& l, int copies) {
  Lasso out;
  out.steps.assign(l.steps.begin(), l.steps.begin() + static_cast<long>(l.loop_start));
  for (int c = 0; c < copies; ++c) {
    if (c == copies - 1) out.loop_start = out.steps.size();
    out.steps.insert(out.steps.end(), l.steps.begin() + static_cast<long>(l.loop_start), l.steps.end());
  }
  return out;
}

// The truth of f at every step of the lasso (LTL with past).
std::vector<bool> eval(TeldWorld& w, const Lasso& l, node_ptr f) {
  const size_t n = l.steps.size();
  auto succ = [&](size_t k) { return k + 1 < n ? k + 1 : l.loop_start; };
  std::vector<bool> out(n);
  const int kind = node_get_type(f);
  if (kind == TRUE || kind == FALSE) {
    out.assign(n, kind == TRUE);
    return out;
  }
  if (kind == ATOM || kind == DOT) {
    node_ptr a = Teld_get_atom_from_symbol(f);
    const std::string name = w.show(a);
    for (size_t k = 0; k < n; ++k) out[k] = l.steps[k].at(name);
    return out;
  }
  std::vector<bool> a = eval(w, l, car(f));
  std::vector<bool> b = cdr(f) != Nil && kind != OP_NEXT && kind != OP_GLOBAL && kind != OP_FUTURE
                            ? eval(w, l, cdr(f))
                            : std::vector<bool>();
  switch (kind) {
    case NOT:
      for (size_t k = 0; k < n; ++k) out[k] = !a[k];
      return out;
    case AND:
      for (size_t k = 0; k < n; ++k) out[k] = a[k] && b[k];
      return out;
    case OR:
      for (size_t k = 0; k < n; ++k) out[k] = a[k] || b[k];
      return out;
    case IMPLIES:
      for (size_t k = 0; k < n; ++k) out[k] = !a[k] || b[k];
      return out;
    case IFF:
      for (size_t k = 0; k < n; ++k) out[k] = a[k] == b[k];
      return out;
    case OP_NEXT:
      for (size_t k = 0; k < n; ++k) out[k] = a[succ(k)];
      return out;
    case UNTIL:
    case RELEASES:
    case OP_GLOBAL:
    case OP_FUTURE: {
      // Least (U, F) or greatest (V, G) fixpoint: two backward sweeps round
      // the loop settle it.
      const bool greatest = kind == RELEASES || kind == OP_GLOBAL;
      out.assign(n, greatest);
      for (int sweep = 0; sweep < 3; ++sweep) {
        for (size_t k = n; k-- > 0;) {
          const bool next = out[succ(k)];
          switch (kind) {
            case UNTIL:
              out[k] = b[k] || (a[k] && next);
              break;
            case RELEASES:
              out[k] = b[k] && (a[k] || next);
              break;
            case OP_GLOBAL:
              out[k] = a[k] && next;
              break;
            default:
              out[k] = a[k] || next;
              break;
          }
        }
      }
      return out;
    }
    case OP_PREC:
      for (size_t k = 0; k < n; ++k) out[k] = k > 0 && a[k - 1];
      return out;
    case OP_NOTPRECNOT:
      for (size_t k = 0; k < n; ++k) out[k] = k == 0 || a[k - 1];
      return out;
    case OP_ONCE:
      for (size_t k = 0; k < n; ++k) out[k] = a[k] || (k > 0 && out[k - 1]);
      return out;
    case OP_HISTORICAL:
      for (size_t k = 0; k < n; ++k) out[k] = a[k] && (k == 0 || out[k - 1]);
      return out;
    case SINCE:
      for (size_t k = 0; k < n; ++k) out[k] = b[k] || (a[k] && k > 0 && out[k - 1]);
      return out;
    case TRIGGERED:
      for (size_t k = 0; k < n; ++k) out[k] = b[k] && (a[k] || k == 0 || out[k - 1]);
      return out;
    default:
      ADD_FAILURE() << "no semantics for " << w.show(f);
      return out;
  }
}

node_ptr random_formula(TeldWorld& w, std::mt19937& rng, int depth) {
  std::uniform_int_distribution<int> pick(0, depth <= 0 ? 1 : 16);
  const int k = pick(rng);
  auto sub = [&] { return random_formula(w, rng, depth - 1); };
  // The left operand first, in a statement of its own: arguments are
  // evaluated in no fixed order.
  auto binary = [&](int kind) {
    node_ptr left = sub();
    return w.op(kind, left, sub());
  };
  switch (k) {
    case 0:
      return w.atom("i");
    case 1:
      return w.atom("o");
    case 2:
      return w.op(NOT, sub());
    case 3:
      return binary(AND);
    case 4:
      return binary(OR);
    case 5:
      return w.op(OP_NEXT, sub());
    case 6:
      return binary(UNTIL);
    case 7:
      return binary(RELEASES);
    case 8:
      return w.op(OP_GLOBAL, sub());
    case 9:
      return w.op(OP_FUTURE, sub());
    case 10:
      return w.op(OP_PREC, sub());
    // H and O are left out: over inputs they are read at the stutter steps
    // before the first move too (see the table for their rewriting).
    case 11:
      return w.op(OP_PREC, w.atom("i"));
    case 12:
      return w.op(OP_GLOBAL, w.op(OP_PREC, sub()));
    case 13:
      return binary(SINCE);
    case 14:
      return w.op(OP_NOTPRECNOT, sub());
    case 15:
      return binary(TRIGGERED);
    default:
      return binary(IMPLIES);
  }
}

// A stuttering rewrite of a formula holds on a stuttered run exactly when
// the formula holds on the run without its stutter steps; stutter steps
// read arbitrary inputs and keep the outputs of the next move.
TEST_F(TeldAsyncTest, RewritingAgreesWithTheUnstutteredRunOnRandomLassos) {
  for (bool fairness : {true, false}) {
    with(fairness, false, [&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(kAsyncArch);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr unit = comp_of(w, spec, "unit");
      std::mt19937 rng(fairness ? 11 : 12);
      std::uniform_int_distribution<int> coin(0, 1);
      int checked = 0;
      for (int round = 0; round < 150; ++round) {
        node_ptr phi = w.normal(random_formula(w, rng, 3));
        node_ptr psi = Nil;
        ASSERT_TRUE(w.guarded([&] { psi = TeldAsync_rewrite_with_stuttering(unit, phi); })) << w.errors();
        for (int t = 0; t < 6; ++t) {
          Lasso plain;
          const size_t n = 1 + static_cast<size_t>(rng() % 4);
          for (size_t k = 0; k < n; ++k) {
            plain.steps.push_back({{"i", coin(rng) == 1}, {"o", coin(rng) == 1}, {"stutter", false}});
          }
          plain.loop_start = rng() % n;
          Lasso stuttered;
          for (size_t k = 0; k < n; ++k) {
            if (k == plain.loop_start) stuttered.loop_start = stuttered.steps.size();
            const int pause = static_cast<int>(rng() % 3);
            for (int s = 0; s < pause; ++s) {
              stuttered.steps.push_back({{"i", coin(rng) == 1}, {"o", plain.steps[k].at("o")}, {"stutter", true}});
            }
            stuttered.steps.push_back(plain.steps[k]);
          }
          const bool expected = eval(w, unrolled(plain, 5), phi)[0];
          const bool got = eval(w, unrolled(stuttered, 5), psi)[0];
          ASSERT_EQ(got, expected) << "phi " << w.show(phi) << "\npsi " << w.show(psi);
          ++checked;
        }
      }
      EXPECT_EQ(checked, 900);
      TeldSpec_destroy(spec);
    });
  }
}

}  // namespace
