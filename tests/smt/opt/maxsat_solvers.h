// Two outside MaxSAT solvers for the lemma-lifting tests, behind the
// interface an application implements: one by branch and bound over the
// variables (small problems only), one core-guided (WPM1: relax each core
// of soft assumptions by fresh variables of which at most one is true),
// which runs the CDCL engine as its SAT solver. Both record what they are
// given, and a scripted answer can replace a solve.
#ifndef TELD_TESTS_SMT_OPT_MAXSAT_SOLVERS_H
#define TELD_TESTS_SMT_OPT_MAXSAT_SOLVERS_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/maxsatinterface.h"

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace zolt::opt::testing {

// Solves weighted MaxSAT problems given as zero-terminated clauses of signed, 1-based variable
// numbers. The base class stores the clauses and, on solve(), either returns the next scripted
// answer or sizes the model and calls the optimum() of a derived class. That method returns the
// least violated weight, or -1 when the hard clauses cannot be met, and leaves its assignment in
// the shared model for model_value() to read. Clauses accumulate over calls, and each real solve
// starts again from all that are recorded.
class RecordingMaxSat : public dpll::MaxSatInterface {
 public:
  using Clause = std::vector<int32_t>;

  void add_soft_clause(const int32_t* c, int64_t w) override { soft.push_back({read(c), w}); }
  void add_clause(const int32_t* c, bool permanent) override {
    hard.push_back(read(c));
    permanent_flags.push_back(permanent);
  }
  int64_t solve() override {
    ++solves;
    // A scripted answer leaves the model untouched, so model_value() then reports whatever an
    // earlier solve left, or 0 if there was none.
    if (!scripted.empty()) {
      const int64_t w = scripted.front();
      scripted.pop_front();
      return w;
    }
    // One entry more than the highest variable, since variables count from 1 and entry 0 is
    // unused. It must happen before optimum(), which writes by index.
    model.assign(vars() + 1, false);
    return optimum();
  }
  int model_value(int32_t v) override {
    // Variables outside the last model read as false instead of indexing past its end.
    return v >= 0 && static_cast<std::size_t>(v) < model.size() && model[v] ? 1 : 0;
  }

  std::vector<Clause> hard;
  // Parallel to hard. The flag is only recorded: solving treats permanent and other clauses alike.
  std::vector<bool> permanent_flags;
  std::vector<std::pair<Clause, int64_t>> soft;
  // Answers given instead of solving, first first.
  std::deque<int64_t> scripted;
  int solves = 0;

 protected:
  virtual int64_t optimum() = 0;
  // The highest variable number in use, not the number of distinct ones; 0 when nothing has been
  // added.
  int vars() const {
    int n = 0;
    for (const Clause& c : hard) {
      for (int32_t l : c) {
        n = std::max(n, std::abs(l));
      }
    }
    for (const auto& s : soft) {
      for (int32_t l : s.first) {
        n = std::max(n, std::abs(l));
      }
    }
    return n;
  }
  std::vector<bool> model;  // by variable number (1-based)

 private:
  static Clause read(const int32_t* c) {
    Clause out;
    for (; *c != 0; ++c) {
      out.push_back(*c);
    }
    return out;
  }
};

class BruteForceMaxSat : public RecordingMaxSat {
 protected:
  int64_t optimum() override {
    const int n = vars();
    value.assign(n + 1, 0);
    best = std::numeric_limits<int64_t>::max();
    search();
    // The starting maximum doubles as the sign that no leaf was reached, which means that the hard
    // clauses have no model.
    return best == std::numeric_limits<int64_t>::max() ? -1 : best;
  }

 private:
  // 1 true, -1 false, 0 open.
  int lit_value(int32_t l) const { return l > 0 ? value[l] : -value[-l]; }
  // Unit propagation over the hard clauses; false on a conflict.
  bool propagate(std::vector<int>& trail) {
    // Repeats until a pass changes nothing. With hard clauses (1 or 2) and (not 1), the first pass
    // sets 1 false and the second then finds 2 forced true. Forced variables go on the trail even
    // if a conflict follows, so that the caller can undo them.
    for (bool changed = true; changed;) {
      changed = false;
      for (const Clause& c : hard) {
        int open = 0;
        int32_t last = 0;
        bool sat = false;
        for (int32_t l : c) {
          const int v = lit_value(l);
          sat = sat || v > 0;
          if (v == 0) {
            ++open;
            last = l;
          }
        }
        if (sat) {
          continue;
        }
        if (open == 0) {
          return false;
        }
        if (open == 1) {
          value[std::abs(last)] = last > 0 ? 1 : -1;
          trail.push_back(std::abs(last));
          changed = true;
        }
      }
    }
    return true;
  }
  int64_t cost() const {
    int64_t c = 0;
    for (const auto& [clause, w] : soft) {
      // Only clauses with every literal false are charged, and open ones count as nothing. On a
      // partial assignment this is a lower bound as long as no weight is negative, which the
      // pruning in search() relies on.
      bool falsified = true;
      for (int32_t l : clause) {
        falsified = falsified && lit_value(l) < 0;
      }
      c += falsified ? w : 0;
    }
    return c;
  }
  void search() {
    std::vector<int> trail;
    // The comparison is strict, so a branch that can at best equal the known cost is cut, and a
    // leaf reached below is a real improvement.
    if (propagate(trail) && cost() < best) {
      int branch = 0;
      // Variables of soft clauses are tried first because they move the cost. The hard ones
      // follow, so that at a leaf no clause has an open literal left.
      for (const auto& s : soft) {
        for (int32_t l : s.first) {
          if (!branch && lit_value(l) == 0) {
            branch = std::abs(l);
          }
        }
      }
      for (const Clause& c : hard) {
        for (int32_t l : c) {
          if (!branch && lit_value(l) == 0) {
            branch = std::abs(l);
          }
        }
      }
      if (!branch) {
        best = cost();
        for (std::size_t v = 1; v < value.size(); ++v) {
          model[v] = value[v] > 0;
        }
      } else {
        for (int side : {1, -1}) {
          value[branch] = side;
          search();
          value[branch] = 0;
        }
      }
    }
    // Undoes this call's propagation after a conflict or a cut as well. The branching variable is
    // not on the trail and is reset in the loop above.
    for (int v : trail) {
      value[v] = 0;
    }
  }

  std::vector<int> value;
  int64_t best = 0;
};

class CoreGuidedMaxSat : public RecordingMaxSat {
 protected:
  int64_t optimum() override {
    DpllSolver sat(&cfg.dpll, nullptr);
    // Maps variable numbers from 1 to the solver's from 0, creating solver variables up to the one
    // asked for.
    auto var = [&](int32_t l) {
      const int v = std::abs(l) - 1;
      while (sat.next_var() <= v) {
        sat.new_var();
      }
      return v;
    };
    auto lit = [&](int32_t l) { return dpll::mk_lit(var(l), l < 0); };
    // Takes the clause by value, so the in-place call works on a copy and the caller's literals
    // stay as they were.
    auto add = [&](std::vector<dpll::Lit> c) { sat.add_clause_inplace(c, false, true); };
    for (const Clause& c : hard) {
      std::vector<dpll::Lit> lits;
      for (int32_t l : c) {
        lits.push_back(lit(l));
      }
      add(lits);
    }
    // Reserves the variables of the problem before any fresh one is made, so that assumptions and
    // relaxations cannot share a number with them.
    var(vars());
    // Each soft clause is switched on by a fresh assumption.
    struct Soft {
      std::vector<dpll::Lit> clause;
      int64_t weight;
      dpll::Lit on;
    };
    std::vector<Soft> softs;
    auto make_soft = [&](std::vector<dpll::Lit> clause, int64_t w) {
      const int a = sat.new_var();
      // The clause is extended by the negated assumption: assuming a enforces it, while without
      // that assumption a can be false and the clause is satisfied for free. The unguarded form is
      // kept for building relaxed versions later.
      std::vector<dpll::Lit> guarded = clause;
      guarded.push_back(dpll::mk_lit(a, true));
      add(guarded);
      softs.push_back({clause, w, dpll::mk_lit(a, false)});
    };
    for (const auto& [clause, w] : soft) {
      std::vector<dpll::Lit> lits;
      for (int32_t l : clause) {
        lits.push_back(lit(l));
      }
      if (w > 0) {
        make_soft(lits, w);
      }
    }
    int64_t cost = 0;
    for (;;) {
      std::vector<dpll::Lit> assumptions;
      for (const Soft& s : softs) {
        assumptions.push_back(s.on);
      }
      if (sat.solve(assumptions)) {
        // Copies the problem's own variables only; assumption and relaxation variables lie beyond
        // the model's size.
        for (int v = 0; v < static_cast<int>(model.size()) - 1 && v < sat.next_var(); ++v) {
          model[v + 1] = sat.get_model()[v] == l_True;
        }
        return cost;
      }
      std::vector<std::size_t> core;
      for (dpll::Lit l : sat.get_final_conflict()) {
        for (std::size_t i = 0; i < softs.size(); ++i) {
          if (softs[i].on == dpll::neg(l) || softs[i].on == l) {
            core.push_back(i);
          }
        }
      }
      // No assumption took part in the conflict, so the hard clauses alone are contradictory.
      if (core.empty()) {
        return -1;
      }
      int64_t m = std::numeric_limits<int64_t>::max();
      for (std::size_t i : core) {
        m = std::min(m, softs[i].weight);
      }
      // At least one member of the core must be violated, which costs no less than its smallest
      // weight. For weights 3 and 5 the cost rises by 3.
      cost += m;
      std::vector<int> relax;
      std::vector<Soft> next;
      std::vector<bool> in_core(softs.size(), false);
      for (std::size_t i : core) {
        in_core[i] = true;
      }
      for (std::size_t i = 0; i < softs.size(); ++i) {
        if (!in_core[i]) {
          next.push_back(softs[i]);
        }
      }
      // The core's indices refer to this old order, while make_soft() appends to softs, so a copy
      // is needed. The replaced clauses stay in the solver but are switched off, as their
      // assumptions are no longer made.
      const std::vector<Soft> old = softs;
      softs = next;
      for (std::size_t i : core) {
        // The weight above the minimum stays on the unrelaxed clause. With 3 and 5, the second is
        // split into a plain copy of weight 2 and a relaxed one of weight 3, while the first
        // returns only relaxed.
        if (old[i].weight > m) {
          make_soft(old[i].clause, old[i].weight - m);
        }
        const int r = sat.new_var();
        relax.push_back(r);
        std::vector<dpll::Lit> relaxed = old[i].clause;
        relaxed.push_back(dpll::mk_lit(r, false));
        make_soft(relaxed, m);
      }
      // At most one relaxation of a core is used.
      for (std::size_t i = 0; i < relax.size(); ++i) {
        for (std::size_t j = i + 1; j < relax.size(); ++j) {
          // One binary clause for each pair, so three relaxations give three clauses and a core of
          // one gives none. Without them a single charge could excuse several violated clauses,
          // and the cost would come out too low.
          add({dpll::mk_lit(relax[i], true), dpll::mk_lit(relax[j], true)});
        }
      }
    }
  }

 private:
  // A member because each run's local solver is given a pointer into it and must not outlive it.
  Configuration cfg;
};

}  // namespace zolt::opt::testing

#endif
