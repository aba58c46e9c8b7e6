// The witness checker on hand-made witnesses of a small counter: good and
// broken invariants (initiation, consecution, safety), traces (linked or
// not, one state, empty, none), lassos of a live property (closing or
// not, failing inside the loop or not), proofs of live properties, and
// the engine's debug check with its log line and error.
#include "ic3/transitionsystem.h"
#include "ic3/witcheck.h"

#include "ic3/engine_fixture.h"

#include <sstream>

using zolt::TheoryLit;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;
using zolt::ic3::WitnessChecker;

namespace {

// x counts 0, 1, 2, 3, 0, ... Properties: 0 x <= 3 (holds), 1 x <= 2
// (fails at step 3), 2 live x <= 2 (fails on the loop), 3 live x <= 3
// (holds), 4 the valid x <= 3 or 4 <= x.
class WitnessFixture : public ic3_test::EngineFixture {
 protected:
  WitnessFixture() {
    x = var("x", m.get_int_type());
    const zolt::Term_* xn = var("x.next", m.get_int_type());
    TransitionSystem ts(&m);
    ts.add_state_var(x, xn);
    ts.set_init(is(0));
    ts.set_trans(m.make_equal(xn, m.make_term_ite(is(3), m.make_number(0), m.make_plus(x, m.make_number(1)))));
    ts.add_property(at_most(3), Property::KIND_INVAR);
    ts.add_property(at_most(2), Property::KIND_INVAR);
    ts.add_property(at_most(2), Property::KIND_LIVE);
    ts.add_property(at_most(3), Property::KIND_LIVE);
    ts.add_property(m.make_or(at_most(3), m.make_leq(m.make_number(4), x)), Property::KIND_INVAR);
    mm.init(ts);
  }
  const zolt::Term_* is(int n) { return m.make_equal(x, m.make_number(n)); }
  const zolt::Term_* at_most(int n) { return m.make_leq(x, m.make_number(n)); }
  TheoryLit lit(const zolt::Term_* t, bool neg = false) { return zolt::mk_tlit(t, neg); }
  Property::Witness trace(std::initializer_list<int> values) {
    Property::Witness w;
    for (int v : values) w.push_back({lit(is(v))});
    return w;
  }
  // Stores the witness as a prover's result would be.
  void store(std::size_t index, Property::Status status, const Property::Witness& w, int loop = -1) {
    mm.properties()[index].status = status;
    mm.properties()[index].set_witness(w, loop);
  }
  bool check(std::size_t index) { return WitnessChecker(&mm, nullptr).check(static_cast<int>(index)); }

  const zolt::Term_* x = nullptr;
};

TEST_F(WitnessFixture, Invariants) {
  const struct {
    const char* name;
    std::size_t property;
    Property::Witness clauses;
    bool valid;
  } rows[] = {
      {"inductive and safe", 0, {{lit(at_most(3))}, {lit(m.make_leq(m.make_number(0), x))}}, true},
      {"the property alone", 0, {{lit(at_most(3))}}, true},
      {"empty, property not valid", 0, {}, false},
      {"empty, property valid", 4, {}, true},
      {"fails initiation", 0, {{lit(m.make_leq(m.make_number(1), x))}}, false},
      {"fails consecution", 0, {{lit(at_most(2))}}, false},
      {"inductive, not safe", 1, {{lit(at_most(3))}}, false},
      {"a clause of two literals", 0, {{lit(at_most(2)), lit(is(3))}}, true},
      {"a flipped literal", 0, {{lit(at_most(3), true)}}, false},
  };
  for (const auto& row : rows) {
    store(row.property, Property::STATUS_TRUE, row.clauses);
    EXPECT_EQ(check(row.property), row.valid) << row.name;
  }
}

TEST_F(WitnessFixture, Traces) {
  const struct {
    const char* name;
    std::size_t property;
    Property::Status status;
    Property::Witness states;
    bool valid;
  } rows[] = {
      {"to the violation", 1, Property::STATUS_FALSE, trace({0, 1, 2, 3}), true},
      {"with partial states", 1, Property::STATUS_FALSE, {{}, {}, {}, {}}, true},
      {"one state", 1, Property::STATUS_FALSE, trace({0}), false},
      {"not linked", 1, Property::STATUS_FALSE, trace({0, 2, 3}), false},
      {"not initial", 1, Property::STATUS_FALSE, trace({3}), false},
      {"a flipped literal",
       1,
       Property::STATUS_FALSE,
       {{lit(is(0))}, {lit(is(1))}, {lit(is(2))}, {lit(is(3), true)}},
       false},
      {"undecided status, read as a trace", 1, Property::STATUS_UNKNOWN, trace({0, 1, 2, 3}), true},
      {"empty", 1, Property::STATUS_FALSE, {}, false},
      {"of a holding property", 0, Property::STATUS_FALSE, trace({0, 1, 2, 3}), false},
  };
  for (const auto& row : rows) {
    store(row.property, row.status, row.states);
    EXPECT_EQ(check(row.property), row.valid) << row.name;
  }
  // A property without a stored witness.
  mm.properties()[1].witness.reset();
  EXPECT_FALSE(check(1));
  EXPECT_FALSE(check(9));
}

TEST_F(WitnessFixture, Lassos) {
  const struct {
    const char* name;
    std::size_t property;
    Property::Witness states;
    int loop;
    bool valid;
  } rows[] = {
      {"closing, failing inside", 2, trace({0, 1, 2, 3, 0}), 0, true},
      {"closing later", 2, trace({0, 1, 2, 3, 0, 1}), 1, true},
      {"no loop-back", 2, trace({0, 1, 2, 3, 0}), -1, false},
      {"loop-back at the last state", 2, trace({0, 1, 2, 3, 0}), 4, false},
      {"not closing", 2, trace({0, 1, 2, 3}), 0, false},
      {"never failing", 3, trace({0, 1, 2, 3, 0}), 0, false},
  };
  for (const auto& row : rows) {
    store(row.property, Property::STATUS_FALSE, row.states, row.loop);
    EXPECT_EQ(check(row.property), row.valid) << row.name;
  }
}

TEST_F(WitnessFixture, ProofsOfLivePropertiesCheckTheirBound) {
  // x <= 3 is an invariant of the live term: not what a live proof shows.
  const Property::Witness live_term = {{lit(at_most(3))}};
  store(3, Property::STATUS_TRUE, live_term);
  EXPECT_FALSE(check(3));

  // With the k-liveness counter of the proof, its bound is what the
  // invariant must keep.
  mm.setup_klive(3, false, false);
  const zolt::Term_* k = mm.get_klive_data(3).counter;
  Property& p = mm.properties()[3];
  p.klive_counter = k;
  p.klive_time = m.make_number(0);
  const Property::Witness bounded = {{lit(at_most(3))}, {lit(m.make_leq(k, m.make_number(0)))}};
  store(3, Property::STATUS_TRUE, bounded);
  EXPECT_TRUE(check(3));
  store(3, Property::STATUS_TRUE, live_term);
  EXPECT_FALSE(check(3));
}

TEST_F(WitnessFixture, DebugCheckLogsAndRefusesABrokenWitness) {
  std::ostringstream log;
  logger.set_stream(log);
  logger.enable_section("IC3");
  logger.set_verbosity(3);
  store(1, Property::STATUS_FALSE, trace({0, 1, 2, 3}));
  zolt::ic3::check_stored_witness(logger, &mm, &opts, 1);
  EXPECT_EQ(log.str(), "DEBUG: checking witness correctness\n");
  store(1, Property::STATUS_FALSE, {{lit(is(0))}, {lit(is(1))}, {lit(is(2))}, {lit(is(3), true)}});
  try {
    zolt::ic3::check_stored_witness(logger, &mm, &opts, 1);
    ADD_FAILURE() << "no error";
  } catch (const zolt::Exception& e) {
    EXPECT_EQ(e.get_msg(), "invalid witness");
  }
}

}  // namespace
