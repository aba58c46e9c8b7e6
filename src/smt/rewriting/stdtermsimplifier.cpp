// The standard term simplifier: the table of per-operator simplifications,
// the hook the term manager calls and the standard registrations.

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/rewriting/termsimplifications.h"

namespace zolt {

// Turns an operator and its arguments into a simplified term. The hook copies the arguments into a
// scratch list, runs the simplification filed under the operator's tag or else builds the plain
// term, and passes the result through one root step of the normaliser. The table is filled during
// construction and owned by the simplifier. A simplification or rule that builds further terms can
// re-enter the hook, so scratch lists are kept per depth.
const Term_* StdTermSimplifier::simpl_fun::operator()(TermManager* m, const Symbol* s, TermList& args) {
  return m->do_make_term(s, args);
}

StdTermSimplifier::StdTermSimplifier(TermManager* m) : mgr_(m), normalizer_(m) {
  try {
    termsimpl::register_standard_simplifications(m, this);
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the entries registered
    // so far are freed here.
    for (auto& entry : table_) {
      delete entry.second;
    }
    throw;
  }
}

StdTermSimplifier::~StdTermSimplifier() {
  for (auto& entry : table_) {
    delete entry.second;
  }
}

void StdTermSimplifier::register_simplification(SymbolTag::tag tag, simpl_fun* f) {
  auto [it, added] = table_.insert({static_cast<int>(tag), f});
  (void)it;
  if (!added) {
    throw Exception("simplification for " + SymbolTag::to_str(tag) + " already registered", true);
  }
}

void StdTermSimplifier::register_normalization(TermNormalizer::norm_fun* r) { normalizer_.register_rule(r); }

namespace {

class DepthGuard {
 public:
  explicit DepthGuard(std::size_t& d) : d_(d) { ++d_; }
  ~DepthGuard() { --d_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  std::size_t& d_;
};

}  // namespace

const Term_* StdTermSimplifier::operator()(const Symbol* s, const std::vector<const Term_*>& args) {
  if (args.empty()) {
    return nullptr;
  }
  if (depth_ == scratch_.size()) {
    scratch_.push_back(std::make_unique<TermList>());
  }
  // The lists are held by pointer, so this reference stays valid when a nested call grows
  // scratch_.
  TermList& list = *scratch_[depth_];
  list.assign(args.begin(), args.end());
  DepthGuard guard(depth_);
  const Term_* t;
  auto it = table_.find(static_cast<int>(mgr_->get_tag(s)));
  if (it != table_.end()) {
    t = (*it->second)(mgr_, s, list);
  } else {
    t = mgr_->do_make_term(s, list);
  }
  return normalizer_.norm_single(t);
}

}  // namespace zolt
