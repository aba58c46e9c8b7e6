#ifndef ZOLT_BV_WORDKITS_H
#define ZOLT_BV_WORDKITS_H

// The gate kits of the two bit-blasters for the circuits written once
// (wordcircuits.h, fpwordcircuit.h): CnfGates writes clauses through a sink
// with the word clausifier's folding gates; AigGates makes nodes of the AIG
// word clausifier's graph, which folds and shares them itself.

#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordcircuits.h"
#include "smt/theory/bv/wordclausifier.h"

#include <string>
#include <vector>

namespace zolt::bv {

struct CnfGates {
  using L = BvLit;
  using W = WordClausifier::Word;
  static constexpr bool kTrace = true;
  WordClausifier* wc;
  ClauseSink* sink;

  L t() const { return l_true; }
  L f() const { return l_false; }
  L fresh() { return sink->new_atom(); }
  L lnot(L a) { return wc->bit_not(a); }
  L land(L a, L b) { return wc->bit_and(sink, a, b); }
  L lor(L a, L b) { return wc->bit_or(sink, a, b); }
  L lxor(L a, L b) { return wc->bit_xor(sink, a, b); }
  L ite(L c, L a, L b) { return wc->bit_ite(sink, c, a, b); }
  void full_adder(L& sum, L& carry, L x, L y, L cin) { wc->full_adder(sink, sum, carry, x, y, cin); }
  L ule(const W& a, const W& b) { return take(wc->word_ule(sink, &a, &b, l_undef))[0]; }
  L eq(const W& a, const W& b) { return wc->word_equal(sink, &a, &b, l_undef); }

  W* take(std::size_t n) { return wc->take_word(n); }
  W* copy(const W& w) { return wc->new_BvLitList(w); }
  void give_back(W* w) { wc->give_back(w); }
  const W& arg(const Term_* term, std::size_t i) const { return wc->arg_word(term, i); }
  void cache(const Term_* term, W* w) { wc->add_to_cache(term, w); }
  unsigned long width(const Term_* term) const { return wc->width_of(term); }
  void same_width(const char*, const W& a, const W& b) const { TELD_ASSERT(a.size() == b.size()); }
  void shift_width(const char*, const W& x, const W& s) const { TELD_ASSERT(s.size() >= x.size()); }

  TermManager* tm() const { return wc->tm_; }
  const Configuration::Theory::Bv* config() const { return wc->config_; }
  void poll() const { wc->poll(); }
  bool logging(int level) const { return wc->logging(level); }
  Logger& log(int level) { return wc->log(level); }
  const W& show(const W& w) const { return w; }

  // What the floating-point conversion asks for besides the gates.
  std::vector<L> take(W* w) {
    std::vector<L> r = *w;
    wc->give_back(w);
    return r;
  }
  std::vector<L> add(const W& a, const W& b) { return take(circuits::add(*this, a, b)); }
  std::vector<L> neg(const W& a) { return take(circuits::negate(*this, a)); }
  std::vector<L> shl(const W& a, const W& s) { return take(circuits::shift_left(*this, a, s)); }
  std::vector<L> lshr(const W& a, const W& s) { return take(circuits::shift_right(*this, a, s, false)); }
  L ult(const W& a, const W& b) { return take(wc->word_ult(sink, &a, &b, l_undef))[0]; }
};

struct AigGates {
  using L = AigManager::Aig;
  using W = AigWordClausifier::AigList;
  static constexpr bool kTrace = false;
  AigWordClausifier* c;

  AigManager& g() const { return c->aig_manager_; }
  L t() const { return g().aig_true(); }
  L f() const { return g().aig_false(); }
  L fresh() { return c->fresh_input(); }
  L lnot(L a) const { return AigManager::aig_not(a); }
  L land(L a, L b) { return g().aig_and(a, b); }
  L lor(L a, L b) { return c->aig_or(a, b); }
  L lxor(L a, L b) { return c->aig_xor(a, b); }
  L ite(L s, L a, L b) { return g().aig_ite(s, a, b); }
  void full_adder(L& sum, L& carry, L x, L y, L cin) { c->full_adder(sum, carry, x, y, cin); }
  L ule(const W& a, const W& b) { return take(c->word_ule(&a, &b))[0]; }
  L eq(const W& a, const W& b) { return take(c->word_equal(&a, &b))[0]; }

  W* take(std::size_t n) { return c->take_list(n); }
  W* copy(const W& w) { return c->new_AigList(w); }
  void give_back(W* w) { c->give_back(w); }
  const W& arg(const Term_* term, std::size_t i) const { return c->arg_list(term, i); }
  void cache(const Term_* term, W* w) { c->add_to_cache(term, w); }
  unsigned long width(const Term_* term) const { return c->width_of(term); }
  // A circuit reading its second operand at the first one's positions would
  // read past its end, or ignore bits, for operands of different widths.
  void same_width(const char* what, const W& a, const W& b) const {
    if (a.size() != b.size()) {
      throw WordClausifierInterface::error(std::string(what) + ": operands of " + std::to_string(a.size()) + " and " +
                                           std::to_string(b.size()) + " bits");
    }
  }
  void shift_width(const char* what, const W& x, const W& s) const { same_width(what, x, s); }

  TermManager* tm() const { return c->tm_; }
  const Configuration::Theory::Bv* config() const { return c->bv_config_; }
  void poll() const { c->poll(); }
  bool logging(int level) const { return c->logging(level); }
  Logger& log(int level) { return c->log(level); }
  std::string show(const W& w) const { return AigWordClausifier::list_str(w); }

  // What the floating-point conversion asks for besides the gates.
  std::vector<L> take(W* l) {
    std::vector<L> r = *l;
    c->give_back(l);
    return r;
  }
  std::vector<L> add(const W& a, const W& b) { return take(circuits::add(*this, a, b)); }
  std::vector<L> neg(const W& a) { return take(circuits::negate(*this, a)); }
  std::vector<L> shl(const W& a, const W& s) { return take(circuits::shift_left(*this, a, s)); }
  std::vector<L> lshr(const W& a, const W& s) { return take(circuits::shift_right(*this, a, s, false)); }
  L ult(const W& a, const W& b) { return take(c->word_ult(&a, &b))[0]; }
};

template <void (*F)(CnfGates&, const Term_*)>
void WordClausifier::shared_hook(ClauseSink* sink, const Term_* term) {
  CnfGates k{this, sink};
  F(k, term);
}

template <void (*F)(AigGates&, const Term_*)>
void AigWordClausifier::shared_hook(const Term_* term) {
  AigGates k{this};
  F(k, term);
}

}  // namespace zolt::bv

#endif
