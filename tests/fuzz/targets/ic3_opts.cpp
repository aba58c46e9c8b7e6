// Fuzz target: the IC3 engine's options as a user hands them over. The
// first byte picks how the rest is read: even, as one option text; odd, as
// lines "section.key = value" given one by one as single settings, the way
// the engine's interface splits a name at its first dot. Its upper bits
// pick the model features of the update that follows. Whatever the input,
// a load or update that succeeds leaves every checked key in its range and
// the fixed settings of the solver jobs in place, and the help prints.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "ic3/core/optionsmanager.h"

namespace {

using zolt::ic3::OptionsManager;

void check_records(const OptionsManager& m) {
  const bool in_range = m.ic3smt().preimage_diseq_mode >= 0 && m.ic3smt().preimage_diseq_mode <= 2 &&
                        m.varnic().refinement_mode >= 0 && m.varnic().refinement_mode <= 2 && m.live().mode >= 0 &&
                        m.live().mode <= 2 && m.linearization().refine_mode >= 0 &&
                        m.linearization().refine_mode <= 1 && m.linearization().refine_rational_approx >= 0 &&
                        m.linearization().refine_trig_initial_precision > 0 &&
                        m.linearization().refine_exp_initial_precision > 0 && m.ic3core().solver == "zoltrix" &&
                        m.ic3core().max_frames >= 0 && m.ic3param().param_monotonic_atmost >= -1;
  if (!in_range) std::abort();
  const zolt::ic3::ZoltrixOptions qelim = m.zoltrixopts(OptionsManager::QELIM);
  const zolt::ic3::ZoltrixOptions itp = m.zoltrixopts(OptionsManager::ITP);
  const zolt::ic3::ZoltrixOptions ic3 = m.zoltrixopts(OptionsManager::IC3SOLVER);
  if (!qelim.config.model_generation || qelim.config.theory.euf.enabled || qelim.config.dpll.engine_flag ||
      !itp.config.proof_generation || !itp.config.interpolation ||
      (ic3.config.preprocessor.simplification & (1 | 16)) != 0 || ic3.config.preprocessor.toplevel_propagation) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool singles = (data[0] & 1) != 0;
  const unsigned features = static_cast<unsigned>(data[0] >> 1) << 2;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  OptionsManager m;
  bool updated = false;
  if (!singles) {
    std::istringstream in(text);
    updated = m.load(in);
    if (updated) check_records(m);
  } else {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t dot = line.find('.');
      const std::size_t eq = line.find('=', dot == std::string::npos ? 0 : dot);
      if (dot == std::string::npos || eq == std::string::npos) continue;
      try {
        m.set_option(line.substr(0, dot), line.substr(dot + 1, eq - dot - 1), line.substr(eq + 1));
      } catch (const zolt::Exception&) {
      }
    }
  }
  try {
    m.update_options(features);
    updated = true;
  } catch (const zolt::Exception&) {
    updated = false;
  }
  if (updated) check_records(m);
  std::ostringstream help;
  m.print_help(help, true, true);
  if (help.str().rfind("\n* IC3 OPTIONS:\n", 0) != 0) std::abort();
  return 0;
}
