// Oracle for the projection tests: terms written as SMT-LIB 2 text by a small
// printer of their own (so that quantifiers can wrap them), and validity
// questions answered by z3 in one process per test.
#ifndef TELD_TESTS_SMT_API_EXISTELIM_QE_ORACLE_H
#define TELD_TESTS_SMT_API_EXISTELIM_QE_ORACLE_H

#include "smt/solver_process.h"
#include "smt/terms/symboltag.h"
#include "smt/terms/termmanager.h"
#include "smt/terms/utils/exception.h"

#include <set>
#include <string>
#include <vector>

namespace qe_oracle {

using zolt::QNumber;
using zolt::Term_;
using zolt::TermManager;

// The message of the zolt::Exception that f throws, or "<no error>".
template <class F>
std::string error_of(F f) {
  try {
    f();
  } catch (const zolt::Exception& e) {
    return e.what();
  }
  return "<no error>";
}

inline std::string num_text(const QNumber& q) {
  const bool neg = q.sign() < 0;
  const QNumber a = neg ? q.neg() : q;
  std::string s =
      a.is_integer()
          ? a.to_str()
          : std::string("(/ ").append(a.get_num().to_str()).append(" ").append(a.get_den().to_str()).append(")");
  return neg ? std::string("(- ").append(s).append(")") : s;
}

// The text of t; the uninterpreted constants met are added to consts.
inline std::string text(TermManager& m, const Term_* t, std::set<const Term_*>& consts) {
  QNumber q;
  const zolt::Symbol* s = t->get_symbol();
  if (m.is_number(s, &q)) {
    return num_text(q);
  }
  if (t == m.get_true_term()) {
    return "true";
  }
  if (t == m.get_false_term()) {
    return "false";
  }
  if (m.is_int_modular_congruence(s, &q)) {
    return std::string("(= (mod (- ")
        .append(text(m, t->get_child(0), consts))
        .append(" ")
        .append(text(m, t->get_child(1), consts))
        .append(") ")
        .append(num_text(q))
        .append(") 0)");
  }
  if (t->get_arity() == 0) {
    consts.insert(t);
    return s->get_name();
  }
  std::string op;
  switch (m.get_tag(s)) {
    case zolt::SymbolTag::AND:
      op = "and";
      break;
    case zolt::SymbolTag::OR:
      op = "or";
      break;
    case zolt::SymbolTag::NOT:
      op = "not";
      break;
    case zolt::SymbolTag::IFF:
      op = "=";
      break;
    case zolt::SymbolTag::PLUS:
      op = "+";
      break;
    case zolt::SymbolTag::TIMES:
      op = "*";
      break;
    case zolt::SymbolTag::LEQ:
      op = "<=";
      break;
    case zolt::SymbolTag::EQ:
      op = "=";
      break;
    case zolt::SymbolTag::ITE:
      op = "ite";
      break;
    default:
      op = s->get_name();
      break;
  }
  std::string r = std::string("(").append(op);
  for (const Term_* c : *t) {
    r.append(" ").append(text(m, c, consts));
  }
  return r.append(")");
}

inline std::string sort_of(TermManager& m, const Term_* c) {
  const zolt::Type* ty = c->get_symbol()->get_output_type();
  return ty == m.get_bool_type() ? "Bool" : ty == m.get_int_type() ? "Int" : "Real";
}

// Validity questions: each is answered "unsat" when its formula is valid.
class Questions {
 public:
  explicit Questions(TermManager& m) : m_(m) {}

  // Queues "body is valid", body built from the texts of the given terms
  // by the caller; consts lists every constant the body mentions.
  std::size_t add_valid(const std::string& body, const std::set<const Term_*>& consts) {
    script_ += "(push 1)\n";
    for (const Term_* c : consts) {
      script_ += std::string("(declare-fun ")
                     .append(c->get_symbol()->get_name())
                     .append(" () ")
                     .append(sort_of(m_, c))
                     .append(")\n");
    }
    script_ += std::string("(assert (not ").append(body).append("))\n(check-sat-using (then qe smt))\n(pop 1)\n");
    return count_++;
  }

  // "a <-> b" is valid.
  std::size_t add_equiv(const Term_* a, const Term_* b) {
    std::set<const Term_*> cs;
    std::string body = std::string("(= ").append(text(m_, a, cs)).append(" ").append(text(m_, b, cs)).append(")");
    return add_valid(body, cs);
  }

  // "(exists vars. phi) <-> psi" is valid.
  std::size_t add_projection(const Term_* phi, const std::vector<const Term_*>& vars, const Term_* psi) {
    std::set<const Term_*> cs;
    std::string p = text(m_, phi, cs);
    std::string q = text(m_, psi, cs);
    return add_valid(std::string("(= ").append(exists(vars, p)).append(" ").append(q).append(")"), cs);
  }

  // "psi -> exists vars. phi" is valid.
  std::size_t add_implies_projection(const Term_* phi, const std::vector<const Term_*>& vars, const Term_* psi) {
    std::set<const Term_*> cs;
    std::string p = text(m_, phi, cs);
    std::string q = text(m_, psi, cs);
    return add_valid(std::string("(=> ").append(q).append(" ").append(exists(vars, p)).append(")"), cs);
  }

  std::size_t size() const { return count_; }
  const std::string& script() const { return script_; }

  std::vector<std::string> run() const {
    return smt_test::run_solver_lines("/usr/bin/z3 -smt2 -T:60",
                                      "(set-option :print-success false)\n(set-logic ALL)\n" + script_ + "(exit)\n");
  }

 private:
  std::string exists(const std::vector<const Term_*>& vars, const std::string& body) const {
    if (vars.empty()) {
      return body;
    }
    std::string r = "(exists (";
    for (const Term_* v : vars) {
      r.append("(").append(v->get_symbol()->get_name()).append(" ").append(sort_of(m_, v)).append(")");
    }
    return r.append(") ").append(body).append(")");
  }

  TermManager& m_;
  std::string script_;
  std::size_t count_ = 0;
};

}  // namespace qe_oracle

#endif
