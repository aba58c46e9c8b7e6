// ParserIdList: reads identifier-list files (plain, dotted and indexed
// names separated by white space) into a list of hash-consed names without
// repetitions.
#ifndef TELD_CHECKER_CORE_PARSER_IDLIST_PARSERIDLIST_H
#define TELD_CHECKER_CORE_PARSER_IDLIST_PARSERIDLIST_H

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/NodeList.h"

typedef struct ParserIdList_TAG* ParserIdList_ptr;
#define PARSER_ID_LIST(x) (reinterpret_cast<ParserIdList_ptr>(x))

ParserIdList_ptr ParserIdList_create(MarvoEnv_ptr env);
void ParserIdList_destroy(ParserIdList_ptr self);

// Reads the stream (the environment's input stream when null) and adds its
// identifiers to the list; an identifier already there is reported as
// repeated and not added again. The line counter starts at 1 for every
// parse. An error ("syntax error", "illegal character", "illegal integer")
// is reported and ends the operation through the error manager with
// status 1.
void ParserIdList_parse_from_file(ParserIdList_ptr self, std::FILE* stream);
void ParserIdList_parse_from_string(ParserIdList_ptr self, const char* text);

// The list (owned by the parser).
NodeList_ptr ParserIdList_get_id_list(const ParserIdList_ptr self);
// A new empty list in place of the old one.
void ParserIdList_reset(ParserIdList_ptr self);

#endif
