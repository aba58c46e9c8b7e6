// Runs one engine of the AIG collection on AIGER files (bench/aig/run.sh
// times it against ABC): per file one line with the verdict (1 holds, 0
// violated, 2 unknown) and the CPU seconds of the run; with --simplify
// instead the sequential simplification: latches before and after, and its
// CPU seconds. With --stat NAME each line ends with that statistic of the
// engine (--stat all: every statistic, on the error stream); with --check
// each proof's invariant certificate is checked and the line ends with the
// CPU seconds of the check ("-" without a proof).
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "aig/graph/miscutils.h"
#include "aig/model/model.h"
#include "aig/front/proof.h"
#include "aig/model/prover.h"
#include "aig/simplification/seqsimpl.h"

int main(int argc, char** argv) {
  brenlox::Options o;
  std::vector<std::string> files;
  bool simplify = false;
  bool check = false;
  std::string stat;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--simplify") == 0) {
      simplify = true;
    } else if (std::strcmp(argv[i], "--check") == 0) {
      check = true;
    } else if (std::strcmp(argv[i], "--stat") == 0 && i + 1 < argc) {
      stat = argv[++i];
    } else if (argv[i][0] == '-' && i + 1 < argc) {
      o.set(argv[i], argv[i + 1]);
      ++i;
    } else {
      files.push_back(argv[i]);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: %s [--simplify] [--check] [--stat NAME] [-OPTION VALUE]... FILE...\n", argv[0]);
    return 2;
  }
  for (const std::string& f : files) {
    brenlox::Model model(nullptr);
    if (!model.init_from_aiger(f) || model.properties().empty()) {
      std::fprintf(stderr, "%s: cannot load\n", f.c_str());
      return 1;
    }
    const double t0 = brenlox::get_cpu_time_sec();
    if (simplify) {
      brenlox::SeqSimpl s(o, &model);
      const brenlox::Model* r = s.simplify();
      std::printf("%s %zu %zu %.3f\n", f.substr(f.rfind('/') + 1).c_str(), model.statevars().size(),
                  r->statevars().size(), brenlox::get_cpu_time_sec() - t0);
      continue;
    }
    std::unique_ptr<brenlox::Prover> p(brenlox::Prover::get(o.algorithm, o, &model, 0));
    const int res = p->prove();
    const double t = brenlox::get_cpu_time_sec() - t0;
    std::printf("%s %d %.3f", f.substr(f.rfind('/') + 1).c_str(), res, t);
    if (!stat.empty()) {
      std::string value = "-";
      for (const auto& [name, v] : p->get_stats()) {
        if (name == stat) value = v;
        if (stat == "all") std::fprintf(stderr, "  %s %s\n", name.c_str(), v.c_str());
      }
      std::printf(" %s", value.c_str());
    }
    std::vector<std::vector<unsigned long>> inv;
    if (check && res == 1 && p->get_final_invariant(&inv)) {
      brenlox::InvarProofChecker checker(nullptr);
      const double c0 = brenlox::get_cpu_time_sec();
      try {
        checker.check(o, &model, 0, inv);
      } catch (const brenlox::ProofChecker::invalid&) {
        std::fprintf(stderr, "%s: invalid certificate\n", f.c_str());
        return 1;
      }
      std::printf(" %.3f", brenlox::get_cpu_time_sec() - c0);
    } else if (check) {
      std::printf(" -");
    }
    std::printf("\n");
  }
  return 0;
}
