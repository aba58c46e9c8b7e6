// The optimising solver instance.

#include "smt/opt/optenvironment.h"

namespace zolt::opt {

OptEnvironment::OptEnvironment(Configuration* config) : Environment(config, false) {
  config->model_generation = true;
  config->preprocessor.toplevel_propagation = false;
}

OptEnvironment::OptEnvironment(Configuration* config, TermManager* manager) : Environment(config, manager, false) {}

OptEnvironment::~OptEnvironment() = default;

ModelStore* OptEnvironment::build_model_store(bool reset) {
  if (reset) {
    reset_model();
  }
  if (!model_store) {
    if (!config.model_generation && !config.bool_model_generation) {
      throw error("model generation not enabled");
    }
    make_model_store();
  }
  if (model_store->get_mode() == 0) {
    compute_model();
  }
  model_store->ref();
  return model_store;
}

}  // namespace zolt::opt
