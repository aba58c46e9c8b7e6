// The circuit manager: vertex storage and hash-consing, the variable
// table, the simplifying constructors and the depth-first traversals.
#include <climits>
#include <cstring>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/rbc/rbcInt.h"

namespace {

// Slot 0 of a block never becomes a record: its data word links to the block filled before it, so
// a block yields RBC_DATA_BLOCK - 1 records. Blocks are added but never moved or resized, which
// keeps the record pointers held by vertices valid until Rbc_ManagerFree.
RbcVertexData* take_record(RbcManager_ptr m) {
  if (m->block_fill >= RBC_DATA_BLOCK) {
    auto block = static_cast<RbcVertexData*>(MMalloc(sizeof(RbcVertexData) * RBC_DATA_BLOCK));
    std::memset(block, 0, sizeof(RbcVertexData) * RBC_DATA_BLOCK);
    block[0].data = m->blocks;
    m->blocks = block;
    m->block_fill = 1;
  }
  return &m->blocks[m->block_fill++];
}

unsigned vid(RbcEdge e) { return rbc_rec(rbc_vertex(e))->id; }

// Looks through the sign: a negated conjunction answers true as well, so the rules below test
// rbc_sign separately.
bool is_and_vertex(RbcEdge e) { return rbc_vertex(e)->kind == RBCAND; }

// The one-level constant checks that open every AND construction and
// follow every rewritten pair.
bool and_constants(RbcManager_ptr m, RbcEdge a, RbcEdge b, RbcEdge* out) {
  if (a == b) {
    *out = b;
    return true;
  }
  if (a == rbc_not(b) || b == m->zero || a == m->zero) {
    *out = m->zero;
    return true;
  }
  if (a == m->one) {
    *out = b;
    return true;
  }
  if (b == m->one) {
    *out = a;
    return true;
  }
  return false;
}

// Rewrites the pair until no rule applies, then looks the gate up. Each rewrite puts one of an
// operand's own children, perhaps negated, in that operand's place, so the operands shrink and the
// loop ends.
RbcEdge make_and(RbcManager_ptr m, RbcEdge a, RbcEdge b) {
  RbcEdge out;
  if (and_constants(m, a, b, &out)) return out;
  for (;;) {
    bool changed = false;
    // One level on the left: contradiction, subsumption and substitution.
    if (is_and_vertex(a)) {
      Rbc_t va = rbc_vertex(a);
      RbcEdge a1 = va->left, a2 = va->right;
      if (!rbc_sign(a)) {
        if (b == rbc_not(a1) || b == rbc_not(a2)) return m->zero;
        if (b == a1 || b == a2) return a;
      } else if (b == a1) {
        // !(a1 & a2) & a1 equals !a2 & a1: b already fixes a1 as true, so only the negation of the
        // other child is left of a.
        a = rbc_not(a2);
        changed = true;
      } else if (b == a2) {
        a = rbc_not(a1);
        changed = true;
      } else if (rbc_not(b) == a1 || rbc_not(b) == a2) {
        // With b = !a1 the conjunction a1 & a2 is false, so its negation a holds whenever b does
        // and adds nothing.
        return b;
      }
    }
    // The same on the right, with the current left operand.
    if (is_and_vertex(b)) {
      Rbc_t vb = rbc_vertex(b);
      RbcEdge b1 = vb->left, b2 = vb->right;
      if (!rbc_sign(b)) {
        if (a == rbc_not(b1) || a == rbc_not(b2)) return m->zero;
        if (a == b1 || a == b2) return b;
      } else if (a == b1) {
        b = rbc_not(b2);
        changed = true;
      } else if (a == b2) {
        b = rbc_not(b1);
        changed = true;
      } else if (rbc_not(a) == b1 || rbc_not(a) == b2) {
        return a;
      }
    }
    // Two levels: both operands conjunctions, negated or not.
    bool cont = false;
    if (is_and_vertex(a) && is_and_vertex(b)) {
      Rbc_t va = rbc_vertex(a), vb = rbc_vertex(b);
      RbcEdge a1 = va->left, a2 = va->right, b1 = vb->left, b2 = vb->right;
      const int sa = rbc_sign(a), sb = rbc_sign(b);
      // True when a child of one operand is the negation of a child of the other. Two plain
      // conjunctions then contradict each other, while a plain one implies a negated one and is
      // itself the result.
      auto clash = [&]() { return a1 == rbc_not(b1) || a1 == rbc_not(b2) || a2 == rbc_not(b1) || a2 == rbc_not(b2); };
      if (!sa && !sb) {
        if (clash()) return m->zero;
        if (b1 == a1 || b1 == a2) {
          // (a1 & a2) & (a1 & b2) keeps a whole and drops the shared child from b, leaving a & b2.
          b = b2;
          cont = true;
        } else if (a2 == b2) {
          a = a1;
          cont = true;
        } else if (a1 == b2) {
          b = b1;
          cont = true;
        }
      } else if (!sa && sb) {
        if (clash()) return a;
        if (b2 == a1 || b2 == a2) {
          b = rbc_not(b1);
          cont = true;
        } else if (b1 == a1 || b1 == a2) {
          b = rbc_not(b2);
          cont = true;
        }
      } else if (sa && !sb) {
        if (clash()) return b;
        if (a2 == b1 || a2 == b2) {
          a = rbc_not(a1);
          cont = true;
        } else if (a1 == b1 || a1 == b2) {
          a = rbc_not(a2);
          cont = true;
        }
      } else {
        // Resolution: (a1 | a2) & (a1 | !a2) is a1, here with negated conjunctions.
        if (a1 == b2) {
          // !(a1 & a2) & !(!a2 & a1): whichever value a2 has, one of the two forces a1 to be
          // false, so the pair is !a1.
          if (b1 == rbc_not(a2)) return rbc_not(a1);
        } else if (a1 == b1) {
          if (b2 == rbc_not(a2)) return rbc_not(a1);
        }
        if (a2 == b2) {
          if (b1 == rbc_not(a1)) return rbc_not(a2);
        } else if (a2 == b1) {
          if (b2 == rbc_not(a1)) return rbc_not(a2);
        }
      }
    }
    if (cont || changed) {
      // A rewrite can leave an equal, opposite or constant pair, so the constant checks must run
      // again before the next round.
      if (and_constants(m, a, b, &out)) return out;
      continue;
    }
    // The operand with the smaller id goes left, so a & b and b & a find the same vertex. The ids
    // differ here, because operands on one vertex are equal or opposite and and_constants has
    // answered those.
    if (vid(a) < vid(b)) return Rbc_find_and_init(RBCAND, a, b, m);
    return Rbc_find_and_init(RBCAND, b, a, m);
  }
}

RbcEdge make_iff(RbcManager_ptr m, RbcEdge a, RbcEdge b) {
  if (a == b) return m->one;
  if (a == rbc_not(b)) return m->zero;
  if (a == m->zero) return rbc_not(b);
  if (b == m->zero) return rbc_not(a);
  if (a == m->one) return b;
  if (b == m->one) return a;
  // Signs move from the operands to the result, so all sign combinations of two vertices share one
  // IFF vertex. For !x <-> !y the sign is 1 ^ 1 = 0, and for !x <-> y it is 1.
  const int sign = rbc_sign(a) ^ rbc_sign(b);
  Rbc_t va = rbc_vertex(a), vb = rbc_vertex(b);
  Rbc_t v =
      rbc_rec(va)->id < rbc_rec(vb)->id ? Rbc_find_and_init(RBCIFF, va, vb, m) : Rbc_find_and_init(RBCIFF, vb, va, m);
  return rbc_xor(v, sign);
}

// An ITE vertex is made only when no operand is constant and no two are equal or opposite; the
// earlier cases reduce to an operand, an AND or an IFF.
RbcEdge make_ite(RbcManager_ptr m, RbcEdge c, RbcEdge t, RbcEdge e) {
  if (c == m->one) return t;
  if (c == m->zero) return e;
  if (t == m->one) return rbc_not(make_and(m, rbc_not(c), rbc_not(e)));
  if (t == m->zero) return make_and(m, rbc_not(c), e);
  if (e == m->one) return rbc_not(make_and(m, c, rbc_not(t)));
  if (e == m->zero) return make_and(m, c, t);
  // c ? c : e is c | e, written as !(!c & !e).
  if (c == t) return rbc_not(make_and(m, rbc_not(c), rbc_not(e)));
  if (c == e) return make_and(m, c, t);
  if (t == e) return e;
  if (c == rbc_not(t)) return make_and(m, rbc_not(c), e);
  if (e == rbc_not(c)) return rbc_not(make_and(m, c, rbc_not(t)));
  if (e == rbc_not(t)) return make_iff(m, c, t);
  // A vertex has two child slots, so the condition and the then-branch go into an inner RBCCOLON
  // vertex, and the ITE vertex holds that one and the else-branch.
  node_ptr colon = Rbc_find_and_init(RBCCOLON, c, t, m);
  return Rbc_find_and_init(RBCITE, colon, e, m);
}

}  // namespace

// ---- Manager -------------------------------------------------------------------

RbcManager_ptr Rbc_ManagerAlloc(MarvoEnv_ptr env, int var_capacity) {
  if (var_capacity < 0) return nullptr;
  auto m = static_cast<RbcManager_ptr>(MMalloc(sizeof(RbcManager)));
  std::memset(m, 0, sizeof(RbcManager));
  m->env = env;
  m->nodes = NodeMgr_create(env);
  // A full count with no block behind it makes the first take_record call allocate one.
  m->block_fill = RBC_DATA_BLOCK;
  m->blocks = nullptr;
  m->dfs_counter = 0;
  m->var_capacity = var_capacity;
  m->vars = static_cast<Rbc_t*>(MMalloc(sizeof(Rbc_t) * (var_capacity > 0 ? var_capacity : 1)));
  std::memset(m->vars, 0, sizeof(Rbc_t) * (var_capacity > 0 ? var_capacity : 1));
  rbc_inlining_cache_init(m);
  m->var2cnf = new_assoc();
  m->node2cnf = new_assoc();
  m->cnf2var = new_assoc();
  m->cnf2node = new_assoc();
  m->max_unchanged = 0;
  m->max_cnf = 0;
  m->next_id = 1;
  m->stats_vars = 0;
  m->max_var_index = -1;
  // Must come after the node manager, the block counters and next_id are set, since making this
  // vertex uses all of them. It takes id 1, and zero is the same vertex through a negated edge.
  m->one = Rbc_find_and_init(RBCTOP, Nil, Nil, m);
  m->zero = rbc_not(m->one);
  return m;
}

// Only grows the table. New slots are cleared because Rbc_GetIthVar takes a null slot to mean that
// the variable has not been made yet.
void Rbc_ManagerReserve(RbcManager_ptr m, int size) {
  if (size <= m->var_capacity) return;
  m->vars = static_cast<Rbc_t*>(MMrealloc(m->vars, sizeof(Rbc_t) * static_cast<std::size_t>(size)));
  std::memset(m->vars + m->var_capacity, 0, sizeof(Rbc_t) * static_cast<std::size_t>(size - m->var_capacity));
  m->var_capacity = size;
}

int Rbc_ManagerCapacity(RbcManager_ptr m) { return m->var_capacity; }

void Rbc_ManagerReset(RbcManager_ptr m) {
  if (m == nullptr) return;
  // Only node2cnf and cnf2node are emptied; var2cnf, cnf2var, the vertices and the variable table
  // keep their contents.
  clear_assoc(m->node2cnf);
  clear_assoc(m->cnf2node);
}

void Rbc_ManagerFree(RbcManager_ptr m) {
  if (m == nullptr) return;
  MMfree(m->vars);
  while (m->blocks != nullptr) {
    // The link to the older block lives inside this block, so it has to be read before the block
    // is freed.
    RbcVertexData* prev = static_cast<RbcVertexData*>(m->blocks[0].data);
    MMfree(m->blocks);
    m->blocks = prev;
  }
  free_assoc(m->var2cnf);
  free_assoc(m->node2cnf);
  free_assoc(m->cnf2var);
  free_assoc(m->cnf2node);
  rbc_inlining_cache_quit(m);
  NodeMgr_destroy(m->nodes);
  MMfree(m);
}

MarvoEnv_ptr Rbc_ManagerGetEnvironment(RbcManager_ptr m) { return m->env; }
void Rbc_pkg_init() {}
void Rbc_pkg_quit() {}
void Rbc_PrintStats(RbcManager_ptr, int, std::FILE*) {}

// Equal kind and children give back the same node, so structurally equal gates compare equal as
// pointers. A null spare marks a node met for the first time; only then is a record attached and
// an id used up.
Rbc_t Rbc_find_and_init(int kind, node_ptr left, node_ptr right, RbcManager_ptr m) {
  node_ptr v = NodeMgr_find_node(m->nodes, kind, left, right);
  if (v->spare == nullptr) {
    RbcVertexData* rec = take_record(m);
    rec->data = nullptr;
    rec->int_data = 0;
    rec->mark = 0;
    rec->id = m->next_id++;
    v->spare = rec;
  }
  return v;
}

// ---- Constants and variables ---------------------------------------------------

RbcEdge Rbc_GetOne(RbcManager_ptr m) { return m->one; }
RbcEdge Rbc_GetZero(RbcManager_ptr m) { return m->zero; }
bool Rbc_IsConstant(RbcManager_ptr m, RbcEdge f) { return f == m->one || f == m->zero; }

RbcEdge Rbc_GetIthVar(RbcManager_ptr m, int index) {
  // The table holds index + 1 entries at least, and its size is a signed
  // 32-bit count: INT_MAX itself cannot be given a slot.
  if (index < 0 || index == INT_MAX) {
    ErrorMgr_internal_error(MarvoEnv_get_error_mgr(m->env), "Rbc_GetIthVar: variable index %d out of range", index);
  }
  // Grows to exactly index + 1 slots, so a caller that knows its range can avoid repeated
  // reallocation by reserving it first.
  if (index >= m->var_capacity) Rbc_ManagerReserve(m, index + 1);
  if (m->vars[index] == nullptr) {
    m->vars[index] = Rbc_find_and_init(RBCVAR, NODE_FROM_INT(index), Nil, m);
    m->stats_vars++;
    if (index > m->max_var_index) m->max_var_index = index;
  }
  return m->vars[index];
}

// The sign is dropped, so x3 and !x3 both give 3; constants and gates give -1.
int Rbc_GetVarIndex(RbcEdge f) {
  Rbc_t v = rbc_vertex(f);
  return v->kind == RBCVAR ? rbc_var_index(v) : -1;
}

bool Rbc_is_top(RbcEdge f) { return rbc_vertex(f)->kind == RBCTOP; }
bool Rbc_is_and(RbcEdge f) { return rbc_vertex(f)->kind == RBCAND; }
bool Rbc_is_iff(RbcEdge f) { return rbc_vertex(f)->kind == RBCIFF; }
bool Rbc_is_var(RbcEdge f) { return rbc_vertex(f)->kind == RBCVAR; }
bool Rbc_is_ite(RbcEdge f) { return rbc_vertex(f)->kind == RBCITE; }

// ---- Constructors -----------------------------------------------------------------

RbcEdge Rbc_MakeNot(RbcManager_ptr, RbcEdge f) { return rbc_not(f); }
RbcEdge Rbc_MakeAnd(RbcManager_ptr m, RbcEdge l, RbcEdge r, int sign) { return rbc_xor(make_and(m, l, r), sign); }
// De Morgan: l | r is !(!l & !r). The inverted sign supplies the outer negation, so sign 0 passes
// 1 on and sign 1 passes 0.
RbcEdge Rbc_MakeOr(RbcManager_ptr m, RbcEdge l, RbcEdge r, int sign) {
  return Rbc_MakeAnd(m, rbc_not(l), rbc_not(r), 1 - (sign & 1));
}
RbcEdge Rbc_MakeIff(RbcManager_ptr m, RbcEdge l, RbcEdge r, int sign) { return rbc_xor(make_iff(m, l, r), sign); }
RbcEdge Rbc_MakeXor(RbcManager_ptr m, RbcEdge l, RbcEdge r, int sign) { return Rbc_MakeIff(m, l, r, 1 - (sign & 1)); }
RbcEdge Rbc_MakeIte(RbcManager_ptr m, RbcEdge c, RbcEdge t, RbcEdge e, int sign) {
  return rbc_xor(make_ite(m, c, t, e), sign);
}

// ---- Traversals -----------------------------------------------------------------------

void Rbc_Dfs(RbcEdge f, RbcDfsFunctions_ptr fns, void* data, RbcManager_ptr m) {
  if (f == nullptr) return;
  // A fresh counter value makes the marks of earlier traversals stale without a clearing pass.
  // There is one mark per vertex, so a callback that started another traversal over the same
  // vertices would overwrite marks still in use.
  const int cur = static_cast<int>(++m->dfs_counter);
  Rbc_t root = rbc_vertex(f);
  rbc_rec(root)->mark = cur;
  // Set answers 1 to skip a vertex, -1 to enter it even when already visited, and 0 to enter it on
  // the first visit only.
  if (fns->Set(root, data, rbc_sign(f)) == 1) return;
  fns->First(root, data, rbc_sign(f));
  if (rbc_num_children(root) == 0) {
    fns->Last(root, data, rbc_sign(f));
    return;
  }
  // Explicit stack of the entered vertices and the next child of each, so
  // that the depth of a circuit never bounds the traversal.
  struct Frame {
    RbcEdge edge;
    int next;
  };
  std::vector<Frame> stack;
  stack.push_back({f, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    RbcEdge child = rbc_child(rbc_vertex(top.edge), top.next);
    Rbc_t cv = rbc_vertex(child);
    const int cs = rbc_sign(child);
    const int ans = fns->Set(cv, data, cs);
    if (ans == -1 || (ans == 0 && rbc_rec(cv)->mark != cur)) {
      rbc_rec(cv)->mark = cur;
      fns->First(cv, data, cs);
      if (rbc_num_children(cv) > 0) {
        // The push may move the frames, so top must not be used after it; the outer loop fetches
        // it again.
        stack.push_back({child, 0});
        continue;
      }
      fns->Last(cv, data, cs);
    }
    // The child is dealt with: step back into its parent, leaving every
    // parent whose last child this was.
    while (!stack.empty()) {
      Frame& p = stack.back();
      Rbc_t pv = rbc_vertex(p.edge);
      // Back runs after each child, skipped ones included. Leaving Set aside, x0 & x1 gives First
      // and Last of x0, Back, First and Last of x1, Back, then Last of the gate.
      fns->Back(pv, data, rbc_sign(p.edge));
      if (++p.next < rbc_num_children(pv)) break;
      fns->Last(pv, data, rbc_sign(p.edge));
      stack.pop_back();
    }
  }
}

// Calls Last once per reachable vertex, children before parents, and none of the other callbacks.
// A shared vertex reports the sign of the edge that reached it first.
void Rbc_Dfs_do_only_last(RbcEdge f, RbcDfsFunctions_ptr fns, void* data, RbcManager_ptr m) {
  if (f == nullptr) return;
  const int cur = static_cast<int>(++m->dfs_counter);
  struct Frame {
    RbcEdge edge;
    int next;
  };
  std::vector<Frame> stack;
  rbc_rec(rbc_vertex(f))->mark = cur;
  stack.push_back({f, 0});
  while (!stack.empty()) {
    Frame& top = stack.back();
    Rbc_t v = rbc_vertex(top.edge);
    if (top.next < rbc_num_children(v)) {
      RbcEdge child = rbc_child(v, top.next++);
      Rbc_t cv = rbc_vertex(child);
      if (rbc_rec(cv)->mark != cur) {
        // Marked when pushed, not when finished, so a vertex with two parents cannot be pushed
        // twice.
        rbc_rec(cv)->mark = cur;
        stack.push_back({child, 0});
      }
      continue;
    }
    const int s = rbc_sign(top.edge);
    stack.pop_back();
    fns->Last(v, data, s);
  }
}

namespace {
void clean_last(Rbc_t v, void*, int) {
  rbc_set_data(v, nullptr);
  rbc_set_int(v, 0);
}
int no_set(Rbc_t, void*, int) { return 0; }
void no_op(Rbc_t, void*, int) {}
void deps_last(Rbc_t v, void* data, int) {
  if (v->kind == RBCVAR) Slist_push(static_cast<Slist_ptr>(data), v);
}
}  // namespace

void Rbc_Dfs_clean(RbcEdge f, RbcManager_ptr m) {
  RbcDfsFunctions fns = {no_set, no_op, no_op, clean_last};
  Rbc_Dfs_do_only_last(f, &fns, nullptr, m);
}

void Rbc_Dfs_exported(RbcEdge f, RbcDfsFunctions_ptr fns, void* data, RbcManager_ptr m) { Rbc_Dfs(f, fns, data, m); }
void Rbc_Dfs_clean_exported(RbcEdge f, RbcManager_ptr m) { Rbc_Dfs_clean(f, m); }

// The caller receives a new list, empty for a constant, with each variable once and without sign.
// The collecting walk relies on marks alone, so reset_dag affects the vertices' scratch words but
// not the list.
Slist_ptr RbcUtils_get_dependencies(RbcManager_ptr m, RbcEdge f, bool reset_dag) {
  Slist_ptr deps = Slist_create();
  if (Rbc_IsConstant(m, f)) return deps;
  if (reset_dag) Rbc_Dfs_clean(f, m);
  RbcDfsFunctions fns = {no_set, no_op, no_op, deps_last};
  Rbc_Dfs_do_only_last(f, &fns, deps, m);
  return deps;
}
