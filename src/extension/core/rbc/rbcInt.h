// The circuit manager's record, the vertex data records and the helpers the
// circuit passes share.
#ifndef TELD_EXTENSION_CORE_RBC_RBCINT_H
#define TELD_EXTENSION_CORE_RBC_RBCINT_H

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "checker/core/utils/LRUCache.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/rbc/rbc.h"

// Scratch record of a vertex, reached through the node's spare word.
struct RbcVertexData {
  void* data;
  int int_data;
  int mark;
  unsigned id;
};

// Records are carved from blocks of this many; the first record of a block
// links to the previous block.
#define RBC_DATA_BLOCK 1022

struct RbcManager_TAG {
  MarvoEnv_ptr env;
  NodeMgr_ptr nodes;
  int block_fill;
  RbcVertexData* blocks;
  unsigned dfs_counter;
  Rbc_t* vars;
  int var_capacity;
  RbcEdge one;
  RbcEdge zero;
  LRUCache_ptr inline_cache;
  hash_ptr var2cnf;   // identity-mapped variable vertex -> CNF variable
  hash_ptr node2cnf;  // vertex -> fresh CNF variable
  hash_ptr cnf2var;   // CNF variable -> identity-mapped variable vertex
  hash_ptr cnf2node;  // fresh CNF variable -> vertex (or the anonymous marker)
  int max_unchanged;
  int max_cnf;
  unsigned next_id;
  int stats_vars;
  int max_var_index;  // highest index with a variable, -1 when none
};

enum { RBCVAR = 141, RBCTOP = 155, RBCITE = 157, RBCCOLON = 158, RBCIFF = 169, RBCAND = 173 };

inline Rbc_t rbc_vertex(RbcEdge e) {
  return reinterpret_cast<Rbc_t>(reinterpret_cast<std::uintptr_t>(e) & ~std::uintptr_t{1});
}
inline int rbc_sign(RbcEdge e) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(e) & 1); }
inline RbcEdge rbc_xor(RbcEdge e, int s) {
  return reinterpret_cast<RbcEdge>(reinterpret_cast<std::uintptr_t>(e) ^ static_cast<std::uintptr_t>(s & 1));
}
inline RbcEdge rbc_not(RbcEdge e) { return rbc_xor(e, 1); }
inline RbcVertexData* rbc_rec(Rbc_t v) { return static_cast<RbcVertexData*>(v->spare); }
inline int rbc_kind(Rbc_t v) { return v->kind; }
inline int rbc_var_index(Rbc_t v) { return NODE_TO_INT(v->left); }

// Children of gates: AND and IFF have two, an if-then-else three.
inline int rbc_num_children(Rbc_t v) {
  switch (v->kind) {
    case RBCAND:
    case RBCIFF:
      return 2;
    case RBCITE:
      return 3;
    default:
      return 0;
  }
}
inline RbcEdge rbc_child(Rbc_t v, int i) {
  if (v->kind == RBCITE) {
    if (i == 2) return v->right;
    return i == 0 ? v->left->left : v->left->right;
  }
  return i == 0 ? v->left : v->right;
}

inline void* rbc_get_data(Rbc_t v) { return rbc_rec(v)->data; }
inline void rbc_set_data(Rbc_t v, void* d) { rbc_rec(v)->data = d; }
inline int rbc_get_int(Rbc_t v) { return rbc_rec(v)->int_data; }
inline void rbc_set_int(Rbc_t v, int i) { rbc_rec(v)->int_data = i; }

// Scratch records of one pass (child lists, image buffers), owned by the
// pass so that they are freed on every way out of it, an error included;
// records given back are reused.
// A deque keeps every record where it was made while allocating them in
// blocks: a pass over a large circuit takes one record per gate.
template <typename T>
class RbcScratch {
 public:
  T* take() {
    if (!free_.empty()) {
      T* t = free_.back();
      free_.pop_back();
      *t = T();
      return t;
    }
    return &all_.emplace_back();
  }
  void give(T* t) { free_.push_back(t); }

 private:
  std::deque<T> all_;
  std::vector<T*> free_;
};

// The inlining cache's life (rbcInline.cpp).
void rbc_inlining_cache_init(RbcManager_ptr m);
void rbc_inlining_cache_quit(RbcManager_ptr m);

// Substitution by circuits where the table has `length` entries, the first
// for variable `first`; variables outside it map to themselves.
RbcEdge rbc_subst_rbc_bounded(RbcManager_ptr m, RbcEdge f, const RbcEdge* subst_rbc, int first, int length);

#endif
