// Clause graphs and their extraction into clauses.
#include "extension/core/rbc/clg.h"

#include <climits>
#include <deque>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"

struct ClgManager_TAG {
  std::deque<ClgVertex> nodes;  // stable addresses; all freed together
};

namespace {

ClgVertex_ptr new_node(ClgManager_ptr mgr, int label, int size, ClgVertex_ptr l, ClgVertex_ptr r) {
  mgr->nodes.push_back(ClgVertex{label, size, l, r});
  return &mgr->nodes.back();
}

// Clause counts saturate instead of wrapping: they only steer the size
// rule of the compact translation, where "very large" is all that matters.
int add_sizes(int a, int b) {
  long long s = static_cast<long long>(a) + b;
  return s > INT_MAX ? INT_MAX : static_cast<int>(s);
}
int mul_sizes(int a, int b) {
  long long s = static_cast<long long>(a) * b;
  return s > INT_MAX ? INT_MAX : static_cast<int>(s);
}

}  // namespace

ClgManager_ptr Clg_CreateManager() { return new ClgManager_TAG(); }
void Clg_DestroyManager(ClgManager_ptr mgr) { delete mgr; }

ClgVertex_ptr Clg_Lit(ClgManager_ptr mgr, int literal) { return new_node(mgr, literal, 1, nullptr, nullptr); }

ClgVertex_ptr Clg_Conj(ClgManager_ptr mgr, ClgVertex_ptr a, ClgVertex_ptr b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return new_node(mgr, CLG_CONJ, add_sizes(a->size, b->size), a, b);
}

ClgVertex_ptr Clg_Disj(ClgManager_ptr mgr, ClgVertex_ptr a, ClgVertex_ptr b) {
  if (a == nullptr) return b;
  if (b == nullptr) return a;
  return new_node(mgr, CLG_DISJ, mul_sizes(a->size, b->size), a, b);
}

int Clg_Size(ClgVertex_ptr g) { return g->size; }

void Clg_Free(ClgManager_ptr mgr) { mgr->nodes.clear(); }

void Clg_Extract(MarvoEnv_ptr env, ClgVertex_ptr g, int type, Clg_Commit commit, void* user_data) {
  ErrorMgr_ptr errmgr = MarvoEnv_get_error_mgr(env);
  if (g == nullptr) return;
  // Pending lists: cells of the graphs still to be disjoined to the clause
  // being built, shared by the frames below them. A cell is released when
  // the marker frame that made it is popped; no frame refers to it then.
  struct Cell {
    ClgVertex_ptr graph;
    int rest;  // next cell, -1 at the end
  };
  std::vector<Cell> cells;
  std::vector<int> free_cells;
  struct Frame {
    ClgVertex_ptr node;  // null: the marker that releases `pending`
    int pending;
    int k;  // length of the clause prefix of this frame
  };
  std::vector<Frame> stack;
  std::vector<int> clause;
  stack.push_back({g, -1, 0});
  while (!stack.empty()) {
    Frame f = stack.back();
    ClgVertex_ptr n = f.node;
    if (n == nullptr) {
      free_cells.push_back(f.pending);
      stack.pop_back();
      continue;
    }
    if (n->left != nullptr || n->right != nullptr) {
      if (n->label == CLG_CONJ) {
        stack.back() = {n->right, f.pending, f.k};
        stack.push_back({n->left, f.pending, f.k});
      } else if (n->label == CLG_DISJ) {
        // The smaller side goes outside: each of its clauses is completed
        // by every clause of the larger side.
        ClgVertex_ptr small = n->left->size < n->right->size ? n->left : n->right;
        ClgVertex_ptr large = small == n->left ? n->right : n->left;
        int c;
        if (!free_cells.empty()) {
          c = free_cells.back();
          free_cells.pop_back();
          cells[c] = {large, f.pending};
        } else {
          c = static_cast<int>(cells.size());
          cells.push_back({large, f.pending});
        }
        stack.back() = {nullptr, c, f.k};
        stack.push_back({small, c, f.k});
      } else {
        ErrorMgr_internal_error(errmgr, "Clg_Extract: Nonsense clause graph vertex\n");
      }
      continue;
    }
    int lit, neg;
    const int l = n->label;
    switch (type) {
      case CLG_DIMACS:
      case CLG_NUSMV:
        lit = l;
        neg = -l;
        break;
      case CLG_ZCHAFF:
        lit = l >= 0 ? 2 * l : 2 * -l + 1;
        neg = lit ^ 1;
        break;
      default:
        ErrorMgr_internal_error(errmgr, "Clg_Extract: Bad extract type\n");
    }
    int k = f.k;
    bool present = false, tautology = false;
    for (int i = 0; i < k; i++) {
      if (clause[i] == lit) present = true;
      if (clause[i] == neg) tautology = true;
    }
    if (tautology) {
      stack.pop_back();
      continue;
    }
    if (!present) {
      if (static_cast<int>(clause.size()) <= k) clause.resize(clause.empty() ? 256 : clause.size() * 2);
      clause[k++] = lit;
    }
    if (f.pending < 0) {
      commit(user_data, clause.data(), k);
      stack.pop_back();
    } else {
      const Cell cell = cells[f.pending];
      stack.back() = {cell.graph, cell.rest, k};
    }
  }
}
