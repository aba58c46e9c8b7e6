// Batcher's odd-even merge sort over formulas, and the cardinality
// machines built from its outputs.
#include "extension/core/psynth/SortingNetwork.h"

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/set/set.h"
#include "checker/core/wff/ExprMgr.h"
#include "kit/Owned.h"

namespace {

node_ptr vec_at(const Vector* v, std::uint64_t i) { return static_cast<node_ptr>(Vector_get(v, i)); }

Vector_ptr vec_copy(const Vector* v) {
  Vector_ptr copy = Vector_create();
  Vector_copy(v, copy);
  return copy;
}

// The elements at positions first, first + 2, ... of v.
Vector_ptr vec_stride(const Vector* v, std::uint64_t first) {
  Vector_ptr out = Vector_create();
  for (std::uint64_t i = first; i < Vector_size(v); i += 2) Vector_push(out, Vector_get(v, i));
  return out;
}

// The comparator of two wires: the larger value (OR) first.
void push_pair(ExprMgr_ptr exprs, Vector_ptr out, node_ptr x, node_ptr y) {
  Vector_push(out, ExprMgr_or(exprs, x, y));
  Vector_push(out, ExprMgr_and(exprs, x, y));
}

// The j-th output (1-based), null when there is none.
node_ptr output_at(Olist_ptr outputs, int j) {
  if (j < 1 || j > Olist_get_size(outputs)) return nullptr;
  int i = 1;
  for (node_ptr y : Olist_range<node_ptr>(outputs)) {
    if (i++ == j) return y;
  }
  return nullptr;
}

}  // namespace

Vector_ptr merge(MarvoEnv_ptr env, const Vector* a, const Vector* b) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  if (Vector_is_empty(a)) return vec_copy(b);
  if (Vector_is_empty(b)) return vec_copy(a);
  if (Vector_size(a) == 1 && Vector_size(b) == 1) {
    Vector_ptr out = Vector_create();
    push_pair(exprs, out, vec_at(a, 0), vec_at(b, 0));
    return out;
  }
  // The interleaving below covers even-even, even-odd and odd-odd sizes.
  if (Vector_size(a) % 2 == 1 && Vector_size(b) % 2 == 0) std::swap(a, b);
  const bool a_even = Vector_size(a) % 2 == 0, b_even = Vector_size(b) % 2 == 0;

  Vector_ptr a_even_pos = vec_stride(a, 0), a_odd_pos = vec_stride(a, 1);
  Vector_ptr b_even_pos = vec_stride(b, 0), b_odd_pos = vec_stride(b, 1);
  Vector_ptr v = merge(env, a_even_pos, b_even_pos);
  Vector_ptr w = merge(env, a_odd_pos, b_odd_pos);
  Vector_destroy(a_even_pos);
  Vector_destroy(a_odd_pos);
  Vector_destroy(b_even_pos);
  Vector_destroy(b_odd_pos);

  Vector_ptr out = Vector_create();
  Vector_push(out, Vector_get(v, 0));
  if (a_even && b_even) {
    for (std::uint64_t i = 1; i < Vector_size(v); ++i) push_pair(exprs, out, vec_at(v, i), vec_at(w, i - 1));
    Vector_push(out, Vector_last(w));
  } else if (a_even) {
    for (std::uint64_t i = 1; i <= Vector_size(w); ++i) push_pair(exprs, out, vec_at(v, i), vec_at(w, i - 1));
  } else {
    for (std::uint64_t i = 1; i <= Vector_size(w); ++i) push_pair(exprs, out, vec_at(v, i), vec_at(w, i - 1));
    Vector_push(out, Vector_last(v));
  }
  Vector_destroy(v);
  Vector_destroy(w);
  return out;
}

Vector_ptr sorting_network_int(MarvoEnv_ptr env, const Vector* x) {
  const std::uint64_t n = Vector_size(x);
  if (n <= 1) return vec_copy(x);
  if (n == 2) {
    Vector_ptr out = Vector_create();
    push_pair(MarvoEnv_get_expr_mgr(env), out, vec_at(x, 0), vec_at(x, 1));
    return out;
  }
  Vector_ptr low = Vector_create(), high = Vector_create();
  for (std::uint64_t i = 0; i < n; ++i) Vector_push(i < n / 2 ? low : high, Vector_get(x, i));
  Vector_ptr low_sorted = sorting_network_int(env, low);
  Vector_ptr high_sorted = sorting_network_int(env, high);
  Vector_ptr out = merge(env, low_sorted, high_sorted);
  Vector_destroy(low);
  Vector_destroy(high);
  Vector_destroy(low_sorted);
  Vector_destroy(high_sorted);
  return out;
}

Olist_ptr sorting_network(MarvoEnv_ptr env, Olist_ptr params) {
  Vector_ptr inputs = Vector_create();
  for (node_ptr p : Olist_range<node_ptr>(params)) Vector_push(inputs, p);
  Vector_ptr sorted = sorting_network_int(env, inputs);
  Olist_ptr outputs = Olist_create();
  for (std::uint64_t i = 0; i < Vector_size(sorted); ++i) Olist_append(outputs, Vector_get(sorted, i));
  Vector_destroy(inputs);
  Vector_destroy(sorted);
  return outputs;
}

node_ptr cardinality_bound(MarvoEnv_ptr env, int c, bool upper, int monotonicity, Olist_ptr params, Olist_ptr outputs) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  const int n = Olist_get_size(params);
  node_ptr bound = Nil;
  if (n < c) {
    bound = upper ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
  } else if (c < 0) {
    bound = upper ? ExprMgr_false(exprs) : ExprMgr_true(exprs);
  } else if (monotonicity == 1) {
    // At most c true: not y(c+1); at least c true: y(c).
    node_ptr y = output_at(outputs, upper ? c + 1 : c);
    if (upper) {
      bound = y != nullptr ? ExprMgr_not(exprs, y) : ExprMgr_true(exprs);
    } else {
      bound = y != nullptr ? y : ExprMgr_false(exprs);
    }
  } else if (monotonicity == 2) {
    // With c false there are n - c true: at most c false is y(n-c), at
    // least c false is not y(n-c+1).
    const int rest = n - c;
    node_ptr y = output_at(outputs, upper ? rest : rest + 1);
    if (upper) {
      bound = y != nullptr ? y : ExprMgr_true(exprs);
    } else {
      bound = y != nullptr ? ExprMgr_not(exprs, y) : ExprMgr_false(exprs);
    }
  }
  return bound;
}

SexpFsm_ptr get_cardinality_sexp(MarvoEnv_ptr env, int c, bool upper, int monotonicity, Olist_ptr params,
                                 Olist_ptr outputs) {
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(env);
  node_ptr bound = cardinality_bound(env, c, upper, monotonicity, params, outputs);
  // A bound over names the table does not declare is a fatal report of
  // the machine's construction: the hierarchy goes on every way out.
  teld::Owned<FlatHierarchy_destroy> hierarchy(FlatHierarchy_create(MarvoEnv_get_symb_table(env)));
  FlatHierarchy_set_init(hierarchy.get(), ExprMgr_true(exprs));
  FlatHierarchy_set_trans(hierarchy.get(), ExprMgr_true(exprs));
  if (bound != Nil) FlatHierarchy_set_invar(hierarchy.get(), bound);
  // The empty set is the null set: nothing to release.
  return SexpFsm_create(hierarchy.get(), Set_MakeEmpty());
}
