// BddEnc: an expression's ADDs written as a graph (dot or daVinci) with the
// model's names on the variables.
#include <cmath>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/compile/symb_table/SymbType.h"
#include "checker/core/compile/type_checking/TypeChecker.h"
#include "checker/core/enc/bdd/BddEncDump.h"
#include "checker/core/enc/bdd/BddEnc_private.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/utils/StreamMgr.h"

namespace {

// Writes the ADDs of an expression as a dot or daVinci graph. An expression is flattened, type
// checked and evaluated to an AddArray, each ADD gets a label, and the writer for the chosen
// format is called through one shared helper. That helper adds the model's variable names and
// turns the writer's status into 0 or 1. Labels and array stay the caller's and must live until
// the write is over.
typedef int (*DumpFn)(DDMgr_ptr, int, add_handle*, const char* const*, const char* const*, std::FILE*);

// Hands the writer the ADDs, their names and one input name per variable
// index (none where no variable has the index). 0 on success.
int dump(BddEnc_ptr self, AddArray_ptr array, const char** labels, std::FILE* out, DumpFn writer) {
  DDMgr_ptr dd = self->dd;
  MasterPrinter_ptr printer = bdd_enc_printer(self);
  const int size = dd_get_size(dd);
  // Indexed by variable index, so it needs one slot per variable of the manager; a slot left null
  // marks an index without a name.
  std::vector<char*> inames(static_cast<size_t>(size), nullptr);
  for (int i = 0; i < size; ++i) {
    if (BddEnc_has_var_at_index(self, i)) inames[i] = sprint_node(printer, BddEnc_get_var_name_from_index(self, i));
  }
  std::vector<add_handle> roots;
  // The roots are borrowed from the array without new references, so they are not freed here.
  for (int i = 0; i < AddArray_get_size(array); ++i) roots.push_back(AddArray_get_n(array, i));
  const int ok = writer(dd, static_cast<int>(roots.size()), roots.data(), inames.data(), labels, out);
  for (char* name : inames) {
    if (name != nullptr) MMfree(name);
  }
  // The writers return 1 on success, the reverse of the result given to callers.
  return ok == 1 ? 0 : 1;
}

}  // namespace

std::string BddEnc_dump_label(const char* name, int index, int count) {
  // Zero-padded to the width floor(log10(count)), as the dumps have always
  // been numbered.
  const int width = count > 0 ? static_cast<int>(std::floor(std::log10(static_cast<double>(count)))) : 0;
  std::string digits = std::to_string(index);
  // For count 100 the width is 2, so index 5 gives name[05]. For count 32 it is 1, so 5 and 12
  // stay name[5] and name[12]. Longer numbers are not cut.
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  return std::string(name).append("[").append(digits).append("]");
}

int BddEnc_dump_addarray_dot(BddEnc_ptr self, AddArray_ptr array, const char** labels, std::FILE* out) {
  return dump(self, array, labels, out, dd_dump_dot);
}

int BddEnc_dump_addarray_davinci(BddEnc_ptr self, AddArray_ptr array, const char** labels, std::FILE* out) {
  return dump(self, array, labels, out, dd_dump_davinci);
}

int BddEnc_dump_expr(BddEnc_ptr self, node_ptr parsed, const char* name, int format, std::FILE* out) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(bdd_enc_env(self));
  node_ptr expr = Compile_FlattenSexp(bdd_enc_symb_table(self), car(parsed), Nil);
  SymbType_ptr type = TypeChecker_get_expression_type(self->type_checker, expr, Nil);
  // Checked before evaluating, which would raise an internal error on an ill-typed operand; here
  // the user gets a message and status 1.
  if (type == nullptr || SymbType_is_error(type)) {
    StreamMgr_print_error(streams, "Type of expression is not correct\n");
    return 1;
  }
  if (SymbType_is_real(type) || SymbType_is_continuous(type) || SymbType_is_statement(type)) {
    StreamMgr_print_error(streams, "Type of expression is not supported\n");
    return 1;
  }
  // Tested before the array exists, so the error leaves nothing to release.
  if (format != BDD_ENC_DUMP_DOT && format != BDD_ENC_DUMP_DAVINCI) {
    ErrorMgr_internal_error(bdd_enc_errmgr(self), "Unknown format");
  }
  AddArray_ptr array = BddEnc_expr_to_addarray(self, expr, Nil);
  const int n = AddArray_get_size(array);
  // Names of any length: no fixed buffer to overflow.
  std::vector<std::string> names;
  // A single ADD keeps the plain name; the index is added when there are several.
  if (n == 1) {
    names.emplace_back(name);
  } else {
    for (int i = 0; i < n; ++i) names.push_back(BddEnc_dump_label(name, i, n));
  }
  std::vector<const char*> labels;
  // Taken after names is complete: a later push_back could move the strings and leave these
  // pointers dangling.
  for (const std::string& s : names) labels.push_back(s.c_str());
  const int result = format == BDD_ENC_DUMP_DOT ? BddEnc_dump_addarray_dot(self, array, labels.data(), out)
                                                : BddEnc_dump_addarray_davinci(self, array, labels.data(), out);
  AddArray_destroy(self->dd, array);
  return result;
}
