// The engine hook of an outside SAT engine, driven by a plain DPLL search
// written here behind the outside-engine interface: compared with the
// engine's own search and brute force on random problems with a test
// theory and backtrack points, and the hook's callback bracket, deferred
// backtracks, range checks and clause, solve and conflict handling.
#include "dpll_test_util.h"
#include "smt/dpll/externaldpllenginehook.h"
#include "smt/dpll/theorymanager.h"
#include "theory_test_util.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>

namespace {

using zolt::ExternalDpllEngineHook;
using zolt::TheoryLit;
using zolt::dpll::Lit;

// A chronological DPLL search without learning: a conflict flips the
// newest decision, which then counts as implied one level lower. Theory
// implications are checked against the reasons the hook gives for them.
class PlainDpll : public zolt::dpll::ExternalDpllInterface {
 public:
  // Takes a zero-terminated clause and stores it without the terminator. False means refused,
  // either because the test asked for it through reject_next or because an integer names no
  // variable. An empty clause is accepted and makes the next propagate() fail.
  bool add_clause(const std::vector<int>& c, bool, bool in_callback) override {
    EXPECT_EQ(c.back(), 0);
    if (reject_next > 0) {
      --reject_next;
      return false;
    }
    std::vector<int> cl(c.begin(), c.end() - 1);
    for (int a : cl) {
      if (a == 0 || std::abs(a) > nvars) {
        return false;
      }
    }
    clauses.push_back(cl);
    added_in_callback += in_callback ? 1 : 0;
    return true;
  }
  bool solve(const std::vector<int>& assumptions, std::vector<int>& conflict) override;
  // Gives 0 for a variable outside the last model, and for every variable after an unsatisfiable
  // solve, since solve() clears the model first.
  int model_value(int v) override { return v >= 1 && v <= static_cast<int>(model.size()) ? model[v - 1] : 0; }
  void set_decision_var(int, bool) override {}
  void set_frozen(int v, bool f) override { frozen.at(v - 1) = f; }
  int new_var(bool, bool) override {
    ++nvars;
    val.push_back(0);
    frozen.push_back(false);
    return nvars;
  }
  void enqueue_assignment(int lit) override { implied.push_back(lit); }
  // Drops each clause that mentions v in either sign. Theory reasons kept by propagate() sit in
  // the same list, so they go too when they mention v.
  void remove_clauses_containing(int v) override {
    clauses.erase(std::remove_if(clauses.begin(), clauses.end(),
                                 [v](const std::vector<int>& c) {
                                   return std::find_if(c.begin(), c.end(), [v](int a) { return std::abs(a) == v; }) !=
                                          c.end();
                                 }),
                  clauses.end());
  }
  void reset_interface() override {}
  void fiver_reset() override { ++fiver_resets; }
  void set_callback_sink(zolt::dpll::DpllCallbackEvents* e) override { ev = e; }

  int nvars = 0;
  std::vector<std::vector<int>> clauses;
  // Variables count from 1 in the interface but index these vectors from 0, so variable 3 lives in
  // val[2] and frozen[2].
  std::vector<int> val;  // 1, -1, 0 by variable - 1
  std::vector<bool> frozen;
  std::vector<int> model;
  std::vector<std::vector<int>> solve_calls;  // the raw assumption vectors
  std::vector<int> final_answer;              // what the next solve reports as conflict, when set
  // reject_next counts how many coming add_clause() calls to refuse; the others only count events
  // for the tests to read.
  int reject_next = 0, fiver_resets = 0, added_in_callback = 0, reasons_checked = 0;
  zolt::dpll::DpllCallbackEvents* ev = nullptr;

 private:
  // The value seen from the literal's side: with val[2] == -1, value(3) is -1 and value(-3) is 1.
  int value(int a) const { return a > 0 ? val[a - 1] : -val[-a - 1]; }
  int level() const { return static_cast<int>(level_start.size()); }
  // The literal must be unassigned. It belongs to the newest level, so new_level() has to come
  // first when it is a decision or an assumption.
  void assign(int a) {
    val[std::abs(a) - 1] = a > 0 ? 1 : -1;
    trail.push_back(a);
    ev->inform_hook_of_assignment(a);
  }
  void new_level(int decision) {
    // The trail size at opening marks where the level's literals begin, which lets backtrack() cut
    // the trail there.
    level_start.push_back(static_cast<int>(trail.size()));
    decisions.push_back(decision);
    ev->inform_hook_of_new_level();
  }
  void backtrack(int to) {
    if (to >= level()) {
      return;
    }
    // level_start[to] is the trail size when level to + 1 was opened, so levels up to `to`
    // survive. With to == 0, what was assigned before the first level stays.
    while (static_cast<int>(trail.size()) > level_start[to]) {
      val[std::abs(trail.back()) - 1] = 0;
      trail.pop_back();
    }
    level_start.resize(to);
    decisions.resize(to);
    // Queued implications may rest on assignments just undone, so none may outlive the backtrack.
    implied.clear();
    ev->inform_hook_of_backtrack(to);
  }
  // False when every decision above the assumption levels is flipped.
  bool flip(int fixed) {
    // The lowest `fixed` levels hold assumptions, which must not be flipped. Once only they
    // remain, both values of every decision have been tried and the caller reports unsatisfiable.
    if (level() <= fixed) {
      return false;
    }
    // Read before backtrack(), which shrinks decisions. With the decision -5 at level 4, the
    // search returns to level 3 and assigns 5 there, so undoing level 3 later undoes the flip as
    // well.
    const int d = decisions.back();
    backtrack(level() - 1);
    assign(-d);
    return true;
  }
  // False on a conflict.
  bool propagate() {
    // Runs queued theory implications and clause sweeps until neither assigns anything. Each
    // further round needs a new assignment, so the loop ends. On a conflict the trail is left as
    // it is, for the caller to flip or give up.
    for (bool changed = true; changed;) {
      changed = false;
      while (!implied.empty()) {
        const int a = implied.front();
        implied.erase(implied.begin());
        if (value(a) == 1) {
          continue;
        }
        std::vector<int> reason;
        // Asked before the literal is assigned, so the other literals of the reason can be checked
        // as false already. With 2 true and -3 implied, the reason {-3, -2} passes: it holds -3,
        // and -2 is false.
        ev->ask_hook_for_theory_reason(a, reason);
        EXPECT_EQ(reason.back(), 0);
        reason.pop_back();
        bool has = false, others_false = true;
        for (int b : reason) {
          has = has || b == a;
          others_false = others_false && (b == a || value(b) == -1);
        }
        EXPECT_TRUE(has && others_false) << "a reason that does not imply its literal";
        ++reasons_checked;
        // Stored as an ordinary clause, so after a backtrack the sweep below can derive the
        // literal without asking the hook again.
        clauses.push_back(reason);
        // The implied literal is already false, and so is the rest of its reason: the reason is
        // itself the conflicting clause.
        if (value(a) == -1) {
          return false;
        }
        assign(a);
        changed = true;
      }
      for (const auto& c : clauses) {
        int open = 0, last = 0;
        bool sat = false;
        for (int a : c) {
          const int x = value(a);
          sat = sat || x == 1;
          // A literal written twice is counted twice, so {1, 1} is not seen as unit here. Deciding
          // -1 then falsifies it and the flip assigns 1, so the answer is unaffected.
          if (x == 0) {
            ++open;
            last = a;
          }
        }
        if (sat) {
          continue;
        }
        // Also reached by an empty clause, which is a conflict at any level.
        if (open == 0) {
          return false;
        }
        if (open == 1) {
          assign(last);
          changed = true;
        }
      }
    }
    return true;
  }

  std::vector<int> trail, level_start, decisions, implied;
};

// Assumption i gets level i + 1 to itself, and free decisions come above level k. The loop
// propagates, consults the hook, then places the next assumption or decision. Every way out
// returns to level 0, where root assignments remain for the next call.
bool PlainDpll::solve(const std::vector<int>& raw, std::vector<int>& conflict) {
  solve_calls.push_back(raw);
  EXPECT_EQ(raw.back(), 0);
  const std::vector<int> as(raw.begin(), raw.end() - 1);
  const int k = static_cast<int>(as.size());
  conflict.clear();
  model.clear();
  implied.clear();
  // Reports the first `upto` assumptions negated: with assumptions {3, -5, 7} and a conflict at
  // level 2, the conflict is {-3, 5}. It is not minimized. A final_answer set by a test replaces
  // it entirely.
  auto unsat = [&](int upto) {
    // The assumptions of the levels involved, negated.
    for (int i = 0; i < upto && i < k; ++i) {
      conflict.push_back(-as[i]);
    }
    if (!final_answer.empty()) {
      conflict = final_answer;
    }
    backtrack(0);
    return false;
  };
  std::vector<int> out;
  for (;;) {
    if (!propagate()) {
      // A conflict at level 0 involves no assumption, so the reported conflict is empty.
      if (level() == 0) {
        return unsat(0);
      }
      if (!flip(k)) {
        return unsat(level());
      }
      continue;
    }
    out.clear();
    // Returns 0 when `out` holds a clause to be treated as a conflict, 1 when propagation must run
    // again, and 2 when the hook has nothing to add.
    const int r = ev->no_conflict_ater_bcp(out);
    if (r == 0 || r == 1) {
      if (r == 0) {
        EXPECT_EQ(out.back(), 0);
        clauses.emplace_back(out.begin(), out.end() - 1);
        if (level() == 0) {
          return unsat(0);
        }
        if (!flip(k)) {
          return unsat(level());
        }
      }
      continue;
    }
    if (level() < k) {
      const int a = as[level()];
      // Earlier assumptions force this one false, so it belongs to the conflict too. With
      // assumptions {1, -2} and a clause {-1, 2}, level 1 propagates 2, and level() + 1 gives {-1,
      // 2}.
      if (value(a) == -1) {
        return unsat(level() + 1);
      }
      // The level is opened even if the assumption already holds, because as[level()] relies on
      // one level per assumption. The 0 is a placeholder that flip() never reaches.
      new_level(0);
      if (value(a) == 0) {
        assign(a);
      }
      continue;
    }
    int pick = 0;
    for (int v = 1; v <= nvars && !pick; ++v) {
      if (val[v - 1] == 0) {
        pick = v;
      }
    }
    // Everything is assigned, so the hook has the last word. A result of 1 goes round the loop
    // again, where variables or implications that appeared meanwhile are picked up.
    if (pick == 0) {
      out.clear();
      const int m = ev->model_found(out);
      if (m == 2) {
        // Copied before the backtrack, which erases the values above level 0.
        model = val;
        backtrack(0);
        return true;
      }
      if (m == 0) {
        clauses.emplace_back(out.begin(), out.end() - 1);
        if (level() == 0) {
          return unsat(0);
        }
        if (!flip(k)) {
          return unsat(level());
        }
      }
      continue;
    }
    // Negative first: clauses of the tests are biased the other way.
    new_level(-pick);
    assign(-pick);
  }
}

// At most one of the atoms p(c) is true. Conflicts over two true atoms,
// eager implications with their reasons, and lemmas over pairs of atoms.
class AtMostOneSolver : public zolt::TheorySolver {
 public:
  AtMostOneSolver(zolt::TermManager* m, bool lemmas) : TheorySolver(m), lemmas_on(lemmas) {}
  const char* get_name() const override { return "euf"; }
  std::pair<bool, bool> tell_atom(const zolt::Term_* a) override {
    // Pairs only neighbours in the order told: for atoms 0, 1 and 2 the lemmas cover (0,1) and
    // (1,2). The pair (0,2) is left to implications and conflicts. Each lemma follows from the
    // theory, so turning them on cannot change an answer.
    if (lemmas_on && !told.empty()) {
      lemmas.push_back({zolt::mk_tlit(told.back(), true), zolt::mk_tlit(a, true)});
    }
    told.push_back(a);
    return {true, true};
  }
  // The atom must have been told before and not yet retracted.
  void retract_atom(const zolt::Term_* a) override { told.erase(std::find(told.begin(), told.end(), a)); }
  void new_decision_level() override { ++level; }
  void cancel_until(int to) override {
    // Entries are appended with the current level, so levels never decrease along the vector and
    // popping from the back is enough.
    while (!on.empty() && on.back().first > to) {
      on.pop_back();
    }
    level = to;
    // The implications came from a true atom that may have just been removed.
    implied.clear();
  }
  bool assume(TheoryLit l) override {
    // Only true atoms matter to this theory; a false one is accepted without a record. The first
    // true atom implies the negation of all others told so far. A second one is recorded before
    // false is returned, since get_conflict() needs it there.
    if (!zolt::tlit_negated(l)) {
      on.emplace_back(level, zolt::tlit_atom(l));
      if (on.size() == 1) {
        for (const zolt::Term_* t : told) {
          if (t != on[0].second) {
            implied.push_back(zolt::mk_tlit(t, true));
          }
        }
      }
    }
    return on.size() <= 1;
  }
  bool check(bool) override { return on.size() <= 1; }
  // Needs at least two true atoms. If p(c0) came first and p(c2) last, exactly those two are
  // reported, both as positive literals.
  void get_conflict(std::vector<TheoryLit>& out) override {
    out.push_back(zolt::mk_tlit(on[0].second));
    out.push_back(zolt::mk_tlit(on.back().second));
  }
  TheoryLit get_next_implied() override {
    if (implied.empty()) {
      return zolt::tlit_Undef;
    }
    const TheoryLit l = implied.back();
    implied.pop_back();
    return l;
  }
  bool get_explanation(TheoryLit, bool, std::vector<TheoryLit>& out) override {
    // Implications are produced only when a first atom becomes true, so that atom explains each of
    // them, whichever literal is asked about. With no true atom, at() throws.
    out.push_back(zolt::mk_tlit(on.at(0).second));
    return true;
  }
  bool has_lemmas() override { return !lemmas.empty(); }
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemmas.front();
    lemmas.erase(lemmas.begin());
    zolt::TheoryLemmaInfo info;
    // A running number serves as the handle, which makes every lemma's handle distinct and
    // non-null. It points to nothing and must not be dereferenced.
    info.lemma = reinterpret_cast<void*>(uintptr_t(++handed));
    return info;
  }

  bool lemmas_on;
  int level = 0, handed = 0;
  std::vector<const zolt::Term_*> told;
  std::vector<std::pair<int, const zolt::Term_*>> on;
  std::vector<TheoryLit> implied;
  std::vector<std::vector<TheoryLit>> lemmas;
};

// One solver stack: an engine (the hook over PlainDpll, or the engine's
// own search), its theory manager and the atoms' variables.
struct HookStack {
  theory_test::Terms& t;
  // Members are destroyed in reverse order, so the theory manager goes before the engine it points
  // to, and the engine before the outside solver and the configuration. Keep this order when
  // adding fields.
  zolt::Configuration cfg;
  PlainDpll outside;
  std::unique_ptr<zolt::DpllSolver> engine;
  std::unique_ptr<zolt::TheoryManager> tm;
  AtMostOneSolver* amo = nullptr;

  HookStack(theory_test::Terms& terms, bool hook, bool with_theory, bool lemmas) : t(terms) {
    if (hook) {
      // Held by its own type until the interface is set, since the engine member knows only the
      // base class; the unique_ptr then takes ownership.
      auto* h = new ExternalDpllEngineHook(&cfg.dpll, &t.m);
      h->set_dpll_engine_interface(&outside);
      engine.reset(h);
    } else {
      engine = std::make_unique<zolt::DpllSolver>(&cfg.dpll, &t.m);
    }
    if (with_theory) {
      auto factory = [this, lemmas](int index, zolt::Configuration::Theory* c, zolt::TermManager* m,
                                    zolt::DpllSolver* d,
                                    const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
        // Only slot 0 is replaced by the test theory; the other slots keep their default solvers.
        if (index == 0) {
          return {amo = new AtMostOneSolver(m, lemmas), true};
        }
        return zolt::default_theory_solver_factory(index, c, m, d, made);
      };
      tm = std::make_unique<zolt::TheoryManager>(&cfg.theory, &t.m, engine.get(), factory);
      engine->set_theory_manager(tm.get());
    }
  }
  // An unchecked cast, valid only for a stack built with hook == true.
  ExternalDpllEngineHook* hook() { return static_cast<ExternalDpllEngineHook*>(engine.get()); }
};

// Problem variables from 1: bools first, then the atoms p(c_i).
struct HookProblem {
  int bools = 0, atoms = 0;
  std::vector<const zolt::Term_*> atom_terms;
  std::vector<int> var_hook, var_own;  // engine variable per problem variable
};

bool hook_holds(const HookProblem& p, const std::vector<std::vector<int>>& clauses, uint32_t m) {
  // Bit x - 1 of m is the value of variable x. With m == 5, variables 1 and 3 are true and 2 is
  // false, so val(-2) holds.
  auto val = [m](int x) { return (((m >> (std::abs(x) - 1)) & 1u) != 0) == (x > 0); };
  for (const auto& c : clauses) {
    bool sat = false;
    for (int x : c) {
      sat = sat || val(x);
    }
    if (!sat) {
      return false;
    }
  }
  // The theory's side of the check: with 2 bools and 3 atoms, the atoms are variables 3 to 5, and
  // a mask setting both 3 and 4 is rejected even if all clauses hold.
  int on = 0;
  for (int j = 0; j < p.atoms; ++j) {
    on += val(p.bools + j + 1) ? 1 : 0;
  }
  return on <= 1;
}

bool hook_brute(const HookProblem& p, const std::vector<std::vector<int>>& clauses) {
  // The caller makes at most 4 bools and 3 atoms, so at most 128 assignments are tried. The sum
  // must stay below 32 for the shift.
  for (uint32_t m = 0; m < (1u << (p.bools + p.atoms)); ++m) {
    if (hook_holds(p, clauses, m)) {
      return true;
    }
  }
  return false;
}

std::vector<Lit> to_engine(const std::vector<int>& c, const std::vector<int>& vars) {
  std::vector<Lit> out;
  for (int x : c) {
    // Problem variables count from 1 and engine variables from 0. With vars {5, 7}, the integer -2
    // becomes the negated literal of engine variable 7.
    out.push_back(zolt::dpll::mk_lit(vars[std::abs(x) - 1], x < 0));
  }
  return out;
}

TEST(ExternalHook, AgreesWithTheEngineAndBruteForceUnderBacktrackPoints) {
  // A fixed seed and plain remainders, rather than library distributions, give the same problems
  // on each platform, so the count thresholds at the end are repeatable.
  std::mt19937 rng(122);
  int sat = 0, unsat = 0, reasons = 0, lemma_clauses = 0;
  for (int round = 0; round < 80; ++round) {
    theory_test::Terms t;
    HookProblem p;
    p.bools = 2 + static_cast<int>(rng() % 3);
    p.atoms = static_cast<int>(rng() % 4);
    const bool lemmas = rng() % 2;
    // Both stacks share the terms but number their variables on their own, hence the two variable
    // maps.
    HookStack h(t, true, true, lemmas), own(t, false, true, lemmas);
    for (int j = 0; j < p.bools; ++j) {
      const auto* b = t.cnst(("b" + std::to_string(j)).c_str(), t.B);
      int vh = -1, vo = -1;
      h.engine->make_proxy(b, &vh);
      own.engine->make_proxy(b, &vo);
      p.var_hook.push_back(vh);
      p.var_own.push_back(vo);
    }
    for (int j = 0; j < p.atoms; ++j) {
      const auto* a = t.pred("p", t.cnst(("c" + std::to_string(j)).c_str(), t.U));
      int vh = -1, vo = -1;
      h.engine->make_proxy(a, &vh);
      own.engine->make_proxy(a, &vo);
      p.var_hook.push_back(vh);
      p.var_own.push_back(vo);
    }
    const int n = p.bools + p.atoms;
    auto random_clauses = [&](int count) {
      std::vector<std::vector<int>> cs;
      for (int i = 0; i < count; ++i) {
        std::vector<int> c;
        const int len = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < len; ++k) {
          const int v = 1 + static_cast<int>(rng() % n);
          // Positive two times in three. This pushes several atoms towards true at once, which is
          // what makes the at-most-one theory conflict and imply.
          c.push_back((rng() % 3) ? v : -v);
        }
        cs.push_back(c);
      }
      return cs;
    };
    // One frame per open backtrack point, with the base clauses first. Pushing and popping frames
    // in step with the engines keeps the brute-force problem equal to theirs.
    std::vector<std::vector<std::vector<int>>> frames{random_clauses(n / 2)};
    auto add = [&](const std::vector<std::vector<int>>& cs) {
      for (const auto& c : cs) {
        auto lh = to_engine(c, p.var_hook);
        auto lo = to_engine(c, p.var_own);
        h.engine->add_clause_inplace(lh);
        own.engine->add_clause_inplace(lo);
      }
    };
    add(frames[0]);
    auto check = [&](const char* step) {
      std::vector<std::vector<int>> active;
      for (const auto& f : frames) {
        active.insert(active.end(), f.begin(), f.end());
      }
      const bool expected = hook_brute(p, active);
      const bool got = h.engine->solve();
      // A failed ASSERT leaves only this lambda, not the test, so later steps still run.
      ASSERT_EQ(got, expected) << "round " << round << " " << step;
      ASSERT_EQ(own.engine->solve(), expected) << "round " << round << " " << step;
      if (got) {
        ++sat;
        h.engine->build_model();
        // Rebuilds the mask in the layout hook_holds() reads, bit j for problem variable j + 1. An
        // undefined value counts as false.
        uint32_t m = 0;
        for (int j = 0; j < n; ++j) {
          m |= (h.engine->get_model_value(p.var_hook[j]) == zolt::l_True ? 1u : 0u) << j;
        }
        EXPECT_TRUE(hook_holds(p, active, m)) << "round " << round << " " << step;
      } else {
        ++unsat;
      }
    };
    check("base");
    for (int depth = 0; depth < 2; ++depth) {
      h.engine->push_backtrack_point();
      own.engine->push_backtrack_point();
      frames.push_back(random_clauses(1 + static_cast<int>(rng() % n)));
      add(frames.back());
      check("pushed");
    }
    for (int depth = 0; depth < 2; ++depth) {
      h.engine->pop_backtrack_point();
      own.engine->pop_backtrack_point();
      frames.pop_back();
      check("popped");
    }
    // Totals over all rounds. Five checks in each of 80 rounds make 400 answers, and the bounds
    // below make sure that both outcomes, theory reasons and clauses added in callbacks really
    // occurred.
    reasons += h.outside.reasons_checked;
    lemma_clauses += h.outside.added_in_callback;
  }
  EXPECT_GT(sat, 50);
  EXPECT_GT(unsat, 50);
  EXPECT_GT(reasons, 0);
  EXPECT_GT(lemma_clauses, 0);
}

TEST(ExternalHook, AssumptionsKeepThePointsAndTheFinalConflictIsACore) {
  std::mt19937 rng(221);
  int cores = 0;
  for (int round = 0; round < 60; ++round) {
    theory_test::Terms t;
    HookStack h(t, true, false, false);
    const int n = 4;
    std::vector<int> vars;
    for (int j = 0; j < n; ++j) {
      int v = -1;
      h.engine->make_proxy(t.cnst(("v" + std::to_string(j)).c_str(), t.B), &v);
      vars.push_back(v);
    }
    const auto base = dpll_test::random_kcnf(rng, n, 3, 3, false);
    for (const auto& c : base) {
      auto l = to_engine(c, vars);
      h.engine->add_clause_inplace(l);
    }
    // A point whose clauses may contradict what is assumed.
    h.engine->push_backtrack_point();
    const auto guarded = dpll_test::random_kcnf(rng, n, 2, 2, false);
    for (const auto& c : guarded) {
      auto l = to_engine(c, vars);
      h.engine->add_clause_inplace(l);
    }
    // Variables 1 to 3 are assumed with random signs, while variable 4 stays free for the search.
    std::vector<int> as{(rng() & 1) ? 1 : -1, (rng() & 1) ? 2 : -2, (rng() & 1) ? 3 : -3};
    auto all = base;
    all.insert(all.end(), guarded.begin(), guarded.end());
    const bool expected = dpll_test::brute_force(all, n, as);
    const auto lits = to_engine(as, vars);
    ASSERT_EQ(h.engine->solve(lits), expected) << "round " << round;
    if (!expected) {
      // The negations of the final conflict are themselves inconsistent
      // with the clauses of the open point.
      std::vector<int> core;
      for (Lit l : h.engine->get_final_conflict()) {
        EXPECT_FALSE(h.engine->is_btpoint_var(zolt::dpll::var(l)));
        // Flips each conflict literal back into the assumption it came from. Using var + 1 as the
        // problem variable relies on the four proxies having engine variables 0 to 3.
        core.push_back(zolt::dpll::sign(l) ? zolt::dpll::var(l) + 1 : -(zolt::dpll::var(l) + 1));
      }
      EXPECT_FALSE(dpll_test::brute_force(all, n, core)) << "round " << round;
      // An empty core means the clauses contradict without any assumption, so only the others show
      // that assumptions were reported.
      cores += core.empty() ? 0 : 1;
    }
    // The freezing of the assumption variables is as before.
    for (int v : vars) {
      EXPECT_TRUE(h.outside.frozen.at(v));
    }
  }
  EXPECT_GT(cores, 0);
}

TEST(ExternalHook, SolveCallsAndRefusals) {
  theory_test::Terms t;
  HookStack h(t, true, false, false);
  int a = -1;
  h.engine->make_proxy(t.cnst("a", t.B), &a);
  EXPECT_TRUE(h.engine->solve());
  EXPECT_EQ(h.outside.solve_calls.back(), std::vector<int>{0});

  // A stack of points whose clauses contradict: unsatisfiable also when
  // solved under assumptions.
  const int p1 = h.engine->push_backtrack_point();
  std::vector<Lit> pos{zolt::dpll::mk_lit(a)};
  h.engine->add_clause_inplace(pos);
  const int p2 = h.engine->push_backtrack_point();
  std::vector<Lit> negl{zolt::dpll::mk_lit(a, true)};
  h.engine->add_clause_inplace(negl);
  EXPECT_FALSE(h.engine->solve());
  // The points come first, oldest to newest, as their variable plus one, then any assumptions,
  // then the closing 0.
  EXPECT_EQ(h.outside.solve_calls.back(), (std::vector<int>{p1 + 1, p2 + 1, 0}));
  EXPECT_FALSE(h.engine->solve(std::vector<Lit>()));
  EXPECT_FALSE(h.engine->solve(std::vector<Lit>{zolt::dpll::mk_lit(a)}));
  EXPECT_EQ(h.outside.solve_calls.back(), (std::vector<int>{p1 + 1, p2 + 1, a + 1, 0}));
  h.engine->pop_backtrack_point();
  EXPECT_TRUE(h.engine->solve());
  // An assumption's variable is frozen for the call only.
  h.engine->set_frozen(a, false);
  EXPECT_TRUE(h.engine->solve(std::vector<Lit>{zolt::dpll::mk_lit(a)}));
  EXPECT_FALSE(h.outside.frozen.at(a));

  // The outside engine's final conflict reaches the engine, point
  // literals left out; integers naming no variable are refused.
  h.outside.final_answer = {-(a + 1), -(p1 + 1)};
  EXPECT_FALSE(h.engine->solve(std::vector<Lit>{zolt::dpll::mk_lit(a, true)}));
  EXPECT_EQ(h.engine->get_final_conflict(), std::vector<Lit>{zolt::dpll::mk_lit(a, true)});
  h.outside.final_answer = {99};
  EXPECT_EQ(
      theory_test::error_of<zolt::Exception>([&] { h.engine->solve(std::vector<Lit>{zolt::dpll::mk_lit(a, true)}); }),
      "external SAT solver passed an invalid literal: 99");
  h.outside.final_answer.clear();

  // A refused clause is kept and offered again before the next solve;
  // refused again, the solve fails instead of answering for less.
  h.engine->pop_backtrack_point();
  h.outside.reject_next = 1;
  std::vector<Lit> unit{zolt::dpll::mk_lit(a, true)};
  h.engine->add_clause_inplace(unit);
  EXPECT_EQ(h.hook()->get_rejected_clauses().size(), 1u);
  EXPECT_TRUE(h.engine->solve(std::vector<Lit>()));
  EXPECT_TRUE(h.hook()->get_rejected_clauses().empty());
  EXPECT_FALSE(h.engine->solve(std::vector<Lit>{zolt::dpll::mk_lit(a)}));
  // One refusal for the add and one for the new offer before the solve. Without the clause the
  // problem is satisfiable, but with it a and its negation clash, so answering anyway would be
  // wrong.
  h.outside.reject_next = 2;
  std::vector<Lit> other{zolt::dpll::mk_lit(a)};
  h.engine->add_clause_inplace(other);
  EXPECT_EQ(theory_test::error_of<zolt::Exception>([&] { h.engine->solve(); }),
            "the external SAT solver rejected a clause");
  EXPECT_EQ(h.hook()->get_rejected_clauses().size(), 1u);

  // Proof generation cannot go with an outside engine.
  zolt::Configuration cfg;
  cfg.proof_generation = true;
  EXPECT_EQ(theory_test::error_of<zolt::Exception>([&] { ExternalDpllEngineHook bad(&cfg.dpll, &t.m); }),
            "proof generation is not compatible with external SAT solvers");
}

TEST(ExternalHook, CallbackBracketAndDeferredBacktracks) {
  theory_test::Terms t;
  HookStack h(t, true, false, false);
  ExternalDpllEngineHook* k = h.hook();
  auto* ev = k->get_events();
  std::vector<int> vars;
  for (int j = 0; j < 4; ++j) {
    int v = -1;
    k->make_proxy(t.cnst(("x" + std::to_string(j)).c_str(), t.B), &v);
    // Stored as the outside engine's integers, one above the engine variable; calls on k itself
    // subtract the one again.
    vars.push_back(v + 1);
  }
  // With no theory, nothing new after propagation.
  std::vector<int> out;
  EXPECT_EQ(ev->no_conflict_ater_bcp(out), 2);
  EXPECT_TRUE(out.empty());

  ev->inform_hook_of_new_level();
  ev->inform_hook_of_assignment(vars[0]);
  ev->inform_hook_of_new_level();
  ev->inform_hook_of_assignment(-vars[1]);
  ev->inform_hook_of_new_level();
  ev->inform_hook_of_assignment(vars[2]);
  EXPECT_EQ(k->decision_level(), 3u);

  // Inside the bracket a backtrack waits; a second request only lowers
  // the target and drops what was assigned after the first.
  k->set_incallback();
  ev->inform_hook_of_backtrack(2);
  EXPECT_EQ(k->decision_level(), 3u);
  ev->inform_hook_of_assignment(vars[3]);
  ev->inform_hook_of_backtrack(1);
  // Level 2 lies above the pending target 1, so the request changes nothing.
  ev->inform_hook_of_backtrack(2);
  EXPECT_EQ(k->get_pending_cancel_level(), 1);
  ev->inform_hook_of_assignment(-vars[3]);
  // An assignment made while a backtrack waits is held back as well, because it belongs to the
  // lower level that the engine has not reached yet.
  EXPECT_EQ(k->value(vars[3] - 1), zolt::l_Undef);
  k->unset_incallback();
  EXPECT_EQ(k->decision_level(), 1u);
  EXPECT_EQ(k->value(vars[1] - 1), zolt::l_Undef);
  // False, not true: the assignment made between the two requests was dropped, and the later one
  // was applied at level 1 after the backtrack.
  EXPECT_EQ(k->value(vars[3] - 1), zolt::l_False);
  EXPECT_EQ(k->get_level(vars[3] - 1), 1);
  EXPECT_EQ(k->get_pending_cancel_level(), -1);

  // Outside the bracket it takes effect at once.
  ev->inform_hook_of_backtrack(0);
  EXPECT_EQ(k->decision_level(), 0u);
  EXPECT_TRUE(k->get_trail().empty());

  // Integers naming no variable are refused before they index anything.
  for (int bad : {0, 5, -5, 1000}) {
    EXPECT_THROW(ev->inform_hook_of_assignment(bad), zolt::Exception) << bad;
    EXPECT_THROW(ev->ask_hook_for_theory_reason(bad, out), zolt::Exception) << bad;
  }
  EXPECT_THROW(ev->inform_hook_of_backtrack(-1), zolt::Exception);

  // A false clause added inside a callback is preceded by fiver_reset;
  // the same clause outside a callback is not.
  ev->inform_hook_of_new_level();
  ev->inform_hook_of_assignment(vars[0]);
  std::vector<Lit> c{zolt::dpll::mk_lit(vars[0] - 1, true)};
  const int before = h.outside.fiver_resets;
  k->add_clause_inplace(c);
  EXPECT_EQ(h.outside.fiver_resets, before);
  k->set_incallback();
  // Both literals are false once vars[2] is assigned false on the next line, so the clause
  // conflicts when it is added.
  std::vector<Lit> d{zolt::dpll::mk_lit(vars[0] - 1, true), zolt::dpll::mk_lit(vars[2] - 1)};
  ev->inform_hook_of_assignment(-vars[2]);
  k->add_clause_inplace(d);
  EXPECT_EQ(h.outside.fiver_resets, before + 1);
  k->unset_incallback();
  ev->inform_hook_of_backtrack(0);
}

// A theory whose first complete check makes a variable in the engine, as
// theory combination does with the atoms of interface equalities.
class VarMakingSolver : public zolt::TheorySolver {
 public:
  VarMakingSolver(zolt::TermManager* m, zolt::DpllSolver* e) : TheorySolver(m), engine(e) {}
  const char* get_name() const override { return "euf"; }
  std::pair<bool, bool> tell_atom(const zolt::Term_*) override { return {true, true}; }
  bool check(bool approx) override {
    // The flag limits this to one variable. Making one on each complete check would keep every
    // model from being accepted.
    if (!approx && !made) {
      made = true;
      engine->new_var();
    }
    return true;
  }
  zolt::DpllSolver* engine;
  bool made = false;
};

TEST(ExternalHook, ModelIsNotAcceptedWhileACallbackMadeAVariable) {
  theory_test::Terms t;
  zolt::Configuration cfg;
  PlainDpll outside;
  ExternalDpllEngineHook hook(&cfg.dpll, &t.m);
  hook.set_dpll_engine_interface(&outside);
  auto factory = [&hook](int index, zolt::Configuration::Theory* c, zolt::TermManager* m, zolt::DpllSolver* d,
                         const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
    if (index == 0) {
      return {new VarMakingSolver(m, &hook), true};
    }
    return zolt::default_theory_solver_factory(index, c, m, d, made);
  };
  zolt::TheoryManager tm(&cfg.theory, &t.m, &hook, factory);
  hook.set_theory_manager(&tm);
  int a = -1;
  hook.make_proxy(t.pred("p", t.cnst("c", t.U)), &a);
  std::vector<int> out;
  // The check made variable 1 while the model was being judged, so the assignment no longer covers
  // all variables, and 1 tells the search to continue.
  EXPECT_EQ(hook.get_events()->model_found(out), 1);
  EXPECT_EQ(hook.next_var(), 2);
  EXPECT_FALSE(hook.is_in_callback());
  EXPECT_EQ(hook.get_events()->model_found(out), 2);
  // The whole search: the outside engine assigns the new variable too.
  EXPECT_TRUE(hook.solve());
  hook.build_model();
  // Variable 1 is the one the theory made; a defined value shows that it reached the outside
  // engine and came back with the model.
  EXPECT_NE(hook.get_model_value(1), zolt::l_Undef);
}

}  // namespace
