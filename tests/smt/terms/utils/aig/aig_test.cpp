/*
 * Tests an and-inverter graph manager: building and simplifying nodes, numbering them, and writing
 * them as text or as ASCII AIGER. A literal is a node address whose lowest bit holds the negation,
 * so negating makes no node and equal functions can be checked by comparing integers. Logic is
 * checked against truth tables computed separately, and exported files are parsed and walked side
 * by side with the graph. Several tests expect exact node numbers, which makes the order of the
 * construction calls part of what they check.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "aig_test_util.h"
#include "smt/terms/utils/aig.h"

using aigtest::Aig;
using aigtest::eval;
using aigtest::truth;
using zolt::AigManager;

namespace {

Aig neg(Aig l) { return AigManager::aig_not(l); }
uint64_t id_of(Aig l) { return AigManager::get_node(l)->id; }

// Number the next node would get (makes one throw-away variable).
uint64_t probe_next_id(AigManager& m) {
  // The counter is shared by all tests and starts above the indices they use, so each probe makes
  // a truly new variable. The probe itself takes up the number it reports.
  static int probe = 100000;
  return id_of(m.aig_var(probe++));
}

TEST(AigManager, ConstantsAndVariables) {
  AigManager m;
  // True and false share one node, number 1, and differ only in the sign bit. Variables therefore
  // start at number 2.
  EXPECT_EQ(m.aig_false(), neg(m.aig_true()));
  EXPECT_EQ(id_of(m.aig_true()), 1u);
  EXPECT_EQ(m.aig_true() & 1, 0u);

  Aig x = m.aig_var(1);
  EXPECT_EQ(id_of(x), 2u);
  EXPECT_EQ(m.aig_var(3), m.aig_var(3));
  EXPECT_NE(m.aig_var(3), x);
  // Negative indices are ordinary variables, kept as signed 32-bit values.
  Aig n = m.aig_var(-5);
  EXPECT_NE(n, m.aig_true());
  EXPECT_EQ(m.aig2str(n), "v-5");
}

TEST(AigManager, VariableZeroIsRefusedNotMadeTrue) {
  AigManager m;
  // Index 0 is taken by the constant, which prints as v0.
  EXPECT_THROW(m.aig_var(0), AigManager::error);
  try {
    m.aig_var(0);
  } catch (const zolt::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("0"), std::string::npos);
  }
  // Nothing was made: the next variable still gets number 2.
  EXPECT_EQ(id_of(m.aig_var(7)), 2u);
}

TEST(AigManager, ComponentsOfAndVariableAndNegation) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2);
  Aig a = m.aig_and(neg(x), y);

  bool n, n0, n1;
  AigManager::Aig_ *node, *node0, *node1;
  Aig l0, l1;
  // The call splits a literal into its sign and node, then does the same for each child. The outer
  // sign is reported apart and is not pushed into the children: for !(!x & y) the first child is
  // still !x.
  AigManager::aig_get_components(neg(a), n, node, l0, node0, n0, l1, node1, n1);
  EXPECT_TRUE(n);
  EXPECT_EQ(reinterpret_cast<Aig>(node), a);
  EXPECT_EQ(l0, neg(x));
  EXPECT_EQ(reinterpret_cast<Aig>(node0), x);
  EXPECT_TRUE(n0);
  EXPECT_EQ(l1, y);
  EXPECT_EQ(reinterpret_cast<Aig>(node1), y);
  EXPECT_FALSE(n1);

  // A variable has no children, so it reports itself, sign included, in the first slot and leaves
  // the second one zero, null and false.
  AigManager::aig_get_components(neg(x), n, node, l0, node0, n0, l1, node1, n1);
  EXPECT_TRUE(n);
  EXPECT_EQ(l0, neg(x));
  EXPECT_EQ(reinterpret_cast<Aig>(node0), x);
  EXPECT_TRUE(n0);
  EXPECT_EQ(l1, 0u);
  EXPECT_EQ(node1, nullptr);
  EXPECT_FALSE(n1);
}

TEST(AigManager, AndSimplifications) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2);
  Aig T = m.aig_true(), F = m.aig_false();
  Aig xy = m.aig_and(x, y);
  Aig x_ny = m.aig_and(x, neg(y));

  // Results are compared as literals, so each rule must return the expected node itself and not
  // just an equivalent one. For example, !(x&y) & !(x&!y) must become !x, since x would make one
  // of the two products true whatever y is. In x & !(!x&y) the second part already follows from x,
  // so x is returned.
  struct Case {
    const char* what;
    Aig got;
    Aig want;
  } cases[] = {
      {"x & x", m.aig_and(x, x), x},
      {"x & true", m.aig_and(x, T), x},
      {"true & x", m.aig_and(T, x), x},
      {"x & false", m.aig_and(x, F), F},
      {"false & x", m.aig_and(F, x), F},
      {"xy & false", m.aig_and(xy, F), F},
      {"x & !x", m.aig_and(x, neg(x)), F},
      {"!x & x", m.aig_and(neg(x), x), F},
      {"commutative", m.aig_and(y, x), xy},
      {"(x&y) & x", m.aig_and(xy, x), xy},
      {"x & (x&y)", m.aig_and(x, xy), xy},
      {"!(x&y) & !(x&!y)", m.aig_and(neg(xy), neg(x_ny)), neg(x)},
      {"(x&y) & !x", m.aig_and(xy, neg(x)), F},
      {"(x&y) & (!x&y)", m.aig_and(xy, m.aig_and(neg(x), y)), F},
      {"x & !(!x&y)", m.aig_and(x, neg(m.aig_and(neg(x), y))), x},
      {"!(x&y) & (x&!y)", m.aig_and(neg(xy), x_ny), x_ny},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.got, c.want) << c.what << ": " << m.aig2str(c.got);
  }

  // x & !y made again through the two-level rule: !(x&y) & x
  Aig r = m.aig_and(neg(xy), x);
  // Given x, the formula !(x&y) can only hold through !y, so the result is x & !y, and it must be
  // the node made earlier.
  EXPECT_EQ(r, x_ny);
  EXPECT_EQ(AigManager::get_node(r)->left, x);
  EXPECT_EQ(AigManager::get_node(r)->right, neg(y));
}

TEST(AigManager, ContradictionOfAndNodeMakesNoNode) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2);
  Aig n = m.aig_and(x, y);
  uint64_t before = probe_next_id(m);
  EXPECT_EQ(m.aig_and(n, neg(n)), m.aig_false());
  EXPECT_EQ(m.aig_and(neg(n), n), m.aig_false());
  EXPECT_EQ(m.aig_and(x, y), n);
  EXPECT_EQ(m.aig_and(y, x), n);
  // The first probe took number "before", so the next free one is before + 1 if the calls in
  // between made nothing.
  EXPECT_EQ(probe_next_id(m), before + 1);
}

TEST(AigManager, NoSimplAndKeepsStructure) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2);
  Aig a = m.aig_nosimpl_and(x, m.aig_true());
  EXPECT_NE(a, x);
  // Children are ordered by node number, so the constant, number 1, moves to the left although it
  // was passed second.
  EXPECT_EQ(AigManager::get_node(a)->left, m.aig_true());
  EXPECT_EQ(AigManager::get_node(a)->right, x);
  EXPECT_EQ(m.aig_nosimpl_and(y, x), m.aig_nosimpl_and(x, y));
  EXPECT_EQ(AigManager::get_node(m.aig_nosimpl_and(y, x))->left, x);
  Aig xx = m.aig_nosimpl_and(x, neg(x));
  // Both children are the same node here, and the plain literal comes before the negated one.
  EXPECT_EQ(AigManager::get_node(xx)->left, x);
  EXPECT_EQ(AigManager::get_node(xx)->right, neg(x));
  EXPECT_EQ(truth(xx, 1), 0u);
}

TEST(AigManager, IteAndIffNumberNodesInOrder) {
  AigManager m;
  Aig c = m.aig_var(1), t = m.aig_var(2), e = m.aig_var(3);
  Aig ite = m.aig_ite(c, t, e);
  // p = !c & e is made first, then q = c & t, then the outer node.
  {
    // The choice is built as !(!p & !q), which explains the negated result and why both children
    // are made positive before they are compared.
    const AigManager::Aig_* outer = AigManager::get_node(ite);
    EXPECT_TRUE(AigManager::is_negated(ite));
    Aig p = AigManager::positive(outer->left), q = AigManager::positive(outer->right);
    EXPECT_EQ(p, m.aig_and(neg(c), e));
    EXPECT_EQ(q, m.aig_and(c, t));
    // The constant and the three variables hold numbers 1 to 4, so p, q and the outer node follow
    // as 5, 6 and 7. Rebuilding p and q just above found the existing nodes and took no numbers.
    EXPECT_EQ(id_of(p), 5u);
    EXPECT_EQ(id_of(q), 6u);
    EXPECT_EQ(id_of(ite), 7u);
  }
  for (uint32_t bits = 0; bits < 8; ++bits) {
    // Bit k-1 of the assignment is the value of variable k. With bits = 5, c and e are true and t
    // is false, so the choice gives t, which is false, and c iff t is false as well.
    bool vc = bits & 1, vt = bits & 2, ve = bits & 4;
    EXPECT_EQ(eval(ite, bits), vc ? vt : ve);
    EXPECT_EQ(eval(m.aig_iff(c, t), bits), vc == vt);
  }
  EXPECT_EQ(m.aig_iff(c, c), m.aig_true());
  EXPECT_EQ(m.aig_iff(c, neg(c)), m.aig_false());
}

// Random formulas over four variables, each built alongside its truth table
// computed with plain bit operations: every rewriting rule must preserve the
// function.
TEST(AigManager, RewritingPreservesFunctionOnRandomFormulas) {
  // A fixed seed repeats the same formulas in each run, so a failure can be reproduced.
  std::mt19937 rng(12345);
  for (int round = 0; round < 20; ++round) {
    AigManager m;
    // Bit j of each mask is the value under assignment j, where bit k-1 of j is variable k.
    // Variable 1 is true for odd j, which gives 0xAAAA. For j = 5, variables 1 and 3 are true.
    std::vector<std::pair<Aig, uint32_t>> pool = {
        {m.aig_var(1), 0xAAAA}, {m.aig_var(2), 0xCCCC}, {m.aig_var(3), 0xF0F0},
        {m.aig_var(4), 0xFF00}, {m.aig_true(), 0xFFFF},
    };
    auto pick = [&]() {
      auto p = pool[rng() % pool.size()];
      // About half the operands are negated. The exclusive or flips just the 16 rows in use.
      if (rng() & 1) {
        p = {neg(p.first), p.second ^ 0xFFFF};
      }
      return p;
    };
    for (int k = 0; k < 150; ++k) {
      auto a = pick(), b = pick(), c = pick();
      std::pair<Aig, uint32_t> r;
      switch (rng() % 4) {
        case 0:
        case 1:
          r = {m.aig_and(a.first, b.first), a.second & b.second};
          break;
        case 2:
          r = {m.aig_ite(a.first, b.first, c.first), (a.second & b.second) | (~a.second & c.second & 0xFFFF)};
          break;
        default:
          // The complement also sets the upper 16 bits, which stand for no assignment, so they are
          // masked off before the comparison.
          r = {m.aig_iff(a.first, b.first), ~(a.second ^ b.second) & 0xFFFF};
          break;
      }
      ASSERT_EQ(truth(r.first, 4), r.second) << m.aig2str(r.first);
      // Structural hashing: the same call gives the same literal.
      ASSERT_EQ(m.aig_and(a.first, b.first), m.aig_and(a.first, b.first));
      ASSERT_EQ(m.aig_and(a.first, b.first), m.aig_and(b.first, a.first));
      // Results become operands of later steps, which lets the rules meet nested and shared nodes
      // and not just variables.
      pool.push_back(r);
    }
  }
}

TEST(AigManager, ChildrenHaveSmallerNumbers) {
  std::mt19937 rng(7);
  AigManager m;
  auto lits = aigtest::random_graph(m, rng, 5, 300);
  for (Aig l : lits) {
    const AigManager::Aig_* n = AigManager::get_node(l);
    // A zero right child marks a variable or the constant, and these have no children to compare.
    if (n->right != 0) {
      EXPECT_LT(id_of(n->left), n->id);
      EXPECT_LT(id_of(n->right), n->id);
      // Equality is allowed because both children may be the same node with different signs.
      EXPECT_LE(id_of(n->left), id_of(n->right));
    }
  }
}

TEST(AigManager, TextForm) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2);
  Aig xy = m.aig_and(x, neg(y));
  EXPECT_EQ(m.aig2str(m.aig_true()), "v0");
  EXPECT_EQ(m.aig2str(m.aig_false()), "(not v0)");
  EXPECT_EQ(m.aig2str(neg(x)), "(not v1)");
  EXPECT_EQ(m.aig2str(xy), "(and v1 (not v2))");
  Aig z = m.aig_var(3);
  EXPECT_EQ(m.aig2str(neg(m.aig_and(neg(xy), z))), "(not (and (not (and v1 (not v2))) v3))");
  // A shared subgraph is printed at every occurrence.
  Aig w = m.aig_var(4);
  Aig xyz = m.aig_and(xy, z);
  Aig xyw = m.aig_and(xy, w);
  Aig both = m.aig_and(xyz, xyw);
  EXPECT_EQ(m.aig2str(both), "(and (and (and v1 (not v2)) v3) (and (and v1 (not v2)) v4))");
}

TEST(AigManager, TextFormOfDeepChain) {
  AigManager m;
  Aig acc = m.aig_var(1);
  // A chain this long would cost a recursive printer thousands of nested calls.
  for (int i = 2; i <= 20000; ++i) {
    acc = m.aig_and(m.aig_var(i), acc);
  }
  // Each new variable has a greater number than the chain, so the chain
  // is the left child every time.
  std::string want;
  // The opening parts come first because the nesting is on the left: with three variables the text
  // is (and (and v1 v2) v3).
  for (int i = 2; i <= 20000; ++i) {
    want += "(and ";
  }
  want += "v1";
  for (int i = 2; i <= 20000; ++i) {
    want += " v" + std::to_string(i) + ")";
  }
  EXPECT_EQ(m.aig2str(acc), want);
}

// --- AIGER ------------------------------------------------------------------

std::string aiger(const AigManager& m, Aig l) {
  std::ostringstream out;
  m.aig2aiger(l, out);
  return out.str();
}

TEST(AigManager, AigerTexts) {
  AigManager m;
  Aig x = m.aig_var(1), y = m.aig_var(2);
  // The header gives the greatest variable, then the counts of inputs, latches, outputs and ands.
  // A literal is twice its variable, plus one if negated. The and line lists the left child first,
  // so x is 4 and y is 2 here: AIGER variables are numbered afresh and do not follow the graph's
  // indices.
  EXPECT_EQ(aiger(m, m.aig_and(x, y)), "aag 3 2 0 1 1\n2\n4\n6\n6 4 2\n");
  // Constants need no variable: the output line alone holds 1 for true or 0 for false.
  EXPECT_EQ(aiger(m, m.aig_true()), "aag 0 0 0 1 0\n1\n");
  EXPECT_EQ(aiger(m, m.aig_false()), "aag 0 0 0 1 0\n0\n");
  EXPECT_EQ(aiger(m, neg(x)), "aag 1 1 0 1 0\n2\n3\n");
  EXPECT_EQ(aiger(m, m.aig_nosimpl_and(x, m.aig_true())), "aag 2 1 0 1 1\n2\n4\n4 1 2\n");
  // The negation sits on the output, 5 being the negated form of 4, while the false child is
  // written as literal 0.
  EXPECT_EQ(aiger(m, neg(m.aig_nosimpl_and(x, m.aig_false()))), "aag 2 1 0 1 1\n2\n5\n4 0 2\n");
}

// A small reader of the ASCII AIGER subset written above (no latches, one
// output, no symbols).
struct AigerFile {
  uint64_t maxvar = 0;
  std::vector<uint64_t> inputs;
  uint64_t output = 0;
  std::vector<std::array<uint64_t, 3>> ands;
};

bool read_aiger(const std::string& text, AigerFile& f, std::string& why) {
  std::istringstream in(text);
  std::string magic;
  uint64_t i, l, o, a;
  if (!(in >> magic >> f.maxvar >> i >> l >> o >> a) || magic != "aag") {
    why = "bad header";
    return false;
  }
  // Without latches each variable is either an input or an and, so the two counts must add up to
  // the greatest variable.
  if (l != 0 || o != 1 || i + a != f.maxvar) {
    why = "header counts";
    return false;
  }
  std::map<uint64_t, bool> defined;
  for (uint64_t k = 0; k < i; ++k) {
    uint64_t x;
    // An input must be a positive, even literal within range that has not been listed before.
    if (!(in >> x) || x < 2 || (x & 1) || x / 2 > f.maxvar || defined[x / 2]) {
      why = "bad input line";
      return false;
    }
    defined[x / 2] = true;
    f.inputs.push_back(x);
  }
  if (!(in >> f.output)) {
    why = "no output";
    return false;
  }
  for (uint64_t k = 0; k < a; ++k) {
    uint64_t lhs, r0, r1;
    if (!(in >> lhs >> r0 >> r1) || (lhs & 1) || lhs / 2 > f.maxvar || defined[lhs / 2]) {
      why = "bad and line";
      return false;
    }
    // Operands are defined earlier (or constants).
    for (uint64_t r : {r0, r1}) {
      if (r > 1 && !defined.count(r / 2)) {
        why = "operand used before definition";
        return false;
      }
    }
    defined[lhs / 2] = true;
    f.ands.push_back({lhs, r0, r1});
  }
  std::string rest;
  // Anything after the counted lines is refused, symbol table and comments included.
  if (in >> rest) {
    why = "trailing text";
    return false;
  }
  if (f.output / 2 > f.maxvar || (f.output > 1 && !defined.count(f.output / 2))) {
    why = "undefined output";
    return false;
  }
  return true;
}

// Reads the file back and checks it is the graph of l: walking both from the
// output must match node for node, sign for sign, with a one-to-one map
// between AIGER variables and graph nodes covering every line of the file.
void expect_aiger_is_graph(const AigManager& m, Aig l) {
  AigerFile f;
  std::string why;
  std::string text = aiger(m, l);
  // A fatal assertion leaves only this function, so the caller goes on with its next root.
  ASSERT_TRUE(read_aiger(text, f, why)) << why << "\n" << text;
  std::map<uint64_t, std::array<uint64_t, 2>> and_of;
  for (auto& a : f.ands) {
    and_of[a[0] / 2] = {a[1], a[2]};
  }
  std::map<uint64_t, Aig> var2node;
  std::map<Aig, uint64_t> node2var;
  // The pairs still to be matched are kept on an explicit stack, so the walk does not recurse.
  std::vector<std::pair<uint64_t, Aig>> work{{f.output, l}};
  while (!work.empty()) {
    auto [lit, g] = work.back();
    work.pop_back();
    Aig n = AigManager::positive(g);
    // The constant is handled before the sign comparison because its parity is reversed: a clear
    // low bit means true in the graph, while AIGER writes true as 1.
    if (n == m.aig_true()) {
      ASSERT_EQ(lit, (g & 1) ? 0u : 1u);  // AIGER's 1 is true
      continue;
    }
    ASSERT_EQ(lit & 1, g & 1);
    uint64_t v = lit / 2;
    ASSERT_GT(v, 0u);
    if (var2node.count(v)) {
      ASSERT_EQ(var2node[v], n);
      // A shared node is expanded once and only compared when met again, so the walk stays linear
      // in the size of the graph.
      continue;
    }
    // The lookup above ties each variable to one node. This is the other direction: a node that
    // already has a variable must not appear under a second one.
    ASSERT_FALSE(node2var.count(n));
    var2node[v] = n;
    node2var[n] = v;
    const AigManager::Aig_* node = AigManager::get_node(n);
    if (node->right == 0) {
      ASSERT_FALSE(and_of.count(v));
    } else {
      ASSERT_TRUE(and_of.count(v));
      work.push_back({and_of[v][0], node->left});
      work.push_back({and_of[v][1], node->right});
    }
  }
  // Fewer variables than the header promises would mean that the file holds lines the output does
  // not reach.
  EXPECT_EQ(var2node.size(), f.maxvar);
}

TEST(AigManager, AigerReadsBackAsTheSameGraph) {
  std::mt19937 rng(99);
  AigManager m;
  auto lits = aigtest::random_graph(m, rng, 6, 200);
  Aig x = m.aig_var(1);
  std::vector<Aig> roots = {m.aig_true(), m.aig_false(), x, neg(x), m.aig_nosimpl_and(m.aig_false(), neg(x))};
  // Needs at least 30 literals, as the unsigned subtraction would wrap around below that.
  for (size_t k = lits.size() - 30; k < lits.size(); ++k) {
    roots.push_back(lits[k]);
    roots.push_back(neg(lits[k]));
  }
  for (Aig r : roots) {
    // The checks fail inside the helper, so the trace adds which root was being exported.
    SCOPED_TRACE(m.aig2str(r));
    expect_aiger_is_graph(m, r);
  }
}

TEST(AigManager, AigerOfDeepChainDoesNotRecurse) {
  AigManager m;
  Aig acc = m.aig_var(1);
  const int n = 50000;
  for (int i = 2; i <= n; ++i) {
    acc = m.aig_and(acc, neg(m.aig_var(i)));
  }
  std::string text = aiger(m, acc);
  // There are n inputs and n - 1 ands, so the greatest variable is 2n - 1: for 50000 inputs, 50000
  // + 49999 = 99999.
  std::string header =
      "aag " + std::to_string(2 * n - 1) + " " + std::to_string(n) + " 0 1 " + std::to_string(n - 1) + "\n";
  // Searching backwards from position 0 can match only at the start of the text, so this is a
  // prefix test.
  EXPECT_EQ(text.rfind(header, 0), 0u);
}

}  // namespace
