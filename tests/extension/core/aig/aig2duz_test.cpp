// AIGER files read as flat models: the properties each section gives,
// naming, both representations, and the files refused.
#include <gtest/gtest.h>

#include "aig_fixture.h"

namespace {

typedef std::vector<std::pair<std::string, std::string>> Props;

TEST_F(AigTest, SectionsGiveTheirProperties) {
  struct Case {
    const char* text;
    Props props;
    std::vector<std::string> lines;  // printed on the output stream
  };
  const Case cases[] = {
      {"aag 1 1 0 1 0\n2\n3\n",
       {{"AIGER_ALWAYS", "!_aiger_o0__"}},
       {"AIG input file cotains 1 output\n", "We consider it as a bad property.\n"}},
      {"aag 1 1 0 2 0\n2\n3\n2\n",
       {{"AIGER_LTL_SPEC", "!( G ( F _aiger_o1__) &  G ( F _aiger_o0__))"}},
       {"AIG input file cotains 2 outputs\n", "We consider them as justice properties.\n"}},
      {"aag 1 1 0 0 0 3\n2\n3\n2\n1\n",
       {{"AIGER_ALWAYS_2", "!_aiger_o0__"}, {"AIGER_ALWAYS_1", "!_aiger_o1__"}, {"AIGER_ALWAYS_0", "!_aiger_o2__"}},
       {}},
      {"aag 1 1 0 2 0 1\n2\n3\n2\n3\n",
       {{"AIGER_ALWAYS_0", "!_aiger_o0__"}},
       {"AIG input file cotains 1 bads 0 justice constraints, 0 fairness constraints, and 2 outputs.\n",
        "We ignore the outputs as properties, and we consider only bds, justice, and fairness as properties\n"}},
  };
  for (const Case& c : cases) {
    restart();
    ASSERT_EQ(read_aiger(c.text), 0) << c.text << err_text();
    EXPECT_EQ(properties(), c.props) << c.text;
    const std::string out = out_text();
    for (const std::string& line : c.lines) EXPECT_TRUE(has(out, line)) << out;
  }
}

}  // namespace

#include <random>

#include "aig/aig_helpers.h"
#include "explicit_aiger.h"

namespace {

std::string ascii(aiger* a) {
  std::string out;
  aiger_write_to_string(a, aiger_ascii_mode, out);
  return out;
}

// A random circuit with a bad state, or with its bad state turned into a
// justice property of one or two literals and a fairness constraint.
aiger* random_circuit(std::mt19937_64& rng, bool justice) {
  aiger* a = aig_test::random_counter_circuit(rng, true);
  if (!justice) return a;
  std::vector<unsigned> lits{a->bad[0].lit};
  a->bad.clear();
  auto any = [&]() {
    const unsigned var = 1 + unsigned(rng() % a->maxvar);
    return 2 * var + unsigned(rng() & 1);
  };
  if (rng() % 2 == 0) lits.push_back(any());
  aiger_add_justice(a, unsigned(lits.size()), lits.data(), nullptr);
  if (rng() % 2 == 0) aiger_add_fairness(a, any(), nullptr);
  return a;
}

// BDD checking of the model read agrees with the explicit reading of the
// circuit, in both representations.
TEST_F(AigTest, VerdictsAgreeWithTheExplicitCircuit) {
  int checked = 0, held = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 40; ++k) {
      const bool justice = k % 2 == 1;
      aiger* a = random_circuit(rng, justice);
      const std::string text = ascii(a);
      explicit_aiger::Circuit c(a);
      const bool expected = justice ? !c.fair_path(a->justice[0].lits) : !c.bad_reachable(a->bad[0].lit);
      aiger_reset(a);
      for (bool relational : {false, true}) {
        restart();
        ASSERT_EQ(read_aiger(text, relational), 0) << text << err_text();
        ASSERT_TRUE(build()) << text << err_text();
        const auto v = verdicts();
        const char* name = justice ? "AIGER_JUSTICE_0" : "AIGER_ALWAYS_0";
        ASSERT_EQ(v.count(name), 1u) << text;
        EXPECT_EQ(v.at(name), expected) << text << " relational " << relational;
        ++checked;
        held += expected ? 1 : 0;
      }
    }
  }
  // Both answers occur.
  EXPECT_GT(held, 0);
  EXPECT_LT(held, checked);
}

}  // namespace
