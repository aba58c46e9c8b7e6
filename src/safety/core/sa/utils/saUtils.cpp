// Owning generic lists, plain names and push parsers of the safety layer.
#include "safety/core/sa/utils/saUtils.h"

#include <cstdlib>
#include <cstring>

#include "bdd/util.h"

lsList fmea_lsCreate() { return lsCreate(); }

lsStatus fmea_lsDestroy(lsList list) { return lsDestroy(list, std::free); }

lsList fmea_lsCopy(lsList list, lsCopyFn copy) { return lsCopy(list, copy); }

lsStatus fmea_lsNewEnd(lsList list, const void* item, int size, lsHandle* handle) {
  if (size < 0) return LS_BADSTATE;
  void* copy = std::malloc(size > 0 ? static_cast<std::size_t>(size) : 1);
  if (copy == nullptr) return LS_BADSTATE;
  if (size > 0) std::memcpy(copy, item, static_cast<std::size_t>(size));
  return lsNewEnd(list, copy, handle);
}

lsStatus fmea_lsDelBegin(lsList list, lsGeneric* data) { return lsDelBegin(list, data); }
lsStatus fmea_lsFirstItem(lsList list, lsGeneric* data, lsHandle* handle) { return lsFirstItem(list, data, handle); }
lsStatus fmea_lsLastItem(lsList list, lsGeneric* data, lsHandle* handle) { return lsLastItem(list, data, handle); }
int fmea_lsLength(lsList list) { return lsLength(list); }
lsGen fmea_lsStart(lsList list) { return lsStart(list); }
lsStatus fmea_lsNext(lsGen gen, lsGeneric* data, lsHandle* handle) { return lsNext(gen, data, handle); }
lsStatus fmea_lsFinish(lsGen gen) { return lsFinish(gen); }

char* string_replace_dot(const char* text) {
  char* copy = util_strsav(text != nullptr ? text : "");
  for (char* p = copy; *p != '\0'; ++p) {
    if (*p == '.') *p = '_';
  }
  return copy;
}

namespace {

void sa_xml_silent(void*, const char*, ...) {}

}  // namespace

xmlParserCtxtPtr SA_Utils_parser_create(void* data, startElementSAXFunc start, endElementSAXFunc end,
                                        charactersSAXFunc characters) {
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.startElement = start;
  sax.endElement = end;
  sax.characters = characters;
  // The caller reports syntax errors from the context; libxml2 prints none.
  sax.warning = sa_xml_silent;
  sax.error = sa_xml_silent;
  sax.fatalError = sa_xml_silent;
  xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&sax, data, nullptr, 0, nullptr);
  if (parser == nullptr) return nullptr;
  // No network and, by leaving their options out, no external DTD and no
  // entity substitution; without entity declaration callbacks no entity of
  // the document is ever defined.
  xmlCtxtUseOptions(parser, XML_PARSE_NONET);
  return parser;
}

void SA_Utils_parser_free(xmlParserCtxtPtr parser) {
  if (parser == nullptr) return;
  // Entity declarations are kept in a document of the context's even
  // without a tree.
  if (parser->myDoc != nullptr) xmlFreeDoc(parser->myDoc);
  parser->myDoc = nullptr;
  if (parser->sax != nullptr) {
    xmlFree(parser->sax);
    parser->sax = nullptr;
  }
  xmlFreeParserCtxt(parser);
}
