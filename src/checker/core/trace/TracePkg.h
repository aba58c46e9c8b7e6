// The trace package: every environment's trace manager with the built-in
// printing plugins and the default evaluator of defines, and the default
// plugin (the trigger of "default_trace_plugin").
#ifndef TELD_CHECKER_CORE_TRACE_TRACEPKG_H
#define TELD_CHECKER_CORE_TRACE_TRACEPKG_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/trace/TraceMgr.h"

// Replaces any manager the environment holds.
void TracePkg_init(MarvoEnv_ptr env);
void TracePkg_quit(MarvoEnv_ptr env);
// False, after a message on the error stream, for an index that is not a
// registered plugin's.
bool TracePkg_set_default_trace_plugin(TraceMgr_ptr self, int index);
int TracePkg_get_default_trace_plugin(TraceMgr_ptr self);

typedef struct SexpFsm_TAG* SexpFsm_ptr;

// The trace of the XML file at path, read over the machine's symbol table
// and symbols (its variables, then every define), or null when the file
// cannot be loaded; the caller registers it. The two flags are the XML
// loader's: fail on a name the table does not declare, or on a value in
// the wrong section.
Trace_ptr TracePkg_read_trace(MarvoEnv_ptr env, SexpFsm_ptr fsm, const char* path, bool halt_on_undefined,
                              bool halt_on_wrong_section);

// Registers the eight built-in plugins and stores their environment keys.
void TraceMgr_init_plugins(TraceMgr_ptr self);
void TraceMgr_quit_plugins(TraceMgr_ptr self);

#endif
