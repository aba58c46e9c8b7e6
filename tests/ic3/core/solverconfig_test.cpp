// The five solver configurations of the IC3 engine: the settings each job
// cannot do without, against the user's settings; the model's features;
// where user settings come from and which one wins; private copies.
#include "ic3/core/optionsmanager.h"

using zolt::Configuration;
using zolt::ic3::OptionsManager;
using zolt::ic3::ZoltrixOptions;

namespace {

using Mode = OptionsManager::ZoltrixMode;
constexpr Mode kModes[] = {OptionsManager::SOLVER, OptionsManager::QELIM, OptionsManager::ITP, OptionsManager::ITPGEN,
                           OptionsManager::IC3SOLVER};

ZoltrixOptions cfg_of(const OptionsManager& m, Mode mode) { return m.zoltrixopts(mode); }

// One setting a job fixes: the key, the value a user gives against it, and
// whether the configuration still holds the job's value.
struct Fixed {
  const char* key;
  const char* user_value;
  bool (*holds)(const Configuration&);
};

struct JobFixed {
  Mode mode;
  std::vector<Fixed> fixed;
};

const std::vector<JobFixed>& fixed_settings() {
  static const std::vector<JobFixed> jobs = {
      {OptionsManager::SOLVER,
       {{"preprocessor.simplification", "63",
         [](const Configuration& c) { return c.preprocessor.simplification == 63 - 16; }}}},
      {OptionsManager::QELIM,
       {
           {"preprocessor.simplification", "16",
            [](const Configuration& c) { return c.preprocessor.simplification == 0; }},
           {"theory.eq_propagation", "true", [](const Configuration& c) { return !c.theory.eq_propagation; }},
           {"theory.euf.enabled", "true", [](const Configuration& c) { return !c.theory.euf.enabled; }},
           {"theory.arr.enabled", "true", [](const Configuration& c) { return !c.theory.arr.enabled; }},
           {"theory.bv.enabled", "true", [](const Configuration& c) { return !c.theory.bv.enabled; }},
           {"theory.fp.enabled", "true", [](const Configuration& c) { return !c.theory.fp.enabled; }},
           {"dpll.allsat_minimize_model", "false", [](const Configuration& c) { return c.dpll.allsat_minimize_model; }},
           {"model_generation", "false", [](const Configuration& c) { return c.model_generation; }},
           {"preprocessor.toplevel_propagation", "true",
            [](const Configuration& c) { return !c.preprocessor.toplevel_propagation; }},
           {"theory.la.split_rat_eq", "false", [](const Configuration& c) { return c.theory.la.split_rat_eq; }},
       }},
      {OptionsManager::ITP,
       {
           {"proof_generation", "false", [](const Configuration& c) { return c.proof_generation; }},
           {"interpolation", "false", [](const Configuration& c) { return c.interpolation; }},
           {"preprocessor.toplevel_propagation", "true",
            [](const Configuration& c) { return !c.preprocessor.toplevel_propagation; }},
           {"theory.bv.eager", "true", [](const Configuration& c) { return !c.theory.bv.eager; }},
           {"preprocessor.interpolation_ite_elimination", "false",
            [](const Configuration& c) { return c.preprocessor.interpolation_ite_elimination; }},
       }},
      {OptionsManager::ITPGEN,
       {
           {"proof_generation", "false", [](const Configuration& c) { return c.proof_generation; }},
           {"interpolation", "false", [](const Configuration& c) { return c.interpolation; }},
           {"theory.bv.eager", "true", [](const Configuration& c) { return !c.theory.bv.eager; }},
           {"preprocessor.interpolation_ite_elimination", "false",
            [](const Configuration& c) { return c.preprocessor.interpolation_ite_elimination; }},
       }},
      {OptionsManager::IC3SOLVER,
       {
           {"preprocessor.simplification", "63",
            [](const Configuration& c) { return c.preprocessor.simplification == 63 - 16 - 1; }},
           {"preprocessor.toplevel_propagation", "true",
            [](const Configuration& c) { return !c.preprocessor.toplevel_propagation; }},
       }},
  };
  return jobs;
}

TEST(IC3SolverConfigs, FixedSettingsBeatTheUsers) {
  for (const JobFixed& job : fixed_settings()) {
    for (const Fixed& f : job.fixed) {
      // Given in the job's own section and as a single setting for all jobs:
      // the job's fixed value stays.
      for (const char* section : {"zoltrix", OptionsManager::config_name(job.mode)}) {
        OptionsManager m;
        m.set_option(section, f.key, f.user_value);
        m.update_options(0);
        EXPECT_TRUE(f.holds(cfg_of(m, job.mode).config))
            << OptionsManager::config_name(job.mode) << " " << section << " " << f.key << " = " << f.user_value;
      }
    }
  }
}

TEST(IC3SolverConfigs, WithoutSettings) {
  OptionsManager m;
  const ZoltrixOptions solver_opts = cfg_of(m, OptionsManager::SOLVER);
  const Configuration& solver = solver_opts.config;
  const ZoltrixOptions qelim_opts = cfg_of(m, OptionsManager::QELIM);
  const Configuration& qelim = qelim_opts.config;
  const ZoltrixOptions itp_opts = cfg_of(m, OptionsManager::ITP);
  const Configuration& itp = itp_opts.config;
  const ZoltrixOptions itpgen_opts = cfg_of(m, OptionsManager::ITPGEN);
  const Configuration& itpgen = itpgen_opts.config;
  const ZoltrixOptions ic3_opts = cfg_of(m, OptionsManager::IC3SOLVER);
  const Configuration& ic3 = ic3_opts.config;
  const Configuration defaults;

  EXPECT_TRUE(qelim.model_generation);
  EXPECT_TRUE(qelim.dpll.allsat_minimize_model);
  EXPECT_FALSE(qelim.theory.euf.enabled);
  EXPECT_FALSE(qelim.theory.arr.enabled);
  EXPECT_FALSE(qelim.theory.bv.enabled);
  EXPECT_FALSE(qelim.theory.fp.enabled);
  EXPECT_FALSE(qelim.preprocessor.toplevel_propagation);
  EXPECT_FALSE(qelim.dpll.engine_flag);
  EXPECT_TRUE(qelim.theory.la.split_rat_eq);
  EXPECT_EQ(qelim.dpll.ghost_filtering, defaults.dpll.ghost_filtering);

  for (const Configuration* c : {&itp, &itpgen}) {
    EXPECT_TRUE(c->proof_generation);
    EXPECT_TRUE(c->interpolation);
    EXPECT_FALSE(c->theory.bv.eager);
    EXPECT_TRUE(c->preprocessor.interpolation_ite_elimination);
  }
  EXPECT_EQ(itpgen.theory.la.interpolation_mode, 2);
  EXPECT_EQ(itp.theory.la.interpolation_mode, defaults.theory.la.interpolation_mode);

  EXPECT_EQ(ic3.preprocessor.simplification & (1 | 16), 0);
  EXPECT_EQ(ic3.preprocessor.simplification | 1 | 16, defaults.preprocessor.simplification | 1 | 16);
  EXPECT_FALSE(ic3.preprocessor.toplevel_propagation);
  EXPECT_FALSE(ic3.dpll.engine_flag);
  EXPECT_TRUE(ic3.theory.bv.eager);
  EXPECT_TRUE(solver.theory.bv.eager);
  EXPECT_TRUE(solver.dpll.engine_flag);
  EXPECT_FALSE(solver.proof_generation);

  // The base settings of every job but quantifier elimination; an
  // unclassified model keeps EUF.
  for (const Configuration* c : {&solver, &itp, &itpgen, &ic3}) {
    EXPECT_FALSE(c->theory.la.split_rat_eq);
    EXPECT_TRUE(c->theory.la.pure_equality_filtering);
    EXPECT_TRUE(c->dpll.ghost_filtering);
    EXPECT_TRUE(c->theory.euf.enabled);
    EXPECT_EQ(c->preprocessor.simplification & 16, 0);
  }
  EXPECT_EQ(m.zoltrixopts(OptionsManager::SOLVER).reset_frequency, 1000);
}

TEST(IC3SolverConfigs, ModelFeaturesDecideEuf) {
  const unsigned arith = 0x2 | 0x40;  // integer arithmetic, nothing that needs EUF
  for (unsigned features : {arith, arith | 0x4, arith | 0x10, arith | 0x100, 0u}) {
    OptionsManager m;
    m.update_options(features);
    const bool rich = features != arith;
    for (Mode mode : {OptionsManager::SOLVER, OptionsManager::ITP, OptionsManager::ITPGEN, OptionsManager::IC3SOLVER}) {
      EXPECT_EQ(cfg_of(m, mode).config.theory.euf.enabled, rich) << features << " " << mode;
    }
    EXPECT_FALSE(cfg_of(m, OptionsManager::QELIM).config.theory.euf.enabled);
  }
  // A user setting turns it back on, but never for quantifier elimination.
  OptionsManager m;
  m.set_option("zoltrix", "theory.euf.enabled", "true");
  m.update_options(arith);
  EXPECT_TRUE(cfg_of(m, OptionsManager::SOLVER).config.theory.euf.enabled);
  EXPECT_TRUE(cfg_of(m, OptionsManager::IC3SOLVER).config.theory.euf.enabled);
  EXPECT_FALSE(cfg_of(m, OptionsManager::QELIM).config.theory.euf.enabled);
}

TEST(IC3SolverConfigs, WhereUserSettingsComeFrom) {
  // A base setting gives way to the user's.
  {
    OptionsManager m;
    m.set_option("zoltrix-solver", "theory.la.split_rat_eq", "true");
    m.update_options(0);
    EXPECT_TRUE(cfg_of(m, OptionsManager::SOLVER).config.theory.la.split_rat_eq);
  }
  // A job's section reaches its own job and, as the solver's settings stay
  // in force through one update, the jobs derived after it.
  {
    OptionsManager m;
    m.set_option("zoltrix-itp", "dpll.restart_initial", "77");
    m.update_options(0);
    const int before = Configuration().dpll.restart_initial;
    EXPECT_EQ(cfg_of(m, OptionsManager::SOLVER).config.dpll.restart_initial, before);
    EXPECT_EQ(cfg_of(m, OptionsManager::QELIM).config.dpll.restart_initial, before);
    for (Mode mode : {OptionsManager::ITP, OptionsManager::ITPGEN, OptionsManager::IC3SOLVER}) {
      EXPECT_EQ(cfg_of(m, mode).config.dpll.restart_initial, 77) << mode;
    }
  }
  // In one text, the default section is parsed after the job's section.
  {
    OptionsManager m;
    std::istringstream in("dpll.restart_initial = 5\n[zoltrix-solver]\ndpll.restart_initial = 9\n");
    ASSERT_TRUE(m.load(in));
    EXPECT_EQ(cfg_of(m, OptionsManager::SOLVER).config.dpll.restart_initial, 5);
  }
  // A single setting beats the text, whichever came first.
  for (bool single_first : {true, false}) {
    OptionsManager m;
    std::istringstream in("dpll.restart_initial = 5\n[zoltrix]\nreset_frequency = 30\n");
    if (single_first) m.set_option("zoltrix", "dpll.restart_initial", "3");
    ASSERT_TRUE(m.load(in));
    if (!single_first) {
      m.set_option("zoltrix", "dpll.restart_initial", "3");
      m.update_options(0);
    }
    for (Mode mode : kModes) {
      EXPECT_EQ(cfg_of(m, mode).config.dpll.restart_initial, 3) << single_first << " " << mode;
      EXPECT_EQ(m.zoltrixopts(mode).reset_frequency, 30);
    }
  }
  // A bad entry of the default section fails the update after the rest was
  // applied; the load reports it.
  {
    OptionsManager m;
    std::istringstream in("dpll.restart_initial = 4\nno.such.key = 1\n");
    EXPECT_FALSE(m.load(in));
    EXPECT_EQ(cfg_of(m, OptionsManager::SOLVER).config.dpll.restart_initial, 4);
  }
}

TEST(IC3SolverConfigs, EachCallerGetsItsOwnCopy) {
  OptionsManager m;
  const ZoltrixOptions qelim = m.zoltrixopts(OptionsManager::QELIM);
  const ZoltrixOptions itp = m.zoltrixopts(OptionsManager::ITP);
  // The first copy is still quantifier elimination's, not interpolation's.
  EXPECT_TRUE(qelim.config.model_generation);
  EXPECT_FALSE(qelim.config.interpolation);
  EXPECT_TRUE(itp.config.interpolation);
  // Its inner records belong to the copy itself.
  EXPECT_EQ(qelim.config.dpll.owner, &qelim.config);
  EXPECT_EQ(qelim.config.theory.la.owner, &qelim.config.theory);

  // Later settings and loads change the manager, not the copies taken.
  m.set_option("zoltrix", "dpll.restart_initial", "41");
  m.set_option("zoltrix", "reset_frequency", "12");
  m.update_options(0);
  std::istringstream in("");
  ASSERT_TRUE(m.load(in));
  EXPECT_EQ(m.zoltrixopts(OptionsManager::QELIM).config.dpll.restart_initial, 41);
  EXPECT_EQ(m.zoltrixopts(OptionsManager::QELIM).reset_frequency, 12);
  EXPECT_EQ(qelim.config.dpll.restart_initial, Configuration().dpll.restart_initial);
  EXPECT_EQ(qelim.reset_frequency, 1000);

  ZoltrixOptions assigned;
  assigned = itp;
  EXPECT_TRUE(assigned.config.interpolation);
  EXPECT_EQ(assigned.config.dpll.owner, &assigned.config);
}

}  // namespace
