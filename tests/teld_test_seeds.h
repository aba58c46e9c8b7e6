// Seeds of the random harnesses: VARIABLE="first:count" (or "first" for one
// seed) replaces a harness's own seeds with count seeds from first on, for
// wide sweeps outside the test suite; unset, every harness keeps its own.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

template <typename T>
std::vector<T> teld_test_seeds(const char* variable, std::vector<T> defaults) {
  const char* v = std::getenv(variable);
  if (v == nullptr || *v == '\0') return defaults;
  const std::string s(v);
  const size_t colon = s.find(':');
  const long first = std::strtol(s.substr(0, colon).c_str(), nullptr, 10);
  const long count = colon == std::string::npos ? 1 : std::strtol(s.substr(colon + 1).c_str(), nullptr, 10);
  std::vector<T> out;
  for (long i = 0; i < count; ++i) out.push_back(static_cast<T>(first + i));
  return out;
}
