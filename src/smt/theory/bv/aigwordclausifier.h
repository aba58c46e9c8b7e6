#ifndef ZOLT_BV_AIGWORDCLAUSIFIER_H
#define ZOLT_BV_AIGWORDCLAUSIFIER_H

// The bit-blaster through and-inverter graphs: every term becomes one AIG
// literal per bit, with no clause written while blasting; clauses come only
// when a caller asks for a Boolean root, a theory equality or the bits of a
// term, by converting the requested cone (Tseitin or cut-based). Converted
// nodes keep their clause literal as a label, scoped by backtrack points.

#include "smt/api/configuration.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/aig.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/memory.h"
#include "smt/theory/bv/wordclausifierinterface.h"

#include <string>
#include <vector>

namespace zolt::bv {

struct AigGates;

class AigWordClausifier : public WordClausifierInterface {
 public:
  using Aig = AigManager::Aig;
  using AigList = std::vector<unsigned long>;
  using Hook = void (AigWordClausifier::*)(const Term_* term);

  // The configuration may be null (Tseitin conversion). With ite_hook,
  // if-then-else terms are blasted through their condition instead of
  // being fresh words.
  AigWordClausifier(TermManager* tm, Configuration::Theory::Bv* config, bool ite_hook = false);
  ~AigWordClausifier() override;
  AigWordClausifier(const AigWordClausifier&) = delete;
  AigWordClausifier& operator=(const AigWordClausifier&) = delete;

  void set_logger(Logger* logger) override;
  void set_termination_test(const TerminationTest* test) override { termination_test_ = test; }
  bool is_cached(const Term_* term) const override { return aig_cache_.count(term) != 0; }
  bool get_bits(const Term_* term, std::vector<BvLit>& out) const override;
  BvLit bit_blast(const Term_* term, ClauseSink* sink) override;
  void set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) override;
  void retract_upto(const Term_* term) override;
  bool bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) override;
  void notify_interface_term(const Term_* term, ClauseSink* sink) override;
  bool is_terminal(const Term_* term) const override;
  void push_backtrack_point() override { label_trail_.emplace_back(); }
  void pop_backtrack_point() override;
  void set_fp_combination(FpBvCombination* combination) override { fp_combination_ = combination; }
  bool get_new_fp_terms(std::vector<const Term_*>& out) override;
  bool make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) override;
  // The graph of the term evaluated: a labelled node by its label, an
  // unlabelled input as false, an AND node from its children.
  bool evaluate_bits(const Term_* term, const std::function<bool(BvLit)>& truth, std::vector<bool>& out) const override;

  // The AIG list of a term, blasting it and what below it is not cached;
  // no clause is written.
  const AigList* bit_blast_term(const Term_* term);
  // The literal of a Boolean term: bit 0 of its list.
  Aig bit_blast(const Term_* term) { return (*bit_blast_term(term))[0]; }

  const AigList* lookup(const Term_* term) const;
  AigManager& get_aig_manager() { return aig_manager_; }
  std::string aig2str(Aig l) const { return aig_manager_.aig2str(l); }
  // Whether the cut-based conversion is in use.
  bool uses_cut_cnf() const { return use_cut_cnf_; }
  // The clause literal of a node, l_undef without one.
  BvLit label_of(Aig node) const;

  void register_hook(SymbolTag::tag tag, Hook hook);
  void add_to_cache(const Term_* term, AigList* list);
  AigList* new_AigList(const std::vector<unsigned long>& bits);
  // The terms in the order they entered the cache.
  const std::vector<const Term_*>& cache_trail() const { return cache_trail_; }

  // Runs the hook of the tag, or a leaf builder for a term without one.
  void call_hook(const Term_* term, SymbolTag::tag tag);

  // List-level circuits; the caller owns the lists they return.
  void word_and(AigList& out, const AigList* a, const AigList* b);
  AigList* word_sr(const AigList* a, const AigList* amount, bool arithmetic);
  AigList* word_sl(const AigList* a, const AigList* amount);
  // [c], c the conjunction of the bitwise equivalences.
  AigList* word_equal(const AigList* a, const AigList* b);
  void give_back(AigList* list);

  // Comparators (one-literal lists), adders, negation and the dividers,
  // as in the word clausifier with AIG cells; q and r are the caller's.
  AigList* word_ult(const AigList* a, const AigList* b);
  AigList* word_ule(const AigList* a, const AigList* b);
  void full_adder(Aig& sum, Aig& carry, Aig x, Aig y, Aig cin);
  AigList* word_add(const AigList* a, const AigList* b);
  AigList* word_neg(const AigList* a);
  void word_udiv_simple(const AigList* a, const AigList* b, AigList* q, AigList* r);
  void word_sdiv_simple(const AigList* a, const AigList* b, AigList* q, AigList* r);
  void word_div_complete_semantics(const AigList* b, AigList* res);

  // Floating-point leaves: fresh inputs, labelled with the FP/BV
  // combination's bits when one is set (else listed in the new
  // floating-point terms). A rounding-mode constant gets its two constant
  // bits.
  void fp_variable(const Term_* term);
  void fp_rounding_variable(const Term_* term);
  AigList fp_rounding(IEEEFloat::rounding_mode mode) const;
  // The rounded conversion of the term's float to a width-bit integer.
  AigList* fp_to_bv(const Term_* term, unsigned long width);
  void fp_to_sbv(const Term_* term);
  void fp_to_ubv(const Term_* term);
  void fp_as_ieeebv(const Term_* term);
  // Most significant bit first, each bit as the number of its node.
  static std::string list_str(const AigList& list);

 protected:
  // The circuits written once for both bit-blasters reach the clausifier
  // through its gate kit (wordkits.h).
  friend struct AigGates;
  // A hook of those circuits, run over this clausifier's kit.
  template <void (*F)(AigGates&, const Term_*)>
  void shared_hook(const Term_* term);

  Logger& log(int level);
  bool logging(int level) const { return logger_->get_verbosity() >= level; }
  const AigList& arg_list(const Term_* term, std::size_t i) const;
  AigList* take_list(std::size_t n);
  unsigned long width_of(const Term_* term) const;
  Aig aig_or(Aig a, Aig b) { return aig_manager_.aig_not(aig_manager_.aig_and(aig_not(a), aig_not(b))); }
  Aig aig_xor(Aig a, Aig b) { return aig_not(aig_manager_.aig_iff(a, b)); }
  static Aig aig_not(Aig a) { return AigManager::aig_not(a); }
  Aig fresh_input() { return aig_manager_.aig_var(next_aig_var_++); }
  // Converts the cone of a into clauses and answers a's clause literal;
  // pending, when not l_undef, becomes the label of a's node (negated for
  // a complemented a) if the conversion labels it.
  BvLit convert(Aig a, ClauseSink* sink, BvLit pending);
  void tie(ClauseSink* sink, BvLit a, BvLit b);
  void store_label(Aig key, BvLit lit);

  [[noreturn]] void fail(const Term_* term);
  bool generic_variable(const Term_* term);
  void word_variable(const Term_* term);
  void word_constant(const Term_* term);

  void bool_true(const Term_* term);
  void bool_false(const Term_* term);
  void bool_and(const Term_* term);
  void bool_or(const Term_* term);
  void bool_not(const Term_* term);
  void bool_iff(const Term_* term);
  void word_equal(const Term_* term);
  void word_ite(const Term_* term);
  void word_ult(const Term_* term);
  void word_ule(const Term_* term);
  void word_slt(const Term_* term);
  void word_sle(const Term_* term);
  void word_signed_compare(const Term_* term, bool strict);
  // Polls the termination test inside circuits whose size grows with the
  // square of the width.
  void poll() const {
    if (termination_test_) {
      (*termination_test_)();
    }
  }

  AigManager aig_manager_;
  Configuration::Theory::Bv* bv_config_;
  bool use_cut_cnf_;
  int next_aig_var_ = 2;
  TermManager* tm_;
  Logger* logger_;
  bool owns_logger_ = true;
  const TerminationTest* termination_test_ = nullptr;
  hsh::HashMap<const Term_*, AigList*> aig_cache_;
  hsh::HashMap<Aig, BvLit> labels_;
  std::vector<const Term_*> cache_trail_;
  std::vector<std::vector<Aig>> label_trail_;
  std::vector<Hook> hooks_;
  ObjectPool<AigList> aig_list_pool_{1024, 1.0f, 0};
  FpBvCombination* fp_combination_ = nullptr;
  std::vector<const Term_*> new_fp_terms_;
};

}  // namespace zolt::bv

#endif
