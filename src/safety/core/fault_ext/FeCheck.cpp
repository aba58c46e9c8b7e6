// Issues of the fault-library checks: their records, their location in the
// library or in its source text, the description of the enclosing elements,
// and the text and XML printers.
#include "safety/core/fault_ext/FeCheck.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/core/utils/fatal.h"
#include "safety/core/fault_ext/FeUtils.h"

namespace {

// The arguments are walked twice, once to measure and once to write. A va_list cannot be reused
// after vsnprintf has consumed it, so the measuring pass works on a copy. For "%s:%d" with "ab"
// and 7, n is 4, the buffer gets 5 characters to hold the terminating NUL, and the resize cuts it
// back to 4.
std::string vformat(const char* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  // A formatting failure yields the raw format text, so the issue still carries a message.
  if (n < 0) return fmt;
  std::string out(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(out.data(), out.size(), fmt, args);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string attr(FeLibElem_ptr elem, const char* name) {
  return FeLibText(FeLibDoc_get_attr_value(nullptr, elem, name)).str();
}

// An attribute for the context lines; empty ones are named.
std::string shown(FeLibElem_ptr elem, const char* name) {
  const std::string value = attr(elem, name);
  return value.empty() ? std::string("(empty attribute <") + name + ">)" : value;
}

// The file and line an issue on elem is reported at: the source text for
// elements carrying "lineno", the library otherwise.
void locate(FeCheckResult_ptr result, FeLibElem_ptr elem, std::string& file, std::int32_t& line) {
  if (elem == nullptr) {
    file = result->file;
    line = 0;
    return;
  }
  FeLibText lineno(FeLibDoc_get_attr_value(nullptr, elem, "lineno"));
  if (lineno.get() != nullptr) {
    line = static_cast<std::int32_t>(std::strtol(lineno.get(), nullptr, 10));
    // The line counts within the source text, so pairing it with the library's name would point to
    // the wrong place; without "fei_txt" on the root a placeholder stands in.
    file = result->has_text_file ? result->text_file : "<unknown file>";
  } else {
    line = static_cast<std::int32_t>(FeLibElem_get_line(elem));
    file = result->file;
  }
}

const char* kResultTag = "fe_check_result";
const char* kResultNamespace = "urn:teld:fault-extension:check-result";

// Bits telling a printer which end of an element to write. The result is printed in two calls,
// OPEN before the issues and CLOSE after them, so that the issues nest inside it; an issue gets
// both bits at once.
enum : int { OPEN = 1, CLOSE = 2 };

// The text form has nothing around its issues, but FeCheck_print_result calls result_op
// unconditionally, so the slot must hold a function.
void print_result_text(FeCheckResult_ptr, OStream_ptr, int) {}

void print_issue_text(const FeCheckIssue& issue, OStream_ptr stream, int) {
  const bool error = (issue.kind & 1) != 0;
  if (issue.context.empty()) {
    OStream_printf(stream, "[%s %s:%d] %s\n", error ? "ERROR" : "WARNING", issue.file.c_str(), issue.line,
                   issue.message.c_str());
  } else {
    // Each context line already ends in a newline, so the last one in the format leaves a blank
    // line after the traceback.
    OStream_printf(stream, "[%s %s:%d] %s\n  Complete %s traceback:\n%s\n", error ? "ERROR" : "WARNING",
                   issue.file.c_str(), issue.line, issue.message.c_str(), error ? "error" : "warning",
                   issue.context.c_str());
  }
}

void print_result_xml(FeCheckResult_ptr, OStream_ptr stream, int flags) {
  if ((flags & OPEN) != 0) {
    OStream_printf(stream, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<%s xmlns=\"%s\">\n", kResultTag,
                   kResultNamespace);
  }
  if ((flags & CLOSE) != 0) OStream_printf(stream, "</%s>\n", kResultTag);
}

// Writes file, line and message; the context is left to the text form. The library supplies the
// file name and message, so both are escaped before they go into the markup.
void print_issue_xml(const FeCheckIssue& issue, OStream_ptr stream, int flags) {
  const char* tag = (issue.kind & 1) != 0 ? "error" : "warning";
  if ((flags & OPEN) != 0) {
    OStream_printf(stream, "<%s file='%s' lineno='%d'>\n%s\n", tag, FeUtils_xml_escaped(issue.file).c_str(), issue.line,
                   FeUtils_xml_escaped(issue.message).c_str());
  }
  if ((flags & CLOSE) != 0) OStream_printf(stream, "</%s>\n", tag);
}

// Being noreturn, it lets the switches below end in a default branch without a return value.
[[noreturn]] void invalid_printer_type() { error_unreachable_code(); }

}  // namespace

// A printer is a pair of functions chosen once by type, so FeCheck_print_result needs no knowledge
// of the format.
struct FeCheckResultPrinter_TAG {
  OStream_ptr stream;  // where the result goes (not owned)
  bool all_issues;     // false: errors only
  void (*result_op)(FeCheckResult_ptr, OStream_ptr, int);
  void (*issue_op)(const FeCheckIssue&, OStream_ptr, int);
};

// The file names are read here once, and locate relies on them for each later issue. The braces
// zero the flags and pointers, so a null document or one without the expected root still gives a
// usable, empty result.
FeCheckResult_ptr FeCheck_create_result(FeLibDoc_ptr doc) {
  auto* result = new FeCheckResult{};
  result->doc = doc;
  if (doc != nullptr && doc->URL != nullptr) result->file = reinterpret_cast<const char*>(doc->URL);
  FeLibElem_ptr root = doc != nullptr ? FeLibDoc_query_element(doc, nullptr, "/fault_extension") : nullptr;
  if (root != nullptr) {
    FeLibText txt(FeLibDoc_get_attr_value(doc, root, "fei_txt"));
    // Presence is kept apart from the text because locate tests the flag: an attribute that is
    // present but empty still counts as a text file.
    result->has_text_file = txt.get() != nullptr;
    result->text_file = txt.str();
  }
  return result;
}

void FeCheck_destroy_result(FeCheckResult_ptr result) { delete result; }
bool FeCheck_result_has_errors(FeCheckResult_ptr result) { return result->has_errors; }
bool FeCheck_result_has_warnings(FeCheckResult_ptr result) { return result->has_warnings; }
bool FeCheck_result_has_issues(FeCheckResult_ptr result) { return result->has_errors || result->has_warnings; }

// Climbs from the parent of elem, not elem itself, and stops at the first node that is not an
// element, which is the document node at the top. Each ancestor is located separately, so one with
// "lineno" refers to the source text while another may refer to the library. A null elem gives an
// empty string.
std::string fe_get_context_list_string_repr(FeCheckResult_ptr result, FeLibElem_ptr elem) {
  std::string out;
  for (FeLibElem_ptr up = elem != nullptr ? elem->parent : nullptr; up != nullptr && up->type == XML_ELEMENT_NODE;
       up = up->parent) {
    const std::string tag = FeLibElem_get_name(up);
    std::string text;
    if (tag == "fault_model") {
      text = "fault model '" + shown(up, "name") + "'";
    } else if (tag == "fault_mode") {
      text = "fault mode '" + shown(up, "name") + "'";
    } else if (tag == "nominal_component_extensions") {
      text = "extension of '" + shown(up, "module") + "'";
    } else if (tag == "fault_extension") {
      text = "fault extension '" + shown(up, "name") + "' of '" + shown(up, "duz_file") + "'";
    } else if (tag == "local_dynamics_model") {
      text = "local dynamics '" + shown(up, "name") + "'";
    } else if (tag == "transition") {
      text = "transition from '" + shown(up, "from") + "' to '" + shown(up, "to") + "'";
    } else if (tag == "event") {
      text = "event '" + shown(up, "name") + "'";
    } else if (tag == "cause") {
      text = "cause '" + shown(up, "name") + "'";
    } else if (tag == "global_dynamics_model") {
      text = "in global dynamics";
    } else if (tag == "cc_module") {
      text = "cause module '" + shown(up, "name") + "'";
    } else {
      // Pure grouping elements add nothing to the description and are skipped quietly. A tag in
      // neither list is named on standard output and also skipped, so a new element kind needs a
      // branch above or an entry here.
      static const char* const kSilent[] = {"fault_modes", "extensions",  "fault_models",
                                            "events",      "transitions", "common_causes"};
      bool silent = false;
      for (const char* s : kSilent) silent = silent || tag == s;
      if (!silent) std::printf("fe_get_context_list_string_repr unhandled tag %s\n", tag.c_str());
      continue;
    }
    std::string file;
    std::int32_t line = 0;
    locate(result, up, file, line);
    out += "  `- [" + file + ":" + std::to_string(line) + "] " + text + "\n";
  }
  return out;
}

// Location and context are computed at once and stored as text, so printing does not go back to
// the document. The flags follow bit 0 of kind alone: kind 3 sets has_errors, kind 2 sets
// has_warnings.
FeCheckIssue* fe_check_create_issue(FeCheckResult_ptr result, int kind, FeLibElem_ptr elem, const char* fmt, ...) {
  FeCheckIssue issue;
  issue.kind = kind;
  va_list args;
  va_start(args, fmt);
  issue.message = vformat(fmt, args);
  va_end(args);
  locate(result, elem, issue.file, issue.line);
  issue.context = fe_get_context_list_string_repr(result, elem);
  if ((kind & 1) != 0) {
    result->has_errors = true;
  } else {
    result->has_warnings = true;
  }
  result->issues.push_back(std::move(issue));
  // The pointer refers into the vector and may dangle once another issue is appended; use it
  // before creating the next one.
  return &result->issues.back();
}

// FE_CHECK_PRINTER_NONE also ends in the default branch. FeCheckResultPrinterType_from_string
// returns that value for null or unknown text, so a caller must test for it before coming here.
FeCheckResultPrinter_ptr FeCheck_create_result_printer(FeCheckResultPrinterType type, OStream_ptr stream,
                                                       bool all_issues) {
  switch (type) {
    case FE_CHECK_PRINTER_TEXT:
      return new FeCheckResultPrinter_TAG{stream, all_issues, print_result_text, print_issue_text};
    case FE_CHECK_PRINTER_XML:
      return new FeCheckResultPrinter_TAG{stream, all_issues, print_result_xml, print_issue_xml};
    default:
      invalid_printer_type();
  }
}

void FeCheck_destroy_result_printer(FeCheckResultPrinter_ptr printer) { delete printer; }

void FeCheck_print_result(FeCheckResult_ptr result, FeCheckResultPrinter_ptr printer) {
  printer->result_op(result, printer->stream, OPEN);
  for (const FeCheckIssue& issue : result->issues) {
    // The filter affects the output only; the result keeps its warnings, and its flags do not
    // change.
    if (printer->all_issues || (issue.kind & 1) != 0) printer->issue_op(issue, printer->stream, OPEN | CLOSE);
  }
  printer->result_op(result, printer->stream, CLOSE);
}

// Prints warnings as well as errors and returns 0 whatever the result holds, so the return value
// says nothing about issues found.
int FeCheck_print_result_wrapper(MarvoEnv_ptr, FeCheckResult_ptr result, FeCheckResultPrinterType type,
                                 OStream_ptr stream) {
  FeCheckResultPrinter_ptr printer = FeCheck_create_result_printer(type, stream, true);
  FeCheck_print_result(result, printer);
  FeCheck_destroy_result_printer(printer);
  return 0;
}

const char* FeCheckResultPrinterType_to_string(FeCheckResultPrinterType type) {
  switch (type) {
    case FE_CHECK_PRINTER_NONE:
      return nullptr;
    case FE_CHECK_PRINTER_TEXT:
      return "text";
    case FE_CHECK_PRINTER_XML:
      return "xml";
    default:
      invalid_printer_type();
  }
}

// The comparison is case-sensitive, so "XML" gives NONE. Null maps to NONE, which makes this the
// inverse of FeCheckResultPrinterType_to_string for the three known types.
FeCheckResultPrinterType FeCheckResultPrinterType_from_string(const char* text) {
  if (text == nullptr) return FE_CHECK_PRINTER_NONE;
  if (std::strcmp(text, "text") == 0) return FE_CHECK_PRINTER_TEXT;
  if (std::strcmp(text, "xml") == 0) return FE_CHECK_PRINTER_XML;
  return FE_CHECK_PRINTER_NONE;
}
