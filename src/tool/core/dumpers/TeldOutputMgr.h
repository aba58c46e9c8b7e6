// The output destination of one check command: text on the shell's output
// stream, or the tool's XML document ("TeldOutput") on standard output or
// in a file, with or without the text; and the checked writing of that
// document's elements for the check reports.
#ifndef TELD_TOOL_CORE_DUMPERS_TELDOUTPUTMGR_H
#define TELD_TOOL_CORE_DUMPERS_TELDOUTPUTMGR_H

#include <libxml/encoding.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlwriter.h>

#include <cstdio>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/OStream.h"
#include "checker/core/utils/StreamMgr.h"

// The values of "-f": text, XML with text ("xml"), XML only ("xml_no_text").
enum TeldOutputFormat {
  TELD_OUTPUT_TEXT = 1,
  TELD_OUTPUT_XML = 2,
  TELD_OUTPUT_XML_NO_TEXT = 3,
};

// The namespace of the root element, and the schema the root names.
#define TELD_OUTPUT_NAMESPACE "urn:teld:TeldOutput"
#define TELD_OUTPUT_SCHEMA "TeldOutput.xsd"
#define TELD_OUTPUT_XSI_NAMESPACE "http://www.w3.org/2001/XMLSchema-instance"

typedef struct TeldOutputMgr_TAG* TeldOutputMgr_ptr;

TeldOutputMgr_ptr TeldOutputMgr_create(MarvoEnv_ptr env, int format);
// Frees an open writer without finishing the document.
void TeldOutputMgr_destroy(TeldOutputMgr_ptr self);
// A copy of name; "-" is standard output.
void TeldOutputMgr_set_output_filename(TeldOutputMgr_ptr self, const char* name);
// Opens the file, and for the XML formats the document with its root. A
// file that cannot be created is invalid code (status 4); a document that
// cannot be written fails the running command.
void TeldOutputMgr_begin(TeldOutputMgr_ptr self);
// Closes every open element and the document, and the file. Never leaves
// through the error manager (it runs also after a command failed): false
// when the document could not be written, after a message naming the file
// on the error stream (unless that failure was reported already). While an
// interrupt is pending the named file is left as it was, and false is
// returned with no message (the interrupt is the command's failure).
bool TeldOutputMgr_end(TeldOutputMgr_ptr self);

int TeldOutputMgr_get_format(TeldOutputMgr_ptr self);
StreamMgr_ptr TeldOutputMgr_get_stream_mgr(TeldOutputMgr_ptr self);
// Null while no document is open.
xmlTextWriterPtr TeldOutputMgr_get_xml_writer(TeldOutputMgr_ptr self);
OStream_ptr TeldOutputMgr_get_output_stream(TeldOutputMgr_ptr self);
MarvoEnv_ptr TeldOutputMgr_get_env(TeldOutputMgr_ptr self);
bool TeldOutputMgr_is_xml(TeldOutputMgr_ptr self);
bool TeldOutputMgr_is_text(TeldOutputMgr_ptr self);

// Checked writing into the open document: a failed call fails the running
// command with a message naming the file. Attribute values are escaped by
// the writer.
void TeldOutputMgr_xml_start_element(TeldOutputMgr_ptr self, const char* name);
void TeldOutputMgr_xml_end_element(TeldOutputMgr_ptr self);
void TeldOutputMgr_xml_write_attribute(TeldOutputMgr_ptr self, const char* name, const char* value);
void TeldOutputMgr_xml_write_raw(TeldOutputMgr_ptr self, const char* text);
void TeldOutputMgr_xml_flush(TeldOutputMgr_ptr self);
// Checks the result of a writer call made directly on the writer.
void TeldOutputMgr_xml_check(TeldOutputMgr_ptr self, int rc);

// A command that runs several checks on one manager (the composite check)
// holds the summaries back: the reports end without their summary lines,
// and every verdict they print is noted instead, so that one closing
// summary covers them all. Summary values as in a refinement result: 1
// everything OK, 2 limited by the bound, 3 some unknown, 4 some postponed,
// 5 some failed; the worst noted is kept (0 while none).
void TeldOutputMgr_hold_summary(TeldOutputMgr_ptr self);
bool TeldOutputMgr_is_summary_held(TeldOutputMgr_ptr self);
void TeldOutputMgr_note_summary(TeldOutputMgr_ptr self, int summary);
int TeldOutputMgr_get_summary(TeldOutputMgr_ptr self);

// A libxml2 output buffer that writes into file (which it never closes);
// null for a null file.
xmlOutputBufferPtr crr_xmlOutputBuffer_create_from_FILE(std::FILE* file, xmlCharEncodingHandlerPtr encoder);
// The buffer's write callback: length bytes as one block; -1 when they
// could not be written.
int crr_xmlFileWrite(void* file, const char* data, int length);

#endif
