// Lookups on the environment (direct slots against hashed keys), the
// open-addressing table and the chained st table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bdd/st.h"
#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/OAHash.h"

namespace {

// Turns a number into a pointer-sized value to store. The benchmarks never dereference it, and the
// numbers passed start at 1, so no stored value is null.
void* word(std::uintptr_t n) { return reinterpret_cast<void*>(n); }

void BM_EnvDirectSlot(benchmark::State& state) {
  MarvoEnv_ptr env = MarvoEnv_create();
  MarvoEnv_set_value(env, ENV_NODE_MGR, word(8));
  for (auto _ : state) benchmark::DoNotOptimize(MarvoEnv_get_value(env, ENV_NODE_MGR));
  MarvoEnv_destroy(env);
}
BENCHMARK(BM_EnvDirectSlot);

// The argument is the number of filler keys. The key looked up is added after them, so it shares
// the environment with 4 or 64 others.
void BM_EnvHashedKey(benchmark::State& state) {
  MarvoEnv_ptr env = MarvoEnv_create();
  for (int i = 0; i < state.range(0); ++i) {
    MarvoEnv_set_value(env, ("key_" + std::to_string(i)).c_str(), word(8));
  }
  MarvoEnv_set_value(env, "preprocessors_list", word(8));
  for (auto _ : state) benchmark::DoNotOptimize(MarvoEnv_get_value(env, "preprocessors_list"));
  MarvoEnv_destroy(env);
}
BENCHMARK(BM_EnvHashedKey)->Arg(4)->Arg(64);

// Keys are heap addresses of 16-byte records, as the callers' keys are.
void BM_OAHashInsertLookup(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  // Two 8-byte words make one record, and key k is the address of word 2k: key 3 is word 6, 48
  // bytes in. The vector is never resized, so the keys stay valid and are the same in every pass.
  std::vector<std::uint64_t> records(2 * n);
  for (auto _ : state) {
    // Creating and destroying the table is timed too, which weighs most at the smallest size, 5.
    OAHash_ptr h = OAHash_create(OAHash_pointer_eq_fun, OAHash_pointer_hash_fun, nullptr, nullptr);
    for (std::size_t k = 0; k < n; ++k) OAHash_insert(h, &records[2 * k], word(k + 1));
    for (std::size_t k = 0; k < n; ++k) benchmark::DoNotOptimize(OAHash_lookup(h, &records[2 * k]));
    OAHash_destroy(h);
  }
  // An item is one insertion together with one lookup, so a pass over 1000 keys counts as 1000
  // items, not 2000.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OAHashInsertLookup)->Arg(5)->Arg(1000)->Arg(100000);

// Follows the same steps, key layout and sizes as the open-addressing benchmark, so the two can be
// compared size by size.
void BM_StInsertLookup(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::vector<std::uint64_t> records(2 * n);
  for (auto _ : state) {
    StHashTable* t = st_init_table(st_ptrcmp, st_ptrhash);
    for (std::size_t k = 0; k < n; ++k) st_insert(t, &records[2 * k], word(k + 1));
    void* r;
    // The value found goes to r; what is kept from being optimized away is the call's return
    // value.
    for (std::size_t k = 0; k < n; ++k) benchmark::DoNotOptimize(st_lookup(t, &records[2 * k], &r));
    st_free_table(t);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StInsertLookup)->Arg(5)->Arg(1000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
