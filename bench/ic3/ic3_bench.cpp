// Boolean IC3 benchmark driver: writes a fixed set of circuits per family
// (counters with a bad value, pairs of shift registers, token-ring mutual
// exclusion; safe ones and broken ones) as binary AIGER files, times the
// IC3 engine proving each in process through its flat interface (the
// handle's initialisation, the prove in mode 0 and the witness in the
// caller's variables), and prints per family the time, the number of
// problems and of safe verdicts and the files, for a peer to time on the
// same files (bench/ic3/run.sh).
//
//   bench_ic3 OUTDIR   prints "family seconds problems safe file..." lines

#include "ic3/model/modelmanager.h"
#include "ic3/front/zoltic3.h"
#include "smt/api/zoltrixrecords.h"

#include "ic3/circuits.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Family {
  const char* name;
  std::vector<ic3_circuits::Circuit> circuits;
};

std::vector<Family> families() {
  using namespace ic3_circuits;
  return {
      {"counter",
       {counter_circuit(6, 40, 41), counter_circuit(7, 100, 101), counter_circuit(8, 200, 201),
        counter_circuit(8, 150, 250), counter_circuit(10, 700, 1000), counter_circuit(5, 30, 20),
        counter_circuit(6, 60, 33)}},
      {"shift",
       {shift_circuit(8, false), shift_circuit(16, false), shift_circuit(32, false), shift_circuit(48, false),
        shift_circuit(64, false), shift_circuit(8, true), shift_circuit(16, true)}},
      {"mutex",
       {mutex_circuit(4, false), mutex_circuit(8, false), mutex_circuit(12, false), mutex_circuit(16, false),
        mutex_circuit(24, false), mutex_circuit(3, true), mutex_circuit(6, true)}},
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_ic3 OUTDIR\n");
    return 2;
  }
  for (const Family& fam : families()) {
    double seconds = 0;
    int safe = 0;
    std::string files;
    for (std::size_t k = 0; k < fam.circuits.size(); ++k) {
      const ic3_circuits::Circuit& c = fam.circuits[k];
      const std::string file = std::string(argv[1]) + "/" + fam.name + "-" + std::to_string(k) + ".aig";
      std::ofstream(file, std::ios::binary) << ic3_circuits::to_aiger(c);
      files += " " + file;
      zolt_config cfg = zolt_create_config();
      zolt_env env = zolt_create_env(cfg);
      zolt_destroy_config(cfg);
      zolt::TermManager& m = *zolt::flat::tmgr(env);
      zolt::ic3::ModelManager mm(&m);
      const ic3_circuits::CircuitModel cm = ic3_circuits::build_model(m, mm, c, "");
      zolt_ic3 h = zolt_create_ic3(env);
      ic3_circuits::add_to_handle(h, cm, mm);
      const auto start = std::chrono::steady_clock::now();
      int r = zolt_ic3_init(h, 0);
      if (r == 0) r = zolt_ic3_prove(h, 0);
      zolt_term* w = r >= 0 ? zolt_ic3_witness(h) : nullptr;
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (r < 0 || w == nullptr) {
        std::fprintf(stderr, "%s-%zu: %s\n", fam.name, k, zolt_ic3_last_error_message(h));
      }
      zolt_free(w);
      safe += r == 0;
      zolt_destroy_ic3(h);
      zolt_destroy_env(env);
    }
    std::printf("%s %.3f %zu %d%s\n", fam.name, seconds, fam.circuits.size(), safe, files.c_str());
    std::fflush(stdout);
  }
  return 0;
}
