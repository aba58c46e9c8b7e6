// The seeds of the tool's random harnesses: TELD_TOOL_SEEDS="first:count"
// replaces a harness's own list with count seeds from first on, for wide
// sweeps outside the test suite; unset, every harness keeps its list.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

inline std::vector<unsigned> tool_harness_seeds(std::vector<unsigned> defaults) {
  const char* v = std::getenv("TELD_TOOL_SEEDS");
  if (v == nullptr || *v == '\0') return defaults;
  const std::string s(v);
  const size_t colon = s.find(':');
  const unsigned long first = std::strtoul(s.substr(0, colon).c_str(), nullptr, 10);
  const unsigned long count = colon == std::string::npos ? 1 : std::strtoul(s.substr(colon + 1).c_str(), nullptr, 10);
  std::vector<unsigned> out;
  for (unsigned long i = 0; i < count; ++i) out.push_back(static_cast<unsigned>(first + i));
  return out;
}
