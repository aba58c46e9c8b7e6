#include "checker/core/shell/cmd/cmd_services.h"

#include <string>

#include "bdd/util.h"
#include "checker/core/opt/opt.h"

namespace cmd_pending {

int Compile_print_usage(MarvoEnv_ptr env, std::FILE* file) {
  std::fprintf(file, "%s\n", std::string(70, '#').c_str());
  util_print_cpu_stats(file);
  std::fprintf(file, "BDD statistics\n");
  std::fprintf(file, "--------------------\n");
  std::fprintf(file, "BDD nodes allocated: %d\n", 0);
  std::fprintf(file, "--------------------\n");
  OptsHandler_ptr opts = OptsHandler_get_instance(env);
  if (opts != nullptr && opt_cone_of_influence(opts)) {
    std::fprintf(file, "WARNING: Model Statistics is not currently available\n");
    std::fprintf(file, "if cone of influence reduction has been enabled.\n");
  } else {
    std::fprintf(file, "The BddFsm has not been built. Use the command \"go\" to build it.\n");
  }
  return 0;
}

}  // namespace cmd_pending
