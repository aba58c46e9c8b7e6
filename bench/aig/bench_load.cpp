// Loads an AIGER file as a model of the AIG engines: the reader, the
// structural check and the hashed, rewritten AND nodes. Prints the numbers
// of inputs, latches and AND nodes built; bench/aig/run.sh times the run.
#include <cstdio>
#include <cstdlib>

#include "aig/model/model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  brenlox::Model model(nullptr);
  if (!model.init_from_aiger(std::string(argv[1]))) {
    std::fprintf(stderr, "%s: cannot load\n", argv[1]);
    return 1;
  }
  const brenlox::AigManager& m = *model.aigmgr();
  std::printf("inputs %zu latches %zu ands %zu\n", model.inputs().size(), model.statevars().size(),
              m.and_nodes().size());
  return 0;
}
