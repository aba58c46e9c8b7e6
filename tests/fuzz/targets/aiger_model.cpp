// Fuzz target: AIGER circuits read as flat models (the first byte picks
// assignments or relations, and the recognition of the monitor variables
// of circuits written from models). Every circuit read gives the
// properties of its sections; small ones are built by BDD, and each bad
// state's verdict must be the explicit reading's; every model is written
// back through the fast copy of its circuit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "../../extension/core/aig/explicit_aiger.h"
#include "aig/graph/aiger.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/compileModel.h"
#include "checker/core/opt/opt.h"
#include "checker/core/prob/prop/Prop.h"
#include "checker/core/prob/prop/PropDb.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/aig/Aig2Duz.h"
#include "extension/core/aig/Duz2Aig.h"
#include "extension/core/aig/aig.h"

namespace {

// A fresh environment per input: a model read stays in its environment.
struct Env {
  MarvoEnv_ptr env = MarvoEnv_create();
  Env() {
    CInit_init(env);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, std::fopen("/dev/null", "w"));
    StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, std::fopen("/dev/null", "w"));
    unset_batch(MarvoEnv_get_opts_handler(env));
    Aig_init(env);
  }
  ~Env() {
    Aig_quit(env);
    CInit_end(env);
    MarvoEnv_destroy(env);
  }
};

struct Circuit {
  aiger* a = aiger_init();
  ~Circuit() { aiger_reset(a); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static bool quiet = std::freopen("/dev/null", "w", stdout) != nullptr;
  (void)quiet;
  const bool relational = (data[0] & 1) != 0;
  const bool recognition = (data[0] & 2) != 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Circuit c;
  if (aiger_read_from_string(c.a, text) != nullptr) return 0;
  // A name longer than the name buffer ends the process by design.
  for (const auto* list : {&c.a->inputs, &c.a->latches, &c.a->outputs, &c.a->bad, &c.a->justice, &c.a->fairness}) {
    for (const aiger_symbol& s : *list) {
      if (s.name.size() > 300) return 0;
    }
  }
  Env e;
  std::FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (f == nullptr) return 0;
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(e.env);
  int status = -1;
  const bool ran =
      ErrorMgr_protect(errors, [&] { status = Aig_read_aig(e.env, f, "fuzz.aag", relational, recognition); });
  std::fclose(f);
  if (!ran) std::abort();  // refusals return 1; nothing is fatal
  if (status != 0) return 0;

  PropDbAccessor_ptr db = MarvoEnv_get_prop_db(e.env);
  int props = 0;
  while (PropDbAccessor_get_prop_at_index(db, props) != nullptr) ++props;
  const bool outputs_used = c.a->bad.empty() && c.a->justice.empty() && c.a->fairness.empty();
  const std::size_t expected = c.a->bad.size() + c.a->justice.size() + (outputs_used && !c.a->outputs.empty() ? 1 : 0);
  if (std::size_t(props) != expected) std::abort();

  // Small circuits: built, checked, and written back.
  if (c.a->inputs.size() + c.a->latches.size() > 10 || c.a->ands.size() > 300) return 0;
  if (!ErrorMgr_protect(errors, [&] {
        Compile_encode_variables(e.env, nullptr, false);
        Compile_create_flat_model(e.env);
        Compile_create_boolean_model(e.env);
        Compile_build_model(e.env, -1);
      })) {
    std::abort();
  }
  const bool recognised = Aig2Duz_is_recognised(AIG2DUZ(MarvoEnv_get_value(e.env, ENV_AIG2DUZ)));
  explicit_aiger::Circuit ex(c.a);
  for (int i = 0; i < props; ++i) {
    Prop_ptr p = PropDbAccessor_get_prop_at_index(db, i);
    if (!ErrorMgr_protect(errors, [&] { Prop_verify(p); })) std::abort();
    // The invariants follow the LTL properties, the bad states in file
    // order.
    if (!recognised && Prop_get_type(p) == Prop_Invar && !c.a->bad.empty()) {
      const std::size_t k = std::size_t(i) - c.a->justice.size();
      const bool holds = !ex.bad_reachable(c.a->bad[k].lit);
      if (holds != (Prop_get_status(p) == Prop_True)) std::abort();
    }
    Duz2Aig_ptr t = nullptr;
    if (!ErrorMgr_protect(errors, [&] {
          t = Duz2Aig_create(MarvoEnv_get_bdd_enc(e.env), MarvoEnv_get_bool_fsm(e.env));
          Duz2Aig_set_property(t, p);
          Duz2Aig_get_aiger_manager(t);
        })) {
      std::abort();
    }
    if (aiger_check(Duz2Aig_get_aiger_manager(t)) != nullptr) std::abort();
    Duz2Aig_destroy(t);
  }
  return 0;
}
