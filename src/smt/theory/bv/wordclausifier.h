#ifndef ZOLT_BV_WORDCLAUSIFIER_H
#define ZOLT_BV_WORDCLAUSIFIER_H

// The direct bit-blaster: every Boolean and bit-vector term it meets gets a
// word of bit literals, and the clauses tying an operator's word to its
// arguments' words are written at once through a clause sink, operation by
// operation, with constants folded away by the bit gates.

#include "smt/api/configuration.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/memory.h"
#include "smt/theory/bv/wordclausifierinterface.h"

#include <vector>

namespace zolt::bv {

struct CnfGates;

class WordClausifier : public WordClausifierInterface {
 public:
  using Word = std::vector<BvLit>;
  using Hook = void (WordClausifier::*)(ClauseSink* sink, const Term_* term);

  // The configuration may be null.
  WordClausifier(TermManager* tm, Configuration::Theory::Bv* config);
  ~WordClausifier() override;
  WordClausifier(const WordClausifier&) = delete;
  WordClausifier& operator=(const WordClausifier&) = delete;

  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override { termination_test_ = test; }
  bool is_cached(const Term_* term) const override { return cache_.count(term) != 0; }
  bool get_bits(const Term_* term, std::vector<BvLit>& out) const override;
  BvLit bit_blast(const Term_* term, ClauseSink* sink) override;
  void set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) override;
  void retract_upto(const Term_* term) override;
  bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) override;
  void notify_interface_term(const Term_* term, ClauseSink* sink) override;
  bool is_terminal(const Term_* term) const override;
  void push_backtrack_point() override { trail_.push_back(nullptr); }
  void pop_backtrack_point() override { retract_upto(nullptr); }
  void set_fp_combination(FpBvCombination* combination) override { fp_combination_ = combination; }
  bool get_new_fp_terms(std::vector<const Term_*>& out) override;
  bool make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) override;

  // Stores the hook of an operator tag, replacing any earlier one.
  void register_hook(SymbolTag::tag tag, Hook hook);

  // The cache of words.
  const Word* lookup(const Term_* term) const;
  void add_to_cache(const Term_* term, Word* word);
  Word* new_BvLitList(const std::vector<BvLit>& bits);
  // A pool word of n unknown literals, and giving one back.
  Word* take_word(std::size_t n);
  void give_back(Word* word);

  // Bit gates: constants and equal or complementary inputs fold without a
  // fresh literal or a clause.
  BvLit bit_not(BvLit a);
  BvLit bit_and(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_or(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_xor(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_ite(ClauseSink* sink, BvLit c, BvLit t, BvLit e);

  // Word circuits. word_equal gives the literal of A = B, closing its chain
  // with last when that is not l_undef and the last bit needs a literal.
  BvLit word_equal(ClauseSink* sink, const Word* a, const Word* b, BvLit last);
  void word_and(ClauseSink* sink, Word* out, const Word* a, const Word* b);
  // Barrel shifters by the amount word s; the caller owns the result.
  Word* word_sr(ClauseSink* sink, const Word* x, const Word* s, bool arithmetic);
  Word* word_sl(ClauseSink* sink, const Word* x, const Word* s);

  // Comparators and adders. The comparisons give a one-bit word; lit, when
  // not l_undef, is used as the literal of the most significant position
  // if that position needs one.
  Word* word_ult(ClauseSink* sink, const Word* a, const Word* b, BvLit lit);
  Word* word_ule(ClauseSink* sink, const Word* a, const Word* b, BvLit lit);
  void full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit x, BvLit y, BvLit cin);
  // Sums modulo 2^n and two's-complement negation.
  Word* word_add(ClauseSink* sink, const Word* a, const Word* b);
  Word* word_neg(ClauseSink* sink, const Word* a);
  // Restoring division into the caller's words q and r, of a's width.
  void word_udiv_simple(ClauseSink* sink, const Word* a, const Word* b, Word* q, Word* r);
  void word_sdiv_simple(ClauseSink* sink, const Word* a, const Word* b, Word* q, Word* r);
  // With a zero divisor b, the bits of res become free when division by
  // zero is left unspecified; nothing happens otherwise.
  void word_div_complete_semantics(ClauseSink* sink, const Word* b, Word* res);

  // Floating-point leaves: the bits of the FP/BV combination when one is
  // set, else fresh literals (a float is listed in the new floating-point
  // terms). A rounding-mode constant gets its two constant bits.
  void fp_variable(ClauseSink* sink, const Term_* term);
  void fp_rounding_variable(ClauseSink* sink, const Term_* term);
  static Word fp_rounding(IEEEFloat::rounding_mode mode);
  // The rounded conversion of the term's float to a width-bit integer.
  Word* fp_to_bv(ClauseSink* sink, const Term_* term, unsigned long width);
  void fp_to_sbv(ClauseSink* sink, const Term_* term);
  void fp_to_ubv(ClauseSink* sink, const Term_* term);
  void fp_as_ieeebv(ClauseSink* sink, const Term_* term);

 protected:
  // The circuits written once for both bit-blasters reach the clausifier
  // through its gate kit (wordkits.h).
  friend struct CnfGates;
  // A hook of those circuits, run over this clausifier's kit.
  template <void (*F)(CnfGates&, const Term_*)>
  void shared_hook(ClauseSink* sink, const Term_* term);

  Logger& log(int level);
  bool logging(int level) const { return logger_->get_verbosity() >= level; }
  // The cached word of an argument the traversal has already blasted.
  const Word& arg_word(const Term_* term, std::size_t i) const;
  void clause(ClauseSink* sink, BvLit a, BvLit b);
  void clause(ClauseSink* sink, BvLit a, BvLit b, BvLit c);
  void clause(ClauseSink* sink, BvLit a, BvLit b, BvLit c, BvLit d);
  unsigned long width_of(const Term_* term) const;

  // Dispatch and leaves.
  void call_hook(ClauseSink* sink, const Term_* term, SymbolTag::tag tag);
  [[noreturn]] void fail(ClauseSink* sink, const Term_* term);
  void word_constant(ClauseSink* sink, const Term_* term);
  void word_variable(ClauseSink* sink, const Term_* term);
  void bool_variable(ClauseSink* sink, const Term_* term);
  bool generic_variable(ClauseSink* sink, const Term_* term);

  // Hooks: each caches the word of the term from its arguments' words.
  void bool_true(ClauseSink* sink, const Term_* term);
  void bool_false(ClauseSink* sink, const Term_* term);
  void bool_and(ClauseSink* sink, const Term_* term);
  void bool_or(ClauseSink* sink, const Term_* term);
  void bool_not(ClauseSink* sink, const Term_* term);
  void bool_iff(ClauseSink* sink, const Term_* term);
  void word_equal(ClauseSink* sink, const Term_* term);
  void word_equal_noproxy(ClauseSink* sink, const Term_* term);
  void word_equal(ClauseSink* sink, const Term_* term, bool use_proxy);
  void word_ult(ClauseSink* sink, const Term_* term);
  void word_ule(ClauseSink* sink, const Term_* term);
  void word_slt(ClauseSink* sink, const Term_* term);
  void word_sle(ClauseSink* sink, const Term_* term);
  void word_signed_compare(ClauseSink* sink, const Term_* term, bool strict);
  // Polls the termination test inside circuits whose size grows with the
  // square of the width.
  void poll() const {
    if (termination_test_) {
      (*termination_test_)();
    }
  }

  TermManager* tm_;
  Configuration::Theory::Bv* config_;
  Logger* logger_;
  bool owns_logger_ = true;
  const TerminationTest* termination_test_ = nullptr;
  hsh::HashMap<const Term_*, Word*> cache_;
  // Cached terms in the order of caching; null marks a backtrack point.
  std::vector<const Term_*> trail_;
  std::vector<Hook> hooks_;
  ObjectPool<Word> pool_{1024, 1.0f, 0};
  FpBvCombination* fp_combination_ = nullptr;
  std::vector<const Term_*> new_fp_terms_;
};

}  // namespace zolt::bv

#endif
