// The simplification package: the clean-up of unused variables and
// DEFINEs, domains as invariant properties, the pipeline before a BDD LTL
// check; and boolean abstraction: the fresh variables and the map file,
// and on generated models every reachable state of the original, on the
// kept variables, is reachable in the abstraction, and the map's
// definitions put back give the original model again.
#include <random>
#include <regex>
#include <set>
#include <sstream>

#include "checker/core/prob/prop/PropDb.h"
#include "extension/core/simp/range_red/RangeExtract.h"
#include "extension/core/simp/simp.h"
#include "simp_fixture.h"

namespace {

// Shared base of the package's tests; the boolean abstraction and entry point tests below derive
// from it to reuse has() and abstract().
class SimpPkgTest : public SimpTest {
 protected:
  static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
  // Abstracts the loaded model keeping the named variables; the written
  // abstracted model and the map file's text.
  bool abstract(const std::vector<std::string>& kept_names, bool aggressive, std::string* model, std::string* map) {
    // The set is needed only during the call and is released before the result is looked at, so a
    // failed abstraction does not leak it. On failure *model and *map stay as the caller left
    // them.
    Set_t kept = Set_MakeEmpty();
    for (const std::string& n : kept_names) kept = Set_AddMember(kept, qualified(n));
    FlatHierarchy_ptr out = nullptr;
    TeldCapture mapfile;
    const bool ok = guarded([&] { out = Simp_Abs_boolean_abstract(env, flat(), kept, aggressive, mapfile.file()); });
    Set_ReleaseSet(kept);
    if (!ok) return false;
    // The map is written through a C stream, so buffered output has to be pushed out before the
    // text is read back.
    std::fflush(mapfile.file());
    *map = mapfile.text();
    SymbTable_ptr ast = FlatHierarchy_get_symb_table(out);
    // The writer takes a null-terminated array of C strings. The names are bound by reference
    // because only their c_str pointers are kept; a copy would die with each turn of the loop.
    std::vector<const char*> layers;
    for (const std::string& n : *SymbTable_get_class_layer_names(ast, nullptr)) layers.push_back(n.c_str());
    layers.push_back(nullptr);
    *model = teld_written_text(
        [&](std::FILE* f) { Compile_WriteFlattenModel(env, f, ast, layers.data(), "MODULE main", out, false); });
    // The abstraction comes with a symbol table of its own, which the hierarchy does not free. The
    // pointer was fetched earlier because out can no longer be asked for it after this line.
    FlatHierarchy_destroy(out);
    SymbTable_destroy(ast);
    return true;
  }
};

// c survives through its assignment and w through the TRANS. The input i is used nowhere, and u is
// read only by the DEFINE du, which does not count as a use.
TEST_F(SimpPkgTest, CleanupKeepsWhatIsReadOrAssigned) {
  ASSERT_TRUE(
      load("MODULE main\nIVAR i : boolean;\nVAR c : 0..3; u : boolean; w : boolean;\nDEFINE du := !u;\n"
           "ASSIGN next(c) := (c + 1) mod 4;\nTRANS next(w) = !w\n"));
  // With false as last argument the hierarchy loses the variables, but the symbol table keeps du,
  // as checked below. The next test passes true and finds both u and du gone from the table.
  ASSERT_TRUE(guarded([&] { simp_cleanup_hierarchy(env, flat(), false); }));
  Set_t vars = FlatHierarchy_get_vars(flat());
  EXPECT_TRUE(Set_IsMember(vars, qualified("c")));
  EXPECT_TRUE(Set_IsMember(vars, qualified("w")));
  EXPECT_FALSE(Set_IsMember(vars, qualified("i")));
  EXPECT_FALSE(Set_IsMember(vars, qualified("u")));
  EXPECT_TRUE(SymbTable_is_symbol_define(st, qualified("du")));
  const std::string said = err_text();
  EXPECT_TRUE(has(said,
                  "WARNING! I'm going to remove 'u' variable because it is not used any more!\n"
                  "This could be a problem for future integration between old and new model!\n"))
      << said;
  // The warning is given for the state variable u but not for the input i, although both were
  // removed.
  EXPECT_FALSE(has(said, "remove 'i'")) << said;
}

TEST_F(SimpPkgTest, CleanupFromTheTableRemovesTheDefinesOverRemovedVariables) {
  ASSERT_TRUE(load("MODULE main\nVAR u : boolean; w : boolean;\nDEFINE du := !u;\nTRANS next(w) = !w\n"));
  ASSERT_TRUE(guarded([&] { simp_cleanup_hierarchy(env, flat(), true); }));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("du")));
  EXPECT_FALSE(SymbTable_is_symbol_declared(st, qualified("u")));
  EXPECT_TRUE(SymbTable_is_symbol_state_var(st, qualified("w")));
}

TEST_F(SimpPkgTest, DependenciesOfAnUnknownSpecificationAreAnError) {
  ASSERT_TRUE(load("MODULE main\nVAR u : boolean;\n"));
  Set_t s = nullptr;
  // AND is no kind of specification, so the call must raise an error. ErrorMgr_protect turns that
  // into a false result and lets the test go on to read the message.
  EXPECT_FALSE(ErrorMgr_protect(errmgr, [&] { s = properties_get_dependencies(st, op(AND, T(), T())); }));
  EXPECT_TRUE(has(err_text(), "Unable to determine the dependencies of the properties obtained from FlatHierarchy."));
}

TEST_F(SimpPkgTest, DomainsBecomeInvariantPropertiesNamedWithoutLimit) {
  ASSERT_TRUE(load("MODULE main\nVAR v : 0..10; w : 0..10;\n"));
  // The environment does not get these machines from loading alone in these tests; the fixture's
  // pipeline helper sets the same two values before its check.
  MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  hash_ptr table = new_assoc();
  VarDomain_ptr dv = VarDomain_create(env);
  // The domain is made of two pieces, 1..3 and the single value 7, so the invariant has to be a
  // disjunction. The single value is printed first although it was added last.
  VarDomain_add_interval(dv, num(1), num(3));
  VarDomain_add_value(dv, num(7));
  Simp_range_set_var_range(table, qualified("v"), dv);
  // Starts at a value other than the expected 0, so the check below cannot pass unless the call
  // has set it.
  int res = -1;
  ASSERT_TRUE(guarded([&] { res = simp_range_add_invariants(env, sexp, table, false); }));
  EXPECT_EQ(res, 0);
  node_ptr specs = FlatHierarchy_get_invarspec(SexpFsm_get_hierarchy(sexp));
  ASSERT_NE(specs, Nil);
  // An entry is a pair whose right side is the generated name; its left side is again a pair, with
  // the formula on the right.
  EXPECT_EQ(text_of(cdr(car(specs))), "re0");
  EXPECT_EQ(text_of(cdr(car(car(specs)))), "(v = 7 | (v >= 1 & v <= 3))");
  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  // The invariant must show up in the property database too, under the same name as in the
  // hierarchy.
  Prop_ptr p = PropDbAccessor_get_prop_at_index(db, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(text_of(Prop_get_name(p)), "re0");
  Simp_RangeRed_free_var_ranges(table);
}

TEST_F(SimpPkgTest, TheCheckPipelineAgreesWithTheUnsimplifiedCheck) {
  // x counts 0, 1, 2, 3 and starts again, and y follows it, so y = 3 recurs forever and y < 3
  // fails. The invariant y = x gives the simplification of code 1 something to substitute.
  const std::string model =
      "MODULE main\nVAR x : 0..3; y : 0..3;\nINVAR y = x\nASSIGN init(x) := 0; next(x) := (x + 1) mod 4;\n"
      "LTLSPEC NAME a_long_property_name := G F (y = 3)\nLTLSPEC NAME other := G (y < 3)\n";
  const std::vector<Prop_Status> expected = {Prop_True, Prop_False};
  EXPECT_EQ(pipeline_statuses(model, {}), expected);
  EXPECT_EQ(pipeline_statuses(model, {1}), expected);
}

TEST_F(SimpPkgTest, AnUnknownStepIsRefused) {
  ASSERT_TRUE(load("MODULE main\nVAR x : boolean;\n"));
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  // 7 is not a known step code. The pipeline has to stop with an error rather than skip the step,
  // and the message names the function that refused it.
  EXPECT_FALSE(
      ErrorMgr_protect(errmgr, [&] { Simp_check_ltlspec(env, nullptr, NodeMgr_cons(nodes, NODE_FROM_INT(7), Nil)); }));
  EXPECT_TRUE(has(err_text(), "simp_fsm_do_simplifications"));
}

// ---- Boolean abstraction ------------------------------------------------------------------

TEST_F(SimpPkgTest, AggressiveAbstractionFreesTheConditionsOverOtherVariables) {
  // Only x is kept. The condition y > 2 reads nothing but y and is replaced by a free boolean,
  // while the branch value (x + 1) mod 4 reads x and stays.
  ASSERT_TRUE(
      load("MODULE main\nVAR x : 0..3; y : 0..3; b : boolean;\n"
           "ASSIGN next(x) := case y > 2 : (x + 1) mod 4; TRUE : x; esac;\n"
           "next(b) := b & b; next(y) := y;\n"));
  std::string model, map;
  ASSERT_TRUE(abstract({"x"}, true, &model, &map));
  std::smatch m;
  // The number in a fresh name is not fixed, so it is captured from the map and then looked for in
  // the model. The match refers into map, which must stay unchanged until the name is copied out.
  ASSERT_TRUE(std::regex_search(map, m, std::regex("ASSIGN (__AA_[0-9]+) := y > 2;\n"))) << map;
  const std::string fresh = m[1];
  EXPECT_TRUE(has(model, fresh + " : boolean;")) << model;
  EXPECT_TRUE(has(model, fresh + " : (x + 1) mod 4;")) << model;
  // Both spellings are accepted, since it does not matter here whether b & b is folded to b.
  EXPECT_TRUE(has(model, "next(b) := b & b;") || has(model, "next(b) := b;")) << model;
  EXPECT_TRUE(has(map, "VAR x : 0..3;") || has(map, "VAR x : {0, 1, 2, 3};")) << map;
}

TEST_F(SimpPkgTest, WeakAbstractionFreesOnlyThePartsThatReadNoKeptVariable) {
  // x and b are kept. In next(b) the part y > 1 reads no kept variable and is freed, while x > 1
  // stays. c is not kept, so its assignment is left whole even though it reads only y and z.
  ASSERT_TRUE(
      load("MODULE main\nVAR x : 0..3; y : 0..3; z : 0..3; b : boolean; c : boolean;\n"
           "ASSIGN next(b) := x > 1 & y > 1; next(c) := y > 1 | z > 1;\n"
           "next(x) := x; next(y) := y; next(z) := z;\n"));
  std::string model, map;
  ASSERT_TRUE(abstract({"x", "b"}, false, &model, &map));
  std::smatch m;
  // Weak abstraction names its variables with __BA_, the aggressive one with __AA_.
  ASSERT_TRUE(std::regex_search(map, m, std::regex("ASSIGN (__BA_[0-9]+) := y > 1;\n"))) << map;
  EXPECT_TRUE(has(model, "next(b) := (x > 1 & " + std::string(m[1]) + ");")) << model;
  EXPECT_TRUE(has(model, "next(c) := (y > 1 | z > 1);")) << model;
}

TEST_F(SimpPkgTest, AModelNeedingNoAbstractionSaysSo) {
  // Each assignment reads only the variable it assigns, so nothing is there to free, and the map
  // holds just the remark instead of definitions.
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..3; b : boolean;\nASSIGN next(x) := (x + 1) mod 4; next(b) := !b;\n"));
  std::string model, map;
  ASSERT_TRUE(abstract({"x"}, true, &model, &map));
  EXPECT_EQ(map, "-- No boolean abstraction performed\n");
}

// Generated models of next assignments over x0, x1, b0, b1 (x0 and b0
// kept).
std::string abstraction_model(unsigned seed) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const char* names[] = {"x0", "x1", "b0", "b1"};
  // The return type is spelled out because the branches return both std::string and plain
  // literals, which deduction would reject.
  auto cond = [&]() -> std::string {
    switch (pick(4)) {
      case 0:
        return std::string(pick(2) ? "x0" : "x1") + " > " + std::to_string(pick(3));
      case 1:
        return "x0 = x1";
      case 2:
        return pick(2) ? "b0" : "!b1";
      default:
        return "(b1 & x1 < 2)";
    }
  };
  std::string s = "MODULE main\nVAR x0 : 0..3; x1 : 0..3; b0 : boolean; b1 : boolean;\nASSIGN\n";
  for (const char* n : names) {
    // About one variable in three gets an initial value; the others start anywhere in their type.
    if (pick(3) == 0) s += std::string("init(") + n + ") := " + (n[0] == 'b' ? "FALSE" : "0") + ";\n";
    if (n[0] == 'b') {
      s += std::string("next(") + n + ") := " + cond() + (pick(2) ? " & " : " | ") + cond() + ";\n";
    } else {
      // The sum is taken mod 4 to stay within 0..3. pick(2) reaches only the first two names,
      // which are the integer ones, so the order of names matters here.
      s += std::string("next(") + n + ") := case " + cond() + " : (" + n + " + 1) mod 4; " + cond() + " : " +
           names[pick(2)] + "; TRUE : " + n + "; esac;\n";
    }
  }
  return s;
}

// The parameter is the aggressive flag of abstract(), so the same properties are tested for both
// strengths.
class BooleanAbstractionTest : public SimpPkgTest, public ::testing::WithParamInterface<bool> {};

TEST_P(BooleanAbstractionTest, AbstractionsContainTheOriginalAndTheMapGivesItBack) {
  const bool aggressive = GetParam();
  int abstracted = 0;
  for (unsigned seed = 0; seed < 10; ++seed) {
    const std::string original = abstraction_model(seed);
    SCOPED_TRACE(original);
    restart();
    ASSERT_TRUE(load(original)) << problems;
    const std::vector<std::string> all = {"x0", "x1", "b0", "b1"};
    const std::vector<std::string> kept = {"x0", "b0"};
    // Both sets have to be computed while the original is loaded. The full one has up to 4 * 4 * 2
    // * 2 = 64 valuations and is needed only for the way back.
    const std::set<std::string> reach_all = reachable_on(all);
    const std::set<std::string> reach_kept = reachable_on(kept);
    std::string model, map;
    ASSERT_TRUE(abstract(kept, aggressive, &model, &map));
    SCOPED_TRACE(model + map);
    release_machine();

    restart();
    ASSERT_TRUE(load(model)) << problems;
    const std::set<std::string> abs_kept = reachable_on(kept);
    // Only inclusion is tested: fresh variables are free, so the abstraction may reach more than
    // the original, but losing a state would make it unsound.
    for (const std::string& s : reach_kept) EXPECT_TRUE(abs_kept.count(s) == 1) << s;
    release_machine();

    // Each fresh variable defined as what it stands for.
    std::string back = model;
    std::istringstream lines(map);
    std::string line;
    int defined = 0;
    while (std::getline(lines, line)) {
      // The shared sub-expressions come as DEFINEs of their own.
      if (line.rfind("DEFINE ", 0) == 0) back += line + "\n";
      // Other lines of the map, such as the VAR declarations, add nothing to the model being
      // rebuilt.
      if (line.rfind("ASSIGN ", 0) != 0) continue;
      // 7 is the length of "ASSIGN ". From "ASSIGN __AA_1 := y > 2;" this leaves "__AA_1 := y >
      // 2;", and the name is what comes before the first blank.
      const std::string def = line.substr(7);
      const std::string name = def.substr(0, def.find(' '));
      const std::string decl = name + " : boolean;\n";
      ASSERT_NE(back.find(decl), std::string::npos) << name;
      // The free variable's declaration has to go before the DEFINE is added, or the same name
      // would be declared twice and the model refused.
      back.erase(back.find(decl), decl.size());
      back += "DEFINE " + def + "\n";
      ++defined;
    }
    if (defined > 0) ++abstracted;
    restart();
    ASSERT_TRUE(load(back)) << problems << back;
    // Here the sets must be equal: with each fresh variable tied to its definition, no extra
    // behaviour may be left.
    EXPECT_EQ(reachable_on(all), reach_all);
  }
  // Without this the test could pass with no abstraction ever made, as an unchanged model meets
  // all the checks above.
  EXPECT_GT(abstracted, 0);
}

INSTANTIATE_TEST_SUITE_P(Strengths, BooleanAbstractionTest, ::testing::Values(true, false));

}  // namespace

namespace {

// Adds nothing to the base; it only groups the tests of the remaining entry points under a name of
// their own.
class SimpEntryTest : public SimpPkgTest {};

TEST_F(SimpEntryTest, APredicateWrittenAsAModuleReadsBack) {
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..3; b : boolean;\n"));
  // Stands for (case b : 1; TRUE : 2; esac) = x. The last value of a CASE node hangs directly on
  // its right side, without a COLON.
  node_ptr e = op(EQUAL, op(CASE, op(COLON, qualified("b"), num(1)), num(2)), qualified("x"));
  TeldCapture cap;
  ASSERT_TRUE(guarded([&] { Simp_normalize_predicate(env, sexp, cap.file(), true, false, e); }));
  std::fflush(cap.file());
  const std::string text = cap.text();
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(text.rfind("MODULE main\n\n", 0), 0u) << text;
  EXPECT_NE(text.find("VAR x : "), std::string::npos) << text;
  EXPECT_NE(text.find("\n\nTRANS "), std::string::npos) << text;
  release_machine();
  restart();
  // Loading the text is the real test: the output must be a complete model that declares all it
  // uses.
  EXPECT_TRUE(load(text)) << problems << text;
}

TEST_F(SimpEntryTest, AnExpandedHierarchyKeepsTheReachableStates) {
  // A conditional appears in both the ASSIGN and the TRANS part, and the INVAR is a disjunction,
  // so a mistake in expanding any of the three can change the reachable states.
  const std::string model =
      "MODULE main\nVAR x0 : 0..3; x1 : 0..3; b0 : boolean;\n"
      "ASSIGN init(x0) := 0; next(x0) := case b0 : (x0 + 1) mod 4; TRUE : x1; esac;\n"
      "TRANS next(x1) = (b0 ? x0 : 3)\nINVAR x1 != 2 | b0\n";
  ASSERT_TRUE(load(model));
  const std::vector<std::string> names = {"x0", "x1", "b0"};
  const std::set<std::string> reach = reachable_on(names);
  FlatHierarchy_ptr expanded = nullptr;
  ASSERT_TRUE(guarded([&] { expanded = simp_expand_hierarcy(flat()); }));
  const char* layers[] = {"model", nullptr};
  const std::string text = teld_written_text(
      [&](std::FILE* f) { Compile_WriteFlattenModel(env, f, st, layers, "MODULE main", expanded, false); });
  // Unlike in abstract(), only the hierarchy is destroyed: it was written with st, the symbol
  // table of the loaded model.
  FlatHierarchy_destroy(expanded);
  release_machine();
  restart();
  ASSERT_TRUE(load(text)) << problems << text;
  EXPECT_EQ(reachable_on(names), reach);
}

TEST_F(SimpEntryTest, AssumptionsAreLearnedAndPropertiesSimplified) {
  ASSERT_TRUE(load("MODULE main\nVAR x : 0..3; y : 0..3;\nASSIGN next(y) := x;\n"));
  MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
  MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
  Olist_ptr assumptions = Olist_create();
  // x = 1 is taken as known, so x should become a constant and the assignment next(y) := x should
  // read 1 instead.
  Olist_append(assumptions, op(EQUAL, qualified("x"), num(1)));
  ModelSimplifierExpr_ptr ms = nullptr;
  ASSERT_TRUE(guarded([&] { ms = Simp_write_simplified_model_expr(env, assumptions, nullptr, false, false, true); }));
  EXPECT_NE(find_assoc(ModelSimplifierExpr_get_invariants(ms), qualified("x")), nullptr);
  const std::string text = teld_written_text([&](std::FILE* f) { ModelSimplifierExpr_write_simplified_model(ms, f); });
  EXPECT_NE(text.find("x := 1;"), std::string::npos) << text;
  // y's assignment read the learned x: a constraint now.
  EXPECT_NE(text.find("next(y) = 1"), std::string::npos) << text;
  // The simplified symbol table must be fetched before the simplifier is destroyed, and it is then
  // freed by the caller.
  SymbTable_ptr sst = ModelSimplifierExpr_get_simplified_symb_table(ms);
  ModelSimplifierExpr_destroy(ms);
  SymbTable_destroy(sst);

  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
  Olist_ptr more = Olist_create();
  Olist_append(more, op(EQUAL, qualified("x"), num(1)));
  Olist_ptr props = Olist_create();
  Prop_ptr p = property(op(OP_GLOBAL, op(EQUAL, qualified("y"), qualified("x"))), Prop_Ltl);
  Olist_append(props, p);
  // Counts the properties already present. Indexes run without gaps up to the first null, so the
  // simplified property is expected at exactly this index.
  int before = 0;
  while (PropDbAccessor_get_prop_at_index(db, before) != nullptr) ++before;
  ASSERT_TRUE(guarded([&] { Simp_simplify_property(env, db, more, props); }));
  Prop_ptr added = PropDbAccessor_get_prop_at_index(db, before);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Prop_get_type(added), Prop_Ltl);
  // G (y = x) under x = 1 becomes G y = 1. The property keeps its LTL type, and only the formula
  // changes.
  EXPECT_NE(text_of(Prop_get_expr_core(added)).find("G y = 1"), std::string::npos);
  Olist_destroy(more);
  Olist_destroy(props);
}

}  // namespace
