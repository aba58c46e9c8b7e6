// The output manager of one check command and the libxml2 output buffer
// over a C stream.
#include "tool/core/dumpers/TeldOutputMgr.h"

#include <libxml/xmlversion.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "bdd/util.h"
#include "checker/core/cinit/MarvoEnvAccess.h"
#include "checker/core/trace/TraceMgr.h"
#include "checker/core/utils/ErrorMgr.h"
#include "checker/core/utils/fatal.h"
#include "tool/core/model/TeldUtils.h"
#include "tool/core/dumpers/TraceTeld.h"
#include "tool/core/dumpers/TraceTeldXml.h"
#include "tool/core/utils/TeldOutputs.h"

struct TeldOutputMgr_TAG {
  MarvoEnv_ptr env;
  int format;
  StreamMgr_ptr streams;    // its own: the XML document's destination
  xmlTextWriterPtr writer;  // while a document is open
  char* filename;           // null, "-" or the file the document goes to
  bool file_open;           // the output stream is the named file
  teld::OutputBatch* file;  // where the named file is written until the end, or null
  bool failed;              // a write failed and was reported
  bool summary_held;        // reports note their verdicts instead of a summary
  int summary;              // the worst summary value noted, 0 for none
  // The elements started through the manager and not yet ended, outermost
  // first: for each, whether it holds a verdict (a check result) and
  // whether its "Value" was written.
  struct Open {
    bool holds_verdict;
    bool has_value;
  };
  std::vector<Open> open;
};

namespace {

const xmlChar* xml_text(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

bool has_file(TeldOutputMgr_ptr self) { return self->filename != nullptr && std::strcmp(self->filename, "-") != 0; }

const char* destination_name(TeldOutputMgr_ptr self) { return has_file(self) ? self->filename : "<stdout>"; }

std::FILE* output_file(TeldOutputMgr_ptr self) { return StreamMgr_get_output_stream(self->streams); }

// The failure told once, with its reason where one is known.
void report_write_failure(TeldOutputMgr_ptr self, const std::string& why) {
  if (self->failed) return;
  self->failed = true;
  auto* streams = MarvoEnv_get_stream_mgr(self->env);
  if (why.empty()) {
    StreamMgr_print_error(streams, "Unable to write to file %s\n", destination_name(self));
  } else {
    StreamMgr_print_error(streams, "Unable to write to file %s: %s\n", destination_name(self), why.c_str());
  }
}

xmlTextWriterPtr open_writer(TeldOutputMgr_ptr self) {
  if (self->writer == nullptr) error_unreachable_code_msg("No XML output is open\n");
  return self->writer;
}

// The XML trace plugin must not keep a writer that is about to be freed.
void release_writer_from_plugin(TeldOutputMgr_ptr self) {
  const int index = TraceTeld_get_plugin_index(self->env, TELD_TRACE_XML_PLUGIN_KEY);
  if (index < 0 || !MarvoEnv_has_value(self->env, ENV_TRACE_MGR)) return;
  auto mgr = MarvoEnv_get_trace_mgr(self->env);
  if (index >= TraceMgr_get_plugin_size(mgr)) return;
  auto plugin = TRACE_TELD_XML(TraceMgr_get_plugin_at_index(mgr, index));
  if (TraceTeldXml_get_writer(plugin) == self->writer) TraceTeldXml_set_writer(plugin, nullptr);
}

// Ends the innermost element started through the manager. A check result
// ended before its verdict (a check that failed half-way) gets the verdict
// "UNKNOWN" first, so that its reader never takes it for a pass. The
// writer's result, negative on failure.
int end_open_element(TeldOutputMgr_ptr self) {
  xmlTextWriterPtr writer = open_writer(self);
  int rc = 0;
  if (!self->open.empty()) {
    const TeldOutputMgr_TAG::Open top = self->open.back();
    self->open.pop_back();
    if (top.holds_verdict && !top.has_value) {
      if (rc >= 0) rc = xmlTextWriterStartElement(writer, xml_text("Value"));
      if (rc >= 0) rc = xmlTextWriterWriteAttribute(writer, xml_text("value"), xml_text("UNKNOWN"));
      if (rc >= 0) rc = xmlTextWriterEndElement(writer);
    }
  }
  return rc >= 0 ? xmlTextWriterEndElement(writer) : rc;
}

}  // namespace

int crr_xmlFileWrite(void* file, const char* data, int length) {
  if (length <= 0) return 0;
  // A short write is an error for libxml2 only when it is negative: a
  // block that did not go out must not be counted as zero bytes written.
  const std::size_t blocks = std::fwrite(data, static_cast<std::size_t>(length), 1, static_cast<std::FILE*>(file));
  return blocks == 1 ? length : -1;
}

xmlOutputBufferPtr crr_xmlOutputBuffer_create_from_FILE(std::FILE* file, xmlCharEncodingHandlerPtr encoder) {
  xmlRegisterDefaultOutputCallbacks();
  if (file == nullptr) return nullptr;
  return xmlOutputBufferCreateIO(crr_xmlFileWrite, nullptr, file, encoder);
}

TeldOutputMgr_ptr TeldOutputMgr_create(MarvoEnv_ptr env, int format) {
  auto self =
      new TeldOutputMgr_TAG{env, format, StreamMgr_create(), nullptr, nullptr, false, nullptr, false, false, 0, {}};
  return self;
}

void TeldOutputMgr_destroy(TeldOutputMgr_ptr self) {
  if (self->writer != nullptr) {
    release_writer_from_plugin(self);
    xmlFreeTextWriter(self->writer);
    self->writer = nullptr;
  }
  if (self->file_open) {
    StreamMgr_reset_output_stream(self->streams);
    StreamMgr_set_output_stream(self->streams, stdout);
  }
  // A document never ended leaves the file as it was.
  delete self->file;
  StreamMgr_destroy(self->streams);
  MMfree(self->filename);
  delete self;
}

void TeldOutputMgr_set_output_filename(TeldOutputMgr_ptr self, const char* name) {
  MMfree(self->filename);
  self->filename = name != nullptr ? util_strsav(name) : nullptr;
}

void TeldOutputMgr_begin(TeldOutputMgr_ptr self) {
  if (has_file(self)) {
    // A report replaces an earlier one of that name (and says so), but
    // never a file the command reads, nor what a link points to; it is
    // written beside the file and takes its place only at the end, so that
    // a command that stops half-way leaves the earlier one whole.
    teld::OutputOpen why;
    delete self->file;
    self->file = new teld::OutputBatch();
    std::FILE* file = TeldOutputs_open_in(self->env, *self->file, self->filename, teld::OutputMode::kReplace, &why);
    if (file == nullptr) {
      Teld_warning_or_error_message(self->env, false, "%s", TeldOutputs_refusal(self->filename, why).c_str());
    }
    StreamMgr_set_output_stream(self->streams, file);
    self->file_open = true;
  }
  if (self->format == TELD_OUTPUT_TEXT) return;
  if (self->format != TELD_OUTPUT_XML && self->format != TELD_OUTPUT_XML_NO_TEXT) error_unreachable_code();
  self->open.clear();
  xmlCheckVersion(20904);
  xmlOutputBufferPtr buffer = crr_xmlOutputBuffer_create_from_FILE(output_file(self), nullptr);
  self->writer = buffer != nullptr ? xmlNewTextWriter(buffer) : nullptr;
  if (self->writer == nullptr) {
    if (buffer != nullptr) xmlOutputBufferClose(buffer);
    TeldOutputMgr_xml_check(self, -1);
  }
  TeldOutputMgr_xml_check(self, xmlTextWriterSetIndent(self->writer, 1));
  TeldOutputMgr_xml_check(self, xmlTextWriterStartDocument(self->writer, nullptr, "UTF-8", nullptr));
  TeldOutputMgr_xml_check(self, xmlTextWriterStartElementNS(self->writer, xml_text("ns"), xml_text("TeldOutput"),
                                                            xml_text(TELD_OUTPUT_NAMESPACE)));
  TeldOutputMgr_xml_write_attribute(self, "xmlns:xsi", TELD_OUTPUT_XSI_NAMESPACE);
  TeldOutputMgr_xml_write_attribute(self, "xsi:schemaLocation", TELD_OUTPUT_SCHEMA);
}

bool TeldOutputMgr_end(TeldOutputMgr_ptr self) {
  bool ok = true;
  if (self->format == TELD_OUTPUT_TEXT) {
    StreamMgr_flush_streams(self->streams);
  } else if (self->format == TELD_OUTPUT_XML || self->format == TELD_OUTPUT_XML_NO_TEXT) {
    if (self->writer != nullptr) {
      // Ending the document closes every element left open, also those of
      // a check that failed half-way (whose results get their verdict).
      while (!self->open.empty()) {
        if (end_open_element(self) < 0) ok = false;
      }
      if (xmlTextWriterEndDocument(self->writer) < 0) ok = false;
      if (xmlTextWriterFlush(self->writer) < 0) ok = false;
      release_writer_from_plugin(self);
      xmlFreeTextWriter(self->writer);
      self->writer = nullptr;
    }
    if (self->format == TELD_OUTPUT_XML) StreamMgr_flush_streams(self->streams);
  } else {
    error_unreachable_code();
  }
  std::string why;
  std::FILE* file = output_file(self);
  if (file != nullptr && std::fflush(file) != 0) {
    ok = false;
    why = std::strerror(errno);
  }
  if (self->file_open) {
    StreamMgr_reset_output_stream(self->streams);
    self->file_open = false;
    if (file != nullptr && std::ferror(file) != 0) ok = false;
    StreamMgr_set_output_stream(self->streams, stdout);
    if (self->file != nullptr) {
      // An interrupted command keeps the earlier file: the report it
      // stopped in is no report (the command fails with "Interrupt").
      if (ErrorMgr_interrupt_pending()) {
        delete self->file;
        self->file = nullptr;
        return false;
      }
      if (ok && !self->failed) {
        ok = TeldOutputs_commit(self->env, *self->file, true, false);
        if (!ok) why = self->file->failure();
      }
      delete self->file;
      self->file = nullptr;
    }
  }
  if (!ok) report_write_failure(self, why);
  return ok && !self->failed;
}

int TeldOutputMgr_get_format(TeldOutputMgr_ptr self) { return self->format; }
StreamMgr_ptr TeldOutputMgr_get_stream_mgr(TeldOutputMgr_ptr self) { return self->streams; }
xmlTextWriterPtr TeldOutputMgr_get_xml_writer(TeldOutputMgr_ptr self) { return self->writer; }
OStream_ptr TeldOutputMgr_get_output_stream(TeldOutputMgr_ptr self) {
  return StreamMgr_get_output_ostream(self->streams);
}
MarvoEnv_ptr TeldOutputMgr_get_env(TeldOutputMgr_ptr self) { return self->env; }

bool TeldOutputMgr_is_xml(TeldOutputMgr_ptr self) {
  switch (self->format) {
    case TELD_OUTPUT_TEXT:
      return false;
    case TELD_OUTPUT_XML:
    case TELD_OUTPUT_XML_NO_TEXT:
      return true;
    default:
      error_unreachable_code();
  }
}

bool TeldOutputMgr_is_text(TeldOutputMgr_ptr self) {
  switch (self->format) {
    case TELD_OUTPUT_TEXT:
    case TELD_OUTPUT_XML:
      return true;
    case TELD_OUTPUT_XML_NO_TEXT:
      return false;
    default:
      error_unreachable_code();
  }
}

void TeldOutputMgr_xml_check(TeldOutputMgr_ptr self, int rc) {
  if (rc >= 0) return;
  if (self->failed) ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(self->env), 1);
  self->failed = true;
  Teld_warning_or_error_message(self->env, false, "Unable to write to file %s\n", destination_name(self));
  // Not reached: an error always fails the command.
  ErrorMgr_marvo_exit(MarvoEnv_get_error_mgr(self->env), 1);
}

void TeldOutputMgr_xml_start_element(TeldOutputMgr_ptr self, const char* name) {
  TeldOutputMgr_xml_check(self, xmlTextWriterStartElement(open_writer(self), xml_text(name)));
  const std::string n = name;
  if (n == "Value" && !self->open.empty()) self->open.back().has_value = true;
  self->open.push_back({n == "CheckResult" || n == "Receptiveness", false});
}

void TeldOutputMgr_xml_end_element(TeldOutputMgr_ptr self) { TeldOutputMgr_xml_check(self, end_open_element(self)); }

void TeldOutputMgr_xml_write_attribute(TeldOutputMgr_ptr self, const char* name, const char* value) {
  TeldOutputMgr_xml_check(self, xmlTextWriterWriteAttribute(open_writer(self), xml_text(name), xml_text(value)));
}

void TeldOutputMgr_xml_write_raw(TeldOutputMgr_ptr self, const char* text) {
  TeldOutputMgr_xml_check(self, xmlTextWriterWriteRaw(open_writer(self), xml_text(text)));
}

void TeldOutputMgr_xml_flush(TeldOutputMgr_ptr self) {
  TeldOutputMgr_xml_check(self, xmlTextWriterFlush(open_writer(self)));
}

void TeldOutputMgr_hold_summary(TeldOutputMgr_ptr self) { self->summary_held = true; }
bool TeldOutputMgr_is_summary_held(TeldOutputMgr_ptr self) { return self->summary_held; }
void TeldOutputMgr_note_summary(TeldOutputMgr_ptr self, int summary) {
  if (summary > self->summary) self->summary = summary;
}
int TeldOutputMgr_get_summary(TeldOutputMgr_ptr self) { return self->summary; }
