#ifndef ZOLT_BV_WORDBLASTER_H
#define ZOLT_BV_WORDBLASTER_H

// What the two bit-blasters share around their gates, written once over the
// blaster D, its literal L, its gate kit K (wordkits.h) and what its word
// circuits take ahead of their words (Sink: the clause form's sink): the
// cache of words with its trail and its retraction, the word pool, the hook
// table with each hook's log heading and the traversal, the leaves, the
// word-level circuit entries, and the hooks whose circuits are written once
// (wordcircuits.h, fpwordcircuit.h). D gives kit(), fail, fp_leaf,
// kRecache (whether caching a cached term replaces its word) and
// kTrailMarks (whether its backtrack points are null marks on the cache
// trail).

#include "kit/Assert.h"
#include "smt/terms/utils/configuration.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/memory.h"
#include "smt/theory/bv/fpwordcircuit.h"
#include "smt/theory/bv/wordcircuits.h"
#include "smt/theory/bv/wordclausifierinterface.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <new>
#include <string>
#include <vector>

namespace zolt::bv {

// Operators whose meaning lies in the bits of their arguments: without a
// hook, a free word in their place would be cut off from the arguments and
// could make an unsatisfiable problem look satisfiable.
inline bool needs_hook(SymbolTag::tag tag) {
  return (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) || tag == SymbolTag::FP_TO_SBV ||
         tag == SymbolTag::FP_TO_UBV || tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV;
}

template <class Self, class C>
struct KitBase;

template <class D, class L, class K, class... Sink>
class WordBlaster : public WordClausifierInterface {
 public:
  using W = std::vector<L>;
  using Hook = void (D::*)(const Term_* term);

  WordBlaster(const WordBlaster&) = delete;
  WordBlaster& operator=(const WordBlaster&) = delete;

  void set_logger(Logger* logger) override {
    if (owns_logger_) {
      delete logger_;
    }
    logger_ = logger;
    owns_logger_ = false;
  }
  void set_termination_test(const TerminationTest* test) override { termination_test_ = test; }
  bool is_cached(const Term_* term) const override { return cache_.count(term) != 0; }
  bool is_terminal(const Term_* term) const override;
  void set_fp_combination(FpBvCombination* combination) override { fp_combination_ = combination; }
  bool get_new_fp_terms(std::vector<const Term_*>& out) override;
  void retract_upto(const Term_* term) override;

  // Stores the hook of an operator tag, replacing any earlier one, with the
  // heading its calls log (none when null).
  void register_hook(SymbolTag::tag tag, Hook hook, const char* heading = nullptr) {
    if (static_cast<std::size_t>(tag) >= hooks_.size()) {
      hooks_.resize(static_cast<std::size_t>(tag) + 1, nullptr);
      headings_.resize(hooks_.size(), nullptr);
    }
    hooks_[tag] = hook;
    headings_[tag] = heading;
  }
  // Runs the hook of the tag, or a leaf builder for a term without one.
  void call_hook(const Term_* term, SymbolTag::tag tag);

  // The cache of words; a cached word belongs to the cache.
  const W* lookup(const Term_* term) const {
    auto it = cache_.find(term);
    return it == cache_.end() ? nullptr : it->second;
  }
  void add_to_cache(const Term_* term, W* word);
  // A pool word of n unknown literals, a pool copy of bits, and giving one
  // back.
  W* take(std::size_t n);
  W* copy(const std::vector<L>& bits);
  void give_back(W* word) {
    word->~W();
    pool_.release(word);
  }
  // The terms in the order they entered the cache (with null backtrack
  // marks where the blaster keeps them there).
  const std::vector<const Term_*>& cache_trail() const { return trail_; }

  // Word circuits for the other circuits and the callers, over the form's
  // kit (the clause form's writing to the sink it takes first). The
  // comparisons as a one-literal word and the literal of a = b: last, when
  // not the form's none (L{}), is the literal the top position takes where
  // it needs one of its own. Barrel shifters by the amount word s, sums
  // modulo 2^n, two's-complement negation: the caller owns the result.
  W* word_ult(Sink... sink, const W* a, const W* b, L last = L{});
  W* word_ule(Sink... sink, const W* a, const W* b, L last = L{});
  L word_equal(Sink... sink, const W* a, const W* b, L last = L{});
  W* word_sr(Sink... sink, const W* x, const W* s, bool arithmetic);
  W* word_sl(Sink... sink, const W* x, const W* s);
  W* word_add(Sink... sink, const W* a, const W* b);
  W* word_neg(Sink... sink, const W* a);

 protected:
  template <class, class>
  friend struct KitBase;

  WordBlaster(TermManager* tm, Configuration::Theory::Bv* config, const char* log_prefix);
  ~WordBlaster() override {
    for (auto& entry : cache_) {
      give_back(entry.second);
    }
    if (owns_logger_) {
      delete logger_;
    }
  }

  D& self() { return static_cast<D&>(*this); }
  // A hook of the circuits written once, run over the blaster's kit.
  template <void (*F)(K&, const Term_*)>
  void shared_hook(const Term_* term) {
    K k = self().kit();
    F(k, term);
  }
  // The word of a term, blasting it and what below it is not cached.
  const W* blast_term(const Term_* root);
  // The cached word of an argument the traversal has already blasted.
  const W& arg(const Term_* term, std::size_t i) const {
    const W* w = lookup(term->get_child(i));
    TELD_ASSERT(w != nullptr);
    return *w;
  }
  unsigned long width_of(const Term_* term) const {
    unsigned long w = 0;
    tm_->is_bv_type(term->get_symbol()->get_output_type(), &w);
    return w;
  }
  Logger& log(int level) { return (*logger_)("BV") << loglevel(level) << log_prefix_; }
  bool logging(int level) const { return logger_->get_verbosity() >= level; }
  // Logs the pieces at the level when the log is that verbose. The pieces
  // are made either way: only cheap ones (literals, adaptors) come here.
  template <class... T>
  void note(int level, const T&... pieces) {
    if (logging(level)) {
      (log(level) << ... << pieces) << endlog;
    }
  }
  // Polls the termination test inside circuits whose size grows with the
  // square of the width.
  void poll() const {
    if (termination_test_) {
      (*termination_test_)();
    }
  }

  // The errors of set_bits and make_bits: bits of the wrong width for an
  // uncached term (they would send the hooks reading past its end) or for a
  // cached word, and a term without bits.
  void check_new_bits(const Term_* term, std::size_t n) const;
  void check_bits(const Term_* term, std::size_t n, std::size_t have) const;
  const W& bits_of(const Term_* term) const;

  // Leaves: fresh words for variables, constant words for numerals.
  bool generic_variable(const Term_* term);
  void word_variable(const Term_* term) {
    note(3, "word_variable ", outterm(tm_, term));
    add_to_cache(term, fresh_word(width_of(term)));
  }
  void word_constant(const Term_* term);
  // A pool word of n fresh literals.
  W* fresh_word(std::size_t n) {
    K k = self().kit();
    W* w = take(n);
    for (L& b : *w) {
      b = k.fresh();
    }
    return w;
  }
  // Floating-point leaves: a float's e + m + 1 bits and a rounding mode's
  // two as the form's fp_leaf gives them (shared with the FP/BV
  // combination when one is set); a rounding-mode constant gets its two
  // constant bits.
  void fp_variable(const Term_* term) {
    note(3, "fp_variable ", outterm(tm_, term));
    std::size_t e = 0, m = 0;
    tm_->is_fp_type(term->get_symbol()->get_output_type(), &e, &m);
    self().fp_leaf(term, e + m + 1, true);
  }
  void fp_rounding_variable(const Term_* term) {
    note(3, "fp_rounding_variable ", outterm(tm_, term));
    IEEEFloat::rounding_mode mode;
    if (fp_constant_rounding(tm_, term->get_symbol(), &mode)) {
      K k = self().kit();
      add_to_cache(term, copy(W{(mode & 1) ? k.t() : k.f(), (mode & 2) ? k.t() : k.f()}));
      return;
    }
    // A rounding-mode variable is shared like a float: the floating-point
    // theory reads the same two bits.
    self().fp_leaf(term, 2, false);
  }

  // The terms' manager, the solver's; not owned.
  TermManager* tm_;
  // The solver's bit-vector options (may be null); not owned.
  Configuration::Theory::Bv* config_;
  // The log, owned (owns_logger_) unless set_logger handed one in.
  Logger* logger_;
  bool owns_logger_ = true;
  // What starts every line of the log: the form's name.
  const char* log_prefix_;
  // Polled once per hook and inside the quadratic circuits; may be null.
  const TerminationTest* termination_test_ = nullptr;
  // Each term's word, from the pool.
  hsh::HashMap<const Term_*, W*> cache_;
  // Cached terms in the order of caching.
  std::vector<const Term_*> trail_;
  // The hook of each operator tag, null where the term is a leaf.
  std::vector<Hook> hooks_;
  // The heading each hook's call logs, by tag; null for none.
  std::vector<const char*> headings_;
  // Where every word lives: cached, in a circuit's hands, or free.
  ObjectPool<W> pool_{1024, 1.0f, 0};
  // The FP/BV combination whose bits floats and rounding modes share; may
  // be null; not owned.
  FpBvCombination* fp_combination_ = nullptr;
  // Floats and rounding modes given fresh bits without a combination, for
  // the floating-point solver to pick up.
  std::vector<const Term_*> new_fp_terms_;
};

template <class D, class L, class K, class... S>
WordBlaster<D, L, K, S...>::WordBlaster(TermManager* tm, Configuration::Theory::Bv* config, const char* log_prefix)
    : tm_(tm), config_(config), logger_(new Logger()), log_prefix_(log_prefix) {
  // The clause form ties an equality atom's proxy to its circuit, but not a
  // bit-vector comparison's (BV_COMP), whose word is not the atom.
  const struct {
    SymbolTag::tag tag;
    const char* heading;
    Hook hook;
  } shared[] = {
      {SymbolTag::EQ, "word equal B..", &WordBlaster::shared_hook<&circuits::word_equal<K, true>>},
      {SymbolTag::BV_COMP, "word equal B..", &WordBlaster::shared_hook<&circuits::word_equal<K, false>>},
      {SymbolTag::BV_ULT, "word ult ", &WordBlaster::shared_hook<&circuits::word_unsigned_compare<K, true>>},
      {SymbolTag::BV_ULE, "word_ule B..", &WordBlaster::shared_hook<&circuits::word_unsigned_compare<K, false>>},
      {SymbolTag::BV_SLT, "word_slt ", &WordBlaster::shared_hook<&circuits::word_signed_compare<K, true>>},
      {SymbolTag::BV_SLE, "word_sle ", &WordBlaster::shared_hook<&circuits::word_signed_compare<K, false>>},
      {SymbolTag::TRUE, "bool true ", &WordBlaster::shared_hook<&circuits::bool_constant<K, true>>},
      {SymbolTag::FALSE, "bool false ", &WordBlaster::shared_hook<&circuits::bool_constant<K, false>>},
      {SymbolTag::AND, "bool and  ", &WordBlaster::shared_hook<&circuits::bool_and_or<K, false>>},
      {SymbolTag::OR, "bool or ", &WordBlaster::shared_hook<&circuits::bool_and_or<K, true>>},
      {SymbolTag::NOT, "bool not ", &WordBlaster::shared_hook<&circuits::bool_not<K>>},
      {SymbolTag::IFF, nullptr, &WordBlaster::shared_hook<&circuits::bool_iff<K>>},
      {SymbolTag::BV_CONCAT, "word_concat ", &WordBlaster::shared_hook<&circuits::word_concat<K>>},
      {SymbolTag::BV_EXTRACT, "word_sel ", &WordBlaster::shared_hook<&circuits::word_sel<K>>},
      {SymbolTag::BV_NOT, "word_not ", &WordBlaster::shared_hook<&circuits::word_not<K>>},
      {SymbolTag::BV_AND, "word_and B..", &WordBlaster::shared_hook<&circuits::word_and<K>>},
      {SymbolTag::BV_OR, "word_or ", &WordBlaster::shared_hook<&circuits::word_or_xor<K, false>>},
      {SymbolTag::BV_XOR, "word_xor ", &WordBlaster::shared_hook<&circuits::word_or_xor<K, true>>},
      {SymbolTag::BV_LSHL, "word_lsl", &WordBlaster::shared_hook<&circuits::word_shift<K, true, false>>},
      {SymbolTag::BV_LSHR, "word_lsr..", &WordBlaster::shared_hook<&circuits::word_shift<K, false, false>>},
      {SymbolTag::BV_ASHR, "word_asr ", &WordBlaster::shared_hook<&circuits::word_shift<K, false, true>>},
      {SymbolTag::BV_ROL, "word_rol..:", &WordBlaster::shared_hook<&circuits::word_rotate<K, true>>},
      {SymbolTag::BV_ROR, "word_ror ", &WordBlaster::shared_hook<&circuits::word_rotate<K, false>>},
      {SymbolTag::BV_ZEXT, "word_zext ", &WordBlaster::shared_hook<&circuits::word_zext<K>>},
      {SymbolTag::BV_SEXT, "word_sext ", &WordBlaster::shared_hook<&circuits::word_sext<K>>},
      {SymbolTag::BV_NEG, "word_neg B..", &WordBlaster::shared_hook<&circuits::word_neg<K>>},
      {SymbolTag::BV_ADD, "word_add B..", &WordBlaster::shared_hook<&circuits::word_add<K>>},
      {SymbolTag::BV_SUB, "word_sub ", &WordBlaster::shared_hook<&circuits::word_sub<K>>},
      {SymbolTag::BV_MUL, "word_mul ", &WordBlaster::shared_hook<&circuits::word_mul<K>>},
      {SymbolTag::BV_UDIV, "word_udiv ", &WordBlaster::shared_hook<&circuits::word_divide<K, false, true>>},
      {SymbolTag::BV_SDIV, "word_sdiv B..", &WordBlaster::shared_hook<&circuits::word_divide<K, true, true>>},
      {SymbolTag::BV_UREM, "word_urem ", &WordBlaster::shared_hook<&circuits::word_divide<K, false, false>>},
      {SymbolTag::BV_SREM, "word_srem B..", &WordBlaster::shared_hook<&circuits::word_divide<K, true, false>>},
      {SymbolTag::FP_TO_SBV, "fp_to_sbv ", &WordBlaster::shared_hook<&fp_to_sbv<K>>},
      {SymbolTag::FP_TO_UBV, "fp_to_ubv ", &WordBlaster::shared_hook<&fp_to_ubv<K>>},
      {SymbolTag::FP_AS_IEEEBV, "fp_as_ieeebv ", &WordBlaster::shared_hook<&fp_as_ieeebv<K>>},
  };
  for (const auto& [tag, heading, hook] : shared) {
    register_hook(tag, hook, heading);
  }
}

template <class D, class L, class K, class... S>
bool WordBlaster<D, L, K, S...>::is_terminal(const Term_* term) const {
  const Symbol* s = term->get_symbol();
  if (s->get_arity() == 0) {
    return true;
  }
  switch (tm_->get_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::ARRAY_WRITE:
      return true;
    case SymbolTag::UNKNOWN:
      return tm_->is_uninterpreted_function(s);
    default:
      return false;
  }
}

template <class D, class L, class K, class... S>
bool WordBlaster<D, L, K, S...>::get_new_fp_terms(std::vector<const Term_*>& out) {
  if (new_fp_terms_.empty()) {
    return false;
  }
  out.swap(new_fp_terms_);
  new_fp_terms_.clear();
  return true;
}

// ==== Cache and words ====

template <class D, class L, class K, class... S>
void WordBlaster<D, L, K, S...>::add_to_cache(const Term_* term, W* word) {
  TELD_ASSERT(D::kRecache || !is_cached(term));
  auto it = cache_.find(term);
  if (it != cache_.end()) {
    // The replaced word would otherwise be lost to the pool.
    if (it->second != word) {
      give_back(it->second);
    }
    it->second = word;
  } else {
    cache_.insert(std::make_pair(term, word));
  }
  trail_.push_back(term);
}

template <class D, class L, class K, class... S>
void WordBlaster<D, L, K, S...>::retract_upto(const Term_* term) {
  // Without its entry on the trail the loop below would empty the whole
  // cache, marks and all.
  std::size_t pos = trail_.size();
  while (pos > 0 && trail_[pos - 1] != term) {
    --pos;
  }
  if (pos == 0 && (term || D::kTrailMarks)) {
    throw error(term ? "retract_upto: the term is not on the trail: " + term->to_shallow_str()
                     : std::string("pop_backtrack_point: no backtrack point to pop"));
  }
  while (!trail_.empty() && trail_.size() >= pos) {
    const Term_* x = trail_.back();
    trail_.pop_back();
    auto it = x ? cache_.find(x) : cache_.end();
    if (it != cache_.end()) {
      give_back(it->second);
      cache_.erase(x);
    }
  }
}

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::take(std::size_t n) {
  W* slot = pool_.alloc();
  try {
    return new (slot) W(n, L{});
  } catch (...) {
    pool_.release(slot);
    throw;
  }
}

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::copy(const std::vector<L>& bits) {
  W* w = take(0);
  try {
    *w = bits;
  } catch (...) {
    give_back(w);
    throw;
  }
  return w;
}

template <class D, class L, class K, class... S>
void WordBlaster<D, L, K, S...>::check_new_bits(const Term_* term, std::size_t n) const {
  const Type* type = term->get_symbol()->get_output_type();
  unsigned long width = 0;
  if ((tm_->is_bv_type(type, &width) && n != width) || (type == tm_->get_bool_type() && n != 1)) {
    throw error("set_bits: " + std::to_string(n) + " bits for a term of " +
                std::to_string(type == tm_->get_bool_type() ? 1ul : width) + ": " + term->to_shallow_str());
  }
}

template <class D, class L, class K, class... S>
void WordBlaster<D, L, K, S...>::check_bits(const Term_* term, std::size_t n, std::size_t have) const {
  if (n != have) {
    throw error("set_bits: " + std::to_string(n) + " bits for a word of " + std::to_string(have) + ": " +
                term->to_shallow_str());
  }
}

template <class D, class L, class K, class... S>
const typename WordBlaster<D, L, K, S...>::W& WordBlaster<D, L, K, S...>::bits_of(const Term_* term) const {
  const W* w = lookup(term);
  if (!w) {
    throw error("make_bits: the term has no bits: " + term->to_shallow_str());
  }
  return *w;
}

// ==== Word circuits, over the kit ====

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::word_ult(S... sink, const W* a, const W* b,
                                                                             L last) {
  K k{&self(), sink...};
  return copy({circuits::less(k, *a, *b, true, last)});
}

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::word_ule(S... sink, const W* a, const W* b,
                                                                             L last) {
  K k{&self(), sink...};
  return copy({circuits::less(k, *a, *b, false, last)});
}

template <class D, class L, class K, class... S>
L WordBlaster<D, L, K, S...>::word_equal(S... sink, const W* a, const W* b, L last) {
  K k{&self(), sink...};
  return circuits::equal(k, *a, *b, last);
}

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::word_sr(S... sink, const W* x, const W* s,
                                                                            bool arithmetic) {
  K k{&self(), sink...};
  return circuits::shift_right(k, *x, *s, arithmetic);
}

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::word_sl(S... sink, const W* x, const W* s) {
  K k{&self(), sink...};
  return circuits::shift_left(k, *x, *s);
}

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::word_add(S... sink, const W* a, const W* b) {
  K k{&self(), sink...};
  return circuits::add(k, *a, *b);
}

template <class D, class L, class K, class... S>
typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::word_neg(S... sink, const W* a) {
  K k{&self(), sink...};
  return circuits::negate(k, *a);
}

// ==== Traversal and dispatch ====

template <class D, class L, class K, class... S>
const typename WordBlaster<D, L, K, S...>::W* WordBlaster<D, L, K, S...>::blast_term(const Term_* root) {
  // A cached root keeps its single place on the trail: a second entry above
  // a later backtrack point would let popping it forget a word that older
  // words were built from.
  if (const W* w = lookup(root)) {
    return w;
  }
  std::vector<const Term_*> stack;
  stack.push_back(root);
  // The root's entry goes ahead of everything cached for it, so that
  // retract_upto(root) forgets all of it.
  trail_.push_back(root);
  const std::size_t mark = trail_.size();
  while (!stack.empty()) {
    const Term_* t = stack.back();
    const bool cached = is_cached(t);
    note(4, "considering ", outterm(tm_, t), " s:", (cached ? 1 : 0));
    if (cached) {
      stack.pop_back();
      continue;
    }
    const SymbolTag::tag tag = tm_->get_tag(t->get_symbol());
    bool pushed = false;
    if (static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag] && t->get_arity() > 0) {
      for (const Term_* a : *t) {
        if (!is_cached(a)) {
          stack.push_back(a);
          pushed = true;
        }
      }
    }
    if (!pushed) {
      stack.pop_back();
      call_hook(t, tag);
    }
  }
  if (trail_.size() > mark) {
    trail_.pop_back();
  }
  return lookup(root);
}

template <class D, class L, class K, class... S>
void WordBlaster<D, L, K, S...>::call_hook(const Term_* term, SymbolTag::tag tag) {
  poll();
  note(3, "calling a hook for ", outterm(tm_, term));
  if (static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag]) {
    if (headings_[tag] && logging(3)) {
      log(3) << headings_[tag] << outterm(tm_, term) << endlog;
    }
    (self().*hooks_[tag])(term);
    return;
  }
  note(1, "no hook for ", outterm(tm_, term));
  const Symbol* s = term->get_symbol();
  const Type* type = s->get_output_type();
  if (tm_->is_number(s)) {
    // Only bit-vector and floating-point numerals have a bit pattern; an
    // integer or rational one cut down to bits would compare wrongly.
    if (tm_->is_bv_type(type) || tm_->is_fp_type(type)) {
      word_constant(term);
      return;
    }
  } else if (!needs_hook(tag) && generic_variable(term)) {
    return;
  }
  if (logging(1)) {
    log(1) << "Trying to bitblast the unsuported term " << outterm(tm_, term) << " type:" << type->to_str()
           << " symbol:" << s->get_name() << " number:" << (tm_->is_number(s) ? 1 : 0)
           << " function:" << (tm_->is_function_type(type) ? 1 : 0) << " bv:" << (tm_->is_bv_type(type) ? 1 : 0)
           << " bool:" << (type == tm_->get_bool_type() ? 1 : 0) << endlog;
  }
  self().fail(term);
}

// ==== Leaves ====

template <class D, class L, class K, class... S>
bool WordBlaster<D, L, K, S...>::generic_variable(const Term_* term) {
  note(3, "generic variable ", outterm(tm_, term));
  const Type* type = term->get_symbol()->get_output_type();
  if (tm_->is_bv_type(type)) {
    word_variable(term);
  } else if (type == tm_->get_bool_type()) {
    note(3, "bool variable ", outterm(tm_, term));
    K k = self().kit();
    W* w = copy({k.fresh()});
    note(4, "Variable ", outterm(tm_, term), ": ", k.show(*w));
    add_to_cache(term, w);
  } else if (tm_->is_fp_type(type)) {
    fp_variable(term);
  } else if (type == tm_->get_fprounding_type()) {
    fp_rounding_variable(term);
  } else {
    return false;
  }
  return true;
}

template <class D, class L, class K, class... S>
void WordBlaster<D, L, K, S...>::word_constant(const Term_* term) {
  note(3, "word_constant ", outterm(tm_, term));
  QNumber v;
  tm_->is_number(term->get_symbol(), &v);
  const Type* type = term->get_symbol()->get_output_type();
  unsigned long width = 1;
  std::size_t e = 0, m = 0;
  if (!tm_->is_bv_type(type, &width)) {
    width = tm_->is_fp_type(type, &e, &m) ? e + m + 1 : 1;
  }
  const mpz_class bits = v.to_mpq().get_num();
  K k = self().kit();
  W* w = take(width);
  for (unsigned long i = 0; i < width; ++i) {
    (*w)[i] = mpz_tstbit(bits.get_mpz_t(), i) ? k.t() : k.f();
  }
  note(3, "Constant ", outterm(tm_, term), ": ", k.show(*w));
  add_to_cache(term, w);
}

}  // namespace zolt::bv

#endif
