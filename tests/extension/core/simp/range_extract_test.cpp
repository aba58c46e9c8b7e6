// Range extraction: the ranges of relations, assignments, fixpoints and
// widening on small models, the domains of expressions, the errors of a
// call; and, on generated models of bounded integers, words and booleans,
// every value a variable takes in the BDD reachable states lies in its
// extracted range.
#include <random>

#include "checker/core/mc/mc_fixture.h"
#include "extension/core/simp/range_red/RRBound.h"
#include "extension/core/simp/range_red/RangeExtract.h"

namespace {

// Extracts a table of value ranges for a model's variables and compares the ranges in printed
// form. The fixture owns one table at a time: extract frees the old one, loads the model and fills
// it, range reads from it, and TearDown frees the last. Library errors are caught by
// ErrorMgr_protect, so a failed extraction leaves table null and returns false. The generated
// models compare the table with the reachable states of the BDD machine, in one direction only: a
// range may hold too many values but may not miss one that is reached.
class RangeExtractTest : public McTest {
 protected:
  void TearDown() override {
    if (table != nullptr) Simp_RangeRed_free_var_ranges(table);
    table = nullptr;
    McTest::TearDown();
  }
  // Loads the model and extracts its ranges; false after a report.
  bool extract(const std::string& model, int bound = 0) {
    if (table != nullptr) Simp_RangeRed_free_var_ranges(table);
    table = nullptr;
    if (!load(model)) {
      ADD_FAILURE() << problems;
      return false;
    }
    return ErrorMgr_protect(errmgr, [&] { table = Simp_RangeRed_extract_var_ranges(env, sexp, bound); });
  }
  std::string range(const char* var) {
    VarDomain_ptr d = Simp_RangeRed_get_var_range(table, qualified(var));
    if (d == nullptr) return "<none>";
    TeldCapture c;
    VarDomain_print(d, c.file());
    std::fflush(c.file());
    return c.text();
  }
  hash_ptr table = nullptr;
};

TEST_F(RangeExtractTest, RelationsOfInvarBoundStateVariables) {
  struct Case {
    const char* model;
    const char* range;
  };
  // The width follows the number of values and not their size: { 5 } has width 1, the five values
  // 3..7 need 3 bits and the eleven values 0..10 need 4. The weakest of several bounds has no
  // effect, here x <= 9 beside x <= 7. Disequalities and disjunctions do not narrow the range, so
  // the full type remains. An unconstrained word is left undefined instead of listing its whole
  // type.
  const Case cases[] = {
      {"VAR x : 0..10;\nINVAR x >= 3 & x <= 7 & x <= 9\n", "VarDomain (width:3): { 3..7 }"},
      {"VAR x : 0..10;\nINVAR x >= 4\n", "VarDomain (width:3): { 4..10 }"},
      {"VAR x : 0..10;\nINVAR 5 = x\n", "VarDomain (width:1): { 5 }"},
      {"VAR x : 0..10;\nINVAR x != 5\n", "VarDomain (width:4): { 0..10 }"},
      {"VAR x : 0..10;\nINVAR x < 3 | x > 7\n", "VarDomain (width:4): { 0..10 }"},
      {"VAR x : unsigned word[4];\nINVAR x > 0ud4_3\n", "VarDomain (width:4): { 0ud4_4..0ud4_15 }"},
      {"VAR x : unsigned word[4];\n", "VarDomain (width:-1, UNDEF): {  }"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.model);
    restart();
    ASSERT_TRUE(extract(std::string("MODULE main\n") + k.model)) << err_text();
    EXPECT_EQ(range("x"), k.range);
  }
}

TEST_F(RangeExtractTest, RelationsThatNoValueSatisfiesGiveOneValue) {
  // No 4-bit word exceeds 15. The extraction still succeeds: it warns and gives x the single value
  // 0.
  ASSERT_TRUE(extract("MODULE main\nVAR x : unsigned word[4];\nINVAR x > 0ud4_15\n")) << err_text();
  EXPECT_EQ(range("x"), "VarDomain (width:1): { 0ud4_0 }");
  EXPECT_NE(err_text().find("Warning : unsatisfiable relation was found in INIT, INVAR or TRANS"), std::string::npos);
  restart();
  // Here each relation can be satisfied alone and only the two together leave nothing, which is
  // reported by a different warning that names the variable.
  ASSERT_TRUE(extract("MODULE main\nVAR x : 0..10;\nINVAR x <= 2 & x >= 5\n")) << err_text();
  EXPECT_EQ(range("x"), "VarDomain (width:1): { 0 }");
  EXPECT_NE(err_text().find("Warning : relational constraints for variable \"x\" are inconsistent"), std::string::npos);
}

TEST_F(RangeExtractTest, AssignmentsReachAFixpointOrAreWidened) {
  const std::string counter =
      "MODULE main\nVAR x : 0..9;\nASSIGN init(x) := 0;\nnext(x) := case x < 9 : x + 1; TRUE : 0; esac;\n";
  ASSERT_TRUE(extract(counter)) << err_text();
  EXPECT_EQ(range("x"), "VarDomain (width:4): { 0..9 }");
  // x gains one value per round, {0}, {0, 1} and so on up to 9, whereas y is complete with 0 and 3
  // after its first step. The small bound is there for x; y must come out with its two values and
  // not widened to 0..9.
  const std::string slow =
      "MODULE main\nVAR x : 0..9; y : 0..9;\nASSIGN init(x) := 0; init(y) := 0;\n"
      "next(x) := case x < 9 : x + 1; TRUE : 9; esac;\nnext(y) := 3;\n";
  restart();
  ASSERT_TRUE(extract(slow, 1)) << err_text();
  EXPECT_EQ(range("x"), "VarDomain (width:4): { 0..9 }");
  EXPECT_EQ(range("y"), "VarDomain (width:1): { 0, 3 }");
}

TEST_F(RangeExtractTest, CircularAssignmentsAreAnErrorOfTheCall) {
  // The flattener refuses such a model; a machine made by other means
  // reaches the extraction with it.
  ASSERT_TRUE(load("MODULE main\nVAR a : boolean; b : boolean;\n")) << problems;
  node_ptr a = qualified("a");
  node_ptr b = qualified("b");
  // The hierarchy is put together by hand, next(a) from next(b) and next(b) from next(a), so that
  // neither can be evaluated before the other.
  FlatHierarchy_ptr fh = FlatHierarchy_create(st);
  FlatHierarchy_add_var(fh, a);
  FlatHierarchy_add_var(fh, b);
  FlatHierarchy_insert_assign(fh, op(NEXT, a), op(NEXT, b));
  FlatHierarchy_insert_assign(fh, op(NEXT, b), op(NEXT, a));
  SexpFsm_ptr loop = SexpFsm_create(fh, FlatHierarchy_get_vars(fh));
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { table = Simp_RangeRed_extract_var_ranges(env, loop, 0); }));
  EXPECT_EQ(table, nullptr);
  EXPECT_NE(err_text().find("Range Extractor: Loop detected in the FSM (are you sure there are only ASSIGNMENTS?)"),
            std::string::npos);
  // The machine was made from this hierarchy, so it is destroyed first.
  SexpFsm_destroy(loop);
  FlatHierarchy_destroy(fh);
  // The process goes on: the next extraction works.
  ASSERT_TRUE(ErrorMgr_protect(errmgr, [&] { table = Simp_RangeRed_extract_var_ranges(env, sexp, 0); }));
  EXPECT_EQ(range("a"), "VarDomain (width:1): { FALSE, TRUE }");
}

TEST_F(RangeExtractTest, DomainsOfExpressions) {
  ASSERT_TRUE(extract("MODULE main\nVAR c : boolean; x : 2..4; w : unsigned word[3]; y : 0..39; z : 0..39;\n"))
      << err_text();
  // Unlike range, this computes a new domain for the expression, so it has to destroy it after
  // printing. The variables are looked up in the table extracted above.
  auto domain_text = [&](node_ptr e) {
    VarDomain_ptr d = nullptr;
    if (!ErrorMgr_protect(errmgr, [&] { d = Simp_range_compute_range(env, st, table, e); }))
      return std::string("error");
    TeldCapture cap;
    VarDomain_print(d, cap.file());
    std::fflush(cap.file());
    VarDomain_destroy(d);
    return cap.text();
  };
  node_ptr c = qualified("c");
  node_ptr x = qualified("x");
  node_ptr z = qualified("z");
  // A case is a chain of COLON pairs nested to the right and closed by FAILURE. The condition c is
  // not decided, so the values of both branches are collected.
  node_ptr cases = op(CASE, op(COLON, c, num(1)), op(CASE, op(COLON, T(), num(5)), op(FAILURE, Nil)));
  EXPECT_EQ(domain_text(cases), "VarDomain (width:1): { 1, 5 }");
  EXPECT_EQ(domain_text(op(PLUS, x, num(3))), "VarDomain (width:2): { 5..7 }");
  // Subtracting 2..4 from 1 turns the order round: -1, -2, -3, printed from the smallest.
  EXPECT_EQ(domain_text(op(MINUS, num(1), x)), "VarDomain (width:2): { -3..-1 }");
  // The operands are combined as if they were independent: 2*3 = 6, 2*4 = 8 and 3*4 = 12 appear
  // beside the squares 4, 9 and 16, although x * x can only be a square. The result is larger than
  // necessary but misses nothing.
  EXPECT_EQ(domain_text(op(TIMES, x, x)), "VarDomain (width:3): { 4, 6, 8..9, 12, 16 }");
  EXPECT_EQ(domain_text(qualified("w")), "VarDomain (width:-1, UNDEF): {  }");
  // 40 values times 40: too many pairs to enumerate.
  EXPECT_EQ(domain_text(op(TIMES, qualified("y"), z)), "VarDomain (width:-1, UNDEF): {  }");
  // A name that means nothing is the caller's error, not an end of the
  // process.
  EXPECT_EQ(domain_text(op(PLUS, qualified("nowhere"), num(1))), "error");
  EXPECT_NE(err_text().find("Range Extractor: undeclared identifier"), std::string::npos);
}

// ---- Soundness on generated models -----------------------------------------------------------

// A model of bounded integers, 3-bit words and booleans with init and
// next assignments (kept in range) and now and then an INVAR bound.
struct Generated {
  std::string text;
  std::vector<std::pair<std::string, int>> vars;  // name and kind: 0 boolean, 1 integer 0..n, 2 word
  // Runs parallel to vars, with a value of 2..6 for each variable. Only integers use it as their
  // upper bound, yet operand compares it for the other kinds too.
  std::vector<int> highs;
};

// The generator is passed by reference, so successive calls continue one random sequence and give
// different models.
Generated generate(std::mt19937& rng) {
  Generated g;
  const int n = 2 + static_cast<int>(rng() % 3);
  std::string decl = "VAR\n", assign = "ASSIGN\n", invar;
  for (int i = 0; i < n; ++i) {
    const int kind = static_cast<int>(rng() % 3);
    const std::string name = std::string(kind == 0 ? "b" : kind == 1 ? "x" : "w") + std::to_string(i);
    const int high = 2 + static_cast<int>(rng() % 5);
    g.vars.emplace_back(name, kind);
    g.highs.push_back(high);
    decl += "  " + name + " : " +
            (kind == 0   ? std::string("boolean")
             : kind == 1 ? "0.." + std::to_string(high)
                         : "unsigned word[3]") +
            ";\n";
  }
  auto constant = [&](int i) {
    const int kind = g.vars[static_cast<size_t>(i)].second;
    if (kind == 0) return std::string(rng() % 2 ? "TRUE" : "FALSE");
    // The added 1 makes the upper bound itself possible: high = 4 gives 0..4. Words draw 0..7, all
    // that 3 bits hold.
    if (kind == 1) return std::to_string(rng() % static_cast<unsigned>(g.highs[static_cast<size_t>(i)] + 1));
    return "0ud3_" + std::to_string(rng() % 8);
  };
  // An operand of the same kind as variable i: itself, another variable
  // of its kind, or a constant.
  auto operand = [&](int i) {
    for (int j = 0; j < n; ++j) {
      // Equal upper bounds are required so that the other variable's value fits: x0 : 0..3 never
      // receives x1 : 0..6. The random draw stands last, so it is made only for a candidate that
      // qualifies.
      if (j != i && g.vars[static_cast<size_t>(j)].second == g.vars[static_cast<size_t>(i)].second &&
          g.highs[static_cast<size_t>(j)] == g.highs[static_cast<size_t>(i)] && rng() % 2) {
        return g.vars[static_cast<size_t>(j)].first;
      }
    }
    return rng() % 2 ? g.vars[static_cast<size_t>(i)].first : constant(i);
  };
  for (int i = 0; i < n; ++i) {
    const std::string& v = g.vars[static_cast<size_t>(i)].first;
    const int kind = g.vars[static_cast<size_t>(i)].second;
    const std::string m = std::to_string(g.highs[static_cast<size_t>(i)] + 1);
    // One variable in four, on average, gets no init and may start anywhere in its type.
    if (rng() % 4 != 0) {
      assign += "  init(" + v +
                ") := " + (kind != 2 && rng() % 3 == 0 ? "{" + constant(i) + ", " + constant(i) + "}" : constant(i)) +
                ";\n";
    }
    // Without a next assignment the variable moves freely, which the extracted range has to allow
    // for.
    if (rng() % 5 == 0) continue;
    std::string next;
    switch (kind) {
      case 0:
        next = rng() % 2 ? "!" + operand(i) : operand(i);
        break;
      case 1: {
        const unsigned pick = rng() % 3;
        if (pick == 0) next = "(" + v + " + " + operand(i) + ") mod " + m;
        // The increment needs no modulus: v < constant <= high, so v + 1 is at most high. With
        // high = 4 and the constant 4, v goes from 3 to 4 and then takes the other branch. The
        // other two forms are reduced by m = high + 1.
        if (pick == 1) next = "case " + v + " < " + constant(i) + " : " + v + " + 1; TRUE : " + operand(i) + "; esac";
        if (pick == 2) next = "(" + operand(i) + " * " + operand(i) + ") mod " + m;
        break;
      }
      // No modulus is written for words, since 3-bit arithmetic wraps by itself: 7 + 1 gives 0.
      default: {
        static const char* const kOps[] = {" + ", " - ", " * "};
        next = operand(i) + kOps[rng() % 3] + operand(i);
      }
    }
    // Wraps the step in a case on the first variable, which makes the others depend on it. A
    // variable that is not boolean is compared with a constant first, as in "case x0 = 2 : 1; TRUE
    // : ...".
    if (rng() % 4 == 0)
      next = "case " + g.vars[0].first + (g.vars[0].second == 0 ? "" : " = " + constant(0)) + " : " + constant(i) +
             "; TRUE : " + next + "; esac";
    assign += "  next(" + v + ") := " + next + ";\n";
  }
  if (rng() % 3 == 0) {
    for (int i = 0; i < n; ++i) {
      if (g.vars[static_cast<size_t>(i)].second == 1) {
        // Only the first integer is bounded, to one below its upper end. As high is at least 2,
        // the bound is at least 1 and the range is not emptied by it.
        invar = "INVAR " + g.vars[static_cast<size_t>(i)].first +
                " <= " + std::to_string(g.highs[static_cast<size_t>(i)] - 1) + "\n";
        break;
      }
    }
  }
  g.text = "MODULE main\n" + decl + assign + invar;
  return g;
}

class RangeExtractSoundTest : public RangeExtractTest, public ::testing::WithParamInterface<int> {};

TEST_P(RangeExtractSoundTest, ReachableValuesLieInTheExtractedRanges) {
  std::mt19937 rng(31111U + static_cast<unsigned>(GetParam()));
  int checked = 0;
  int narrower = 0;
  for (int round = 0; round < 12; ++round) {
    if (round > 0) restart();
    Generated g = generate(rng);
    SCOPED_TRACE(g.text);
    // Drawn from 0..2, so the same check covers different limits on the fixpoint.
    const int bound = static_cast<int>(rng() % 3);
    ASSERT_TRUE(extract(g.text, bound)) << err_text();
    bdd_handle reach = BddFsm_get_reachable_states(fsm);
    for (size_t i = 0; i < g.vars.size(); ++i) {
      const auto& [name, kind] = g.vars[i];
      node_ptr var = qualified(name);
      VarDomain_ptr d = Simp_RangeRed_get_var_range(table, var);
      ASSERT_NE(d, nullptr) << name;
      std::vector<node_ptr> all;
      if (kind == 2) {
        // Lists each value of the type, whether reached or not. Words have no value list to read,
        // so their eight constants are built here; integers take theirs from the declared type in
        // the symbol table.
        for (int v = 0; v < 8; ++v) all.push_back(rr_bound_node(env, RRBound{NUMBER_UNSIGNED_WORD, 3, 0}, v));
      } else if (kind == 0) {
        all = {F(), T()};
      } else {
        node_ptr values = SymbType_get_enum_type_values(SymbTable_get_var_type(st, var));
        for (node_ptr l = values; l != Nil; l = cdr(l)) all.push_back(car(l));
      }
      int outside = 0;
      for (node_ptr value : all) {
        bdd_handle is = nullptr;
        ASSERT_TRUE(guarded([&] { is = BddEnc_expr_to_bdd(enc, op(EQUAL, var, value), Nil); }));
        bdd_handle both = bdd_and(dd, reach, is);
        // Membership is tested between domains, so each value is first put into a domain of its
        // own.
        VarDomain_ptr one = VarDomain_create(env);
        VarDomain_add_value(one, value);
        const bool inside = VarDomain_contains(d, one);
        // The value is reached if some reachable state has var equal to it, and then the range
        // must contain it. The reverse is not required: a value in the range that is never reached
        // is no error.
        if (bdd_isnot_false(dd, both)) {
          EXPECT_TRUE(inside) << name << " = " << text_of(value);
          ++checked;
        }
        outside += inside ? 0 : 1;
        VarDomain_destroy(one);
        bdd_free(dd, both);
        bdd_free(dd, is);
      }
      // Counts variables, not values: one excluded value is enough to call a range narrower than
      // its type.
      narrower += outside > 0 ? 1 : 0;
    }
    bdd_free(dd, reach);
  }
  // At least one reached value must have been compared, or the soundness check above would have
  // passed without testing anything.
  EXPECT_GT(checked, 0);
  // The ranges say something: some are narrower than their types.
  EXPECT_GT(narrower, 0);
}

// Each parameter shifts the seed by one and runs twelve rounds, 48 models in all.
INSTANTIATE_TEST_SUITE_P(Seeds, RangeExtractSoundTest, ::testing::Values(0, 1, 2, 3));

}  // namespace
