// Exact linear algebra of the hybrid layer: rational constants, vectors,
// complex arithmetic, row echelon form and kernels (checked by M v = 0 and
// by rank against a GMP elimination), eigenvectors, and the eigen system
// that reports its missing solver.
#include "hybrid/core/utils/brelan_lin_alg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "hybrid/core/utils/BrelanEigenSystem.h"
#include "hybrid/core/utils/brelan_utils_fixture.h"
#include "hybrid/core/utils/brelan_utils.h"
#include "teld_test_exact.h"

namespace {

using exact_test::eval;

// The helpers turn C++ integers and texts into expression nodes and evaluate results back to
// mpq_class, so most checks compare exact values instead of the shape a result happens to have.
// Nodes are not released by the tests, but the pairs, arrays, lists and matrices made here or
// returned by the library are.
class BrelanLinAlgTest : public BrelanUtilsFixture {
 protected:
  // nodes_ is read from env only after the base SetUp and the setup of the model have run. op
  // needs it, so no expression can be built with op before this method ends.
  void SetUp() override {
    BrelanUtilsFixture::SetUp();
    setup("MODULE main\nVAR b : boolean;\n");
    nodes_ = MarvoEnv_get_node_mgr(env);
  }
  NodeMgr_ptr nodes_ = nullptr;
  // Numerator and denominator go in as text, so signs and unreduced fractions reach
  // brelan_utils_num_frac exactly as a test wrote them.
  node_ptr frac(const char* n, const char* d) { return brelan_utils_num_frac(em, n, d); }
  node_ptr num(int v) { return ExprMgr_number(em, v); }
  node_ptr op(int kind, node_ptr l, node_ptr r = Nil) { return NodeMgr_find_node(nodes_, kind, l, r); }
  // The map of values is empty, so e may hold constants and operators but no variable.
  mpq_class value(node_ptr e) { return eval(e, {}); }
  // A pair that a test keeps on its own must be released with Pair_destroy; one stored in a matrix
  // is left to brelan_lin_alg_free_comp_matrix.
  Pair_ptr complex(int re, int im) { return Pair_create(num(re), num(im)); }
  static node_ptr re(Pair_ptr z) { return static_cast<node_ptr>(Pair_get_first(z)); }
  static node_ptr im(Pair_ptr z) { return static_cast<node_ptr>(Pair_get_second(z)); }

  // A complex matrix of the given integer (real) entries.
  Pair_ptr** matrix(const std::vector<std::vector<int>>& rows) {
    // rows must not be empty, because the column count is taken from rows[0], and no later row may
    // be longer than the first, or the fill below would write past the allocated columns.
    const int n = static_cast<int>(rows.size());
    Pair_ptr** M = brelan_lin_alg_alloc_comp_matrix(n, static_cast<int>(rows[0].size()));
    for (int r = 0; r < n; ++r) {
      // Each cell gets a pair of its own. Complex arithmetic writes its result into its first
      // operand, so a pair shared between cells would change in all of them at once.
      for (std::size_t c = 0; c < rows[r].size(); ++c) M[r][c] = complex(rows[r][c], 0);
    }
    return M;
  }

  // Gauss-Jordan elimination over GMP rationals, counting pivots. The matrix is taken by value
  // because the elimination destroys it and the caller still needs the original. For {{1, 2}, {2,
  // 4}} the first column gives pivot 1 and turns the second row into (0, 0); the second column
  // then has no pivot, so the rank is 1.
  static int rank(std::vector<std::vector<mpq_class>> m) {
    const int rows = static_cast<int>(m.size()), cols = rows > 0 ? static_cast<int>(m[0].size()) : 0;
    int r = 0;
    for (int c = 0; c < cols && r < rows; ++c) {
      // The search starts at row r because the rows above already hold the pivots of earlier
      // columns.
      int p = r;
      while (p < rows && m[p][c] == 0) ++p;
      // A column without a pivot leaves r unchanged, so the same row is tried again on the next
      // column.
      if (p == rows) continue;
      std::swap(m[p], m[r]);
      for (int q = 0; q < rows; ++q) {
        if (q == r || m[q][c] == 0) continue;
        // The factor is stored before the loop, which sets m[q][c] to 0 when k reaches c;
        // recomputing it inside would give 0 for the columns that follow.
        const mpq_class f = m[q][c] / m[r][c];
        for (int k = 0; k < cols; ++k) m[q][k] -= f * m[r][k];
      }
      ++r;
    }
    return r;
  }
};

TEST_F(BrelanLinAlgTest, RationalConstantsKeepTheirTextAndSign) {
  // Two minus signs cancel, while a single one, wherever it is written, ends up as a UMINUS node
  // around a positive atom.
  EXPECT_EQ(exact_test::atom_name(frac("-3", "-4")), "f'3/4");
  node_ptr negative = frac("3", "-4");
  ASSERT_EQ(node_get_type(negative), UMINUS);
  EXPECT_EQ(exact_test::atom_name(car(negative)), "f'3/4");
  EXPECT_EQ(exact_test::atom_name(frac("0", "7")), "f'0/1");
  // Not reduced.
  EXPECT_EQ(exact_test::atom_name(frac("6", "8")), "f'6/8");

  // 1/3 and 2/6 are different atoms, so the result 0 has to come from their values and not from
  // comparing nodes.
  EXPECT_EQ(brelan_utils_compare_node_num_zero(zenc, op(MINUS, frac("1", "3"), frac("2", "6"))), 0);
  EXPECT_EQ(brelan_utils_compare_node_num_zero(zenc, frac("-1", "3")), -1);
  EXPECT_EQ(brelan_utils_compare_node_num_zero(zenc, num(2)), 1);
}

TEST_F(BrelanLinAlgTest, VectorsOfExpressions) {
  // Length 0 accepts null vectors. Nodes are compared here, not values, so the empty sum must be
  // the fraction 0/1 and not the integer 0.
  EXPECT_EQ(brelan_lin_alg_dot_product(em, nullptr, nullptr, 0), frac("0", "1"));
  node_ptr v[] = {num(1), num(2), frac("1", "2")};
  node_ptr w[] = {num(3), num(-1), num(4)};
  EXPECT_EQ(value(brelan_lin_alg_dot_product(em, v, w, 3)), 3);
  node_ptr row0[] = {num(1), num(2)}, row1[] = {num(3), num(4)}, row2[] = {num(5), num(6)};
  node_ptr* M[] = {row0, row1, row2};
  node_ptr* vm = brelan_lin_alg_dot_product_matrix(em, v, M, 3, 1, 1);
  // The entry is v times the second column of M: 1 * 2 + 2 * 4 + 1/2 * 6 = 13.
  EXPECT_EQ(value(vm[0]), 2 + 8 + 3);
  MMfree(vm);
  node_ptr* scaled = brelan_lin_alg_scalar_product(em, num(-2), v, 3);
  EXPECT_EQ(value(scaled[2]), -1);
  // The sum is written into its first vector: scaled is (-2, -4, -1) before, and its second entry
  // becomes -4 + 2 = -2.
  brelan_lin_alg_sum(em, scaled, v, 3);
  EXPECT_EQ(value(scaled[1]), -2);
  MMfree(scaled);
  // No fold wraps around: 2^20 * 2^20 stays exact.
  node_ptr big[] = {num(1 << 20)};
  // The expected value is shifted as mpz_class, since 1 << 40 would overflow an int.
  EXPECT_EQ(value(brelan_lin_alg_dot_product(em, big, big, 1)), mpq_class(mpz_class(1) << 40));

  std::FILE* out = std::tmpfile();
  node_ptr* square[] = {row0, row1};
  brelan_lin_alg_print_vector(env, out, v, 2, "v");
  brelan_lin_alg_print_matrix(env, out, square, 2, "M");
  // A stream that was written must be repositioned before it is read.
  std::rewind(out);
  char buf[256] = {};
  const std::size_t got = std::fread(buf, 1, sizeof buf - 1, out);
  std::fclose(out);
  EXPECT_EQ(std::string(buf, got), "v\n1 , 2 \nM\n1 , 2 \n3 , 4 \n");
}

TEST_F(BrelanLinAlgTest, ComplexArithmeticInPlace) {
  Pair_ptr i = complex(0, 1);
  // Both operands are the same pair. If the new real part -1 were stored before the imaginary part
  // is computed, that part would become (-1) * 1 + 1 * (-1) = -2 instead of 0.
  brelan_lin_alg_complex_prod(zenc, i, i);  // both parts from the old value
  EXPECT_EQ(value(re(i)), -1);
  EXPECT_EQ(value(im(i)), 0);
  Pair_ptr z = Pair_create(frac("2", "3"), num(5));
  Pair_ptr same = Pair_create(frac("2", "3"), num(5));
  brelan_lin_alg_complex_diff(zenc, z, same);
  EXPECT_EQ(brelan_utils_compare_node_num_zero(zenc, re(z)), 0);
  EXPECT_EQ(brelan_utils_compare_node_num_zero(zenc, im(z)), 0);
  Pair_ptr a = complex(1, 2), b = complex(3, -1);
  brelan_lin_alg_complex_prod(zenc, a, b);  // (1 + 2i)(3 - i) = 5 + 5i
  EXPECT_EQ(value(re(a)), 5);
  EXPECT_EQ(value(im(a)), 5);
  for (Pair_ptr p : {i, z, same, a, b}) Pair_destroy(p);
}

TEST_F(BrelanLinAlgTest, KernelsOfTheZeroMatrixAndTheIdentity) {
  Pair_ptr** zero = matrix({{0, 0}, {0, 0}});
  Olist_ptr k = brelan_lin_alg_kernel(zenc, zero, 2);
  EXPECT_EQ(Olist_get_size(k), 2);
  for (Oiter it = Olist_first(k); !Oiter_is_end(it); it = Oiter_next(it)) {
    // A kernel vector is an array with one pair per column. The caller owns the pairs, the array
    // and the list, and releases them in that order.
    auto* v = static_cast<Pair_ptr*>(Oiter_element(it));
    for (int c = 0; c < 2; ++c) Pair_destroy(v[c]);
    MMfree(v);
  }
  Olist_destroy(k);
  brelan_lin_alg_free_comp_matrix(zero, 2, 2);

  Pair_ptr** id = matrix({{1, 0}, {0, 1}});
  Olist_ptr none = brelan_lin_alg_kernel(zenc, id, 2);
  // A kernel holding only the zero vector is reported as an empty list, which still has to be
  // destroyed.
  EXPECT_EQ(Olist_get_size(none), 0);
  Olist_destroy(none);
  brelan_lin_alg_free_comp_matrix(id, 2, 2);
}

// A zero pivot is decided by the normalised expression: 3 * (1/3) - 1 is
// exactly zero, so the first column is no pivot column and (1, 0) spans the
// kernel.
TEST_F(BrelanLinAlgTest, ZeroPivotsAreDecidedExactly) {
  Pair_ptr** M = brelan_lin_alg_alloc_comp_matrix(2, 2);
  // The entry is handed over as an unevaluated tree. Were it taken for a non-zero pivot, the
  // matrix would have rank 2 and the kernel would come back empty.
  M[0][0] = Pair_create(op(MINUS, op(TIMES, num(3), frac("1", "3")), num(1)), num(0));
  M[0][1] = complex(1, 0);
  M[1][0] = complex(0, 0);
  M[1][1] = complex(1, 0);
  Olist_ptr k = brelan_lin_alg_kernel(zenc, M, 2);
  ASSERT_EQ(Olist_get_size(k), 1);
  auto* v = static_cast<Pair_ptr*>(Oiter_element(Olist_first(k)));
  // A basis vector is fixed only up to a factor, so any non-zero multiple of (1, 0) passes.
  EXPECT_NE(value(re(v[0])), 0);
  EXPECT_EQ(value(re(v[1])), 0);
  for (int c = 0; c < 2; ++c) Pair_destroy(v[c]);
  MMfree(v);
  Olist_destroy(k);
  brelan_lin_alg_free_comp_matrix(M, 2, 2);
}

TEST_F(BrelanLinAlgTest, KernelsOfRandomRationalMatricesAgainstGmpElimination) {
  std::mt19937 rng(4242);
  for (int round = 0; round < 30; ++round) {
    const int n = 2 + round % 3;
    std::vector<std::vector<mpq_class>> exact(n, std::vector<mpq_class>(n));
    Pair_ptr** M = brelan_lin_alg_alloc_comp_matrix(n, n);
    // Dependent rows now and then: a row that copies a multiple of another.
    for (int r = 0; r < n; ++r) {
      // The first row has no predecessor to copy. A factor of 0 turns the copy into a zero row,
      // which also lowers the rank.
      const bool copy = r > 0 && std::uniform_int_distribution<int>(0, 2)(rng) == 0;
      const int factor = std::uniform_int_distribution<int>(-2, 2)(rng);
      for (int c = 0; c < n; ++c) {
        const int num_part = copy ? 0 : std::uniform_int_distribution<int>(-3, 3)(rng);
        const int den = std::uniform_int_distribution<int>(1, 3)(rng);
        mpq_class q(num_part, den);
        // mpq_class does not reduce a numerator and denominator given to it, and GMP arithmetic
        // expects reduced operands, so 2/2 must become 1/1 first.
        q.canonicalize();
        if (copy) q = exact[r - 1][c] * factor;
        exact[r][c] = q;
        const std::string nt = q.get_num().get_str(), dt = q.get_den().get_str();
        M[r][c] = Pair_create(frac(nt.c_str(), dt.c_str()), num(0));
      }
    }
    Olist_ptr k = brelan_lin_alg_kernel(zenc, M, n);
    // The dimension of the kernel is n minus the rank: a 3 by 3 matrix of rank 2 must give one
    // vector.
    EXPECT_EQ(Olist_get_size(k), n - rank(exact)) << "round " << round;
    for (Oiter it = Olist_first(k); !Oiter_is_end(it); it = Oiter_next(it)) {
      auto* v = static_cast<Pair_ptr*>(Oiter_element(it));
      bool nonzero = false;
      for (int c = 0; c < n; ++c) {
        EXPECT_EQ(value(im(v[c])), 0);
        // Without this check a zero vector would pass, since it satisfies M v = 0 for every
        // matrix.
        nonzero = nonzero || value(re(v[c])) != 0;
      }
      EXPECT_TRUE(nonzero);
      for (int r = 0; r < n; ++r) {
        mpq_class dot = 0;
        for (int c = 0; c < n; ++c) dot += exact[r][c] * value(re(v[c]));
        EXPECT_EQ(dot, 0) << "round " << round << " row " << r;
      }
      for (int c = 0; c < n; ++c) Pair_destroy(v[c]);
      MMfree(v);
    }
    Olist_destroy(k);
    brelan_lin_alg_free_comp_matrix(M, n, n);
  }
}

TEST_F(BrelanLinAlgTest, RightAndLeftEigenvectors) {
  // [[1, 1], [0, 2]]: for 2 the right eigenvector is (1, 1), the left one
  // (of the transpose) is (0, 1).
  node_ptr r0[] = {num(1), num(1)}, r1[] = {num(0), num(2)};
  node_ptr* A[] = {r0, r1};
  Pair_ptr two = complex(2, 0);
  for (bool transposed : {false, true}) {
    Olist_ptr vs = brelan_lin_alg_compute_eigenvectors(zenc, A, two, 2, transposed);
    ASSERT_EQ(Olist_get_size(vs), 1);
    auto* v = static_cast<Pair_ptr>(Oiter_element(Olist_first(vs)));
    // Unlike a kernel vector, an eigenvector is one pair of two node arrays, real parts and
    // imaginary parts, so both arrays are freed before the pair.
    auto* real = static_cast<node_ptr*>(Pair_get_first(v));
    auto* imag = static_cast<node_ptr*>(Pair_get_second(v));
    const mpq_class x = value(real[0]), y = value(real[1]);
    EXPECT_EQ(value(imag[0]), 0);
    if (!transposed) {
      // The first row of A v = 2 v reads x + y = 2x, hence x = y; the second row, 2y = 2y, holds
      // for any vector and needs no check.
      EXPECT_EQ(x + y, 2 * x);  // A v = 2 v
      EXPECT_NE(x, 0);
    } else {
      EXPECT_EQ(x, 0);  // v A = 2 v
      EXPECT_NE(y, 0);
    }
    MMfree(real);
    MMfree(imag);
    Pair_destroy(v);
    Olist_destroy(vs);
  }
  Pair_destroy(two);
}

TEST_F(BrelanLinAlgTest, EigenSystemsReportTheMissingSolverAndClassifyPairs) {
  node_ptr r0[] = {num(0)};
  node_ptr* A[] = {r0};
  const std::string report = report_of([&] { BrelanEigenSystem_create(env, zenc, A, 1, true); });
  EXPECT_NE(report.find("Cannot compute the eigensystem without linking the LAPACK library!"), std::string::npos)
      << report;

  // A system allocated directly holds no eigenpairs, so its iterator is at the end at once, and
  // pairs can be classified without a solver.
  BrelanEigenSystem_ptr sys = brelan_eigen_system_alloc(env, zenc, A, 2);
  BrelanEigenpair_ptr iter = BrelanEigenSystem_get_first(sys);
  EXPECT_TRUE(BrelanEigenpair_is_end(iter));
  BrelanEigenpair_destroy(iter);

  node_ptr real_parts[] = {num(1), num(0)}, zero_parts[] = {num(0), frac("0", "1")}, imag_parts[] = {num(0), num(3)};
  Pair_ptr real_vector = Pair_create(real_parts, zero_parts);
  Pair_ptr complex_vector = Pair_create(real_parts, imag_parts);
  Pair_ptr zero = complex(0, 0), real = complex(-1, 0), cplx = complex(1, 1);
  // The type is 0 for a zero eigenvalue, 1 for another real one with a real vector, and 2 once the
  // value or the vector has a non-zero imaginary part. The fraction 0/1 in zero_parts counts as
  // zero.
  EXPECT_EQ(BrelanEigenSystem_get_type(sys, zero, real_vector), 0);
  EXPECT_EQ(BrelanEigenSystem_get_type(sys, real, real_vector), 1);
  EXPECT_EQ(BrelanEigenSystem_get_type(sys, real, complex_vector), 2);
  EXPECT_EQ(BrelanEigenSystem_get_type(sys, cplx, real_vector), 2);
  // Only the pairs are destroyed; the arrays inside the two vectors are locals of this test.
  for (Pair_ptr p : {real_vector, complex_vector, zero, real, cplx}) Pair_destroy(p);
  BrelanEigenSystem_destroy(sys);
}

}  // namespace
