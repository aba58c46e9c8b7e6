// Live properties of Boolean circuits against berkeley-abc: random
// circuits of 6 to 10 latches and two inputs, with a live signal over the
// latches, go to the IC3 provers in k-liveness (with and without bounded
// confirmation) and in liveness to safety, and to ABC as AIGER. ABC reads
// no justice properties, so the test writes the liveness-to-safety
// monitor itself: an oracle input saves the state into shadow latches
// once, a latch records that the signal failed since, and the output is
// bad when the state meets its saved copy again after a failure (a
// reachable lasso with the signal false in its loop); `pdr` decides that
// safety problem. Every verdict of the provers must agree with ABC's,
// every lasso must replay in z3.
//   TELD_IC3_LIVE_SEEDS="first:count" sweeps more seeds.
#include "aig/graph/aiger.h"
#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "ic3/core/prover.h"
#include "ic3/model/transitionsystem.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/rusage.h"
#include "smt/terms/utils/termination.h"
#include "ic3/cpu_deadline.h"

#include "ic3/live_checks.h"
#include "ic3/small_systems.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <regex>

namespace {

using zolt::lbool;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::Prover;

using CpuDeadline = ic3_test::CpuDeadline;

// And-inverter gates over inputs 1..I and latches I+1..I+L, each new gate
// numbered after the ones it reads, as the binary form wants.
class Gates {
 public:
  Gates(unsigned inputs, unsigned latches) : inputs_(inputs), latches_(latches), next_var_(inputs + latches + 1) {}
  unsigned input(unsigned i) const { return 2 * (1 + i); }
  unsigned latch(unsigned j) const { return 2 * (1 + inputs_ + j); }
  unsigned conj(unsigned a, unsigned b) {
    if (a == 0 || b == 0) return 0;
    if (a == 1) return b;
    if (b == 1) return a;
    const unsigned lhs = 2 * next_var_++;
    ands_ += std::to_string(lhs) + " " + std::to_string(a) + " " + std::to_string(b) + "\n";
    ++num_ands_;
    return lhs;
  }
  unsigned disj(unsigned a, unsigned b) { return conj(a ^ 1, b ^ 1) ^ 1; }
  unsigned same(unsigned a, unsigned b) { return disj(conj(a, b), conj(a ^ 1, b ^ 1)); }
  unsigned mux(unsigned c, unsigned a, unsigned b) { return disj(conj(c, a), conj(c ^ 1, b)); }

  // ASCII text of the circuit with the latches' next literals (reset 0)
  // and one output.
  std::string text(const std::vector<unsigned>& next, unsigned output) const {
    std::string out = "aag " + std::to_string(next_var_ - 1) + " " + std::to_string(inputs_) + " " +
                      std::to_string(latches_) + " 1 " + std::to_string(num_ands_) + "\n";
    for (unsigned i = 0; i < inputs_; ++i) out += std::to_string(input(i)) + "\n";
    for (unsigned j = 0; j < latches_; ++j) out += std::to_string(latch(j)) + " " + std::to_string(next[j]) + "\n";
    return out + std::to_string(output) + "\n" + ands_;
  }

 private:
  unsigned inputs_;
  unsigned latches_;
  unsigned next_var_;
  unsigned num_ands_ = 0;
  std::string ands_;
};

// A Boolean term as a literal, its variables through `leaf`.
unsigned lit_of(zolt::TermManager& m, Gates& g, const Term_* t, std::map<const Term_*, unsigned>& done) {
  if (t == m.get_true_term()) return 1;
  if (t == m.get_false_term()) return 0;
  if (auto it = done.find(t); it != done.end()) return it->second;
  const zolt::Symbol* sym = t->get_symbol();
  std::vector<unsigned> a;
  for (std::size_t k = 0; k < t->get_arity(); ++k) a.push_back(lit_of(m, g, t->get_child(k), done));
  unsigned r = 0;
  if (sym == m.get_not_symbol()) {
    r = a[0] ^ 1;
  } else if (sym == m.get_and_symbol() || sym == m.get_or_symbol()) {
    const bool is_and = sym == m.get_and_symbol();
    r = is_and ? 1 : 0;
    for (unsigned x : a) r = is_and ? g.conj(r, x) : g.disj(r, x);
  } else if (sym == m.get_iff_symbol()) {
    r = g.same(a[0], a[1]);
  } else if (m.is_term_ite(sym)) {
    r = g.mux(a[0], a[1], a[2]);
  } else {
    throw std::runtime_error("no gate for " + t->to_str());
  }
  done[t] = r;
  return r;
}

struct Circuit {
  ic3_small::System sys;
  std::vector<const Term_*> candidates;  // live signals to try, in order
};

// Latches updated by random expressions over latches and inputs; some are
// sticky (once set, or once cleared, for good), which gives live signals
// that hold on every path.
Circuit make_circuit(zolt::TermManager& m, uint32_t seed, const std::string& prefix) {
  std::mt19937 rng(seed);
  auto draw = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  Circuit c;
  ic3_small::System& s = c.sys;
  const int nl = 6 + draw(5);
  for (int i = 0; i < nl; ++i) {
    const std::string n = prefix + "l" + std::to_string(i);
    s.vars.push_back(m.make_constant(m.make_symbol(n, m.get_bool_type())));
    s.nexts.push_back(m.make_constant(m.make_symbol(n + ".next", m.get_bool_type())));
  }
  for (int i = 0; i < 2; ++i)
    s.inputs.push_back(m.make_constant(m.make_symbol(prefix + "in" + std::to_string(i), m.get_bool_type())));
  std::function<const Term_*(int, bool)> expr = [&](int depth, bool inputs) -> const Term_* {
    if (depth == 0 || draw(4) == 0) {
      const Term_* v = inputs && draw(3) == 0 ? s.inputs[static_cast<std::size_t>(draw(2))]
                                              : s.vars[static_cast<std::size_t>(draw(nl))];
      return draw(2) == 0 ? m.make_not(v) : v;
    }
    const Term_* a = expr(depth - 1, inputs);
    const Term_* b = expr(depth - 1, inputs);
    switch (draw(4)) {
      case 0:
        return m.make_and(a, b);
      case 1:
        return m.make_or(a, b);
      case 2:
        return m.make_iff(a, b);
      default: {
        const Term_* c = expr(depth - 1, inputs);
        return m.make_or(m.make_and(c, a), m.make_and(m.make_not(c), b));
      }
    }
  };
  s.init = m.get_true_term();
  s.trans = m.get_true_term();
  std::vector<const Term_*> sticky;
  for (int i = 0; i < nl; ++i) {
    const Term_* v = s.vars[static_cast<std::size_t>(i)];
    const int how = draw(3);
    if (how < 2) s.init = m.make_and(s.init, how == 0 ? v : m.make_not(v));
    const Term_* u = expr(3, true);
    if (draw(3) == 0) {
      u = draw(2) == 0 ? m.make_or(v, u) : m.make_and(v, u);
      sticky.push_back(draw(2) == 0 ? v : m.make_not(v));
    }
    s.updates.push_back(u);
    s.trans = m.make_and(s.trans, m.make_iff(s.nexts[static_cast<std::size_t>(i)], u));
  }
  s.invar = m.get_true_term();
  c.candidates.push_back(expr(2, false));
  for (const Term_* v : sticky) c.candidates.push_back(m.make_or(v, expr(1, false)));
  for (const Term_* v : sticky) c.candidates.push_back(v);
  c.candidates.push_back(m.make_or(c.candidates[0], expr(1, false)));
  return c;
}

// The liveness-to-safety monitor of `live` on the circuit, as ASCII AIGER.
// The circuit's state is its latches from the second step on, free inputs
// at the first one (the initial formula is checked there and remembered).
std::string monitor_text(zolt::TermManager& m, const ic3_small::System& s, const Term_* live) {
  const unsigned nl = static_cast<unsigned>(s.vars.size());
  const unsigned ni = static_cast<unsigned>(s.inputs.size());
  // Inputs: the circuit's, the first state, the save oracle. Latches: the
  // circuit's, their shadows, started, init held, saved, failed since.
  Gates g(ni + nl + 1, 2 * nl + 4);
  const unsigned started = g.latch(2 * nl), init_ok = g.latch(2 * nl + 1);
  const unsigned saved = g.latch(2 * nl + 2), failed = g.latch(2 * nl + 3);
  const unsigned save = g.input(ni + nl);
  std::map<const Term_*, unsigned> done;
  std::vector<unsigned> cur(nl);
  for (unsigned i = 0; i < ni; ++i) done[s.inputs[i]] = g.input(i);
  for (unsigned j = 0; j < nl; ++j) {
    cur[j] = g.mux(started, g.latch(j), g.input(ni + j));
    done[s.vars[j]] = cur[j];
  }
  std::vector<unsigned> next(2 * nl + 4);
  for (unsigned j = 0; j < nl; ++j) next[j] = lit_of(m, g, s.updates[j], done);
  const unsigned trigger = g.conj(save, saved ^ 1);
  unsigned meets = 1;
  for (unsigned j = 0; j < nl; ++j) {
    next[nl + j] = g.mux(trigger, cur[j], g.latch(nl + j));
    meets = g.conj(meets, g.same(cur[j], g.latch(nl + j)));
  }
  next[2 * nl] = 1;
  next[2 * nl + 1] = g.mux(started, init_ok, lit_of(m, g, s.init, done));
  next[2 * nl + 2] = g.disj(saved, save);
  next[2 * nl + 3] = g.disj(failed, g.conj(g.disj(saved, save), lit_of(m, g, live, done) ^ 1));
  const unsigned bad = g.conj(g.conj(started, init_ok), g.conj(g.conj(saved, failed), meets));
  return g.text(next, bad);
}

// ABC's verdict on each monitor: 1 no lasso, 0 a lasso, 2 undecided.
std::vector<int> abc_verdicts(const TeldTempDir& dir, const std::vector<std::string>& texts) {
  std::string commands;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    aiger* a = aiger_init();
    const char* err = aiger_read_from_string(a, texts[i]);
    EXPECT_EQ(err, nullptr) << texts[i];
    std::string bin;
    aiger_write_to_string(a, aiger_binary_mode, bin);
    aiger_reset(a);
    const std::string path = dir.file("m" + std::to_string(i) + ".aig");
    std::ofstream(path, std::ios::binary) << bin;
    commands += "read " + path + "; pdr; ";
  }
  std::string out;
  if (FILE* p = popen(("/usr/bin/berkeley-abc -c '" + commands + "' 2>&1").c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  std::vector<int> v;
  const std::regex result("(Property proved)|(was asserted in frame)|(Property UNDECIDED|Reached limit|Error)");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), result); it != std::sregex_iterator(); ++it) {
    v.push_back((*it)[1].matched ? 1 : (*it)[2].matched ? 0 : 2);
  }
  EXPECT_EQ(v.size(), texts.size()) << out;
  return v;
}

TEST(LiveAbc, BooleanCircuitsAgreeWithAbc) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& tm = *owner.get_term_manager();
  TeldTempDir dir("ic3_live_abc");
  ASSERT_TRUE(dir.made());
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_LIVE_SEEDS", {700, 701, 702, 703, 704, 705});
  // For each seed the first candidate signal ABC proves, else the first.
  std::vector<ic3_small::System> systems;
  std::vector<int> truth;
  for (uint32_t seed : seeds) {
    Circuit c = make_circuit(tm, seed, "c" + std::to_string(seed) + "_");
    std::vector<std::string> texts;
    for (const Term_* l : c.candidates) texts.push_back(monitor_text(tm, c.sys, l));
    const std::vector<int> v = abc_verdicts(dir, texts);
    ASSERT_EQ(v.size(), c.candidates.size());
    std::size_t pick = 0;
    while (pick < v.size() && v[pick] != 1) ++pick;
    if (pick == v.size()) pick = 0;
    c.sys.live = c.candidates[pick];
    ASSERT_NE(v[pick], 2) << "ABC decides every monitor";
    systems.push_back(c.sys);
    truth.push_back(v[pick]);
  }
  int holds = 0, proofs = 0, lassos = 0, at_limit = 0, none = 0;
  int l2s_proofs = 0, l2s_lassos = 0, l2s_none = 0;
  for (std::size_t i = 0; i < systems.size(); ++i) {
    const ic3_small::System& s = systems[i];
    SCOPED_TRACE(seeds[i]);
    const bool violated = truth[i] == 0;
    holds += violated ? 0 : 1;
    for (int mode : {0, 1}) {
      // k-liveness without and with bounded confirmation, then liveness to
      // safety (which confirms its lassos by a bounded search of its own).
      for (int run = 0; run < 3; ++run) {
        const bool bmc = run == 1;
        const bool l2s = run == 2;
        SCOPED_TRACE(std::string("mode ") + std::to_string(mode) +
                     (l2s   ? ", liveness to safety"
                      : bmc ? " with bmc"
                            : " without bmc"));
        zolt::ic3::TransitionSystem ts(&tm);
        for (std::size_t k = 0; k < s.vars.size(); ++k) ts.add_state_var(s.vars[k], s.nexts[k]);
        ts.set_init(s.init);
        ts.set_trans(s.trans);
        ts.add_property(s.live, zolt::ic3::Property::KIND_LIVE);
        ModelManager mm(&tm);
        mm.init(ts);
        CpuDeadline deadline(2);
        mm.set_termination_test(&deadline);
        OptionsManager opts;
        opts.set_option("live", "klive_max_k", "6");
        opts.set_option("live", "klive_use_bmc", bmc ? "true" : "false");
        opts.set_option("live", "mode", l2s ? "1" : "2");
        opts.update_options(mm.features());
        zolt::Logger logger;
        std::unique_ptr<Prover> p;
        lbool verdict = zolt::l_Undef;
        try {
          p.reset(zolt::ic3::new_ic3_prover(logger, &mm, &opts, static_cast<zolt::ic3::ProverMode::Mode>(mode)));
          verdict = p->prove(0);
        } catch (const Prover::error& e) {
          EXPECT_EQ(e.code(), -4) << e.get_msg();
          EXPECT_FALSE(l2s) << e.get_msg();
          ++at_limit;
          continue;
        } catch (const zolt::TerminationTest::terminated&) {
          ++(l2s ? l2s_none : none);
          continue;
        }
        if (verdict == zolt::l_True) {
          ++(l2s ? l2s_proofs : proofs);
          EXPECT_FALSE(violated) << "proved a property ABC refutes";
        } else if (verdict == zolt::l_False) {
          ++(l2s ? l2s_lassos : lassos);
          EXPECT_TRUE(violated) << "refuted a property ABC proves";
          EXPECT_TRUE(bmc || l2s) << "violated without bounded confirmation";
          std::vector<std::vector<TheoryLit>> trace;
          const int loop = p->get_counterexample_trace(&trace);
          ASSERT_GE(loop, 0);
          std::vector<const Term_*> vars = s.vars;
          vars.insert(vars.end(), s.inputs.begin(), s.inputs.end());
          trace = ic3_live::restrict_to(tm, vars, trace);
          const std::vector<std::string> z3 =
              smt_test::run_solver_lines("z3 -T:20", ic3_small::smt_unrolling(tm, s, trace, loop));
          EXPECT_EQ(z3.empty() ? "" : z3.front(), "sat") << "the lasso does not replay";
        } else {
          ++(l2s ? l2s_none : none);
        }
      }
    }
  }
  std::printf(
      "%zu circuits (%d hold by ABC); k-liveness: %d proofs, %d lassos, %d at the K limit, %d no verdict; "
      "liveness to safety: %d proofs, %d lassos, %d no verdict\n",
      systems.size(), holds, proofs, lassos, at_limit, none, l2s_proofs, l2s_lassos, l2s_none);
}

}  // namespace
