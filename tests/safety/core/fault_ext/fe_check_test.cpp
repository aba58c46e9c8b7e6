// The syntactic check of fault libraries on a corpus (one library per
// message, its issues stored as text and as XML), its validation compared
// with xmllint's, the printers, and libraries that must not make the check
// reach the network or end the program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "checker/core/utils/ErrorMgr.h"
#include "fe_fixture.h"
#include "safety/core/fault_ext/FeCheck.h"
#include "teld_test_files.h"

namespace {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string dtd_dir() { return std::string(TELD_SOURCE_DIR) + "/src/safety/core/fault_ext"; }

class FeCheckTest : public FeTest {
 protected:
  void SetUp() override {
    FeTest::SetUp();
    MarvoEnv_set_value(env, "fe_check_dtd_file_path", const_cast<char*>(dtd_path.c_str()));
  }
  void TearDown() override {
    if (result != nullptr) FeCheck_destroy_result(result);
    FeLibDoc_destroy(doc);
    FeTest::TearDown();
  }

  static std::string check_path(const std::string& name) { return lib_path("check/" + name); }

  // Checks a library of the corpus or a text; false when it does not parse.
  bool check_file(const std::string& name) {
    doc = FeLibDoc_create(check_path(name).c_str());
    if (doc == nullptr) return false;
    result = FeCheck_syntactic_check(env, doc, nullptr);
    return true;
  }
  void check_text(const std::string& text) {
    doc = FeLibDoc_create_from_memory(text.data(), text.size(), "library.xml");
    ASSERT_NE(doc, nullptr);
    result = FeCheck_syntactic_check(env, doc, nullptr);
  }

  // The result as printed, with the corpus directory taken out of the
  // file names.
  std::string printed(FeCheckResultPrinterType type, bool all = true) {
    FeCheckResultPrinter_ptr printer = FeCheck_create_result_printer(type, StreamMgr_get_output_ostream(streams), all);
    FeCheck_print_result(result, printer);
    FeCheck_destroy_result_printer(printer);
    return replace_all(output(), check_path(""), "");
  }

  int count(const std::string& message) {
    int n = 0;
    for (const FeCheckIssue& i : result->issues) n += i.message == message ? 1 : 0;
    return n;
  }

  std::string dtd_path = dtd_dir();
  FeLibDoc_ptr doc = nullptr;
  FeCheckResult_ptr result = nullptr;
};

const char* const kCorpus[] = {"clean",  "models_redeclared", "modes_redeclared", "events", "texts", "dtd",
                               "lineno", "lineno_text"};

// Every library of the corpus gives its stored issues, as text and as XML;
// with TELD_UPDATE_GOLDEN set the stored files are rewritten.
TEST_F(FeCheckTest, CorpusGivesItsStoredIssues) {
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    FeLibDoc_destroy(doc);
    if (result != nullptr) FeCheck_destroy_result(result);
    result = nullptr;
    ASSERT_TRUE(check_file(std::string(name) + ".xml"));
    const std::string text = printed(FE_CHECK_PRINTER_TEXT);
    const std::string xml = printed(FE_CHECK_PRINTER_XML);
    const std::string base = check_path(name);
    if (std::getenv("TELD_UPDATE_GOLDEN") != nullptr) {
      std::ofstream(base + ".issues") << text;
      std::ofstream(base + ".issues.xml") << xml;
    }
    EXPECT_EQ(text, teld_read_file(base + ".issues"));
    EXPECT_EQ(xml, teld_read_file(base + ".issues.xml"));
    // The parser reports the syntax errors of embedded texts itself; the
    // check adds nothing of its own on the error stream.
    const std::string err = errors();
    if (std::string(name) != "texts") {
      EXPECT_EQ(err, "");
    }
    // The XML result is itself well-formed.
    FeLibDoc_ptr back = FeLibDoc_create_from_memory(xml.data(), xml.size(), "result.xml");
    EXPECT_NE(back, nullptr);
    FeLibDoc_destroy(back);
  }
}

// The check's validation agrees with xmllint's on every library of the
// corpus.
TEST_F(FeCheckTest, ValidationAgreesWithXmllint) {
  if (std::system("command -v xmllint > /dev/null 2>&1") != 0) GTEST_SKIP() << "xmllint is not installed";
  for (const char* name : kCorpus) {
    SCOPED_TRACE(name);
    FeLibDoc_destroy(doc);
    if (result != nullptr) FeCheck_destroy_result(result);
    ASSERT_TRUE(check_file(std::string(name) + ".xml"));
    bool dtd_errors = false;
    for (const FeCheckIssue& i : result->issues) dtd_errors = dtd_errors || i.message.rfind("DTD Error: ", 0) == 0;
    const std::string command = "xmllint --noout --nonet --dtdvalid '" + dtd_dir() + "/fe.dtd' '" +
                                check_path(std::string(name) + ".xml") + "' > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()) == 0, !dtd_errors);
  }
}

TEST_F(FeCheckTest, RedeclaredNamesAreReportedFromTheSecondOn) {
  ASSERT_TRUE(check_file("models_redeclared.xml"));
  ASSERT_EQ(count("Redeclation of Fault Model 'F'"), 2);
  std::vector<int> lines;
  for (const FeCheckIssue& i : result->issues) {
    if (i.message == "Redeclation of Fault Model 'F'") lines.push_back(i.line);
  }
  EXPECT_EQ(lines, (std::vector<int>{7, 9}));
  FeCheck_destroy_result(result);
  FeLibDoc_destroy(doc);
  ASSERT_TRUE(check_file("modes_redeclared.xml"));
  EXPECT_EQ(count("Redeclation of fault mode 'm'"), 1);
  EXPECT_EQ(count("Redeclation of nominal component extension 'M'"), 1);
  EXPECT_EQ(count("Redeclation of Common Cause 'c'"), 1);
}

TEST_F(FeCheckTest, ConnectedEventsNeedABinding) {
  ASSERT_TRUE(check_file("events.xml"));
  // YES and Yes without binds; no, and yes with binds, pass.
  EXPECT_EQ(count("Connected event 'e' has no defined binding"), 2);
  EXPECT_EQ(count("Connected event 'f' has no defined binding"), 0);
  EXPECT_EQ(count("Redeclation of event 'e'"), 1);
  for (const FeCheckIssue& i : result->issues) EXPECT_EQ(i.kind, i.message.rfind("Connected", 0) == 0 ? 13 : 3);
}

TEST_F(FeCheckTest, RawSectionErrorsCountLinesFromTheSection) {
  // Temporary files go to a directory of this test's own.
  const std::string raw_dir = testing::TempDir() + "/fe_check_raw_" + std::to_string(::getpid());
  std::filesystem::create_directories(raw_dir);
  const char* old = std::getenv("TEMPDIR");
  const std::string saved = old != nullptr ? old : "";
  setenv("TEMPDIR", raw_dir.c_str(), 1);
  const bool parsed = check_file("texts.xml");
  if (old != nullptr) {
    setenv("TEMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TEMPDIR");
  }
  ASSERT_TRUE(parsed);
  std::vector<std::string> raw;
  for (const FeCheckIssue& i : result->issues) {
    if (i.message.rfind("Raw section", 0) == 0) raw.push_back(i.message);
  }
  ASSERT_EQ(raw.size(), 2u);
  EXPECT_NE(raw[0].find("in line 1"), std::string::npos) << raw[0];
  EXPECT_NE(raw[1].find("in line 3"), std::string::npos) << raw[1];
  // The check leaves nothing behind.
  EXPECT_TRUE(std::filesystem::is_empty(raw_dir));
  std::filesystem::remove_all(raw_dir);
}

TEST_F(FeCheckTest, LinenoWithoutSourceTextIsAnUnknownFile) {
  ASSERT_TRUE(check_file("lineno.xml"));
  ASSERT_EQ(result->issues.size(), 1u);
  const FeCheckIssue& issue = result->issues[0];
  EXPECT_EQ(issue.file, "<unknown file>");
  EXPECT_EQ(issue.line, 12);
  EXPECT_NE(issue.context.find("fault model '(empty attribute <name>)'"), std::string::npos) << issue.context;
}

TEST_F(FeCheckTest, MissingDocumentTypeIsAFatalReport) {
  dtd_path = lib_path("");
  MarvoEnv_set_or_replace_value(env, "fe_check_dtd_file_path", const_cast<char*>(dtd_path.c_str()));
  doc = FeLibDoc_create(check_path("clean.xml").c_str());
  ASSERT_NE(doc, nullptr);
  result = FeCheck_create_result(doc);
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { FeCheck_syntactic_check(env, doc, result); }));
  EXPECT_NE(errors().find("Unable to find 'fe.dtd' in path '" + dtd_path + "/fe.dtd'"), std::string::npos);
}

TEST_F(FeCheckTest, DocumentTypeThatDoesNotParseIsReported) {
  const std::string dir = testing::TempDir() + "/fe_bad_dtd";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/fe.dtd") << "<!ELEMENT fault_extension (((>\n";
  dtd_path = dir;
  MarvoEnv_set_or_replace_value(env, "fe_check_dtd_file_path", const_cast<char*>(dtd_path.c_str()));
  doc = FeLibDoc_create(check_path("clean.xml").c_str());
  ASSERT_NE(doc, nullptr);
  result = FeCheck_create_result(doc);
  EXPECT_FALSE(ErrorMgr_protect(MarvoEnv_get_error_mgr(env), [&] { FeCheck_syntactic_check(env, doc, result); }));
  EXPECT_NE(errors().find("Error reading DTD"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// A DOCTYPE naming an address (here a port of ours that counts the
// connections) is never fetched, neither by the reader nor by the check.
TEST_F(FeCheckTest, OwnDoctypeIsNeverFetched) {
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/fe.dtd";
  check_text("<?xml version=\"1.0\"?>\n<!DOCTYPE fault_extension SYSTEM \"" + url +
             "\">\n<fault_extension><extensions/></fault_extension>\n");
  EXPECT_FALSE(FeCheck_result_has_errors(result));
  sockaddr_in peer{};
  socklen_t peer_len = sizeof peer;
  int conn = accept(listener, reinterpret_cast<sockaddr*>(&peer), &peer_len);
  EXPECT_LT(conn, 0) << "the check connected to " << url;
  if (conn >= 0) close(conn);
  close(listener);
}

// Long names neither end the program nor lose text; markup in messages and
// file names is escaped in the XML result.
TEST_F(FeCheckTest, LongNamesAndMarkupAreKept) {
  const std::string name(5000, 'n');
  const std::string fm = "<fault_model name=\"" + name + "&lt;&amp;\"><fault_modes/></fault_model>";
  check_text("<fault_extension><extensions><nominal_component_extensions module=\"M\"><fault_models>" + fm + fm +
             "</fault_models></nominal_component_extensions></extensions></fault_extension>");
  ASSERT_EQ(count("Redeclation of Fault Model '" + name + "<&'"), 1);
  const std::string xml = printed(FE_CHECK_PRINTER_XML);
  EXPECT_NE(xml.find(name + "&lt;&amp;&apos;"), std::string::npos);
  FeLibDoc_ptr back = FeLibDoc_create_from_memory(xml.data(), xml.size(), "result.xml");
  EXPECT_NE(back, nullptr);
  FeLibDoc_destroy(back);
}

TEST_F(FeCheckTest, PrinterSelection) {
  check_text("<fault_extension/>");
  fe_check_create_issue(result, 2, nullptr, "a warning");
  EXPECT_TRUE(FeCheck_result_has_issues(result));
  EXPECT_FALSE(FeCheck_result_has_errors(result));
  EXPECT_EQ(printed(FE_CHECK_PRINTER_TEXT, false), "");
  EXPECT_EQ(printed(FE_CHECK_PRINTER_TEXT, true), "[WARNING library.xml:0] a warning\n");
  EXPECT_EQ(FeCheckResultPrinterType_from_string("xml"), FE_CHECK_PRINTER_XML);
  EXPECT_EQ(FeCheckResultPrinterType_from_string("XML"), FE_CHECK_PRINTER_NONE);
  EXPECT_STREQ(FeCheckResultPrinterType_to_string(FE_CHECK_PRINTER_TEXT), "text");
  EXPECT_EQ(FeCheckResultPrinterType_to_string(FE_CHECK_PRINTER_NONE), nullptr);
}

}  // namespace
