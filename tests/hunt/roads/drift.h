// The drift shapes of the hybrid-time hunts: a linear form of continuous
// variables that move at constant rates (rising, falling or standing) from
// given values, with no jump, and G or F of one comparison of it with a
// constant. Along every run that lets time diverge the form takes each value
// of the ray from its first value in the direction of its slope, and only
// those, so the contract's truth is worked out from the ray alone. The clock
// of an event that happened once and never again is such a form (first
// value 0, slope 1).
#pragma once

#include <cstdlib>
#include <exception>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "contracts.h"
#include "hunt.h"

namespace hunt::drift {

// The form sum(coef[i] * var[i]) compared with a constant, under G or F.
struct Shape {
  std::vector<std::string> vars;  // the variables' names
  std::vector<int> start;         // each variable's first value
  std::vector<int> rate;          // each variable's constant rate
  std::vector<int> coef;          // each variable's coefficient in the form
  std::string op;                 // "<=", "<", ">=", ">" or "="
  int k = 0;                      // the constant compared with
  bool globally = true;           // G (else F)

  long first() const {
    long f = 0;
    for (std::size_t i = 0; i < vars.size(); ++i) f += static_cast<long>(coef[i]) * start[i];
    return f;
  }
  long slope() const {
    long s = 0;
    for (std::size_t i = 0; i < vars.size(); ++i) s += static_cast<long>(coef[i]) * rate[i];
    return s;
  }

  // The form as the contract language writes it ("2*y - z").
  std::string form(const std::string& prefix = "") const {
    std::string out;
    for (std::size_t i = 0; i < vars.size(); ++i) {
      const int a = coef[i];
      if (a == 0) continue;
      if (out.empty()) {
        out += a < 0 ? "-" : "";
      } else {
        out += a < 0 ? " - " : " + ";
      }
      if (std::abs(a) != 1) out += std::to_string(std::abs(a)) + "*";
      out += prefix + vars[i];
    }
    return out.empty() ? "0" : out;
  }
  std::string comparison(const std::string& prefix = "") const {
    return form(prefix) + " " + op + " " + std::to_string(k);
  }
  std::string formula(const std::string& prefix = "") const {
    return std::string(globally ? "G" : "F") + " (" + comparison(prefix) + ")";
  }

  bool compares(long v) const {
    if (op == "<=") return v <= k;
    if (op == "<") return v < k;
    if (op == ">=") return v >= k;
    if (op == ">") return v > k;
    return v == k;
  }
  // Whether every (G) or some (F) value of the ray compares.
  bool holds() const {
    const long f = first(), s = slope();
    if (s == 0) return compares(f);
    // The ray goes without bound: past the constant the comparison keeps
    // one value, which "=" never has and "<" or "<=" has only downwards.
    const bool far = op == "=" ? false : ((op == "<" || op == "<=") == (s < 0));
    if (globally) return far && compares(f);
    return far || compares(f) || (op == "=" && ((s > 0) == (k > f)));
  }
};

// A rational read from a trace ("3", "-2", "0.0", "f'3/8", "-f'1/4").
inline bool rational(const std::string& text, long& num, long& den) {
  std::string t = text;
  bool neg = false;
  if (!t.empty() && t[0] == '-') {
    neg = true;
    t = t.substr(1);
  }
  if (t.rfind("f'", 0) == 0) {
    const auto slash = t.find('/');
    if (slash == std::string::npos) return false;
    // A number past a long (a refinement's fraction) is none.
    try {
      num = std::stol(t.substr(2, slash - 2));
      den = std::stol(t.substr(slash + 1));
    } catch (const std::exception&) {
      return false;
    }
  } else {
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || v != static_cast<double>(static_cast<long>(v))) return false;
    num = static_cast<long>(v);
    den = 1;
  }
  if (neg) num = -num;
  return den > 0;
}

// Whether the states of the trace (its variables named prefix + name) lie
// on the shape's one trajectory, each variable at its first value plus its
// rate times one common time that never goes back, and show the violation:
// a state where the comparison fails for G, none where it holds for F.
inline bool shows_violation(const Shape& s, const contracts::Trace& t, const std::string& prefix, std::string& why) {
  const int n = static_cast<int>(t.steps.size());
  // Time as a fraction tn/td, read from the first moving variable.
  long tn = 0, td = 1;
  bool any = false, found = false;
  for (int i = 0; i < n; ++i) {
    const auto& step = t.steps[static_cast<std::size_t>(i)];
    std::vector<long> num(s.vars.size()), den(s.vars.size());
    for (std::size_t v = 0; v < s.vars.size(); ++v) {
      auto it = step.find(prefix + s.vars[v]);
      if (it == step.end() || !rational(it->second, num[v], den[v])) {
        why = "no value of " + s.vars[v] + " at step " + std::to_string(i + 1);
        return false;
      }
    }
    long now_n = -1, now_d = 1;
    for (std::size_t v = 0; v < s.vars.size() && now_n < 0; ++v) {
      if (s.rate[v] == 0) continue;
      // (x - x0) / rate
      now_n = num[v] - s.start[v] * den[v];
      now_d = den[v] * s.rate[v];
      if (now_d < 0) {
        now_n = -now_n;
        now_d = -now_d;
      }
      if (now_n < 0) {
        why = s.vars[v] + " moves against its rate by step " + std::to_string(i + 1);
        return false;
      }
    }
    if (now_n < 0) now_n = tn, now_d = td;
    if (now_n * td < tn * now_d) {
      why = "time goes back at step " + std::to_string(i + 1);
      return false;
    }
    tn = now_n;
    td = now_d;
    long form_n = 0, form_d = 1;
    for (std::size_t v = 0; v < s.vars.size(); ++v) {
      // x = x0 + rate * t, each variable on the one trajectory.
      if (num[v] * td != (s.start[v] * td + s.rate[v] * tn) * den[v]) {
        why = s.vars[v] + " is off the trajectory at step " + std::to_string(i + 1);
        return false;
      }
      form_n = form_n * den[v] + s.coef[v] * num[v] * form_d;
      form_d *= den[v];
      const long g = std::gcd(form_n, form_d);
      if (g > 1) form_n /= g, form_d /= g;
    }
    // The comparison of form_n / form_d with k, form_d > 0.
    const long diff = form_n - static_cast<long>(s.k) * form_d;
    const bool cmp = s.op == "<="   ? diff <= 0
                     : s.op == "<"  ? diff < 0
                     : s.op == ">=" ? diff >= 0
                     : s.op == ">"  ? diff > 0
                                    : diff == 0;
    any = any || cmp;
    found = found || !cmp;
  }
  if (s.globally ? !found : any) {
    why = "its states do not break the contract";
    return false;
  }
  return true;
}

// A random shape over the named variables: rates from -2 to 2 (a falling
// variable at least every other time), first values and the constant
// small, at least one coefficient not 0.
inline Shape random_shape(std::mt19937_64& rng, const std::vector<std::string>& vars) {
  Shape s;
  s.vars = vars;
  for (std::size_t i = 0; i < vars.size(); ++i) {
    s.start.push_back(uniform(rng, -3, 3));
    s.rate.push_back(i == 0 && coin(rng) ? -uniform(rng, 1, 2) : uniform(rng, -2, 2));
    s.coef.push_back(uniform(rng, -2, 2));
  }
  if (s.coef[0] == 0) s.coef[0] = 1;
  static const std::vector<std::string> ops{"<=", "<", ">=", ">", "="};
  s.op = pick(rng, ops);
  s.k = uniform(rng, -6, 6);
  s.globally = coin(rng);
  return s;
}

// The shape's parameters in a case, and back.
inline void store(const Shape& s, Case& c) {
  for (std::size_t i = 0; i < s.vars.size(); ++i) {
    const std::string n = std::to_string(i);
    c.params["var" + n] = s.vars[i];
    c.params["start" + n] = std::to_string(s.start[i]);
    c.params["rate" + n] = std::to_string(s.rate[i]);
    c.params["coef" + n] = std::to_string(s.coef[i]);
  }
  c.params["op"] = s.op;
  c.params["k"] = std::to_string(s.k);
  c.params["temporal"] = s.globally ? "G" : "F";
}

inline Shape load(const Case& c) {
  Shape s;
  for (int i = 0; !c.param("var" + std::to_string(i)).empty(); ++i) {
    const std::string n = std::to_string(i);
    s.vars.push_back(c.param("var" + n));
    s.start.push_back(c.int_param("start" + n, 0));
    s.rate.push_back(c.int_param("rate" + n, 0));
    s.coef.push_back(c.int_param("coef" + n, 0));
  }
  s.op = c.param("op", "<=");
  s.k = c.int_param("k", 0);
  s.globally = c.param("temporal", "G") == "G";
  return s;
}

}  // namespace hunt::drift
