// The hybrid, structural and BDD abstraction engines: on generated models
// each is sound against the brute-force image and, the abstraction being
// exact there, gives the SMT enumeration's machine, whatever partitioning,
// threshold, D'Agostino and backjumping; models over reals against the
// SMT enumeration; the atom variables, the temporary layers, the order
// files and the failures, which leave the manager unmade.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "abstraction_fixture.h"
#include "abstraction_gen.h"
#include "checker/core/enc/bdd/BddEncPrint.h"
#include "checker/core/opt/OptsHandler.h"
#include "extension/core/abstraction/AbstractionHybrid.h"
#include "extension/core/abstraction/AbstractionStructural.h"
#include "extension/core/abstraction/abstractionInt.h"
#include "extension/core/qe/utils/qeUtils.h"
#include "teld_test_seeds.h"
#include "teld_test_tmpdir.h"

namespace {

// One configuration to run on a manager. run_cases goes through a list of these, makes and unmakes
// the same manager with each opts, and puts name into the failure messages, so a mismatch says
// which engine and which switches gave it. The order of a list matters: the first case that yields
// a machine becomes the reference for the rest.
struct EngineCase {
  const char* name;
  AbstractionOpts opts;
};

// Starts from the library's defaults and changes just the engine. The all-SMT setting of the
// enumeration is filled in whatever engine is chosen, so the same base serves the reference and
// the engines compared with it.
AbstractionOpts engine_opts(uint32_t engine) {
  AbstractionOpts o = Abstraction_get_default();
  o.engine = engine;
  o.zolt.engine = QE_ZOLT_ALLSMT;
  return o;
}

// The four switches are independent, so a case can turn on one feature at a time or all together.
// The threshold value is written even when the threshold switch is off, which leaves one set of
// numbers for all hybrid cases.
AbstractionOpts hybrid_opts(bool partitioning, bool threshold, bool dagostino, bool backjumping) {
  AbstractionOpts o = engine_opts(ABSTRACTION_ENGINE_HYBRID);
  o.hybrid.partitioning = partitioning;
  o.hybrid.threshold = threshold;
  o.hybrid.threshold_value = 3;
  o.hybrid.dagostino = dagostino;
  o.hybrid.backjumping = backjumping;
  return o;
}

// The SMT enumeration first: the reference of every other case.
std::vector<EngineCase> engine_cases(bool with_bdd) {
  // Each of the hybrid features is tried with the others mostly off, and the last hybrid case
  // turns all four on at once to catch interactions. A new engine or switch added here is picked
  // up by the generated, real-valued and leftover tests alike.
  std::vector<EngineCase> cases = {
      {"zolt", engine_opts(ABSTRACTION_ENGINE_ZOLT)},
      {"hybrid", hybrid_opts(false, false, false, false)},
      {"hybrid partitioned", hybrid_opts(true, false, false, false)},
      {"hybrid threshold", hybrid_opts(true, true, false, false)},
      {"hybrid dagostino", hybrid_opts(true, false, true, false)},
      {"hybrid backjumping", hybrid_opts(false, false, false, true)},
      {"hybrid partitioned backjumping", hybrid_opts(true, true, true, true)},
      {"structural", engine_opts(ABSTRACTION_ENGINE_STRUCTURAL)},
  };
  // The BDD engine is optional because decision diagrams need finite domains: the tests over reals
  // pass false and get eight cases, the others pass true and get nine.
  if (with_bdd) cases.push_back({"bdd", engine_opts(ABSTRACTION_ENGINE_BDD)});
  return cases;
}

// Base of all the tests here. It adds the comparison loop and two kinds of cleanliness check to
// the model generator's fixture: layers left in a symbol table, and references left in a decision
// diagram manager. Tests that unmake by hand call expect_no_leftovers themselves, as run_cases
// does after its own unmake.
class AbstractionEnginesTest : public AbstractionGenTest {
 protected:
  // No temporary layer of any engine is left, nor a model layer in the
  // structural elimination's class.
  void expect_no_leftovers(AbstractionMgr_ptr m, const std::string& what) {
    // Two symbol tables are searched, since the engines put their temporary layers in different
    // ones: the hybrid atom layer and the structural layer are looked for in the abstract
    // environment's table, the backjumping layer and the BDD engine's layer in the concrete table
    // st.
    SymbTable_ptr ast = MarvoEnv_get_symb_table(abs_env(m));
    EXPECT_EQ(SymbTable_get_layer(ast, ABSTRACTION_HYBRID_ATOM_LAYER), nullptr) << what;
    EXPECT_EQ(SymbTable_get_layer(ast, ABSTRACTION_STRUCTURAL_LAYER), nullptr) << what;
    EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_HYBRID_ABSTRACT_LAYERS), nullptr) << what;
    EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_BDD_LAYER), nullptr) << what;
    const std::vector<std::string>* qe = SymbTable_get_class_layer_names(ast, QE_LAYER_CLASS);
    const std::vector<std::string>* model = SymbTable_get_class_layer_names(ast, ABSTRACTION_MODEL_CLASS);
    // A class that has no layer list comes back as null, and then there is nothing to compare.
    // Otherwise no name of the model class may also stand in the elimination's class.
    if (qe != nullptr && model != nullptr) {
      for (const std::string& l : *model) {
        EXPECT_EQ(std::count(qe->begin(), qe->end(), l), 0) << what << " " << l;
      }
    }
  }
  // The references held in the concrete and the abstract decision
  // diagrams, the encodings' caches of evaluations emptied first.
  std::pair<int, int> references(AbstractionMgr_ptr m) {
    BddEnc_clean_evaluation_cache(enc);
    BddEnc_clean_evaluation_cache(MarvoEnv_get_bdd_enc(abs_env(m)));
    // Concrete count first, abstract count second, so a failed comparison of two pairs shows in
    // which of the two managers references were added.
    return {dd_checkzeroref(MarvoEnv_get_dd_mgr(env)), dd_checkzeroref(abs_dd(m))};
  }
  // Makes with each case, checks it, and compares with the first case's
  // machine; returns how many agreed.
  int run_cases(AbstractionMgr_ptr m, const std::vector<EngineCase>& cases, const Problem* pb, const std::string& what,
                int* total) {
    DDMgr_ptr dd = abs_dd(m);
    // Null until a case yields a machine. A case that yields none is skipped, adds nothing to
    // total and never becomes the reference.
    bdd_handle ref_init = nullptr, ref_trans = nullptr;
    int agreed = 0;
    for (const EngineCase& k : cases) {
      bdd_handle init = nullptr, trans = nullptr;
      // With a generated problem, check() makes the machine, tests it and hands back init and
      // trans. Without one, as for models over reals, there is no brute-force image to test
      // against, so the machine is made and read here, and agreement with the reference is the
      // whole test.
      if (pb != nullptr) {
        bool exact = false;
        EXPECT_EQ(check(*pb, m, k.opts, &exact, &init, &trans), 0) << k.name << " " << what;
        if (init == nullptr) continue;
      } else {
        if (!make(m, k.opts)) continue;
        init = BddFsm_get_init(abs_fsm(m));
        trans = BddFsm_get_monolithic_trans_bdd(abs_fsm(m));
      }
      if (ref_init == nullptr) {
        // The copies hold references of their own, because init and trans are freed at the end of
        // this round and the manager is unmade, while the reference must last until the final
        // case.
        ref_init = bdd_dup(init);
        ref_trans = bdd_dup(trans);
      } else {
        ++*total;
        // Decision diagrams are canonical within one manager and variable order, so equal handles
        // mean equal functions and no further comparison is needed. Both handles must come from
        // the same dd for this to hold.
        const bool same = init == ref_init && trans == ref_trans;
        EXPECT_TRUE(same) << k.name << " differs from " << cases[0].name << " on " << what;
        agreed += same ? 1 : 0;
      }
      // Both branches above leave init and trans owned by this loop, so they are freed here in
      // either case. The unmake must follow before the next case, and the leftover check comes
      // after it, when the engine's layers should be gone.
      bdd_free(dd, init);
      bdd_free(dd, trans);
      AbstractionMgr_unmake(m);
      expect_no_leftovers(m, std::string(k.name) + " " + what);
    }
    if (ref_init != nullptr) {
      bdd_free(dd, ref_init);
      bdd_free(dd, ref_trans);
    }
    return agreed;
  }
};

TEST_F(AbstractionEnginesTest, GeneratedModelsGiveTheSmtEnumerationsMachine) {
  int agreed = 0, total = 0;
  for (unsigned seed :
       teld_test_seeds<unsigned>("TELD_ABSTRACTION_SEEDS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 116})) {
    // A fresh problem and manager for each seed, while the two counters run on. With the thirteen
    // listed seeds and nine cases there are eight comparisons per seed, the reference not being
    // counted, so at most 104 in all.
    const Problem pb = generate(seed);
    AbstractionMgr_ptr m = problem_manager(pb, true);
    agreed += run_cases(m, engine_cases(true), &pb, "seed " + std::to_string(seed) + "\n" + pb.model(), &total);
  }
  // A summary for the log and not an assertion: a machine that differs has already failed the test
  // inside run_cases, with the seed and the model's text in the message.
  std::printf("abstract machines equal to the SMT enumeration's: %d of %d; %ld machines checked by brute force\n",
              agreed, total, checked_runs);
}

// Calls leave no reference behind: once the encodings' memories of the
// layers made and removed are warm (the structural engine's take three
// calls to fill), further calls of an engine leave both decision diagrams
// with the references they had, where a leak would add to them each time.
TEST_F(AbstractionEnginesTest, RepeatedCallsLeaveNoReferences) {
  for (unsigned seed : {1u, 116u}) {
    const Problem pb = generate(seed);
    AbstractionMgr_ptr m = problem_manager(pb, true);
    // The engines share one manager, so what an earlier engine left in the encodings' memories is
    // there for the next. Each engine therefore gets its own warm-up and its own starting count,
    // taken just before the calls that are measured.
    for (const EngineCase& k : engine_cases(true)) {
      for (int warm = 0; warm < 3; ++warm) {
        if (make(m, k.opts)) AbstractionMgr_unmake(m);
      }
      const std::pair<int, int> refs = references(m);
      // Two further calls, so a leak of one reference per call would show as a difference of two.
      // The comparison is for equality, which also catches a reference given back once too often.
      for (int again = 0; again < 2; ++again) {
        if (make(m, k.opts)) AbstractionMgr_unmake(m);
      }
      EXPECT_EQ(references(m), refs) << k.name << " seed " << seed;
    }
  }
}

// Over reals the hybrid and structural engines meet the enumeration.
TEST_F(AbstractionEnginesTest, ModelsOverRealsGiveTheSmtEnumerationsMachine) {
  // A model's text with the predicates to add to its manager. The predicates mix bounds on one
  // variable, comparisons of two, and a conjunction such as r < 3 & s > 1, which holds two theory
  // atoms in one predicate.
  struct RealCase {
    const char* model;
    std::vector<const char*> preds;
  };
  const std::vector<RealCase> cases = {
      {"MODULE main\nVAR r : real; s : real;\nINIT r = 0 & s = 2\nTRANS next(r) = r + 1 & next(s) = s\n",
       {"r < 3", "r < s", "r < 3 & s > 1"}},
      {"MODULE main\nVAR r : real; b : boolean;\nIVAR d : real;\nINIT r = 0 & b\n"
       "TRANS next(r) = r + d & d > 0 & d < 1 & next(b) = !b\n",
       {"r < 1", "r >= 2"}},
      {"MODULE main\nVAR r : real; s : real;\nINIT r < s\nINVAR r < 10\nTRANS next(r) = s & next(s) = r + 1\n",
       {"r < s", "s < 5"}},
  };
  int agreed = 0, total = 0;
  for (const RealCase& rc : cases) {
    // The cases run inside one test, so the fixture is restarted before each model is read. The
    // symbols of the last model would otherwise still be declared: r is in all three.
    restart();
    model(rc.model);
    AbstractionMgr_ptr m = manager();
    for (const char* p : rc.preds) AbstractionMgr_add_predicate(m, expr(p));
    // Just the second model declares b. Asking the symbol table keeps the list of cases free of a
    // field for mirrors, and a further model gets its b mirrored simply by declaring one.
    if (SymbTable_is_symbol_var(st, name("b"))) AbstractionMgr_add_mirror(m, name("b"));
    AbstractionMgr_set_output_mask(m, 1);
    agreed += run_cases(m, engine_cases(false), nullptr, rc.model, &total);
  }
  std::printf("abstract machines over reals equal to the SMT enumeration's: %d of %d\n", agreed, total);
}

// What a hook in place of the theory check sees during a walk.
struct WalkSight {
  SymbTable_ptr concrete = nullptr;
  SymbTable_ptr abstract = nullptr;
  int calls = 0;
  bool abstract_layers = false;  // the backjumping layer was there
  std::vector<bool> atoms;       // whether a_0, a_1, ... were declared input variables
  bool fail = false;             // the hook gives no answer
} g_sight;

// Takes the place of the theory check and passes the call on, so a watched make gives the same
// answers as an unwatched one unless fail is set. It looks at the symbol tables while the
// elimination is running, the one moment when the temporary layers can be seen from a test.
int watching_check(zolt_tcc_env tcc, int unused, zolt_term* culprit) {
  ++g_sight.calls;
  g_sight.abstract_layers =
      g_sight.abstract_layers || SymbTable_get_layer(g_sight.concrete, ABSTRACTION_HYBRID_ABSTRACT_LAYERS) != nullptr;
  // The flags accumulate over the calls: once a_k has been seen as an input variable, its flag
  // stays true, even if a later call no longer finds it. The length of the vector, chosen in
  // watch(), sets how many indices are tried.
  for (std::size_t k = 0; k < g_sight.atoms.size(); ++k) {
    node_ptr a = abstraction_make_fresh_indexed_symbol(g_sight.abstract, "a_", static_cast<int>(k));
    g_sight.atoms[k] = g_sight.atoms[k] || SymbTable_is_symbol_input_var(g_sight.abstract, a);
  }
  // Returned after the recording, so calls and the layer flags are kept for a failing run too. The
  // real check is then not reached.
  if (g_sight.fail) return -1;
  return zolt_tcc_check(tcc, unused, culprit);
}

class AbstractionHybridTest : public AbstractionEnginesTest {
 protected:
  // Installs the hook in the abstract environment of m. The record is cleared first, so a caller
  // that wants a failing check must set g_sight.fail after this call. An atoms of 0 watches no
  // atom variable, as the failure test does.
  void watch(AbstractionMgr_ptr m, int atoms) {
    g_sight = WalkSight{};
    g_sight.concrete = st;
    g_sight.abstract = MarvoEnv_get_symb_table(abs_env(m));
    g_sight.atoms.assign(atoms, false);
    MarvoEnv_set_value(abs_env(m), QE_HYBRID_CHECK_HOOK, reinterpret_cast<void*>(&watching_check));
  }
  void unwatch(AbstractionMgr_ptr m) { MarvoEnv_remove_value(abs_env(m), QE_HYBRID_CHECK_HOOK); }
  void user_option(const char* key, const std::string& value) {
    // An option still registered under this key is removed first, so a second call replaces the
    // value. The tests rely on this when they change the order file without dropping the option in
    // between.
    if (OptsHandler_is_option_registered(opts, key)) OptsHandler_unregister_option(opts, key);
    OptsHandler_register_user_option(opts, key, value.c_str());
  }
  void drop_option(const char* key) {
    if (OptsHandler_is_option_registered(opts, key)) OptsHandler_unregister_option(opts, key);
  }
  // Returns the whole file, or an empty string when it cannot be opened, so a missing order file
  // shows up as a failed search in the text and not as an error here.
  static std::string read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Every variable of the BDD is a predicate variable or a mirror (or the
  // next-state copy of one).
  bool only_precision(AbstractionMgr_ptr m, bdd_handle b) {
    DDMgr_ptr dd = abs_dd(m);
    BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(abs_env(m));
    BddHeld support(dd, bdd_support(dd, b));
    // The support of a BDD is a conjunction of positive variables, a single chain of nodes, so
    // following the then-branch to the leaf visits each variable once. A constant has an empty
    // support and passes.
    for (bdd_handle s = support.get(); !bdd_isleaf(s); s = bdd_then(dd, s)) {
      node_ptr v = BddEnc_get_var_name_from_index(aenc, bdd_index(dd, s));
      // A next-state variable is judged by the variable it copies: next(v) is unwrapped to v,
      // since predicates and mirrors are recorded under the current-state name.
      if (v != Nil && node_get_type(v) == NEXT) v = car(v);
      if (AbstractionMgr_get_predicate(m, v) == Nil && !AbstractionMgr_has_mirror(m, v)) return false;
    }
    return true;
  }
};

constexpr const char* kReals =
    "MODULE main\nVAR r : real; s : real; b : boolean;\nINIT r = 0 & s = 2 & b\n"
    "TRANS next(r) = r + 1 & next(s) = s & next(b) = (r < 3)\n";

// Follows one model through three makes: without an order file but writing one, with that written
// order read back, and with a short order written by hand. The results of the first make are held
// and the later ones compared with them, because an order may change levels but not functions.
TEST_F(AbstractionHybridTest, TheoryAtomsBecomeAtomVariablesInOrderOfFirstOccurrence) {
  model(kReals);
  AbstractionMgr_ptr m = manager();
  // r < 3 stands in both predicates: one atom variable. The mirror comes
  // first, so that it takes the first levels.
  AbstractionMgr_add_mirror(m, name("b"));
  node_ptr r_small = expr("r < 3");
  AbstractionMgr_add_predicate(m, r_small);
  AbstractionMgr_add_predicate(m, expr("r < 3 & r < s"));
  AbstractionMgr_set_output_mask(m, 1);
  TeldTempDir dir("abstraction_hybrid");
  const std::string order = dir.file("order.txt");
  user_option(ABSTRACTION_HYBRID_OUTPUT_ORDER, order);
  // Nine flags for eight expected atoms: a_8 is watched to show that r < 3, which stands in both
  // predicates, did not get a second variable.
  watch(m, 9);
  ASSERT_TRUE(make(m, hybrid_opts(false, false, false, false)));
  unwatch(m);
  drop_option(ABSTRACTION_HYBRID_OUTPUT_ORDER);
  // Atoms: 3 <= r, 3 <= next(r), r <= s, next(r) <= next(s), then the
  // sections' r = 0, s = 2, next(r) = r + 1, next(s) = s: a_0 .. a_7.
  EXPECT_GT(g_sight.calls, 0);
  for (int k = 0; k < 8; ++k) EXPECT_TRUE(g_sight.atoms[k]) << "a_" << k;
  EXPECT_FALSE(g_sight.atoms[8]);
  const std::string text = read(order);
  std::vector<std::string> atoms;
  std::istringstream lines(text);
  for (std::string l; std::getline(lines, l);) {
    // BA marks an atom's line, AA a predicate's and MM a mirror's. Removing the three characters
    // "BA " leaves the atom's text. The atom of r < 3 is listed as 3 <= r, of which it is the
    // negation, while the AA line keeps the predicate as it was added.
    if (l.rfind("BA ", 0) == 0) atoms.push_back(l.substr(3));
  }
  ASSERT_EQ(atoms.size(), 8u) << text;
  EXPECT_EQ(atoms[0], "3 <= r") << text;
  EXPECT_EQ(atoms[1], "3 <= next(r)") << text;
  EXPECT_NE(text.find("AA r < 3\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MM b\n"), std::string::npos) << text;
  BddFsm_ptr fsm = abs_fsm(m);
  DDMgr_ptr dd = abs_dd(m);
  // Held past the unmake below, so that the handles from the next two makes can be compared with
  // these in the same manager.
  BddHeld init(dd, BddFsm_get_init(fsm));
  BddHeld trans(dd, BddFsm_get_monolithic_trans_bdd(fsm));
  EXPECT_TRUE(only_precision(m, init.get()));
  EXPECT_TRUE(only_precision(m, trans.get()));
  AbstractionMgr_unmake(m);
  expect_no_leftovers(m, "reals");
  EXPECT_FALSE(SymbTable_is_symbol_declared(
      MarvoEnv_get_symb_table(abs_env(m)),
      abstraction_make_fresh_indexed_symbol(MarvoEnv_get_symb_table(abs_env(m)), "a_", 0)));
  // The written order read back imposes itself and changes no result.
  user_option(ABSTRACTION_HYBRID_INPUT_ORDER, order);
  // Partitioning is turned on here as well, so the equality below covers both the imposed order
  // and the split of the formula.
  ASSERT_TRUE(make(m, hybrid_opts(true, false, false, false))) << text;
  drop_option(ABSTRACTION_HYBRID_INPUT_ORDER);
  BddHeld init2(dd, BddFsm_get_init(abs_fsm(m)));
  BddHeld trans2(dd, BddFsm_get_monolithic_trans_bdd(abs_fsm(m)));
  EXPECT_EQ(init2.get(), init.get());
  EXPECT_EQ(trans2.get(), trans.get());
  AbstractionMgr_unmake(m);
  expect_no_leftovers(m, "reals, ordered");
  // A file that names the predicate first puts it before the mirror b,
  // which stood first.
  std::ofstream(dir.file("mine.txt")) << "AA r < 3\nBA 3 <= next(r)\nMM b\n";
  user_option(ABSTRACTION_HYBRID_INPUT_ORDER, dir.file("mine.txt"));
  ASSERT_TRUE(make(m, hybrid_opts(false, false, false, false)));
  drop_option(ABSTRACTION_HYBRID_INPUT_ORDER);
  BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(abs_env(m));
  // The order is read from levels and not from indices: an index stays with its variable, while
  // the level tells where the variable now stands. The concrete b is ported first, as the abstract
  // encoding knows the abstract environment's nodes.
  auto level = [&](node_ptr v) { return dd_get_level_at_index(dd, BddEnc_get_var_index_from_name(aenc, v)); };
  EXPECT_LT(level(AbstractionMgr_get_abstract_variable(m, r_small)), level(E2E_port_node(env, abs_env(m), name("b"))));
  BddHeld init3(dd, BddFsm_get_init(abs_fsm(m)));
  EXPECT_EQ(init3.get(), init.get());
  AbstractionMgr_unmake(m);
}

// A predicate over a finite variable needs no theory atom: the bits of x serve as abstract
// variables during the call and are then quantified away. So the order file lists x.0 but has no
// BA line, and afterwards x is not declared in the abstract table.
TEST_F(AbstractionHybridTest, FiniteVariableOfAPredicateIsCopiedAndQuantified) {
  model("MODULE main\nVAR x : 0..3;\nINIT x = 0\nTRANS next(x) = (x + 1) mod 4\n");
  AbstractionMgr_ptr m = manager();
  node_ptr pred = expr("x < 2");
  AbstractionMgr_add_predicate(m, pred);
  AbstractionMgr_set_output_mask(m, 1);
  TeldTempDir dir("abstraction_hybrid");
  user_option(ABSTRACTION_HYBRID_OUTPUT_ORDER, dir.file("order.txt"));
  ASSERT_TRUE(make(m, hybrid_opts(false, false, false, false)));
  drop_option(ABSTRACTION_HYBRID_OUTPUT_ORDER);
  // During the call x's bits were abstract variables of the atom layer.
  const std::string text = read(dir.file("order.txt"));
  EXPECT_NE(text.find("MM x.0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("BA "), std::string::npos) << text;
  BddHeld init(abs_dd(m), BddFsm_get_init(abs_fsm(m)));
  BddHeld trans(abs_dd(m), BddFsm_get_monolithic_trans_bdd(abs_fsm(m)));
  EXPECT_TRUE(only_precision(m, init.get()));
  EXPECT_TRUE(only_precision(m, trans.get()));
  node_ptr p = AbstractionMgr_get_abstract_variable(m, pred);
  // INIT is x = 0, where x < 2 holds, so init must be exactly the predicate's current-state
  // variable. The steps 0 to 1, 1 to 2, 2 to 3 and 3 to 0 join every value of the predicate with
  // every next value, so trans is tested just for its variables.
  BddHeld want(abs_dd(m), literal(m, p, true, false));
  EXPECT_EQ(init.get(), want.get()) << text_of(
      E2E_port_node(abs_env(m), env, BddEnc_bdd_to_expr(MarvoEnv_get_bdd_enc(abs_env(m)), init.get())));
  EXPECT_FALSE(
      SymbTable_is_symbol_declared(MarvoEnv_get_symb_table(abs_env(m)), E2E_port_node(env, abs_env(m), name("x"))));
  AbstractionMgr_unmake(m);
  expect_no_leftovers(m, "finite");
}

TEST_F(AbstractionHybridTest, BackjumpingLayerExistsOnlyDuringTheElimination) {
  model(kReals);
  for (bool partitioning : {false, true}) {
    AbstractionMgr_ptr m = manager();
    AbstractionMgr_add_predicate(m, expr("r < 3"));
    AbstractionMgr_add_mirror(m, name("b"));
    AbstractionMgr_set_output_mask(m, 1);
    watch(m, 1);
    ASSERT_TRUE(make(m, hybrid_opts(partitioning, false, false, true)));
    unwatch(m);
    EXPECT_GT(g_sight.calls, 0) << partitioning;
    EXPECT_TRUE(g_sight.abstract_layers) << partitioning;
    EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_HYBRID_ABSTRACT_LAYERS), nullptr);
    // Without backjumping the layer never appears.
    AbstractionMgr_unmake(m);
    // Watching again clears the record, so the layer seen in the run with backjumping cannot count
    // for the run without it.
    watch(m, 1);
    ASSERT_TRUE(make(m, hybrid_opts(partitioning, false, false, false)));
    unwatch(m);
    EXPECT_FALSE(g_sight.abstract_layers) << partitioning;
    AbstractionMgr_unmake(m);
  }
}

TEST_F(AbstractionHybridTest, FailuresFailTheMakeAndLeaveTheManagerUnmade) {
  model(kReals);
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_add_predicate(m, expr("r < 3"));
  AbstractionMgr_add_mirror(m, name("b"));
  AbstractionMgr_set_output_mask(m, 1);
  TeldTempDir dir("abstraction_hybrid");
  // Calls the library directly instead of make(), because the text of the report is what the test
  // examines. An empty string would mean that nothing was reported.
  auto failed_make = [&](const AbstractionOpts& o) {
    return report_of([&] { AbstractionMgr_make_from_fsm(m, sexp, nullptr, o); });
  };
  // After a failure three things must hold: the manager does not count as made, no BDD machine is
  // registered in the abstract environment, and no temporary layer is left. The same m is used
  // throughout, so a failure that left something behind would also disturb the steps after it.
  auto expect_unmade = [&](const std::string& what) {
    EXPECT_FALSE(AbstractionMgr_has_been_made(m)) << what;
    EXPECT_FALSE(MarvoEnv_has_value(abs_env(m), ENV_BDD_FSM)) << what;
    expect_no_leftovers(m, what);
  };
  // An order file that cannot be read.
  user_option(ABSTRACTION_HYBRID_INPUT_ORDER, dir.file("missing.txt"));
  std::string r = failed_make(hybrid_opts(false, false, false, false));
  EXPECT_NE(r.find("Unable to open the input order file"), std::string::npos) << r;
  expect_unmade("unreadable order");
  // Bad lines: an unknown code, no newline at the end, an unknown atom.
  for (const char* bad : {"XX r\n", "MM b", "BA r < 99\n", "AA r < 99\n", "MM r\n"}) {
    // Opening the file truncates it, so each round holds just its own bad text. Of the last two, r
    // < 99 is no predicate of this manager and r is a variable but no mirror.
    std::ofstream(dir.file("bad.txt")) << bad;
    user_option(ABSTRACTION_HYBRID_INPUT_ORDER, dir.file("bad.txt"));
    r = failed_make(hybrid_opts(false, false, false, false));
    EXPECT_NE(r.find("The input order file"), std::string::npos) << bad << ": " << r;
    expect_unmade(bad);
  }
  drop_option(ABSTRACTION_HYBRID_INPUT_ORDER);
  // An output order file behind a link is not written through.
  const std::string target = dir.file("target.txt");
  std::ofstream(target) << "kept\n";
  // The link points at a file with known text. The report shows that the make refused it, and the
  // unchanged text shows that nothing was written before the refusal.
  std::filesystem::create_symlink(target, dir.file("link.txt"));
  user_option(ABSTRACTION_HYBRID_OUTPUT_ORDER, dir.file("link.txt"));
  r = failed_make(hybrid_opts(false, false, false, false));
  EXPECT_NE(r.find("Unable to create the output order file"), std::string::npos) << r;
  EXPECT_EQ(read(target), "kept\n");
  expect_unmade("linked order");
  drop_option(ABSTRACTION_HYBRID_OUTPUT_ORDER);
  // The theory check gives no answer inside the elimination.
  for (bool backjumping : {false, true}) {
    watch(m, 0);
    // Set after watch(), which resets the record. The loop then covers the failure in a plain walk
    // and in one with partitioning and backjumping, where the concrete table holds a layer that
    // must also be removed.
    g_sight.fail = true;
    r = failed_make(hybrid_opts(backjumping, false, false, backjumping));
    unwatch(m);
    EXPECT_NE(r.find("gave no answer"), std::string::npos) << r;
    expect_unmade(backjumping ? "failed check, backjumping" : "failed check");
  }
  // The manager goes on: made again, it answers.
  ASSERT_TRUE(make(m, hybrid_opts(false, false, false, false)));
  AbstractionMgr_unmake(m);
}

// The refusal is tested at two levels: the engine's own function returns null, and the same
// request through the manager ends in a report that names the reason.
TEST_F(AbstractionHybridTest, NoAbstractionOfExpressions) {
  model(kReals);
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_add_predicate(m, expr("r < 3"));
  EXPECT_EQ(Abstraction_Hybrid_bdd_from_expr(Abstraction_Hybrid_get_default(), env, abs_env(m), nullptr, nullptr,
                                             expr("r < 3")),
            nullptr);
  const std::string r = report_of(
      [&] { AbstractionMgr_get_abstract_expression(m, expr("r < 3"), hybrid_opts(false, false, false, false)); });
  EXPECT_NE(r.find("does not abstract expressions"), std::string::npos) << r;
}

using AbstractionStructuralBddTest = AbstractionHybridTest;

// Overlapping cases of a disjunctive transition: the second is abstracted
// where the first gave nothing, and the union is the whole image.
TEST_F(AbstractionStructuralBddTest, DisjunctiveTransitionIsTheUnionOfItsCases) {
  model(
      "MODULE main\nVAR x : 0..3; b : boolean;\nINIT x = 0\n"
      "TRANS (x < 2 & next(x) = x + 1) | (x > 0 & next(x) = 0) | (next(x) = x & next(b) = !b)\n");
  bdd_machine();
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_add_predicate(m, expr("x = 0"));
  AbstractionMgr_add_predicate(m, expr("x < 2"));
  AbstractionMgr_add_mirror(m, name("b"));
  AbstractionMgr_set_output_mask(m, 1);
  int total = 0;
  const int agreed = run_cases(m,
                               {{"zolt", engine_opts(ABSTRACTION_ENGINE_ZOLT)},
                                {"structural", engine_opts(ABSTRACTION_ENGINE_STRUCTURAL)},
                                {"bdd", engine_opts(ABSTRACTION_ENGINE_BDD)}},
                               nullptr, "disjunctive", &total);
  // total counts the comparisons with the reference, two here when all three engines give a
  // machine.
  EXPECT_EQ(agreed, total);
}

// x = 3 over a word whose two bits are mirrored is written over the bits:
// the predicate follows them exactly. An atom over a scalar without
// mirrored bits stays whole.
TEST_F(AbstractionStructuralBddTest, AtomsOverMirroredBitsAreBitBlasted) {
  model(
      "MODULE main\nVAR x : unsigned word[2]; y : 0..3;\nINIT x = 0ud2_1 & y = 0\n"
      "TRANS next(x) = x + 0ud2_1 & next(y) = y\n");
  bdd_machine();
  // The test owns the list of bits and destroys it once the mirrors are added. Both bits of x are
  // mirrored here, so the value of x is fully known in the abstract state; the later models mirror
  // a single bit.
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name("x"));
  AbstractionMgr_ptr m = manager();
  for (ListIter it = NodeList_get_first_iter(bits); !ListIter_is_end(it); it = ListIter_get_next(it)) {
    AbstractionMgr_add_mirror(m, static_cast<node_ptr>(NodeList_get_elem_at(bits, it)));
  }
  NodeList_destroy(bits);
  node_ptr is3 = expr("x = 0ud2_3");
  node_ptr small = expr("y < 2");
  AbstractionMgr_add_predicate(m, is3);
  AbstractionMgr_add_predicate(m, small);
  AbstractionMgr_set_output_mask(m, 1);
  {
    ASSERT_TRUE(make(m, engine_opts(ABSTRACTION_ENGINE_STRUCTURAL)));
    MarvoEnv_ptr a = abs_env(m);
    DDMgr_ptr dd = abs_dd(m);
    node_ptr p = AbstractionMgr_get_abstract_variable(m, is3);
    node_ptr q = AbstractionMgr_get_abstract_variable(m, small);
    // Expressions for the abstract encoding are built from nodes of the abstract environment, so x
    // and the word constants are ported before the abstract expression manager combines them.
    node_ptr ax = E2E_port_node(env, a, name("x"));
    ExprMgr_ptr aem = MarvoEnv_get_expr_mgr(a);
    SymbTable_ptr ast = MarvoEnv_get_symb_table(a);
    BddEnc_ptr aenc = MarvoEnv_get_bdd_enc(a);
    // Initially x = 1 (so not 3) and y < 2.
    BddHeld want(dd,
                 BddEnc_expr_to_bdd(aenc,
                                    ExprMgr_and(aem, ExprMgr_equal(aem, ax, E2E_port_node(env, a, expr("0ud2_1")), ast),
                                                ExprMgr_and(aem, ExprMgr_not(aem, p), q)),
                                    Nil));
    BddHeld init(dd, BddFsm_get_init(abs_fsm(m)));
    EXPECT_EQ(init.get(), want.get());
    // The predicate variable is x = 3 in every abstract state of the
    // transitions.
    BddHeld trans(dd, BddFsm_get_monolithic_trans_bdd(abs_fsm(m)));
    BddHeld tie(
        dd, BddEnc_expr_to_bdd(
                aenc, ExprMgr_iff(aem, p, ExprMgr_equal(aem, ax, E2E_port_node(env, a, expr("0ud2_3")), ast)), Nil));
    // Transitions outside the tie are those where the predicate variable and x = 3 disagree in the
    // current state. That this set is empty means trans implies the tie, without requiring trans
    // to be equal to it.
    BddHeld outside(dd, bdd_and(dd, trans.get(), BddHeld(dd, bdd_not(dd, tie.get())).get()));
    EXPECT_TRUE(bdd_is_false(dd, outside.get()));
    AbstractionMgr_unmake(m);
    expect_no_leftovers(m, "bits");
  }
  int total = 0;
  // The reference is the structural machine here, being first in the list, and the BDD machine in
  // the comparison further down. agreed and total run on over both lists, so the one check after
  // them covers both models.
  int agreed = run_cases(m,
                         {{"structural", engine_opts(ABSTRACTION_ENGINE_STRUCTURAL)},
                          {"bdd", engine_opts(ABSTRACTION_ENGINE_BDD)},
                          {"hybrid", hybrid_opts(false, false, false, false)}},
                         nullptr, "bits", &total);
  // A mirrored scalar in the first branch of a case: bit-blasted as well,
  // or the bits would be left free there.
  restart();
  model(
      "MODULE main\nVAR x : 0..3; y : 0..3;\nINIT x = 1 & y = 0\n"
      "TRANS next(x) = (x + 1) mod 4 & next(y) = case x = 3 : 1; TRUE : y; esac\n");
  bdd_machine();
  // After the restart the manager and the list of bits are obtained anew for the new model; m and
  // the nodes used above belong to the old one.
  m = manager();
  NodeList_ptr xbits = BoolEnc_get_var_bits(bool_enc, name("x"));
  AbstractionMgr_add_mirror(m, static_cast<node_ptr>(NodeList_get_elem_at(xbits, NodeList_get_first_iter(xbits))));
  NodeList_destroy(xbits);
  AbstractionMgr_add_predicate(m, expr("y = 1"));
  AbstractionMgr_set_output_mask(m, 1);
  agreed += run_cases(m,
                      {{"bdd", engine_opts(ABSTRACTION_ENGINE_BDD)},
                       {"structural", engine_opts(ABSTRACTION_ENGINE_STRUCTURAL)},
                       {"zolt", engine_opts(ABSTRACTION_ENGINE_ZOLT)},
                       {"hybrid", hybrid_opts(true, false, false, false)}},
                      nullptr, "case over bits", &total);
  EXPECT_EQ(agreed, total);
  // Backjumping has no theory term for a bit of a word: refused.
  restart();
  model("MODULE main\nVAR x : unsigned word[2];\nINIT x = 0ud2_1\nTRANS next(x) = x + 0ud2_1\n");
  m = manager();
  xbits = BoolEnc_get_var_bits(bool_enc, name("x"));
  AbstractionMgr_add_mirror(m, static_cast<node_ptr>(NodeList_get_elem_at(xbits, NodeList_get_first_iter(xbits))));
  NodeList_destroy(xbits);
  // One mirrored bit is enough for the refusal, which comes from the backjumping switch: the same
  // kind of mirror is accepted above by the hybrid engine without it. The make is called directly
  // to get the report's text.
  const std::string r =
      report_of([&] { AbstractionMgr_make_from_fsm(m, sexp, nullptr, hybrid_opts(true, false, false, true)); });
  EXPECT_NE(r.find("cannot take a bit of a word"), std::string::npos) << r;
  EXPECT_FALSE(AbstractionMgr_has_been_made(m));
  expect_no_leftovers(m, "backjumping over bits");
}

// Without predicates the BDD engine gives the image of the concrete machine
// on the mirrors; a mirrored input stays in both images.
TEST_F(AbstractionStructuralBddTest, BddEngineImagesOnTheMirrors) {
  model(
      "MODULE main\nVAR b : boolean; c : boolean;\nIVAR i : boolean;\nINIT b & !c\n"
      "TRANS next(b) = !b & next(c) = (c | i)\n");
  bdd_machine();
  AbstractionMgr_ptr m = manager();
  AbstractionMgr_add_mirror(m, name("b"));
  AbstractionMgr_set_output_mask(m, 1);
  ASSERT_TRUE(make(m, engine_opts(ABSTRACTION_ENGINE_BDD)));
  node_ptr ab = AbstractionMgr_get_abstract_variable(m, name("b"));
  DDMgr_ptr dd = abs_dd(m);
  {
    BddHeld init(dd, BddFsm_get_init(abs_fsm(m)));
    BddHeld want_init(dd, literal(m, ab, true, false));
    EXPECT_EQ(init.get(), want_init.get());
    BddHeld trans(dd, BddFsm_get_monolithic_trans_bdd(abs_fsm(m)));
    // An entry of a cube is a variable, its value, and whether the next-state copy is meant. As
    // next(b) = !b, the relation is b & !next(b) or !b & next(b); c and i are not mirrored and
    // must have vanished.
    BddHeld on(dd, cube(m, {{ab, true, false}, {ab, false, true}}));
    BddHeld off(dd, cube(m, {{ab, false, false}, {ab, true, true}}));
    BddHeld want(dd, bdd_or(dd, on.get(), off.get()));
    EXPECT_EQ(trans.get(), want.get());
  }
  AbstractionMgr_unmake(m);
  expect_no_leftovers(m, "mirrors");
  AbstractionMgr_add_mirror(m, name("i"));
  AbstractionMgr_add_mirror(m, name("c"));
  int total = 0;
  const int agreed = run_cases(m,
                               {{"zolt", engine_opts(ABSTRACTION_ENGINE_ZOLT)},
                                {"bdd", engine_opts(ABSTRACTION_ENGINE_BDD)},
                                {"structural", engine_opts(ABSTRACTION_ENGINE_STRUCTURAL)},
                                {"hybrid", hybrid_opts(false, false, false, false)}},
                               nullptr, "input mirror", &total);
  EXPECT_EQ(agreed, total);
  // The mirrored input is in the abstract transitions.
  ASSERT_TRUE(make(m, engine_opts(ABSTRACTION_ENGINE_BDD)));
  node_ptr ai = AbstractionMgr_get_abstract_variable(m, name("i"));
  BddHeld trans(dd, BddFsm_get_monolithic_trans_bdd(abs_fsm(m)));
  BddHeld support(dd, bdd_support(dd, trans.get()));
  BddHeld has_i(dd, literal(m, ai, true, false));
  BddHeld i_support(dd, bdd_support(dd, has_i.get()));
  // The common part of the two supports is the constant true when they share no variable. It must
  // not be, since next(c) = (c | i) depends on i whenever c is false.
  BddHeld shared(dd, bdd_cube_intersection(dd, support.get(), i_support.get()));
  EXPECT_FALSE(bdd_is_true(dd, shared.get()));
  AbstractionMgr_unmake(m);
}

// The abstraction of an expression is the set of predicate values its states can have. x = 1 gives
// x < 2 true and x = 0 false; x = 3 with b gives both false, b being no mirror and so dropped. The
// union is every state where x = 0 is false.
TEST_F(AbstractionStructuralBddTest, BddEngineAbstractsExpressions) {
  model("MODULE main\nVAR x : 0..3; b : boolean;\n");
  bdd_machine();
  AbstractionMgr_ptr m = manager();
  node_ptr p = expr("x < 2");
  node_ptr q = expr("x = 0");
  AbstractionMgr_add_predicate(m, p);
  AbstractionMgr_add_predicate(m, q);
  AbstractionMgr_set_output_mask(m, 1);
  ASSERT_TRUE(make(m, engine_opts(ABSTRACTION_ENGINE_BDD)));
  node_ptr got = Nil;
  // An empty report is required before got is used, since the lambda assigns it and a reported
  // failure could leave it Nil.
  ASSERT_EQ(report_of([&] {
              got = AbstractionMgr_get_abstract_expression(m, expr("x = 1 | (x = 3 & b)"),
                                                           engine_opts(ABSTRACTION_ENGINE_BDD));
            }),
            "");
  DDMgr_ptr dd = abs_dd(m);
  BddHeld have(dd, BddEnc_expr_to_bdd(MarvoEnv_get_bdd_enc(abs_env(m)), got, Nil));
  node_ptr ap = AbstractionMgr_get_abstract_variable(m, p);
  node_ptr aq = AbstractionMgr_get_abstract_variable(m, q);
  BddHeld one(dd, cube(m, {{ap, true, false}, {aq, false, false}}));
  BddHeld three(dd, cube(m, {{ap, false, false}, {aq, false, false}}));
  BddHeld want(dd, bdd_or(dd, one.get(), three.get()));
  EXPECT_EQ(have.get(), want.get()) << text_of(got);
  EXPECT_EQ(SymbTable_get_layer(st, ABSTRACTION_BDD_LAYER), nullptr);
  AbstractionMgr_unmake(m);
}

// A symbol the copy cannot declare is refused, and the process goes on.
TEST_F(AbstractionStructuralBddTest, UndeclaredSymbolIsRefused) {
  model("MODULE main\nVAR x : 0..3;\n");
  AbstractionMgr_ptr m = manager();
  SymbTable_ptr ast = MarvoEnv_get_symb_table(abs_env(m));
  SymbLayer_ptr layer = SymbTable_create_layer(ast, "copies", SYMB_LAYER_POS_BOTTOM);
  const std::string r = report_of([&] { abstraction_declare_copy(st, name("nowhere"), ast, layer); });
  EXPECT_NE(r.find("cannot copy an undeclared symbol"), std::string::npos) << r;
  abstraction_declare_copy(st, name("x"), ast, layer);
  EXPECT_TRUE(SymbTable_is_symbol_var(ast, E2E_port_node(env, abs_env(m), name("x"))));
  SymbTable_remove_layer(ast, layer);
}

}  // namespace

namespace {

// However a call of each engine ends (the structural elimination's SMT
// encoder has no term for a bit of a word in a case), nothing of it stays.
TEST_F(AbstractionStructuralBddTest, NothingStaysWhateverTheEnd) {
  model(
      "MODULE main\nVAR x : unsigned word[2]; y : 0..3;\nINIT x = 0ud2_1 & y = 0\n"
      "TRANS next(x) = x + 0ud2_1 & next(y) = case x = 0ud2_3 : 1; TRUE : y; esac\n");
  bdd_machine();
  AbstractionMgr_ptr m = manager();
  NodeList_ptr bits = BoolEnc_get_var_bits(bool_enc, name("x"));
  AbstractionMgr_add_mirror(m, static_cast<node_ptr>(NodeList_get_elem_at(bits, NodeList_get_first_iter(bits))));
  NodeList_destroy(bits);
  AbstractionMgr_add_predicate(m, expr("y = 1"));
  AbstractionMgr_set_output_mask(m, 1);
  for (const EngineCase& k : engine_cases(true)) {
    // Both concrete machines are passed in every round, and the input mask is set again each time
    // because the BDD engine and the other engines are given different values and the manager is
    // shared.
    AbstractionMgr_set_input_mask(m, k.opts.engine == ABSTRACTION_ENGINE_BDD ? 1 : 2);
    const bool made = report_of([&] { AbstractionMgr_make_from_fsm(m, sexp, bdd, k.opts); }).empty();
    EXPECT_EQ(AbstractionMgr_has_been_made(m), made) << k.name;
    // A failed make leaves nothing to unmake, so this is tied to the outcome. The leftover check
    // then runs for both endings, before the next engine starts on the same manager.
    if (made) AbstractionMgr_unmake(m);
    expect_no_leftovers(m, k.name);
  }
}

}  // namespace
