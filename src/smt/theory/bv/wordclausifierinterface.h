#ifndef ZOLT_BV_WORDCLAUSIFIERINTERFACE_H
#define ZOLT_BV_WORDCLAUSIFIERINTERFACE_H

// What the bit-vector and floating-point solvers, and the model evaluator,
// see of a bit-blaster: words of bit literals for terms, written as clauses
// into a sink, with a cache of words that follows backtrack points.

#include "smt/terms/term.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"
#include "smt/theory/bv/bvlit.h"
#include "smt/theory/bv/clausesink.h"

#include <functional>
#include <string>
#include <vector>

namespace zolt {

class FpBvCombination;

namespace bv {

class WordClausifierInterface {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  virtual ~WordClausifierInterface() {}

  virtual void set_logger(Logger* logger) = 0;
  virtual void set_termination_test(const TerminationTest* test) = 0;
  virtual bool is_cached(const Term_* term) const = 0;
  // False, leaving out as it was, when the term has no word yet.
  virtual bool get_bits(const Term_* term, std::vector<BvLit>& out) const = 0;
  // Bit-blasts the term and whatever below it has no word yet; the result
  // is bit 0 of its word (the literal of a Boolean term).
  virtual BvLit bit_blast(const Term_* term, ClauseSink* sink) = 0;
  // Gives an uncached term these bits, or ties the cached bits to them.
  virtual void set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) = 0;
  // Forgets every word cached since the term's entry on the trail (a null
  // term stands for the newest backtrack point).
  virtual void retract_upto(const Term_* term) = 0;
  // Makes lit equivalent to a = b; false, writing nothing, when the two
  // words can never be equal.
  virtual bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) = 0;
  virtual void notify_interface_term(const Term_* term, ClauseSink* sink) = 0;
  // Whether the term gets a word of its own without its arguments being
  // bit-blasted.
  virtual bool is_terminal(const Term_* term) const = 0;
  virtual void push_backtrack_point() = 0;
  virtual void pop_backtrack_point() = 0;
  virtual void set_fp_combination(FpBvCombination* combination) = 0;
  virtual bool get_new_fp_terms(std::vector<const Term_*>& out) = 0;
  // Fresh literals equivalent to the bits of a cached term.
  virtual bool make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) = 0;
  // For a term whose bits are a circuit not (or not all) written as
  // clauses: the value of each bit under the truth of the clause literals
  // the circuit rests on, a bit without one reading false. False when the
  // term has no circuit here; a bit-blaster whose words are clause
  // literals throughout (get_bits) has none to offer.
  virtual bool evaluate_bits(const Term_*, const std::function<bool(BvLit)>&, std::vector<bool>&) const {
    return false;
  }
};

}  // namespace bv
}  // namespace zolt

#endif
