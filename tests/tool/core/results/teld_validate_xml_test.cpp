// The schema validation of XML result files: a valid file passes, a broken
// one and a broken schema are reported, and neither document may load
// external entities.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tool/core/results/CheckRefinementResult.h"
#include "tool/core/teld_spec_fixture.h"
#include "teld_test_tmpdir.h"

namespace {

namespace fs = std::filesystem;

// Writes small XML documents and schemas into a temporary directory, runs the validator on each
// pair and compares the error text with the exact message expected. Every test goes through two
// fixture helpers: one writes a file and returns its path, the other validates and boils the
// outcome down to a single string. The schema here accepts a TeldOutput root holding zero or more
// check elements and nothing else.
const char* const kXmlSchema =
    "<?xml version=\"1.0\"?>\n"
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
    "  <xs:element name=\"TeldOutput\">\n"
    "    <xs:complexType><xs:sequence>\n"
    "      <xs:element name=\"check\" type=\"xs:string\" minOccurs=\"0\" maxOccurs=\"unbounded\"/>\n"
    "    </xs:sequence></xs:complexType>\n"
    "  </xs:element>\n"
    "</xs:schema>\n";

class TeldValidateXmlTest : public ::testing::Test {
 protected:
  TeldWorld w;
  fs::path dir;
  TeldTempDir tmp_dir_{"teld_xml"};
  void SetUp() override {
    ASSERT_TRUE(tmp_dir_.made());
    dir = tmp_dir_.str();
  }
  fs::path file(const char* name, const std::string& text) {
    fs::path p = dir / name;
    std::ofstream(p) << text;
    return p;
  }
  // The report of a validation; empty when it passed.
  std::string validate(const fs::path& xml, const fs::path& schema) {
    // The guard turns an abort inside the validator into false, so the error text can still be
    // read afterwards.
    bool passed = w.guarded([&] { CheckRefinementResult_validate_xml(w.env, xml.c_str(), schema.c_str()); });
    std::string report = w.errors();
    // An abort that printed nothing becomes "(aborted)", which keeps it from looking like the
    // empty string of a pass.
    return passed ? report : (report.empty() ? std::string("(aborted)") : report);
  }
};

TEST_F(TeldValidateXmlTest, ValidFilePassesAndBrokenOnesAreReported) {
  const fs::path schema = file("out.xsd", kXmlSchema);
  EXPECT_EQ(validate(file("ok.xml", "<TeldOutput><check>a</check></TeldOutput>\n"), schema), "");
  EXPECT_EQ(validate(file("wrong.xml", "<TeldOutput><other/></TeldOutput>\n"), schema), "The document is not valid\n");
  EXPECT_EQ(validate(file("broken.xml", "<TeldOutput><check>\n"), schema), "The document is not valid\n");
  EXPECT_EQ(validate(dir / "missing.xml", schema), "The document is not valid\n");
  // This schema is cut off inside its first tag, so parsing fails; the next one is well-formed XML
  // but no schema, which gives a different message.
  EXPECT_EQ(validate(file("ok2.xml", "<TeldOutput/>\n"), file("bad.xsd", "<xs:schema")),
            "the schema cannot be loaded or is not well-formed\n");
  EXPECT_EQ(validate(file("ok3.xml", "<TeldOutput/>\n"), file("notschema.xsd", "<notaschema/>\n")),
            "the schema itself is not valid\n");
}

TEST_F(TeldValidateXmlTest, ExternalEntitiesAreNotLoaded) {
  const fs::path schema = file("out.xsd", kXmlSchema);
  const fs::path secret = file("secret.txt", "leaked");
  // Were the entity expanded, the check would hold a string and pass.
  const std::string doc = std::string("<?xml version=\"1.0\"?>\n<!DOCTYPE TeldOutput [<!ENTITY x SYSTEM \"file://") +
                          secret.string() + "\">]>\n<TeldOutput><check>&x;</check></TeldOutput>\n";
  // The referenced file exists and the rest of the document fits the schema, so the entity is the
  // only thing left that can make validation fail.
  const std::string report = validate(file("xxe.xml", doc), schema);
  EXPECT_EQ(report, "The document is not valid\n");
}

}  // namespace
