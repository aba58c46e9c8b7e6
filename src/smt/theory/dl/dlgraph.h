// The constraint graph of the difference-logic solver: edges to - from <= w
// over delta-rationals, a potential kept feasible by incremental relaxation,
// negative cycles as conflicts, and interpolant lemmas learnt from two
// consecutive conflicts.
#ifndef ZOLT_DL_DLGRAPH_H
#define ZOLT_DL_DLGRAPH_H

#include "smt/terms/utils/configuration.h"
#include "smt/theory/la/deltanumber.h"
#include "smt/theory/la/lacontainers.h"
#include "smt/theory/la/termmapper.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

namespace proof {
class Proof;
}

namespace dl {

// The bound to - from <= weight of constraint id.
class Edge {
 public:
  Edge() = default;
  Edge(int f, int t, const la::DNumber& w, int i) : from(f), to(t), weight(w), id(i) {}
  Edge(const Edge&) = default;
  Edge& operator=(const Edge&) = default;
  virtual ~Edge() = default;

  // "x<from> -[<constant><eps>]-> x<to> [id: <id>]"
  std::string to_str() const;

  int from = -1;
  int to = -1;
  la::DNumber weight;
  int id = -1;
};

std::ostream& operator<<(std::ostream& os, const Edge& e);

// The edges leaving one node: active ones in activation order, told ones,
// and the edge through which the node's potential was last lowered.
class Node {
 public:
  Node() = default;
  Node(const Node&) = default;
  Node& operator=(const Node&) = default;
  virtual ~Node() = default;

  bool tell_edge(int e);
  bool push_edge(int e);
  // Takes back the newest active edge, which must be e (an internal error
  // otherwise: pops come in the reverse order of activations).
  bool pop_edge(int e);
  bool retract_edge(int e);

  std::vector<int> pushed;
  std::vector<int> notified;
  int pred = -1;
};

class Graph {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  template <class T>
  using Map = la::VarMap<T, true, true>;
  using Lemma = std::pair<const Term_*, std::vector<const Term_*>>;

  Graph(Configuration::Theory::La* config, la::LinearTermMapper* mapper, TermManager* mgr);

  void set_logger(Logger* l) { logger_ = l; }

  // Constraint c owns edge 2c and, told as a pair, edge 2c + 1.
  void tell_edge(int c, const Edge& e);
  void tell_bi_edge(int c, const Edge& e1, const Edge& e2);
  void do_tell_edge(int eid, const Edge& e);
  // Queues the edges of c for the next check.
  bool push_edge(int c);
  // 1 when every queued edge became active, 0 at the first one that closes
  // a negative cycle (it and the later ones stay queued).
  int check(bool approx);
  bool do_check_edge(int eid);
  bool pop_edge(int c);
  // Forgets the edges of c, which must be neither active nor queued (an
  // internal error otherwise).
  bool retract_edge(int c);
  Edge get_edge(int eid) const;
  // The constraints of the last negative cycle, in path order.
  bool get_conflict_set(std::vector<int>* out);
  proof::Proof* get_conflict_proof() { return nullptr; }
  // True when some active edge violates beta (a self-check).
  bool has_negative_cycle(const Map<la::DNumber>& beta) const;
  bool var_is_known(int v) const;
  void reset(bool clear_potentials);

  bool has_lemmas() const { return !lemmas_.empty(); }
  Lemma get_next_lemma();

  void print_stats(std::ostream& os) const;
  void get_stats(std::vector<std::pair<std::string, std::string>>& out) const;
  void dump_debug_status(std::ostream& os) const;
  void dump_conflict_sets();
  void dump_edge_list(const std::vector<int>& list, std::ostream& os, bool as_edges) const;
  Logger& log(int level);

  // Lemma learning from cur_conflict_ and prev_conflict_.
  void do_search_lemmas();
  void do_synch_conflicts(std::size_t n_cur, std::size_t n_prev, std::size_t& off_cur, std::size_t& off_prev,
                          Map<std::pair<int, int>>& map);
  void do_learn_short_interpolant_lemmas(int a, int b, const la::DNumber& bound, const std::vector<int>& path_cur,
                                         const std::vector<int>& path_prev);
  void do_learn_long_interpolant_lemmas(int a, int b, const la::DNumber& sum, const std::vector<int>& run);
  // The atom y - x <= c (strict when c has a delta part); null when a node
  // has no term.
  const Term_* do_make_edge_term(int x, int y, const la::DNumber& c);
  // The disjunction of the negated atoms of the edges' constraints; null
  // for an empty list or when a constraint has no literal.
  const Term_* do_make_not_and_constraints(const std::vector<int>& edges);

  // The graph's state, open to the solver front and to the tests.
  std::vector<int> unchecked_;
  Map<Edge> edges_;
  Map<Node> nodes_;
  Map<la::DNumber> cur_beta_;
  Map<la::DNumber> saved_beta_;
  std::vector<int> cur_conflict_;
  std::vector<int> prev_conflict_;
  std::deque<Lemma> lemmas_;
  hsh::HashMap<const Term_*, const Term_*> learnt_lemmas_;
  Configuration::Theory::La* config_;
  la::LinearTermMapper* mapper_;
  TermManager* mgr_;
  Logger* logger_ = nullptr;
  int loglevel_ = 2;
  uint64_t conflicts_ = 0;
  uint64_t searches_ = 0;
  uint64_t short_tlemmas_ = 0;
  uint64_t long_tlemmas_ = 0;
  uint64_t dup_short_tlemmas_ = 0;
  uint64_t dup_long_tlemmas_ = 0;

 private:
  // The negated atom of the constraint of edge e; null when it has none.
  const Term_* negated_constraint_atom(int e);
  // Queues a lemma unless the duplicate filter drops it.
  void queue_lemma(const Term_* lemma, std::vector<const Term_*> lits, bool is_short);

  // Scratch of do_check_edge.
  std::deque<int> queue_;
  std::vector<int> changed_;
};

}  // namespace dl
}  // namespace zolt

#endif
