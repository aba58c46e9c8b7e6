#ifndef ZOLT_BV_WORDCLAUSIFIER_H
#define ZOLT_BV_WORDCLAUSIFIER_H

// The direct bit-blaster: every Boolean and bit-vector term it meets gets a
// word of bit literals, and the clauses tying an operator's word to its
// arguments' words are written at once through a clause sink, operation by
// operation, with constants folded away by the bit gates.

#include "smt/theory/bv/wordblaster.h"

#include <vector>

namespace zolt::bv {

struct CnfGates;

class WordClausifier : public WordBlaster<WordClausifier, BvLit, CnfGates, ClauseSink*> {
 public:
  using Word = std::vector<BvLit>;
  // Each term is blasted once: a second word would orphan the clauses of
  // the first.
  static constexpr bool kRecache = false;
  // Backtrack points are null marks on the cache trail.
  static constexpr bool kTrailMarks = true;

  // The configuration may be null.
  WordClausifier(TermManager* tm, Configuration::Theory::Bv* config);

  bool get_bits(const Term_* term, std::vector<BvLit>& out) const override;
  BvLit bit_blast(const Term_* term, ClauseSink* sink) override;
  void set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) override;
  bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) override;
  void notify_interface_term(const Term_* term, ClauseSink* sink) override;
  void push_backtrack_point() override { trail_.push_back(nullptr); }
  void pop_backtrack_point() override { retract_upto(nullptr); }
  bool make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) override;

  // Bit gates: constants and equal or complementary inputs fold without a
  // fresh literal or a clause.
  BvLit bit_not(BvLit a);
  BvLit bit_and(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_or(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_xor(ClauseSink* sink, BvLit a, BvLit b);
  BvLit bit_ite(ClauseSink* sink, BvLit c, BvLit t, BvLit e);

  // The full adder of the ripple-carry sums.
  void full_adder(ClauseSink* sink, BvLit& sum, BvLit& carry, BvLit x, BvLit y, BvLit cin);

 protected:
  friend class WordBlaster<WordClausifier, BvLit, CnfGates, ClauseSink*>;
  friend struct CnfGates;

  // The kit over the sink of the running bit_blast.
  CnfGates kit();
  [[noreturn]] void fail(const Term_* term);
  // A floating-point leaf of n bits: the bits of the FP/BV combination when
  // one is set, else fresh literals (a float is listed in the new
  // floating-point terms).
  void fp_leaf(const Term_* term, std::size_t n, bool is_float);

  // The sink the hooks write to while bit_blast runs; not owned.
  ClauseSink* sink_ = nullptr;
};

// Instantiated once, in the .cpp that has the kit.
extern template class WordBlaster<WordClausifier, BvLit, CnfGates, ClauseSink*>;

}  // namespace zolt::bv

#endif
