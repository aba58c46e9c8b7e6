// The AIG word clausifier: the traversal and hook dispatch into the graph,
// its leaves and word circuits, and the requests that turn cones into
// clauses through labels (Boolean roots, theory equalities, bits of terms).

#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/wordkits.h"

#include "kit/Assert.h"
#include "smt/terms/termstream.h"
#include "smt/terms/utils/aigcnf.h"
#include "smt/theory/fp/fpbvcombination.h"

#include <new>
#include <string>

namespace zolt::bv {

namespace {

using Aig = AigManager::Aig;

// Operators whose meaning lies in the bits of their arguments: without a
// hook, a free word in their place would be cut off from the arguments and
// could make an unsatisfiable problem look satisfiable.
bool needs_hook(SymbolTag::tag tag) {
  return (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) || tag == SymbolTag::FP_TO_SBV ||
         tag == SymbolTag::FP_TO_UBV || tag == SymbolTag::FP_AS_IEEEBV || tag == SymbolTag::INT_TO_BV;
}

// Where a conversion writes: clause literals of nodes are their labels,
// fresh ones come from the clause sink, and labels given while a backtrack
// point is open are recorded for its pop.
class AigClauseSink {
 public:
  AigClauseSink(ClauseSink* sink, hsh::HashMap<Aig, BvLit>* labels, std::vector<Aig>* trail)
      : sink_(sink), labels_(labels), trail_(trail) {}

  void set_label(Aig node) {
    const BvLit l = (pending_lit != l_undef && node == pending_node) ? pending_lit : sink_->new_atom();
    (*labels_)[node] = l;
    if (trail_) {
      trail_->push_back(node);
    }
  }
  bool has_label(Aig node) const { return labels_->count(node) != 0; }
  void add_literal(Aig node, bool negated) {
    auto it = labels_->find(node);
    TELD_ASSERT(it != labels_->end());
    sink_->buffer.push_back(negated ? -it->second : it->second);
  }
  void clear_clause() { sink_->buffer.clear(); }
  void add_clause() { sink_->add_clause(); }
  void set_result(Aig node, bool negated) {
    const BvLit l = labels_->find(node)->second;
    result = negated ? -l : l;
  }

  BvLit result = l_undef;
  Aig pending_node = 0;
  BvLit pending_lit = l_undef;

 private:
  ClauseSink* sink_;
  hsh::HashMap<Aig, BvLit>* labels_;
  std::vector<Aig>* trail_;
};

}  // namespace

AigWordClausifier::AigWordClausifier(TermManager* tm, Configuration::Theory::Bv* config, bool ite_hook)
    : bv_config_(config),
      use_cut_cnf_(config != nullptr && config->bit_blast_mode == 2),
      tm_(tm),
      logger_(new Logger()) {
  register_hook(SymbolTag::TRUE, &AigWordClausifier::bool_true);
  register_hook(SymbolTag::FALSE, &AigWordClausifier::bool_false);
  register_hook(SymbolTag::AND, &AigWordClausifier::bool_and);
  register_hook(SymbolTag::OR, &AigWordClausifier::bool_or);
  register_hook(SymbolTag::NOT, &AigWordClausifier::bool_not);
  register_hook(SymbolTag::IFF, &AigWordClausifier::bool_iff);
  register_hook(SymbolTag::EQ, &AigWordClausifier::word_equal);
  register_hook(SymbolTag::BV_COMP, &AigWordClausifier::word_equal);
  if (ite_hook) {
    register_hook(SymbolTag::ITE, &AigWordClausifier::word_ite);
  }
  register_hook(SymbolTag::BV_CONCAT, &AigWordClausifier::shared_hook<&circuits::word_concat<AigGates>>);
  register_hook(SymbolTag::BV_EXTRACT, &AigWordClausifier::shared_hook<&circuits::word_sel<AigGates>>);
  register_hook(SymbolTag::BV_NOT, &AigWordClausifier::shared_hook<&circuits::word_not<AigGates>>);
  register_hook(SymbolTag::BV_AND, &AigWordClausifier::shared_hook<&circuits::word_and<AigGates>>);
  register_hook(SymbolTag::BV_OR, &AigWordClausifier::shared_hook<&circuits::word_or<AigGates>>);
  register_hook(SymbolTag::BV_XOR, &AigWordClausifier::shared_hook<&circuits::word_xor<AigGates>>);
  register_hook(SymbolTag::BV_LSHL, &AigWordClausifier::shared_hook<&circuits::word_lsl<AigGates>>);
  register_hook(SymbolTag::BV_LSHR, &AigWordClausifier::shared_hook<&circuits::word_lsr<AigGates>>);
  register_hook(SymbolTag::BV_ASHR, &AigWordClausifier::shared_hook<&circuits::word_asr<AigGates>>);
  register_hook(SymbolTag::BV_ROL, &AigWordClausifier::shared_hook<&circuits::word_rol<AigGates>>);
  register_hook(SymbolTag::BV_ROR, &AigWordClausifier::shared_hook<&circuits::word_ror<AigGates>>);
  register_hook(SymbolTag::BV_ZEXT, &AigWordClausifier::shared_hook<&circuits::word_zext<AigGates>>);
  register_hook(SymbolTag::BV_SEXT, &AigWordClausifier::shared_hook<&circuits::word_sext<AigGates>>);
  register_hook(SymbolTag::BV_ULT, &AigWordClausifier::word_ult);
  register_hook(SymbolTag::BV_SLT, &AigWordClausifier::word_slt);
  register_hook(SymbolTag::BV_ULE, &AigWordClausifier::word_ule);
  register_hook(SymbolTag::BV_SLE, &AigWordClausifier::word_sle);
  register_hook(SymbolTag::BV_NEG, &AigWordClausifier::shared_hook<&circuits::word_neg<AigGates>>);
  register_hook(SymbolTag::BV_ADD, &AigWordClausifier::shared_hook<&circuits::word_add<AigGates>>);
  register_hook(SymbolTag::BV_SUB, &AigWordClausifier::shared_hook<&circuits::word_sub<AigGates>>);
  register_hook(SymbolTag::BV_MUL, &AigWordClausifier::shared_hook<&circuits::word_mul<AigGates>>);
  register_hook(SymbolTag::BV_UDIV, &AigWordClausifier::shared_hook<&circuits::word_udiv<AigGates>>);
  register_hook(SymbolTag::BV_SDIV, &AigWordClausifier::shared_hook<&circuits::word_sdiv<AigGates>>);
  register_hook(SymbolTag::BV_UREM, &AigWordClausifier::shared_hook<&circuits::word_urem<AigGates>>);
  register_hook(SymbolTag::BV_SREM, &AigWordClausifier::shared_hook<&circuits::word_srem<AigGates>>);
  register_hook(SymbolTag::FP_TO_SBV, &AigWordClausifier::fp_to_sbv);
  register_hook(SymbolTag::FP_TO_UBV, &AigWordClausifier::fp_to_ubv);
  register_hook(SymbolTag::FP_AS_IEEEBV, &AigWordClausifier::fp_as_ieeebv);
}

AigWordClausifier::~AigWordClausifier() {
  for (auto& entry : aig_cache_) {
    give_back(entry.second);
  }
  if (owns_logger_) {
    delete logger_;
  }
}

void AigWordClausifier::set_logger(Logger* logger) {
  if (owns_logger_) {
    delete logger_;
  }
  logger_ = logger;
  owns_logger_ = false;
}

void AigWordClausifier::register_hook(SymbolTag::tag tag, Hook hook) {
  if (static_cast<std::size_t>(tag) >= hooks_.size()) {
    hooks_.resize(static_cast<std::size_t>(tag) + 1, nullptr);
  }
  hooks_[tag] = hook;
}

Logger& AigWordClausifier::log(int level) { return (*logger_)("BV") << loglevel(level) << "BV:AIG Word clausifier - "; }

std::string AigWordClausifier::list_str(const AigList& list) {
  std::string out = "[";
  for (std::size_t i = list.size(); i > 0; --i) {
    const Aig l = list[i - 1];
    out += ' ';
    out += l == 0 ? std::string("<NULL>") : std::to_string(AigManager::get_node(l)->id);
    out += ',';
  }
  return out + " ]";
}

// ==== Cache, lists and labels ====

const AigWordClausifier::AigList* AigWordClausifier::lookup(const Term_* term) const {
  auto it = aig_cache_.find(term);
  return it == aig_cache_.end() ? nullptr : it->second;
}

const AigWordClausifier::AigList& AigWordClausifier::arg_list(const Term_* term, std::size_t i) const {
  const AigList* l = lookup(term->get_child(i));
  TELD_ASSERT(l != nullptr);
  return *l;
}

void AigWordClausifier::add_to_cache(const Term_* term, AigList* list) {
  auto it = aig_cache_.find(term);
  if (it != aig_cache_.end()) {
    // The replaced list would otherwise be lost to the pool.
    if (it->second != list) {
      give_back(it->second);
    }
    it->second = list;
  } else {
    aig_cache_.insert(std::make_pair(term, list));
  }
  cache_trail_.push_back(term);
}

AigWordClausifier::AigList* AigWordClausifier::take_list(std::size_t n) {
  AigList* slot = aig_list_pool_.alloc();
  try {
    return new (slot) AigList(n, 0);
  } catch (...) {
    aig_list_pool_.release(slot);
    throw;
  }
}

AigWordClausifier::AigList* AigWordClausifier::new_AigList(const std::vector<unsigned long>& bits) {
  AigList* l = take_list(bits.size());
  try {
    *l = bits;
  } catch (...) {
    give_back(l);
    throw;
  }
  return l;
}

void AigWordClausifier::give_back(AigList* list) {
  list->~AigList();
  aig_list_pool_.release(list);
}

BvLit AigWordClausifier::label_of(Aig node) const {
  auto it = labels_.find(AigManager::positive(node));
  if (it == labels_.end()) {
    return l_undef;
  }
  return AigManager::is_negated(node) ? -it->second : it->second;
}

void AigWordClausifier::store_label(Aig key, BvLit lit) {
  // A complemented key stands for its node with the negated literal, so
  // that the conversions, which look nodes up by positive form, find it.
  const Aig node = AigManager::positive(key);
  labels_[node] = AigManager::is_negated(key) ? -lit : lit;
  if (!label_trail_.empty()) {
    label_trail_.back().push_back(node);
  }
}

bool AigWordClausifier::get_bits(const Term_* term, std::vector<BvLit>& out) const {
  const SymbolTag::tag tag = tm_->get_tag(term->get_symbol());
  if (static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag]) {
    return false;
  }
  const AigList* l = lookup(term);
  if (!l) {
    return false;
  }
  out.assign(l->size(), l_undef);
  for (std::size_t i = 0; i < l->size(); ++i) {
    const Aig a = (*l)[i];
    if (a == aig_manager_.aig_true()) {
      out[i] = l_true;
    } else if (a == aig_manager_.aig_false()) {
      out[i] = l_false;
    } else {
      out[i] = label_of(a);
    }
  }
  return true;
}

void AigWordClausifier::retract_upto(const Term_* term) {
  // Without its entry on the trail the loop below would empty the whole
  // cache.
  if (term) {
    std::size_t pos = cache_trail_.size();
    while (pos > 0 && cache_trail_[pos - 1] != term) {
      --pos;
    }
    if (pos == 0) {
      throw error("retract_upto: the term is not on the trail: " + term->to_shallow_str());
    }
  }
  while (!cache_trail_.empty()) {
    const Term_* x = cache_trail_.back();
    cache_trail_.pop_back();
    auto it = aig_cache_.find(x);
    if (it != aig_cache_.end()) {
      give_back(it->second);
      aig_cache_.erase(x);
    }
    if (term && x == term) {
      break;
    }
  }
}

void AigWordClausifier::pop_backtrack_point() {
  if (label_trail_.empty()) {
    throw error("pop_backtrack_point: no backtrack point to pop");
  }
  for (const Aig n : label_trail_.back()) {
    labels_.erase(n);
  }
  label_trail_.pop_back();
}

bool AigWordClausifier::get_new_fp_terms(std::vector<const Term_*>& out) {
  if (new_fp_terms_.empty()) {
    return false;
  }
  out.swap(new_fp_terms_);
  new_fp_terms_.clear();
  return true;
}

// ==== Blasting into the graph ====

bool AigWordClausifier::is_terminal(const Term_* term) const {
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

const AigWordClausifier::AigList* AigWordClausifier::bit_blast_term(const Term_* root) {
  // A cached root keeps its single place on the trail: a second entry would
  // let retract_upto(root) forget it while terms built on it stay cached.
  if (const AigList* l = lookup(root)) {
    return l;
  }
  std::vector<const Term_*> stack;
  stack.push_back(root);
  // The root's entry goes ahead of everything cached for it, so that
  // retract_upto(root) forgets all of it.
  cache_trail_.push_back(root);
  const std::size_t mark = cache_trail_.size();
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
      call_hook(t, tag);
    }
  }
  if (cache_trail_.size() > mark) {
    cache_trail_.pop_back();
  }
  return lookup(root);
}

void AigWordClausifier::notify_interface_term(const Term_* term, ClauseSink*) {
  if (!is_cached(term)) {
    bit_blast_term(term);
  }
}

void AigWordClausifier::call_hook(const Term_* term, SymbolTag::tag tag) {
  if (termination_test_) {
    (*termination_test_)();
  }
  if (logging(3)) {
    log(3) << "calling a hook for " << outterm(tm_, term) << endlog;
  }
  if (static_cast<std::size_t>(tag) < hooks_.size() && hooks_[tag]) {
    (this->*hooks_[tag])(term);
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
  fail(term);
}

void AigWordClausifier::fail(const Term_* term) { throw Exception("not supported! " + term->to_shallow_str()); }

unsigned long AigWordClausifier::width_of(const Term_* term) const {
  unsigned long w = 0;
  tm_->is_bv_type(term->get_symbol()->get_output_type(), &w);
  return w;
}

bool AigWordClausifier::generic_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "generic variable " << outterm(tm_, term) << endlog;
  }
  const Type* type = term->get_symbol()->get_output_type();
  if (tm_->is_bv_type(type)) {
    word_variable(term);
    return true;
  }
  if (type == tm_->get_bool_type()) {
    AigList* l = take_list(1);
    (*l)[0] = fresh_input();
    add_to_cache(term, l);
    return true;
  }
  if (tm_->is_fp_type(type)) {
    fp_variable(term);
    return true;
  }
  if (type == tm_->get_fprounding_type()) {
    fp_rounding_variable(term);
    return true;
  }
  return false;
}

void AigWordClausifier::word_variable(const Term_* term) {
  if (logging(3)) {
    log(3) << "word_variable " << outterm(tm_, term) << endlog;
  }
  AigList* l = take_list(width_of(term));
  for (unsigned long& b : *l) {
    b = fresh_input();
  }
  add_to_cache(term, l);
}

void AigWordClausifier::word_constant(const Term_* term) {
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
  AigList* l = take_list(width);
  for (unsigned long i = 0; i < width; ++i) {
    (*l)[i] = mpz_tstbit(bits.get_mpz_t(), i) ? aig_manager_.aig_true() : aig_manager_.aig_false();
  }
  if (logging(3)) {
    log(3) << "Constant " << outterm(tm_, term) << ": " << list_str(*l) << endlog;
  }
  add_to_cache(term, l);
}

// ==== Conversions into clauses ====

BvLit AigWordClausifier::convert(Aig a, ClauseSink* sink, BvLit pending) {
  AigClauseSink s(sink, &labels_, label_trail_.empty() ? nullptr : &label_trail_.back());
  if (pending != l_undef) {
    s.pending_node = AigManager::positive(a);
    s.pending_lit = pending;
  }
  if (use_cut_cnf_) {
    aig_manager_.aig2cnf_ls(a, s);
  } else {
    aig_manager_.aig2cnf_tseitin(a, s);
  }
  return s.result;
}

void AigWordClausifier::tie(ClauseSink* sink, BvLit a, BvLit b) {
  sink->buffer.clear();
  sink->push(-a, b);
  sink->add_clause();
  sink->buffer.clear();
  sink->push(-b, a);
  sink->add_clause();
}

BvLit AigWordClausifier::bit_blast(const Term_* term, ClauseSink* sink) {
  const Aig a = bit_blast(term);
  if (a == aig_manager_.aig_true()) {
    return l_true;
  }
  if (a == aig_manager_.aig_false()) {
    return l_false;
  }
  BvLit p = l_undef;
  BvLit pending = l_undef;
  if (sink->get_proxy(term, &p)) {
    if (labels_.count(AigManager::positive(a)) == 0) {
      // The conversion gives the root's node the proxy as its label, so
      // the root's literal is the proxy itself.
      pending = AigManager::is_negated(a) ? -p : p;
      p = l_undef;
    }
  } else {
    p = l_undef;
  }
  if (logging(4)) {
    log(4) << "bit blasting term: " << term->get_id() << endlog;
  }
  const BvLit result = convert(a, sink, pending);
  if (p == l_undef) {
    return result;
  }
  tie(sink, result, p);
  return p;
}

bool AigWordClausifier::bit_blast_theory_eq(BvLit lit, const Term_* a, const Term_* b, ClauseSink* sink) {
  const AigList& la = *bit_blast_term(a);
  const AigList& lb = *bit_blast_term(b);
  if (la.size() != lb.size()) {
    throw error("bit_blast_theory_eq: words of " + std::to_string(la.size()) + " and " + std::to_string(lb.size()) +
                " bits: " + a->to_shallow_str() + ", " + b->to_shallow_str());
  }
  Aig c = aig_manager_.aig_true();
  for (std::size_t i = 0; i < la.size(); ++i) {
    c = aig_manager_.aig_and(c, aig_manager_.aig_iff(la[i], lb[i]));
  }
  if (c == aig_manager_.aig_false()) {
    return false;
  }
  if (c == aig_manager_.aig_true()) {
    sink->buffer.clear();
    sink->buffer.push_back(lit);
    sink->add_clause();
    return true;
  }
  if (labels_.count(AigManager::positive(c)) != 0) {
    tie(sink, convert(c, sink, l_undef), lit);
  } else {
    convert(c, sink, AigManager::is_negated(c) ? -lit : lit);
  }
  return true;
}

bool AigWordClausifier::make_bits(const Term_* term, std::vector<BvLit>& out, ClauseSink* sink) {
  const AigList* x = lookup(term);
  if (!x) {
    throw error("make_bits: the term has no bits: " + term->to_shallow_str());
  }
  const std::size_t n = x->size();
  AigList* y = take_list(n);
  for (unsigned long& b : *y) {
    b = fresh_input();
  }
  AigList* e = word_equal(y, x);
  const Aig c = (*e)[0];
  give_back(e);
  if (c != aig_manager_.aig_true()) {
    const BvLit r = convert(c, sink, l_undef);
    sink->buffer.clear();
    sink->buffer.push_back(r);
    sink->add_clause();
  }
  out.assign(n, l_undef);
  bool complete = true;
  for (std::size_t i = 0; i < n && complete; ++i) {
    out[i] = label_of((*y)[i]);
    complete = out[i] != l_undef;
  }
  give_back(y);
  if (!complete) {
    // A word with an unknown bit must not reach the caller, which would
    // hand it on as if every bit were bound.
    out.clear();
  }
  return complete;
}

bool AigWordClausifier::evaluate_bits(const Term_* term, const std::function<bool(BvLit)>& truth,
                                      std::vector<bool>& out) const {
  const AigList* l = lookup(term);
  if (!l) {
    return false;
  }
  // Iterative, for graphs as deep as a wide multiplier; each node once.
  hsh::HashMap<Aig, bool> value;
  std::vector<Aig> stack;
  out.assign(l->size(), false);
  for (std::size_t i = 0; i < l->size(); ++i) {
    stack.push_back(AigManager::positive((*l)[i]));
    while (!stack.empty()) {
      const Aig n = stack.back();
      if (value.count(n)) {
        stack.pop_back();
        continue;
      }
      auto label = labels_.find(n);
      const AigManager::Aig_* node = AigManager::get_node(n);
      if (n == aig_manager_.aig_true()) {
        value[n] = true;
      } else if (label != labels_.end()) {
        value[n] = truth(label->second);
      } else if (node->right == 0) {
        value[n] = false;
      } else {
        const Aig a = AigManager::positive(node->left);
        const Aig b = AigManager::positive(node->right);
        auto va = value.find(a);
        auto vb = value.find(b);
        if (va == value.end() || vb == value.end()) {
          if (va == value.end()) {
            stack.push_back(a);
          }
          if (vb == value.end()) {
            stack.push_back(b);
          }
          continue;
        }
        value[n] =
            (va->second != AigManager::is_negated(node->left)) && (vb->second != AigManager::is_negated(node->right));
      }
      stack.pop_back();
    }
    out[i] = value[AigManager::positive((*l)[i])] != AigManager::is_negated((*l)[i]);
  }
  return true;
}

void AigWordClausifier::set_bits(const Term_* term, ClauseSink* sink, const std::vector<BvLit>& bits) {
  const AigList* l = lookup(term);
  if (!l) {
    const Type* type = term->get_symbol()->get_output_type();
    unsigned long width = 0;
    if ((tm_->is_bv_type(type, &width) && bits.size() != width) || (type == tm_->get_bool_type() && bits.size() != 1)) {
      throw error("set_bits: " + std::to_string(bits.size()) + " bits for a term of " +
                  std::to_string(type == tm_->get_bool_type() ? 1ul : width) + ": " + term->to_shallow_str());
    }
    if (needs_hook(tm_->get_tag(term->get_symbol())) || !generic_variable(term)) {
      fail(term);
    }
    l = lookup(term);
    for (std::size_t i = 0; i < bits.size(); ++i) {
      store_label((*l)[i], bits[i]);
    }
    return;
  }
  if (bits.size() != l->size()) {
    throw error("set_bits: " + std::to_string(bits.size()) + " bits for a word of " + std::to_string(l->size()) + ": " +
                term->to_shallow_str());
  }
  std::vector<BvLit> cur;
  if (!get_bits(term, cur)) {
    // A term with a hook: its bits are circuits, converted and tied one by
    // one, since leaving them untied would drop the binding silently.
    for (std::size_t i = 0; i < bits.size(); ++i) {
      const Aig a = (*l)[i];
      const BvLit r = a == aig_manager_.aig_true()    ? l_true
                      : a == aig_manager_.aig_false() ? l_false
                                                      : convert(a, sink, l_undef);
      tie(sink, r, bits[i]);
    }
    return;
  }
  for (std::size_t i = 0; i < bits.size(); ++i) {
    if (cur[i] == l_undef) {
      store_label((*l)[i], bits[i]);
    } else {
      tie(sink, cur[i], bits[i]);
    }
  }
}

// ==== Boolean connectives and equalities ====

void AigWordClausifier::bool_true(const Term_* term) { add_to_cache(term, new_AigList({aig_manager_.aig_true()})); }

void AigWordClausifier::bool_false(const Term_* term) { add_to_cache(term, new_AigList({aig_manager_.aig_false()})); }

void AigWordClausifier::bool_and(const Term_* term) {
  const Aig r = aig_manager_.aig_and(arg_list(term, 0)[0], arg_list(term, 1)[0]);
  add_to_cache(term, new_AigList({r}));
}

void AigWordClausifier::bool_or(const Term_* term) {
  add_to_cache(term, new_AigList({aig_or(arg_list(term, 0)[0], arg_list(term, 1)[0])}));
}

void AigWordClausifier::bool_not(const Term_* term) {
  add_to_cache(term, new_AigList({aig_not(arg_list(term, 0)[0])}));
}

void AigWordClausifier::bool_iff(const Term_* term) {
  add_to_cache(term, new_AigList({aig_manager_.aig_iff(arg_list(term, 0)[0], arg_list(term, 1)[0])}));
}

AigWordClausifier::AigList* AigWordClausifier::word_equal(const AigList* a, const AigList* b) {
  if (a->size() != b->size()) {
    throw error("word_equal: operands of " + std::to_string(a->size()) + " and " + std::to_string(b->size()) + " bits");
  }
  Aig c = aig_manager_.aig_true();
  for (std::size_t i = 0; i < a->size(); ++i) {
    c = aig_manager_.aig_and(c, aig_manager_.aig_iff((*a)[i], (*b)[i]));
  }
  return new_AigList({c});
}

void AigWordClausifier::word_equal(const Term_* term) {
  if (logging(3)) {
    log(3) << "word equal B.." << outterm(tm_, term) << endlog;
  }
  add_to_cache(term, word_equal(&arg_list(term, 0), &arg_list(term, 1)));
}

void AigWordClausifier::word_ite(const Term_* term) {
  if (logging(3)) {
    log(3) << "word ite " << outterm(tm_, term) << endlog;
  }
  const Aig c = arg_list(term, 0)[0];
  const AigList& t = arg_list(term, 1);
  const AigList& e = arg_list(term, 2);
  if (t.size() != e.size()) {
    throw error("word_ite: branches of " + std::to_string(t.size()) + " and " + std::to_string(e.size()) + " bits");
  }
  AigList* r = take_list(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    (*r)[i] = aig_manager_.aig_ite(c, t[i], e[i]);
  }
  add_to_cache(term, r);
}

}  // namespace zolt::bv
