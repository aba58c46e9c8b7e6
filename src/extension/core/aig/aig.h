// The AIGER package: its option, the reading of an AIGER file as the
// current flat model with its properties, and the writing of properties
// of the current boolean machine as AIGER files.
#ifndef TELD_EXTENSION_CORE_AIG_AIG_H
#define TELD_EXTENSION_CORE_AIG_AIG_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Olist.h"

// Latch inlining in the circuits written (boolean, false by default).
#define AIG_NEW_ENCODING_OPTION "duz2aig_new_encoding"
// The translator of a model read from AIGER.
#define ENV_AIG2DUZ "_aig2duz_"

// Registers the option; the quit unregisters it and destroys the
// translator of a model read from AIGER.
void Aig_init(MarvoEnv_ptr env);
void Aig_quit(MarvoEnv_ptr env);

// Reads the circuit on `file` as the current model: layer "model", the
// flat hierarchy, the property database, the trace manager's layer, and
// the translator under "_aig2duz_"; file_name becomes the input file.
// relational: initial condition and transition relation as formulas
// rather than assignments; recognition: undo the encoding that the
// translation to AIGER writes. 0 on success; 1 with "ERROR: ..." on the
// error stream, and nothing changed, for a file that cannot be read as a
// model.
int Aig_read_aig(MarvoEnv_ptr env, std::FILE* file, const char* file_name, bool relational, bool recognition);

// With a name, the environment's boolean machine without a property as
// one file; without one, a file per property of props (Prop_ptr). See
// Duz2Aig_write_aig; the names written, as strings the caller frees.
Olist_ptr Aig_write_aig(MarvoEnv_ptr env, bool binary, const char* name, const char* dir, const char* prefix,
                        Olist_ptr props);

#endif
