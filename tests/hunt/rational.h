// An exact rational of the hunts' own evaluators: times, clock values and
// the real values of generated leaves.
#pragma once

#include <numeric>
#include <string>

namespace hunt {

struct Q {
  long long n = 0, d = 1;
  Q() = default;
  Q(long long num, long long den = 1) : n(num), d(den) {
    if (d < 0) n = -n, d = -d;
    const long long g = std::gcd(n < 0 ? -n : n, d);
    if (g > 1) n /= g, d /= g;
  }
  friend Q operator+(Q a, Q b) { return Q(a.n * b.d + b.n * a.d, a.d * b.d); }
  friend Q operator-(Q a, Q b) { return Q(a.n * b.d - b.n * a.d, a.d * b.d); }
  friend Q operator*(Q a, long long k) { return Q(a.n * k, a.d); }
  friend bool operator<(Q a, Q b) { return a.n * b.d < b.n * a.d; }
  friend bool operator==(Q a, Q b) { return a.n == b.n && a.d == b.d; }
  friend bool operator!=(Q a, Q b) { return !(a == b); }
  friend bool operator<=(Q a, Q b) { return !(b < a); }
  std::string text() const { return d == 1 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(d); }
};

}  // namespace hunt
