// The timed model-language and XML hierarchy dumpers and their package.
#include "extension/core/time/hrc/dumpers/TimedHrcDumper.h"

#include "bdd/util.h"
#include "checker/core/hrc/dumpers/HrcDumperXml.h"
#include "checker/core/hrc/hrc.h"
#include "checker/core/node/node.h"
#include "checker/core/utils/fatal.h"
#include "extension/core/time/TimedCompile.h"

// Writes a module hierarchy with its timed parts, as model text or as XML. Both dumpers start as
// the extension layer's dumper and then replace some of its function pointers; clock and
// noncontinuous types, the time domain and URGENT constraints are written here, and the rest is
// passed on. A snippet comes with stage bits that say whether to write its opening, its closing or
// both. The package puts the two constructors in the environment's table of factories, from which
// dumpers are made by format.
#define TIMED_HRC_SOURCE "extension/core/time/hrc/dumpers/TimedHrcDumper"
// A macro, not a function, so that __LINE__ and __func__ name the place where it is used.
#define timed_hrc_unreachable() fatal_unreachable_code(TIMED_HRC_SOURCE, __LINE__, __func__)

namespace {

// The stage is a set of bits, so one call may carry both begin and end. The dump functions
// therefore test the two separately, and in that order.
bool begins(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_BEGIN) != 0; }
bool ends(const HrcSnippetInfo* info) { return (info->stage & HRC_STAGE_END) != 0; }

// The time domain's name, null for an untimed model; another value is a
// fault of whoever stored it.
const char* time_domain_name(HrcDumper_ptr self) {
  // The value 0 does not arrive here, because Timed_time_domain turns it into 1.
  switch (Timed_time_domain(ENV_OBJ_GET_ENV(self))) {
    case 1:
      return nullptr;
    case 2:
      return "discrete";
    case 3:
      return "continuous";
    default:
      timed_hrc_unreachable();
  }
}

void timed_duz_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  if (type != Nil && node_get_type(type) == CLOCK) {
    hrc_dumper_write(self, "clock");
    return;
  }
  if (type != Nil && node_get_type(type) == NONCONTINUOUS) {
    // The wrapped type goes back through the dumper's own dispatch, and the suffix follows it: a
    // noncontinuous clock is written as "clock noncontinuous".
    HrcDumper_dump_var_type(self, car(type));
    hrc_dumper_write(self, " noncontinuous");
    return;
  }
  tavox_hrc_dumper_duz_dump_var_type(self, type);
}

// Writes the domain ahead of the extension layer's annotations, for example "@TIME_DOMAIN
// discrete". An untimed model gets no such line, so its text is the same as the extension layer's.
void timed_duz_dump_annotations(HrcDumper_ptr self) {
  const char* domain = time_domain_name(self);
  if (domain != nullptr) {
    hrc_dumper_write(self, "@TIME_DOMAIN ");
    hrc_dumper_write(self, domain);
    hrc_dumper_nl(self);
  }
  tavox_hrc_dumper_duz_dump_annotations(self);
}

void timed_duz_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  if (snippet != HDS_CONSTRAINT_URGENT) {
    tavox_hrc_dumper_duz_dump_snippet(self, snippet, info);
    return;
  }
  // Begin writes the keyword and the expression, end the semicolon and an empty line. A caller
  // that sends them in two calls gets the same text as one that sends both bits at once.
  if (begins(info)) {
    hrc_dumper_dump_indent(self);
    hrc_dumper_write(self, "URGENT ");
    hrc_dumper_dump_indent(self);
    HrcDumper_dump_node(self, info->n1);
  }
  if (ends(info)) {
    hrc_dumper_dump_indent(self);
    hrc_dumper_write(self, ";");
    hrc_dumper_nl(self);
    hrc_dumper_nl(self);
  }
}

void timed_duz_dump_comment(HrcDumper_ptr self, const char* text) { tavox_hrc_dumper_duz_dump_comment(self, text); }
void timed_duz_dump_header(HrcDumper_ptr self, const char* text) { tavox_hrc_dumper_duz_dump_header(self, text); }

void timed_duz_finalize(Object_ptr object, void*) {
  // Deinit needs the block intact, so it runs before the free. The cast relies on the object
  // header being at the start of the dumper structure.
  timed_hrc_dumper_duz_deinit(reinterpret_cast<TimedHrcDumperDuz_ptr>(object));
  MMfree(object);
}

void xml_element_end(HrcDumper_ptr self) {
  // Without indentation no line breaks are written after elements.
  if (self->use_indentation) hrc_dumper_nl(self);
}

void timed_xml_dump_snippet(HrcDumper_ptr self, HrcDumperSnippet snippet, const HrcSnippetInfo* info) {
  // The top element is written here in full, because the domain has to go inside the opening tag
  // as an attribute. The extension layer's function is not called for it, so the closing tag must
  // be written here as well.
  if (snippet == HDS_HRC_TOP) {
    if (begins(info)) {
      const char* domain = time_domain_name(self);
      hrc_dumper_write(self, "<DuzHRC xmlns=\"" HRC_XML_NAMESPACE "\"");
      // An untimed model gets no time_domain attribute.
      if (domain != nullptr) {
        hrc_dumper_write(self, " time_domain=\"");
        hrc_dumper_write(self, domain);
        hrc_dumper_write(self, "\"");
      }
      hrc_dumper_write(self, ">");
    }
    if (ends(info)) {
      hrc_dumper_dump_indent(self);
      hrc_dumper_write(self, "</DuzHRC>");
      xml_element_end(self);
    }
    return;
  }
  if (snippet != HDS_CONSTRAINT_URGENT) {
    tavox_hrc_dumper_xml_dump_snippet(self, snippet, info);
    return;
  }
  if (begins(info)) {
    // With a 32-bit line number the longest text is 16 characters before the number, 11 for the
    // number with its sign and 2 after it: 29 and the final null, well within 64.
    char head[64];
    std::snprintf(head, sizeof head, "<%s lineno=\"%d\">", "Urgent", info->n1 != Nil ? node_get_lineno(info->n1) : 0);
    hrc_dumper_dump_indent(self);
    hrc_dumper_write(self, head);
    hrc_dumper_dump_indent(self);
    hrc_dumper_write(self, "<expr>");
    // The expression is escaped because operators such as < and & would otherwise break the XML.
    hrc_dumper_xml_dump_escaped_node(self, info->n1);
    hrc_dumper_write(self, "</expr>");
    xml_element_end(self);
  }
  if (ends(info)) {
    hrc_dumper_dump_indent(self);
    hrc_dumper_write(self, "</Urgent>");
    xml_element_end(self);
  }
}

void timed_xml_dump_comment(HrcDumper_ptr self, const char* text) { tavox_hrc_dumper_xml_dump_comment(self, text); }

// Types in XML are their model-language text, as the model-language
// dumper writes them, escaped as the extension layer's XML dumper does
// (an enumeration's quoted names may hold any character).
void timed_xml_dump_var_type(HrcDumper_ptr self, node_ptr type) {
  if (type != Nil && node_get_type(type) == CLOCK) {
    hrc_dumper_write(self, "clock");
    return;
  }
  if (type != Nil && node_get_type(type) == NONCONTINUOUS) {
    // Calls itself for the wrapped type, so a clock inside is recognised here before the extension
    // layer's function would see it.
    timed_xml_dump_var_type(self, car(type));
    hrc_dumper_write(self, " noncontinuous");
    return;
  }
  tavox_hrc_dumper_xml_dump_var_type(self, type);
}

void timed_xml_finalize(Object_ptr object, void*) {
  timed_hrc_dumper_xml_deinit(reinterpret_cast<TimedHrcDumperXml_ptr>(object));
  MMfree(object);
}

// The factory table takes functions that return the base dumper type, so these two wrappers
// convert the results of the typed constructors.
HrcDumper_ptr make_timed_duz(MarvoEnv_ptr env, std::FILE* file) {
  return HRC_DUMPER(TimedHrcDumperDuz_create(env, file));
}
HrcDumper_ptr make_timed_xml(MarvoEnv_ptr env, std::FILE* file) {
  return HRC_DUMPER(TimedHrcDumperXml_create(env, file));
}

}  // namespace

void timed_hrc_dumper_duz_init(TimedHrcDumperDuz_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  // The base init comes first: it fills in the whole dumper, and the assignments below then
  // replace single functions. In the opposite order the base init could undo them.
  tavox_hrc_dumper_duz_init(TAVOX_HRC_DUMPER_DUZ(self), env, file);
  HrcDumper_ptr base = HRC_DUMPER(self);
  OBJECT(self)->finalize = timed_duz_finalize;
  base->dump_snippet = timed_duz_dump_snippet;
  base->dump_comment = timed_duz_dump_comment;
  base->dump_header = timed_duz_dump_header;
  base->dump_var_type = timed_duz_dump_var_type;
  base->dump_annotations = timed_duz_dump_annotations;
}

// Undoes the init without freeing the block, so that a structure built on this one can call it
// from its own deinit.
void timed_hrc_dumper_duz_deinit(TimedHrcDumperDuz_ptr self) {
  tavox_hrc_dumper_duz_deinit(TAVOX_HRC_DUMPER_DUZ(self));
}

TimedHrcDumperDuz_ptr TimedHrcDumperDuz_create(MarvoEnv_ptr env, std::FILE* file) {
  auto* self = static_cast<TimedHrcDumperDuz_ptr>(MMalloc(sizeof(TimedHrcDumperDuz_TAG)));
  timed_hrc_dumper_duz_init(self, env, file);
  return self;
}

void timed_hrc_dumper_xml_init(TimedHrcDumperXml_ptr self, MarvoEnv_ptr env, std::FILE* file) {
  tavox_hrc_dumper_xml_init(TAVOX_HRC_DUMPER_XML(self), env, file);
  HrcDumper_ptr base = HRC_DUMPER(self);
  OBJECT(self)->finalize = timed_xml_finalize;
  // No annotation function is replaced here, unlike in the model-language dumper, because the
  // domain is already an attribute of the top element.
  base->dump_snippet = timed_xml_dump_snippet;
  base->dump_comment = timed_xml_dump_comment;
  base->dump_var_type = timed_xml_dump_var_type;
}

void timed_hrc_dumper_xml_deinit(TimedHrcDumperXml_ptr self) {
  tavox_hrc_dumper_xml_deinit(TAVOX_HRC_DUMPER_XML(self));
}

TimedHrcDumperXml_ptr TimedHrcDumperXml_create(MarvoEnv_ptr env, std::FILE* file) {
  auto* self = static_cast<TimedHrcDumperXml_ptr>(MMalloc(sizeof(TimedHrcDumperXml_TAG)));
  timed_hrc_dumper_xml_init(self, env, file);
  return self;
}

void TimedHrcPkg_init(MarvoEnv_ptr env) {
  // Without a factory table there is nothing to register in, so the table must be in the
  // environment before this runs.
  if (!MarvoEnv_has_value(env, ENV_HRC_DUMPER_FACTORIES)) return;
  auto* factories = static_cast<HrcDumperFactories_ptr>(MarvoEnv_get_value(env, ENV_HRC_DUMPER_FACTORIES));
  // Each call sets the maker for one format, so a dumper later requested in that format is a timed
  // one.
  HrcDumperFactories_set_factory(factories, make_timed_duz, HRC_DUMP_FORMAT_DUZ);
  HrcDumperFactories_set_factory(factories, make_timed_xml, HRC_DUMP_FORMAT_XML);
}

void TimedHrcPkg_quit(MarvoEnv_ptr) {}
