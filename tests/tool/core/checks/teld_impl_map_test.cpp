// The implementation mapping file: one leaf and its model file per line,
// read whole whatever its length, with its format, membership and
// coverage errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "checker/core/utils/assoc.h"
#include "checker/core/utils/ustring.h"
#include "tool/core/checks/TeldImplementation.h"
#include "tool/core/teld_spec_fixture.h"

namespace {

// Feeds mapping texts to Teld_read_component_impl_file and checks the map and the exact messages
// that result. The fixture compiles one specification with two leaves, first and second, under the
// composite sys; read() hands a string to the reader as a stream and keeps the map, and file_of()
// looks a leaf up in it. Messages collect in w until w.errors() takes them, so each check starts
// from what the previous one left.
const char* const kMapSpec =
    "COMPONENT sys system\n"
    "INTERFACE\n"
    "  INPUT PORT cmd : boolean;\n"
    "  OUTPUT PORT out : boolean;\n"
    "  CONTRACT c assume : TRUE; guarantee : G out;\n"
    "REFINEMENT\n"
    "  SUB s1 : first;\n"
    "  SUB s2 : second;\n"
    "  CONNECTION s1.i := cmd;\n"
    "  CONNECTION s2.i := s1.o;\n"
    "  CONNECTION out := s2.o;\n"
    "  CONTRACT c REFINEDBY s1.a, s2.a;\n"
    "COMPONENT first\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> o);\n"
    "COMPONENT second\n"
    "INTERFACE\n"
    "  INPUT PORT i : boolean;\n"
    "  OUTPUT PORT o : boolean;\n"
    "  CONTRACT a assume : TRUE; guarantee : G (i -> o);\n";

class TeldImplMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    spec = w.compile(kMapSpec);
    ASSERT_NE(spec, nullptr) << w.errors();
    // Drops whatever the compilation reported, since the tests compare the messages as whole
    // strings.
    w.errors();
  }
  void TearDown() override {
    if (map != nullptr) free_assoc(map);
    TeldSpec_destroy(spec);
  }
  // Reads text as a mapping file; false when it failed (messages in
  // w.errors()).
  bool read(const std::string& text, bool warn_only = false) {
    // A test may read several times. The old map is freed and the pointer cleared first, so a
    // failed read leaves null and nothing is freed twice.
    if (map != nullptr) free_assoc(map);
    map = nullptr;
    // The stream covers exactly the string's characters, without its terminator, so a text lacking
    // a final newline reaches the reader that way. It is opened for reading only and closed before
    // text can go away.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    const bool ok = w.guarded([&] { map = Teld_read_component_impl_file(spec, file, warn_only); });
    std::fclose(file);
    return ok;
  }
  std::string file_of(const char* comp) {
    auto found = static_cast<string_ptr>(find_assoc(map, w.atom(comp)));
    return found != nullptr ? UStringMgr_get_string_text(found) : "<none>";
  }
  TeldWorld w;
  TeldSpec_ptr spec = nullptr;
  hash_ptr map = nullptr;
};

// The first text mixes double blanks, a tab, both kinds of quote, trailing blanks and an empty
// line, and must still give two clean entries without a message.
TEST_F(TeldImplMapTest, EachLeafGetsItsFileQuotesKeepBlanksAndEmptyLinesAreSkipped) {
  ASSERT_TRUE(read("first  'my first.duz'\n\nsecond\t\"b.duz\"  \n")) << w.errors();
  EXPECT_EQ(file_of("first"), "my first.duz");
  EXPECT_EQ(file_of("second"), "b.duz");
  EXPECT_EQ(w.errors(), "");
  // A last line without its newline counts as well.
  ASSERT_TRUE(read("first a.duz\nsecond b.duz")) << w.errors();
  EXPECT_EQ(file_of("second"), "b.duz");
}

TEST_F(TeldImplMapTest, ALineLongerThanAnyChunkIsReadWhole) {
  // A file name of 3000 characters: a reader of 1024-character chunks took
  // its tail for a line of its own.
  const std::string name = std::string(3000, 'x') + ".duz";
  ASSERT_TRUE(read("first " + name + "\nsecond b.duz\n")) << w.errors();
  EXPECT_EQ(file_of("first"), name);
  EXPECT_EQ(file_of("second"), "b.duz");
}

TEST_F(TeldImplMapTest, WrongLinesFailWithTheirMessage) {
  const std::string format =
      "Error: the format of the mapping file is wrong.\nThe correct format is:\n(<QCT component name> +<DUZ "
      "filename>\\n)+\n";
  struct Case {
    const char* text;
    std::string message;
  } cases[] = {
      {"first a.duz extra\nsecond b.duz\n", format},
      {"first\nsecond b.duz\n", format},
      {"first 'a.duz\nsecond b.duz\n", format},
      {"ghost a.duz\n", "Error: component ghost does not belong to the qct model\n"},
      {"first a.duz\nfirst b.duz\n", "Error: component first mapped twice\n"},
      {"sys a.duz\n", "Error: component sys is not a leaf as it should be\n"},
      {"first a.duz\n", "Error: the mapping file misses component second\n"},
  };
  // Each text has a single message to give, compared whole. The ghost line leaves both leaves
  // unmapped as well, yet only the membership error is expected, so reading stops at the first
  // error.
  for (const Case& c : cases) {
    EXPECT_FALSE(read(c.text)) << c.text;
    EXPECT_EQ(w.errors(), c.message) << c.text;
  }
}

TEST_F(TeldImplMapTest, WarnOnlyReadersAreToldOfMissingLeavesAndSharedFiles) {
  // The same omission that fails above succeeds with warn_only set, leaving the leaf out of the
  // map.
  ASSERT_TRUE(read("second b.duz\n", true)) << w.errors();
  EXPECT_EQ(w.errors(), "Warning: the mapping file misses component first\n");
  EXPECT_EQ(file_of("first"), "<none>");
  // Sharing a file is only a warning even without warn_only, and both leaves stay mapped.
  ASSERT_TRUE(read("first b.duz\nsecond b.duz\n")) << w.errors();
  EXPECT_EQ(w.errors(), "Warning: multiple components are mapped to the same file b.duz\n");
}

}  // namespace
