#ifndef ZOLT_NA_NASOLVERINTERFACE_H
#define ZOLT_NA_NASOLVERINTERFACE_H

// The theory solver of non-linear real and integer arithmetic, by
// incremental linearisation over the linear-arithmetic solver: products of
// two non-numerals are variables of the linear abstraction; after every
// complete linear model the products whose values contradict their meaning
// get lemma clauses over linear atoms, and a nested linear instance that
// fixes one factor of every product may show the assignment satisfiable.

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/subsolver.h"
#include "smt/dpll/theorysolver.h"
#include "smt/terms/freshsymbols.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/numbers.h"
#include "smt/theory/na/approximators.h"
#include "smt/theory/na/axioms.h"
#include "smt/theory/na/linutils.h"
#include "smt/theory/na/transcendental.h"
#include "kit/Assert.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class LaSolverInterface;
class TermNormalizer;

namespace na {
class Interpolator;
}

// A hash multiset: one count per insertion, a key goes with its last count.
template <class T>
class HashMultiSet {
 public:
  void insert(const T& t) { ++counts_[t]; }
  // Whether t was present.
  bool erase(const T& t) {
    auto it = counts_.find(t);
    if (it == counts_.end()) {
      return false;
    }
    if (--it->second == 0) {
      counts_.erase(t);
    }
    return true;
  }
  std::size_t count(const T& t) const {
    auto it = counts_.find(t);
    return it == counts_.end() ? 0 : it->second;
  }
  std::size_t size() const { return counts_.size(); }
  bool empty() const { return counts_.size() == 0; }
  void clear() { counts_.clear(); }
  // Over the distinct keys.
  template <class F>
  void for_each(F&& f) const {
    for (const auto& kv : counts_) {
      f(kv.first);
    }
  }

 private:
  hsh::HashMap<T, std::size_t> counts_;
};

class NaSolverInterface : public TheorySolver {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // One tracked product: seen as a direct argument of something other
  // than a non-linear product, and the told atoms it occurs in.
  struct TermInfo {
    bool toplevel = false;
    HashMultiSet<const Term_*> atoms;
  };

  // One fact coeff·f op rhs read off the trail for a factor f, implied by
  // lit. Ordered by coeff, op and rhs; lit takes no part.
  struct BoundInfo {
    const Term_* coeff = nullptr;
    na::Relation op = la::LinearTerm::NONE;
    const Term_* rhs = nullptr;
    TheoryLit lit = tlit_Undef;
    bool operator<(const BoundInfo& o) const;
  };

  // The box covered by the tangent points of one product.
  struct TangentFrontier {
    QNumber min_x, max_x, min_y, max_y;
  };

  // The walk that registers the products of one atom.
  class MulVisitor {
   public:
    MulVisitor(NaSolverInterface* s, bool adding, const Term_* atom) : solver(s), adding(adding), atom(atom) {}
    int visit(const Term_* t, bool pre);
    void update_var2monomial(const Term_* t);
    const Term_* remove_constant_factors(const Term_* t);

    bool found = false;
    NaSolverInterface* solver;
    bool adding;
    const Term_* atom;
  };

  NaSolverInterface(Configuration::Theory::Na* config, TermManager* mgr, LaSolverInterface* la);
  ~NaSolverInterface() override;

  const char* get_name() const override { return "na"; }
  bool is_euf_extension() const override { return false; }
  void set_logger(Logger* l) override;
  void set_termination_test(const TerminationTest* t) override;
  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override {
    retry_sat_check = true;
    points_refined.clear();
  }
  void pop_backtrack_point() override {
    retry_sat_check = true;
    points_refined.clear();
  }
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approximate) override;
  bool has_lemmas() override { return abstract_model_built && !lemmas.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* cookie) override;
  void retract_lemma(void*) override {}
  void build_model() override {}
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override { abstract_model_built = true; }
  lbool equal_in_model(const Term_*, const Term_*) override { return l_Undef; }
  bool is_alien(const Term_* t) override;
  Stats get_stats() const override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;

  virtual void init_satenv();
  virtual void add_goal_to_satenv() {}
  // The nested instance of the linearisation check, from the factory of
  // the configuration.
  virtual std::unique_ptr<SubSolver> create_sub_solver(Configuration* config, TermManager* mgr);

  void set_axioms_filter(na::AxiomsFilter* filter);
  void set_axioms_listener(na::AxiomsListener* l) { listener = l; }

  // Reads the linear solver's current model afresh.
  void refresh_model();
  // The nested linearisation check, the conflict test and model values.
  bool check_sat();
  bool is_conflict(const Term_* t);
  bool get_value(const Term_* t, QNumber& out, bool exact);
  lbool cmp_values(const Term_* a, const Term_* b, na::Relation op);

  // Small term operations over products and sums.
  std::vector<const Term_*> get_elements(const Term_* t, bool mul) const;
  const Term_* get_coeff(const Term_* m, const Term_* v);
  const Term_* make_prod(const std::vector<const Term_*>& factors, const Term_* skip);
  const Term_* make_sum(const std::vector<const Term_*>& terms, std::size_t skip_at);
  const Term_* make_proxy(const Term_* t, const char* prefix);
  const Term_* norm(const Term_* t);
  bool is_poly_relevant(const Term_* p);

  // Lemma families and their inputs.
  bool add_lemmas(int mode, const hsh::HashSet<const Term_*>& conflicts);
  void extract_bounds(TheoryLit lit);
  unsigned add_tangent_mul_lemmas(const Term_* m);
  bool adjust_frontier(const Term_* m, QNumber& a, QNumber& b);
  bool adjust_inner(const Term_* m, QNumber& a, QNumber& b);
  bool adjust_corridor(const Term_* m, QNumber& a, QNumber& b, bool y_on_grid);
  void cover_tangent_frontier(const Term_* m, const std::vector<std::pair<QNumber, QNumber>>& points);
  void update_tangent_frontier(const Term_* m, const QNumber& a, const QNumber& b);
  const hsh::HashMap<const Term_*, std::set<BoundInfo>>& get_bounds() const { return bounds; }
  const hsh::HashMap<const Term_*, TangentFrontier>& get_tangent_frontiers() const { return tangent_frontiers; }

  bool update_relevant(const Term_* atom, bool adding);
  bool update_relevant_mul(const Term_* atom, bool adding) { return update_relevant(atom, adding); }

  bool is_product(const Term_* t) const;
  bool is_sum(const Term_* t) const;
  bool is_division(const Term_* t) const;
  bool is_numeral(const Term_* t) const;

  // A lemma on the queue together with its proof node (null without
  // proofs): hand-out takes both at once, so they cannot come apart.
  struct Lemma {
    na::Clause clause;
    na::NaProof* proof = nullptr;
  };

  // Read access for tests and the solver's own parts.
  const hsh::HashMap<const Term_*, TermInfo>& get_multiplications() const { return multiplications; }
  const hsh::HashMap<const Term_*, HashMultiSet<const Term_*>>& get_var2monomial() const { return var2monomial; }
  const HashMultiSet<const Term_*>& get_divisions() const { return divisions; }
  const std::vector<Lemma>& get_queued_lemmas() const { return lemmas; }
  na::NtaSolver& get_nta() { return nta; }
  SubSolver* get_sat_env() const { return sat_env.get(); }

 protected:
  // Runs a lemma maker into private lists and moves what it kept onto
  // the queue, clause by clause with its proof; returns how many.
  template <class F>
  unsigned queue(F&& maker);
  void discard_lemmas();
  // The transcendental solver's check, its lemmas queued.
  bool nta_check(bool try_sat);
  void log_clause(int level, const char* head, const na::Clause& c);
  // Whether the tangent plane of m at (p, q) cuts off the model point
  // (a, b) with m's model value.
  bool accept_point(const Term_* m, const QNumber& p, const QNumber& q, const QNumber& a, const QNumber& b);
  // The tangent lemmas of m at (a, b), queued.
  unsigned tangent_lemma(const Term_* m, const QNumber& a, const QNumber& b, bool check);

  Configuration::Theory::Na* config;
  LaSolverInterface* la_solver;
  bool abstract_model_built = false;
  hsh::HashMap<const Term_*, TermInfo> multiplications;
  hsh::HashMap<const Term_*, HashMultiSet<const Term_*>> var2monomial;
  HashMultiSet<const Term_*> divisions;
  // The atoms told and not yet retracted, one count per telling.
  HashMultiSet<const Term_*> told_atoms;
  std::vector<TheoryLit> trail;
  std::vector<TheoryEq*> equalities;
  std::vector<std::pair<uint64_t, uint64_t>> level_marks;
  hsh::HashMap<const Term_*, bool> assignment;
  hsh::HashMap<const Term_*, TangentFrontier> tangent_frontiers;
  hsh::HashMap<const Term_*, std::set<QNumber>> tangent_xs, tangent_ys;
  hsh::HashMap<const Term_*, std::set<BoundInfo>> bounds;
  std::unique_ptr<na::LinearModelEvaluator> evaluator;
  std::unique_ptr<na::MultAxioms> mult_axioms;
  na::RationalApproximator rat_approx;
  std::vector<Lemma> lemmas;
  bool proofs_on = false;
  // The proof of the lemma handed out last, until the engine takes it.
  na::NaProof* handed_proof = nullptr;
  std::unique_ptr<SubSolver> sat_env;
  bool sat_model_valid = false;
  bool retry_sat_check = true;
  // A digest of every model point (the conflicting products with their
  // factors' and their own values) that lemmas were made for since the
  // last backtrack point.
  hsh::HashSet<uint64_t> points_refined;
  hsh::HashMap<const Term_*, QNumber> values;
  std::vector<const Term_*> value_stack;
  // Made at its first use: the arithmetic rewrites come from the factory.
  std::unique_ptr<TermNormalizer> normalizer;
  std::unique_ptr<na::Interpolator> interpolator;
  FreshSymbols proxies;
  // The transcendental terms of the last nested check and their proxies.
  hsh::HashMap<const Term_*, const Term_*> trans_proxies;
  na::NtaSolver nta;
  na::AxiomsListener* listener = nullptr;
  uint64_t num_axiom_checks = 0;
  uint64_t num_sat_checks = 0;
  double axiom_check_time = 0;
  double sat_check_time = 0;

  friend class MulVisitor;
};

template <class F>
inline unsigned NaSolverInterface::queue(F&& maker) {
  na::LemmaList got;
  na::ProofList proofs;
  struct Release {
    na::ProofList& p;
    ~Release() {
      for (na::NaProof* q : p) {
        proof::release(q);
      }
    }
  } release{proofs};
  const unsigned k = maker(got, proofs_on ? &proofs : nullptr);
  TELD_ASSERT(!proofs_on || proofs.size() == got.size());
  lemmas.reserve(lemmas.size() + got.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    Lemma l;
    l.clause.swap(got[i]);
    if (proofs_on) {
      l.proof = proofs[i];
      proofs[i] = nullptr;
    }
    lemmas.push_back(std::move(l));
  }
  return k;
}

}  // namespace zolt

#endif
