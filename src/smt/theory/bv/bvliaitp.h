#ifndef ZOLT_BV_BVLIAITP_H
#define ZOLT_BV_BVLIAITP_H

// Interpolants of bit-vector conflicts through linear integer arithmetic:
// the encoder that reads bit-vector terms as unsigned integers in a second
// term manager (and LIA formulas back as bit-vector ones), and the
// interpolator that solves the encoded conflict with the integer solver and
// keeps a translated interpolant only when a bounded bit-vector check
// confirms it.

#include "smt/dpll/subsolver.h"
#include "smt/itp/theoryatomclassifier.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/numbers.h"
#include "smt/theory/bv/bvlazyinterface.h"

#include <memory>
#include <utility>
#include <vector>

namespace zolt::bv::lazy {

class BvLiaEncoder {
 public:
  BvLiaEncoder(TermManager* bv, TermManager* lia) : bv_(bv), lia_(lia) {}

  // (encoding with its main constraints, side constraints) of a Boolean
  // bit-vector formula; the constraint lists are emptied, the caches kept.
  std::pair<const Term_*, const Term_*> operator()(const Term_* f);
  // Forgets every encoding but those of uninterpreted constants and numbers.
  void clear_nonconst_cache();
  // The bit-vector formula of an LIA formula, or null when some part of it
  // has no translation (an unknown variable, an operator outside the
  // supported ones, a number with no width to take).
  const Term_* make_bv(const Term_* f, bool unsigned_reading);

  const Term_* get(const Term_* t) const;
  unsigned long get_width(const Term_* t) const;
  const hsh::HashMap<const Term_*, const Term_*>& cache() const { return cache_; }
  void add_reverse(const Term_* v, const Term_* t) { reverse_[v] = t; }
  const Symbol* fresh(const char* kind, const Type* type);

  // Encodes t without taking the constraints: they stay in the lists below
  // until the next operator() (or until the caller takes them).
  const Term_* encode_term(const Term_* t);
  // Sets the encoding of a term before anything is encoded from it.
  void seed(const Term_* t, const Term_* e) { cache_[t] = e; }
  std::vector<const Term_*> take_constraints();

 private:
  // While it lives, emitted constraints go to the side list: the
  // definitions of products, quotients, bitwise operators and variable
  // shifts, which a client may leave out to solve first without them.
  // Made as OnSide{on_side_, std::exchange(on_side_, true)}.
  struct OnSide {
    bool& flag;
    bool was;
    ~OnSide() { flag = was; }
  };

  void encode(const Term_* root);
  bool descends(const Term_* t) const;
  const Term_* encode_op(const Term_* t);
  const Term_* encode_leaf(const Term_* t);
  const Term_* lia_variable(const Term_* t, unsigned long hi, unsigned long lo);
  const Term_* range_var(const QNumber& lo, const QNumber& hi);
  const Term_* in_range(const Term_* e, const QNumber& lo, const QNumber& hi);
  const Term_* sign_atom(const Term_* e, unsigned long w);
  const Term_* num(const QNumber& n) { return lia_->make_number(n); }
  const Term_* lin(const QNumber& c, const Term_* e) { return lia_->make_times(num(c), e); }
  void emit(const Term_* c) { (on_side_ ? side_ : main_).push_back(c); }
  // The bit decomposition of t, emitted once; bit i of t as an atom.
  void bitblast(const Term_* t);
  const Term_* get_bit(const Term_* t, unsigned long i);
  // r = 2^w - p modulo 2^w, both in [0, 2^w - 1]: p = 0 gives r = 0.
  const Term_* neg_equal(const Term_* r, const Term_* p, unsigned long w);
  // (q, r) with x = q y + r and r < y for y > 0; q all ones and r = x for
  // y = 0, as bvudiv and bvurem define them.
  std::pair<const Term_*, const Term_*> udiv_rem(const Term_* x, const Term_* y, unsigned long w);
  // b iff (c ? p : q), as four clauses.
  void ite_constr(const Term_* b, const Term_* c, const Term_* p, const Term_* q);
  const Term_* encode_signed_div(const Term_* t, SymbolTag::tag tag, unsigned long w);
  const Term_* encode_general_bitwise(const Term_* t, SymbolTag::tag tag, unsigned long w);
  const Term_* encode_shift(const Term_* t, SymbolTag::tag tag, unsigned long w);

  TermManager* bv_;
  TermManager* lia_;
  hsh::HashMap<const Term_*, const Term_*> cache_;
  hsh::HashMap<const Term_*, const Term_*> reverse_;
  std::vector<const Term_*> main_;
  std::vector<const Term_*> side_;
  bool on_side_ = false;
  hsh::HashSet<const Term_*> bitblasted_;
};

class LiaInterpolator {
 public:
  // The LIA queries run in instances of nested (which must then be set).
  LiaInterpolator(TermManager* bv, const SubSolverFactory* nested);
  ~LiaInterpolator();
  LiaInterpolator(const LiaInterpolator&) = delete;
  LiaInterpolator& operator=(const LiaInterpolator&) = delete;

  void set_logger(Logger* l) { logger_ = l; }
  // Prepares one conflict; throws on a literal of neither side.
  void init(itp::TheoryAtomClassifier* classifier, BvProof* proof);
  // The interpolant, or null when this technique has none. With use_side
  // a satisfiable query is solved again, within a budget, with the
  // definitions of the side lists.
  const Term_* get_interpolant(bool use_side = false);
  // Whether A implies I and I and B is unsatisfiable, within the budget.
  bool check_bv_interpolant(const Term_* I);

  // The LIA encoding of t inside mgr alone: map seeds the encodings of
  // uninterpreted constants and receives every encoding made; constraints
  // receives the main constraints, then the side ones.
  static const Term_* get_lia_encoding(TermManager* mgr, const Term_* t, hsh::HashMap<const Term_*, const Term_*>& map,
                                       std::vector<const Term_*>& constraints);

  // How the conflicts went: settled without the query, sent to the LIA
  // solver, refuted there, given back untranslatable, refused by the
  // bit-level check, confirmed.
  struct Stats {
    unsigned long ready = 0, queries = 0, refuted = 0, untranslated = 0, rejected = 0, confirmed = 0;
  };
  const Stats& stats() const { return stats_; }

 private:
  void encode_into_lia();
  // The encoder, then the simplifier, then the manager of the last conflict.
  void release_manager();

  TermManager* bv_;
  const SubSolverFactory* nested_;
  Logger* logger_ = nullptr;
  itp::TheoryAtomClassifier* classifier_ = nullptr;
  // Encoder first, manager last: the encoder's terms live in the manager.
  std::unique_ptr<TermManager> lia_;
  std::unique_ptr<StdTermSimplifier> simplifier_;
  std::unique_ptr<BvLiaEncoder> encoder_;
  const Term_* A_lia_ = nullptr;
  const Term_* B_lia_ = nullptr;
  const Term_* A_side_ = nullptr;
  const Term_* B_side_ = nullptr;
  const Term_* ready_ = nullptr;
  const Term_* A_ = nullptr;
  const Term_* B_ = nullptr;
  Stats stats_;
};

}  // namespace zolt::bv::lazy

#endif
