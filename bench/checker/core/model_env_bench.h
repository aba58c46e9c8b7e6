// A benchmark's model in an environment of its own: the environment
// started with its output and error streams going to /dev/null, the model
// read from text and flattened, its layer committed to the boolean and BDD
// encodings in the order the model-building commands take (so the BDD
// variable order is theirs), and its scalar and BDD machines built (the
// BDD machine left out for a model that needs a theory). Everything is
// released (and the streams put back) when the holder goes.
#ifndef TELD_BENCH_CHECKER_CORE_MODEL_ENV_BENCH_H
#define TELD_BENCH_CHECKER_CORE_MODEL_ENV_BENCH_H

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/compile.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"

struct BenchModelEnv {
  MarvoEnv_ptr env = nullptr;
  BddEnc_ptr enc = nullptr;
  FlatHierarchy_ptr fh = nullptr;
  SexpFsm_ptr sexp = nullptr;
  BddFsm_ptr fsm = nullptr;

  BenchModelEnv(const std::string& text, TransType partition, bool bdd_fsm = true, bool order_heuristics = true) {
    env = MarvoEnv_create();
    CInit_init(env);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    sink_ = std::fopen("/dev/null", "w");
    held_out_ = StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, sink_);
    held_err_ = StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, sink_);
    unset_batch(OptsHandler_get_instance(env));
    char name[] = "/tmp/teld_bench_model_XXXXXX";
    const int fd = mkstemp(name);
    path_ = name;
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    close(fd);
    if (Parser_ReadDUZFromFile(env, path_.c_str()) != 0 || CompileFlatten_flatten_duz(env, true) != 0) std::abort();
    // Without the static order heuristics, as the hybrid translations and
    // the requirements analysis encode their models.
    if (!order_heuristics)
      set_bdd_static_order_heuristics(OptsHandler_get_instance(env), BDD_STATIC_ORDER_HEURISTICS_NONE);
    // The static order heuristics read the variables' bits from the boolean
    // encoding: the model is committed there before the BDD encoding is made.
    Enc_init_bool_encoding(env);
    BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, ENV_BOOL_ENCODER)), "model");
    Enc_init_bdd_encoding(env, nullptr);
    enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    BaseEnc_commit_layer(BASE_ENC(enc), "model");
    fh = static_cast<FlatHierarchy_ptr>(MarvoEnv_get_value(env, ENV_FLAT_HIERARCHY));
    sexp = FsmBuilder_create_scalar_sexp_fsm(builder(), fh, FlatHierarchy_get_vars(fh));
    if (bdd_fsm) fsm = FsmBuilder_create_bdd_fsm(builder(), enc, sexp, partition);
  }
  ~BenchModelEnv() {
    if (fsm != nullptr) BddFsm_destroy(fsm);
    SexpFsm_destroy(sexp);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_reset_output_stream(streams);
    StreamMgr_set_output_stream(streams, held_out_);
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, held_err_);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink_);
    unlink(path_.c_str());
  }
  BenchModelEnv(const BenchModelEnv&) = delete;
  BenchModelEnv& operator=(const BenchModelEnv&) = delete;

  SymbTable_ptr symb_table() const { return static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE)); }
  FsmBuilder_ptr builder() const { return static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER)); }

 private:
  std::FILE* sink_ = nullptr;
  std::FILE* held_out_ = nullptr;
  std::FILE* held_err_ = nullptr;
  std::string path_;
};

#endif
