// Readers of Pexa hybrid models: a model file (through the preprocessors
// of "pp_list") in module mode, and one command (INIT, TRANS, CONSTRAINT,
// FAIRNESS, SIMPWFF, LTLWFF, HRELTLWFF, PREDICATES) from a string.
//
// Reading is not re-entrant: the scanner and the parser are one per
// process, and one read ends (or fails) before the next starts.
#ifndef TELD_HYBRID_CORE_PARSER_BRELANPARSER_H
#define TELD_HYBRID_CORE_PARSER_BRELANPARSER_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// Package hooks; nothing to set up or tear down.
void BrelanParser_init(MarvoEnv_ptr env);
void BrelanParser_quit();

// 0 with the module list (last module first) in *tree, 1 when the parser
// rejected the file after its message (*tree null). file null reads
// standard input. A missing file and preprocessor failures are fatal
// reports; a lexical error, or any parse error in batch mode, is reported
// and then ends the read with the fatal "Parser error".
int BrelanParser_ReadPexaFromFile(MarvoEnv_ptr env, const char* file, node_ptr* tree);

// Parses prefix, text and suffix (a null part counts as empty) as one
// command; its reports name "<command-line>". 0 with the command node in
// *tree (written only then), 1 when the parser rejected it; fatal errors as
// for files.
int BrelanParser_ReadCmdFromString(MarvoEnv_ptr env, const char* text, const char* prefix, const char* suffix,
                                   node_ptr* tree);

#endif
