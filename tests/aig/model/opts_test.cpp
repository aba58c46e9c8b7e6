// The option table of the AIG engines: setting and reading by name and
// alias, the number readings, the errors and the values they leave, copies,
// parsing and the help text; and the algorithm factory's names.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "aig/engines/ic3/aic3.h"
#include "aig/engines/itp/avy.h"
#include "aig/engines/itp/dar.h"
#include "aig/engines/bmc/parambmc.h"
#include "aig/engines/ic3/parambmcic3.h"
#include "aig/engines/ic3/paramic3.h"
#include "aig/engines/live/paraml2s.h"
#include "aig/engines/sim/rarity.h"
#include "aig/graph/aiger.h"
#include "aig/engines/bmc/bmc.h"
#include "aig/engines/ic3/ic3.h"
#include "aig/engines/itp/itpmc.h"
#include "aig/engines/itp/itpseq.h"
#include "aig/engines/bmc/kinduction.h"
#include "aig/engines/live/l2s.h"
#include "aig/model/model.h"
#include "aig/model/opts.h"
#include "aig/model/prover.h"
#include "aig_helpers.h"

namespace {

using brenlox::Options;
using brenlox::Prover;

// Drives the option table through its text interface and the prover factory through its names,
// comparing results with fixed tables. A value set under a name or alias is read back both as text
// and from the public field, which shows that the two views share storage. Refusals arrive as
// Options::error, whose message error_of returns for comparison, while the factory answers an
// unknown name with a null pointer. The help text is checked by line position, so it depends on
// the number and order of the algorithm and solver names.
template <class F>
std::string error_of(F&& f) {
  return aig_test::thrown_message<Options::error>(f);
}

TEST(OptionsTest, SetThenGetByNameAndAlias) {
  struct Case {
    const char* set_name;
    const char* value;
    const char* get_name;
    const char* expected;
  };
  // Several rows set by one name and read by the other, so both must lead to one field. The text
  // read back is written anew from the stored value: a boolean given as 2 reads as 1. An empty
  // string is a legal value for the list option, though the numeric options refuse it.
  const Case cases[] = {
      {"-v", "2", "-verb", "2"},
      {"-verb", "3", "-v", "3"},
      {"-S", "7", "-seed", "7"},
      // Booleans read a number: "true" has no digits.
      {"-ic3-relind", "true", "-ic3-relind", "0"},
      {"-i", "2", "-ic3-relind", "1"},
      // A boolean is nonzero over the whole number, not its low 32 bits.
      {"-ic3-relind", "4294967296", "-i", "1"},
      // Integers as strtol reads them.
      {"-k", "  12abc", "-maxdepth", "12"},
      {"-k", "abc", "-k", "0"},
      {"-k", "-3", "-k", "-3"},
      // The unsigned 32-bit writing of a negative number, as the synthesis
      // front end sends "no bound"; beyond 32 bits the value saturates.
      {"-paramic3-monotonic-atmost", "4294967295", "-paramic3-monotonic-atmost", "-1"},
      {"-paramic3-monotonic-atmost", "4294967294", "-paramic3-monotonic-atmost", "-2"},
      {"-k", "99999999999", "-k", "2147483647"},
      {"-k", "-99999999999", "-k", "-2147483648"},
      {"-paramic3-params-list", "", "-paramic3-params-list", ""},
      {"-paramic3-params-list", "3 5 ", "-paramic3-params-list", "3 5 "},
      {"-paramic3-params-prob-err", "0.25", "-paramic3-params-prob-err", "0.25"},
      {"-paramic3-params-prob-err", "x", "-paramic3-params-prob-err", "0"},
      {"-s", "tinsat-core", "-s", "tinsat-core"},
  };
  for (const Case& c : cases) {
    // A fresh object for each row keeps a value left by an earlier row from satisfying a later
    // one.
    Options o;
    EXPECT_TRUE(o.set(c.set_name, c.value));
    EXPECT_EQ(o.get(c.get_name), c.expected) << c.set_name << " " << c.value;
  }
  Options o;
  o.set("-paramic3-monotonic-atmost", "4294967295");
  // The field itself must be negative, since the engines can read it without going through get.
  EXPECT_EQ(o.paramic3_monotonic_atmost, -1);
  // Nothing here has set the solver or the algorithm, so these are the built-in defaults.
  EXPECT_EQ(o.get("-s"), "tinsat");
  EXPECT_EQ(o.algorithm, "ic3");
}

TEST(OptionsTest, RefusedSettingsAndWhatTheyLeave) {
  struct Case {
    const char* name;
    const char* value;
    const char* message;
  };
  // Names are matched exactly, including case, and solvers and algorithms are separate lists:
  // l2s-ic3 is an algorithm but no solver.
  const Case cases[] = {
      {"-k", "", "missing argument for option-k"},
      {"-ic3-relind", "", "missing argument for option-ic3-relind"},
      {"-paramic3-params-prob-err", "", "missing argument for option-paramic3-params-prob-err"},
      {"-nope", "1", "unknown option `-nope'"},
      {"-h", "", "unknown option `-h'"},
      {"-a", "IC3", "unknown algorithm `IC3'"},
      {"-a", "l2s-bmc", "unknown algorithm `l2s-bmc'"},
      {"-s", "l2s-ic3", "unknown solver `l2s-ic3'"},
  };
  for (const Case& c : cases) {
    Options o;
    EXPECT_EQ(error_of([&] { o.set(c.name, c.value); }), c.message);
  }
  // A refused name stays stored; "-a" cannot be read back.
  Options o;
  // The name is stored before the refusal, so a caller that catches the error must not go on with
  // this object as if the old algorithm were still selected.
  error_of([&] { o.set("-a", "IC3"); });
  EXPECT_EQ(o.algorithm, "IC3");
  error_of([&] { o.set("-s", "none"); });
  EXPECT_EQ(o.get("-s"), "none");
  // Setting accepts -a but get does not, so the algorithm is read from its field.
  EXPECT_EQ(error_of([&] { o.get("-a"); }), "unknown option `-a'");
  EXPECT_EQ(error_of([&] { o.get("-nope"); }), "unknown option `-nope'");
}

TEST(OptionsTest, CopiesSetAndReadTheirOwnFields) {
  Options a;
  a.set("-k", "5");
  // If names were tied to fields by address, a plain memberwise copy would send writes on b into
  // a. Hence the checks that a keeps 5 while b reads 9, through get and through the field.
  Options b(a);
  b.set("-k", "9");
  b.set("-paramic3-params-list", "1 2");
  EXPECT_EQ(a.get("-k"), "5");
  EXPECT_EQ(b.get("-k"), "9");
  EXPECT_EQ(b.maxdepth, 9);
  EXPECT_EQ(a.paramic3_params_list, "");
  Options c;
  // Assignment to an object that already exists is a separate path from the copy constructor and
  // has to keep the two objects just as independent.
  c = b;
  c.set("-k", "11");
  EXPECT_EQ(b.maxdepth, 9);
  EXPECT_EQ(c.get("-k"), "11");
  EXPECT_EQ(c.get("-paramic3-params-list"), "1 2");
}

TEST(OptionsTest, ParseTakesPairs) {
  Options o;
  // The list is read as name and value in turn, and an empty result accompanies success.
  EXPECT_TRUE(o.parse(std::vector<std::string>{"-k", "5", "-v", "1", "-a", "bmc"}).empty());
  EXPECT_EQ(o.maxdepth, 5);
  EXPECT_EQ(o.verb, 1);
  EXPECT_EQ(o.algorithm, "bmc");
  const char* argv[] = {"prog", "-b", "2"};
  // The first argument is the program name and is skipped, so -b pairs with 2.
  EXPECT_TRUE(o.parse(3, argv).empty());
  EXPECT_EQ(o.bmc_mindepth, 2);
  // A name at the end of the list has no partner and gives the same error as an empty value.
  EXPECT_EQ(error_of([&] { o.parse(std::vector<std::string>{"-k"}); }), "missing argument for option-k");
  // Parsing gives -h no meaning of its own; a caller that wants to offer help must look for it
  // first.
  EXPECT_EQ(error_of([&] { o.parse(std::vector<std::string>{"-h", "-k", "1"}); }), "unknown option `-h'");
}

TEST(OptionsTest, HelpListsEachOptionOnceWithItsBuiltInDefault) {
  Options o;
  // Changes the current value before printing, so that the default of 0 expected below cannot come
  // from the object's present state.
  o.set("-k", "5");
  std::ostringstream out;
  o.print_help(out, "usage");
  std::istringstream in(out.str());
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 25u);
  EXPECT_EQ(lines[0], "usage");
  EXPECT_EQ(lines[1], "  -a ALGORITHM : select algorithm to use. Available algorithms:");
  EXPECT_EQ(lines[2], std::string(18, ' ') + "ic3");
  EXPECT_EQ(lines[21], std::string(18, ' ') + "rarity");
  EXPECT_EQ(lines[22], "  -s SOLVER : select SAT solver to use. Available solvers:");
  EXPECT_EQ(lines[23], std::string(15, ' ') + "tinsat");
  EXPECT_EQ(lines[24], std::string(15, ' ') + "tinsat-core");
  std::vector<std::string> names;
  int alias_a = 0;
  // The option lines start at 25, after two solver names. The loop collects the main name of each.
  for (std::size_t i = 25; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].rfind("  -", 0), 0u) << lines[i];
    // Skips the two leading spaces and cuts at the next one: in "  -maxdepth N, -k N" that space
    // is at 11, so 9 characters give -maxdepth.
    names.push_back(lines[i].substr(2, lines[i].find(' ', 2) - 2));
    // Looks for the alias anywhere in the line, so a separate line for it would raise the count
    // above 1.
    if (lines[i].find("-A ") != std::string::npos) {
      ++alias_a;
      EXPECT_EQ(lines[i].rfind("  -ic3-sat-approx N, -A N : limit on the number of decisions", 0), 0u);
    }
  }
  EXPECT_EQ(alias_a, 1);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // Comparing neighbours is enough to find duplicates because the names are sorted.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
  // 58 options: no alias has a line of its own.
  EXPECT_EQ(names.size(), 58u);
  const std::string text = out.str();
  // The newlines at both ends make this match a whole line, so extra text before or after it would
  // fail.
  EXPECT_NE(text.find("\n  -maxdepth N, -k N : set a bound on the search depth (0: unbounded) [default: 0]\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n  -paramic3-params-prob-err D : bound on the probability error (0: no bound) [default: 0]\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n  -paramic3-params-list S : space-separated list of parameters for the paramic3 "
                      "algorithm [default: ]\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n  -ic3-relind B, -i B : if B is zero, do not use relative induction in IC3 [default: 1]\n"),
            std::string::npos);
}

TEST(ProverFactoryTest, NamesInOrderAndWhatEachBuilds) {
  const std::vector<std::string> names = Prover::getnames();
  // The order matters as well as the content: it is the order in which the help text lists the
  // names.
  const std::vector<std::string> expected = {"ic3",         "aic3",         "bmc",      "ind",      "itp",
                                             "itps",        "dar",          "avy",      "paramic3", "parambmc",
                                             "parambmcic3", "l2s-paramic3", "l2s-ic3",  "l2s-ind",  "l2s-itp",
                                             "l2s-avy",     "l2s-aic3",     "l2s-itps", "l2s-dar",  "rarity"};
  EXPECT_EQ(names, expected);
  aiger* a = aiger_init();
  aiger_add_input(a, 2, nullptr);
  aiger_add_bad(a, 2, nullptr);
  Options o;
  // Parametric BMC with IC3 is refused without a bound on its first stage.
  o.parambmc_maxdepth = 1;
  brenlox::Model m(&o);
  ASSERT_TRUE(m.init_from_aiger(a));
  // The structure can go now, because the model built from it is all that the provers are given.
  aiger_reset(a);
  // Every name builds its own engine.
  for (const std::string& n : names) {
    // The caller owns the engine returned, and it is destroyed before the next name is tried.
    std::unique_ptr<Prover> p(Prover::get(n, o, &m, 0));
    ASSERT_NE(p, nullptr) << n;
    // Each name is tied to a class, so an engine returned under the wrong name fails even though
    // it is not null. The seven l2s- names other than l2s-paramic3 are matched by prefix and must
    // all give an L2S. A dynamic_cast also accepts a derived class, so this shows the kind of
    // engine and not its exact type.
    const bool built = (n == "bmc" && dynamic_cast<brenlox::BMC*>(p.get()) != nullptr) ||
                       (n == "ic3" && dynamic_cast<brenlox::IC3*>(p.get()) != nullptr) ||
                       (n == "aic3" && dynamic_cast<brenlox::AbsIC3*>(p.get()) != nullptr) ||
                       (n == "rarity" && dynamic_cast<brenlox::RaritySimulationProver*>(p.get()) != nullptr) ||
                       (n == "paramic3" && dynamic_cast<brenlox::ParamIC3*>(p.get()) != nullptr) ||
                       (n == "parambmc" && dynamic_cast<brenlox::ParamBMC*>(p.get()) != nullptr) ||
                       (n == "ind" && dynamic_cast<brenlox::KInduction*>(p.get()) != nullptr) ||
                       (n == "itp" && dynamic_cast<brenlox::ItpMc*>(p.get()) != nullptr) ||
                       (n == "itps" && dynamic_cast<brenlox::ItpSeq*>(p.get()) != nullptr) ||
                       (n == "dar" && dynamic_cast<brenlox::ItpDar*>(p.get()) != nullptr) ||
                       (n == "avy" && dynamic_cast<brenlox::Avy*>(p.get()) != nullptr) ||
                       (n == "parambmcic3" && dynamic_cast<brenlox::ParamBMCIC3*>(p.get()) != nullptr) ||
                       (n == "l2s-paramic3" && dynamic_cast<brenlox::ParamIC3L2S*>(p.get()) != nullptr) ||
                       (n.rfind("l2s-", 0) == 0 && dynamic_cast<brenlox::L2S*>(p.get()) != nullptr);
    EXPECT_TRUE(built) << n;
  }
  // The prefix does not combine with every engine: bmc, rarity and parambmc are names alone but
  // not after l2s-. The bare prefix and the empty name are refused too.
  for (const char* n : {"IC3", "l2s-bmc", "l2s-rarity", "l2s-parambmc", "l2s-", ""}) {
    EXPECT_EQ(Prover::get(n, o, &m, 0), nullptr) << n;
  }
}

}  // namespace
