#ifndef ZOLT_EUF_EUFSOLVER_H
#define ZOLT_EUF_EUFSOLVER_H

// The congruence closure of the SMT solver: equivalence classes of curried
// term nodes, merging with congruence detection and implied atoms, an undo
// stack with checkpoints that restores any earlier state exactly, and the
// explanations and equality proofs of conflicts, implied atoms and
// equalities.

#include "smt/theory/euf/eufproof.h"
#include "smt/theory/euf/eufstampset.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/logger.h"
#include "smt/terms/utils/memory.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zolt::euf {

struct diseq_cell;

// One node of the closure: a symbol node, a term cell (symbol, argument
// list) or a list cell (argument, rest of the list). Nodes live in the
// solver's pool and are never copied.
struct EqNode {
  enum NodeKind : uint32_t { TERM = 0, SYMB = 1, CONS = 2 };

  int32_t class_id;
  int32_t id;
  uint32_t kind : 2;
  uint32_t size : 30;
  EqNode* root;
  EqNode* next;
  EqNode* congruent_to;
  EqNode* parents;
  uint32_t use_count : 31;
  uint32_t mark : 1;
  // For a TERM cell: whether its term is a numeral (2), an enumeration
  // value (1) or neither (0); fixed at creation, so merges need no lookup.
  uint8_t value_kind;
  EqNode* left;
  EqNode* right;
  EqNode* next_left_parent;
  EqNode* next_right_parent;
  union {
    const Term_* term;   // TERM cells
    int32_t symbol_key;  // SYMB nodes
  };
  EqNode* proof_parent;
  // The asserted atom of the edge to proof_parent, null for an edge found
  // by congruence: explanations read it instead of looking the pair up.
  const Term_* proof_atom;
  diseq_cell* diseqs;

  // Ends every argument list; never merged, registered or printed.
  static EqNode nil_node;

  std::string to_str() const;
};

std::ostream& operator<<(std::ostream& out, const EqNode* n);

// One entry of a class's ring of disequalities.
struct diseq_cell {
  EqNode* other;
  const Term_* atom;
  diseq_cell* next;
};

// Decides which of two representatives survives a merge: it may exchange
// them so that root names the survivor.
class EqRootSelector {
 public:
  virtual ~EqRootSelector() {}
  virtual void operator()(EqNode*& root, EqNode*& other) = 0;
};

// Receives every equality between two term cells found by congruence;
// position is the undo-stack size right after the merge.
class EqPropagator {
 public:
  virtual ~EqPropagator() {}
  virtual void propagate(const Term_* a, const Term_* b, std::size_t position) = 0;
};

class Solver {
 public:
  class error : public Exception {
   public:
    explicit error(const std::string& msg) : Exception(msg) {}
  };

  enum UndoKind : uint8_t {
    CHECKPOINT = 0,
    SYMBOL = 1,
    CONS = 2,
    TELL = 3,
    MERGE = 4,
    EQ = 5,
    NEQ = 6,
    PROOF = 7,
    CONSTR = 8,
  };

  struct undo_cell {
    uint8_t kind;
    uintptr_t a, b, c, d;
  };

  // Chunks of cells, reused after popping and freed by the destructor only.
  class UndoStack {
   public:
    static constexpr uint32_t CHUNK = 1622;
    struct Chunk {
      undo_cell cells[CHUNK];
      Chunk* prev;
      Chunk* next;
    };

    UndoStack();
    ~UndoStack();
    UndoStack(const UndoStack&) = delete;
    UndoStack& operator=(const UndoStack&) = delete;

    // Inline: every step of the closure pushes one or more cells.
    void push_back(uint8_t kind, uintptr_t a = 0, uintptr_t b = 0, uintptr_t c = 0, uintptr_t d = 0) {
      if (top_used == CHUNK) {
        next_chunk();
      }
      top_chunk->cells[top_used++] = undo_cell{kind, a, b, c, d};
      ++size;
    }
    undo_cell& back() { return top_chunk->cells[top_used - 1]; }
    void pop_back() {
      --top_used;
      --size;
      if (top_used == 0 && top_chunk->prev) {
        top_chunk = top_chunk->prev;
        top_used = CHUNK;
      }
    }
    const undo_cell& at(std::size_t i) const;
    uint64_t get_size() const { return size; }
    bool empty() const { return size == 0; }

    Chunk* first_chunk;
    Chunk* top_chunk;
    uint64_t size;
    uint32_t top_used;

   private:
    static Chunk* new_chunk(Chunk* prev);
    // Moves to the next chunk, made the first time it is needed.
    void next_chunk();
  };

  struct pending_eq {
    EqNode* a;
    EqNode* b;
  };

  struct Impl {
    const Term_* atom;
    uint64_t word;  // top bit: implied false; lower 63 bits: position
  };

  // The queue of implied atoms: a vector read from a moving head and
  // emptied when read out, so that it allocates nothing once warm.
  struct ImplQueue {
    std::vector<Impl> items;
    std::size_t head = 0;
    bool empty() const { return head == items.size(); }
    // Index one past the newest record (records keep their index).
    std::size_t size() const { return items.size(); }
    Impl& operator[](std::size_t i) { return items[i]; }
    void push_back(const Impl& r) { items.push_back(r); }
    const Impl& front() const { return items[head]; }
    void pop_front() {
      if (++head == items.size()) {
        clear();
      }
    }
    void clear() {
      items.clear();
      head = 0;
    }
  };

  typedef uint64_t PendingTermInfo;

  struct Stats {
    uint64_t nodes_created = 0;
    uint64_t nodes_deleted = 0;
    uint64_t asserted_eqs = 0;
    uint64_t asserted_neqs = 0;
    uint64_t merges = 0;
    uint64_t merges_undone = 0;
    uint64_t atoms_retold = 0;
  };

  // Iterator over a congruence class, representative first.
  class class_iterator {
   public:
    class_iterator(EqNode* cur, EqNode* first) : cur_(cur), first_(first) {}
    const Term_* operator*() const { return cur_->term; }
    class_iterator& operator++() {
      cur_ = cur_->next;
      if (cur_ == first_) {
        cur_ = first_ = nullptr;
      }
      return *this;
    }
    bool operator==(const class_iterator& o) const { return cur_ == o.cur_ && first_ == o.first_; }
    bool operator!=(const class_iterator& o) const { return !(*this == o); }

   private:
    EqNode* cur_;
    EqNode* first_;
  };

  explicit Solver(TermManager* mgr);
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  void set_logger(Logger* l) { logger = l; }
  void set_eq_propagator(EqPropagator* p) { eq_propagator = p; }
  EqPropagator* get_eq_propagator() const { return eq_propagator; }
  // Opens a message of the level in section "EUF_SOLVER"; needs a logger.
  Logger& log(int level);

  // ---- terms, constraints and queries ----
  void tell_atom(const Term_* t);
  void push_constraint(const Term_* atom, bool value);
  bool push_constraint(const Term_* a, const Term_* b, bool equal);
  bool check() const { return consistent; }
  bool get_next_implied(const Term_** atom, bool* negated, std::size_t* position = nullptr);
  const Term_* get_representative(const Term_* t);
  void get_congruence_class(const Term_* t, std::vector<const Term_*>& out);
  class_iterator congruence_class_begin(const Term_* t);
  class_iterator congruence_class_end(const Term_* t);
  void get_all_representatives(std::vector<const Term_*>* out);
  bool unmergeable_terms(const Term_* a, const Term_* b);
  bool collect_disequalities(const Term_* a, const Term_* b, std::vector<const Term_*>& out);
  bool get_node_symbol_id(const Term_* t, long& key);
  bool equivalent_symbol_nodes(const Term_* a, const Term_* b);

  // ---- checkpoints and backtracking ----
  void push_checkpoint();
  void backtrack(std::size_t n);
  void backtrack_at(std::size_t position);
  void retract_atom(const Term_* t);
  void set_backtrack_keep_told_checkpoint_limit(std::size_t limit);
  void reset();
  // Writes the undo stack and the classes to the logger at level 0.
  void debug_dump();
  std::size_t get_undo_size() const { return undo.get_size(); }
  TermManager* get_term_manager() const { return mgr; }

  // ---- explanations and proofs ----
  EqProof* get_conflict(std::vector<const Term_*>& lits, bool& negate_first);
  EqProof* get_implied_reason(const Term_* atom, bool negated, std::vector<const Term_*>& lits, bool& negate_first);
  EqProof* get_implied_reason(const Term_* atom, std::size_t position, bool negated, std::vector<const Term_*>& lits,
                              bool& negate_first);
  EqProof* get_congruence_reason(const Term_* a, const Term_* b, std::vector<const Term_*>& lits);
  EqProof* get_proof(std::vector<const Term_*>& lits);
  EqProof* get_real_proof(EqConflict* c) { return get_proof(c->literals); }

  // ---- steps of the closure, also used by the solvers built on it ----
  EqNode* node_of_term(const Term_* t, bool create);
  EqNode* get_symbol_node(const Term_* t, bool create);
  EqNode* cons(EqNode* l, EqNode* r, const Term_* term);
  bool assert_eq(EqNode* a, EqNode* b, const Term_* atom);
  bool assert_neq(EqNode* a, EqNode* b, const Term_* atom);
  void merge(EqNode* r1, EqNode* r2);
  bool unmergeable(EqNode* x, EqNode* y);
  void try_deductions(EqNode* x, EqNode* y);
  bool neq_needs_negation(const Term_* atom) const;
  // Both add the atoms they find to the query's explanation.
  EqProof* explain_by_trans(EqNode* a, EqNode* b);
  EqProof* explain_by_congr(EqNode* x, EqNode* y);
  const Term_* get_hyp(const Term_* t1, const Term_* t2);
  EqHyp* get_hyp_proof(const Term_* t1, const Term_* t2);
  EqHyp* make_hyp_proof(const Term_* atom);

  // ---- owner settings ----
  int deduction_level = 2;
  EqRootSelector* root_selector = nullptr;
  bool proofs_enabled = false;
  bool record_congruences = false;
  bool keep_told = false;
  uint64_t keep_told_limit = 0;

  Stats stats;

  // Read by the dynamic Ackermann lemmas after an explanation.
  typedef std::pair<const Term_*, const Term_*> TermPair;
  std::vector<TermPair> congruences;
  bool toplevel_congruence = false;

  // The conflict record of the last conflict.
  EqNode* conflict_a = nullptr;
  EqNode* conflict_b = nullptr;
  const Term_* conflict_atom = nullptr;
  bool conflict_numeric = false;
  EqNode* conflict_value_a = nullptr;
  EqNode* conflict_value_b = nullptr;
  const Term_* conflict_term_a = nullptr;
  const Term_* conflict_term_b = nullptr;

  EqNode* true_node = nullptr;
  EqNode* false_node = nullptr;
  uint64_t checkpoint_level = 0;

 private:
  struct TermPairHash {
    uint64_t operator()(const TermPair& p) const {
      uint64_t h = p.first->get_id();
      return ((h << 32) | (h >> 32)) | p.second->get_id();
    }
  };
  typedef std::pair<EqNode*, EqNode*> NodePair;
  struct NodePairHash {
    uint64_t operator()(const NodePair& p) const {
      uint64_t h = static_cast<uint64_t>(static_cast<int64_t>(p.first->id));
      return ((h << 32) | (h >> 32)) | static_cast<uint64_t>(static_cast<int64_t>(p.second->id));
    }
  };

  // One public operation that changed the state, kept so that a reason
  // asked at an earlier position can put back what it popped.
  enum ReplayKind : uint8_t { R_CHECKPOINT, R_TELL, R_ATOM, R_PAIR };
  struct Replay {
    uint8_t kind;
    bool value;
    const Term_* a;
    const Term_* b;
    uint64_t position;
  };

  static uint64_t id_pair(const EqNode* l, const EqNode* r) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(l->id)) << 32) | static_cast<uint32_t>(r->id);
  }
  static uint64_t signature(const EqNode* l, const EqNode* r) {
    uint32_t rc = r == &EqNode::nil_node ? 0u : static_cast<uint32_t>(r->root->class_id);
    return (static_cast<uint64_t>(static_cast<uint32_t>(l->root->class_id)) << 32) | rc;
  }
  // The class identifier of one child in a signature, and the signature with
  // it replaced: the right child's (the low half) when right, else the left's.
  static int32_t child_class(uint64_t sig, bool right) { return static_cast<int32_t>(right ? sig : sig >> 32); }
  static uint64_t with_child_class(uint64_t sig, bool right, int32_t id) {
    const uint64_t c = static_cast<uint32_t>(id);
    return right ? (sig & ~uint64_t(0xffffffff)) | c : (c << 32) | (sig & 0xffffffff);
  }
  static TermPair term_pair(const Term_* a, const Term_* b) {
    return a->get_id() <= b->get_id() ? TermPair(a, b) : TermPair(b, a);
  }
  static NodePair node_pair(EqNode* a, EqNode* b) { return a->id <= b->id ? NodePair(a, b) : NodePair(b, a); }

  EqNode* new_node(uint32_t kind);
  void free_node(EqNode* n);
  EqNode* get_true_node();
  EqNode* get_false_node();
  EqNode* lookup(const Term_* t) const;
  bool is_numeral(const EqNode* n, QNumber* value) const;
  bool is_enum(const EqNode* n) const;
  bool is_leq(const Term_* atom) const;
  bool is_equality_atom(const Term_* atom) const;
  void link_proof_edge(EqNode* x, EqNode* y, const Term_* atom);
  void push_atom(const Term_* atom, bool value);
  bool push_pair(const Term_* a, const Term_* b, bool equal);

  // Undo.
  void pop_cell(bool keep);
  void undo_cons(EqNode* l, EqNode* r);
  void undo_merge(EqNode* r, EqNode* o, EqNode* s);
  void undo_neq(EqNode* a, EqNode* b, diseq_cell* in_b, diseq_cell* in_a);
  void pop_to(std::size_t position, bool keep);
  void retell();
  void trim_replay();

  // Explanations.
  void start_query();
  EqProof* explain_edge(EqNode* x, EqNode* parent, bool parent_first);
  // The edge from x to its proof parent, which holds x's hypothesis atom.
  EqProof* explain_hyp_edge(EqNode* x);
  // Explains the edges from x up to its ancestor c, adding their proofs to
  // t when it is given (in front when parent_first: c is t's first term).
  void explain_path(EqNode* x, EqNode* c, bool parent_first, EqTrans* t);
  EqNode* common_ancestor(EqNode* a, EqNode* b);
  EqProof* conflict_proof(std::vector<const Term_*>* lits, bool& negate_first);
  EqProof* implied_reason(const Term_* atom, bool negated, std::vector<const Term_*>& lits, bool& negate_first);
  void append_explanation(std::vector<const Term_*>& lits);
  EqProof* make_proof(EqProof* p) { return proofs_enabled ? p : nullptr; }

  TermManager* mgr;
  Logger* logger = nullptr;
  EqPropagator* eq_propagator = nullptr;

  MemoryPool<sizeof(EqNode)> node_pool;
  MemoryPool<sizeof(diseq_cell)> diseq_pool;
  int32_t node_counter = 0;

  std::vector<EqNode*> nodes;
  hsh::HashMap<long, EqNode*> symbol_nodes;
  hsh::HashMap<uint64_t, EqNode*> cons_table;
  hsh::HashMap<uint64_t, EqNode*> sig_table;
  hsh::HashMap<TermPair, const Term_*, TermPairHash> hyps;
  hsh::HashMap<TermPair, EqHyp*, TermPairHash> hyp_proofs;
  std::vector<pending_eq> pending;
  UndoStack undo;
  bool consistent = true;
  ImplQueue implied;

  // Per query. The explanation's atoms, each once, in the order found:
  // its readers sort them or take them as a set.
  StampedTermSet<> explanation;
  hsh::HashMap<NodePair, EqProof*, NodePairHash> explain_cache;
  std::vector<EqNode*> path_scratch;

  std::vector<PendingTermInfo> pending_told;
  std::vector<uint64_t> saved_constraints;
  bool retracting = false;
  std::vector<Replay> replay_log;
  bool replaying = false;
};

}  // namespace zolt::euf

#endif
