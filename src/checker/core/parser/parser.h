// The parser package: readers of model-language text (model files,
// commands and expressions given as strings or files) and of PSL
// properties, the list of syntax errors recorded while parsing, and the
// comment skippers shared by every scanner.
//
// Parsing is not re-entrant: one parse runs at a time, and every reader
// sets the process-wide parser state before it runs a grammar.
#ifndef TELD_CHECKER_CORE_PARSER_PARSER_H
#define TELD_CHECKER_CORE_PARSER_PARSER_H

#include <climits>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

// Environment key of the recorded syntax errors and the flag telling
// whether the stored list is in the order of discovery.
#define PARSER_ENV_SYNTAX_ERRORS "parsUtilParsErr"
#define PARSER_ENV_SYNTAX_ERRORS_REVERSED "parsUtilErrRev"

// ---- Package -----------------------------------------------------------
// Frees the recorded syntax errors and registers the option
// "parser_is_lax" (boolean, default false, public).
void Parser_Init(MarvoEnv_ptr env);
// A case item "cond : value" at line; under backward_compatibility a
// condition 1 becomes TRUE with a warning (the deprecation notice once per
// *warned).
node_ptr Parser_make_case_item(MarvoEnv_ptr env, bool* warned, node_ptr cond, node_ptr value, int line);
// Whether the model-language scanner reads word as a keyword in every time
// domain: no module, variable or instance of a model file can be so named.
bool Parser_is_keyword(const char* word);
// Frees the recorded syntax errors.
void Parser_Quit(MarvoEnv_ptr env);

// ---- Input ------------------------------------------------------------------
// Opens filename (standard input when null) as the input of the
// model-language scanner; "cannot open input file %s" when it cannot.
void Parser_OpenInput(MarvoEnv_ptr env, const char* filename);
void Parser_CloseInput();

// ---- Readers --------------------------------------------------------------------
// 0 on success, non-zero on a syntax error (reported through the error
// manager and the recorded list).
int Parser_ReadDUZFromFile(MarvoEnv_ptr env, const char* filename);
// Reads the model named by filename (or by the option "input_file"),
// prints the recorded syntax errors and marks the model as read; a syntax
// error ends the operation with status 1.
int Parser_read_model(MarvoEnv_ptr env, const char* filename);
int Parser_ReadCmdFromString(MarvoEnv_ptr env, int argc, const char** argv, const char* head, const char* tail,
                             node_ptr* tree);
int Parser_ReadSimpExprFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree);
int Parser_ReadNextExprFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree);
int Parser_ReadTypeFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree);
int Parser_ReadIdentifierExprFromString(MarvoEnv_ptr env, const char* text, node_ptr* tree);
int Parser_ReadCmdFromFile(MarvoEnv_ptr env, const char* filename, node_ptr* tree);
int Parser_ReadNextExprFromFile(MarvoEnv_ptr env, const char* filename, node_ptr* tree);
// The expression is left in Parser_get_parsed_tree().
int Parser_ReadLtlExprFromFile(MarvoEnv_ptr env, const char* filename);
int Parser_read_psl_from_string(MarvoEnv_ptr env, int argc, const char** argv, node_ptr* tree);
int Parser_read_psl_from_file(MarvoEnv_ptr env, const char* filename, node_ptr* tree);
// The tree of the last accepted model-language parse.
node_ptr Parser_get_parsed_tree();
// Replaces it: a reader that parses a model text of its own in between
// puts back the tree it saved, and a step that rewrites the module list
// of a model before the flattening reads it sets the new one.
void Parser_set_parsed_tree(node_ptr tree);

// ---- Syntax errors -----------------------------------------------------------------
void parser_add_syntax_error(MarvoEnv_ptr env, const char* filename, int line, const char* token, const char* message);
// The recorded errors in the order they were found (null when none).
node_ptr Parser_get_syntax_errors_list(MarvoEnv_ptr env);
// Splits one error; any output may be null.
void Parser_get_syntax_error(node_ptr error, const char** filename, int* line, const char** token,
                             const char** message);
// "file %s: " (or "file stdin: "), "line %d: ", "at token \"%s\"" when a
// token is recorded, ": %s\n".
void Parser_print_syntax_error(node_ptr error, std::FILE* out);
void parser_free_parsed_syntax_errors(MarvoEnv_ptr env);

// A line number moved on by delta lines, held at the largest int rather
// than wrapping.
inline int Parser_add_lines(int line, int delta) {
  const long long sum = static_cast<long long>(line) + delta;
  return sum > INT_MAX ? INT_MAX : static_cast<int>(sum);
}

// ---- Comment skippers -----------------------------------------------------------------
// read_char returns the next character, 0 or EOF at the end of input.
typedef int (*ParserReadChar)();
// Up to and including "--/"; at the end of input prints
// "\n Warning: There is no terminator for multiline comment!\n".
int Parser_skip_multiline_comment(ParserReadChar read_char);
// Up to and including the newline (or the end of input).
int Parser_skip_one_line_comment(ParserReadChar read_char);
// "\n Warning: There is no terminator for multiline comment!\n", for the
// scanners that match comments themselves.
void Parser_warn_unterminated_comment();

#endif
