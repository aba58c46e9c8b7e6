// Helpers of the non-linear lemma tests: a term manager that folds as a
// solver's does, and a model of the linear abstraction given value by value
// (products of two non-numerals are opaque, as the abstraction sees them).
#ifndef TELD_TESTS_SMT_THEORY_NA_NA_TEST_UTIL_H
#define TELD_TESTS_SMT_THEORY_NA_NA_TEST_UTIL_H

#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/na/axioms.h"
#include "smt/theory/na/linutils.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace na_test {

using zolt::lbool;
using zolt::QNumber;
using zolt::Term_;
using zolt::TermManager;
using zolt::TheoryLit;
using zolt::na::Clause;
using zolt::na::LemmaList;
using zolt::na::ProofList;
using LT = zolt::la::LinearTerm;

// The values of the abstraction's variables; sums, numerals and products
// with a numeral factor are evaluated, every other term must be given.
class ValueModel : public zolt::na::LinearModelEvaluator {
 public:
  explicit ValueModel(TermManager* m) : LinearModelEvaluator(m, nullptr) {}

  void set(const Term_* t, const QNumber& v) { values[t] = v; }
  void unset(const Term_* t) { values.erase(t); }

  void reset() override {}
  bool get_model(const Term_* t, QNumber& v) override {
    if (mgr_->is_number(t->get_symbol(), &v)) {
      return true;
    }
    auto it = values.find(t);
    if (it != values.end()) {
      v = it->second;
      return true;
    }
    zolt::SymbolTag::tag tag = mgr_->get_tag(t->get_symbol());
    if ((tag == zolt::SymbolTag::PLUS || tag == zolt::SymbolTag::TIMES) && t->get_arity() == 2) {
      QNumber a, b;
      bool numeral = mgr_->is_number((*t)[0]->get_symbol()) || mgr_->is_number((*t)[1]->get_symbol());
      if ((tag == zolt::SymbolTag::PLUS || numeral) && get_model((*t)[0], a) && get_model((*t)[1], b)) {
        v = tag == zolt::SymbolTag::PLUS ? a + b : a * b;
        return true;
      }
    }
    return false;
  }

  // The truth value of a literal over <= and = atoms.
  lbool value_of(TheoryLit l) {
    const Term_* atom = zolt::tlit_atom(l);
    zolt::SymbolTag::tag tag = mgr_->get_tag(atom->get_symbol());
    if ((tag != zolt::SymbolTag::LEQ && tag != zolt::SymbolTag::EQ) || atom->get_arity() != 2) {
      return zolt::l_Undef;
    }
    lbool v = cmp_model((*atom)[0], (*atom)[1], tag == zolt::SymbolTag::LEQ ? LT::LE : LT::EQ, false);
    if (zolt::is_undef(v) || !zolt::tlit_negated(l)) {
      return v;
    }
    return v == zolt::l_True ? zolt::l_False : zolt::l_True;
  }

  std::map<const Term_*, QNumber> values;
};

// A term manager with the standard simplifier on, real x, y, z and
// integer i, j, k.
class NaTest : public ::testing::Test {
 protected:
  NaTest() {
    m.set_simplifier(&simp);
    m.set_simplify_enabled(true);
  }
  ~NaTest() override {
    for (zolt::na::NaProof* p : proofs) {
      zolt::proof::release(p);
    }
    m.set_simplifier(nullptr);
  }

  const Term_* var(const char* name, const zolt::Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* num(long n, long d = 1) { return m.make_number(QNumber(n, d)); }
  const Term_* mul(const Term_* a, const Term_* b) {
    TermManager::SimplifySwitch off(m, false);
    return m.make_times(a, b);
  }
  // A literal in readable form: "x <= 2", "not (x <= 2)".
  static std::string text(TheoryLit l) {
    std::string atom = zolt::tlit_atom(l)->to_str();
    return zolt::tlit_negated(l) ? "(not " + atom + ")" : atom;
  }
  static std::string text(const Clause& c) {
    std::string s = "[";
    for (TheoryLit l : c) {
      s += " " + text(l);
    }
    return s + " ]";
  }

  TermManager m;
  zolt::StdTermSimplifier simp{&m};
  ValueModel model{&m};
  LemmaList lemmas;
  ProofList proofs;
  const Term_* x = var("x", m.get_real_type());
  const Term_* y = var("y", m.get_real_type());
  const Term_* z = var("z", m.get_real_type());
  const Term_* i = var("i", m.get_int_type());
  const Term_* j = var("j", m.get_int_type());
  const Term_* k = var("k", m.get_int_type());
};

}  // namespace na_test

#endif
