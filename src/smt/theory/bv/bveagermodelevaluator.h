#ifndef ZOLT_BV_BVEAGERMODELEVALUATOR_H
#define ZOLT_BV_BVEAGERMODELEVALUATOR_H

// Values of terms in the main engine's model as the eager solvers see it:
// the bits a bit-blaster gave a term read back into a bit-vector,
// floating-point or rounding-mode constant, and terms without bits rebuilt
// from the values of their sub-terms.

#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifierinterface.h"

#include <vector>

namespace zolt::bv::eager {

class EagerBVModelEvaluator {
 public:
  using ValueCache = hsh::HashMap<const Term_*, const Term_*>;

  EagerBVModelEvaluator(TermManager* tm, WordClausifierInterface* clausifier, EagerClauseSink* sink)
      : tm_(tm), clausifier_(clausifier), sink_(sink) {}
  // Over the last model of an engine of its own (the lazy solvers' inner
  // engine); use_model is then moot.
  EagerBVModelEvaluator(TermManager* tm, WordClausifierInterface* clausifier, const DpllSolver* model_engine)
      : tm_(tm), clausifier_(clausifier), model_engine_(model_engine) {}

  // The constant of t's value, t itself for a numeral, or null when the
  // solver knows none. rebuild: a non-terminal without bits is evaluated
  // through its arguments; use_model: bits are read from the engine's last
  // model rather than its current assignment; any_sort: floating-point and
  // rounding-mode terms are evaluated too, not only bit-vector ones.
  const Term_* operator()(const Term_* t, bool rebuild, bool use_model, bool any_sort);

  // root rebuilt from the values of its sub-terms, or null.
  const Term_* evaluate_with_current_model(const Term_* root, bool use_model);

  // The callback of one rebuilding walk.
  class EvaluatorVisitor {
   public:
    EvaluatorVisitor(EagerBVModelEvaluator* evaluator, ValueCache* cache, bool use_model, const Term_* root)
        : evaluator_(evaluator), cache_(cache), use_model_(use_model), root_(root) {}
    int visit(const Term_* t, bool pre);

   private:
    EagerBVModelEvaluator* evaluator_;
    ValueCache* cache_;
    std::vector<const Term_*> args_;
    bool use_model_;
    const Term_* root_;
  };

 private:
  TermManager* tm_;
  WordClausifierInterface* clausifier_;
  EagerClauseSink* sink_ = nullptr;
  const DpllSolver* model_engine_ = nullptr;
};

}  // namespace zolt::bv::eager

#endif
