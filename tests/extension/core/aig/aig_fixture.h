// A core environment with the AIGER package started: AIGER texts read as
// the current model, the model built into its encodings and machines, and
// its properties checked by BDD, each verdict by property name.
#ifndef TELD_TESTS_EXTENSION_CORE_AIG_AIG_FIXTURE_H
#define TELD_TESTS_EXTENSION_CORE_AIG_AIG_FIXTURE_H

#include <cstdio>
#include <map>
#include <string>

#include "aig/aiger.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/compile/flat_model_fixture.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "extension/core/aig/Aig2Duz.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/aig/aig.h"
#include "teld_test_files.h"

class AigTest : public FlatModelTest {
 protected:
  void SetUp() override {
    FlatModelTest::SetUp();
    Aig_init(env);
  }
  void TearDown() override {
    Aig_quit(env);
    FlatModelTest::TearDown();
  }

  // Reads an AIGER text as the model; Aig_read_aig's status, -1 after a
  // fatal report.
  int read_aiger(const std::string& text, bool relational = false, bool recognition = false) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    int status = -1;
    if (!ErrorMgr_protect(errmgr, [&] { status = Aig_read_aig(env, f, "m.aag", relational, recognition); })) {
      status = -1;
    }
    std::fclose(f);
    return status;
  }

  Aig2Duz_ptr translator() { return AIG2DUZ(MarvoEnv_get_value(env, ENV_AIG2DUZ)); }

  // Encodings and machines of the model read; false after a fatal report.
  bool build() {
    return ErrorMgr_protect(errmgr, [&] {
      Compile_encode_variables(env, nullptr, false);
      Compile_create_flat_model(env);
      Compile_create_boolean_model(env);
      Compile_build_model(env, -1);
    });
  }

  // The properties of the database in index order: (name, formula text).
  std::vector<std::pair<std::string, std::string>> properties() {
    std::vector<std::pair<std::string, std::string>> out;
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    for (int i = 0; PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
      out.emplace_back(text_of(Prop_get_name(p)), text_of(Prop_get_expr(p)));
    }
    return out;
  }

  // BDD verdicts of every property of the database by name: true when it
  // holds.
  std::map<std::string, bool> verdicts() {
    std::map<std::string, bool> out;
    PropDbAccessor_ptr db = MarvoEnv_get_prop_db(env);
    for (int i = 0; PropDbAccessor_get_prop_at_index(db, i) != nullptr; ++i) {
      Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
      if (!ErrorMgr_protect(errmgr, [&] { Prop_verify(p); })) ADD_FAILURE() << "verifying: " << err_text();
      out[text_of(Prop_get_name(p))] = Prop_get_status(p) == Prop_True;
    }
    return out;
  }
};

#endif
