// The SMT provers of the IC3 engine against outside oracles on random
// arithmetic systems (tests/ic3/arith_systems.h): z3's Horn engine for the
// verdict, z3 on bounded unrollings for short counterexamples, z3 and cvc5
// on the three conditions of every invariant, z3 on the replay of every
// trace, z3 on every invariant the reducer shrinks. A stop at the frame
// limit or the time limit is no verdict; modes that both answer must
// agree.
// TELD_IC3_SMT_SEEDS="first:count" sweeps more seeds.
#include "ic3/model/cexutils.h"
#include "ic3/front/environment.h"
#include "ic3/model/modelmanager.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/front/invreduce.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/front/witcheck.h"
#include "smt/terms/utils/configuration.h"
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
using zolt::TheoryLit;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::Prover;

struct Outcome {
  lbool verdict = zolt::l_Undef;
  Witness invariant;
  // The invariant reduced with "ic3core.reduce_inv" 1 and 2.
  Witness reduced[2];
  bool reduced_done = false;
  // A proof by k-induction may have no inductive invariant to give.
  bool invariant_missing = false;
  Witness trace;
  std::string failure;
};

// One prover of the mode on the system, in a model of its own over the
// system's term manager.
using Settings = std::vector<std::pair<std::string, std::string>>;

// A prover that made the model functional (CTIGAR) answers over its reset
// and validity flags: the invariant holds on the valid states that are
// not the reset state, the trace starts with the reset state and carries
// the flag. Both are read back over the system's own variables.
bool own_var(const System& sys, const zolt::Term_* t) {
  bool primed = false;
  return sys.index_of(t, &primed) >= 0;
}

// Whether every variable of t is one of the system's.
bool own_vars_only(const System& sys, const zolt::Term_* t) {
  if (t->get_arity() == 0) {
    return own_var(sys, t) || t->get_symbol()->get_name()[0] != '.';
  }
  for (std::size_t i = 0; i < t->get_arity(); ++i) {
    if (!own_vars_only(sys, t->get_child(i))) return false;
  }
  return true;
}

void to_system(zolt::TermManager& m, const System& sys, ModelManager& mm, Witness& w, bool invariant) {
  if (!mm.is_functional()) return;
  if (!invariant) {
    // The chain of the model's witness builders drops the reset state.
    Witness t = w;
    int loop = -1;
    mm.set_witness(0, zolt::ic3::Property::STATUS_FALSE, t, loop);
    w.clear();
    for (const auto& state : t) {
      w.emplace_back();
      for (TheoryLit l : state) {
        if (own_vars_only(sys, zolt::tlit_atom(l))) w.back().push_back(l);
      }
    }
    return;
  }
  Witness out;
  for (const auto& clause : w) {
    bool holds = false;
    std::vector<TheoryLit> kept;
    for (TheoryLit l : clause) {
      const zolt::Term_* a = zolt::tlit_atom(l);
      if (mm.is_statevar(a) && !own_var(sys, a)) {
        const bool value = a != mm.reset_var();  // valid, not the reset state
        holds = holds || value != zolt::tlit_negated(l);
      } else {
        kept.push_back(l);
      }
    }
    if (!holds) out.push_back(kept);
  }
  w = out;
  (void)m;
}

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
  opts.update_options(mm.features());
  zolt::Logger logger;
  try {
    std::unique_ptr<Prover> p(
        zolt::ic3::new_ic3_prover(logger, &mm, &opts, static_cast<zolt::ic3::ProverMode::Mode>(mode)));
    out.verdict = p->prove(0);
    if (out.verdict == zolt::l_True) {
      if (!p->get_final_invariant(&out.invariant)) {
        // k-induction gives the property as its invariant only when it is
        // inductive by itself (bound 0 or 1); a proof at a larger bound
        // has no invariant in clauses.
        if (mode != zolt::ic3::ProverMode::KINDUCTION) out.failure = "no invariant after a proof";
        out.invariant_missing = true;
      } else if (!zolt::ic3::WitnessChecker(&mm, nullptr).check_safe(0, &out.invariant))
        out.failure = "the witness checker refuses the invariant";
      out.reduced_done = !out.invariant_missing;
      for (int level = 1; level <= 2 && out.failure.empty() && out.reduced_done; ++level) {
        opts.set_option("ic3core", "reduce_inv", std::to_string(level));
        opts.update_options(mm.features());
        Witness& r = out.reduced[level - 1];
        r = out.invariant;
        if (!zolt::ic3::InvariantReducer(&mm, &opts, &logger).reduce(0, r))
          out.failure = "the reducer fails";
        else if (r.size() > out.invariant.size())
          out.failure = "a reduced invariant grew";
      }
      to_system(m, sys, mm, out.invariant, true);
      for (Witness& r : out.reduced) to_system(m, sys, mm, r, true);
    } else if (out.verdict == zolt::l_False) {
      if (p->get_counterexample_trace(&out.trace) != -1 || out.trace.empty())
        out.failure = "no trace after a violation";
      to_system(m, sys, mm, out.trace, false);
    }
  } catch (const zolt::TerminationTest::terminated&) {
    out.verdict = zolt::l_Undef;
  } catch (const zolt::Exception& e) {
    out.verdict = zolt::l_Undef;
    out.failure = "error: " + e.get_msg();
  }
  return out;
}

struct Tally {
  int safe = 0, violated = 0, unknown = 0, wrong = 0, z3_decided = 0, applying = 0;
  // Clauses of the invariants found, and after reduction at level 2.
  std::size_t clauses = 0, reduced = 0;
};

// Judges one answer; any text returned is a wrong answer.
std::string judge(zolt::TermManager& m, const System& sys, const Outcome& o, const std::string& horn, int depth) {
  if (!o.failure.empty()) return o.failure;
  if (o.verdict == zolt::l_True) {
    if (horn == "unsat") return "proved, z3 finds a violation";
    if (depth >= 0) return "proved, z3 finds a violation at step " + std::to_string(depth);
    for (const char* solver : {"z3", "cvc5"}) {
      if (o.invariant_missing) break;
      const std::string why = ic3_arith::invariant_fails(m, sys, o.invariant, solver);
      if (!why.empty()) return "invariant fails " + why;
    }
    for (int level = 0; level < 2 && o.reduced_done; ++level) {
      const std::string why = ic3_arith::invariant_fails(m, sys, o.reduced[level], "z3");
      if (!why.empty()) return "reduced invariant (level " + std::to_string(level + 1) + ") fails " + why;
    }
  } else if (o.verdict == zolt::l_False) {
    if (horn == "sat") return "violated, z3 proves it";
    if (!ic3_arith::z3_replays(m, sys, o.trace)) return "the trace does not replay in z3";
    if (depth >= 0 && static_cast<int>(o.trace.size()) - 1 < depth) return "a trace shorter than z3's shortest";
  }
  return "";
}

// The families of the generator.
enum Family { INTEGERS, REALS, FUNCTIONS };

// Each seed's system goes to every mode; the verdicts of two modes must
// agree too. Horn clauses with functions are not for z3's Horn engine: the
// bounded check and the invariant conditions judge those alone.
void sweep(Family fam, const std::vector<uint32_t>& seeds, const std::vector<int>& modes, std::vector<Tally>& t,
           const Settings& settings = {}) {
  t.resize(modes.size());
  for (uint32_t seed : seeds) {
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const System sys = ic3_arith::Generator(seed, fam == REALS, fam == FUNCTIONS).make(m, "s");
    const std::string horn = fam == FUNCTIONS ? "" : ic3_arith::z3_horn(sys, 10);
    const int depth = ic3_arith::bmc_depth(sys, 6);
    std::vector<lbool> verdicts;
    for (std::size_t i = 0; i < modes.size(); ++i) {
      Tally& ti = t[i];
      if (horn == "sat" || horn == "unsat") ++ti.z3_decided;
      if (sys.fn != nullptr && sys.horn().find("(" + sys.fn_name + " ") != std::string::npos) ++ti.applying;
      const Outcome o = run(m, sys, modes[i], 5.0, settings);
      std::string why = judge(m, sys, o, horn, depth);
      for (std::size_t j = 0; j < verdicts.size() && why.empty(); ++j) {
        if (o.verdict != zolt::l_Undef && verdicts[j] != zolt::l_Undef && o.verdict != verdicts[j]) {
          why = "mode " + std::to_string(modes[j]) + " gave the other verdict";
        }
      }
      verdicts.push_back(o.verdict);
      if (!why.empty()) {
        ++ti.wrong;
        ADD_FAILURE() << "family " << fam << " seed " << seed << " mode " << modes[i] << ": " << why << "\n"
                      << sys.horn();
      }
      if (o.verdict == zolt::l_True) {
        ++ti.safe;
        ti.clauses += o.invariant.size();
        ti.reduced += o.reduced[1].size();
      } else if (o.verdict == zolt::l_False) {
        ++ti.violated;
      } else {
        ++ti.unknown;
      }
    }
  }
}

void family(Family fam, const std::vector<int>& modes, std::vector<uint32_t> defaults = {1, 2, 3, 4, 5, 6, 7, 8}) {
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_SMT_SEEDS", std::move(defaults));
  std::vector<Tally> t;
  sweep(fam, seeds, modes, t);
  const char* names[] = {"integers", "reals", "integers with a function"};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    std::printf(
        "mode %d, %s: %d safe, %d violated, %d without verdict, %d wrong; z3 decided %d of %zu; invariant clauses "
        "%zu, reduced %zu\n",
        modes[i], names[fam], t[i].safe, t[i].violated, t[i].unknown, t[i].wrong, t[i].z3_decided, seeds.size(),
        t[i].clauses, t[i].reduced);
    EXPECT_EQ(t[i].wrong, 0);
    EXPECT_GT(t[i].safe + t[i].violated, 0) << "no verdict at all";
    if (fam == FUNCTIONS) {
      EXPECT_GT(2 * t[i].applying, static_cast<int>(seeds.size())) << "few systems apply the function";
    }
  }
}

TEST(IC3SmtHarness, IntegerSystems) { family(INTEGERS, {0}); }
TEST(IC3SmtHarness, RealSystems) { family(REALS, {0}); }
// Two modes each: fewer seeds in the suite.
TEST(IC3SmtAbsHarness, IntegerSystems) { family(INTEGERS, {1, 0}, {1, 2, 3, 4, 5}); }
TEST(IC3SmtAbsHarness, RealSystems) { family(REALS, {1, 0}, {1, 2, 3, 4, 5}); }
TEST(IC3SmtAbsHarness, IntegerSystemsWithAFunction) { family(FUNCTIONS, {1}); }
// The linearising prover of mode 1 against the bounded model checker
// (mode 4) and k-induction (mode 6) on the same systems, both bounded so
// that a safe system costs them little: every verdict is judged by the
// oracles, and no two modes may disagree. Every invariant is reduced
// too, the property that k-induction gives as its invariant included.
TEST(IC3SmtAbsAxiomsHarness, AgainstBmcAndKInduction) {
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_SMT_SEEDS", {3, 4});
  const Settings bounded = {{"bmc.max_k", "8"}, {"kind.max_k", "8"}};
  for (Family fam : {INTEGERS, REALS}) {
    std::vector<Tally> t;
    sweep(fam, seeds, {1, 4, 6}, t, bounded);
    std::printf("family %d: mode 1 %d safe %d violated, mode 4 %d violated, mode 6 %d safe %d violated\n", fam,
                t[0].safe, t[0].violated, t[1].violated, t[2].safe, t[2].violated);
    for (const Tally& ti : t) EXPECT_EQ(ti.wrong, 0);
    EXPECT_GT(t[0].safe, 0);
    EXPECT_GT(t[0].violated, 0);
  }
}

// CTIGAR is the slowest of the three: fewer seeds in the suite.
TEST(CTIGARHarness, IntegerSystems) { family(INTEGERS, {5, 0}, {1, 2, 3, 4}); }
TEST(CTIGARHarness, RealSystems) { family(REALS, {5, 1}, {1, 2, 3, 4}); }
TEST(CTIGARHarness, IntegerSystemsWithAFunction) { family(FUNCTIONS, {5, 1}, {1, 2, 3, 4}); }

// With "varnic.abstract_cex" the engine reports a violation as the
// valuations of the given predicates (here the property's atoms) along
// the trace: z3 must find a concrete path with those valuations that ends
// in a violation.
TEST(IC3SmtAbsHarness, AbstractCounterexamples) {
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_SMT_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8});
  int checked = 0;
  for (uint32_t seed : seeds) {
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const System sys = ic3_arith::Generator(seed, false).make(m, "s");
    ic3_arith::Deadline deadline(5.0);
    owner.set_termination_test(&deadline);
    zolt::ic3::Environment engine(&owner);
    for (const ic3_arith::Var& v : sys.vars) {
      if (!v.input) engine.add_state_var(v.cur, v.next);
    }
    engine.set_init(sys.init_t);
    engine.set_trans(sys.trans_t);
    engine.add_property(sys.prop_t, zolt::ic3::Environment::PROP_INVAR);
    std::vector<ic3_arith::Atom> atoms;
    System::atoms(sys.prop, atoms);
    for (const ic3_arith::Atom& a : atoms) engine.add_predicate(sys.term(m, a));
    engine.set_option("varnic.abstract_cex", "true");
    engine.set_option("ic3core.max_frames", "40");
    engine.initialize(1);
    bool holds = true;
    try {
      holds = engine.prove(0);
    } catch (const Prover::error&) {
      continue;
    } catch (const zolt::TerminationTest::terminated&) {
      continue;
    }
    if (holds) continue;
    Witness trace(1);
    for (const zolt::Term_* t : engine.witness()) {
      if (t != nullptr)
        trace.back().push_back(zolt::ic3::term_lit(&m, t));
      else
        trace.emplace_back();
    }
    // The array ends with two nulls: one closes the last state, one the
    // list.
    trace.pop_back();
    trace.pop_back();
    ASSERT_FALSE(trace.empty());
    for (const auto& state : trace) EXPECT_FALSE(state.empty()) << "seed " << seed;
    EXPECT_TRUE(ic3_arith::z3_replays(m, sys, trace)) << "seed " << seed << "\n" << sys.horn();
    ++checked;
  }
  std::printf("%d abstract counterexamples checked\n", checked);
  EXPECT_GT(checked, 0);
}

// Mode 1 with few initial predicates, or with a reset state asked for: the
// prover makes the property a variable and adds a reset state on the
// concrete model, and the engine's witness builders undo both. Each
// verdict must be z3's and each trace must replay in z3 over the system's
// own variables; the engine's own witness check is on and must accept
// every witness (it once refused correct traces after the reset).
void reset_sweep(const char* option, const char* value, std::vector<uint32_t> defaults) {
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_SMT_SEEDS", std::move(defaults));
  int safe = 0, violated = 0;
  for (uint32_t seed : seeds) {
    zolt::Configuration config;
    zolt::Environment owner(&config, false);
    zolt::TermManager& m = *owner.get_term_manager();
    const System sys = ic3_arith::Generator(seed, seed % 2 == 0).make(m, "s");
    const std::string horn = ic3_arith::z3_horn(sys, 10);
    ic3_arith::Deadline deadline(5.0);
    owner.set_termination_test(&deadline);
    zolt::ic3::Environment engine(&owner);
    for (const ic3_arith::Var& v : sys.vars) {
      if (!v.input) engine.add_state_var(v.cur, v.next);
    }
    engine.set_init(sys.init_t);
    engine.set_trans(sys.trans_t);
    engine.add_property(sys.prop_t, zolt::ic3::Environment::PROP_INVAR);
    engine.set_option(option, value);
    engine.set_option("ic3core.debug_check_witness", "true");
    engine.set_option("ic3core.max_frames", "40");
    engine.initialize(1);
    bool holds = true;
    try {
      holds = engine.prove(0);
    } catch (const zolt::TerminationTest::terminated&) {
      continue;
    } catch (const zolt::Exception& e) {
      // The deadline as the engine reports it: no verdict.
      if (e.get_msg() != "interrupted") ADD_FAILURE() << "seed " << seed << ": " << e.get_msg() << "\n" << sys.horn();
      continue;
    }
    if (holds) {
      ++safe;
      EXPECT_NE(horn, "unsat") << "seed " << seed << "\n" << sys.horn();
      EXPECT_NO_THROW(engine.witness()) << "seed " << seed << "\n" << sys.horn();
      continue;
    }
    ++violated;
    EXPECT_NE(horn, "sat") << "seed " << seed << "\n" << sys.horn();
    Witness trace(1);
    std::vector<const zolt::Term_*> w;
    try {
      w = engine.witness();
    } catch (const zolt::Exception& e) {
      ADD_FAILURE() << "seed " << seed << ": " << e.get_msg() << "\n" << sys.horn();
      continue;
    }
    for (const zolt::Term_* t : w) {
      if (t != nullptr)
        trace.back().push_back(zolt::ic3::term_lit(&m, t));
      else
        trace.emplace_back();
    }
    trace.pop_back();
    trace.pop_back();
    EXPECT_TRUE(ic3_arith::z3_replays(m, sys, trace)) << "seed " << seed << "\n" << sys.horn();
  }
  std::printf("%s %s: %d safe, %d violated\n", option, value, safe, violated);
  EXPECT_GT(safe, 0);
  EXPECT_GT(violated, 0);
}

TEST(IC3SmtAbsAxiomsHarness, FewInitialPredicates) { reset_sweep("varnic.max_init_preds", "1", {1, 2, 3, 4, 7}); }
TEST(IC3SmtAbsAxiomsHarness, InitialReset) { reset_sweep("varnic.add_initial_reset", "true", {1, 2, 3, 4, 7}); }

// The other paths of the pre-image and the prover's switches, on a few
// systems of each family.
void variants(const std::vector<Settings>& list, int mode = 0, std::vector<uint32_t> defaults = {11, 12}) {
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_SMT_SEEDS", std::move(defaults));
  for (const Settings& v : list) {
    std::vector<Tally> t;
    sweep(REALS, seeds, {mode}, t, v);
    sweep(mode == 0 ? INTEGERS : FUNCTIONS, {seeds.begin(), seeds.begin() + 1}, {mode}, t, v);
    EXPECT_EQ(t[0].wrong, 0) << v.back().first;
  }
}

TEST(IC3SmtHarness, FourierMotzkinPreimages) {
  variants({
      {{"ic3smt.preimage_use_vts", "false"}},
      {{"ic3smt.preimage_use_vts", "false"}, {"ic3smt.preimage_diseq_mode", "1"}},
      {{"ic3smt.preimage_use_vts", "false"}, {"ic3smt.preimage_diseq_mode", "2"}},
      {{"ic3smt.preimage_use_vts", "false"}, {"ic3smt.preimage_qelim_maxpivots", "0"}},
  });
}

TEST(IC3SmtAbsHarness, RefinerSwitches) {
  variants(
      {
          {{"varnic.refinement_mode", "1"}},
          {{"varnic.refinement_mode", "2"}, {"varnic.refine_consider_trace", "false"}},
          {{"varnic.abstract_bool_vars", "false"}, {"varnic.refine_minimize_preds", "false"}},
      },
      1);
}

TEST(CTIGARHarness, Switches) {
  variants(
      {
          {{"ctigar.use_lifting", "false"}},
          {{"ctigar.refine_caf_threshold", "0"}, {"ctigar.refine_max_steps", "0"}},
          {{"ctigar.refine_add_extra_preds", "false"}},
      },
      5, {11});
}

TEST(IC3SmtHarness, ProverSwitches) {
  variants({
      {{"ic3smt.preimage_use_qelim", "false"}},
      {{"ic3smt.cubegen_use_itp", "false"}, {"ic3smt.cube_semsub", "false"}},
      {{"ic3core.use_ctg", "true"}},
  });
}

}  // namespace
