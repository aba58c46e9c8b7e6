// ParserOrd: reads a variable ordering (names of variables, array elements
// and bits, separated by white space and comments) into a list of
// hash-consed names in the form the symbol table uses for the main module.
#ifndef TELD_CHECKER_CORE_PARSER_ORD_PARSERORD_H
#define TELD_CHECKER_CORE_PARSER_ORD_PARSERORD_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"

typedef struct ParserOrd_TAG* ParserOrd_ptr;
#define PARSER_ORD(x) (reinterpret_cast<ParserOrd_ptr>(x))

ParserOrd_ptr ParserOrd_create(MarvoEnv_ptr env);
void ParserOrd_destroy(ParserOrd_ptr self);

// Parses the stream (the environment's input stream when null) and adds
// the names found to the list. 0 on success; 1 after a syntax error or an
// illegal character, reported on the error stream, in which case the list
// keeps only what it held before (in batch mode the report ends the
// operation through the error manager instead).
[[nodiscard]] int ParserOrd_parse_from_file(ParserOrd_ptr self, std::FILE* file);
// The same on a copy of text.
[[nodiscard]] int ParserOrd_parse_from_string(ParserOrd_ptr self, const char* text);

// The list of names (owned by the parser).
NodeList_ptr ParserOrd_get_vars_list(const ParserOrd_ptr self);
// Replaces the list by a new empty one.
void ParserOrd_reset(ParserOrd_ptr self);

#endif
