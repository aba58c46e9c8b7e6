// Fault libraries as parsed XML documents: reading a library file, path
// queries relative to an element, and the texts and attributes of elements.
// Every reader of a fault library walks it through these operations.
#ifndef TELD_SAFETY_CORE_FAULT_EXT_FELIBDOC_H
#define TELD_SAFETY_CORE_FAULT_EXT_FELIBDOC_H

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstddef>
#include <string>
#include <vector>

typedef xmlDoc* FeLibDoc_ptr;
typedef xmlNode* FeLibElem_ptr;
typedef xmlAttr* FeLibAttr_ptr;

// The result of one path query: the node set (possibly absent) in document
// order. The elements stay owned by the document.
typedef struct FeLibElemsSet_TAG* FeLibElemsSet_ptr;

// Parses a library file. Libraries come from anywhere: no network, no DTD
// loading, no entity substitution, the parser's size limits kept; lines past
// 65535 keep their real number. NULL when the file cannot be read or is not
// well-formed (libxml2 prints its own diagnostics on standard error).
FeLibDoc_ptr FeLibDoc_create(const char* path);
// The same on a text in memory (name is used in diagnostics only).
FeLibDoc_ptr FeLibDoc_create_from_memory(const char* text, std::size_t size, const char* name);
void FeLibDoc_destroy(FeLibDoc_ptr doc);

// Evaluates path with context node elem (the document itself when NULL);
// NULL only when no XPath context can be made.
FeLibElemsSet_ptr FeLibDoc_query_elements(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path);
// The first element of the query, NULL when it matches nothing.
FeLibElem_ptr FeLibDoc_query_element(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path);

// The elements of the query in document order (none when it cannot be
// evaluated).
std::vector<FeLibElem_ptr> FeLibDoc_query_list(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* path);

// The element at index i; NULL when i is outside the set.
FeLibElem_ptr FeLibElemsSet_get_ith_element(FeLibElemsSet_ptr set, int i);
FeLibElem_ptr FeLibElemsSet_get_singleton(FeLibElemsSet_ptr set);
int FeLibElemsSet_get_len(FeLibElemsSet_ptr set);
bool FeLibElemsSet_is_empty(FeLibElemsSet_ptr set);
void FeLibElemsSet_destroy(FeLibElemsSet_ptr set);

// The first attribute of the element (for listing all attributes).
FeLibAttr_ptr FeLibElem_get_attrs(FeLibElem_ptr elem);
// The element's line in its file.
long FeLibElem_get_line(FeLibElem_ptr elem);
const char* FeLibElem_get_name(FeLibElem_ptr elem);

// A fresh copy (free with xmlFree) of the concatenated text of the
// element's children, NULL when there is none. Entity references declared
// by the document itself are not expanded: they are kept as written.
char* FeLibDoc_get_elem_text(FeLibDoc_ptr doc, FeLibElem_ptr elem);
// A fresh copy (free with xmlFree) of the attribute's value, NULL when it
// is missing.
char* FeLibDoc_get_attr_value(FeLibDoc_ptr doc, FeLibElem_ptr elem, const char* name);

// A string handed back by the two functions above, freed at the end of the
// scope.
class FeLibText {
 public:
  explicit FeLibText(char* text) : text_(text) {}
  FeLibText(const FeLibText&) = delete;
  FeLibText& operator=(const FeLibText&) = delete;
  ~FeLibText() {
    if (text_ != nullptr) xmlFree(text_);
  }
  const char* get() const { return text_; }
  std::string str() const { return text_ != nullptr ? text_ : ""; }

 private:
  char* text_;
};

#endif
