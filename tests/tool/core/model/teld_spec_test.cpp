// Specifications fed from QCT text: the system, time interpretation and
// default engines, copies compared with their source, the properties a
// destroyed specification takes with it, and the queries that follow
// symbols and paths into sub-component types.
#include <set>
#include <string>
#include <vector>

#include "checker/core/prob/ProblemDb.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/teld_spec_fixture.h"
#include "tool/core/utils/TeldSymbTable.h"

namespace {

// The one hierarchy used by most tests. top holds m of type Mid and n of type Leaf, and Mid holds
// l, also a Leaf, so Leaf is reached at two depths: as n and as m.l. The order top, Mid, Leaf
// matters too, since the list and iterator checks expect it.
const char* const kTeldHierarchy =
    "COMPONENT top system\n"
    "INTERFACE INPUT PORT go : boolean;\n"
    "REFINEMENT\n"
    "  SUB m : Mid;\n"
    "  SUB n : Leaf;\n"
    "COMPONENT Mid\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  OUTPUT PORT y : array 0..1 of boolean;\n"
    "  PROVIDED OPERATION op() : void;\n"
    "  CONTRACT c assume : TRUE; guarantee : G x;\n"
    "REFINEMENT\n"
    "  SUB l : Leaf;\n"
    "COMPONENT Leaf\n"
    "INTERFACE\n"
    "  OUTPUT PORT z : {on, off};\n";

// Adds static helpers and no state of its own; each helper gets the world it works in as an
// argument, because atoms and printed names are made through that world.
class TeldSpecTest : public TeldTwoWorldsTest {
 protected:
  // Walks the list in order, so comparing two results checks the sequence as well as the
  // membership. The list is only read here and stays with whoever holds it.
  static std::vector<std::string> names(TeldWorld& w, Olist_ptr components) {
    std::vector<std::string> out;
    for (Oiter it = Olist_first(components); !Oiter_is_end(it); it = Oiter_next(it)) {
      out.push_back(w.show(TeldComponent_get_name(TELD_COMPONENT_PTR(Oiter_element(it)))));
    }
    return out;
  }
  // The names of spec's components in the order of its iterator.
  static std::vector<std::string> iterated(TeldWorld& w, TeldSpec_ptr spec) {
    // Goes through the specification's own iterator instead of the component list, which lets a
    // test check that the two agree. The iterator is created here and must be destroyed here.
    std::vector<std::string> out;
    TeldSpecIter_ptr it = TeldSpecIter_create(spec, 1);
    for (; !TeldSpecIter_is_end(it); TeldSpecIter_next(it)) {
      out.push_back(w.show(TeldComponent_get_name(TeldSpecIter_get_element(it))));
    }
    TeldSpecIter_destroy(it);
    return out;
  }
  // Puts the interface of comp's sub-component instance into comp's
  // sub-components layer under the instance's name.
  static void merge_instance(TeldWorld& w, TeldComponent_ptr comp, TeldComponent_ptr sub, const char* instance) {
    // Only the interface layer of sub goes into this list, so symbols from its other layers are
    // not merged. The list is a temporary of this helper and is destroyed once the merge is done.
    Olist_ptr layers = Olist_create();
    Olist_append(layers, SymbTable_get_layer(TeldComponent_get_symb_table(sub), TELD_INTERFACE_LAYER));
    SymbTable_ptr st = TeldComponent_get_symb_table(comp);
    Teld_merge_symb_tables(st, TeldComponent_get_symb_table(sub), layers,
                           SymbTable_get_layer(st, TELD_SUB_COMPONENTS_LAYER), w.top(instance), nullptr, false);
    Olist_destroy(layers);
  }
};

TEST_F(TeldSpecTest, TheSystemAnswersToItsOwnNameAndToSystem) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldHierarchy);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_component(spec, w.atom("top"));
    // Two different names must give the same component pointer, not merely equal components.
    EXPECT_EQ(TeldSpec_get_component(spec, w.atom("system")), top);
    EXPECT_TRUE(TeldSpec_is_component_system(spec, top));
    EXPECT_EQ(TeldSpec_get_size(spec), 3);
    EXPECT_TRUE(TeldSpec_is_refined(spec));
    EXPECT_EQ(TeldSpec_get_component(spec, w.atom("nothing")), nullptr);
    // The iterator follows the order of the text, with the system first because it is written
    // first.
    EXPECT_EQ(iterated(w, spec), (std::vector<std::string>{"top", "Mid", "Leaf"}));
    TeldSpec_destroy(spec);

    // Without a system, "system" is a plain name.
    TeldSpec_ptr plain = w.read("COMPONENT system INTERFACE INPUT PORT a : boolean;\n");
    ASSERT_NE(plain, nullptr);
    // The component is itself named system, so the lookup after this call can no longer go through
    // the system pointer and has to find it under its own name.
    TeldSpec_set_system(plain, nullptr);
    ASSERT_NE(TeldSpec_get_component(plain, w.atom("system")), nullptr);
    EXPECT_FALSE(TeldSpec_is_refined(plain));
    TeldSpec_destroy(plain);
    TeldSpec_destroy(nullptr);
  });
}

TEST_F(TeldSpecTest, TimeInterpretationAndDefaultEngines) {
  enum Flag { NONE, SMT, NONCONTINUOUS_ONLY, DER };
  // One row is a flag to set on a fresh specification plus the answers expected from it in the
  // discrete, hybrid and timed settings. Algorithms are held as int and compared after a cast.
  struct Case {
    Flag flag;
    bool discrete, hybrid, timed;  // interpretable over
    int algo_discrete, algo_hybrid, algo_timed;
    bool bdd_discrete, bdd_hybrid;
  };
  // Read each row against NONE. SMT changes only the discrete column: algorithm 3 becomes 5 and
  // BDD support goes. NONCONTINUOUS_ONLY changes only what can be interpreted, leaving the engines
  // alone. DER rules out discrete and timed interpretation, yet a default algorithm is still
  // expected there, 5 in both.
  const Case cases[] = {
      {NONE, true, true, true, 3, 7, 5, true, true},
      {SMT, true, true, true, 5, 7, 5, false, true},
      {NONCONTINUOUS_ONLY, false, false, true, 3, 7, 5, true, true},
      {DER, false, true, false, 5, 7, 5, false, false},
  };
  for (const Case& c : cases) {
    in_both([&](TeldWorld& w) {
      SCOPED_TRACE(c.flag);
      TeldSpec_ptr spec = w.read("COMPONENT c INTERFACE INPUT PORT a : boolean;\n");
      ASSERT_NE(spec, nullptr);
      // At most one of these three setters runs per case, and none for NONE, so a differing answer
      // can be traced to a single flag.
      if (c.flag == SMT) teld_spec_set_language_requires_zoltrix(spec);
      if (c.flag == NONCONTINUOUS_ONLY) TeldSpec_set_is_there_noncontinuous(spec);
      if (c.flag == DER) TeldSpec_set_is_there_der(spec);
      EXPECT_EQ(TeldSpec_is_interpretable_over_discrete_time(spec), c.discrete);
      EXPECT_EQ(TeldSpec_is_interpretable_over_hybrid_time(spec), c.hybrid);
      EXPECT_EQ(TeldSpec_is_interpretable_over_timed(spec), c.timed);
      // Two separate causes lead to this answer: the explicit language mark, and the presence of
      // der without that mark.
      EXPECT_EQ(TeldSpec_is_zoltrix_required(spec), c.flag == SMT || c.flag == DER);
      EXPECT_TRUE(TeldSpec_is_language_supported_by_ic3_smt(spec));
      // A pair of option values with the answers expected under them. Both options off is the
      // hybrid setting, so the three entries are discrete, hybrid and timed in that order.
      struct Domain {
        bool discrete, timed;
        int algo;
        bool bdd;
      };
      for (const Domain& d :
           {Domain{true, false, c.algo_discrete, c.bdd_discrete}, Domain{false, false, c.algo_hybrid, c.bdd_hybrid},
            Domain{false, true, c.algo_timed, false}}) {
        // The default algorithm and BDD support depend on these options as well as on the
        // specification, so both are set before each query. A failure prints the pair, for example
        // 10 for discrete and 01 for timed.
        w.set_option(TELD_OPT_DISCRETE_TIME, d.discrete);
        w.set_option(TELD_OPT_TIMED, d.timed);
        EXPECT_EQ(static_cast<int>(TeldSpec_get_default_algorithm(spec)), d.algo) << d.discrete << d.timed;
        EXPECT_EQ(TeldSpec_is_bdd_algo_supported(spec), d.bdd) << d.discrete << d.timed;
      }
      // The last domain leaves the timed option on; both are switched off again so that nothing
      // run later in this world inherits it.
      w.set_option(TELD_OPT_DISCRETE_TIME, false);
      w.set_option(TELD_OPT_TIMED, false);
      TeldSpec_destroy(spec);
    });
  }
}

TEST_F(TeldSpecTest, CopiesMatchTheirSourceAndKeepItsOrder) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldHierarchy);
    ASSERT_NE(spec, nullptr);
    // The state is changed before copying so that the copy has something to carry over. The der
    // flag is left unset on purpose as the counter-check: the copy must not report it.
    TeldSpec_set_is_there_urgent(spec);
    TeldSpec_unset_synchronous(spec);
    TeldSpec_set_required_timed(spec);
    TeldSpec_set_time_port(spec, w.atom("go"));
    // One entry goes into each table. The later checks compare node pointers, so they rely on w.op
    // giving the same node again for the same arguments.
    insert_assoc(TeldSpec_get_simple_symb_table(spec), w.atom("on"), w.op(7014, Nil));
    insert_assoc(TeldSpec_get_trace_map(spec), w.num(1), w.atom("top"));

    TeldSpec_ptr copy = TeldSpec_copy(spec);
    EXPECT_EQ(names(w, TeldSpec_get_component_list(copy)), names(w, TeldSpec_get_component_list(spec)));
    // Both lists are walked in step and the loop ends on the source's iterator; the comparison of
    // names above is what shows that they have the same length.
    for (Oiter a = Olist_first(TeldSpec_get_component_list(spec)), b = Olist_first(TeldSpec_get_component_list(copy));
         !Oiter_is_end(a); a = Oiter_next(a), b = Oiter_next(b)) {
      auto* ca = TELD_COMPONENT_PTR(Oiter_element(a));
      auto* cb = TELD_COMPONENT_PTR(Oiter_element(b));
      EXPECT_NE(ca, cb);
      EXPECT_EQ(TeldComponent_get_name(ca), TeldComponent_get_name(cb));
      EXPECT_EQ(TeldSpec_get_component(copy, TeldComponent_get_name(cb)), cb);  // list and map agree
    }
    ASSERT_NE(TeldSpec_get_system(copy), nullptr);
    EXPECT_NE(TeldSpec_get_system(copy), TeldSpec_get_system(spec));
    // The copy's system has to be its own clone of top, the one its map holds, and not a pointer
    // back into the source.
    EXPECT_EQ(TeldSpec_get_system(copy), TeldSpec_get_component(copy, w.atom("top")));
    EXPECT_TRUE(TeldSpec_is_there_urgent(copy));
    EXPECT_FALSE(TeldSpec_is_synchronous(copy));
    EXPECT_TRUE(TeldSpec_is_required_timed(copy));
    EXPECT_FALSE(TeldSpec_is_there_der(copy));
    EXPECT_EQ(TeldSpec_get_time_port(copy), w.atom("go"));
    EXPECT_NE(TeldSpec_get_simple_symb_table(copy), TeldSpec_get_simple_symb_table(spec));
    EXPECT_EQ(find_assoc(TeldSpec_get_simple_symb_table(copy), w.atom("on")), w.op(7014, Nil));
    EXPECT_EQ(find_assoc(TeldSpec_get_trace_map(copy), w.num(1)), w.atom("top"));

    // Each stands alone.
    TeldSpec_destroy(spec);
    // The source is gone by now, so following m to Mid has to work from the copy's own components.
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(copy, TeldSpec_get_system(copy), w.atom("m")),
              TeldSpec_get_component(copy, w.atom("Mid")));
    // The pointer is fetched before the removal because the name no longer leads to it afterwards.
    // Removing does not destroy the component; it passes to the caller, who destroys it below.
    TeldComponent_ptr removed = TeldSpec_get_component(copy, w.atom("Leaf"));
    TeldSpec_remove_component(copy, removed);
    EXPECT_EQ(names(w, TeldSpec_get_component_list(copy)), (std::vector<std::string>{"top", "Mid"}));
    EXPECT_EQ(TeldSpec_get_component(copy, w.atom("Leaf")), nullptr);
    TeldComponent_destroy(removed);
    TeldSpec_destroy(copy);
  });
}

// Removals reach the list when it is next read: a component removed and
// added again keeps its new entry only, and so does one added twice.
TEST_F(TeldSpecTest, RemovedComponentsLeaveTheListAndAddedOnesJoinItsEnd) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldHierarchy);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_component(spec, w.atom("top"));
    TeldComponent_ptr mid = TeldSpec_get_component(spec, w.atom("Mid"));
    TeldComponent_ptr leaf = TeldSpec_get_component(spec, w.atom("Leaf"));
    // Starting from top, Mid, Leaf: removing and adding Mid moves it to the end, giving top, Leaf,
    // Mid, and removing top leaves Leaf, Mid.
    TeldSpec_remove_component(spec, mid);
    TeldSpec_add_component(spec, mid);
    TeldSpec_remove_component(spec, top);
    EXPECT_EQ(names(w, TeldSpec_get_component_list(spec)), (std::vector<std::string>{"Leaf", "Mid"}));
    // The list is not read during this run of calls, so the changes pile up. From Leaf, Mid:
    // adding top gives Leaf, Mid, top; adding Leaf again moves it to the end; Mid is then taken
    // out and put back last, giving top, Leaf, Mid; removing Leaf leaves top, Mid.
    TeldSpec_add_component(spec, top);
    TeldSpec_add_component(spec, leaf);
    TeldSpec_remove_component(spec, mid);
    TeldSpec_add_component(spec, mid);
    TeldSpec_remove_component(spec, leaf);
    // The copy is taken while those changes are still pending, so copying has to take them into
    // account too.
    TeldSpec_ptr copy = TeldSpec_copy(spec);
    EXPECT_EQ(names(w, TeldSpec_get_component_list(spec)), (std::vector<std::string>{"top", "Mid"}));
    EXPECT_EQ(names(w, TeldSpec_get_component_list(copy)), (std::vector<std::string>{"top", "Mid"}));
    EXPECT_EQ(iterated(w, copy), (std::vector<std::string>{"top", "Mid"}));
    // A component removed twice, or never added, changes nothing more.
    TeldSpec_remove_component(copy, leaf);
    // leaf was already out of the source when the copy was made, so both of these calls name a
    // component the copy does not hold. Size and list length must stay at 2.
    TeldSpec_remove_component(copy, leaf);
    EXPECT_EQ(TeldSpec_get_size(copy), 2);
    EXPECT_EQ(Olist_get_size(TeldSpec_get_component_list(copy)), 2);
    TeldSpec_destroy(copy);
    // leaf was removed from its specification and not added back, so destroying the specifications
    // does not cover it.
    TeldComponent_destroy(leaf);
    TeldSpec_destroy(spec);
  });
}

TEST_F(TeldSpecTest, DestroyingACopyKeepsTheOtherSpecificationsProperties) {
  in_both([&](TeldWorld& w) {
    ProblemDb_ptr db = ProblemDb_create(w.env);
    ProblemDbAccessor_ptr dba = ProblemDbAccessor_create(db, 1);
    // The specification finds the property database through this environment key, so the test's
    // accessor has to be in place before anything is destroyed. The previous value is kept and put
    // back at the end.
    void* package_dba = MarvoEnv_remove_value(w.env, TELD_PROP_DBA_KEY);  // set aside for the test's own view
    MarvoEnv_set_value(w.env, TELD_PROP_DBA_KEY, dba);
    // Adds a problem through the view under test, gives it that view's tag, and returns the index
    // to record in a specification.
    auto tagged = [&] {
      Problem_ptr p = Problem_create(w.env);
      const int index = ProblemDbAccessor_add(dba, p);
      ProblemDb_set_problem_tags(db, p, 1);
      return index;
    };

    TeldSpec_ptr held = w.read(kTeldHierarchy);  // the command state's specification
    ASSERT_NE(held, nullptr);
    const int held_index = tagged();
    TeldSpec_record_property_index(held, held_index);
    // The copy is made after held_index was recorded. Had it inherited that index, destroying the
    // copy would also remove the property of held.
    TeldSpec_ptr transformed = TeldSpec_copy(held);  // a transforming command's copy
    const int copy_index = tagged();
    TeldSpec_record_property_index(transformed, copy_index);
    Problem_ptr other = Problem_create(w.env);  // another view's, untagged
    // Added straight to the database and tagged 2, so it is not counted by the accessor, which was
    // created with 1.
    const int other_index = ProblemDb_add_problem(db, other);
    ProblemDb_set_problem_tags(db, other, 2);

    TeldSpec_destroy(transformed);
    EXPECT_TRUE(ProblemDbAccessor_is_index_valid(dba, held_index));
    EXPECT_FALSE(ProblemDbAccessor_is_index_valid(dba, copy_index));
    EXPECT_EQ(ProblemDbAccessor_count_problems(dba), 1);
    TeldSpec_destroy(held);
    EXPECT_EQ(ProblemDbAccessor_count_problems(dba), 0);
    EXPECT_EQ(ProblemDb_get_problem_at(db, other_index), other);
    // Two of the three problems are gone, yet the size remains 3: a removed problem leaves its
    // slot behind, so the indices of the others do not shift.
    EXPECT_EQ(ProblemDb_get_size(db), 3);
    // Cleaning a view removes what it sees; the other view's problem stays.
    tagged();
    Problem_ptr untagged = Problem_create(w.env);
    ProblemDbAccessor_add(dba, untagged);
    EXPECT_EQ(ProblemDbAccessor_count_problems(dba), 2);
    // The count above was 2, but cleaning reports 1. The untagged problem is counted through the
    // view and still survives the cleaning, as its lookup at index 4 shows; indices 0 to 3 went to
    // the four problems added before it.
    EXPECT_EQ(ProblemDbAccessor_clean(dba), 1);
    EXPECT_EQ(ProblemDb_get_problem_at(db, other_index), other);
    EXPECT_EQ(ProblemDb_find_problem(db, untagged), 4);

    // The key is restored before the accessor is destroyed, so the environment does not keep a
    // pointer to a dead object. The database goes last because the accessor was built on it.
    MarvoEnv_remove_value(w.env, TELD_PROP_DBA_KEY);
    MarvoEnv_set_value(w.env, TELD_PROP_DBA_KEY, package_dba);
    ProblemDbAccessor_destroy(dba);
    ProblemDb_destroy(db);
  });
}

TEST_F(TeldSpecTest, PathsAndSymbolsLeadIntoSubComponentTypes) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.read(kTeldHierarchy);
    ASSERT_NE(spec, nullptr);
    TeldComponent_ptr top = TeldSpec_get_system(spec);
    TeldComponent_ptr mid = TeldSpec_get_component(spec, w.atom("Mid"));
    TeldComponent_ptr leaf = TeldSpec_get_component(spec, w.atom("Leaf"));
    node_ptr m = w.atom("m");
    // Paths nest to the left: m.l is DOT(m, l), and m.l.z further down is DOT(ml, z).
    node_ptr ml = w.op(DOT, m, w.atom("l"));
    // The starting component's own name counts as a path to itself.
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, top, w.atom("top")), top);
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, top, m), mid);
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, top, ml), leaf);
    // The unknown name comes last here and first in the next check; either way the result is null,
    // not the part of the path that could be resolved.
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, top, w.op(DOT, m, w.atom("q"))), nullptr);
    EXPECT_EQ(TeldSpec_get_subsubcomponent_by_symbol(spec, top, w.op(DOT, w.atom("q"), w.atom("l"))), nullptr);

    Olist_ptr instances = TeldSpec_get_all_component_instances(spec, leaf);
    // Collected into a set because the order of the instances is not part of what is checked. The
    // returned list belongs to the caller and is destroyed after the walk.
    std::set<std::string> paths;
    for (Oiter it = Olist_first(instances); !Oiter_is_end(it); it = Oiter_next(it)) {
      paths.insert(w.show(static_cast<node_ptr>(Oiter_element(it))));
    }
    Olist_destroy(instances);
    EXPECT_EQ(paths, (std::set<std::string>{"m.l", "n"}));

    // The result includes the starting type as well as each type entered on the way: top, then Mid
    // through m, then Leaf through l.
    Set_t traversed = TeldUtils_get_traversed_comptypes(spec, top, ml, Set_MakeEmpty());
    std::set<std::string> types;
    for (Set_Iterator_t it = Set_GetFirstIter(traversed); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
      types.insert(w.show(static_cast<node_ptr>(Set_GetMember(traversed, it))));
    }
    Set_ReleaseSet(traversed);
    EXPECT_EQ(types, (std::set<std::string>{"top", "Mid", "Leaf"}));

    // All but the last name select a component type, and the last is looked up within it: m leads
    // to Mid, where contract c is declared.
    TeldContract_ptr c = TeldSpec_get_component_subcontract(spec, top, w.op(DOT, m, w.atom("c")));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(TeldContract_get_id(c), w.atom("c"));
    EXPECT_EQ(TeldSpec_get_operation(spec, top, w.op(DOT, m, w.atom("op"))),
              TeldComponent_get_operation(mid, w.atom("op")));
    // The path to n resolves, but Leaf declares no operation, so the result is null.
    EXPECT_EQ(TeldSpec_get_operation(spec, top, w.op(DOT, w.atom("n"), w.atom("op"))), nullptr);

    // Sub-component symbols answer with the instance type's directions.
    merge_instance(w, top, mid, "m");
    EXPECT_TRUE(TeldSpec_is_subcomponent_symbol(spec, top, w.op(DOT, m, w.atom("x"))));
    EXPECT_EQ(TeldSpec_get_var_direction(spec, top, w.op(DOT, m, w.atom("x"))), 2);
    // An element answers for its whole array: y is declared over 0..1 and index 1 is asked for.
    EXPECT_TRUE(TeldSpec_is_output_port(spec, top, w.op(ARRAY, w.op(DOT, m, w.atom("y")), w.num(1))));
    EXPECT_TRUE(TeldSpec_is_input_port(spec, top, w.atom("go")));
    // op_call is not written in the text; it comes from Mid's operation op and still counts as
    // having a direction.
    EXPECT_TRUE(TeldSpec_does_var_have_direction(spec, top, w.op(DOT, m, w.atom("op_call"))));
    EXPECT_FALSE(TeldSpec_does_var_have_direction(spec, top, w.op(DOT, m, w.atom("nothing"))));

    // Without the symbol table: the simple symbol tables of the types.
    EXPECT_TRUE(TeldSpec_is_subcomponent_symbol_no_st(spec, top, w.op(DOT, w.atom("n"), w.atom("z"))));
    EXPECT_TRUE(TeldSpec_is_subcomponent_symbol_no_st(spec, top, w.op(ARRAY, w.op(DOT, m, w.atom("y")), w.num(0))));
    // z belongs to Leaf, not to Mid, so m.z names nothing.
    EXPECT_FALSE(TeldSpec_is_subcomponent_symbol_no_st(spec, top, w.op(DOT, m, w.atom("z"))));
    // The symbol exists but lies one level too deep for this query. The next two checks show the
    // split: m.l.z belongs to the deeper query, and n.z does not.
    EXPECT_FALSE(TeldSpec_is_subcomponent_symbol_no_st(spec, top, w.op(DOT, ml, w.atom("z"))));
    EXPECT_TRUE(TeldSpec_is_sub_subcomponent_symbol_no_st(spec, top, w.op(DOT, ml, w.atom("z"))));
    EXPECT_FALSE(TeldSpec_is_sub_subcomponent_symbol_no_st(spec, top, w.op(DOT, w.atom("n"), w.atom("z"))));

    // Constants of the component stay as they are when prefixing.
    node_ptr prefixed = TeldSpec_prefix_comp_vars(spec, leaf, w.top("n"), w.formula("z = on"));
    EXPECT_EQ(w.show(prefixed), "n.z = on");
    // An empty formula comes back as Nil instead of being wrapped in the prefix.
    EXPECT_EQ(TeldSpec_prefix_comp_vars(spec, leaf, w.top("n"), Nil), Nil);
    TeldSpec_destroy(spec);
  });
}

}  // namespace
