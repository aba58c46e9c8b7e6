// Bounded model checking of AIG models: first failing bounds and lassos of
// small random models against an explicit search of their states, every
// trace replayed by simulation, in each unrolling and conversion mode; and
// the engine's bounds, callbacks, traces and statistics.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "aig/engines/bmc/bmc.h"
#include "aig_helpers.h"

namespace {

using aig_test::Aig;
using aig_test::AigManager;
using brenlox::BMC;
using brenlox::Model;
using brenlox::Options;
using brenlox::Property;
typedef std::vector<std::vector<unsigned long>> Trace;

int var_of(Aig v) { return int(int64_t(AigManager::get_node(v)->left)); }

// A random model of `ni` inputs (variables 1..ni) and `nl` latches (then
// ni+1..ni+nl) with initial values 0, 1 or free, a constraint now and then,
// and one property whose bad states are a random gate.
struct RandomModel {
  int ni, nl;
  Aig bad;
};

RandomModel random_bmc_model(Model& m, std::mt19937_64& rng, enum Property::kind kind) {
  AigManager& g = *m.aigmgr();
  RandomModel r;
  r.ni = int(rng() % 3);
  r.nl = 1 + int(rng() % 3);
  m.set_next_var(r.ni + r.nl + 1);
  std::vector<Aig> pool;
  for (int i = 1; i <= r.ni + r.nl; ++i) pool.push_back(g.aig_var(i));
  for (int i = 1; i <= r.ni; ++i) m.add_aiger_input(g.aig_var(i));
  const int ands = 3 + int(rng() % 10);
  for (int k = 0; k < ands; ++k) {
    const std::size_t i = rng() % pool.size();
    const Aig ni = rng() & 1;
    const std::size_t j = rng() % pool.size();
    const Aig nj = rng() & 1;
    pool.push_back(g.aig_and(pool[i] ^ ni, pool[j] ^ nj));
  }
  auto any = [&]() {
    const std::size_t i = rng() % pool.size();
    const Aig neg = rng() & 1;
    return pool[i] ^ neg;
  };
  for (int l = 1; l <= r.nl; ++l) {
    const Aig v = g.aig_var(r.ni + l);
    const unsigned init = rng() % 3;
    const Aig next = any();
    m.add_aiger_latch(v, init == 0 ? g.aig_false() : init == 1 ? g.aig_true() : v, next);
  }
  if (rng() % 3 == 0) m.add_aiger_constraint(any());
  r.bad = any();
  m.add_aiger_property(AigManager::aig_not(r.bad), kind);
  return r;
}

// The model as tables over states (bit j: latch j) and input vectors.
struct Explicit {
  int ns, nin;
  std::vector<bool> init;
  std::vector<int> next;  // state * nin + input
  std::vector<bool> constraint, target;
};

uint64_t bits_of(const RandomModel& r, int state, int input) {
  return (uint64_t(input) << 1) | (uint64_t(state) << (r.ni + 1));
}

Explicit explicit_model(Model& m, const RandomModel& r) {
  Explicit e;
  e.ns = 1 << r.nl;
  e.nin = 1 << r.ni;
  const Aig target = AigManager::aig_not(m.prop_formula(0));
  for (int s = 0; s < e.ns; ++s) {
    bool ok = true;
    for (int j = 0; j < r.nl; ++j) {
      const Aig iv = m.init_value(m.statevars()[j]);
      if (iv == m.aigmgr()->aig_true() || iv == m.aigmgr()->aig_false()) {
        ok = ok && (((s >> j) & 1) != 0) == (iv == m.aigmgr()->aig_true());
      }
    }
    e.init.push_back(ok);
    for (int in = 0; in < e.nin; ++in) {
      const uint64_t b = bits_of(r, s, in);
      int n = 0;
      for (int j = 0; j < r.nl; ++j) n |= int(aig_test::eval(m.next_value(m.statevars()[j]), b)) << j;
      e.next.push_back(n);
      e.constraint.push_back(aig_test::eval(m.constraint(), b));
      e.target.push_back(aig_test::eval(target, b));
    }
  }
  return e;
}

// The first bound k >= min at which a path of k steps ends where the
// target holds; -1 when none is at most max.
int first_bad_depth(const Explicit& e, int min, int max) {
  std::vector<bool> reach = e.init;
  for (int k = 0; k <= max; ++k) {
    std::vector<bool> next(e.ns, false);
    bool hit = false;
    for (int s = 0; s < e.ns; ++s) {
      if (!reach[s]) continue;
      for (int in = 0; in < e.nin; ++in) {
        hit = hit || e.target[s * e.nin + in];
        if (e.constraint[s * e.nin + in]) next[e.next[s * e.nin + in]] = true;
      }
    }
    if (hit && k >= min) return k;
    reach = next;
  }
  return -1;
}

// The first bound k >= max(min, 2) with a path of k steps whose last state
// is some earlier state j and that meets the target at a step i, j < i < k:
// what the lasso encoding looks for; -1 when none is at most max.
int first_lasso_depth(const Explicit& e, int min, int max) {
  int best = -1;
  std::vector<int> states, inputs;
  std::function<void(int)> walk = [&](int s) {
    const int k = int(inputs.size());
    states.push_back(s);
    if (k >= std::max(min, 2) && (best < 0 || k < best)) {
      for (int j = 0; j < k && best != k; ++j) {
        if (states[j] != s) continue;
        for (int i = j + 1; i < k; ++i) {
          if (e.target[states[i] * e.nin + inputs[i]]) best = k;
        }
      }
    }
    if (k < max && (best < 0 || k + 1 < best)) {
      for (int in = 0; in < e.nin; ++in) {
        if (!e.constraint[s * e.nin + in]) continue;
        inputs.push_back(in);
        walk(e.next[s * e.nin + in]);
        inputs.pop_back();
      }
    }
    states.pop_back();
  };
  for (int s = 0; s < e.ns; ++s) {
    if (e.init[s]) walk(s);
  }
  return best;
}

// Replays a trace on the model: a step lists latches then inputs in node
// order, each at most once; the first step is initial, each step follows
// from the previous one, the constraint holds at every step; a safety trace
// ends where the target holds, a lasso returns from its last step to the
// loop step and meets the target inside the loop.
void replay(const Explicit& e, const RandomModel& r, Model& m, const Trace& trace, int loop) {
  ASSERT_FALSE(trace.empty());
  std::vector<int> states, inputs;
  int state = 0;
  for (std::size_t t = 0; t < trace.size(); ++t) {
    int given = 0, given_mask = 0, in = 0;
    std::set<int> seen;
    for (std::size_t k = 0; k < trace[t].size(); ++k) {
      const unsigned long l = trace[t][k];
      if (k > 0) {
        ASSERT_LT(AigManager::get_id(trace[t][k - 1]), AigManager::get_id(l));
      }
      const int v = var_of(l);
      ASSERT_TRUE(seen.insert(v).second);
      const bool value = !AigManager::is_negated(l);
      if (m.is_statevar(AigManager::positive(l))) {
        given |= int(value) << (v - r.ni - 1);
        given_mask |= 1 << (v - r.ni - 1);
      } else {
        ASSERT_TRUE(m.is_inputvar(AigManager::positive(l)));
        in |= int(value) << (v - 1);
      }
    }
    if (t == 0) {
      state = given;
      ASSERT_TRUE(e.init[state]) << "state " << state;
    } else {
      ASSERT_EQ(given & given_mask, state & given_mask) << "step " << t;
    }
    ASSERT_TRUE(e.constraint[state * e.nin + in]) << "step " << t;
    states.push_back(state);
    inputs.push_back(in);
    state = e.next[state * e.nin + in];
  }
  if (loop < 0) {
    EXPECT_TRUE(e.target[states.back() * e.nin + inputs.back()]);
    return;
  }
  ASSERT_LT(std::size_t(loop), trace.size());
  EXPECT_EQ(state, states[loop]);
  bool met = false;
  for (std::size_t i = std::size_t(loop); i < trace.size(); ++i) met = met || e.target[states[i] * e.nin + inputs[i]];
  EXPECT_TRUE(met);
}

struct Config {
  bool incremental, simple, preproc;
  const char* solver;
};
const Config kBmcConfigs[] = {
    {true, false, true, "tinsat"},       {true, true, true, "tinsat"},        {false, false, false, "tinsat"},
    {false, true, false, "tinsat-core"}, {true, false, false, "tinsat-core"},
};

Options options_of(const Config& c, int min, int max) {
  Options o;
  o.bmc_incr_unroll = c.incremental;
  o.cnf_algo = c.simple;
  o.sat_preproc = c.preproc;
  o.solver = c.solver;
  o.bmc_mindepth = min;
  o.maxdepth = max;
  return o;
}

TEST(BmcTest, RandomModelsAgreeWithExplicitSearch) {
  int found[2] = {0, 0}, total = 0;
  for (uint64_t seed : aig_test::seeds()) {
    std::mt19937_64 rng(seed);
    for (int round = 0; round < 60; ++round) {
      const bool live = round % 3 == 2;
      Model m(nullptr);
      const RandomModel r = random_bmc_model(m, rng, live ? Property::LIVE : Property::INVAR);
      const Explicit e = explicit_model(m, r);
      const int min = round % 4 == 1 ? 2 : 0;
      const int max = live ? 7 : 6;
      const int want = live ? first_lasso_depth(e, min, max) : first_bad_depth(e, min, max);
      for (const Config& c : kBmcConfigs) {
        BMC bmc(options_of(c, min, max), &m, 0);
        const int res = bmc.prove();
        ++total;
        ASSERT_EQ(res, want < 0 ? 2 : 0) << "seed " << seed << " round " << round << " incremental " << c.incremental;
        Trace trace;
        const int loop = bmc.get_counterexample_trace(&trace);
        if (want < 0) {
          EXPECT_EQ(loop, -2);
          EXPECT_EQ(bmc.depth(), max + 1);
          continue;
        }
        ++found[live];
        EXPECT_EQ(bmc.depth(), want + 1);
        ASSERT_EQ(int(trace.size()), live ? want : want + 1) << "seed " << seed << " round " << round;
        if (live) {
          EXPECT_GE(loop, 0);
          EXPECT_LE(loop, want - 2);
        } else {
          EXPECT_EQ(loop, -1);
        }
        replay(e, r, m, trace, loop);
      }
    }
  }
  // Both kinds of answer were met.
  EXPECT_GT(found[0], 20);
  EXPECT_GT(found[1], 5);
  EXPECT_GT(total - found[0] - found[1], 20);
}

// A counter of two latches that counts up from 0 and is bad at 3.
struct Counter {
  Model m{nullptr};
  Aig l0, l1, in;
  explicit Counter(enum Property::kind kind = Property::INVAR, bool with_input = true) {
    AigManager& g = *m.aigmgr();
    in = g.aig_var(1);
    l0 = g.aig_var(2);
    l1 = g.aig_var(3);
    m.set_next_var(4);
    if (with_input) m.add_aiger_input(in);
    m.add_aiger_latch(l0, g.aig_false(), AigManager::aig_not(l0));
    m.add_aiger_latch(l1, g.aig_false(), g.aig_iff(l1, AigManager::aig_not(l0)));
    m.add_aiger_property(AigManager::aig_not(g.aig_and(l0, l1)), kind);
  }
};

class BoundLog : public brenlox::Prover::SearchBoundCallback {
 public:
  void operator()(int bound) const override { bounds.push_back(bound); }
  mutable std::vector<int> bounds;
};

TEST(BmcTest, BoundsCallbacksAndProgressLines) {
  {
    // Bad first at depth 3: with -maxdepth 2 depths 0..2 are solved.
    Counter c;
    Options o;
    o.maxdepth = 2;
    BMC bmc(o, &c.m, 0);
    BoundLog log;
    EXPECT_TRUE(bmc.set_search_bound_callback(&log));
    EXPECT_EQ(bmc.prove(), 2);
    EXPECT_EQ(log.bounds, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(bmc.depth(), 3);
    Trace t;
    EXPECT_EQ(bmc.get_counterexample_trace(&t), -2);
    const brenlox::ProverStats stats = bmc.get_stats();
    ASSERT_EQ(stats.size(), 5u);
    EXPECT_EQ(stats[0], (std::pair<std::string, std::string>{"reached_depth", "3"}));
    EXPECT_EQ(stats[1].first, "clausify_time");
    EXPECT_EQ(stats[2].first, "preprocess_time");
    EXPECT_EQ(stats[3].first, "prove_time");
    EXPECT_EQ(stats[4].first, "memory_used_mb");
    EXPECT_EQ(stats[3].second.size() - stats[3].second.find('.'), 4u);
  }
  {
    // -bmc-mindepth 2 and progress lines: bounds below 2 are neither solved
    // nor reported.
    Counter c;
    Options o;
    o.bmc_mindepth = 2;
    o.verb = 1;
    o.sat_preproc = false;
    BMC bmc(o, &c.m, 0);
    BoundLog log;
    bmc.set_search_bound_callback(&log);
    testing::internal::CaptureStdout();
    const int res = bmc.prove();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(res, 0);
    EXPECT_EQ(out, "checking bound 2\nchecking bound 3\n");
    EXPECT_EQ(log.bounds, (std::vector<int>{2}));
    EXPECT_EQ(bmc.get_stats().size(), 4u);
  }
}

TEST(BmcTest, TraceOfAViolation) {
  Counter c;
  BMC bmc(Options(), &c.m, 0);
  Trace t;
  EXPECT_EQ(bmc.get_counterexample_trace(&t), -2);
  ASSERT_EQ(bmc.prove(), 0);
  ASSERT_EQ(bmc.get_counterexample_trace(&t), -1);
  ASSERT_EQ(t.size(), 4u);
  // In node order the input, then the latches: the counter's values 0..3.
  const AigManager::Aig n0 = AigManager::aig_not(c.l0), n1 = AigManager::aig_not(c.l1);
  const std::vector<std::pair<Aig, Aig>> want{{n0, n1}, {c.l0, n1}, {n0, c.l1}, {c.l0, c.l1}};
  for (std::size_t i = 0; i < 4; ++i) {
    ASSERT_EQ(t[i].size(), 3u);
    EXPECT_EQ(t[i][0], c.in ^ (t[i][0] & 1));
    EXPECT_EQ(t[i][1], want[i].first);
    EXPECT_EQ(t[i][2], want[i].second);
  }
  // Leaving out variables: none of the trace's changes nothing; every latch
  // and input leaves the steps empty.
  Trace u;
  const std::vector<unsigned long> none{c.m.aigmgr()->aig_var(9)};
  EXPECT_EQ(bmc.get_counterexample_trace(&u, &none), -1);
  EXPECT_EQ(u, t);
  const std::vector<unsigned long> all{c.l0, c.l1, c.in};
  bmc.get_counterexample_trace(&u, &all);
  EXPECT_EQ(u, Trace(4));
  // A step after the violation answers 0 again, moves on, keeps the trace.
  const int d = bmc.depth();
  EXPECT_EQ(bmc.prove_step(), 0);
  EXPECT_EQ(bmc.depth(), d + 1);
  bmc.get_counterexample_trace(&u);
  EXPECT_EQ(u, t);
}

TEST(BmcTest, StepsAndReachability) {
  {
    Counter c;
    Options o;
    BMC bmc(o, &c.m, 0);
    EXPECT_EQ(bmc.prove_step(), 2);
    EXPECT_EQ(bmc.prove_step(), 2);
    EXPECT_EQ(bmc.prove_step(), 2);
    EXPECT_EQ(bmc.prove_step(), 0);
    EXPECT_EQ(bmc.depth(), 4);
    Trace t;
    EXPECT_EQ(bmc.get_counterexample_trace(&t), -1);
    EXPECT_EQ(t.size(), 4u);
  }
  for (bool reachable : {true, false}) {
    Counter c;
    Options o;
    o.maxdepth = 5;
    BMC bmc(o, &c.m, 0);
    // l0 and not l1 is state 1; l1 alone is state 2 ... all states are
    // reachable; an input that is always and never true is not.
    const std::vector<unsigned long> cube = reachable ? std::vector<unsigned long>{AigManager::aig_not(c.l0), c.l1}
                                                      : std::vector<unsigned long>{c.in, AigManager::aig_not(c.in)};
    EXPECT_EQ(bmc.check_reachable(cube), reachable);
  }
}

TEST(BmcTest, ShortestLassoAndItsLoop) {
  for (bool incremental : {true, false}) {
    // A latch that starts at 1 and stays: the target (the latch) holds in a
    // self-loop of the initial state, found at depth 2.
    Model m(nullptr);
    AigManager& g = *m.aigmgr();
    const Aig l = g.aig_var(1);
    m.set_next_var(2);
    m.add_aiger_latch(l, g.aig_true(), l);
    m.add_aiger_property(AigManager::aig_not(l), Property::LIVE);
    Options o;
    o.bmc_incr_unroll = incremental;
    BMC bmc(o, &m, 0);
    ASSERT_EQ(bmc.prove(), 0);
    EXPECT_EQ(bmc.depth(), 3);
    Trace t;
    EXPECT_EQ(bmc.get_counterexample_trace(&t), 0);
    EXPECT_EQ(t, (Trace{{l}, {l}}));
  }
  {
    // The counter loops through its four states; bad (both latches) only
    // at state 3: a loop of states 0..3 whose target holds only at its
    // last state, found at depth 4 with the loop at 0.
    Counter c(Property::LIVE, false);
    BMC bmc(Options(), &c.m, 0);
    ASSERT_EQ(bmc.prove(), 0);
    Trace t;
    EXPECT_EQ(bmc.get_counterexample_trace(&t), 0);
    EXPECT_EQ(t.size(), 4u);
  }
}

TEST(BmcTest, RefusesWhatItCannotRun) {
  Counter c;
  Options o;
  o.solver = "minisat";
  EXPECT_THROW(BMC(o, &c.m, 0), brenlox::Prover::error);
  EXPECT_THROW(BMC(Options(), &c.m, 1), brenlox::Prover::error);
}

}  // namespace
