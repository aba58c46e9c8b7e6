// The algorithm factory of the engines and their statistics texts.
#include "aig/model/prover.h"

#include <algorithm>
#include <ios>
#include <locale>
#include <sstream>

#include "aig/engines/ic3/aic3.h"
#include "aig/engines/itp/avy.h"
#include "aig/engines/bmc/bmc.h"
#include "aig/engines/itp/dar.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/engines/itp/itpmc.h"
#include "aig/engines/itp/itpseq.h"
#include "aig/engines/bmc/kinduction.h"
#include "aig/engines/live/l2s.h"
#include "aig/engines/bmc/parambmc.h"
#include "aig/engines/ic3/parambmcic3.h"
#include "aig/engines/ic3/paramic3.h"
#include "aig/engines/live/paraml2s.h"
#include "aig/engines/sim/rarity.h"

namespace brenlox {

// Creates engines from their names and turns statistics into pairs of name and text. Prover::get
// first looks the name up in the list from getnames() and then runs through a chain of
// comparisons, so a new engine needs an entry in both. The names with the l2s- prefix lead to a
// wrapper, which calls Prover::get again with the rest of the name when it is run. The add_stat
// overloads append, so statistics keep the order of the calls.
void add_stat(ProverStats& stats, const std::string& name, int value) {
  stats.emplace_back(name, std::to_string(value));
}

void add_stat(ProverStats& stats, const std::string& name, unsigned value) {
  stats.emplace_back(name, std::to_string(value));
}

void add_stat(ProverStats& stats, const std::string& name, unsigned long value) {
  stats.emplace_back(name, std::to_string(value));
}

void add_stat(ProverStats& stats, const std::string& name, double value) {
  std::ostringstream out;
  // Statistics are read by programs: a decimal comma of the global locale
  // must not reach them.
  out.imbue(std::locale::classic());
  // With std::fixed this counts digits after the point: 1.23456 becomes 1.235.
  out.precision(3);
  out << std::fixed << value;
  stats.emplace_back(name, out.str());
}

std::vector<std::string> Prover::getnames() {
  return {"ic3",     "aic3",     "bmc",      "ind",         "itp",          "itps",    "dar",
          "avy",     "paramic3", "parambmc", "parambmcic3", "l2s-paramic3", "l2s-ic3", "l2s-ind",
          "l2s-itp", "l2s-avy",  "l2s-aic3", "l2s-itps",    "l2s-dar",      "rarity"};
}

// The caller owns the returned engine; L2S::initialize, for one, puts it into a unique_ptr.
Prover* Prover::get(const std::string& name, const Options& options, Model* model, unsigned long property_index) {
  // Names are compared exactly: "IC3" and "l2s-bmc" are no algorithm names.
  const std::vector<std::string> names = getnames();
  // An unknown name gives null. This test also protects the substr(4) at the end, which only names
  // starting with "l2s-" can reach: "l2s-itp" becomes "itp".
  if (std::find(names.begin(), names.end(), name) == names.end()) return nullptr;
  if (name == "ic3") return new IC3(options, model, property_index);
  if (name == "aic3") return new AbsIC3(options, model, property_index);
  if (name == "bmc") return new BMC(options, model, property_index);
  if (name == "ind") return new KInduction(options, model, property_index);
  if (name == "itp") return new ItpMc(options, model, property_index);
  if (name == "itps") return new ItpSeq(options, model, property_index);
  if (name == "dar") return new ItpDar(options, model, property_index);
  if (name == "avy") return new Avy(options, model, property_index);
  if (name == "rarity") return new RaritySimulationProver(options, model, property_index);
  if (name == "paramic3") return new ParamIC3(options, model, property_index);
  if (name == "parambmc") return new ParamBMC(options, model, property_index, false);
  if (name == "parambmcic3") return new ParamBMCIC3(options, model, property_index);
  // Has to come before the general case, which would build a plain L2S around "paramic3", and that
  // class answers false in get_final_invariant.
  if (name == "l2s-paramic3") return new ParamIC3L2S(options, model, property_index);
  // Every other liveness-to-safety name wraps the engine named by the rest.
  return new L2S(name.substr(4), options, model, property_index);
}

}  // namespace brenlox
