// And-inverter graphs: a hash-consed DAG of two-input AND nodes over
// integer-indexed variables and one constant node, with negation on the
// edges, plus the cut enumeration pieces used to turn a graph into compact
// CNF.
//
// A literal (`AigManager::Aig`) is the address of a node record with the
// complement flag in bit 0. Records live in the pooled entries of the node
// store, never move and are 8-byte aligned, so code walking a graph may read
// a node's three words (`id`, `left`, `right`) through a literal with bit 0
// cleared. The word 0 is never a literal.

#ifndef ZOLT_SMT_TERMS_UTILS_AIG_H
#define ZOLT_SMT_TERMS_UTILS_AIG_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"

namespace zolt {

class AigManager {
 public:
  // A literal: node address | complement bit.
  typedef uint64_t Aig;

  // Node record. AND node: `left`/`right` are the child literals, the child
  // with the smaller node number first. Variable node: `left` holds the
  // index (sign-extended), `right` is 0. Constant node: both 0; its
  // positive literal is true.
  struct Aig_ {
    uint64_t id;
    uint64_t left;
    uint64_t right;
  };

  // Hash and equality of the node store: only (left, right) is the key.
  struct AigStore_HashEq {
    uint64_t operator()(const Aig_& a) const { return (a.right << 32) + a.left; }
    bool operator()(const Aig_& a, const Aig_& b) const { return a.left == b.left && a.right == b.right; }
  };

  // Raised on misuse that would otherwise silently produce a wrong graph.
  class error : public zolt::Exception {
   public:
    explicit error(const std::string& msg) : zolt::Exception(msg, true) {}
  };

  // A cut of at most four leaves with its function over them: bit m of
  // `truth_table` is the value when leaf i has the value of bit i of m.
  // Leaves are positive literals in strictly decreasing node number.
  struct Cut {
    uint16_t truth_table;
    int16_t size;
    uint32_t signature;
    Aig leaves[4];
  };

  typedef std::vector<Cut> CutList;
  typedef hsh::HashMap<Aig, CutList> CutMap;
  typedef hsh::HashMap<Aig, int32_t> ParentMap;
  // Cover table: entry T lists the cube codes of a sum-of-products cover of
  // the four-input truth table T. A code is d3 + 3*d2 + 9*d1 + 27*d0 where
  // di says what the cube requires of leaf i: 0 false, 1 true, 2 nothing.
  typedef std::vector<std::vector<uint8_t>> SopTable;

  // Orders literals by decreasing node number (parents before children).
  struct RevAigId_lt {
    bool operator()(Aig a, Aig b) const { return get_node(a)->id > get_node(b)->id; }
  };

  AigManager();
  ~AigManager();
  AigManager(const AigManager&) = delete;
  AigManager& operator=(const AigManager&) = delete;

  Aig aig_true() const { return true_; }
  Aig aig_false() const { return false_; }
  static Aig aig_not(Aig l) { return l ^ 1; }

  // Variable node of index i. Index 0 would share its key with the
  // constant node, so it is refused with `error`.
  Aig aig_var(int i);
  Aig aig_and(Aig a, Aig b);
  Aig aig_nosimpl_and(Aig a, Aig b);
  Aig aig_ite(Aig c, Aig t, Aig e);
  Aig aig_iff(Aig a, Aig b);

  static void aig_get_components(Aig l, bool& neg, Aig_*& node, Aig& l0, Aig_*& node0, bool& neg0, Aig& l1,
                                 Aig_*& node1, bool& neg1);

  // Helpers for graph walkers.
  static Aig_* get_node(Aig l) { return reinterpret_cast<Aig_*>(l & ~uint64_t(1)); }
  static bool is_negated(Aig l) { return (l & 1) != 0; }
  static bool is_and(Aig l) { return get_node(l)->right != 0; }
  static Aig positive(Aig l) { return l & ~uint64_t(1); }

  std::string aig2str(Aig l) const;
  void aig2aiger(Aig l, std::ostream& out) const;

  // Cuts.
  static bool merge_cuts(const Cut& c0, const Cut& c1, Cut& out);
  static uint16_t cut_compute_truth_table(const Cut& m, const Cut& c0, bool neg0, const Cut& c1, bool neg1);
  static bool cut_minimize_support(Cut& c, bool allow_empty);
  static bool filter_cut(const Cut& c, CutList& list);
  static void cnf_init_sop_data(SopTable& table);

  // The manager's cover table, unpacked on first use and kept until the
  // manager goes away.
  const SopTable& get_sop_data();

  void find_parents(std::vector<Aig>& stack, Aig root, ParentMap& parents) const;
  void compute_best_cuts(std::vector<Aig>& stack, Aig root, CutMap& cuts, ParentMap& parents,
                         const SopTable& table) const;
  void get_nodes_in_mapping(std::vector<Aig>& stack, Aig root, CutMap& cuts, ParentMap& parents,
                            std::vector<Aig>& out) const;
  // The same over the per-node tables of a conversion (aigcnf.h).
  template <class Tables>
  void compute_best_cuts(std::vector<Aig>& stack, Aig root, Tables& tables, const SopTable& table) const;
  template <class Tables>
  void get_nodes_in_mapping(std::vector<Aig>& stack, Aig root, Tables& tables, std::vector<Aig>& out) const;

  // Conversions of the cone of `root` into clauses, defined in aigcnf.h: by
  // Tseitin's method with single-parent AND trees collapsed into one
  // multi-input AND, or by covering the cone with cuts of at most four
  // leaves and writing each chosen cut's precomputed covers. Nodes the sink
  // reports labelled are inputs of the conversion; every node encoded gets
  // a label. The sink provides has_label(node), set_label(node),
  // add_literal(node, negated), clear_clause(), add_clause() and
  // set_result(node, negated), the last called once with the root. The
  // forms with tables keep the per-node data of the conversion in the
  // caller's tables (see aigcnf::HashTables for what they provide).
  template <class Sink>
  void aig2cnf_tseitin(Aig root, Sink& sink);
  template <class Sink, class Tables>
  void aig2cnf_tseitin(Aig root, Sink& sink, Tables& tables);
  template <class Sink>
  void aig2cnf_ls(Aig root, Sink& sink);
  template <class Sink, class Tables>
  void aig2cnf_ls(Aig root, Sink& sink, Tables& tables);

 protected:
  // Open to managers built on this one (the AIG engines' manager), which
  // add walks over the same store.
  typedef hsh::HashSet<Aig_, AigStore_HashEq, AigStore_HashEq> AigStore;

  Aig insert(const Aig_& rec);
  Aig simplify_1(Aig a, Aig b) const;
  Aig simplify_2(Aig a, Aig b) const;
  bool simplify_3(Aig& a, Aig& b) const;

  AigStore store_;
  uint64_t next_id_;
  Aig true_;
  Aig false_;
  SopTable* sop_data_;
};

}  // namespace zolt

#endif
