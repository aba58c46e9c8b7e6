// Flat-interface benchmark driver: builds a fixed set of generated problems
// per family (the differential harness's generators, larger), times zolt's
// checks through the flat interface, and writes each family as one SMT-LIB
// 2 script for a peer to time (bench/smt/run.sh).
//
//   bench_smt_flat OUTDIR   prints "family seconds problems script" lines

#include "smt/diff/generators.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_smt_flat OUTDIR\n");
        return 2;
    }
    struct Plan {
        const char* family;
        unsigned scale;
        unsigned problems;
    };
    const Plan plans[] = {{"cnf3", 14, 20}, {"circuit", 400, 40}, {"pigeon", 2, 12}};
    for (const Plan& plan : plans) {
        smt_diff::Family fam{};
        for (const auto& f : smt_diff::families()) {
            if (std::string(f.name) == plan.family) {
                fam = f;
            }
        }
        std::string path = std::string(argv[1]).append("/").append(plan.family).append(".smt2");
        std::ofstream script(path);
        script << "(set-logic QF_UF)\n";
        double seconds = 0;
        int sat = 0;
        for (unsigned seed = 1; seed <= plan.problems; ++seed) {
            zolt_config cfg = zolt_create_config();
            zolt_env e = zolt_create_env(cfg);
            zolt_destroy_config(cfg);
            smt_diff::Problem p = fam.gen(e, seed, "", plan.scale);
            script << "(push 1)\n"
                   << smt_diff::declarations(p) << smt_diff::assertions(e, p.assertions) << "(check-sat)\n(pop 1)\n";
            auto start = std::chrono::steady_clock::now();
            for (zolt_term t : p.assertions) {
                zolt_assert_formula(e, t);
            }
            sat += zolt_solve(e) == ZOLT_SAT;
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            zolt_destroy_env(e);
        }
        std::printf("%s %.4f %u %d %s\n", plan.family, seconds, plan.problems, sat, path.c_str());
    }
    return 0;
}
