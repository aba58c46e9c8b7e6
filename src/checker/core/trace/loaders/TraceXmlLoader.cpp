// The XML trace loader: libxml2's push parser with SAX callbacks rebuilds
// a trace from a document written by the XML dump plugins. Documents come
// from outside: no entity is substituted, no DTD or network resource is
// loaded, every text is bounded, names are parsed as names and values as
// constants only.
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/compile/compile.h"
#include "checker/core/node/MasterNormalizer.h"
#include "checker/core/node/MasterPrinter.h"
#include "checker/core/node/kinds.h"
#include "checker/core/opt/opt.h"
#include "checker/core/parser/parser.h"
#include "checker/core/trace/Trace_private.h"
#include "checker/core/trace/loaders/TraceLoader.h"
#include "checker/core/trace/plugins/TraceXmlDumper.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/Logger.h"
#include "checker/core/utils/StreamMgr.h"
#include "checker/core/utils/fatal.h"
#include "checker/core/wff/ExprMgr.h"

struct TraceXmlPairHash {
  std::size_t operator()(const std::pair<node_ptr, node_ptr>& p) const {
    return std::hash<node_ptr>()(p.first) * 31 + std::hash<node_ptr>()(p.second);
  }
};

struct TraceXmlLoader_TAG {
  TraceLoader_TAG parent;
  xmlParserCtxtPtr parser;
  MarvoEnv_ptr env;
  char* path;
  std::string* name;  // the "variable" or "function" attribute of the current value
  std::string* text;  // character data of the current "value" or "loops"
  Trace_ptr trace;
  TraceIter step;
  int section;
  bool error;
  std::int32_t time;
  bool collect;
  long max_time;  // a state id beyond it cannot come from a written trace
  std::vector<int>* loops;
  std::unordered_set<node_ptr>* reported;
  // Texts already read in this load, with the symbol or value they gave:
  // a trace repeats its names at every step and most of its values too, and
  // reading one takes the expression parser and the flattener.
  std::unordered_map<std::string, node_ptr>* known_names;
  std::unordered_map<std::string, node_ptr>* known_values;
  // Symbol and value pairs stored once with success, whose type check the
  // next stores of the same pair need not repeat.
  std::unordered_set<std::pair<node_ptr, node_ptr>, TraceXmlPairHash>* checked;
  bool halt_on_undefined;
  bool halt_on_wrong_section;
  TraceXmlLoaderOpenHook open_hook;
  TraceXmlLoaderCloseHook close_hook;
  TraceXmlLoaderCreateHook create_hook;
};

// ---- The abstract loader -------------------------------------------------------------

namespace {

Trace_ptr trace_loader_abstract_load(TraceLoader_ptr, SymbTable_ptr, NodeList_ptr) { error_unreachable_code(); }
void trace_loader_abstract_finalize(Object_ptr, void*) { error_unreachable_code(); }

}  // namespace

void trace_loader_init(TraceLoader_ptr self, const char* desc) {
  object_init(OBJECT(self));
  OBJECT(self)->finalize = trace_loader_abstract_finalize;
  self->desc = util_strsav(desc);
  self->load = trace_loader_abstract_load;
}

void trace_loader_deinit(TraceLoader_ptr self) {
  MMfree(self->desc);
  self->desc = nullptr;
  object_deinit(OBJECT(self));
}

Trace_ptr TraceLoader_load_trace(TraceLoader_ptr self, SymbTable_ptr st, NodeList_ptr symbols) {
  return self->load(self, st, symbols);
}

const char* TraceLoader_get_desc(TraceLoader_ptr self) { return self->desc; }

// ---- Callbacks -------------------------------------------------------------------------

namespace {

bool xml_loader_no_open(TraceXmlLoader_ptr, const char*, const char**) { return false; }
bool xml_loader_no_close(TraceXmlLoader_ptr, const char*) { return false; }

// Marks the load as failed and stops the parser: nothing after the first
// fault is read.
void xml_loader_fail(TraceXmlLoader_ptr self) {
  self->error = true;
  if (self->parser != nullptr) xmlStopParser(self->parser);
}

const char* xml_loader_section_name(int section) {
  const char* name = TraceXmlTag_to_string(section);
  return name != nullptr ? name : "none";
}

enum XmlReport { XML_REPORT_UNDEFINED, XML_REPORT_WRONG_SECTION, XML_REPORT_RIGID_CONFLICT };

void xml_loader_report(TraceXmlLoader_ptr self, node_ptr symbol, XmlReport kind) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  MasterPrinter_ptr printer = MarvoEnv_get_wff_printer(self->env);
  if (kind == XML_REPORT_RIGID_CONFLICT) {
    StreamMgr_print_error(streams, "%s: multiple inconsistent assignement for function '",
                          self->halt_on_undefined ? "Error" : "Warning");
    StreamMgr_nprint_error(streams, printer, "%N", symbol);
    StreamMgr_print_error(streams, "' in section %s.\n", xml_loader_section_name(self->section));
    return;
  }
  if (self->reported->count(symbol) != 0) return;
  if (kind == XML_REPORT_UNDEFINED) {
    StreamMgr_print_error(streams, "%s: undefined symbol '", self->halt_on_undefined ? "Error" : "Warning");
  } else {
    const char* category = Trace_symbol_in_language(self->trace, symbol)
                               ? trace_symb_category_to_string(trace_symbol_get_category(self->trace, symbol))
                               : "";
    StreamMgr_print_error(streams, "%s: %s '", self->halt_on_wrong_section ? "Error" : "Warning", category);
  }
  StreamMgr_nprint_error(streams, printer, "%N", symbol);
  StreamMgr_print_error(streams, "' is in section %s (time %d).\n", xml_loader_section_name(self->section), self->time);
  self->reported->insert(symbol);
  StreamMgr_print_error(streams, "(Each symbol is reported only once)\n\n");
}

// Negated constants become the constants themselves ("-3" is read as a
// minus applied to 3; a trace stores the number -3).
node_ptr xml_loader_fold_minus(MarvoEnv_ptr env, node_ptr n) {
  if (n == Nil) return n;
  auto exprs = MarvoEnv_get_expr_mgr(env);
  auto nodes = MarvoEnv_get_node_mgr(env);
  switch (node_get_type(n)) {
    case UMINUS:
      return ExprMgr_unary_minus(exprs, xml_loader_fold_minus(env, car(n)));
    case UNION:
      return NodeMgr_find_node(nodes, UNION, xml_loader_fold_minus(env, car(n)), xml_loader_fold_minus(env, cdr(n)));
    default:
      return n;
  }
}

// libxml2 hands an "&" of an attribute value (written "&amp;") over as
// the reference "&#38;" when it substitutes no entity; every "&#38;" of a
// value stands for one "&".
std::string xml_loader_attribute_text(const char* value) {
  std::string out;
  for (const char* c = value; *c != '\0'; ++c) {
    out.push_back(*c);
    if (std::strncmp(c, "&#38;", 5) == 0) c += 4;
  }
  return out;
}

// A decimal attribute value that fits an int; false for anything else.
bool xml_loader_read_int(const char* text, int* out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno != 0 || value < INT_MIN || value > INT_MAX) return false;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
  if (*end != '\0') return false;
  *out = static_cast<int>(value);
  return true;
}

// Copies the attribute into the name buffer, refusing what does not fit.
bool xml_loader_take_name(TraceXmlLoader_ptr self, const char* value) {
  if (std::strlen(value) > TRACE_XML_MAX_TEXT) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(self->env), "Invalid name : longer than %d characters in XML File\n",
                          TRACE_XML_MAX_TEXT);
    return false;
  }
  self->name->assign(value);
  return true;
}

void xml_loader_begin_element(TraceXmlLoader_ptr self, const char* name, const char** attributes) {
  self->name->clear();
  self->text->clear();
  self->collect = false;
  const int tag = TraceXmlTag_from_string(name);
  long t = self->time;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  auto each_attribute = [&](auto&& visit) {
    for (int a = 0; attributes != nullptr && attributes[a] != nullptr; a += 2) {
      visit(attributes[a], attributes[a + 1] != nullptr ? attributes[a + 1] : "");
    }
  };
  switch (tag) {
    case TRACE_XML_CNTX_TAG:
      each_attribute([&](const char* key, const char* value) {
        if (std::strcmp(key, "type") == 0) {
          int type = 0;
          // A trace type outside the known ones could not be printed.
          if (!xml_loader_read_int(value, &type) || type < TRACE_TYPE_UNSPECIFIED ||
              type > TRACE_TYPE_INDUCTION_SEQUENCE) {
            StreamMgr_print_error(streams, "Invalid trace type : <%s> detected in XML File\n", value);
            xml_loader_fail(self);
            return;
          }
          Trace_set_type(self->trace, static_cast<TraceType>(type));
        } else if (std::strcmp(key, "desc") == 0) {
          Trace_set_desc(self->trace, xml_loader_attribute_text(value).c_str());
        }
      });
      if (self->error) return;
      break;
    case TRACE_XML_NODE_TAG:
      break;
    case TRACE_XML_STATE_TAG:
    case TRACE_XML_COMB_TAG:
    case TRACE_XML_INPUT_TAG:
      each_attribute([&](const char* key, const char* value) {
        int id = 0;
        // An id that is no number is an invalid time (0).
        if (std::strcmp(key, "id") == 0) t = xml_loader_read_int(value, &id) ? id : 0;
      });
      self->section = tag;
      break;
    case TRACE_XML_VALUE_TAG:
      self->collect = true;
      each_attribute([&](const char* key, const char* value) {
        if ((std::strcmp(key, "variable") == 0 || std::strcmp(key, "function") == 0) &&
            !xml_loader_take_name(self, xml_loader_attribute_text(value).c_str())) {
          xml_loader_fail(self);
        }
      });
      if (self->error) return;
      break;
    case TRACE_XML_LOOPS_TAG:
      self->collect = true;
      self->section = TRACE_XML_LOOPS_TAG;
      break;
    case TRACE_XML_RIGIDFUNCTIONS_TAG:
      self->section = TRACE_XML_RIGIDFUNCTIONS_TAG;
      break;
    default:
      if (self->error) return;
      if (!self->open_hook(self, name, attributes)) {
        StreamMgr_print_error(streams, "Invalid TAG : <%s> Encountered in XML File\n", name);
        xml_loader_fail(self);
        return;
      }
  }
  // Steps missing between two state numbers are appended empty, but never
  // more of them than the document has bytes: each written state takes
  // many more, so only a forged id goes past that bound.
  if (t < self->time || t > self->max_time) {
    StreamMgr_print_error(streams, "Invalid time : <%ld> detected in XML File\n", t);
    xml_loader_fail(self);
    return;
  }
  while (self->time < t) {
    ++self->time;
    TraceIter next = TraceIter_get_next(self->step);
    self->step = next != TRACE_END_ITER ? next : Trace_append_step(self->trace);
  }
}

void xml_loader_characters(TraceXmlLoader_ptr self, const char* chars, int length) {
  if (!self->collect || self->error) return;
  if (self->text->size() + static_cast<std::size_t>(length) > TRACE_XML_MAX_TEXT) {
    StreamMgr_print_error(MarvoEnv_get_stream_mgr(self->env), "Invalid value : longer than %d characters in XML File\n",
                          TRACE_XML_MAX_TEXT);
    xml_loader_fail(self);
    return;
  }
  self->text->append(chars, static_cast<std::size_t>(length));
}

// A name: identifiers, dots, bits, array indices and applications to
// constant arguments; no operator.
bool xml_loader_is_name(node_ptr n) {
  if (n == Nil) return true;
  switch (node_get_type(n)) {
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case TRUE:
    case FALSE:
      return true;
    case UMINUS:
      return car(n) != Nil && node_get_type(car(n)) == NUMBER;
    case DOT:
    case ARRAY:
    case BIT:
    case NFUNCTION:
    case CONS:
      return xml_loader_is_name(car(n)) && xml_loader_is_name(cdr(n));
    default:
      return false;
  }
}

// A name that can denote a symbol: its innermost part, under the selections
// and calls, is an identifier ("8" or "-1" name nothing).
bool xml_loader_names_symbol(node_ptr n) {
  while (n != Nil) {
    switch (node_get_type(n)) {
      case ATOM:
        return true;
      case DOT:
        if (car(n) == Nil) return cdr(n) != Nil && node_get_type(cdr(n)) == ATOM;
        n = car(n);
        break;
      case ARRAY:
      case BIT:
      case NFUNCTION:
        n = car(n);
        break;
      default:
        return false;
    }
  }
  return false;
}

// A value as written: constants, and sets of them.
bool xml_loader_is_constant_text(node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case ATOM:
    case NUMBER:
    case NUMBER_UNSIGNED_WORD:
    case NUMBER_SIGNED_WORD:
    case NUMBER_FRAC:
    case NUMBER_REAL:
    case NUMBER_EXP:
    case TRUE:
    case FALSE:
      return true;
    case UMINUS:
      return xml_loader_is_constant_text(car(n));
    case DOT:
      return car(n) == Nil || xml_loader_is_constant_text(car(n));
    case UNION:
      return xml_loader_is_constant_text(car(n)) && xml_loader_is_constant_text(cdr(n));
    default:
      return false;
  }
}

// After flattening, every identifier left must be a declared constant (a
// variable name would make the value an expression).
bool xml_loader_is_flat_constant(SymbTable_ptr st, node_ptr n) {
  if (n == Nil) return false;
  switch (node_get_type(n)) {
    case ATOM:
    case DOT:
      return SymbTable_is_symbol_constant(st, n);
    case UMINUS:
      return xml_loader_is_flat_constant(st, car(n));
    case UNION:
      return xml_loader_is_flat_constant(st, car(n)) && xml_loader_is_flat_constant(st, cdr(n));
    default:
      return xml_loader_is_constant_text(n);
  }
}

node_ptr xml_loader_flatten_symbol(MarvoEnv_ptr env, node_ptr node) {
  auto nodes = MarvoEnv_get_node_mgr(env);
  auto normalizer = MarvoEnv_get_normalizer(env);
  auto exprs = MarvoEnv_get_expr_mgr(env);
  if (node == Nil) return Nil;
  const int kind = node_get_type(node);
  if (kind == ATOM) {
    return MasterNormalizer_normalize_node(normalizer, NodeMgr_find_node(nodes, DOT, Nil, node));
  }
  if (kind == DOT && car(node) == Nil) {
    return MasterNormalizer_normalize_node(normalizer, NodeMgr_find_node(nodes, DOT, Nil, cdr(node)));
  }
  node_ptr right = cdr(node);
  if (kind == ARRAY && right != Nil && node_get_type(right) == UMINUS) right = ExprMgr_unary_minus(exprs, car(right));
  return NodeMgr_find_node(nodes, kind, xml_loader_flatten_symbol(env, car(node)),
                           MasterNormalizer_normalize_node(normalizer, right));
}

// The expression of a simple-expression parse (the parser wraps it in a
// command and a context); false when the text does not parse.
bool xml_loader_parse(MarvoEnv_ptr env, const std::string& text, node_ptr* out) {
  node_ptr tree = Nil;
  if (Parser_ReadSimpExprFromString(env, text.c_str(), &tree) != 0 || tree == Nil) return false;
  if (node_get_type(tree) == SIMPWFF) tree = car(tree);
  if (tree != Nil && node_get_type(tree) == CONTEXT) tree = cdr(tree);
  *out = tree;
  return tree != Nil;
}

// Reads the name and the value of the current value element into a symbol
// and a constant; false when the element is refused (reported here) or
// names nothing (reported, and the load fails when it halts on that).
bool xml_loader_read_value(TraceXmlLoader_ptr self, node_ptr* symbol, node_ptr* value) {
  MarvoEnv_ptr env = self->env;
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  SymbTable_ptr st = Trace_get_symb_table(self->trace);
  auto known_name = self->known_names->find(*self->name);
  auto known_value = self->known_values->find(*self->text);
  if (known_name != self->known_names->end() && known_value != self->known_values->end()) {
    *symbol = known_name->second;
    *value = known_value->second;
    return true;
  }
  node_ptr name_tree = Nil, value_tree = Nil;
  // The name and the value are parsed apart, so that neither text can
  // change how the other is read.
  if (!xml_loader_parse(env, *self->name, &name_tree) || !xml_loader_is_name(name_tree)) {
    StreamMgr_print_error(streams, "Invalid name : <%s> detected in XML File\n", self->name->c_str());
    xml_loader_fail(self);
    return false;
  }
  const bool is_set = self->text->find(',') != std::string::npos;
  const std::string value_text = is_set ? std::string("{ ").append(*self->text).append(" }") : *self->text;
  if (!xml_loader_parse(env, value_text, &value_tree) || !xml_loader_is_constant_text(value_tree)) {
    StreamMgr_print_error(streams, "Invalid value : <%s> detected in XML File\n", self->text->c_str());
    xml_loader_fail(self);
    return false;
  }
  if (!xml_loader_names_symbol(name_tree)) {
    xml_loader_report(self, name_tree, XML_REPORT_UNDEFINED);
    if (self->halt_on_undefined) xml_loader_fail(self);
    return false;
  }
  auto normalizer = MarvoEnv_get_normalizer(env);
  *symbol = xml_loader_flatten_symbol(env, name_tree);
  *value =
      MasterNormalizer_normalize_node(normalizer, xml_loader_fold_minus(env, Compile_FlattenSexp(st, value_tree, Nil)));
  if (!xml_loader_is_flat_constant(st, *value)) {
    StreamMgr_print_error(streams, "Invalid value : <%s> detected in XML File\n", self->text->c_str());
    xml_loader_fail(self);
    return false;
  }
  // Only texts read without a report are kept: a refused one is read again
  // and reported again. Both results are shared nodes, the same for the
  // same text.
  constexpr std::size_t kKnownTexts = 1 << 16;
  if (self->known_names->size() < kKnownTexts) self->known_names->emplace(*self->name, *symbol);
  if (self->known_values->size() < kKnownTexts) self->known_values->emplace(*self->text, *value);
  return true;
}

void xml_loader_store_value(TraceXmlLoader_ptr self) {
  StreamMgr_ptr streams = MarvoEnv_get_stream_mgr(self->env);
  node_ptr symbol = Nil, value = Nil;
  if (!xml_loader_read_value(self, &symbol, &value)) return;
  if (self->section == TRACE_XML_RIGIDFUNCTIONS_TAG) {
    if (!Trace_rigidfunctions_put_value(self->trace, symbol, value)) {
      xml_loader_report(self, symbol, XML_REPORT_RIGID_CONFLICT);
      if (self->halt_on_undefined) xml_loader_fail(self);
    }
    return;
  }
  if (!Trace_symbol_in_language(self->trace, symbol)) {
    xml_loader_report(self, symbol, XML_REPORT_UNDEFINED);
    if (self->halt_on_undefined) xml_loader_fail(self);
    return;
  }
  int sect = 0, index = 0;
  trace_symbol_fwd_lookup(self->trace, symbol, &sect, &index);
  enum { CURRENT, PREVIOUS, NEXT } where = CURRENT;
  bool misplaced = false;
  const int section = self->section;
  if (sect == SECT_FROZEN_VARS || sect == SECT_STATE_VARS || sect == SECT_STATE_DEFINES) {
    if (section == TRACE_XML_COMB_TAG || section == TRACE_XML_INPUT_TAG) where = PREVIOUS;
    misplaced = section != TRACE_XML_STATE_TAG;
  } else if (sect == SECT_INPUT_VARS || sect == SECT_INPUT_DEFINES) {
    if (section == TRACE_XML_STATE_TAG) where = NEXT;
    misplaced = section != TRACE_XML_INPUT_TAG;
  } else {
    if (section == TRACE_XML_STATE_TAG) where = NEXT;
    misplaced = section != TRACE_XML_COMB_TAG;
  }
  if (misplaced) {
    xml_loader_report(self, symbol, XML_REPORT_WRONG_SECTION);
    if (self->halt_on_wrong_section) {
      xml_loader_fail(self);
      return;
    }
  }
  TraceIter target = self->step;
  if (where == PREVIOUS) {
    target = TraceIter_get_prev(self->step);
    if (target == TRACE_END_ITER) {
      StreamMgr_nprint_error(streams, MarvoEnv_get_wff_printer(self->env),
                             "Invalid section : state value '%N' in section %s of time 1 detected in XML File\n",
                             symbol, xml_loader_section_name(section));
      xml_loader_fail(self);
      return;
    }
  } else if (where == NEXT) {
    target = TraceIter_get_next(self->step);
    if (target == TRACE_END_ITER) target = Trace_append_step(self->trace);
  }
  const std::pair<node_ptr, node_ptr> pair{symbol, value};
  if (self->checked->count(pair) != 0) {
    if (!trace_step_put_checked_value(self->trace, target, symbol, value)) xml_loader_fail(self);
    return;
  }
  if (!trace_step_put_value(self->trace, target, symbol, value)) {
    xml_loader_fail(self);
    return;
  }
  if (self->checked->size() < (1 << 16)) self->checked->insert(pair);
}

void xml_loader_end_element(TraceXmlLoader_ptr self, const char* name) {
  if (self->error) return;
  const int tag = TraceXmlTag_from_string(name);
  switch (tag) {
    case TRACE_XML_CNTX_TAG:
    case TRACE_XML_NODE_TAG:
      break;
    case TRACE_XML_STATE_TAG:
    case TRACE_XML_COMB_TAG:
    case TRACE_XML_INPUT_TAG:
    case TRACE_XML_RIGIDFUNCTIONS_TAG:
      self->section = -1;
      break;
    case TRACE_XML_LOOPS_TAG: {
      std::size_t start = 0;
      while (start <= self->text->size()) {
        std::size_t comma = self->text->find(',', start);
        if (comma == std::string::npos) comma = self->text->size();
        const std::string piece = self->text->substr(start, comma - start);
        errno = 0;
        const long number = std::strtol(piece.c_str(), nullptr, 10);
        if (errno == 0 && number > 0) {
          // Checked against the trace's length once it is complete.
          self->loops->push_back(number > INT_MAX ? INT_MAX : static_cast<int>(number));
        }
        start = comma + 1;
      }
      self->collect = false;
      break;
    }
    case TRACE_XML_VALUE_TAG:
      self->collect = false;
      xml_loader_store_value(self);
      break;
    default:
      if (self->close_hook(self, name)) break;
      xml_loader_fail(self);
      ErrorMgr_internal_error(MarvoEnv_get_error_mgr(self->env), "trace_xml_loader_tag_end: unknown tag '%s'\n", name);
  }
}

// libxml2 is C: no exception may cross it. Every callback runs in a
// protected region of its own; an error raised inside fails the load.
template <typename Body>
void xml_loader_guarded(TraceXmlLoader_ptr self, Body&& body) {
  if (!ErrorMgr_protect(MarvoEnv_get_error_mgr(self->env), body)) xml_loader_fail(self);
}

void xml_sax_start(void* ctx, const xmlChar* name, const xmlChar** attributes) {
  auto self = static_cast<TraceXmlLoader_ptr>(ctx);
  xml_loader_guarded(self, [&] {
    xml_loader_begin_element(self, reinterpret_cast<const char*>(name), reinterpret_cast<const char**>(attributes));
  });
}

void xml_sax_end(void* ctx, const xmlChar* name) {
  auto self = static_cast<TraceXmlLoader_ptr>(ctx);
  xml_loader_guarded(self, [&] { xml_loader_end_element(self, reinterpret_cast<const char*>(name)); });
}

void xml_sax_characters(void* ctx, const xmlChar* chars, int length) {
  auto self = static_cast<TraceXmlLoader_ptr>(ctx);
  xml_loader_characters(self, reinterpret_cast<const char*>(chars), length);
}

// libxml2's own messages are printed from its last error after the parse.
void xml_sax_silent(void*, const char*, ...) {}

Trace_ptr trace_xml_loader_load(TraceLoader_ptr loader, SymbTable_ptr st, NodeList_ptr symbols) {
  TraceXmlLoader_ptr self = TRACE_XML_LOADER(loader);
  std::FILE* file = std::fopen(self->path, "r");
  if (file == nullptr) return nullptr;
  struct stat info;
  self->max_time = fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<long>(info.st_size) : 1;
  self->trace = self->create_hook(st, "(no description available)", TRACE_TYPE_UNSPECIFIED, symbols, false);
  self->env = ENV_OBJ_GET_ENV(self->trace);
  MarvoEnv_ptr env = self->env;
  auto opts = MarvoEnv_get_opts_handler(env);
  auto logger = MarvoEnv_get_logger(env);
  auto streams = MarvoEnv_get_stream_mgr(self->env);

  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  sax.startElement = xml_sax_start;
  sax.endElement = xml_sax_end;
  sax.characters = xml_sax_characters;
  sax.warning = xml_sax_silent;
  sax.error = xml_sax_silent;
  sax.fatalError = xml_sax_silent;

  self->error = false;
  self->step = Trace_first_iter(self->trace);
  self->time = 1;
  self->collect = false;
  self->section = -1;
  self->loops->clear();
  self->reported->clear();
  self->known_names->clear();
  self->known_values->clear();
  self->checked->clear();

  // Messages of the expression parser name the XML file; the model's line
  // and file come back on every path.
  struct Restore {
    TraceXmlLoader_ptr self;
    OptsHandler_ptr opts;
    Logger_ptr logger;
    std::FILE* file;
    int line;
    bool had_file;
    std::string input_file;
    ~Restore() {
      if (opt_verbose_level_ge(opts, 4)) Logger_log(logger, "xml parser reset\n");
      self->env = nullptr;
      self->section = -1;
      self->error = false;
      if (self->parser != nullptr) {
        // Entity declarations are kept in a document of the context's
        // even without a tree; it is not the context's to free.
        if (self->parser->myDoc != nullptr) xmlFreeDoc(self->parser->myDoc);
        self->parser->myDoc = nullptr;
        xmlFreeParserCtxt(self->parser);
        self->parser = nullptr;
      }
      self->reported->clear();
      self->known_names->clear();
      self->known_values->clear();
      self->checked->clear();
      marvo_yylineno = line;
      if (had_file) {
        set_input_file(opts, input_file.c_str());
      } else {
        reset_input_file(opts);
      }
      std::fclose(file);
    }
  } restore{self,
            opts,
            logger,
            file,
            marvo_yylineno,
            get_input_file(opts) != nullptr,
            get_input_file(opts) != nullptr ? get_input_file(opts) : ""};
  marvo_yylineno = -1;
  set_input_file(opts, self->path);

  self->parser = xmlCreatePushParserCtxt(&sax, self, nullptr, 0, self->path);
  if (self->parser == nullptr) {
    Trace_destroy(self->trace);
    self->trace = nullptr;
    return nullptr;
  }
  // No network, no external DTD and no entity substitution (the options
  // left out); without entity declaration callbacks no entity of the
  // document is ever defined.
  xmlCtxtUseOptions(self->parser, XML_PARSE_NONET);
  if (opt_verbose_level_ge(opts, 4)) Logger_log(logger, "xml parser ready\n");

  bool failed = false;
  std::vector<char> buffer(32768);
  for (;;) {
    const std::size_t read = std::fread(buffer.data(), 1, buffer.size(), file);
    if (read == 0 && std::ferror(file)) {
      StreamMgr_print_error(streams, "I/O Error occurred while reading file '%s'\n", self->path);
      failed = true;
      break;
    }
    const int status = xmlParseChunk(self->parser, buffer.data(), static_cast<int>(read), read == 0 ? 1 : 0);
    if (status != 0 || self->error) {
      const xmlError* last = xmlCtxtGetLastError(self->parser);
      if (last != nullptr && last->message != nullptr && last->code != XML_ERR_USER_STOP) {
        StreamMgr_print_error(streams, "At line %d: %s", last->line, last->message);
      }
      failed = true;
      break;
    }
    if (read == 0) break;
  }
  Trace_ptr trace = self->trace;
  self->trace = nullptr;
  if (!failed) {
    const int length = Trace_get_length(trace);
    for (int loop : *self->loops) {
      if (loop > length + 1) {
        StreamMgr_print_error(streams, "Invalid loopback : <%d> detected in XML File\n", loop);
        failed = true;
        break;
      }
    }
  }
  if (failed) {
    Trace_destroy(trace);
    return nullptr;
  }
  Trace_freeze(trace);
  for (int loop : *self->loops) Trace_step_force_loopback(trace, Trace_ith_iter(trace, loop));
  return trace;
}

void trace_xml_loader_finalize(Object_ptr object, void*) {
  trace_xml_loader_deinit(TRACE_XML_LOADER(object));
  MMfree(object);
}

}  // namespace

void trace_xml_loader_init(TraceXmlLoader_ptr self, const char* path, bool halt_on_undefined,
                           bool halt_on_wrong_section) {
  trace_loader_init(TRACE_LOADER(self), "TRACE XML LOADER");
  OBJECT(self)->finalize = trace_xml_loader_finalize;
  TRACE_LOADER(self)->load = trace_xml_loader_load;
  self->parser = nullptr;
  self->env = nullptr;
  self->path = util_strsav(path);
  self->name = new std::string();
  self->text = new std::string();
  self->trace = nullptr;
  self->step = TRACE_END_ITER;
  self->section = -1;
  self->error = false;
  self->time = 1;
  self->collect = false;
  self->max_time = 1;
  self->loops = new std::vector<int>();
  self->reported = new std::unordered_set<node_ptr>();
  self->known_names = new std::unordered_map<std::string, node_ptr>();
  self->known_values = new std::unordered_map<std::string, node_ptr>();
  self->checked = new std::unordered_set<std::pair<node_ptr, node_ptr>, TraceXmlPairHash>();
  self->halt_on_undefined = halt_on_undefined;
  self->halt_on_wrong_section = halt_on_wrong_section;
  self->open_hook = xml_loader_no_open;
  self->close_hook = xml_loader_no_close;
  self->create_hook = Trace_create;
}

void trace_xml_loader_deinit(TraceXmlLoader_ptr self) {
  if (self->parser != nullptr) xmlFreeParserCtxt(self->parser);
  MMfree(self->path);
  delete self->name;
  delete self->text;
  delete self->loops;
  delete self->reported;
  delete self->known_names;
  delete self->known_values;
  delete self->checked;
  trace_loader_deinit(TRACE_LOADER(self));
}

void trace_xml_loader_set_hooks(TraceXmlLoader_ptr self, TraceXmlLoaderOpenHook open, TraceXmlLoaderCloseHook close,
                                TraceXmlLoaderCreateHook create) {
  if (open != nullptr) self->open_hook = open;
  if (close != nullptr) self->close_hook = close;
  if (create != nullptr) self->create_hook = create;
}

TraceXmlLoader_ptr TraceXmlLoader_create(const char* path, bool halt_on_undefined, bool halt_on_wrong_section) {
  auto self = static_cast<TraceXmlLoader_ptr>(MMalloc(sizeof(TraceXmlLoader_TAG)));
  trace_xml_loader_init(self, path, halt_on_undefined, halt_on_wrong_section);
  return self;
}

void TraceXmlLoader_destroy(TraceXmlLoader_ptr self) { Object_destroy(OBJECT(self), nullptr); }
