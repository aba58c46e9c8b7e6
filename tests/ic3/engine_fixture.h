// A working model over the engine's kind of term manager (a solver
// instance's, with its simplifier), with the options and the logger a
// prover is made with, for the tests that drive provers and checkers
// directly.
#ifndef TELD_TESTS_IC3_ENGINE_FIXTURE_H
#define TELD_TESTS_IC3_ENGINE_FIXTURE_H

#include "ic3/model/modelmanager.h"
#include "ic3/core/optionsmanager.h"
#include "smt/terms/utils/configuration.h"
#include "smt/api/environment.h"
#include "smt/terms/utils/logger.h"

#include <gtest/gtest.h>

#include <string>

namespace ic3_test {

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() : owner(&owner_config, false), m(*owner.get_term_manager()), mm(&m) {}

  const zolt::Term_* var(const std::string& name, const zolt::Type* type) {
    return m.make_constant(m.make_symbol(name, type));
  }

  zolt::Configuration owner_config;
  zolt::Environment owner;
  zolt::TermManager& m;
  zolt::ic3::ModelManager mm;
  zolt::ic3::OptionsManager opts;
  zolt::Logger logger;
};

}  // namespace ic3_test

#endif
