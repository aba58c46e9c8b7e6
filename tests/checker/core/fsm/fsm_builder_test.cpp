// The FSM builder: the scalar machine from recorded constraints, cluster
// lists of expressions, the BDD machine's layers, fairness and refusals,
// and the trans-order file.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "checker/core/fsm/sexp_fsm_fixture.h"
#include "checker/core/opt/opt.h"
#include "checker/core/trans/bdd/BddTrans.h"

namespace {

// Drives the FSM builder from flat hierarchies to scalar machines, cluster lists and BDD machines,
// and checks both results and refusals. The usual path is to declare variables, fill a hierarchy,
// make the scalar machine, call encode() and then build the BDD machine. The encoding has to exist
// by then because bdd_machine and bdd_of both work on the fixture's enc. Finished BDD machines and
// temporary files are recorded as they are made, and TearDown releases them even when a test stops
// early.
class FsmBuilderTest : public SexpFsmTest {
 protected:
  // Open descriptors of the process.
  static int open_files() {
    // The count takes in "." and ".." and the descriptor that opendir itself holds. Each call adds
    // the same extra, so only the difference between two calls means anything.
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (d != nullptr && readdir(d) != nullptr) ++n;
    if (d != nullptr) closedir(d);
    return n;
  }
  std::string temp_file(const std::string& text) {
    // The process id separates parallel runs and the number of files so far separates files within
    // one test, so the path must be formed before it is pushed.
    std::string path =
        std::string("/tmp/teld_fsm_builder_") + std::to_string(getpid()) + "_" + std::to_string(files.size());
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(text.c_str(), f);
    std::fclose(f);
    files.push_back(path);
    return path;
  }
  // Machines go before the encodings that the environment destroys.
  void TearDown() override {
    for (BddFsm_ptr m : bdd_machines) BddFsm_destroy(m);
    for (const std::string& f : files) std::remove(f.c_str());
    SexpFsmTest::TearDown();
  }
  // A machine over a, b (booleans) and x (0..2): x counts up to 2 and
  // stays, a toggles, b is free but never with x = 2.
  SexpFsm_ptr counter_machine() {
    a = state_var("a");
    b = state_var("b");
    x = state_var("x", enumeration(3));
    FlatHierarchy_ptr fh = hierarchy({a, b, x});
    FlatHierarchy_insert_assign(fh, init_of(x), num(0));
    // Two arms cover three values: x = 0 gives 1, while 1 and 2 both give 2.
    FlatHierarchy_insert_assign(fh, next(x), ite(eq(x, num(0)), num(1), num(2)));
    FlatHierarchy_set_init(fh, neg(a));
    FlatHierarchy_set_invar(fh, neg(conj(b, eq(x, num(2)))));
    FlatHierarchy_set_trans(fh, eq(next(a), neg(a)));
    // Justice is a Nil-terminated list, a then b; the fairness test relies on that order.
    // Compassion is a list with one element, the pair (a, b), whose cdr is b itself and not a
    // further list.
    FlatHierarchy_set_justice(fh, op(CONS, a, op(CONS, b, Nil)));
    FlatHierarchy_set_compassion(fh, op(CONS, op(CONS, a, b), Nil));
    return kept(FsmBuilder_create_scalar_sexp_fsm(builder, fh, set_of({a, b, x})));
  }
  BddFsm_ptr bdd_machine(SexpFsm_ptr fsm, TransType kind = TRANS_TYPE_MONOLITHIC) {
    // Stays null when a fatal report cuts the build short. Only a finished machine is registered,
    // so TearDown is not handed a null one.
    BddFsm_ptr m = nullptr;
    if (reports([&] { m = FsmBuilder_create_bdd_fsm(builder, enc, fsm, kind); })) return nullptr;
    bdd_machines.push_back(m);
    return m;
  }

  node_ptr a = Nil, b = Nil, x = Nil;
  std::vector<std::string> files;
  std::vector<BddFsm_ptr> bdd_machines;
};

TEST_F(FsmBuilderTest, ScalarMachineIsRebuiltFromRecordedConstraintsWithoutInput) {
  a = state_var("a");
  x = state_var("x", enumeration(3));
  FlatHierarchy_ptr fh = hierarchy({a, x});
  node_ptr x_not_2 = op(NOTEQUAL, x, num(2));
  node_ptr a_toggles = eq(next(a), neg(a));
  FlatHierarchy_set_invar(fh, x_not_2);
  FlatHierarchy_set_trans(fh, a_toggles);
  // Set only to show that the scalar machine does not take it over: its input section is expected
  // to be Nil.
  FlatHierarchy_set_input(fh, a);
  FlatHierarchy_insert_assign(fh, next(x), num(0));
  SexpFsm_ptr fsm = kept(FsmBuilder_create_scalar_sexp_fsm(builder, fh, set_of({a, x})));

  EXPECT_EQ(SexpFsm_get_input(fsm), Nil);
  // occurrences compares node pointers, so a count of 1 means that this very node was carried over
  // and was not conjoined a second time.
  EXPECT_EQ(occurrences(SexpFsm_get_invar(fsm), x_not_2), 1) << show(SexpFsm_get_invar(fsm));
  EXPECT_EQ(occurrences(SexpFsm_get_trans(fsm), a_toggles), 1) << show(SexpFsm_get_trans(fsm));
  EXPECT_EQ(occurrences(SexpFsm_get_trans(fsm), SexpFsm_get_var_trans(fsm, x)), 1);
  EXPECT_EQ(SexpFsm_get_var_invar(fsm, x), x_not_2);
  // The caller's hierarchy keeps its sections.
  EXPECT_EQ(FlatHierarchy_get_input(fh), a);
  EXPECT_EQ(FlatHierarchy_get_invar(fh), x_not_2);
}

TEST_F(FsmBuilderTest, ClustersOfExpressions) {
  a = state_var("a");
  b = state_var("b");
  encode();
  struct Case {
    const char* what;
    node_ptr expr;
    std::vector<node_ptr> clusters;
  };
  // Clusters are expected in reading order with repeats removed by BDD, not by node: in a & (b &
  // !!a) the last conjunct has a's BDD and adds nothing. TRUE vanishes unless nothing else is
  // left, and a & !a stays two clusters.
  const Case cases[] = {
      {"TRUE", T(), {T()}},
      {"TRUE & TRUE", conj(T(), T()), {T()}},
      {"null", Nil, {T()}},
      {"TRUE & a", conj(T(), a), {a}},
      {"same BDD twice", conj(a, conj(b, neg(neg(a)))), {a, b}},
      {"same node twice", conj(conj(b, a), conj(a, b)), {b, a}},
      {"a & !a", conj(a, neg(a)), {a, neg(a)}},
  };
  for (const Case& c : cases) {
    ClusterList_ptr l = FsmBuilder_clusterize_expr(builder, enc, c.expr);
    // The fixture's pool keeps these handles, so they can still be compared after the list is
    // destroyed.
    std::vector<bdd_handle> got = relations(l);
    ClusterList_destroy(l);
    std::vector<bdd_handle> want;
    for (node_ptr e : c.clusters) want.push_back(bdd_of(e));
    EXPECT_EQ(got, want) << c.what;
  }
}

TEST_F(FsmBuilderTest, LongConjunctionChainsAreClusterisedWithoutRecursion) {
  a = state_var("a");
  x = state_var("x", enumeration(3));
  encode();
  node_ptr chain = eq(x, num(0));
  const int n = 60000;
  // A left-nested chain whose conjuncts repeat three BDDs.
  for (int k = 1; k < n; ++k) {
    // Four distinct BDDs result. The start x = 0 returns as its double negation when k % 3 is 2,
    // and x != 1 comes when it is 0. The disjunction gives two, since k = 1 yields a | x = 1 and k
    // = 4 yields a | x = 0.
    chain = conj(chain, k % 3 == 0   ? op(NOTEQUAL, x, num(1))
                        : k % 3 == 1 ? disj(a, eq(x, num(k % 2)))
                                     : neg(neg(eq(x, num(0)))));
  }
  ClusterList_ptr l = FsmBuilder_clusterize_expr(builder, enc, chain);
  EXPECT_EQ(ClusterList_length(l), 4);
  ClusterList_destroy(l);
}

TEST_F(FsmBuilderTest, BddMachineCommitsLayersAndBuildsFairness) {
  SexpFsm_ptr fsm = counter_machine();
  // Commits "model" to the boolean encoding only, which leaves the BDD encoding for the builder to
  // complete. The bdd_of calls below come after the build because they need that layer.
  encode(false);
  ASSERT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), "model"));
  BddFsm_ptr m = bdd_machine(fsm);
  ASSERT_NE(m, nullptr) << errors();
  EXPECT_TRUE(BaseEnc_layer_occurs(BASE_ENC(enc), "model"));

  EXPECT_EQ(keep(BddFsm_get_init(m)), bdd_of(SexpFsm_get_init(fsm)));
  EXPECT_EQ(keep(BddFsm_get_state_constraints(m)), bdd_of(SexpFsm_get_invar(fsm)));
  EXPECT_EQ(keep(BddFsm_get_input_constraints(m)), keep(bdd_true(dd)));
  EXPECT_EQ(keep(BddTrans_get_monolithic_bdd(BddFsm_get_trans(m))), bdd_of(SexpFsm_get_trans(fsm)));
  // Each justice constraint is added at the front of the list.
  JusticeList_ptr justice = BddFsm_get_justice(m);
  FairnessListIterator_ptr it = FairnessList_begin(FAIRNESS_LIST(justice));
  EXPECT_EQ(keep(JusticeList_get_p(justice, it)), bdd_of(b));
  it = FairnessListIterator_next(it);
  EXPECT_EQ(keep(JusticeList_get_p(justice, it)), bdd_of(a));
  EXPECT_TRUE(FairnessListIterator_is_end(FairnessListIterator_next(it)));
  CompassionList_ptr compassion = BddFsm_get_compassion(m);
  it = FairnessList_begin(FAIRNESS_LIST(compassion));
  EXPECT_EQ(keep(CompassionList_get_p(compassion, it)), bdd_of(a));
  EXPECT_EQ(keep(CompassionList_get_q(compassion, it)), bdd_of(b));
}

TEST_F(FsmBuilderTest, MissingTransOrderFileStopsTheBuild) {
  SexpFsm_ptr fsm = counter_machine();
  encode();
  const std::string path = "/nonexistent_teld_dir/trans.ord";
  set_trans_order_file(opts, path.c_str());
  // An arbitrary value for the global line counter; the failed build must leave it unchanged.
  marvo_yylineno = 31;
  EXPECT_EQ(bdd_machine(fsm), nullptr);
  const std::string text = errors();
  EXPECT_NE(text.find("While opening the specified trans ordering file:\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Error: file '" + path + "' not found.\n"), std::string::npos) << text;
  EXPECT_EQ(marvo_yylineno, 31);
}

TEST_F(FsmBuilderTest, TransOrderFileIsReadAndClosedOnEveryPath) {
  SexpFsm_ptr fsm = counter_machine();
  encode();
  // Taken after encode(), so descriptors opened during setup are already in the baseline.
  const int before = open_files();
  // An unknown name in the file does not stop the build, nor does leaving out b.
  set_trans_order_file(opts, temp_file("x\nnot_a_variable\na\n").c_str());
  EXPECT_NE(bdd_machine(fsm), nullptr) << errors();
  EXPECT_EQ(open_files(), before);

  // The unfinished "a (" is the syntax error. This build ends through a fatal report, so both the
  // descriptor count and the line counter are checked after it.
  set_trans_order_file(opts, temp_file("x\na (\n").c_str());
  marvo_yylineno = 12;
  EXPECT_EQ(bdd_machine(fsm), nullptr);
  EXPECT_NE(errors(), "");
  EXPECT_EQ(open_files(), before) << "the file is closed after a syntax error";
  EXPECT_EQ(marvo_yylineno, 12);
}

TEST_F(FsmBuilderTest, InfinitePrecisionVariablesAreRefused) {
  SexpFsm_ptr fsm = counter_machine();
  encode();
  // A real variable in the cone of TRANS that the machine does not list.
  SymbLayer_ptr reals = SymbTable_create_layer(st, "reals", SYMB_LAYER_POS_DEFAULT);
  node_ptr r = var("r");
  SymbLayer_declare_state_var(reals, r, SymbType_create(env, TAG_REAL, Nil));
  FlatHierarchy_ptr fh = hierarchy({a});
  // r is reachable only through this expression, since the hierarchy lists just a; checking the
  // listed variables alone would miss it.
  FlatHierarchy_set_trans(fh, eq(next(a), op(LT, r, num(1))));
  SexpFsm_ptr with_real = kept(FsmBuilder_create_scalar_sexp_fsm(builder, fh, set_of({a})));
  EXPECT_EQ(bdd_machine(with_real), nullptr);
  EXPECT_NE(errors().find("Impossible to build a BDD FSM with infinite precision variables"), std::string::npos);
  // The refusal must come before the layer is committed to the BDD encoding.
  EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(enc), "reals"));

  // An integer variable of the machine itself.
  node_ptr i = var("i");
  SymbLayer_declare_state_var(reals, i, SymbType_create(env, TAG_INTEGER, Nil));
  // The opposite case: i is listed but no section mentions it.
  FlatHierarchy_ptr fh_int = hierarchy({a, i});
  SexpFsm_ptr with_int = kept(FsmBuilder_create_scalar_sexp_fsm(builder, fh_int, set_of({a, i})));
  EXPECT_EQ(bdd_machine(with_int), nullptr);
  EXPECT_NE(errors().find("Impossible to build a BDD FSM with infinite precision variables"), std::string::npos);
  // Two refused builds must not spoil the builder or the encoding for an ordinary machine.
  EXPECT_NE(bdd_machine(fsm), nullptr) << errors();
}

}  // namespace
