// The array solver by axiom instantiation: it registers reads, writes and
// constant arrays over the EUF congruence closure and answers every complete
// check with write, constant-array, read-over-write or extensionality lemmas.
#ifndef ZOLT_THEORY_ARRAYS_ARRSOLVER_H
#define ZOLT_THEORY_ARRAYS_ARRSOLVER_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/theorysolver.h"
#include "smt/theory/euf/eufsolver.h"
#include "smt/itp/proof.h"
#include "smt/terms/freshsymbols.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/theory/arrays/arrmodelcomputer.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

// Declares the axiom-instantiating array solver, the counted set behind its tables and the proof
// objects its lemmas carry. Terms enter the tables through do_tell_term, and the lemmas built from
// them wait in one queue until get_lemma. The solver owns its model builder and the proofs of
// queued lemmas, while the EUF solver, the model computer, the classifier and the termination test
// are borrowed and have to outlive their use.
class PolarityChecker;
namespace itp {
class AtomClassifier;
}

namespace arr {

// An element count per term; iteration visits each distinct term once.
template <class T>
class HashMultiSet {
 public:
  // True when the element is new.
  bool insert(T t) { return ++map_[t] == 1; }
  // True when the last instance went.
  bool remove(T t) {
    // Removing an absent element changes nothing and gives false, the same answer as when
    // instances remain: after two inserts, three removes give false, true, false.
    auto it = map_.find(t);
    if (it == map_.end()) {
      return false;
    }
    if (--it->second == 0) {
      map_.erase(t);
      return true;
    }
    return false;
  }
  bool contains(T t) const { return map_.count(t) != 0; }
  bool empty() const { return map_.empty(); }
  // Counts distinct elements, not instances: three inserts of one term give size 1.
  std::size_t size() const { return map_.size(); }
  // Returns a copy, so the set may be changed while a caller walks the result. The order is that
  // of the hash map and carries no meaning.
  std::vector<T> elements() const {
    std::vector<T> out;
    for (auto& e : map_) {
      out.push_back(e.first);
    }
    return out;
  }

 private:
  hsh::HashMap<T, std::size_t> map_;
};

// Common base of the lemma proofs. ArrSolverInterface::get_external_proof tells the subclasses
// apart by dynamic_cast, so a new subclass needs a branch there or it yields no external proof.
class LemmaProof : public proof::Proof {};

// Stands behind read(w, i) = v for w = write(a, i, v). The value isn't stored, since it can be
// taken from the write itself.
class WriteProof : public LemmaProof {
 public:
  WriteProof(const Term_* w, const Term_* i) : write(w), index(i) {}
  const Term_* write;
  const Term_* index;
};

// Carries the whole clause. The on-demand solver uses this class for all its refinement lemmas,
// those between constant arrays included.
class RoWProof : public LemmaProof {
 public:
  explicit RoWProof(std::vector<TheoryLit> l) : lits(std::move(l)) {}
  std::vector<TheoryLit> lits;
};

class ExtProof : public LemmaProof {
 public:
  ExtProof(const Term_* l, const Term_* r, const Term_* w) : left(l), right(r), witness(w) {}
  const Term_* left;
  const Term_* right;
  const Term_* witness;
};

class ConstProof : public LemmaProof {
 public:
  ConstProof(const Term_* a, const Term_* v) : array_eq(a), value_eq(v) {}
  const Term_* array_eq;
  const Term_* value_eq;
};

// read(a, i) as is, never rewritten; the value v for a constant array const(v).
const Term_* make_read(TermManager* mgr, const Term_* a, const Term_* i);

class Solver {
 public:
  // A clause waiting to be handed out. Its proof is a raw owning pointer that passes to
  // last_lemma_proof in get_lemma or is released by the solver's destructor, so queueing two
  // copies of one Lemma would release the proof twice.
  struct Lemma {
    std::vector<TheoryLit> lits;
    LemmaProof* proof = nullptr;
    // The term by which retract_lemma finds the mark to clear; null means there is nothing to
    // clear.
    const void* retract_key = nullptr;
  };
  struct WriteEdge {
    const Term_* prev = nullptr;
    const Term_* write = nullptr;
    bool to_base = false;
  };
  // A pair of arrays kept in a fixed order, lower id first. Equality compares position by
  // position, so the same pair the other way round would count as a different lemma.
  struct ExtLemma {
    const Term_* first = nullptr;
    const Term_* second = nullptr;
    uint64_t hash() const { return ((first ? first->get_id() : 0) << 32) + (second ? second->get_id() : 0); }
    bool operator==(const ExtLemma& o) const { return first == o.first && second == o.second; }
  };
  // Maps an argument term to the applications it occurs in, and each application to the argument
  // position.
  typedef hsh::HashMap<const Term_*, hsh::HashMap<const Term_*, std::size_t>> ArgMap;

  Solver(Configuration::Theory::Arr* config, TermManager* mgr, euf::Solver* euf);
  ~Solver();
  // A copy would delete the model builder and release the queued proofs a second time.
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  void set_logger(Logger* l);
  void set_termination_test(const TerminationTest* t) { termination_test = t; }
  void set_polarity_checker(const PolarityChecker* p) { polarity_checker = p; }
  void set_classifier(itp::AtomClassifier* c) { classifier = c; }
  // While no model computer is set, indices of new reads and writes are not announced and
  // build_abstract_model creates no builder.
  void set_model_computer(ModelComputer* mc) { model_computer = mc; }
  void set_only_local_lemmas(bool b) { only_local_lemmas = b; }
  // check finds no lemmas while this is false. ArrSolverInterface clears it on backtracking and
  // sets it with the abstract model or before a complete check.
  void set_ready(bool b) { ready = b; }

  bool tell_atom(const Term_* atom);
  bool retract_atom(const Term_* atom);
  bool check(bool approx);
  bool has_lemmas() const { return !lemmas.empty(); }
  TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out);
  void retract_lemma(const void* key);
  // Passes ownership of the proof to the caller; it belongs to the lemma of the latest get_lemma.
  LemmaProof* get_last_lemma_proof();
  void build_abstract_model();
  void build_model();
  const Term_* get_model_value(const Term_* t);
  bool equal_in_model(const Term_* a, const Term_* b);
  std::vector<std::pair<std::string, std::string>> get_stats() const;
  void debug_dump();
  void debug_check_row_lemma(const std::vector<TheoryLit>&) {}

  // Registration of one subterm (the term visitor's post-visit).
  bool do_tell_term(const Term_* t);
  bool do_remove_term(const Term_* t);

  // Lemma generators.
  bool generate_write_lemmas();
  bool generate_row_lemmas();
  bool check_propagate_read(const Term_* r);
  bool generate_const_lemmas();
  bool check_propagate_const(const Term_* c);
  bool generate_row_lemmas_frugal();
  bool generate_row_lemmas_frugal(const Term_* w, const Term_* arr, hsh::HashSet<const Term_*>& done);
  bool generate_ext_lemmas();
  bool generate_ext_lemmas(hsh::HashSet<ExtLemma, Hasher<ExtLemma>>& done, bool cross);
  void compute_bowtie_relation();
  const Term_* bowtie_representative(const Term_* t) const;
  bool find_witness(const Term_* a, const Term_* b);
  bool have_different_elem(const hsh::HashSet<const Term_*>& ra, const hsh::HashSet<const Term_*>& rb,
                           const Term_* bowtie_rep);
  bool occurs_in_class(const Term_* t, const Term_* s);
  bool check_ext_arg_condition(const Term_* a, const Term_* b);
  bool can_ignore_ext_lemma(const Term_* a, const Term_* b);

  // Lemma builders.
  Lemma write_lemma(const Term_* w, const Term_* i);
  Lemma row_lemma(const Term_* w, const Term_* j);
  Lemma ext_lemma(const ExtLemma& e);
  Lemma const_lemma(const Term_* array_eq, const Term_* value_eq);
  bool add_row_lemma(const Term_* cur, hsh::HashMap<const Term_*, WriteEdge>& edges, const Term_* found,
                     const Term_* r);
  bool add_consteq_lemma(const Term_* cur, hsh::HashMap<const Term_*, WriteEdge>& edges, const Term_* found,
                         const Term_* c);
  bool are_local_compatible(const Term_* s, const Term_* t, const Term_** t_out);
  bool are_local_compatible(const Term_* s, const Term_* t, const Term_** s_out, const Term_** t_out);

  Logger& log(int level, const char* section = "ARR");
  bool shown(int level) const;

 private:
  bool add_read(const Term_* a, const Term_* r);
  bool add_write(const Term_* a, const Term_* w);
  void remove_read(const Term_* a, const Term_* r);
  void remove_write(const Term_* a, const Term_* w);
  bool is_array_typed(const Term_* t) const { return is_array_sort(mgr, sort_of(t)); }
  bool is_write(const Term_* t) const;
  bool is_read(const Term_* t) const;
  bool is_const(const Term_* t) const;
  bool proofs_on() const;
  void poll() const;
  const Term_* rep(const Term_* t) { return euf->get_representative(t); }
  void reason(const Term_* s, const Term_* t);
  void push_lemma(Lemma l) { lemmas.push_back(std::move(l)); }
  void finish_path_lemma(Lemma& l);
  void add_lit(Lemma& l, const Term_* atom, bool neg);

  Configuration::Theory::Arr* config;
  TermManager* mgr;
  euf::Solver* euf;
  std::unique_ptr<Logger> own_logger = std::make_unique<Logger>();  // until set_logger gives another
  // Initialised from own_logger, which must stay declared above it, since members are initialised
  // in declaration order.
  Logger* logger = own_logger.get();
  const TerminationTest* termination_test = nullptr;
  // The marks of the walks of told and retracted atoms, kept from one to
  // the next: a walk's own marks grow to the largest term id, a pass over
  // as many bits per atom as there are terms.
  std::vector<bool> atom_marks;
  // Borrowed, unlike the builder below, which is owned and replaced by each build_abstract_model
  // that has a model computer.
  ModelComputer* model_computer = nullptr;
  ModelBuilder* model_builder = nullptr;
  itp::AtomClassifier* classifier = nullptr;
  bool only_local_lemmas = false;
  bool ready = false;
  const PolarityChecker* polarity_checker = nullptr;
  HashMultiSet<const Term_*> array_terms;
  HashMultiSet<const Term_*> writes;
  // Counts reads under the array they read from; remove_read erases an array's entry together with
  // its last read.
  hsh::HashMap<const Term_*, HashMultiSet<const Term_*>> reads_by_array;
  // The same reads without counts: a read enters with its first instance and leaves with its last.
  hsh::HashSet<const Term_*> all_reads;
  // The reads handed to the frugal mode's model builder.
  hsh::HashSet<const Term_*> reads_given;
  hsh::HashMap<const Term_*, HashMultiSet<const Term_*>> writes_by_array;
  ArgMap array_args;
  ArgMap array_args_by_class;
  hsh::HashMap<const Term_*, const Term_*> bowtie;
  HashMultiSet<const Term_*> const_arrays;
  // This set and the next two mark lemmas already made; retract_lemma clears a mark when its lemma
  // is withdrawn.
  hsh::HashSet<ExtLemma, Hasher<ExtLemma>> ext_lemmas_done;
  hsh::HashSet<const Term_*> write_lemmas_done;
  hsh::HashSet<const Term_*> frugal_lemmas_done;
  // First in, first out. check looks for no further lemmas until it is drained.
  std::deque<Lemma> lemmas;
  // Holds the proof between get_lemma and get_last_lemma_proof; one that was not fetched is
  // replaced with the next lemma.
  proof::Held<LemmaProof> last_lemma_proof;
  std::deque<const Term_*> visit_queue;
  hsh::HashMap<const Term_*, WriteEdge> visit_edges;
  std::vector<const Term_*> reasons;
  std::vector<const Term_*> index_eqs;
  hsh::HashSet<const Term_*> finite_indices;
  std::size_t num_write_lemmas = 0;
  std::size_t num_row_lemmas = 0;
  std::size_t num_ext_lemmas = 0;
  std::size_t num_const_lemmas = 0;
  // Internal index constants are declared through one private path that
  // never takes over a user's symbol.
  FreshSymbols fresh;
};

}  // namespace arr
}  // namespace zolt

#endif
