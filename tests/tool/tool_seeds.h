// The seeds of the tool's random harnesses, widened for sweeps by
// TELD_TOOL_SEEDS="first:count".
#pragma once

#include <utility>
#include <vector>

#include "teld_test_seeds.h"

inline std::vector<unsigned> tool_harness_seeds(std::vector<unsigned> defaults) {
  return teld_test_seeds<unsigned>("TELD_TOOL_SEEDS", std::move(defaults));
}
