// Small facilities of the safety layer: generic lists that own copies of
// their items, dotted names made plain, and libxml2 push parsers driven by
// three element callbacks.
#ifndef TELD_SAFETY_CORE_SA_UTILS_SAUTILS_H
#define TELD_SAFETY_CORE_SA_UTILS_SAUTILS_H

#include <libxml/parser.h>

#include "checker/core/utils/list.h"

lsList fmea_lsCreate();
// Destroys the list and releases every item (each a copy made by
// fmea_lsNewEnd).
lsStatus fmea_lsDestroy(lsList list);
lsList fmea_lsCopy(lsList list, lsCopyFn copy);
// Appends a copy of the size bytes at item; the caller keeps its item. A
// negative size is refused with LS_BADSTATE.
lsStatus fmea_lsNewEnd(lsList list, const void* item, int size, lsHandle* handle);
lsStatus fmea_lsDelBegin(lsList list, lsGeneric* data);
lsStatus fmea_lsFirstItem(lsList list, lsGeneric* data, lsHandle* handle);
lsStatus fmea_lsLastItem(lsList list, lsGeneric* data, lsHandle* handle);
int fmea_lsLength(lsList list);
lsGen fmea_lsStart(lsList list);
lsStatus fmea_lsNext(lsGen gen, lsGeneric* data, lsHandle* handle);
lsStatus fmea_lsFinish(lsGen gen);

// A new copy (MMfree) of text with every "." replaced by "_".
char* string_replace_dot(const char* text);

// A push parser calling the three callbacks with data. The parser reads
// outside input: it loads no DTD, substitutes no entity and uses no
// network. Null when it cannot be made.
xmlParserCtxtPtr SA_Utils_parser_create(void* data, startElementSAXFunc start, endElementSAXFunc end,
                                        charactersSAXFunc characters);
void SA_Utils_parser_free(xmlParserCtxtPtr parser);

#endif
