// The array solver by lemmas on demand: it evaluates every index and read in
// the other theories' model, propagates each read through writes and array
// equalities, and rules out a model in which two reads meet on one array at
// one index value with different values by a refinement lemma; beside these
// it hands out one write lemma per write and one extensionality lemma per
// equality between arrays.
#ifndef ZOLT_THEORY_ARRAYS_ARRSOLVERLOD_H
#define ZOLT_THEORY_ARRAYS_ARRSOLVERLOD_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/itp/proof.h"
#include "smt/terms/freshsymbols.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/arrays/arrmodelcomputer.h"
#include "smt/theory/euf/eufsolver.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class EufSolverInterface;
namespace itp {
class AtomClassifier;
}

namespace arr {

enum ArrVisitMode { ARR_VISIT_REGISTER = 0, ARR_VISIT_UNREGISTER = 1 };

class ArraySolverLOD {
 public:
  // A read that reached an array: from its own array (INIT), down from a
  // write to the array written into, up from an array to a write over it,
  // or across an equality of the trail (EQ). An item for an equality
  // between arrays carries it in read, with null array and prev.
  struct ToCheck {
    enum Kind { DOWN = 0, UP = 1, EQ = 2, INIT = 3 };
    const Term_* read = nullptr;
    const Term_* array = nullptr;
    const Term_* prev = nullptr;
    int kind = INIT;
    std::string to_str() const;
  };

  struct ArrTermVisitor {
    ArraySolverLOD* solver = nullptr;
    ArrVisitMode mode = ARR_VISIT_REGISTER;
    const Term_* atom = nullptr;
    bool taken = false;
    int visit(const Term_* t, bool pre);
  };

  // Reads by ascending decision level, then by id; reads whose atoms have
  // no level come last.
  struct TermLevelLt {
    const hsh::HashMap<const Term_*, int>* levels;
    int key(const Term_* t) const;
    bool operator()(const Term_* a, const Term_* b) const;
  };

  ArraySolverLOD(Configuration::Theory::Arr* config, TermManager* mgr, EufSolverInterface* euf);
  ~ArraySolverLOD();
  ArraySolverLOD(const ArraySolverLOD&) = delete;
  ArraySolverLOD& operator=(const ArraySolverLOD&) = delete;

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_model_computer(ModelComputer* mc) { model_computer = mc; }
  void set_classifier(itp::AtomClassifier* c) { classifier = c; }
  void set_only_local_lemmas(bool b) { only_local_lemmas = b; }

  std::pair<bool, bool> tell_atom(const Term_* atom);
  void retract_atom(const Term_* atom);
  void new_decision_level();
  void cancel_until(int level);
  void push_backtrack_point();
  void pop_backtrack_point();
  bool assume(TheoryLit lit);
  bool check(bool approx);
  void get_conflict(std::vector<TheoryLit>& out);
  bool has_lemmas() const { return !lemmas.empty() || !pending_writes.empty() || !pending_exts.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  proof::Proof* get_lemma_proof(void* key);
  void retract_lemma(void* key);
  void build_model();
  const Term_* get_model_value(const Term_* t);
  std::vector<std::pair<std::string, std::string>> get_stats() const;

  bool do_tell_array_term(const Term_* t, const Term_* atom);
  void do_remove_array_term(const Term_* t, const Term_* atom);
  const Term_* make_witness_index(const Type* index_sort, const Term_* eq);

 private:
  void assign_term_levels(const std::vector<const Term_*>& reads);
  bool build_internal_model();
  const Term_* compute_model_value(const Term_* t, hsh::HashMap<const Term_*, const Term_*>& cache);
  const Term_* value(const Term_* t) { return compute_model_value(t, values); }
  bool check_queue();
  bool same_element(const Term_* s, const Term_* t);
  const Term_* index_value(const Term_* t);
  void add_const_base_lemmas();
  void add_model_bases();
  void add_argument_equalities();
  void read_conflict(const ToCheck& x, const ToCheck& y);
  void const_conflict(const ToCheck& x);
  void conflict_init_status(const Term_* s, const Term_* t);
  void conflict_add_reason(const ToCheck& item, const Term_* i, const Term_* j);
  void conflict_add_index_disequality(const Term_* k, const Term_* i, const Term_* j);
  void conflict_add_index_equality(const Term_* j, const Term_* i);
  void conflict_add_array_equalities(const std::vector<const Term_*>& eqs);
  void conflict_add_read_equality(const Term_* s, const Term_* t);
  bool narrow_groups(const Term_* x);
  std::size_t count_groups(const Term_* x);
  void set_lemma_proof(proof::Proof* p);
  void move_lemma();
  bool is_array_eq(const Term_* t) const;
  bool is_write(const Term_* t) const;
  bool is_read(const Term_* t) const;
  bool is_const(const Term_* t) const;
  bool proofs_on() const { return config->owner->owner->proof_generation; }
  bool shown(int level) const;
  Logger& log(int level);
  void log_clause(Logger& l, const std::vector<TheoryLit>& c);

  Configuration::Theory::Arr* config;
  TermManager* mgr;
  ModelComputer* model_computer = nullptr;
  std::unique_ptr<Logger> own_logger = std::make_unique<Logger>();  // until set_logger gives another
  Logger* logger = own_logger.get();
  const TerminationTest* termination_test = nullptr;
  hsh::HashMap<const Term_*, hsh::HashMap<const Term_*, ToCheck>> reached;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> writes_on;
  hsh::HashMap<const Term_*, const Term_*> witness_reads;
  hsh::HashMap<const Term_*, hsh::HashSet<const Term_*>> read_atoms;
  std::vector<const Term_*> reads;
  hsh::HashMap<const Term_*, const Term_*> write_atoms;
  std::vector<const Term_*> pending_writes;
  hsh::HashSet<const Term_*> array_eqs;
  hsh::HashMap<const Term_*, const Term_*> values;
  std::vector<bool> value_marks;
  // The index equalities of the lemma being built.
  hsh::HashSet<const Term_*> premise_eqs;
  hsh::HashSet<const Term_*> known_atoms;
  hsh::HashMap<const Term_*, std::size_t> const_refs;
  // Applications of uninterpreted functions to arrays, by registrations.
  hsh::HashMap<const Term_*, std::size_t> fun_apps;
  hsh::HashMap<const Term_*, const Term_*> const_base;
  hsh::HashMap<const Term_*, int> levels;
  std::vector<std::pair<const Term_*, const Term_*>> pending_exts;
  // The write and extensionality lemmas handed out, by lemma key: one the
  // engine retracts (its clause dropped at a pop) is handed out again while
  // its term is still known. Refinement lemmas come again from the checks.
  struct Given {
    const Term_* write = nullptr;
    std::pair<const Term_*, const Term_*> ext{nullptr, nullptr};
  };
  hsh::HashMap<std::size_t, Given> given;
  std::vector<TheoryLit> trail;
  std::size_t num_levels = 0;
  std::deque<ToCheck> queue;
  Configuration own_config;
  EufSolverInterface* euf_solver;
  // The solver's own EUF solver, when the theory manager shares none: it
  // is then told the array equalities and checked here.
  std::unique_ptr<EufSolverInterface> own_euf;
  bool owns_euf() const { return own_euf != nullptr; }
  euf::Solver scratch_cc;
  std::vector<TheoryLit> lemma;
  std::vector<const Term_*> reasons;
  std::deque<std::vector<TheoryLit>> lemmas;
  int local_status = 0;
  hsh::HashSet<int> groups;
  std::size_t next_lemma_id = 1;
  ModelBuilder* model_builder = nullptr;
  itp::AtomClassifier* classifier = nullptr;
  bool only_local_lemmas = false;
  proof::Held<> lemma_proof;
  std::size_t num_write_lemmas = 0;
  std::size_t num_ext_lemmas = 0;
  std::size_t num_refinement_lemmas = 0;
  std::size_t num_euf_conflicts = 0;
  // Witness indices are declared through one private path that never
  // takes over a user's symbol.
  FreshSymbols fresh;
};

std::ostream& operator<<(std::ostream& out, const ArraySolverLOD::ToCheck& c);

}  // namespace arr
}  // namespace zolt

#endif
