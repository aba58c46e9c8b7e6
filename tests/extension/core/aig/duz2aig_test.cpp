// Boolean machines and their properties written as AIGER circuits: the
// encoding, latch inlining, the literal maps, the files written and the
// fast copy of a circuit read from AIGER.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "aig_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

const aiger_symbol* latch_named(aiger* a, const std::string& name) {
  for (const aiger_symbol& s : a->latches) {
    if (s.name == name) return &s;
  }
  return nullptr;
}

// An invariant gives one bad-state literal, an LTL property one justice
// property whose first literal is true, no property one empty justice
// property; each circuit has the model's verdict.
TEST_F(Duz2AigTest, PropertiesAndTheirSections) {
  ASSERT_TRUE(
      load("MODULE main\nVAR x : boolean; c : 0..2;\nIVAR i : boolean;\n"
           "ASSIGN init(x) := FALSE; next(x) := !x; init(c) := 0;\n"
           "  next(c) := case i & c < 2 : c + 1; TRUE : c; esac;\n"
           "INVARSPEC x | c != 1;\nINVARSPEC c < 2;\nINVARSPEC (i -> next(c) > c) | c = 2;\n"
           "INVARSPEC next(x) = !x;\nLTLSPEC G F x;\nLTLSPEC F G (c = 2);\nLTLSPEC G (i -> X c > 0);\n"))
      << problems;
  int checked = 0;
  for (int i = 0; prop(i) != nullptr; ++i) {
    const bool expected = holds(i);
    Duz2Aig_ptr t = translate(i);
    ASSERT_NE(t, nullptr) << problems;
    aiger* a = Duz2Aig_get_aiger_manager(t);
    if (Prop_get_type(prop(i)) == Prop_Invar) {
      EXPECT_EQ(a->bad.size(), 1u);
      EXPECT_TRUE(a->justice.empty());
    } else {
      EXPECT_TRUE(a->bad.empty());
      ASSERT_EQ(a->justice.size(), 1u);
      EXPECT_EQ(a->justice[0].lits[0], 1u);
    }
    EXPECT_EQ(circuit_holds(a), expected) << i << "\n" << dumped(t, false);
    ++checked;
    drop(t);
  }
  EXPECT_EQ(checked, 7);
  Duz2Aig_ptr t = translate(-1);
  ASSERT_NE(t, nullptr) << problems;
  aiger* a = Duz2Aig_get_aiger_manager(t);
  EXPECT_TRUE(a->bad.empty());
  ASSERT_EQ(a->justice.size(), 1u);
  EXPECT_TRUE(a->justice[0].lits.empty());
}

// Frozen variables keep their latch value from a free start; a variable
// read nowhere is a constant latch; the circuit has its names, its gates
// numbered before their operands, and maps literals back to variables.
TEST_F(Duz2AigTest, LatchesInputsAndLiteralMaps) {
  ASSERT_TRUE(
      load("MODULE main\nFROZENVAR p : boolean;\nVAR x : boolean; u : boolean; y : boolean;\n"
           "ASSIGN init(x) := p; next(x) := x & y | !p;\nINVARSPEC !((x & y) & (p | !y));\n"))
      << problems;
  node_ptr x = qualified("x");
  Duz2Aig_ptr t = Duz2Aig_create(MarvoEnv_get_bdd_enc(env), MarvoEnv_get_bool_fsm(env));
  made_.push_back(t);
  Duz2Aig_set_property(t, prop(0));
  EXPECT_EQ(Duz2Aig_var_to_lit(t, x), 0u);
  aiger* a = Duz2Aig_get_aiger_manager(t);
  // Latches in the order the conversion meets them: the model-valid
  // latch's function reads the others.
  EXPECT_EQ(names(a->latches),
            (std::vector<std::string>{"__aig_initialized__", "p", "x", "y", "__aig_model_valid__", "u"}));
  EXPECT_EQ(names(a->inputs), (std::vector<std::string>{"__aig_next_x", "__aig_next_y"}));
  const aiger_symbol* p = latch_named(a, "p");
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->next, p->lit);
  EXPECT_EQ(p->reset, p->lit);
  const aiger_symbol* u = latch_named(a, "u");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->next, 0u);
  EXPECT_EQ(u->reset, 0u);
  const aiger_symbol* init = latch_named(a, "__aig_initialized__");
  ASSERT_NE(init, nullptr);
  EXPECT_EQ(init->next, 1u);
  bool operand_after = false;
  for (const aiger_and& g : a->ands) {
    for (unsigned operand : {g.rhs0, g.rhs1}) {
      const aiger_and* in = aiger_is_and(a, operand);
      operand_after = operand_after || (in != nullptr && in->lhs > g.lhs);
    }
  }
  EXPECT_TRUE(operand_after) << "a gate's literal comes before its operands'\n" << dumped(t, false);

  const unsigned lx = Duz2Aig_var_to_lit(t, x);
  const aiger_symbol* lat = latch_named(a, "x");
  ASSERT_NE(lat, nullptr);
  EXPECT_EQ(lx, lat->lit);
  EXPECT_EQ(Duz2Aig_var_to_lit(t, NodeMgr_find_node(nodes, NEXT, x, Nil)), lat->next);
  EXPECT_EQ(Duz2Aig_lit_to_var(t, lx + 1, false), x);
  EXPECT_EQ(Duz2Aig_lit_to_var(t, 2 * (a->inputs.size() + 3), true), x);  // the third latch
  EXPECT_TRUE(circuit_holds(a) == holds(0));
  out_text();
  EXPECT_EQ(Duz2Aig_lit_to_var(t, 9999, false), Nil);
  EXPECT_EQ(out_text(), "Error: 9999 (0)");
  EXPECT_EQ(Duz2Aig_lit_to_var_internal(t, 2 * 999, true), Nil);
  EXPECT_EQ(out_text(), "");

  // The binary form numbers the circuit anew; the maps follow.
  const std::string binary = dumped(t, true);
  EXPECT_TRUE(aiger_is_reencoded(a));
  EXPECT_EQ(Duz2Aig_lit_to_var(t, Duz2Aig_var_to_lit(t, x), false), x);
  EXPECT_EQ(Duz2Aig_lit_to_var(t, 2 * (a->inputs.size() + 3), true), x);
  aiger* back = aiger_init();
  ASSERT_EQ(aiger_read_from_string(back, binary), nullptr);
  EXPECT_EQ(back->latches[2].name, "x");
  EXPECT_EQ(back->latches[2].lit, Duz2Aig_var_to_lit(t, x));
  EXPECT_EQ(circuit_holds(back), holds(0));
  aiger_reset(back);
}

}  // namespace

namespace {

// Latch inlining: a state variable whose next value the transition
// relation assigns, with an initial value, takes its function as the
// latch input; variables whose functions read each other's next value are
// not all inlined, however the cycles meet.
TEST_F(Duz2AigTest, LatchInlining) {
  struct Case {
    const char* model;
    std::vector<std::string> next_inputs;  // with inlining
  };
  const Case cases[] = {
      {"VAR x : boolean; a : boolean; b : boolean;\nASSIGN init(x) := TRUE; next(x) := a & b;\n"
       "INVARSPEC x | !a;\n",
       {"__aig_next_a", "__aig_next_b"}},
      {"VAR x : boolean; a : boolean; b : boolean;\nINIT !x\nTRANS next(x) <-> (a | b)\nINVARSPEC !x;\n",
       {"__aig_next_a", "__aig_next_b"}},
      {"VAR x : boolean; y : boolean; a : boolean; b : boolean;\nINIT x & y\n"
       "TRANS next(x) <-> (next(y) & a)\nTRANS next(y) <-> (!next(x) | b)\nINVARSPEC x | y;\n",
       {"__aig_next_x", "__aig_next_a", "__aig_next_b"}},
      {"VAR x : boolean; y : boolean; z : boolean; a : boolean; b : boolean;\nINIT x & y & z\n"
       "TRANS next(x) <-> (next(y) & a)\nTRANS next(y) <-> ((next(x) | next(z)) & b)\n"
       "TRANS next(z) <-> (next(y) | a)\nINVARSPEC x | z;\n",
       {"__aig_next_x", "__aig_next_y", "__aig_next_a", "__aig_next_b"}},
  };
  for (const Case& c : cases) {
    restart();
    SCOPED_TRACE(c.model);
    ASSERT_TRUE(load(std::string("MODULE main\n") + c.model)) << problems;
    const bool expected = holds(0);
    for (bool inlined : {false, true}) {
      OptsHandler_set_bool_option_value(opts, AIG_NEW_ENCODING_OPTION, inlined);
      Duz2Aig_ptr t = translate(0);
      ASSERT_NE(t, nullptr) << problems;
      aiger* a = Duz2Aig_get_aiger_manager(t);
      std::vector<std::string> inputs = names(a->inputs);
      std::sort(inputs.begin(), inputs.end());
      if (inlined) {
        std::vector<std::string> want = c.next_inputs;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(inputs, want) << dumped(t, false);
      } else {
        EXPECT_EQ(inputs.size(), a->latches.size() - 2) << "one input per state variable";
      }
      EXPECT_EQ(circuit_holds(a), expected) << dumped(t, false);
      drop(t);
    }
  }
}

}  // namespace

#include <random>

#include "teld_test_seeds.h"

namespace {

// A random model of boolean variables given by assignments, by init and
// next constraints that read other variables' next values, or left free.
std::string random_assignment_model(std::mt19937_64& rng) {
  const int n = 2 + int(rng() % 3);
  auto var = [&](int k) { return "v" + std::to_string(k); };
  std::function<std::string(int, bool)> expr = [&](int depth, bool next) -> std::string {
    if (depth == 0 || rng() % 3 == 0) {
      const int k = int(rng() % (n + 1));
      std::string leaf = k == n ? "i" : var(k);
      if (next && k < n && rng() % 2 == 0) leaf = "next(" + leaf + ")";
      return rng() % 2 == 0 ? leaf : "!" + leaf;
    }
    static const char* const ops[] = {" & ", " | ", " xor ", " <-> "};
    return "(" + expr(depth - 1, next) + ops[rng() % 4] + expr(depth - 1, next) + ")";
  };
  std::string text = "MODULE main\nVAR\n";
  for (int k = 0; k < n; ++k) text += "  " + var(k) + " : boolean;\n";
  text += "IVAR i : boolean;\n";
  for (int k = 0; k < n; ++k) {
    const std::string v = var(k);
    switch (rng() % 4) {
      case 0:
        text += "ASSIGN init(" + v + ") := " + (rng() % 2 ? "TRUE" : "FALSE") + "; next(" + v +
                ") := " + expr(2, false) + ";\n";
        break;
      case 1:
      case 2:
        text +=
            std::string("INIT ") + (rng() % 2 ? "" : "!") + v + "\nTRANS next(" + v + ") <-> " + expr(2, true) + "\n";
        break;
      default:
        break;
    }
  }
  text += "INVARSPEC " + expr(2, false).substr(0) + ";\n";
  text += "LTLSPEC G F " + var(int(rng() % n)) + ";\n";
  return text;
}

TEST_F(Duz2AigTest, InliningKeepsTheVerdicts) {
  int checked = 0, inlined_vars = 0, held = 0;
  for (uint64_t seed : teld_test_seeds<uint64_t>("TELD_AIG_SEEDS", {31})) {
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 30; ++k) {
      restart();
      const std::string text = random_assignment_model(rng);
      SCOPED_TRACE(text);
      // An invariant over the input is no model's property.
      if (!load(text)) continue;
      for (int i = 0; prop(i) != nullptr; ++i) {
        const bool expected = holds(i);
        std::size_t inputs[2] = {0, 0};
        for (bool inlined : {false, true}) {
          OptsHandler_set_bool_option_value(opts, AIG_NEW_ENCODING_OPTION, inlined);
          Duz2Aig_ptr t = translate(i);
          ASSERT_NE(t, nullptr) << problems;
          aiger* a = Duz2Aig_get_aiger_manager(t);
          EXPECT_EQ(circuit_holds(a), expected) << dumped(t, false);
          inputs[inlined] = a->inputs.size();
          drop(t);
        }
        inlined_vars += int(inputs[0] - inputs[1]);
        held += expected ? 1 : 0;
        ++checked;
      }
    }
  }
  EXPECT_GT(inlined_vars, 10);
  EXPECT_GT(held, 0);
  EXPECT_LT(held, checked);
  std::printf("%d properties written with and without inlining (%d holding); %d latches inlined\n", checked, held,
              inlined_vars);
}

}  // namespace
