// The layered parametric fault tree: the probability manager, trees of
// ordered cut-set arrays, and the drivers checked against BDD LTL checks of
// every failure set (cut sets, the probability interval against the exact
// probability in rationals, the final tree against the cut sets).
#include <gmpxx.h>

#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/compile.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/mc/ltlCheck.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/wff/ExprMgr.h"
#include "extension/core/zoltrix/enc/ZoltEnc.h"
#include "safety/core/sa/ft/ftLayered.h"
#include "safety/core/sa/kesp.h"
#include "safety/core/sa/saLayeredFaultTree.h"
#include "safety/core/sa/saOpt.h"
#include "safety/core/sa/sa_model_fixture.h"

namespace {

// Checks the layered fault tree drivers on a small model of four latched failures and a counter.
// The fixture loads the model, its encodings and a task naming the failures; a set of failures is
// a 4-bit mask throughout. The expected masks come from a BDD LTL check of all 16 failure sets,
// and the drivers' printed listings and trees are turned into masks or evaluated on them for
// comparison. A model has to be loaded before variables are looked up, and captured output is
// drained by reading it, so tests read it once before the call they examine.
bool shows(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The position here ties three numberings together: name i is bit i of a failure mask, the i-th
// fault mode of the task, and basic event E<i+1> in the trees. fc, at position 2, is bit value 4
// and E3.
const char* const kNames[] = {"fa", "fb", "fc", "fd"};
// The four values differ, so mixing up two failures changes the probability of an event that
// depends on them unequally.
const double kProbs[] = {0.1, 0.2, 0.3, 0.4};

// Four failures that may happen at any step and then stay; x counts up
// to 2.
std::string layered_model(const std::string& spec) {
  // x runs 0, 1, 2, 2, ..., so x = 2 is reached on all paths and x = 3 on none. spec may be empty.
  return "MODULE main\n"
         "VAR fa : boolean; fb : boolean; fc : boolean; fd : boolean; x : 0..3;\n"
         "ASSIGN init(fa) := FALSE; init(fb) := FALSE; init(fc) := FALSE; init(fd) := FALSE;\n"
         "  next(fa) := fa ? TRUE : {TRUE, FALSE}; next(fb) := fb ? TRUE : {TRUE, FALSE};\n"
         "  next(fc) := fc ? TRUE : {TRUE, FALSE}; next(fd) := fd ? TRUE : {TRUE, FALSE};\n"
         "  init(x) := 0; next(x) := x < 2 ? x + 1 : x;\n" +
         spec + "\n";
}

// Holds what a test must release before the environment goes: the fault trees and the list of
// failure variables.
class SaLayeredTest : public SaModelTest {
 protected:
  // Tests also call this in mid-test, followed by SetUp, to load another model. The members are
  // therefore emptied as well as released, and the environment they depend on is torn down last.
  void TearDown() override {
    for (FaultTree_ptr t : trees) ft_destroy_tree(t);
    trees.clear();
    ProblemDb_remove_problems(static_cast<ProblemDb_ptr>(MarvoEnv_get_value(env, ENV_PROBLEM_DB)), -1);
    // The encoding is created by load_model, so a test that stops before that has none to quit.
    if (MarvoEnv_has_value(env, ENV_ZOLT_ENCODER)) Zolt_quit_encodings(env);
    if (vars != nullptr) Olist_destroy(vars);
    vars = nullptr;
    SaModelTest::TearDown();
  }
  // Brings the environment to the state the drivers need and returns false at the first step that
  // fails. It fills vars, so call it once per SetUp.
  bool load_model(const std::string& spec) {
    if (!load(layered_model(spec))) return false;
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    Zolt_init_zolt_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(Zolt_get_zolt_encoding(env)), "model");
    std::string fms;
    for (int i = 0; i < 4; ++i) {
      // Each failure serves as its own history variable. That works because it never returns to
      // FALSE: its current value already tells whether it has happened. to_string writes six
      // decimals, so 0.1 becomes 0.100000.
      fms += std::string("<fm name=\"") + kNames[i] + "\" nominal_value=\"FALSE\" history=\"" + kNames[i] +
             "\" probability=\"" + std::to_string(kProbs[i]) + "\"/>";
    }
    if (read_task("<vestrel><fmlist>" + fms + "</fmlist></vestrel>") != 0) return false;
    // 7 is none of the BDD, BMC and SMT engine constants, so this check is about the task file and
    // not about an engine's own preconditions.
    if (CheckModelBuilt(env, 7, false, true, false, false) != 0) return false;
    vars = Olist_create();
    for (const char* v : kNames) Olist_append(vars, var(v));
    // Printed bounds are compared with the exact probability within a relative 1e-9. The default
    // of 2 digits would round far more coarsely than that.
    OptsHandler_set_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS, "12");
    return true;
  }
  node_ptr var(const char* name) { return Compile_FlattenSexp(st, atom_named(name), Nil); }
  // Whether the event can happen with no failure outside mask (bit i is
  // failure i), by the BDD LTL check of (the others never happen) ->
  // !event.
  bool possible(node_ptr event, unsigned mask) {
    ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
    NodeMgr_ptr nm = MarvoEnv_get_node_mgr(env);
    node_ptr never = ExprMgr_true(em);
    for (int i = 0; i < 4; ++i) {
      if ((mask >> i & 1) != 0) continue;
      // Mask 5 leaves fa and fc free, and never becomes TRUE & G !fb & G !fd. Mask 15 adds
      // nothing, so all paths are considered.
      never = ExprMgr_and(em, never, NodeMgr_find_node(nm, OP_GLOBAL, ExprMgr_not(em, var(kNames[i])), Nil));
    }
    Prop_ptr check = property(ExprMgr_implies(em, never, ExprMgr_not(em, event)), Prop_Ltl);
    guarded([&] { Ltl_CheckLtlSpec(env, check); });
    // The implication is false exactly when some path keeps the excluded failures away and still
    // satisfies the event, so a false property means the event is possible.
    return Prop_get_status(check) == Prop_False;
  }
  // The failure sets under which the event is possible, and their exact
  // probability.
  std::set<unsigned> possible_sets(node_ptr event) {
    // The result is closed upwards: a larger mask forbids fewer failures, so a path allowed under
    // a mask is also allowed under its supersets.
    std::set<unsigned> out;
    for (unsigned m = 0; m < 16; ++m)
      if (possible(event, m)) out.insert(m);
    return out;
  }
  static mpq_class probability(const std::set<unsigned>& sets) {
    // Each mask stands for "exactly these failures happen", so the terms are disjoint and can be
    // added, with failures taken as independent. For fa & fb the masks 3, 7, 11 and 15 add up to
    // 0.1 * 0.2 = 0.02. The rationals hold the exact value of the doubles, not 1/10 itself.
    mpq_class p(0);
    for (unsigned m : sets) {
      mpq_class q(1);
      for (int i = 0; i < 4; ++i) q *= (m >> i & 1) != 0 ? mpq_class(kProbs[i]) : 1 - mpq_class(kProbs[i]);
      p += q;
    }
    return p;
  }
  // The minimal sets among them.
  static std::set<unsigned> minimal(const std::set<unsigned>& sets) {
    // A mask is dropped when another member is a subset of it: of {3, 4, 7}, 7 goes because 3 & 7
    // == 3. If 0 is a member, it alone remains.
    std::set<unsigned> out;
    for (unsigned m : sets) {
      bool min = true;
      for (unsigned s : sets)
        if (s != m && (s & m) == s) min = false;
      if (min) out.insert(m);
    }
    return out;
  }
  // The cut sets of a listing as failure masks.
  static std::set<unsigned> listed(const std::string& text) {
    std::set<unsigned> out;
    std::size_t at = 0;
    while ((at = text.find(") -------------------------\n", at)) != std::string::npos) {
      // 28 is the length of the text searched for, newline included, so the scan continues at the
      // first line of the cut set.
      at += 28;
      unsigned mask = 0;
      while (at < text.size() && text.compare(at, 4, "    ") == 0) {
        const std::size_t end = text.find('\n', at);
        // The rest of the line has to match in full. The line for a cut set with no variables sets
        // no bit, so that cut set gives mask 0, whereas a listing with no cut set at all has no
        // header and gives an empty result.
        for (int i = 0; i < 4; ++i)
          if (text.compare(at + 4, end - at - 4, std::string(kNames[i]) + " = TRUE") == 0) mask |= 1u << i;
        at = end + 1;
      }
      out.insert(mask);
    }
    return out;
  }
  // Whether the tree holds under the failure mask (events E<i+1>).
  bool holds(FaultTree_ptr t, unsigned x) {
    if (ft_is_true_leaf(t)) return true;
    if (ft_is_false_leaf(t)) return false;
    // E3 gives 3 - 1 = 2, so bit 2 of x, which is fc. Constant leaves are handled before this
    // because their names need not have that form.
    if (ft_get_type(t) == FT_TYPE_BASIC) return (x >> (std::stoi(std::string(ft_get_name(t)).substr(1)) - 1) & 1) != 0;
    ft_list_ptr children = ft_get_children(t);
    const bool is_and = ft_get_type(t) == FT_TYPE_AND;
    // Starts from the neutral value: true for AND, false otherwise. Gates that are not AND are
    // evaluated as OR, which also suits a NULL gate, since with a single child the OR is that
    // child.
    bool r = is_and;
    for (int i = 0; i < ft_list_get_size(children); ++i) {
      const bool c = holds(ft_list_get(children, i), x);
      r = is_and ? r && c : r || c;
    }
    return r;
  }
  // Trees pushed here are destroyed by TearDown; a test must not destroy them itself.
  std::vector<FaultTree_ptr> trees;
  // Null until load_model succeeds, then the four failures in the order of kNames.
  Olist_ptr vars = nullptr;
};

TEST_F(SaLayeredTest, ProbabilityManager) {
  ASSERT_TRUE(load_model("")) << problems;
  ExprMgr_ptr em = MarvoEnv_get_expr_mgr(env);
  node_ptr a = var("fa"), b = var("fb");
  SaLayeredProbMgr* mgr = sa_layered_prob_mgr_create(env, {a, b}, {0.5, 0.1}, {}, {});
  add_handle f = prob_mgr_node_to_add(mgr, ExprMgr_false(em));
  add_handle t = prob_mgr_node_to_add(mgr, ExprMgr_true(em));
  EXPECT_EQ(prob_mgr_get_probability(mgr, f), 0);
  EXPECT_EQ(prob_mgr_get_probability(mgr, t), 1);
  const std::size_t valued = mgr->values.size();
  EXPECT_EQ(valued, 2u) << "the constants need no computation";
  add_handle both = prob_mgr_node_to_add(mgr, ExprMgr_and(em, a, b));
  const mpq_class& p = prob_mgr_get_probability(mgr, both);
  EXPECT_EQ(p, mpq_class(0.5) * mpq_class(0.1));
  // Comparing addresses shows that a second query returns the stored value instead of a new one.
  EXPECT_EQ(&prob_mgr_get_probability(mgr, both), &p);
  // The interval, with the digits of the option.
  mgr->lower = 0.05;
  mgr->upper = 0.25;
  OptsHandler_set_option_value(opts, SA_OPT_PRINT_PROBABILITY_DIGITS, "2");
  out_text();
  prob_mgr_print_cur_bounds(mgr, StreamMgr_get_output_ostream(streams));
  EXPECT_EQ(out_text(), "\nProbability 5.00e-02 <= p <= 2.50e-01\n\n");
  // The fixture does not know this manager, so it is destroyed here while the environment is still
  // up.
  sa_layered_prob_mgr_destroy(mgr);
}

TEST_F(SaLayeredTest, TreesOfOrderedCutSetArrays) {
  ASSERT_TRUE(load_model("")) << problems;
  VestrelTask_ptr t = task();
  const SaCutOrder order{env, t};
  node_ptr fa = var("fa"), fb = var("fb"), fc = var("fc"), fd = var("fd");
  // Size decides first: {fd} precedes {fa, fb} although fd is the last failure. Between sets of
  // equal size the members decide, as in the next check.
  EXPECT_LT(cutset_cmp({fd}, {fa, fb}, &order), 0);
  EXPECT_LT(cutset_cmp({fa, fc}, {fb, fc}, &order), 0);
  EXPECT_EQ(cutset_cmp({fa, fc}, {fa, fc}, &order), 0);
  EXPECT_LT(cut_cmp(fa, fc, &order), 0);

  node_ptr tle = var("x");
  // No cut set means the event cannot happen, hence a FALSE leaf. One empty cut set, below, means
  // it needs no failure, hence TRUE. Both are put under a NULL gate.
  FaultTree_ptr tree = cutsets_to_fault_tree(env, t, {}, 0, tle, nullptr);
  trees.push_back(tree);
  EXPECT_EQ(ft_get_type(tree), FT_TYPE_NULL);
  EXPECT_TRUE(ft_is_false_leaf(ft_list_get(ft_get_children(tree), 0)));
  tree = cutsets_to_fault_tree(env, t, {{}}, 1, tle, nullptr);
  trees.push_back(tree);
  EXPECT_EQ(ft_get_type(tree), FT_TYPE_NULL);
  EXPECT_TRUE(ft_is_true_leaf(ft_list_get(ft_get_children(tree), 0)));
  tree = cutsets_to_fault_tree(env, t, {{fc}, {fa, fb}}, 2, tle, nullptr);
  trees.push_back(tree);
  ASSERT_EQ(ft_get_type(tree), FT_TYPE_OR);
  // The gates follow the order of the array. A cut set of one failure becomes a NULL gate and a
  // larger one an AND, while the event number comes from the failure's place in the task, not in
  // the cut set.
  FaultTree_ptr g1 = ft_list_get(ft_get_children(tree), 0);
  FaultTree_ptr g2 = ft_list_get(ft_get_children(tree), 1);
  EXPECT_STREQ(ft_get_name(g1), "fault_cfg_1");
  EXPECT_EQ(ft_get_type(g1), FT_TYPE_NULL);
  EXPECT_STREQ(ft_get_name(ft_list_get(ft_get_children(g1), 0)), "E3");
  EXPECT_STREQ(ft_get_name(g2), "fault_cfg_2");
  EXPECT_EQ(ft_get_type(g2), FT_TYPE_AND);
  EXPECT_STREQ(ft_get_desc(ft_list_get(ft_get_children(g2), 1)), "fb");
}

TEST_F(SaLayeredTest, CutSetPrinterAndItsExampleTrace) {
  ASSERT_TRUE(load_model("LTLSPEC F (fd & fa)")) << problems;
  Prop_ptr prop = property(ltl_props().at(0), Prop_Ltl);
  Prop_set_scalar_sexp_fsm(prop, sexp);
  teld::Owned<Olist_destroy> ab(Olist_create());
  Olist_append(ab.get(), var("fa"));
  Olist_append(ab.get(), var("fb"));
  SaOrderHistogram hist{};
  out_text();
  guarded([&] {
    print_cutset(env, StreamMgr_get_output_ostream(streams), {var("fa")}, 1, prop, var("fd"), ab.get(), true, true,
                 (dir + "/cs_").c_str(), hist);
  });
  const std::string text = out_text();
  EXPECT_TRUE(shows(text, "1) -------------------------\n    fa = TRUE\n\nPrinting example trace")) << text;
  // The histogram is indexed by the size of the cut set, not by its number.
  EXPECT_EQ(hist[1], 1);
  Prop_ptr added = PropDbAccessor_get_last(MarvoEnv_get_prop_db(env));
  ASSERT_NE(added, nullptr);
  // The trace is a counterexample to "never the event with fa failed and fb not". fc is not in the
  // list passed in, so the property leaves it open.
  EXPECT_EQ(text_of(Prop_get_expr(added)), " G !((fd & fa = TRUE) & fb = FALSE)") << err_text();
  std::FILE* f = std::fopen((dir + "/cs_fault_cfg_1.trc").c_str(), "r");
  EXPECT_NE(f, nullptr) << err_text();
  if (f != nullptr) std::fclose(f);
  // A cut set with no variables.
  guarded([&] {
    print_cutset(env, StreamMgr_get_output_ostream(streams), {}, 2, prop, var("fd"), ab.get(), false, true, "", hist);
  });
  EXPECT_EQ(out_text(), "2) -------------------------\n    [cut set with no variables]\n\n");
  EXPECT_EQ(hist[0], 1);
}

// The cut sets reported, layer by layer with the interval, and all at the
// end, against the failure sets under which the BDD check finds the event.
TEST_F(SaLayeredTest, LayeredAndBatchCutSetsAgreeWithTheBddCheck) {
  // The minimal masks are {3, 4, 10}, {7} and {5, 8}, which covers several layers, a single deep
  // one, and a small cut set beside a larger one.
  const char* events[] = {"F (x = 2 & ((fa & fb) | fc | (fb & fd)))", "F (fa & fb & fc)", "F (fd | (fa & fc))"};
  int agreed = 0;
  for (const char* text : events) {
    ASSERT_TRUE(load_model(std::string("LTLSPEC ") + text)) << problems;
    node_ptr event = ltl_props().at(0);
    const std::set<unsigned> sets = possible_sets(event);
    const std::set<unsigned> expected = minimal(sets);
    const mpq_class exact = probability(sets);

    Prop_ptr prop = property(event, Prop_Ltl);
    FaultTree_ptr tree = nullptr;
    // Starts as true so that a call cut short before it returns counts as failed.
    bool failed = true;
    out_text();
    guarded([&] {
      failed = ComputeFaultTreeParam(env, prop, vars, true, false, false, true, true, false, -1, nullptr, "", true,
                                     true, false, false, false, &tree);
    });
    ASSERT_FALSE(failed) << text;
    const std::string listing = out_text();
    EXPECT_EQ(listed(listing), expected) << text << "\n" << listing;
    EXPECT_TRUE(std::regex_search(listing, std::regex("Found [0-9]+ minimal cut sets of cardinality [0-9]+\n\n")))
        << listing;
    // Every interval printed holds the exact probability.
    const std::regex interval("Probability ([0-9.e+-]+) <= p <= ([0-9.e+-]+)");
    for (auto it = std::sregex_iterator(listing.begin(), listing.end(), interval); it != std::sregex_iterator(); ++it) {
      const double lo = std::stod((*it)[1]);
      const double hi = std::stod((*it)[2]);
      EXPECT_LE(lo, exact.get_d() * (1 + 1e-9)) << text;
      EXPECT_GE(hi, exact.get_d() * (1 - 1e-9)) << text;
    }
    ASSERT_NE(tree, nullptr);
    trees.push_back(tree);
    EXPECT_NEAR(ft_get_prob(tree), exact.get_d(), 1e-12) << text;
    // Compared with all possible sets, not the minimal ones: for fa & fb & fc the tree must hold
    // under 7 and also under 15.
    for (unsigned m = 0; m < 16; ++m) EXPECT_EQ(holds(tree, m), sets.count(m) != 0) << text << " mask " << m;

    prop = property(event, Prop_Ltl);
    guarded([&] {
      failed = ComputeFaultTreeParam(env, prop, vars, false, false, false, false, false, false, -1, nullptr, "", true,
                                     false, false, false, false, nullptr);
    });
    ASSERT_FALSE(failed);
    const std::string batch = out_text();
    EXPECT_EQ(listed(batch), expected) << text << "\n" << batch;
    EXPECT_TRUE(shows(batch, "***************  STATISTICS  *************")) << batch;
    ++agreed;
    // The next event gets a fresh environment, because load_model reads a whole model again.
    TearDown();
    SetUp();
  }
  EXPECT_EQ(agreed, 3);
}

TEST_F(SaLayeredTest, ConstantEventsAndPrimeImplicants) {
  // An event no failure makes possible, and one that needs none.
  ASSERT_TRUE(load_model("LTLSPEC F (x = 3)")) << problems;
  Prop_ptr prop = property(ltl_props().at(0), Prop_Ltl);
  FaultTree_ptr tree = nullptr;
  out_text();
  guarded([&] {
    ComputeFaultTreeParam(env, prop, vars, true, false, false, false, false, false, -1, nullptr, "", true, false, false,
                          false, false, &tree);
  });
  EXPECT_TRUE(shows(out_text(), "\n    [no cut set found]\n"));
  ASSERT_NE(tree, nullptr);
  trees.push_back(tree);
  EXPECT_TRUE(ft_is_false_leaf(ft_list_get(ft_get_children(tree), 0)));

  // F TRUE holds on all paths, so the empty set of failures is already a cut set and the listing
  // shows it instead of reporting none.
  prop =
      property(NodeMgr_find_node(MarvoEnv_get_node_mgr(env), OP_FUTURE, ExprMgr_true(MarvoEnv_get_expr_mgr(env)), Nil),
               Prop_Ltl);
  guarded([&] {
    ComputeFaultTreeParam(env, prop, vars, false, false, false, false, false, false, -1, nullptr, "", true, true, false,
                          false, false, nullptr);
  });
  EXPECT_TRUE(shows(out_text(), "1) -------------------------\n    [cut set with no variables]\n"));

  // Prime implicants name the failures they need.
  TearDown();
  SetUp();
  ASSERT_TRUE(load_model("LTLSPEC F (fa | fb)")) << problems;
  prop = property(ltl_props().at(0), Prop_Ltl);
  // Success is 0, so the starting value must differ for an interrupted call to be noticed.
  int status = -1;
  guarded([&] { status = ComputePrimeImplicantsParam(env, prop, false, false, false, nullptr, "", true, ""); });
  EXPECT_EQ(status, 0);
  const std::string primes = out_text();
  EXPECT_TRUE(shows(primes, "    fa = TRUE\n")) << primes;
  EXPECT_TRUE(shows(primes, "    fb = TRUE\n")) << primes;
  // Without fa and fb the event cannot happen, so an implicant with no variables would be wrong.
  EXPECT_FALSE(shows(primes, "[implicant with no variables]")) << primes;
}

}  // namespace
