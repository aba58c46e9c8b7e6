// The model transformations (initial reset, simple property, functional
// form, term if-then-else removal) on seeded random models, each checked
// by the explicit-state reference checker: the transformed model has the
// verdict of the original, a counterexample found on it and mapped back
// through the witness chain replays on the original, and an invariant
// found on it and mapped back passes initiation, consecution and safety
// on the original in z3. Fixed cases of the builders and the refusals
// besides.
#include "ic3/model/modelmanager.h"
#include "ic3/model/transitionsystem.h"

#include "reference_checker.h"
#include "smt/solver_process.h"
#include "teld_test_seeds.h"

using zolt::Exception;
using zolt::Term_;
using zolt::TermManager;
using zolt::ic3::ModelManager;
using zolt::ic3::Property;
using zolt::ic3::TransitionSystem;

namespace {

std::string refusal_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.get_msg();
  }
  return "<no error>";
}

// A random model over an integer x, Booleans b and c and an integer input
// (integers range over 0 and 1 in the reference checker).
struct RandomModel {
  explicit RandomModel(unsigned seed) : rng(seed) {
    const zolt::Type* I = m.get_int_type();
    const zolt::Type* B = m.get_bool_type();
    x = var("x", I);
    xn = var("x.next", I);
    b = var("b", B);
    bn = var("b.next", B);
    c = var("c", B);
    cn = var("c.next", B);
    in = var("in", I);
    ts.add_state_var(x, xn);
    ts.add_state_var(b, bn);
    ts.add_state_var(c, cn);
    ts.set_init(m.make_and(m.make_equal(x, num(pick(2))), pick(2) ? b : m.make_not(b)));
    const Term_* x_next[] = {x, m.make_plus(x, num(1)), in, num(0), m.make_plus(x, in)};
    const Term_* b_next[] = {b, m.make_not(b), c, m.make_leq(num(1), x), m.make_equal(in, num(1))};
    const Term_* c_next[] = {c, m.make_not(c), b, m.make_leq(x, in), m.make_and(b, c)};
    const Term_* step = m.make_and(m.make_equal(xn, x_next[pick(5)]), m.make_iff(bn, b_next[pick(5)]));
    ts.set_trans(m.make_and(step, m.make_iff(cn, c_next[pick(5)])));
    const Term_* props[] = {m.make_leq(x, num(0)), m.make_not(m.make_and(b, c)),
                            m.make_or(m.make_not(m.make_equal(x, num(1))), b), m.make_or(c, m.make_leq(x, num(0))),
                            m.make_leq(num(1), x)};
    ts.add_property(props[pick(5)], Property::KIND_INVAR);
  }

  const Term_* var(const char* name, const zolt::Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* num(int n) { return m.make_number(n); }
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  std::mt19937 rng;
  TermManager m;
  TransitionSystem ts{&m};
  const Term_ *x, *xn, *b, *bn, *c, *cn, *in;
};

// A random model whose integers x and y stay in 0 and 1 on every path, so
// that the reference checker's bounded search is exact, with term
// if-then-else in its initial, transition and property formulas; b and c
// are Boolean, i a Boolean input.
struct IteModel {
  explicit IteModel(unsigned seed) : rng(seed) {
    const zolt::Type* I = m.get_int_type();
    const zolt::Type* B = m.get_bool_type();
    x = var("x", I);
    y = var("y", I);
    b = var("b", B);
    c = var("c", B);
    i = var("i", B);
    ts.add_state_var(x, var("x.next", I));
    ts.add_state_var(y, var("y.next", I));
    ts.add_state_var(b, var("b.next", B));
    ts.add_state_var(c, var("c.next", B));
    auto flip = [&](const Term_* t) { return m.make_plus(num(1), m.make_times(num(-1), t)); };
    const Term_* x_init[] = {m.make_equal(x, m.make_term_ite(b, num(0), num(1))), m.make_equal(x, num(0)),
                             m.make_equal(x, m.make_term_ite(c, y, num(1)))};
    // One draw per statement: the same seed gives the same system whatever
    // order the compiler evaluates arguments in.
    const Term_* x0 = x_init[pick(3)];
    const Term_* c0 = pick(2) ? c : m.make_not(c);
    ts.set_init(m.make_and(m.make_and(x0, m.make_equal(y, num(0))), c0));
    const Term_* x_next[] = {x, m.make_term_ite(i, flip(x), x), m.make_term_ite(b, y, num(0)), num(1)};
    const Term_* y_next[] = {y, x, m.make_term_ite(c, num(1), y)};
    const Term_* b_next[] = {b, m.make_not(b), i, m.make_equal(x, num(1))};
    const Term_* c_next[] = {c, m.make_and(b, c), m.make_or(m.make_equal(y, num(0)), i),
                             m.make_equal(m.make_term_ite(i, x, y), num(1))};
    const Term_* x1 = x_next[pick(4)];
    const Term_* y1 = y_next[pick(3)];
    const Term_* b1 = b_next[pick(4)];
    const Term_* c1 = c_next[pick(4)];
    ts.set_trans(m.make_and(m.make_and(m.make_equal(next(x), x1), m.make_equal(next(y), y1)),
                            m.make_and(m.make_iff(next(b), b1), m.make_iff(next(c), c1))));
    const Term_* props[] = {m.make_or(m.make_leq(x, num(0)), b), m.make_not(m.make_and(b, c)), m.make_leq(y, x),
                            m.make_or(m.make_equal(m.make_term_ite(c, x, y), num(0)), m.make_not(b)),
                            m.make_leq(m.make_plus(x, y), num(1))};
    ts.add_property(props[pick(5)], Property::KIND_INVAR);
  }

  const Term_* var(const char* name, const zolt::Type* t) { return m.make_constant(m.make_symbol(name, t)); }
  const Term_* next(const Term_* v) {
    return var((std::string(v->get_symbol()->get_name()) + ".next").c_str(), v->get_symbol()->get_output_type());
  }
  const Term_* num(int n) { return m.make_number(n); }
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

  std::mt19937 rng;
  TermManager m;
  TransitionSystem ts{&m};
  const Term_ *x, *y, *b, *c, *i;
};

// The formula of a clause set: a conjunction of disjunctions of literals.
const Term_* cnf_term(TermManager& m, const Property::Witness& clauses) {
  const Term_* all = m.get_true_term();
  for (const auto& clause : clauses) {
    const Term_* any = m.get_false_term();
    for (zolt::TheoryLit l : clause) {
      const Term_* atom = reinterpret_cast<const Term_*>(l & ~zolt::TheoryLit(1));
      any = m.make_or(any, (l & 1) ? m.make_not(atom) : atom);
    }
    all = m.make_and(all, any);
  }
  return all;
}

enum Step { RESET, SIMPLE, FUNCTIONAL, ITE };

void apply_steps(ModelManager& mm, const std::vector<Step>& steps) {
  for (Step s : steps) {
    if (s == RESET) mm.add_initial_reset();
    if (s == SIMPLE) mm.make_simple_property(0);
    if (s == FUNCTIONAL) mm.make_functional();
    if (s == ITE) mm.remove_ites();
  }
}

TEST(IC3Transformations, IteModelsKeepTheirVerdictsAndCounterexamples) {
  // The functional form's inputs make the search too wide with the
  // constants of removed if-then-else; the other test covers it.
  const std::vector<std::vector<Step>> sequences = {{ITE}, {ITE, RESET}, {RESET, ITE}, {SIMPLE, ITE}};
  int violated = 0, held = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_TRANSFORM_SEEDS", {1, 2, 3, 4, 5, 6})) {
    for (const std::vector<Step>& steps : sequences) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", sequence " << &steps - sequences.data());
      IteModel r(seed);
      ModelManager original(&r.m);
      original.init(r.ts);
      ModelManager changed(&r.m);
      changed.init(r.ts);
      apply_steps(changed, steps);
      const auto expected = ic3_test::find_counterexample(original, 0);
      const auto found = ic3_test::find_counterexample(changed, 0);
      ASSERT_EQ(found.has_value(), expected.has_value());
      if (!found) {
        ++held;
        continue;
      }
      ++violated;
      Property::Witness w = ic3_test::as_witness(r.m, *found);
      // A constant that stands for a term of the transition formula is
      // free in the last state, which has no successor: its literals there
      // say nothing of the original model.
      std::vector<zolt::TheoryLit>& last = w.back();
      last.erase(std::remove_if(last.begin(), last.end(),
                                [&](zolt::TheoryLit l) {
                                  const Term_* atom = reinterpret_cast<const Term_*>(l & ~zolt::TheoryLit(1));
                                  return r.m.is_equality(atom->get_symbol()) &&
                                         !original.is_statevar(atom->get_child(0));
                                }),
                 last.end());
      int loop = -1;
      changed.set_witness(0, Property::STATUS_FALSE, w, loop);
      const Property& p = changed.properties()[0];
      EXPECT_EQ(ic3_test::replays(r.m, original, 0, *p.witness), "");
      EXPECT_EQ(p.witness->size(), expected->size());
    }
  }
  EXPECT_GT(violated, 0);
  EXPECT_GT(held, 0);
}

// An invariant of the transformed model: the reachable states projected on
// the caller's state variables and the Boolean variables of the
// transformations, as the clauses that block every unreachable projected
// state, with the range of each integer. Mapped back through the chain it
// must be an inductive invariant of the original model that implies its
// property; z3 decides the three checks over unbounded integers.
TEST(IC3Transformations, MappedBackInvariantsAreInvariantsOfTheOriginal) {
  const std::vector<std::vector<Step>> sequences = {{RESET},      {SIMPLE},        {ITE},
                                                    {ITE, RESET}, {RESET, SIMPLE}, {ITE, SIMPLE}};
  std::string script = "(set-option :print-success false)\n";
  std::vector<std::string> what;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_TRANSFORM_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8})) {
    for (const std::vector<Step>& steps : sequences) {
      const std::string tag =
          "seed " + std::to_string(seed) + ", sequence " + std::to_string(&steps - sequences.data());
      IteModel r(seed);
      TermManager& m = r.m;
      ModelManager original(&m);
      original.init(r.ts);
      if (ic3_test::find_counterexample(original, 0)) continue;
      ModelManager changed(&m);
      changed.init(r.ts);
      apply_steps(changed, steps);

      std::vector<const Term_*> kept;
      for (const Term_* v : changed.statevars()) {
        if (original.is_statevar(v) || v->get_symbol()->get_output_type() == m.get_bool_type()) kept.push_back(v);
      }
      std::set<ic3_test::Assignment> reached;
      for (const ic3_test::Assignment& s : ic3_test::reachable_states(changed)) {
        ic3_test::Assignment projected;
        for (const Term_* v : kept) projected[v] = s.at(v);
        reached.insert(projected);
      }
      auto literal = [&](const Term_* v, long value, bool negate) {
        if (v->get_symbol()->get_output_type() == m.get_bool_type()) return zolt::mk_tlit(v, (value == 0) != negate);
        return zolt::mk_tlit(m.make_equal(v, m.make_number(static_cast<int>(value))), negate);
      };
      Property::Witness inv;
      for (const Term_* v : kept) {
        if (v->get_symbol()->get_output_type() != m.get_bool_type())
          inv.push_back({literal(v, 0, false), literal(v, 1, false)});
      }
      for (const ic3_test::Assignment& s : ic3_test::all_assignments(m, kept)) {
        if (reached.count(s)) continue;
        std::vector<zolt::TheoryLit> block;
        for (const auto& [v, value] : s) block.push_back(literal(v, value, true));
        inv.push_back(block);
      }
      int loop = -1;
      changed.set_witness(0, Property::STATUS_TRUE, inv, loop);
      const Term_* I = cnf_term(m, *changed.properties()[0].witness);

      script += "(reset)\n(set-option :print-success false)\n";
      for (const auto* vars : {&original.statevars(), &original.nextstatevars(), &original.inputs()}) {
        for (const Term_* v : *vars) {
          script += "(declare-fun " + ic3_test::smt_text(m, v) + " () " +
                    (v->get_symbol()->get_output_type() == m.get_bool_type() ? "Bool" : "Int") + ")\n";
        }
      }
      const Term_* checks[] = {
          m.make_and(original.init_formula(), m.make_not(I)),
          m.make_and(m.make_and(I, original.trans_formula()), m.make_not(original.next(I))),
          m.make_and(I, m.make_not(original.properties()[0].formula)),
      };
      const char* names[] = {"initiation", "consecution", "safety"};
      for (int k = 0; k < 3; ++k) {
        script += "(push 1)\n(assert " + ic3_test::smt_text(m, checks[k]) + ")\n(check-sat)\n(pop 1)\n";
        what.push_back(tag + ": " + names[k]);
      }
    }
  }
  ASSERT_GT(what.size(), 12u) << "too few seeds with a property that holds";
  const std::vector<std::string> got = smt_test::run_solver_lines("z3", script);
  ASSERT_EQ(got.size(), what.size()) << smt_test::run_solver_text("z3", script).substr(0, 2000);
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], "unsat") << what[k];
}

TEST(IC3Transformations, RemoveItesFixedCases) {
  TermManager m;
  const zolt::Type* I = m.get_int_type();
  const zolt::Type* B = m.get_bool_type();
  auto var = [&](const std::string& n, const zolt::Type* t) { return m.make_constant(m.make_symbol(n, t)); };
  const Term_* x = var("x", I);
  const Term_* c = var("c", B);

  // Nothing to remove: variables and chain stay.
  TransitionSystem plain(&m);
  plain.add_state_var(x, var("x.next", I));
  plain.set_init(m.make_equal(x, m.make_number(1)));
  plain.add_property(m.make_leq(x, m.make_number(3)), Property::KIND_INVAR);
  ModelManager flat(&m);
  flat.init(plain);
  flat.remove_ites();
  EXPECT_EQ(flat.statevars().size(), 1u);
  EXPECT_EQ(flat.init_formula(), m.make_equal(x, m.make_number(1)));
  Property::Witness w = {{zolt::mk_tlit(x, true)}};
  int loop = -1;
  flat.set_witness(0, Property::STATUS_FALSE, w, loop);
  EXPECT_EQ(*flat.properties()[0].witness, (Property::Witness{{zolt::mk_tlit(x, true)}}));

  // x = ite(c, 1, 2): a fresh state variable with a ".next" copy, the
  // definition in both formulas, and witnesses written over the ite.
  TransitionSystem ts(&m);
  ts.add_state_var(x, var("x.next", I));
  ts.add_state_var(c, var("c.next", B));
  const Term_* ite = m.make_term_ite(c, m.make_number(1), m.make_number(2));
  ts.set_init(m.make_equal(x, ite));
  ts.add_property(m.make_leq(x, m.make_number(3)), Property::KIND_INVAR);
  ModelManager mm(&m);
  mm.init(ts);
  mm.remove_ites();
  ASSERT_GT(mm.statevars().size(), 2u);
  for (std::size_t k = 1; k < mm.statevars().size(); ++k) {
    EXPECT_LT(mm.statevars()[k - 1]->get_id(), mm.statevars()[k]->get_id());
  }
  const Term_* fresh = nullptr;
  for (std::size_t k = 0; k < mm.statevars().size(); ++k) {
    const Term_* v = mm.statevars()[k];
    EXPECT_EQ(mm.next_var(v), mm.nextstatevars()[k]);
    if (v != x && v != c) {
      fresh = v;
      EXPECT_EQ(std::string(mm.nextstatevars()[k]->get_symbol()->get_name()),
                std::string(v->get_symbol()->get_name()) + ".next");
    }
  }
  ASSERT_NE(fresh, nullptr);
  // The formulas hold no ite any more; each evaluation pins the constant.
  ic3_test::Evaluator eval(m);
  EXPECT_TRUE(eval(mm.init_formula(), {{x, 1}, {c, 1}, {fresh, 1}}));
  EXPECT_FALSE(eval(mm.init_formula(), {{x, 1}, {c, 1}, {fresh, 2}}));
  EXPECT_FALSE(eval(mm.init_formula(), {{x, 2}, {c, 1}, {fresh, 2}}));
  EXPECT_TRUE(eval(mm.trans_formula(), {{x, 2}, {c, 0}, {fresh, 2}}));
  EXPECT_FALSE(eval(mm.trans_formula(), {{x, 2}, {c, 0}, {fresh, 1}}));
  Property::Witness cex = {{zolt::mk_tlit(m.make_equal(fresh, m.make_number(2))), zolt::mk_tlit(c, true)}};
  mm.set_witness(0, Property::STATUS_FALSE, cex, loop);
  EXPECT_EQ(*mm.properties()[0].witness,
            (Property::Witness{{zolt::mk_tlit(m.make_equal(ite, m.make_number(2))), zolt::mk_tlit(c, true)}}));
}

// The bounds remove_ites records for the constants of if-then-else terms
// whose branches are numbers, or such terms: the hull of the branches'
// ranges, inner terms included; a branch of any other kind gives none.
TEST(IC3Transformations, RemoveItesBoundsConstantsOfNumericBranches) {
  struct Case {
    const char* what;
    // ranges (lo, hi) expected, one per bounded constant
    std::vector<std::pair<int, int>> ranges;
  };
  const std::vector<Case> cases = {{"ite(c, 3, -5)", {{-5, 3}}},
                                   {"ite(c, 1, ite(d, 7, 4))", {{1, 7}, {4, 7}}},
                                   {"ite(c, ite(d, -2, 0), ite(d, 6, 5))", {{-2, 6}, {-2, 0}, {5, 6}}},
                                   {"ite(c, y, 2)", {}},
                                   {"ite(c, y, ite(d, 1, 2))", {{1, 2}}}};
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE(cases[k].what);
    TermManager m;
    const zolt::Type* I = m.get_int_type();
    const zolt::Type* B = m.get_bool_type();
    auto var = [&](const std::string& n, const zolt::Type* t) { return m.make_constant(m.make_symbol(n, t)); };
    auto num = [&](int v) { return m.make_number(v); };
    const Term_* x = var("x", I);
    const Term_* y = var("y", I);
    const Term_* c = var("c", B);
    const Term_* d = var("d", B);
    const Term_* terms[] = {m.make_term_ite(c, num(3), num(-5)),
                            m.make_term_ite(c, num(1), m.make_term_ite(d, num(7), num(4))),
                            m.make_term_ite(c, m.make_term_ite(d, num(-2), num(0)), m.make_term_ite(d, num(6), num(5))),
                            m.make_term_ite(c, y, num(2)), m.make_term_ite(c, y, m.make_term_ite(d, num(1), num(2)))};
    TransitionSystem ts(&m);
    ts.add_state_var(x, var("x.next", I));
    ts.add_state_var(y, var("y.next", I));
    ts.add_state_var(c, var("c.next", B));
    ts.add_state_var(d, var("d.next", B));
    ts.set_init(m.make_equal(x, num(0)));
    // In the transition relation, as the provers' models have them.
    ts.set_trans(m.make_equal(var("x.next", I), m.make_plus(x, terms[k])));
    ts.add_property(m.make_leq(x, num(9)), Property::KIND_INVAR);
    ModelManager mm(&m);
    mm.init(ts);
    mm.remove_ites();
    std::vector<std::pair<int, int>> found;
    for (const Term_* v : mm.statevars()) {
      if (v == x || v == y || v == c || v == d) continue;
      for (int lo = -9; lo <= 9; ++lo) {
        for (int hi = lo; hi <= 9; ++hi) {
          const auto& b = mm.ite_bounds();
          if (std::count(b.begin(), b.end(), m.make_leq(num(lo), v)) != 0 &&
              std::count(b.begin(), b.end(), m.make_leq(v, num(hi))) != 0) {
            found.emplace_back(lo, hi);
          }
        }
      }
    }
    std::vector<std::pair<int, int>> expected = cases[k].ranges;
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_EQ(mm.ite_bounds().size(), 2 * expected.size());
  }
}

// A user's symbol of the name remove_ites would give a copy is left alone.
TEST(IC3Transformations, RemoveItesCopiesAvoidTheCallersSymbols) {
  TermManager m;
  const zolt::Type* I = m.get_int_type();
  auto var = [&](const std::string& n, const zolt::Type* t) { return m.make_constant(m.make_symbol(n, t)); };
  const Term_* x = var("x", I);
  const Term_* c = var("c", m.get_bool_type());
  TransitionSystem ts(&m);
  ts.add_state_var(x, var("x.next", I));
  ts.add_state_var(c, var("c.next", m.get_bool_type()));
  ts.set_init(m.make_equal(x, m.make_term_ite(c, m.make_number(1), m.make_number(2))));
  // A first run shows the names; a second term manager holds them already.
  std::vector<std::string> copies;
  {
    ModelManager probe(&m);
    probe.init(ts);
    probe.remove_ites();
    for (const Term_* v : probe.nextstatevars()) copies.push_back(v->get_symbol()->get_name());
  }
  TermManager m2;
  std::vector<const Term_*> users;
  for (const std::string& n : copies) users.push_back(m2.make_constant(m2.make_symbol(n, m2.get_int_type())));
  const Term_* x2 = m2.make_constant(m2.make_symbol("x", m2.get_int_type()));
  const Term_* c2 = m2.make_constant(m2.make_symbol("c", m2.get_bool_type()));
  TransitionSystem ts2(&m2);
  ts2.add_state_var(x2, m2.make_constant(m2.make_symbol("x.nx", m2.get_int_type())));
  ts2.add_state_var(c2, m2.make_constant(m2.make_symbol("c.nx", m2.get_bool_type())));
  ts2.set_init(m2.make_equal(x2, m2.make_term_ite(c2, m2.make_number(1), m2.make_number(2))));
  ModelManager mm(&m2);
  mm.init(ts2);
  mm.remove_ites();
  ASSERT_GT(mm.statevars().size(), 2u);
  for (const Term_* v : mm.nextstatevars()) {
    EXPECT_EQ(std::find(users.begin(), users.end(), v), users.end()) << v->get_symbol()->get_name();
  }
}

TEST(IC3Transformations, RandomModelsKeepTheirVerdictsAndCounterexamples) {
  const std::vector<std::vector<Step>> sequences = {
      {RESET}, {SIMPLE}, {FUNCTIONAL}, {RESET, SIMPLE}, {SIMPLE, FUNCTIONAL}, {FUNCTIONAL, SIMPLE}};
  int violated = 0, held = 0;
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_IC3_TRANSFORM_SEEDS", {1, 2, 3, 4, 5})) {
    for (const std::vector<Step>& steps : sequences) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", sequence " << &steps - sequences.data());
      RandomModel r(seed);
      ModelManager original(&r.m);
      original.init(r.ts);
      ModelManager changed(&r.m);
      changed.init(r.ts);
      for (Step s : steps) {
        if (s == RESET) changed.add_initial_reset();
        if (s == SIMPLE) changed.make_simple_property(0);
        if (s == FUNCTIONAL) changed.make_functional();
      }
      const auto expected = ic3_test::find_counterexample(original, 0);
      const auto found = ic3_test::find_counterexample(changed, 0);
      ASSERT_EQ(found.has_value(), expected.has_value());
      if (!found) {
        ++held;
        continue;
      }
      ++violated;
      Property::Witness w = ic3_test::as_witness(r.m, *found);
      int loop = -1;
      changed.set_witness(0, Property::STATUS_FALSE, w, loop);
      const Property& p = changed.properties()[0];
      EXPECT_EQ(p.status, Property::STATUS_FALSE);
      EXPECT_EQ(ic3_test::replays(r.m, original, 0, *p.witness), "");
      // A shortest counterexample stays shortest: the reset step is gone.
      EXPECT_EQ(p.witness->size(), expected->size());
      EXPECT_EQ(p.loopback, -1);
    }
  }
  // The seeds reach both verdicts.
  EXPECT_GT(violated, 0);
  EXPECT_GT(held, 0);
}

class TransformFixture : public ::testing::Test {
 protected:
  const Term_* var(const std::string& name, const zolt::Type* t) { return m.make_constant(m.make_symbol(name, t)); }

  TermManager m;
};

TEST_F(TransformFixture, InitialReset) {
  TransitionSystem ts(&m);
  const Term_* a = var("a", m.get_bool_type());
  const Term_* x = var("x", m.get_int_type());
  ts.add_state_var(a, var("a.next", m.get_bool_type()));
  ts.add_state_var(x, var("x.next", m.get_int_type()));
  ts.set_init(a);
  ts.add_property(m.make_leq(x, m.make_number(4)), Property::KIND_INVAR);

  // A Boolean initial formula needs no reset.
  ModelManager boolean(&m);
  boolean.init(ts);
  boolean.add_initial_reset();
  EXPECT_EQ(boolean.reset_var(), nullptr);
  EXPECT_EQ(boolean.init_formula(), a);

  ts.add_init(m.make_equal(x, m.make_number(0)));
  ModelManager mm(&m);
  mm.init(ts);
  mm.add_initial_reset();
  const Term_* r = mm.reset_var();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(mm.init_formula(), r);
  EXPECT_EQ(mm.properties()[0].formula, m.make_or(r, m.make_leq(x, m.make_number(4))));
  EXPECT_EQ(mm.get_property_premise(), r);
  EXPECT_EQ(refusal_of([&] { mm.make_functional(); }), "initial reset detected, can't make functional");

  // A counterexample of three states comes back as two, its loop-back one
  // smaller; an invariant loses the clauses about the reset state only.
  const zolt::TheoryLit xa = zolt::mk_tlit(a), rl = zolt::mk_tlit(r);
  Property::Witness cex = {{rl, xa}, {zolt::mk_tlit(r, true), xa}, {zolt::mk_tlit(r, true), xa ^ 1}};
  int loop = 2;
  mm.set_witness(0, Property::STATUS_FALSE, cex, loop);
  EXPECT_EQ(*mm.properties()[0].witness, (Property::Witness{{xa}, {xa ^ 1}}));
  EXPECT_EQ(mm.properties()[0].loopback, 1);

  Property::Witness inv = {{zolt::mk_tlit(r, true), xa}, {rl, xa}};
  loop = -1;
  mm.set_witness(0, Property::STATUS_TRUE, inv, loop);
  EXPECT_EQ(*mm.properties()[0].witness, (Property::Witness{{xa}}));
}

TEST_F(TransformFixture, SimplePropertyAndFunctionalForm) {
  TransitionSystem ts(&m);
  const Term_* a = var("a", m.get_bool_type());
  const Term_* x = var("x", m.get_int_type());
  const Term_* p = var("p", m.get_int_type());
  ts.add_state_var(a, var("a.next", m.get_bool_type()));
  ts.add_state_var(x, var("x.next", m.get_int_type()));
  ts.add_state_var(p, var("p.next", m.get_int_type()));
  ts.add_parameter(p);
  ts.set_init(m.make_equal(x, p));
  ts.add_property(a, Property::KIND_INVAR);
  ts.add_property(m.make_leq(x, m.make_number(1)), Property::KIND_INVAR);
  const Term_* gt0 = m.make_not(m.make_leq(x, m.make_number(0)));
  ts.add_property(gt0, Property::KIND_INVAR);

  ModelManager mm(&m);
  mm.init(ts);
  // A property that is a state variable already stays.
  const std::size_t vars = mm.statevars().size();
  mm.make_simple_property(0);
  EXPECT_EQ(mm.statevars().size(), vars);
  mm.make_simple_property(2);
  const Term_* s = mm.properties()[2].formula;
  EXPECT_STREQ(s->get_symbol()->get_name(), ".prop2");
  EXPECT_TRUE(mm.is_statevar(s));
  Property::Witness w = {{zolt::mk_tlit(s)}};
  int loop = -1;
  mm.set_witness(2, Property::STATUS_FALSE, w, loop);
  EXPECT_EQ(*mm.properties()[2].witness, (Property::Witness{{zolt::mk_tlit(gt0)}}));

  // The functional form: an input per state variable but the parameter,
  // and a second call changes nothing.
  mm.make_functional();
  EXPECT_TRUE(mm.is_functional());
  EXPECT_TRUE(mm.features() & ModelManager::FEAT_FUNCTIONAL);
  EXPECT_NE(mm.get_property_premise(), nullptr);
  std::vector<std::string> inputs;
  for (const Term_* i : mm.inputs()) inputs.push_back(i->get_symbol()->get_name());
  EXPECT_EQ(std::set<std::string>(inputs.begin(), inputs.end()),
            (std::set<std::string>{".inputa", ".inputx", ".input.prop2"}));
  const Term_* trans = mm.trans_formula();
  const std::size_t count = mm.statevars().size();
  mm.make_functional();
  EXPECT_EQ(mm.trans_formula(), trans);
  EXPECT_EQ(mm.statevars().size(), count);
  // A reset already made by the functional form makes the reset a no-op.
  mm.add_initial_reset();
  EXPECT_EQ(mm.trans_formula(), trans);
}

}  // namespace
