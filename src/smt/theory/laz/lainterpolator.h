#ifndef ZOLT_LAZ_LAINTERPOLATOR_H
#define ZOLT_LAZ_LAINTERPOLATOR_H

// Interpolants of linear rational arithmetic conflicts by the summary
// method over their Farkas proofs, in three modes, and the splitting of
// proofs over equalities that mix the two sides of a query.

#include "smt/itp/proof.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/la/laproof.h"
#include "smt/theory/la/linearterm.h"
#include "smt/theory/laz/laitpmapper.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/termination.h"

#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace zolt {
class ExternalProof;
class ProofManager;
}  // namespace zolt

namespace zolt::laz {
class LaZTighteningProof;
class LaZBBLemma;
class LaZEqSubProof;
class LaZInternalBBProof;
}  // namespace zolt::laz

namespace zolt::la {

class Solver;
class LaEqSplitLemma;

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  enum Mode { SINGLE_SUMMARY = 0, MULTIPLE_SUMMARIES = 1, SINGLE_NEGATED_SUMMARY_FROM_B = 2 };

  // (multiplier, equation); a null multiplier is 1. The equation e stands
  // for e >= 0.
  using CoeffList = std::vector<std::pair<QNumber*, Equation*>>;
  using TermSet = hsh::HashSet<const Term_*>;

  struct SplitData {
    proof::Proof* a_proof = nullptr;
    proof::Proof* b_proof = nullptr;
    Equation* a_sum = nullptr;
    Equation* b_sum = nullptr;
  };

  // One tight variable's congruence of a summary: shared_sum related by
  // rel_symbol (congruence modulo the gcd of the other coefficients, or
  // equality) to v * scale + neg_const for the variable's value v.
  struct LaZModEqPattern {
    const Term_* shared_sum = nullptr;
    const Symbol* rel_symbol = nullptr;
    QNumber gcd_all;
    QNumber neg_const;
    QNumber scale;
  };
  // (sum term with coprime integer coefficients, its scale factor).
  using LeqPattern = std::pair<const Term_*, QNumber>;
  struct TightValue {
    int var;
    QNumber coeff;
    QNumber value;
  };
  using TightAssignment = std::vector<TightValue>;

  // More assignments of the tight variables than this fail the query.
  static constexpr long max_tight_assignments = 1L << 16;

  Interpolator(TermManager* mgr, Solver* solver, ItpLinearTermMapper* mapper, Mode mode, bool use_floor);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  const Term_* get_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p);
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, LaProof* p, itp::EqItpMap& m);

  Mode get_mode() const { return mode; }
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  LaHyp* get_zero_proof();
  const Equation* get_zero() const { return &zero_eq; }
  bool is_zero_constr(int c) const { return c == zero_constr; }

  // Equation helpers shared with the splitting code.
  Equation* get_as_rhs(int c, int eq_side);
  Equation* get_comb(const QNumber* m1, const Equation* e1, const QNumber* m2, const Equation* e2);
  const Term_* build_leq_term(const Equation* e, bool as_atom);
  const Term_* build_term_from_eq_list(const CoeffList& l);
  Equation* build_equation(CoeffList& l);
  static void sub_equation(Equation* e, const Equation& f);
  static void add_equation(Equation* e, const QNumber& k, const Equation& f);
  static void add_to_linear(LinearTerm& t, const Equation& f, bool negate);
  static bool linear_equal(const LinearTerm& a, const LinearTerm& b);
  static std::string coefflist_to_str(const CoeffList& l);

  void clear_cache();
  void clear_split_cache();

  // Integer proofs and lemmas.
  LeqPattern build_laz_leq_pattern(Equation* e);
  LaZModEqPattern build_laz_mod_eq_pattern(Equation* q);
  bool get_laz_next_tvar_values(TightAssignment& a);
  const Term_* build_laz_tight_subterm(const LeqPattern& leq, const std::vector<LaZModEqPattern>& pats,
                                       const TightAssignment& a);
  const Term_* build_laz_mod_eq_term(const Equation* e);
  const Term_* get_interpolant_from_split_lemma(LaEqSplitLemma* l);
  const Term_* get_interpolant_from_laz_bb_lemma(laz::LaZBBLemma* l);
  const Term_* get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* p);
  const Term_* do_get_laz_bb_interpolant(laz::LaZInternalBBProof* p);
  void map_laz_bb_tlit(int c, const LinearTerm& t);

  // Export of an arithmetic proof tree as rule-named nodes; null when a
  // node cannot be exported.
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* root);
  // Developer diagnostics: the proof tree on standard output, and the A
  // and B parts of the last query's conflict with the interpolant as
  // SMT-LIB 2 files created (never overwritten) in dir; false when a file
  // could not be written or the conflict could not be split into A and B.
  void debug_dump(LaProof* proof);
  void do_debug_dump(proof::Proof* proof, int depth);
  bool debug_dump_interpolation_check(proof::Proof* proof, const Term_* itp, const std::string& dir);

 private:
  int classify(const Term_* t);
  TheoryLit to_lit(int c);
  LinearTerm linear_term(int c);
  CoeffList* find_in_cache(proof::Proof* p);
  CoeffList* store_in_cache(proof::Proof* p);
  Equation* new_equation();
  QNumber* new_number(const QNumber& q);
  void collect_vars(const Term_* atom, TermSet& bterms);

  const Term_* do_get_interpolant(proof::Proof* p);
  void handle_hyp(LaHyp* h, TermSet& bterms);
  void handle_fakehyp(LaFakeHyp* h, TermSet& bterms);
  void handle_comb(LaComb* c, TermSet& bterms);
  void handle_comb_imp(LaCombImp* c, TermSet& bterms);
  void handle_neq(LaNeq* n, TermSet& bterms);
  void handle_tightproof(laz::LaZTighteningProof* p, TermSet& bterms);
  void handle_tightproof_floor(laz::LaZTighteningProof* p, TermSet& bterms);
  int tight_sign(const LinearTerm& s, const QNumber& c) const;
  void tighten(Equation* e, const QNumber& k);
  int lemma_colour(const Term_* atom, const char* msg);
  const Term_* tight_formula(const Equation& sum);
  void scale_list(const CoeffList& in, const QNumber* k, CoeffList& out);
  void combine_eq_coeff_lists(const CoeffList& l1, const CoeffList& l2, CoeffList& out, const TermSet& bterms);

  // The splitting walk.
  void split_mixed_handle_hyp(LaHyp* h, TheoryLit root, bool splitting, itp::EqItpMap& m);
  void split_mixed_handle_fakehyp(LaFakeHyp* h, bool splitting);
  void split_mixed_handle_comb(LaComb* c, bool splitting);
  void split_mixed_handle_comb_imp(LaCombImp* c, bool splitting, itp::EqItpMap& m);
  std::pair<LaFakeHyp*, LaFakeHyp*> make_fake_hyp(const Term_* ta, const Term_* tb, const Term_* t, LaHyp* h,
                                                  const Equation* ea, const Equation* eb);
  bool make_linear_exprs(const Term_* t1, const Term_* t2, const LinearTerm& l, Equation& e1, Equation& e2);
  void do_make_linear_expr(const Term_* t, Equation& e);
  SplitData& split_entry(proof::Proof* p);
  bool has_split_entry(proof::Proof* p) const { return split_cache.find(p) != split_cache.end(); }

  TermManager* mgr;
  Solver* solver;
  ItpLinearTermMapper* mapper;
  itp::TheoryAtomClassifier* classifier = nullptr;
  Mode mode;
  bool laz_use_floor;
  hsh::HashMap<proof::Proof*, CoeffList*> eq_cache;
  int epsilon_var;
  int zero_constr;
  Equation zero_eq;
  std::vector<proof::Proof*> to_process;
  std::vector<const Term_*> term_stack;
  TermSet seen_terms;
  hsh::HashMap<proof::Proof*, SplitData> split_cache;
  std::vector<Equation*> owned_equations;
  // Multipliers made during a query: a node's coefficient times the
  // multipliers of its children's lists.
  std::deque<QNumber> owned_numbers;
  proof::Held<LaHyp> zero_proof;  // the hypothesis 0 <= 0, made on first use
  int dump_count = 1;
  const TerminationTest* termination_test = nullptr;
  // Tight variable -> (bound r, the A share it stands for).
  hsh::HashMap<int, std::pair<QNumber, Equation*>> laz_tight_vars;
  std::vector<Equation*> laz_side_equations;
  hsh::HashMap<int, TheoryLit> laz_bb_lits;
  bool in_laz_bb = false;
};

}  // namespace zolt::la

#endif
