// Polynomials in one variable (the time elapsed in a continuous step) with
// symbolic coefficients, kept as expression nodes, and the encodings that
// make a polynomial keep its sign along a whole elapse without quantifiers.
//
// Normal form: the number 0; a monomial BRELAN_COEF_TIMES(coefficient,
// BRELAN_POWER(variable, degree)) whose coefficient does not hold the
// variable and whose degree is an integer number; or a PLUS (or MINUS) of
// two normal forms. Monomials of one degree are not merged. Every operation
// but normalisation reports an input outside the normal form as an error of
// the model that names the term ("Expression is not a normalized
// polynomial!").
#ifndef TELD_HYBRID_CORE_UTILS_BRELAN_POLY_H
#define TELD_HYBRID_CORE_UTILS_BRELAN_POLY_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// The normal form of expr in the variable var (an ATOM or DOT node).
node_ptr brelan_poly_normalize(MarvoEnv_ptr env, node_ptr expr, node_ptr var);
// -p.
node_ptr brelan_poly_negate(MarvoEnv_ptr env, node_ptr p);
// p * q; a monomial product keeps the variable of the first factor.
node_ptr brelan_poly_product(MarvoEnv_ptr env, node_ptr p, node_ptr q);
// The expression p(value).
node_ptr brelan_poly_evaluate(MarvoEnv_ptr env, node_ptr p, node_ptr value);
// dp/dvar.
node_ptr brelan_poly_derive(MarvoEnv_ptr env, node_ptr p);
// The antiderivative of p plus the polynomial c; the divisors are real
// numbers so that the quotients stay exact.
node_ptr brelan_poly_integrate(MarvoEnv_ptr env, node_ptr p, node_ptr c);
// p as a plain arithmetic expression.
node_ptr brelan_poly_to_expr(MarvoEnv_ptr env, node_ptr p);
// A boolean formula over comparisons of polynomials as a plain formula.
node_ptr brelan_poly_be_to_expr(MarvoEnv_ptr env, node_ptr f);
// The variable of the first monomial met, left first; Nil for 0.
node_ptr brelan_poly_get_var(MarvoEnv_ptr env, node_ptr p);
// The highest degree, as an integer number node; 0 for the polynomial 0.
node_ptr brelan_poly_get_order(MarvoEnv_ptr env, node_ptr p);
// The highest degree; p must not be 0 (an error of the call).
int brelan_poly_get_max_degree(MarvoEnv_ptr env, node_ptr p);
// The monotonicity lemmas of p over its variable.
node_ptr brelan_poly_build_lemmas(MarvoEnv_ptr env, node_ptr p);
// A formula over the end of the elapse that implies "p op 0 at every
// instant of [0, t]" (op one of EQUAL, NOTEQUAL, LT, GT, LE, GE): the
// relation at both ends and, for a polynomial above degree one, the same
// encoding of a derivative of constant sign.
node_ptr brelan_poly_invariant_encoding(MarvoEnv_ptr env, node_ptr p, int op, bool lemmas);
// The same guarantee built iteratively: every derivative of degree one or
// more keeps its sign between the two ends.
node_ptr brelan_poly_invariant_linear_encoding(MarvoEnv_ptr env, node_ptr p, int op, bool lemmas);
// A self-test over fixed expressions, printed on the error stream.
void brelan_poly_unit_test(MarvoEnv_ptr env);

#endif
