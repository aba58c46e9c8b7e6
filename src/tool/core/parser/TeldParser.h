// Readers of QCT contract text: a whole specification or one formula from
// a file (through the preprocessors of "pp_list") or a string, property
// identifiers and parameter assignments. Each leaves its tree in
// teld_parsed.
//
// Reading is not re-entrant: one read runs at a time in the process, and
// every reader sets the scanner's state before it runs the grammar.
#ifndef TELD_TOOL_CORE_PARSER_TELDPARSER_H
#define TELD_TOOL_CORE_PARSER_TELDPARSER_H

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

#include <string>

// The tree of the last accepted read, null after a rejected one:
// CONS(time-domain requirement or null, list of components) for a
// specification, the formula, the list of property identifiers or the
// list of parameter assignments.
extern node_ptr teld_parsed;

// Puts back, when it goes, the tree teld_parsed held when it was made: a
// read of a formula, of property ids or of assignments leaves the tree of
// the specification the shell keeps for the commands given no file.
struct TeldParsedTreeKept {
  node_ptr held = teld_parsed;
  TeldParsedTreeKept() = default;
  TeldParsedTreeKept(const TeldParsedTreeKept&) = delete;
  TeldParsedTreeKept& operator=(const TeldParsedTreeKept&) = delete;
  ~TeldParsedTreeKept() { teld_parsed = held; }
};

// The readers return 0 when the grammar accepted the input and 1 when it
// rejected it (after its message). Fatal errors (missing file, lexical
// errors, preprocessor failures) go through the error manager; the file
// readers report them as "Parser error".
// file null reads standard input; formula_only reads one formula.
int TeldParser_ReadQCTFromFile(MarvoEnv_ptr env, const char* file, int formula_only);
// As TeldParser_ReadQCTFromFile for a specification, keeping in text what
// the grammar read (after the preprocessors), so that it can be compiled
// again without reading the file or standard input a second time.
int TeldParser_ReadQCTFromFileKeepingText(MarvoEnv_ptr env, const char* file, std::string* text);
int TeldParser_ReadParamAssignmentFromFile(MarvoEnv_ptr env, const char* file);
int TeldParser_ReadQCTFromString(MarvoEnv_ptr env, const char* text, int formula_only);
// A specification kept by TeldParser_ReadQCTFromFileKeepingText, read
// again to its last byte (NULs of its comments included).
int TeldParser_ReadQCTFromText(MarvoEnv_ptr env, const std::string& text);
int TeldParser_ReadPropIdsFromString(MarvoEnv_ptr env, const char* text);
int TeldParser_ReadParamAssignmentsFromString(MarvoEnv_ptr env, const char* text);

#endif
