// The interval domain: the implication order and redundancy removal checked
// on every value and pair of the small formats against the sets of values
// the bounds admit, the cases of the search loop with a recording proof
// manager, printed forms, and what the domain refuses.

#include "fpic_test_model.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/fpacdcl/fpicdomain.h"
#include "smt/theory/fpacdcl/fpicproofmanager.h"

#include <gtest/gtest.h>

#include <bitset>
#include <memory>
#include <random>

using namespace zolt;
using namespace zolt::fp;
using namespace fpic_test;

namespace {

using Elems = std::vector<const FpBoundElement*>;

// Keeps copies of what it is told, and the addresses it was handed.
struct RecordingProofs : FpIntervalProofManager {
  std::vector<std::pair<FpBoundElement, FpBoundElement>> told;
  std::vector<std::pair<const FpBoundElement*, const FpBoundElement*>> addresses;
  void notify_redundant(FpBoundElement const* const& p, FpBoundElement const* const& q) override {
    told.emplace_back(*p, *q);
    addresses.emplace_back(p, q);
  }
};

class DomainTest : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, Fmt f) {
    return m.make_constant(m.make_symbol(name, m.get_fp_type(f.exp_width, f.mant_width)));
  }
  static IEEEFloat num(long n, long d = 1, Fmt f = Fmt(8, 23)) {
    return IEEEFloat::from_number(QNumber(n, d), f, IEEEFloat::ROUND_EVEN);
  }
  static IEEEFloat special(uint32_t bits) { return from_pattern(bits, Fmt(8, 23)); }
  const FpBoundElement* ge(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, true, v); }
  const FpBoundElement* le(const Term_* t, const IEEEFloat& v) { return dom.new_element(t, false, v); }

  TermManager m;
  FpIntervalDomain dom{&m};
  const Term_* x = var("x", Fmt(8, 23));
  const Term_* y = var("y", Fmt(8, 23));
};

const uint32_t kNaN = 0xFF800001, kMinusInf = 0xFF800000, kMinusZero = 0x80000000, kPlusZero = 0;

TEST_F(DomainTest, OrderTopAndBottom) {
  const FpBoundElement* x_ge1 = ge(x, num(1));
  const FpBoundElement* x_ge2 = ge(x, num(2));
  const FpBoundElement* x_ge_m1 = ge(x, num(-1));
  const FpBoundElement* x_ge_nan = ge(x, special(kNaN));
  const FpBoundElement* x_ge_pz = ge(x, special(kPlusZero));
  const FpBoundElement* x_ge_mz = ge(x, special(kMinusZero));
  const FpBoundElement* x_le_nan = le(x, special(kNaN));
  const FpBoundElement* x_le_minf = le(x, special(kMinusInf));
  const FpBoundElement* x_le_mz = le(x, special(kMinusZero));
  const FpBoundElement* x_le_pz = le(x, special(kPlusZero));
  const FpBoundElement* x_le1 = le(x, num(1));
  const FpBoundElement* y_ge1 = ge(y, num(1));
  const FpBoundElement* top = &dom.top;
  const FpBoundElement* bottom = &dom.bottom;
  struct Case {
    const FpBoundElement *a, *b;
    bool implies;
  };
  const Case cases[] = {
      {x_ge2, x_ge1, true},       {x_ge1, x_ge2, false},      {x_ge_pz, x_ge_mz, true},  {x_ge_mz, x_ge_pz, false},
      {x_ge_m1, x_ge_nan, true},  {x_ge_nan, x_ge_m1, false}, {x_ge1, x_ge1, true},      {x_le_nan, x_le_minf, true},
      {x_le_minf, x_le_mz, true}, {x_le_mz, x_le_pz, true},   {x_le_pz, x_le_mz, false}, {x_le_minf, x_le_nan, false},
      {x_ge1, x_le1, false},      {x_le1, x_ge1, false},      {x_ge1, y_ge1, false},     {bottom, x_ge1, true},
      {x_le1, top, true},         {top, x_ge1, false},        {x_le1, bottom, false},    {bottom, bottom, true},
      {top, top, true},           {bottom, top, true},        {top, bottom, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dom.leq(c.a, c.b), c.implies) << c.a->to_str() << " " << c.b->to_str();
  }
  // Copies of top and bottom are neither: they bound no term.
  FpBoundElement top_copy = dom.top, bottom_copy = dom.bottom;
  const FpBoundElement* tc = &top_copy;
  const FpBoundElement* bc = &bottom_copy;
  EXPECT_FALSE(dom.leq(x_ge1, tc));
  EXPECT_FALSE(dom.leq(bc, x_ge1));
  EXPECT_THROW(dom.leq(tc, bc), FpIntervalDomain::error);
}

class DomainSmallFormat : public DomainTest, public ::testing::WithParamInterface<Shard> {
 protected:
  using Set = std::bitset<256>;

  void SetUp() override {
    ASSERT_LE(M.order.size(), Set().size());
    place.resize(2 * M.sign_bit);
    for (size_t i = 0; i < M.order.size(); ++i) {
      place[M.order[i]] = i;
    }
    for (const Term_* t : {tx, ty}) {
      for (bool lower : {true, false}) {
        for (size_t i = 0; i < M.order.size(); ++i) {
          const FpBoundElement* e = dom.new_element(t, lower, M.values[i]);
          elems.push_back(e);
          Set s;
          for (size_t j = 0; j < M.order.size(); ++j) {
            s[j] = lower ? j >= i : j <= i;
          }
          admits.push_back(s);
        }
      }
    }
  }
  // The values the disjunction of the picked elements admits, per term.
  std::pair<Set, Set> admitted(const std::vector<size_t>& picks) {
    std::pair<Set, Set> out;
    for (size_t i : picks) {
      (elems[i]->get_term() == tx ? out.first : out.second) |= admits[i];
    }
    return out;
  }
  // The admitted set of a reported copy, found by its value's place.
  Set admits_of(const FpBoundElement& e) {
    size_t i = place[pattern(e.value)];
    return e.is_lower() ? admits[i] : admits[M.order.size() + i];
  }
  // Checks one run of remove_redundant on the picked elements against the
  // admitted sets.
  void check_removal(const std::vector<size_t>& picks) {
    Elems clause;
    clause.reserve(picks.size());
    for (size_t i : picks) {
      clause.push_back(elems[i]);
    }
    Elems out = clause;
    RecordingProofs pm;
    pm.told.reserve(clause.size());
    dom.remove_redundant(out, &pm);
    // Streamed only when an assertion fails.
    auto where = [&] { return clause_text(clause); };
    // A subsequence, so the picks of what is left are known.
    std::vector<size_t> kept;
    kept.reserve(out.size());
    for (size_t k = 0; k < clause.size(); ++k) {
      if (kept.size() < out.size() && out[kept.size()] == clause[k]) {
        kept.push_back(picks[k]);
      }
    }
    ASSERT_EQ(kept.size(), out.size()) << where();
    ASSERT_EQ(admitted(kept), admitted(picks)) << where();
    // One report per removal or equal duplicate, each implying what it names.
    size_t groups = 0;
    for (size_t i = 0; i < clause.size(); ++i) {
      bool first = true;
      for (size_t j = 0; j < i; ++j) {
        first = first && clause[j]->term != clause[i]->term;
      }
      groups += first;
    }
    ASSERT_EQ(pm.told.size(), clause.size() - groups) << where();
    for (const auto& [p, q] : pm.told) {
      ASSERT_EQ(p.term, q.term) << where();
      Set sp = admits_of(p), sq = admits_of(q);
      ASSERT_TRUE((sp & ~sq).none()) << where() << ": " << p.to_str() << " " << q.to_str();
    }
    // Nothing left that a kept bound of its term and direction implies
    // strictly.
    for (size_t a : kept) {
      for (size_t b : kept) {
        if (elems[a]->term == elems[b]->term) {
          ASSERT_EQ(admits[a], admits[b]) << where();
        }
      }
    }
  }
  static std::string clause_text(const Elems& clause) {
    std::string s;
    for (const FpBoundElement* e : clause) {
      s += e->to_str() + " ";
    }
    return s;
  }

  const Fmt fmt = GetParam().f;
  const size_t shard = GetParam().index, shards = GetParam().count;
  SmallModel M{fmt};
  const Term_* tx = var("x_" + format_name(fmt), fmt);
  const Term_* ty = var("y_" + format_name(fmt), fmt);
  Elems elems;  // lower then upper bounds of tx, then of ty, by packed value
  std::vector<Set> admits;
  std::vector<size_t> place;  // pattern -> index in the packed order
};

INSTANTIATE_TEST_SUITE_P(Table, DomainSmallFormat, ::testing::ValuesIn(sharded_formats()), shard_name);

// leq is inclusion of the admitted sets; top and bottom sit at the ends.
TEST_P(DomainSmallFormat, OrderIsInclusionOfAdmittedValues) {
  const size_t half = elems.size() / 2;  // the bounds of tx
  for (size_t i = shard; i < half; i += shards) {
    for (size_t j = 0; j < elems.size(); ++j) {
      // Only bounds of one term and direction are compared: x <= 1 implies
      // x >= NaN, but leq does not say so.
      bool one_kind = j < half && elems[i]->is_lower() == elems[j]->is_lower();
      bool inclusion = one_kind && (admits[i] & ~admits[j]).none();
      ASSERT_EQ(dom.leq(elems[i], elems[j]), inclusion) << elems[i]->to_str() << " " << elems[j]->to_str();
    }
    const FpBoundElement* top = &dom.top;
    const FpBoundElement* bottom = &dom.bottom;
    ASSERT_TRUE(dom.leq(bottom, elems[i]));
    ASSERT_TRUE(dom.leq(elems[i], top));
    ASSERT_FALSE(dom.leq(top, elems[i]));
    ASSERT_FALSE(dom.leq(elems[i], bottom));
  }
}

TEST_P(DomainSmallFormat, RemovalKeepsWhatTheDisjunctionAdmits) {
  const size_t half = elems.size() / 2;
  // Every pair of bounds on one term.
  for (size_t i = shard; i < half; i += shards) {
    for (size_t j = 0; j < half; ++j) {
      check_removal({i, j});
      if (HasFatalFailure()) return;
    }
  }
  // Longer clauses over two terms, with repeated values.
  std::mt19937 rng(101 + shard);
  for (int round = 0; round < 100; ++round) {
    size_t len = rng() % 7;
    std::vector<size_t> picks;
    for (size_t k = 0; k < len; ++k) {
      size_t pick = rng() % elems.size();
      picks.push_back(pick);
    }
    check_removal(picks);
    if (HasFatalFailure()) return;
  }
}

TEST_F(DomainTest, RemovalCasesAndReports) {
  const FpBoundElement* x_ge1 = ge(x, num(1));
  const FpBoundElement* x_ge1b = ge(x, num(1));
  const FpBoundElement* x_ge2 = ge(x, num(2));
  const FpBoundElement* x_ge5 = ge(x, num(5));
  const FpBoundElement* x_ge_nan = ge(x, special(kNaN));
  const FpBoundElement* x_le1 = le(x, num(1));
  const FpBoundElement* x_le2 = le(x, num(2));
  const FpBoundElement* x_le3 = le(x, num(3));
  const FpBoundElement* x_le_nan = le(x, special(kNaN));
  const FpBoundElement* x_le_minf = le(x, special(kMinusInf));
  const FpBoundElement* y_le1 = le(y, num(1));
  struct Case {
    Elems clause, kept;
    // Reports as (subsumed, kept) texts; a null pointer marks the slot copy.
    std::vector<std::pair<const FpBoundElement*, const FpBoundElement*>> told;
    std::vector<std::pair<std::string, std::string>> texts;
  };
  const std::vector<Case> cases = {
      {{x_ge2, x_ge1}, {x_ge1}, {{nullptr, x_ge1}}, {{x_ge2->to_str(), x_ge1->to_str()}}},
      {{x_ge1, x_ge2}, {x_ge1}, {{x_ge2, nullptr}}, {{x_ge2->to_str(), x_ge1->to_str()}}},
      {{x_ge5, x_le3}, {x_ge5, x_le3}, {}, {}},
      {{x_le1, y_le1, x_le2}, {y_le1, x_le2}, {{nullptr, x_le2}}, {{x_le1->to_str(), x_le2->to_str()}}},
      {{x_ge1, x_ge1b}, {x_ge1, x_ge1b}, {{x_ge1b, nullptr}}, {{x_ge1b->to_str(), x_ge1->to_str()}}},
      {{x_ge_nan, x_ge2, x_ge1}, {x_ge_nan}, {{x_ge2, nullptr}, {x_ge1, nullptr}}, {}},
      {{x_le_minf, x_le_nan}, {x_le_minf}, {{x_le_nan, nullptr}}, {}},
      {{}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    Elems clause = c.clause;
    RecordingProofs pm;
    dom.remove_redundant(clause, &pm);
    EXPECT_EQ(clause, c.kept);
    ASSERT_EQ(pm.addresses.size(), c.told.size());
    for (size_t i = 0; i < c.told.size(); ++i) {
      // The slot's bound is handed over as a temporary, not as an element
      // of the clause: the proof side must copy it.
      for (auto [want, got] :
           {std::pair{c.told[i].first, pm.addresses[i].first}, std::pair{c.told[i].second, pm.addresses[i].second}}) {
        if (want) {
          EXPECT_EQ(got, want);
        } else {
          EXPECT_TRUE(std::find(c.clause.begin(), c.clause.end(), got) == c.clause.end());
        }
      }
      if (i < c.texts.size()) {
        EXPECT_EQ(pm.told[i].first.to_str(), c.texts[i].first);
        EXPECT_EQ(pm.told[i].second.to_str(), c.texts[i].second);
      }
    }
    Elems quiet = c.clause;
    dom.remove_redundant(quiet, nullptr);
    EXPECT_EQ(quiet, c.kept);
  }
}

TEST_F(DomainTest, ConstraintsCopyAndPrint) {
  IEEEFloat one = num(1), two = num(2);
  EXPECT_EQ(ge(x, one)->to_str(), "MI(x >= " + one.to_str() + ")");
  EXPECT_EQ(le(x, two)->to_str(), "MI(x <= " + two.to_str() + ")");
  EXPECT_EQ(dom.top.to_str(), "MI(<NULL> <= " + IEEEFloat().to_str() + ")");
  std::unique_ptr<FpBoundsConstraint> empty(dom.get_constraint({}));
  EXPECT_EQ(empty->to_str(), "C[ ]");
  EXPECT_TRUE(empty->empty());

  // Elements that are records of the caller, changed after the copy, and a
  // constraint that outlives its domain and the pooled elements.
  std::unique_ptr<FpBoundsConstraint> c;
  std::string lower_text, upper_text;
  {
    FpIntervalDomain d(&m);
    FpBoundElement lower(x, true, one);
    const FpBoundElement* upper = d.new_element(x, false, two);
    lower_text = lower.to_str();
    upper_text = upper->to_str();
    const FpBoundElement* lp = &lower;
    c.reset(d.get_constraint({lp, upper}));
    lower.value = two;
    lower.term = 0;
  }
  EXPECT_EQ(c->to_str(), "C[ " + lower_text + " " + upper_text + " ]");
  ASSERT_EQ(c->size(), 2u);
  EXPECT_TRUE((*c)[0].is_lower());
  EXPECT_EQ((*c)[1].get_term(), x);
  FpConstraint* base = c.get();
  EXPECT_NE(dynamic_cast<FpBoundsConstraint*>(base), nullptr);

  const Term_* atom = m.make_fp_le(x, y);
  FpTLitConstraint pos(mk_tlit(atom)), neg(mk_tlit(atom, true));
  const std::string id = std::to_string(atom->get_id());
  EXPECT_EQ(pos.to_str(), "C[ " + atom->to_str() + "{" + id + "} ]");
  EXPECT_EQ(neg.to_str(), "C[ !" + atom->to_str() + "{" + id + "} ]");
  base = &neg;
  EXPECT_EQ(dynamic_cast<FpBoundsConstraint*>(base), nullptr);
}

// Top and bottom never enter a learned constraint, and no element mixes
// formats: the packed comparisons would answer garbage.
TEST_F(DomainTest, RefusedElements) {
  const Term_* z = var("z", Fmt(11, 52));
  const Term_* b = m.make_constant(m.make_symbol("b", m.get_bool_type()));
  const FpBoundElement* top = &dom.top;
  const FpBoundElement* bottom = &dom.bottom;
  const FpBoundElement* x_ge1 = ge(x, num(1));
  FpBoundElement top_copy = dom.top;
  FpBoundElement wide(x, true, num(1, 1, Fmt(11, 52)));
  FpBoundElement narrow_z(z, true, num(1));
  const FpBoundElement* tc = &top_copy;
  const FpBoundElement* w = &wide;
  const FpBoundElement* nz = &narrow_z;
  for (const Elems& bad : std::vector<Elems>{{x_ge1, top}, {bottom}, {tc}, {w}, {x_ge1, nz}}) {
    EXPECT_THROW(delete dom.get_constraint(bad), FpIntervalDomain::error);
  }
  EXPECT_THROW(dom.new_element(x, true, num(1, 1, Fmt(11, 52))), FpIntervalDomain::error);
  EXPECT_THROW(dom.new_element(b, true, num(1)), FpIntervalDomain::error);
  EXPECT_THROW(dom.new_element(nullptr, true, num(1)), FpIntervalDomain::error);
  EXPECT_THROW(dom.leq(x_ge1, w), FpIntervalDomain::error);
  const FpBoundElement* x_le1 = le(x, num(1));
  for (const Elems& bad : std::vector<Elems>{{x_ge1, w}, {w, x_le1}, {x_ge1, top}, {bottom}, {tc}}) {
    Elems clause = bad;
    EXPECT_THROW(dom.remove_redundant(clause, nullptr), FpIntervalDomain::error);
    EXPECT_EQ(clause, bad);
  }
  EXPECT_THROW(FpIntervalDomain(nullptr), FpIntervalDomain::error);
}

// Pooled elements stay in place across chunks and go with the domain, the
// values that own memory (formats held as numbers) included.
TEST_F(DomainTest, PoolOutlivesNothing) {
  const Term_* small = var("s", Fmt(4, 3));
  std::vector<std::pair<const FpBoundElement*, uint64_t>> made;
  for (uint64_t i = 0; i < 2500; ++i) {
    Fmt f = i % 2 ? Fmt(4, 3) : Fmt(8, 23);
    uint64_t p = i % 120;
    made.emplace_back(dom.new_element(i % 2 ? small : x, i % 3 == 0, from_pattern(p, f)), p);
  }
  for (size_t i = 0; i < made.size(); ++i) {
    ASSERT_EQ(pattern(made[i].first->value), made[i].second) << i;
    ASSERT_EQ(made[i].first->get_term(), i % 2 ? small : x);
    ASSERT_EQ(made[i].first->is_lower(), i % 3 == 0);
  }
}

}  // namespace
