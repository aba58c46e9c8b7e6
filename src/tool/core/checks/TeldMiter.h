// Miters of contract architectures: a nominal and a possibly failing copy
// of every leaf implementation side by side, with the outputs of the two
// copies of the architecture compared, as the input of the safety
// analyses. Written as a specification, generated implementation files, a
// fault library of the history variables and a new mapping file.
#ifndef TELD_TOOL_CORE_CHECKS_TELDMITER_H
#define TELD_TOOL_CORE_CHECKS_TELDMITER_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "kit/OutputFile.h"
#include "tool/core/model/TeldSpec.h"
#include "tool/core/dumpers/TeldOutputMgr.h"

// Builds the miter of spec on a copy (spec stays as it is) and writes its
// files: the generated implementations below "tmp_modules/" beside each
// leaf's implementation, the fault library in directory ("." for the
// current one) and the new mapping file beside the mapping file named by
// map_file; the miter's specification goes to out_file when it is not
// null. With abstract, each leaf implementation is instead composed with a
// failing copy of itself and abstracted onto the predicates telling whether
// the copies agree on each port (and onto the history variables); the
// compositions and abstract modules go below "cache_modules/" of the
// implementation directory, and a variable ordering beside the fault
// library. The fault library, the mapping file and the ordering are staged
// in batch (the caller's, where out_file may be staged too, or one of its
// own) and moved in together once the miter is built; the generated
// implementations, which the miter reads back, are made in place and
// removed again when the command fails. The lines telling what was
// generated come after the files are in place. Returns 0; errors fail the
// running command.
int TeldMiter_generate_miter(TeldSpec_ptr spec, const char* directory, TeldOutputMgr_ptr output, bool abstract,
                             std::FILE* out_file, const char* map_file, teld::OutputBatch* batch = nullptr);

// The generated implementation of component (named by its text) made from
// source: a new file target, created only where no file or link is, with
// every "__CIL__" of source replaced by the component's name. A missing
// source, a source without the placeholder, a component name that is not a
// plain file name or a target that cannot be created fail the running
// command; no partial target stays.
void TeldMiter_create_implementation_file(MarvoEnv_ptr env, const char* component, const char* source,
                                          const char* target);

#endif
