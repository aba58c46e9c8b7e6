// The cone-of-influence writers: the listing, the restricted models (which
// read back with the same cone for their properties), files per group, and
// the refusal of URGENT constraints with a failing result.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "checker/core/prob/ProblemDb.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "model_build_fixture.h"
#include "teld_test_files.h"

namespace {

// Tests here flatten a model, get a property's cone from Prop_compute_cone, pass it to one of the
// writers and check the text or files that come out. The caller owns the set Prop_compute_cone
// returns: names() just reads it, so whoever asked for the cone must still release it, as
// cone_of() does.
class CoiWriterTest : public ModelBuildTest {
 protected:
  PropDbAccessor_ptr props_db() { return PROP_DB_ACCESSOR(MarvoEnv_get_value(env, ENV_PROP_DB)); }
  std::vector<Prop_ptr> all_props() {
    std::vector<Prop_ptr> out;
    ProblemDbAccessor_ptr acc = reinterpret_cast<ProblemDbAccessor_ptr>(props_db());
    // Both ends start at -1, and the loop also tests i >= 0, so a range that stays or comes back
    // negative gives an empty vector instead of a lookup at index -1.
    int first = -1, last = -1;
    ProblemDbAccessor_get_indices_range(acc, &first, &last);
    for (int i = first; i >= 0 && i <= last; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(props_db(), i);
      if (p != nullptr) out.push_back(p);
    }
    return out;
  }
  // The names of a cone, sorted.
  std::set<std::string> names(Set_t cone) {
    // Cones are kept as text, not as node pointers, because the round-trip test compares cones
    // computed before and after restart_env().
    std::set<std::string> out;
    for (Set_Iterator_t it = Set_GetFirstIter(cone); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      out.insert(text_of(static_cast<node_ptr>(Set_GetMember(cone, it))));
    }
    return out;
  }
  std::set<std::string> cone_of(Prop_ptr p) {
    Set_t c = Prop_compute_cone(p, flat(), st);
    std::set<std::string> out = names(c);
    Set_ReleaseSet(c);
    return out;
  }
};

// The properties reach variables they do not mention: b < 4 names b alone, but next(b) reads a, so
// a is in its cone too; G F c = r reaches d through the assignment to c.
const char* const kCoiModel =
    "MODULE main\nVAR a : boolean; b : 0..3; c : {r, g}; d : boolean; e : boolean;\n"
    "ASSIGN init(a) := FALSE; next(a) := !a;\ninit(b) := 0; next(b) := a ? (b + 1) mod 4 : b;\n"
    "c := d ? r : g;\nnext(e) := e | a;\nINIT !d\n"
    "INVARSPEC b < 4\nCTLSPEC AG (a -> EF b = 0)\nLTLSPEC G F c = r\nINVARSPEC e | !e\n";

TEST_F(CoiWriterTest, RestrictedModelsReadBackWithTheSameCones) {
  ASSERT_EQ(flatten(kCoiModel), 0) << err_text();
  // Both vectors are filled before the first restart_env() below, and hold plain strings, so
  // nothing in them refers to properties or nodes of the first model.
  std::vector<std::set<std::string>> cones;
  std::vector<std::string> texts;
  for (Prop_ptr p : all_props()) {
    Set_t c = Prop_compute_cone(p, flat(), st);
    // The writer takes the properties to print as a set as well, so a single property is wrapped
    // in one and released after the write.
    Set_t one = Set_MakeSingleton(p);
    texts.push_back(teld_ostream_text(
        [&](OStream_ptr out) { EXPECT_EQ(Compile_write_coi_prop_fsm(env, flat(), c, one, out), 0) << err_text(); }));
    cones.push_back(names(c));
    Set_ReleaseSet(one);
    Set_ReleaseSet(c);
  }
  ASSERT_EQ(texts.size(), 4u);
  for (size_t i = 0; i < texts.size(); ++i) {
    restart_env();
    // The written text has to flatten on its own: a variable used but left out of the declarations
    // would already fail here.
    ASSERT_EQ(flatten(texts[i]), 0) << texts[i] << err_text();
    std::vector<Prop_ptr> back = all_props();
    // This has to be an ASSERT, since back[0] is read on the next line.
    ASSERT_EQ(back.size(), 1u) << texts[i];
    EXPECT_EQ(cone_of(back[0]), cones[i]) << texts[i];
    // Only the cone's variables are declared.
    std::set<std::string> declared;
    SymbTableIter it;
    for (SymbTable_gen_iter(st, &it, STT_VAR); !SymbTable_iter_is_end(st, &it); SymbTable_iter_next(st, &it)) {
      declared.insert(text_of(SymbTable_iter_get_symbol(st, &it)));
    }
    // Equal cones would not reveal a variable declared without need, so the declared names are
    // compared with the cone as well.
    EXPECT_EQ(declared, cones[i]) << texts[i];
  }
}

TEST_F(CoiWriterTest, AssignmentsStayAndInitConstraintsLoseTheirAssignments) {
  ASSERT_EQ(flatten(kCoiModel), 0) << err_text();
  Set_t all = Set_MakeEmpty();
  Set_t cone = Set_MakeEmpty();
  for (Prop_ptr p : all_props()) {
    // The result is stored back, since the set after the addition is the one returned; the same
    // holds for Set_Union below, and c is still released separately.
    all = Set_AddMember(all, p);
    Set_t c = Prop_compute_cone(p, flat(), st);
    cone = Set_Union(cone, c);
    Set_ReleaseSet(c);
  }
  const std::string text = teld_ostream_text(
      [&](OStream_ptr out) { EXPECT_EQ(Compile_write_coi_prop_fsm(env, flat(), cone, all, out), 0); });
  Set_ReleaseSet(all);
  Set_ReleaseSet(cone);
  EXPECT_TRUE(has(text, "init(a) := FALSE;")) << text;
  EXPECT_TRUE(has(text, "next(a) := !a;")) << text;
  EXPECT_TRUE(has(text, "c := ")) << text;
  // c has a plain assignment, c := d ? r : g, which must not come out split into an init(c) part.
  EXPECT_FALSE(has(text, "init(c)")) << text;
  // INIT !d is a constraint and no assignment, so an INIT section must remain even though init(a)
  // is written as an assignment.
  EXPECT_TRUE(has(text, "INIT\n")) << text;
  // The union has every property.
  EXPECT_TRUE(has(text, "CTLSPEC")) << text;
  EXPECT_TRUE(has(text, "LTLSPEC")) << text;
}

TEST_F(CoiWriterTest, ListingsNameTheirPropertiesAndTheCone) {
  ASSERT_EQ(flatten(kCoiModel), 0) << err_text();
  std::vector<Prop_ptr> props = all_props();
  // Builds the text for a group of properties: their set, and the union of their cones. With
  // empty_cone the union is skipped, which shows how a listing without variables looks.
  auto listing = [&](std::vector<Prop_ptr> ps, bool empty_cone) {
    Set_t set = Set_MakeEmpty();
    Set_t cone = Set_MakeEmpty();
    for (Prop_ptr p : ps) {
      set = Set_AddMember(set, p);
      Set_t c = Prop_compute_cone(p, flat(), st);
      if (!empty_cone) cone = Set_Union(cone, c);
      Set_ReleaseSet(c);
    }
    std::string text = teld_ostream_text([&](OStream_ptr out) { Compile_write_coi_prop(env, cone, set, out); });
    Set_ReleaseSet(set);
    Set_ReleaseSet(cone);
    return text;
  };
  const std::string one = listing({props[0]}, false);
  // rfind with start position 0 can match nowhere but at the beginning, so this tests that the
  // text starts with the given words.
  EXPECT_EQ(one.rfind("Property ", 0), 0u) << one;
  EXPECT_TRUE(has(one, " has COI:\n   {\n   ")) << one;
  EXPECT_TRUE(has(one, "\n   }\n")) << one;
  const std::string two = listing({props[0], props[1]}, false);
  EXPECT_EQ(two.rfind("Properties\n\t1) ", 0), 0u) << two;
  EXPECT_TRUE(has(two, "\n\t2) ")) << two;
  EXPECT_TRUE(has(two, "share COI:\n")) << two;
  // An empty cone still prints its braces, with a line of just the indent between them.
  EXPECT_TRUE(has(listing({props[3]}, true), "has COI:\n   {\n   \n   }\n"));
}

TEST_F(CoiWriterTest, GroupsOfOneKindGoToNumberedFiles) {
  ASSERT_EQ(flatten(kCoiModel), 0) << err_text();
  const std::string prefix = dir + "/coi";
  EXPECT_EQ(Compile_write_properties_coi(env, flat(), Prop_Invar, true, prefix.c_str()), 0) << err_text();
  // The two invariants have cones of their own; the groups of the CTL and
  // LTL properties are skipped and not counted.
  EXPECT_TRUE(std::filesystem::exists(prefix + ".0"));
  EXPECT_TRUE(std::filesystem::exists(prefix + ".1"));
  EXPECT_FALSE(std::filesystem::exists(prefix + ".2"));
  // The two files are joined before the search, so the test does not depend on which invariant got
  // number 0.
  EXPECT_TRUE(has(teld_read_file(prefix + ".0") + teld_read_file(prefix + ".1"), "b < 4"));
  // A directory that does not exist: the message and 1.
  EXPECT_EQ(Compile_write_properties_coi(env, flat(), Prop_NoType, false, (dir + "/none/coi").c_str()), 1);
  EXPECT_EQ(err_text(), "Error: output file " + dir + "/none/coi.0 cannot be written: No such file or directory\n" +
                            "Cannot open file '" + dir + "/none/coi.0' for writing\n");
  // A link in a file's place is refused and the file it points to kept.
  const std::string outside = dir + "/outside.txt";
  { std::ofstream(outside) << "kept\n"; }
  // The file from the first write has to go first, because create_symlink fails when the path
  // already exists.
  std::filesystem::remove(prefix + ".0");
  std::filesystem::create_symlink(outside, prefix + ".0");
  EXPECT_EQ(Compile_write_properties_coi(env, flat(), Prop_Invar, true, prefix.c_str()), 1);
  EXPECT_TRUE(has(err_text(), "cannot be written: it is a symbolic link\n"));
  // The failing result alone would not show that the link was left unfollowed; the unchanged text
  // of its target does.
  EXPECT_EQ(teld_read_file(outside), "kept\n");
}

TEST_F(CoiWriterTest, UrgentConstraintsAreRefusedWithAFailingResult) {
  ASSERT_EQ(flatten(kCoiModel), 0) << err_text();
  FlatHierarchy_set_urgent(flat(), qualified("a"));
  out_text();
  // The outer comparison wants an empty stream: the refusal must come before any part of a model
  // is printed.
  EXPECT_EQ(teld_ostream_text(
                [&](OStream_ptr out) { EXPECT_EQ(Compile_write_global_coi_fsm(env, flat(), Prop_NoType, out), 1); }),
            "");
  EXPECT_EQ(out_text(), "COI of models with URGENT constraints is not supported");
  EXPECT_EQ(Compile_write_properties_coi(env, flat(), Prop_NoType, false, nullptr), 1);
}

}  // namespace
