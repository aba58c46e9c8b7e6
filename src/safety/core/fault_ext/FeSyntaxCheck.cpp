// The syntactic check of a fault library: validation against its document
// type, names declared twice, connected events without a binding, and the
// embedded model-language texts parsed as they will be read later.
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/cinit/cinit.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/utils/utils.h"
#include "safety/core/fault_ext/FeCheck.h"
#include "safety/core/fault_ext/FeGenerate.h"

namespace {

std::vector<FeLibElem_ptr> query(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path) {
  return FeLibDoc_query_list(doc, elem, path);
}

// Handed to libxml2 as untyped user data and cast back in dtd_issue. It holds plain pointers and
// lives on the stack of validate, so it is valid only while that call runs.
struct DtdContext {
  MarvoEnv_ptr env;
  FeCheckResult_ptr result;
};

// The parser's last error as an issue at the element it names.
void dtd_issue(void* data, int kind, const char* prefix) {
  auto* ctx = static_cast<DtdContext*>(data);
  const xmlError* error = xmlGetLastError();
  // The text comes from libxml2's stored error because the callbacks drop their format and
  // arguments. Its messages usually end in a line break, which the loop below strips.
  std::string message = error != nullptr && error->message != nullptr ? error->message : "";
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
  // libxml2 stores the node as an untyped pointer, and it may be something other than an element.
  // In that case the issue is still recorded, with a null element.
  auto* node = error != nullptr ? static_cast<xmlNodePtr>(error->node) : nullptr;
  FeLibElem_ptr elem = node != nullptr && node->type == XML_ELEMENT_NODE ? node : nullptr;
  // The message goes in as an argument, never as the format, so a percent sign in it is kept
  // literally.
  fe_check_create_issue(ctx->result, kind, elem, "%s%s", prefix, message.c_str());
}

void fe_check_dtd_error_function(void* data, const char*, ...) { dtd_issue(data, 11, "DTD Error: "); }
void fe_check_dtd_warning_function(void* data, const char*, ...) { dtd_issue(data, 2, "DTD Warning: "); }

void validate(MarvoEnv_ptr env, FeLibDoc_ptr doc, FeCheckResult_ptr result) {
  DtdContext data{env, result};
  xmlValidCtxtPtr ctx = xmlNewValidCtxt();
  if (ctx == nullptr) error_unreachable_code_msg("Unable to allocate a custom ctx");
  // Frees the validation context on every way out of the scope, including an exception passing
  // through.
  struct CtxGuard {
    xmlValidCtxtPtr ctx;
    ~CtxGuard() { xmlFreeValidCtxt(ctx); }
  } ctx_guard{ctx};
  ctx->userData = &data;
  ctx->error = fe_check_dtd_error_function;
  ctx->warning = fe_check_dtd_warning_function;

  std::string dir;
  // The environment value names a directory, although its key speaks of a file: "/opt/lib" leads
  // to "/opt/lib/fe.dtd". Without it, the program's library directory is used.
  if (MarvoEnv_has_value(env, "fe_check_dtd_file_path")) {
    const char* given = static_cast<const char*>(MarvoEnv_get_value(env, "fe_check_dtd_file_path"));
    dir = given != nullptr ? given : "";
  } else {
    // The returned string belongs to the caller, so it is copied into dir and then freed.
    char* library = CInit_MarvoObtainLibrary();
    dir = library != nullptr ? library : "";
    std::free(library);
  }
  const std::string path = dir + "/fe.dtd";
  ErrorMgr_ptr errors = MarvoEnv_get_error_mgr(env);
  // Opening the file first gives a file that cannot be opened its own message, apart from one that
  // opens but does not parse.
  if (std::FILE* probe = std::fopen(path.c_str(), "r")) {
    std::fclose(probe);
  } else {
    ErrorMgr_rpterr(errors, "Unable to find 'fe.dtd' in path '%s'\n", path.c_str());
  }
  // The document type is ours; it is read as a file, never fetched.
  xmlDtdPtr dtd = xmlParseDTD(nullptr, reinterpret_cast<const xmlChar*>(path.c_str()));
  if (dtd == nullptr) ErrorMgr_rpterr(errors, "Error reading DTD '%s'\n", path.c_str());
  // The document's own DOCTYPE (never loaded) is set aside while the
  // library is validated against ours.
  xmlValidateDtd(ctx, doc, dtd);
  // The DTD is owned here, since xmlValidateDtd only borrows it for the call. Violations have
  // already reached result through the callbacks, so the return value is not used.
  xmlFreeDtd(dtd);
}

// Reports each repeat of a value after its first occurrence, so three elements named "a" give two
// issues. The comparison is case-sensitive and elements without the attribute are skipped. The
// message must hold one %s for the value; a null scope goes with an absolute path.
void check_unique(FeCheckResult_ptr result, FeLibDoc_ptr doc, FeLibElem_ptr scope, const char* path,
                  const char* attribute, const char* message) {
  std::set<std::string> seen;
  for (FeLibElem_ptr elem : query(doc, scope, path)) {
    FeLibText value(FeLibDoc_get_attr_value(doc, elem, attribute));
    if (value.get() == nullptr) continue;
    if (!seen.insert(value.get()).second) fe_check_create_issue(result, 3, elem, message, value.get());
  }
}

bool equals_ignoring_case(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    // The casts matter: tolower is undefined for negative values, which a plain char above 127 can
    // have.
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  }
  // True only when both strings ended together: "yes" against "yess" stops at the terminator of
  // the first and compares it with "s".
  return *a == *b;
}

// Each recorded syntax error of the last parse as an issue on elem.
void fe_check_add_parsing_errors(MarvoEnv_ptr env, FeCheckResult_ptr result, FeLibElem_ptr elem, const char* message,
                                 int line_offset) {
  // The list belongs to the last parse, so this must run before another text is parsed.
  for (node_ptr e = Parser_get_syntax_errors_list(env); e != Nil; e = cdr(e)) {
    const char* text = nullptr;
    const char* token = nullptr;
    int line = 0;
    Parser_get_syntax_error(car(e), nullptr, &line, &token, &text);
    char located[64];
    SNPRINTF_CHECK(std::snprintf(located, sizeof located, "%d", line - line_offset), sizeof located);
    const std::string detail = std::string(text != nullptr ? text : "") + " at token '" +
                               (token != nullptr ? token : "") + "' in line " + located;
    fe_check_create_issue(result, 5, elem, message, detail.c_str());
  }
}

// The shared signature of the parser's readers, which lets parse_texts serve several kinds of
// text. Zero means the text was read.
typedef int (*StringReader)(MarvoEnv_ptr, const char*, node_ptr*);

// Checks syntax only; the tree is dropped. A null attribute selects the element's content,
// otherwise the named attribute is read. Missing or empty texts are skipped, not reported.
void parse_texts(MarvoEnv_ptr env, FeLibDoc_ptr doc, FeCheckResult_ptr result, const char* path, const char* attribute,
                 StringReader reader, const char* message) {
  for (FeLibElem_ptr elem : query(doc, nullptr, path)) {
    FeLibText text(attribute != nullptr ? FeLibDoc_get_attr_value(doc, elem, attribute)
                                        : FeLibDoc_get_elem_text(doc, elem));
    if (text.get() == nullptr || *text.get() == '\0') continue;
    node_ptr tree = Nil;
    // Starts as a failure, so a reader that is left before it returns a status is not taken for a
    // success.
    int status = 1;
    ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { status = reader(env, text.get(), &tree); });
    if (status != 0) fe_check_add_parsing_errors(env, result, elem, message, 0);
  }
}

void parse_raw_sections(MarvoEnv_ptr env, FeLibDoc_ptr doc, FeCheckResult_ptr result) {
  const char* message = "Raw section contents error: %s";
  for (FeLibElem_ptr elem : query(doc, nullptr, "//raw")) {
    FeLibText text(FeLibDoc_get_elem_text(doc, elem));
    if (text.get() == nullptr || *text.get() == '\0') continue;
    auto report = [&](int status, node_ptr) {
      if (status != 0) fe_check_add_parsing_errors(env, result, elem, message, 2);
    };
    // Raw text holds parts of a module, so a module header is put in front of it. A false result
    // is recorded as an issue too, so an element that could not be read does not pass silently.
    if (!fe_read_model_text(env, "MODULE main\n", text.get(), report)) {
      fe_check_create_issue(result, 5, elem, message, "no temporary file could be made to read it");
    }
  }
}

}  // namespace

FeCheckResult_ptr FeCheck_syntactic_check(MarvoEnv_ptr env, FeLibDoc_ptr doc, FeCheckResult_ptr result) {
  // A caller may pass an existing result to collect further issues in it; null starts a new one.
  // The same pointer is returned.
  if (result == nullptr) result = FeCheck_create_result(doc);

  // Violations found here do not end the check, so the later steps must cope with missing
  // attributes and odd structure.
  validate(env, doc, result);

  check_unique(result, doc, nullptr, "/fault_extension/extensions/nominal_component_extensions", "module",
               "Redeclation of nominal component extension '%s'");
  // Fault model names must be unique across all extensions: the same name under two different
  // modules is reported.
  check_unique(result, doc, nullptr,
               "/fault_extension/extensions/nominal_component_extensions/fault_models/fault_model", "name",
               "Redeclation of Fault Model '%s'");
  check_unique(result, doc, nullptr, "/fault_extension/common_causes/cause", "name",
               "Redeclation of Common Cause '%s'");
  // Mode names are compared within one fault model only, so two models may both have a mode of the
  // same name. Events are likewise compared per enclosing events element.
  for (FeLibElem_ptr fm :
       query(doc, nullptr, "/fault_extension/extensions/nominal_component_extensions/fault_models/fault_model")) {
    check_unique(result, doc, fm, "./fault_modes/fault_mode", "name", "Redeclation of fault mode '%s'");
  }
  for (FeLibElem_ptr events : query(doc, nullptr, "//events")) {
    check_unique(result, doc, events, "./event", "name", "Redeclation of event '%s'");
  }

  for (FeLibElem_ptr event : query(doc, nullptr, "//event")) {
    FeLibText connected(FeLibDoc_get_attr_value(doc, event, "connected"));
    FeLibText binds(FeLibDoc_get_attr_value(doc, event, "binds"));
    // An event without the connected attribute counts as unconnected, and "Yes" or "YES" count
    // like "yes". Only an absent binds attribute is reported; its content is not examined here.
    if (connected.get() != nullptr && equals_ignoring_case(connected.get(), "yes") && binds.get() == nullptr) {
      FeLibText name(FeLibDoc_get_attr_value(doc, event, "name"));
      fe_check_create_issue(result, 13, event, "Connected event '%s' has no defined binding", name.str().c_str());
    }
  }

  // Each kind of text gets the reader for its grammar: these sections are read as next-state
  // expressions, while guards and input values below are read as simple ones.
  parse_texts(env, doc, result, "//entering | //during", nullptr, Parser_ReadNextExprFromString,
              "Entering/during section contents error: %s");
  parse_raw_sections(env, doc, result);
  parse_texts(env, doc, result, "//trigger", nullptr, Parser_ReadIdentifierExprFromString,
              "Trigger section contents error: %s");
  parse_texts(env, doc, result, "//guard", nullptr, Parser_ReadSimpExprFromString, "Guard section contents error: %s");
  parse_texts(env, doc, result, "//input", "value", Parser_ReadSimpExprFromString, "Input section contents error: %s");
  parse_texts(env, doc, result, "//output", "type", Parser_ReadTypeFromString,
              "Output_Type section contents error: %s");
  return result;
}
