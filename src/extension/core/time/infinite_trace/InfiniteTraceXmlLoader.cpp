// The XML loader of infinite traces: the core's loader with hooks for the
// diverging-symbols element, whose symbols it reads back into the trace.
#include <cstring>
#include <string>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/kinds.h"
#include "checker/core/parser/parser.h"
#include "checker/core/utils/StreamMgr.h"
#include "extension/core/time/infinite_trace/InfiniteTrace_private.h"

namespace {

// Extends the core's XML trace loader through three hooks: one creates the trace, the other two
// see the opening and closing tags. The opening hook records in section that a diverging-symbols
// element is open and turns on text collection for each symbol in it. The closing hook parses the
// collected text and adds the symbol to the trace, which must exist by then. A tag hook returns
// true for a tag it has dealt with and false for one it leaves alone.
const char* const kDivergingSymbols = "diverging-symbols";
const char* const kDivergingSymbol = "diverging-symbol";

// The trace starts with no diverging symbols; the closing hook adds them as their elements end.
// Symbols of kind BIT are not kept.
Trace_ptr infinite_trace_xml_create(SymbTable_ptr st, const char* desc, TraceType type, NodeList_ptr symbols,
                                    bool is_volatile) {
  return InfiniteTrace_create(st, desc, type, symbols, nullptr, is_volatile, false);
}

// The symbol of the element's text, flattened in the trace's table and
// normalised; false when the text is no expression.
bool infinite_trace_xml_read_symbol(TraceXmlLoader_ptr self, node_ptr* symbol) {
  MarvoEnv_ptr env = self->env;
  node_ptr tree = Nil;
  if (Parser_ReadSimpExprFromString(env, self->text->c_str(), &tree) != 0 || tree == Nil) return false;
  // The parser's wrappers are taken off from the outside in: first SIMPWFF, then a CONTEXT, whose
  // right side is the expression.
  if (node_get_type(tree) == SIMPWFF) tree = car(tree);
  if (tree != Nil && node_get_type(tree) == CONTEXT) tree = cdr(tree);
  if (tree == Nil) return false;
  node_ptr flat = Compile_FlattenSexp(Trace_get_symb_table(self->trace), tree, Nil);
  *symbol = MasterNormalizer_normalize_node(MarvoEnv_get_normalizer(env), flat);
  return true;
}

void infinite_trace_xml_loader_finalize(Object_ptr object, void*) {
  infinite_trace_xml_loader_deinit(TRACE_XML_LOADER(object));
  MMfree(object);
}

}  // namespace

bool infinite_trace_xml_loader_open(TraceXmlLoader_ptr self, const char* name, const char**) {
  if (std::strcmp(name, kDivergingSymbols) == 0) {
    self->section = INFINITE_TRACE_XML_DIVERGING_STATE;
    return true;
  }
  // A symbol element counts only inside diverging-symbols; elsewhere it is not handled here.
  if (std::strcmp(name, kDivergingSymbol) == 0 && self->section == INFINITE_TRACE_XML_DIVERGING_STATE) {
    self->collect = true;
    return true;
  }
  return false;
}

bool infinite_trace_xml_loader_close(TraceXmlLoader_ptr self, const char* name) {
  if (std::strcmp(name, kDivergingSymbols) == 0) {
    self->section = -1;
    return true;
  }
  // The same section test as on opening, so that a closing tag is handled only if its opening tag
  // was.
  if (std::strcmp(name, kDivergingSymbol) != 0 || self->section != INFINITE_TRACE_XML_DIVERGING_STATE) return false;
  self->collect = false;
  node_ptr symbol = Nil;
  // A symbol that cannot be read fails the load: the trace would claim
  // less divergence than was written.
  if (!infinite_trace_xml_read_symbol(self, &symbol)) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(self->env), "Invalid diverging symbol : <%s> detected in XML File\n",
                          self->text->c_str());
    trace_xml_loader_fail(self);
    // Still true, since the tag was recognised; the failure is recorded in the loader by the call
    // above.
    return true;
  }
  if (symbol != Nil) infinite_trace_add_diverging_symbol(self->trace, symbol);
  return true;
}

void infinite_trace_xml_loader_init(TraceXmlLoader_ptr self, const char* path, bool halt_on_undefined,
                                    bool halt_on_wrong_section) {
  // The core's init comes first, so that the finalizer and hooks set below stay in force.
  trace_xml_loader_init(self, path, halt_on_undefined, halt_on_wrong_section);
  OBJECT(self)->finalize = infinite_trace_xml_loader_finalize;
  trace_xml_loader_set_hooks(self, infinite_trace_xml_loader_open, infinite_trace_xml_loader_close,
                             infinite_trace_xml_create);
}

void infinite_trace_xml_loader_deinit(TraceXmlLoader_ptr self) { trace_xml_loader_deinit(self); }

TraceXmlLoader_ptr InfiniteTraceXmlLoader_create(const char* path, bool halt_on_undefined, bool halt_on_wrong_section) {
  auto self = static_cast<TraceXmlLoader_ptr>(MMalloc(sizeof(TraceXmlLoader_TAG)));
  infinite_trace_xml_loader_init(self, path, halt_on_undefined, halt_on_wrong_section);
  return self;
}

void InfiniteTraceXmlLoader_destroy(TraceXmlLoader_ptr self) { Object_destroy(OBJECT(self), nullptr); }
