// The constraint encoder: the walk that hands each construct to its encoder,
// the replacement of encoded constructs and the fresh constants.

#include "smt/preprocessing/constraintencoder.h"

#include "smt/preprocessing/constructencoders.h"
#include "smt/preprocessing/termiteencoder.h"
#include "smt/terms/termvisitor.h"

#include <algorithm>
#include <climits>
#include <memory>

namespace zolt {

// Rewrites a formula so that constructs with a registered encoder are defined by side constraints
// and, where the encoder asks for it, stood for by fresh constants. Both entry points simplify
// through the if-then-else encoder and then walk the result; visit() finds the encoder by operator
// tag and gathers constraints in side_, direct replacements in replacements_ and terms to be named
// in named_. side_ and named_ are emptied as a call starts, so leftovers of an interrupted call
// are dropped. operator() conjoins the constraints, while encode() appends them to the caller's
// list; naming comes last in both, because the constraints mention the very terms they define.
ConstraintEncoder::enc_fun::~enc_fun() = default;

ConstraintEncoder::chain_enc::~chain_enc() {
  for (enc_fun* e : encoders_) {
    delete e;
  }
}

// The guard owns e until the vector holds it: push_back may throw when it grows, and e would then
// leak.
void ConstraintEncoder::chain_enc::add(enc_fun* e) {
  std::unique_ptr<enc_fun> owned(e);
  encoders_.push_back(e);
  owned.release();
}

bool ConstraintEncoder::chain_enc::operator()(TermManager* mgr, const Term_* t, const Term_*& out,
                                              std::vector<const Term_*>& side, hsh::HashSet<const Term_*>& added) {
  bool answer = false;
  for (enc_fun* e : encoders_) {
    out = nullptr;
    bool r = (*e)(mgr, t, out, side, added);
    if (out) {
      t = out;
    }
    answer = answer || r;
    if (answer && mode_ == 0) {
      break;
    }
  }
  return answer;
}

namespace {

// The call limit is kept in 64 bits but the encoder counts in an int: a
// larger limit becomes the largest int rather than its low 32 bits.
int saturate(int64_t v) {
  if (v > INT_MAX) {
    return INT_MAX;
  }
  if (v < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(v);
}

}  // namespace

// The map owns the encoders; ite_encoder_ is a second pointer to the one stored under ITE. A
// constructor that throws gets no destructor call, so the catch block must delete what was
// registered so far.
ConstraintEncoder::ConstraintEncoder(TermManager* mgr, config cfg, RewriteStack* stack)
    : mgr_(mgr), cfg_(cfg), stack_(stack) {
  try {
    ite_encoder_ = new TermIteEncoder(mgr, cfg.ite_minimization, saturate(cfg.ite_minimization_call_limit),
                                      cfg.ite_simplification);
    register_encoder(ite_encoder_);
    register_encoder(new IntModCongrEncoder());
    register_encoder(new FloorEncoder());
    if (cfg.times_zero_line) {
      auto* chain = new chain_enc(SymbolTag::TIMES, 0);
      // Registered while still empty, so that the map already owns the chain if building one of
      // its members throws. TimesIteEncoder answers false on every path, so mode 0 still reaches
      // the second encoder.
      register_encoder(chain);
      chain->add(new TimesIteEncoder());
      chain->add(new TimesZeroLineEncoder());
    } else {
      register_encoder(new TimesIteEncoder());
    }
    register_encoder(new DivideEncoder(cfg.na_div_by_zero_uf));
    register_encoder(new IntToBvEncoder());
    register_encoder(new IntFromBvEncoder(SymbolTag::INT_FROM_UBV));
    register_encoder(new IntFromBvEncoder(SymbolTag::INT_FROM_SBV));
    register_encoder(new LogEncoder());
    if (cfg.fp_to_bv_overflow_uf) {
      register_encoder(new FpToBvEncoder(SymbolTag::FP_TO_SBV));
      register_encoder(new FpToBvEncoder(SymbolTag::FP_TO_UBV));
    }
    if (cfg.bv_div_by_zero_uf) {
      for (SymbolTag::tag t : {SymbolTag::BV_UDIV, SymbolTag::BV_SDIV, SymbolTag::BV_UREM, SymbolTag::BV_SREM}) {
        register_encoder(new BvDivEncoder(t));
      }
    }
    if (cfg.fp_minmax_zero_uf) {
      register_encoder(new FpMinMaxEncoder(SymbolTag::FP_MIN));
      register_encoder(new FpMinMaxEncoder(SymbolTag::FP_MAX));
    }
    register_encoder(new PowEncoder());
    register_encoder(new ASinEncoder());
  } catch (...) {
    for (auto& e : encoders_) {
      delete e.second;
    }
    throw;
  }
}

ConstraintEncoder::~ConstraintEncoder() {
  for (auto& e : encoders_) {
    delete e.second;
  }
}

void ConstraintEncoder::register_encoder(enc_fun* e) {
  std::unique_ptr<enc_fun> owned(e);
  encoders_[e->get_tag()] = e;
  owned.release();
}

void ConstraintEncoder::set_termination_test(const TerminationTest* t) {
  termination_ = t;
  ite_encoder_->set_termination_test(t);
}

void ConstraintEncoder::reset() {
  auto fresh = std::make_unique<TermIteEncoder>(mgr_, cfg_.ite_minimization, saturate(cfg_.ite_minimization_call_limit),
                                                cfg_.ite_simplification);
  // The new encoder answers to the same termination test as the old.
  fresh->set_termination_test(termination_);
  // The replacement is complete before the old encoder goes, so a throw above leaves this object
  // as it was. The map entry must follow, or the destructor would delete the old encoder twice.
  delete ite_encoder_;
  ite_encoder_ = fresh.release();
  encoders_[SymbolTag::ITE] = ite_encoder_;
  pop_backtrack_point();
}

// plain_ is kept on purpose: it depends only on the operators in a term and on which tags have an
// encoder, and a pop changes neither.
void ConstraintEncoder::pop_backtrack_point() {
  replacements_.clear();
  encode_marks_.clear();
  added_.clear();
  side_.clear();
  named_.clear();
}

const Term_* ConstraintEncoder::make_constr_const(const Term_* t) {
  std::string name = std::string(".constr").append(std::to_string(t->get_id()));
  if (classifier_) {
    name.append("@").append(std::to_string(classifier_->get_current_group()));
  }
  const Term_* c = fresh_.get_constant(mgr_, name, t->get_symbol()->get_output_type());
  added_.insert(c);
  return c;
}

int ConstraintEncoder::visit(const Term_* t, bool pre) {
  if (plain_.get(t)) {
    return 1;
  }
  auto it = encoders_.find(mgr_->get_tag(t->get_symbol()));
  if (!pre) {
    // Computed bottom-up after the children: a leaf without an encoder is plain, and x + 1 is
    // plain if x is, but x + floor(y) is not, because floor has an encoder.
    bool plain = it == encoders_.end();
    for (std::size_t i = 0, n = t->get_arity(); plain && i < n; ++i) {
      plain = plain_.get(t->get_child(i));
    }
    if (plain) {
      plain_.set(t, true);
    }
    return 2;
  }
  if (it == encoders_.end()) {
    return 2;
  }
  if (termination_) {
    (*termination_)();
  }
  const Term_* out = nullptr;
  if ((*it->second)(mgr_, t, out, side_, added_) && cfg_.eliminate_encoded) {
    named_.push_back(t);
  }
  if (out) {
    replacements_[t] = out;
    if (stack_) {
      stack_->push_rewrite(ConstrElimRewriteStep(t, out));
    }
  }
  // Constructs nested in an encoded one are encoded too, outermost first.
  return 2;
}

void ConstraintEncoder::walk(const Term_* formula, std::vector<bool>& marks) {
  TermVisitor<ConstraintEncoder> v(this, true, &marks);
  v.visit(formula, true);
}

void ConstraintEncoder::eliminate_named(std::vector<const Term_*>& terms) {
  if (named_.empty()) {
    return;
  }
  TermManager::TermMap map;
  for (const Term_* t : named_) {
    const Term_* c = make_constr_const(t);
    map[t] = c;
    if (stack_) {
      stack_->push_rewrite(ConstrElimRewriteStep(t, c));
    }
  }
  named_.clear();
  // The map gathers the images of the subterms reached, which stay valid
  // for the later terms.
  for (const Term_*& t : terms) {
    t = mgr_->substitute(t, map, marks_, false);
  }
}

const Term_* ConstraintEncoder::operator()(const Term_* formula) {
  const Term_* f = ite_encoder_->simplify(formula);
  replacements_.clear();
  side_.clear();
  named_.clear();
  walk(f, marks_);
  if (!replacements_.empty()) {
    // Only the formula is rewritten here, before the side constraints join it. A constraint may
    // relate the replacement to the original construct, and substituting there too would turn it
    // into a trivial equality.
    TermManager::TermMap map = replacements_;
    f = mgr_->substitute(f, map, marks_, false);
  }
  for (const Term_* s : side_) {
    f = mgr_->make_and(f, s);
  }
  side_.clear();
  // The constraints are already part of f, so a definition such as floor(x) <= x becomes c <= x
  // with the same constant c that the formula uses.
  std::vector<const Term_*> result{f};
  eliminate_named(result);
  return result[0];
}

const Term_* ConstraintEncoder::encode(const Term_* formula, std::vector<const Term_*>* side) {
  const Term_* f = ite_encoder_->simplify(formula);
  side_.clear();
  named_.clear();
  walk(f, encode_marks_);
  // Entries the caller already had are left alone: with 3 on entry and 2 new ones, terms holds f
  // and those 2, and they are written back to positions 3 and 4.
  std::size_t first = side->size();
  side->insert(side->end(), side_.begin(), side_.end());
  side_.clear();
  if (!named_.empty()) {
    std::vector<const Term_*> terms{f};
    terms.insert(terms.end(), side->begin() + static_cast<std::ptrdiff_t>(first), side->end());
    eliminate_named(terms);
    f = terms[0];
    std::copy(terms.begin() + 1, terms.end(), side->begin() + static_cast<std::ptrdiff_t>(first));
  }
  return f;
}

}  // namespace zolt
