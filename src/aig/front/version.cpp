// The build identity of the AIG engine collection, kept apart so that only
// this file is rebuilt when the revision changes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "aig/front/brenlox.h"
#include "aig/sat/satsolver.h"
#include "smt/terms/utils/build_info.h"

namespace {

std::string compiler_version() {
#if defined(__clang__)
  return "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#else
  return "gcc " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#endif
}

}  // namespace

extern "C" const char* brenlox_get_version_id(void) { return ZOLT_REVISION; }

extern "C" char* brenlox_get_version(void) {
  try {
    // The build date and time come from the build, in the form of the
    // compiler's date and time macros: the compiler cache would keep those
    // of the first compilation.
    std::string v = "brenlox version ";
    v += ZOLT_REVISION;
    v += " (";
    v += ZOLT_BUILD_DATE;
    v += " ";
    v += ZOLT_BUILD_TIME;
    v += ", " + compiler_version() + ", 64-bit)";
    v += ", with solvers: ";
    const std::vector<std::string> names = brenlox::SatSolverFactory::getnames();
    for (std::size_t i = 0; i < names.size(); ++i) v += (i > 0 ? ", " : "") + names[i];
    char* out = static_cast<char*>(std::malloc(v.size() + 1));
    if (out != nullptr) std::memcpy(out, v.c_str(), v.size() + 1);
    return out;
  } catch (...) {
    return nullptr;
  }
}
