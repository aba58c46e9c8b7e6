// Failure-mode-and-effects outputs: property texts and file names, the
// prime-implicant and failure-state printers with their example traces
// (each written file read back and replayed on the model), and the fault
// trees of implicant sets and state arrays checked by brute force.
#include <sys/stat.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcUtils.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/node/kinds.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trace/TraceExec.h"
#include "checker/core/trace/TracePkg.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saCutSets.h"
#include "safety/core/sa/saFmea.h"
#include "safety/core/sa/sa_bool_fixture.h"
#include "safety/core/sa/sa_model_fixture.h"
#include "safety/core/sa/utils/saPrimes.h"
#include "safety/core/sa/utils/saUtils.h"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A path that cannot be opened gives empty text and no failure, so comparing two readings proves a
// file was left alone only where the file is already known to exist.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Answers true for whatever kind of entry stat finds, a directory included; it says nothing about
// the contents.
bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The literal lists of a printer as (name = value) texts.
std::vector<std::string> literal_texts(lsList list) {
  // The list is only read: the generator is closed here, but the list and its literals stay with
  // the caller, who still has to call fmea_lsDestroy. The name and value are copied into the
  // strings, so the result outlives the list.
  std::vector<std::string> out;
  lsGen gen = fmea_lsStart(list);
  lsGeneric item = nullptr;
  while (fmea_lsNext(gen, &item, nullptr) == LS_OK) {
    const ImplicantLiteral* l = static_cast<const ImplicantLiteral*>(item);
    out.push_back(std::string(l->name) + " = " + l->value);
  }
  fmea_lsFinish(gen);
  return out;
}

TEST(SaFmeaNames, FileNamesOfExampleTraces) {
  struct Case {
    const char* prefix;
    int kind;
    int index;
    const char* name;
  };
  // Kind 0 gives "fault_cfg" and kind 1 "fmea_trace". A negative index drops the number with its
  // underscore, while 0 is a real index and is written, so "out/" with 0 gives
  // "out/fault_cfg_0.trc". The prefix is joined with no separator, as "p" shows.
  const Case cases[] = {{"a_", 0, 12, "a_fault_cfg_12.trc"},
                        {"a_", 0, -5, "a_fault_cfg.trc"},
                        {"out/", 0, 0, "out/fault_cfg_0.trc"},
                        {"", 1, -1, "fmea_trace.trc"},
                        {"p", 1, 7, "pfmea_trace_7.trc"}};
  for (const Case& c : cases) {
    std::string name;
    generate_file_name(c.prefix, c.kind, c.index, &name);
    EXPECT_EQ(name, c.name);
  }
  // A prefix of any length is kept whole.
  std::string name;
  const std::string long_prefix(3000, 'd');
  generate_file_name(long_prefix.c_str(), 0, 1, &name);
  EXPECT_EQ(name, long_prefix + "fault_cfg_1.trc");
}

// Works on a hand-built Boolean encoding with no model behind it, so the texts depend only on the
// event name, the state and the variable list handed in.
class SaFmeaTextTest : public SaBoolTest {
 protected:
  node_ptr tle() { return qualified("p"); }
  // Bit i of x is the value of variable i, so state(1, 2) is a TRUE and b FALSE. The caller owns
  // the handle and frees it.
  bdd_handle state(unsigned x, int n) { return bdd_of(minterm(x, n)); }
};

TEST_F(SaFmeaTextTest, PropertyTextsOfStatesAndImplicants) {
  // The variable list decides which literals appear and in which order; the state alone does not.
  // With Nil in its place, further down, the text shrinks to the event.
  node_ptr ab = var_list(2);
  bdd_handle s = state(1, 2);  // a TRUE, b FALSE
  std::string text;
  GenerateFmeaString(enc, tle(), s, ab, &text);
  EXPECT_EQ(text, "AG ! ((p) & a = TRUE & b = FALSE)");
  GenerateFmeaStringBmc(enc, tle(), s, ab, &text);
  EXPECT_EQ(text, "G ! ((p) & a = TRUE & b = FALSE)");
  GenerateFmeaStringProp(enc, tle(), s, ab, &text);
  EXPECT_EQ(text, "((p) & a = TRUE & b = FALSE)");
  GenerateFmeaString(enc, tle(), s, Nil, &text);
  EXPECT_EQ(text, "AG ! ((p))");
  // Minterm2String appends to what the text holds, so the "x" stays in front. The bdd2string calls
  // after it replace the text instead: the next result has no trace of the old one.
  text = "x";
  Minterm2String(enc, s, ab, &text);
  EXPECT_EQ(text, "xa = TRUE & b = FALSE");
  // The last argument says whether FALSE literals are written. With false, a TRUE and b FALSE
  // gives just "a = TRUE", and the state with nothing TRUE gives an empty text.
  bdd2string(enc, s, ab, &text, false);
  EXPECT_EQ(text, "a = TRUE");
  bdd_free(dd, s);
  s = state(0, 2);
  bdd2string(enc, s, ab, &text, false);
  EXPECT_EQ(text, "");
  bdd2string(enc, s, ab, &text, true);
  EXPECT_EQ(text, "a = FALSE & b = FALSE");
  bdd_free(dd, s);
  // A state that leaves b open puts no literal of b.
  s = bdd_of(var(0));
  GenerateFmeaStringBmc(enc, tle(), s, ab, &text);
  EXPECT_EQ(text, "G ! ((p) & a = TRUE)");
  bdd_free(dd, s);

  // The implicant names only a, yet b is expected as FALSE: in this text a listed variable that
  // the implicant lacks reads as FALSE. That differs from the BDD form above, where an open b puts
  // no literal. The last argument picks the "G" form over "AG".
  node_ptr implicant = op(AND, eq(var(0), T()), T());
  GenerateNmFmeaString(enc, tle(), implicant, ab, &text, false);
  EXPECT_EQ(text, "AG ! ((p) & a = TRUE & b = FALSE)");
  GenerateNmFmeaString(enc, tle(), T(), ab, &text, true);
  EXPECT_EQ(text, "G ! ((p) & a = FALSE & b = FALSE)");
  GenerateNmFmeaString(enc, tle(), implicant, Nil, &text, true);
  EXPECT_EQ(text, "G ! ((p))");
}

TEST_F(SaFmeaTextTest, PrimeImplicantListingAndStatistics) {
  SaOrderHistogram hist;
  Set_t lists = Set_MakeEmpty();
  // An empty set is no error: the status is 0 and the listing says that nothing was found. The
  // mode 0 passed here asks for no example traces, so the prefix plays no part.
  ASSERT_EQ(print_prime_implicants(env, tle(), Set_MakeEmpty(), var_list(2), nullptr, 0, "", &lists, hist), 0);
  EXPECT_EQ(out_text(),
            "\n-- prime implicants for specification p\n"
            "\n***************  PRIME IMPLICANTS  *************\n"
            "\n    [no implicant found]\n\n");
  for (int v : hist) EXPECT_EQ(v, 0);
  // With every count zero the table still has its row for order 0.
  print_pi_order(env, nullptr, hist);
  EXPECT_EQ(out_text(),
            "***************  STATISTICS  *************\n\n"
            "    Order          Number           Cumul\n"
            "        0               0               0\n\n");

  // TRUE, then a and not b: the FALSE literal is printed but not kept.
  Set_t set = Set_MakeEmpty();
  // TRUE is the implicant with no literals and counts as order 0. The others are AND chains of
  // equalities closed by a final TRUE, the shape that the printers and the fault tree builder are
  // given throughout these tests.
  set = Set_AddMember(set, T());
  set = Set_AddMember(set, op(AND, eq(var(0), T()), op(AND, eq(var(1), F()), T())));
  set = Set_AddMember(set, op(AND, eq(var(0), T()), op(AND, eq(var(2), T()), T())));
  set = Set_AddMember(set, op(AND, eq(var(3), T()), op(AND, eq(var(4), T()), T())));
  ASSERT_EQ(print_prime_implicants(env, tle(), set, var_list(3), nullptr, 0, "", &lists, hist), 0);
  const std::string listing = out_text();
  EXPECT_TRUE(contains(listing, "\n1) -------------------------\n    [implicant with no variables]\n")) << listing;
  EXPECT_TRUE(contains(listing, "\n2) -------------------------\n    a = TRUE\n    b = FALSE\n")) << listing;
  // The order counts TRUE literals only. TRUE alone has order 0, a with not b has order 1, and a
  // with c has order 2. The implicant over d and e also counts as 2, although the printer was
  // given only the first three variables.
  EXPECT_EQ(hist[0], 1);
  EXPECT_EQ(hist[1], 1);
  EXPECT_EQ(hist[2], 2);
  ASSERT_EQ(Set_GiveCardinality(lists), 4);
  std::vector<std::vector<std::string>> kept;
  Set_Iterator_t it;
  // The kept lists come back in the order the implicants were added, so kept[0] is the empty list
  // of TRUE. An implicant without TRUE literals still gets a list, which keeps the lists and the
  // implicants in step.
  SET_FOREACH(lists, it) kept.push_back(literal_texts(static_cast<lsList>(Set_GetMember(lists, it))));
  EXPECT_EQ(kept[0], std::vector<std::string>{});
  EXPECT_EQ(kept[1], std::vector<std::string>{"a = TRUE"});
  EXPECT_EQ(kept[2], (std::vector<std::string>{"a = TRUE", "c = TRUE"}));
  // Releasing the set does not stand in for destroying its members, so each literal list is
  // destroyed first, while the set can still be walked.
  SET_FOREACH(lists, it) fmea_lsDestroy(static_cast<lsList>(Set_GetMember(lists, it)));
  Set_ReleaseSet(lists);
  Set_ReleaseSet(set);

  // The counts are set by hand so that the running sum can be followed: 0, then 0 + 2 = 2, then 2
  // + 1 = 3. Rows stop at the highest order with a count, here 2.
  std::fill(std::begin(hist), std::end(hist), 0);
  hist[1] = 2;
  hist[2] = 1;
  print_pi_order(env, nullptr, hist);
  EXPECT_EQ(out_text(),
            "***************  STATISTICS  *************\n\n"
            "    Order          Number           Cumul\n"
            "        0               0               0\n"
            "        1               2               2\n"
            "        2               1               3\n\n");
}

// ---- Fault trees ---------------------------------------------------------------------

class SaFmeaTreeTest : public SaBoolTest {
 protected:
  // Declares one failure mode per variable, named by its letter from 'a' on and nominal at FALSE,
  // so a TRUE variable means a failure. The common cause ties e and f together for the state array
  // test. The task is read before the model is checked, and a failure in either ends the set-up.
  void SetUp() override {
    SaBoolTest::SetUp();
    std::string fms;
    for (int i = 0; i < kVars; ++i) {
      const std::string v(1, static_cast<char>('a' + i));
      fms += "<fm name=\"" + v + "\" nominal_value=\"FALSE\" history=\"" + v + "\"/>";
    }
    ASSERT_EQ(read_task("<vestrel><fmlist>" + fms +
                        "</fmlist><cclist><cc name=\"cause\" fm=\"e\" probability=\"0.5\">"
                        "<cc_mode name=\"e\" low=\"1\" high=\"2\"/><cc_mode name=\"f\" low=\"1\" high=\"2\"/>"
                        "</cc></cclist></vestrel>"),
              0);
    ASSERT_EQ(CheckModelBuilt(env, 7, false, true, false, false), 0) << err_text();
  }
  // The trees are destroyed before the base class takes down the environment in which they were
  // built.
  void TearDown() override {
    for (FaultTree_ptr t : trees) ft_destroy_tree(t);
    SaBoolTest::TearDown();
  }
  bdd_handle state(unsigned x) { return bdd_of(minterm(x, kVars)); }
  // Takes over the tree until TearDown. The tests reuse one pointer for call after call, so a tree
  // that is not kept before the next call can no longer be reached.
  FaultTree_ptr keep(FaultTree_ptr t) {
    trees.push_back(t);
    return t;
  }
  // The tree's function over the first n variables: an event E<i+1> is
  // variable i, its "NOT " form the negation.
  bool holds(FaultTree_ptr t, unsigned x) {
    if (ft_is_true_leaf(t)) return true;
    if (ft_is_false_leaf(t)) return false;
    // The number in the name is the position in the variable list counted from 1: "NOT E4" loses
    // four characters, "E4" gives index 3, and the event holds where bit 3 of x is 0. This matches
    // bit i to variable i only if the list passed to the builder starts at variable 0.
    if (ft_get_type(t) == FT_TYPE_BASIC) {
      std::string name = ft_get_name(t);
      const bool negated = name.rfind("NOT ", 0) == 0;
      if (negated) name = name.substr(4);
      const int i = std::stoi(name.substr(1)) - 1;
      return ((x >> i & 1) != 0) != negated;
    }
    ft_list_ptr children = ft_get_children(t);
    const int size = ft_list_get_size(children);
    // The starting value is the neutral one: true for an AND, false for the rest. A NULL gate is
    // therefore read as an OR, which passes a single child through unchanged and also suits a top
    // gate with several children.
    bool result = ft_get_type(t) == FT_TYPE_AND;
    for (int i = 0; i < size; ++i) {
      const bool c = holds(ft_list_get(children, i), x);
      result = ft_get_type(t) == FT_TYPE_AND ? result && c : result || c;
    }
    return result;
  }
  // Bit x of the table is the tree's value under assignment x. Six variables need 2^6 = 64 bits
  // and fill the word exactly, so n must not go above 6.
  std::uint64_t tree_table(FaultTree_ptr t, int n) {
    std::uint64_t table = 0;
    for (unsigned x = 0; x < (1u << n); ++x)
      if (holds(t, x)) table |= std::uint64_t{1} << x;
    return table;
  }
  std::vector<FaultTree_ptr> trees;
};

TEST_F(SaFmeaTreeTest, ImplicantSetsGiveTheirDisjunction) {
  VestrelTask_ptr t = task();
  FaultTree_ptr tree = nullptr;
  // No implicants is the empty disjunction, which is FALSE. It is shown as a NULL gate over one
  // FALSE leaf, so the tree always has a top event with a child to look at.
  PrimesSet2FaultTree(t, enc, Set_MakeEmpty(), var_list(3), &tree, qualified("p"));
  keep(tree);
  EXPECT_STREQ(ft_get_name(tree), "Top_Level_Event");
  EXPECT_EQ(ft_get_type(tree), FT_TYPE_NULL);
  ASSERT_EQ(ft_list_get_size(ft_get_children(tree)), 1);
  EXPECT_TRUE(ft_is_false_leaf(ft_list_get(ft_get_children(tree), 0)));

  Set_t only_true = Set_MakeSingleton(T());
  PrimesSet2FaultTree(t, enc, only_true, var_list(3), &tree, qualified("p"));
  keep(tree);
  EXPECT_EQ(ft_get_type(tree), FT_TYPE_NULL);
  EXPECT_TRUE(ft_is_true_leaf(ft_list_get(ft_get_children(tree), 0)));
  Set_ReleaseSet(only_true);

  // An event text of any length is kept whole.
  const std::string long_name(1500, 'q');
  PrimesSet2FaultTree(t, enc, Set_MakeEmpty(), Nil, &tree, qualified(long_name));
  keep(tree);
  EXPECT_EQ(std::string(ft_get_desc(tree)), long_name);

  // {a, b} and {c}: an OR over an AND and a NULL gate, events in list
  // order; a FALSE literal is the negated event.
  Set_t set = Set_MakeEmpty();
  set = Set_AddMember(set, op(AND, eq(var(0), T()), op(AND, eq(var(1), T()), T())));
  set = Set_AddMember(set, op(AND, eq(var(2), T()), T()));
  set = Set_AddMember(set, op(AND, eq(var(3), F()), T()));
  PrimesSet2FaultTree(t, enc, set, var_list(4), &tree, qualified("p"));
  keep(tree);
  EXPECT_EQ(ft_get_type(tree), FT_TYPE_OR);
  EXPECT_STREQ(ft_get_desc(tree), "p");
  ft_list_ptr gates = ft_get_children(tree);
  ASSERT_EQ(ft_list_get_size(gates), 3);
  // The numbers of the gates follow the order in the set, from 1, while those of the events follow
  // the variable list: a is E1 and d is E4 whichever implicant they occur in.
  FaultTree_ptr g1 = ft_list_get(gates, 0);
  EXPECT_STREQ(ft_get_name(g1), "fault_cfg_1");
  EXPECT_EQ(ft_get_type(g1), FT_TYPE_AND);
  EXPECT_STREQ(ft_get_name(ft_list_get(ft_get_children(g1), 0)), "E1");
  EXPECT_STREQ(ft_get_desc(ft_list_get(ft_get_children(g1), 0)), "a");
  EXPECT_STREQ(ft_get_name(ft_list_get(ft_get_children(g1), 1)), "E2");
  EXPECT_STREQ(ft_get_name(ft_list_get(gates, 1)), "fault_cfg_2");
  // A conjunction of one literal needs no AND, so {c} becomes a NULL gate over the single event.
  EXPECT_EQ(ft_get_type(ft_list_get(gates, 1)), FT_TYPE_NULL);
  FaultTree_ptr negated = ft_list_get(ft_get_children(ft_list_get(gates, 2)), 0);
  EXPECT_STREQ(ft_get_name(negated), "NOT E4");
  EXPECT_STREQ(ft_get_desc(negated), "NOT d");
  // The negation lives in the event's name and description. The node stays the plain variable d
  // and the value carries the FALSE, so the pair still reads as d = FALSE.
  EXPECT_STREQ(ft_get_marvo_node(negated), "d");
  EXPECT_STREQ(ft_get_marvo_value(negated), "FALSE");
  Set_ReleaseSet(set);

  // Random sets of implicants over six variables: the tree is their
  // disjunction.
  std::uniform_int_distribution<unsigned> pick(0, (1u << kVars) - 1);
  // Sizes run through 1 to 4. An implicant drawn twice does no harm, as a disjunction does not
  // change when a term is repeated.
  for (int round = 0; round < 40; ++round) {
    Set_t s = Set_MakeEmpty();
    std::uint64_t expected = 0;
    const int size = 1 + round % 4;
    for (int k = 0; k < size; ++k) {
      // The bit forced on makes sure that at least one literal is there, a different variable from
      // round to round; in round 7 it is bit 1, for b. Without it a draw of 0 would give an
      // implicant with no literals, whose table is all ones and would hide the other members.
      const Literals l{pick(rng) | 1u << (round % kVars), pick(rng)};
      s = Set_AddMember(s, implicant(l));
      expected |= table_of_literals(l, kVars);
    }
    PrimesSet2FaultTree(t, enc, s, var_list(kVars), &tree, qualified("p"));
    keep(tree);
    EXPECT_EQ(tree_table(tree, kVars), expected) << "round " << round;
    Set_ReleaseSet(s);
  }
}

TEST_F(SaFmeaTreeTest, StateArraysWithCommonCausesAndNoFailure) {
  VestrelTask_ptr t = task();
  // {a, b} and {e, f}: e belongs to the common cause, f does not; then a
  // state with no failure makes the event hold with none.
  std::vector<bdd_handle> states = {state(0b000011), state(0b110000), state(0)};
  FaultTree_ptr tree = nullptr;
  // The count, not the size of the vector, bounds what is read: 2 leaves out the state with no
  // failure, 3 takes it in, and 0 gives the FALSE leaf.
  ArrayOfStates2FaultTree(t, enc, states.data(), 2, var_list(kVars), &tree, qualified("p"));
  keep(tree);
  EXPECT_EQ(ft_get_type(tree), FT_TYPE_OR);
  // Variables that are FALSE in a state put no negated event in the tree, unlike the FALSE
  // literals of an implicant. State 0b000011 stands for "a and b, the rest free", so the tree also
  // holds at 0b000111.
  EXPECT_EQ(tree_table(tree, kVars),
            table_of_literals({0b000011, 0b000011}, kVars) | table_of_literals({0b110000, 0b110000}, kVars));
  FaultTree_ptr second = ft_list_get(ft_get_children(tree), 1);
  FaultTree_ptr cc = ft_list_get(ft_get_children(second), 0);
  EXPECT_STREQ(ft_get_name(cc), "E5_0");
  EXPECT_STREQ(ft_get_desc(cc), "Fail due to CC: cause");
  // The common cause gate sits between the state's gate and the event: E5_0 has e's event E5 below
  // it, while f stays a direct child as E6.
  FaultTree_ptr member = ft_list_get(ft_get_children(cc), 0);
  EXPECT_STREQ(ft_get_name(member), "E5");
  EXPECT_STREQ(ft_get_desc(member), "e, f");
  EXPECT_STREQ(ft_get_name(ft_list_get(ft_get_children(second), 1)), "E6");

  ArrayOfStates2FaultTree(t, enc, states.data(), 3, var_list(kVars), &tree, qualified("p"));
  keep(tree);
  // The state with no failure makes the event TRUE by itself, so the top gate becomes a NULL gate.
  // The gates of the other two states are still kept as children in front of the TRUE leaf.
  EXPECT_EQ(ft_get_type(tree), FT_TYPE_NULL);
  ASSERT_EQ(ft_list_get_size(ft_get_children(tree)), 3);
  EXPECT_TRUE(ft_is_true_leaf(ft_list_get(ft_get_children(tree), 2)));
  // The common-cause counter goes on from one call to the next.
  EXPECT_STREQ(ft_get_name(ft_list_get(ft_get_children(ft_list_get(ft_get_children(tree), 1)), 0)), "E5_1");

  ArrayOfStates2FaultTree(t, enc, states.data(), 0, var_list(kVars), &tree, qualified("p"));
  keep(tree);
  EXPECT_TRUE(ft_is_false_leaf(ft_list_get(ft_get_children(tree), 0)));
  for (bdd_handle b : states) bdd_free(dd, b);
}

// ---- Failure states and example traces ---------------------------------------------------

// Failures f1 .. f3 that may happen at any step and then stay; the event
// needs f1 and f2, or f3, once x has reached 2.
const char* kFailureModel =
    "MODULE main\n"
    "VAR f1 : boolean; f2 : boolean; f3 : boolean; x : 0..3;\n"
    "ASSIGN init(f1) := FALSE; init(f2) := FALSE; init(f3) := FALSE; init(x) := 0;\n"
    "  next(f1) := f1 ? TRUE : {TRUE, FALSE}; next(f2) := f2 ? TRUE : {TRUE, FALSE};\n"
    "  next(f3) := f3 ? TRUE : {TRUE, FALSE}; next(x) := x < 3 ? x + 1 : x;\n"
    "DEFINE tle := ((f1 & f2) | f3) & x >= 2;\n";

// Loads a real model, lists its failure states through the printer and judges each example trace
// by replaying its file, so a trace counts only if the model can really run it.
class SaFmeaStatesTest : public SaModelTest {
 protected:
  void SetUp() override {
    SaModelTest::SetUp();
    ASSERT_TRUE(load(kFailureModel)) << problems;
    // The printers receive the environment and not the machines, so both machines are stored in it
    // before a check can run.
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    ASSERT_EQ(read_task("<vestrel><fmlist>"
                        "<fm name=\"f1\" nominal_value=\"FALSE\" history=\"f1\"/>"
                        "<fm name=\"f2\" nominal_value=\"FALSE\" history=\"f2\"/>"
                        "<fm name=\"f3\" nominal_value=\"FALSE\" history=\"f3\"/>"
                        "</fmlist></vestrel>"),
              0);
    ASSERT_EQ(CheckModelBuilt(env, 7, false, true, false, false), 0) << err_text();
    exprs = MarvoEnv_get_expr_mgr(env);
    // Putting elements at the front reverses the order, hence f3 first: the list ends up as f1,
    // f2, f3. bits is filled from that list, so the two stay parallel, and bit i of a
    // configuration means the same variable.
    for (const char* v : {"f3", "f2", "f1"}) fvars = op(CONS, flat_var(v), fvars);
    for (node_ptr l = fvars; l != Nil; l = cdr(l)) bits.push_back(BddEnc_expr_to_bdd(enc, car(l), Nil));
    event = flat_var("tle");
    lender = property(event, Prop_Invar);
    // replays_to asks the trace manager for the executor named "bdd", which has to be registered
    // first.
    TracePkg_register_bdd_trace_executors(traces(), fsm, enc);
    // Example traces are written as XML, to be read back.
    set_default_trace_plugin(opts, 4);
  }
  void TearDown() override {
    for (bdd_handle b : bits) bdd_free(dd, b);
    for (Trace_ptr t : read_back) Trace_destroy(t);
    // The checks' properties hold machines of their own over the
    // encodings, which go first.
    ProblemDb_remove_problems(static_cast<ProblemDb_ptr>(MarvoEnv_get_value(env, ENV_PROBLEM_DB)), -1);
    // Only the SMT test sets this encoding up, so it is closed only if present, and before the
    // base class ends the environment.
    if (MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) Zolt_quit_encodings(env);
    SaModelTest::TearDown();
  }
  node_ptr flat_var(const char* name) { return Compile_FlattenSexp(st, atom_named(name), Nil); }
  // The cut sets {f1, f2} and {f3} and, with extra, {f1} (not one).
  bdd_handle cut_sets(bool extra) {
    // Each cut set fixes all three failures, the absent ones to FALSE, so the sets do not overlap
    // and {f1, f2} does not take in a state with f3. x is left open.
    node_ptr f1 = flat_var("f1"), f2 = flat_var("f2"), f3 = flat_var("f3");
    node_ptr s = ExprMgr_or(exprs, ExprMgr_and(exprs, ExprMgr_and(exprs, f1, f2), ExprMgr_not(exprs, f3)),
                            ExprMgr_and(exprs, ExprMgr_and(exprs, ExprMgr_not(exprs, f1), ExprMgr_not(exprs, f2)), f3));
    if (extra) {
      s = ExprMgr_or(exprs, s,
                     ExprMgr_and(exprs, ExprMgr_and(exprs, f1, ExprMgr_not(exprs, f2)), ExprMgr_not(exprs, f3)));
    }
    return BddEnc_expr_to_bdd(enc, s, Nil);
  }
  int show(bdd_handle states, int mode, const std::string& prefix, int first_trace = 0, lsList* lists = nullptr) {
    // The -1 stays if the guarded call does not run to its end, so a caller that expects 0 or 1
    // fails instead of reading a leftover value.
    int status = -1;
    guarded([&] {
      status =
          show_failure_states(env, lender, event, states, bits.data(), static_cast<int>(bits.size()), fvars,
                              "\n***************  MINIMAL CUT SETS  *************\n", nullptr, mode, 10,
                              Bmc_Utils_GetAllLoopbacks(), first_trace, lists != nullptr, lists, prefix.c_str(), hist);
    });
    return status;
  }
  // The cut sets of a listing, each as its sorted literal lines.
  std::set<std::string> listed(const std::string& text) {
    std::set<std::string> out;
    std::size_t at = 0;
    // The marker is 28 characters long: ") ", 25 dashes and the line end. A block is the run of
    // lines after it indented by four spaces, so a cut set of two comes out as "f1 = TRUE;f2 =
    // TRUE;". Returning a set frees the tests from the order of the listing.
    while ((at = text.find(") -------------------------\n", at)) != std::string::npos) {
      at += 28;
      std::string block;
      while (at < text.size() && text.compare(at, 4, "    ") == 0) {
        const std::size_t end = text.find('\n', at);
        block += text.substr(at + 4, end - at - 4) + ";";
        at = end + 1;
      }
      out.insert(block);
    }
    return out;
  }
  // Reads the trace file back, replays it on the model and answers
  // whether its last state has the failures of config (f1, f2, f3) and
  // the event.
  bool replays_to(const std::string& path, unsigned config) {
    Trace_ptr trace = nullptr;
    if (!guarded([&] { trace = TracePkg_read_trace(env, sexp, path.c_str(), true, false); })) return false;
    if (trace == nullptr) return false;
    // Stored before the replay, so that a trace which fails to execute is still destroyed in
    // TearDown.
    read_back.push_back(trace);
    int steps = -1;
    if (!CompleteTraceExecutor_execute(TraceMgr_get_complete_trace_executor(traces(), "bdd"), trace, &steps))
      return false;
    TraceIter last = Trace_last_iter(trace);
    node_ptr values = ExprMgr_true(exprs);
    TraceStepIter iter;
    node_ptr symbol = Nil, value = Nil;
    Trace_step_iter(&iter, trace, last, TRACE_SECTION_MASK(SECT_STATE_VARS));
    while (Trace_step_iter_fetch(&iter, &symbol, &value))
      values = ExprMgr_and(exprs, values, ExprMgr_equal(exprs, symbol, value, st));
    int i = 0;
    node_ptr wanted = event;
    // Bit 0 of config is f1. 0b100 therefore demands f3 with f1 and f2 FALSE, on top of the event,
    // so a trace that reaches the event with an extra failure is refused.
    for (node_ptr l = fvars; l != Nil; l = cdr(l), ++i)
      wanted = ExprMgr_and(exprs, wanted, (config >> i & 1) != 0 ? car(l) : ExprMgr_not(exprs, car(l)));
    bdd_handle s = BddEnc_expr_to_bdd(enc, values, Nil);
    bdd_handle w = BddEnc_expr_to_bdd(enc, wanted, Nil);
    // Set inclusion is the test: the last state, as the conjunction of its variable values, must
    // lie inside the wanted states. Were a value absent from the trace, the left side would grow
    // and the check would get stricter, not looser.
    const bool inside = bdd_leq(dd, s, w);
    bdd_free(dd, s);
    bdd_free(dd, w);
    return inside;
  }
  ExprMgr_ptr exprs = nullptr;
  node_ptr fvars = Nil;
  std::vector<bdd_handle> bits;
  node_ptr event = Nil;
  Prop_ptr lender = nullptr;
  SaOrderHistogram hist;
  std::vector<Trace_ptr> read_back;
};

TEST_F(SaFmeaStatesTest, ListsExactlyTheCutSetsWithReplayableTraces) {
  // The minimal cut sets of the event's failure condition, as the cut-set
  // analysis gives them.
  node_ptr condition = ExprMgr_or(exprs, ExprMgr_and(exprs, flat_var("f1"), flat_var("f2")), flat_var("f3"));
  bdd_handle states = nullptr;
  ASSERT_TRUE(guarded([&] { states = compute_minimal_cutsets(env, condition, is_failure_var); }));
  bdd_handle by_hand = cut_sets(false);
  // BDDs of one manager are canonical, so equal handles mean equal functions and no further
  // comparison is needed.
  EXPECT_EQ(states, by_hand);
  bdd_free(dd, by_hand);
  const std::string prefix = dir + "/bdd_";
  ASSERT_EQ(show(states, 1, prefix), 0);
  const std::string listing = out_text();
  EXPECT_TRUE(contains(listing, "\n-- minimal cut sets for specification tle\n")) << listing;
  EXPECT_TRUE(contains(listing, "Computing Array of Failure States (dim = 2) ... done!\n")) << listing;
  EXPECT_EQ(listed(listing), (std::set<std::string>{"f1 = TRUE;f2 = TRUE;", "f3 = TRUE;"})) << listing;
  EXPECT_EQ(hist[1], 1);
  EXPECT_EQ(hist[2], 1);
  // Each cut set's file ends in a state of the event with exactly that
  // configuration.
  int replayed = 0;
  for (int i = 1; i <= 2; ++i) {
    const std::string path = prefix + "fault_cfg_" + std::to_string(i) + ".trc";
    ASSERT_TRUE(exists(path)) << path;
    const bool first_is_pair = contains(listing, "1) -------------------------\n    f1 = TRUE\n");
    // File numbers follow the listing, whose order is not fixed here. If the pair is listed first,
    // file 1 must show 0b011 and file 2 0b100; if f3 comes first, both comparisons flip and the
    // configurations swap.
    const unsigned config = (i == 1) == first_is_pair ? 0b011u : 0b100u;
    EXPECT_TRUE(replays_to(path, config)) << path << "\n" << file_text(path);
    ++replayed;
  }
  EXPECT_EQ(replayed, 2);

  // The kept traces answer mode 4 with no check: the manager gets no new
  // trace, and the files are written again under another prefix.
  const int kept = TraceMgr_get_size(traces());
  ASSERT_EQ(show(states, 4, dir + "/kept_"), 0);
  EXPECT_EQ(TraceMgr_get_size(traces()), kept);
  EXPECT_TRUE(exists(dir + "/kept_fault_cfg_1.trc"));
  EXPECT_TRUE(exists(dir + "/kept_fault_cfg_2.trc"));
  // Drops the listing of mode 4, so that the next reading holds only the output of the repeated
  // run.
  out_text();

  // Files that exist are reported and left alone; the listing goes on.
  const std::string before = file_text(prefix + "fault_cfg_1.trc");
  ASSERT_EQ(show(states, 1, prefix), 0);
  EXPECT_EQ(listed(out_text()).size(), 2u);
  EXPECT_TRUE(contains(err_text(), "fault_cfg_1.trc\" not written")) << err_text();
  EXPECT_EQ(file_text(prefix + "fault_cfg_1.trc"), before);
  bdd_free(dd, states);
}

TEST_F(SaFmeaStatesTest, SmtSearchAndMissingCounterexamples) {
  // The SMT search of mode 3 needs this encoding with the model's layer committed to it.
  Zolt_init_zolt_encoding(env);
  BaseEnc_commit_layer(BASE_ENC(Zolt_get_zolt_encoding(env)), "model");
  // {f1} alone cannot reach the event: its search finds nothing and the
  // status says so, while the others are listed and written.
  bdd_handle states = cut_sets(true);
  lsList lists[4] = {nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(show(states, 3, dir + "/smt_", 0, lists), 1);
  const std::string listing = out_text();
  EXPECT_EQ(listed(listing), (std::set<std::string>{"f1 = TRUE;f2 = TRUE;", "f3 = TRUE;", "f1 = TRUE;"}));
  EXPECT_TRUE(contains(err_text(), "\nError: counterexample trace not found!\n"));
  int files = 0;
  int pairs = 0;
  for (int i = 1; i <= 3; ++i) {
    const std::string path = dir + "/smt_fault_cfg_" + std::to_string(i) + ".trc";
    // The cut set without a trace keeps its number, so the files may have a gap at any of the
    // three places. The gap is skipped here and the total of 2 is checked after the loop.
    if (!exists(path)) continue;
    ++files;
    EXPECT_TRUE(replays_to(path, 0b011u) || replays_to(path, 0b100u)) << file_text(path);
    // Only the cut set of order 2 gets a literal list.
    if (lists[i - 1] != nullptr) {
      EXPECT_EQ(literal_texts(lists[i - 1]), (std::vector<std::string>{"f1 = TRUE", "f2 = TRUE"}));
      ++pairs;
    }
  }
  EXPECT_EQ(files, 2);
  EXPECT_EQ(pairs, 1);
  // Entries that were never filled are still null from the initialisation, which is how they are
  // told apart from lists that must be destroyed.
  for (lsList l : lists)
    if (l != nullptr) fmea_lsDestroy(l);
  bdd_free(dd, states);
}

TEST_F(SaFmeaStatesTest, EmptySetsAndPrimeImplicantTraces) {
  bdd_handle none = bdd_false(dd);
  ASSERT_EQ(show(none, 1, dir + "/none_"), 0);
  const std::string listing = out_text();
  EXPECT_TRUE(contains(listing, "\n    [no cut set found]\n\n")) << listing;
  bdd_free(dd, none);

  // The implicant f3 = TRUE gets a trace file by BDD model checking.
  Set_t set = Set_MakeSingleton(op(AND, op(EQUAL, flat_var("f3"), T()), T()));
  Set_t lists = Set_MakeEmpty();
  int status = -1;
  guarded([&] {
    status = print_prime_implicants(env, event, set, fvars, nullptr, 1, (dir + "/pi_").c_str(), &lists, hist);
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(contains(out_text(), "\nPrinting example trace for prime implicant 1:\n\n"));
  EXPECT_TRUE(replays_to(dir + "/pi_fault_cfg_1.trc", 0b100u)) << file_text(dir + "/pi_fault_cfg_1.trc");
  Set_Iterator_t it;
  SET_FOREACH(lists, it) fmea_lsDestroy(static_cast<lsList>(Set_GetMember(lists, it)));
  Set_ReleaseSet(lists);
  Set_ReleaseSet(set);
  err_text();
}

}  // namespace
