// The wide conjunctions of road "discrete": a guarantee of 6 to 12 parts,
// each over two ports of its own (a few read a neighbour's port too, which
// ties their groups), some of them G over two parts, checked by
// teld_check_consistency. The oracle decides each group of parts that
// share a port by the tableau, over the group's ports alone; the witness
// of a consistent guarantee is read back and the whole guarantee
// evaluated on it.
#pragma once

#include <string>
#include <vector>

#include "contracts.h"
#include "hunt.h"
#include "ltl.h"

namespace hunt::wide {

// One case, made again from its seed: the formulas live in pool.
struct Shape {
  ltl::Pool pool;
  int vars = 0;                            // the ports p0.. p(vars - 1)
  std::vector<int> conjuncts;              // the guarantee's conjuncts as written (a G over two parts is one)
  int guarantee = -1;                      // their conjunction
  std::vector<std::string> names() const;  // the ports as the component reads them
  std::string qct() const;
};

Shape make(unsigned long long seed);

// Whether the guarantee has a run, by the tableau on each group of parts
// that share a port, each over its own ports renumbered from 0.
ltl::Sat::Result satisfiable(Shape& s);

}  // namespace hunt::wide
