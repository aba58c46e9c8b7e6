// Readers of scenario texts: message sequences, charts, one extended chart
// and abstraction lists, with expressions in the model language's syntax.
// A successful read leaves its definition list (the last definition first)
// for BrelanScenarioParser_get_parsed; a failed one leaves nothing.
//
// Reading is not re-entrant: the scanner and the parser are one per
// process, and one read ends (or fails) before the next starts.
#ifndef TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIOPARSER_H
#define TELD_HYBRID_CORE_SCENARIO_BRELANSCENARIOPARSER_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// 0 when the file parsed, 1 when the parser rejected it (after its
// report). path null reads standard input. The preprocessors of option
// "pp_list" run first, without a shell. A missing file and preprocessor
// failures are fatal reports; a scanner error, or any parse error in
// batch mode, is reported and ends the read with the fatal "Parser error".
int BrelanScenarioParser_ReadScenarioFromFile(MarvoEnv_ptr env, const char* path);
// The same for a text; its reports name "<command-line>".
int BrelanScenarioParser_ReadScenarioFromString(MarvoEnv_ptr env, const char* text);
// The definition list of the last successful read (null after a failed
// one). The list and its nodes belong to the caller from then on.
node_ptr BrelanScenarioParser_get_parsed();

// Sets option "input_file" to path and reads it: the definition list, or
// null when the parser rejected the text.
node_ptr brelan_scenario_pkg_parse_scenario(MarvoEnv_ptr env, const char* path);

#endif
