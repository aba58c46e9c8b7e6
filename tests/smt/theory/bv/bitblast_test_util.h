// Shared by the bit-blaster tests: a sink that records what producers hand
// it, an engine that records the clauses it is given, and the brute-force
// harness that checks a bit-blasted operator against the term manager's
// constant folding for every input of small widths.
#ifndef TELD_TESTS_SMT_THEORY_BV_BITBLAST_TEST_UTIL_H
#define TELD_TESTS_SMT_THEORY_BV_BITBLAST_TEST_UTIL_H

#include "smt/terms/utils/configuration.h"
#include "smt/dpll/dpllsolver.h"
#include "smt/rewriting/stdtermsimplifier.h"
#include "smt/terms/termmanager.h"
#include "smt/theory/bv/aigwordclausifier.h"
#include "smt/theory/bv/clausesink.h"
#include "smt/theory/bv/wordclausifier.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace zolt::bvtest {

using bv::BvLit;
using bv::l_false;
using bv::l_true;
using bv::l_undef;
using Word = std::vector<BvLit>;

inline BvLit L(int v) { return BvLit(v); }

// Gives fresh literals from 2 upward and keeps every clause it is handed,
// constants and all; proxy, when set, is offered for every term.
class RecordingSink : public bv::ClauseSink {
 public:
  BvLit new_atom() override { return BvLit(next_lit++); }
  bool get_proxy(const Term_*, BvLit* out) override {
    if (proxy == l_undef) {
      return false;
    }
    *out = proxy;
    return true;
  }
  void add_clause() override {
    clauses.push_back(buffer);
    buffer.clear();
  }

  int next_lit = 2;
  BvLit proxy = l_undef;
  std::vector<Word> clauses;
};

// An engine that keeps a copy of every clause handed to it.
class RecordingEngine : public DpllSolver {
 public:
  using DpllSolver::DpllSolver;
  Clause* add_clause_inplace(std::vector<Lit>& lits, bool theory_lemma, bool tell_ghost_filter) override {
    added.push_back(lits);
    return DpllSolver::add_clause_inplace(lits, theory_lemma, tell_ghost_filter);
  }
  std::vector<std::vector<Lit>> added;
};

inline uint64_t low_bits(unsigned w) { return w >= 64 ? ~uint64_t(0) : (uint64_t(1) << w) - 1; }

// A term manager whose standard simplifier folds constant applications,
// an engine with the eager sink over it, and a word clausifier.
class BitBlastFixture : public ::testing::Test {
 protected:
  BitBlastFixture() {
    m.set_simplifier(&simp);
    reset_engine();
  }
  ~BitBlastFixture() override { m.set_simplifier(nullptr); }

  // A fresh engine and sink with a word clausifier, and with an AIG word
  // clausifier of bit-blast mode 1 or 2 when mode asks for one.
  void reset_engine(int mode = 0) {
    wc.reset();
    aig.reset();
    sink.reset();
    engine = std::make_unique<RecordingEngine>(&cfg.dpll, &m);
    sink = std::make_unique<bv::eager::EagerClauseSink>(engine.get());
    wc = std::make_unique<bv::WordClausifier>(&m, &cfg.theory.bv);
    if (mode != 0) {
      cfg.theory.bv.bit_blast_mode = mode;
      aig = std::make_unique<bv::AigWordClausifier>(&m, &cfg.theory.bv);
    }
  }

  const Term_* var(const std::string& name, unsigned w) {
    return m.make_constant(m.make_symbol(name, w == 0 ? m.get_bool_type() : m.get_bv_type(w)));
  }
  const Term_* var_of_type(const std::string& name, const Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* bvnum(uint64_t v, unsigned w) { return m.make_bv_number(QNumber(mpz_class(v), mpz_class(1)), w); }

  // The value of a Boolean or bit-vector numeral.
  uint64_t value_of(const Term_* t) {
    if (t == m.get_true_term()) {
      return 1;
    }
    if (t == m.get_false_term()) {
      return 0;
    }
    QNumber q;
    EXPECT_TRUE(m.is_number(t->get_symbol(), &q)) << "not folded: " << t->to_str();
    return mpz_get_ui(q.to_mpq().get_num_mpz_t());
  }
  // The argument of the operator's application to numerals: a Boolean
  // constant for width 0.
  const Term_* constant(uint64_t v, unsigned w) {
    return w == 0 ? (v ? m.get_true_term() : m.get_false_term()) : bvnum(v, w);
  }
  // What the term manager's constant folding makes of s applied to values.
  uint64_t fold(const Term_* app, const std::vector<uint64_t>& values, const std::vector<unsigned>& widths) {
    std::vector<const Term_*> args;
    for (std::size_t i = 0; i < values.size(); ++i) {
      args.push_back(constant(values[i], widths[i]));
    }
    TermManager::SimplifySwitch on(m, true);
    return value_of(m.make_term(app->get_symbol(), args));
  }

  // The value of a word in the engine's last model.
  uint64_t model_value(const Word& w) {
    uint64_t v = 0;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (bit_true(w[i])) {
        v |= uint64_t(1) << i;
      }
    }
    return v;
  }
  bool bit_true(BvLit b) {
    if (b.is_constant()) {
      return b == l_true;
    }
    EXPECT_NE(b, l_undef);
    lbool val = engine->get_model_value(b.var());
    EXPECT_FALSE(is_undef(val));
    return (val == l_True) == (b.lit > 0);
  }
  // Assumptions fixing a word to a value.
  static void fix(const Word& w, uint64_t v, std::vector<dpll::Lit>& assumptions) {
    for (std::size_t i = 0; i < w.size(); ++i) {
      BvLit b = ((v >> i) & 1) ? w[i] : -w[i];
      if (!b.is_constant()) {
        assumptions.push_back(bv::engine_lit(b));
      }
    }
  }
  // Under the assumptions the engine must give the word exactly the value
  // expected: one model with it, and no model with any other value.
  void expect_only_value(const Word& out, uint64_t expected, std::vector<dpll::Lit> assumptions,
                         const std::string& what) {
    ASSERT_TRUE(engine->solve(assumptions)) << what;
    EXPECT_EQ(model_value(out), expected) << what;
    std::vector<dpll::Lit> differ;
    for (std::size_t i = 0; i < out.size(); ++i) {
      BvLit b = ((expected >> i) & 1) ? -out[i] : out[i];
      if (b == l_true) {
        return;  // a constant bit already differs: nothing else to rule out
      }
      if (b != l_false) {
        differ.push_back(bv::engine_lit(b));
      }
    }
    // An activation literal keeps the disagreement clause out of later calls.
    const int act = engine->new_var();
    differ.push_back(dpll::mk_lit(act, true));
    engine->add_clause_inplace(differ, false, true);
    assumptions.push_back(dpll::mk_lit(act));
    EXPECT_FALSE(engine->solve(assumptions)) << what << ": another value is possible";
    std::vector<dpll::Lit> off{dpll::mk_lit(act, true)};
    engine->add_clause_inplace(off, false, true);
  }

  Configuration cfg;
  TermManager m;
  StdTermSimplifier simp{&m};
  std::unique_ptr<RecordingEngine> engine;
  std::unique_ptr<bv::eager::EagerClauseSink> sink;
  std::unique_ptr<bv::WordClausifier> wc;
  std::unique_ptr<bv::AigWordClausifier> aig;
};

// One operator of the harness's table: the application to the arguments
// (words of the widths given, width 0 for a Boolean), for a width w and a
// parameter k taken from params(w).
struct OpCase {
  const char* name;
  std::function<std::vector<unsigned>(unsigned w, unsigned k)> arg_widths;
  std::function<const Term_*(TermManager& m, const std::vector<const Term_*>& args, unsigned w, unsigned k)> make;
  std::function<std::vector<unsigned>(unsigned w)> params = [](unsigned) { return std::vector<unsigned>{0}; };
  unsigned max_width = 64;  // 1 for Boolean connectives, which have no width
  // For a division or remainder: its value for dividend a of width w and a
  // zero divisor (the term manager folds no division by zero).
  std::function<uint64_t(uint64_t a, unsigned w)> by_zero = nullptr;
  bool quadratic = false;  // a circuit of the order of w^2 gates
};

inline std::ostream& operator<<(std::ostream& out, const OpCase& c) { return out << c.name; }

}  // namespace zolt::bvtest

#endif
