// Model reconstruction end to end: random small problems over Booleans,
// bit-vectors, integers and uninterpreted functions go through the
// preprocessing chain as a solver instance runs it (top-level propagation,
// free coding, constraint encoding, polarity recording), are converted to
// clauses for the engine with its theories, and on a satisfiable answer the
// model store gives values to the input terms. Every original formula must
// evaluate to true under those values, checked twice: by the store itself
// and by substituting the values into the formula and folding it, with the
// uninterpreted functions read as tables that must be functional. z3 then
// checks both the models (the formulas with the values pinned are
// satisfiable) and the engine's unsatisfiable answers.
#include "smt/preprocessing/preprocessing_test_util.h"

#include "smt/dpll/dpllsolver.h"
#include "smt/dpll/theorymanager.h"
#include "smt/preprocessing/constraintencoder.h"
#include "smt/preprocessing/modelstore.h"
#include "smt/terms/polaritychecker.h"
#include "smt/rewriting/toplevelpropagator.h"
#include "smt/rewriting/freecoder.h"
#include "smt/terms/smtlibtermprinter.h"
#include "smt/solver_process.h"

#include <map>
#include <sstream>
#include <memory>
#include <random>
#include <unistd.h>

namespace zolt::testutil {
namespace {

// One solver instance's worth of components over one term manager.
struct Instance {
  // The manager is declared first, so it is destroyed last: the members below were built with its
  // address, and the terms they hold belong to it.
  TermManager m;
  StdTermSimplifier simp{&m};
  Configuration cfg;
  // The three preprocessing stages all receive this one stack, and the model store later reads it
  // to get from the engine's model back to the input terms. It keeps growing over all formulas of
  // a round.
  RewriteStack stack;
  std::unique_ptr<ToplevelPropagator> tlp;
  std::unique_ptr<FreeCoder> coder;
  std::unique_ptr<ConstraintEncoder> encoder;
  PolarityChecker polarity{&m};
  std::unique_ptr<DpllSolver> engine;
  std::unique_ptr<TheoryManager> tm;
  // Maps a term to its engine variable. For and, or and iff an entry also means that the defining
  // clauses were issued, or are being issued, so nothing but var_of should insert here.
  hsh::HashMap<const Term_*, int> cnf_vars;

  // The order matters: the simplifier is in place before any component can build terms, and the
  // engine exists before the theory manager, which takes its pointer. The last call ties the two
  // together in the other direction.
  Instance() {
    m.set_simplifier(&simp);
    m.set_simplify_enabled(true);
    cfg.model_generation = true;
    tlp = std::make_unique<ToplevelPropagator>(&m, &stack, true, true, cfg.theory.na.div_by_zero_mode == 1);
    coder = std::make_unique<FreeCoder>(&m, &stack);
    encoder = std::make_unique<ConstraintEncoder>(&m, ConstraintEncoder::config(), &stack);
    engine = std::make_unique<DpllSolver>(&cfg.dpll, &m);
    tm = std::make_unique<TheoryManager>(&cfg.theory, &m, engine.get());
    engine->set_theory_manager(tm.get());
  }
  ~Instance() {
    // The components go before the manager they point into.
    tm.reset();
    // The theory manager was given the engine's pointer, so it goes before the engine.
    engine.reset();
    encoder.reset();
    coder.reset();
    tlp.reset();
    // simp is declared after m and therefore dies before it. Clearing the pointer keeps the
    // manager from referring to a destroyed simplifier while it is torn down itself.
    m.set_simplifier(nullptr);
  }

  // The preprocessing chain of one assertion, in the solver's order.
  const Term_* preprocess(const Term_* f) {
    // The free coder's session brackets one assertion: it is opened before propagation and closed
    // after coding. The result may differ from f in its terms, so callers keep the original
    // formula for the model check.
    coder->open_session();
    f = (*tlp)(f, 0);
    f = (*coder)(f);
    const Term_* restored = nullptr;
    coder->close_session(restored);
    // close_session hands back a formula through its argument, which may stay null. When it is
    // neither null nor true it is part of the assertion, and dropping it would leave the engine
    // with a weaker problem. It is joined before encoding so that its constructs are encoded too.
    if (restored && restored != m.get_true_term()) {
      f = m.make_and(f, restored);
    }
    f = (*encoder)(f);
    // Polarities are recorded on the final form, the same term the caller turns into clauses,
    // because the model store is given this checker along with the engine's assignment.
    polarity.add_formula(f);
    return f;
  }

  int var_of(const Term_* t) {
    // One term must keep one variable: a second proxy for the same atom would let the engine give
    // its two occurrences different truth values.
    auto it = cnf_vars.find(t);
    if (it != cnf_vars.end()) {
      return it->second;
    }
    int v = 0;
    engine->make_proxy(t, &v);
    engine->set_problem_var(v, true);
    cnf_vars[t] = v;
    return v;
  }

  void clause(std::vector<dpll::Lit> lits) { engine->add_clause_inplace(lits); }

  // The literal of a formula, with definitions for its connectives.
  dpll::Lit lit_of(const Term_* t) {
    // A literal carries its sign in the lowest bit, so ^ 1 negates it. A negation therefore needs
    // no variable or clauses of its own: not p is the literal of p flipped, and a double negation
    // flips back.
    const Symbol* s = t->get_symbol();
    if (s == m.get_not_symbol()) {
      return lit_of(t->get_child(0)) ^ 1;
    }
    // Both truth constants share the variable of true, which a unit clause fixes. False is the
    // negative literal of that variable. The unit is added again at each occurrence, which changes
    // nothing logically.
    if (t == m.get_true_term() || t == m.get_false_term()) {
      const int v = var_of(m.get_true_term());
      clause({dpll::mk_lit(v)});
      return dpll::mk_lit(v, t == m.get_false_term());
    }
    // This must be read before var_of, which inserts the term. Asked afterwards, it would hold for
    // each term and no connective would ever get its defining clauses.
    const bool known = cnf_vars.count(t) != 0;
    const int v = var_of(t);
    const dpll::Lit x = dpll::mk_lit(v);
    if (known) {
      return x;
    }
    if (s == m.get_and_symbol() || s == m.get_or_symbol()) {
      const bool is_and = s == m.get_and_symbol();
      // Collects the one long clause of the definition. For x = (a and b) it becomes x, not a, not
      // b; for x = (a or b) it becomes not x, a, b. Together with the short clauses in the loop, x
      // is equivalent to the connective in both directions.
      std::vector<dpll::Lit> big{is_and ? x : x ^ 1};
      for (const Term_* c : *t) {
        const dpll::Lit a = lit_of(c);
        // and: x -> a; or: a -> x.
        clause(is_and ? std::vector<dpll::Lit>{x ^ 1, a} : std::vector<dpll::Lit>{a ^ 1, x});
        big.push_back(is_and ? a ^ 1 : a);
      }
      clause(big);
    } else if (s == m.get_iff_symbol()) {
      // Four clauses, one for each assignment in which x disagrees with a = b. With x and a true
      // and b false, the first clause has no true literal left. Terms of other kinds, such as
      // equalities and comparisons, get no clauses here: the proxy alone connects them to the
      // engine.
      const dpll::Lit a = lit_of(t->get_child(0));
      const dpll::Lit b = lit_of(t->get_child(1));
      clause({x ^ 1, a ^ 1, b});
      clause({x ^ 1, a, b ^ 1});
      clause({x, a, b});
      clause({x, a ^ 1, b ^ 1});
    }
    return x;
  }

  // The definitions are added while lit_of runs; the unit clause then makes the root literal true.
  void assert_formula(const Term_* f) { clause({lit_of(f)}); }
};

// The vocabulary of one problem.
struct Vocab {
  // Propositions, 4-bit vectors and arithmetic constants. The sort of x, and with it the signature
  // of f, changes from round to round, while g maps 4-bit vectors to 4-bit vectors.
  std::vector<const Term_*> p, b, x;
  const Symbol* f = nullptr;
  const Symbol* g = nullptr;
};

const Term_* random_atom(TermManager& m, const Vocab& v, std::mt19937& rng) {
  auto pick = [&](const std::vector<const Term_*>& from) { return from[rng() % from.size()]; };
  auto bvc = [&]() { return m.make_bv_number(static_cast<int>(rng() % 16), 4); };
  auto bvop = [&](const Term_* a, const Term_* c) -> const Term_* {
    switch (rng() % 7) {
      case 0:
        return m.make_bv_add(a, c);
      case 1:
        return m.make_bv_sub(a, c);
      case 2:
        return m.make_bv_xor(a, c);
      case 3:
        // The constant factor is odd, between 1 and 15, and odd numbers are invertible modulo 16:
        // 3 * 11 = 33 = 1, so a * 3 = 1 has the single solution a = 11. An even factor could leave
        // the equation without a solution, as in a * 2 = 1.
        return m.make_bv_mul(a, rng() % 2 ? c : m.make_bv_number(static_cast<int>(2 * (rng() % 8) + 1), 4));
      case 4:
        return m.make_bv_and(a, c);
      case 5:
        return m.make_bv_not(a);
      default:
        return m.make_bv_neg(a);
    }
  };
  switch (rng() % 16) {
    case 14:
    case 15: {
      // An operator with one unconstrained operand and one that a clause
      // constrains: the calculator inverts the operator on the value the
      // engine chose for the other.
      const Term_* a = v.b[rng() % 2];
      const Term_* c = v.b[2 + rng() % 2];
      const auto draw1 = bvop(a, c);
      const auto draw2 = bvc();
      const auto draw3 = m.make_equal(draw1, draw2);
      const auto draw4 = m.make_equal(c, bvc());
      const auto draw5 = pick(v.p);
      const auto draw6 = m.make_or(draw4, draw5);
      return m.make_and(draw3, draw6);
    }
    case 0:
      return pick(v.p);
    case 1: {
      // The picks are separate statements because C++ leaves the evaluation order of arguments
      // open. Nested in the call, they could use the generator in a different order under another
      // compiler, and the same seed would give another atom.
      const auto draw1 = pick(v.p);
      const auto draw2 = pick(v.p);
      return m.make_iff(draw1, draw2);
    }
    case 2: {
      const auto draw1 = pick(v.b);
      const auto draw2 = pick(v.b);
      const auto draw3 = pick(v.b);
      const auto draw4 = bvop(draw2, draw3);
      return m.make_equal(draw1, draw4);
    }
    case 3:
      // A fixed operand half the time: the calculators then invert.
      {
        const auto draw1 = pick(v.b);
        const auto draw2 = rng() % 2 ? pick(v.b) : bvc();
        const auto draw3 = bvop(draw1, draw2);
        return m.make_equal(draw3, bvc());
      }
    case 4: {
      const Term_* a = pick(v.b);
      const Term_* c = rng() % 3 ? pick(v.b) : bvc();
      switch (rng() % 4) {
        case 0:
          return m.make_bv_ult(a, c);
        case 1:
          return m.make_bv_ule(a, c);
        case 2:
          return m.make_bv_slt(a, c);
        default:
          return m.make_bv_sle(a, c);
      }
    }
    case 5: {
      const auto draw1 = pick(v.b);
      const auto draw2 = bvc();
      return m.make_equal(draw1, draw2);
    }
    case 6: {
      const auto draw1 = pick(v.b);
      const auto draw2 = pick(v.b);
      return m.make_equal(draw1, draw2);
    }
    case 7: {
      const auto draw1 = pick(v.p);
      const auto draw2 = pick(v.b);
      const auto draw3 = pick(v.b);
      const auto draw4 = m.make_term_ite(draw1, draw2, draw3);
      return m.make_equal(draw4, rng() % 2 ? bvc() : pick(v.b));
    }
    case 8: {
      const auto draw1 = pick(v.x);
      const auto draw2 = pick(v.x);
      // Offsets run from -2 to 2. The cast comes before the subtraction because rng() is unsigned:
      // a draw of 0 minus 2 would otherwise wrap to a huge number.
      const auto draw3 = m.make_number(static_cast<int>(rng() % 5) - 2);
      const auto draw4 = m.make_plus(draw2, draw3);
      return m.make_equal(draw1, draw4);
    }
    case 9:
      return m.make_equal(m.make_term(v.f, {pick(v.x)}), pick(v.x));
    case 10: {
      const auto draw1 = pick(v.x);
      const auto draw2 = m.make_number(static_cast<int>(rng() % 5) - 2);
      return m.make_leq(draw1, draw2);
    }
    case 11: {
      const auto draw1 = pick(v.x);
      const auto draw2 = m.make_number(static_cast<int>(rng() % 5) - 2);
      return m.make_equal(draw1, draw2);
    }
    case 12:
      return m.make_equal(m.make_term(v.g, {pick(v.b)}), pick(v.b));
    default: {
      // Bits 3 down to 2 are the upper half of a 4-bit vector, so the other side is a 2-bit number
      // from 0 to 3.
      const auto draw1 = m.make_bv_extract(3, 2, pick(v.b));
      const auto draw2 = m.make_bv_number(static_cast<int>(rng() % 4), 2);
      return m.make_equal(draw1, draw2);
    }
  }
}

const Term_* random_literal(TermManager& m, const Vocab& v, std::mt19937& rng) {
  const Term_* a = random_atom(m, v, rng);
  return rng() % 4 == 0 ? m.make_not(a) : a;
}

// Whether a bit-vector operator other than equality is left: no theory
// solver of this program reasons about those yet, so the engine's answer
// would not be a model of them.
bool has_bv_operator(TermManager& m, const Term_* t, hsh::HashSet<const Term_*>& seen) {
  // Visiting a shared subterm once keeps the walk linear in the size of the term graph. Answering
  // false on a repeat is right, since an operator found on the first visit would already have
  // ended the whole search.
  if (!seen.insert(t).second) {
    return false;
  }
  const SymbolTag::tag tag = m.get_tag(t->get_symbol());
  // The test relies on the declaration order of the tags: whatever lies from BV_CONCAT to BV_SEXT
  // counts as an operator. A tag added inside or outside that range changes which rounds are
  // skipped.
  if (tag >= SymbolTag::BV_CONCAT && tag <= SymbolTag::BV_SEXT) {
    return true;
  }
  for (const Term_* c : *t) {
    if (has_bv_operator(m, c, seen)) {
      return true;
    }
  }
  return false;
}

void collect_leaves(TermManager& m, const Term_* t, std::vector<const Term_*>& consts, std::vector<const Term_*>& apps,
                    hsh::HashSet<const Term_*>& seen) {
  // The caller passes the same set for all formulas of a round, so a constant or application they
  // share is collected once. Children are visited first, which puts inner applications ahead of
  // outer ones.
  if (!seen.insert(t).second) {
    return;
  }
  for (const Term_* c : *t) {
    collect_leaves(m, c, consts, apps, seen);
  }
  const Symbol* s = t->get_symbol();
  if (m.is_constant(s)) {
    consts.push_back(t);
  } else if (m.is_uninterpreted_function(s)) {
    apps.push_back(t);
  }
}

void add_oracle_query(std::string& script, TermManager& m, const Term_* q) {
  SmtLib2TermPrinter printer(&m, nullptr);
  std::ostringstream out;
  printer.print_formula(out, q);
  // The printed text brings its own declarations, and push and pop confine them to this query.
  // Without that, x0 declared Int in one round would clash with x0 declared Real in the next. Each
  // query yields one answer line, which is how answers are matched with the expected list.
  script.append("(push 1)\n").append(out.str()).append("(check-sat)\n(pop 1)\n");
}

// Each round ends in one of three ways: skipped, unsatisfiable with one query for z3, or
// satisfiable with the store's values checked here and then pinned in a query. The z3 script is
// collected over all rounds and run once at the end.
TEST(ModelStoreHarness, EveryInputFormulaHoldsUnderTheReconstructedModel) {
  std::string script;
  // What z3 must answer for each query, with the round it shows.
  std::vector<std::pair<std::string, std::string>> expected;
  // The fixed seed makes the rounds repeatable, so the round number in a failure message is enough
  // to find the problem again.
  std::mt19937 rng(99);
  int checked = 0, unsat = 0, skipped = 0, with_adhoc = 0, with_elimination = 0, calculated = 0;
  const int rounds = 400;
  for (int round = 0; round < rounds; ++round) {
    Instance in;
    TermManager& m = in.m;
    Vocab v;
    const Type* BV4 = m.get_bv_type(4);
    // Integer and real rounds alternate.
    const Type* A = round % 2 == 0 ? m.get_int_type() : m.get_real_type();
    for (int i = 0; i < 3; ++i) {
      v.p.push_back(m.make_constant(m.make_symbol(std::string("p").append(std::to_string(i)), m.get_bool_type())));
      v.x.push_back(m.make_constant(m.make_symbol(std::string("x").append(std::to_string(i)), A)));
    }
    for (int i = 0; i < 4; ++i) {
      v.b.push_back(m.make_constant(m.make_symbol(std::string("b").append(std::to_string(i)), BV4)));
    }
    v.f = m.make_symbol("f", m.get_function_type({A}, A));
    v.g = m.make_symbol("g", m.get_function_type({BV4}, BV4));

    std::vector<const Term_*> originals;
    const int nformulas = 1 + static_cast<int>(rng() % 2);
    for (int k = 0; k < nformulas; ++k) {
      const Term_* f = m.get_true_term();
      const int units = 1 + static_cast<int>(rng() % 4);
      for (int i = 0; i < units; ++i) {
        f = m.make_and(f, random_literal(m, v, rng));
      }
      const int clauses = static_cast<int>(rng() % 3);
      for (int i = 0; i < clauses; ++i) {
        const auto draw5 = random_literal(m, v, rng);
        const auto draw6 = random_literal(m, v, rng);
        f = m.make_and(f, m.make_or(draw5, draw6));
      }
      originals.push_back(f);
    }

    bool skip = false;
    bool sat = false;
    std::string pres;
    try {
      for (const Term_* f : originals) {
        const Term_* pre = in.preprocess(f);
        pres.append("\n  pre: ").append(pre->to_str());
        hsh::HashSet<const Term_*> seen;
        // One formula with a remaining operator spoils the whole round, because the engine decides
        // all formulas together. The search starts with an empty set for each formula.
        skip = skip || has_bv_operator(m, pre, seen);
        in.assert_formula(pre);
      }
      sat = !skip && in.engine->solve();
    } catch (const Exception& e) {
      ADD_FAILURE() << "round " << round << ": " << e.what();
      skip = true;
    }
    if (skip) {
      ++skipped;
      continue;
    }
    if (!sat) {
      ++unsat;
      // With simplification off, the conjunction reaches z3 as built, so a wrong simplification
      // here cannot turn it into false and make the unsatisfiable answer confirm itself.
      TermManager::SimplifySwitch off(m, false);
      const Term_* all = m.get_true_term();
      for (const Term_* f : originals) {
        all = m.make_and(all, f);
      }
      add_oracle_query(script, m, all);
      expected.push_back({"unsat", all->to_str()});
      continue;
    }
    bool adhoc = false, elim = false;
    for (auto it = in.stack.begin(); it != in.stack.end(); ++it) {
      ((*it)->is_adhoc() ? adhoc : elim) = true;
    }
    with_adhoc += adhoc;
    with_elimination += elim;

    ModelStore* store =
        new ModelStore(&m, &in.stack, in.coder.get(), in.engine.get(), in.tm.get(), &in.polarity, nullptr);
    // The store is given the formulas from before preprocessing, and before compute runs, since
    // their terms are the ones that need values.
    for (const Term_* f : originals) {
      store->add_formula(f);
    }
    // The log is captured for two uses: it is shown when the store throws, and its text is
    // searched below to count calculated values.
    Logger logger;
    std::ostringstream log_text;
    logger.set_stream(log_text);
    logger.set_verbosity(2);
    logger.enable_section("MODELSTORE");
    store->set_logger(&logger);
    store->compute();
    std::string where = std::string("round ").append(std::to_string(round));
    for (const Term_* f : originals) {
      where.append("\n  ").append(f->to_str());
    }
    try {
      for (const Term_* f : originals) {
        EXPECT_EQ(store->get_value(f), m.get_true_term()) << where;
      }
      // The values substituted into the formulas, the applications
      // read as function tables.
      std::vector<const Term_*> consts, apps;
      hsh::HashSet<const Term_*> seen;
      for (const Term_* f : originals) {
        collect_leaves(m, f, consts, apps, seen);
      }
      TermManager::TermMap map;
      for (const Term_* c : consts) {
        const Term_* val = store->get_value(c);
        ASSERT_TRUE(store->is_good_model_value(val)) << where << "\n  " << c->to_str() << " := " << val->to_str();
        map[c] = val;
      }
      std::map<std::pair<const Symbol*, std::vector<const Term_*>>, const Term_*> table;
      for (const Term_* a : apps) {
        std::vector<const Term_*> args;
        for (const Term_* c : *a) {
          // The table is keyed by argument values, not argument terms. If x0 and x1 both have the
          // value 2, then f(x0) and f(x1) share the key (f, 2) and must have the same value.
          args.push_back(store->get_value(c));
        }
        const Term_* val = store->get_value(a);
        ASSERT_TRUE(store->is_good_model_value(val)) << where;
        // insert leaves an existing entry alone and returns it, so the comparison is against the
        // value first seen for these arguments. It compares pointers and so relies on equal values
        // being one shared term.
        auto [it, fresh] = table.insert({{a->get_symbol(), args}, val});
        EXPECT_EQ(it->second, val) << where << "\n  not a function at " << a->to_str();
        map[a] = val;
      }
      for (const Term_* f : originals) {
        // Each formula gets its own copy of the map, so entries that substitution might add reach
        // neither the next formula nor the pinned query, which walks over the original map.
        TermManager::TermMap copy = map;
        std::vector<bool> marks;
        EXPECT_EQ(m.substitute(f, copy, marks, false), m.get_true_term()) << where;
      }
      {
        // The same values handed to z3 with the formulas, built as
        // they are so that nothing of this program folds them.
        TermManager::SimplifySwitch off(m, false);
        const Term_* pinned = m.get_true_term();
        for (const Term_* f : originals) {
          pinned = m.make_and(pinned, f);
        }
        for (const auto& [t, val] : map) {
          pinned = m.make_and(pinned, t->get_symbol()->get_output_type() == m.get_bool_type() ? m.make_iff(t, val)
                                                                                              : m.make_equal(t, val));
        }
        add_oracle_query(script, m, pinned);
        expected.push_back({"sat", where});
      }
      ++checked;
      // This counts occurrences of a log message, so its wording is part of the test: rephrasing
      // it in the store would bring the count to zero and fail the check on calculated values at
      // the end.
      for (std::size_t at = log_text.str().find("calculated adhoc"); at != std::string::npos;
           at = log_text.str().find("calculated adhoc", at + 1)) {
        ++calculated;
      }
    } catch (const Exception& e) {
      std::string steps;
      for (auto it = in.stack.begin(); it != in.stack.end(); ++it) {
        steps.append((*it)->is_adhoc() ? "adhoc " : "step ").append((*it)->is_active() ? "" : "(inactive) ");
        steps.append((*it)->src()->to_str()).append(" <- ").append((*it)->dst()->to_str()).append("\n");
      }
      ADD_FAILURE() << where << pres << "\n  " << e.what() << "\n" << steps << log_text.str();
    }
    // The store is released while the instance is still alive, as it was given pointers to the
    // stack, the coder, the engine and the theory manager.
    store->unref();
  }
  if (access("/usr/bin/z3", X_OK) == 0) {
    std::vector<std::string> answers = smt_test::run_solver_lines("/usr/bin/z3 -T:120", script);
    // Too few answers, for instance after a z3 timeout, stop the test here, before the loop would
    // index past the end. Without z3 installed, only the checks made inside the rounds count.
    ASSERT_GE(answers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(answers[i], expected[i].first) << expected[i].second;
    }
  }
  // The generator must reach the store on most rounds, with eliminated and
  // free-coded terms among them.
  EXPECT_GT(checked, rounds / 6) << "unsat " << unsat << ", skipped " << skipped;
  // For 400 rounds these bounds ask for more than 40 rounds with each kind of step. The last one
  // asks for more than 100 calculated values, to which a single round can contribute several.
  EXPECT_GT(with_adhoc, rounds / 10);
  EXPECT_GT(with_elimination, rounds / 10);
  EXPECT_GT(calculated, rounds / 4);
  std::printf(
      "model harness: %d checked (%d with free-coded terms, %d with eliminations, %d values calculated), "
      "%d unsat, %d skipped\n",
      checked, with_adhoc, with_elimination, calculated, unsat, skipped);
}

}  // namespace
}  // namespace zolt::testutil
