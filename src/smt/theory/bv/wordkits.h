#ifndef ZOLT_BV_WORDKITS_H
#define ZOLT_BV_WORDKITS_H

// The gate kits of the two bit-blasters for the circuits written once
// (wordcircuits.h, fpwordcircuit.h, wordblaster.h): CnfGates writes clauses
// through a sink with the word clausifier's folding gates; AigGates makes
// nodes of the AIG word clausifier's graph, which folds and shares them
// itself.

#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordcircuits.h"
#include "smt/theory/bv/wordclausifier.h"

#include <string>
#include <vector>

namespace zolt::bv {

// What both kits take from their blaster C alike: pool words, the words of
// terms, the logger, and the word circuits the floating-point conversion
// asks for by name.
template <class Self, class C>
struct KitBase {
  using W = typename C::W;
  C* c;

  explicit KitBase(C* blaster) : c(blaster) {}
  Self& self() { return static_cast<Self&>(*this); }

  W* take(std::size_t n) { return c->take(n); }
  W* copy(const W& w) { return c->copy(w); }
  void give_back(W* w) { c->give_back(w); }
  const W& arg(const Term_* term, std::size_t i) const { return c->arg(term, i); }
  void cache(const Term_* term, W* w) { c->add_to_cache(term, w); }
  unsigned long width(const Term_* term) const { return c->width_of(term); }
  TermManager* tm() const { return c->tm_; }
  const Configuration::Theory::Bv* config() const { return c->config_; }
  void poll() const { c->poll(); }
  template <class... T>
  void note(int level, const T&... pieces) {
    c->note(level, pieces...);
  }

  W take(W* w) {
    W r = *w;
    c->give_back(w);
    return r;
  }
  W add(const W& a, const W& b) { return take(circuits::add(self(), a, b)); }
  W neg(const W& a) { return take(circuits::negate(self(), a)); }
  W shl(const W& a, const W& s) { return take(circuits::shift_left(self(), a, s)); }
  auto ule(const W& a, const W& b) { return circuits::less(self(), a, b, false, self().none()); }
  auto ult(const W& a, const W& b) { return circuits::less(self(), a, b, true, self().none()); }
  auto eq(const W& a, const W& b) { return circuits::equal(self(), a, b, self().none()); }
  W lshr(const W& a, const W& s) { return take(circuits::shift_right(self(), a, s, false)); }
};

struct CnfGates : KitBase<CnfGates, WordClausifier> {
  using L = BvLit;
  static constexpr bool kTrace = true;
  ClauseSink* sink;

  CnfGates(WordClausifier* wc, ClauseSink* s) : KitBase(wc), sink(s) {}
  L t() const { return l_true; }
  L f() const { return l_false; }
  L fresh() { return sink->new_atom(); }
  L inv(L a) const { return -a; }
  L lnot(L a) { return c->bit_not(a); }
  L land(L a, L b) { return c->bit_and(sink, a, b); }
  L lor(L a, L b) { return c->bit_or(sink, a, b); }
  L lxor(L a, L b) { return c->bit_xor(sink, a, b); }
  L ite(L s, L a, L b) { return c->bit_ite(sink, s, a, b); }
  L none() const { return l_undef; }
  void full_adder(L& sum, L& carry, L x, L y, L cin) { c->full_adder(sink, sum, carry, x, y, cin); }
  // The cells of the comparison and equality chains (wordarith.cpp,
  // wordgates.cpp): constants fold through the gates, and a position of two
  // unknown bits gets a literal (last where given) and its clauses.
  L less_cell(std::size_t i, L x, L y, L w, bool strict, L last);
  L equal_cell(std::size_t i, L x, L y, L r, L last);
  L signed_cell(L sa, L sb, L u, L p);
  L proxy(const Term_* term) const {
    L p = l_undef;
    return sink->get_proxy(term, &p) ? p : l_undef;
  }
  // The atom's literal: r, or the proxy p (not l_undef) tied to r. The
  // circuit may have folded to a constant or to an existing literal: the
  // atom's own literal must still follow it.
  L tie_proxy(L r, L p);
  void same_width(const char*, const W& a, const W& b) const { TELD_ASSERT(a.size() == b.size()); }
  void shift_width(const char*, const W& x, const W& s) const { TELD_ASSERT(s.size() >= x.size()); }
  const W& show(const W& w) const { return w; }
};

struct AigGates : KitBase<AigGates, AigWordClausifier> {
  using L = AigManager::Aig;
  static constexpr bool kTrace = false;

  explicit AigGates(AigWordClausifier* aig) : KitBase(aig) {}
  AigManager& g() const { return c->aig_manager_; }
  L t() const { return g().aig_true(); }
  L f() const { return g().aig_false(); }
  L fresh() { return c->fresh_input(); }
  L inv(L a) const { return AigManager::aig_not(a); }
  L lnot(L a) const { return AigManager::aig_not(a); }
  L land(L a, L b) { return g().aig_and(a, b); }
  L lor(L a, L b) { return inv(g().aig_and(inv(a), inv(b))); }
  L lxor(L a, L b) { return inv(g().aig_iff(a, b)); }
  L ite(L s, L a, L b) { return g().aig_ite(s, a, b); }
  L none() const { return 0; }
  // sum = x ^ y ^ cin, carry = x & y | (x ^ y) & cin.
  void full_adder(L& sum, L& carry, L x, L y, L cin) {
    note(3, "full adder ");
    const L p = lxor(x, y);
    const L q = land(p, cin);
    const L both = land(x, y);
    carry = lor(both, q);
    sum = lxor(p, cin);
  }
  // Fixed cells per position; the graph's simplification and hashing do
  // the folding. The graph has no atom proxies: clauses come later.
  L less_cell(std::size_t, L x, L y, L w, bool, L) { return ite(g().aig_iff(x, y), w, y); }
  L equal_cell(std::size_t, L x, L y, L r, L) { return g().aig_and(r, g().aig_iff(x, y)); }
  L signed_cell(L sa, L sb, L u, L) { return ite(g().aig_iff(sa, sb), u, sa); }
  L proxy(const Term_*) const { return none(); }
  L tie_proxy(L r, L) const { return r; }
  // A circuit reading its second operand at the first one's positions would
  // read past its end, or ignore bits, for operands of different widths.
  void same_width(const char* what, const W& a, const W& b) const {
    if (a.size() != b.size()) {
      throw WordClausifierInterface::error(std::string(what) + ": operands of " + std::to_string(a.size()) + " and " +
                                           std::to_string(b.size()) + " bits");
    }
  }
  void shift_width(const char* what, const W& x, const W& s) const { same_width(what, x, s); }
  AigWordClausifier::ListText show(const W& w) const { return {w}; }
};

inline CnfGates WordClausifier::kit() { return CnfGates(this, sink_); }

inline AigGates AigWordClausifier::kit() { return AigGates(this); }

}  // namespace zolt::bv

#endif
