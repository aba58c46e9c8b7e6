// Banners, the library directory, the core add-ons and the core's batch
// function.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/cinit/cinitData.h"
#include "checker/core/cinit/cinitInt.h"

#ifndef TELD_LIBRARY_DIR
// Used only when the build defines no directory of its own; the environment variable read in
// CInit_MarvoObtainLibrary goes before either.
#define TELD_LIBRARY_DIR "/usr/local/share/teld"
#endif

namespace {

// The getters return null for texts never set, and passing null to "%s" is undefined, so a visible
// placeholder is printed instead.
const char* text(const char* s) { return s != nullptr ? s : "(null)"; }

// Common body of both public banners. Identity texts are read at print time, so the banner shows
// whatever the tool has set by then; with_library adds the paragraph that names the core library
// apart from the tool.
void banner_print(std::FILE* file, bool with_library) {
  std::fprintf(file, "*** This is %s %s (compiled on %s)\n", text(MarvoCore_get_tool_name()),
               text(MarvoCore_get_tool_version()), text(MarvoCore_get_build_date()));
  const char* addons = MarvoCore_get_linked_addons();
  // Null and empty both mean no add-ons, and then the whole line is left out.
  if (addons != nullptr && addons[0] != '\0') {
    std::fprintf(file, "*** Enabled addons are: %s\n", addons);
  }
  std::fprintf(file, "*** For more information on %s see <%s>\n", text(MarvoCore_get_tool_name()),
               text(MarvoCore_get_website()));
  std::fprintf(file, "*** or email to <%s>.\n", text(MarvoCore_get_email()));
  std::fprintf(file, "*** %s\n\n", text(MarvoCore_get_bug_report_message()));
  std::fprintf(file, "*** Copyright (c) 2024-2026, the Marvo developers\n\n");
  if (with_library) CInit_BannerPrint_marvo_library(file);
  CInit_BannerPrint_bdx(file);
  CInit_BannerPrint_tinsat(file);
  // A null argument flushes all open output streams, not just file, so text pending elsewhere is
  // not held back behind the banner.
  std::fflush(nullptr);
}

}  // namespace

void CInit_BannerPrint(std::FILE* file) { banner_print(file, false); }

void CInit_BannerPrintLibrary(std::FILE* file) { banner_print(file, true); }

void CInit_BannerPrint_marvo_library(std::FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to %s %s.\n", text(MarvoCore_get_tool_name()),
               text(MarvoCore_get_library_name()), text(MarvoCore_get_library_version()));
  std::fprintf(file, "*** For more information on %s see <%s>\n", text(MarvoCore_get_library_name()),
               text(MarvoCore_get_library_website()));
  std::fprintf(file, "*** or email to <%s>.\n", text(MarvoCore_get_library_email()));
  std::fprintf(file, "*** Copyright (c) 2024-2026, the Marvo developers\n\n");
}

// The version printed is a literal and is not asked of the library, so it has to be updated by
// hand when the linked library changes.
void CInit_BannerPrint_bdx(std::FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to the BDX library version %s\n",
               text(MarvoCore_get_tool_name()), "2.4.1");
  std::fprintf(file, "*** Copyright (c) 2024-2026, the BDX developers\n\n");
  std::fflush(file);
}

void CInit_BannerPrint_tinsat(std::FILE* file) {
  std::fprintf(file, "*** This version of %s is linked to the TinSat SAT solver. \n", text(MarvoCore_get_tool_name()));
  std::fprintf(file, "*** See https://teld.example.org/tinsat\n");
  std::fprintf(file, "*** Copyright (c) 2024-2026, the TinSat developers\n");
  std::fprintf(file, "*** Copyright (c) 2024-2026, the teld developers\n\n");
  std::fflush(file);
}

// The variable's name follows the current tool name: "Marvo" looks up MARVO_LIBRARY_PATH, so
// renaming the tool changes which variable counts. With no name set, the lookup is for
// "_LIBRARY_PATH".
char* CInit_MarvoObtainLibrary() {
  std::string variable;
  for (const char* p = MarvoCore_get_tool_name(); p != nullptr && *p != '\0'; ++p) {
    variable += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  variable += "_LIBRARY_PATH";
  const char* dir = std::getenv(variable.c_str());
  // Only an unset variable selects the built-in directory; one set to an empty text still counts
  // as given.
  return util_tilde_expand(dir != nullptr ? dir : TELD_LIBRARY_DIR);
}

// Call this once the options are up, since the verbose level reads as 0 without them and the
// messages would be lost. The add-on line needs a level above 2, the package's own line only a
// level above 0.
void AddonsCore_Init(MarvoEnv_ptr env) {
  if (cinit_verbose_level(env) > 2) cinit_log(env, "Initializing core addons...\n");
  Vestrel_init(env);
}

void AddonsCore_Quit(MarvoEnv_ptr env) {
  if (cinit_verbose_level(env) > 2) cinit_log(env, "Quitting core addons...\n");
  Vestrel_quit(env);
}

// Nothing to do: the one core add-on only logs its start and end and keeps no state between them.
void AddonsCore_Reset() {}

void Vestrel_init(MarvoEnv_ptr env) {
  if (cinit_verbose_level(env) > 0) cinit_log(env, "Initializing the Vestrel package... \n");
}

void Vestrel_quit(MarvoEnv_ptr env) {
  if (cinit_verbose_level(env) > 0) cinit_log(env, "Quitting the Vestrel package... \n");
}

void Vestrel_reset() {}

// The core's batch mode needs the model reader and the engines; until they
// exist it reports that it cannot run and aborts.
int CInit_batch_main(MarvoEnv_ptr env) {
  std::fprintf(cinit_error_stream(env), "\nAborting batch mode\n");
  // Ends the process with status 1 instead of returning, so shutdown code that a caller places
  // after the batch call is not reached.
  std::exit(1);
}
