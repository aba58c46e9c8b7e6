// Refinement-check results and the schema validation of XML result files.
#include "tool/core/CheckRefinementResult.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/StreamMgr.h"

// Keeps the completeness flag of a refinement check on the heap, from create to destroy, and
// checks an XML result file against a schema with libxml2. The validation reads both documents,
// then builds schema parser, schema and validation context in turn and notes the first failure as
// text. The libxml2 objects are released before that text is printed and the command aborted.
struct CheckRefinementResult_TAG {
  bool complete;
};

CheckRefinementResult_ptr CheckRefinementResult_create(bool complete) { return new CheckRefinementResult_TAG{complete}; }
void CheckRefinementResult_destroy(CheckRefinementResult_ptr self) { delete self; }
bool CheckRefinementResult_is_complete(CheckRefinementResult_ptr self) { return self->complete; }

void CheckRefinementResult_validate_xml(MarvoEnv_ptr env, const char* xml_file, const char* schema_file) {
  auto* errors = static_cast<ErrorMgr_ptr>(MarvoEnv_get_value(env, ENV_ERROR_MANAGER));
  auto* streams = static_cast<StreamMgr_ptr>(MarvoEnv_get_value(env, ENV_STREAM_MANAGER));
  // Result files come from anywhere: no fetching over the network and no
  // external entities or DTDs, for the document as for the schema.
  const int options = XML_PARSE_NONET;
  xmlParserCtxtPtr parser = xmlNewParserCtxt();
  xmlDocPtr doc = parser != nullptr ? xmlCtxtReadFile(parser, xml_file, nullptr, options) : nullptr;
  xmlDocPtr schema_doc = xmlReadFile(schema_file, nullptr, options);
  const char* failure = nullptr;
  // The schema is judged first, so when neither file can be read the message names the schema.
  if (schema_doc == nullptr) {
    failure = "the schema cannot be loaded or is not well-formed\n";
  } else {
    xmlSchemaParserCtxtPtr schema_parser = xmlSchemaNewDocParserCtxt(schema_doc);
    xmlSchemaPtr schema = nullptr;
    xmlSchemaValidCtxtPtr valid = nullptr;
    // A stage runs only if the one before it succeeded. A schema that does not parse leaves schema
    // and valid null, and the cleanup skips them.
    if (schema_parser == nullptr) {
      failure = "unable to create a parser context for the schema\n";
    } else if ((schema = xmlSchemaParse(schema_parser)) == nullptr) {
      failure = "the schema itself is not valid\n";
    } else if ((valid = xmlSchemaNewValidCtxt(schema)) == nullptr) {
      failure = "unable to create a validation context for the schema\n";
    } else if (doc == nullptr || xmlSchemaValidateDoc(valid, doc) != 0) {
      failure = "The document is not valid\n";
    }
    // Released in reverse order of creation: the parsed schema refers to the tree of schema_doc,
    // which stays ours to free.
    if (valid != nullptr) xmlSchemaFreeValidCtxt(valid);
    if (schema != nullptr) xmlSchemaFree(schema);
    if (schema_parser != nullptr) xmlSchemaFreeParserCtxt(schema_parser);
    xmlFreeDoc(schema_doc);
  }
  if (doc != nullptr) xmlFreeDoc(doc);
  if (parser != nullptr) xmlFreeParserCtxt(parser);
  if (failure != nullptr) {
    StreamMgr_print_error(streams, "%s", failure);
    ErrorMgr_marvo_exit(errors, 1);
  }
}
