// The word clausifier's cache with its trail of backtrack points, the
// iterative traversal, the dispatch by operator tag, the leaves, the Boolean
// connectives, the equality atoms and the theory equalities.

#include "smt/theory/bv/wordclausifier.h"
#include "smt/theory/bv/wordkits.h"

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <new>
#include <string>

namespace zolt::bv {

namespace {

// Operators whose meaning lies in the bits of their arguments: without a
// hook, a free word in their place would be cut off from the arguments and
// could make an unsatisfiable problem look satisfiable.
bool needs_hook(SymbolTag::tag tag) {
  return (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) || tag == SymbolTag::FP_TO_SBV ||
         tag == SymbolTag::FP_TO_UBV || tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV;
}

}  // namespace

WordClausifier::WordClausifier(TermManager* tm, Configuration::Theory::Bv* config)
    : tm_(tm), config_(config), logger_(new Logger()) {
  register_hook(SymbolTag::TRUE, &WordClausifier::bool_true);
  register_hook(SymbolTag::FALSE, &WordClausifier::bool_false);
  register_hook(SymbolTag::AND, &WordClausifier::bool_and);
  register_hook(SymbolTag::OR, &WordClausifier::bool_or);
  register_hook(SymbolTag::NOT, &WordClausifier::bool_not);
  register_hook(SymbolTag::IFF, &WordClausifier::bool_iff);
  register_hook(SymbolTag::EQ, &WordClausifier::word_equal);
  register_hook(SymbolTag::BV_CONCAT, &WordClausifier::shared_hook<&circuits::word_concat<CnfGates>>);
  register_hook(SymbolTag::BV_EXTRACT, &WordClausifier::shared_hook<&circuits::word_sel<CnfGates>>);
  register_hook(SymbolTag::BV_NOT, &WordClausifier::shared_hook<&circuits::word_not<CnfGates>>);
  register_hook(SymbolTag::BV_AND, &WordClausifier::shared_hook<&circuits::word_and<CnfGates>>);
  register_hook(SymbolTag::BV_OR, &WordClausifier::shared_hook<&circuits::word_or<CnfGates>>);
  register_hook(SymbolTag::BV_XOR, &WordClausifier::shared_hook<&circuits::word_xor<CnfGates>>);
  register_hook(SymbolTag::BV_COMP, &WordClausifier::word_equal_noproxy);
  register_hook(SymbolTag::BV_LSHL, &WordClausifier::shared_hook<&circuits::word_lsl<CnfGates>>);
  register_hook(SymbolTag::BV_LSHR, &WordClausifier::shared_hook<&circuits::word_lsr<CnfGates>>);
  register_hook(SymbolTag::BV_ASHR, &WordClausifier::shared_hook<&circuits::word_asr<CnfGates>>);
  register_hook(SymbolTag::BV_ROL, &WordClausifier::shared_hook<&circuits::word_rol<CnfGates>>);
  register_hook(SymbolTag::BV_ROR, &WordClausifier::shared_hook<&circuits::word_ror<CnfGates>>);
  register_hook(SymbolTag::BV_ZEXT, &WordClausifier::shared_hook<&circuits::word_zext<CnfGates>>);
  register_hook(SymbolTag::BV_SEXT, &WordClausifier::shared_hook<&circuits::word_sext<CnfGates>>);
  register_hook(SymbolTag::BV_ULT, &WordClausifier::word_ult);
  register_hook(SymbolTag::BV_SLT, &WordClausifier::word_slt);
  register_hook(SymbolTag::BV_ULE, &WordClausifier::word_ule);
  register_hook(SymbolTag::BV_SLE, &WordClausifier::word_sle);
  register_hook(SymbolTag::BV_NEG, &WordClausifier::shared_hook<&circuits::word_neg<CnfGates>>);
  register_hook(SymbolTag::BV_ADD, &WordClausifier::shared_hook<&circuits::word_add<CnfGates>>);
  register_hook(SymbolTag::BV_SUB, &WordClausifier::shared_hook<&circuits::word_sub<CnfGates>>);
  register_hook(SymbolTag::BV_MUL, &WordClausifier::shared_hook<&circuits::word_mul<CnfGates>>);
  register_hook(SymbolTag::BV_UDIV, &WordClausifier::shared_hook<&circuits::word_udiv<CnfGates>>);
  register_hook(SymbolTag::BV_SDIV, &WordClausifier::shared_hook<&circuits::word_sdiv<CnfGates>>);
  register_hook(SymbolTag::BV_UREM, &WordClausifier::shared_hook<&circuits::word_urem<CnfGates>>);
  register_hook(SymbolTag::BV_SREM, &WordClausifier::shared_hook<&circuits::word_srem<CnfGates>>);
  register_hook(SymbolTag::FP_TO_SBV, &WordClausifier::fp_to_sbv);
  register_hook(SymbolTag::FP_TO_UBV, &WordClausifier::fp_to_ubv);
  register_hook(SymbolTag::FP_AS_IEEEBV, &WordClausifier::fp_as_ieeebv);
}

WordClausifier::~WordClausifier() {
  for (auto& entry : cache_) {
    give_back(entry.second);
  }
  if (owns_logger_) {
    delete logger_;
  }
}

void WordClausifier::set_logger(Logger* logger) {
  if (owns_logger_) {
    delete logger_;
  }
  logger_ = logger;
  owns_logger_ = false;
}

void WordClausifier::register_hook(SymbolTag::tag tag, Hook hook) {
  if (static_cast<std::size_t>(tag) >= hooks_.size()) {
    hooks_.resize(static_cast<std::size_t>(tag) + 1, nullptr);
  }
  hooks_[tag] = hook;
}

Logger& WordClausifier::log(int level) { return (*logger_)("BV") << loglevel(level) << "BV:Word clausifier - "; }

// ==== Cache and words ====

const WordClausifier::Word* WordClausifier::lookup(const Term_* term) const {
  auto it = cache_.find(term);
  return it == cache_.end() ? nullptr : it->second;
}

const WordClausifier::Word& WordClausifier::arg_word(const Term_* term, std::size_t i) const {
  const Word* w = lookup(term->get_child(i));
  TELD_ASSERT(w != nullptr);
  return *w;
}

void WordClausifier::add_to_cache(const Term_* term, Word* word) {
  TELD_ASSERT(!is_cached(term));
  cache_.insert(std::make_pair(term, word));
  trail_.push_back(term);
}

WordClausifier::Word* WordClausifier::take_word(std::size_t n) {
  Word* slot = pool_.alloc();
  try {
    return new (slot) Word(n, l_undef);
  } catch (...) {
    pool_.release(slot);
    throw;
  }
}

WordClausifier::Word* WordClausifier::new_BvLitList(const std::vector<BvLit>& bits) {
  Word* w = take_word(0);
  try {
    *w = bits;
  } catch (...) {
    give_back(w);
    throw;
  }
  return w;
}

void WordClausifier::give_back(Word* word) {
  word->~Word();
  pool_.release(word);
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
  const Word* w = lookup(term);
  if (!w) {
    throw error("make_bits: the term has no bits: " + term->to_shallow_str());
  }
  out.resize(w->size());
  for (std::size_t i = 0; i < w->size(); ++i) {
    BvLit d = sink->new_atom();
    out[i] = d;
    clause(sink, -d, (*w)[i]);
    clause(sink, d, -(*w)[i]);
  }
  return true;
}

void WordClausifier::set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) {
  const Word* w = lookup(term);
  if (!w) {
    // A word of another width would send the hooks reading past its end.
    const Type* type = term->get_symbol()->get_output_type();
    unsigned long width = 0;
    if ((tm_->is_bv_type(type, &width) && bits.size() != width) || (type == tm_->get_bool_type() && bits.size() != 1)) {
      throw error("set_bits: " + std::to_string(bits.size()) + " bits for a term of " +
                  std::to_string(type == tm_->get_bool_type() ? 1ul : width) + ": " + term->to_shallow_str());
    }
    add_to_cache(term, new_BvLitList(bits));
    return;
  }
  if (bits.size() != w->size()) {
    throw error("set_bits: " + std::to_string(bits.size()) + " bits for a word of " + std::to_string(w->size()) + ": " +
                term->to_shallow_str());
  }
  for (std::size_t i = 0; i < bits.size(); ++i) {
    clause(sink, -(*w)[i], bits[i]);
    clause(sink, (*w)[i], -bits[i]);
  }
}

void WordClausifier::retract_upto(const Term_* term) {
  // Without its entry on the trail the loop below would empty the whole
  // cache, marks and all.
  std::size_t pos = trail_.size();
  while (pos > 0 && trail_[pos - 1] != term) {
    --pos;
  }
  if (pos == 0) {
    throw error(term ? "retract_upto: the term is not on the trail: " + term->to_shallow_str()
                     : std::string("pop_backtrack_point: no backtrack point to pop"));
  }
  while (trail_.size() >= pos) {
    const Term_* x = trail_.back();
    trail_.pop_back();
    if (x) {
      auto it = cache_.find(x);
      if (it != cache_.end()) {
        give_back(it->second);
        cache_.erase(x);
      }
    }
  }
}

bool WordClausifier::get_new_fp_terms(std::vector<const Term_*>& out) {
  if (new_fp_terms_.empty()) {
    return false;
  }
  out.swap(new_fp_terms_);
  new_fp_terms_.clear();
  return true;
}

// ==== Bit-blasting ====

bool WordClausifier::is_terminal(const Term_* term) const {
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

BvLit WordClausifier::bit_blast(const Term_* root, ClauseSink* sink) {
  // A cached root keeps its place on the trail: a second entry above a later
  // backtrack point would make popping that point forget a word that
  // older words were built from.
  if (const Word* w = lookup(root)) {
    return (*w)[0];
  }
  std::vector<const Term_*> stack;
  stack.push_back(root);
  // The root's entry goes ahead of everything cached for it, so that
  // retract_upto(root) forgets all of it.
  trail_.push_back(root);
  const std::size_t m = trail_.size();
  while (!stack.empty()) {
    const Term_* t = stack.back();
    const bool cached = is_cached(t);
    if (logging(4)) {
      log(4) << "considering " << outterm(tm_, t) << " s:" << (cached ? 1 : 0) << endlog;
    }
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
      call_hook(sink, t, tag);
    }
  }
  if (trail_.size() > m) {
    trail_.pop_back();
  }
  return (*lookup(root))[0];
}

void WordClausifier::notify_interface_term(const Term_* term, ClauseSink* sink) {
  if (!is_cached(term)) {
    bit_blast(term, sink);
  }
}

void WordClausifier::call_hook(ClauseSink* sink, const Term_* term, SymbolTag::tag tag) {
  if (termination_test_) {
    (*termination_test_)();
  }
  if (logging(3)) {
    log(3) << "calling a hook for " << outterm(tm_, term) << endlog;
  }
  if (static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag]) {
    (this->*hooks_[tag])(sink, term);
    return;
  }
  if (logging(1)) {
    log(1) << "no hook for " << outterm(tm_, term) << endlog;
  }
  const Symbol* s = term->get_symbol();
  const Type* type = s->get_output_type();
  if (tm_->is_number(s)) {
    // Only bit-vector and floating-point numerals have a bit pattern; an
    // integer or rational one cut down to bits would compare wrongly.
    if (tm_->is_bv_type(type) || tm_->is_fp_type(type)) {
      word_constant(sink, term);
      return;
    }
  } else if (!needs_hook(tag) && generic_variable(sink, term)) {
    return;
  }
  if (logging(1)) {
    log(1) << "Trying to bitblast the unsuported term " << outterm(tm_, term) << " type:" << type->to_str()
           << " symbol:" << s->get_name() << " number:" << (tm_->is_number(s) ? 1 : 0)
           << " function:" << (tm_->is_function_type(type) ? 1 : 0) << " bv:" << (tm_->is_bv_type(type) ? 1 : 0)
           << " bool:" << (type == tm_->get_bool_type() ? 1 : 0) << endlog;
  }
  fail(sink, term);
}

void WordClausifier::fail(ClauseSink*, const Term_* term) { throw error("not supported: " + term->to_shallow_str()); }

unsigned long WordClausifier::width_of(const Term_* term) const {
  unsigned long w = 0;
  tm_->is_bv_type(term->get_symbol()->get_output_type(), &w);
  return w;
}

bool WordClausifier::generic_variable(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "generic variable " << outterm(tm_, term) << endlog;
  }
  const Type* type = term->get_symbol()->get_output_type();
  if (tm_->is_bv_type(type)) {
    word_variable(sink, term);
    return true;
  }
  if (type == tm_->get_bool_type()) {
    bool_variable(sink, term);
    return true;
  }
  if (tm_->is_fp_type(type)) {
    fp_variable(sink, term);
    return true;
  }
  if (type == tm_->get_fprounding_type()) {
    fp_rounding_variable(sink, term);
    return true;
  }
  return false;
}

void WordClausifier::word_variable(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_variable " << outterm(tm_, term) << endlog;
  }
  Word* w = take_word(width_of(term));
  for (BvLit& b : *w) {
    b = sink->new_atom();
  }
  add_to_cache(term, w);
}

void WordClausifier::bool_variable(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "bool variable " << outterm(tm_, term) << endlog;
  }
  Word* w = take_word(1);
  (*w)[0] = sink->new_atom();
  if (logging(4)) {
    log(4) << "Variable " << outterm(tm_, term) << ": " << *w << endlog;
  }
  add_to_cache(term, w);
}

void WordClausifier::word_constant(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "word_constant " << outterm(tm_, term) << endlog;
  }
  QNumber v;
  tm_->is_number(term->get_symbol(), &v);
  const Type* type = term->get_symbol()->get_output_type();
  unsigned long width = 1;
  std::size_t e = 0, m = 0;
  if (!tm_->is_bv_type(type, &width)) {
    width = tm_->is_fp_type(type, &e, &m) ? e + m + 1 : 1;
  }
  const mpz_class bits = v.to_mpq().get_num();
  Word* w = take_word(width);
  for (unsigned long i = 0; i < width; ++i) {
    (*w)[i] = mpz_tstbit(bits.get_mpz_t(), i) ? l_true : l_false;
  }
  if (logging(3)) {
    log(3) << "Constant " << outterm(tm_, term) << ": " << *w << endlog;
  }
  add_to_cache(term, w);
}

// ==== Boolean connectives ====

void WordClausifier::bool_true(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "bool true " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, new_BvLitList({l_true}));
}

void WordClausifier::bool_false(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "bool false " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, new_BvLitList({l_false}));
}

void WordClausifier::bool_and(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "bool and  " << outterm(tm_, term) << endlog;
  }
  BvLit r = bit_and(sink, arg_word(term, 0)[0], arg_word(term, 1)[0]);
  add_to_cache(term, new_BvLitList({r}));
}

void WordClausifier::bool_or(ClauseSink* sink, const Term_* term) {
  if (logging(3)) {
    log(3) << "bool or " << outterm(tm_, term) << endlog;
  }
  BvLit r = bit_or(sink, arg_word(term, 0)[0], arg_word(term, 1)[0]);
  add_to_cache(term, new_BvLitList({r}));
}

void WordClausifier::bool_not(ClauseSink*, const Term_* term) {
  if (logging(3)) {
    log(3) << "bool not " << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, new_BvLitList({-arg_word(term, 0)[0]}));
}

void WordClausifier::bool_iff(ClauseSink* sink, const Term_* term) {
  BvLit r = -bit_xor(sink, arg_word(term, 0)[0], arg_word(term, 1)[0]);
  add_to_cache(term, new_BvLitList({r}));
}

// ==== Equalities ====

void WordClausifier::word_equal(ClauseSink* sink, const Term_* term) { word_equal(sink, term, true); }

void WordClausifier::word_equal_noproxy(ClauseSink* sink, const Term_* term) { word_equal(sink, term, false); }

void WordClausifier::word_equal(ClauseSink* sink, const Term_* term, bool use_proxy) {
  if (logging(3)) {
    log(3) << "word equal B.." << outterm(tm_, term) << endlog;
  }
  const Word& a = arg_word(term, 0);
  const Word& b = arg_word(term, 1);
  BvLit p = l_undef;
  if (use_proxy && !sink->get_proxy(term, &p)) {
    p = l_undef;
  }
  BvLit r = word_equal(sink, &a, &b, p);
  // The circuit may have folded to a constant or to an existing literal:
  // the atom's own literal must still follow it.
  if (p != l_undef && p != r) {
    clause(sink, -r, p);
    clause(sink, -p, r);
    r = p;
  }
  add_to_cache(term, new_BvLitList({r}));
}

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
  BvLit e = word_equal(sink, &wa, &wb, l_undef);
  clause(sink, e, -lit);
  clause(sink, -e, lit);
  return true;
}

}  // namespace zolt::bv
