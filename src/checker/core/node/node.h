// Node records, the node manager and cons lists.
//
// Every expression, formula, type and parse tree is a tree of node records.
// Nodes made by NodeMgr_find_node are hash-consed ("found"): equal kind and
// children give the same pointer, and they live until the manager is
// destroyed. Nodes made by NodeMgr_new_node are fresh: never shared, they
// may be changed and released one by one.
#ifndef TELD_CHECKER_CORE_NODE_NODE_H
#define TELD_CHECKER_CORE_NODE_NODE_H

#include <cstddef>
#include <cstdint>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/kinds.h"
typedef struct NodeMgr_TAG* NodeMgr_ptr;

typedef struct node node_rec;
typedef struct node* node_ptr;

// A node record: 40 bytes. left and right hold nodes or, for leaf kinds,
// a value whose type the kind fixes (an integer, a unique string, a word
// constant, a decision diagram), always as a full pointer-sized word.
struct node {
  node_ptr link;  // next in the hash bucket or the free list
  int16_t kind;
  // 1 for a node of a manager's hash-consing table, 2 for one that is
  // besides its own normal form in that manager (node_mark_normal), else 0
  uint8_t found;
  // 1 when the node's maker said that no next operator is found below it,
  // through the definitions it names (node_mark_no_next); a change of the
  // node's kind or children takes the mark away.
  uint8_t no_next;
  int32_t lineno;
  node_ptr left;
  node_ptr right;
  void* spare;  // zero for found nodes; never read here
};

static_assert(sizeof(node_rec) == 40, "node records are 40 bytes");

// Words held in children.
#define NODE_PTR(x) ((node_ptr)(x))
#define NODE_FROM_INT(i) ((node_ptr)(intptr_t)(i))
#define NODE_TO_INT(n) ((int)(intptr_t)(n))
#define PTR_FROM_INT(t, i) ((t)(intptr_t)(i))
#define PTR_TO_INT(p) ((int)(intptr_t)(p))

// The "no value" marker: a node pointer of all one bits.
#define NODE_NO_VALUE ((node_ptr)(~(uintptr_t)0))
#define Nil ((node_ptr)0)

// Creation and destruction of a manager.
NodeMgr_ptr NodeMgr_create(MarvoEnv_ptr env);
void NodeMgr_destroy(NodeMgr_ptr self);
MarvoEnv_ptr NodeMgr_get_environment(NodeMgr_ptr self);

// The found node with this kind and children, created on first request.
node_ptr NodeMgr_find_node(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right);
// The found node with the kind and children of node (children taken as they
// are); null for null.
node_ptr NodeMgr_find_atom(NodeMgr_ptr self, node_ptr node);
// Whether node is one of this manager's found nodes (one probe of its
// bucket, nothing made): a node of another manager is not.
bool NodeMgr_holds(NodeMgr_ptr self, node_ptr node);
// Fresh nodes, with the current lexer line or an explicit one.
node_ptr NodeMgr_new_node(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right);
node_ptr NodeMgr_new_lined_node(NodeMgr_ptr self, int kind, node_ptr left, node_ptr right, int lineno);
node_ptr NodeMgr_cons(NodeMgr_ptr self, node_ptr element, node_ptr rest);
// Grows the hash-consing table at once to hold `count` more found nodes
// without a growth on the way (a reader that knows how many it makes).
void NodeMgr_reserve(NodeMgr_ptr self, uint64_t count);
// Releases a fresh node; a found node is left untouched.
void NodeMgr_free_node(NodeMgr_ptr self, node_ptr node);
void NodeMgr_self_check(NodeMgr_ptr self, bool flag);
// A read-only copy of elements[0..count), one per distinct content, owned by
// the manager and freed with it: a found node may point at it, since equal
// contents give the same address and the block lives as long as the node.
const node_ptr* NodeMgr_intern_block(NodeMgr_ptr self, const node_ptr* elements, size_t count);

// Counters of the manager.
uint64_t NodeMgr_get_allocated(NodeMgr_ptr self);
uint64_t NodeMgr_get_hashed(NodeMgr_ptr self);
uint64_t NodeMgr_get_memory(NodeMgr_ptr self);
uint32_t NodeMgr_get_size(NodeMgr_ptr self);

// The manager of the environment, kept under "+%_node_manager".
void node_init(MarvoEnv_ptr env);
void node_quit(MarvoEnv_ptr env);
// Start-up of the package: the node manager, then the environment's
// printers "+(_wff_printer", "+)_iwff_printer", "+*_sexp_printer" and the
// normaliser "++_normalizer" (each only when the key holds no value yet).
void node_pkg_init(MarvoEnv_ptr env);
// Removes and destroys the printers, the normaliser and the node manager.
void node_pkg_quit(MarvoEnv_ptr env);

// The model-language lexer's current line counter, stamped on every node
// made without an explicit line.
extern int marvo_yylineno;

// The lexer's line set for a scope, so that the nodes made in it carry it,
// and put back on every way out; a line of 0 or less leaves it as it is.
class MarvoLineScope {
 public:
  explicit MarvoLineScope(int line) : held_(marvo_yylineno) {
    if (line > 0) marvo_yylineno = line;
  }
  ~MarvoLineScope() { marvo_yylineno = held_; }
  MarvoLineScope(const MarvoLineScope&) = delete;
  MarvoLineScope& operator=(const MarvoLineScope&) = delete;

 private:
  int held_;
};

// Record accessors.
inline node_ptr car(node_ptr n) { return n->left; }
inline node_ptr cdr(node_ptr n) { return n->right; }
// A change of a node's kind or children takes its marks away.
inline void node_forget_marks(node_ptr n) {
  n->no_next = 0;
  if (n->found > 1) n->found = 1;
}
inline void setcar(node_ptr n, node_ptr v) {
  n->left = v;
  node_forget_marks(n);
}
inline void setcdr(node_ptr n, node_ptr v) {
  n->right = v;
  node_forget_marks(n);
}
inline int node_get_type(node_ptr n) { return n->kind; }
inline void node_set_type(node_ptr n, int kind) {
  n->kind = (int16_t)kind;
  node_forget_marks(n);
}
inline int node_get_lineno(node_ptr n) { return n->lineno; }
// Whether n is a found node (of its own manager: a caller that may hold
// another environment's nodes asks NodeMgr_find_atom instead).
inline bool node_is_found(node_ptr n) { return n->found != 0; }
// A normaliser marks the found nodes it returns: their children are normal
// in the same manager, so normalising one again gives it back. The mark
// says nothing of the manager: the normaliser asks NodeMgr_holds as well,
// since another environment's node with the mark is not its normal form.
inline void node_mark_normal(node_ptr n) { n->found = 2; }
inline bool node_has_normal_mark(node_ptr n) { return n->found == 2; }
inline void node_set_lineno(node_ptr n, int line) { n->lineno = line; }
// The maker of an expression whose whole tree holds no next operator (a
// circuit's gates) says so on its root, so that the checks of next and of
// inputs under next stop there instead of walking it (or keeping an entry
// for it): nothing below n may change while the mark is wanted.
inline void node_mark_no_next(node_ptr n) { n->no_next = 1; }
inline bool node_holds_no_next(node_ptr n) { return n->no_next != 0; }
inline int node_get_int(node_ptr n) { return NODE_TO_INT(n->left); }

// Kind predicates (none accepts null).
bool node_is_failure(node_ptr n);
bool node_is_leaf(node_ptr n);
bool Node_is_symbol(node_ptr n);
bool Node_is_relation(node_ptr n);
bool Node_is_temporal_op(node_ptr n);

// Type nodes.
node_ptr Node_find_boolean_type(NodeMgr_ptr mgr);
node_ptr Node_find_integer_type(NodeMgr_ptr mgr);
node_ptr Node_find_real_type(NodeMgr_ptr mgr);
node_ptr Node_find_clock_type(NodeMgr_ptr mgr);
node_ptr Node_find_error_type(NodeMgr_ptr mgr);

// Cons lists: null, or a CONS node with the element on the left and the
// rest on the right. New lists are made of fresh cells; elements are shared.
typedef node_ptr (*NPFN)(node_ptr);
typedef node_ptr (*NPFNN)(node_ptr, node_ptr);
typedef node_ptr (*NPFCVT)(node_ptr, void*);
typedef void (*VPFN)(node_ptr);

inline node_ptr new_list() { return Nil; }
inline bool is_list_empty(node_ptr l) { return l == Nil; }
int llength(node_ptr l);
bool in_list(node_ptr e, node_ptr l);
node_ptr last(node_ptr l);
node_ptr Node_conslist_add(NodeMgr_ptr mgr, node_ptr l, node_ptr e);
bool Node_is_conslist(node_ptr n);
node_ptr append(node_ptr l1, node_ptr l2);
node_ptr reverse(node_ptr l);
node_ptr copy_list(NodeMgr_ptr mgr, node_ptr l);
node_ptr append_ns(NodeMgr_ptr mgr, node_ptr l1, node_ptr l2);
node_ptr reverse_ns(NodeMgr_ptr mgr, node_ptr l);
node_ptr map(NodeMgr_ptr mgr, NPFN fn, node_ptr l);
node_ptr map_param(NodeMgr_ptr mgr, NPFCVT fn, node_ptr l, void* param);
node_ptr map2(NodeMgr_ptr mgr, NPFNN fn, node_ptr l1, node_ptr l2);
void walk(VPFN fn, node_ptr l);
node_ptr odd_elements(NodeMgr_ptr mgr, node_ptr l);
node_ptr even_elements(NodeMgr_ptr mgr, node_ptr l);
node_ptr node_subtract(NodeMgr_ptr mgr, node_ptr set, node_ptr l);
node_ptr Node_conslist_remove(NodeMgr_ptr mgr, node_ptr l, node_ptr e);
void free_list(NodeMgr_ptr mgr, node_ptr l);
inline void swap_nodes(node_ptr* a, node_ptr* b) {
  node_ptr t = *a;
  *a = *b;
  *b = t;
}

// The name of a core kind ("AND", "ATOM", ...), or null for a number that
// names no kind.
const char* node_kind_name(int kind);

#endif
