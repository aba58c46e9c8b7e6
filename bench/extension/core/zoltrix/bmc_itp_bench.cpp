// McMillan's interpolation (SMT BMC invariant code 7) against
// berkeley-abc's `int` on the same boolean circuits: counters with a bad
// value, pairs of shift registers, token-ring mutual exclusion (safe and
// broken ones) and seeded random circuits, each written as binary AIGER
// for abc and as the equivalent model (latches as boolean variables reset
// to FALSE, inputs as input variables, gates as defines, the invariant
// "not bad") for teld. teld runs in process; abc runs the circuits of a
// family in one process (its start-up counted once) and once per circuit.
// Every verdict is compared; the figures are medians of 3 runs.
//
//   bench_zolt_bmc_itp
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "checker/core/prob/prop/Prop.h"
#include "extension/core/zoltrix/bmc/zoltBmc.h"
#include "ic3/circuits.h"
#include "kit/Owned.h"

#include "../../../checker/core/model_env_bench.h"

namespace {

constexpr int kMaxBound = 64;
constexpr int kRuns = 3;

using ic3_circuits::Circuit;

// The expression of a literal, built by appending: GCC 12's Release build
// warns on the temporaries of a chain of +.
std::string lit_text(const Circuit& c, unsigned lit) {
  const unsigned var = lit >> 1;
  std::string text = (lit & 1) != 0 ? "!" : "";
  if (var == 0) return text.append("FALSE");
  if (var <= c.inputs) return text.append("i").append(std::to_string(var - 1));
  if (var <= c.inputs + c.latches) return text.append("l").append(std::to_string(var - 1 - c.inputs));
  return text.append("g").append(std::to_string(var - 1 - c.inputs - c.latches));
}

std::string model_of(const Circuit& c) {
  std::string text = "MODULE main\nVAR\n";
  for (unsigned l = 0; l < c.latches; ++l) text.append("  l").append(std::to_string(l)).append(" : boolean;\n");
  if (c.inputs > 0) text.append("IVAR\n");
  for (unsigned i = 0; i < c.inputs; ++i) text.append("  i").append(std::to_string(i)).append(" : boolean;\n");
  if (!c.ands.empty()) text.append("DEFINE\n");
  for (std::size_t g = 0; g < c.ands.size(); ++g) {
    text.append("  g").append(std::to_string(g)).append(" := ").append(lit_text(c, c.ands[g].first));
    text.append(" & ").append(lit_text(c, c.ands[g].second)).append(";\n");
  }
  text.append("INIT TRUE");
  for (unsigned l = 0; l < c.latches; ++l) text.append(" & !l").append(std::to_string(l));
  text.append("\n");
  for (unsigned l = 0; l < c.latches; ++l) {
    text.append("TRANS next(l").append(std::to_string(l)).append(") = (").append(lit_text(c, c.next[l])).append(")\n");
  }
  return text.append("INVARSPEC !(").append(lit_text(c, c.bad)).append(")\n");
}

// 1 unsafe, 0 safe, -1 undecided; the seconds of the check alone.
int teld_verdict(const Circuit& c, double* seconds) {
  BenchModelEnv m(model_of(c), TRANS_TYPE_MONOLITHIC, false);
  MarvoEnv_set_value(m.env, ENV_SEXP_FSM, m.sexp);
  node_ptr inv = Compile_FlattenSexp(m.symb_table(), car(car(FlatHierarchy_get_invarspec(m.fh))), Nil);
  teld::Owned<Prop_destroy> p(Prop_create_partial(m.env, inv, Prop_Invar));
  Prop_set_environment_fsms(m.env, p.get());
  const auto start = std::chrono::steady_clock::now();
  Zoltrix_bmc_check_invar(m.env, p.get(), kMaxBound, 1, ZOLT_BMC_INVAR_ITP_MCMILLAN, false, false, false, 0, nullptr);
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const Prop_Status status = Prop_get_status(p.get());
  p.reset();
  MarvoEnv_remove_value(m.env, ENV_SEXP_FSM);
  return status == Prop_False ? 1 : status == Prop_True ? 0 : -1;
}

// abc's verdicts on the files, in one process; the seconds it took.
std::vector<int> abc_verdicts(const std::vector<std::string>& files, double* seconds) {
  std::string script;
  for (const std::string& f : files) script.append("read_aiger ").append(f).append("; int; ");
  const auto start = std::chrono::steady_clock::now();
  std::string out;
  const std::string command = std::string("berkeley-abc -c \"").append(script).append("\" 2>&1");
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // One verdict line per circuit, in order.
  std::vector<int> v;
  std::size_t at = 0;
  while (true) {
    const std::size_t proved = out.find("Property proved", at);
    const std::size_t asserted = out.find("was asserted in frame", at);
    const std::size_t first = std::min(proved, asserted);
    if (first == std::string::npos) break;
    v.push_back(first == asserted ? 1 : 0);
    at = first + 1;
  }
  return v;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Family {
  const char* name;
  std::vector<Circuit> circuits;
};

std::vector<Family> families() {
  using namespace ic3_circuits;
  std::vector<Circuit> random;
  for (uint32_t seed = 1; seed <= 10; ++seed) random.push_back(random_circuit(seed, 6 + seed % 5));
  return {
      {"counter",
       {counter_circuit(4, 10, 11), counter_circuit(5, 20, 21), counter_circuit(6, 40, 41), counter_circuit(5, 30, 20),
        counter_circuit(6, 60, 33)}},
      {"shift", {shift_circuit(4, false), shift_circuit(8, false), shift_circuit(4, true), shift_circuit(8, true)}},
      {"mutex", {mutex_circuit(3, false), mutex_circuit(4, false), mutex_circuit(3, true), mutex_circuit(4, true)}},
      {"random", random},
  };
}

}  // namespace

int main() {
  char dir[] = "/tmp/teld_itp_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) return 2;
  std::printf("%-8s %8s %6s %10s %12s %12s %10s %10s\n", "family", "circuits", "safe", "teld_ms", "abc_one_ms",
              "abc_each_ms", "teld/one", "teld/each");
  int disagreements = 0;
  for (const Family& fam : families()) {
    std::vector<std::string> files;
    for (std::size_t k = 0; k < fam.circuits.size(); ++k) {
      files.push_back(
          std::string(dir).append("/").append(fam.name).append("-").append(std::to_string(k)).append(".aig"));
      std::ofstream(files.back(), std::ios::binary) << ic3_circuits::to_aiger(fam.circuits[k]);
    }
    std::vector<double> teld_runs, one_runs, each_runs;
    std::vector<int> teld_v, abc_v;
    for (int run = 0; run < kRuns; ++run) {
      double total = 0;
      teld_v.clear();
      for (const Circuit& c : fam.circuits) {
        double s = 0;
        teld_v.push_back(teld_verdict(c, &s));
        total += s;
      }
      teld_runs.push_back(total);
      double one = 0;
      abc_v = abc_verdicts(files, &one);
      one_runs.push_back(one);
      double each = 0;
      for (const std::string& f : files) {
        double s = 0;
        abc_verdicts({f}, &s);
        each += s;
      }
      each_runs.push_back(each);
    }
    int safe = 0;
    for (std::size_t k = 0; k < teld_v.size(); ++k) {
      safe += teld_v[k] == 0;
      const int abc = k < abc_v.size() ? abc_v[k] : -1;
      if (teld_v[k] != abc) {
        ++disagreements;
        std::fprintf(stderr, "%s-%zu: teld %d, abc %d\n", fam.name, k, teld_v[k], abc);
      }
    }
    const double t = 1000 * median(teld_runs), o = 1000 * median(one_runs), e = 1000 * median(each_runs);
    std::printf("%-8s %8zu %6d %10.1f %12.1f %12.1f %10.3f %10.3f\n", fam.name, fam.circuits.size(), safe, t, o, e,
                t / o, t / e);
    std::fflush(stdout);
    for (const std::string& f : files) unlink(f.c_str());
  }
  rmdir(dir);
  std::printf("verdicts differing from abc: %d\n", disagreements);
  return disagreements == 0 ? 0 : 1;
}
