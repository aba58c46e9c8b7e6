// Writing specifications and components back as QCT text, the summary of a
// specification, and the system rewritten with one contract per conjunct of
// each guarantee.
#ifndef TELD_TOOL_CORE_DUMPERS_TELDSPECPRINT_H
#define TELD_TOOL_CORE_DUMPERS_TELDSPECPRINT_H
#include <cstdio>

#include "tool/core/model/TeldComponent.h"
#include "tool/core/model/TeldSpec.h"

void TeldSpec_print(TeldSpec_ptr spec, std::FILE* file);
// One component's body, from INTERFACE to its behaviour.
void TeldComponent_print(TeldComponent_ptr comp, std::FILE* file);
// The summary, on the environment's output stream.
void TeldSpec_print_info(TeldSpec_ptr spec);
// A copy of spec in which every contract of the system becomes one contract
// per conjunct of its guarantee (id_1, id_2, ...), each with the old
// assumption and refinement, written to path. The text goes to a new file
// beside path that then replaces it. 0 on success; otherwise the error is
// reported and 1 returned.
int TeldSpec_print_model_tl_contracts_guarantee_conjucts_splitted(TeldSpec_ptr spec, const char* path);
// spec as QCT text in path, through a new file beside it that then
// replaces it. 0 on success; otherwise the error is reported and 1 returned.
int TeldSpec_write_file(TeldSpec_ptr spec, const char* path);
#endif
