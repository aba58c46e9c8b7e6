// The EUF theory solver: adapts the congruence closure to the theory-solver
// interface (atoms, literals, interface equalities, conflicts, explanations,
// levels and proofs), with dynamic Ackermann lemmas and EUF models.
#ifndef ZOLT_THEORY_EUF_EUFSOLVERINTERFACE_H
#define ZOLT_THEORY_EUF_EUFSOLVERINTERFACE_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/euf/eufproof.h"
#include "smt/theory/euf/eufsolver.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/utils/hashtable.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace zolt {

namespace euf {

// The proof of a dynamic Ackermann lemma: the congruence of its two terms.
class EqDynAck : public EqProof {
 public:
  // Stores the two terms as given; they are the sides of the equality this proof stands for.
  EqDynAck(const Term_* l, const Term_* r) : left(l), right(r) {}
  const Term_* get_left() const override { return left; }
  const Term_* get_right() const override { return right; }

  const Term_* left;
  const Term_* right;
};

}  // namespace euf

// Declared only, since the solver holds it by pointer; the class is defined next to the solver's
// methods.
class EufEqPropagator;

namespace euf {
class Interpolator;
}

namespace dpll::proof {
class TheoryProof;
}

// Literals and equalities enter through assume, which only queues them, and check hands them to
// the closure. After a failed check get_conflict gives the reasons and get_conflict_proof their
// proof. Implications are read with get_next_implied, which records what get_explanation needs,
// and get_implied_proof follows that explanation. Conflicts and explanations share reason_atoms
// and last_proof, so each proof has to be fetched before the next request.
class EufSolverInterface : public TheorySolver {
 public:
  typedef std::pair<const Term_*, const Term_*> TermPair;

  // A new entry starts inactive with a count of zero.
  struct DynAckInfo {
    bool active = false;
    std::size_t count = 0;
  };
  // Serves the table as both hash and equality. The first id fills the upper half: ids 3 and 5
  // give 12884901893, while 5 and 3 give 21474836483. The two orders are different keys, so a pair
  // has to be built in one fixed order to be found again.
  struct dyn_ack_hash_eq {
    uint64_t operator()(const TermPair& p) const {
      return (static_cast<uint64_t>(p.first->get_id()) << 32) + static_cast<uint64_t>(p.second->get_id());
    }
    bool operator()(const TermPair& a, const TermPair& b) const { return a.first == b.first && a.second == b.second; }
  };

  // The settings are kept by pointer and read throughout the solver's life, so they have to
  // outlive it.
  EufSolverInterface(Configuration::Theory::Euf* settings, TermManager* mgr);
  ~EufSolverInterface() override;

  const char* get_name() const override;
  bool is_euf_extension() const override;
  void set_logger(Logger* l) override;
  void set_eq_propagator(TheoryEqPropagator* p) override;

  std::pair<bool, bool> tell_atom(const Term_* atom) override;
  void retract_atom(const Term_* atom) override;
  void new_decision_level() override;
  void cancel_until(int level) override;
  void push_backtrack_point() override;
  void pop_backtrack_point() override;
  bool assume(TheoryLit lit) override;
  bool assume(TheoryEq* eq) override;
  bool check(bool approx) override;
  void get_conflict(std::vector<TheoryLit>& out) override;
  proof::Proof* get_conflict_proof() override;
  TheoryLit get_next_implied() override;
  bool get_explanation(TheoryLit lit, bool eager, std::vector<TheoryLit>& out) override;
  proof::Proof* get_implied_proof(TheoryLit lit) override;
  bool has_lemmas() override;
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
  proof::Proof* get_lemma_proof(void* key) override;
  void retract_lemma(void* key) override;
  void build_model() override;
  const Term_* get_model_value(const Term_* t) override;
  void build_abstract_model() override;
  lbool equal_in_model(const Term_* a, const Term_* b) override;
  bool is_alien(const Term_* t) override;
  Stats get_stats() const override;
  ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* p) override;
  const Term_* get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p) override;
  std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* c, proof::Proof* p,
                                                            itp::EqItpMap& eqs) override;

  bool owns_atom(const Term_* atom) const;
  // The closure stays owned by this object and is deleted with it.
  euf::Solver* get_solver() const { return solver; }
  TheoryEq* get_teq(TheoryLit lit) const;

  // Models.
  void build_model(const hsh::HashSet<const Term_*>& interface_terms);
  const std::vector<const Term_*>* get_model_congruence_class(const Term_* t) const;
  const Term_* get_representative(const Term_* t);
  euf::Solver::class_iterator congruence_class_begin(const Term_* t) { return solver->congruence_class_begin(t); }
  euf::Solver::class_iterator congruence_class_end(const Term_* t) { return solver->congruence_class_end(t); }

  // Dynamic Ackermann lemmas.
  void add_dyn_ack_tag(SymbolTag::tag tag) { dyn_ack_tags.insert(static_cast<int>(tag)); }
  // Hands out 1, 2, 3 and so on, so no lemma starts out with 0, the value pending_lemma_id begins
  // with.
  std::size_t new_dyn_ack_id() { return next_dyn_ack_id++; }
  void enqueue_dyn_ack_lemmas();
  std::size_t make_dyn_ack_lemma(const TermPair& pair, std::vector<TheoryLit>& out);

  // Logs in the section "EUF".
  Logger& log(int level) { return TheorySolver::log(level, "EUF"); }
  // Tested before log so that the text of terms and literals is built only when it will be
  // printed.
  bool shown(int level) const { return logger_->get_verbosity() >= level && logger_->section_enabled("EUF"); }

 private:
  // EufEq::explain reads the closure and calls append_received, which are both private.
  friend class EufEq;

  bool is_alien(const Term_* t, bool top) const;
  // Turns the closure's reason atoms into literals of out.
  void reason_literals(bool negate_first, std::vector<TheoryLit>& out);
  void append_received(const Term_* atom, std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof,
                       std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>>* nested);
  void set_last_proof(euf::EqProof* p);

  Configuration::Theory::Euf* settings;
  euf::Solver* solver;
  EufEqPropagator* eq_propagator = nullptr;
  // Rises by one with each new_decision_level, together with a checkpoint in the closure;
  // cancel_until brings the two back in step.
  uint32_t decision_level = 0;
  uint32_t backtrack_points = 0;
  // The reasons of the last conflict or explanation, as the closure gave them. They are atoms
  // without signs; whether the first one is to be negated is kept apart.
  std::vector<const Term_*> reason_atoms;
  // Holds one reference to the proof that goes with reason_atoms; the getters hand out further
  // ones.
  proof::Held<euf::EqProof> last_proof;
  hsh::HashMap<const Term_*, std::size_t> implied_reasons;
  // Literals assumed but not yet given to the closure, oldest first.
  std::deque<TheoryLit> pending;
  // Equalities from other theories by their literal. The table owns the copies, so whoever
  // replaces or erases an entry has to destroy the old one.
  hsh::HashMap<TheoryLit, TheoryEq*> received_eqs;
  // The conflict of the last failed check, already explained when the
  // dynamic Ackermann counting needed its congruences.
  bool conflict_ready = false;
  // Meaningful only together with reason_atoms: it tells get_conflict to negate the first of them.
  bool conflict_negate_first = false;

  // Proofs computed from deferred conflicts for export; kept because the
  // proof manager's cache is keyed by their addresses.
  std::vector<proof::Proof*> export_held;

  hsh::HashMap<const Term_*, const Term_*> model_values;
  hsh::HashMap<const Term_*, std::vector<const Term_*>> model_classes;

  std::size_t next_dyn_ack_id = 1;
  hsh::HashMap<TermPair, DynAckInfo, dyn_ack_hash_eq, dyn_ack_hash_eq> dyn_ack_info;
  hsh::HashMap<std::size_t, TermPair> dyn_ack_lemmas;
  std::deque<TermPair> dyn_ack_queue;
  std::size_t num_active_dyn_ack = 0;
  std::vector<TheoryLit> pending_lemma;
  std::size_t pending_lemma_id = 0;
  std::size_t num_dyn_ack_generated = 0;
  std::size_t num_dyn_ack_deleted = 0;
  hsh::HashSet<int> dyn_ack_tags;

  // Made on the first interpolation or splitting request.
  euf::Interpolator* interpolator = nullptr;
};

}  // namespace zolt

#endif
