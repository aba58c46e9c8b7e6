// Runs the AIG engines' BMC on AIGER files (bench/aig/run.sh times it
// against ABC's bmc3): per file one line with the first failing depth (-1
// for none within the bound) and the CPU seconds of the search; with
// --counts instead the clauses and variables that one step of the
// unrolling (its bad state and transition) takes in each CNF conversion.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "aig/engines/bmc/bmc.h"
#include "aig/graph/miscutils.h"

namespace {

// Counts what the unroller writes.
class CountingSink : public brenlox::CnfSink {
 public:
  using CnfSink::add_clause;
  int new_var() override { return ++vars; }
  void add_clause(const std::vector<brenlox::SatLit>&) override { ++clauses; }
  void set_frozen(int, bool) override {}
  int vars = 0;
  long clauses = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int depth = 30;
  bool simple = false, counts = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--depth") == 0 && i + 1 < argc) {
      depth = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--simple") == 0) {
      simple = true;
    } else if (std::strcmp(argv[i], "--counts") == 0) {
      counts = true;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s [--depth N] [--simple | --counts] FILE...\n", argv[0]);
    return 2;
  }
  for (const std::string& f : files) {
    brenlox::Model model(nullptr);
    if (!model.init_from_aiger(f) || model.properties().empty()) {
      std::fprintf(stderr, "%s: cannot load\n", f.c_str());
      return 1;
    }
    const std::string name = f.substr(f.rfind('/') + 1);
    if (counts) {
      // The second step as BMC adds it: its converter's constant and
      // inputs, its bad state and the transition to the third.
      std::printf("%s", name.c_str());
      for (bool s : {false, true}) {
        CountingSink sink;
        brenlox::BmcCnfUnroll unroll(&model, &sink, true, s);
        unroll.get_init();
        unroll.get_target(brenlox::AigManager::aig_not(model.prop_formula(0)));
        unroll.get_trans();
        const int vars = sink.vars;
        const long clauses = sink.clauses;
        unroll.next();
        unroll.get_target(brenlox::AigManager::aig_not(model.prop_formula(0)));
        unroll.get_trans();
        std::printf(" %s %ld %d", s ? "simple" : "cut", sink.clauses - clauses, sink.vars - vars);
      }
      std::printf("\n");
      continue;
    }
    brenlox::Options o;
    o.maxdepth = depth;
    o.cnf_algo = simple;
    brenlox::BMC bmc(o, &model, 0);
    const double t0 = brenlox::get_cpu_time_sec();
    const int res = bmc.prove();
    const double t = brenlox::get_cpu_time_sec() - t0;
    std::vector<std::vector<unsigned long>> trace;
    bmc.get_counterexample_trace(&trace);
    std::printf("%s %d %.3f\n", name.c_str(), res == 0 ? int(trace.size()) - 1 : -1, t);
  }
  return 0;
}
