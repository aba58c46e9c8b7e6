// Problems of bounded model checking written to files: DIMACS with the
// table from CNF variables back to model variables and times, or the BE
// circuit as a da Vinci or GDL graph.
#ifndef TELD_CHECKER_CORE_BMC_BMCDUMP_H
#define TELD_CHECKER_CORE_BMC_BMCDUMP_H

#include <cstdio>
#include <string>

#include "checker/core/be/be.h"
#include "checker/core/enc/be/BeEnc.h"
#include "checker/core/opt/OptsHandler.h"
#include "checker/core/prob/prop/Prop.h"

// Dump types.
#define BMC_DUMP_NONE 0
#define BMC_DUMP_DIMACS 1
#define BMC_DUMP_DA_VINCI 2
#define BMC_DUMP_GDL 3

// Writes the problem of bound k with the absolute loop (or the no-loop
// value) under the file name the template expands to, plus the extension
// of the dump type; a file that cannot be written gets a framed warning.
void Bmc_Dump_WriteProblem(BeEnc_ptr enc, Be_Cnf_ptr cnf, Prop_ptr prop, int k, int loop, int dump_type,
                           const char* templ);
void Bmc_Dump_DimacsProblem(BeEnc_ptr enc, Be_Cnf_ptr cnf, int k, std::FILE* out);
void Bmc_Dump_DimacsInvarProblem(BeEnc_ptr enc, Be_Cnf_ptr cnf, std::FILE* out);
// 0 when written, 1 (after the framed warning) otherwise.
int Bmc_Dump_DimacsProblemFilename(BeEnc_ptr enc, Be_Cnf_ptr cnf, const char* path, int k);
int Bmc_Dump_DimacsInvarProblemFilename(BeEnc_ptr enc, Be_Cnf_ptr cnf, const char* path);

// ---- Shared with the other dumps of bounded problems -----------------------
// The template with its @-macros replaced: "@@" a literal @, "@F" the
// option "input_file", "@f" its name without directory and extension, "@k"
// the bound, "@l" the text of the loop value, "@n" the property index or
// "undef" for -1. No size limit.
std::string Bmc_Dump_ExpandFilename(OptsHandler_ptr opts, const char* templ, int k, int loop, int index);
// Opens the file for writing through the safe writer: written beside its
// place and moved in (replacing an old dump) when closed, never through a
// symbolic link; null with errno set when it cannot.
std::FILE* Bmc_Dump_OpenFile(const char* path);
// Closes the file, moving it into place; the errno of the first write,
// close or move error (the old file then left as it was), 0 when
// everything reached the file.
int Bmc_Dump_CloseFile(std::FILE* f);

#endif
