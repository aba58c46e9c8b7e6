// Proof obligations of contract refinements: contextualised and leaf
// subcontracts, the implementation and environment formulas, grouping by
// component type, obligation properties and obligation files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/utils/NodeList.h"
#include "tool/core/results/TeldProp.h"
#include "tool/core/utils/TeldNode.h"
#include "tool/core/utils/TeldSymbTable.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/teld_spec_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

// Two instances of one type in a chain: cmd drives s1.i, s1.o drives s2.i and s2.o drives out.
// Both members refine c with the same contract a, so only the instance prefix tells their formulas
// apart. The expected strings below depend on these names and on the order s1.a, s2.a.
const char* const kPoPipeline =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : G cmd; guarantee : F out;\n"
    "REFINEMENT\n"
    "  SUB s1 : stage;\n"
    "  SUB s2 : stage;\n"
    "  CONNECTION s1.i := cmd;\n"
    "  CONNECTION s2.i := s1.o;\n"
    "  CONNECTION out := s2.o;\n"
    "  CONTRACT c REFINEDBY s1.a, s2.a;\n"
    "COMPONENT stage\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : F i; guarantee : F o;\n";

// Renders each contract as "id: assumption / guarantee" in list order, so a whole list can be
// compared with plain strings. It only reads: the list and its contracts still have to be released
// by the caller.
std::vector<std::string> po_contract_texts(TeldWorld& w, Olist_ptr list) {
  std::vector<std::string> out;
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
    auto c = static_cast<TeldContract_ptr>(Oiter_element(it));
    out.push_back(w.show(TeldContract_get_id(c)) + ": " + w.show(TeldContract_get_assumption(c)) + " / " +
                  w.show(TeldContract_get_guarantee(c)));
  }
  return out;
}

// Releases the contracts first, since the list is the way to reach them, then the list itself.
// Pointers taken out of the list, such as s1 in the tests below, dangle afterwards, so this call
// comes after their last use.
void po_drop_contracts(Olist_ptr list) {
  for (Oiter it = Olist_first(list); !Oiter_is_end(it); it = Oiter_next(it)) {
    TeldContract_destroy(static_cast<TeldContract_ptr>(Oiter_element(it)));
  }
  Olist_destroy(list);
}

// Leaf is reached at two depths: directly as n, and as l inside m. Since m.b is itself refined by
// l.d, a walk down to the leaves must replace m.b by m.l.d, while n.d has no refinement and stays.
const char* const kPoTwoLevels =
    "COMPONENT top system\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G x;\n"
    "REFINEMENT\n"
    "  SUB m : Mid;\n"
    "  SUB n : Leaf;\n"
    "  CONNECTION m.x := x;\n"
    "  CONNECTION n.y := x;\n"
    "  CONTRACT c REFINEDBY m.b, n.d;\n"
    "COMPONENT Mid\n"
    "INTERFACE\n"
    "  INPUT PORT x : boolean;\n"
    "  CONTRACT b assume : TRUE; guarantee : G x;\n"
    "REFINEMENT\n"
    "  SUB l : Leaf;\n"
    "  CONNECTION l.y := x;\n"
    "  CONTRACT b REFINEDBY l.d;\n"
    "COMPONENT Leaf\n"
    "INTERFACE\n"
    "  INPUT PORT y : boolean;\n"
    "  CONTRACT d assume : F y; guarantee : G y;\n";

// The file opened in the batch put in place, as the command does.
void po_commit(teld::OutputBatch& batch) { EXPECT_TRUE(batch.commit()) << batch.failure(); }

}  // namespace

// Adds nothing to its base and serves to give these tests their own suite name. Each body runs
// inside in_both and must take everything it uses from the TeldWorld it receives, since atoms and
// formulas are built through that world.
class TeldObligationTest : public TeldTwoWorldsTest {};

// The obligations of a refinement, printed as the expression manager built
// them: one conjunct per member in the implementation obligation, the other
// members' guarantees in each environment obligation, connections applied.
TEST_F(TeldObligationTest, ObligationsOfARefinement) {
  // The strings must match the printer's output exactly, spaces and brackets included. Both
  // subcontracts and environment follow the order of the subcontract list, so environment[i] is
  // the obligation for subcontracts[i].
  struct Case {
    const char* name;
    const char* text;
    const char* component;
    std::vector<std::string> subcontracts;
    std::string implementation;
    std::vector<std::string> environment;
  };
  // Each obligation describes a violation, so it is satisfiable exactly when the refinement fails.
  // Implementation: all members hold and the parent's "assumption implies guarantee" does not.
  // Environment of s1.a: the guarantee of s2.a and the parent's G cmd hold, but s1.a's own
  // assumption, F s1.i read as F cmd, does not. A subcontract's guarantee already has the form !A
  // | G, which is why !( F cmd) appears twice in the first conjunct.
  const std::vector<Case> cases = {
      {"two members in one type",
       kPoPipeline,
       "sys",
       {"s1.a:  F s1.i / (!( F s1.i) |  F s1.o)", "s2.a:  F s2.i / (!( F s2.i) |  F s2.o)"},
       "(((!( F cmd) | (!( F cmd) |  F s1.o)) & (!( F s1.o) | (!( F s1.o) |  F s2.o))) & !(!( G cmd) |  F s2.o))",
       {"(((!( F s1.o) |  F s2.o) &  G cmd) & !( F cmd))", "(((!( F cmd) |  F s1.o) &  G cmd) & !( F s1.o))"}},
      {"a single member leaves TRUE for the other guarantees",
       "COMPONENT sys system\n"
       "INTERFACE\n"
       "  INPUT PORT cmd : boolean;\n"
       "  CONTRACT c assume : G cmd; guarantee : F cmd;\n"
       "REFINEMENT\n"
       "  SUB s1 : stage;\n"
       "  CONNECTION s1.i := cmd;\n"
       "  CONTRACT c REFINEDBY s1.a;\n"
       "COMPONENT stage\n"
       "INTERFACE\n"
       "  INPUT PORT i : boolean;\n"
       "  OUTPUT PORT o : boolean;\n"
       "  CONTRACT a assume : F i; guarantee : F o;\n",
       "sys",
       {"s1.a:  F s1.i / (!( F s1.i) |  F s1.o)"},
       "((!( F cmd) | (!( F cmd) |  F s1.o)) & !(!( G cmd) |  F cmd))",
       {"( G cmd & !( F cmd))"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    in_both([&](TeldWorld& w) {
      TeldSpec_ptr spec = w.compile(k.text);
      ASSERT_NE(spec, nullptr) << w.errors();
      TeldComponent_ptr comp = TeldSpec_get_component(spec, w.atom(k.component));
      TeldContract_ptr c = TeldComponent_get_contract(comp, w.atom("c"));
      ASSERT_NE(c, nullptr);
      // Declared outside the guarded call because the results are checked, and the contracts
      // released, after it returns. guarded yields false when the code inside fails, and
      // w.errors() then supplies the text for the assertion.
      Olist_ptr subs = nullptr;
      std::string imp;
      std::vector<std::string> envs;
      ASSERT_TRUE(w.guarded([&] {
        // The list has to exist before either builder runs, as both take it. The environment
        // builder also takes one element of that same list, the member whose assumption is to be
        // shown; the guarantees it joins are those of the remaining elements.
        subs = TeldRefinement_get_subcontracts_contextualized(spec, comp, c);
        imp = w.show(TeldRefinement_build_PO_implementation(spec, comp, c, Nil, subs));
        for (Oiter it = Olist_first(subs); !Oiter_is_end(it); it = Oiter_next(it)) {
          envs.push_back(w.show(TeldRefinement_build_PO_environment(
              spec, comp, c, static_cast<TeldContract_ptr>(Oiter_element(it)), Nil, subs)));
        }
      })) << w.errors();
      // The subcontracts still speak of the instance's own ports, such as s1.i. Connections are
      // applied when the obligations are built, which is why the same port reads cmd in the
      // implementation string.
      EXPECT_EQ(po_contract_texts(w, subs), k.subcontracts);
      EXPECT_EQ(imp, k.implementation);
      EXPECT_EQ(envs, k.environment);
      po_drop_contracts(subs);
      TeldSpec_destroy(spec);
    });
  }
}

// The constraint of the component joins both obligations; an unrefined
// contract has no subcontracts.
TEST_F(TeldObligationTest, ConstraintJoinsAndUnrefinedContractsHaveNoMembers) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kPoPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    TeldComponent_ptr sys = TeldSpec_get_component(spec, w.atom("sys"));
    TeldContract_ptr c = TeldComponent_get_contract(sys, w.atom("c"));
    // Set before the obligation is built, since the builder reads it from the component. It has
    // the same text as the assumption of c, so the expected string holds G cmd twice.
    TeldComponent_set_constraint(sys, w.formula("G cmd"));
    Olist_ptr subs = nullptr;
    std::string env;
    ASSERT_TRUE(w.guarded([&] {
      subs = TeldRefinement_get_subcontracts_contextualized(spec, sys, c);
      env = w.show(TeldRefinement_build_PO_environment(
          spec, sys, c, static_cast<TeldContract_ptr>(Oiter_element(Olist_first(subs))), Nil, subs));
    })) << w.errors();
    // This is the s1.a environment string of the previous test with one more conjunct around it:
    // the inner G cmd is the assumption of c, the outer one the constraint.
    EXPECT_EQ(env, "((((!( F s1.o) |  F s2.o) &  G cmd) & !( F cmd)) &  G cmd)");
    po_drop_contracts(subs);
    TeldComponent_ptr stage = TeldSpec_get_component(spec, w.atom("stage"));
    Olist_ptr none =
        TeldRefinement_get_subcontracts_contextualized(spec, stage, TeldComponent_get_contract(stage, w.atom("a")));
    EXPECT_EQ(Olist_get_size(none), 0);
    // An unrefined contract gives an empty list rather than null. The list still has to be
    // destroyed, but there are no contracts in it to release first.
    Olist_destroy(none);
    TeldSpec_destroy(spec);
  });
}

// The leaf walk descends through refined members and keeps unrefined ones;
// grouping by type collects the contract names of each sub-component type.
TEST_F(TeldObligationTest, LeafMembersAndGroupsByType) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kPoTwoLevels);
    ASSERT_NE(spec, nullptr) << w.errors();
    TeldComponent_ptr top = TeldSpec_get_component(spec, w.atom("top"));
    TeldContract_ptr c = TeldComponent_get_contract(top, w.atom("c"));
    // Must be a valid set before the walk, which receives its address. It stays with the caller,
    // so it is released below separately from the contract list.
    Set_t leaves = Set_MakeEmpty();
    Olist_ptr subs = nullptr;
    ASSERT_TRUE(w.guarded([&] { subs = TeldRefinement_get_leaf_subcontracts_contextualized(spec, top, c, &leaves); }))
        << w.errors();
    // Collected in a set so that the order of the walk does not matter. The path grows with each
    // level: d of Leaf, under l, under m, becomes m.l.d and its port y becomes m.l.y.
    std::set<std::string> ids;
    for (const std::string& t : po_contract_texts(w, subs)) ids.insert(t);
    EXPECT_EQ(ids, (std::set<std::string>{"m.l.d:  F m.l.y / (!( F m.l.y) |  G m.l.y)",
                                          "n.d:  F n.y / (!( F n.y) |  G n.y)"}));
    Set_ReleaseSet(leaves);
    po_drop_contracts(subs);

    // Keys are component types, not instances: m.b is filed as b under Mid and n.d as d under
    // Leaf. The m.l.d of the deeper level would add the same name to Leaf, so one member is
    // expected there either way.
    hash_ptr groups = nullptr;
    ASSERT_TRUE(w.guarded([&] { groups = TeldRefinement_get_contract_refinement_grouped_by_comp_type(spec, top, c); }))
        << w.errors();
    for (const char* type : {"Mid", "Leaf"}) {
      // The table stores its values as nodes, hence the cast back to a set. A type without an
      // entry gives a null value, which is caught before the set is used.
      auto names = reinterpret_cast<Set_t>(find_assoc(groups, w.atom(type)));
      ASSERT_NE(names, nullptr) << type;
      EXPECT_EQ(Set_GiveCardinality(names), 1) << type;
      EXPECT_TRUE(Set_IsMember(names, w.atom(type[0] == 'M' ? "b" : "d"))) << type;
      // The sets belong to the caller and are released one by one here, because once the table is
      // freed they can no longer be reached through it.
      Set_ReleaseSet(names);
    }
    free_assoc(groups);
    TeldSpec_destroy(spec);
  });
}

// A member whose path names no sub-instance fails with the path; under an
// asynchronous parent the subcontracts are read at their instance's moves.
TEST_F(TeldObligationTest, UnknownInstancesFailAndAsynchronousParentsStutter) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kPoPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    TeldComponent_ptr sys = TeldSpec_get_component(spec, w.atom("sys"));
    TeldContract_ptr c = TeldComponent_get_contract(sys, w.atom("c"));
    // Builds the path s9.a as nested DOT nodes starting from Nil, the shape of a member reference.
    // The pipeline declares only s1 and s2, so looking up s9 must fail.
    Set_t bad = Set_MakeSingleton(w.normal(w.op(DOT, w.op(DOT, Nil, w.atom("s9")), w.atom("a"))));
    TeldComponent_update_refinedby(sys, w.atom("c"), bad);
    Olist_ptr subs = nullptr;
    EXPECT_FALSE(w.guarded([&] { subs = TeldRefinement_get_subcontracts_contextualized(spec, sys, c); }));
    EXPECT_NE(w.errors().find("Error: sub component not defined: s9"), std::string::npos);
    // sys and c belong to this specification, so both are fetched again after the next compile.
    // subs is still null, because the failed call never reached the assignment, and there is
    // nothing to drop.
    TeldSpec_destroy(spec);

    std::string text(kPoPipeline);
    // The count 10 is the length of "REFINEMENT". The word occurs once in the text, as REFINEDBY
    // does not match it, so only the header of sys changes.
    text.replace(text.find("REFINEMENT"), 10, "ASYNC REFINEMENT");
    spec = w.compile(text);
    ASSERT_NE(spec, nullptr) << w.errors();
    sys = TeldSpec_get_component(spec, w.atom("sys"));
    c = TeldComponent_get_contract(sys, w.atom("c"));
    ASSERT_TRUE(w.guarded([&] { subs = TeldRefinement_get_subcontracts_contextualized(spec, sys, c); })) << w.errors();
    const std::vector<std::string> texts = po_contract_texts(w, subs);
    // Under the asynchronous parent F s1.i becomes F (!s1.stutter & s1.i): the input counts only
    // in steps where s1 moves. The output s1.o is left as it is. The expected text goes through
    // w.formula and w.show, so it is printed the same way as the result.
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        w.show(w.formula("s1.a")) + ": " + w.show(w.formula("F (!s1.stutter & s1.i)")) + " / " +
                            w.show(w.formula("!(F (!s1.stutter & s1.i)) | F s1.o"))),
              texts.end())
        << texts[0] << "\n"
        << texts[1];
    node_ptr po = Nil;
    ASSERT_TRUE(w.guarded([&] { po = TeldRefinement_build_PO_implementation(spec, sys, c, Nil, subs); }));
    // No connection assigns stutter, so it must survive the substitution that replaces the
    // connected ports.
    EXPECT_TRUE(TeldNode_is_var_in_formula(po, w.atom("stutter"))) << w.show(po);
    po_drop_contracts(subs);
    TeldSpec_destroy(spec);
  });
}

// A decided obligation becomes a proof-obligation property named after the
// contract (and subcontract) with the status its verdict gives.
TEST_F(TeldObligationTest, DecidedObligationsBecomeProperties) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kPoPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    TeldComponent_ptr sys = TeldSpec_get_component(spec, w.atom("sys"));
    TeldContract_ptr c = TeldComponent_get_contract(sys, w.atom("c"));
    Olist_ptr subs = TeldRefinement_get_subcontracts_contextualized(spec, sys, c);
    auto s1 = static_cast<TeldContract_ptr>(Oiter_element(Olist_first(subs)));
    TeldPropDbAccessor_ptr dba = TeldPropPkg_get_accessor(w.env);
    ASSERT_NE(dba, nullptr);
    struct Case {
      CrrVerdict verdict;
      TeldRefinementProofType type;
      const char* name;
      TeldPropStatus status;
    };
    // Names are component.contract plus a suffix: _imp for the implementation, _env_ and the
    // subcontract's id for an environment, as in sys.c_env_s1.a. They repeat across cases, so the
    // loop finds each property by the index returned, not by name.
    const Case cases[] = {
        {CRR_VERDICT_OK, TELD_PO_IMPLEMENTATION, "sys.c_imp", TELD_PROP_STATUS_OK},
        {CRR_VERDICT_BOUND_OK, TELD_PO_ENVIRONMENT, "sys.c_env_s1.a", TELD_PROP_STATUS_BOUND_OK},
        {CRR_VERDICT_NOT_OK, TELD_PO_IMPLEMENTATION, "sys.c_imp", TELD_PROP_STATUS_NOT_OK},
        {CRR_VERDICT_UNKNOWN, TELD_PO_ENVIRONMENT, "sys.c_env_s1.a", TELD_PROP_STATUS_UNKNOWN},
        {CRR_VERDICT_INCONSISTENT, TELD_PO_IMPLEMENTATION, "sys.c_imp", TELD_PROP_STATUS_INCONSISTENT},
    };
    for (const Case& k : cases) {
      int index = -1;
      ASSERT_TRUE(w.guarded([&] {
        // s1 is passed for both kinds of obligation, but an implementation property must not
        // record it; the last check of the loop expects a subcontract for environment obligations
        // only.
        index = TeldRefinement_prepare_and_add_proof_oblig_prop(spec, w.formula("F cmd"), sys, c, s1, k.type, Nil,
                                                                k.verdict, true);
      })) << w.errors();
      ASSERT_GE(index, 0);
      TeldProp_ptr p = TeldPropDbAccessor_get_prop_at_index(dba, index);
      EXPECT_EQ(w.show(Prop_get_name(TeldProp_get_prop(p))), k.name);
      EXPECT_EQ(TeldProp_get_category_prop(p), TELD_PROP_PROOF_OBLIG);
      EXPECT_EQ(TeldProp_get_status(p), k.status);
      EXPECT_EQ(TeldProp_get_subcontract(p) != nullptr, k.type == TELD_PO_ENVIRONMENT);
    }
    // A verdict value that maps to no status must make the call fail instead of adding a property
    // with an arbitrary one.
    EXPECT_FALSE(w.guarded([&] {
      TeldRefinement_prepare_and_add_proof_oblig_prop(spec, w.formula("F cmd"), sys, c, s1, TELD_PO_IMPLEMENTATION, Nil,
                                                      static_cast<CrrVerdict>(9), true);
    }));
    w.errors();
    po_drop_contracts(subs);
    TeldSpec_destroy(spec);
  });
}

// Obligation files: named by contract or by counter, created only when no
// file (nor a symbolic link) stands at the name; long names are whole.
TEST_F(TeldObligationTest, ObligationFilesAreNeverOverwritten) {
  in_both([&](TeldWorld& w) {
    TeldSpec_ptr spec = w.compile(kPoPipeline);
    ASSERT_NE(spec, nullptr) << w.errors();
    TeldComponent_ptr sys = TeldSpec_get_component(spec, w.atom("sys"));
    TeldContract_ptr c = TeldComponent_get_contract(sys, w.atom("c"));
    Olist_ptr subs = TeldRefinement_get_subcontracts_contextualized(spec, sys, c);
    auto s1 = static_cast<TeldContract_ptr>(Oiter_element(Olist_first(subs)));
    TeldTempDir tmp("teld_po");
    ASSERT_TRUE(tmp.made());
    const std::string dir = tmp.str();
    const std::string qct = dir + "/sys.qct";
    char* path = nullptr;
    // The third field selects the kind of file: null gives the suffix _i, a subcontract gives _e_
    // and its id. With the component and contract names this yields sys.qct_sys_c_i.duz and
    // sys.qct_sys_c_e_s1.a.duz.
    TeldRefinementFileInfo imp{qct.c_str(), c, nullptr};
    TeldRefinementFileInfo env{qct.c_str(), c, s1};
    {
      teld::OutputBatch batch;
      ASSERT_TRUE(w.guarded([&] {
        TeldRefinement_open_file_for_proof_obligation(spec, batch, sys, ".duz", &path, &imp);
      })) << w.errors();
      po_commit(batch);
    }
    EXPECT_EQ(std::string(path), qct + "_sys_c_i.duz");
    struct stat made;
    EXPECT_EQ(::stat(path, &made), 0);
    // The path is a separate allocation that outlives the batch and belongs to the caller. It is
    // freed before the variable is reused for the next opening.
    MMfree(path);
    {
      teld::OutputBatch batch;
      ASSERT_TRUE(w.guarded([&] {
        TeldRefinement_open_file_for_proof_obligation(spec, batch, sys, ".duz", &path, &env);
      })) << w.errors();
      po_commit(batch);
    }
    EXPECT_EQ(std::string(path), qct + "_sys_c_e_s1.a.duz");
    MMfree(path);
    // A second writing stops on the first existing file.
    {
      teld::OutputBatch batch;
      EXPECT_FALSE(
          w.guarded([&] { TeldRefinement_open_file_for_proof_obligation(spec, batch, sys, ".duz", &path, &imp); }));
    }
    EXPECT_NE(w.errors().find(std::string("Error: will not overwrite file '").append(qct).append("_sys_c_i.duz'")),
              std::string::npos);

    unsigned counter = 0;
    // With "_0.smv" the file name has 206 characters, long enough to show up a truncated buffer
    // yet within the usual limit of 255 for one name.
    const std::string base = dir + "/" + std::string(200, 'b');
    {
      teld::OutputBatch batch;
      ASSERT_TRUE(w.guarded([&] {
        TeldRefinement_open_file_with_counter(w.env, batch, base.c_str(), &counter, ".smv", &path);
      })) << w.errors();
      po_commit(batch);
    }
    EXPECT_EQ(std::string(path), base + "_0.smv");
    // The counter is used for the name first and advanced afterwards: 0 gives _0.smv and leaves 1,
    // so the next opening will try _1.smv, where the link is placed below.
    EXPECT_EQ(counter, 1u);
    MMfree(path);
    // A symbolic link at the next name is refused, its target untouched.
    const std::string target = dir + "/target";
    // The link dangles, as target is never created. A check that follows links would find no file,
    // and opening through the link would create target, so the refusal must look at the link
    // itself.
    ASSERT_EQ(::symlink(target.c_str(), (base + "_1.smv").c_str()), 0);
    {
      teld::OutputBatch batch;
      EXPECT_FALSE(w.guarded(
          [&] { TeldRefinement_open_file_with_counter(w.env, batch, base.c_str(), &counter, ".smv", &path); }));
    }
    EXPECT_NE(w.errors().find("will not overwrite"), std::string::npos);
    struct stat st;
    // lstat has to fail here: target must still not exist after the refused opening.
    EXPECT_NE(::lstat(target.c_str(), &st), 0);
    po_drop_contracts(subs);
    TeldSpec_destroy(spec);
  });
}

// The copy of a component's table keeps its layers and symbols in order,
// less the targets of its connections; a define reads through them.
TEST_F(TeldObligationTest, SymbolTableCopyLeavesConnectionTargetsOut) {
  in_both([&](TeldWorld& w) {
    // Three symbols are connection targets: s1.i, out and mode. s1.o is only read by a connection,
    // so it stays in the copy, and mode brings in the constants idle and busy.
    TeldSpec_ptr spec = w.compile(
        "COMPONENT sys system\n"
        "INTERFACE\n"
        "  INPUT PORT cmd : boolean;\n"
        "  OUTPUT PORT out : boolean;\n"
        "  OUTPUT PORT mode : {idle, busy};\n"
        "  CONTRACT c assume : TRUE; guarantee : F out;\n"
        "REFINEMENT\n"
        "  SUB s1 : stage;\n"
        "  DEFINE both := s1.i & s1.o;\n"
        "  CONNECTION s1.i := cmd;\n"
        "  CONNECTION out := s1.o;\n"
        "  CONNECTION mode := idle;\n"
        "COMPONENT stage\n"
        "INTERFACE\n"
        "  INPUT PORT i : boolean;\n"
        "  OUTPUT PORT o : boolean;\n"
        "  CONTRACT a assume : TRUE; guarantee : F o;\n");
    ASSERT_NE(spec, nullptr) << w.errors();
    TeldComponent_ptr sys = TeldSpec_get_component(spec, w.atom("sys"));
    SymbTable_ptr source = TeldComponent_get_symb_table(sys);
    SymbTable_ptr copy = nullptr;
    ASSERT_TRUE(w.guarded([&] { copy = Teld_Refinement_compute_symb_table(sys); })) << w.errors();
    NodeList_ptr layers = SymbTable_get_layers(source);
    for (ListIter it = NodeList_get_first_iter(layers); !ListIter_is_end(it); it = ListIter_get_next(it)) {
      auto layer = static_cast<SymbLayer_ptr>(NodeList_get_elem_at(layers, it));
      const char* name = SymbLayer_get_name(layer);
      SymbLayer_ptr mine = SymbTable_get_layer(copy, name);
      ASSERT_NE(mine, nullptr) << name;
      // Expected is the source layer in its own order without the three targets. Comparing vectors
      // checks both which symbols were copied and the order in which they were added.
      std::vector<std::string> expected;
      std::vector<std::string> got;
      SymbLayerIter iter;
      for (SymbLayer_gen_iter(layer, &iter, STT_ALL); !SymbLayer_iter_is_end(layer, &iter);
           SymbLayer_iter_next(layer, &iter)) {
        const std::string s = w.show(SymbLayer_iter_get_symbol(layer, &iter));
        if (s != "out" && s != "mode" && s != "s1.i") expected.push_back(s);
      }
      for (SymbLayer_gen_iter(mine, &iter, STT_ALL); !SymbLayer_iter_is_end(mine, &iter);
           SymbLayer_iter_next(mine, &iter)) {
        got.push_back(w.show(SymbLayer_iter_get_symbol(mine, &iter)));
      }
      EXPECT_EQ(got, expected) << name;
    }
    // cmd may be kept as an input or as a state variable; what matters is that it is still
    // declared as a variable.
    EXPECT_TRUE(SymbTable_is_symbol_input_var(copy, w.top("cmd")) || SymbTable_is_symbol_state_var(copy, w.top("cmd")));
    EXPECT_FALSE(SymbTable_is_symbol_declared(copy, w.top("out")));
    // idle comes from the type of mode, which is itself left out, so the constant has to be
    // carried over separately from the variable.
    EXPECT_TRUE(SymbTable_is_symbol_constant(copy, w.atom("idle")));
    // The body s1.i & s1.o has s1.i replaced by its source cmd. Otherwise the define would refer
    // to a symbol the copy does not declare.
    EXPECT_EQ(w.show(SymbTable_get_define_body(copy, w.top("both"))), "(cmd & s1.o)");
    // The copy belongs to the caller and is destroyed here; source is the component's own table
    // and is not released separately.
    TeldSymbTable_destroy(copy);
    TeldSpec_destroy(spec);
  });
}
