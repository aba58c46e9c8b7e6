// HRELTL satisfiability: trivial and simplified answers, IC3 and bounded
// answers compared with a BDD LTL check of the same formulas (the tool run
// on a model of the same variables), the witness and its message, the
// status reset and the caller's specification and environment left as
// they were, also when the check fails; and the linearisation of products.
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/cmp_struct.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/bdd/BddEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/parser/parser.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/hrc/HrcFlattener.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/trace/exec/BaseTraceExecutor.h"
#include "extension/core/compile/TavoxHrcDumperDuz.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "extension/core/zoltrix/exec/SMTTraceExecutor.h"
#include "hybrid/core/hreltl/HreltlDiscretizer.h"
#include "kit/Owned.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/trace/TraceMgr.h"
#include "extension/core/zoltrix/tavox.h"
#include "hybrid/core/hreltl/HreltlSat.h"
#include "hybrid/core/hreltl/hreltl_fixture.h"

namespace {

// Compares the answers of the satisfiability check with independent references: a BDD LTL check
// run in a separate environment, a replay of the witness on a machine discretised again, and
// expected texts. A test passes its problem through read(), which hands the specification to the
// fixture for destruction, and then through check(), which returns the status left behind. The
// checks of a test share one environment, so many expectations concern what a check leaves there:
// layers, encodings, traces and the specification itself. Output is captured in out and the search
// bound is 6 unless a test changes it.
class HreltlSatTest : public HreltlTest {
 protected:
  void SetUp() override {
    HreltlTest::SetUp();
    // The base fixture has already started this package. It is stopped and started again so that
    // it comes up after the extension; TearDown undoes this in reverse and leaves it running
    // without the extension, as the base fixture set it up.
    Hreltl_Quit(env);
    Tavox_Init(env);
    Hreltl_Init(env);
    out.emplace(TeldStreamCapture::output_of(streams));
    set_bmc_pb_length(opts, 6);
  }
  void TearDown() override {
    // The specifications go first, while the packages and the environment they were created in
    // still exist.
    for (Hreltl_ptr s : specs) Hreltl_destroy(s);
    out.reset();
    Hreltl_Quit(env);
    Tavox_Quit(env);
    Hreltl_Init(env);
    HreltlTest::TearDown();
  }

  // The returned specification belongs to the fixture, so callers must not destroy it. A text that
  // fails to compile yields an empty specification and a failed expectation instead of a null
  // pointer.
  Hreltl_ptr read(const std::string& text, int fragment) {
    Hreltl_ptr spec = nullptr;
    EXPECT_EQ(Hreltl_parser_read_from_string(env, text.c_str()), 0) << text << errors();
    EXPECT_TRUE(guarded([&] { spec = Hreltl_compile(env, Hreltl_parser_get_parsed()); })) << errors();
    if (spec == nullptr) spec = Hreltl_create(env);
    Hreltl_replace_fragment(spec, fragment);
    specs.push_back(spec);
    return spec;
  }
  // The status a check leaves, 0 when a report ended it.
  int check(Hreltl_ptr spec, int algorithm, bool force = false, bool single_bound = false) {
    bool ok = guarded([&] { hreltl_check_satisfiability(env, spec, single_bound, true, algorithm, nullptr, force); });
    return ok ? Hreltl_get_status(spec) : 0;
  }

  // The core's BDD LTL check, in an environment of its own, on a model of
  // the variables: whether some path satisfies the conjunction of the
  // formulas (-1: no verdict).
  int bdd_satisfiable(const std::string& vars, const std::vector<std::string>& formulas) {
    // mkstemp writes the real name over the X characters, so the array must be writable and holds
    // the path from then on. The descriptor is closed at once because the file is written by name;
    // the temporary stream closes at the end of its statement, so the text is complete before the
    // parser opens it.
    char model[] = "/tmp/teld_hreltl_model_XXXXXX";
    const int fd = mkstemp(model);
    if (fd < 0) return -1;
    close(fd);
    std::ofstream(model) << "MODULE main\nVAR " << vars << "\n";
    // Starting from TRUE makes an empty list a valid formula. For G b and F !b the text grows to
    // (TRUE) & (G b) and then to ((TRUE) & (G b)) & (F !b); the parentheses keep the operators of
    // one formula from binding into the next.
    std::string conj = "TRUE";
    for (const std::string& f : formulas) conj = "(" + conj + ") & (" + f + ")";
    // The compile-status record is one per process: the oracle's own goes
    // with it, and the test's comes back.
    cmp_struct_ptr saved = cmps;
    MarvoEnv_ptr oracle = MarvoEnv_create();
    CInit_init(oracle);
    int verdict = -1;
    ErrorMgr_ptr oracle_errors = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(oracle, ENV_ERROR_MANAGER));
    const bool ran = ErrorMgr_protect(oracle_errors, [&] {
      // The return leaves the lambda alone: the verdict stays -1, and the environment, the saved
      // record and the temporary file are still taken care of below.
      if (Parser_ReadDUZFromFile(oracle, model) != 0 || CompileFlatten_flatten_duz(oracle, true) != 0) return;
      Enc_init_bool_encoding(oracle);
      Enc_init_bdd_encoding(oracle, nullptr);
      // The layer with the model's variables goes to both encoders before the machines are built,
      // since the BDD machine is made from the BDD encoder.
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(oracle, ENV_BOOL_ENCODER)), "model");
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(oracle, ENV_BDD_ENCODER)), "model");
      auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(oracle, ENV_FSM_BUILDER));
      auto fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(oracle, ENV_FLAT_HIERARCHY));
      SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
      MarvoEnv_set_value(oracle, ENV_SEXP_FSM, sexp);
      MarvoEnv_set_value(oracle, ENV_BDD_FSM,
                         FsmBuilder_create_bdd_fsm(builder, BDD_ENC(MarvoEnv_get_value(oracle, ENV_BDD_ENCODER)), sexp,
                                                   TRANS_TYPE_MONOLITHIC));
      auto ost = static_cast<SymbTable_ptr>(MarvoEnv_get_value(oracle, ENV_SYMB_TABLE));
      // The negated conjunction is checked because an LTL check speaks of all paths. For G b and F
      // !b the negation holds on every path, so the verdict is 0; for a satisfiable conjunction it
      // fails, and the counterexample is a path that satisfies all the formulas.
      Prop_ptr parsed = Prop_create_from_string(oracle, ("!(" + conj + ")").c_str(), Prop_Ltl);
      // The parsed property serves only to get the expression. It is flattened against the
      // oracle's own symbol table into a second property, which is the one checked.
      Prop_ptr prop = Prop_create_partial(oracle, Compile_FlattenSexp(ost, Prop_get_expr(parsed), Nil), Prop_Ltl);
      Prop_destroy(parsed);
      Ltl_CheckLtlSpec(oracle, prop);
      // True: no path satisfies the conjunction.
      if (Prop_get_status(prop) == Prop_True) verdict = 0;
      // Any status other than true or false leaves -1, which the callers reject with an assertion.
      if (Prop_get_status(prop) == Prop_False) verdict = 1;
      Prop_destroy(prop);
    });
    EXPECT_TRUE(ran);
    CInit_end(oracle);
    MarvoEnv_destroy(oracle);
    cmps = saved;
    unlink(model);
    return verdict;
  }

  // The machine of spec discretised again, as the check does, over the
  // environment's table (the caller's).
  SexpFsm_ptr discretized_machine(Hreltl_ptr spec) {
    SymbTable_ptr st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    // The event clock rewriting changes the specification it is given, so it works on a copy and
    // the caller can go on using the original. It must come before the discretizer is created, so
    // that the discretizer meets the rewritten formulas.
    teld::Owned<Hreltl_destroy> copy(Hreltl_copy(spec));
    HrcNode_set_symbol_table(HRC_NODE(copy.get()), st);
    hreltl_rewrite_event_clock_operators(copy.get(), true);
    HreltlDiscretizerGuard d(HreltlDiscretizer_create(copy.get()));
    teld::Owned<HrcNode_destroy> node(HreltlDiscretizer_discretize(d.get()));
    SymbLayer_ptr layer = SymbTable_get_layer(st, HRELTL_LAYER_PROBLEM);
    teld::Owned<HrcFlattener_destroy> flattener(HrcFlattener_create(env, node.get(), st, layer));
    // Permission must be given before the flattening starts, as flattening is what enters the
    // discretised variables in the table.
    HrcFlattener_allow_symb_table_update(flattener.get());
    HrcFlattener_flatten_hierarchy(flattener.get());
    teld::Owned<FlatHierarchy_destroy> fh(HrcFlattener_get_flat_hierarchy(flattener.get()));
    // The caller owns the returned machine and has to destroy it; the node, the flattener and the
    // flat hierarchy are released here on return.
    return FsmBuilder_create_scalar_sexp_fsm(static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER)),
                                             fh.get(), FlatHierarchy_get_vars(fh.get()));
  }

  std::vector<Hreltl_ptr> specs;
  // Optional because the capture needs the stream manager, which exists only after the base SetUp,
  // and must end before the base TearDown.
  std::optional<TeldStreamCapture> out;
};

// An empty list of constraints counts as true. The last problem shows that simplification can give
// UNSAT even when the bounded search is asked for, which by itself would end in UNKNOWN for a
// problem without a path.
TEST_F(HreltlSatTest, TrivialConjunctionsAreAnsweredWithoutAModel) {
  Hreltl_ptr none = read("VAR b : boolean;\n", HRELTL_FRAGMENT_LTL);
  EXPECT_EQ(check(none, HRELTL_SAT_BMC), HRELTL_STATUS_TRIVIALLY_TRUE);
  Hreltl_ptr truth = read("VAR b : boolean;\nCONSTRAINT TRUE\nCONSTRAINT TRUE & TRUE\n", HRELTL_FRAGMENT_LTL);
  EXPECT_EQ(check(truth, HRELTL_SAT_BMC), HRELTL_STATUS_TRIVIALLY_TRUE);
  Hreltl_ptr falsity = read("VAR b : boolean;\nCONSTRAINT b & FALSE\n", HRELTL_FRAGMENT_LTL);
  EXPECT_EQ(check(falsity, HRELTL_SAT_BMC), HRELTL_STATUS_UNSAT);
  // Forced, the true conjunction is searched, and has a path.
  EXPECT_EQ(check(truth, HRELTL_SAT_BMC, true), HRELTL_STATUS_SAT) << errors();
}

TEST_F(HreltlSatTest, AlwaysPositiveAndEventuallyNegativeIsUnsatisfiable) {
  for (int fragment : {HRELTL_FRAGMENT_LTL_SMT, HRELTL_FRAGMENT_HRELTL}) {
    Hreltl_ptr spec = read("VAR x : integer;\nCONSTRAINT G x > 0\nCONSTRAINT F x < 0\n", fragment);
    // Bounded search finds no path and cannot say more.
    EXPECT_EQ(check(spec, HRELTL_SAT_BMC), HRELTL_STATUS_UNKNOWN) << fragment << errors();

    // The same specification is checked a second time, so the UNKNOWN of the first run must not
    // carry over. IC3 can prove that no state is both above and below 0.
    EXPECT_EQ(check(spec, HRELTL_SAT_IC3), HRELTL_STATUS_UNSAT) << fragment << errors();
  }
}

TEST_F(HreltlSatTest, DiscreteProblemsAgreeWithTheBddLtlCheck) {
  struct Case {
    std::vector<std::string> formulas;
  };
  // Three of the eight sets have a path: the second, the fifth and the last. In the fifth, b now
  // equals c one step later, and c is the opposite of b one step after that, so b flips every two
  // steps. The values b = 1,1,0,0 with c = 0,1,1,0 repeat with period 4, which fits in the bound
  // of 6. In the third set b U c demands a c that G !c forbids.
  const std::vector<Case> cases = {
      {{"G b", "F !b"}},
      {{"G (b -> X !b)", "G F b"}},
      {{"b U c", "G !c"}},
      {{"G F b", "F G !b"}},
      {{"G (b <-> X c)", "G (c <-> X !b)", "F b"}},
      {{"F (b & c)", "G (b -> !c)"}},
      {{"X X b", "G (b -> X b)", "F G !b"}},
      {{"!b & X b", "G (c -> b)", "F c"}},
  };
  // The counters repeat the expectations as numbers, so that the test report shows how many
  // answers agreed and not just whether all did.
  int agreed = 0;
  int bounded = 0;
  for (const Case& c : cases) {
    std::string text = "VAR b : boolean; c : boolean;\n";
    for (const std::string& f : c.formulas) text += "CONSTRAINT " + f + "\n";
    // The reference is computed before the problem is read into the test's environment; it uses
    // the same formulas but a model text and an environment of its own.
    const int expected = bdd_satisfiable("b : boolean; c : boolean;", c.formulas);
    ASSERT_GE(expected, 0);
    Hreltl_ptr spec = read(text, HRELTL_FRAGMENT_LTL);
    const int ic3 = check(spec, HRELTL_SAT_IC3);
    EXPECT_EQ(ic3, expected == 1 ? HRELTL_STATUS_SAT : HRELTL_STATUS_UNSAT) << text << errors();
    agreed += ic3 == (expected == 1 ? HRELTL_STATUS_SAT : HRELTL_STATUS_UNSAT) ? 1 : 0;
    // The bounded search finds the satisfiable ones and no path for the
    // others.
    const int bmc = check(spec, HRELTL_SAT_BMC);
    EXPECT_EQ(bmc, expected == 1 ? HRELTL_STATUS_SAT : HRELTL_STATUS_UNKNOWN) << text << errors();
    bounded += bmc == (expected == 1 ? HRELTL_STATUS_SAT : HRELTL_STATUS_UNKNOWN) ? 1 : 0;
  }
  RecordProperty("ic3_agreeing_with_bdd", agreed);
  RecordProperty("bmc_agreeing_with_bdd", bounded);
}

// Small formulas over b, c and a counter n : 0..2, drawn from a fixed
// seed: the IC3 answers of the discrete problems equal the BDD answers.
// Without X and next() the formulas do not see the evolutions the
// discretisation puts between discrete steps (the discrete variables keep
// their values there), so the discretised problem answers the same.
class HreltlSatGeneratedTest : public HreltlSatTest, public testing::WithParamInterface<bool> {};

// With the parameter false, 24 problems run in the plain LTL fragment, with X and next() among
// them. With it true, 12 problems without these operators go through the discretisation.
TEST_P(HreltlSatGeneratedTest, DiscreteProblemsAgreeWithTheBddLtlCheck) {
  const bool discretised = GetParam();
  unsigned seed = discretised ? 777 : 12345;
  // A linear congruential generator on unsigned arithmetic, where overflow wraps by definition.
  // The upper half of the word is used because the low bits of such a generator repeat after short
  // periods. With a 32-bit unsigned, seed 12345 gives 54236 as its first draw; next(4) is then 0
  // and the first formula is a bare atom.
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // A std::function, because the lambda has to call itself. Each operator passes on depth - 1 and
  // depth 0 always yields an atom, so the nesting is bounded by the argument.
  std::function<std::string(int)> formula = [&](int depth) -> std::string {
    // The atom with next() must stay last here, and X must stay the default branch below: the
    // discretised run leaves them out by drawing from 4 instead of 5 and from 6 instead of 7. A
    // new atom or operator has to go before them, with both limits raised.
    static const char* const atoms[] = {"b", "c", "n = 0", "n < 2", "next(n) = n"};
    if (depth == 0 || next(4) == 0) return atoms[next(discretised ? 4 : 5)];
    switch (next(discretised ? 6 : 7)) {
      case 0:
        return "!(" + formula(depth - 1) + ")";
      case 1:
        return "(" + formula(depth - 1) + " & " + formula(depth - 1) + ")";
      case 2:
        return "(" + formula(depth - 1) + " | " + formula(depth - 1) + ")";
      case 3:
        return "G (" + formula(depth - 1) + ")";
      case 4:
        return "F (" + formula(depth - 1) + ")";
      case 5:
        return "(" + formula(depth - 1) + " U " + formula(depth - 1) + ")";
      default:
        return "X (" + formula(depth - 1) + ")";
    }
  };
  int agreed = 0;
  int problems = 0;
  for (int i = 0; i < (discretised ? 12 : 24); ++i) {
    // Invariants and eventualities together: a good share has no path.
    const std::vector<std::string> formulas = {"G (" + formula(2) + ")", "G (" + formula(2) + ")",
                                               "F (" + formula(2) + ")", formula(3)};
    // The variables are declared here and again in the problem text below. The two declarations
    // must agree, or the two checks would answer different questions.
    const int expected = bdd_satisfiable("b : boolean; c : boolean; n : 0..2;", formulas);
    ASSERT_GE(expected, 0);
    std::string text = "VAR b : boolean; c : boolean; n : 0..2;\n";
    for (const std::string& f : formulas) text += "CONSTRAINT " + f + "\n";
    Hreltl_ptr spec = read(text, discretised ? HRELTL_FRAGMENT_HRELTL : HRELTL_FRAGMENT_LTL);
    const int status = check(spec, HRELTL_SAT_IC3);
    // Simplification may answer first: true has a path, false has none.
    const int want = status == HRELTL_STATUS_TRIVIALLY_TRUE ? status
                     : expected == 1                        ? HRELTL_STATUS_SAT
                                                            : HRELTL_STATUS_UNSAT;
    EXPECT_EQ(status, want) << text << errors();
    // A trivially true status is accepted as it stands by the expectation above, so this one ties
    // it to the reference: the BDD check must have found a path too.
    EXPECT_TRUE(status != HRELTL_STATUS_TRIVIALLY_TRUE || expected == 1) << text;
    agreed += status == want && (status != HRELTL_STATUS_TRIVIALLY_TRUE || expected == 1) ? 1 : 0;
    ++problems;
  }
  RecordProperty("generated_problems", problems);
  RecordProperty("generated_agreeing_with_bdd", agreed);
}

// Bool() supplies false and then true, so both the plain and the discretised problems are run.
INSTANTIATE_TEST_SUITE_P(PlainAndDiscretised, HreltlSatGeneratedTest, testing::Bool());

TEST_F(HreltlSatTest, HybridWitnessesReplayOnTheDiscretisedModel) {
  // Encodings made beforehand stay the environment's: the check commits
  // its layer to them and takes it out again, and the replay uses them.
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  Zolt_init_zolt_encoding(env);
  // In the second problem x starts at 0 with rate 2, so it exceeds 3 after more than 1.5 units of
  // time. In the third the input e may hold only where x is 0, and x needs at least 2 units to
  // climb from 0 to 2. In the last the gap between x and y grows at rate 2 from 0 and exceeds 1
  // after more than half a unit.
  const char* const cases[] = {
      "VAR x : continuous;\nCONSTRAINT G der(x) = 1\nCONSTRAINT F x > 2\n",
      "VAR x : continuous; b : boolean;\nCONSTRAINT x = 0 & G der(x) = 2\nCONSTRAINT F (x > 3 & b)\n",
      "VAR x : continuous;\nIVAR e : boolean;\nCONSTRAINT G (e -> x = 0) & F e\nCONSTRAINT G der(x) <= 1 & F x >= 2\n",
      "VAR x : continuous; y : continuous;\nCONSTRAINT G (der(x) = 1 & der(y) = -1)\nCONSTRAINT x = y & F x > y + 1\n",
  };
  TraceMgr_ptr tm = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  ZoltEnc_ptr zenc = Zolt_get_zolt_encoding(env);
  int replayed = 0;
  for (const char* text : cases) {
    Hreltl_ptr spec = read(text, HRELTL_FRAGMENT_HRELTL);
    ASSERT_EQ(check(spec, HRELTL_SAT_BMC), HRELTL_STATUS_SAT) << text << errors();
    // The layer has to be out of the encoder before the replay commits it again below, and the
    // encoder itself must still be the one made at the start.
    EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(zenc), HRELTL_LAYER_PROBLEM));
    // A new witness is registered at the end of the manager's list, so the highest index is the
    // trace of the check just made.
    Trace_ptr trace = TraceMgr_get_trace_at_index(tm, TraceMgr_get_size(tm) - 1);
    SexpFsm_ptr machine = nullptr;
    ASSERT_TRUE(guarded([&] { machine = discretized_machine(spec); })) << errors();
    // Takes over the machine once it is known to exist. It is released at the end of the
    // iteration, after the executor that runs on it has been destroyed.
    teld::Owned<SexpFsm_destroy> held(machine);
    // The executor needs the variables of the discretised problem in the encoding. They are taken
    // out again at the end of the iteration, so the next check starts from encodings without the
    // layer.
    hreltl_commit_layer_named(env, HRELTL_LAYER_PROBLEM);
    SMTCompleteTraceExecutor_ptr exec = SMTCompleteTraceExecutor_create(machine, zenc);
    int steps = 0;
    bool ok = false;
    // If a report interrupts the replay, ok keeps its initial false and the next expectation fails
    // as well.
    EXPECT_TRUE(guarded([&] { ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec), trace, &steps); }))
        << errors();
    EXPECT_TRUE(ok) << text << errors();
    replayed += ok ? 1 : 0;
    SMTCompleteTraceExecutor_destroy(exec);
    hreltl_remove_layer(env, SymbTable_get_layer(static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)),
                                                 HRELTL_LAYER_PROBLEM));
  }
  RecordProperty("witnesses_replayed", replayed);
}

TEST_F(HreltlSatTest, DiscretisedModelsAreWrittenAndReadBack) {
  Hreltl_ptr spec = read(
      "VAR x : continuous; i : integer; b : boolean;\nIVAR e : boolean;\n"
      "CONSTRAINT G (der(x) <= 2 & (e -> next(i) = i + 1))\nCONSTRAINT F (x > 1 & i < 3 & b)\n",
      HRELTL_FRAGMENT_HRELTL);
  SymbTable_ptr st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
  // The table is set on the specification itself and not on a copy, which is enough here because
  // the test uses it for this one discretisation.
  HrcNode_set_symbol_table(HRC_NODE(spec), st);
  char path[] = "/tmp/teld_hreltl_dump_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  ASSERT_TRUE(guarded([&] {
    HreltlDiscretizerGuard d(HreltlDiscretizer_create(spec));
    teld::Owned<HrcNode_destroy> node(HreltlDiscretizer_discretize(d.get()));
    // The model language takes the module called main as the root, so the node needs this name
    // before it is dumped, or the text could not be flattened as a model of its own.
    HrcNode_set_name(node.get(), atom("main"));
    std::FILE* file = std::fopen(path, "w");
    // The dumper takes over the file. Its reset must come before the text is read below, otherwise
    // buffered output could still be missing from the disk.
    teld::Owned<HrcDumper_destroy> dumper(HRC_DUMPER(TavoxHrcDumperDuz_create(env, file)));
    Hrc_DumpModel(node.get(), dumper.get());
    dumper.reset();  // closes the file
  })) << errors();
  std::string text;
  {
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Read back and flattened, type checks included, in a fresh environment
  // of the extension.
  cmp_struct_ptr saved = cmps;
  MarvoEnv_ptr other = MarvoEnv_create();
  CInit_init(other);
  // The extension is started before the parser runs, because the written model contains types
  // beyond those of the core language.
  Tavox_Init(other);
  int status = -1;
  const bool ran = ErrorMgr_protect(static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(other, ENV_ERROR_MANAGER)), [&] {
    // The status stays -1 when parsing fails, so 0 means that both reading and flattening went
    // through.
    if (Parser_ReadDUZFromFile(other, path) == 0) status = CompileFlatten_flatten_duz(other, true);
  });
  int delta_is_input = 0;
  // The lookup needs a flattened model and has to happen while the second environment exists. The
  // answer is kept as a plain number and judged after the cleanup.
  if (ran && status == 0) {
    auto ost = static_cast<SymbTable_ptr>(MarvoEnv_get_value(other, ENV_SYMB_TABLE));
    delta_is_input = SymbTable_is_symbol_input_var(ost, SymbTable_get_symbol_from_str(ost, "delta_time")) ? 1 : 0;
  }
  Tavox_Quit(other);
  CInit_end(other);
  MarvoEnv_destroy(other);
  cmps = saved;
  unlink(path);
  EXPECT_TRUE(ran && status == 0) << text;
  EXPECT_EQ(delta_is_input, 1) << text;
  EXPECT_NE(text.find("JUSTICE"), std::string::npos) << text;
}

// A flow whose rate is a variable is a product with the time step: the
// search runs on its case split, and counts a fair path only when it is a
// run of the model as well.
TEST_F(HreltlSatTest, WitnessesOfLinearisedFlowsAreRunsOfTheModel) {
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  Zolt_init_zolt_encoding(env);
  TraceMgr_ptr tm = static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR));
  struct Case {
    const char* rate;  // what bounds the rate y
    bool exact;        // the split constants pin y down
  };
  // With y fixed to 1, or to one of 1 and 2, the product of y and the time step is exact at the
  // constants, so the path found must replay and SAT is required. With y strictly between 1 and 2
  // the constants only bound it, so a path of the split model need not be a run; then UNDECIDED is
  // accepted as well as SAT.
  for (const Case& c : {Case{"G y = 1", true}, Case{"G (y > 1 & y < 2)", false}, Case{"G (y = 1 | y = 2)", true}}) {
    const std::string text = std::string("VAR x : continuous; y : real;\nCONSTRAINT ") + c.rate +
                             "\nCONSTRAINT G der(x) = y\nCONSTRAINT x = 0 & F x > 3\n";
    Hreltl_ptr spec = read(text, HRELTL_FRAGMENT_HRELTL);
    // FAIR gives no witness to replay: a fair path of the linear product
    // is no answer.
    EXPECT_EQ(check(spec, HRELTL_SAT_FAIR_BMC), HRELTL_STATUS_UNDECIDED) << text << errors();
    // Counted after the fair search and before the bounded one, so a difference can only come from
    // the bounded search.
    const int traces = TraceMgr_get_size(tm);
    const int status = check(spec, HRELTL_SAT_BMC);
    if (c.exact) {
      EXPECT_EQ(status, HRELTL_STATUS_SAT) << text << errors();
    }
    if (status != HRELTL_STATUS_SAT) {
      // No answer, and no witness left behind.
      EXPECT_EQ(status, HRELTL_STATUS_UNDECIDED) << text << errors();
      EXPECT_EQ(TraceMgr_get_size(tm), traces);
      continue;
    }
    Trace_ptr trace = TraceMgr_get_trace_at_index(tm, TraceMgr_get_size(tm) - 1);
    SexpFsm_ptr machine = nullptr;
    ASSERT_TRUE(guarded([&] { machine = discretized_machine(spec); })) << errors();
    // Declared before the executor, so it is destroyed after it: the executor never outlives its
    // machine.
    teld::Owned<SexpFsm_destroy> held(machine);
    hreltl_commit_layer_named(env, HRELTL_LAYER_PROBLEM);
    teld::Owned<SMTCompleteTraceExecutor_destroy> exec(
        SMTCompleteTraceExecutor_create(machine, Zolt_get_zolt_encoding(env)));
    int steps = 0;
    bool ok = false;
    EXPECT_TRUE(guarded([&] {
      ok = CompleteTraceExecutor_execute(COMPLETE_TRACE_EXECUTOR(exec.get()), trace, &steps);
    })) << errors();
    EXPECT_TRUE(ok) << text;
    hreltl_remove_layer(env, SymbTable_get_layer(static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)),
                                                 HRELTL_LAYER_PROBLEM));
  }
  out->take();
}

TEST_F(HreltlSatTest, TheBoundedSearchNamesTheLengthOfItsWitness) {
  // From 0 the value alternates 0, 1, 0, 1, so a loop of two states is a fair path and lies well
  // within the bound of 6. The length itself is not fixed by the expectations, only the text
  // around it.
  Hreltl_ptr spec =
      read("VAR x : integer;\nCONSTRAINT x = 0 & G (next(x) = 1 - x)\nCONSTRAINT F x = 1\n", HRELTL_FRAGMENT_LTL_SMT);
  // The search reports its progress only at a raised verbosity, which is put back right after the
  // check.
  set_verbose_level(opts, 1);
  const int traces = TraceMgr_get_size(static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR)));
  EXPECT_EQ(check(spec, HRELTL_SAT_BMC), HRELTL_STATUS_SAT) << errors();
  set_verbose_level(opts, 0);
  const std::string text = out->take();
  EXPECT_NE(text.find("-- the model has a fair path of length "), std::string::npos) << text;
  EXPECT_NE(text.find(" (over 6)\n"), std::string::npos) << text;
  EXPECT_NE(text.find("-- as demonstrated by the following execution sequence\n"), std::string::npos) << text;
  EXPECT_EQ(TraceMgr_get_size(static_cast<TraceMgr_ptr>(MarvoEnv_get_value(env, ENV_TRACE_MGR))), traces + 1);
  // The witness outlives the check's encodings: it prints again.
  ASSERT_TRUE(guarded([&] { Hreltl_Sat_print_trace(env, -1, true); })) << errors();
  // The text of the check was removed by the earlier take, so this holds the second printing
  // alone. That is why the missing introduction line can be tested.
  const std::string again = out->take();
  EXPECT_NE(again.find("x = 1"), std::string::npos) << again;
  EXPECT_EQ(again.find("-- as demonstrated"), std::string::npos) << again;
}

TEST_F(HreltlSatTest, ASingleBoundSearchesThatLengthOnly) {
  Hreltl_ptr spec = read("VAR b : boolean;\nCONSTRAINT G F b & G F !b\n", HRELTL_FRAGMENT_LTL);
  // A loop through one state with b and one without would already do, so a search that increases
  // the bound would stop before 5. The length 5 in the report therefore shows that no shorter one
  // was tried.
  set_bmc_pb_length(opts, 5);
  set_verbose_level(opts, 1);
  EXPECT_EQ(check(spec, HRELTL_SAT_BMC, false, true), HRELTL_STATUS_SAT) << errors();
  set_verbose_level(opts, 0);
  const std::string text = out->take();
  EXPECT_NE(text.find("-- Considering path of length = 5 (over 5)\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("-- Considering path of length = 1 "), std::string::npos) << text;
  EXPECT_NE(text.find("-- the model has a fair path of length 5 (over 5)\n"), std::string::npos) << text;
}

TEST_F(HreltlSatTest, AtHighVerbosityTheSpecificationsAreWrittenOnTheErrorStream) {
  Hreltl_ptr spec = read("VAR x : continuous; i : integer; r : real;\nCONSTRAINT G der(x) = 1 & F (x > r & i = 2)\n",
                         HRELTL_FRAGMENT_HRELTL);
  set_verbose_level(opts, 4);
  const int status = check(spec, HRELTL_SAT_BMC);
  set_verbose_level(opts, 0);
  // The specifications go to the error stream, so they are read through errors() and not through
  // the output capture.
  const std::string text = errors();
  EXPECT_EQ(status, HRELTL_STATUS_SAT) << text;
  EXPECT_NE(text.find("x : continuous"), std::string::npos) << text;
  EXPECT_NE(text.find("i : integer"), std::string::npos) << text;
  // The discretised model follows, in the model language.
  EXPECT_NE(text.find("JUSTICE \"delta_time>0\";"), std::string::npos) << text;
  out->take();
}

TEST_F(HreltlSatTest, TheFairSearchAnswersBothWays) {
  Hreltl_ptr sat = read("VAR b : boolean;\nCONSTRAINT G F b & G F !b\n", HRELTL_FRAGMENT_LTL);
  EXPECT_EQ(check(sat, HRELTL_SAT_FAIR_BMC), HRELTL_STATUS_SAT) << errors();
  // For the same constraints the plain bounded search ends in UNKNOWN. The fair search is expected
  // to prove that there is no path.
  Hreltl_ptr unsat = read("VAR x : integer;\nCONSTRAINT G x > 0\nCONSTRAINT F x < 0\n", HRELTL_FRAGMENT_LTL_SMT);
  EXPECT_EQ(check(unsat, HRELTL_SAT_FAIR_BMC), HRELTL_STATUS_UNSAT) << errors();
}

TEST_F(HreltlSatTest, AFailedCheckLeavesTheErrorStatusAndTheEnvironmentAsItWas) {
  Hreltl_ptr spec = read("VAR x : continuous;\nCONSTRAINT G x > 0\n", HRELTL_FRAGMENT_HRELTL);
  // A derivative no flow can hold fails the discretisation.
  node_ptr bad = op(EQUAL, op(GT, op(HRELTL_DER, atom("x")), num(0)), op(TRUE, Nil));
  Hreltl_add_hreltl_property_expr(spec, op(BRELAN_HRELTLSPEC, bad, Nil));
  // One property comes from the text and one was added by hand just above.
  const int props_before = 2;
  const int vars_before = HrcNode_get_state_vars_num(HRC_NODE(spec));
  // A null stands for an encoder that is absent, so the comparison after the check covers both
  // cases: an encoder kept, and none left behind where there was none.
  void* bool_enc = MarvoEnv_has_value(env, ENV_BOOL_ENCODER) ? MarvoEnv_get_value(env, ENV_BOOL_ENCODER) : nullptr;
  // A status set beforehand shows that the ERROR found later was written by the failed check. The
  // value 0 returned by check() says only that a report ended it.
  Hreltl_set_status(spec, HRELTL_STATUS_SAT);
  EXPECT_EQ(check(spec, HRELTL_SAT_BMC), 0);
  EXPECT_NE(errors().find("not allowed in predicate on derivative"), std::string::npos);
  EXPECT_EQ(Hreltl_get_status(spec), HRELTL_STATUS_ERROR);
  int props = 0;
  for (Oiter it = Hreltl_get_hreltl_properties_iter(spec); !Oiter_is_end(it); it = Oiter_next(it)) ++props;
  EXPECT_EQ(props, props_before);
  EXPECT_EQ(HrcNode_get_state_vars_num(HRC_NODE(spec)), vars_before);
  EXPECT_EQ(MarvoEnv_has_value(env, ENV_BOOL_ENCODER) ? MarvoEnv_get_value(env, ENV_BOOL_ENCODER) : nullptr, bool_enc);
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_HRELTL_DURING_CHECK_SAT));
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_ZOLT_ENCODER) && MarvoEnv_get_value(env, ENV_ZOLT_ENCODER) != nullptr);

  // The same environment checks again afterwards.
  Hreltl_ptr good = read("VAR x : continuous;\nCONSTRAINT G der(x) = 1\nCONSTRAINT F x > 2\n", HRELTL_FRAGMENT_HRELTL);
  EXPECT_EQ(check(good, HRELTL_SAT_BMC), HRELTL_STATUS_SAT) << errors();
}

TEST_F(HreltlSatTest, AFailureAfterTheCommitsTakesTheLayerOutOfTheEncodings) {
  // The encodings are made by the test so that they outlive the check; otherwise there would be no
  // encoder left to examine for a forgotten layer.
  Enc_init_bool_encoding(env);
  Enc_init_bdd_encoding(env, nullptr);
  Zolt_init_zolt_encoding(env);
  Hreltl_ptr spec = read("VAR b : boolean;\nCONSTRAINT G F b\n", HRELTL_FRAGMENT_LTL);
  // A preferred variable nobody declared fails the search, after every
  // layer went to the encodings.
  NodeList_ptr preferred = NodeList_create();
  NodeList_append(preferred, atom("nosuch"));
  Hreltl_set_status(spec, HRELTL_STATUS_SAT);
  EXPECT_FALSE(guarded([&] { hreltl_check_satisfiability(env, spec, false, true, HRELTL_SAT_BMC, preferred, false); }));
  errors();
  EXPECT_EQ(Hreltl_get_status(spec), HRELTL_STATUS_ERROR);
  // Each of the three encoders is asked separately, since the layer is committed to each and must
  // be withdrawn from each.
  for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER, ENV_ZOLT_ENCODER}) {
    EXPECT_FALSE(BaseEnc_layer_occurs(BASE_ENC(MarvoEnv_get_value(env, key)), HRELTL_LAYER_PROBLEM)) << key;
  }
  EXPECT_FALSE(MarvoEnv_has_value(env, ENV_HRELTL_DURING_CHECK_SAT));
  // A declared one is decided first and the check goes through.
  NodeList_destroy(preferred);
  preferred = NodeList_create();
  NodeList_append(preferred, atom("b"));
  EXPECT_TRUE(guarded([&] { hreltl_check_satisfiability(env, spec, false, true, HRELTL_SAT_BMC, preferred, false); }))
      << errors();
  EXPECT_EQ(Hreltl_get_status(spec), HRELTL_STATUS_SAT);
  NodeList_destroy(preferred);
}

TEST_F(HreltlSatTest, IcThreeFindsHybridWitnesses) {
  // Flowing at rate 1 from 0, x reaches 2 once time has passed.
  Hreltl_ptr sat =
      read("VAR x : continuous;\nCONSTRAINT x = 0 & G der(x) = 1\nCONSTRAINT F x > 2\n", HRELTL_FRAGMENT_HRELTL);
  EXPECT_EQ(check(sat, HRELTL_SAT_IC3), HRELTL_STATUS_SAT) << errors();
  out->take();
}

TEST_F(HreltlSatTest, TheCallersSpecificationIsNotRewritten) {
  // The operator time_until is one that the check rewrites with the help of clocks. One variable
  // and one property afterwards show that the rewriting was done on a copy.
  Hreltl_ptr spec = read("VAR p : boolean;\nCONSTRAINT time_until(p) < 3\n", HRELTL_FRAGMENT_TIME_UNTIL);
  EXPECT_EQ(check(spec, HRELTL_SAT_BMC), HRELTL_STATUS_SAT) << errors();
  EXPECT_EQ(HrcNode_get_state_vars_num(HRC_NODE(spec)), 1) << "no clock variable added";
  Oiter var = HrcNode_get_state_variables_iter(HRC_NODE(spec));
  EXPECT_EQ(show(car(static_cast<node_ptr>(Oiter_element(var)))), "p");
  int props = 0;
  for (Oiter it = Hreltl_get_hreltl_properties_iter(spec); !Oiter_is_end(it); it = Oiter_next(it)) ++props;
  EXPECT_EQ(props, 1) << "no clock axiom added";
}

TEST_F(HreltlSatTest, ProductsWithTheTimeStepAreSplitAtTheirConstants) {
  node_ptr x = atom("x");
  node_ptr dt = atom("delta_time");
  node_ptr a = atom("a");
  // The relation x * delta_time >= 3 is a product of two variables. The constants to split it at,
  // 2 and 4, come from the comparisons of x in the rest of the formula.
  node_ptr rel = op(GE, op(TIMES, x, dt), num(3));
  node_ptr trans = op(AND, rel, op(AND, op(LT, x, num(2)), op(EQUAL, x, num(4))));
  node_ptr result = nullptr;
  ASSERT_TRUE(guarded([&] { result = hreltl_remove_quadratic_constraints(env, trans, trans); })) << errors();
  // The implications for a constant t. If x < 2 and x * delta_time >= 3, then 2 * delta_time must
  // exceed 3, hence the strict sign; at x = 2 it may also equal 3. For x > 2 nothing follows about
  // 2 * delta_time, so that case has no implication.
  auto pair = [](int t) {
    const std::string n = std::to_string(t);
    return "((x < " + n + " -> 3 < " + n + " * delta_time) & (x = " + n + " -> 3 <= " + n + " * delta_time))";
  };
  // One pair of implications per constant, the constant met last first.
  EXPECT_EQ(show(result), "((" + pair(4) + " & " + pair(2) + ") & (x < 2 & x = 4))");
  // A negated number is a constant: the product is linear.
  node_ptr linear = op(EQUAL, op(TIMES, op(UMINUS, num(2)), dt), a);
  // The same node comes back, not a rebuilt equal one, as the comparison is between pointers.
  EXPECT_EQ(hreltl_remove_quadratic_constraints(env, linear, linear), linear);
  // With no constant the relation gives way to TRUE; on the right it is
  // read the same way.
  node_ptr right = op(LE, a, op(TIMES, x, dt));
  // TRUE is weaker than the relation it replaces, so the linear formula can admit paths that the
  // model does not have. A path found with it has to be confirmed on the model itself.
  EXPECT_EQ(show(hreltl_remove_quadratic_constraints(env, right, right)), "TRUE");
  std::vector<node_ptr> constants;
  std::unordered_set<node_ptr> seen;
  // The number is found on either side of the comparison, and a constant already in seen is not
  // added again. The formula holds 5, -1 and 5 in this order, so the result is 5 and -1, in the
  // order met.
  hreltl_compute_split_constants(
      x, op(AND, op(LT, num(5), x), op(AND, op(GT, x, op(UMINUS, num(1))), op(LT, x, num(5)))), &constants, &seen);
  ASSERT_EQ(constants.size(), 2u);
  EXPECT_EQ(show(constants[0]), "5");
  EXPECT_EQ(show(constants[1]), "-1");
}

}  // namespace

namespace {

// An invariant of the specification holds in every state of each
// fragment's model: through the discretisation too, also over a
// continuous variable.
TEST_F(HreltlSatTest, InvariantsOfTheSpecificationBindEveryState) {
  for (int fragment : {HRELTL_FRAGMENT_LTL, HRELTL_FRAGMENT_HRELTL}) {
    Hreltl_ptr spec = read("VAR b : boolean; c : boolean;\nCONSTRAINT F (b & c)\n", fragment);
    EXPECT_EQ(check(spec, HRELTL_SAT_BMC), HRELTL_STATUS_SAT) << fragment << errors();
    // The specification is extended between checks, which works because a check leaves it as it
    // was. The invariant !(b & c) contradicts F (b & c): the bounded search then finds nothing and
    // gives UNKNOWN, while IC3 proves UNSAT.
    HrcNode_add_invar_expr(HRC_NODE(spec), op(NOT, op(AND, atom("b"), atom("c"))));
    EXPECT_EQ(check(spec, HRELTL_SAT_BMC), HRELTL_STATUS_UNKNOWN) << fragment << errors();
    EXPECT_EQ(check(spec, HRELTL_SAT_IC3), HRELTL_STATUS_UNSAT) << fragment << errors();
  }
  Hreltl_ptr timed = read("VAR x : continuous;\nCONSTRAINT F x > 3\n", HRELTL_FRAGMENT_HRELTL);
  EXPECT_EQ(check(timed, HRELTL_SAT_IC3), HRELTL_STATUS_SAT) << errors();
  // With x at most 2 in every state, F x > 3 cannot be met, neither by the initial value, which is
  // free, nor by letting x flow.
  HrcNode_add_invar_expr(HRC_NODE(timed), op(LE, atom("x"), num(2)));
  EXPECT_EQ(check(timed, HRELTL_SAT_IC3), HRELTL_STATUS_UNSAT) << errors();
}

}  // namespace
