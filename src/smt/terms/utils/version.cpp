/*
 * Builds the program's identification strings from compile-time constants, so a given binary
 * returns the same text on each call.
 */
#include "smt/terms/utils/version.h"

#include "build_info.h"

#include <gmp.h>

namespace zolt {

namespace {

std::string compiler_text() {
#if defined(__clang__)
  // Clang also defines __GNUC__, so it has to be tested first or it would be reported as gcc.
  return "clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  return "gcc " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#else
  return "unknown 0.0.0";
#endif
}

}  // namespace

std::string program_name() { return "Zoltrix5"; }

std::string program_version() {
  std::string v = "Zoltrix5";
  v += " version ";
  v += ZOLT_REVISION;
  v += " (";
  v += ZOLT_BUILD_DATE;
  v += " ";
  v += ZOLT_BUILD_TIME;
  v += ", gmp ";
  // These macros come from gmp.h, so the text names the GMP headers compiled against, which can
  // differ from a shared library loaded at run time.
  v += std::to_string(__GNU_MP_VERSION) + "." + std::to_string(__GNU_MP_VERSION_MINOR) + "." +
       std::to_string(__GNU_MP_VERSION_PATCHLEVEL);
  v += ", ";
  v += compiler_text();
  v += ", 64-bit";
  v += ")";
  return v;
}

std::string program_authors() { return "Zoltrix5 is developed by the teld project's SMT team."; }

std::string program_license() {
  return "Zoltrix5 is part of teld and distributed under the terms of the teld licence. "
         "It is provided as is, without any warranty.";
}

}  // namespace zolt
