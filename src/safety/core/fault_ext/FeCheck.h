// Checks of fault libraries: the issues they find (errors and warnings
// located in the library or in the text it was generated from), their text
// and XML printers, the syntactic check of a document and the semantic
// check of a library against the nominal model it extends.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FECHECK_H
#define TELD_SAFETY_CORE_FAULT_EXT_FECHECK_H

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/hrc/HrcNode.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/OStream.h"
#include "safety/core/fault_ext/FeLibDoc.h"
#include "safety/core/fault_ext/FeMaps.h"

// One problem of a library.
struct FeCheckIssue {
  std::int32_t kind;    // bit 0 set: error, clear: warning
  std::string file;     // the library, or the text it was generated from
  std::int32_t line;    // the line in file
  std::string context;  // the enclosing elements, nearest first; empty when none
  std::string message;
};

// The issues of one library, in order of detection.
struct FeCheckResult {
  std::string file;                  // the document's URL
  bool has_text_file;                // whether the root carries "fei_txt"
  std::string text_file;             // its value: the source lines with "lineno" refer to
  std::vector<FeCheckIssue> issues;  // in order of detection
  bool has_errors;
  bool has_warnings;
  FeLibDoc_ptr doc;  // not owned
};
typedef FeCheckResult* FeCheckResult_ptr;

// A new empty result for the document.
FeCheckResult_ptr FeCheck_create_result(FeLibDoc_ptr doc);
void FeCheck_destroy_result(FeCheckResult_ptr result);
bool FeCheck_result_has_errors(FeCheckResult_ptr result);
bool FeCheck_result_has_warnings(FeCheckResult_ptr result);
bool FeCheck_result_has_issues(FeCheckResult_ptr result);

// Formats the message, locates it at elem (no element: the document,
// line 0) with the chain of its enclosing elements, appends it and sets
// the error or warning flag.
FeCheckIssue* fe_check_create_issue(FeCheckResult_ptr result, int kind, FeLibElem_ptr elem, const char* fmt, ...)
    __attribute__((format(printf, 4, 5)));
// The lines describing the ancestors of elem, nearest first.
std::string fe_get_context_list_string_repr(FeCheckResult_ptr result, FeLibElem_ptr elem);

// 1 text, 2 XML, 0 none.
typedef int FeCheckResultPrinterType;
#define FE_CHECK_PRINTER_NONE 0
#define FE_CHECK_PRINTER_TEXT 1
#define FE_CHECK_PRINTER_XML 2
typedef struct FeCheckResultPrinter_TAG* FeCheckResultPrinter_ptr;

// A type other than text and XML is an internal error.
FeCheckResultPrinter_ptr FeCheck_create_result_printer(FeCheckResultPrinterType type, OStream_ptr stream,
                                                       bool all_issues);
void FeCheck_destroy_result_printer(FeCheckResultPrinter_ptr printer);
// Prints the result; without the all-issues flag only the errors.
void FeCheck_print_result(FeCheckResult_ptr result, FeCheckResultPrinter_ptr printer);
int FeCheck_print_result_wrapper(MarvoEnv_ptr env, FeCheckResult_ptr result, FeCheckResultPrinterType type,
                                 OStream_ptr stream);
const char* FeCheckResultPrinterType_to_string(FeCheckResultPrinterType type);
FeCheckResultPrinterType FeCheckResultPrinterType_from_string(const char* text);

// Validates the document against "fe.dtd" (in the directory under the
// environment key "fe_check_dtd_file_path", else the library directory),
// reports redeclared names and unbound connected events, and parses every
// embedded model-language text. Adds to result (a new one when NULL) and
// returns it.
FeCheckResult_ptr FeCheck_syntactic_check(MarvoEnv_ptr env, FeLibDoc_ptr doc, FeCheckResult_ptr result);

// The identifiers (ATOM, DOT, ARRAY, BIT) of an expression.
std::set<node_ptr> fe_check_get_formula_symbols(node_ptr expression);

// Compares the library read into maps with the nominal hierarchy under
// root. Adds to result (a new one when NULL) and returns it.
FeCheckResult_ptr FeCheck_semantic_check(MarvoEnv_ptr env, HrcNode_ptr root, FeMaps_ptr maps, FeCheckResult_ptr result);

#endif
