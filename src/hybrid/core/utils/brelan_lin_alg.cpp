// Exact vectors, complex matrices, row echelon form, kernels and
// eigenvectors over expressions.
#include "hybrid/core/utils/brelan_lin_alg.h"

#include "bdd/util.h"
#include "kit/Assert.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/EnvObject.h"
#include "checker/core/utils/OStream.h"
#include "hybrid/core/utils/brelan_exact.h"
#include "hybrid/core/utils/brelan_utils.h"

namespace {

MarvoEnv_ptr env_of(ExprMgr_ptr mgr) { return ENV_OBJ_GET_ENV(mgr); }
MarvoEnv_ptr env_of(ZoltEnc_ptr enc) { return ENV_OBJ_GET_ENV(enc); }

node_ptr rational_zero(ExprMgr_ptr mgr) { return brelan_utils_num_frac(mgr, "0", "1"); }

// This helper and plus below only build; unlike the methods of Complex they do not normalise, so
// their results can be deep unevaluated trees.
node_ptr times(ExprMgr_ptr mgr, node_ptr a, node_ptr b) {
  return brelan_exact_times(mgr, MarvoEnv_get_node_mgr(env_of(mgr)), a, b);
}
node_ptr plus(ExprMgr_ptr mgr, node_ptr a, node_ptr b) {
  return brelan_exact_plus(mgr, MarvoEnv_get_node_mgr(env_of(mgr)), a, b);
}

// A count of zero still asks for one element, so the allocation size is never zero. The slots are
// not initialised here; callers fill them.
template <typename T>
T* alloc_array(int n) {
  return static_cast<T*>(MMalloc(sizeof(T) * static_cast<std::size_t>(n > 0 ? n : 1)));
}

// The complex arithmetic of one encoder: every result goes through the
// encoder's normalisation, so that constants fold exactly.
struct Complex {
  ZoltEnc_ptr enc;    // normalises every result and decides zero tests
  ExprMgr_ptr exprs;  // builds the arithmetic before it is normalised
  NodeMgr_ptr nodes;  // builds the exact folds the builders would wrap

  explicit Complex(ZoltEnc_ptr e)
      : enc(e), exprs(MarvoEnv_get_expr_mgr(env_of(e))), nodes(MarvoEnv_get_node_mgr(env_of(e))) {}

  node_ptr norm(node_ptr e) const { return ZoltEnc_normalize_expr(enc, e); }
  node_ptr add(node_ptr a, node_ptr b) const { return norm(brelan_exact_plus(exprs, nodes, a, b)); }
  node_ptr sub(node_ptr a, node_ptr b) const { return norm(brelan_exact_minus(exprs, nodes, a, b)); }
  node_ptr mul(node_ptr a, node_ptr b) const { return norm(brelan_exact_times(exprs, nodes, a, b)); }
  // Division has no overflow-checked builder, so b should be a fraction for an exact result. It
  // must not be zero: row_echelon, the one user, divides by the squared modulus of a non-zero
  // pivot.
  node_ptr div(node_ptr a, node_ptr b) const { return norm(ExprMgr_divide(exprs, a, b)); }
  node_ptr zero() const { return norm(rational_zero(exprs)); }
  node_ptr one() const { return norm(brelan_utils_num_frac(exprs, "1", "1")); }
  bool is_zero(node_ptr e) const { return brelan_utils_compare_node_num_zero(enc, e) == 0; }
  bool is_zero(Pair_ptr z) const {
    return is_zero(static_cast<node_ptr>(Pair_get_first(z))) && is_zero(static_cast<node_ptr>(Pair_get_second(z)));
  }
  Pair_ptr make(node_ptr re, node_ptr im) const { return Pair_create(re, im); }
};

node_ptr re(Pair_ptr z) { return static_cast<node_ptr>(Pair_get_first(z)); }
node_ptr im(Pair_ptr z) { return static_cast<node_ptr>(Pair_get_second(z)); }

// Overwrites x with x * y and only reads y. With both at 1 + 2i, r is 1 - 4 = -3 and i is 2 + 2 =
// 4, so x becomes -3 + 4i.
void complex_prod(const Complex& C, Pair_ptr x, Pair_ptr y) {
  // Both parts read the old x, so that x * x is the square.
  node_ptr xr = re(x), xi = im(x), yr = re(y), yi = im(y);
  node_ptr r = C.sub(C.mul(xr, yr), C.mul(xi, yi));
  node_ptr i = C.add(C.mul(xr, yi), C.mul(xi, yr));
  Pair_set_values(x, r, i);
}

// Overwrites x with x - y; both parts are computed before x is changed.
void complex_diff(const Complex& C, Pair_ptr x, Pair_ptr y) {
  node_ptr r = C.sub(re(x), re(y));
  node_ptr i = C.sub(im(x), im(y));
  Pair_set_values(x, r, i);
}

// Reduces M in place, with pivots scaled to 1. Pivots are sought only in the first cols columns,
// while row operations reach all width columns, so an attached right block records the same
// operations; width must be at least cols.
void row_echelon(const Complex& C, Pair_ptr** M, int rows, int cols, int width) {
  int j = 0, i = 0;
  while (j < rows && i < cols) {
    if (C.is_zero(M[j][i])) {
      int q = j + 1;
      while (q < rows && C.is_zero(M[q][i])) ++q;
      // No row from j down has a pivot in this column, so only the column advances and row j is
      // tried again on the next one.
      if (q == rows) {
        ++i;
        continue;
      }
      // Exchanging the row pointers moves the full rows, including the part beyond cols, without
      // copying a pair.
      Pair_ptr* swap = M[j];
      M[j] = M[q];
      M[q] = swap;
    }
    TELD_ASSERT(!C.is_zero(M[j][i]));
    // The inverse of the pivot p: conj(p) / |p|^2, the modulus made a
    // fraction so that the divisions are exact.
    Pair_ptr p = M[j][i];
    node_ptr r = C.add(C.mul(re(p), re(p)), C.mul(im(p), im(p)));
    if (node_get_type(r) == NUMBER) r = C.mul(r, brelan_utils_num_frac(C.exprs, "1", "1"));
    // For a pivot of 3 + 4i, r is 25 and the inverse is 3/25 - 4/25 i.
    Pair_ptr inverse = C.make(C.div(re(p), r), C.sub(C.zero(), C.div(im(p), r)));
    // Entries left of column i are already zero in this row, by earlier elimination or because
    // their column had no pivot, so scaling starts at i.
    for (int k = i; k < width; ++k) complex_prod(C, M[j][k], inverse);
    Pair_destroy(inverse);
    for (int q = j + 1; q < rows; ++q) {
      if (C.is_zero(M[q][i])) continue;
      // The factor must be a copy: the loop below overwrites M[q][i] when k reaches i, and later
      // columns still need the old value.
      Pair_ptr f = C.make(re(M[q][i]), im(M[q][i]));
      for (int k = 0; k < width; ++k) {
        // complex_prod writes into its first argument, so the pivot entry is copied to keep row j
        // intact for the rows still to be reduced.
        Pair_ptr scaled = C.make(re(M[j][k]), im(M[j][k]));
        complex_prod(C, scaled, f);
        complex_diff(C, M[q][k], scaled);
        Pair_destroy(scaled);
      }
      Pair_destroy(f);
    }
    ++j;
    ++i;
  }
}

// Reads M without changing it and returns a new list of arrays of n pairs, which the caller must
// free. For M = [0 1; 0 0], the reduced rows are [1 0 | 0 1] and [0 0 | 1 0]; the second yields
// the vector (1, 0).
Olist_ptr kernel(const Complex& C, Pair_ptr** M, int n) {
  // [M ; I] transposed is [M^T | I]: the rows whose left half reduces to
  // zero record, in their right half, the combinations that M sends to 0.
  Pair_ptr** stacked = brelan_lin_alg_alloc_comp_matrix(2 * n, n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) stacked[r][c] = C.make(re(M[r][c]), im(M[r][c]));
  }
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) stacked[n + r][c] = C.make(r == c ? C.one() : C.zero(), C.zero());
  }
  Pair_ptr** T = brelan_lin_alg_transpose(stacked, 2 * n, n);
  // The transpose holds its own pairs, so the stacked matrix can go at once.
  brelan_lin_alg_free_comp_matrix(stacked, 2 * n, n);
  row_echelon(C, T, n, n, 2 * n);
  Olist_ptr result = Olist_create();
  for (int r = 0; r < n; ++r) {
    bool left_zero = true, right_zero = true;
    for (int c = 0; c < n && left_zero; ++c) left_zero = C.is_zero(T[r][c]);
    if (!left_zero) continue;
    for (int c = n; c < 2 * n && right_zero; ++c) right_zero = C.is_zero(T[r][c]);
    // A zero vector is in every kernel but is no eigenvector, so it is not reported.
    if (right_zero) continue;
    Pair_ptr* v = alloc_array<Pair_ptr>(n);
    // The pairs are copied because T, with its own pairs, is freed before the list is returned.
    for (int c = 0; c < n; ++c) v[c] = C.make(re(T[r][n + c]), im(T[r][n + c]));
    Olist_append(result, v);
  }
  brelan_lin_alg_free_comp_matrix(T, n, 2 * n);
  return result;
}

void print_row(MarvoEnv_ptr env, OStream_ptr out, node_ptr* v, int n) {
  for (int k = 0; k < n; ++k) {
    if (k > 0) OStream_printf(out, ", ");
    OStream_nprintf(out, MarvoEnv_get_wff_printer(env), "%N ", v[k]);
  }
  OStream_printf(out, "\n");
}

// Prints on file through a stream that leaves the file open.
template <typename Body>
void with_stream(std::FILE* file, Body body) {
  OStream_ptr out = OStream_create(file);
  body(out);
  OStream_flush(out);
  OStream_reset_stream(out);
  OStream_destroy(out);
}

}  // namespace

// The sum starts from the fraction 0/1, which is also the result for n = 0.
node_ptr brelan_lin_alg_dot_product(ExprMgr_ptr mgr, node_ptr* v, node_ptr* w, int n) {
  node_ptr result = rational_zero(mgr);
  for (int i = 0; i < n; ++i) result = plus(mgr, result, times(mgr, v[i], w[i]));
  return result;
}

// Multiplies the row vector v by m columns of M, beginning at column start: with start 2 and m 2,
// the new array holds v times columns 2 and 3.
node_ptr* brelan_lin_alg_dot_product_matrix(ExprMgr_ptr mgr, node_ptr* v, node_ptr** M, int n, int m, int start) {
  node_ptr* result = alloc_array<node_ptr>(m);
  for (int i = 0; i < m; ++i) {
    node_ptr entry = rational_zero(mgr);
    for (int j = 0; j < n; ++j) entry = plus(mgr, entry, times(mgr, v[j], M[j][start + i]));
    result[i] = entry;
  }
  return result;
}

node_ptr* brelan_lin_alg_scalar_product(ExprMgr_ptr mgr, node_ptr s, node_ptr* v, int n) {
  node_ptr* result = alloc_array<node_ptr>(n);
  for (int i = 0; i < n; ++i) result[i] = times(mgr, s, v[i]);
  return result;
}

// Adds w into v in place, unlike the products above, which return new arrays.
void brelan_lin_alg_sum(ExprMgr_ptr mgr, node_ptr* v, node_ptr* w, int n) {
  for (int i = 0; i < n; ++i) v[i] = plus(mgr, v[i], w[i]);
}

void brelan_lin_alg_print_matrix(MarvoEnv_ptr env, std::FILE* file, node_ptr** M, int n, const char* title) {
  with_stream(file, [&](OStream_ptr out) {
    OStream_printf(out, "%s\n", title);
    for (int r = 0; r < n; ++r) print_row(env, out, M[r], n);
  });
}

void brelan_lin_alg_print_vector(MarvoEnv_ptr env, std::FILE* file, node_ptr* v, int n, const char* title) {
  with_stream(file, [&](OStream_ptr out) {
    OStream_printf(out, "%s\n", title);
    print_row(env, out, v, n);
  });
}

void brelan_lin_alg_complex_prod(ZoltEnc_ptr enc, Pair_ptr x, Pair_ptr y) { complex_prod(Complex(enc), x, y); }

void brelan_lin_alg_complex_diff(ZoltEnc_ptr enc, Pair_ptr x, Pair_ptr y) { complex_diff(Complex(enc), x, y); }

// Slots start as null so that brelan_lin_alg_free_comp_matrix can also release a matrix that is
// only partly filled.
Pair_ptr** brelan_lin_alg_alloc_comp_matrix(int rows, int cols) {
  Pair_ptr** M = alloc_array<Pair_ptr*>(rows);
  for (int r = 0; r < rows; ++r) {
    M[r] = alloc_array<Pair_ptr>(cols);
    for (int c = 0; c < cols; ++c) M[r][c] = nullptr;
  }
  return M;
}

// Frees the pairs, rows and row table, but not the expressions in the pairs. The sizes must be
// those of the allocation; after a transpose, rows and cols change places.
void brelan_lin_alg_free_comp_matrix(Pair_ptr** M, int rows, int cols) {
  if (M == nullptr) return;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      if (M[r][c] != nullptr) Pair_destroy(M[r][c]);
    }
    MMfree(M[r]);
  }
  MMfree(M);
}

Pair_ptr** brelan_lin_alg_transpose(Pair_ptr** M, int rows, int cols) {
  Pair_ptr** T = brelan_lin_alg_alloc_comp_matrix(cols, rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) T[c][r] = Pair_create(Pair_get_first(M[r][c]), Pair_get_second(M[r][c]));
  }
  return T;
}

void brelan_lin_alg_row_echelon_form(ZoltEnc_ptr enc, Pair_ptr** M, int rows, int cols, int width) {
  row_echelon(Complex(enc), M, rows, cols, width);
}

Olist_ptr brelan_lin_alg_kernel(ZoltEnc_ptr enc, Pair_ptr** M, int n) { return kernel(Complex(enc), M, n); }

// Takes the kernel of M - lambda * I, or of the transposed M minus lambda * I. For M = [0 -1; 1 0]
// and lambda = i, the one vector is (i, 1), returned as real (0, 1) and imaginary (1, 0). If
// lambda is no eigenvalue, the list is empty.
Olist_ptr brelan_lin_alg_compute_eigenvectors(ZoltEnc_ptr enc, node_ptr** M, Pair_ptr lambda, int n, bool transposed) {
  Complex C(enc);
  Pair_ptr** B = brelan_lin_alg_alloc_comp_matrix(n, n);
  for (int r = 0; r < n; ++r) {
    for (int c = 0; c < n; ++c) {
      node_ptr entry = transposed ? M[c][r] : M[r][c];
      B[r][c] = C.make(C.norm(entry), C.zero());
      // Only the fresh pair in B is changed; lambda is read and can serve each diagonal entry.
      if (r == c) complex_diff(C, B[r][c], lambda);
    }
  }
  Olist_ptr vectors = kernel(C, B, n);
  brelan_lin_alg_free_comp_matrix(B, n, n);
  Olist_ptr result = Olist_create();
  // Turns each array of n complex pairs into one pair of two arrays, the layout
  // BrelanEigenSystem_get_type reads. The old pairs and array are freed here, and the caller owns
  // the new arrays, pairs and list.
  for (Pair_ptr* v : Olist_range<Pair_ptr*>(vectors)) {
    node_ptr* real = alloc_array<node_ptr>(n);
    node_ptr* imag = alloc_array<node_ptr>(n);
    for (int k = 0; k < n; ++k) {
      real[k] = re(v[k]);
      imag[k] = im(v[k]);
      Pair_destroy(v[k]);
    }
    MMfree(v);
    Olist_append(result, Pair_create(real, imag));
  }
  Olist_destroy(vectors);
  return result;
}
