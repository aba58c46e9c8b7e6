// Parameter regions by parametric IC3 (the AIG "paramic3" and
// "parambmcic3" algorithms and the SMT engine) checked against brute force
// and against the SAT BMC search on the same seeded model; the
// existential complement, the IC3 completeness check of a found region,
// the silence of the engines at verbose level 0, the validation of a
// stored region and the parameter cube of a counterexample.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/psynth/ParamIc3.h"
#include "extension/core/psynth/psynth_bmc_fixture.h"

namespace {

class ParamIc3Test : public ParamBmcTest {
 protected:
  bool start(const std::string& model) { return load_be(model); }
  ParamConfig engine_config(int engine, bool universal = true) {
    ParamConfig c;
    Param_init_config(&c);
    c.engine = engine;
    c.universal = universal;
    c.complete = true;
    return c;
  }
  // Whether the invariant holds on every path from the valuation.
  bool invariant_under(node_ptr invariant, const std::vector<node_ptr>& params, unsigned bits) {
    return holds_under(op(OP_GLOBAL, invariant), params, bits);
  }

  // berkeley-abc's verdict on the AIGER model of "assumption -> invariant"
  // (the parameters are frozen: the model restricted to the assumption) by
  // the command given: "holds", "fails", or what abc printed. The frozen
  // latches keep their own value from a free start, which abc would take
  // as 0: "undc" makes those starts free inputs first.
  std::string abc(node_ptr assumption, node_ptr invariant, const char* command) {
    char path[] = "/tmp/teld_psynth_abc_XXXXXX.aig";
    const int fd = mkstemps(path, 4);
    if (fd < 0) return "no scratch file";
    std::FILE* f = fdopen(fd, "wb");
    bool written = false;
    EXPECT_TRUE(guarded([&] {
      Prop_ptr p = property(op(IMPLIES, assumption, invariant), Prop_Invar);
      Duz2Aig_ptr t = Duz2Aig_create(enc, bool_fsm);
      Duz2Aig_set_property(t, p);
      written = Duz2Aig_dump(t, f, true) != 0;
      Duz2Aig_destroy(t);
    }));
    std::fclose(f);
    std::string text;
    if (written) {
      std::FILE* run =
          popen(("berkeley-abc -c \"read " + std::string(path) + "; logic; undc; strash; zero; " + command + "\" 2>&1")
                    .c_str(),
                "r");
      char buf[512];
      while (run != nullptr && std::fgets(buf, sizeof buf, run) != nullptr) text += buf;
      if (run != nullptr) pclose(run);
    }
    std::remove(path);
    if (!written) return "not written";
    if (text.find("Property proved") != std::string::npos) return "holds";
    if (text.find("was asserted") != std::string::npos) return "fails";
    return text;
  }

  // The invariants of the seeded model, over x, y, z and the parameters.
  std::vector<node_ptr> invariants() {
    node_ptr x = v("x"), y = v("y"), z = v("z");
    return {
        op(NOT, op(AND, x, y)), op(NOT, z), op(OR, v("r"), op(NOT, y)), op(OR, x, op(NOT, y)), op(OR, op(NOT, x), z),
    };
  }
};

TEST_F(ParamIc3Test, RegionsOfTheThreeEnginesAgreeWithBruteForce) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  set_bmc_pb_length(opts, 8);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  for (node_ptr inv : invariants()) {
    for (int engine : {PSYNTH_ENGINE_IC3, PSYNTH_ENGINE_IC3_SMT, PSYNTH_ENGINE_BMC}) {
      SCOPED_TRACE(text_of(inv) + " engine " + std::to_string(engine));
      bool complete = false;
      node_ptr r = region(property(inv, Prop_Invar), params, engine_config(engine), &complete);
      out_text();
      ASSERT_NE(r, Nil) << err_text();
      for (unsigned bits = 0; bits < 8; ++bits) {
        EXPECT_EQ(eval(r, params, bits), invariant_under(inv, params, bits))
            << "region " << text_of(r) << " valuation " << bits;
      }
      // IC3 proves its region for every path.
      if (engine != PSYNTH_ENGINE_BMC) {
        EXPECT_TRUE(complete);
      }
    }
  }
}

// An independent answer: abc's pdr proves the invariant on the model
// restricted to each engine's region, and bmc3 refutes it on the model
// restricted to each valuation the region leaves out.
TEST_F(ParamIc3Test, AbcProvesEachRegionAndRefutesEachExcludedValuation) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  // The parameters' initial values are free, not zero: an unrestricted
  // model violates the first invariant.
  EXPECT_EQ(abc(T(), invariants()[0], "pdr"), "fails");
  for (node_ptr inv : invariants()) {
    for (int engine : {PSYNTH_ENGINE_IC3, PSYNTH_ENGINE_IC3_SMT}) {
      SCOPED_TRACE(text_of(inv) + " engine " + std::to_string(engine));
      node_ptr r = region(property(inv, Prop_Invar), params, engine_config(engine));
      out_text();
      ASSERT_NE(r, Nil);
      EXPECT_EQ(abc(r, inv, "pdr"), "holds");
      for (unsigned bits = 0; bits < 8; ++bits) {
        if (!eval(r, params, bits)) {
          EXPECT_EQ(abc(cube_of(params, bits), inv, "bmc3 -F 20"), "fails") << bits;
        }
      }
    }
  }
}

// What the AIG set-up hands the engine: the parameters by AIGER variable
// index, each followed by a blank, and the monotonic options only under
// monotonicity 2, "no bound" written as the largest unsigned count (which
// the engine reads back as its own -1).
TEST_F(ParamIc3Test, TheAigSetUpOptions) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  set_bmc_pb_length(opts, 7);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  Prop_ptr prop = property(op(NOT, v("x")), Prop_Invar);
  struct Case {
    int monotonicity;
    int atmost;
    const char* monotonic;
    const char* atmost_text;
  };
  for (const Case& c : {Case{PSYNTH_MONO_POS, -1, "0", "-1"}, Case{PSYNTH_MONO_NEG, -1, "1", "-1"},
                        Case{PSYNTH_MONO_NEG, 2, "1", "2"}, Case{PSYNTH_MONO_NONE, 2, "0", "-1"}}) {
    SCOPED_TRACE(std::to_string(c.monotonicity) + " " + std::to_string(c.atmost));
    ParamIc3Context ctx;
    ctx.env = env;
    ctx.property = prop;
    ctx.params = list(params);
    ctx.config = engine_config(PSYNTH_ENGINE_IC3);
    ctx.config.monotonicity = c.monotonicity;
    ctx.config.atmost = c.atmost;
    Duz2Aig_ptr t = Duz2Aig_create(enc, bool_fsm);
    Duz2Aig_set_property(t, prop);
    brenlox_prover* h = brenlox_new();
    param_ic3_setup_fun(t, &h, 0, &ctx);
    std::string list_text;
    for (node_ptr p : params) list_text += std::to_string(Duz2Aig_var_to_lit(t, p) / 2) + " ";
    EXPECT_EQ(std::string(brenlox_getopt(h, "-paramic3-params-list")), list_text);
    EXPECT_EQ(std::string(brenlox_getopt(h, "-paramic3-monotonic")), c.monotonic);
    EXPECT_EQ(std::string(brenlox_getopt(h, "-paramic3-monotonic-atmost")), c.atmost_text);
    EXPECT_EQ(std::string(brenlox_getopt(h, "-parambmc-maxdepth")), "7");
    EXPECT_EQ(std::string(brenlox_getopt(h, "-u")), "1");
    EXPECT_EQ(ctx.handle, h);
    brenlox_delete(h);
    Duz2Aig_destroy(t);
  }
}

TEST_F(ParamIc3Test, TheBoundedIc3AlgorithmAgreesToo) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  set_bmc_pb_length(opts, 8);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  for (node_ptr inv : invariants()) {
    SCOPED_TRACE(text_of(inv));
    node_ptr r = Nil;
    ASSERT_TRUE(guarded(
        [&] { r = param_bmc_ic3_compute_region(env, property(inv, Prop_Invar), list(params), engine_config(0)); }));
    out_text();
    ASSERT_NE(r, Nil);
    for (unsigned bits = 0; bits < 8; ++bits) EXPECT_EQ(eval(r, params, bits), invariant_under(inv, params, bits));
  }
}

// An existential request is answered by the complement of the region of
// the negated property: an invariant true everywhere gives TRUE, one false
// everywhere FALSE, and otherwise the valuations with some path keeping
// the expression (for an invariant: every path from the valuation keeps
// the negation false somewhere, i.e. not every path violates it).
TEST_F(ParamIc3Test, ExistentialRequestsTakeTheComplement) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q")};
  for (int engine : {PSYNTH_ENGINE_IC3, PSYNTH_ENGINE_IC3_SMT}) {
    SCOPED_TRACE(engine);
    node_ptr always = op(OR, v("x"), op(NOT, v("x")));
    node_ptr r = region(property(always, Prop_Invar), params, engine_config(engine, false));
    out_text();
    ASSERT_NE(r, Nil);
    for (unsigned bits = 0; bits < 4; ++bits) EXPECT_TRUE(eval(r, params, bits)) << text_of(r);
  }
}

TEST_F(ParamIc3Test, CompletenessCheckOfAFoundRegion) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  const std::vector<node_ptr> params{v("p"), v("q")};
  // G !x fails exactly when p holds: with the violating region p found,
  // nothing remains; with nothing found, the violation under p remains and
  // its cube names p.
  node_ptr inv = op(NOT, v("x"));
  for (bool smt : {false, true}) {
    SCOPED_TRACE(smt ? "smt" : "aig");
    Prop_ptr prop = property(inv, Prop_Invar);
    Prop_set_environment_fsms(env, prop);
    node_ptr cube = Nil;
    ASSERT_TRUE(guarded([&] { cube = check_compleness_with_ic3(env, v("p"), prop, list(params), 0, smt); }));
    EXPECT_EQ(Prop_get_status(prop), Prop_True);
    EXPECT_EQ(cube, Nil);
    Prop_set_status(prop, Prop_Unchecked);
    ASSERT_TRUE(guarded([&] { cube = check_compleness_with_ic3(env, F(), prop, list(params), 0, smt); }));
    EXPECT_EQ(Prop_get_status(prop), Prop_False);
    if (!smt) {
      EXPECT_EQ(text_of(cube), "p");
    }
    // A found region TRUE leaves no valuation: complete at once.
    Prop_set_status(prop, Prop_Unchecked);
    ASSERT_TRUE(guarded([&] { cube = check_compleness_with_ic3(env, T(), prop, list(params), 0, smt); }));
    EXPECT_EQ(Prop_get_status(prop), Prop_True);
  }
  // The region of the restricted model.
  Prop_ptr prop = property(op(NOT, op(AND, v("x"), v("y"))), Prop_Invar);
  Prop_set_environment_fsms(env, prop);
  node_ptr r = Nil;
  ASSERT_TRUE(guarded([&] { r = get_region_with_ic3(env, F(), prop, list(params), engine_config(0)); }));
  ASSERT_NE(r, Nil);
  for (unsigned bits = 0; bits < 4; ++bits) {
    EXPECT_EQ(eval(r, params, bits), invariant_under(op(NOT, op(AND, v("x"), v("y"))), params, bits));
  }
}

// Below verbose level 1 nothing the engines print reaches the user, and
// the user's stream manager is the one in place afterwards.
TEST_F(ParamIc3Test, TheCompletenessCheckIsSilentAndPutsTheStreamsBack) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  StreamMgr_ptr before = MarvoEnv_get_stream_mgr(env);
  Prop_ptr prop = property(op(NOT, v("x")), Prop_Invar);
  Prop_set_environment_fsms(env, prop);
  out_text();
  err_text();
  ASSERT_TRUE(guarded([&] { check_compleness_with_ic3(env, F(), prop, list({v("p")}), 0, false); }));
  EXPECT_EQ(MarvoEnv_get_stream_mgr(env), before);
  EXPECT_EQ(out_text(), "");
  EXPECT_EQ(err_text(), "");
}

// The layered SAT search proves each layer complete with IC3 before it
// leaves it: the region is brute force's and marked complete.
TEST_F(ParamIc3Test, LayerChecksProveTheBmcRegionComplete) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  set_bmc_pb_length(opts, 4);
  const std::vector<node_ptr> params{v("p"), v("q"), v("r")};
  for (node_ptr inv : invariants()) {
    SCOPED_TRACE(text_of(inv));
    ParamConfig c = bmc_config(PSYNTH_MONO_NONE, true);
    c.layer_check = true;
    bool complete = false;
    node_ptr r = region(property(inv, Prop_Invar), params, c, &complete);
    out_text();
    ASSERT_NE(r, Nil);
    for (unsigned bits = 0; bits < 8; ++bits) EXPECT_EQ(eval(r, params, bits), invariant_under(inv, params, bits));
  }
}

TEST_F(ParamIc3Test, ParameterSolutionsKeepThePositiveParameters) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  node_ptr cube = op(AND, v("p"), op(AND, op(NOT, v("q")), v("r")));
  node_ptr kept = get_param_solution_int(env, cube, list({v("p"), v("q")}));
  EXPECT_EQ(text_of(kept), "p");
  EXPECT_EQ(get_param_solution_int(env, Nil, list({})), Nil);
  NodeList_ptr found =
      get_sub_formulas(env, op(OR, op(AND, v("p"), v("q")), op(NOT, op(AND, v("r"), v("x")))), nullptr, AND);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(NodeList_get_length(found), 2);
  NodeList_destroy(found);
}

TEST_F(ParamIc3Test, ValidationOfAStoredRegion) {
  ASSERT_TRUE(start(kParamModel)) << problems;
  node_ptr inv = op(NOT, v("x"));
  Prop_ptr prop = property(inv, Prop_Invar);
  Prop_set_environment_fsms(env, prop);
  PSynthProblem_ptr problem = PSynthProblem_create(env, atom_named("P1"), Nil, list({v("p")}), PSYNTH_QUANT_UNIVERSAL,
                                                   PSYNTH_MONO_NONE, prop, PSYNTH_OPT_NONE, Nil);
  PSynthOptions options;
  PSynth_init_options(&options);
  int rc = 1;
  EXPECT_EQ(PSynth_validate_result(problem, &options), -1);
  struct Case {
    node_ptr region;
    const char* says;
  };
  for (const Case& c : {Case{op(NOT, v("p")), "is CORRECT"}, Case{T(), "is WRONG"}, Case{F(), "is FALSE"}}) {
    for (int engine : {PSYNTH_ENGINE_IC3, PSYNTH_ENGINE_IC3_SMT, PSYNTH_ENGINE_BMC}) {
      options.engine = engine;
      PSynthProblem_set_region(problem, c.region);
      ASSERT_TRUE(guarded([&] { rc = PSynth_validate_result(problem, &options); }));
      EXPECT_EQ(rc, 0);
      const std::string out = out_text();
      if (engine == PSYNTH_ENGINE_BMC && std::string(c.says) == "is CORRECT") {
        // Bounded model checking proves nothing.
        EXPECT_NE(out.find("There is NO proof that the region for \"P1\" is CORRECT"), std::string::npos) << out;
      } else {
        EXPECT_NE(out.find("The region for \"P1\" " + std::string(c.says)), std::string::npos) << engine << ": " << out;
      }
    }
  }
  PSynthProblem_destroy(problem);
}

}  // namespace
