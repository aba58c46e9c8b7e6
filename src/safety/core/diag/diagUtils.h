// Names of the twin plant's two copies: dotted names built from text and
// checked, the copy tag "twin_L" or "twin_R" attached, found and removed,
// twin tests on names and symbols; the line helpers of the observables and
// conditions readers, and a dump of a node's structure for error reports.
#ifndef TELD_SAFETY_CORE_DIAG_DIAGUTILS_H
#define TELD_SAFETY_CORE_DIAG_DIAGUTILS_H

#include <cstdio>
#include <functional>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/node/node.h"

typedef struct SymbTable_TAG* SymbTable_ptr;

// The texts of the two copy tags.
#define DIAG_TWIN_L "twin_L"
#define DIAG_TWIN_R "twin_R"

// Lines of the observables and conditions files hold at most this many
// characters, their newline included.
#define DIAG_MAX_LINE_LENGTH 65536

// The dotted name DOT(...DOT(Nil, c1)..., cn) of "c1. ... .cn" (a trailing
// "." adds nothing). A text of more than DIAG_MAX_LINE_LENGTH characters
// gives Nil; a text that makes no valid name gives Nil after
// "\nError: Built an invalid dot-name.\n" on the error stream and the dump
// of what was built on the output stream.
node_ptr build_dot_name_from_string(MarvoEnv_ptr env, const char* text);
// A dot chain (looked at through one BIT or ARRAY) of valid identifier
// atoms, ending in Nil on the left, with a copy tag at most as its first
// component.
bool dot_name_is_valid(node_ptr name);
// An ATOM without instance number whose text is a plain identifier
// ([A-Za-z_][A-Za-z0-9_$#-]*) or a double-quoted text without inner quotes.
bool atom_name_is_valid(node_ptr node);
bool is_twin_tag(node_ptr node);
// The first copy tag met from the outermost node inwards, or Nil.
node_ptr get_twin_tag(node_ptr name);
// The name with tag as its new first component.
node_ptr attach_twin_tag(NodeMgr_ptr nodes, node_ptr name, node_ptr tag);
// The name without its (first met) copy tag; an untagged name as it is, a
// tag alone Nil.
node_ptr strip_twin_tag(NodeMgr_ptr nodes, node_ptr name);
node_ptr strip_twin_tag_rec(NodeMgr_ptr nodes, node_ptr name);
// Whether a and b name one symbol in the two copies: both tagged with
// different tags (unless ignore_tags) and equal once stripped.
bool names_are_twins(MarvoEnv_ptr env, node_ptr a, node_ptr b, bool ignore_tags);
// Twin names that are both defines with one body, or both variables of
// equal types.
bool symbols_are_twins(MarvoEnv_ptr env, SymbTable_ptr st, node_ptr a, node_ptr b);
// Equality of two assignment targets (x, init(x), next(x); Nil equals Nil).
bool assign_ids_are_equal(MarvoEnv_ptr env, node_ptr a, node_ptr b);

// Ends text after its last non-blank character and returns its first
// non-blank one (C isspace).
char* trim(char* text);
// Ends text at its first "--".
void strip_comments(char* text);

// One node a line on the output stream, indented by ". " per two of
// indent, up to an indent of 64.
void print_type_structure(MarvoEnv_ptr env, node_ptr node, int indent);
void print_node_type(MarvoEnv_ptr env, node_ptr node);
int get_cons_list_length(node_ptr list);

// How a walk over the lines of a file ended.
enum DiagLinesStatus { DIAG_LINES_DONE, DIAG_LINES_STOPPED, DIAG_LINES_TOO_LONG, DIAG_LINES_READ_ERROR };
// Hands every line of file that is not empty once its comment is cut and
// it is trimmed to item, with its number (from 1, every physical line
// counted), until item returns false (DIAG_LINES_STOPPED). A line of more
// than DIAG_MAX_LINE_LENGTH characters, its newline included, ends the
// walk with DIAG_LINES_TOO_LONG. *number is the last line's number.
DiagLinesStatus diag_for_each_line(std::FILE* file, int* number,
                                   const std::function<bool(char* text, int number)>& item);

#endif
