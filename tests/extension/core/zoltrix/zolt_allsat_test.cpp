// All-SMT over important atoms (callbacks, one expression, one BDD)
// against brute-force enumeration with the core's evaluator, the answers
// with no atoms, failed enumerations and fatal callbacks; the
// theory-consistency encoder against full checks; and the SMT evaluator.
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/BaseEvaluator.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/assoc.h"
#include "extension/core/zoltrix/enc/TCCZoltEnc.h"
#include "extension/core/zoltrix/enc/ZoltEvaluator.h"
#include "extension/core/zoltrix/models/zoltrixModels.h"
#include "extension/core/zoltrix/zoltrixPkg.h"
#include "teld_test_seeds.h"
#include "zolt_enc_fixture.h"

namespace {

// Answers from the solver side are set against ones computed independently. The enumeration tests
// write random formulas as text, assert them in zenc, collect all models as an expression or a
// BDD, and compare these point by point with the core evaluator. Formulas are asserted between a
// push and a pop of a backtrack point, so one round does not constrain the next. The later
// fixture, ZoltTccEvalTest, replays a random trail of assumptions in the consistency checker
// against full solver calls, and checks what the SMT evaluator folds itself and what becomes of it
// when its encoder is destroyed.
const char* const kAllSatModel =
    "MODULE main\n"
    "VAR a : boolean; b : boolean; n : 0..3; c : {red, green, blue}; i : integer; r : real;\n";

class ZoltAllSatTest : public ZoltEncTest {
 protected:
  void SetUp() override {
    ZoltEncTest::SetUp();
    setup(kAllSatModel, true, false);
    dd = BddEnc_get_dd_manager(enc);
    // The evaluator tells enumeration constants apart through the table.
    static const ExprSymbolQueries constants = [] {
      ExprSymbolQueries q{};
      q.is_symbol_constant = SymbTable_is_symbol_constant;
      return q;
    }();
    ExprMgr_set_symbol_queries(em, &constants);
  }

  // A random formula over a, b, n and c.
  std::string random_formula(std::mt19937& rng, int depth) {
    auto pick = [&](int k) { return static_cast<int>(rng() % static_cast<unsigned>(k)); };
    if (depth == 0 || pick(4) == 0) {
      static const char* const colours[] = {"red", "green", "blue"};
      switch (pick(5)) {
        case 0:
          return "a";
        case 1:
          return "b";
        case 2:
          return "n = " + std::to_string(pick(4));
        case 3:
          return "n < " + std::to_string(pick(4));
        default:
          return std::string("c = ") + colours[pick(3)];
      }
    }
    const std::string l = random_formula(rng, depth - 1);
    switch (pick(3)) {
      case 0:
        return "!(" + l + ")";
      case 1:
        return "(" + l + " & " + random_formula(rng, depth - 1) + ")";
      default:
        return "(" + l + " | " + random_formula(rng, depth - 1) + ")";
    }
  }

  // Leaves out i and r, because numbers contribute no atoms to enumerate. The caller destroys the
  // list.
  NodeList_ptr scalars() {
    NodeList_ptr vars = NodeList_create();
    for (const char* v : {"a", "b", "n", "c"}) NodeList_append(vars, name(v));
    return vars;
  }

  // Every assignment of a, b, n and c, as (variable, value) pairs.
  std::vector<std::vector<std::pair<node_ptr, node_ptr>>> assignments() {
    std::vector<std::vector<std::pair<node_ptr, node_ptr>>> out;
    for (int a = 0; a < 2; ++a)
      for (int b = 0; b < 2; ++b)
        for (int n = 0; n < 4; ++n)
          for (const char* c : {"red", "green", "blue"}) {
            out.push_back(
                {{name("a"), a ? T() : F()}, {name("b"), b ? T() : F()}, {name("n"), number(n)}, {name("c"), expr(c)}});
          }
    return out;
  }

  // Puts the values in a table, with next values under NEXT nodes, and lets the core evaluator
  // reduce the expression. Comparing pointers with T() is enough because equal nodes are shared.
  bool evaluates_true(node_ptr e, const std::vector<std::pair<node_ptr, node_ptr>>& cur,
                      const std::vector<std::pair<node_ptr, node_ptr>>& nxt = {}) {
    hash_ptr values = new_assoc();
    for (const auto& [v, x] : cur) insert_assoc(values, v, x);
    for (const auto& [v, x] : nxt) insert_assoc(values, node(NEXT, v), x);
    BaseEvaluator_ptr ev = BaseEvaluator_create();
    BaseEvaluator_set_context(ev, st, values);
    const bool yes = BaseEvaluator_evaluate(ev, e) == T();
    BaseEvaluator_destroy(ev);
    free_assoc(values);
    return yes;
  }

  // Whether the BDD holds at the point of the assignment (next values on
  // the next variables).
  bool bdd_holds(bdd_handle f, const std::vector<std::pair<node_ptr, node_ptr>>& cur,
                 const std::vector<std::pair<node_ptr, node_ptr>>& nxt = {}) {
    node_ptr point = T();
    for (const auto& [v, x] : cur) point = ExprMgr_and(em, point, ExprMgr_equal(em, v, x, st));
    for (const auto& [v, x] : nxt) point = ExprMgr_and(em, point, ExprMgr_equal(em, node(NEXT, v), x, st));
    BddHeld p(dd, BddEnc_expr_to_bdd(enc, point, Nil));
    BddHeld meet(dd, bdd_and(dd, p.get(), f));
    return !bdd_is_false(dd, meet.get());
  }

  DDMgr_ptr dd = nullptr;
};

TEST_F(ZoltAllSatTest, ModelsAsExpressionAndBddMatchBruteForce) {
  const auto points = assignments();
  for (unsigned seed : teld_test_seeds<unsigned>("TELD_ZOLT_ENC_SEEDS", {0xa115a7u})) {
    std::mt19937 rng(seed);
    for (int round = 0; round < 8; ++round) {
      const std::string text = random_formula(rng, 3);
      SCOPED_TRACE(text);
      node_ptr f = expr(text.c_str());
      // The formula is asserted inside a backtrack point, so the pop below removes it before the
      // next round.
      ZoltEnc_push_backtrack_point(zenc);
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, f, 0)); }));
      NodeList_ptr vars = scalars();
      node_ptr models = Nil;
      bdd_handle as_bdd = nullptr;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
        models = Zolt_get_all_models_as_expr(zenc, vars, 0);
        as_bdd = Zolt_get_all_models_as_bdd(zenc, vars, 0);
      })) << err_text();
      NodeList_destroy(vars);
      ZoltEnc_pop_backtrack_point(zenc);
      // The returned BDD belongs to the caller, and the holder releases it at the end of the
      // round.
      BddHeld held(dd, as_bdd);
      // The expression is over the bits at step 0: its BDD, untimed.
      BddHeld from_expr(dd, BddEnc_expr_to_bdd(enc, ZoltEnc_expr_to_untimed_expr(zenc, models), Nil));
      for (const auto& p : points) {
        // Formulas without a model are covered as well: the wanted value is then false at all 48
        // points.
        const bool want = evaluates_true(f, p);
        EXPECT_EQ(bdd_holds(held.get(), p), want);
        EXPECT_EQ(bdd_holds(from_expr.get(), p), want);
      }
    }
  }
}

TEST_F(ZoltAllSatTest, ModelsOverTwoStepsPutStepOneOnNextVariables) {
  const auto points = assignments();
  // A single seed is used here, the first of the list. Each round already compares 48 * 48 = 2304
  // pairs of points.
  std::mt19937 rng(teld_test_seeds<unsigned>("TELD_ZOLT_ENC_SEEDS", {0x2573e9u}).front());
  for (int round = 0; round < 2; ++round) {
    const std::string t0 = random_formula(rng, 2), t1 = random_formula(rng, 2);
    SCOPED_TRACE(t0 + "  then  " + t1);
    node_ptr f0 = expr(t0.c_str()), f1 = expr(t1.c_str());
    ZoltEnc_allocates_vars_upto_time(zenc, 1);
    ZoltEnc_push_backtrack_point(zenc);
    // No transition is asserted, so the two steps are independent. The expected set is simply the
    // product of the models of the first formula and those of the second.
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] {
      ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, f0, 0));
      ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, f1, 1));
    }));
    NodeList_ptr vars = scalars();
    bdd_handle as_bdd = nullptr;
    ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { as_bdd = Zolt_get_all_models_as_bdd(zenc, vars, 1); })) << err_text();
    NodeList_destroy(vars);
    ZoltEnc_pop_backtrack_point(zenc);
    BddHeld held(dd, as_bdd);
    // Each current point restricts the answer once; the next points are
    // then read off the restriction.
    std::vector<bool> second;
    for (const auto& q : points) second.push_back(evaluates_true(f1, q));
    for (const auto& p : points) {
      node_ptr cur = T();
      for (const auto& [v, x] : p) cur = ExprMgr_and(em, cur, ExprMgr_equal(em, v, x, st));
      BddHeld pc(dd, BddEnc_expr_to_bdd(enc, cur, Nil));
      BddHeld rest(dd, bdd_and(dd, held.get(), pc.get()));
      const bool first = evaluates_true(f0, p);
      for (std::size_t j = 0; j < points.size(); ++j) {
        // An assertion and not an expectation, so the test stops at the first wrong pair and does
        // not report thousands.
        ASSERT_EQ(bdd_holds(rest.get(), {}, points[j]), first && second[j]);
      }
    }
  }
}

TEST_F(ZoltAllSatTest, EdgeAnswersOfTheEnumeration) {
  // Unsatisfiable: no model, FALSE.
  ZoltEnc_push_backtrack_point(zenc);
  ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, expr("a & !a"), 0));
  NodeList_ptr vars = scalars();
  node_ptr models = Nil;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { models = Zolt_get_all_models_as_expr(zenc, vars, 0); })) << err_text();
  // The answer is the shared FALSE node itself, not merely something equivalent to it.
  EXPECT_EQ(models, F());
  ZoltEnc_pop_backtrack_point(zenc);

  // No atoms (numbers are none): the true BDD, printed between the stars.
  NodeList_ptr numbers = NodeList_create();
  NodeList_append(numbers, name("i"));
  NodeList_append(numbers, name("r"));
  zolt_term* atoms = nullptr;
  // Starts at -1 so that the 0 checked below must have been written by the call.
  int count = -1;
  Zolt_get_important_vars(zenc, numbers, 0, &atoms, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(atoms, nullptr);
  // Drops the output so far, because the check below wants the star line at the very start of the
  // text.
  out_text();
  bdd_handle none = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { none = Zolt_get_all_models_as_bdd(zenc, numbers, 0); })) << err_text();
  EXPECT_TRUE(bdd_is_true(dd, none));
  bdd_free(dd, none);
  const std::string stars(59, '*');
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(out_text().rfind("\n" + stars + "\n", 0), 0u);
  NodeList_destroy(numbers);

  // Many models: the listing is only counted.
  NodeList_ptr wide = NodeList_create();
  for (const char* v : {"a", "b", "n", "c"}) NodeList_append(wide, name(v));
  for (int t = 0; t <= 1; ++t) {
    // Each step allows 2 choices for a and b, 2 for c and 3 for n, so 12, and two steps give 144
    // models, well above 64. There is no backtrack point here, so the assertions stay for the rest
    // of the test.
    ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, expr("a != b & c != red & n < 3"), t));
  }
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { none = Zolt_get_all_models_as_bdd(zenc, wide, 1); })) << err_text();
  // The 12 variables are the bits of both steps: one each for a and b and two each for n and c,
  // six a step.
  EXPECT_GT(bdd_count_minterm(dd, none, 12), 64.0);
  bdd_free(dd, none);
  const std::string listing = out_text();
  EXPECT_NE(listing.find("minterms, not listed"), std::string::npos) << listing;

  // An enumeration the solver stops is an error, never the true BDD nor a
  // part of the models.
  zolt_set_termination_test(
      zenv(), [](void*) { return 1; }, nullptr);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { none = Zolt_get_all_models_as_bdd(zenc, vars, 0); }));
  EXPECT_NE(err_text().find("enumeration of all models"), std::string::npos);
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { models = Zolt_get_all_models_as_expr(zenc, vars, 0); }));
  EXPECT_NE(err_text().find("enumeration of all models"), std::string::npos);
  // Taken out again so that the solver is not stopped in whatever it does later.
  zolt_set_termination_test(zenv(), nullptr, nullptr);
  NodeList_destroy(wide);
  NodeList_destroy(vars);
}

TEST_F(ZoltAllSatTest, CallbacksSeeTimedOrUntimedLiteralsAndFatalReportsComeBack) {
  ZoltEnc_assert_expr(zenc, ZoltEnc_expr_to_timed_expr(zenc, expr("a | b"), 0));
  Set_t atoms = Set_MakeEmpty();
  atoms = Set_AddMember(atoms, ZoltEnc_expr_to_timed_expr(zenc, name("a"), 0));
  atoms = Set_AddMember(atoms, ZoltEnc_expr_to_timed_expr(zenc, name("b"), 0));
  // Holds everything the callback needs, since a callback passed as a plain function pointer
  // cannot capture. It arrives through the void* argument.
  struct Seen {
    ErrorMgr_ptr errmgr;
    std::function<std::string(node_ptr)> text;
    std::vector<std::string> models;
    bool fail = false;
  } seen{errmgr, [this](node_ptr n) { return text_of(n); }, {}, false};
  auto collect = [](NodeList_ptr model, void* data) {
    auto s = static_cast<Seen*>(data);
    // Leaves the callback by a fatal error while the solver's enumeration is still running.
    if (s->fail) ErrorMgr_rpterr(s->errmgr, "stop here\n");
    std::string text;
    ListIter it;
    NODE_LIST_FOREACH(model, it) text += s->text(static_cast<node_ptr>(NodeList_get_elem_at(model, it))) + " ";
    s->models.push_back(text);
    return 1;
  };
  int count = 0;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { count = Zolt_timed_all_sat(zenc, atoms, collect, &seen); }));
  // The exact number of models is left open. It must equal the number of callback calls and be at
  // least one.
  EXPECT_EQ(count, static_cast<int>(seen.models.size()));
  EXPECT_GE(count, 1);
  for (const std::string& m : seen.models) EXPECT_NE(m.find("@0"), std::string::npos) << m;
  seen.models.clear();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { count = Zolt_untimed_all_sat(zenc, atoms, collect, &seen); }));
  for (const std::string& m : seen.models) EXPECT_EQ(m.find("@"), std::string::npos) << m;

  // A fatal report of the callback reaches the caller's region, and the
  // solver is left usable.
  seen.fail = true;
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Zolt_timed_all_sat(zenc, atoms, collect, &seen); }));
  EXPECT_NE(err_text().find("stop here"), std::string::npos);
  seen.fail = false;
  // Emptied because the list still holds the models of the earlier untimed run, which would spoil
  // the comparison with the count.
  seen.models.clear();
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { count = Zolt_timed_all_sat(zenc, atoms, collect, &seen); }));
  EXPECT_EQ(count, static_cast<int>(seen.models.size()));
  EXPECT_GE(count, 1);
  Set_ReleaseSet(atoms);
}

TEST_F(ZoltAllSatTest, ImportantAtomsOfATimedList) {
  NodeList_ptr list = NodeList_create();
  // The three forms of entry carry their step in different ways: a plain variable means step 0,
  // NEXT means step 1, and the timed node names its step, here 2.
  NodeList_append(list, name("a"));
  NodeList_append(list, node(NEXT, name("b")));
  NodeList_append(list, ExprMgr_attime(em, name("n"), 2, st));
  zolt_term* atoms = nullptr;
  int count = 0;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { Zolt_get_important_vars_timed_list(zenc, list, &atoms, &count); }));
  // a at 0, b at 1 and the two bits of n at 2.
  ASSERT_EQ(count, 4);
  EXPECT_EQ(atoms[0].impl, ZoltEnc_term_from_timed_var(zenc, name("a"), 0).impl);
  EXPECT_EQ(atoms[1].impl, ZoltEnc_term_from_timed_var(zenc, name("b"), 1).impl);
  // The caller prepared no steps, so the call itself has created the variables up to step 2.
  EXPECT_GE(ZoltEnc_get_max_time(zenc), 2);
  // The array was allocated with new[] and belongs to the caller.
  delete[] atoms;
  // A number is no variable in any of the three forms, so the whole list is refused with a fatal
  // error.
  NodeList_append(list, number(3));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { Zolt_get_important_vars_timed_list(zenc, list, &atoms, &count); }));
  EXPECT_NE(err_text().find("Unknown variable type found in passed list"), std::string::npos);
  NodeList_destroy(list);
}

// ---- The theory-consistency encoder and the SMT evaluator ----

class ZoltTccEvalTest : public ZoltEncTest {
 protected:
  // The consistency encoder is built over enc, so it goes before the base class tears that down. A
  // test that destroys it itself must set the pointer to null.
  void TearDown() override {
    if (tcc != nullptr) TCCZoltEnc_destroy(tcc);
    tcc = nullptr;
    ZoltEncTest::TearDown();
  }
  TCCZoltEnc_ptr tcc = nullptr;
};

TEST_F(ZoltTccEvalTest, ConsistencyCheckerAnswersLikeAFullCheck) {
  setup("MODULE main\nVAR p : integer; q : integer; g : boolean;\n");
  // This fixture does not start the extension layer, so the options are registered here before one
  // of them is set.
  Zoltrix_init_opt(env);
  set_zolt_native_word_support(opts);
  tcc = TCCZoltEnc_create(enc, 0);
  // Native words are off in this encoder although the option was just turned on.
  EXPECT_FALSE(ZoltEnc_get_native_word_support(ZOLT_ENC(tcc)));
  // The model's variables must be known to the new encoder before expressions over them are
  // converted.
  BaseEnc_commit_layer(BASE_ENC(tcc), "model");
  zolt_tcc_env checker = TCCZoltEnc_get_tcc_environment(tcc);
  ASSERT_NE(checker, nullptr);
  EXPECT_EQ(TCCZoltEnc_get_zolt_environment(tcc).impl, ZoltEnc_get_environment(ZOLT_ENC(tcc)).impl);

  // The relations share p and q so that random choices often conflict: "p = q" excludes "q - p >=
  // 3", for example. The boolean g takes part without any arithmetic.
  const std::vector<std::string> pool = {"p < 2", "p + q = 4", "q - p >= 3", "p = q", "2 * p > q", "q < 0", "g"};
  std::vector<zolt_term> atoms;
  std::vector<bool> flipped;
  for (const std::string& text : pool) {
    zolt_term t = TCCZoltEnc_expr_to_term(tcc, expr(text.c_str()));
    // The solver may keep an atom as the negation of another.
    const bool neg = zolt_term_is_not(TCCZoltEnc_get_zolt_environment(tcc), t) != 0;
    atoms.push_back(neg ? zolt_term_get_arg(t, 0) : t);
    flipped.push_back(neg);
    ASSERT_EQ(zolt_tcc_add_constraint(checker, atoms.back()), 0) << text;
  }
  std::mt19937 rng(teld_test_seeds<unsigned>("TELD_ZOLT_ENC_SEEDS", {0x7cc0u}).front());
  std::vector<int> assumed(pool.size(), -1);  // -1 free, else the value of the expression
  std::vector<std::size_t> order;             // the checker's trail
  for (int step = 0; step < 120; ++step) {
    const std::size_t k = rng() % pool.size();
    // Picking an atom that is already assumed undoes it, and picking a free one assumes it, so the
    // trail grows and shrinks at random.
    if (assumed[k] >= 0) {
      // Undoing a literal takes back everything assumed after it too.
      ASSERT_EQ(zolt_tcc_undo(checker, atoms[k]), 0);
      // Follows the checker's trail: with 2, 5, 1 assumed in that order, undoing 5 drops 1 and 5
      // and leaves 2. The loop stops at k, which is on the trail, so it does not read from an
      // empty vector.
      for (std::size_t last = order.back();; last = order.back()) {
        order.pop_back();
        assumed[last] = -1;
        if (last == k) break;
      }
    } else {
      assumed[k] = static_cast<int>(rng() % 2);
      order.push_back(k);
      ASSERT_EQ(zolt_tcc_assume(checker, atoms[k], flipped[k] ? 1 - assumed[k] : assumed[k]), 0);
    }
    // The full check: the literals assumed, asserted in the plain encoder.
    node_ptr all = T();
    std::string shown;
    for (std::size_t j = 0; j < pool.size(); ++j) {
      if (assumed[j] < 0) continue;
      node_ptr lit = expr(pool[j].c_str());
      all = ExprMgr_and(em, all, assumed[j] != 0 ? lit : ExprMgr_not(em, lit));
      shown += (assumed[j] != 0 ? "" : "!") + pool[j] + "; ";
    }
    // The conjunction is rebuilt from the expressions in each step and solved in the other
    // encoder, so an error in the checker's incremental state cannot hide in both answers.
    ZoltEnc_push_backtrack_point(zenc);
    ZoltEnc_assert_expr(zenc, all);
    const zolt_result full = ZoltEnc_solve(zenc);
    ZoltEnc_pop_backtrack_point(zenc);
    zolt_term culprit = zolt_error_term;
    // Check and solve must both answer 1 exactly when the full solver finds the literals
    // satisfiable.
    EXPECT_EQ(zolt_tcc_check(checker, 0, &culprit), full == ZOLT_SAT ? 1 : 0) << shown;
    EXPECT_EQ(zolt_tcc_solve(checker, &culprit), full == ZOLT_SAT ? 1 : 0) << shown;
  }
}

TEST_F(ZoltTccEvalTest, EvaluatorFoldsConstantsItselfAndSendsTheRestToTheSolver) {
  setup("MODULE main\nVAR k : integer; w : unsigned word[4];\n");
  ZoltEvaluator_ptr ev = ZoltEvaluator_create(zenc);
  hash_ptr values = new_assoc();
  insert_assoc(values, name("k"), number(3));
  insert_assoc(values, name("w"), uword(5, 4));
  BaseEvaluator_set_context(BASE_EVALUATOR(ev), st, values);
  // Constants: no decoding happens.
  const std::size_t memo = zenc->term2expr.size();
  EXPECT_EQ(BaseEvaluator_evaluate(BASE_EVALUATOR(ev), expr("k + 2 = 5")), T());
  // With k = 3 the product is 6, and w = 5 plus 1 is 6 in the same width of 4.
  EXPECT_EQ(BaseEvaluator_evaluate(BASE_EVALUATOR(ev), expr("k * 2")), number(6));
  EXPECT_EQ(BaseEvaluator_evaluate(BASE_EVALUATOR(ev), expr("w + 0ud4_1")), uword(6, 4));
  EXPECT_EQ(zenc->term2expr.size(), memo);
  // The core folds toint of a word constant too, as the solver does.
  BaseEvaluator_ptr generic = BaseEvaluator_create();
  BaseEvaluator_set_context(generic, st, values);
  EXPECT_EQ(BaseEvaluator_evaluate(generic, expr("toint(w)")), number(5));
  BaseEvaluator_destroy(generic);
  node_ptr out = Nil;
  // Here w is 5, so the sum is 6.
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { out = BaseEvaluator_evaluate(BASE_EVALUATOR(ev), expr("toint(w) + 1")); }))
      << err_text();
  EXPECT_EQ(out, number(6)) << text_of(out);
  free_assoc(values);
  ZoltEvaluator_destroy(ev);
}

TEST_F(ZoltTccEvalTest, RegisteredEvaluatorNeverOutlivesItsEncoder) {
  setup("MODULE main\nVAR k : integer;\n");
  TraceMgr_ptr traces = MarvoEnv_get_trace_mgr(env);
  ZoltEvaluator_ptr registered = ZoltEvaluator_create(zenc);
  // The trace manager holds this one from now on, and the test does not destroy it. The second
  // evaluator stays with the test, which destroys it at the end.
  TraceMgr_register_evaluator(traces, BASE_EVALUATOR(registered));
  ZoltEvaluator_ptr kept = ZoltEvaluator_create(zenc);
  ZoltEnc_destroy(zenc);
  // Set to null so that the teardown does not meet the destroyed encoder.
  zenc = nullptr;
  EXPECT_EQ(TraceMgr_get_evaluator(traces), nullptr);
  // One the caller kept is cut loose and folds as the generic evaluator.
  EXPECT_EQ(ZoltEvaluator_get_encoder(kept), nullptr);
  hash_ptr values = new_assoc();
  insert_assoc(values, name("k"), number(4));
  BaseEvaluator_set_context(BASE_EVALUATOR(kept), st, values);
  EXPECT_EQ(BaseEvaluator_evaluate(BASE_EVALUATOR(kept), expr("k - 1")), number(3));
  free_assoc(values);
  ZoltEvaluator_destroy(kept);

  // A theory-consistency encoder goes the same way, checker first.
  tcc = TCCZoltEnc_create(enc, 0);
  BaseEnc_commit_layer(BASE_ENC(tcc), "model");
  ZoltEvaluator_ptr over_tcc = ZoltEvaluator_create(ZOLT_ENC(tcc));
  TraceMgr_register_evaluator(traces, BASE_EVALUATOR(over_tcc));
  zolt_term atom = TCCZoltEnc_expr_to_term(tcc, expr("k = 2"));
  ASSERT_EQ(zolt_tcc_add_constraint(TCCZoltEnc_get_tcc_environment(tcc), atom), 0);
  // The literal is still assumed when the encoder is destroyed, so the destruction has to cope
  // with a checker in use.
  ASSERT_EQ(zolt_tcc_assume(TCCZoltEnc_get_tcc_environment(tcc), atom, 1), 0);
  TCCZoltEnc_destroy(tcc);
  tcc = nullptr;
  EXPECT_EQ(TraceMgr_get_evaluator(traces), nullptr);
}

}  // namespace
