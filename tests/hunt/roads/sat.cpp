// Road "sat": random DIMACS problems (mostly near the 3-SAT threshold, with
// clauses of every length, repeated and opposite literals, now and then an
// empty clause or a header wider than the clauses) solved by the tinsat
// driver under a few of its options, against a brute-force search over
// every assignment when the variables are few and z3 otherwise; every
// model is checked on the clauses. On the small ones the solver is also
// used incrementally through its library, as the AIG engines use it:
// solves under random assumptions with clauses added between them, each
// answer against brute force and each final conflict shown to be one.
#include <cstdlib>
#include <sstream>

#include "child.h"
#include "hunt.h"
#include "sat/Dimacs.h"
#include "sat/Solver.h"

namespace hunt {
namespace {

using Clauses = std::vector<std::vector<int>>;

// Brute force is for problems of at most this many variables.
constexpr int kBruteVars = 20;

// Whether some assignment of variables 1..n satisfies the clauses and the
// unit literals `units`.
bool brute_sat(const Clauses& clauses, int n, const std::vector<int>& units = {}) {
  // Each clause as two masks: the variables it has positive and negative.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> masks;
  auto add = [&](const std::vector<int>& c) {
    std::uint32_t pos = 0, neg = 0;
    for (const int l : c) (l > 0 ? pos : neg) |= std::uint32_t(1) << (std::abs(l) - 1);
    masks.push_back({pos, neg});
  };
  for (const auto& c : clauses) add(c);
  for (const int u : units) add({u});
  const std::uint64_t all = std::uint64_t(1) << n;
  for (std::uint64_t a = 0; a < all; ++a) {
    const std::uint32_t m = std::uint32_t(a);
    bool ok = true;
    for (const auto& [pos, neg] : masks) {
      if ((pos & m) == 0 && (neg & ~m) == 0) {
        ok = false;
        break;
      }
    }
    if (ok) return true;
  }
  return false;
}

bool satisfies(const Clauses& clauses, const std::vector<char>& value) {
  for (const auto& c : clauses) {
    bool some = false;
    for (const int l : c) {
      const std::size_t v = std::size_t(std::abs(l));
      some = some || (v < value.size() && (value[v] != 0) == (l > 0));
    }
    if (!some) return false;
  }
  return true;
}

// The library run: the first half of the clauses, solves under random
// assumptions, the rest of the clauses, more solves. One line per solve:
// "S" (sat, then the model's literals) or "U" (unsat, then the final
// conflict's literals), the assumptions first after "A".
std::string incremental(const Clauses& clauses, int n, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  Tinsat::Solver s;
  for (int v = 0; v < n; ++v) s.newVar();
  std::ostringstream out;
  auto add = [&](const std::vector<int>& c) {
    Tinsat::vec<Tinsat::Lit> lits;
    for (const int l : c) lits.push(Tinsat::mkLit(std::abs(l) - 1, l < 0));
    s.addClause(lits);
  };
  auto solve = [&]() {
    Tinsat::vec<Tinsat::Lit> as;
    out << "A";
    for (int k = uniform(rng, 0, 4); k > 0 && n > 0; --k) {
      const int v = uniform(rng, 1, n), l = coin(rng) ? v : -v;
      as.push(Tinsat::mkLit(v - 1, l < 0));
      out << " " << l;
    }
    out << "\n";
    if (s.solve(as)) {
      out << "S";
      for (int v = 0; v < n; ++v) out << " " << (s.modelValue(v) == Tinsat::l_True ? v + 1 : -(v + 1));
    } else {
      out << "U";
      for (int i = 0; i < s.conflict.size(); ++i) {
        const Tinsat::Lit l = s.conflict[i];
        out << " " << (Tinsat::sign(l) ? -(Tinsat::var(l) + 1) : Tinsat::var(l) + 1);
      }
    }
    out << "\n";
  };
  const std::size_t half = clauses.size() / 2;
  for (std::size_t i = 0; i < half; ++i) add(clauses[i]);
  for (int k = 0; k < 3; ++k) solve();
  for (std::size_t i = half; i < clauses.size(); ++i) add(clauses[i]);
  for (int k = 0; k < 3; ++k) solve();
  return out.str();
}

class SatRoad : public Road {
 public:
  const char* name() const override { return "sat"; }
  const char* summary() const override {
    return "DIMACS problems: tinsat and its library (assumptions, conflicts) against brute force and z3";
  }
  int regression_cases() const override { return 30; }

  Case generate(std::mt19937_64& rng) override {
    Case c;
    const bool small = coin(rng, 0.6);
    const int n = small ? uniform(rng, 1, kBruteVars) : uniform(rng, 30, 200);
    const double ratio = small ? 2.0 + uniform(rng, 0, 40) / 10.0 : 3.8 + uniform(rng, 0, 8) / 10.0;
    const int m = std::max(1, int(ratio * n));
    std::ostringstream cnf;
    cnf << "c a random problem\n";
    // Now and then a header wider than the clauses' variables.
    cnf << "p cnf " << n + (coin(rng, 0.1) ? uniform(rng, 1, 3) : 0) << " " << m << "\n";
    for (int i = 0; i < m; ++i) {
      int len = 3;
      const int r = uniform(rng, 0, 99);
      if (r < 3)
        len = small && coin(rng, 0.3) ? 0 : 1;
      else if (r < 15)
        len = 2;
      else if (r < 85)
        len = 3;
      else
        len = uniform(rng, 4, 6);
      if (len == 0 && !coin(rng, 0.2)) len = 1;
      for (int k = 0; k < len; ++k) {
        const int v = uniform(rng, 1, n);
        cnf << (coin(rng) ? v : -v) << " ";
        // A repeated or an opposite literal now and then.
        if (coin(rng, 0.02)) cnf << (coin(rng) ? v : -v) << " ";
      }
      cnf << "0\n";
    }
    c.files["case.cnf"] = cnf.str();
    static const std::vector<std::string> flags{"-no-pre",         "-proof",         "-no-elim",      "-asymm",
                                                "-rnd-freq=0.2",   "-no-luby",       "-ccmin-mode=0", "-ccmin-mode=1",
                                                "-phase-saving=0", "-rnd-init",      "-rcheck",       "-gc-frac=0.01",
                                                "-rfirst=3",       "-var-decay=0.5", "-min-learnts=1"};
    std::string f;
    for (int k = uniform(rng, 0, 3); k > 0; --k) f += pick(rng, flags) + " ";
    c.params["flags"] = f;
    c.params["library_seed"] = std::to_string(rng() % 1000000);
    return c;
  }

  Answer under_test(const Case& c, Workspace& ws) override {
    problem_ = Tinsat::DimacsProblem();
    lib_.clear();
    std::string error;
    if (!Tinsat::parseDimacs(c.files.at("case.cnf"), problem_, error)) return Answer::error("the problem: " + error);
    const Workspace::Run run = ws.run("'" + paths().tinsat + "' -model " + c.param("flags") + "case.cnf", 60.0);
    if (run.stopped) return Answer::error("tinsat stopped at its time limit");
    model_.clear();
    std::string status;
    for (const std::string& l : lines(run.text)) {
      if (l.rfind("s ", 0) == 0) status = l.substr(2);
      if (l.rfind("v", 0) == 0) {
        std::istringstream in(l.substr(1));
        for (int x; in >> x;) {
          if (x != 0) model_.push_back(x);
        }
      }
    }
    const int want = status == "SATISFIABLE" ? 10 : status == "UNSATISFIABLE" ? 20 : -1;
    if (want < 0 || run.status != want) {
      return Answer::error("tinsat printed \"s " + status + "\" with exit status " + std::to_string(run.status));
    }
    if (problem_.max_var <= kBruteVars) {
      ws.note("the library incrementally, seed " + c.param("library_seed") + ", in teld_hunt");
      const ChildRun r = in_child(
          [&] { return incremental(problem_.clauses, problem_.max_var, std::stoull(c.param("library_seed"))); }, 30.0);
      if (!r.failed.empty()) return Answer::error("the library: " + r.failed);
      lib_ = r.text;
    }
    return status == "SATISFIABLE" ? Answer::fails() : Answer::holds();
  }

  Answer oracle(const Case& c, Workspace& ws) override {
    (void)c;
    if (problem_.max_var <= kBruteVars)
      return brute_sat(problem_.clauses, problem_.max_var) ? Answer::fails() : Answer::holds();
    const std::string out = ws.run("z3 -dimacs -T:30 case.cnf", 40.0).text;
    if (contains(out, "s UNSATISFIABLE")) return Answer::holds();
    if (contains(out, "s SATISFIABLE")) return Answer::fails();
    return Answer::unknown("z3 did not decide");
  }

  Outcome compare(const Case& c, const Answer& t, const Answer& o, std::string& why) override {
    if (t.kind == Answer::Kind::Error) {
      why = t.why;
      return Outcome::Disagreed;
    }
    if (t.kind == Answer::Kind::Fails) {
      // The model names every variable of the header, each once.
      std::vector<char> value(std::size_t(std::max(problem_.declared_vars, problem_.max_var)) + 1, 0);
      std::vector<char> seen(value.size(), 0);
      for (const int l : model_) {
        const std::size_t v = std::size_t(std::abs(l));
        if (v >= value.size() || seen[v]) {
          why = "the model names " + std::to_string(l) + " twice or beyond the problem";
          return Outcome::Disagreed;
        }
        seen[v] = 1;
        value[v] = l > 0;
      }
      for (std::size_t v = 1; v < seen.size(); ++v) {
        if (!seen[v]) {
          why = "the model leaves out variable " + std::to_string(v);
          return Outcome::Disagreed;
        }
      }
      if (!satisfies(problem_.clauses, value)) {
        why = "the model does not satisfy the clauses";
        return Outcome::Disagreed;
      }
    }
    const std::string bad = check_library();
    if (!bad.empty()) {
      why = "the library: " + bad;
      return Outcome::Disagreed;
    }
    return Road::compare(c, t, o, why);
  }

 private:
  // Each incremental solve against brute force over the clauses added by
  // then: a model satisfies them and the assumptions; a final conflict is
  // made of negated assumptions and contradicts the clauses.
  std::string check_library() const {
    const int n = problem_.max_var;
    const std::vector<std::string> ls = lines(lib_);
    const std::size_t half = problem_.clauses.size() / 2;
    for (std::size_t i = 0; i + 1 < ls.size(); i += 2) {
      const Clauses added(problem_.clauses.begin(),
                          problem_.clauses.begin() + std::ptrdiff_t(i / 2 < 3 ? half : problem_.clauses.size()));
      std::vector<int> as, got;
      std::istringstream a(ls[i].substr(1)), r(ls[i + 1].substr(1));
      for (int x; a >> x;) as.push_back(x);
      for (int x; r >> x;) got.push_back(x);
      const std::string at = "solve " + std::to_string(i / 2 + 1) + ": ";
      if (ls[i + 1][0] == 'S') {
        std::vector<char> value(std::size_t(n) + 1, 0);
        for (const int l : got) value[std::size_t(std::abs(l))] = l > 0;
        Clauses with = added;
        for (const int u : as) with.push_back({u});
        if (!satisfies(with, value)) return at + "the model breaks a clause or an assumption";
      } else {
        if (brute_sat(added, n, as)) return at + "unsat, but the clauses and assumptions are satisfiable";
        std::vector<int> negated;
        for (const int l : got) {
          bool assumed = false;
          for (const int u : as) assumed = assumed || u == -l;
          if (!assumed) return at + "the conflict's literal " + std::to_string(l) + " is no negated assumption";
          negated.push_back(-l);
        }
        if (brute_sat(added, n, negated)) return at + "the final conflict does not contradict the clauses";
      }
    }
    return "";
  }

  Tinsat::DimacsProblem problem_;
  std::vector<int> model_;
  std::string lib_;
};

HUNT_ROAD(SatRoad);

}  // namespace
}  // namespace hunt
