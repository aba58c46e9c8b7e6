// Exact meanings of expression nodes for the tests of exact arithmetic and
// quantifier elimination: evaluation over GMP rationals under an
// assignment of the atoms, and SMT-LIB 2 text of terms and formulas.
#ifndef TELD_TESTS_TELD_TEST_EXACT_H
#define TELD_TESTS_TELD_TEST_EXACT_H

#include <gmpxx.h>

#include <map>
#include <stdexcept>
#include <string>

#include "checker/core/node/node.h"
#include "checker/core/utils/ustring.h"

namespace exact_test {

inline std::string atom_name(node_ptr n) { return UStringMgr_get_string_text(reinterpret_cast<string_ptr>(car(n))); }

// The text of a name: an atom, or a dotted name a.b (a top-level name is a
// dot with no context).
inline std::string name_text(node_ptr n) {
  if (node_get_type(n) == ATOM) return atom_name(n);
  if (node_get_type(n) == DOT) {
    const std::string right = name_text(cdr(n));
    return car(n) == Nil ? right : name_text(car(n)) + "." + right;
  }
  throw std::runtime_error("no name text for kind " + std::to_string(node_get_type(n)));
}

// The value of a decimal text ("12", "1.25") as a rational.
inline mpq_class decimal(const std::string& text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string::npos) return mpq_class(mpz_class(text));
  const std::string digits = text.substr(0, dot) + text.substr(dot + 1);
  mpz_class den = 1;
  for (std::size_t i = dot + 1; i < text.size(); ++i) den *= 10;
  mpq_class q(mpz_class(digits), den);
  q.canonicalize();
  return q;
}

// A fraction node's text "f'n/d".
inline mpq_class fraction(const std::string& text) {
  const std::string body = text.rfind("f'", 0) == 0 ? text.substr(2) : text;
  mpq_class q(body);
  q.canonicalize();
  return q;
}

// Evaluates arithmetic and, through the polynomial kinds, monomials.
inline mpq_class eval(node_ptr e, const std::map<std::string, mpq_class>& values) {
  if (e == Nil) throw std::runtime_error("null term");
  switch (node_get_type(e)) {
    case NUMBER:
      return mpq_class(node_get_int(e));
    case NUMBER_FRAC:
      return fraction(atom_name(e));
    case NUMBER_REAL:
      return decimal(atom_name(e));
    case ATOM:
    case DOT: {
      auto it = values.find(name_text(e));
      if (it == values.end()) throw std::runtime_error("no value for " + name_text(e));
      return it->second;
    }
    case PLUS:
      return eval(car(e), values) + eval(cdr(e), values);
    case MINUS:
      return eval(car(e), values) - eval(cdr(e), values);
    case TIMES:
      return eval(car(e), values) * eval(cdr(e), values);
    case DIVIDE: {
      mpq_class d = eval(cdr(e), values);
      if (d == 0) throw std::runtime_error("division by zero");
      return eval(car(e), values) / d;
    }
    case UMINUS:
      return -eval(car(e), values);
    case BRELAN_COEF_TIMES:
      return eval(car(e), values) * eval(cdr(e), values);
    case BRELAN_POWER: {
      mpq_class base = eval(car(e), values), result = 1;
      for (int k = node_get_int(cdr(e)); k > 0; --k) result *= base;
      return result;
    }
    default:
      throw std::runtime_error("unexpected kind " + std::to_string(node_get_type(e)));
  }
}

inline std::string smt_rational(const mpq_class& q) {
  const mpz_class num = q.get_num(), den = q.get_den();
  const std::string n = num < 0 ? "(- " + mpz_class(-num).get_str() + ")" : num.get_str();
  return den == 1 ? n : "(/ " + n + " " + den.get_str() + ")";
}

// SMT-LIB 2 text of an arithmetic term or a formula over comparisons;
// leaf(e, &text) may take a node first (names, next, ...) by answering
// true.
template <typename Leaf>
std::string smt_with(node_ptr e, Leaf leaf) {
  std::string taken;
  if (leaf(e, &taken)) return taken;
  auto smt = [&](node_ptr n) { return smt_with(n, leaf); };
  auto bin = [&](const char* op) { return std::string("(") + op + " " + smt(car(e)) + " " + smt(cdr(e)) + ")"; };
  switch (node_get_type(e)) {
    case NUMBER:
      return smt_rational(mpq_class(node_get_int(e)));
    case NUMBER_FRAC:
      return smt_rational(fraction(atom_name(e)));
    case NUMBER_REAL:
      return smt_rational(decimal(atom_name(e)));
    case ATOM:
    case DOT:
      return name_text(e);
    case PLUS:
      return bin("+");
    case MINUS:
      return bin("-");
    case TIMES:
      return bin("*");
    case DIVIDE:
      return bin("/");
    case UMINUS:
      return "(- " + smt(car(e)) + ")";
    case AND:
      return bin("and");
    case OR:
      return bin("or");
    case IMPLIES:
      return bin("=>");
    case IFF:
      return bin("=");
    case NOT:
      return "(not " + smt(car(e)) + ")";
    case TRUE:
      return "true";
    case FALSE:
      return "false";
    case XOR:
      return "(xor " + smt(car(e)) + " " + smt(cdr(e)) + ")";
    case XNOR:
      return "(not (xor " + smt(car(e)) + " " + smt(cdr(e)) + "))";
    case CASE:
    case IFTHENELSE: {
      // A case ending in a failure is read with its last value.
      if (cdr(e) == Nil || node_get_type(cdr(e)) == FAILURE) return smt(cdr(car(e)));
      return "(ite " + smt(car(car(e))) + " " + smt(cdr(car(e))) + " " + smt(cdr(e)) + ")";
    }
    case EQUAL:
      return bin("=");
    case NOTEQUAL:
      return "(not " + bin("=") + ")";
    case LT:
      return bin("<");
    case GT:
      return bin(">");
    case LE:
      return bin("<=");
    case GE:
      return bin(">=");
    default:
      throw std::runtime_error("no SMT-LIB text for kind " + std::to_string(node_get_type(e)));
  }
}

inline std::string smt(node_ptr e) {
  return smt_with(e, [](node_ptr, std::string*) { return false; });
}

}  // namespace exact_test

#endif
