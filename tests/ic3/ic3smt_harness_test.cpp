// The SMT provers of the IC3 engine against outside oracles on random
// arithmetic systems (tests/ic3/arith_systems.h): z3's Horn engine for the
// verdict, z3 on bounded unrollings for short counterexamples, z3 and cvc5
// on the three conditions of every invariant, z3 on the replay of every
// trace. A stop at the frame limit or the time limit is no verdict.
// TELD_IC3_SMT_SEEDS="first:count" sweeps more seeds.
#include "ic3/ic3smt.h"
#include "ic3/optionsmanager.h"
#include "ic3/prover.h"
#include "ic3/witcheck.h"
#include "smt/api/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"

#include "ic3/arith_systems.h"
#include "teld_test_seeds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

using ic3_arith::System;
using ic3_arith::Witness;
using zolt::lbool;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::Prover;

// Carries one run to judge. The invariant belongs to l_True and the trace to l_False; l_Undef with
// an empty failure is no verdict, while a non-empty failure counts as a wrong answer whatever the
// verdict.
struct Outcome {
  lbool verdict = zolt::l_Undef;
  Witness invariant;
  Witness trace;
  std::string failure;
};

// One prover of the mode on the system, in a model of its own over the
// system's term manager.
using Settings = std::vector<std::pair<std::string, std::string>>;

// Settings are applied in order after the frame limit. Each name needs a dot:
// "ic3smt.preimage_use_vts" splits at the first one into section "ic3smt" and option
// "preimage_use_vts".
Outcome run(zolt::TermManager& m, const System& sys, int mode, double seconds, const Settings& settings) {
  Outcome out;
  zolt::ic3::TransitionSystem ts(&m);
  ic3_arith::Generator::build(sys, ts);
  ModelManager mm(&m);
  mm.init(ts);
  ic3_arith::Deadline deadline(seconds);
  mm.set_termination_test(&deadline);
  OptionsManager opts;
  opts.set_option("ic3core", "max_frames", "40");
  for (const auto& [name, value] : settings) {
    const std::size_t dot = name.find('.');
    opts.set_option(name.substr(0, dot), name.substr(dot + 1), value);
  }
  // Needs the features of the loaded system, so it follows mm.init, and comes after the last
  // set_option.
  opts.update_options(mm.features());
  zolt::Logger logger;
  try {
    // The prover gets pointers to the model manager and the options, so both are declared outside
    // the try block and outlive it.
    std::unique_ptr<Prover> p(zolt::ic3::new_ic3_prover(logger, &mm, &opts, static_cast<zolt::ic3::ProverMode::Mode>(mode)));
    out.verdict = p->prove(0);
    if (out.verdict == zolt::l_True) {
      if (!p->get_final_invariant(&out.invariant)) out.failure = "no invariant after a proof";
      else if (!zolt::ic3::WitnessChecker(&mm, nullptr).check_safe(0, &out.invariant))
        out.failure = "the witness checker refuses the invariant";
    } else if (out.verdict == zolt::l_False) {
      // An empty trace is caught here because judge takes size() - 1 as the number of steps.
      if (p->get_counterexample_trace(&out.trace) != -1 || out.trace.empty()) out.failure = "no trace after a violation";
    }
  } catch (const zolt::TerminationTest::terminated&) {
    // The deadline can also expire after prove has answered, while the witness is fetched or
    // checked; the verdict is then withdrawn.
    out.verdict = zolt::l_Undef;
  } catch (const zolt::Exception& e) {
    out.verdict = zolt::l_Undef;
    // Unlike a time-out, an engine error fills failure, so the sweep reports it as wrong instead
    // of merely unknown.
    out.failure = "error: " + e.get_msg();
  }
  return out;
}

// safe, violated and unknown add up to the number of runs. The other two overlap them: a refuted
// proof raises both safe and wrong.
struct Tally {
  int safe = 0, violated = 0, unknown = 0, wrong = 0, z3_decided = 0;
};

// Judges one answer; any text returned is a wrong answer.
std::string judge(zolt::TermManager& m, const System& sys, const Outcome& o, const std::string& horn, int depth) {
  if (!o.failure.empty()) return o.failure;
  if (o.verdict == zolt::l_True) {
    // The Horn clauses are satisfiable exactly when the system is safe, so "unsat" contradicts a
    // proof and "sat" contradicts a violation. Other answers decide nothing.
    if (horn == "unsat") return "proved, z3 finds a violation";
    if (depth >= 0) return "proved, z3 finds a violation at step " + std::to_string(depth);
    for (const char* solver : {"z3", "cvc5"}) {
      const std::string why = ic3_arith::invariant_fails(m, sys, o.invariant, solver);
      if (!why.empty()) return "invariant fails " + why;
    }
  } else if (o.verdict == zolt::l_False) {
    if (horn == "sat") return "violated, z3 proves it";
    if (!ic3_arith::z3_replays(m, sys, o.trace)) return "the trace does not replay in z3";
    // A trace of n states has n - 1 steps: with depth 3, a trace of three states has two steps and
    // is refused. A negative depth means the unrolling gave no bound.
    if (depth >= 0 && static_cast<int>(o.trace.size()) - 1 < depth) return "a trace shorter than z3's shortest";
  }
  return "";
}

// Adds to the tally without resetting it, so one tally can span several sweeps. Each seed gets a
// fresh environment, which must outlive the terms held by the system and its outcome.
void sweep(bool real, const std::vector<uint32_t>& seeds, int mode, Tally& t, const Settings& settings = {}) {
  for (uint32_t seed : seeds) {
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const System sys = ic3_arith::Generator(seed, real).make(m, "s");
    const std::string horn = ic3_arith::z3_horn(sys, 10);
    const int depth = ic3_arith::bmc_depth(sys, 6);
    if (horn == "sat" || horn == "unsat") ++t.z3_decided;
    const Outcome o = run(m, sys, mode, 5.0, settings);
    const std::string why = judge(m, sys, o, horn, depth);
    if (!why.empty()) {
      ++t.wrong;
      // A non-fatal failure: the remaining seeds still run, and the printed clauses let the case
      // be reproduced.
      ADD_FAILURE() << (real ? "real" : "integer") << " seed " << seed << " mode " << mode << ": " << why << "\n"
                    << sys.horn();
    }
    if (o.verdict == zolt::l_True) ++t.safe;
    else if (o.verdict == zolt::l_False) ++t.violated;
    else ++t.unknown;
  }
}

void family(bool real, int mode) {
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_SMT_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8});
  Tally t;
  sweep(real, seeds, mode, t);
  std::printf("mode %d, %s: %d safe, %d violated, %d without verdict, %d wrong; z3 decided %d of %zu\n", mode,
              real ? "reals" : "integers", t.safe, t.violated, t.unknown, t.wrong, t.z3_decided, seeds.size());
  EXPECT_EQ(t.wrong, 0);
  // Without this, a prover that gave up on every system would pass with no wrong answers.
  EXPECT_GT(t.safe + t.violated, 0) << "no verdict at all";
}

TEST(IC3SmtHarness, IntegerSystems) { family(false, 0); }
TEST(IC3SmtHarness, RealSystems) { family(true, 0); }

// The other paths of the pre-image and the prover's switches, on a few
// systems of each family.
void variants(const std::vector<Settings>& list) {
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_SMT_SEEDS", {11, 12});
  for (const Settings& v : list) {
    Tally t;
    sweep(true, seeds, 0, t, v);
    // Integers run on the first seed only, so by default a variant makes three runs: reals on 11
    // and 12, integers on 11. The seed list must not be empty.
    sweep(false, {seeds.begin(), seeds.begin() + 1}, 0, t, v);
    EXPECT_EQ(t.wrong, 0) << v.back().first;
  }
}

TEST(IC3SmtHarness, FourierMotzkinPreimages) {
  // Each inner list is one variant whose settings apply together; the last three each add one
  // change to the first.
  variants({
      {{"ic3smt.preimage_use_vts", "false"}},
      {{"ic3smt.preimage_use_vts", "false"}, {"ic3smt.preimage_diseq_mode", "1"}},
      {{"ic3smt.preimage_use_vts", "false"}, {"ic3smt.preimage_diseq_mode", "2"}},
      {{"ic3smt.preimage_use_vts", "false"}, {"ic3smt.preimage_qelim_maxpivots", "0"}},
  });
}

TEST(IC3SmtHarness, ProverSwitches) {
  variants({
      {{"ic3smt.preimage_use_qelim", "false"}},
      {{"ic3smt.cubegen_use_itp", "false"}, {"ic3smt.cube_semsub", "false"}},
      {{"ic3core.use_ctg", "true"}},
  });
}

}  // namespace
