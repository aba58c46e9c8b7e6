// Text output of the core solver: DIMACS dump and statistics.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "kit/OutputFile.h"
#include "sat/Solver.h"
#include "sat/System.h"

namespace Tinsat {

// Gives x a dense zero-based number on first sight and the same number afterwards; max is both the
// next free number and the count so far. With an empty map, variable 7 grows the map to 8 entries
// and gets 0, then variable 3 gets 1; the callers print them as 1 and 2, since DIMACS reserves 0
// as the clause terminator.
static Var mapVar(Var x, vec<Var>& map, Var& max) {
  if (map.size() <= x || map[x] == -1) {
    map.growTo(x + 1, -1);
    map[x] = max++;
  }
  return map[x];
}

// Writes what is left of c under the current assignment: nothing if it is satisfied, else its
// literals that are not false. With b false, (a b c) comes out as a and c.
void Solver::toDimacs(FILE* f, Clause& c, vec<Var>& map, Var& max) {
  if (satisfied(c)) return;
  for (int i = 0; i < c.size(); i++)
    if (value(c[i]) != l_False) std::fprintf(f, "%s%d ", sign(c[i]) ? "-" : "", mapVar(var(c[i]), map, max) + 1);
  std::fprintf(f, "0\n");
}

void Solver::toDimacs(const char* file, const vec<Lit>& assumps) {
  // Written beside its place and moved in when closed, never through a
  // symbolic link.
  FILE* f = teld::fopen_staged(file, teld::OutputMode::kReplace);
  if (f == nullptr) {
    std::fprintf(stderr, "could not open file %s\n", file);
    std::exit(1);
  }
  toDimacs(f, assumps);
  // Buffered output may reach the disk only here, so a failed write can first show at the close.
  if (std::fclose(f) != 0) {
    std::fprintf(stderr, "could not write file %s\n", file);
    std::exit(1);
  }
}

void Solver::toDimacs(FILE* f, const vec<Lit>& assumps) {
  if (!ok) {
    // Two contradictory unit clauses stand for a problem already known to be unsatisfiable.
    std::fprintf(f, "p cnf 1 2\n1 0\n-1 0\n");
    return;
  }

  vec<Var> map;
  Var max = 0;
  int cnt = 0;
  // The list may still hold clauses removed by simplification until the
  // next compaction; they are no longer part of the problem.
  for (int i = 0; i < clauses.size(); i++)
    if (!isRemoved(clauses[i]) && !satisfied(ca[clauses[i]])) cnt++;

  // Numbers every variable before anything is printed, because the header needs the final max; the
  // later calls of mapVar only look numbers up. The skip tests must match those of the counting
  // and writing loops, or the header would disagree with the body.
  for (int i = 0; i < clauses.size(); i++) {
    if (isRemoved(clauses[i])) continue;
    const Clause& c = ca[clauses[i]];
    if (satisfied(c)) continue;
    for (int j = 0; j < c.size(); j++)
      if (value(c[j]) != l_False) mapVar(var(c[j]), map, max);
  }
  // An assumption may name a variable found in no remaining clause, which still needs a number
  // within the header's range.
  for (int i = 0; i < assumps.size(); i++) mapVar(var(assumps[i]), map, max);

  // Each assumption becomes a unit clause: 3 remaining clauses and 2 assumptions give 5.
  cnt += assumps.size();
  std::fprintf(f, "p cnf %d %d\n", max, cnt);

  for (int i = 0; i < assumps.size(); i++)
    std::fprintf(f, "%s%d 0\n", sign(assumps[i]) ? "-" : "", mapVar(var(assumps[i]), map, max) + 1);

  for (int i = 0; i < clauses.size(); i++)
    if (!isRemoved(clauses[i])) toDimacs(f, ca[clauses[i]], map, max);

  if (verbosity > 0) std::printf("Wrote DIMACS with %d variables and %d clauses.\n", max, cnt);
}

void Solver::printStats() const {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  // User time only; time spent in the kernel is not counted, so the rates below leave it out.
  double cpu_time = (double)ru.ru_utime.tv_sec + (double)ru.ru_utime.tv_usec / 1000000;
  double mem_used = memUsedPeak(false);
  std::printf("restarts              : %lu\n", (unsigned long)starts);
  std::printf("conflicts             : %-12lu   (%.0f /sec)\n", (unsigned long)conflicts, conflicts / cpu_time);
  std::printf("decisions             : %-12lu   (%4.2f %% random) (%.0f /sec)\n", (unsigned long)decisions,
              (float)random_decisions * 100 / (float)decisions, decisions / cpu_time);
  std::printf("propagations          : %-12lu   (%.0f /sec)\n", (unsigned long)propagations, propagations / cpu_time);
  // Share of learnt literals that minimisation removed: 200 before and 150 after print 25 %.
  std::printf("conflict literals     : %-12lu   (%4.2f %% deleted)\n", (unsigned long)tot_literals,
              (max_literals - tot_literals) * 100 / (double)max_literals);
  if (mem_used != 0) std::printf("Memory used           : %.2f MB\n", mem_used);
  std::printf("CPU time              : %g s\n", cpu_time);
}

}  // namespace Tinsat
