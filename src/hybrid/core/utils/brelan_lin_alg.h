// Exact linear algebra over expressions: vectors and matrices of expression
// nodes (numbers, fractions, parameters) and, over complex numbers held as
// pairs (real part, imaginary part) of expressions, products, differences,
// transposition, row echelon form, kernels and eigenvectors. No value is
// ever a floating-point number: a zero test is the encoder's comparison
// with zero, and every complex result is normalised by the encoder.
//
// Arrays made here are allocated with MMalloc; the caller frees them with
// MMfree (complex matrices with brelan_lin_alg_free_comp_matrix).
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_LIN_ALG_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_LIN_ALG_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/Pair.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"

// ---- Expression vectors --------------------------------------------------
// The sum of v[i] * w[i], starting from the rational zero 0/1.
node_ptr brelan_lin_alg_dot_product(ExprMgr_ptr mgr, node_ptr* v, node_ptr* w, int n);
// A new vector of m entries: entry i is the sum over j < n of
// v[j] * M[j][start + i].
node_ptr* brelan_lin_alg_dot_product_matrix(ExprMgr_ptr mgr, node_ptr* v, node_ptr** M, int n, int m, int start);
// A new vector of s * v[i].
node_ptr* brelan_lin_alg_scalar_product(ExprMgr_ptr mgr, node_ptr s, node_ptr* v, int n);
// v[i] = v[i] + w[i], in place.
void brelan_lin_alg_sum(ExprMgr_ptr mgr, node_ptr* v, node_ptr* w, int n);
// The title and "\n", then each row of the n x n matrix (or the vector) as
// its entries separated by ", ", and "\n".
void brelan_lin_alg_print_matrix(MarvoEnv_ptr env, std::FILE* file, node_ptr** M, int n, const char* title);
void brelan_lin_alg_print_vector(MarvoEnv_ptr env, std::FILE* file, node_ptr* v, int n, const char* title);

// ---- Complex numbers and matrices --------------------------------------------
// x = x * y in place, both parts computed from the old x.
void brelan_lin_alg_complex_prod(ZoltEnc_ptr enc, Pair_ptr x, Pair_ptr y);
// x = x - y in place.
void brelan_lin_alg_complex_diff(ZoltEnc_ptr enc, Pair_ptr x, Pair_ptr y);
// A rows x cols matrix of unset entries.
Pair_ptr** brelan_lin_alg_alloc_comp_matrix(int rows, int cols);
// Destroys every pair, every row and the array.
void brelan_lin_alg_free_comp_matrix(Pair_ptr** M, int rows, int cols);
// A new cols x rows matrix of copied pairs.
Pair_ptr** brelan_lin_alg_transpose(Pair_ptr** M, int rows, int cols);
// Reduces M in place, pivots taken over the first cols columns and rows
// operated on up to column width - 1; rows above a pivot are not reduced.
void brelan_lin_alg_row_echelon_form(ZoltEnc_ptr enc, Pair_ptr** M, int rows, int cols, int width);
// The kernel of the n x n matrix M: a list of arrays of n complex pairs.
Olist_ptr brelan_lin_alg_kernel(ZoltEnc_ptr enc, Pair_ptr** M, int n);
// The eigenvectors of the n x n expression matrix M for the eigenvalue
// lambda (of its transpose when transposed is set): a list of pairs (array
// of the n real parts, array of the n imaginary parts).
Olist_ptr brelan_lin_alg_compute_eigenvectors(ZoltEnc_ptr enc, node_ptr** M, Pair_ptr lambda, int n, bool transposed);

#endif
