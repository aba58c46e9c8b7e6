// The PSL scanner and grammar.
//
// The grammar reads one property (optionally named with "NAME id :=") ended
// by ";" and leaves it in psl_parsed_tree. It runs either on its own input
// (a string or a file, see PslParser_read_string and PslParser_read_file)
// or in the middle of a model file: the model scanner restarts the PSL
// scanner on the shared stream at the keyword that opens a PSL
// specification, the model grammar calls psl_yyparse, and the PSL grammar
// gives the stream back right after the property's ";" without reading
// further. The scanner reads the stream a word at a time, and what it has
// read behind the ";" goes back in front of the stream.
#ifndef TELD_CHECKER_CORE_PARSER_PSL_PSL_PARSER_H
#define TELD_CHECKER_CORE_PARSER_PSL_PSL_PARSER_H

#include <cstddef>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// Parser state (one parse at a time), owned by the model-language parser:
// __psl_parser_env__, psl_parsed_tree, psl_property_name, and the hand-back
// Parser_switch_to_duz that the grammar calls after a property's ";" and at
// the end of the input.
#include "checker/core/parser/psl_handover.h"
extern std::FILE* psl_yyin;
extern std::FILE* psl_yyout;
extern int psl_yylineno;

// 0 accepted, 1 syntax error or aborted parse, 2 stack exhausted.
int psl_yyparse(void);
int psl_yylex(void);
// The scanner gives the end-of-input token once per parse and 0 after it,
// so error recovery that discards tokens stops at the end of the input
// instead of discarding the same end token forever. The grammar calls
// this when a parse starts.
void psl_scanner_start_parse(void);
// "PSL parse error line %d: " (the PSL line within the model file), the
// message and a newline, on the error stream.
void psl_yyerror(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
int psl_error(void);

// The scanner's buffers.
struct yy_buffer_state;
typedef struct yy_buffer_state* PslBufferState;
void psl_yyrestart(std::FILE* input);
PslBufferState psl_yy_create_buffer(std::FILE* file, int size);
void psl_yy_delete_buffer(PslBufferState buffer);
void psl_yy_switch_to_buffer(PslBufferState buffer);
void psl_yy_flush_buffer(PslBufferState buffer);
void psl_yypush_buffer_state(PslBufferState buffer);
void psl_yypop_buffer_state(void);
PslBufferState psl_yy_scan_buffer(char* base, std::size_t size);
PslBufferState psl_yy_scan_bytes(const char* bytes, int len);
PslBufferState psl_yy_scan_string(const char* text);
int psl_yylex_destroy(void);

// Reads one property from text (the text as it stands: no ";" is added).
// Returns 0 and sets *tree on success; 1 on a syntax error or a reported
// error, which has been printed.
int PslParser_read_string(MarvoEnv_ptr env, const char* text, node_ptr* tree);
// Reads one property from the current position of file (left open).
int PslParser_read_file(MarvoEnv_ptr env, std::FILE* file, node_ptr* tree);

#endif
