#ifndef ZOLT_DPLL_THEORYSOLVER_H
#define ZOLT_DPLL_THEORYSOLVER_H

// The interface between the theory manager and every theory solver: theory
// literals, the lemma record, and the solver base class whose operations all
// have default bodies, so that a solver overrides only what its theory does.

#include "smt/dpll/dpllclause.h"
#include "smt/terms/term.h"
#include "smt/terms/theorylit.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/termination.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class TermManager;
class PolarityChecker;
class ProofManager;
class ExternalProof;
class TheoryEq;
class TheoryEqPropagator;
class SearchObjective;

namespace proof {
class Proof;
}
namespace itp {
class AtomClassifier;
class TheoryAtomClassifier;
class EqItpMap;
}  // namespace itp
namespace opt {
class OptSearch;
}

// Flags of a theory lemma (TheoryLemmaInfo::flags).
enum : unsigned {
  TLEMMA_PROBLEM = 0x01,        // counts as a problem clause for the ghost filter
  TLEMMA_NO_ITERMS = 0x02,      // its new atoms take no part in interface-term detection
  TLEMMA_DEP = 0x04,            // new atoms' decision variables depend on source_term's
  TLEMMA_CLASSIFY = 0x08,       // asks for group placement (with a classifier, every lemma gets it)
  TLEMMA_TEMPORARY = 0x10,      // not permanent
  TLEMMA_PROBLEM_ATOMS = 0x20,  // with model generation, new atoms are problem variables
};

struct TheoryLemmaInfo {
  void* lemma = nullptr;  // the solver's handle, handed back on retraction and for proofs
  unsigned flags = 0;
  const Term_* source_term = nullptr;
};

class TheorySolver {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  typedef std::vector<std::pair<std::string, std::string>> Stats;

  explicit TheorySolver(TermManager* mgr);
  virtual ~TheorySolver();
  TheorySolver(const TheorySolver&) = delete;
  TheorySolver& operator=(const TheorySolver&) = delete;

  virtual const char* get_name() const;
  virtual bool is_euf_extension() const;
  virtual void set_logger(Logger* l);
  virtual void set_termination_test(const TerminationTest* t);
  virtual void set_eq_propagator(TheoryEqPropagator* p);
  virtual void set_polarity_checker(const PolarityChecker* p);

  // first: the atom belongs to this theory; second: the solver registered
  // it and wants its assignments and its retraction.
  virtual std::pair<bool, bool> tell_atom(const Term_* atom);
  virtual void retract_atom(const Term_* atom);
  virtual void new_decision_level();
  virtual void cancel_until(int level);
  virtual void push_backtrack_point();
  virtual void pop_backtrack_point();
  // False: the solver is inconsistent and will be asked for a conflict.
  virtual bool assume(TheoryLit lit);
  virtual bool assume(TheoryEq* eq);
  // approx: the cheap check after propagation; otherwise the complete
  // check on a total Boolean assignment. False: conflict.
  virtual bool check(bool approx);
  // Appends true literals that are jointly inconsistent (at least one).
  virtual void get_conflict(std::vector<TheoryLit>& out);
  virtual proof::Proof* get_conflict_proof();
  // Literals derived by the solver, one per call; tlit_Undef when none.
  virtual TheoryLit get_next_implied();
  // Appends the true literals implying lit; may decline (false) unless
  // required.
  virtual bool get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out);
  virtual proof::Proof* get_implied_proof(TheoryLit lit);
  virtual bool has_lemmas();
  virtual TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  virtual proof::Proof* get_lemma_proof(void* lemma);
  virtual void retract_lemma(void* lemma);
  virtual void build_model();
  virtual const Term_* get_model_value(const Term_* t);
  virtual int get_model_value_hint(const Term_* t);
  virtual void build_abstract_model();
  virtual lbool equal_in_model(const Term_* a, const Term_* b);
  virtual bool is_alien(const Term_* t);
  virtual void notify_interface_term(const Term_* t);
  virtual void retract_interface_term(const Term_* t);
  virtual bool is_interesting_interface_equality(const Term_* a, const Term_* b);
  virtual Stats get_stats() const;
  virtual void set_classifier(itp::AtomClassifier* c);
  virtual const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p);
  virtual std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                                    itp::EqItpMap& eqs);
  virtual ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p);
  virtual bool optimization_set(const SearchObjective* s);
  virtual bool optimization_unset();
  virtual bool optimization_store_optimum();

  // Opens a message of the level in the section on the solver's logger;
  // an enabled message starts with the section name and " - ".
  Logger& log(int level, const char* section);

  TermManager* get_term_manager() const { return mgr_; }
  Logger* get_logger() const { return logger_; }
  const TerminationTest* get_termination_test() const { return termination_test_; }
  const PolarityChecker* get_polarity_checker() const { return polarity_checker_; }
  itp::AtomClassifier* get_classifier() const { return classifier_; }

 protected:
  TermManager* mgr_;
  std::unique_ptr<Logger> own_logger_;  // the solver's own logger until set_logger gives another
  Logger* logger_;
  const TerminationTest* termination_test_;
  const PolarityChecker* polarity_checker_;
  itp::AtomClassifier* classifier_;
};

}  // namespace zolt

#endif
