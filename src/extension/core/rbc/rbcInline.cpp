// Inlining: the walk of the top-level conjunction that collects variable
// definitions, the reference-counted results and the manager's cache.
#include <cstdint>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/rbc/InlineResult.h"
#include "extension/core/rbc/rbcInt.h"

// Splits a circuit into the variable definitions its top-level conjunction forces and the circuit
// left after substituting them. A depth-first walk feeds a ConjSet with assignments and rebuilds
// the conjunction bottom-up, each finished edge passing from child to parent through the walk
// state's current edge. Results are reference counted and kept in a per-manager cache keyed by the
// signed edge; the walk consults the same cache, so a conjunct inlined earlier is not walked
// again. The two conjunctions with the definitions are built on first request, null meaning not
// built yet.
struct InlineResult_TAG {
  RbcManager_ptr m;
  ConjSet_ptr conj;
  RbcEdge original_f;
  RbcEdge rebuilt_f;
  RbcEdge inlined_f;
  RbcEdge inlined_f_and_c;
  RbcEdge c;
  int ref_count;
};

namespace {

bool cache_eq(const void* stored, const void* key, void*) { return stored == key; }
// The shift drops the sign bit, so an edge and its negation hash alike (0x1008 and 0x1009 both
// shift to 0x201); cache_eq tells them apart.
std::uint64_t cache_hash(const void* key, void*) {
  auto k = reinterpret_cast<std::uintptr_t>(key);
  return static_cast<std::uint64_t>(k >> 3) * 0x9E3779B97F4A7C15ull;
}
// Whatever leaves the cache (evicted, replaced or cleared) gives its
// reference back.
void cache_release(void*, void* value, void*) { InlineResult_destroy(static_cast<InlineResult_ptr>(value)); }

// Rebuilt children of one AND, in visiting order. A buffer comes from take() zeroed, so n starts
// at 0 even when it is reused.
struct TwoEdges {
  RbcEdge e[2];
  int n;
};

struct InlineState {
  RbcManager_ptr m;
  ConjSet_ptr conj;
  RbcEdge current;
  RbcScratch<TwoEdges> buffers;
};

// Every answer of 1 must first store the vertex's edge in current, because Last is then skipped
// and the parent's Back reads it.
int inline_set(Rbc_t v, void* data, int sign) {
  auto st = static_cast<InlineState*>(data);
  RbcEdge e = rbc_xor(v, sign);
  // A hit adds the definitions collected earlier and continues with the rebuilt edge; substitution
  // comes later, over the whole circuit.
  InlineResult_ptr cached = rbc_inlining_cache_lookup_result(st->m, e);
  if (cached != nullptr) {
    ConjSet_inherit_from(st->conj, cached->conj);
    st->current = cached->rebuilt_f;
    return 1;
  }
  switch (v->kind) {
    case RBCITE:
      st->current = e;
      return 1;
    // The sign moves onto the defining side: y IFF z reached with sign 1 records y as not z, since
    // !(y IFF z) equals y IFF !z. The left child is preferred when both are variables.
    case RBCIFF:
      if (rbc_vertex(v->left)->kind == RBCVAR) {
        ConjSet_add_var_assign(st->conj, v->left, rbc_xor(v->right, sign));
      } else if (rbc_vertex(v->right)->kind == RBCVAR) {
        ConjSet_add_var_assign(st->conj, v->right, rbc_xor(v->left, sign));
      }
      st->current = e;
      return 1;
    case RBCAND:
      if (sign) {  // a disjunction is never looked into
        st->current = e;
        return 1;
      }
      // Entering even when visited makes Last run again for a shared vertex; otherwise current
      // would still hold some other vertex's edge.
      return -1;
    case RBCVAR:
    case RBCTOP:
      return -1;
    default:
      error_unreachable_code();
  }
}

void inline_first(Rbc_t v, void* data, int) {
  if (v->kind == RBCAND) rbc_set_data(v, static_cast<InlineState*>(data)->buffers.take());
}

void inline_back(Rbc_t v, void* data, int) {
  auto st = static_cast<InlineState*>(data);
  if (v->kind != RBCAND) return;
  auto buf = static_cast<TwoEdges*>(rbc_get_data(v));
  buf->e[buf->n++] = st->current;
}

// Sees only what inline_set entered, so an AND arrives here with sign 0, both children already in
// its buffer.
void inline_last(Rbc_t v, void* data, int sign) {
  auto st = static_cast<InlineState*>(data);
  if (v->kind == RBCVAR) {
    // A variable conjunct is TRUE, a negated one FALSE.
    ConjSet_add_var_assign(st->conj, v, rbc_xor(st->m->one, sign));
    st->current = rbc_xor(v, sign);
  } else if (v->kind == RBCAND) {
    auto buf = static_cast<TwoEdges*>(rbc_get_data(v));
    const TwoEdges b = *buf;
    st->buffers.give(buf);
    rbc_set_data(v, nullptr);
    st->current = Rbc_MakeAnd(st->m, b.e[0], b.e[1], sign);
  } else {
    error_unreachable_code();
  }
}

bool verbose_above(RbcManager_ptr m, int level) {
  auto opts = MarvoEnv_get_opts_handler(m->env);
  return opts != nullptr && opt_verbose_level_gt(opts, level);
}

void log(RbcManager_ptr m, const char* text) {
  auto logger = MarvoEnv_get_logger(m->env);
  Logger_log(logger, "%s", text);
}

}  // namespace

void rbc_inlining_cache_init(RbcManager_ptr m) {
  m->inline_cache = LRUCache_create(RBC_INLINE_CACHE_SIZE, cache_eq, cache_hash, cache_release, nullptr);
}

void rbc_inlining_cache_quit(RbcManager_ptr m) {
  if (m->inline_cache == nullptr) return;
  // The field is cleared before the entries are released, so a lookup made meanwhile finds no
  // cache.
  LRUCache_ptr cache = m->inline_cache;
  m->inline_cache = nullptr;
  LRUCache_destroy(cache);
}

// The pointer returned is borrowed: the cache keeps its reference, and a caller that holds on to
// the result must take its own.
InlineResult_ptr rbc_inlining_cache_lookup_result(RbcManager_ptr m, RbcEdge f) {
  if (m->inline_cache == nullptr) return nullptr;
  return static_cast<InlineResult_ptr>(LRUCache_lookup(m->inline_cache, f));
}

// The caller gets one reference on either path and gives it back with InlineResult_destroy.
InlineResult_ptr RbcInline_apply_inlining(RbcManager_ptr m, RbcEdge f) {
  InlineResult_ptr cached = rbc_inlining_cache_lookup_result(m, f);
  if (cached != nullptr) return InlineResult_ref(cached);
  if (verbose_above(m, 2)) log(m, "Rbc: starting inlining ... \n");
  InlineResult_ptr r = InlineResult_create(m, f);
  // The extra reference belongs to the cache, so eviction cannot free a result the caller still
  // holds.
  LRUCache_insert(m->inline_cache, f, InlineResult_ref(r));
  if (verbose_above(m, 2)) log(m, "RBC: end of inlining\n");
  return r;
}

// Bypasses the cache for f itself, though not for its conjuncts, and starts with one reference,
// the caller's.
InlineResult_ptr InlineResult_create(RbcManager_ptr m, RbcEdge f) {
  auto r = new InlineResult_TAG{m, ConjSet_create(m), f, nullptr, nullptr, nullptr, nullptr, 1};
  Rbc_Dfs_clean(f, m);
  InlineState st;
  st.m = m;
  st.conj = r->conj;
  st.current = nullptr;
  RbcDfsFunctions fns = {inline_set, inline_first, inline_back, inline_last};
  Rbc_Dfs(f, &fns, &st, m);
  ConjSet_flattenize(r->conj);
  // Set or Last of the root wrote current last, so it now holds the whole rebuilt circuit.
  r->rebuilt_f = st.current;
  r->inlined_f = ConjSet_substitute(r->conj, r->rebuilt_f);
  return r;
}

// The definition set is duplicated since each result destroys its own; the copied count is reset
// to 1 because existing holders refer to the original.
InlineResult_ptr InlineResult_copy(InlineResult_ptr r) {
  auto copy = new InlineResult_TAG(*r);
  copy->conj = ConjSet_copy(r->conj);
  copy->ref_count = 1;
  return copy;
}

InlineResult_ptr InlineResult_ref(InlineResult_ptr r) {
  r->ref_count++;
  return r;
}

void InlineResult_destroy(InlineResult_ptr r) {
  if (--r->ref_count > 0) return;
  ConjSet_destroy(r->conj);
  delete r;
}

int InlineResult_get_ref_count(InlineResult_ptr r) { return r->ref_count; }

RbcEdge InlineResult_get_original_f(InlineResult_ptr r) { return r->original_f; }
RbcEdge InlineResult_get_inlined_f(InlineResult_ptr r) { return r->inlined_f; }

// Conjoins the definitions, starting from TRUE, and keeps the edge for later calls.
RbcEdge InlineResult_get_c(InlineResult_ptr r) {
  if (r->c == nullptr) r->c = ConjSet_conjoin(r->conj, r->m->one);
  return r->c;
}

RbcEdge InlineResult_get_inlined_f_and_c(InlineResult_ptr r) {
  if (r->inlined_f_and_c == nullptr) {
    r->inlined_f_and_c = Rbc_MakeAnd(r->m, InlineResult_get_c(r), r->inlined_f, 0);
  }
  return r->inlined_f_and_c;
}

// Lends the result's own set, which dies with the last reference.
ConjSet_ptr InlineResult_get_conj_set(InlineResult_ptr r) { return r->conj; }
