// The circuits the tests of a model read from AIGER go over: random
// counters (some with a constraint, some with justice and fairness) and
// the fuzz corpus of AIGER models, as texts for every mode of the reader.
#ifndef TELD_TESTS_EXTENSION_CORE_AIG_CIRCUIT_TEXTS_H
#define TELD_TESTS_EXTENSION_CORE_AIG_CIRCUIT_TEXTS_H

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "aig/aig_helpers.h"
#include "teld_test_files.h"

namespace aig_test {

inline std::vector<std::string> circuit_texts() {
  std::vector<std::string> out;
  for (uint64_t seed : seeds()) {
    std::mt19937_64 rng(seed);
    for (int k = 0; k < 8; ++k) {
      aiger* a = random_counter_circuit(rng, k % 2 == 0);
      if (k % 4 == 1) {
        const unsigned lits[] = {a->bad[0].lit, 2 * (1 + unsigned(rng() % a->maxvar)) + 1};
        aiger_add_justice(a, 2, lits, nullptr);
        aiger_add_fairness(a, lits[1] ^ 1, nullptr);
      }
      std::string text;
      aiger_write_to_string(a, aiger_ascii_mode, text);
      out.push_back(text);
      aiger_reset(a);
    }
  }
  // The corpus holds the shape the recognition applies to; its first byte
  // picks the reader's mode.
  const std::filesystem::path corpus = std::filesystem::path(TELD_SOURCE_DIR) / "tests/fuzz/corpus/aiger_model";
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string text = teld_read_file(entry.path());
    if (!text.empty()) out.push_back(text.substr(1));
  }
  return out;
}

}  // namespace aig_test

#endif
