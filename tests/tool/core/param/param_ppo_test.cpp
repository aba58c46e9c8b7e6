// Parametric proof obligations against the ordinary ones: for every value
// of the parameter, the implementation obligation with the value put in
// is equivalent to the obligation of the instance the instantiator makes
// for it, and the environment obligation of an iterated refinement to the
// disjunction of the instances' environment obligations (some instance's
// assumption fails). Equivalence is decided by evaluating both formulas on
// every valuation of their ports. The parametric check's valid regions
// hold exactly the values whose instance obligations are unsatisfiable.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <algorithm>
#include <cstdio>

#include "checker/core/opt/opt.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/wff/ExprMgr.h"
#include "teld_test_capture.h"
#include "tool/core/compile/TeldSyntacticCheck.h"
#include "tool/core/dumpers/TeldSpecPrint.h"
#include "tool/core/model/ParamTeldContract.h"
#include "tool/core/parser/TeldParser.h"
#include "tool/core/utils/ParamNodes.h"
#include "tool/core/checks/TeldSat.h"
#include "tool/core/param/param_inst_fixture.h"
#include "tool/core/param/param_refinement/TeldParamRefinement.h"
#include "tool/core/param/param_refinement/TeldParamRefinementChecker.h"
#include "tool/core/param/param_refinement/TeldParamRefinementResult.h"
#include "tool/core/translate/TeldRefinement.h"
#include "tool/core/utils/TeldNames.h"
#include "tool/core/utils/TeldNode.h"

namespace {

// blk refines c by every element of an array of n leaves; @LEAF@ is the
// leaf's contract, @WIRING@ the connections of the leaves' inputs.
std::string ppo_spec(const std::string& leaf, const std::string& wiring, const std::string& top_assumption) {
  return "COMPONENT blk system\n"
         "INTERFACE\n"
         "  PARAMETER n : 1..3;\n"
         "  PARAMETER ASSUMPTIONS n >= 1;\n"
         "  INPUT PORT a : boolean;\n"
         "  OUTPUT PORT b : boolean;\n"
         "  CONTRACT c assume : " +
         top_assumption +
         "; guarantee : b;\n"
         "REFINEMENT\n"
         "  SUB x : array (n) of leaf;\n" +
         wiring +
         "  CONNECTION b := big_and(for 0 <= i < n, x[i].o);\n"
         "  CONTRACT c REFINEDBY x[i].c for 0 <= i < n;\n"
         "COMPONENT leaf\n"
         "INTERFACE\n"
         "  INPUT PORT i : boolean;\n"
         "  OUTPUT PORT o : boolean;\n"
         "  CONTRACT c " +
         leaf + ";\n";
}

class ParamPpoTest : public ParamInstTest {
 protected:
  void TearDown() override {
    if (ranges != nullptr) free_assoc(ranges);
    ParamInstTest::TearDown();
  }

  node_ptr clean(node_ptr f) { return w->normal(TeldNode_remove_nil_context_from_expr(w->env, f)); }

  // Whether f and g take the same value on every valuation of their
  // symbols (all boolean here); a valuation on which either is no
  // constant fails the test.
  // satisfiable: whether some valuation makes f true.
  bool equivalent(node_ptr f, node_ptr g, const std::string& what, bool* satisfiable) {
    *satisfiable = false;
    ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(w->env);
    std::vector<node_ptr> symbols;
    for (node_ptr e : {f, g}) {
      Set_t s = TeldNode_get_symbols_in_expr(e, Set_MakeEmpty());
      for (Set_Iterator_t it = Set_GetFirstIter(s); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
        auto* m = static_cast<node_ptr>(Set_GetMember(s, it));
        if (std::find(symbols.begin(), symbols.end(), m) == symbols.end()) symbols.push_back(m);
      }
      Set_ReleaseSet(s);
    }
    EXPECT_LE(symbols.size(), 14u) << what;
    for (unsigned bits = 0; bits < (1u << symbols.size()); ++bits) {
      node_ptr fv = f;
      node_ptr gv = g;
      for (size_t k = 0; k < symbols.size(); ++k) {
        node_ptr value = (bits >> k & 1u) != 0 ? ExprMgr_true(exprs) : ExprMgr_false(exprs);
        fv = TeldNode_substitute(w->nodes, fv, symbols[k], value);
        gv = TeldNode_substitute(w->nodes, gv, symbols[k], value);
      }
      fv = ExprMgr_simplify(exprs, TeldComponent_get_symb_table(comp("blk")), fv);
      gv = ExprMgr_simplify(exprs, TeldComponent_get_symb_table(comp("blk")), gv);
      const bool constants = (ExprMgr_is_true(exprs, fv) || ExprMgr_is_false(exprs, fv)) &&
                             (ExprMgr_is_true(exprs, gv) || ExprMgr_is_false(exprs, gv));
      if (!constants || fv != gv) {
        ADD_FAILURE() << what << ": differ on valuation " << bits << ":\n"
                      << w->show(f) << "\n"
                      << w->show(g) << "\n -> " << w->show(fv) << " / " << w->show(gv);
        return false;
      }
      if (ExprMgr_is_true(exprs, fv)) *satisfiable = true;
    }
    return true;
  }

  // The ordinary obligations of the instance for n = value: the
  // implementation one and the disjunction of the environment ones.
  std::pair<node_ptr, node_ptr> instance_obligations(const std::string& text, int value,
                                                     const std::string& parameter = "n") {
    TeldSpec_ptr ispec = w->compile(text, true);
    EXPECT_NE(ispec, nullptr) << w->errors();
    if (ispec == nullptr) return {Nil, Nil};
    const std::string assignment = parameter + " = " + std::to_string(value);
    int status = -1;
    EXPECT_TRUE(w->guarded([&] { status = TeldParser_ReadParamAssignmentsFromString(w->env, assignment.c_str()); }));
    Olist_ptr list = Olist_create();
    for (node_ptr l = w->normal(teld_parsed); status == 0 && l != Nil; l = cdr(l)) Olist_append(list, car(l));
    TeldInstantiator_ptr iinst = nullptr;
    std::string printed;
    EXPECT_TRUE(w->guarded([&] {
      iinst = Teld_Instantiate(ispec, TeldParamFileHandler_create(w->env, list));
      TeldSyntacticCheck_check_param_instantiations(iinst);
      TeldSpec_normalize(ispec);
      printed = teld_written_text([&](std::FILE* file) { TeldSpec_print(ispec, file); });
    })) << w->errors();
    if (iinst != nullptr) {
      TeldInstantiator_set_teld_spec(iinst, nullptr);
      TeldInstantiator_destroy(iinst);
    }
    TeldSpec_destroy(ispec);
    // The instance as a specification of its own, compiled in full.
    TeldSpec_ptr plain = w->compile(printed);
    EXPECT_NE(plain, nullptr) << printed << w->errors();
    if (plain == nullptr) return {Nil, Nil};
    node_ptr imp = Nil;
    node_ptr env = Nil;
    EXPECT_TRUE(w->guarded([&] {
      ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(w->env);
      TeldComponent_ptr top = TeldSpec_get_system(plain);
      imp = ExprMgr_false(exprs);
      env = ExprMgr_false(exprs);
      for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(top))) {
        if (!TeldComponent_is_contract_refined(top, c)) continue;
        Olist_ptr subs = TeldRefinement_get_subcontracts_contextualized(plain, top, c);
        imp = ExprMgr_or(exprs, imp, TeldRefinement_build_PO_implementation(plain, top, c, Nil, subs));
        for (TeldContract_ptr s : Olist_range<TeldContract_ptr>(subs)) {
          env = ExprMgr_or(exprs, env, TeldRefinement_build_PO_environment(plain, top, c, s, Nil, subs));
        }
        for (TeldContract_ptr s : Olist_range<TeldContract_ptr>(subs)) TeldContract_destroy(s);
        Olist_destroy(subs);
      }
    })) << w->errors();
    TeldSpec_destroy(plain);
    return {clean(imp), clean(env)};
  }

  // The parametric obligations of blk with n over 1..3.
  std::pair<node_ptr, node_ptr> parametric_obligations() {
    ranges = new_assoc();
    insert_assoc(ranges, w->atom("n"), w->op(CONS, w->num(1), w->num(3)));
    node_ptr imp = Nil;
    node_ptr env = Nil;
    EXPECT_TRUE(w->guarded([&] {
      ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(w->env);
      TeldComponent_ptr blk = comp("blk");
      imp = ExprMgr_false(exprs);
      env = ExprMgr_false(exprs);
      auto add = [&](void* c, bool parametric) {
        Set_t set = TeldParamRefinement_get_refinement(blk, c, parametric);
        if (set == nullptr) return;
        imp = ExprMgr_or(exprs, imp, TeldParamRefinement_build_imp_ppo(inst, blk, c, ranges, parametric));
        for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
          auto* element = static_cast<node_ptr>(Set_GetMember(set, it));
          env = ExprMgr_or(exprs, env, TeldParamRefinement_build_env_ppo(inst, blk, c, element, ranges, parametric));
        }
      };
      for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(blk))) add(c, false);
      for (ParamTeldContract_ptr c : Olist_range<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(blk))) {
        add(c, true);
      }
    })) << w->errors();
    return {clean(imp), clean(env)};
  }

  // The parametric check's regions for n = 1, 2, 3, as verdicts in the
  // form of check_every_value: per value, "i" when the implementation
  // outcome's valid region excludes it, "e" when an environment one does.
  std::string checked_regions(bool whole = false) {
    std::string out;
    w->set_option(TELD_OPT_DISCRETE_TIME, true);
    EXPECT_TRUE(w->guarded([&] {
      ParamRefinementChecker_ptr checker =
          ParamRefinementChecker_create(inst, TeldAssignmentsCollector_create(inst, w->env));
      ParamRefinementChecker_set_algorithm(checker, TeldEngine::Bdd);
      ParamRefinementChecker_set_assign_bound(checker, 256);
      ParamRefinementChecker_prepare(checker);
      if (whole) {
        ParamRefinementChecker_check_specification(checker);
      } else {
        ParamRefinementChecker_check_component_single(checker, w->atom("blk"));
      }
      ParamCheckRefinementResult_ptr result = ParamRefinementChecker_get_result(checker);
      TeldComponent_ptr blk = TeldSpec_get_component(ParamRefinementChecker_get_prepared_spec(checker), w->atom("blk"));
      ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(w->env);
      // Whether v lies in the valid region of an outcome.
      auto holds = [&](ParamCrrSingleResult_ptr r, int v) {
        EXPECT_NE(r, nullptr);
        if (r == nullptr) return false;
        node_ptr valid = TeldNode_substitute(w->nodes, clean(ParamCrrSingleResult_get_valid_param_region(r)),
                                             w->atom("n"), w->num(v));
        node_ptr invalid = TeldNode_substitute(w->nodes, clean(ParamCrrSingleResult_get_invalid_param_region(r)),
                                               w->atom("n"), w->num(v));
        valid = ExprMgr_simplify(exprs, TeldComponent_get_symb_table(blk), valid);
        invalid = ExprMgr_simplify(exprs, TeldComponent_get_symb_table(blk), invalid);
        // Every candidate is decided: in exactly one of the regions.
        EXPECT_NE(ExprMgr_is_true(exprs, valid), ExprMgr_is_true(exprs, invalid))
            << w->show(valid) << " / " << w->show(invalid);
        return ExprMgr_is_true(exprs, valid);
      };
      std::vector<ParamCrrSingleResult_ptr> imps;
      std::vector<ParamCrrSingleResult_ptr> envs;
      auto gather = [&](void* c, node_ptr id, bool parametric) {
        Set_t set = TeldParamRefinement_get_refinement(blk, c, parametric);
        if (set == nullptr) return;
        imps.push_back(ParamCheckRefinementResult_get_single_result(result, w->atom("blk"), id, Nil));
        for (Set_Iterator_t it = Set_GetFirstIter(set); !Set_IsEndIter(it); it = Set_GetNextIter(it)) {
          node_ptr sub = static_cast<node_ptr>(Set_GetMember(set, it));
          node_ptr guard = Nil;
          if (node_get_type(sub) == TELD_REFINEDBY_BODY) ParamNodes_split_refinedby_body(sub, &sub, &guard);
          envs.push_back(ParamCheckRefinementResult_get_single_result(result, w->atom("blk"), id, w->normal(sub)));
        }
      };
      for (TeldContract_ptr c : Olist_range<TeldContract_ptr>(TeldComponent_get_contract_list(blk))) {
        gather(c, TeldContract_get_id(c), false);
      }
      for (ParamTeldContract_ptr c : Olist_range<ParamTeldContract_ptr>(TeldComponent_get_param_contracts(blk))) {
        gather(c, ParamTeldContract_get_id(c), true);
      }
      for (int v = 1; v <= 3; ++v) {
        bool imp_fails = false;
        bool env_fails = false;
        for (ParamCrrSingleResult_ptr r : imps) imp_fails = imp_fails || !holds(r, v);
        for (ParamCrrSingleResult_ptr r : envs) env_fails = env_fails || !holds(r, v);
        out += std::string(imp_fails ? "i" : "") + (env_fails ? "e" : "") + (imp_fails || env_fails ? "" : "-");
        if (v < 3) out += " ";
      }
      ParamRefinementChecker_destroy(checker);
      ParamCheckRefinementResult_destroy(result);
    })) << w->errors();
    // Every counterexample stood for a candidate.
    EXPECT_EQ(w->errors().find("matches no candidate"), std::string::npos);
    return out;
  }

  // Both obligations, for every value of n, against the instance's.
  // Returns the verdicts for n = 1, 2, 3: per value "i" when the
  // implementation obligation is satisfiable (the step fails), "e" when the
  // environment one is, "-" for neither.
  std::string check_every_value(const std::string& text);

  hash_ptr ranges = nullptr;
};

TEST_F(ParamPpoTest, EveryValueGivesTheObligationsOfItsInstance) {
  struct Case {
    const char* leaf;
    const char* wiring;
    const char* top_assumption;
    const char* verdicts;
  } cases[] = {
      // Holds.
      {"assume : i; guarantee : o", "  CONNECTION x[i].i := a for 0 <= i < n;\n", "a", "- - -"},
      // The implementation fails.
      {"assume : i; guarantee : !o", "  CONNECTION x[i].i := a for 0 <= i < n;\n", "a", "i i i"},
      // The environment fails for every element, and so the implementation.
      {"assume : i; guarantee : o", "  CONNECTION x[i].i := a for 0 <= i < n;\n", "TRUE", "ie ie ie"},
      // The environment fails for x[0] alone, whose input is free: every
      // other instance's assumption holds.
      {"assume : i; guarantee : o", "  CONNECTION x[i].i := a for 1 <= i < n;\n", "a", "ie ie ie"},
      // A chain: x[i] reads x[i - 1], so each assumption needs the others'
      // guarantees.
      {"assume : i; guarantee : o",
       "  CONNECTION x[i].i := x[i - 1].o for 1 <= i < n;\n  CONNECTION x[i].i := a for 0 <= i < 1;\n", "a", "- - -"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(check_every_value(ppo_spec(c.leaf, c.wiring, c.top_assumption)), c.verdicts) << c.leaf << c.wiring;
  }
}

TEST_F(ParamPpoTest, AContractOverTheArrayFailsWhereOneOfItsInstancesFails) {
  // c[k] for every k below n, refined by the k-th leaf.
  const std::string head =
      "COMPONENT blk system\n"
      "INTERFACE\n"
      "  PARAMETER n : 1..3;\n"
      "  INPUT PORT a : array 0..2 of boolean;\n"
      "  OUTPUT PORT b : array 0..2 of boolean;\n";
  const std::string leaf =
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT i : boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT c assume : i; guarantee : o;\n";
  struct Case {
    const char* contract;
    const char* wiring;
    const char* verdicts;
  } cases[] = {
      {"  CONTRACT c [k] (forall k, 0 <= k < n) assume : a[k]; guarantee : b[k];\n",
       "  CONNECTION x[k].i := a[k] for 0 <= k < n;\n  CONNECTION b[k] := x[k].o for 0 <= k < n;\n", "- - -"},
      // The guarantee of the last instance is someone else's output.
      {"  CONTRACT c [k] (forall k, 0 <= k < n) assume : a[k]; guarantee : b[k];\n",
       "  CONNECTION x[k].i := a[k] for 0 <= k < n;\n  CONNECTION b[k] := x[0].o for 0 <= k < n;\n", "- i i"},
      // Guarded: no instance when n is 1; the free inputs fail both.
      {"  CONTRACT c [k] (forall k, 0 <= k < n) if n > 1 assume : TRUE; guarantee : b[k];\n",
       "  CONNECTION x[k].i := a[k] for 0 <= k < n;\n  CONNECTION b[k] := x[k].o for 0 <= k < n;\n", "- ie ie"},
  };
  for (const Case& c : cases) {
    const std::string contract = c.contract;
    const std::string refined = contract.substr(0, contract.find(" assume")) + " REFINEDBY x[k].c;\n";
    EXPECT_EQ(
        check_every_value(head + contract + "REFINEMENT\n  SUB x : array (n) of leaf;\n" + c.wiring + refined + leaf),
        c.verdicts)
        << contract << c.wiring;
  }
}

TEST_F(ParamPpoTest, LevelTwoTellsTheStepsAndTheObligations) {
  load(ppo_spec("assume : i; guarantee : o", "  CONNECTION x[i].i := a for 0 <= i < n;\n", "a"));
  const std::string text = logged_at(2, [&] { parametric_obligations(); });
  for (const char* line :
       {"Start building implementation proof obligation for contract 'c'\n", "Implementation proof obligation is '",
        "Start building environment proof obligation for refinement '", "Environment proof obligation is '",
        "Applying parametrized connections to proof obligation '", "removing quantifiers from ppo: '",
        "Applying parametrized ranges to proof obligation '"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // Below level 3 no step names.
  EXPECT_EQ(text.find("input value"), std::string::npos);
}

// The result made at creation goes when another replaces it before anyone
// took it (the sanitizer build reports a leak otherwise); a taken one stays
// the caller's.
TEST_F(ParamPpoTest, TheCheckerReleasesOnlyTheResultNobodyTook) {
  load(ppo_spec("assume : i; guarantee : o", "  CONNECTION x[i].i := a for 0 <= i < n;\n", "a"));
  ParamCheckRefinementResult_ptr other = ParamCheckRefinementResult_create(inst);
  ParamRefinementChecker_ptr checker =
      ParamRefinementChecker_create(inst, TeldAssignmentsCollector_create(inst, w->env));
  ParamRefinementChecker_set_result(checker, other);
  EXPECT_EQ(ParamRefinementChecker_get_result(checker), other);
  ParamRefinementChecker_destroy(checker);
  ParamCheckRefinementResult_destroy(other);
  checker = ParamRefinementChecker_create(inst, TeldAssignmentsCollector_create(inst, w->env));
  ParamCheckRefinementResult_ptr taken = ParamRefinementChecker_get_result(checker);
  ParamRefinementChecker_set_result(checker, nullptr);
  ParamRefinementChecker_destroy(checker);
  ParamCheckRefinementResult_destroy(taken);
}

// A parameter of a subcomponent decides the verdict: each of its values
// is in the valid region exactly when the instance's obligation holds.
TEST_F(ParamPpoTest, ASubcomponentsParameterSplitsTheRegions) {
  const std::string text =
      "COMPONENT blk system\n"
      "INTERFACE\n"
      "  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : b;\n"
      "REFINEMENT\n"
      "  SUB x : leaf;\n"
      "  CONNECTION b := x.o;\n"
      "  CONTRACT c REFINEDBY x.c;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  PARAMETER K : 1..3;\n"
      "  OUTPUT PORT y : array (K) of boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : K > 1 -> o;\n";
  load(text);
  w->set_option(TELD_OPT_DISCRETE_TIME, true);
  ParamCheckRefinementResult_ptr result = nullptr;
  ParamRefinementChecker_ptr checker = nullptr;
  ASSERT_TRUE(w->guarded([&] {
    checker = ParamRefinementChecker_create(inst, TeldAssignmentsCollector_create(inst, w->env));
    ParamRefinementChecker_set_algorithm(checker, TeldEngine::Bdd);
    ParamRefinementChecker_set_assign_bound(checker, 256);
    ParamRefinementChecker_prepare(checker);
    ParamRefinementChecker_check_specification(checker);
    result = ParamRefinementChecker_get_result(checker);
  })) << w->errors();
  EXPECT_EQ(w->errors().find("matches no candidate"), std::string::npos);
  ParamCrrSingleResult_ptr imp =
      ParamCheckRefinementResult_get_single_result(result, w->atom("blk"), w->atom("c"), Nil);
  ASSERT_NE(imp, nullptr);
  ExprMgr_ptr exprs = MarvoEnv_get_expr_mgr(w->env);
  std::string regions;
  std::string instances;
  for (int k = 1; k <= 3; ++k) {
    node_ptr valid = TeldNode_substitute(w->nodes, clean(ParamCrrSingleResult_get_valid_param_region(imp)),
                                         w->normal(w->op(DOT, w->atom("x"), w->atom("K"))), w->num(k));
    valid = ExprMgr_simplify(exprs, TeldComponent_get_symb_table(comp("blk")), valid);
    regions += ExprMgr_is_true(exprs, valid) ? "-" : (ExprMgr_is_false(exprs, valid) ? "i" : "?");
    const auto [iimp, ienv] = instance_obligations(text, k, "x.K");
    bool fails = false;
    EXPECT_TRUE(equivalent(iimp, iimp, "instance", &fails));
    instances += fails ? "i" : "-";
  }
  EXPECT_EQ(instances, "i--");
  EXPECT_EQ(regions, instances) << w->show(ParamCrrSingleResult_get_valid_param_region(imp));
  ParamRefinementChecker_destroy(checker);
  ParamCheckRefinementResult_destroy(result);
}

// A port whose range is written over parameters keeps its value in it.
TEST_F(ParamPpoTest, PortsOverParametricRangesStayInThem) {
  load(
      "COMPONENT blk system\n"
      "INTERFACE\n"
      "  PARAMETER n : 1..3;\n"
      "  INPUT PORT v : 0..n;\n"
      "  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : b | v = 2;\n"
      "REFINEMENT\n"
      "  SUB x : leaf;\n"
      "  CONNECTION b := x.o;\n"
      "  CONNECTION x.i := v;\n"
      "  CONTRACT c REFINEDBY x.c;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT i : 0..3;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : o;\n");
  const auto [imp, env] = parametric_obligations();
  // The range of v joins the obligation.
  const std::string shown = w->show(imp);
  EXPECT_NE(shown.find("v >= 0"), std::string::npos) << shown;
  EXPECT_NE(shown.find("v <= n"), std::string::npos) << shown;
}

void ppo_count_check(MarvoEnv_ptr, ReqanProxy_ptr, Set_t, Prop_ptr, CrrVerdict, void* arg) {
  ++*static_cast<int*>(arg);
}

// Obligations that simplify to FALSE hold without any engine call; the
// others are decided by the engine, one call per step of narrowing.
TEST_F(ParamPpoTest, ConstantObligationsNeedNoEngine) {
  struct Case {
    const char* leaf;
    const char* top_assumption;
    bool engine;
  } cases[] = {
      {"assume : TRUE; guarantee : TRUE", "TRUE", false},
      {"assume : i; guarantee : o", "a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.leaf);
    std::string text = ppo_spec(c.leaf, "  CONNECTION x[i].i := a for 0 <= i < n;\n", c.top_assumption);
    // The top guarantees nothing either in the first case.
    if (!c.engine) text.replace(text.find("guarantee : b"), 13, "guarantee : TRUE");
    load(text);
    int calls = 0;
    TeldSatCheckHook hook{ppo_count_check, &calls};
    TeldSat_set_check_hook(w->env, &hook);
    EXPECT_EQ(checked_regions(), "- - -");
    TeldSat_set_check_hook(w->env, nullptr);
    if (c.engine) {
      EXPECT_GT(calls, 0);
    } else {
      EXPECT_EQ(calls, 0);
    }
    TearDown();
    inst = nullptr;
    spec = nullptr;
    ranges = nullptr;
    SetUp();
  }
}

std::string ParamPpoTest::check_every_value(const std::string& text) {
  std::string verdicts;
  {
    SCOPED_TRACE(text);
    load(text);
    const auto [imp, env] = parametric_obligations();
    for (int v = 1; v <= 3; ++v) {
      SCOPED_TRACE("n = " + std::to_string(v));
      const auto [iimp, ienv] = instance_obligations(text, v);
      node_ptr n = w->atom("n");
      bool imp_fails = false;
      bool env_fails = false;
      EXPECT_TRUE(equivalent(TeldNode_substitute(w->nodes, imp, n, w->num(v)), iimp, "implementation", &imp_fails));
      EXPECT_TRUE(equivalent(TeldNode_substitute(w->nodes, env, n, w->num(v)), ienv, "environment", &env_fails));
      verdicts += std::string(imp_fails ? "i" : "") + (env_fails ? "e" : "") + (imp_fails || env_fails ? "" : "-");
      if (v < 3) verdicts += " ";
    }
    // The parametric check decides each value as the instance's
    // obligations do.
    EXPECT_EQ(checked_regions(), verdicts);
    // The check prepares a copy: a second one over the same
    // specification, walking the whole tree, gives the same regions.
    EXPECT_EQ(checked_regions(true), verdicts);
  }
  TearDown();
  inst = nullptr;
  spec = nullptr;
  ranges = nullptr;
  SetUp();
  return verdicts;
}

}  // namespace

namespace {

// A type under two parents is walked and checked once per walk: the
// engine calls of a walk of the whole tree are those of the two types
// checked alone, and a second walk by a new checker checks it again.
TEST_F(ParamPpoTest, ATypeUnderTwoParentsIsCheckedOncePerWalk) {
  load(
      "COMPONENT top system\n"
      "INTERFACE\n"
      "  INPUT PORT a : boolean;\n"
      "  OUTPUT PORT b : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (a -> b);\n"
      "REFINEMENT\n"
      "  SUB l : mid;\n"
      "  SUB r : mid;\n"
      "  CONNECTION l.i := a;\n"
      "  CONNECTION r.i := l.o;\n"
      "  CONNECTION b := r.o;\n"
      "  CONTRACT c REFINEDBY l.c, r.c;\n"
      "COMPONENT mid\n"
      "INTERFACE\n"
      "  INPUT PORT i : boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (i -> o);\n"
      "REFINEMENT\n"
      "  SUB x : leaf;\n"
      "  CONNECTION x.i := i;\n"
      "  CONNECTION o := x.o;\n"
      "  CONTRACT c REFINEDBY x.c;\n"
      "COMPONENT leaf\n"
      "INTERFACE\n"
      "  INPUT PORT i : boolean;\n"
      "  OUTPUT PORT o : boolean;\n"
      "  CONTRACT c assume : TRUE; guarantee : G (i -> o);\n");
  w->set_option(TELD_OPT_DISCRETE_TIME, true);
  auto calls_of = [&](const std::vector<const char*>& singles) {
    int calls = 0;
    TeldSatCheckHook hook{ppo_count_check, &calls};
    TeldSat_set_check_hook(w->env, &hook);
    EXPECT_TRUE(w->guarded([&] {
      ParamRefinementChecker_ptr checker =
          ParamRefinementChecker_create(inst, TeldAssignmentsCollector_create(inst, w->env));
      ParamRefinementChecker_set_algorithm(checker, TeldEngine::Bdd);
      ParamRefinementChecker_set_assign_bound(checker, 256);
      ParamRefinementChecker_prepare(checker);
      if (singles.empty()) {
        ParamRefinementChecker_check_specification(checker);
      } else {
        for (const char* name : singles) ParamRefinementChecker_check_component_single(checker, w->atom(name));
      }
      ParamCheckRefinementResult_destroy(ParamRefinementChecker_get_result(checker));
      ParamRefinementChecker_destroy(checker);
    })) << w->errors();
    TeldSat_set_check_hook(w->env, nullptr);
    return calls;
  };
  const int alone = calls_of({"top", "mid"});
  EXPECT_GT(alone, 0);
  EXPECT_EQ(calls_of({}), alone);
  EXPECT_EQ(calls_of({}), alone);
}

}  // namespace
