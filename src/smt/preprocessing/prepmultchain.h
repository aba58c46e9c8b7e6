#ifndef ZOLT_PREPROCESSING_PREPMULTCHAIN_H
#define ZOLT_PREPROCESSING_PREPMULTCHAIN_H

// Multiplication chains: every maximal product below a node is rebuilt in
// one canonical shape (numerals folded into one coefficient, factors by term
// id, squares merged, a balanced tree), so equal products become one term.
// Ten rule objects, one per operator that can hold a product, and a session
// handler share one state.

#include "smt/rewriting/termnormalizer.h"

#include <cstdint>
#include <vector>

namespace zolt {

// A reference-counted pointer; destroy() drops this reference and frees the
// object with the last one.
template <class T>
class SharedPtr {
 public:
  SharedPtr() = default;
  explicit SharedPtr(T* p) : rec_(new Record{p, 1}) {}
  SharedPtr(const SharedPtr& o) : rec_(o.rec_) {
    if (rec_ != nullptr) {
      ++rec_->count;
    }
  }
  SharedPtr& operator=(const SharedPtr&) = delete;
  ~SharedPtr() = default;

  void destroy() {
    if (rec_ != nullptr && --rec_->count == 0) {
      delete rec_->ptr;
      delete rec_;
    }
    rec_ = nullptr;
  }
  T* get() const { return rec_ ? rec_->ptr : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  uint64_t use_count() const { return rec_ ? rec_->count : 0; }

 private:
  struct Record {
    T* ptr;
    uint64_t count;
  };
  Record* rec_ = nullptr;
};

namespace norm {

class RewriteRule_mult_chain : public TermNormalizer::norm_fun {
 public:
  struct State {
    std::vector<const Term_*> work;
    std::vector<const Term_*> candidates;
    std::vector<const Term_*> flat_stack;
    // Canonical forms of the products met in the current session.
    TermManager::TermMap products;
    hsh::HashSet<const Term_*> visited;
    std::vector<bool> marks;
  };

  explicit RewriteRule_mult_chain(const SharedPtr<State>& state) : state_(state) {}
  ~RewriteRule_mult_chain() override { state_.destroy(); }

  SymbolTag::tag get_applicant() override { return SymbolTag::UNKNOWN; }
  bool operator()(TermManager* mgr, const Term_* term, const Term_** out) const override;
  std::string get_signature() override { return "(* (* (* c a) d) b) >> (* (* a b) (* c d))"; }
  TermNormalizer::norm_group get_group() const override { return TermNormalizer::GROUP_ARITH; }

  // The factors of the product t, nested products opened.
  void get_ntimes_args(TermManager* mgr, const Term_* t, std::vector<const Term_*>& factors,
                       std::vector<const Term_*>& stack) const;

 protected:
  SharedPtr<State> state_;

 private:
  const Term_* canonical(TermManager* mgr, const Term_* product) const;
};

using MultChainState = SharedPtr<RewriteRule_mult_chain::State>;

#define ZOLT_MULT_CHAIN_RULE(TAG)                                                                 \
  class RewriteRule_mult_chain_##TAG : public RewriteRule_mult_chain {                            \
   public:                                                                                        \
    explicit RewriteRule_mult_chain_##TAG(const MultChainState& s) : RewriteRule_mult_chain(s) {} \
    SymbolTag::tag get_applicant() override { return SymbolTag::TAG; }                            \
  };

ZOLT_MULT_CHAIN_RULE(EQ)
ZOLT_MULT_CHAIN_RULE(LEQ)
ZOLT_MULT_CHAIN_RULE(ITE)
ZOLT_MULT_CHAIN_RULE(PLUS)
ZOLT_MULT_CHAIN_RULE(FLOOR)
ZOLT_MULT_CHAIN_RULE(INT_MOD_CONGR)
ZOLT_MULT_CHAIN_RULE(UNKNOWN)
ZOLT_MULT_CHAIN_RULE(ARRAY_READ)
ZOLT_MULT_CHAIN_RULE(ARRAY_WRITE)
ZOLT_MULT_CHAIN_RULE(ARRAY_CONST)

#undef ZOLT_MULT_CHAIN_RULE

// Empties the product map when a normalisation ends, so each session starts
// afresh.
class MultChain_session_handler : public TermNormalizer::session_fun {
 public:
  explicit MultChain_session_handler(const MultChainState& state) : state_(state) {}
  ~MultChain_session_handler() override { state_.destroy(); }
  void end() override;

 private:
  MultChainState state_;
};

}  // namespace norm
}  // namespace zolt

#endif
