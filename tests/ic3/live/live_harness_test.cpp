// Live properties of the IC3 provers against two independent answers on
// small random systems (tests/ic3/small_systems.h, Boolean and with
// integers in 0..7): the explicit lasso search of the state graph (a
// reachable cycle through a state where the live signal is false) and
// the BDD LTL checker on the same system written as model-language text
// with LTLSPEC F G p. Each prover runs in k-liveness with a K limit and in
// liveness to safety, each once without and once with bounded search for
// lassos; the bounded lasso search runs alone too. A k-liveness proof
// must be true, and its invariant must pass z3's three conditions on the
// k-liveness safety problem of the working model; a k-liveness violation
// comes only with the bounded search; every lasso must be a path of the
// graph closing at its loop-back state with the signal false inside, and
// replay in z3. Without the search a failing property ends at the K limit
// in k-liveness.
//   TELD_IC3_LIVE_SEEDS="first:count" sweeps more seeds.
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/mc/mc_fixture.h"
#include "ic3/provers/ic3sat.h"
#include "ic3/provers/ic3smt.h"
#include "ic3/provers/ic3smtabs.h"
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
#include "teld_test_seeds.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using zolt::lbool;
using zolt::Term_;
using zolt::TheoryLit;
using zolt::ic3::ModelManager;
using zolt::ic3::OptionsManager;
using zolt::ic3::Prover;

using Deadline = ic3_test::CpuDeadline;

// The system's formulas as model-language expressions: next-state copies
// as next(x), integers as ranges.
std::string duz(zolt::TermManager& m, const ic3_small::System& s, const Term_* t) {
  const zolt::Symbol* sym = t->get_symbol();
  zolt::QNumber q;
  if (t == m.get_true_term()) return "TRUE";
  if (t == m.get_false_term()) return "FALSE";
  if (t->get_arity() == 0) {
    if (m.is_number(sym, &q)) {
      const std::string n = q.to_str();
      return n[0] == '-' ? "(0 - " + n.substr(1) + ")" : n;
    }
    for (std::size_t i = 0; i < s.vars.size(); ++i) {
      if (s.nexts[i] == t) return "next(" + std::string(s.vars[i]->get_symbol()->get_name()) + ")";
    }
    return sym->get_name();
  }
  auto arg = [&](std::size_t i) { return duz(m, s, t->get_child(i)); };
  auto join = [&](const char* op) {
    std::string out = "(" + arg(0);
    for (std::size_t i = 1; i < t->get_arity(); ++i) out += std::string(" ") + op + " " + arg(i);
    return out + ")";
  };
  if (sym == m.get_and_symbol()) return join("&");
  if (sym == m.get_or_symbol()) return join("|");
  if (sym == m.get_not_symbol()) return "!" + arg(0);
  if (sym == m.get_iff_symbol()) return join("<->");
  if (m.is_equality(sym)) return join("=");
  if (sym == m.get_int_leq_symbol()) return join("<=");
  if (sym == m.get_int_plus_symbol()) return join("+");
  if (sym == m.get_int_times_symbol()) return join("*");
  if (m.is_term_ite(sym)) return "(case " + arg(0) + " : " + arg(1) + "; TRUE : " + arg(2) + "; esac)";
  throw std::runtime_error("no model-language text for " + t->to_str());
}

std::string duz_model(zolt::TermManager& m, const ic3_small::System& s) {
  auto decl = [&](const Term_* v) {
    return "  " + std::string(v->get_symbol()->get_name()) + " : " +
           (ic3_small::is_bool(m, v) ? "boolean" : "0.." + std::to_string(ic3_small::kTop)) + ";\n";
  };
  std::string out = "MODULE main\nVAR\n";
  for (const Term_* v : s.vars) out += decl(v);
  out += "IVAR\n";
  for (const Term_* v : s.inputs) out += decl(v);
  out += "INIT " + duz(m, s, s.init) + "\n";
  out += "TRANS " + duz(m, s, s.trans) + "\n";
  out += "LTLSPEC F G " + duz(m, s, s.live) + "\n";
  return out;
}

struct Tally {
  int proofs = 0;
  int violations = 0;
  int at_limit = 0;
  int none = 0;
  int bdd_agree = 0;
};

class LiveHarness : public McTest, public ::testing::WithParamInterface<int> {
 protected:
  LiveHarness() : owner(&owner_config, false), tm(*owner.get_term_manager()) {}

  // Every ranking relation an SMT prover learnt is bounded below under
  // its guard: z3's least value of the function under the guard is no
  // infinity. Empty when all are.
  std::string ranks_fail(Prover* p) {
    std::vector<zolt::ic3::RankRel> rels;
    if (auto* smt = dynamic_cast<zolt::ic3::IC3Smt*>(p)) rels = smt->live_handler().rank_rels();
    if (auto* abs = dynamic_cast<zolt::ic3::IC3SmtAbs*>(p)) rels = abs->initializer().rank_rels();
    for (const zolt::ic3::RankRel& r : rels) {
      ++rank_rels_checked;
      std::string script = ic3_live::declare_all(tm, {r.guard, r.rank});
      script += "(assert " + ic3_live::smt(tm, r.guard) + ")\n(minimize " + ic3_live::smt(tm, r.rank) + ")\n";
      script += "(check-sat)\n(get-objectives)\n";
      std::string out;
      for (const std::string& line : smt_test::run_solver_lines("z3 -T:20", script)) out += line + "\n";
      if (out.find("oo") != std::string::npos || out.find("sat") == std::string::npos) {
        return "ranking relation not bounded below: " + r.rank->to_str() + " under " + r.guard->to_str() + ": " + out;
      }
    }
    return "";
  }

  int rank_rels_checked = 0;

  // One prover on the system: a failure text, empty when every answer
  // checks out.
  std::string run(const ic3_small::System& s, const ic3_small::Graph& g, bool violated, int mode, int live_mode,
                  bool bmc, Tally& tally) {
    zolt::ic3::TransitionSystem ts(&tm);
    for (std::size_t i = 0; i < s.vars.size(); ++i) ts.add_state_var(s.vars[i], s.nexts[i]);
    ts.set_init(s.init);
    ts.set_trans(s.trans);
    ts.add_property(s.live, zolt::ic3::Property::KIND_LIVE);
    ModelManager mm(&tm);
    mm.init(ts);
    // Short runs in the default seeds: an undecided run costs its whole
    // deadline.
    Deadline deadline(std::getenv("TELD_IC3_LIVE_SEEDS") != nullptr ? 2 : 0.75);
    mm.set_termination_test(&deadline);
    OptionsManager opts;
    opts.set_option("ic3core", "max_frames", "40");
    opts.set_option("live", "klive_max_k", "5");
    opts.set_option("live", "klive_use_bmc", bmc ? "true" : "false");
    opts.set_option("live", "mode", std::to_string(live_mode));
    opts.set_option("bmc", "max_k", "12");
    opts.set_option("live", "l2s_use_bmc", bmc ? "true" : "false");
    opts.update_options(mm.features());
    zolt::Logger logger;
    std::unique_ptr<Prover> p;
    lbool verdict = zolt::l_Undef;
    try {
      p.reset(zolt::ic3::new_ic3_prover(logger, &mm, &opts, static_cast<zolt::ic3::ProverMode::Mode>(mode)));
      verdict = p->prove(0);
    } catch (const Prover::error& e) {
      if (e.code() == -4 && std::string(e.get_msg()) == "exceeded maximum K for K-liveness: ") {
        ++tally.at_limit;
        return "";
      }
      return std::string("error: ") + e.get_msg();
    } catch (const zolt::TerminationTest::terminated&) {
      ++tally.none;
      return ranks_fail(p.get());
    }
    if (const std::string bad = ranks_fail(p.get()); !bad.empty()) return bad;
    if (verdict == zolt::l_Undef) {
      ++tally.none;
      return "";
    }
    if (verdict == zolt::l_True) {
      ++tally.proofs;
      if (violated) return "proved a property the lasso search refutes";
      // The lasso monitors' invariants are over encodings the model does
      // not always hold: their proofs are checked by their verdicts.
      if (live_mode == 1 || mode == zolt::ic3::ProverMode::BMC) return "";
      std::vector<std::vector<TheoryLit>> inv;
      if (!p->get_final_invariant(&inv)) return "no invariant after a proof";
      const Term_* safe = nullptr;
      if (auto* sat = dynamic_cast<zolt::ic3::IC3Sat*>(p.get())) {
        safe = sat->live_handler().live_term();
      } else {
        const zolt::ic3::Property& prop = mm.properties()[0];
        safe = tm.make_leq(prop.klive_counter, prop.klive_time);
      }
      const std::string bad = ic3_live::invariant_fails(tm, mm, inv, safe);
      return bad.empty() ? "" : "invariant: " + bad;
    }
    ++tally.violations;
    if (!bmc && live_mode == 2) return "violated without bounded confirmation";
    if (!violated) return "refuted a property the lasso search proves";
    std::vector<std::vector<TheoryLit>> trace;
    const int loop = p->get_counterexample_trace(&trace);
    if (loop < 0 || loop >= static_cast<int>(trace.size())) return "no loop-back state in the trace";
    std::vector<const Term_*> vars = s.vars;
    vars.insert(vars.end(), s.inputs.begin(), s.inputs.end());
    trace = ic3_live::restrict_to(tm, vars, trace);
    if (!g.meets(trace, loop)) return "the lasso is no path of the graph";
    const std::string z3 = smt_test::run_solver_lines("z3 -T:20", ic3_small::smt_unrolling(tm, s, trace, loop)).front();
    return z3 == "sat" ? "" : "z3 does not replay the lasso: " + z3;
  }

  zolt::Configuration owner_config;
  zolt::Environment owner;
  zolt::TermManager& tm;
};

TEST_P(LiveHarness, AgreesWithLassoSearchAndTheBddChecker) {
  // Parameter: family (Boolean or integer) and batch of two seeds; a sweep
  // of TELD_IC3_LIVE_SEEDS runs in the first batch of each family.
  const bool booleans = GetParam() % 2 == 0;
  const uint32_t batch = static_cast<uint32_t>(GetParam() / 2);
  const bool sweep = std::getenv("TELD_IC3_LIVE_SEEDS") != nullptr;
  if (sweep && batch != 0) GTEST_SKIP() << "the sweep runs in batch 0";
  // The integer systems' undecided runs cost their deadline: one seed a
  // batch by default.
  std::vector<uint32_t> defaults{500 + 2 * batch, 501 + 2 * batch};
  if (!booleans) defaults.pop_back();
  const std::vector<uint32_t> seeds = teld_test_seeds<uint32_t>("TELD_IC3_LIVE_SEEDS", defaults);
  Tally tally;
  Tally l2s;    // the runs in live.mode 1
  Tally lasso;  // the bounded lasso search alone
  int holds = 0;
  for (uint32_t seed : seeds) {
    SCOPED_TRACE(seed);
    if (tally.bdd_agree > 0) restart();
    ic3_small::Generator gen(tm, seed, "s" + std::to_string(seed) + (booleans ? "b" : "i") + "_", booleans);
    ic3_small::System s = gen.make();
    // On even seeds the first of a few signals for which F G holds, when
    // one does: both answers stay common.
    const Term_* candidates[] = {s.live, s.invar, tm.make_or(s.live, s.invar), tm.make_not(s.live)};
    for (const Term_* c : candidates) {
      if (seed % 2 != 0) break;
      s.live = c;
      if (ic3_small::Graph(tm, s).shortest_lasso() < 0) break;
      s.live = candidates[0];
    }
    const ic3_small::Graph g(tm, s);
    const bool violated = g.shortest_lasso() >= 0;
    holds += violated ? 0 : 1;

    const std::string text = duz_model(tm, s);
    ASSERT_TRUE(load(text)) << problems << text;
    std::vector<node_ptr> props = ltl_props();
    ASSERT_EQ(props.size(), 1u);
    McSpec spec_record = spec(props[0], "LTL");
    ASSERT_TRUE(guarded([&] { Ltl_check_ltl_spec_on(env, fsm, sexp, &spec_record); }));
    EXPECT_EQ(spec_record.status, violated ? 3 : 2) << text;
    tally.bdd_agree += spec_record.status == (violated ? 3 : 2) ? 1 : 0;
    out_text();
    err_text();

    {
      SCOPED_TRACE("bounded lasso search");
      EXPECT_EQ(run(s, g, violated, zolt::ic3::ProverMode::BMC, 2, true, lasso), "") << text;
    }
    for (int mode : {0, 1}) {
      for (int live_mode : {2, 1}) {
        for (bool bmc : {false, true}) {
          // Without the bounded search the refiner of the integer systems
          // confirms no lasso: those runs end at the deadline, in sweeps only.
          if (!booleans && live_mode == 1 && !bmc && !sweep) continue;
          SCOPED_TRACE(std::string("mode ") + std::to_string(mode) + ", live.mode " + std::to_string(live_mode) +
                       (bmc ? " with" : " without") + " bmc");
          EXPECT_EQ(run(s, g, violated, mode, live_mode, bmc, live_mode == 1 ? l2s : tally), "") << text;
        }
      }
    }
  }
  std::printf(
      "%s: %zu systems (%d hold), BDD agreed on %d; k-liveness: %d proofs, %d lassos, %d at the K limit, "
      "%d no verdict; liveness-to-safety: %d proofs, %d lassos, %d no verdict, %d ranking relations; "
      "bounded search: %d lassos\n",
      booleans ? "Boolean" : "integer", seeds.size(), holds, tally.bdd_agree, tally.proofs, tally.violations,
      tally.at_limit, tally.none, l2s.proofs, l2s.violations, l2s.at_limit + l2s.none, rank_rels_checked,
      lasso.violations);
}

INSTANTIATE_TEST_SUITE_P(Batches, LiveHarness, ::testing::Range(0, 8));

}  // namespace
