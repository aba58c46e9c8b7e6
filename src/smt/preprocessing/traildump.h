#ifndef ZOLT_PREPROCESSING_TRAILDUMP_H
#define ZOLT_PREPROCESSING_TRAILDUMP_H

// The trail of a CDCL engine as an SMT-LIB 2 script, for debugging.

#include "smt/dpll/dpllsolver.h"

#include <ostream>

namespace zolt {

// The declarations of the trail's terms, then per literal that stands for a
// term a comment line (its id and literal; GHOST, with mark_ghosts, for a
// ghost the filter knows) and its assertion, then "(check-sat)". With
// atoms_only, only the atoms with arguments; otherwise a connective is
// replaced by a fresh constant "_v_". The terms are constraint-encoded
// without if-then-else simplification; an engine without a term manager
// gives "(check-sat)" alone. The second form writes on the standard output.
void dump_trail_smtlib(const DpllSolver& engine, std::ostream& out, bool atoms_only, bool mark_ghosts);
void dump_trail_smtlib(const DpllSolver& engine, bool atoms_only, bool mark_ghosts);

}  // namespace zolt

#endif
