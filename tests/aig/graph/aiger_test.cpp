// The AIGER reader, writer and structural check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "aig/graph/aiger.h"
#include "teld_test_tmpdir.h"

namespace {

using namespace std::string_literals;

// Ends a circuit's life through aiger_reset, the counterpart of aiger_init. A failed ASSERT
// returns from the test body at once, so ownership by a smart pointer is what frees the circuit on
// that path too.
struct AigerDeleter {
  void operator()(aiger* a) const { aiger_reset(a); }
};
using AigerPtr = std::unique_ptr<aiger, AigerDeleter>;

// Reads text into a fresh circuit. A failed read is recorded but does not stop the test, and the
// circuit is returned either way; the message `e` is streamed only on failure, when it is not
// null.
AigerPtr read_ok(const std::string& text) {
  AigerPtr a(aiger_init());
  const char* e = aiger_read_from_string(a.get(), text);
  EXPECT_EQ(e, nullptr) << e << "\n" << text;
  return a;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value: after a failed
// write the caller goes on with whatever `out` holds.
std::string write(aiger* a, aiger_mode mode) {
  std::string out;
  EXPECT_TRUE(aiger_write_to_string(a, mode, out));
  return out;
}

// Every section, symbols and comments, numbered as the binary form wants.
const char* const kFull =
    "aag 7 2 1 1 4 1 1 1 1\n"
    "2\n4\n6 13 6\n9\n11\n2\n2\n12\n3\n14\n"
    "8 4 2\n10 7 2\n12 10 8\n14 12 5\n"
    "i0 req\ni1 ack\nl0 busy\no0 out\nb0 never\nc0 assume\nj0 live\nf0 fair\n"
    "c\nfirst comment\nsecond comment\n";

// kFull already satisfies M = I + L + A (7 = 2 + 1 + 4) with every gate after its inputs, so the
// binary form keeps its numbers and both trips must give back the same text, symbols and comments
// included.
TEST(AigerTest, AsciiAndBinaryRoundTrips) {
  AigerPtr a = read_ok(kFull);
  EXPECT_EQ(a->maxvar, 7u);
  ASSERT_EQ(a->latches.size(), 1u);
  // A reset equal to the latch's own literal, here 6, means that the latch starts uninitialized.
  EXPECT_EQ(a->latches[0].reset, 6u);
  ASSERT_EQ(a->justice.size(), 1u);
  EXPECT_EQ(a->justice[0].lits, (std::vector<unsigned>{12, 3}));
  EXPECT_EQ(a->inputs[1].name, "ack");
  EXPECT_EQ(a->comments.size(), 2u);
  EXPECT_EQ(write(a.get(), aiger_ascii_mode), kFull);
  const std::string bin = write(a.get(), aiger_binary_mode);
  EXPECT_EQ(bin.compare(0, 4, "aig "), 0);
  AigerPtr b = read_ok(bin);
  EXPECT_EQ(write(b.get(), aiger_ascii_mode), kFull);
  // The look-up goes by variable: the negated literal 13 finds the gate that defines 12, while 2
  // is an input and gives null.
  const aiger_and* g = aiger_is_and(b.get(), 13);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->lhs, 12u);
  EXPECT_EQ(aiger_is_and(b.get(), 2), nullptr);
}

// Gates out of order and sparse indices: the binary form numbers them anew
// with every gate after its inputs.
TEST(AigerTest, BinaryWriterRenumbers) {
  // Input 18 becomes 2, latch 4 stays, gate 8 becomes 6 and gate 12, which reads it, becomes 8. So
  // the next state and output 13 turn into 9, and `8 18 5` into `6 5 2`, larger operand first.
  AigerPtr a = read_ok("aag 9 1 1 1 2\n18\n4 13\n13\n12 8 18\n8 18 5\n");
  const std::string bin = write(a.get(), aiger_binary_mode);
  AigerPtr b = read_ok(bin);
  EXPECT_EQ(write(b.get(), aiger_ascii_mode), "aag 4 1 1 1 2\n2\n4 9\n9\n6 5 2\n8 6 2\n");
}

// In place, every section follows the new numbering; the text written is
// the one the binary writer gives the circuit as it was.
TEST(AigerTest, ReencodingInPlace) {
  AigerPtr a = read_ok(
      "aag 9 1 1 1 2 1 1 1 1\n18\n4 13 4\n13\n12\n9\n2\n12\n5\n13\n12 8 18\n8 18 5\n"
      "i0 x\nl0 y\no0 out\n");
  EXPECT_FALSE(aiger_is_reencoded(a.get()));
  // Taken before the renumbering, because the circuit is changed in place and the old form is gone
  // afterwards.
  const std::string binary = write(a.get(), aiger_binary_mode);
  // The map goes from old variables to new ones, not from literals: input literal 18 is variable 9
  // and becomes 1.
  const auto vars = aiger_reencode_vars(a.get());
  EXPECT_EQ(vars.at(9), 1u);
  EXPECT_EQ(vars.at(2), 2u);
  EXPECT_EQ(vars.at(4), 3u);
  EXPECT_EQ(vars.at(6), 4u);
  EXPECT_TRUE(aiger_is_reencoded(a.get()));
  EXPECT_EQ(a->latches[0].reset, a->latches[0].lit);
  EXPECT_EQ(write(a.get(), aiger_binary_mode), binary);
  EXPECT_EQ(write(a.get(), aiger_ascii_mode),
            "aag 4 1 1 1 2 1 1 1 1\n2\n4 9 4\n9\n8\n7\n2\n8\n5\n9\n6 5 2\n8 6 2\n"
            "i0 x\nl0 y\no0 out\n");
  // An empty map means that nothing was renumbered, as the circuit is already in the wanted order.
  EXPECT_TRUE(aiger_reencode_vars(a.get()).empty());
  // A circuit that fails the check is left alone.
  AigerPtr b(aiger_init());
  // Literal 4 is defined nowhere, which is what makes the check fail.
  aiger_add_and(b.get(), 2, 4, 4);
  aiger_reencode(b.get());
  EXPECT_EQ(b->ands[0].lhs, 2u);
}

// Symbols are looked up by exact literal, not by variable: 9 finds the output `neg` although 8 has
// names of its own, and 3 finds nothing although 2 is named. Among several outputs on one literal
// the first name wins.
TEST(AigerTest, ResetsAndSymbolLookUps) {
  AigerPtr a(aiger_init());
  aiger_add_input(a.get(), 2, "x");
  aiger_add_latch(a.get(), 4, 2, 0, "l");
  aiger_add_latch(a.get(), 6, 5, 0, nullptr);
  aiger_add_and(a.get(), 8, 4, 3);
  aiger_add_output(a.get(), 9, "neg");
  aiger_add_output(a.get(), 8, "first");
  aiger_add_output(a.get(), 8, "second");
  aiger_add_output(a.get(), 6, "on_latch");
  aiger_add_reset(a.get(), 6, 6);
  aiger_add_reset(a.get(), 4, 1);
  aiger_add_reset(a.get(), 8, 1);  // no latch: ignored
  EXPECT_EQ(a->latches[0].reset, 1u);
  EXPECT_EQ(a->latches[1].reset, 6u);
  EXPECT_EQ(aiger_check(a.get()), nullptr);
  auto symbol = [&](unsigned lit) {
    const char* s = aiger_get_symbol(a.get(), lit);
    return std::string(s != nullptr ? s : "(none)");
  };
  EXPECT_EQ(symbol(2), "x");
  EXPECT_EQ(symbol(3), "(none)");
  EXPECT_EQ(symbol(4), "l");
  EXPECT_EQ(symbol(6), "on_latch");  // the latch has no name of its own
  EXPECT_EQ(symbol(8), "first");
  EXPECT_EQ(symbol(9), "neg");
  EXPECT_EQ(symbol(10), "(none)");
  // A literal far above every defined one must give null as well.
  EXPECT_EQ(symbol(1u << 30), "(none)");
}

TEST(AigerTest, BadInputGetsAnErrorAndLeavesTheCircuit) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Each message is only a fragment to be found in the error. Binary cases need the `s` suffix,
  // since a plain C string would end at the first zero byte. In `aig 2 1 0 1 1` the gate is
  // literal 4: a first delta of 0 would make it read itself, and 5 would go below zero. A byte of
  // 0x80 announces another byte, so ending there is truncation. The index 536870911 is the largest
  // accepted; one more is a header error.
  const Case cases[] = {
      {"", "header"},
      {"aag 1 0 0 0\n", "header"},
      {"aag 1 1 0 0 0\n3\n", "negated"},
      {"aag 1 1 0 0 0\n0\n", "constant"},
      {"aag 1 0 0 1 0\n2\n", "undefined"},
      {"aag 1 0 0 1 0\n4\n", "expected output literal"},
      {"aag 2 2 0 0 0\n2\n2\n", "defined twice"},
      {"aag 2 0 0 1 2\n4\n2 4 4\n4 2 2\n", "depends on itself"},
      {"aag 3 0 0 1 3\n6\n2 4 1\n4 6 1\n6 2 1\n", "depends on itself"},
      {"aag 2 1 1 0 0\n2\n4 2 2\n", "reset"},
      {"aag 1 0 1 0 0\n2 2 3\n", "reset"},
      {"aag 1 2 0 0 0\n2\n4\n", "more definitions"},
      {"aig 3 1 0 0 1\n", "M = I + L + A"},
      {"aig 1 0 0 0 1\n", "truncated"},
      {"aig 2 1 0 0 1\n\x80"s, "truncated"},
      {"aig 2 1 0 1 1\n4\n\x80\x80"s, "truncated"},
      {"aig 2 1 0 1 1\n4\n\x00\x00"s, "bad delta"},
      {"aig 2 1 0 1 1\n4\n\x05\x00"s, "bad delta"},
      {"aag 536870911 536870911 0 0 0\n", "exceed"},
      {"aig 536870911 536870911 0 0 0\n", "exceed"},
      {"aag 536870912 0 0 0 0\n", "header"},
      {"aag 0 0 0 0 0 0 0 1 0\n4000000000\n", "justice size"},
      {"aag 0 0 0 0 0 0 0 1 0\n100000\n", "exceed"},
      {"aag 01 0 0 0 0\n", "header"},
      {"aag 1 1 0 0 0\n2\ni1 x\n", "position"},
      {"aag 1 1 0 0 0\n2\ni0 x\ni0 y\n", "twice"},
      {"aag 1 1 0 0 0\n2\nx\n", "symbol"},
      {"aag 1 1 0 0 0\n2 \n", "input"},
  };
  for (const Case& c : cases) {
    // The target already holds a circuit, so that the write at the end can show that a failed read
    // replaced no part of it.
    AigerPtr a = read_ok("aag 1 1 0 1 0\n2\n3\n");
    const char* e = aiger_read_from_string(a.get(), c.text);
    // Must stop here on null, because a std::string is built from `e` next.
    ASSERT_NE(e, nullptr) << c.text;
    EXPECT_NE(std::string(e).find(c.message), std::string::npos) << e << " for " << c.text;
    EXPECT_EQ(write(a.get(), aiger_ascii_mode), "aag 1 1 0 1 0\n2\n3\n") << c.text;
  }
}

// A circuit the check accepted is checked again once the library changed
// it; gates listed before the gates they read are no cycle.
TEST(AigerTest, CheckFollowsChangesAndGateOrder) {
  // Gate 6 reads gate 4, which is listed after it. The second check, with no change in between,
  // must give the same answer as the first.
  AigerPtr a = read_ok("aag 3 1 0 1 2\n2\n6\n6 4 2\n4 2 3\n");
  ASSERT_EQ(aiger_check(a.get()), nullptr);
  ASSERT_EQ(aiger_check(a.get()), nullptr);
  // Gate 8 reads 10, which does not exist yet, so the earlier acceptance no longer holds and the
  // writer must refuse too.
  aiger_add_and(a.get(), 8, 10, 2);
  const char* e = aiger_check(a.get());
  ASSERT_NE(e, nullptr);
  EXPECT_NE(std::string(e).find("undefined"), std::string::npos) << e;
  std::string out;
  EXPECT_EQ(aiger_write_to_string(a.get(), aiger_ascii_mode, out), 0);
  // Defining 10 cures the undefined literal but closes the loop 8, 10, 8, so the error changes its
  // kind.
  aiger_add_and(a.get(), 10, 8, 6);
  e = aiger_check(a.get());
  ASSERT_NE(e, nullptr);
  EXPECT_NE(std::string(e).find("depends on itself"), std::string::npos) << e;
}

// A header may announce far more variables than the circuit defines.
TEST(AigerTest, SparseMaximumIndexCostsNothing) {
  // The one input has the largest variable, 536870911, and the output is its negation. Written in
  // binary it becomes variable 1, and the output 3.
  AigerPtr a = read_ok("aag 536870911 1 0 1 0\n1073741822\n1073741823\n");
  EXPECT_EQ(write(a.get(), aiger_binary_mode), "aig 1 1 0 1 0\n3\n");
}

TEST(AigerTest, CheckAndWriterRefuseStructuresBuiltWrong) {
  AigerPtr a(aiger_init());
  aiger_add_input(a.get(), 2, "x");
  // Gates 4 and 6 read each other. Adding them raises no error here; the check and the writer are
  // what report it.
  aiger_add_and(a.get(), 4, 6, 2);
  aiger_add_and(a.get(), 6, 4, 2);
  aiger_add_output(a.get(), 6, nullptr);
  EXPECT_NE(aiger_check(a.get()), nullptr);
  std::string out;
  EXPECT_FALSE(aiger_write_to_string(a.get(), aiger_binary_mode, out));
  AigerPtr b(aiger_init());
  aiger_add_input(b.get(), 2, nullptr);
  // A sound circuit, with an uninitialized latch and a justice set, passes first, so the later
  // failure comes from fairness literal 8 alone, which nothing defines.
  aiger_add_latch(b.get(), 4, 3, 4, nullptr);
  const unsigned lits[] = {4, 3};
  aiger_add_justice(b.get(), 2, lits, "j");
  EXPECT_EQ(aiger_check(b.get()), nullptr);
  aiger_add_fairness(b.get(), 8, nullptr);
  EXPECT_NE(aiger_check(b.get()), nullptr);
}

TEST(AigerTest, FilesAndCompressedFilesWithoutAShell) {
  TeldTempDir dir("teld_aiger");
  ASSERT_TRUE(dir.made());
  const std::string plain = dir.file("m.aag");
  // The temporary stream closes at the end of the statement, so the whole text is on disk before
  // the next read.
  std::ofstream(plain) << kFull;
  AigerPtr a(aiger_init());
  EXPECT_EQ(aiger_open_and_read_from_file(a.get(), plain.c_str()), nullptr);
  EXPECT_EQ(write(a.get(), aiger_ascii_mode), kFull);
  // A name that a shell would take for a command: gzip must get it whole.
  const std::string gz = dir.file("m.aag.gz");
  // The -k option keeps the plain file beside the compressed one.
  ASSERT_EQ(std::system(("gzip -k '" + plain + "'").c_str()), 0);
  const std::string odd = dir.file("x;touch teld_aiger_pwned;y.aag.gz");
  std::filesystem::rename(gz, odd);
  AigerPtr b(aiger_init());
  EXPECT_EQ(aiger_open_and_read_from_file(b.get(), odd.c_str()), nullptr);
  // Both places are looked at because a command run by a shell would create the file in the
  // current directory, which need not be the temporary one.
  EXPECT_FALSE(std::filesystem::exists("teld_aiger_pwned"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("teld_aiger_pwned")));
  EXPECT_EQ(write(b.get(), aiger_ascii_mode), kFull);
  const std::string broken = dir.file("broken.aig.gz");
  std::ofstream(broken) << "not compressed";
  EXPECT_NE(aiger_open_and_read_from_file(b.get(), broken.c_str()), nullptr);
  EXPECT_NE(aiger_open_and_read_from_file(b.get(), dir.file("missing.aag").c_str()), nullptr);
  // After two failed reads `b` must still hold the circuit of the last good one.
  EXPECT_EQ(write(b.get(), aiger_ascii_mode), kFull);
  FILE* f = std::fopen(dir.file("out.aig").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(aiger_write_to_file(b.get(), aiger_binary_mode, f));
  // Closing flushes the buffered bytes; the file must be complete before it is read back.
  std::fclose(f);
  AigerPtr c(aiger_init());
  EXPECT_EQ(aiger_open_and_read_from_file(c.get(), dir.file("out.aig").c_str()), nullptr);
  EXPECT_EQ(write(c.get(), aiger_ascii_mode), kFull);
  // A compressed stream is read as well; one that does not decompress is
  // an error that leaves the circuit.
  for (const std::string& path : {odd, broken}) {
    FILE* in = std::fopen(path.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    AigerPtr d = read_ok("aag 0 0 0 0 0\n");
    const char* e = aiger_read_from_file(d.get(), in);
    // The reader leaves the stream open, and closing it stays with the caller.
    std::fclose(in);
    if (path == odd) {
      EXPECT_EQ(e, nullptr);
      EXPECT_EQ(write(d.get(), aiger_ascii_mode), kFull);
    } else {
      EXPECT_NE(e, nullptr);
    }
  }
  // The bytes 1f 8b open every gzip file, so this content passes for compressed and fails only
  // when decompressed, unlike the plain text used before. The text after the escape must not begin
  // with a hex digit, which would become part of it.
  std::ofstream(broken) << "\x1f\x8bnot really";
  FILE* in = std::fopen(broken.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  AigerPtr d = read_ok("aag 0 0 0 0 0\n");
  EXPECT_NE(aiger_read_from_file(d.get(), in), nullptr);
  std::fclose(in);
  EXPECT_EQ(write(d.get(), aiger_ascii_mode), "aag 0 0 0 0 0\n");
}

}  // namespace
