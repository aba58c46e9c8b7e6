// Differential harness of the IC3 engine's bounded provers through the
// flat interface: seeded small systems (Booleans, integers in 0..7, an
// invariant and a live property) are checked by BMC (mode 4, invariant
// and lasso search), k-induction (mode 6) and, when purely Boolean, IC3
// (mode 0), all with the witness checker on, against a brute-force
// search of their state graphs. BMC must find the shortest counterexample
// and the shortest lasso; k-induction must agree wherever it decides;
// every trace must replay on the graph and in z3 on the system's SMT-LIB
// 2 unrolling; and witnesses mutated by a flipped literal or a dropped
// clause must be judged by the witness checker as the brute force judges
// them.
//   TELD_IC3_BOUNDED_SEEDS="first:count" widens the sweep.
#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"
#include "ic3/front/witcheck.h"
#include "ic3/front/zoltic3.h"
#include "smt/api/zoltrixrecords.h"

#include "ic3/small_systems.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"

#include <cstdlib>
#include <random>

namespace bounded_diff {

using ic3_small::Witness;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::flat::H;

constexpr int kDepth = 8;

struct Tally {
  int systems = 0;
  int bmc_invar = 0;
  int bmc_live = 0;
  int kind_decided = 0;
  int kind_undecided = 0;
  int ic3 = 0;
  int traces = 0;
  int mutations = 0;
  int invalid = 0;
};

struct Run {
  int answer = -1;
  int reached_k = -1;
  int loop = -1;
  Witness witness;
  std::string error;
  std::string witness_error;
};

// One prove of property index in mode on a fresh handle.
Run run(zolt_env env, const ic3_small::System& s, int mode, int index) {
  Run out;
  zolt_ic3 h = zolt_create_ic3(env);
  for (std::size_t i = 0; i < s.vars.size(); ++i) zolt_ic3_add_state_var(h, H(s.vars[i]), H(s.nexts[i]));
  zolt_ic3_set_init(h, H(s.init));
  zolt_ic3_set_trans(h, H(s.trans));
  zolt_ic3_add_invar_property(h, H(s.invar));
  zolt_ic3_add_property(h, H(s.live), 2);
  zolt_ic3_setopt(h, "bmc.max_k", std::to_string(kDepth).c_str());
  zolt_ic3_setopt(h, "ic3core.debug_check_witness", "true");
  if (zolt_ic3_init(h, mode) != 0) {
    out.error = zolt_ic3_last_error_message(h);
  } else {
    out.answer = zolt_ic3_prove(h, index);
    if (out.answer < 0 && out.answer != -4) out.error = zolt_ic3_last_error_message(h);
    char** st = zolt_ic3_stats(h);
    for (char** p = st; p != nullptr && *p != nullptr; p += 2) {
      if (std::string(p[0]) == "reached_k") out.reached_k = std::atoi(p[1]);
    }
    for (char** p = st; p != nullptr && *p != nullptr; ++p) zolt_free(*p);
    zolt_free(st);
    if (out.answer == 0 || out.answer == 1) {
      zolt_term* w = zolt_ic3_witness(h);
      if (w == nullptr) {
        out.witness_error = zolt_ic3_last_error_message(h);
      }
      for (std::size_t i = 0; w != nullptr && w[i].impl != nullptr; ++i) {
        out.witness.emplace_back();
        for (; w[i].impl != nullptr; ++i) {
          const bool neg = zolt_term_is_not(env, w[i]) != 0;
          const Term_* atom = zolt::flat::T(neg ? zolt_term_get_arg(w[i], 0) : w[i]);
          out.witness.back().push_back(zolt::mk_tlit(atom, neg));
        }
      }
      zolt_free(w);
      if (out.answer == 1 && index == 1) out.loop = zolt_ic3_witness_loopback(h);
    }
  }
  zolt_destroy_ic3(h);
  return out;
}

class Harness {
 public:
  Harness(uint32_t seed, Tally& tally) : seed_(seed), tally_(tally), rng_(seed) {
    zolt_config cfg = zolt_create_config();
    env_ = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
  }
  ~Harness() { zolt_destroy_env(env_); }

  void check() {
    zolt::TermManager& m = *zolt::flat::tmgr(env_);
    const bool booleans = seed_ % 4 == 0;
    const ic3_small::System s = ic3_small::Generator(m, seed_, "s" + std::to_string(seed_) + "_", booleans).make();
    const ic3_small::Graph g(m, s);
    // The same model as a working model, to hand mutated witnesses to the
    // checker.
    zolt::ic3::ModelManager mm(&m);
    zolt::ic3::TransitionSystem ts(&m);
    for (std::size_t i = 0; i < s.vars.size(); ++i) ts.add_state_var(s.vars[i], s.nexts[i]);
    ts.set_init(s.init);
    ts.set_trans(s.trans);
    ts.add_property(s.invar, zolt::ic3::Property::KIND_INVAR);
    ts.add_property(s.live, zolt::ic3::Property::KIND_LIVE);
    mm.init(ts);
    ++tally_.systems;

    const int shortest = g.shortest_violation();
    const Run bmc = run(env_, s, 4, 0);
    ASSERT_EQ(bmc.error + bmc.witness_error, "");
    if (shortest >= 0 && shortest <= kDepth) {
      ASSERT_EQ(bmc.answer, 1);
      EXPECT_EQ(bmc.reached_k, shortest);
      EXPECT_EQ(bmc.witness.size(), static_cast<std::size_t>(shortest) + 1);
      trace_checks(m, s, g, mm, bmc, 0);
    } else {
      EXPECT_EQ(bmc.answer, -4);
    }
    ++tally_.bmc_invar;

    const int lasso = g.shortest_lasso();
    const Run live = run(env_, s, 4, 1);
    ASSERT_EQ(live.error + live.witness_error, "");
    if (lasso >= 0 && lasso <= kDepth) {
      ASSERT_EQ(live.answer, 1);
      EXPECT_EQ(live.reached_k, lasso);
      EXPECT_GE(live.loop, 0);
      trace_checks(m, s, g, mm, live, 1);
    } else {
      EXPECT_EQ(live.answer, -4);
    }
    ++tally_.bmc_live;

    const Run kind = run(env_, s, 6, 0);
    ASSERT_EQ(kind.error, "");
    if (kind.answer == -4) {
      ++tally_.kind_undecided;
    } else {
      ++tally_.kind_decided;
      EXPECT_EQ(kind.answer == 0, shortest < 0);
      if (kind.answer == 1) {
        EXPECT_EQ(kind.witness_error, "");
        EXPECT_EQ(kind.reached_k, shortest);
        trace_checks(m, s, g, mm, kind, 0);
      } else if (kind.reached_k <= 1) {
        // The property itself is the invariant of a proof at bound 0 or 1;
        // beyond, k-induction gives none.
        EXPECT_EQ(kind.witness_error, "");
        EXPECT_TRUE(g.proves(kind.witness));
      } else {
        EXPECT_EQ(kind.witness_error, "error retrieving witness");
      }
    }

    if (booleans) {
      const Run ic3 = run(env_, s, 0, 0);
      ASSERT_EQ(ic3.error + ic3.witness_error, "");
      ASSERT_EQ(ic3.answer == 0, shortest < 0);
      ++tally_.ic3;
      if (ic3.answer == 0) {
        EXPECT_TRUE(g.proves(ic3.witness));
        invariant_mutations(g, mm, ic3.witness);
      }
    }
  }

 private:
  int draw(std::size_t n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

  bool checker(zolt::ic3::ModelManager& mm, std::size_t index, zolt::ic3::Property::Status status, const Witness& w,
               int loop) {
    mm.properties()[index].status = status;
    mm.properties()[index].set_witness(w, loop);
    return zolt::ic3::WitnessChecker(&mm, nullptr).check(static_cast<int>(index));
  }

  // The trace replays on the graph and in z3; a flipped literal is judged
  // by the checker as by the graph.
  void trace_checks(zolt::TermManager& m, const ic3_small::System& s, const ic3_small::Graph& g,
                    zolt::ic3::ModelManager& mm, const Run& r, std::size_t index) {
    const int loop = index == 1 ? r.loop : -1;
    EXPECT_TRUE(g.meets(r.witness, loop)) << "the trace does not replay on the graph";
    const std::vector<std::string> z3 =
        smt_test::run_solver_lines("z3", ic3_small::smt_unrolling(m, s, r.witness, loop));
    EXPECT_TRUE(!z3.empty() && z3[0] == "sat") << (z3.empty() ? "no answer" : z3[0]);
    ++tally_.traces;

    Witness mutated = r.witness;
    const std::size_t k = static_cast<std::size_t>(draw(mutated.size()));
    if (mutated[k].empty()) return;
    const std::size_t i = static_cast<std::size_t>(draw(mutated[k].size()));
    mutated[k][i] = zolt::tlit_neg(mutated[k][i]);
    const bool real = g.meets(mutated, loop);
    EXPECT_EQ(checker(mm, index, zolt::ic3::Property::STATUS_FALSE, mutated, loop), real)
        << "a trace with literal " << i << " of state " << k << " flipped";
    ++tally_.mutations;
    tally_.invalid += real ? 0 : 1;
  }

  void invariant_mutations(const ic3_small::Graph& g, zolt::ic3::ModelManager& mm, const Witness& inv) {
    if (inv.empty()) return;
    Witness dropped = inv;
    dropped.erase(dropped.begin() + draw(dropped.size()));
    Witness flipped = inv;
    const std::size_t c = static_cast<std::size_t>(draw(flipped.size()));
    if (!flipped[c].empty()) {
      const std::size_t i = static_cast<std::size_t>(draw(flipped[c].size()));
      flipped[c][i] = zolt::tlit_neg(flipped[c][i]);
    }
    for (const Witness* w : {&dropped, &flipped}) {
      const bool real = g.proves(*w);
      EXPECT_EQ(checker(mm, 0, zolt::ic3::Property::STATUS_TRUE, *w, -1), real)
          << (w == &dropped ? "an invariant with a clause dropped" : "an invariant with a literal flipped");
      ++tally_.mutations;
      tally_.invalid += real ? 0 : 1;
    }
  }

  uint32_t seed_;
  Tally& tally_;
  std::mt19937 rng_;
  zolt_env env_;
};

std::vector<uint32_t> seeds_of_chunk(uint32_t per_chunk, int chunk) {
  std::vector<uint32_t> own;
  for (uint32_t i = 0; i < per_chunk; ++i) own.push_back(1 + static_cast<uint32_t>(chunk) * per_chunk + i);
  const char* v = std::getenv("TELD_IC3_BOUNDED_SEEDS");
  if (v != nullptr && *v != '\0') {
    return chunk == 0 ? teld_test_seeds<uint32_t>("TELD_IC3_BOUNDED_SEEDS", own) : std::vector<uint32_t>{};
  }
  return own;
}

class BoundedDiff : public ::testing::TestWithParam<int> {};

TEST_P(BoundedDiff, AgainstBruteForceAndZ3) {
  Tally t;
  for (uint32_t seed : seeds_of_chunk(8, GetParam())) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Harness(seed, t).check();
  }
  if (HasFailure()) return;
  std::printf(
      "%d systems: %d BMC invariant and %d BMC lasso verdicts, k-induction %d decided (%d undecided), %d IC3 "
      "verdicts, %d traces replayed on the graph and by z3, %d mutated witnesses judged (%d of them not real): all "
      "agree\n",
      t.systems, t.bmc_invar, t.bmc_live, t.kind_decided, t.kind_undecided, t.ic3, t.traces, t.mutations, t.invalid);
}

INSTANTIATE_TEST_SUITE_P(Chunks, BoundedDiff, ::testing::Range(0, 10));

// The generator gives violations and lassos both within and beyond the
// depth, or the comparison shows little.
TEST(BoundedDiffGenerator, GivesEveryKindOfAnswer) {
  int violated = 0, safe = 0, lasso = 0, no_lasso = 0;
  for (uint32_t seed = 1; seed <= 80; ++seed) {
    zolt_config cfg = zolt_create_config();
    zolt_env env = zolt_create_env(cfg);
    zolt_destroy_config(cfg);
    zolt::TermManager& m = *zolt::flat::tmgr(env);
    const ic3_small::System s = ic3_small::Generator(m, seed, "g", seed % 4 == 0).make();
    const ic3_small::Graph g(m, s);
    const int v = g.shortest_violation();
    (v >= 0 && v <= kDepth ? violated : safe)++;
    const int l = g.shortest_lasso();
    (l >= 0 && l <= kDepth ? lasso : no_lasso)++;
    zolt_destroy_env(env);
  }
  EXPECT_GT(violated, 15);
  EXPECT_GT(safe, 15);
  EXPECT_GT(lasso, 15);
  EXPECT_GT(no_lasso, 10);
}

}  // namespace bounded_diff
