// Small services shared by the core and every upper layer: option scanning
// for command handlers, text-to-integer conversions, path and file
// functions, temporary files, XML escaping, macro expansion in file-name
// templates and integer-to-text conversion.
#ifndef TELD_CHECKER_CORE_UTILS_UTILS_H
#define TELD_CHECKER_CORE_UTILS_UTILS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/Olist.h"
#include "checker/core/utils/fwd.h"
#include "checker/core/utils/list.h"

// ---- Option scanning of command handlers -------------------------------
//
//   Utils_getopt_state st;
//   Utils_getopt_init(&st);
//   int c;
//   while ((c = Utils_getopt(&st, argc, argv, "hk:")) != -1) {
//     switch (c) {
//       case 'k': value = st.optarg; break;
//       case 'h': default: return usage();   // '?' (63) on errors
//     }
//   }
//   // the other arguments start at argv[st.optind]
//
// Options come before the other arguments; "--" ends them. Errors are
// printed on the process's standard error output.
struct Utils_getopt_state {
  const char* optarg;  // argument of the last option returned, or null
  int optind;          // next argument to look at (0 before the first call)
  const char* scan;    // position inside a group of option letters, or null
};
void Utils_getopt_init(Utils_getopt_state* state);
int Utils_getopt(Utils_getopt_state* state, int argc, const char* const* argv, const char* optstring);

// ---- Range checks of assigned values ---------------------------------------
// The variable being assigned and the cons list of its allowed values,
// kept in the environment until replaced.
void Utils_set_data_for_range_check(MarvoEnv_ptr env, node_ptr var, node_ptr range);
// Whether a value outside the range is an error (the default) or a warning.
void Utils_set_mode_for_range_check(MarvoEnv_ptr env, bool is_error);
// Checks a value, or each element of a cons list of values, against the
// stored range (by identity); failure nodes pass. Error mode: the range
// error of the error manager (does not return); warning mode: one range
// warning per offending value.
void Utils_range_check(MarvoEnv_ptr env, node_ptr value);
// Reports node through the error manager when it is a failure node.
void Utils_failure_node_check(MarvoEnv_ptr env, node_ptr node);
// False for an empty range; otherwise whether the value (or every element
// of a cons list of values) occurs in range.
bool Utils_is_in_range(node_ptr value, node_ptr range);
// Whether the upper bound (right child) of a range node is at least its
// lower bound (left child); both are integer constants.
bool Utils_check_subrange(node_ptr range);
bool Utils_check_subrange_not_negative(node_ptr range);

typedef struct NodeMgr_TAG* NodeMgr_ptr;

// ---- Lists ----------------------------------------------------------------------
// A fresh cons list of the Olist's elements in order (null when empty).
node_ptr Utils_olist_to_nodelist(NodeMgr_ptr nodes, Olist_ptr list);
// A new Olist of the non-null elements of a cons list, in order.
Olist_ptr Utils_nodelist_to_olist(node_ptr list);
// Destroys each inner generic list and then the outer one.
void Utils_FreeListOfLists(lsList list);

// ---- Texts to numbers (never print; the result says whether it failed) --
// 0 on success; 1 when the first character after the number is neither a
// blank nor a tab (nothing stored), or when the value is outside the int
// range (the truncated value is stored).
int util_str2int(const char* str, int* value);
// As util_str2int for a long, without the range test.
int util_str2long(const char* str, long* value);
// Reads a decimal int at the start of str, leaving *endptr after it; 1
// (nothing stored) when the conversion fails or leaves the int range.
int util_str2int_incr(const char* str, char** endptr, int* value);
bool util_is_string_null(const char* str);

// ---- Number literals ---------------------------------------------------------
// The largest decimal exponent (as in 1.5e-3) the SMT engine takes in a
// number literal: one beyond it would be expanded into a number of that
// many digits, and is refused wherever the literal is read.
constexpr int kUtilsMaxDecimalExponent = 4000;
// The exponent of a number text (none counts as 0) in *exponent; false
// when it is out of +-kUtilsMaxDecimalExponent.
bool Utils_decimal_exponent(const char* text, int* exponent);

// ---- Paths and files ------------------------------------------------------
// The part after the last "/" (a pointer into path).
const char* Utils_StripPath(const char* path);
// The file name of path without its extension, into buf (which needs
// strlen(path) + 1 bytes).
void Utils_StripPathNoExtension(const char* path, char* buf);
// The text before the last "/" of path (empty without "/"), into buf
// (strlen(path) + 1 bytes).
void Utils_StripPathNoFilenameNoExtension(const char* path, char* buf);
bool Utils_file_exists(const char* path);
bool Utils_exe_file_exists(const char* path);
// Whether the file can be opened for appending (never through a symbolic
// link); creates it when missing.
bool Utils_file_can_be_written(const char* path);
bool Utils_files_are_the_same(const char* path1, const char* path2);
bool Utils_file_exists_in_directory(const char* name, const char* dir);
// dirs is split at any of the characters of separators.
bool Utils_file_exists_in_paths(const char* name, const char* dirs, const char* separators);
// Copies src to dst in blocks of 1024 bytes; false when a write came short.
bool Utils_fcopy(std::FILE* src, std::FILE* dst);
// util_tilde_expand; the caller frees the result with MMfree.
char* Utils_util_tilde_expand(const char* path);

// ---- Temporary files -------------------------------------------------------
// The directory for temporary files: $TEMPDIR, else "/tmp".
const char* Utils_get_temp_dir();

// A fresh temporary file that stays open and exists while the object
// lives (mode 0600, created by mkstemp in dir, or in the temporary
// directory when dir is null), and is closed and removed on every path
// out of the scope that holds it. Use this whenever the file is written
// or handed on by name: the name never points at a file that someone
// else could have created in between.
//
//   UtilsTempFile tmp(nullptr, "MarvoXXXXXX");
//   if (!tmp.ok()) ... fail ...
//   fputs("...", tmp.file()); tmp.flush();   // or run a tool on tmp.name()
class UtilsTempFile {
 public:
  UtilsTempFile(const char* dir, const char* tmpl);
  ~UtilsTempFile();
  UtilsTempFile(const UtilsTempFile&) = delete;
  UtilsTempFile& operator=(const UtilsTempFile&) = delete;

  bool ok() const { return file_ != nullptr; }
  const char* name() const { return name_; }
  std::FILE* file() const { return file_; }
  void flush() const;
  // Ends the guard: the file is closed but kept, and the name returned
  // (freed by the caller with MMfree).
  char* release();

 private:
  char* name_ = nullptr;
  std::FILE* file_ = nullptr;
};

// A fresh name for a temporary file that does not exist (tmpl ends in six
// X characters), freed with MMfree; null when none can be made. The file
// is created and removed again, so whoever creates it later races with
// other processes: prefer UtilsTempFile.
char* Utils_get_temp_filename_in_dir(const char* dir, const char* tmpl);

// ---- Texts and numbers -----------------------------------------------------
// Writes text escaped for XML: the five markup characters as entities,
// tab, line feed, carriage return, blank and "!" as three-digit character
// references, and the control characters that XML 1.0 forbids as the
// replacement character U+FFFD. Null writes nothing.
void Utils_str_escape_xml_file(const char* text, std::FILE* file);

struct StringMacro {
  const char* name;  // the text to replace
  int kind;          // 0 text, 1 integer, 2 floating point, 4 not usable
  union {
    const char* text;
    long integer;
    double real;
    const void* pointer;
  } value;
  const char* format;  // printf format of the replacement, e.g. "%d"
};
// Replaces every occurrence of macro->name in text (which lives in a
// buffer of buf_size bytes) in place; a replacement is not searched
// again. An expansion that does not fit the buffer is a buffer overflow
// (status 5); kind 4 is invalid code.
void apply_string_macro_expansion(const StringMacro* macro, char* text, std::size_t buf_size);

int Utils_strcasecmp(const char* a, const char* b);
// Turns a to z into upper case in place; returns text.
char* Utils_strupr(char* text);
// Number of significant bits, 1 for 0.
int Utils_log2_round(unsigned long value);
// A buffer size for the decimal text of value.
int Utils_int_size_as_string(int value);
// value printed with "%d", freed with MMfree.
char* Utils_int_to_str(int value);
// For qsort over arrays of pointers: orders by address (-1, 0 or 1).
int Utils_ptr_compar(const void* a, const void* b);

#endif
