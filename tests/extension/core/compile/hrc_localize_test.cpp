// Localisation of a hierarchy to a set of symbols: what each instance
// keeps, the reports, the check over the power set, and, on generated
// models, the BDD verdicts of the properties over the symbols, the same on
// the localised model as on the source.
#include <map>

#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/mc/mc.h"
#include "extension/core/compile/TavoxHrcLocalize.h"
#include "hrc_model_gen.h"
#include "hrc_world.h"

namespace {

// The flattened name a.b.c of the dotted text.
node_ptr dotted_name(HrcWorld& w, const std::string& dotted) {
  node_ptr n = Nil;
  for (size_t start = 0;;) {
    const size_t dot = dotted.find('.', start);
    n = NodeMgr_find_node(w.nodes, DOT, n, w.atom(dotted.substr(start, dot - start).c_str()));
    if (dot == std::string::npos) return n;
    start = dot + 1;
  }
}

class HrcLocalizeTest : public ::testing::Test {
 protected:
  HrcWorld w;

  node_ptr name(const std::string& dotted) { return dotted_name(w, dotted); }
  // The localised hierarchy's model text (its tree is owned by the world);
  // "null" when there is none, "fatal" when a report ended it.
  std::string localized(const std::vector<node_ptr>& symbols, bool close_cone) {
    Set_t set = Set_MakeEmpty();
    for (node_ptr s : symbols) set = Set_AddMember(set, s);
    HrcNode_ptr local = nullptr;
    const bool ok = w.guarded([&] { local = hrc_localize_localize_hierarchy(w.hierarchy(), set, close_cone); });
    Set_ReleaseSet(set);
    if (!ok) return "fatal";
    if (local == nullptr) return "null";
    w.trees.push_back(local);
    return w.dump(local);
  }
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

const char* kParams =
    "MODULE sub(a, b)\n"
    "VAR v : boolean; w : boolean;\n"
    "ASSIGN next(v) := a; next(w) := b;\n"
    "MODULE main\n"
    "VAR p : boolean; q : boolean; y : boolean; x : boolean; s : sub(p, q);\n"
    "    arr : array 0..1 of boolean;\n"
    "DEFINE dx := x & y;\n"
    "ASSIGN next(x) := y; next(y) := !y; next(p) := !p; next(q) := q;\n"
    "       next(arr[0]) := arr[1]; next(arr[1]) := x;\n"
    "INVAR q | !q\n"
    "SPEC AG (x | !x)\n";

TEST_F(HrcLocalizeTest, EachInstanceKeepsWhatTheSymbolsNeed) {
  ASSERT_TRUE(w.load(kParams)) << w.errors();
  EXPECT_EQ(localized({}, true), "null");

  // Without the close-cone flag a variable the symbol reads is declared
  // without its assignment; with it the assignment comes along.
  const std::string open = localized({name("x")}, false);
  EXPECT_TRUE(has(open, "next(x) := y;")) << open;
  EXPECT_TRUE(has(open, "y : boolean;")) << open;
  EXPECT_FALSE(has(open, "next(y)")) << open;
  EXPECT_TRUE(has(open, "CTLSPEC AG (x | !x);")) << open;
  EXPECT_FALSE(has(open, "INVAR")) << open;
  EXPECT_FALSE(has(open, " s : ")) << open;
  const std::string closed = localized({name("x")}, true);
  EXPECT_TRUE(has(closed, "next(y) := !y;")) << closed;
  EXPECT_FALSE(has(closed, "p : boolean")) << closed;

  // A variable assigned in an instance from a parameter: the instance keeps
  // that parameter alone, its parent the actual parameter's variable.
  const std::string param = localized({name("s.v")}, true);
  EXPECT_TRUE(has(param, "s : sub_s(p);")) << param;
  EXPECT_TRUE(has(param, "MODULE sub_s(a)")) << param;
  EXPECT_TRUE(has(param, "next(p) := !p;")) << param;
  EXPECT_FALSE(has(param, "w : boolean")) << param;
  EXPECT_FALSE(has(param, "q : boolean")) << param;

  // The name of an instance brings all of it; with the close-cone flag,
  // the variables of its actual parameters come with their constraints.
  const std::string whole = localized({name("s")}, false);
  EXPECT_TRUE(has(whole, "s : sub_s(p, q);")) << whole;
  EXPECT_TRUE(has(whole, "next(w) := b;")) << whole;
  EXPECT_TRUE(has(whole, "q : boolean;")) << whole;
  EXPECT_FALSE(has(whole, "INVAR")) << whole;
  EXPECT_TRUE(has(localized({name("s")}, true), "INVAR (q | !q);"));

  // An element of an array stands for the whole array.
  node_ptr element =
      NodeMgr_find_node(w.nodes, ARRAY, name("arr"), NodeMgr_find_node(w.nodes, NUMBER, NODE_FROM_INT(0), Nil));
  const std::string array = localized({element}, false);
  EXPECT_TRUE(has(array, "arr : array 0 .. 1 of boolean;")) << array;
  EXPECT_TRUE(has(array, "next(arr[0]) := arr[1];")) << array;
  EXPECT_TRUE(has(array, "next(arr[1]) := x;")) << array;
  EXPECT_FALSE(has(array, "next(x)")) << array;

  // A define is kept with what it reads.
  const std::string define = localized({name("dx")}, false);
  EXPECT_TRUE(has(define, "dx := (x & y);")) << define;
  EXPECT_TRUE(has(define, "x : boolean;")) << define;

  // Each localisation reads back and flattens.
  for (const std::string& text : {open, closed, param, whole, array, define}) {
    HrcNode_ptr back = w.tree_of(text);
    ASSERT_NE(back, nullptr) << w.errors() << text;
    SymbTable_ptr table = TavoxSymbTable_create(w.env);
    EXPECT_TRUE(w.guarded([&] { FlatHierarchy_destroy(HrcToFlatHierarchy(w.env, back, table, nullptr)); }))
        << w.errors() << text;
    TavoxSymbTable_destroy(table);
  }
}

TEST_F(HrcLocalizeTest, UnknownSymbolsAreReportedToTheRegionAndNamesComeFromAFile) {
  ASSERT_TRUE(w.load(kParams)) << w.errors();
  EXPECT_EQ(localized({name("x"), name("nosuch")}, true), "fatal");
  EXPECT_NE(w.errors().find("HrcLocalization: Undefined symbol \"nosuch\"\n"), std::string::npos);
  EXPECT_EQ(localized({name("s.nosuch")}, false), "fatal");
  EXPECT_NE(w.errors().find("HrcLocalization: Undefined symbol \"s.nosuch\""), std::string::npos);

  const std::string path = w.dir + "/vars.ord";
  std::ofstream(path) << "x\ns.w\n";
  std::FILE* file = std::fopen(path.c_str(), "r");
  HrcNode_ptr local = nullptr;
  ASSERT_TRUE(w.guarded([&] { local = Hrc_localize_hierarchy_with_vars_file(w.env, w.hierarchy(), file, false); }));
  std::fclose(file);
  ASSERT_NE(local, nullptr);
  w.trees.push_back(local);
  const std::string text = w.dump(local);
  EXPECT_TRUE(has(text, "next(x) := y;") && has(text, "next(w) := b;") && has(text, "s : sub_s(q);")) << text;
}

TEST_F(HrcLocalizeTest, TheCheckOverThePowerSetAndOverTheSource) {
  ASSERT_TRUE(
      w.load("MODULE sub(a)\nVAR v : boolean;\nASSIGN next(v) := a;\n"
             "MODULE main\nVAR p : boolean; s : sub(p);\nIVAR i : boolean;\nASSIGN next(p) := i;\n"))
      << w.errors();
  int status = -1;
  ASSERT_TRUE(w.guarded([&] { status = Hrc_Localize_test_hrc_localization(w.env, true, nullptr); })) << w.errors();
  EXPECT_EQ(status, 0);
  const std::string text = w.errors();
  EXPECT_EQ(text.rfind("Localization on powerset:\n", 0), 0u) << text;
  // Three variables: seven subsets, each localised and built.
  size_t lines = 0;
  for (size_t at = 0; (at = text.find("Testing localizer on subset ", at)) != std::string::npos; ++at) ++lines;
  EXPECT_EQ(lines, 7u) << text;
  EXPECT_TRUE(has(text, ": OK\n")) << text;
  EXPECT_TRUE(text.ends_with("OK\nOK\n")) << text;

  const std::string path = w.dir + "/flat.duz";
  ASSERT_TRUE(w.guarded([&] { status = Hrc_Localize_test_hrc_localization(w.env, false, path.c_str()); }));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(w.errors(),
            "Step 1 (FH creation): OK\nStep 2 (SEXPFSM creation): OK\nStep 3 (ST population): OK\n"
            "Step 4 (FH dumping): OK\nOK\n");
  EXPECT_TRUE(has(teld_read_file(path), "s.v : boolean;")) << teld_read_file(path);
}

TEST_F(HrcLocalizeTest, ThePowerSetOfALargeModelIsRefused) {
  std::string model = "MODULE main\nVAR\n";
  for (int i = 0; i <= HRC_LOCALIZE_POWERSET_MAX_VARS; ++i) model += "  v" + std::to_string(i) + " : boolean;\n";
  ASSERT_TRUE(w.load(model)) << w.errors();
  int status = -1;
  ASSERT_TRUE(w.guarded([&] { status = Hrc_Localize_test_hrc_localization(w.env, true, nullptr); }));
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(has(w.errors(), "The model has 11 variables: the power set is checked up to 10\n"));
}

// The BDD verdict of every CTL property of the loaded model, by its text.
std::map<std::string, bool> verdicts(HrcWorld& w) {
  std::map<std::string, bool> out;
  BddEnc_ptr enc = w.encoding();
  FsmBuilder_ptr builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(w.env, ENV_FSM_BUILDER));
  FlatHierarchy_ptr fh = w.source_flat();
  EXPECT_TRUE(w.guarded([&] {
    SexpFsm_ptr sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
    BddFsm_ptr fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_IWLS95);
    bdd_handle init = BddFsm_get_init(fsm);
    for (node_ptr l = FlatHierarchy_get_spec(fh); l != Nil; l = cdr(l)) {
      node_ptr formula = Compile_FlattenSexp(w.st, car(car(l)), Nil);
      bdd_handle holds = eval_ctl_spec(fsm, enc, formula, Nil);
      out[w.print(formula)] = bdd_entailed(w.dd, init, holds);
      bdd_free(w.dd, holds);
    }
    bdd_free(w.dd, init);
    BddFsm_destroy(fsm);
    SexpFsm_destroy(sexp);
  })) << w.errors();
  return out;
}

// Generated models whose every state has a successor, localised with the
// close-cone flag on random sets of symbols: every property over those
// symbols has the same verdict on the localised model as on the source.
TEST(HrcLocalizeOracle, PropertiesOverTheSymbolsKeepTheirVerdicts) {
  int compared = 0;
  for (unsigned seed = 1; seed <= 16; ++seed) {
    // One level of instances: the BDD checks of each model stay quick.
    HrcModelGen gen(seed, true, 1);
    const std::string source = gen.model();
    std::vector<std::string> names;
    for (const char* prefix : {"", "c0.", "c1."}) {
      const int level = prefix[0] == '\0' ? 0 : 1;
      for (const std::string& s : gen.symbols_at(level)) {
        if (s != "i") names.push_back(prefix + s);  // CTL properties may not read inputs
      }
    }
    std::vector<std::string> chosen;
    const int size = 1 + gen.pick(3);
    for (int k = 0; k < size; ++k) chosen.push_back(names[gen.pick((int)names.size())]);
    // The properties over the chosen symbols, added to main.
    std::vector<std::string> atoms;
    for (const std::string& s : chosen) {
      for (const std::string& a : HrcModelGen::atoms_of(s)) atoms.push_back(a);
    }
    std::string specs;
    for (const char* shape :
         {"AG (%a)", "EF (%a)", "AG EF (%a)", "EX (%a)", "AG ((%a) -> AX (%b))", "EG (%a)", "A [ (%a) U (%b) ]"}) {
      std::string f = shape;
      const std::string a = atoms[gen.pick((int)atoms.size())];
      const std::string b = atoms[gen.pick((int)atoms.size())];
      f.replace(f.find("%a"), 2, a);
      if (f.find("%b") != std::string::npos) f.replace(f.find("%b"), 2, b);
      specs += "SPEC " + f + "\n";
    }
    const std::string model = source + specs;
    SCOPED_TRACE(model);

    std::map<std::string, bool> expected;
    std::string local_text;
    {
      HrcWorld w;
      ASSERT_TRUE(w.load(model)) << w.errors();
      expected = verdicts(w);
      Set_t set = Set_MakeEmpty();
      for (const std::string& s : chosen) set = Set_AddMember(set, dotted_name(w, s));
      HrcNode_ptr local = nullptr;
      ASSERT_TRUE(w.guarded([&] { local = hrc_localize_localize_hierarchy(w.hierarchy(), set, true); })) << w.errors();
      Set_ReleaseSet(set);
      ASSERT_NE(local, nullptr);
      w.trees.push_back(local);
      local_text = w.dump(local);
      ASSERT_TRUE(w.dump_ok) << w.errors();
    }
    HrcWorld l;
    ASSERT_TRUE(l.load(local_text)) << l.errors() << local_text;
    const std::map<std::string, bool> got = verdicts(l);
    // Every property of main over the symbols comes along, with its verdict.
    for (const auto& [text, holds] : got) {
      auto source_verdict = expected.find(text);
      ASSERT_NE(source_verdict, expected.end()) << text << "\n" << local_text;
      EXPECT_EQ(holds, source_verdict->second) << text << "\n" << local_text;
      ++compared;
    }
    EXPECT_GE(got.size(), 7u) << local_text;
  }
  EXPECT_GE(compared, 16 * 7);
}

}  // namespace
