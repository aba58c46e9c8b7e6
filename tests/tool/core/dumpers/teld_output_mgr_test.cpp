// The output manager: where text and documents go in each format, the
// root of the document, and the failed writes (a full device, a stream
// that refuses to be written) that fail the command instead of losing
// the document silently.
#include "checker/core/utils/ErrorMgr.h"
#include "tool/core/dumpers/dumpers_fixture.h"

namespace {

// An empty subclass: the tests run under their own suite name, and each one still gets a fresh
// environment, symbol table and directory from the fixture's SetUp.
class TeldOutputMgrTest : public DumpersTest {};

TEST_F(TeldOutputMgrTest, XmlWithoutTextAndNoFileGoesToStandardOutputOnly) {
  TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
  std::string shell;
  // The shell capture nests inside the redirected standard output, so text sent to the shell's
  // stream and the document end up in separate strings.
  const std::string document = process_output([&] {
    shell = shell_output([&] {
      TeldOutputMgr_begin(output);
      EXPECT_TRUE(TeldOutputMgr_end(output));
    });
  });
  TeldOutputMgr_destroy(output);
  EXPECT_EQ(shell, "");
  // Compared as raw text because outline() would not show the XML declaration or the namespace
  // declarations. The root closes itself, as nothing was opened between begin and end.
  EXPECT_EQ(document,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<ns:TeldOutput xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"TeldOutput.xsd\" xmlns:ns=\"urn:teld:TeldOutput\"/>\n");
  EXPECT_EQ(validate(file("stdout.xml", document)), "");
}

TEST_F(TeldOutputMgrTest, NamedFileReceivesTheDocumentAndDashIsStandardOutput) {
  for (const char* name : {"out.xml", "-"}) {
    SCOPED_TRACE(name);
    // The dash must not be joined to dir: dir / "-" would name an ordinary file in the test
    // directory.
    const std::filesystem::path path = std::string(name) == "-" ? std::filesystem::path("-") : dir / name;
    TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML);
    TeldOutputMgr_set_output_filename(output, path.c_str());
    const std::string printed = process_output([&] {
      TeldOutputMgr_begin(output);
      TeldOutputMgr_xml_start_element(output, "TeldResult");
      TeldOutputMgr_xml_write_attribute(output, "checkType", "teld_check_refinement");
      TeldOutputMgr_xml_write_attribute(output, "timestamp", "");
      // Left open: the manager's end closes it.
      EXPECT_TRUE(TeldOutputMgr_end(output));
    });
    TeldOutputMgr_destroy(output);
    const std::string document = std::string(name) == "-" ? printed : teld_read_file(path);
    if (std::string(name) != "-") {
      EXPECT_EQ(printed, "");
    }
    // outline() prints local names without their prefix, so xsi:schemaLocation appears as
    // schemaLocation, and the empty timestamp leaves nothing after its equals sign.
    EXPECT_EQ(outline(document),
              "TeldOutput schemaLocation=TeldOutput.xsd\n"
              "  TeldResult checkType=teld_check_refinement timestamp=\n");
    // validate() needs a path, so the text is copied to a file even when it came from standard
    // output; the second round overwrites the first copy.
    EXPECT_EQ(validate(file("copy.xml", document)), "");
  }
}

TEST_F(TeldOutputMgrTest, TextFormatWritesNoDocument) {
  const std::filesystem::path path = dir / "text.out";
  TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_TEXT);
  TeldOutputMgr_set_output_filename(output, path.c_str());
  TeldOutputMgr_begin(output);
  EXPECT_EQ(TeldOutputMgr_get_xml_writer(output), nullptr);
  EXPECT_TRUE(TeldOutputMgr_end(output));
  TeldOutputMgr_destroy(output);
  // The named file is created although nothing is written to it, so existence and emptiness are
  // checked separately.
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(teld_read_file(path), "");
}

TEST_F(TeldOutputMgrTest, FullDeviceFailsTheEndNamingTheFile) {
  TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
  // On Linux /dev/full can be opened but refuses every write with "No space left on device", so
  // begin goes through and the failure shows at the end.
  TeldOutputMgr_set_output_filename(output, "/dev/full");
  TeldOutputMgr_begin(output);
  EXPECT_FALSE(TeldOutputMgr_end(output));
  EXPECT_EQ(TeldOutputMgr_get_xml_writer(output), nullptr);
  TeldOutputMgr_destroy(output);
  // Read after the destroy, so the exact match also shows that destroying the manager after a
  // failed end adds no second message.
  EXPECT_EQ(w.errors(), "Unable to write to file /dev/full: No space left on device\n");
}

TEST_F(TeldOutputMgrTest, ADeviceGetsTheWholeDocumentAtTheEndOrFailsItOnce) {
  TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
  TeldOutputMgr_set_output_filename(output, "/dev/full");
  TeldOutputMgr_begin(output);
  const std::string long_value(1000, 'v');
  // More than the buffers hold: the document waits beside the device.
  EXPECT_TRUE(w.guarded([&] {
    // No element is closed, so each Component nests in the one before; 1000 values of 1000 bytes
    // leave about 1 MB for the end to write.
    for (int written = 0; written < 1000; ++written) {
      TeldOutputMgr_xml_start_element(output, "Component");
      TeldOutputMgr_xml_write_attribute(output, "type", long_value.c_str());
    }
  }));
  // errors() also empties what it returns, so the message expected after the end can only come
  // from the end.
  EXPECT_EQ(w.errors(), "");
  EXPECT_FALSE(TeldOutputMgr_end(output));
  EXPECT_EQ(w.errors(), "Unable to write to file /dev/full: No space left on device\n");
  TeldOutputMgr_destroy(output);
}

TEST_F(TeldOutputMgrTest, AnEarlierReportStaysWholeUntilTheEndReplacesIt) {
  const std::filesystem::path path = file("prev.xml", "<earlier/>\n");
  // A command that stops half-way (its manager destroyed without an end)
  // leaves the earlier report as it was.
  TeldOutputMgr_ptr stopped = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
  TeldOutputMgr_set_output_filename(stopped, path.c_str());
  TeldOutputMgr_begin(stopped);
  TeldOutputMgr_xml_start_element(stopped, "TeldResult");
  // The flush pushes out what is buffered, so the next check shows that even flushed output does
  // not touch the named file.
  TeldOutputMgr_xml_flush(stopped);
  EXPECT_EQ(teld_read_file(path), "<earlier/>\n");
  TeldOutputMgr_destroy(stopped);
  EXPECT_EQ(teld_read_file(path), "<earlier/>\n");
  // Only prev.xml may remain; a leftover working file would make the count 2. This has to run
  // before any validate(), which puts xmllint.log in the same directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  TeldOutputMgr_ptr output = TeldOutputMgr_create(w.env, TELD_OUTPUT_XML_NO_TEXT);
  TeldOutputMgr_set_output_filename(output, path.c_str());
  TeldOutputMgr_begin(output);
  EXPECT_TRUE(TeldOutputMgr_end(output));
  TeldOutputMgr_destroy(output);
  EXPECT_EQ(outline(teld_read_file(path)), "TeldOutput schemaLocation=TeldOutput.xsd\n");
  // The first read of the errors in this test, so the single warning also shows that the stopped
  // manager announced no replacement.
  EXPECT_EQ(w.errors(), "Warning: the existing file " + path.string() + " was replaced\n");
}

TEST_F(TeldOutputMgrTest, BufferReportsABlockThatWasNotWritten) {
  EXPECT_EQ(crr_xmlOutputBuffer_create_from_FILE(nullptr, nullptr), nullptr);
  // A stream opened only for reading refuses the write whatever the device behind it.
  std::FILE* read_only = std::fopen("/dev/null", "r");
  ASSERT_NE(read_only, nullptr);
  char data[] = "<a/>";
  EXPECT_EQ(crr_xmlFileWrite(read_only, data, 4), -1);
  // A block of zero bytes counts as written, even on the stream that has just refused four.
  EXPECT_EQ(crr_xmlFileWrite(read_only, data, 0), 0);
  std::fclose(read_only);
  // On success the result is the byte count: 4 for "<a/>", leaving out the array's terminating
  // null.
  EXPECT_EQ(teld_written_text([&](std::FILE* f) { EXPECT_EQ(crr_xmlFileWrite(f, data, 4), 4); }), "<a/>");
}

TEST_F(TeldOutputMgrTest, SchemaRefusesWhatTheReportsNeverWrite) {
  const std::string head =
      "<ns:TeldOutput xmlns:ns=\"urn:teld:TeldOutput\">"
      "<TeldResult checkType=\"teld_check_refinement\" timestamp=\"\">";
  const std::string tail = "</TeldResult></ns:TeldOutput>\n";
  // In order: a value of MAYBE, two Values in one CheckResult, a State without a Section, a
  // Section named Inputs without an Assignment, and a Component without a type.
  const char* const bodies[] = {
      "<Component type=\"C\"><Contract name=\"c\"><CheckResult><Value "
      "value=\"MAYBE\"/></CheckResult></Contract></Component>",
      "<Component type=\"C\"><Contract name=\"c\"><CheckResult><Value value=\"OK\"/><Value value=\"OK\"/>"
      "</CheckResult></Contract></Component>",
      "<Trace description=\"d\" type=\"Counterexample\" id=\"1\"><State id=\"1\" startLoop=\"false\"/></Trace>",
      "<Trace description=\"d\" type=\"Counterexample\" id=\"1\"><State id=\"1\" startLoop=\"false\">"
      "<Section name=\"Inputs\"/></State></Trace>",
      "<Component><Contract name=\"c\"/></Component>",
  };
  int k = 0;
  for (const char* body : bodies) {
    const std::string name = "bad" + std::to_string(k++) + ".xml";
    const std::string report = validate(file(name.c_str(), head + body + tail));
    // Both names are looked for because either validator alone would make the report non-empty;
    // each has to refuse the document by itself.
    EXPECT_NE(report.find("_teld_validate_xml: The document is not valid"), std::string::npos) << body << report;
    EXPECT_NE(report.find("xmllint:"), std::string::npos) << body << report;
  }
  // Without the namespace the root is not the tool's.
  EXPECT_NE(validate(file("plain.xml", "<TeldOutput/>\n")), "");
  // The same head and tail with nothing between them are valid, so the refusals above come from
  // the bodies.
  EXPECT_EQ(validate(file("good.xml", head + tail)), "");
}

}  // namespace
