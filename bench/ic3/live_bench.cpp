// Liveness benchmark of the SMT IC3 provers: 20 small loop programs over
// integers (count-downs by a step to a bound, a count-down paced by a
// Boolean phase, two variables that meet, a count-down with a counter
// beside it, and programs whose live signal fails infinitely often), each
// proved in process by the concrete and the abstraction prover, once with
// liveness to safety ("live.mode" 1) and once with k-liveness ("live.mode"
// 2), with a CPU-time limit per run. Prints per program and run the
// verdict (s holds, v violated, u none), the seconds and the liveness
// refinements of the abstraction prover. No packaged peer proves liveness
// of such systems: the two modes are each other's reference.
//
//   bench_ic3_live [SECONDS]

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

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using zolt::Term_;

using Deadline = ic3_test::CpuDeadline;

struct Program {
  std::string name;
  // Fills the system: state variables through `state`, init, trans and
  // the live signal.
  std::function<void(zolt::TermManager&, zolt::ic3::TransitionSystem&)> build;
};

struct Builder {
  zolt::TermManager& m;
  zolt::ic3::TransitionSystem& ts;
  std::map<const Term_*, const Term_*> nexts;
  const Term_* num(int n) { return m.make_number(n); }
  const Term_* var(const std::string& n, const zolt::Type* t) {
    const Term_* c = m.make_constant(m.make_symbol(n, t));
    nexts[c] = m.make_constant(m.make_symbol(n + ".next", t));
    ts.add_state_var(c, nexts[c]);
    return c;
  }
  const Term_* next(const Term_* v) { return nexts.at(v); }
  const Term_* gt(const Term_* a, const Term_* b) { return m.make_not(m.make_leq(a, b)); }
  const Term_* plus(const Term_* a, int k) { return m.make_plus(a, num(k)); }
  const Term_* ite(const Term_* c, const Term_* a, const Term_* b) {
    return m.make_or(m.make_and(c, a), m.make_and(m.make_not(c), b));
  }
};

std::vector<Program> programs() {
  std::vector<Program> out;
  // x falls by step while above bound, from any start or from at most 10.
  for (int step : {1, 2, 3}) {
    for (bool bounded : {false, true}) {
      out.push_back({"down" + std::to_string(step) + (bounded ? "b" : ""),
                     [step, bounded](zolt::TermManager& m, zolt::ic3::TransitionSystem& ts) {
                       Builder b{m, ts, {}};
                       const Term_* x = b.var("x", m.get_int_type());
                       ts.set_init(bounded ? m.make_leq(x, b.num(10)) : m.get_true_term());
                       const Term_* above = b.gt(x, b.num(2));
                       ts.set_trans(
                           b.ite(above, m.make_equal(b.next(x), b.plus(x, -step)), m.make_equal(b.next(x), x)));
                       ts.add_property(m.make_leq(x, b.num(2)), zolt::ic3::Property::KIND_LIVE);
                     }});
    }
  }
  // x falls only when the phase p holds; p toggles.
  for (bool bounded : {false, true}) {
    out.push_back(
        {std::string("phase") + (bounded ? "b" : ""), [bounded](zolt::TermManager& m, zolt::ic3::TransitionSystem& ts) {
           Builder b{m, ts, {}};
           const Term_* x = b.var("x", m.get_int_type());
           const Term_* p = b.var("p", m.get_bool_type());
           ts.set_init(bounded ? m.make_leq(x, b.num(8)) : m.get_true_term());
           const Term_* fall = m.make_and(p, b.gt(x, b.num(0)));
           ts.set_trans(m.make_and(m.make_iff(b.next(p), m.make_not(p)),
                                   b.ite(fall, m.make_equal(b.next(x), b.plus(x, -1)), m.make_equal(b.next(x), x))));
           ts.add_property(m.make_leq(x, b.num(0)), zolt::ic3::Property::KIND_LIVE);
         }});
  }
  // y climbs to x, x stays.
  for (int gap : {0, 5}) {
    for (bool bounded : {false, true}) {
      out.push_back(
          {"meet" + std::to_string(gap) + (bounded ? "b" : ""),
           [gap, bounded](zolt::TermManager& m, zolt::ic3::TransitionSystem& ts) {
             Builder b{m, ts, {}};
             const Term_* x = b.var("x", m.get_int_type());
             const Term_* y = b.var("y", m.get_int_type());
             ts.set_init(bounded ? m.make_and(m.make_leq(b.num(0), y), m.make_leq(x, b.num(9))) : m.get_true_term());
             const Term_* below = b.gt(x, b.plus(y, gap));
             ts.set_trans(m.make_and(m.make_equal(b.next(x), x),
                                     b.ite(below, m.make_equal(b.next(y), b.plus(y, 1)), m.make_equal(b.next(y), y))));
             ts.add_property(m.make_leq(x, b.plus(y, gap)), zolt::ic3::Property::KIND_LIVE);
           }});
    }
  }
  // A count-down with a counter beside it that climbs for ever.
  for (bool bounded : {false, true}) {
    out.push_back(
        {std::string("clock") + (bounded ? "b" : ""), [bounded](zolt::TermManager& m, zolt::ic3::TransitionSystem& ts) {
           Builder b{m, ts, {}};
           const Term_* x = b.var("x", m.get_int_type());
           const Term_* c = b.var("c", m.get_int_type());
           ts.set_init(m.make_and(m.make_equal(c, b.num(0)), bounded ? m.make_leq(x, b.num(6)) : m.get_true_term()));
           const Term_* above = b.gt(x, b.num(0));
           ts.set_trans(m.make_and(m.make_equal(b.next(c), b.plus(c, 1)),
                                   b.ite(above, m.make_equal(b.next(x), b.plus(x, -1)), m.make_equal(b.next(x), x))));
           ts.add_property(m.make_leq(x, b.num(0)), zolt::ic3::Property::KIND_LIVE);
         }});
  }
  // Violated: x toggles between 0 and 1, or climbs for ever, or falls
  // but is reset to 4 when it reaches 0.
  for (int kind = 0; kind < 6; ++kind) {
    out.push_back({"fails" + std::to_string(kind), [kind](zolt::TermManager& m, zolt::ic3::TransitionSystem& ts) {
                     Builder b{m, ts, {}};
                     const Term_* x = b.var("x", m.get_int_type());
                     ts.set_init(m.make_equal(x, b.num(kind % 2)));
                     const Term_* t = nullptr;
                     if (kind < 2) {
                       t = m.make_equal(b.next(x), m.make_plus(b.num(1), m.make_times(b.num(-1), x)));
                     } else if (kind < 4) {
                       t = m.make_equal(b.next(x), b.plus(x, 1));
                     } else {
                       t = b.ite(b.gt(x, b.num(0)), m.make_equal(b.next(x), b.plus(x, -1)),
                                 m.make_equal(b.next(x), b.num(4)));
                     }
                     ts.set_trans(t);
                     ts.add_property(m.make_leq(x, b.num(0)), zolt::ic3::Property::KIND_LIVE);
                   }});
  }
  return out;
}

struct Run {
  char verdict = 'u';
  double seconds = 0;
  std::string refinements = "-";
};

Run run(const Program& prog, int prover_mode, int live_mode, double seconds) {
  zolt::Configuration config;
  zolt::Environment owner(&config, false);
  zolt::TermManager& m = *owner.get_term_manager();
  zolt::ic3::TransitionSystem ts(&m);
  prog.build(m, ts);
  zolt::ic3::ModelManager mm(&m);
  mm.init(ts);
  Deadline deadline(seconds);
  mm.set_termination_test(&deadline);
  zolt::ic3::OptionsManager opts;
  opts.set_option("live", "mode", std::to_string(live_mode));
  opts.set_option("live", "klive_use_bmc", "true");
  opts.update_options(mm.features());
  zolt::Logger logger;
  Run r;
  const double start = zolt::get_cpu_time_sec();
  std::unique_ptr<zolt::ic3::Prover> p;
  try {
    p.reset(zolt::ic3::new_ic3_prover(logger, &mm, &opts, static_cast<zolt::ic3::ProverMode::Mode>(prover_mode)));
    const zolt::lbool v = p->prove(0);
    r.verdict = v == zolt::l_True ? 's' : v == zolt::l_False ? 'v' : 'u';
  } catch (const zolt::TerminationTest::terminated&) {
  } catch (const zolt::Exception& e) {
    std::fprintf(stderr, "%s, prover %d, live.mode %d: %s\n", prog.name.c_str(), prover_mode, live_mode,
                 e.get_msg().c_str());
  }
  r.seconds = zolt::get_cpu_time_sec() - start;
  if (p != nullptr) {
    try {
      for (const auto& [k, v] : p->get_stats()) {
        if (k == "num_liveness_refinements") r.refinements = v;
      }
    } catch (const zolt::Exception&) {
    }
  }
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  std::printf("%-8s %-13s %-13s %-13s %-13s\n", "program", "smt l2s", "smt klive", "abs l2s", "abs klive");
  std::printf("%-8s %-13s %-13s %-13s %-13s\n", "", "v  seconds", "v  seconds", "v  sec  ref", "v  sec  ref");
  double total[4] = {0, 0, 0, 0};
  int solved[4] = {0, 0, 0, 0};
  int disagree = 0;
  for (const Program& prog : programs()) {
    std::printf("%-8s", prog.name.c_str());
    char seen = 'u';
    int col = 0;
    for (int prover : {0, 1}) {
      for (int live : {1, 2}) {
        const Run r = run(prog, prover, live, seconds);
        total[col] += r.seconds;
        solved[col] += r.verdict != 'u' ? 1 : 0;
        if (r.verdict != 'u') {
          if (seen != 'u' && seen != r.verdict) ++disagree;
          seen = r.verdict;
        }
        if (prover == 1) {
          std::printf(" %c %6.2f %4s", r.verdict, r.seconds, r.refinements.c_str());
        } else {
          std::printf(" %c %6.2f     ", r.verdict, r.seconds);
        }
        ++col;
      }
    }
    std::printf("\n");
    std::fflush(stdout);
  }
  std::printf("%-8s", "total");
  for (int c = 0; c < 4; ++c) std::printf(" %2d %7.2f   ", solved[c], total[c]);
  std::printf("\n");
  if (disagree > 0) std::fprintf(stderr, "%d programs with verdicts that differ\n", disagree);
  return disagree > 0 ? 1 : 0;
}
