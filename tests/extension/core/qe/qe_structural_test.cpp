// The structural engine: its option letters, the simplifier and the
// cluster split on their own cases, and generated existential formulas
// (real and integer arithmetic, booleans, nested and disjunctive
// quantifiers) eliminated under letter sets and both recursions, each
// result equivalent to the input for z3 and cvc5 and equal to the other
// engines' projections.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "checker/core/opt/opt.h"
#include "extension/core/qe/structural/QeStructural.h"
#include "qe_fixture.h"
#include "smt/solver_process.h"
#include "teld_test_exact.h"
#include "teld_test_logged.h"

namespace {

class QeStructuralTest : public QeEngineTest {
 protected:
  QeStructuralOpts letters(const char* text, bool low_level) {
    QeStructuralOpts o{};
    Qe_Structural_get_default(&o, MarvoEnv_get_opts_handler(env));
    Qe_Structural_read_opts(&o, text);
    o.low_level = low_level;
    return o;
  }
  node_ptr exist(std::vector<node_ptr> vars, node_ptr body) {
    node_ptr list = Nil;
    for (auto it = vars.rbegin(); it != vars.rend(); ++it) list = NodeMgr_cons(nodes, *it, list);
    return op(EXIST, list, body);
  }
  // The SMT-LIB text of a generated formula, quantifiers included.
  std::string smt_q(node_ptr e) {
    auto bin = [&](const char* o) { return std::string("(") + o + " " + smt_q(car(e)) + " " + smt_q(cdr(e)) + ")"; };
    switch (node_get_type(e)) {
      case EXIST: {
        std::string bound;
        for (node_ptr l = car(e); l != Nil; l = cdr(l)) {
          const std::string v = exact_test::smt(car(l));
          const char* sort = v == "n" ? "Int" : (v == "d" || v == "b" || v == "c") ? "Bool" : "Real";
          bound += "(" + v + " " + sort + ")";
        }
        return "(exists (" + bound + ") " + smt_q(cdr(e)) + ")";
      }
      case AND:
        return bin("and");
      case OR:
        return bin("or");
      case NOT:
        return "(not " + smt_q(car(e)) + ")";
      default:
        return exact_test::smt(e);
    }
  }
  // Each quantifier eliminated on its own by the SMT engine's all-SMT
  // method, innermost first.
  node_ptr by_smt_engine(node_ptr e) {
    if (e == Nil || qe_is_quantifier_free_formula(env, e)) return e;
    const int kind = node_get_type(e);
    if (kind == EXIST) {
      QeOpts z = opts;
      z.engine = QE_ENGINE_ZOLT;
      return Qe_quantifier_elimination(env, op(EXIST, car(e), by_smt_engine(cdr(e))), z);
    }
    return op(kind, by_smt_engine(car(e)), by_smt_engine(cdr(e)));
  }
  node_ptr eliminate(node_ptr f, QeStructuralOpts o, std::string* report = nullptr) {
    node_ptr r = Nil;
    const bool ok = ErrorMgr_protect(errmgr, [&] { r = Qe_Structural_quantifier_elimination(env, f, o); });
    const std::string text = err_text();
    if (report != nullptr) *report = ok ? "" : text;
    if (!ok && report == nullptr) ADD_FAILURE() << text;
    return ok ? r : Nil;
  }
};

TEST_F(QeStructuralTest, OptionLetters) {
  QeStructuralOpts o{};
  Qe_Structural_get_default(&o, MarvoEnv_get_opts_handler(env));
  EXPECT_EQ(o.core_engine, QE_STRUCTURAL_CORE_HYBRID);
  EXPECT_TRUE(o.low_level);
  o.hybrid.threshold = true;
  o.inlining_value = 7;
  Qe_Structural_read_opts(&o, "ACEGLP");
  EXPECT_TRUE(o.analyze_conjuncts && o.preassert_conjuncts && o.assert_conjuncts && o.dagostino && o.inlining);
  EXPECT_FALSE(o.generate_bdds || o.incremental || o.dnf || o.variable_sampling);
  EXPECT_FALSE(o.hybrid.threshold || o.hybrid.backjumping);
  EXPECT_EQ(o.core_engine, QE_STRUCTURAL_CORE_ZOLT);
  EXPECT_EQ(o.zolt.engine, QE_ZOLT_LW);
  EXPECT_TRUE(o.zolt.toplevel_propagation && o.zolt.boolean_simplifications);
  EXPECT_FALSE(o.zolt.remove_redundant);
  EXPECT_TRUE(o.low_level);
  EXPECT_EQ(o.inlining_value, 7);
  Qe_Structural_read_opts(&o, "");
  EXPECT_FALSE(o.analyze_conjuncts || o.preassert_conjuncts || o.assert_conjuncts || o.dagostino || o.inlining);
  EXPECT_EQ(o.core_engine, QE_STRUCTURAL_CORE_ZOLT);
  EXPECT_EQ(o.zolt.engine, QE_ZOLT_ALLSMT);
  Qe_Structural_read_opts(&o, "HTJ");
  EXPECT_EQ(o.core_engine, QE_STRUCTURAL_CORE_HYBRID);
  EXPECT_TRUE(o.hybrid.threshold && o.hybrid.backjumping);
  // The options reach the record through the QE package.
  OptsHandler_ptr handler = MarvoEnv_get_opts_handler(env);
  ASSERT_TRUE(OptsHandler_set_option_value(handler, "qe.structural.core_engine", "zolt"));
  QeOpts read{};
  Qe_get_opts(&read, handler);
  EXPECT_EQ(read.structural.core_engine, QE_STRUCTURAL_CORE_ZOLT);
}

TEST_F(QeStructuralTest, SimplifierAndClusters) {
  StructuralContext_ptr ctx =
      StructuralContext_create(enc, *qe_get_layer_names(env), nullptr, nullptr, true, letters("L", true));
  // exists x . (x = y + 1 & x > 0) with inlining loses its quantifier.
  node_ptr f = exist({var("x")}, op(AND, op(EQUAL, var("x"), op(PLUS, var("y"), num(1))), op(GT, var("x"), num(0))));
  node_ptr s = Structural_Simplify(ctx, f);
  EXPECT_TRUE(qe_is_quantifier_free_formula(env, s)) << text_of(s);
  // exists x . (z = x & x < w): z := x is refused, x := z taken.
  node_ptr g = exist({var("x")}, op(AND, op(EQUAL, var("z"), var("x")), op(LT, var("x"), var("y"))));
  node_ptr sg = Structural_Simplify(ctx, g);
  EXPECT_TRUE(qe_is_quantifier_free_formula(env, sg)) << text_of(sg);
  // An integer never stands for a real term.
  node_ptr h = exist({var("n")}, op(AND, op(EQUAL, var("n"), var("x")), op(GT, var("n"), num(0))));
  EXPECT_FALSE(qe_is_quantifier_free_formula(env, Structural_Simplify(ctx, h)));
  // a & b & c with a over x, b over y, c over both: [TRUE, a & (b & c)].
  node_ptr a = op(GT, var("x"), num(0));
  node_ptr b = op(GT, var("y"), num(0));
  node_ptr c = op(GT, var("x"), var("y"));
  Set_t q = StructuralContext_occurring(ctx, NodeMgr_cons(nodes, var("x"), NodeMgr_cons(nodes, var("y"), Nil)));
  NodeList_ptr out = NodeList_create();
  Structural_Add_indep_conjs(ctx, q, out, op(AND, a, op(AND, b, c)));
  ASSERT_EQ(NodeList_get_length(out), 2);
  EXPECT_EQ(NodeList_get_elem_at(out, NodeList_get_first_iter(out)), T());
  EXPECT_EQ(NodeList_get_elem_at(out, ListIter_get_next(NodeList_get_first_iter(out))),
            ExprMgr_and(em, a, ExprMgr_and(em, b, c)));
  NodeList_destroy(out);
  StructuralContext_destroy(ctx);
  // The assertion stack: a pop leaves what stood before its level.
  StructuralElimEnv_ptr stack = StructuralElimEnv_create(nullptr, false);
  EXPECT_EQ(StructuralElimEnv_get_asserted_conjunction(stack, em), T());
  StructuralElimEnv_assert(stack, a);
  StructuralElimEnv_assert(stack, b);
  StructuralElimEnv_push(stack);
  for (node_ptr e : {c, a, b}) StructuralElimEnv_assert(stack, e);
  StructuralElimEnv_pop(stack);
  EXPECT_EQ(StructuralElimEnv_get_asserted_conjunction(stack, em), ExprMgr_and(em, ExprMgr_and(em, T(), b), a));
  StructuralElimEnv_destroy(stack);
}

// Generated existential formulas, every letter set and both recursions:
// each result is equivalent to the quantified formula (z3 and cvc5), and the
// projections on the booleans are the SMT engine's.
TEST_F(QeStructuralTest, GeneratedEliminationsAgreeWithTheSolvers) {
  std::mt19937 rng(2691);
  const char* reals[] = {"x", "y", "z"};
  auto linear = [&](bool integer) -> node_ptr {
    node_ptr sum = num(static_cast<int>(rng() % 5) - 2);
    if (integer) {
      sum = op(PLUS, sum, op(TIMES, num(1 + static_cast<int>(rng() % 2)), var("n")));
    } else {
      for (const char* v : reals) {
        const int k = static_cast<int>(rng() % 5) - 2;
        if (k != 0) sum = op(PLUS, sum, op(TIMES, num(k), var(v)));
      }
    }
    const int kinds[] = {LT, LE, GT, GE, EQUAL};
    return op(kinds[rng() % 5], sum, num(0));
  };
  const char* bools[] = {"b", "c", "d"};
  std::function<node_ptr(int, bool)> body = [&](int depth, bool integer) -> node_ptr {
    if (depth == 0) return rng() % 4 == 0 ? var(bools[rng() % 3]) : linear(integer && rng() % 2 == 0);
    switch (rng() % 4) {
      case 0:
      case 1:
        return op(AND, body(depth - 1, integer), body(depth - 1, integer));
      case 2:
        return op(OR, body(depth - 1, integer), body(depth - 1, integer));
      default:
        return op(NOT, body(depth - 1, integer));
    }
  };
  // Flat formulas keep only booleans free, for every core engine; nested
  // ones and integers go to the exist-elimination engine.
  auto flat = [&]() {
    node_ptr f = exist({var("x"), var("y"), var("z"), var("d")}, body(2, false));
    if (rng() % 2 == 0) {
      node_ptr g = exist({var("x"), var("y"), var("z")}, body(2, false));
      f = rng() % 2 ? op(OR, f, g) : op(AND, f, op(OR, var("b"), g));
    }
    return f;
  };
  auto nested = [&]() {
    node_ptr inner = exist({var("y"), var("n")}, body(2, true));
    return exist({var("x")}, op(rng() % 2 ? AND : OR, body(1, false), inner));
  };
  const std::vector<const char*> all_cores = {"", "H", "HJ", "AP", "AI", "B", "BH", "DG", "C", "GL"};
  const std::vector<const char*> elim = {"E", "ACEGLP", "AEI", "BE", "DE", "LE", "CDEG"};
  std::string script = header();
  int queries = 0;
  int smt_agreements = 0;
  auto check = [&](node_ptr f, const std::vector<const char*>& sets, bool compare_bdds) {
    bdd_handle reference = nullptr;
    if (compare_bdds) {
      node_ptr r = Nil;
      ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = by_smt_engine(f); })) << err_text();
      reference = bdd_of(r);
    }
    BddHeld ref(dd, reference);
    for (const char* set : sets) {
      for (bool low_level : {true, false}) {
        node_ptr r = eliminate(f, letters(set, low_level));
        ASSERT_NE(r, Nil) << "letters \"" << set << "\" low level " << low_level << "\n" << smt_q(f);
        EXPECT_TRUE(qe_is_quantifier_free_formula(env, r));
        if (compare_bdds) {
          BddHeld got(dd, bdd_of(r));
          EXPECT_EQ(got.get(), ref.get()) << "letters \"" << set << "\" low level " << low_level;
          smt_agreements += got.get() == ref.get();
        }
        script += "(push)\n(assert (not (= " + smt_q(f) + " " + exact_test::smt(r) + ")))\n(check-sat)\n(pop)\n";
        ++queries;
      }
    }
  };
  for (int round = 0; round < 6; ++round) {
    node_ptr f = flat();
    std::vector<const char*> sets = all_cores;
    sets.insert(sets.end(), elim.begin(), elim.end());
    check(f, sets, true);
  }
  for (int round = 0; round < 5; ++round) check(nested(), elim, false);
  std::string z3_script = script;
  for (std::size_t at = z3_script.find("(check-sat)"); at != std::string::npos;
       at = z3_script.find("(check-sat)", at)) {
    z3_script.replace(at, 11, "(check-sat-using (then qe smt))");
  }
  const std::vector<std::string> z3 = smt_test::run_solver_lines("z3", z3_script);
  ASSERT_EQ(static_cast<int>(z3.size()), queries);
  int z3_agreements = 0;
  for (int q = 0; q < queries; ++q) {
    EXPECT_EQ(z3[q], "unsat") << "query " << q;
    z3_agreements += z3[q] == "unsat";
  }
  const std::vector<std::string> cvc5 = smt_test::run_solver_lines("cvc5 --lang smt2 --incremental", script);
  int cvc5_agreements = 0;
  for (const std::string& answer : cvc5) {
    EXPECT_NE(answer, "sat");
    cvc5_agreements += answer == "unsat";
  }
  RecordProperty("z3_agreements", z3_agreements);
  RecordProperty("cvc5_agreements", cvc5_agreements);
  RecordProperty("smt_engine_agreements", smt_agreements);
  RecordProperty("queries", queries);
}

// The inlining on its own: a bound variable's definition goes, a free
// one's stays with what it reads, a quantifier binding a name defined
// beside it is left as it stands, and the inlined problem is shown at
// verbosity 2.
TEST_F(QeStructuralTest, InliningOfDefinitions) {
  StructuralContext_ptr ctx =
      StructuralContext_create(enc, *qe_get_layer_names(env), nullptr, nullptr, true, letters("LE", true));
  auto occurs = [&](const char* v, node_ptr e) { return Set_IsMember(StructuralContext_occurring(ctx, e), var(v)); };
  node_ptr y1 = op(PLUS, var("y"), num(1));
  node_ptr bound =
      structural_ll_inline_recur(ctx, exist({var("x")}, op(AND, op(EQUAL, var("x"), y1), op(GT, var("x"), var("z")))));
  ASSERT_EQ(node_get_type(bound), EXIST);
  EXPECT_FALSE(occurs("x", cdr(bound))) << text_of(bound);
  // y = x + 1 defines the free y: the definition stays under the quantifier.
  node_ptr x1 = op(PLUS, var("x"), num(1));
  node_ptr free =
      structural_ll_inline_recur(ctx, exist({var("x")}, op(AND, op(EQUAL, var("y"), x1), op(GT, var("y"), var("z")))));
  EXPECT_TRUE(occurs("y", cdr(free)) && occurs("x", cdr(free))) << text_of(free);
  // y = z + 1 beside a quantifier over y: the quantifier keeps its list and
  // its body.
  node_ptr inner = exist({var("y")}, op(GT, var("y"), var("x")));
  node_ptr shadow = structural_ll_inline_recur(ctx, op(AND, op(EQUAL, var("y"), op(PLUS, var("z"), num(1))), inner));
  EXPECT_NE(text_of(shadow).find(text_of(inner)), std::string::npos) << text_of(shadow);
  StructuralContext_destroy(ctx);
  OptsHandler_ptr o = MarvoEnv_get_opts_handler(env);
  set_verbose_level(o, 2);
  TeldStreamCapture out(TeldStreamCapture::output_of(MarvoEnv_get_stream_mgr(env)));
  node_ptr r =
      eliminate(exist({var("x")}, op(AND, op(EQUAL, var("x"), y1), op(GT, var("x"), var("z")))), letters("LE", true));
  set_verbose_level(o, 0);
  EXPECT_NE(out.take().find("Inlined problem: exists x : y + 1 > z\n"), std::string::npos);
  zenc = ZoltEnc_create(enc, true);
  BaseEnc_commit_layer(BASE_ENC(zenc), "model");
  EXPECT_TRUE(same(term(r), term(op(GT, y1, var("z"))))) << text_of(r);
  // z = y beside a quantifier over y: neither z := y (y is another
  // variable in there) nor y := z is a substitution of the simplifier.
  node_ptr captured =
      exist({var("x")}, op(AND, op(AND, op(EQUAL, var("z"), var("y")), op(GT, var("x"), num(0))),
                           exist({var("y")}, op(AND, op(LT, var("y"), var("z")), op(GT, var("y"), num(3))))));
  node_ptr want = op(AND, op(EQUAL, var("z"), var("y")), op(GT, var("z"), num(3)));
  for (const char* set : {"LE", "E"}) {
    node_ptr got = eliminate(captured, letters(set, true));
    EXPECT_TRUE(same(term(got), term(want))) << set << ": " << text_of(got);
  }
  // A definition the inliner left read in what it inlined stays with it:
  // z = 5 is not substituted in x + z once x + z was met unchanged.
  node_ptr read = exist({var("y"), var("z")}, op(AND, op(AND, op(EQUAL, var("z"), num(5)), var("d")),
                                                 op(AND, op(EQUAL, var("y"), op(PLUS, var("x"), var("z"))),
                                                    op(GT, op(PLUS, var("x"), var("z")), num(0)))));
  node_ptr got = eliminate(read, letters("LE", true));
  EXPECT_TRUE(same(term(got), term(op(AND, var("d"), op(GT, op(PLUS, var("x"), num(5)), num(0)))))) << text_of(got);
  ZoltEnc_destroy(zenc);
  zenc = nullptr;
}

// A variable of a range is not replaced by a sum it may not hold.
class QeStructuralRangeTest : public QeStructuralTest {
 protected:
  std::string model() const override { return QeStructuralTest::model() + "VAR r : 0..3;\n"; }
};

TEST_F(QeStructuralRangeTest, InliningKeepsTheRange) {
  node_ptr n1 = op(PLUS, var("n"), num(1));
  node_ptr f = exist({var("r")}, op(AND, op(EQUAL, var("r"), n1), var("b")));
  zenc = ZoltEnc_create(enc, true);
  BaseEnc_commit_layer(BASE_ENC(zenc), "model");
  node_ptr want = op(AND, var("b"), op(AND, op(GE, n1, num(0)), op(LE, n1, num(3))));
  for (const char* set : {"LE", "E"}) {
    node_ptr got = eliminate(f, letters(set, true));
    EXPECT_TRUE(same(term(got), term(want))) << set << ": " << text_of(got);
  }
  ZoltEnc_destroy(zenc);
  zenc = nullptr;
}

// Generated formulas full of definitions (a variable equal to a sum, a
// boolean equal to another or to a comparison, a free variable defined
// over bound ones, a definition outside a quantifier of the same name)
// eliminated with inlining and without: the two results are equivalent for
// the SMT solver, and a few are the quantified formula for z3.
TEST_F(QeStructuralTest, InliningKeepsEliminationsEquivalent) {
  std::mt19937 rng(3081);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  const char* reals[] = {"x", "y", "z"};
  const char* bools[] = {"b", "c", "d"};
  auto sum = [&](const char* skip) -> node_ptr {
    node_ptr s = num(pick(5) - 2);
    for (const char* v : reals) {
      const int k = pick(5) - 2;
      if (k != 0 && std::string(v) != skip) s = op(PLUS, s, op(TIMES, num(k), var(v)));
    }
    return s;
  };
  // The hybrid and all-SMT engines take no integers (n is read as a real
  // there): only the formulas for the exist-elimination engine read n.
  bool integers = true;
  auto comparison = [&]() -> node_ptr {
    const int kinds[] = {LT, LE, GT, GE, EQUAL};
    if (integers && pick(4) == 0)
      return op(kinds[pick(5)], op(PLUS, num(pick(3)), op(TIMES, num(1 + pick(2)), var("n"))), num(1));
    return op(kinds[pick(5)], sum(""), num(0));
  };
  auto definition = [&]() -> node_ptr {
    switch (pick(5)) {
      case 0: {
        const char* v = reals[pick(3)];
        return op(EQUAL, var(v), sum(v));
      }
      case 1:
        return op(EQUAL, sum("x"), var("x"));
      case 2:
        return op(IFF, var(bools[pick(3)]), comparison());
      case 3:
        // The exist-elimination engine refuses an integer bounded by real
        // terms: n stays among integers.
        if (!integers) return op(IFF, var(bools[pick(3)]), var(bools[pick(3)]));
        return op(EQUAL, var("n"), op(PLUS, num(pick(5) - 2), op(TIMES, num(2), var("n"))));
      default:
        return pick(2) ? var(bools[pick(3)]) : op(NOT, var(bools[pick(3)]));
    }
  };
  std::function<node_ptr(int)> body = [&](int depth) -> node_ptr {
    if (depth == 0) return pick(2) ? definition() : comparison();
    switch (pick(5)) {
      case 0:
      case 1:
        return op(AND, definition(), body(depth - 1));
      case 2:
        return op(AND, body(depth - 1), body(depth - 1));
      case 3:
        return op(OR, body(depth - 1), body(depth - 1));
      default:
        return op(NOT, body(depth - 1));
    }
  };
  // Free reals go to the exist-elimination engine; with only booleans free
  // every core engine may take the formula.
  auto open_formula = [&]() -> node_ptr {
    switch (pick(4)) {
      case 0:
        return exist({var("x"), var("y")}, body(3));
      case 1:
        // A definition beside a quantifier that binds the defined name.
        return op(AND, op(EQUAL, var("y"), sum("y")), exist({var("y"), var("n")}, body(3)));
      case 2:
        return exist({var("x")}, op(AND, definition(), exist({var("y")}, body(2))));
      default:
        return op(OR, exist({var("x"), var("z")}, body(2)), exist({var("y")}, body(2)));
    }
  };
  auto closed_formula = [&]() { return exist({var("x"), var("y"), var("z")}, body(3)); };
  const std::vector<std::pair<const char*, const char*>> open_sets = {
      {"LE", "E"}, {"ACEGLP", "ACEGP"}, {"CDEGL", "CDEG"}, {"AEIL", "AEI"}, {"BEL", "BE"}};
  const std::vector<std::pair<const char*, const char*>> closed_sets = {
      {"L", ""}, {"HL", "H"}, {"ACGLP", "ACGP"}, {"BHL", "BH"}, {"LE", "E"}};
  zenc = ZoltEnc_create(enc, true);
  BaseEnc_commit_layer(BASE_ENC(zenc), "model");
  std::string script = header();
  int queries = 0;
  int changed = 0;
  for (int round = 0; round < 12; ++round) {
    const bool open = round % 3 != 2;
    integers = open;
    node_ptr f = open ? open_formula() : closed_formula();
    for (const auto& [with, without] : open ? open_sets : closed_sets) {
      node_ptr on = eliminate(f, letters(with, true));
      node_ptr off = eliminate(f, letters(without, true));
      ASSERT_NE(on, Nil) << with << "\n" << smt_q(f);
      ASSERT_NE(off, Nil) << without << "\n" << smt_q(f);
      EXPECT_TRUE(qe_is_quantifier_free_formula(env, on));
      EXPECT_TRUE(same(term(on), term(off))) << "letters \"" << with << "\"\n"
                                             << smt_q(f) << "\n"
                                             << exact_test::smt(on) << "\n"
                                             << exact_test::smt(off);
      changed += on != off;
      if (round % 4 == 0) {
        script += "(push)\n(assert (not (= " + smt_q(f) + " " + exact_test::smt(on) + ")))\n(check-sat)\n(pop)\n";
        ++queries;
      }
    }
  }
  ZoltEnc_destroy(zenc);
  zenc = nullptr;
  EXPECT_GT(changed, 0) << "inlining changed no result";
  for (std::size_t at = script.find("(check-sat)"); at != std::string::npos; at = script.find("(check-sat)", at)) {
    script.replace(at, 11, "(check-sat-using (then qe smt))");
  }
  const std::vector<std::string> z3 = smt_test::run_solver_lines("z3", script);
  ASSERT_EQ(static_cast<int>(z3.size()), queries);
  for (int q = 0; q < queries; ++q) EXPECT_EQ(z3[q], "unsat") << "query " << q;
}

TEST_F(QeStructuralTest, ProjectionAndTheNormalFormMemo) {
  // Everything kept: an empty quantifier, the formula's own BDD.
  node_ptr f = op(AND, var("b"), op(OR, var("c"), op(NOT, var("d"))));
  Set_t kept = Set_MakeEmpty();
  for (const char* v : {"b", "c", "d"}) kept = Set_AddMember(kept, var(v));
  bdd_handle raw = nullptr;
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { raw = Qe_Structural_allsmt(env, kept, f, letters("E", true)); }))
      << err_text();
  BddHeld got(dd, raw);
  BddHeld want(dd, bdd_of(f));
  EXPECT_EQ(got.get(), want.get());
  Set_ReleaseSet(kept);
  // The normal form's memo lives with the package.
  EXPECT_TRUE(MarvoEnv_has_value(env, "___structural_NNF_hash___"));
  Qe_quit(env);
  EXPECT_FALSE(MarvoEnv_has_value(env, "___structural_NNF_hash___"));
  Qe_init(env);
  // The dispatch reaches the engine.
  QeOpts o = opts;
  o.engine = QE_ENGINE_STRUCTURAL;
  Qe_Structural_read_opts(&o.structural, "ACEGLP");
  node_ptr r = Nil;
  node_ptr q = exist({var("x")}, op(AND, op(EQUAL, var("x"), op(PLUS, var("y"), num(1))), op(GT, var("x"), num(0))));
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { r = Qe_quantifier_elimination(env, q, o); })) << err_text();
  EXPECT_EQ(smt_test::run_solver_lines(
                "z3", header() + "(assert (not (= " + exact_test::smt(r) + " (> (+ y 1) 0))))\n(check-sat)\n"),
            std::vector<std::string>{"unsat"});
}

}  // namespace
