// Fuzz target: the abstraction-problem readers, from a file or from a
// string (the first byte picks), with the walkers of the problem kinds
// registered so that every problem read is printed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/NodeWalker.h"
#include "extension/core/qe/utils/AprobWalkers.h"
#include "extension/core/qe/utils/ParserAprob.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  MasterNodeWalker_ptr printers = MASTER_NODE_WALKER(MarvoEnv_get_wff_printer(env));
  if (MasterNodeWalker_get_walker(printers, APROB_PRINTER_NAME) == nullptr) {
    MasterNodeWalker_register_walker(printers,
                                     NODE_WALKER(PrinterAprob_create(MarvoEnv_get_dd_mgr(env), APROB_PRINTER_NAME)));
  }
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  node_ptr problem = Nil;
  int status = 1;
  if (data[0] % 2 == 0) {
    std::FILE* f = std::fopen(core.write_file(data + 1, size - 1), "rb");
    if (f == nullptr) return 0;
    status = ParserAprob_parse_from_file(env, &problem, f);
    std::fclose(f);
  } else {
    status = ParserAProb_parse_from_string(env, &problem, text.c_str());
  }
  if (status == 0 && problem != Nil) {
    core.protect([&] {
      char* printed = sprint_node(MarvoEnv_get_wff_printer(env), aprob_get_problem(problem));
      MMfree(printed);
    });
  }
  return 0;
}
