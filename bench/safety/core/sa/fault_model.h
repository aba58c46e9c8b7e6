// The fault models the safety benchmarks share: n boolean failures that
// stay once they happen, and an event over them ("voting": any 2 of n;
// "chain": a stage of three lost), read, flattened and built into an
// environment of their own with the BDD machine; the output stream goes
// nowhere.
#ifndef TELD_BENCH_SAFETY_CORE_SA_FAULT_MODEL_H
#define TELD_BENCH_SAFETY_CORE_SA_FAULT_MODEL_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/bmc/bmc.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/SexpFsm.h"
#include "checker/core/fsm/bdd/BddFsm.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"
#include "safety/core/sa/kesp.h"

namespace {

// "f" and the number i, by appending (which GCC 12 does not misreport as
// an overlapping copy).
std::string failure(int i) { return std::string("f").append(std::to_string(i)); }

// The model: n permanent failures and the event as an LTLSPEC.
std::string model_text(bool voting, int n) {
  std::string m("MODULE main\nVAR\n");
  for (int i = 0; i < n; ++i) m.append("  ").append(failure(i)).append(" : boolean;\n");
  m.append("ASSIGN\n");
  for (int i = 0; i < n; ++i) {
    const std::string f = failure(i);
    m.append("  init(").append(f).append(") := FALSE; next(").append(f).append(") := ").append(f);
    m.append(" ? TRUE : {TRUE, FALSE};\n");
  }
  std::string event;
  if (voting) {
    // Two of n: some failure together with a later one.
    for (int i = 0; i + 1 < n; ++i) {
      if (!event.empty()) event.append(" | ");
      event.append("(").append(failure(i)).append(" & (");
      for (int j = i + 1; j < n; ++j) event.append(j > i + 1 ? " | " : "").append(failure(j));
      event.append("))");
    }
  } else {
    for (int s = 0; s + 2 < n; s += 3) {
      if (!event.empty()) event.append(" | ");
      event.append("(").append(failure(s)).append(" & ").append(failure(s + 1)).append(" & ");
      event.append(failure(s + 2)).append(")");
    }
  }
  return m.append("LTLSPEC F (").append(event).append(")\n");
}

struct FaultModel {
  MarvoEnv_ptr env = nullptr;
  SymbTable_ptr st = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;
  node_ptr event = Nil;
  std::FILE* sink = nullptr;
  std::FILE* held_out = nullptr;

  FaultModel(bool voting, int n) {
    env = MarvoEnv_create();
    CInit_init(env);
    KESP_init(env);
    StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(env);
    // The progress marks go nowhere.
    sink = std::fopen("/dev/null", "w");
    held_out = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, sink);
    OptsHandler_ptr opts = MarvoEnv_get_opts_handler(env);
    unset_batch(opts);
    set_bmc_pb_length(opts, 4);
    char name[] = "/tmp/teld_bench_cutsets_XXXXXX";
    const int fd = mkstemp(name);
    const std::string text = model_text(voting, n);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    if (Parser_ReadDUZFromFile(env, name) != 0 || CompileFlatten_flatten_duz(env, true) != 0) std::abort();
    unlink(name);
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    BddEnc_ptr enc = MarvoEnv_get_bdd_enc(env);
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    st = MarvoEnv_get_symb_table(env);
    FlatHierarchy_ptr fh = MarvoEnv_get_flat_hierarchy(env);
    FsmBuilder_ptr builder = MarvoEnv_get_fsm_builder(env);
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder, fh, FlatHierarchy_get_vars(fh));
    fsm = FsmBuilder_create_bdd_fsm(builder, enc, sexp, TRANS_TYPE_MONOLITHIC);
    MarvoEnv_set_value(env, ENV_SEXP_FSM, sexp);
    MarvoEnv_set_value(env, ENV_BDD_FSM, fsm);
    event = Compile_FlattenSexp(st, car(car(FlatHierarchy_get_ltlspec(fh))), Nil);
  }
  ~FaultModel() {
    MarvoEnv_remove_value(env, ENV_BDD_FSM);
    MarvoEnv_remove_value(env, ENV_SEXP_FSM);
    BddFsm_destroy(fsm);
    SexpFsm_destroy(sexp);
    KESP_quit(env);
    StreamMgr_reset_output_stream(MarvoEnv_get_stream_mgr(env));
    StreamMgr_set_output_stream(MarvoEnv_get_stream_mgr(env), held_out);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink);
  }
};

}  // namespace

#endif
