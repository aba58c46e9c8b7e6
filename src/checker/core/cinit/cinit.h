// Start-up, main loop and shutdown of the core: the package orders, the
// init/quit pairs of the layers above the core, the preprocessor table,
// the library directory and the core add-ons. The out-of-memory handler
// installed first (init_memory) is the error manager's.
#ifndef TELD_CHECKER_CORE_CINIT_CINIT_H
#define TELD_CHECKER_CORE_CINIT_CINIT_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"

// One package function (init or quit) taking the environment.
typedef void (*MarvoPkgFun)(MarvoEnv_ptr env);

// Brings one package of a layer above the core up and down.
struct MarvoPkgPair {
  MarvoPkgFun init;
  MarvoPkgFun quit;
};

// Environment keys and flag of the kept pairs.
#define ENV_CORE_INIT_FUNS "_marvo_core_init_funs_"
#define ENV_CORE_INIT_FUNS_NUM "_marvo_core_init_funs_num_"
#define ENV_FLAG_CORE_INIT "_marvo_core_init_"
#define ENV_PREPROCESSORS_LIST "preprocessors_list"

// Keeps the pairs (count > 0), runs CInit_init, Cmd_Init and every pair's
// init in array order, then sets the flag ENV_FLAG_CORE_INIT.
void MarvoCore_init(MarvoEnv_ptr env, const MarvoPkgPair* pairs, int count);
// Reads the command line and runs the command phase. Stores the exit
// status in *status; returns false when the caller must not shut down.
bool MarvoCore_main(MarvoEnv_ptr env, int argc, char** argv, int* status);
void MarvoCore_quit(MarvoEnv_ptr env);
// keep_tool_data: environments of sub-problems keep the process-wide
// tool data alive.
void MarvoCore_quit_extended(MarvoEnv_ptr env, bool keep_tool_data);
// Every model-dependent package and every pair down and up again.
void MarvoCore_reset(MarvoEnv_ptr env);

// A second environment beside the running one (translations, implementation
// checks). The core's start-up makes the process-wide build-state record
// anew and forgets the history file, and a full shutdown frees the tool's
// identity: all three stay the running environment's. MarvoCore_init_beside
// brings env up with the pairs and returns the build-state record its
// start-up made (the caller keeps it for env); MarvoCore_quit_beside makes
// that record current, takes env's packages down (the record with them),
// leaves the history file open and the tool's identity alone, and destroys
// env. Both put the record and history file current before back on every
// way out, a fatal report included.
struct cmp_struct;
struct cmp_struct* MarvoCore_init_beside(MarvoEnv_ptr env, const MarvoPkgPair* pairs, int count);
void MarvoCore_quit_beside(MarvoEnv_ptr env, struct cmp_struct* record);

// The core packages in start-up order / in reverse.
void CInit_init(MarvoEnv_ptr env);
void CInit_end(MarvoEnv_ptr env);
void CInit_reset_first(MarvoEnv_ptr env);
void CInit_reset_last(MarvoEnv_ptr env);

// The command interpreter's history file; empty at start-up, closed at
// shutdown.
extern std::FILE* marvo_historyFile;

// Preprocessor table: rows "cpp" (command line: $CPP, else "cc -E -x c")
// and "m4".
void init_preprocessors(MarvoEnv_ptr env);
void quit_preprocessors(MarvoEnv_ptr env);
// The command line of the preprocessor, or null when the name is unknown.
// The text is for display and for the "pp_list" checks: run preprocessors
// from get_preprocessor_argv, never through a shell.
const char* get_preprocessor_call(MarvoEnv_ptr env, const char* name);
// The program file of the preprocessor (without directory when it comes
// from an option), or null.
const char* get_preprocessor_filename(MarvoEnv_ptr env, const char* name);
// The words of the preprocessor's command line, split at blanks and tabs
// with no shell interpretation, ready for execvp together with the input
// file as one more argument; empty when the name is unknown.
std::vector<std::string> get_preprocessor_argv(MarvoEnv_ptr env, const char* name);
int get_preprocessors_num(MarvoEnv_ptr env);
// "cpp m4 " (each name followed by a blank); the caller frees it.
char* get_preprocessor_names(MarvoEnv_ptr env);

// The library directory: $TELD_LIBRARY_PATH (the tool name in capitals and
// "_LIBRARY_PATH"), else the directory fixed at build time; "~" expanded.
// The caller frees it.
char* CInit_MarvoObtainLibrary();

// The rc files to source at start-up, in order: the master rc file in the
// library directory (missing is fine), the home rc file ("~/" and the rc
// name, kept unexpanded) when it exists, and the rc file of the current
// directory when it exists and is not the home one. The rc file of the
// current directory can run shell escapes, so it is taken only when it is
// a regular file of the user's own that neither the group nor others may
// write; otherwise a warning names it and it is skipped.
std::vector<std::string> CInit_rc_files(const char* library_dir, const char* rc_name);

// Registers the commands "reset" and "print_usage".
void cinit_AddCmd(MarvoEnv_ptr env);

// The core add-on package.
void AddonsCore_Init(MarvoEnv_ptr env);
void AddonsCore_Quit(MarvoEnv_ptr env);
void AddonsCore_Reset();
void Vestrel_init(MarvoEnv_ptr env);
void Vestrel_quit(MarvoEnv_ptr env);
void Vestrel_reset();

// Banners of the core library, the BDD package and the SAT solver.
void CInit_BannerPrint(std::FILE* file);
void CInit_BannerPrintLibrary(std::FILE* file);
void CInit_BannerPrint_marvo_library(std::FILE* file);
void CInit_BannerPrint_bdx(std::FILE* file);
void CInit_BannerPrint_tinsat(std::FILE* file);
// Wrapped printing of the usage listing (indentation of six blanks).
void marvo_core_print_string(std::FILE* file, const char* text);
// The core's default batch function.
int CInit_batch_main(MarvoEnv_ptr env);

#endif
