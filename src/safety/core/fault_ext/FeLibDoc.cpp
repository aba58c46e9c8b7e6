// The document layer of fault libraries over libxml2's tree parser and its
// XPath engine.
#include "safety/core/fault_ext/FeLibDoc.h"

#include <libxml/parser.h>
#include <libxml/xpathInternals.h>

#include <climits>
#include <string>

struct FeLibElemsSet_TAG {
  xmlXPathObjectPtr result;  // the evaluated query, owned; NULL when evaluation failed
};

namespace {

// Libraries are outside input: the network is never reached, no DTD is
// loaded and no entity is substituted (XML_PARSE_HUGE stays off, so the
// parser's limits on sizes and entity amplification hold). BIG_LINES keeps
// the real line of elements past line 65535 for the messages.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_BIG_LINES;

// The texts of a list of nodes, joined. An entity reference is written back
// as "&name;" instead of being expanded, so a document cannot make one text
// grow out of proportion to the file.
void append_text(xmlNode* node, std::string& out) {
  for (; node != nullptr; node = node->next) {
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (node->content != nullptr) out += reinterpret_cast<const char*>(node->content);
        break;
      case XML_ENTITY_REF_NODE:
        out += '&';
        if (node->name != nullptr) out += reinterpret_cast<const char*>(node->name);
        out += ';';
        break;
      default:
        break;
    }
  }
}

char* copy_or_null(const std::string& text) {
  if (text.empty()) return nullptr;
  return reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(text.c_str())));
}

xmlNodeSetPtr node_set(FeLibElemsSet_ptr set) {
  if (set == nullptr || set->result == nullptr || set->result->type != XPATH_NODESET) return nullptr;
  return set->result->nodesetval;
}

}  // namespace

FeLibDoc_ptr FeLibDoc_create(const char* path) {
  if (path == nullptr) return nullptr;
  return xmlReadFile(path, nullptr, kParseOptions);
}

FeLibDoc_ptr FeLibDoc_create_from_memory(const char* text, std::size_t size, const char* name) {
  if (text == nullptr || size > static_cast<std::size_t>(INT_MAX)) return nullptr;
  return xmlReadMemory(text, static_cast<int>(size), name, nullptr, kParseOptions);
}

void FeLibDoc_destroy(FeLibDoc_ptr doc) {
  if (doc != nullptr) xmlFreeDoc(doc);
}

FeLibElemsSet_ptr FeLibDoc_query_elements(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path) {
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  if (context == nullptr) return nullptr;
  context->node = elem != nullptr ? elem : reinterpret_cast<xmlNode*>(doc);
  auto* set = new FeLibElemsSet_TAG;
  set->result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context);
  xmlXPathFreeContext(context);
  return set;
}

FeLibElem_ptr FeLibDoc_query_element(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path) {
  FeLibElemsSet_ptr set = FeLibDoc_query_elements(doc, elem, path);
  FeLibElem_ptr first = FeLibElemsSet_is_empty(set) ? nullptr : FeLibElemsSet_get_singleton(set);
  FeLibElemsSet_destroy(set);
  return first;
}

FeLibElem_ptr FeLibElemsSet_get_ith_element(FeLibElemsSet_ptr set, int i) {
  xmlNodeSetPtr nodes = node_set(set);
  if (nodes == nullptr || nodes->nodeTab == nullptr || i < 0 || i >= nodes->nodeNr) return nullptr;
  return nodes->nodeTab[i];
}

FeLibElem_ptr FeLibElemsSet_get_singleton(FeLibElemsSet_ptr set) { return FeLibElemsSet_get_ith_element(set, 0); }

int FeLibElemsSet_get_len(FeLibElemsSet_ptr set) {
  xmlNodeSetPtr nodes = node_set(set);
  return nodes == nullptr ? 0 : nodes->nodeNr;
}

bool FeLibElemsSet_is_empty(FeLibElemsSet_ptr set) {
  xmlNodeSetPtr nodes = node_set(set);
  return nodes == nullptr || nodes->nodeNr == 0 || nodes->nodeTab == nullptr;
}

void FeLibElemsSet_destroy(FeLibElemsSet_ptr set) {
  if (set == nullptr) return;
  if (set->result != nullptr) xmlXPathFreeObject(set->result);
  delete set;
}

FeLibAttr_ptr FeLibElem_get_attrs(FeLibElem_ptr elem) { return elem != nullptr ? elem->properties : nullptr; }

long FeLibElem_get_line(FeLibElem_ptr elem) { return elem != nullptr ? xmlGetLineNo(elem) : -1; }

const char* FeLibElem_get_name(FeLibElem_ptr elem) {
  return elem != nullptr && elem->name != nullptr ? reinterpret_cast<const char*>(elem->name) : "";
}

char* FeLibDoc_get_elem_text(FeLibDoc_ptr, FeLibElem_ptr elem) {
  if (elem == nullptr) return nullptr;
  std::string text;
  append_text(elem->children, text);
  return copy_or_null(text);
}

char* FeLibDoc_get_attr_value(FeLibDoc_ptr, FeLibElem_ptr elem, const char* name) {
  if (elem == nullptr || name == nullptr) return nullptr;
  // The element's own attributes only: xmlHasProp would also hand back a
  // default declared in an internal DTD subset, a record of another type.
  xmlAttrPtr attr = elem->properties;
  while (attr != nullptr && !xmlStrEqual(attr->name, reinterpret_cast<const xmlChar*>(name))) attr = attr->next;
  if (attr == nullptr) return nullptr;
  std::string text;
  append_text(attr->children, text);
  return reinterpret_cast<char*>(xmlStrdup(reinterpret_cast<const xmlChar*>(text.c_str())));
}

std::vector<FeLibElem_ptr> FeLibDoc_query_list(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path) {
  std::vector<FeLibElem_ptr> out;
  FeLibElemsSet_ptr set = FeLibDoc_query_elements(doc, elem, path);
  if (set == nullptr) return out;
  if (!FeLibElemsSet_is_empty(set)) {
    for (int i = 0; i < FeLibElemsSet_get_len(set); ++i) out.push_back(FeLibElemsSet_get_ith_element(set, i));
  }
  FeLibElemsSet_destroy(set);
  return out;
}
