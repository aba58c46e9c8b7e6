// The word clausifier's sink-bound traversal, its trail of backtrack
// points, its floating-point leaves, the bits of terms given and made and
// the theory equalities.

#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"

#include <string>

namespace zolt::bv {

template class WordBlaster<WordClausifier, BvLit, CnfGates, ClauseSink*>;

WordClausifier::WordClausifier(TermManager* tm, Configuration::Theory::Bv* config)
    : WordBlaster(tm, config, "BV:Word clausifier - ") {}

void WordClausifier::fail(const Term_* term) { throw error("not supported: " + term->to_shallow_str()); }

void WordClausifier::fp_leaf(const Term_* term, std::size_t n, bool is_float) {
  if (fp_combination_) {
    add_to_cache(term, copy(fp_shared_bits(fp_combination_, term)));
    return;
  }
  add_to_cache(term, fresh_word(n));
  if (is_float) {
    new_fp_terms_.push_back(term);
  }
}

bool WordClausifier::get_bits(const Term_* term, std::vector<BvLit>& out) const {
  const Word* w = lookup(term);
  if (!w) {
    return false;
  }
  out = *w;
  return true;
}

bool WordClausifier::make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) {
  const Word& w = bits_of(term);
  out.resize(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    out[i] = sink->new_atom();
    sink->equate(out[i], w[i]);
  }
  return true;
}

void WordClausifier::set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) {
  const Word* w = lookup(term);
  if (!w) {
    check_new_bits(term, bits.size());
    add_to_cache(term, copy(bits));
    return;
  }
  check_bits(term, bits.size(), w->size());
  for (std::size_t i = 0; i < bits.size(); ++i) {
    sink->equate((*w)[i], bits[i]);
  }
}

BvLit WordClausifier::bit_blast(const Term_* root, ClauseSink* sink) {
  // The hooks write to the sink of this call; a nested call (none today)
  // would find its caller's sink back afterwards.
  struct Scope {
    ClauseSink*& slot;
    ClauseSink* outer;
    ~Scope() { slot = outer; }
  } scope{sink_, sink_};
  sink_ = sink;
  return (*blast_term(root))[0];
}

void WordClausifier::notify_interface_term(const Term_* term, ClauseSink* sink) {
  if (!is_cached(term)) {
    bit_blast(term, sink);
  }
}

// ==== Theory equalities ====

bool WordClausifier::bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) {
  if (!is_cached(a)) {
    bit_blast(a, sink);
  }
  if (!is_cached(b)) {
    bit_blast(b, sink);
  }
  const Word& wa = *lookup(a);
  const Word& wb = *lookup(b);
  if (wa.size() != wb.size()) {
    throw error("bit_blast_theory_eq: words of " + std::to_string(wa.size()) + " and " + std::to_string(wb.size()) +
                " bits: " + a->to_shallow_str() + ", " + b->to_shallow_str());
  }
  for (std::size_t i = 0; i < wa.size(); ++i) {
    if (wa[i].complements(wb[i])) {
      return false;
    }
  }
  // The clauses e | -lit and -e | lit.
  sink->equate(-word_equal(sink, &wa, &wb, l_undef), -lit);
  return true;
}

}  // namespace zolt::bv
