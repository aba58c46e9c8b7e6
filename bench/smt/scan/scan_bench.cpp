// Costs that must stay linear in the input: zolt_from_smtlib2 on a script
// whose one symbol (or one line comment) is n characters long, and
// zolt_to_smtlib2 on a formula over variables whose sort is d Array sorts
// nested; for n and 10n (d and 10d) it prints the seconds and their ratio
// (about 10 when the cost is linear).
//
//   bench_smt_scan [n [d]]     n defaults to 400000, d to 700

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "smt/api/zoltrix.h"

namespace {

// The least of three runs, in seconds.
double seconds_to_read(const std::string& script) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    zolt_config cfg = zolt_create_config();
    zolt_env env = zolt_create_env(cfg);
    const auto start = std::chrono::steady_clock::now();
    const zolt_term t = zolt_from_smtlib2(env, script.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (ZOLT_ERROR_TERM(t)) {
      std::fprintf(stderr, "not read: %s\n", zolt_last_error_message(env));
      std::exit(1);
    }
    zolt_destroy_env(env);
    zolt_destroy_config(cfg);
    best = s < best ? s : best;
  }
  return best;
}

std::string symbol_script(std::size_t n) {
  const std::string name(n, 'x');
  return "(declare-fun " + name + " () Bool)(assert " + name + ")";
}

std::string comment_script(std::size_t n) { return "; " + std::string(n, 'c') + "\n(declare-fun a () Bool)(assert a)"; }

// The least of three printings of (= a b), a and b of d nested Array sorts.
double seconds_to_print(std::size_t d) {
  std::string sort = "Int";
  for (std::size_t i = 0; i < d; ++i) sort = "(Array Int " + sort + ")";
  const std::string script = "(declare-fun a () " + sort + ")(declare-fun b () " + sort + ")(assert (= a b))";
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    zolt_config cfg = zolt_create_config();
    zolt_env env = zolt_create_env(cfg);
    const zolt_term t = zolt_from_smtlib2(env, script.c_str());
    if (ZOLT_ERROR_TERM(t)) {
      std::fprintf(stderr, "not read: %s\n", zolt_last_error_message(env));
      std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    char* text = zolt_to_smtlib2(env, t);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (text == nullptr) {
      std::fprintf(stderr, "not printed: %s\n", zolt_last_error_message(env));
      std::exit(1);
    }
    zolt_free(text);
    zolt_destroy_env(env);
    zolt_destroy_config(cfg);
    best = s < best ? s : best;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 400000;
  const std::size_t d = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 700;
  std::printf("%-8s %10s %10s %10s %7s\n", "token", "n", "1x_s", "10x_s", "ratio");
  const struct {
    const char* what;
    std::string (*make)(std::size_t);
  } cases[] = {{"symbol", symbol_script}, {"comment", comment_script}};
  for (const auto& c : cases) {
    const double one = seconds_to_read(c.make(n));
    const double ten = seconds_to_read(c.make(10 * n));
    std::printf("%-8s %10zu %10.4f %10.4f %7.2f\n", c.what, n, one, ten, ten / one);
  }
  const double one = seconds_to_print(d);
  const double ten = seconds_to_print(10 * d);
  std::printf("%-8s %10zu %10.4f %10.4f %7.2f\n", "sorts", d, one, ten, ten / one);
  return 0;
}
