// Every product lemma kept on random models of the linear abstraction, real
// and integer, is valid with the product read as multiplication (z3 proves
// its negation unsatisfiable, QF_NRA and QF_NIA), and is not satisfied by
// the model it was made for: no literal is true there but the boundary of a
// strict premise whose trigger was non-strict (tangent and monotonicity
// lemmas). In a model that gives every term a value the lemma is violated;
// in one with a gap it may be open only on the terms without a value (the
// sign premises of a factor are no part of the trigger, so they can leave
// more than one literal open).

#include "na_test_util.h"
#include "smt/solver_process.h"
#include "smt/terms/smtlibtermprinter.h"

#include <unistd.h>

#include <random>
#include <sstream>

namespace na_test {
namespace {

using zolt::l_True;
using zolt::l_Undef;
using zolt::na::MultAxioms;

class MultOracle : public NaTest {
 protected:
  struct Kept {
    Clause clause;
    std::string rule;
    std::string model;
  };

  std::mt19937 rng{2718};
  int draw(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  QNumber value(bool integer) {
    const int n = draw(13) - 6;
    if (integer) {
      return QNumber(long(n / 2));
    }
    const int d = 1 + draw(3);
    return QNumber(long(n), long(d));
  }

  // Every literal is false in the model, or open (none in a model without
  // gaps), or the boundary of a strict premise (a <= b with a = b) where the
  // family's trigger was non-strict.
  ::testing::AssertionResult refuted_by_lemma(const Kept& k, bool complete) {
    int open = 0;
    const bool boundary_ok = k.rule == "na-mul-tangent" || k.rule == "na-mul-monotonicity";
    for (TheoryLit l : k.clause) {
      lbool v = model.value_of(l);
      if (zolt::is_undef(v)) {
        ++open;
        continue;
      }
      if (v != l_True) {
        continue;
      }
      const Term_* atom = zolt::tlit_atom(l);
      bool boundary = !zolt::tlit_negated(l) && m.get_tag(atom->get_symbol()) == zolt::SymbolTag::LEQ &&
                      model.cmp_model((*atom)[0], (*atom)[1], LT::EQ, false) == l_True;
      if (!(boundary && boundary_ok)) {
        return ::testing::AssertionFailure()
               << k.rule << " " << text(k.clause) << " holds in " << k.model << " through " << text(l);
      }
    }
    if (complete && open > 0) {
      return ::testing::AssertionFailure()
             << k.rule << " " << text(k.clause) << " has " << open << " open literals in " << k.model;
    }
    return ::testing::AssertionSuccess();
  }

  // Lemmas of many random models over the three variables of one sort.
  std::vector<Kept> lemmas_of_random_models(bool integer, int rounds) {
    const Term_* v[3] = {integer ? i : x, integer ? j : y, integer ? k : z};
    MultAxioms ax(&m, &model);
    std::vector<Kept> kept;
    const Term_* minus1 = num(-1);
    for (int round = 0; round < rounds; ++round) {
      model.values.clear();
      const bool complete = draw(4) != 0;
      for (const Term_* t : v) {
        model.set(t, value(integer));
      }
      // A product of two of the variables, maybe a square, and a second
      // one that shares a factor with it half of the time.
      const int a1 = draw(3), b1 = draw(3);
      const int a2 = draw(2) ? a1 : draw(3), b2 = draw(3);
      const Term_* m1 = mul(v[a1], v[b1]);
      const Term_* m2 = mul(v[a2], v[b2]);
      const int c = draw(3), t = draw(3), kk = draw(3);
      const Term_* ct = mul(v[c], v[t]);
      const Term_* ck = mul(v[c], v[kk]);
      // Every opaque product of the round gets its true value or a wrong one.
      std::vector<const Term_*> products = {m1, m2, ct, ck};
      for (const Term_* p : {m1, m2}) {
        const Term_* nx = m.make_times(minus1, (*p)[0]);
        const Term_* ny = m.make_times(minus1, (*p)[1]);
        products.push_back(mul(nx, ny));
        products.push_back(mul(nx, (*p)[1]));
        products.push_back(mul((*p)[0], ny));
      }
      for (const Term_* p : products) {
        QNumber f0, f1;
        model.get_model((*p)[0], f0);
        model.get_model((*p)[1], f1);
        if (model.values.count(p) == 0) {
          model.set(p, draw(2) ? f0 * f1 : value(integer));
        }
      }
      if (!complete) {
        model.unset(draw(2) ? v[draw(3)] : products[draw(4)]);
      }
      std::ostringstream shown;
      for (const auto& [term, val] : model.values) {
        shown << term->to_str() << " = " << val << "; ";
      }

      lemmas.clear();
      for (zolt::na::NaProof* p : proofs) {
        zolt::proof::release(p);
      }
      proofs.clear();
      ax.make_initial_axioms(true, m1, lemmas, &proofs);
      // At the model's point of the product, and at another point.
      QNumber pa, pb;
      if (model.get_model((*m1)[0], pa) && model.get_model((*m1)[1], pb)) {
        ax.make_tangent_lemma(m1, pa, pb, true, lemmas, &proofs);
      }
      const QNumber qa = value(integer), qb = value(integer);
      ax.make_tangent_lemma(m1, qa, qb, true, lemmas, &proofs);
      const auto rel = static_cast<zolt::na::Relation>(draw(6));
      TheoryLit lit = ax.make_op(rel, v[t], v[kk]);
      if (lit != zolt::tlit_Undef) {
        ax.make_bound_lemma(v[c], v[t], v[kk], lit, rel, ct, ck, lemmas, &proofs);
      }
      ax.make_monotonicity_lemma(m1, m2, lemmas, &proofs);
      ax.make_monotonicity_lemma(m2, m1, lemmas, &proofs);

      EXPECT_EQ(proofs.size(), lemmas.size());
      for (std::size_t n = 0; n < lemmas.size() && n < proofs.size(); ++n) {
        EXPECT_EQ(proofs[n]->clause, lemmas[n]);
        kept.push_back({lemmas[n], proofs[n]->get_external_name(), shown.str()});
        EXPECT_TRUE(refuted_by_lemma(kept.back(), complete));
      }
    }
    return kept;
  }

  std::string script_of(const std::vector<Kept>& kept, bool integer) {
    zolt::SmtLib2TermPrinter printer(&m, nullptr);
    auto text = [&](TheoryLit l) {
      std::ostringstream out;
      printer.print_atom(out, zolt::tlit_atom(l), false);
      return zolt::tlit_negated(l) ? "(not " + out.str() + ")" : out.str();
    };
    std::string s = integer ? "(set-logic QF_NIA)\n(declare-fun i () Int)\n(declare-fun j () Int)\n"
                              "(declare-fun k () Int)\n"
                            : "(set-logic QF_NIRA)\n(declare-fun x () Real)\n(declare-fun y () Real)\n"
                              "(declare-fun z () Real)\n";
    for (const Kept& c : kept) {
      s += "(push 1)\n(assert (not (or";
      for (TheoryLit l : c.clause) {
        s += " " + text(l);
      }
      s += ")))\n(check-sat)\n(pop 1)\n";
    }
    return s;
  }
};

TEST_F(MultOracle, EveryKeptLemmaIsValidAndNotSatisfiedByItsModel) {
  const bool z3 = access("/usr/bin/z3", X_OK) == 0;
  for (bool integer : {false, true}) {
    SCOPED_TRACE(integer ? "integer" : "real");
    std::vector<Kept> kept = lemmas_of_random_models(integer, 150);
    std::set<std::string> rules;
    for (const Kept& c : kept) {
      rules.insert(c.rule);
    }
    // The random models reach every family.
    EXPECT_EQ(rules.size(), 7u) << ::testing::PrintToString(rules);
    if (!z3) {
      continue;
    }
    std::vector<std::string> answers = smt_test::run_solver_lines("z3", script_of(kept, integer));
    ASSERT_GE(answers.size(), kept.size());
    for (std::size_t n = 0; n < kept.size(); ++n) {
      EXPECT_EQ(answers[n], "unsat") << kept[n].rule << " " << text(kept[n].clause) << " in " << kept[n].model;
    }
  }
  if (!z3) {
    GTEST_SKIP() << "z3 not installed: the lemmas were checked against their models only";
  }
}

}  // namespace
}  // namespace na_test
