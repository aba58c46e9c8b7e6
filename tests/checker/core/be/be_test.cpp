// The BE layer: constants and operators, the numberings of variables, the
// CNF record, and random circuits converted by both algorithms in every
// polarity and solved through the SAT interface, checked against their
// truth tables.
#include "checker/core/be/be.h"

#include <algorithm>
#include <climits>

#include "bdd/util.h"

#include "checker/core/sat/SatSolver.h"
#include "checker/core/sat/sat.h"
#include "extension/core/rbc/rbc_fixture.h"

using namespace rbctest;

namespace {

// Checks the BE layer from single operators up to CNFs handed to a solver. Each test gets a fresh
// manager; variables are named by index, and the conversion to CNF gives those it meets a second
// numbering, whose literals the solver's models use. Integers travel through generic lists as
// pointer values, so they are cast on the way in and on the way out. The last test compares solver
// answers with a truth table computed from the tree and not from the BE, which keeps the expected
// value independent of the layer under test.
void* cell(int i) { return reinterpret_cast<void*>(static_cast<intptr_t>(i)); }
int num(void* p) { return static_cast<int>(reinterpret_cast<intptr_t>(p)); }

class BeTest : public EnvTest {
 protected:
  void SetUp() override {
    EnvTest::SetUp();
    be = Be_RbcManager_Create(env, 10);
  }
  void TearDown() override {
    Be_RbcManager_Delete(be);
    EnvTest::TearDown();
  }
  // Gives the RBC manager beneath the BE manager, so that circuits built with the RBC helpers can
  // be used through the BE functions.
  RbcManager_ptr rbc() { return static_cast<RbcManager_ptr>(Be_Manager_GetSpecManager(be)); }
  be_ptr var(int i) { return Be_Index2Var(be, i); }
  // A clause is an int array ended by 0; the 0 is not copied, so an empty clause comes out as an
  // empty vector. Clauses appear in list order, which for pushed ones is the last first.
  std::vector<std::vector<int>> clauses(Be_Cnf_ptr cnf) {
    std::vector<std::vector<int>> out;
    Siter it;
    SLIST_FOREACH(Be_Cnf_GetClausesList(cnf), it) {
      const int* c = static_cast<const int*>(Siter_element(it));
      std::vector<int> clause;
      for (int i = 0; c[i] != 0; i++) clause.push_back(c[i]);
      out.push_back(clause);
    }
    return out;
  }
  Be_Manager_ptr be = nullptr;
};

TEST_F(BeTest, ConstantsOperatorsAndIndices) {
  EXPECT_TRUE(Be_IsConstant(be, Be_Not(be, Be_Truth(be))));
  EXPECT_TRUE(Be_IsFalse(be, Be_Not(be, Be_Truth(be))));
  EXPECT_FALSE(Be_IsTrue(be, var(1)));
  // The comparison is of pointers: equal circuits must come out as the same node, here and in the
  // Xor and Or checks below.
  EXPECT_EQ(Be_Implies(be, Be_Truth(be), var(1)), var(1));
  EXPECT_EQ(Be_Xor(be, var(1), var(2)), Be_Not(be, Be_Iff(be, var(1), var(2))));
  EXPECT_EQ(Be_Or(be, var(1), var(2)), Be_Not(be, Be_And(be, Be_Not(be, var(1)), Be_Not(be, var(2)))));
  EXPECT_EQ(Be_Ite(be, Be_Falsity(be), var(1), var(2)), var(2));
  // The index ignores the negation; a circuit that is no single variable, as on the next line,
  // gives -1.
  EXPECT_EQ(Be_Var2Index(be, Be_Not(be, var(7))), 7);
  EXPECT_EQ(Be_Var2Index(be, Be_And(be, var(1), var(2))), -1);
  // A literal is the index plus one, because 0 cannot carry a sign: index 0 is literal 1, and
  // literal -1 leads back to index 0 with its sign dropped.
  EXPECT_EQ(Be_BeLiteral2BeIndex(be, -1), 0);
  EXPECT_EQ(Be_BeIndex2BeLiteral(be, 0), 1);
  EXPECT_EQ(Be_BeLiteral_Negate(be, 4), -4);
  EXPECT_TRUE(Be_CnfLiteral_IsSignPositive(be, 3));
  // A constant has no variables to look up, so the null arrays are never needed.
  EXPECT_EQ(Be_LogicalShiftVar(be, Be_Truth(be), 5, nullptr, nullptr), Be_Truth(be));
  int t[10];
  for (int i = 0; i < 10; i++) t[i] = i;
  // With the identity in both arrays the shift acts on the plain index: 1 + 2 = 3, and the
  // negation is kept.
  EXPECT_EQ(Be_LogicalShiftVar(be, Be_Not(be, var(1)), 2, t, t), Be_Not(be, var(3)));
  EXPECT_EQ(Be_LogicalVarSubst(be, var(1), t, t, t), var(1));
  int data = 0;
  Be_Manager_SetData(be, &data);
  EXPECT_EQ(Be_Manager_GetData(be), &data);
  EXPECT_EQ(Be_Manager_GetEnvironment(be), env);
  // A negative capacity gives null and no manager, so there is nothing to delete.
  EXPECT_EQ(Be_RbcManager_Create(env, -1), nullptr);
}

TEST_F(BeTest, InliningThroughTheLayer) {
  be_ptr f = Be_And(be, var(1), Be_Or(be, var(2), var(3)));
  // The first conjunct forces variable 1 to true, so it can be replaced and dropped. With the last
  // argument true the conjunct is put back, which here rebuilds f itself.
  EXPECT_EQ(Be_apply_inlining(be, f, false), Be_Or(be, var(2), var(3)));
  EXPECT_EQ(Be_apply_inlining(be, f, true), f);
  EXPECT_EQ(Be_apply_inlining(be, Be_Falsity(be), true), Be_Falsity(be));
}

TEST_F(BeTest, ConstantsConvert) {
  Be_Cnf_ptr t = Be_ConvertToCnf(be, Be_Truth(be), 1, 1);
  EXPECT_EQ(Be_Cnf_GetClausesNumber(t), 0);
  // INT_MAX marks that no literal stands for the formula; with no clauses, every assignment
  // satisfies it.
  EXPECT_EQ(Be_Cnf_GetFormulaLiteral(t), INT_MAX);
  Be_Cnf_Delete(t);
  for (int algorithm : {1, 2}) {
    Be_Cnf_ptr f = Be_ConvertToCnf(be, Be_Falsity(be), 1, algorithm);
    // One clause without literals, which nothing can satisfy. This is different from having no
    // clauses at all, the result for truth.
    EXPECT_EQ(clauses(f), (std::vector<std::vector<int>>{{}}));
    EXPECT_EQ(Be_Cnf_GetFormulaLiteral(f), 2147483647);
    EXPECT_EQ(Be_Cnf_GetOriginalProblem(f), Be_Falsity(be));
    Be_Cnf_Delete(f);
  }
}

TEST_F(BeTest, LiteralsBetweenNumberings) {
  // Index 0 is created but stays out of the formula, so the CNF numbers 1 and 2 go to indices 1
  // and 2.
  var(0);
  var(1);
  var(2);
  Be_Cnf_ptr cnf = Be_ConvertToCnf(be, Be_And(be, var(1), Be_Not(be, var(2))), 1, 1);
  const int gate = Be_Cnf_GetFormulaLiteral(cnf);
  // The gate of the conjunction takes the next number after its two inputs. It counts towards the
  // largest index, 3, but not towards the number of variables, 2.
  EXPECT_EQ(gate, 3);
  EXPECT_EQ(Be_Cnf_GetMaxVarIndex(cnf), 3);
  EXPECT_EQ(Be_Cnf_GetVarsNumber(cnf), 2);
  EXPECT_EQ(Be_BeIndex2CnfLiteral(be, 2), 2);
  EXPECT_EQ(Be_BeLiteral2CnfLiteral(be, -3), -2);  // BE index 2, negated
  EXPECT_EQ(Be_CnfLiteral2BeLiteral(be, -2), -3);
  // A gate has no BE variable behind it, and 0 says so.
  EXPECT_EQ(Be_CnfLiteral2BeLiteral(be, gate), 0);
  Slist_ptr model = Slist_create();
  // Pushing puts the list in the order 3, -2, 1. The conversion drops 3 and pushes -3 for -2, then
  // 2 for 1, which leaves {2, -3}.
  for (int l : {1, -2, 3}) Slist_push(model, cell(l));
  Slist_ptr be_model = Be_CnfModelToBeModel(be, model);
  std::vector<int> got;
  Siter it;
  SLIST_FOREACH(be_model, it) got.push_back(num(Siter_element(it)));
  EXPECT_EQ(got, (std::vector<int>{2, -3}));  // the gate left out, order reversed
  Slist_destroy(model);
  Slist_destroy(be_model);
  Be_Cnf_Delete(cnf);
}

TEST_F(BeTest, DuplicateLiteralsAndStatistics) {
  Be_Cnf_ptr cnf = Be_Cnf_Create(var(1));
  // Short clauses and a long one (past the length scanned without hashing).
  std::vector<int> long_clause, long_kept;
  // Odd i gives i and even i gives -(i / 2 + 10), so the clause starts 1, -11, 3, -12. All twenty
  // are distinct; 11 and -11 both occur, but opposite signs are no duplicates.
  for (int i = 1; i <= 20; i++) long_clause.push_back(i % 2 == 0 ? -(i / 2 + 10) : i);
  for (int l : long_clause)
    if (std::find(long_kept.begin(), long_kept.end(), l) == long_kept.end()) long_kept.push_back(l);
  // Three literals that are already in, making 23, of which the first 20 must be kept in their
  // order.
  long_clause.insert(long_clause.end(), {1, -11, 19});
  for (std::vector<int> c : {long_clause, std::vector<int>{1, 2, 1, 3}, {4, 5, 4}, {6, 6, 6, -6}}) {
    // One more int than there are literals, for the closing 0. The array is handed over to the CNF
    // and not freed here.
    int* arr = static_cast<int*>(MMalloc(sizeof(int) * (c.size() + 1)));
    for (size_t i = 0; i < c.size(); i++) arr[i] = c[i];
    arr[c.size()] = 0;
    Slist_push(Be_Cnf_GetClausesList(cnf), arr);
  }
  Be_Cnf_RemoveDuplicateLiterals(cnf);
  // The clauses come last pushed first. {6, 6, 6, -6} becomes {6, -6}: the repeats go, but a
  // clause with both signs stays.
  EXPECT_EQ(clauses(cnf), (std::vector<std::vector<int>>{{6, -6}, {4, 5}, {1, 2, 3}, long_kept}));
  Be_Cnf_Delete(cnf);
  cnf = Be_Cnf_Create(var(1));
  for (std::vector<int> c : {std::vector<int>{1, 2, 3}, {4, 5}, {6, -6}}) {
    int* arr = static_cast<int*>(MMalloc(sizeof(int) * (c.size() + 1)));
    for (size_t i = 0; i < c.size(); i++) arr[i] = c[i];
    arr[c.size()] = 0;
    Slist_push(Be_Cnf_GetClausesList(cnf), arr);
  }
  // Set by hand, since the clauses are pushed directly. The variable count of 0 in the printed
  // text shows that the clauses are not searched for variables. The average is (3 + 2 + 2) / 3 =
  // 2.33.
  Be_Cnf_SetMaxVarIndex(cnf, 6);
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { Be_Cnf_PrintStat(cnf, f, "--"); }),
            "-- Clause number: 3\n-- Var number: 0\n-- Max var index: 6\n"
            "-- Average clause size: 2.33\n-- Max clause size: 3\n");
  Be_Cnf_Delete(cnf);
  // With no clauses the average must print as 0.00 and not come from a division by zero.
  Be_Cnf_ptr empty = Be_Cnf_Create(var(1));
  EXPECT_NE(teld_written_text([&](std::FILE* f) { Be_Cnf_PrintStat(empty, f, ""); }).find("Average clause size: 0.00"),
            std::string::npos);
  Be_Cnf_Delete(empty);
}

TEST_F(BeTest, Dumps) {
  for (int i = 0; i < 3; i++) var(i);
  be_ptr f = Be_And(be, var(1), Be_Not(be, var(2)));
  EXPECT_EQ(teld_written_text([&](std::FILE* file) { Be_DumpSexpr(be, f, file); }), "(AND X1 (NOT X2))");
  // Only the opening of this dump and the next is compared.
  EXPECT_EQ(teld_written_text([&](std::FILE* file) { Be_DumpGdl(be, f, file); }).substr(0, 9), "graph: {\n");
  EXPECT_EQ(teld_written_text([&](std::FILE* file) { Be_DumpDavinci(be, f, file); }).substr(0, 2), "[ ");
}

// A CNF of one clause added to a group as it is.
void add_clause(SatSolver_ptr s, const std::vector<int>& lits, SatGroup group) {
  // No circuit stands behind the clause, so the original problem is null. An empty lits gives the
  // empty clause, which makes the whole group unsatisfiable.
  Be_Cnf_ptr cnf = Be_Cnf_Create(nullptr);
  int* arr = static_cast<int*>(MMalloc(sizeof(int) * (lits.size() + 1)));
  for (size_t i = 0; i < lits.size(); i++) arr[i] = lits[i];
  arr[lits.size()] = 0;
  Slist_push(Be_Cnf_GetClausesList(cnf), arr);
  SatSolver_add(s, cnf, group);
  Be_Cnf_Delete(cnf);
}

// Every conversion, forced true and (where its polarity allows) false, is
// satisfiable exactly when the circuit can take that value, and every model
// projects onto an assignment giving it that value. Forced true, a Tseitin
// CNF has as many models as the circuit. Each check runs in a group of its
// own, destroyed afterwards, in one incremental solver per circuit.
TEST_F(BeTest, RandomCircuitsSolvedThroughTheSatInterface) {
  std::mt19937 rng(2035);
  for (int round = 0; round < 80; round++) {
    // Runs through 1 to 10 variables, eight times each in 80 rounds.
    const int nvars = 1 + round % 10;
    std::vector<TreeP> pool;
    TreeP t = random_tree(rng, nvars, 6, pool);
    be_ptr f = reinterpret_cast<be_ptr>(build(rbc(), t));
    int truth_count = 0;
    // Bit i of a is the value of variable i, so this walks the full truth table, at most 1024
    // rows.
    for (unsigned a = 0; a < (1u << nvars); a++) truth_count += eval_tree(t, a) ? 1 : 0;
    SatIncSolver_ptr inc = Sat_CreateIncSolver(env, "TinSat");
    SatSolver_ptr s = SAT_SOLVER(inc);
    for (int algorithm : {1, 2}) {
      for (int polarity : {1, 0, -1}) {
        Be_Cnf_ptr cnf = Be_ConvertToCnf(be, f, polarity, algorithm);
        for (int force : {1, -1}) {
          // Polarity 1 is checked only when forced true and -1 only when forced false; 0 allows
          // both. That makes four checks for each algorithm.
          if (force * polarity < 0) continue;
          const SatGroup g = SatIncSolver_create_group(inc);
          Olist_ptr only_g = Olist_create();
          Olist_append(only_g, reinterpret_cast<void*>(g));
          SatSolver_add(s, cnf, g);
          SatSolver_set_polarity(s, cnf, force, g);
          const bool want_value = force == 1;
          // The circuit can be true if some row is true, and false if not all rows are. With two
          // variables and one true row, both are possible.
          const bool possible = want_value ? truth_count > 0 : truth_count < (1 << nvars);
          const SatSolveResult r = SatIncSolver_solve_groups(inc, only_g);
          ASSERT_EQ(r, possible ? SAT_RESULT_SAT : SAT_RESULT_UNSAT)
              << "round " << round << " algorithm " << algorithm << " polarity " << polarity;
          if (r == SAT_RESULT_SAT) {
            std::map<int, bool> values;
            Siter it;
            SLIST_FOREACH(SatSolver_get_model(s), it) {
              const int l = num(Siter_element(it));
              values[std::abs(l)] = l > 0;
            }
            unsigned a = 0;
            for (int i = 0; i < nvars; i++) {
              const int c = Be_BeIndex2CnfLiteral(be, i);
              // Variables without a CNF number, or absent from the model, stay false. The circuit
              // must have the wanted value under that choice too.
              if (c != 0 && values.count(c) && values[c]) a |= 1u << i;
            }
            ASSERT_EQ(eval_tree(t, a), want_value) << "round " << round;
          }
          // Enumeration needs one solver call per model, so it is kept to circuits with at most 6
          // variables, 64 models at most.
          if (r == SAT_RESULT_SAT && algorithm == 1 && polarity == 1 && nvars <= 6) {
            // Count the models by blocking each one in turn, over the
            // variables of this CNF only.
            std::set<int> own;
            Siter it;
            SLIST_FOREACH(Be_Cnf_GetClausesList(cnf), it) {
              for (const int* c = static_cast<const int*>(Siter_element(it)); *c != 0; c++) {
                own.insert(std::abs(*c));
              }
            }
            // Added separately so that the formula's literal is covered even if no clause mentions
            // it. INT_MAX is no literal and must stay out.
            if (Be_Cnf_GetFormulaLiteral(cnf) != INT_MAX) own.insert(std::abs(Be_Cnf_GetFormulaLiteral(cnf)));
            Slist_ptr deps = RbcUtils_get_dependencies(rbc(), reinterpret_cast<RbcEdge>(f), true);
            const int ndeps = Slist_get_size(deps);
            Slist_destroy(deps);
            int count = 0;
            while (SatIncSolver_solve_groups(inc, only_g) == SAT_RESULT_SAT) {
              std::vector<int> block;
              SLIST_FOREACH(SatSolver_get_model(s), it) {
                const int l = num(Siter_element(it));
                // The solver also knows variables of CNFs added before. Blocking those too would
                // let one model of this CNF be counted several times. For constant truth own is
                // empty, so the empty clause is added and the count ends at 1.
                if (own.count(std::abs(l))) block.push_back(-l);
              }
              add_clause(s, block, g);
              // Stops the loop if a blocking clause fails to rule out its model.
              ASSERT_LE(++count, 1 << nvars);
            }
            // truth_count runs over all nvars variables, and each one the circuit does not depend
            // on doubles it. With 3 variables and a conjunction of two, 2 rows are true and 2 >> 1
            // = 1 model remains.
            EXPECT_EQ(count, truth_count >> (nvars - ndeps)) << "round " << round;
          }
          // Takes the blocking clauses along with the CNF, so that the next check in the same
          // solver does not meet them.
          SatIncSolver_destroy_group(inc, g);
          Olist_destroy(only_g);
        }
        Be_Cnf_Delete(cnf);
      }
    }
    SatIncSolver_destroy(inc);
  }
}

}  // namespace
