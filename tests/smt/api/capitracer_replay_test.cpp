// Replay of C program traces: random call sequences over generated
// problems (propositional, bit-vector with functions and arrays, linear
// arithmetic with congruences; assertions, backtrack points, checks with
// and without assumptions, all-SAT, models, cores, interpolants) run
// through the flat interface with the C tracer on; the programs are
// compiled as GNU C against zoltrix.h, linked with the SMT libraries and
// run, and what they print must equal the traced run's answers, in order.
// TELD_DIFF_SEEDS sets the number of sequences.

#include "smt/api/zoltrix.h"
#include "smt/diff/bv_generators.h"
#include "smt/diff/generators.h"
#include "smt/solver_process.h"
#include "teld_test_files.h"
#include "teld_test_tmpdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// How the tests' build compiles and links a program with the flat
// interface, written by the directory's CMakeLists.txt into the tests'
// working directory (tests/smt/api of the build, beside tests/bin).
std::map<std::string, std::string> c_toolchain() {
  std::map<std::string, std::string> keys;
  const std::filesystem::path here = "ctrace_toolchain.txt";
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::ifstream in(std::filesystem::exists(here) || ec ? here : exe.parent_path() / "../smt/api" / here);
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) {
      keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
  }
  return keys;
}

// Runs a shell command; its status, and what it wrote in out.
int c_shell(const std::string& command, const std::string& log, std::string* out) {
  const int status = std::system((command + " > " + log + " 2>&1").c_str());
  *out = teld_read_file(log);
  return status;
}

// One problem: its atoms and formulas as terms of the traced env.
struct ReplayProblem {
  std::vector<zolt_term> assertions;
  std::vector<zolt_term> assumptions;
  // Boolean terms for all-SAT to project on.
  std::vector<zolt_term> important;
};

zolt_term parsed(zolt_env e, const std::string& decls, const std::string& formula) {
  return zolt_from_smtlib2(e, (decls + "(assert " + formula + ")\n").c_str());
}

// Bounded linear arithmetic over integers and reals: sums, products with
// constants, quotients, floors, if-then-else and congruences.
ReplayProblem arithmetic_problem(zolt_env e, std::mt19937& rng) {
  auto pick = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
  zolt_type int_type = zolt_get_integer_type(e);
  std::vector<zolt_term> x;
  for (int i = 0; i < 3; ++i) {
    x.push_back(zolt_make_constant(e, zolt_declare_function(e, ("x" + std::to_string(i)).c_str(), int_type)));
  }
  zolt_term r = zolt_make_constant(e, zolt_declare_function(e, "r", zolt_get_rational_type(e)));
  zolt_term p = zolt_make_constant(e, zolt_declare_function(e, "p", zolt_get_bool_type(e)));
  auto num = [&](int k) { return zolt_make_number(e, std::to_string(k).c_str()); };
  ReplayProblem out;
  for (zolt_term v : x) {
    out.assertions.push_back(zolt_make_and(e, zolt_make_leq(e, num(-4), v), zolt_make_leq(e, v, num(4))));
  }
  auto atom = [&]() -> zolt_term {
    zolt_term a = x[pick(3)];
    zolt_term b = x[pick(3)];
    switch (pick(6)) {
      case 0:
        return zolt_make_leq(e, zolt_make_plus(e, a, zolt_make_times(e, num(2 + static_cast<int>(pick(3))), b)),
                             num(static_cast<int>(pick(7)) - 3));
      case 1:
        return zolt_make_equal(e, a, zolt_make_plus(e, b, num(static_cast<int>(pick(5)) - 2)));
      case 2: {
        mpz_t m;
        mpz_init_set_ui(m, 2 + pick(3));
        zolt_term c = zolt_make_int_modular_congruence(e, m, a, b);
        mpz_clear(m);
        return c;
      }
      case 3:
        return zolt_make_leq(e, zolt_make_floor(e, zolt_make_divide(e, r, num(3))), a);
      case 4:
        return zolt_make_equal(e, zolt_make_term_ite(e, p, a, b), num(static_cast<int>(pick(3))));
      default:
        return zolt_make_leq(e, r, zolt_make_number(e, "-3/4"));
    }
  };
  const unsigned n = 3 + pick(3);
  for (unsigned i = 0; i < n; ++i) {
    zolt_term f = atom();
    out.assertions.push_back(pick(2) ? zolt_make_or(e, f, zolt_make_not(e, atom())) : f);
  }
  out.assumptions = {p, zolt_make_not(e, atom()), atom()};
  out.important = {p, atom()};
  return out;
}

ReplayProblem generated_problem(zolt_env e, uint32_t seed, std::mt19937& rng) {
  ReplayProblem out;
  const unsigned kind = seed % 4;
  if (kind == 0) {
    return arithmetic_problem(e, rng);
  }
  if (kind == 1) {
    const std::vector<smt_diff::Family> fams = smt_diff::families();
    smt_diff::Problem p = fams[seed / 4 % fams.size()].gen(e, seed, "", 1);
    out.assertions = p.assertions;
    out.assumptions = p.assumptions;
    out.important.assign(p.vars.begin(), p.vars.begin() + std::min<std::size_t>(3, p.vars.size()));
    return out;
  }
  // Words of at most 6 bits, with functions (kind 2) or arrays (kind 3).
  const std::vector<smt_diff::BvFamily> fams = smt_diff::bv_families(4, 2);
  const smt_diff::BvProblem p = fams[kind == 2 ? 2 : 3].gen(seed, 1);
  const std::string decls = p.decls;
  for (const std::string& a : p.assertions) {
    out.assertions.push_back(parsed(e, decls, a));
  }
  for (const std::string& a : p.assumptions) {
    out.assumptions.push_back(parsed(e, decls, a));
    out.important.push_back(out.assumptions.back());
  }
  return out;
}

struct TracedRun {
  std::string file;
  // What the program must print, line by line: "sat", "unsat", "unknown",
  // and "model" for each model all-SAT reports.
  std::vector<std::string> expected;
};

std::string answer(zolt_result r) { return r == ZOLT_SAT ? "sat" : r == ZOLT_UNSAT ? "unsat" : "unknown"; }

int count_models(zolt_term*, int, void* user_data) {
  ++*static_cast<int*>(user_data);
  return 1;
}

// One random call sequence, traced to file; with itp the assertions go to
// two interpolation groups. Proof-based cores exclude all-SAT, and the
// word and array solvers answer unknown under proofs: the propositional
// problems (seed % 4 == 1) ask for cores, the others enumerate.
TracedRun run_sequence(uint32_t seed, bool itp, const std::string& file) {
  const bool cores = !itp && seed % 4 == 1;
  zolt_config cfg = zolt_create_config();
  zolt_set_option(cfg, "model_generation", "true");
  zolt_set_option(cfg, "unsat_core_generation", cores ? "1" : "0");
  zolt_set_option(cfg, "interpolation", itp ? "true" : "false");
  zolt_set_option(cfg, "debug.api_call_trace", "2");
  zolt_set_option(cfg, "debug.api_call_trace_filename", file.c_str());
  zolt_env e = zolt_create_env(cfg);
  zolt_destroy_config(cfg);
  TracedRun run{file, {}};
  EXPECT_FALSE(ZOLT_ERROR_ENV(e));
  if (ZOLT_ERROR_ENV(e)) {
    return run;
  }
  std::mt19937 rng(seed);
  ReplayProblem p = generated_problem(e, seed, rng);
  int groups[2] = {-1, -1};
  if (itp) {
    groups[0] = zolt_create_itp_group(e);
    groups[1] = zolt_create_itp_group(e);
  }
  std::size_t next = 0;
  unsigned depth = 0;
  zolt_result last = ZOLT_UNKNOWN;
  bool assumed = false;
  auto check = [&](zolt_result r, bool with_assumptions) {
    run.expected.push_back(answer(r));
    last = r;
    assumed = with_assumptions;
  };
  for (int step = 0; step < 16; ++step) {
    const unsigned op = static_cast<unsigned>(rng() % 11);
    if (op < 4 && next < p.assertions.size()) {
      if (itp) {
        EXPECT_EQ(zolt_set_itp_group(e, groups[next * 2 < p.assertions.size() ? 0 : 1]), 0);
      }
      for (int k = 0; k < 2 && next < p.assertions.size(); ++k) {
        EXPECT_EQ(zolt_assert_formula(e, p.assertions[next++]), 0);
      }
      last = ZOLT_UNKNOWN;
    } else if (op == 4 && depth < 2 && !itp) {
      EXPECT_EQ(zolt_push_backtrack_point(e), 0);
      ++depth;
    } else if (op == 5 && depth > 0) {
      EXPECT_EQ(zolt_pop_backtrack_point(e), 0);
      --depth;
      last = ZOLT_UNKNOWN;
    } else if (op == 6) {
      check(zolt_solve(e), false);
    } else if (op == 7 && !p.assumptions.empty() && !itp) {
      const std::size_t n = 1 + rng() % p.assumptions.size();
      check(zolt_solve_with_assumptions(e, p.assumptions.data(), n), true);
    } else if (op == 8 && !p.important.empty() && !itp && !cores) {
      int models = 0;
      const int res = zolt_all_sat(e, p.important.data(), p.important.size(), count_models, &models);
      EXPECT_NE(res, -1);
      run.expected.insert(run.expected.end(), static_cast<std::size_t>(models), "model");
      run.expected.push_back(res == 0 ? "unsat" : "sat");
      last = ZOLT_UNKNOWN;
    } else if (op == 9 && last == ZOLT_SAT) {
      EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_get_model_value(e, p.assertions[rng() % p.assertions.size()])));
      zolt_model_iterator it = zolt_create_model_iterator(e);
      EXPECT_FALSE(ZOLT_ERROR_MODEL_ITERATOR(it));
      zolt_destroy_model_iterator(it);
    } else if (op == 10 && last == ZOLT_UNSAT) {
      size_t n = 0;
      zolt_term* got = nullptr;
      if (itp) {
        EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_get_interpolant(e, groups, 1)));
      } else if (assumed) {
        got = zolt_get_unsat_assumptions(e, &n);
        EXPECT_NE(got, nullptr);
      } else if (cores) {
        got = zolt_get_unsat_core(e, &n);
        EXPECT_NE(got, nullptr);
      }
      zolt_free(got);
    }
  }
  // Everything asserted at last, then the queries of an unsat answer.
  while (next < p.assertions.size()) {
    if (itp) {
      EXPECT_EQ(zolt_set_itp_group(e, groups[next * 2 < p.assertions.size() ? 0 : 1]), 0);
    }
    EXPECT_EQ(zolt_assert_formula(e, p.assertions[next++]), 0);
  }
  check(zolt_solve(e), false);
  size_t n = 0;
  if (last == ZOLT_SAT) {
    EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_get_model_value(e, p.assertions.back())));
    zolt_model_iterator it = zolt_create_model_iterator(e);
    EXPECT_FALSE(ZOLT_ERROR_MODEL_ITERATOR(it));
    zolt_destroy_model_iterator(it);
  }
  if (last == ZOLT_UNSAT && itp) {
    EXPECT_FALSE(ZOLT_ERROR_TERM(zolt_get_interpolant(e, groups, 1)));
  } else if (last == ZOLT_UNSAT && cores) {
    zolt_term* core = zolt_get_unsat_core(e, &n);
    EXPECT_NE(core, nullptr);
    zolt_free(core);
  }
  if (!itp && !p.assumptions.empty()) {
    check(zolt_solve_with_assumptions(e, p.assumptions.data(), p.assumptions.size()), true);
    if (last == ZOLT_UNSAT) {
      zolt_term* core = zolt_get_unsat_assumptions(e, &n);
      EXPECT_NE(core, nullptr);
      zolt_free(core);
    }
  }
  zolt_destroy_env(e);
  return run;
}

// Compiles the traces into one program, each trace's main renamed and
// called in turn after a separator line, runs it and returns what each
// trace printed.
std::vector<std::vector<std::string>> replay(const std::vector<TracedRun>& runs, TeldTempDir& dir,
                                             std::map<std::string, std::string>& tc) {
  std::string objects;
  std::string driver = "#include <stdio.h>\n";
  std::string calls;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const std::string name = "trace_main_" + std::to_string(i);
    const std::string obj = dir.file(name + ".o");
    const std::string cmd =
        tc["cc"] + " -std=gnu11 -w -c -Dmain=" + name + " -I" + tc["include"] + " -o " + obj + " " + runs[i].file;
    std::string diag;
    EXPECT_EQ(c_shell(cmd, dir.file("cc.log"), &diag), 0) << runs[i].file << ":\n" << diag;
    objects += " " + obj;
    driver += "int " + name + "(int argc, const char **argv);\n";
    calls += "    printf(\"=== trace\\n\");\n    fflush(stdout);\n    " + name + "(0, 0);\n";
  }
  std::ofstream(dir.file("driver.c")) << driver << "int main(void)\n{\n" << calls << "    return 0;\n}\n";
  const std::string program = dir.file("replay");
  const std::string link = tc["cc"] + " -c -o " + dir.file("driver.o") + " " + dir.file("driver.c") + " && " +
                           tc["cxx"] + " " + tc["ldflags"] + " -o " + program + " " + dir.file("driver.o") + objects +
                           " -Wl,--start-group " + tc["libs"] + " -Wl,--end-group " + tc["syslibs"];
  std::string diag;
  EXPECT_EQ(c_shell(link, dir.file("link.log"), &diag), 0) << diag;
  std::vector<std::vector<std::string>> printed;
  std::string output;
  EXPECT_EQ(c_shell(program, dir.file("replay.out"), &output), 0) << output;
  for (const std::string& line : smt_test::split_lines(output)) {
    if (line == "=== trace") {
      printed.emplace_back();
    } else if (!printed.empty() && (line == "sat" || line == "unsat" || line == "unknown")) {
      printed.back().push_back(line);
    } else if (!printed.empty() && line.rfind("allsat_callback(", 0) == 0) {
      printed.back().push_back("model");
    }
  }
  return printed;
}

TEST(CApiTraceReplay, ProgramsPrintTheTracedAnswers) {
  TeldTempDir dir("teld_ctrace_replay");
  std::map<std::string, std::string> tc = c_toolchain();
  ASSERT_FALSE(tc["cc"].empty()) << "no ctrace_toolchain.txt";
  const char* wide = std::getenv("TELD_DIFF_SEEDS");
  const uint32_t count = wide && *wide ? static_cast<uint32_t>(std::strtoul(wide, nullptr, 10)) : 8;
  std::vector<TracedRun> runs;
  std::size_t answers = 0;
  for (uint32_t seed = 1; seed <= count; ++seed) {
    runs.push_back(run_sequence(seed, false, dir.file("seq" + std::to_string(seed) + ".c")));
    answers += runs.back().expected.size();
    if (std::getenv("TELD_CTRACE_VERBOSE")) {
      std::printf("seed %u:", seed);
      for (const std::string& a : runs.back().expected) {
        std::printf(" %s", a.c_str());
      }
      std::printf("\n");
    }
  }
  // Interpolation groups over propositional and word problems that end
  // unsat, so that an interpolant is asked for.
  for (uint32_t seed : {1u, 10u, 13u}) {
    runs.push_back(run_sequence(seed, true, dir.file("itp" + std::to_string(seed) + ".c")));
    answers += runs.back().expected.size();
    if (std::getenv("TELD_CTRACE_VERBOSE")) {
      std::printf("itp seed %u:", seed);
      for (const std::string& a : runs.back().expected) {
        std::printf(" %s", a.c_str());
      }
      std::printf("\n");
    }
  }
  {
    // A tracer destroyed at once: a complete program that prints nothing.
    const std::string file = dir.file("empty.c");
    zolt_config cfg = zolt_create_config();
    zolt_set_option(cfg, "debug.api_call_trace", "2");
    zolt_set_option(cfg, "debug.api_call_trace_filename", file.c_str());
    zolt_destroy_env(zolt_create_env(cfg));
    zolt_destroy_config(cfg);
    runs.push_back({file, {}});
  }
  // The programs carry every kind of call and the operators of each
  // family.
  std::string all;
  for (const TracedRun& r : runs) {
    all += teld_read_file(r.file);
  }
  for (const char* call :
       {"zolt_all_sat(", "zolt_get_unsat_core(", "zolt_get_unsat_assumptions(", "zolt_get_interpolant(",
        "zolt_solve_with_assumptions(", "zolt_pop_backtrack_point(", "get_model(env);", "zolt_get_model_value(",
        "zolt_make_int_modular_congruence(", "zolt_make_floor(", "zolt_make_term_ite(", "zolt_make_uf(",
        "zolt_make_array_read(", "zolt_make_bv_extract("}) {
    EXPECT_NE(all.find(call), std::string::npos) << call;
  }
  const std::vector<std::vector<std::string>> printed = replay(runs, dir, tc);
  ASSERT_EQ(printed.size(), runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    EXPECT_EQ(printed[i], runs[i].expected) << runs[i].file;
  }
  std::map<std::string, int> kinds;
  for (const TracedRun& r : runs) {
    for (const std::string& a : r.expected) {
      ++kinds[a];
    }
  }
  std::printf("%zu traces replayed, %zu answers: %d sat, %d unsat, %d all-SAT models\n", runs.size(), answers,
              kinds["sat"], kinds["unsat"], kinds["model"]);
  // Both answers must be there to compare.
  EXPECT_GT(kinds["unsat"], 0);
  EXPECT_GT(kinds["sat"], 0);
}

}  // namespace
