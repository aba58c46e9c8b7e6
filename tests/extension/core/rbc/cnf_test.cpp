// Circuit to CNF: the clauses and literals of both translations on small
// circuits, the CNF numbering kept across conversions, and the names of
// the algorithms. Random circuits are solved in tests/checker/core/be.
#include <algorithm>
#include <climits>
#include <unordered_set>

#include "bdd/util.h"
#include "rbc_fixture.h"

using namespace rbctest;

namespace {

using Clauses = std::vector<std::vector<int>>;

class CnfTest : public RbcTest {
 protected:
  struct Result {
    Clauses clauses;  // in list order
    std::vector<int> vars;
    int literal = 0;
    int max = 0;
  };
  // With converted, the definitional translation of what it does not hold.
  Result convert(RbcEdge f, int algorithm, int polarity = 1, std::unordered_set<const void*>* converted = nullptr) {
    // The lists are released on every way out, a reported error included.
    struct Lists {
      Slist_ptr clauses = Slist_create();
      Slist_ptr vars = Slist_create();
      ~Lists() {
        Siter it;
        SLIST_FOREACH(clauses, it) MMfree(Siter_element(it));
        Slist_destroy(clauses);
        Slist_destroy(vars);
      }
    } lists;
    Result r;
    r.max = converted != nullptr ? Rbc_Convert2CnfSimpleBeyond(m, f, *converted, lists.clauses, lists.vars, &r.literal)
                                 : Rbc_Convert2Cnf(m, f, polarity, algorithm, lists.clauses, lists.vars, &r.literal);
    Siter it;
    SLIST_FOREACH(lists.clauses, it) {
      int* c = static_cast<int*>(Siter_element(it));
      std::vector<int> clause;
      for (int i = 0; c[i] != 0; i++) clause.push_back(c[i]);
      r.clauses.push_back(clause);
    }
    SLIST_FOREACH(lists.vars, it) r.vars.push_back(static_cast<int>(reinterpret_cast<intptr_t>(Siter_element(it))));
    return r;
  }
};

TEST_F(CnfTest, Constants) {
  for (int algorithm : {RBC_TSEITIN_CONVERSION, RBC_SHERIDAN_CONVERSION}) {
    Result t = convert(Rbc_GetOne(m), algorithm);
    EXPECT_TRUE(t.clauses.empty());
    EXPECT_EQ(t.literal, INT_MAX);
    EXPECT_EQ(t.max, 0);
    Result f = convert(Rbc_GetZero(m), algorithm);
    EXPECT_EQ(f.clauses, Clauses{{}});
    EXPECT_EQ(f.literal, INT_MAX);
    EXPECT_EQ(f.max, 0);
  }
}

TEST_F(CnfTest, TseitinOfAConjunction) {
  x(1);
  x(2);
  Result r = convert(AND(x(1), x(2)), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(r.clauses, (Clauses{{-1, -2, 3}, {-3, 2}, {-3, 1}}));
  EXPECT_EQ(r.literal, 3);
  EXPECT_EQ(r.max, 3);
  EXPECT_EQ(r.vars, (std::vector<int>{2, 1}));
  // Again without a reset: the same literal and new copies of the clauses.
  Result again = convert(AND(x(1), x(2)), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(again.clauses, r.clauses);
  EXPECT_EQ(again.literal, 3);
  EXPECT_EQ(convert(NOT(AND(x(1), x(2))), RBC_TSEITIN_CONVERSION).literal, -3);
  // After a reset the gate gets a new variable; the identity range stays.
  Rbc_ManagerReset(m);
  Result reset = convert(AND(x(1), x(2)), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(reset.literal, 4);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 1), 1);
}

TEST_F(CnfTest, TseitinOfAVariableAndOfVariableZero) {
  x(5);
  Result r = convert(NOT(x(3)), RBC_TSEITIN_CONVERSION);
  EXPECT_TRUE(r.clauses.empty());
  EXPECT_EQ(r.literal, -3);
  EXPECT_EQ(r.vars, std::vector<int>{3});
  EXPECT_EQ(r.max, 5);
  Result zero = convert(x(0), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(zero.literal, 6);  // fresh, never 0
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, 6), 0);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 0), 6);
  EXPECT_EQ(Rbc_RbcIndex2CnfVar(m, 4), 0);  // no CNF variable yet
}

TEST_F(CnfTest, TseitinDefinitionsOfEquivalenceAndIfThenElse) {
  x(1), x(2), x(3);
  Result iff = convert(IFF(x(1), x(2)), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(iff.clauses, (Clauses{{-1, -2, 4}, {1, 2, 4}, {-4, -1, 2}, {-4, 1, -2}}));
  Result ite = convert(ITE(x(1), x(2), x(3)), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(ite.clauses, (Clauses{{5, 1, -3}, {5, -1, -2}, {-5, 1, 3}, {-5, -1, 2}}));
}

TEST_F(CnfTest, SheridanWritesOnlyTheNeededDirection) {
  x(1);
  x(2);
  Result pos = convert(AND(x(1), x(2)), RBC_SHERIDAN_CONVERSION, 1);
  EXPECT_EQ(pos.literal, 3);  // the anonymous top variable
  EXPECT_EQ(pos.clauses, (Clauses{{2, -3}, {1, -3}}));
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, 3), -1);
  Rbc_ManagerReset(m);
  Result both = convert(AND(x(1), x(2)), RBC_SHERIDAN_CONVERSION, 0);
  EXPECT_EQ(both.literal, 4);
  EXPECT_EQ(both.clauses.size(), 3u);
  EXPECT_NE(std::find(both.clauses.begin(), both.clauses.end(), std::vector<int>{4, -1, -2}), both.clauses.end());
  Result neg = convert(AND(x(1), x(2)), RBC_SHERIDAN_CONVERSION, -1);
  EXPECT_EQ(neg.clauses, (Clauses{{5, -1, -2}}));
  // A single variable is still named by an anonymous variable.
  Result var = convert(x(2), RBC_SHERIDAN_CONVERSION, 1);
  EXPECT_EQ(var.literal, 6);
  EXPECT_EQ(var.clauses, (Clauses{{-6, 2}}));
}

// Converting only what no earlier conversion did: a cone converted twice
// gives its literal and no clause; a new gate over it gives the clauses
// the full translation adds for it, in the same order. An earlier walk
// (a substitution, say) leaves its data in the scratch slots of the
// variables too, which this walk must not take for its own lists.
TEST_F(CnfTest, TseitinBeyondWhatWasConverted) {
  for (int i = 1; i <= 4; i++) x(i);
  std::unordered_set<const void*> converted;
  RbcEdge a = AND(x(1), x(2));
  Result first = convert(a, RBC_TSEITIN_CONVERSION, 1, &converted);
  EXPECT_EQ(first.clauses, (Clauses{{-1, -2, 5}, {-5, 2}, {-5, 1}}));
  EXPECT_EQ(first.literal, 5);
  Result again = convert(NOT(a), RBC_TSEITIN_CONVERSION, 1, &converted);
  EXPECT_TRUE(again.clauses.empty());
  EXPECT_EQ(again.literal, -5);

  RbcEdge g = OR(a, ITE(x(3), AND(x(4), x(1)), x(2)));
  Result full = convert(g, RBC_TSEITIN_CONVERSION);
  // What an earlier walk left in a variable's scratch slot.
  std::vector<int> foreign{7, 7, 7};
  rbc_set_data(rbc_vertex(x(3)), &foreign);
  Result beyond = convert(g, RBC_TSEITIN_CONVERSION, 1, &converted);
  Clauses expected;
  for (const auto& c : full.clauses) {
    if (std::find(first.clauses.begin(), first.clauses.end(), c) == first.clauses.end()) expected.push_back(c);
  }
  EXPECT_EQ(beyond.clauses, expected);
  EXPECT_EQ(beyond.clauses.size(), 10u);  // the new gates: a conjunction, the if-then-else, the disjunction
  EXPECT_EQ(beyond.literal, full.literal);
  EXPECT_TRUE(convert(g, RBC_TSEITIN_CONVERSION, 1, &converted).clauses.empty());
  EXPECT_EQ(foreign, (std::vector<int>{7, 7, 7}));

  // After a reset the vertices have no variable: they are converted anew.
  Rbc_ManagerReset(m);
  Result reset = convert(a, RBC_TSEITIN_CONVERSION, 1, &converted);
  EXPECT_EQ(reset.clauses.size(), 3u);
  EXPECT_NE(reset.literal, 5);
}

TEST_F(CnfTest, ReadingBackCnfVariables) {
  x(1);
  x(2);
  Result r = convert(AND(x(1), x(2)), RBC_TSEITIN_CONVERSION);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, 1), 1);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, 3), -1);    // a gate
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, 999), -1);  // unknown
  // A variable created after the first conversion gets a fresh variable,
  // which still reads back as that variable.
  Result late = convert(AND(x(7), x(1)), RBC_TSEITIN_CONVERSION);
  const int seven = Rbc_RbcIndex2CnfVar(m, 7);
  EXPECT_GT(seven, 3);
  EXPECT_EQ(Rbc_CnfVar2RbcIndex(m, seven), 7);
  (void)r;
  (void)late;
}

// A vertex of a kind no circuit holds stops either translation with its
// internal error; the clause graphs and records of the conversion are
// released on the way out (the sanitizer build checks for leaks).
TEST_F(CnfTest, UnknownVertexKindsAreReportedAndNothingLeaks) {
  x(1);
  x(2);
  RbcEdge bogus = Rbc_find_and_init(170, x(1), x(2), m);  // an OR vertex
  RbcEdge f = AND(IFF(bogus, x(3)), OR(x(1), NOT(x(3))));
  EXPECT_TRUE(reports([&] { convert(f, RBC_SHERIDAN_CONVERSION, 0); }));
  EXPECT_NE(error_text().find("rbcCnf: unexpected node 170"), std::string::npos);
  EXPECT_TRUE(reports([&] { convert(f, RBC_TSEITIN_CONVERSION); }));
  EXPECT_NE(error_text().find("CnfLast: unkown RBC symbol"), std::string::npos);
  // The manager stays usable.
  EXPECT_EQ(convert(AND(x(1), x(2)), RBC_TSEITIN_CONVERSION).clauses.size(), 3u);
}

TEST_F(CnfTest, AlgorithmNames) {
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("tseitin"), 1);
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("sheridan"), 2);
  EXPECT_EQ(Rbc_CnfConversionAlgorithmFromStr("Tseitin"), 0);
  EXPECT_STREQ(Rbc_CnfConversionAlgorithm2Str(2), "sheridan");
  EXPECT_STREQ(Rbc_CnfConversionAlgorithm2Str(3), "invalid");
  EXPECT_STREQ(Rbc_CnfGetValidRbc2CnfAlgorithms(), "tseitin, sheridan");
}

TEST_F(CnfTest, UnknownAlgorithmStopsAsUnreachable) {
  auto convert_by_3 = [&]() {
    int lit;
    Slist_ptr c = Slist_create();
    Slist_ptr v = Slist_create();
    Rbc_Convert2Cnf(m, AND(x(1), x(2)), 1, 3, c, v, &lit);
  };
  EXPECT_EXIT(convert_by_3(), testing::ExitedWithCode(4), "");
}

}  // namespace
