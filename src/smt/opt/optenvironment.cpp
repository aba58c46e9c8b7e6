// The optimising solver instance.

#include "smt/opt/optenvironment.h"

#include "smt/smtlib/optsmtlib2apitracer.h"

namespace zolt::opt {

namespace {

std::unique_ptr<ApiTracer> make_opt_tracer(const Configuration* config, TermManager* mgr, std::ostream& out,
                                           bool global_declarations, bool dump_settings) {
  return std::make_unique<OptSmtLib2ApiTracer>(config, mgr, out, global_declarations, dump_settings);
}

}  // namespace

OptEnvironment::OptEnvironment(Configuration* config) : Environment(config, false) {
  config->model_generation = true;
  config->preprocessor.toplevel_propagation = false;
  init_api_tracer();
}

OptEnvironment::OptEnvironment(Configuration* config, TermManager* manager) : Environment(config, manager, false) {
  init_api_tracer();
}

OptEnvironment::~OptEnvironment() = default;

void OptEnvironment::init_api_tracer() { open_tracer(make_opt_tracer); }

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
