// Converting and unrolling an n-bit counter for bounded model checking:
// the BE machine is made from the counter's boolean machine (its sections
// converted to BEs) and the paths with initial states of k = 1 .. 200
// transitions are built one after the other, as an engine deepening its
// bound does. Each run starts from a fresh environment (not timed); steps/s
// counts the transitions unrolled per CPU second. A second benchmark times
// the conversion alone, its cache emptied before each one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "checker/core/bmc/bmcConv.h"
#include "checker/core/bmc/bmcModel.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/compile/FlatHierarchy.h"
#include "checker/core/compile/symb_table/SymbLayer.h"
#include "checker/core/compile/symb_table/SymbTable.h"
#include "checker/core/compile/symb_table/symb_table.h"
#include "checker/core/enc/BaseEnc.h"
#include "checker/core/enc/enc.h"
#include "checker/core/fsm/FsmBuilder.h"
#include "checker/core/fsm/be/BeFsm.h"
#include "checker/core/set/set.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/ustring.h"
#include "checker/core/wff/ExprMgr.h"

namespace {

// This is both the last k of the unrolling loop and the factor in steps/s, so the two change
// together. A pass counts as 200 transitions, one for each k, not as the 1 + 2 + ... + 200 = 20100
// that the lengths of the separate paths add up to.
constexpr int kMaxBound = 200;

// An n-bit counter: every bit starts at 0, and bit j flips when the bits
// below it are all 1.
struct Counter {
  MarvoEnv_ptr env;
  std::FILE* sink;
  // The error stream in use before the constructor; the destructor puts it back.
  std::FILE* held_err;
  SymbTable_ptr st;
  FlatHierarchy_ptr fh;
  Set_t vars;
  BoolSexpFsm_ptr bfsm;
  BeEnc_ptr be_enc;

  // The steps depend on each other: the bits are declared in the layer and the formulas built over
  // them, then the encoders are created, then the layer is committed to them, and only then is the
  // boolean machine built.
  explicit Counter(int n) {
    env = MarvoEnv_create();
    CInit_init(env);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    sink = std::fopen("/dev/null", "w");
    held_err = StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, sink);
    auto nodes = static_cast<NodeMgr_ptr>(MarvoEnv_get_value(env, ENV_NODE_MGR));
    auto strings = static_cast<UStringMgr_ptr>(MarvoEnv_get_value(env, ENV_STRING_MGR));
    auto mk = [&](int kind, node_ptr a, node_ptr b) { return NodeMgr_find_node(nodes, kind, a, b); };
    st = static_cast<SymbTable_ptr>(MarvoEnv_get_value(env, ENV_SYMB_TABLE));
    SymbLayer_ptr layer = SymbTable_create_layer(st, "model", SYMB_LAYER_POS_DEFAULT);
    fh = FlatHierarchy_create(st);
    vars = Set_MakeEmpty();
    node_ptr init = mk(TRUE, Nil, Nil);
    node_ptr trans = mk(TRUE, Nil, Nil);
    // The AND of all bits below the current one. It is TRUE for bit 0, which therefore flips at
    // every step.
    node_ptr carry = mk(TRUE, Nil, Nil);
    for (int j = 0; j < n; ++j) {
      const std::string name = std::string("b").append(std::to_string(j));
      node_ptr b = mk(DOT, Nil, mk(ATOM, (node_ptr)UStringMgr_find_string(strings, name.c_str()), Nil));
      SymbLayer_declare_state_var(layer, b, SymbTablePkg_boolean_type(env));
      FlatHierarchy_add_var(fh, b);
      // The set is replaced by the one the call returns, so the result has to be kept.
      vars = Set_AddMember(vars, b);
      init = mk(AND, mk(NOT, b, Nil), init);
      // This has to use carry before the next line adds b to it, or a bit would depend on itself.
      // With two bits at b1 b0 = 0 1, bit 0 sees TRUE and goes to 0, bit 1 sees b0 = 1 and goes to
      // 1, so 1 is followed by 2.
      trans = mk(AND, mk(EQUAL, mk(NEXT, b, Nil), mk(XOR, b, carry)), trans);
      // The old carry becomes a child of the new one, so each bit adds one AND node here instead
      // of a fresh conjunction over all lower bits.
      carry = mk(AND, b, carry);
    }
    FlatHierarchy_set_init(fh, init);
    FlatHierarchy_set_trans(fh, trans);
    Enc_init_bool_encoding(env);
    Enc_init_bdd_encoding(env, nullptr);
    Enc_init_be_encoding(env);
    auto bdd_enc = static_cast<BddEnc_ptr>(MarvoEnv_get_value(env, ENV_BDD_ENCODER));
    be_enc = BE_ENC(MarvoEnv_get_value(env, ENV_BE_ENCODER));
    // Committed once every bit is declared and before the machine below is built over the encoded
    // variables.
    for (const char* key : {ENV_BOOL_ENCODER, ENV_BDD_ENCODER, ENV_BE_ENCODER}) {
      BaseEnc_commit_layer(BASE_ENC(MarvoEnv_get_value(env, key)), "model");
    }
    auto builder = static_cast<FsmBuilder_ptr>(MarvoEnv_get_value(env, ENV_FSM_BUILDER));
    bfsm = FsmBuilder_create_boolean_sexp_fsm(builder, fh, vars, bdd_enc, nullptr);
  }
  // What was built over the environment goes first, while the environment is still alive. The sink
  // is closed last, when the stream manager no longer holds it.
  ~Counter() {
    BoolSexpFsm_destroy(bfsm);
    FlatHierarchy_destroy(fh);
    Set_ReleaseSet(vars);
    auto streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
    StreamMgr_reset_error_stream(streams);
    StreamMgr_set_error_stream(streams, held_err);
    CInit_end(env);
    MarvoEnv_destroy(env);
    std::fclose(sink);
  }
};

void BM_ConvertAndUnroll(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    // Held by pointer so that the teardown can be run by hand in the paused part below; a plain
    // local would be destroyed after the timer had resumed.
    auto counter = std::make_unique<Counter>(n);
    state.ResumeTiming();
    BeFsm_ptr fsm = BeFsm_create_from_sexp_fsm(counter->be_enc, counter->bfsm);
    for (int k = 1; k <= kMaxBound; ++k) benchmark::DoNotOptimize(Bmc_Model_GetPathWithInit(fsm, k));
    state.PauseTiming();
    // The machine was made over the counter's BE encoding, so it goes before the counter.
    BeFsm_destroy(fsm);
    counter.reset();
    state.ResumeTiming();
  }
  // The total over all passes is divided by the measured time: 10 passes in 0.5 s give 2000 / 0.5
  // = 4000 steps/s.
  state.counters["steps/s"] = benchmark::Counter(
      static_cast<double>(kMaxBound) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertAndUnroll)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ConvertSections(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // One counter serves all passes; it is built before the loop and so is not timed.
  Counter counter(n);
  hash_ptr cache = SymbTable_get_handled_hash_ptr(counter.st, "bcbh", nullptr, nullptr, nullptr, nullptr,
                                                  SymbTable_clear_handled_remove_action_hash, nullptr);
  for (auto _ : state) {
    // Without this, later passes could find the sections converted by the first one. The clearing
    // itself is inside the timed part, as is the destruction of the machine.
    clear_assoc(cache);
    BeFsm_ptr fsm = BeFsm_create_from_sexp_fsm(counter.be_enc, counter.bfsm);
    benchmark::DoNotOptimize(BeFsm_get_trans(fsm));
    BeFsm_destroy(fsm);
  }
  state.counters["conversions/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ConvertSections)->Arg(8)->Arg(16)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
