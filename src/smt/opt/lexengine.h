#ifndef ZOLT_OPT_LEXENGINE_H
#define ZOLT_OPT_LEXENGINE_H

// Lexicographic optimisation: the objectives rank in assertion order. The
// uni-lexicographic engine asks after every model for a lexicographically
// better one, through a chain of Boolean labels, until none exists; the
// iterated engine optimises one objective after the other through the box
// engine, fixing each at its optimum before the next.

#include "smt/opt/optengine.h"

namespace zolt {

class ModelStore;

namespace opt {

class LexEngine : public Engine {
 public:
  using Engine::Engine;
};

class UniLexEngine : public LexEngine {
 public:
  using LexEngine::LexEngine;
  ~UniLexEngine() override;

  void reset() override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;

 private:
  int do_lex_search(OptSearchIterator first, OptSearchIterator last);
  void reset_model();
  void save_model();
  void restore_model();

  ModelStore* saved_model = nullptr;
};

class IteLexEngine : public LexEngine {
 public:
  using LexEngine::LexEngine;
  ~IteLexEngine() override;

  void reset() override;
  int check(OptSearchIterator first, OptSearchIterator last) override;
  using Engine::check;
  // The same, but an unbounded objective does not end the search: the
  // later objectives are optimised with it fixed by its cut.
  int check_pareto(OptSearchIterator first, OptSearchIterator last);

 private:
  int do_check(OptSearchIterator first, OptSearchIterator last, bool pareto);
  int do_lex_search(OptSearchIterator first, OptSearchIterator last, bool pareto);
  void reset_model();
  void save_model(OptSearch* search);
  void restore_model();

  ModelStore* saved_model = nullptr;
};

}  // namespace opt
}  // namespace zolt

#endif
