// The engine with the theory manager and two test theories, checked
// against brute force on random small problems. The theories:
//   groups:   at most one atom g_k(c) of each group k is true, and some
//             atoms are forbidden;
//   observer: h(c) is true whenever some g_k(c) is.
// The group solver finds conflicts, implies literals eagerly or lazily,
// hands out lemmas (units, pairs, lemmas over atoms the engine has not
// seen), and propagates an equality c = sel_k to the observer for every
// true g_k(c), which the observer uses for its conflicts and implications.
#include "theory_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"

#include <map>
#include <memory>
#include <random>
#include <set>

using namespace theory_test;
using zolt::mk_tlit;
using zolt::TheoryEq;
using zolt::tlit_atom;
using zolt::tlit_negated;
using zolt::dpll::Lit;

namespace {

struct Universe {
  Terms t;
  int groups = 0, items = 0;
  std::vector<const Term_*> c;               // items
  std::vector<const Term_*> sel;             // one selector per group
  std::vector<std::vector<const Term_*>> g;  // g[k][i], null when not in the problem
  std::vector<const Term_*> h;               // h[i]
  std::set<const Term_*> forbidden;
  std::map<const Term_*, std::pair<int, int>> where;  // g atom -> (group, item)
  std::map<const Term_*, int> item_of_h;
};

// The equality c = sel_k carries the atom g_k(c) that caused it.
struct CausedEq : TheoryEq {
  CausedEq(const Term_* l, const Term_* r, TheoryLit cause) : TheoryEq(l, r), cause(cause) {}
  bool explain(std::vector<TheoryLit>& lits, zolt::dpll::proof::TheoryProof**) override {
    lits.push_back(cause);
    return true;
  }
  TheoryEq* new_copy() const override { return new CausedEq(lhs_, rhs_, cause); }
  TheoryLit cause;
};

// What a solver keeps per decision level is undone by one shared scheme.
struct Levels {
  int level = 0;
  std::vector<std::pair<int, std::function<void()>>> undo;
  void push(std::function<void()> f) { undo.emplace_back(level, std::move(f)); }
  void cancel(int to) {
    while (!undo.empty() && undo.back().first > to) {
      undo.back().second();
      undo.pop_back();
    }
    level = to;
  }
};

class GroupSolver : public zolt::TheorySolver {
 public:
  GroupSolver(Universe& u, std::mt19937& rng, bool lemma_mode)
      : TheorySolver(&u.t.m), u_(u), rng_(rng), lemma_mode_(lemma_mode) {}
  const char* get_name() const override { return "euf"; }
  bool is_euf_extension() const override { return true; }
  // Owns every term, so that no interface term arises.
  bool is_alien(const Term_*) override { return false; }
  void set_eq_propagator(zolt::TheoryEqPropagator* p) override { prop_ = p; }

  std::pair<bool, bool> tell_atom(const Term_* a) override {
    auto it = u_.where.find(a);
    if (it == u_.where.end()) {
      return {false, false};
    }
    if (u_.forbidden.count(a)) {
      lemmas_.push_back({{mk_tlit(a, true)}, zolt::TLEMMA_PROBLEM});
    }
    // Some atoms bring the observer's lemma g -> h along, over an atom
    // the engine may not know yet.
    if (rng_() % 3 == 0) {
      lemmas_.push_back({{mk_tlit(a, true), mk_tlit(u_.h[it->second.second])},
                         (rng_() & 1) ? zolt::TLEMMA_PROBLEM : zolt::TLEMMA_TEMPORARY});
    }
    return {true, true};
  }
  void new_decision_level() override { ++lv_.level; }
  void cancel_until(int level) override {
    lv_.cancel(level);
    implied_.clear();
    inconsistent_ = false;
  }
  bool assume(TheoryLit l) override {
    if (tlit_negated(l)) {
      return !inconsistent_;
    }
    const Term_* a = tlit_atom(l);
    const auto [k, i] = u_.where.at(a);
    auto& on = true_in_group_[k];
    on.push_back(a);
    lv_.push([&on] { on.pop_back(); });
    if (prop_) {
      CausedEq eq(u_.c[i], u_.sel[k], l);
      prop_->propagate(this, &eq);
    }
    if (on.size() > 1 && !lemma_mode_) {
      inconsistent_ = true;
      conflict_ = {mk_tlit(on[0]), mk_tlit(on.back())};
    }
    if (on.size() == 1 && !lemma_mode_) {
      for (const Term_* other : u_.g[k]) {
        if (other && other != a) {
          implied_.push_back(mk_tlit(other, true));
          reason_[mk_tlit(other, true)] = mk_tlit(a);
        }
      }
    }
    return !inconsistent_;
  }
  bool check(bool approx) override {
    if (inconsistent_) {
      return false;
    }
    if (!approx && lemma_mode_) {
      for (auto& [k, on] : true_in_group_) {
        if (on.size() > 1) {
          lemmas_.push_back({{mk_tlit(on[0], true), mk_tlit(on[1], true)}, (rng_() & 1) ? zolt::TLEMMA_PROBLEM : 0u});
        }
      }
    }
    return true;
  }
  void get_conflict(std::vector<TheoryLit>& out) override { out.insert(out.end(), conflict_.begin(), conflict_.end()); }
  TheoryLit get_next_implied() override {
    if (implied_.empty()) {
      return zolt::tlit_Undef;
    }
    TheoryLit l = implied_.front();
    implied_.erase(implied_.begin());
    return l;
  }
  bool get_explanation(TheoryLit l, bool required, std::vector<TheoryLit>& out) override {
    if (!required && rng_() % 2 == 0) {
      ++declined;
      return false;
    }
    out.push_back(reason_.at(l));
    return true;
  }
  bool has_lemmas() override { return !lemmas_.empty(); }
  zolt::TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override {
    out = lemmas_.front().first;
    zolt::TheoryLemmaInfo info;
    info.flags = lemmas_.front().second;
    info.lemma = reinterpret_cast<void*>(uintptr_t(++handed));
    lemmas_.erase(lemmas_.begin());
    return info;
  }
  void retract_lemma(void*) override { ++retracted; }

  int declined = 0, handed = 0, retracted = 0;

 private:
  Universe& u_;
  std::mt19937& rng_;
  bool lemma_mode_;
  zolt::TheoryEqPropagator* prop_ = nullptr;
  Levels lv_;
  std::map<int, std::vector<const Term_*>> true_in_group_;
  std::vector<TheoryLit> implied_;
  std::map<TheoryLit, TheoryLit> reason_;
  std::vector<std::pair<std::vector<TheoryLit>, unsigned>> lemmas_;
  std::vector<TheoryLit> conflict_;
  bool inconsistent_ = false;
};

class Observer : public zolt::TheorySolver {
 public:
  explicit Observer(Universe& u) : TheorySolver(&u.t.m), u_(u) {}
  const char* get_name() const override { return "la"; }
  bool is_alien(const Term_*) override { return true; }

  std::pair<bool, bool> tell_atom(const Term_* a) override {
    if (!u_.item_of_h.count(a)) {
      return {false, false};
    }
    told_.insert(a);
    return {true, true};
  }
  void new_decision_level() override { ++lv_.level; }
  void cancel_until(int level) override {
    lv_.cancel(level);
    implied_.clear();
    conflict_.clear();
  }
  bool assume(TheoryLit l) override {
    const int i = u_.item_of_h.at(tlit_atom(l));
    value_[i] = tlit_negated(l) ? -1 : 1;
    lv_.push([this, i] { value_.erase(i); });
    return settle(i);
  }
  bool assume(TheoryEq* eq) override {
    int i = 0;
    while (u_.c[i] != eq->lhs() && u_.c[i] != eq->rhs()) {
      ++i;
    }
    std::vector<TheoryLit> why;
    EXPECT_TRUE(eq->explain(why, nullptr));
    cause_[i].push_back(why.at(0));
    lv_.push([this, i] { cause_[i].pop_back(); });
    ++received;
    return settle(i);
  }
  bool check(bool) override { return conflict_.empty(); }
  void get_conflict(std::vector<TheoryLit>& out) override { out.insert(out.end(), conflict_.begin(), conflict_.end()); }
  TheoryLit get_next_implied() override {
    if (implied_.empty()) {
      return zolt::tlit_Undef;
    }
    TheoryLit l = implied_.back();
    implied_.pop_back();
    return l;
  }
  bool get_explanation(TheoryLit l, bool, std::vector<TheoryLit>& out) override {
    out.push_back(cause_.at(u_.item_of_h.at(tlit_atom(l))).at(0));
    return true;
  }

  int received = 0;

 private:
  bool settle(int i) {
    if (cause_[i].empty() || !conflict_.empty()) {
      return conflict_.empty();
    }
    const Term_* h = u_.h[i];
    auto v = value_.find(i);
    if (v != value_.end() && v->second < 0) {
      conflict_ = {mk_tlit(h, true), cause_[i][0]};
      return false;
    }
    if (v == value_.end() && told_.count(h)) {
      implied_.push_back(mk_tlit(h));
    }
    return true;
  }

  Universe& u_;
  Levels lv_;
  std::set<const Term_*> told_;
  std::map<int, int> value_;
  std::map<int, std::vector<TheoryLit>> cause_;
  std::vector<TheoryLit> implied_;
  std::vector<TheoryLit> conflict_;
};

struct Problem {
  int bools = 0;
  std::vector<const Term_*> atoms;  // the theory atoms, g's then h's
  // Literals: +-(index + 1) over bools then atoms.
  std::vector<std::vector<int>> clauses;
};

// Whether an assignment (bit j = value of variable j: bools then atoms)
// satisfies the clauses and the theories.
bool holds(const Universe& u, const Problem& p, uint32_t m) {
  auto val = [m](int x) { return (((m >> (std::abs(x) - 1)) & 1u) != 0) == (x > 0); };
  for (const auto& c : p.clauses) {
    bool sat = false;
    for (int x : c) {
      sat = sat || val(x);
    }
    if (!sat) {
      return false;
    }
  }
  std::map<const Term_*, bool> a;
  for (std::size_t j = 0; j < p.atoms.size(); ++j) {
    a[p.atoms[j]] = ((m >> (p.bools + j)) & 1u) != 0;
  }
  for (int k = 0; k < u.groups; ++k) {
    int on = 0;
    for (const Term_* x : u.g[k]) {
      on += x && a[x];
    }
    if (on > 1) {
      return false;
    }
  }
  for (const Term_* f : u.forbidden) {
    if (a[f]) {
      return false;
    }
  }
  for (const auto& [x, ki] : u.where) {
    if (a[x] && !a[u.h[ki.second]]) {
      return false;
    }
  }
  return true;
}

TEST(TheoryDifferential, EngineWithTheoriesAgreesWithBruteForce) {
  std::mt19937 rng(20261217);
  int sat = 0, unsat = 0, declined = 0, received = 0, retracted = 0;
  for (int round = 0; round < 150; ++round) {
    Universe u;
    u.groups = 1 + static_cast<int>(rng() % 3);
    u.items = 2 + static_cast<int>(rng() % 2);
    const Type* B = u.t.B;
    const Type* U = u.t.U;
    for (int i = 0; i < u.items; ++i) {
      u.c.push_back(u.t.cnst(("c" + std::to_string(i)).c_str(), U));
      u.h.push_back(u.t.pred("h", u.c[i]));
      u.item_of_h[u.h[i]] = i;
    }
    Problem p;
    p.bools = 2 + static_cast<int>(rng() % 3);
    for (int k = 0; k < u.groups; ++k) {
      u.sel.push_back(u.t.cnst(("sel" + std::to_string(k)).c_str(), U));
      u.g.emplace_back();
      for (int i = 0; i < u.items; ++i) {
        const Term_* x = nullptr;
        if (rng() % 4 != 0) {
          x = u.t.pred("g" + std::to_string(k), u.c[i]);
          u.where[x] = {k, i};
          p.atoms.push_back(x);
          if (rng() % 8 == 0) {
            u.forbidden.insert(x);
          }
        }
        u.g[k].push_back(x);
      }
    }
    // Only some h atoms appear in the clauses; the others may come in
    // through lemmas.
    std::vector<const Term_*> h_in_clauses;
    for (int i = 0; i < u.items; ++i) {
      p.atoms.push_back(u.h[i]);
      if (rng() % 2) {
        h_in_clauses.push_back(u.h[i]);
      }
    }
    (void)B;
    const int nvars = p.bools + static_cast<int>(p.atoms.size());
    ASSERT_LE(nvars, 18);
    // Clauses over the bools, the g atoms and the h atoms in clauses.
    std::vector<int> usable;
    for (int j = 0; j < nvars; ++j) {
      const Term_* at = j >= p.bools ? p.atoms[j - p.bools] : nullptr;
      const bool h_atom = at && u.item_of_h.count(at);
      if (!h_atom || std::count(h_in_clauses.begin(), h_in_clauses.end(), at)) {
        usable.push_back(j + 1);
      }
    }
    const int nclauses = static_cast<int>(usable.size()) * (2 + static_cast<int>(rng() % 3)) / 2;
    for (int n = 0; n < nclauses; ++n) {
      std::vector<int> c;
      const int len = 1 + static_cast<int>(rng() % 3);
      for (int m = 0; m < len; ++m) {
        const int v = usable[rng() % usable.size()];
        c.push_back((rng() & 1) ? v : -v);
      }
      p.clauses.push_back(c);
    }

    zolt::Configuration cfg;
    cfg.dpll.restart_strategy = static_cast<int>(rng() % 4);
    cfg.dpll.restart_initial = 2 + static_cast<int>(rng() % 5);
    cfg.dpll.store_tlemmas = rng() % 2;
    cfg.theory.euf.low_priority = rng() % 4 == 0;
    cfg.model_generation = true;
    // Every third round without, with preprocessing and inprocessing.
    cfg.dpll.preprocessor.mode = round % 3;
    const bool lemma_mode = rng() % 3 == 0;
    zolt::DpllSolver engine(&cfg.dpll, &u.t.m);
    GroupSolver* groups = nullptr;
    Observer* observer = nullptr;
    auto factory = [&](int index, zolt::Configuration::Theory* c, TermManager* m, zolt::DpllSolver* d,
                       const std::vector<zolt::TheorySolver*>& made) -> zolt::TheorySolverSlot {
      if (index == 0) {
        return {groups = new GroupSolver(u, rng, lemma_mode), true};
      }
      if (index == 1) {
        return {observer = new Observer(u), true};
      }
      return zolt::default_theory_solver_factory(index, c, m, d, made);
    };
    zolt::TheoryManager tm(&cfg.theory, &u.t.m, &engine, factory);
    engine.set_theory_manager(&tm);

    // Engine variables: bools are fresh variables, atoms are proxies.
    std::vector<int> var_of(nvars, -1);
    for (int j = 0; j < p.bools; ++j) {
      var_of[j] = engine.new_var();
    }
    for (int j : usable) {
      if (j > p.bools) {
        ASSERT_TRUE(engine.make_proxy(p.atoms[j - 1 - p.bools], &var_of[j - 1]));
      }
    }
    for (const auto& c : p.clauses) {
      std::vector<Lit> lits;
      for (int x : c) {
        lits.push_back(zolt::dpll::mk_lit(var_of[std::abs(x) - 1], x < 0));
      }
      engine.add_clause_inplace(lits);
    }
    bool expected = false;
    for (uint32_t m = 0; m < (1u << nvars) && !expected; ++m) {
      expected = holds(u, p, m);
    }
    const bool got = engine.solve();
    ASSERT_EQ(got, expected) << "round " << round;
    if (got) {
      ++sat;
      // The engine's model, with the atoms it never saw free: the h
      // atoms true (always allowed), nothing else left out.
      uint32_t m = 0;
      for (int j = 0; j < nvars; ++j) {
        int v = var_of[j];
        if (v < 0 && j >= p.bools) {
          v = engine.proxy_for_term(p.atoms[j - p.bools]);
        }
        const bool on =
            v < 0 ? u.item_of_h.count(p.atoms[j - p.bools]) != 0 : engine.get_model_value(v) == zolt::l_True;
        m |= (on ? 1u : 0u) << j;
      }
      EXPECT_TRUE(holds(u, p, m)) << "round " << round;
    } else {
      ++unsat;
    }
    declined += groups->declined;
    received += observer->received;
    retracted += groups->retracted;
  }
  // The problems exercise both answers and the lazy paths.
  EXPECT_GT(sat, 20);
  EXPECT_GT(unsat, 20);
  EXPECT_GT(declined, 0);
  EXPECT_GT(received, 0);
  (void)retracted;
}

}  // namespace
