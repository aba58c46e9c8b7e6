// The witness checker on hand-made witnesses of a small counter: good and
// broken invariants (initiation, consecution, safety), traces (linked or
// not, one state, empty, none), lassos of a live property (closing or
// not, failing inside the loop or not), proofs of live properties, and
// the engine's debug check with its log line and error, on witnesses in
// the model a transformation left and through the engine's provers.
#include "ic3/front/environment.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/witcheck.h"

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

TEST_F(WitnessFixture, ChecksAWitnessInTheModelAfterAReset) {
  mm.add_initial_reset();
  const zolt::Term_* r = mm.reset_var();
  ASSERT_NE(r, nullptr);
  // The prover's trace starts in the reset state; the builders drop it.
  Property::Witness found = {{lit(r)}, {lit(r, true), lit(is(0))}, {lit(is(1))}, {lit(is(2))}, {lit(is(3))}};
  EXPECT_NO_THROW(zolt::ic3::check_witness(logger, &mm, &opts, 1, Property::STATUS_FALSE, found, -1));
  const struct {
    const char* name;
    Property::Witness trace;
  } wrong[] = {
      {"a flipped literal", {{lit(r)}, {lit(r, true), lit(is(0))}, {lit(is(1))}, {lit(is(2))}, {lit(is(3), true)}}},
      {"the reset state dropped", {{lit(is(0))}, {lit(is(1))}, {lit(is(2))}, {lit(is(3))}}},
      {"a step skipped", {{lit(r)}, {lit(is(0))}, {lit(is(2))}, {lit(is(3))}}},
  };
  for (const auto& row : wrong) {
    EXPECT_THROW(zolt::ic3::check_witness(logger, &mm, &opts, 1, Property::STATUS_FALSE, row.trace, -1),
                 zolt::Exception)
        << row.name;
  }
  // An invariant with the reset: x <= 3 holds after it.
  const Property::Witness inv = {{lit(r), lit(at_most(3))}, {lit(r), lit(m.make_leq(m.make_number(0), x))}};
  EXPECT_NO_THROW(zolt::ic3::check_witness(logger, &mm, &opts, 0, Property::STATUS_TRUE, inv, -1));
  const Property::Witness weak = {{lit(r), lit(at_most(2))}};
  EXPECT_THROW(zolt::ic3::check_witness(logger, &mm, &opts, 0, Property::STATUS_TRUE, weak, -1), zolt::Exception);
}

// Through the engine, with the debug check on: each prover's witness is
// checked before the transformations it made (constants for the
// if-then-else of the counter, a functional encoding with its reset, a
// property variable, a reset state) are undone.
TEST_F(WitnessFixture, EngineChecksItsWitnessesAfterEveryTransformation) {
  const struct {
    const char* name;
    int mode;
    std::vector<std::pair<const char*, const char*>> options;
  } rows[] = {
      {"IC3 on the constants of if-then-else terms", 0, {}},
      {"CTIGAR on the functional model", 5, {}},
      {"implicit abstraction", 1, {}},
      {"implicit abstraction, simple property", 1, {{"varnic.make_simple_property", "true"}}},
      {"implicit abstraction, initial reset", 1, {{"varnic.add_initial_reset", "true"}}},
      {"implicit abstraction, one initial predicate", 1, {{"varnic.max_init_preds", "1"}}},
      {"k-induction", 6, {}},
      {"k-induction, the invariant reduced", 6, {{"ic3core.reduce_inv", "2"}}},
      {"IC3, the invariant reduced", 0, {{"ic3core.reduce_inv", "1"}}},
      {"bounded model checking", 4, {}},
  };
  for (const auto& row : rows) {
    for (int property : {0, 1}) {
      if (row.mode == 4 && property == 0) continue;  // BMC proves nothing
      zolt::ic3::Environment engine(&owner);
      const zolt::Term_* xn = m.make_constant(m.get_signature()->get_symbol("x.next"));
      engine.add_state_var(x, xn);
      engine.set_init(is(0));
      engine.set_trans(m.make_equal(xn, m.make_term_ite(is(3), m.make_number(0), m.make_plus(x, m.make_number(1)))));
      engine.add_property(property == 0 ? at_most(3) : at_most(2), zolt::ic3::Environment::PROP_INVAR);
      engine.set_option("ic3core.debug_check_witness", "true");
      for (const auto& [name, value] : row.options) engine.set_option(name, value);
      engine.initialize(row.mode);
      bool holds = false;
      ASSERT_NO_THROW(holds = engine.prove(0)) << row.name;
      EXPECT_EQ(holds, property == 0) << row.name;
      std::vector<const zolt::Term_*> w;
      EXPECT_NO_THROW(w = engine.witness()) << row.name << ", property " << property;
      if (property == 1) {
        // The four states from 0 to the violation at 3, the reset state
        // gone; each closed by a null, then the closing null.
        int states = 0;
        for (std::size_t i = 0; i + 1 < w.size(); ++i) states += w[i] == nullptr;
        EXPECT_EQ(states, 4) << row.name;
      }
    }
  }
}

}  // namespace
