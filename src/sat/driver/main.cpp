// Stand-alone driver of the SAT solver: reads a DIMACS file (or standard
// input), prints "s SATISFIABLE" or "s UNSATISFIABLE" and exits with 10 or
// 20 as SAT solvers conventionally do (0 when undecided, 1 on errors).
//
//   tinsat [options] [file.cnf]
//     -model         print the model as "v" lines
//     -no-pre        do not simplify before solving
//     -proof         use the proof-logging core solver and check the
//                    refutation of an unsatisfiable problem
//     -verb=N        verbosity (0, 1 or 2)
//     -stats         print search statistics
//     -help          list the solver options
//   and every solver option, e.g. -var-decay=0.9 or -no-luby. The solver
//   switches phase saving off when it is created; an explicit
//   -phase-saving=N turns it back on for this run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "sat/Dimacs.h"
#include "sat/Options.h"
#include "sat/Proof.h"
#include "sat/SimpSolver.h"

using namespace Tinsat;

namespace {

// Only the variables that clauses name get solver variables: the header's
// count alone allocates nothing.
template <class S>
bool load(S& solver, const DimacsProblem& problem) {
  while (solver.nVars() < problem.max_var) solver.newVar();
  vec<Lit> lits;
  for (const std::vector<int>& clause : problem.clauses) {
    lits.clear();
    for (int l : clause) lits.push(mkLit(std::abs(l) - 1, l < 0));
    if (!solver.addClause_(lits)) return false;
  }
  return true;
}

// Variables the header declares but no clause names are free; they are
// shown false.
// The text of a DIMACS input. A NUL byte is never part of one: reading
// stops right after it, so that the parser reports it where it stands,
// and an endless binary input (/dev/zero) ends as a parse error rather
// than filling the memory.
void readText(std::istream& in, std::string& text) {
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    const char* nul = static_cast<const char*>(std::memchr(chunk, '\0', got));
    text.append(chunk, nul != nullptr ? static_cast<std::size_t>(nul - chunk) + 1 : got);
    if (nul != nullptr) return;
  }
}

void printModel(const Solver& solver, int declared_vars) {
  const int nvars = declared_vars > solver.nVars() ? declared_vars : solver.nVars();
  int width = 1;
  std::printf("v");
  for (int v = 0; v < nvars; v++) {
    char lit[16];
    const bool negative = v >= solver.nVars() || solver.modelValue(v) == l_False;
    int n = std::snprintf(lit, sizeof lit, " %s%d", negative ? "-" : "", v + 1);
    if (width + n > 78) {
      std::printf("\nv");
      width = 1;
    }
    std::printf("%s", lit);
    width += n;
  }
  std::printf(" 0\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool print_model = false, pre = true, proof = false, stats = false;
  int verb = 0;
  int phase_saving = -1;
  const char* file = nullptr;

  for (int i = 1; i < argc; i++) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "-model") == 0)
      print_model = true;
    else if (std::strcmp(arg, "-no-pre") == 0)
      pre = false;
    else if (std::strcmp(arg, "-proof") == 0)
      proof = true;
    else if (std::strcmp(arg, "-stats") == 0)
      stats = true;
    else if (std::strncmp(arg, "-verb=", 6) == 0)
      verb = std::atoi(arg + 6);
    else if (std::strcmp(arg, "-help") == 0 || std::strcmp(arg, "--help") == 0) {
      std::fprintf(stderr, "USAGE: %s [options] [input-file]\n\nOPTIONS:\n", argv[0]);
      vec<Option*>& list = Option::getOptionList();
      for (int k = 0; k < list.size(); k++) list[k]->help(false);
      return 0;
    } else if (arg[0] == '-' && arg[1] != '\0') {
      bool parsed = false;
      if (std::strncmp(arg, "-phase-saving=", 14) == 0) {
        parsed = opt::phase_saving.parse(arg);
        if (parsed) phase_saving = opt::phase_saving;
      }
      vec<Option*>& list = Option::getOptionList();
      for (int k = 0; k < list.size() && !parsed; k++) parsed = list[k]->parse(arg);
      if (!parsed) {
        std::fprintf(stderr, "ERROR! Unknown flag \"%s\". Use '--help' for help.\n", arg);
        return 1;
      }
    } else if (file == nullptr) {
      file = arg;
    } else {
      std::fprintf(stderr, "ERROR! More than one input file.\n");
      return 1;
    }
  }

  std::string text;
  if (file == nullptr) {
    readText(std::cin, text);
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ERROR! Could not open file: %s\n", file);
      return 1;
    }
    readText(in, text);
  }

  DimacsProblem problem;
  std::string error;
  if (!parseDimacs(text, problem, error)) {
    std::fprintf(stderr, "PARSE ERROR! %s\n", error.c_str());
    return 1;
  }
  for (const std::string& w : problem.warnings) std::fprintf(stderr, "WARNING! %s\n", w.c_str());

  lbool result = l_Undef;
  try {
    if (proof) {
      Solver solver(true);
      solver.verbosity = verb;
      if (phase_saving >= 0) solver.phase_saving = phase_saving;
      bool okay = load(solver, problem);
      result = okay ? solver.solve_() : l_False;
      if (result == l_False && solver.proof()->refutation != 0) {
        vec<Lit> empty;
        if (!solver.proof()->debugCheckProof(solver.proof()->refutation, empty)) {
          std::fprintf(stderr, "ERROR! The refutation does not check.\n");
          return 1;
        }
      }
      if (stats) solver.printStats();
      if (result == l_True && print_model) {
        std::printf("s SATISFIABLE\n");
        printModel(solver, problem.declared_vars);
        return 10;
      }
    } else {
      SimpSolver solver;
      solver.verbosity = verb;
      if (phase_saving >= 0) solver.phase_saving = phase_saving;
      if (!pre) solver.eliminate(true);
      bool okay = load(solver, problem);
      result = okay ? solver.solve_(pre, true) : l_False;
      if (stats) solver.printStats();
      if (result == l_True && print_model) {
        std::printf("s SATISFIABLE\n");
        printModel(solver, problem.declared_vars);
        return 10;
      }
    }
  } catch (const OutOfMemoryException&) {
    std::printf("s UNKNOWN\n");
    std::fprintf(stderr, "ERROR! Out of memory.\n");
    return 1;
  }

  if (result == l_True) {
    std::printf("s SATISFIABLE\n");
    return 10;
  }
  if (result == l_False) {
    std::printf("s UNSATISFIABLE\n");
    return 20;
  }
  std::printf("s UNKNOWN\n");
  return 0;
}
