#ifndef ZOLT_REWRITING_STDTERMSIMPLIFIER_H
#define ZOLT_REWRITING_STDTERMSIMPLIFIER_H

// The standard term simplifier that a solver instance installs in its term
// manager: a per-operator simplification chosen by the operator's tag,
// followed by one cached step of the rewrite rules of its normaliser.

#include "smt/rewriting/termnormalizer.h"
#include "smt/terms/termmanager.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace zolt {

class StdTermSimplifier : public TermSimplifier {
 public:
  using TermList = std::vector<const Term_*>;

  // The simplification of one operator. It never returns null: when
  // nothing applies it returns the plain term made with do_make_term. It
  // may overwrite and reorder args, which is the caller's scratch list.
  class simpl_fun {
   public:
    virtual ~simpl_fun() = default;
    virtual const Term_* operator()(TermManager* m, const Symbol* s, TermList& args);
  };

  explicit StdTermSimplifier(TermManager* m);
  ~StdTermSimplifier() override;
  StdTermSimplifier(const StdTermSimplifier&) = delete;
  StdTermSimplifier& operator=(const StdTermSimplifier&) = delete;

  // Takes ownership of f; a tag that already has a simplification is
  // refused and f stays with the caller.
  void register_simplification(SymbolTag::tag tag, simpl_fun* f);
  void register_normalization(TermNormalizer::norm_fun* r);
  void set_logger(Logger* l) { normalizer_.set_logger(l); }

  // Null for constants; otherwise the simplified and normalised term.
  const Term_* operator()(const Symbol* s, const std::vector<const Term_*>& args) override;

  TermNormalizer& get_normalizer() { return normalizer_; }

 private:
  TermManager* mgr_;
  hsh::HashMap<int, simpl_fun*> table_;
  TermNormalizer normalizer_;
  // The simplifications may overwrite their argument list: each nesting
  // level of the hook works on a copy of its own, kept for reuse.
  std::vector<std::unique_ptr<TermList>> scratch_;
  std::size_t depth_ = 0;
};

}  // namespace zolt

#endif
