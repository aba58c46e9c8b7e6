// The cardinality checker: after a complete Boolean model it makes sure the
// EUF solver keeps no more distinct classes of a finite sort than the sort
// has values, by pinning the classes to values in the model or by queueing
// lemmas for the engine.
#ifndef ZOLT_DPLL_CARDINALITYCHECKER_H
#define ZOLT_DPLL_CARDINALITYCHECKER_H

#include "smt/dpll/theorysolver.h"
#include "smt/itp/proof.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/numbers.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace zolt {

namespace euf {
class Solver;
}
class Type;
namespace itp {
class TheoryAtomClassifier;
}

class CardinalityChecker {
 public:
  // Sorts compare by identity of simple types and component-wise for
  // compound ones.
  struct OccMap_hash_eq {
    uint64_t operator()(const Type* t) const;
    bool operator()(const Type* a, const Type* b) const;
  };
  typedef hsh::HashMap<const Type*, uint64_t, OccMap_hash_eq, OccMap_hash_eq> OccMap;

  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };
  // The proof of a value lemma: its representative equals one of the
  // sort's values.
  class CardValueProof : public proof::Proof {
   public:
    explicit CardValueProof(const Term_* t) : term(t) {}
    const Term_* term;
  };
  // The proof of a pairwise-merge lemma.
  class CardMergeProof : public proof::Proof {};

  explicit CardinalityChecker(euf::Solver* euf);
  ~CardinalityChecker();
  CardinalityChecker(const CardinalityChecker&) = delete;
  CardinalityChecker& operator=(const CardinalityChecker&) = delete;

  void add_theory_solver(TheorySolver* s) { value_solvers.push_back(s); }
  void set_logger(Logger* l);
  Logger& log(int level);

  // True when this call queued at least one lemma.
  bool check();
  bool has_lemmas() const { return !pending_lemmas.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  void retract_lemma(void*) {}
  // The oldest queued proof; the caller takes its reference.
  proof::Proof* get_lemma_proof(void*);
  bool has_lemma_proofs() const { return !pending_lemma_proofs.empty(); }
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p);

  void begin_build_model();
  void end_build_model();
  const Term_* get_value(const Term_* t);
  bool is_enum_type(const Type* t);
  void create_numbers(const Type* s, uint64_t n, std::vector<const Term_*>& out);
  bool do_check_fix_euf_model(const std::vector<const Term_*>& reps, const OccMap& occ);
  bool do_check_generate_lemmas(const std::vector<const Term_*>& reps, const OccMap& occ);

  // A representative's value lemma goes with the backtrack point it was
  // made under: once the engine drops the lemma, the representative may
  // need it again.
  void push_backtrack_point() { instantiated_marks.push_back(instantiated_trail.size()); }
  void pop_backtrack_point();
  bool is_instantiated(const Term_* t) const { return instantiated_terms.count(t) != 0; }

 private:
  bool in_trouble(const Type* s, uint64_t count, QNumber* card) const;
  // One lemma of all pairwise equalities of the sort's representatives.
  void merge_lemma(const Type* s, const std::vector<const Term_*>& reps);

  euf::Solver* euf_solver;
  TermManager* term_manager;
  std::vector<TheorySolver*> value_solvers;
  std::unique_ptr<Logger> own_logger = std::make_unique<Logger>();  // until set_logger gives another
  Logger* logger = own_logger.get();
  hsh::HashSet<const Term_*> instantiated_terms;
  std::vector<const Term_*> instantiated_trail;
  std::vector<std::size_t> instantiated_marks;
  uint64_t value_instantiation_limit = 256;
  std::deque<std::vector<TheoryLit>> pending_lemmas;
  std::deque<proof::Proof*> pending_lemma_proofs;
  bool proofs() const;
  bool model_fix_pending = false;
  // The representatives a model fix pins to their values; the values are
  // read again when the model is built, since the theories' models can
  // move between the check and the model (a lazy solver re-solves).
  std::vector<const Term_*> model_fix_terms;
  hsh::HashSet<const Symbol*> enum_values;
  const Type* last_enum_type = nullptr;
};

}  // namespace zolt

#endif
