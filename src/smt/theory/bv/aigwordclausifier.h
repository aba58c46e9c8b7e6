#ifndef ZOLT_BV_AIGWORDCLAUSIFIER_H
#define ZOLT_BV_AIGWORDCLAUSIFIER_H

// The bit-blaster through and-inverter graphs: every term becomes one AIG
// literal per bit, with no clause written while blasting; clauses come only
// when a caller asks for a Boolean root, a theory equality or the bits of a
// term, by converting the requested cone (Tseitin or cut-based). Converted
// nodes keep their clause literal as a label, scoped by backtrack points.

#include "smt/terms/utils/aig.h"
#include "smt/theory/bv/wordblaster.h"

#include <ostream>
#include <string>
#include <vector>

namespace zolt::bv {

struct AigGates;

class AigWordClausifier : public WordBlaster<AigWordClausifier, AigManager::Aig, AigGates> {
 public:
  using Aig = AigManager::Aig;
  using AigList = std::vector<unsigned long>;
  // A test may give a cached term a second list; the first goes back to
  // the pool.
  static constexpr bool kRecache = true;
  // Backtrack points scope the labels; the cache trail has no marks, and
  // retracting up to a null term forgets every word.
  static constexpr bool kTrailMarks = false;

  // The configuration may be null (Tseitin conversion). With ite_hook,
  // if-then-else terms are blasted through their condition instead of
  // being fresh words.
  AigWordClausifier(TermManager* tm, Configuration::Theory::Bv* config, bool ite_hook = false);

  bool get_bits(const Term_* term, std::vector<BvLit>& out) const override;
  BvLit bit_blast(const Term_* term, ClauseSink* sink) override;
  void set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) override;
  bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) override;
  void notify_interface_term(const Term_* term, ClauseSink* sink) override;
  void push_backtrack_point() override { label_trail_.emplace_back(); }
  void pop_backtrack_point() override;
  bool make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) override;
  // The graph of the term evaluated: a labelled node by its label, an
  // unlabelled input as false, an AND node from its children.
  bool evaluate_bits(const Term_* term, const std::function<bool(BvLit)>& truth, std::vector<bool>& out) const override;

  // The AIG list of a term, blasting it and what below it is not cached;
  // no clause is written.
  const AigList* bit_blast_term(const Term_* term) { return blast_term(term); }
  // The literal of a Boolean term: bit 0 of its list.
  Aig bit_blast(const Term_* term) { return (*bit_blast_term(term))[0]; }

  AigManager& get_aig_manager() { return aig_manager_; }
  // The clause literal of a node, l_undef without one.
  BvLit label_of(Aig node) const;

  AigList* new_AigList(const std::vector<unsigned long>& bits) { return copy(bits); }

  // A list as its log writes it, most significant bit first, each bit as
  // the number of its node; the text is made only when streamed.
  struct ListText {
    const AigList& list;
  };

 protected:
  friend class WordBlaster<AigWordClausifier, AigManager::Aig, AigGates>;
  friend struct AigGates;

  AigGates kit();
  [[noreturn]] void fail(const Term_* term);
  // A floating-point leaf of n fresh inputs, labelled with the FP/BV
  // combination's bits when one is set (else listed in the new
  // floating-point terms).
  void fp_leaf(const Term_* term, std::size_t n, bool is_float);

  Aig fresh_input() { return aig_manager_.aig_var(next_aig_var_++); }
  // Converts the cone of a into clauses and answers a's clause literal;
  // pending, when not l_undef, becomes the label of a's node (negated for
  // a complemented a) if the conversion labels it.
  BvLit convert(Aig a, ClauseSink* sink, BvLit pending);
  void store_label(Aig key, BvLit lit);

  void word_ite(const Term_* term);

  // The graph every list's literals live in.
  AigManager aig_manager_;
  // Cut-based (bit-blast mode 2) rather than Tseitin conversion.
  bool use_cut_cnf_;
  // The variable of the next fresh input.
  int next_aig_var_ = 2;
  // Each converted node's clause literal, by positive node.
  hsh::HashMap<Aig, BvLit> labels_;
  // Per open backtrack point, the nodes labelled since it.
  std::vector<std::vector<Aig>> label_trail_;
};

std::ostream& operator<<(std::ostream& out, AigWordClausifier::ListText text);

// Instantiated once, in the .cpp that has the kit.
extern template class WordBlaster<AigWordClausifier, AigManager::Aig, AigGates>;

}  // namespace zolt::bv

#endif
