// Shared by the theory benchmarks: a problem as clauses of theory atoms,
// solved by the CDCL engine with the theory manager under a given
// configuration, written as SMT-LIB 2, and z3's processor time on that
// text (best of three, as a child process; z3's time on an empty script is
// the start-up to take off).
#ifndef TELD_BENCH_SMT_THEORY_CLAUSE_PROBLEM_BENCH_H
#define TELD_BENCH_SMT_THEORY_CLAUSE_PROBLEM_BENCH_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/terms/termmanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace theory_bench {

using Clause = std::vector<std::pair<const zolt::Term_*, bool>>;

// Adds the clauses to the engine, one proxy variable per atom.
inline void add_clauses(zolt::DpllSolver& engine, const std::vector<Clause>& clauses) {
  std::map<const zolt::Term_*, int> var;
  for (const auto& c : clauses) {
    std::vector<zolt::dpll::Lit> lits;
    for (const auto& l : c) {
      auto it = var.find(l.first);
      if (it == var.end()) {
        int v = -1;
        engine.make_proxy(l.first, &v);
        it = var.emplace(l.first, v).first;
      }
      lits.push_back(zolt::dpll::mk_lit(it->second, !l.second));
    }
    engine.add_clause_inplace(lits);
  }
}

// The engine's counters after the search go to *stats when given.
inline bool solve_clauses(zolt::TermManager& m, const std::vector<Clause>& clauses, zolt::Configuration& cfg,
                          zolt::DpllSolver::Stats* stats = nullptr) {
  zolt::DpllSolver engine(&cfg.dpll, &m);
  zolt::TheoryManager tm(&cfg.theory, &m, &engine);
  engine.set_theory_manager(&tm);
  add_clauses(engine, clauses);
  const bool sat = engine.solve();
  if (stats) {
    *stats = engine.get_stats();
  }
  return sat;
}

inline std::string clauses_smtlib(zolt::TermManager& m, const std::vector<Clause>& clauses, const char* logic) {
  const zolt::Term_* f = m.get_true_term();
  for (const auto& c : clauses) {
    const zolt::Term_* d = m.get_false_term();
    for (const auto& l : c) {
      const zolt::Term_* a = l.second ? l.first : m.make_not(l.first);
      d = d == m.get_false_term() ? a : m.make_or(d, a);
    }
    f = f == m.get_true_term() ? d : m.make_and(f, d);
  }
  std::ostringstream text;
  zolt::SmtLib2TermPrinter printer(&m, nullptr, std::string(), std::string(), false);
  printer.print_formula(text, f);
  return std::string("(set-logic ").append(logic).append(")\n").append(text.str()).append("(check-sat)\n(exit)\n");
}

// Processor time (user and system) of the finished child processes so far:
// on a shared machine it varies far less than wall time.
inline double children_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Processor time of a peer (the command, given the script's path) on the
// script (that of the shell popen starts included, taken off with the
// start-up), best of three, in seconds; its output lines, line ends
// removed, in *lines.
inline double peer_seconds(const std::string& command, const std::string& script, std::vector<std::string>* lines) {
  char path[] = "/tmp/teld_theory_bench_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) {
    return -1;
  }
  close(fd);
  std::ofstream(path) << script;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    std::vector<std::string> got;
    const double t0 = children_cpu_seconds();
    FILE* out = popen((command + " " + path).c_str(), "r");
    if (!out) {
      break;
    }
    char buf[256];
    while (std::fgets(buf, sizeof buf, out)) {
      std::string l(buf);
      l.erase(l.find_last_not_of("\r\n") + 1);
      got.push_back(l);
    }
    pclose(out);
    best = std::min(best, children_cpu_seconds() - t0);
    if (lines) {
      *lines = got;
    }
  }
  std::remove(path);
  return best;
}

// z3's time on the script by peer_seconds; its first answer line in
// *answer.
inline double z3_seconds(const std::string& script, std::string* answer) {
  std::vector<std::string> lines;
  const double s = peer_seconds("/usr/bin/z3 -smt2", script, &lines);
  if (answer && !lines.empty()) {
    *answer = lines[0];
  }
  return s;
}

// z3's search counters on the script (a run with statistics, its time
// unused): the values of the ":conflicts" and ":decisions" lines, -1 when
// absent.
inline std::pair<double, double> z3_search_counts(const std::string& script) {
  std::vector<std::string> lines;
  peer_seconds("/usr/bin/z3 -smt2 -st", script, &lines);
  std::pair<double, double> counts{-1, -1};
  for (const std::string& l : lines) {
    std::istringstream line(l);
    std::string key;
    double value = 0;
    line >> key;
    key.erase(0, key.find(':'));
    if ((key == ":conflicts" || key == ":decisions") && (line >> value)) {
      (key == ":conflicts" ? counts.first : counts.second) = value;
    }
  }
  return counts;
}

inline double z3_startup() {
  static const double s = z3_seconds("(exit)\n", nullptr);
  return s;
}

// Processor time of this thread, in seconds.
inline double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// z3 on the script must give the engine's answer; its time (start-up taken
// off) goes to the counters, with the ratio of ours (processor seconds per
// iteration, when given) to it and z3's conflicts and decisions. False,
// with the run marked failed, otherwise.
inline bool report_z3(benchmark::State& st, const std::string& script, bool sat, double ours = -1) {
  std::string answer;
  const double z3 = z3_seconds(script, &answer) - z3_startup();
  if ((answer.rfind("sat", 0) == 0) != sat || answer.empty()) {
    st.SkipWithError(std::string("z3 answered ").append(answer).c_str());
    return false;
  }
  st.counters["sat"] = sat ? 1 : 0;
  st.counters["z3_ms"] = z3 * 1e3;
  const auto counts = z3_search_counts(script);
  st.counters["z3_conflicts"] = counts.first;
  st.counters["z3_decisions"] = counts.second;
  if (ours >= 0 && z3 > 0) {
    st.counters["ratio"] = ours / z3;
  }
  return true;
}

// One run over a family: a fresh problem, made by build, is solved at each
// iteration under the configuration that configure sets; the last answer
// is then checked and timed by z3 on the same problem, with the clause
// count and the engine's conflicts and decisions of the last iteration
// beside it.
template <class Problem, class Build, class Configure>
inline void run_family(benchmark::State& st, Build build, Configure configure, const char* logic) {
  bool sat = false;
  zolt::DpllSolver::Stats stats;
  const double t0 = thread_cpu_seconds();
  for (auto _ : st) {
    Problem p;
    build(p);
    zolt::Configuration cfg;
    configure(cfg);
    sat = solve_clauses(p.m, p.clauses, cfg, &stats);
    benchmark::DoNotOptimize(sat);
  }
  const double ours = (thread_cpu_seconds() - t0) / static_cast<double>(st.iterations());
  Problem p;
  build(p);
  if (report_z3(st, clauses_smtlib(p.m, p.clauses, logic), sat, ours)) {
    st.counters["clauses"] = static_cast<double>(p.clauses.size());
    st.counters["conflicts"] = static_cast<double>(stats.conflicts);
    st.counters["decisions"] = static_cast<double>(stats.decisions);
    st.counters["props"] = static_cast<double>(stats.propagations);
    st.counters["tprops"] = static_cast<double>(stats.theory_propagations);
    st.counters["tconf"] = static_cast<double>(stats.theory_conflicts);
  }
}

}  // namespace theory_bench

#endif
