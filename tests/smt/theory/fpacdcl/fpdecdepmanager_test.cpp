// Decision dependencies: what told atoms define, the two groups of the
// order, cycles of definitions, and random definitions checked against the
// dependency relation and, where it is a strict weak order, the library sort.

#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpdecdepmanager.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace zolt;
using namespace zolt::fp;

namespace {

// Each test tells atoms to an FpDecDepManager, puts literals into assumed, calls compute_order and
// reads the result from order and split. Positions below split hold terms without an entry in
// deps, positions from split on hold terms with one. A definition creates dependencies only after
// both steps: tell_atom records it, and the positive literal in assumed activates it.
class DecDepTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name) { return m.make_constant(m.make_symbol(name, m.get_fp_type(8, 23))); }
  const Term_* add(const Term_* a, const Term_* b) { return m.make_fp_add(m.make_fprounding_even(), a, b); }
  // Takes both steps at once; mk_tlit without a second argument gives the positive literal.
  const Term_* tell_assumed(const Term_* atom) {
    dm.tell_atom(atom);
    dm.assumed.insert(mk_tlit(atom));
    return atom;
  }
  // Valid only after compute_order, since split is an offset into order. With order {y, z, x} and
  // split 2 the groups are {y, z} and {x}.
  std::vector<const Term_*> group(bool second) const {
    return second ? std::vector<const Term_*>(dm.order.begin() + dm.split, dm.order.end())
                  : std::vector<const Term_*>(dm.order.begin(), dm.order.begin() + dm.split);
  }
  // Brings vectors into id order so that == compares contents regardless of sequence. Duplicates
  // are kept, so a term listed twice still makes the comparison fail.
  static std::vector<const Term_*> sorted(std::vector<const Term_*> v) {
    std::sort(v.begin(), v.end(), [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
    return v;
  }

  // Must stay the first member: dm takes its address and x, y, z are built from it, and members
  // are initialised in declaration order. That order also makes the ids rise from x to z, which
  // the literal expectations below rely on.
  TermManager m;
  FpDecDepManager dm{&m};
  // Created before y and z: smaller id.
  const Term_* x = var("x");
  const Term_* y = var("y");
  const Term_* z = var("z");
};

TEST_F(DecDepTest, DefinitionDependsWhileAssumedPositively) {
  const Term_* atom = m.make_equal(x, add(y, z));
  dm.tell_atom(atom);
  EXPECT_FALSE(dm.depends_on(x, y));
  // The negated literal must not activate the definition. It stays in the set, so the check after
  // the next insert also shows that the positive literal counts beside it.
  dm.assumed.insert(mk_tlit(atom, true));
  EXPECT_FALSE(dm.depends_on(x, y));
  dm.assumed.insert(mk_tlit(atom));
  EXPECT_TRUE(dm.depends_on(x, y) && dm.depends_on(x, z));
  EXPECT_FALSE(dm.depends_on(y, x) || dm.depends_on(x, x));
  FpDecDepManager::TermSet ds;
  dm.get_dependencies(x, ds);
  EXPECT_EQ(ds.size(), 2u);
  dm.compute_order();
  EXPECT_EQ(dm.split, 2u);
  // Neither y nor z depends on the other, so the smaller id goes first.
  EXPECT_EQ(group(false), (std::vector<const Term_*>{y, z}));
  EXPECT_EQ(group(true), (std::vector<const Term_*>{x}));
}

TEST_F(DecDepTest, WhatAtomsDefine) {
  const Type* ft = m.get_fp_type(8, 23);
  // An application of floating-point type is a leaf: fy itself is a term of the order, while the y
  // inside it is not.
  const Term_* fy = m.make_term(m.make_symbol("f", m.get_function_type({ft}, ft)), {y});
  const Term_* one = m.make_fp_bits_number(QNumber(0x3F800000, 1), 8, 23);
  const Term_* r = m.make_constant(m.make_symbol("r", m.get_fprounding_type()));
  struct Case {
    const char* what;
    const Term_* atom;
    // An entry here does not imply a dependency: the numeral and the cyclic case both define x,
    // yet x depends on nothing.
    std::vector<const Term_*> defined;  // with an entry in deps
    std::vector<const Term_*> terms;    // fp_terms
    std::vector<const Term_*> depends;  // what the first defined term depends on
  };
  // The fp.eq row has the sum on the left and the variable on the right, so a definition must be
  // found on either side. An equality of two plain variables defines neither, and rounding-mode
  // terms stay out of fp_terms.
  const Case cases[] = {
      {"two variables", m.make_equal(x, y), {}, {x, y}, {}},
      {"numeral", m.make_equal(x, one), {x}, {x}, {}},
      {"fp.eq", m.make_fp_equal(add(y, z), x), {x}, {x, y, z}, {y, z}},
      {"cyclic", m.make_equal(x, add(x, y)), {x}, {x, y}, {}},
      {"comparison", m.make_fp_lt(x, y), {}, {x, y}, {}},
      {"rounding modes", m.make_equal(r, m.make_fprounding_even()), {}, {}, {}},
      {"function leaf", m.make_equal(x, add(fy, z)), {x}, {x, fy, z}, {fy, z}},
  };
  for (const Case& c : cases) {
    // A fresh manager for each row, as x, y and z recur and entries of an earlier row would
    // otherwise show up in deps.
    FpDecDepManager d(&m);
    d.tell_atom(c.atom);
    d.assumed.insert(mk_tlit(c.atom));
    std::vector<const Term_*> defined, terms;
    for (const auto& e : d.deps) defined.push_back(e.first);
    for (const Term_* t : d.fp_terms) terms.push_back(t);
    EXPECT_EQ(sorted(defined), sorted(c.defined)) << c.what;
    EXPECT_EQ(sorted(terms), sorted(c.terms)) << c.what;
    if (!c.defined.empty()) {
      FpDecDepManager::TermSet ds;
      d.get_dependencies(c.defined[0], ds);
      std::vector<const Term_*> got(ds.begin(), ds.end());
      EXPECT_EQ(sorted(got), sorted(c.depends)) << c.what;
    }
    d.compute_order();
    ASSERT_EQ(d.order.size(), c.terms.size()) << c.what;
    for (size_t i = 0; i < d.order.size(); ++i) {
      // Membership in the second group follows the entry in deps, not actual dependencies, so x
      // comes last in the numeral row too.
      EXPECT_EQ(i >= d.split, d.deps.find(d.order[i]) != d.deps.end()) << c.what;
    }
  }
}

TEST_F(DecDepTest, IdsDecideWithoutOrWithMutualDependence) {
  tell_assumed(m.make_equal(x, add(y, m.make_fp_bits_number(QNumber(0), 8, 23))));
  // Now x depends on y and y on x. The two cancel out, and the id puts x first; z is the only
  // undefined term.
  tell_assumed(m.make_fp_equal(y, add(x, z)));
  dm.compute_order();
  EXPECT_EQ(group(false), (std::vector<const Term_*>{z}));
  EXPECT_EQ(group(true), (std::vector<const Term_*>{x, y}));
}

// x <- y <- z <- x: Order_lt ranks the three in a cycle; the order keeps
// exactly them, and so does a group of many cycles of all lengths.
TEST_F(DecDepTest, CyclesKeepExactlyTheGroup) {
  tell_assumed(m.make_equal(x, add(y, y)));
  tell_assumed(m.make_equal(y, add(z, z)));
  tell_assumed(m.make_equal(z, add(x, x)));
  FpDecDepManager::Order_lt lt(&dm);
  // With y before x, z before y and x before z there is no valid sorted sequence, and std::sort
  // may not be given such a comparison. Hence only the contents of the order are checked.
  EXPECT_TRUE(lt(y, x) && lt(z, y) && lt(x, z));
  dm.compute_order();
  EXPECT_EQ(dm.split, 0u);
  EXPECT_EQ(sorted(dm.order), sorted({x, y, z}));

  FpDecDepManager big(&m);
  std::mt19937 rng(7);
  std::vector<const Term_*> vs;
  for (int i = 0; i < 120; ++i) vs.push_back(var(std::string("c").append(std::to_string(i))));
  // Separates the order in which definitions are told from the order of the ids.
  std::shuffle(vs.begin(), vs.end(), rng);
  for (size_t i = 0; i < vs.size(); ++i) {
    // Each term defined from two random others: cycles everywhere.
    const Term_* atom = m.make_equal(vs[i], add(vs[rng() % vs.size()], vs[rng() % vs.size()]));
    big.tell_atom(atom);
    big.assumed.insert(mk_tlit(atom));
  }
  big.compute_order();
  std::vector<const Term_*> expected;
  for (const Term_* t : big.fp_terms) expected.push_back(t);
  EXPECT_EQ(sorted(big.order), sorted(expected));
}

// Random acyclic definitions: every term comes after the terms of its group
// it depends on one way, defined terms after undefined ones, and wherever
// Order_lt is a strict weak order on a group the group is in its order.
TEST_F(DecDepTest, RandomAcyclicDefinitions) {
  // Counts the groups really compared with std::sort, so that the test can't pass with that check
  // skipped throughout.
  size_t consistent = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_FPIC_DECDEP_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})) {
    std::mt19937 rng(seed);
    FpDecDepManager d(&m);
    const size_t n = 3 + rng() % 10;
    std::vector<const Term_*> vs;
    for (size_t i = 0; i < n; ++i)
      vs.push_back(var(std::string("s").append(std::to_string(seed)).append("_").append(std::to_string(i))));
    // A definition of rank[r] uses only terms of lower rank, which rules out cycles: rank[2] can
    // refer to rank[0] and rank[1] but not to itself or rank[3].
    std::vector<const Term_*> rank = vs;
    std::shuffle(rank.begin(), rank.end(), rng);
    for (size_t r = 1; r < n; ++r) {
      if (rng() % 3 == 0) continue;
      const Term_* atom = m.make_equal(rank[r], add(rank[rng() % r], rank[rng() % r]));
      d.tell_atom(atom);
      // About a quarter of the definitions are told but not assumed. Their terms belong to the
      // second group without depending on anything.
      if (rng() % 4 != 0) d.assumed.insert(mk_tlit(atom));
    }
    // Comparisons define nothing, but they make every variable known to the manager, including
    // those no definition mentions. The size of order must match vs for the lookups below.
    for (const Term_* v : vs) d.tell_atom(m.make_fp_lt(v, vs[0]));
    d.compute_order();
    ASSERT_EQ(sorted(d.order), sorted(vs)) << "seed " << seed;
    std::vector<size_t> pos(n);
    for (size_t i = 0; i < n; ++i) {
      pos[i] = size_t(std::find(d.order.begin(), d.order.end(), vs[i]) - d.order.begin());
      EXPECT_EQ(pos[i] >= d.split, d.deps.find(vs[i]) != d.deps.end()) << "seed " << seed;
    }
    for (size_t a = 0; a < n; ++a) {
      for (size_t b = 0; b < n; ++b) {
        // Pairs across the groups are left out, because there the split alone decides.
        if ((pos[a] < d.split) == (pos[b] < d.split) && d.depends_on(vs[a], vs[b])) {
          EXPECT_LT(pos[b], pos[a]) << "seed " << seed;
        }
      }
    }
    FpDecDepManager::Order_lt lt(&d);
    for (bool second : {false, true}) {
      std::vector<const Term_*> g = second ? std::vector<const Term_*>(d.order.begin() + d.split, d.order.end())
                                           : std::vector<const Term_*>(d.order.begin(), d.order.begin() + d.split);
      // Mixing ids and dependencies can break transitivity. With ids 1, 2, 3 and term 1 depending
      // on term 3, the dependency puts 3 before 1 while ids put 1 before 2 and 2 before 3. Such a
      // group is not handed to std::sort.
      bool transitive = true;
      for (const Term_* a : g)
        for (const Term_* b : g)
          for (const Term_* c : g) transitive = transitive && !(lt(a, b) && lt(b, c) && !lt(a, c));
      if (transitive) {
        std::vector<const Term_*> s = g;
        std::sort(s.begin(), s.end(), lt);
        EXPECT_EQ(g, s) << "seed " << seed;
        ++consistent;
      }
    }
  }
  EXPECT_GT(consistent, 0u);
}

}  // namespace
