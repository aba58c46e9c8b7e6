// Texts of random generators joined in reading order. The elements of a
// braced list are evaluated left to right, while the operands of + are not:
// a generator whose parts draw from a random engine builds the same text
// under every compiler only when it joins them this way.
#pragma once

#include <initializer_list>
#include <string>

inline std::string teld_join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& p : parts) out += p;
  return out;
}
