#ifndef ZOLT_ITP_CLASSIFIERSINK_H
#define ZOLT_ITP_CLASSIFIERSINK_H

// The clause sink of the CNF conversion with interpolation: every clause and
// every atom it mentions goes on to the engine's sink and is registered in
// the classifier's current interpolation group on the way.

namespace zolt {
class DpllClauseSink;
class TermManager;
class Term_;
namespace dpll {
class Clause;
}
}  // namespace zolt

namespace zolt::itp {

class AtomClassifier;

class AtomClassifierSink {
 public:
  AtomClassifierSink(TermManager* tm, AtomClassifier* c, DpllClauseSink* s) : mgr_(tm), classifier_(c), sink_(s) {}

  void begin_clause(bool b);
  void create_label(const Term_* t);
  void add_literal(const Term_* t, bool negated);
  dpll::Clause* end_clause();

 private:
  TermManager* mgr_;
  AtomClassifier* classifier_;
  DpllClauseSink* sink_;
};

}  // namespace zolt::itp

#endif
