// Whole assignments and index names: combining assignment sets, the
// canonical assignment that keys the caches of concrete components, and
// the renaming of every index variable of a specification.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tool/core/model/ParamTeldConnection.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/param/TeldParamUtil.h"
#include "tool/core/param/TeldParamUtilAssign.h"
#include "tool/core/param/param_inst_fixture.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// The parameters n and m size SUB arrays while x sizes nothing, which is what sets them apart in
// the canonical assignment. Indexes are bound in connections, in count and big_or, in a contract
// header and in refinements, and the name i is reused among them, so the renaming has shared names
// to separate.
const char* const kAssignRing =
    "COMPONENT ring system\n"
    "INTERFACE\n"
    "  PARAMETER n : integer;\n"
    "  PARAMETER m : integer;\n"
    "  PARAMETER x : integer;\n"
    "  INPUT PORT go : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  OUTPUT PORT tokens : array (3) of boolean;\n"
    "  CONTRACT one\n"
    "    assume : TRUE;\n"
    "    guarantee : G count(for 0 <= i < 3, tokens[i]) <= 1;\n"
    "  CONTRACT each [k] (forall k, 0 <= k < n)\n"
    "    assume : TRUE;\n"
    "    guarantee : F go;\n"
    "REFINEMENT\n"
    "  SUB node : array (n) of station;\n"
    "  SUB more : array (m) of station;\n"
    "  CONNECTION node[i].left := go for 0 <= i < n;\n"
    "  CONNECTION out := big_or(for 0 <= i < 3, tokens[i]);\n"
    "  CONTRACT one REFINEDBY node[i].c (for 0 <= i < n);\n"
    "  CONTRACT each [k] (forall k, 0 <= k < n) REFINEDBY node[j].c for 0 <= j < n;\n"
    "COMPONENT station\n"
    "INTERFACE\n"
    "  INPUT PORT left : boolean;\n"
    "  CONTRACT c\n"
    "    assume : TRUE;\n"
    "    guarantee : TRUE;\n";

}  // namespace

// Adds builders for assignments, which are lists of "name := value" nodes, and a printer for sets
// of them.
class ParamAssignTest : public ParamInstTest {
 protected:
  node_ptr eq(const char* name, int value) { return w->op(EQDEF, w->atom(name), w->num(value)); }
  // Consing from the last entry back keeps the list in the order given, which matters because the
  // tests compare lists by node.
  node_ptr list(std::vector<node_ptr> entries) {
    node_ptr l = Nil;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) l = w->op(CONS, *it, l);
    return l;
  }
  // The result is ordered by text, so comparing it ignores the order of the set's members, but the
  // order of entries inside each assignment stays visible.
  std::set<std::string> members(Set_t set) {
    std::set<std::string> texts;
    for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      std::string text;
      for (node_ptr l = static_cast<node_ptr>(Set_GetMember(set, it)); l != Nil; l = cdr(l)) {
        text += (text.empty() ? "" : ", ") + w->show(car(l));
      }
      texts.insert("[" + text + "]");
    }
    return texts;
  }
};

TEST_F(ParamAssignTest, UnifyingAssignmentSets) {
  Set_t one = Set_MakeSingleton(list({eq("a", 1)}));
  bool combined = true;
  // With one side empty the other is returned unchanged. The flag is set to true before each of
  // these calls, so finding it false shows that the function wrote it.
  EXPECT_EQ(TeldParamUtil_unify_assignment_sets(w->env, one, Set_MakeEmpty(), &combined), one);
  EXPECT_FALSE(combined);
  combined = true;
  EXPECT_EQ(TeldParamUtil_unify_assignment_sets(w->env, Set_MakeEmpty(), one, &combined), one);
  EXPECT_FALSE(combined);

  Set_t two = Set_AddMember(Set_MakeSingleton(list({eq("a", 1)})), list({eq("a", 2)}));
  Set_t b = Set_MakeSingleton(list({eq("b", 5)}));
  // Each assignment of the first set is joined with each of the second: two times one gives two,
  // with the entries of the first set in front.
  Set_t both = TeldParamUtil_unify_assignment_sets(w->env, two, b, &combined);
  EXPECT_TRUE(combined);
  EXPECT_EQ(members(both), (std::set<std::string>{"[a := 1, b := 5]", "[a := 2, b := 5]"}));
  // A's members lead.
  EXPECT_EQ(static_cast<node_ptr>(Set_GetMember(both, Set_GetFirstIter(both))), list({eq("a", 1), eq("b", 5)}));
  for (Set_t s : {one, two, b, both}) Set_ReleaseSet(s);
}

TEST_F(ParamAssignTest, CanonicalAssignmentKeepsOnlyArchitectureParametersInAFixedOrder) {
  ASSERT_NO_FATAL_FAILURE(load(kAssignRing));
  TeldComponent_ptr ring = comp("ring");
  // These two checks pin down what the rest relies on: m counts as an architecture parameter and x
  // doesn't.
  ASSERT_TRUE(TeldArchParamHandler_is_an_arch_parameter(inst, ring, w->atom("m")));
  ASSERT_FALSE(TeldArchParamHandler_is_an_arch_parameter(inst, ring, w->atom("x")));
  // The two lists differ in order, and the first carries an extra x := 7; neither may affect the
  // key.
  node_ptr a = TeldParamUtil_get_unique_assignment(inst, ring, list({eq("n", 2), eq("m", 1), eq("x", 7)}));
  node_ptr b = TeldParamUtil_get_unique_assignment(inst, ring, list({eq("m", 1), eq("n", 2)}));
  // A name with an empty context stands for the name itself.
  node_ptr c = TeldParamUtil_get_unique_assignment(
      inst, ring, list({w->op(EQDEF, w->top("m"), w->num(1)), eq("n", 2), eq("n", 9)}));
  // Pointer equality is the point: the result can serve as a key only if equivalent assignments
  // give the same node. The third list also holds n twice, as 2 and then 9, and still matches, so
  // the first value given for a name wins.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, c);
  // Values are part of the key, so n = 3 must not share an entry with n = 2.
  EXPECT_NE(a, TeldParamUtil_get_unique_assignment(inst, ring, list({eq("m", 1), eq("n", 3)})));
  // Two entries, no other.
  int length = 0;
  for (node_ptr l = a; l != Nil; l = cdr(l)) ++length;
  EXPECT_EQ(length, 2);
  // A component without architecture parameters has the empty key.
  EXPECT_EQ(TeldParamUtil_get_unique_assignment(inst, comp("station"), list({eq("n", 2)})), Nil);
}

TEST_F(ParamAssignTest, RenamingGivesEveryConstructItsOwnIndex) {
  ASSERT_NO_FATAL_FAILURE(load(kAssignRing));
  TeldComponent_ptr ring = comp("ring");
  Olist_ptr fresh = nullptr;
  // The specification is changed in place. The returned list holds the new index names and is
  // destroyed by the caller, here after the names have been copied out as text.
  ASSERT_TRUE(w->guarded([&] { fresh = TeldParamUtil_rename_all_indexes(spec); })) << w->errors();
  std::vector<std::string> names;
  for (Oiter it = Olist_first(fresh); !Oiter_is_end(it); it = Oiter_next(it)) {
    names.push_back(w->show(static_cast<node_ptr>(Oiter_element(it))));
  }
  Olist_destroy(fresh);
  // The connection's bound and its big_or, the contract's bound and the
  // body refining it, the plain refinement's body, the count of one.
  ASSERT_EQ(names.size(), 6u);
  std::vector<int> numbers;
  for (const std::string& name : names) {
    // The prefix has eight characters, so the text from position 8 on is the number.
    ASSERT_EQ(name.rfind("__index_", 0), 0u) << name;
    numbers.push_back(std::stoi(name.substr(8)));
  }
  // Made in order, each once.
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  // Sorting alone would let equal neighbours through; the size of the set rules out duplicates.
  EXPECT_EQ(std::set<int>(numbers.begin(), numbers.end()).size(), numbers.size());

  // Every index of the component is now one of them, none shared.
  std::set<std::string> found;
  // Indexes are gathered from two sources into one set: those the component reports here, and
  // those bound inside formulas, added further down.
  Set_t indexes = TeldParamUtil_get_all_indexes_from_component(ring);
  for (Set_Iterator_t it = Set_GetFirstIter(indexes); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
    found.insert(w->show(static_cast<node_ptr>(Set_GetMember(indexes, it))));
  }
  Set_ReleaseSet(indexes);
  // A connection from a big_or is a parametric one without bound.
  std::vector<node_ptr> formulas;
  Olist_ptr pcs = TeldComponent_get_param_connections(ring);
  for (Oiter it = Olist_first(pcs); !Oiter_is_end(it); it = Oiter_next(it)) {
    formulas.push_back(ParamTeldConnection_get_right_side(static_cast<ParamTeldConnection_ptr>(Oiter_element(it))));
  }
  auto* pc = static_cast<ParamTeldConnection_ptr>(Oiter_element(Olist_first(pcs)));
  auto* one = static_cast<TeldContract_ptr>(Oiter_element(Olist_first(TeldComponent_get_contract_list(ring))));
  formulas.push_back(TeldContract_get_guarantee(one));
  // A right side such as plain go contributes nothing; the big_or and the count bring in their own
  // indexes.
  for (node_ptr f : formulas) {
    Set_t its = TeldNode_get_it_index_vars_from_formula(w->nodes, f);
    for (Set_Iterator_t it = Set_GetFirstIter(its); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      found.insert(w->show(static_cast<node_ptr>(Set_GetMember(its, it))));
    }
    Set_ReleaseSet(its);
  }
  // Equality works both ways: a leftover i, j or k would be an extra name, and a new name that was
  // made but not put to use would be missing.
  EXPECT_EQ(found, std::set<std::string>(names.begin(), names.end()));
  // The bound and the connected port must be renamed together; otherwise node[i] would mention an
  // index that nothing binds.
  EXPECT_FALSE(TeldNode_is_var_in_formula(ParamTeldConnection_get_left_side(pc), w->atom("i")));

  // The contract's refinement follows its new header; its body has an
  // index of its own.
  auto* each = static_cast<ParamTeldContract_ptr>(Oiter_element(Olist_first(TeldComponent_get_param_contracts(ring))));
  node_ptr k = ParamTeldContract_get_index_var(each);
  EXPECT_NE(w->show(k), "k");
  // The refinement is looked up by the contract's header node, which contains the index. Finding
  // exactly one entry under the new header shows that the key was renamed along with the contract.
  Set_t refining = TeldComponent_get_param_contract_refinement(ring, ParamTeldContract_get_header_node(each));
  ASSERT_EQ(Set_GiveCardinality(refining), 1);
  node_ptr body = static_cast<node_ptr>(Set_GetMember(refining, Set_GetFirstIter(refining)));
  // The body ranges over its own index, written j in the source, so it may contain neither the
  // contract's new index nor the old j.
  EXPECT_FALSE(TeldNode_is_var_in_formula(body, k));
  EXPECT_FALSE(TeldNode_is_var_in_formula(body, w->atom("j")));
  EXPECT_EQ(w->show(body).find("node[__index_"), 0u) << w->show(body);
}
