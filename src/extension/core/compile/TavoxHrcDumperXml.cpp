// The extension layer's XML hierarchy dumper: the core's document with
// the frozen functions, predicates, mirrors and problems of a module, and
// every type written as its escaped model-language text.
#include <cstdio>
#include <cstdlib>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/utils.h"
#include "extension/core/compile/TavoxHrcDumper_private.h"

namespace {

// Writes the extension's parts of a hierarchy as XML elements and leaves other snippets to the
// core's XML dumper. Begin stages open an element and write its contents, end stages close it, and
// a function symbol is written complete at its begin. Expressions go through the core's escaping
// writer. Types take a detour: a temporary model-language dumper prints them into memory, and that
// text is then escaped into the real output.
bool xml_begins(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_BEGIN) != 0; }
bool xml_ends(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_END) != 0; }

void open_tag(HrcDumper_ptr self, const char* tag) {
  hrc_dumper_write(self, "<");
  hrc_dumper_write(self, tag);
  hrc_dumper_write(self, ">");
}

void open_tag_lineno(HrcDumper_ptr self, const char* tag, node_ptr at) {
  char buf[150];
  // A Nil node has no line to read and gives lineno="0". The buffer is ample for the short fixed
  // tags passed in this file; a longer text would be cut off by snprintf.
  std::snprintf(buf, sizeof buf, "<%s lineno=\"%d\">", tag, at != Nil ? node_get_lineno(at) : 0);
  hrc_dumper_write(self, buf);
}

void close_tag(HrcDumper_ptr self, const char* tag) {
  hrc_dumper_write(self, "</");
  hrc_dumper_write(self, tag);
  hrc_dumper_write(self, ">");
  // The line break belongs to the indented layout; without indentation, elements follow one
  // another on the same line.
  if (self->use_indentation) hrc_dumper_nl(self);
}

void escaped_leaf(HrcDumper_ptr self, const char* tag, node_ptr n) {
  open_tag(self, tag);
  // Expressions can hold characters such as "<" and "&" that would break the document if written
  // raw.
  hrc_dumper_xml_dump_escaped_node(self, n);
  close_tag(self, tag);
}

}  // namespace

void tavox_hrc_dumper_xml_init(TavoxHrcDumperXml_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  // Has to precede the assignments, which replace operations that the parent's init installs.
  hrc_dumper_xml_init(reinterpret_cast<HrcDumperXml_ptr>(self), env, file);
  OBJECT(self)->finalize = tavox_hrc_dumper_xml_finalize;
  HRC_DUMPER(self)->dump_snippet = tavox_hrc_dumper_xml_dump_snippet;
  HRC_DUMPER(self)->dump_comment = tavox_hrc_dumper_xml_dump_comment;
  HRC_DUMPER(self)->dump_var_type = tavox_hrc_dumper_xml_dump_var_type;
}

void tavox_hrc_dumper_xml_deinit(TavoxHrcDumperXml_ptr self) {
  hrc_dumper_xml_deinit(reinterpret_cast<HrcDumperXml_ptr>(self));
}

void tavox_hrc_dumper_xml_finalize(Object_ptr object, void*) {
  tavox_hrc_dumper_xml_deinit(TAVOX_HRC_DUMPER_XML(object));
  MMfree(object);
}

TavoxHrcDumperXml_ptr TavoxHrcDumperXml_create(MarvoEnv_ptr env, std::FILE* file) {
  auto* self = static_cast<TavoxHrcDumperXml_ptr>(MMalloc(sizeof(TavoxHrcDumperXml_TAG)));
  tavox_hrc_dumper_xml_init(self, env, file);
  return self;
}

void tavox_hrc_dumper_xml_dump_comment(HrcDumper_ptr self, const char* text) {
  hrc_dumper_xml_dump_comment(self, text);
}

void tavox_hrc_dumper_xml_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  // The core's type operation writes its texts unescaped and stops on the
  // extension's types: the model-language dumper writes the text into
  // memory, and the text goes out escaped.
  char* text = nullptr;
  // The stream stores its buffer and length through these two addresses, so both variables must
  // outlive it.
  std::size_t size = 0;
  std::FILE* mem = open_memstream(&text, &size);
  if (mem == nullptr) ErrorMgr_internal_error(MarvoEnv_get_error_mgr(ENV_OBJ_GET_ENV(self)), "out of memory");
  HrcDumper_ptr duz = HRC_DUMPER(TavoxHrcDumperDuz_create(ENV_OBJ_GET_ENV(self), mem));
  // Declared before the type is dumped, so the cleanup also runs if the dump leaves by an
  // exception. The order inside matters: closing the stream can still update the buffer pointer,
  // so the buffer is freed afterwards, and it is held by address to see the final value.
  struct Release {
    HrcDumper_ptr duz;
    char** text;
    ~Release() {
      HrcDumper_destroy(duz);  // closes the memory stream
      std::free(*text);
    }
  } release{duz, &text};
  // Runs on the temporary dumper, not on self, which would come straight back into this function.
  HrcDumper_dump_var_type(duz, type);
  // A memory stream brings text and size up to date only on a flush or a close, and the close
  // comes after the text is read.
  std::fflush(mem);
  hrc_dumper_dump_indent(self);
  Utils_str_escape_xml_file(text != nullptr ? text : "", self->fout);
}

void tavox_hrc_dumper_xml_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  switch (snippet) {
    case HDS_LIST_SYMBOLS:
      // An empty list leaves no element at all, not an empty pair of tags.
      if (info->list_is_empty) return;
      if (info->symb_cat != HRC_SYMBOL_FUNCTION) break;
      if (xml_begins(info)) open_tag(self, "Functions");
      if (xml_ends(info)) close_tag(self, "Functions");
      return;

    case HDS_SYMBOL:
      if (info->symb_cat != HRC_SYMBOL_FUNCTION) break;
      // The whole element, closing tag included, is written at the begin stage, so an end stage
      // has nothing to add.
      if (xml_begins(info)) {
        open_tag_lineno(self, "Function", info->n1);
        escaped_leaf(self, "name", info->n1);
        open_tag(self, "type");
        // Dispatches to this dumper's type operation, so a signature's "->" passes through the
        // escaping writer.
        HrcDumper_dump_var_type(self, info->n2);
        close_tag(self, "type");
        close_tag(self, "Function");
      }
      return;

    case HDS_LIST_PREDS_MIRRORS:
      // When not empty, the list is wrapped in one "Predicates" element, where the model-language
      // dumper writes no wrapper.
      if (info->list_is_empty) return;
      if (xml_begins(info)) open_tag(self, "Predicates");
      if (xml_ends(info)) close_tag(self, "Predicates");
      return;

    case HDS_PREDICATE:
      if (xml_begins(info)) {
        // The pair holds the optional name in car and the expression in cdr. An unnamed predicate
        // gets "time" and "expr" but no "name" element.
        node_ptr named = info->n1;
        open_tag_lineno(self, "Pred", named);
        escaped_leaf(self, "time", info->n2);
        if (named != Nil && car(named) != Nil) escaped_leaf(self, "name", car(named));
        escaped_leaf(self, "expr", named != Nil ? cdr(named) : Nil);
      }
      if (xml_ends(info)) close_tag(self, "Pred");
      return;

    case HDS_MIRROR:
      if (xml_begins(info)) {
        open_tag_lineno(self, "Mirror", info->n1);
        escaped_leaf(self, "expr", info->n1);
      }
      if (xml_ends(info)) close_tag(self, "Mirror");
      return;

    case HDS_KLTL_PROBLEM:
    case HDS_PSYNTH_PROBLEM:
    case HDS_PROPERTY_PATTERN: {
      // Chosen before the stage tests so that the opening and closing calls, which may come
      // separately, use the same tag.
      const char* tag = snippet == HDS_KLTL_PROBLEM     ? "KltlProblem"
                        : snippet == HDS_PSYNTH_PROBLEM ? "ParSynthProblem"
                                                        : "DefineProperty";
      if (xml_begins(info)) {
        // The line number is that of the body, n2, for a property definition as well, whose name
        // is in n1.
        open_tag_lineno(self, tag, info->n2);
        if (snippet == HDS_PROPERTY_PATTERN) {
          // Name, ":=" and body go in as plain text of the element, without child elements of
          // their own.
          hrc_dumper_xml_dump_escaped_node(self, info->n1);
          hrc_dumper_write(self, ":=");
        }
        hrc_dumper_xml_dump_escaped_node(self, info->n2);
      }
      if (xml_ends(info)) close_tag(self, tag);
      return;
    }

    default:
      break;
  }
  hrc_dumper_xml_dump_snippet(self, snippet, info);
}
