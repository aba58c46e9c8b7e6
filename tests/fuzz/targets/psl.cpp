// Fuzz target: the PSL readers. The first byte picks the way in: the
// package's string and stream readers, the parser package's string and
// file readers, or a model file that hands the input over at PSLSPEC. A
// property that is read is also converted to the core form, and printed as
// PSL text that has to read back to the same node.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/parser/parser.h"
#include "checker/core/parser/psl/pslNode.h"
#include "checker/core/parser/psl/psl_parser.h"
#include "extension/core/sugar/PslSprint.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  MarvoEnv_ptr env = core.env();
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  node_ptr tree = Nil;
  int status = 1;
  core.protect([&] {
    switch (data[0] % 5) {
      case 0:
        status = PslParser_read_string(env, text.c_str(), &tree);
        break;
      case 1: {
        std::FILE* f = std::fopen(core.write_file(data + 1, size - 1), "rb");
        if (f != nullptr) {
          status = PslParser_read_file(env, f, &tree);
          std::fclose(f);
        }
        break;
      }
      case 2: {
        const char* argv[2] = {nullptr, text.c_str()};
        status = Parser_read_psl_from_string(env, 2, argv, &tree);
        break;
      }
      case 3:
        status = Parser_read_psl_from_file(env, core.write_file(data + 1, size - 1), &tree);
        break;
      default: {
        const std::string model = "MODULE main\nVAR a : boolean; b : boolean;\nPSLSPEC " + text;
        const char* path = core.write_file(reinterpret_cast<const uint8_t*>(model.data()), model.size());
        Parser_ReadDUZFromFile(env, path);
        break;
      }
    }
  });
  if (status == 0 && tree != Nil) {
    core.protect([&] { PslNode_convert_psl_to_core(env, tree); });
    // Kinds without a PSL form (word constants, for one) are reported.
    char* printed = nullptr;
    if (core.protect([&] { printed = psl_node_sprint_expr(env, tree); }) && printed != nullptr) {
      const std::string again_text = std::string(psl_node_is_sere(tree) ? "sequence " : "") + printed + ";";
      MMfree(printed);
      node_ptr again = Nil;
      int again_status = 1;
      core.protect([&] { again_status = PslParser_read_string(env, again_text.c_str(), &again); });
      // The reader's class check may refuse a printed form whose original
      // was read through a unary plus: it makes no node, and its result
      // takes the class its rule gives, wider than a number's ("x | +2" is
      // read, "x | 2" is not). What reads back must be the same tree.
      const bool may_refuse = text.find('+') != std::string::npos;
      if ((again_status != 0 && !may_refuse) || (again_status == 0 && again != tree)) {
        std::fprintf(stderr, "the printed property reads back otherwise: %s\n", again_text.c_str());
        std::abort();
      }
    }
  }
  return 0;
}
