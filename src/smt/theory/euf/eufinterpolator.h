// Craig interpolation for equality with uninterpreted functions: the
// congruence graph of an equality proof, its colouring by an A/B partition,
// the interpolant built from single-coloured path segments, the splitting of
// proofs whose disequality mixes A and B symbols, and diagnostic dumps.
#ifndef ZOLT_EUF_EUFINTERPOLATOR_H
#define ZOLT_EUF_EUFINTERPOLATOR_H

#include "smt/itp/theoryatomclassifier.h"
#include "smt/theory/euf/eufproof.h"
#include "smt/theory/euf/eufsolver.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt::euf {

class Interpolator {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  // first = second. Orientation matters only inside a path: as a key an
  // edge stands for the unordered pair of its terms.
  struct EufItpEdge {
    const Term_* first;
    const Term_* second;

    uint64_t hash() const { return first->get_id() ^ second->get_id(); }
    bool operator==(const EufItpEdge& o) const {
      return (first == o.first && second == o.second) || (first == o.second && second == o.first);
    }
  };

  using Path = std::vector<EufItpEdge>;
  using EdgeHash = Hasher<EufItpEdge>;

  // A congruence graph: the main path proves the conclusion; an edge with
  // a parents entry is a congruence edge with one argument path per
  // position (null for identical arguments); colours: true is B.
  class EufItpGraph {
   public:
    EufItpGraph() = default;
    ~EufItpGraph() { clear(); }
    EufItpGraph(const EufItpGraph&) = delete;
    EufItpGraph& operator=(const EufItpGraph&) = delete;

    // Frees the owned paths and empties the graph.
    void clear();
    // The colour of e; an edge without one counts as A and gets it.
    bool color(const EufItpEdge& e) { return colors.insert(std::make_pair(e, false)).first->second; }
    const std::vector<Path*>* parents_of(const EufItpEdge& e) const {
      auto it = parents.find(e);
      return it == parents.end() ? nullptr : &it->second;
    }

    Path* main_path = nullptr;
    hsh::HashMap<EufItpEdge, std::vector<Path*>, EdgeHash> parents;
    hsh::HashMap<EufItpEdge, bool, EdgeHash> colors;
  };

  using Factorization = std::vector<std::pair<Path*, bool>>;
  using PremiseSet = hsh::HashSet<Path*>;

  Interpolator(TermManager* mgr, Solver* solver);
  ~Interpolator();
  Interpolator(const Interpolator&) = delete;
  Interpolator& operator=(const Interpolator&) = delete;

  void set_classifier(itp::TheoryAtomClassifier* c) { classifier = c; }

  // The interpolant of a disequality or value conflict.
  const Term_* get_interpolant(itp::TheoryAtomClassifier* c, EqProof* proof);
  // A part and B part (null when none) of a conflict, each with one
  // reference for the caller; records mixed equalities split in map.
  std::pair<EqProof*, EqProof*> split_mixed_proof(itp::TheoryAtomClassifier* c, EqProof* proof, itp::EqItpMap& map);

  // Builds the congruence graph of proof into the empty graph g.
  void make_graph(const Term_* goal, EqProof* proof, EufItpGraph* g);
  // Fills the empty graph out with the coloured copy of in.
  bool make_colored(EufItpGraph& in, EufItpGraph* out);
  bool are_compatible(const Term_* a, const Term_* b);
  const Term_* split_AB_mixed_path(Path* path, Path** left, Path** right);
  const Term_* make_term_nosimpl(const Symbol* f, const std::vector<const Term_*>& args);

  // Path interpolants over a coloured graph; the caches live for one
  // interpolant computation.
  const Term_* path_to_term(const Path* p);
  const Factorization& get_factorization(EufItpGraph& g, Path* p);
  const PremiseSet& get_B_premise_set(EufItpGraph& g, Path* p);
  const Term_* get_A_justification(EufItpGraph& g, Path* p);
  const Term_* get_B_interpolant(EufItpGraph& g, Path* p);
  const Term_* get_A_interpolant(EufItpGraph& g);
  Factorization* find_in_factorization_cache(const Path* p);
  Factorization* store_in_factorization_cache(const Path* p);
  PremiseSet* find_in_premise_cache(const Path* p);
  PremiseSet* store_in_premise_cache(const Path* p);
  void clear_factorization_cache();
  void clear_premise_cache();

  // The hypothesis atoms of a proof.
  void extract_constraints(EqProof* proof, hsh::HashSet<const Term_*>& out);

  // Diagnostics.
  void dump_edge(const EufItpEdge& e, std::ostream& out);
  std::ostream& dump_path(const Path* p, std::ostream& out);
  void dump_graph(const EufItpGraph& g, std::ostream& out);
  std::string edge_to_str(const EufItpEdge& e);
  std::string path_to_str(const Path* p);
  std::string graph_to_str(const EufItpGraph& g);
  void dump_proof(EqProof* proof, std::ostream& out);
  void do_dump_proof(EqProof* proof, int depth, std::ostream& out);
  // Writes "euf_a_imp_itp.NNN.smt" (A and not itp) and "euf_b_and_itp.NNN.smt"
  // (B and itp) into dir as new files; false when one could not be created.
  bool debug_dump_interpolation_check(EqProof* proof, const Term_* itp, const std::string& dir);

 private:
  bool do_make_graph(const Term_* goal, EqProof* proof, EufItpGraph* g, const hsh::HashSet<const Term_*>* S);
  EqProof* recompute_proof(const Term_* goal, EqProof* proof, hsh::HashSet<const Term_*>& S);
  void tell_unless_known(Solver* s, const Term_* t);

  hsh::HashMap<const Path*, Factorization*> factorization_cache;
  hsh::HashMap<const Path*, PremiseSet*> premise_cache;
  TermManager* mgr;
  Solver* euf_solver;
  itp::TheoryAtomClassifier* classifier = nullptr;
  Solver* proof_solver;
  Solver* split_solver;
  hsh::HashMap<const Term_*, const Term_*> nosimpl_map;
  std::vector<const Term_*> expl_buf;
  hsh::HashSet<const Term_*> constraints;

  static int counter;
};

}  // namespace zolt::euf

#endif
