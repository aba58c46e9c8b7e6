// The option tables of the contract tool's commands: the common meaning of
// every option letter, and for each command its letters in the order its
// usage lists them, with what it returns after the usage and says on failure.
#include <iterator>
#include <string_view>

#include "tool/shell/TeldCmdOpts.h"

namespace {

// The array order follows the TELD_CMD_LEAVES_ values, but the number in each record is what the
// option yields, so reordering is harmless while renumbering is not. kOptS repeats the length as
// word_count = 4; a word added here needs that count raised too, or it stays out of reach.
constexpr Opts_EnumRec kLeaves[] = {
    {"full", TELD_CMD_LEAVES_FULL},
    {"implementation", TELD_CMD_LEAVES_IMPLEMENTATION},
    {"receptiveness", TELD_CMD_LEAVES_RECEPTIVENESS},
    {"none", TELD_CMD_LEAVES_NONE},
};
// The values start at 1, so 0 is no format. The words are repeated by hand in the usage of
// kOptFormat, whose word_count of 3 must follow this array as well.
constexpr Opts_EnumRec kFormats[] = {
    {"text", TELD_CMD_FORMAT_TEXT}, {"xml", TELD_CMD_FORMAT_XML}, {"xml_no_text", TELD_CMD_FORMAT_XML_NO_TEXT}};
// The words of -a for the miter command alone; the other commands that choose an engine take their
// words from the time domain through TELD_CMD_OPT_ENGINE. The numbers are not consecutive: "auto"
// yields 3, not its position 1.
constexpr Opts_EnumRec kMiterModes[] = {{"mod_abs", 0}, {"auto", 3}};

// Shared by the common -a and by the miter command's own -a, so an edit here changes the help of
// both even though they accept different words.
constexpr const char* kEngineUsage =
    " -a <string>\tforce algorithm type [default=auto]\n"
    "\t\tWhere auto in discrete time interpretation is bdd when the model is finite state, ic3 otherwise.\n";
// For the commands where -s is a plain flag. The common -s is an output file (kOptSystem), so this
// text goes with flag('s', ...) and never with the common row.
constexpr const char* kSummaryUsage = " -s\t\tPrints summary of the results\n";

// ---- The common meaning of each letter ------------------------------------------------

constexpr TeldCmdOptRow kOptA{.letter = 'A', .kind = TELD_CMD_OPT_IGNORED};
// The row has no text, so without -C the value is null and there is no contract name to look up.
// The usage string is also borrowed by the hidden -C of the syntax check.
constexpr TeldCmdOptRow kOptC{
    .letter = 'C',
    .kind = TELD_CMD_OPT_TEXT,
    .usage = " -C <string>\tCheck just the specified contract, rather than all of them\n \t\t[default=none]\n"};
constexpr TeldCmdOptRow kOptF{
    .letter = 'F', .kind = TELD_CMD_OPT_FLAG, .usage = " -F\t\tForce the overwriting of output files\n"};
constexpr TeldCmdOptRow kOptI{
    .letter = 'I', .kind = TELD_CMD_OPT_READ, .usage = " -I <file>\tSet the duz input file\n"};
// A flag that is on by default: number is 1, and a given flag takes the opposite of its default,
// so -L stores 0. The value under 'L' therefore means "print the contracts", and code reading it
// must not take it for "disable".
constexpr TeldCmdOptRow kOptL{.letter = 'L',
                              .kind = TELD_CMD_OPT_FLAG,
                              .usage = " -L\t\tDisable printing of the contracts [default=enabled]\n",
                              .number = 1};
// The link with -s is stated only in the text. A row has no field for dependencies between
// letters, so such rules belong to the preconditions or to the command's body.
constexpr TeldCmdOptRow kOptM{.letter = 'M',
                              .kind = TELD_CMD_OPT_FLAG,
                              .usage =
                                  " -M\t\tPerform a monolithic verification by building the system implementation\n"
                                  " \t\tinto the file given with -s, which it needs [default=no]\n"};
constexpr TeldCmdOptRow kOptO{.letter = 'O',
                              .kind = TELD_CMD_OPT_FLAG,
                              .usage =
                                  " -O \tchecks only the local refinement ofthe selected component, disabling the "
                                  "recursive refinement check of the subcomponents\n"};
constexpr TeldCmdOptRow kOptP{
    .letter = 'P', .kind = TELD_CMD_OPT_TEXT, .usage = " -P \"name\"\tPrints out the property named \"name\".\n"};
constexpr TeldCmdOptRow kOptQ{
    .letter = 'Q', .kind = TELD_CMD_OPT_FLAG, .usage = " -Q \t\tSkip instantiation check [default=false]\n"};
constexpr TeldCmdOptRow kOptR{.letter = 'R', .kind = TELD_CMD_OPT_FLAG, .usage = " -R\t\tSkip the refinement check\n"};
// The default is given as a word, not as a number: "implementation" is looked up in kLeaves and
// stands for TELD_CMD_LEAVES_IMPLEMENTATION, 1. It must be spelled exactly as one of the words.
// Designated initializers must also keep the order of the fields in TeldCmdOptRow, here text
// before words before values, or the row does not compile.
constexpr TeldCmdOptRow kOptS{
    .letter = 'S',
    .kind = TELD_CMD_OPT_ENUM,
    .usage = " -S <file>\tSelect which checks are performed on the leaves [default=implementation]\n",
    .text = "implementation",
    .words = kLeaves,
    .word_count = 4,
    .values = " \t\tValid values are %N\n"};
// The one row whose usage lines go to the output stream; those of the other letters go to the
// error stream. The value is kept as plain text, so the parser does not match it against the three
// listed words.
constexpr TeldCmdOptRow kOptT{.letter = 'T',
                              .kind = TELD_CMD_OPT_TEXT,
                              .usage =
                                  " -T <string>\tSelect type of validation property to be checked\n"
                                  "\t\tValid values are consistency, possibility, entailment\n",
                              .usage_on_output = true};
constexpr TeldCmdOptRow kOptX{
    .letter = 'X', .kind = TELD_CMD_OPT_FLAG, .usage = " -X\t\tShow parameters to be instantiated in compact form.\n"};
// Neither words nor a default are given here because the engine kind supplies the words for the
// time domain in force; %N in the values line is replaced by them, so the help follows the domain.
constexpr TeldCmdOptRow kOptEngine{
    .letter = 'a', .kind = TELD_CMD_OPT_ENGINE, .usage = kEngineUsage, .values = " \t\tValid values are: %N\n"};
// The companion registers the integer 'l' together with 'b'. The commands that take -b list no
// kOptLoop row, so this is what puts a loop bound in their registry. A command listing both
// kOptBound and kOptLoop would describe 'l' twice.
constexpr TeldCmdOptRow kOptBound{.letter = 'b',
                                  .kind = TELD_CMD_OPT_INT,
                                  .usage =
                                      " -b <int>\tBound on the number of assignments to consider during "
                                      "instantiation or parametrized verification [default=256]\n",
                                  .number = 256,
                                  .companion = 'l'};
constexpr TeldCmdOptRow kOptComponent{
    .letter = 'c',
    .kind = TELD_CMD_OPT_TEXT,
    .usage = " -c <name>\tConsider the specified component, rather than the whole specification\n"};
// Not public and without usage text, so the help shows nothing for it. No command table below
// lists this row: it is reached through TeldCmdOptRow_common. The anonymizing command's -d is a
// separate row, a file name.
constexpr TeldCmdOptRow kOptD{.letter = 'd', .kind = TELD_CMD_OPT_INT, .is_public = false};
// There is no values line, because the usage text already names the words. The default "text" is
// looked up in kFormats and gives TELD_CMD_FORMAT_TEXT, 1.
constexpr TeldCmdOptRow kOptFormat{.letter = 'f',
                                   .kind = TELD_CMD_OPT_ENUM,
                                   .usage =
                                       " -f <string>\tselect output format [default=text]\n"
                                       " \t\tValid values are: text, xml, xml_no_text\n",
                                   .text = "text",
                                   .words = kFormats,
                                   .word_count = 3};
constexpr TeldCmdOptRow kOptGuarantees{
    .letter = 'g', .kind = TELD_CMD_OPT_FLAG, .usage = " -g\t\tPrints contract guarantees.\n"};
// The default is 1 as for kOptL, yet a command body has no use for the value: -h makes the parser
// print the usage and return TELD_CMD_USAGE_RESULT, and the command ends there with the status its
// table gives.
constexpr TeldCmdOptRow kOptHelp{
    .letter = 'h', .kind = TELD_CMD_OPT_FLAG, .usage = " -h\t\tPrint the command usage\n", .number = 1};
// The default is the input file of the command line rather than a fixed text, so leaving out -i
// does not by itself mean standard input. The read kind requires that a named file exists.
constexpr TeldCmdOptRow kOptInput{
    .letter = 'i',
    .kind = TELD_CMD_OPT_READ,
    .usage = " -i <file>\tRead the specification from the specified file [default=stdin]\n",
    .from = TELD_CMD_DEFAULT_INPUT_FILE};
constexpr TeldCmdOptRow kOptConjunctions{.letter = 'j',
                                         .kind = TELD_CMD_OPT_FLAG,
                                         .usage =
                                             " -j\t\tFor each contract, checks consistency of the conjunction of "
                                             "its \n"
                                             "   \t\tassumption and guarantee and for each composite component "
                                             "C, \n"
                                             "   \t\tchecks consistency among assumption of C and assumptions "
                                             "and \n"
                                             "   \t\tguarantees of all subcomponents\n"};
// The default is read from "bmc_length", so number stays 0 and plays no part. The 10 in the usage
// is literal text and does not follow that setting.
constexpr TeldCmdOptRow kOptK{.letter = 'k',
                              .kind = TELD_CMD_OPT_INT,
                              .usage =
                                  " -k <int>\twith bmc: bound on length of path [default=10]\n"
                                  "\t\twith ic3 or kzeno: bound of underlying IC3 [default=10]\n",
                              .from = TELD_CMD_DEFAULT_BMC_LENGTH};
// Takes its default from the same setting as -k: with "bmc_length" at 20, leaving out both letters
// gives 20 for both bounds.
constexpr TeldCmdOptRow kOptLoop{.letter = 'l',
                                 .kind = TELD_CMD_OPT_INT,
                                 .usage = " -l <int>\tbound of K-Liveness [default=10]\n",
                                 .from = TELD_CMD_DEFAULT_BMC_LENGTH};
// The input kind, unlike the read kind of -i and -I, does not demand that the file exists. The
// name still counts as an input, so an output option may not name the same file.
constexpr TeldCmdOptRow kOptMap{.letter = 'm',
                                .kind = TELD_CMD_OPT_INPUT,
                                .usage =
                                    " -m <file>\tSet a file with the mapping QCT component -> DUZ file.\n"
                                    "\t\tIts format is:\n"
                                    "\t\t(<QCT component name> <DUZ filename>\\n)+\n"
                                    "\t\tEquivalent to deprecated -a\n"};
// The default -1 is no index, which lets the command tell "no -n given" from a request for
// property 0.
constexpr TeldCmdOptRow kOptIndex{.letter = 'n',
                                  .kind = TELD_CMD_OPT_INT,
                                  .usage = " -n index\tPrints out the property numbered \"index\".\n",
                                  .number = -1};
// The text "-" stands for standard output and is the value when -o is absent, so the value is not
// null by default. A named file must be writable and differ from the inputs.
constexpr TeldCmdOptRow kOptOutput{.letter = 'o',
                                   .kind = TELD_CMD_OPT_OUTPUT,
                                   .usage = " -o <file>\tSet the output file [default=stdout]\n",
                                   .text = "-"};
constexpr TeldCmdOptRow kOptString{
    .letter = 'p', .kind = TELD_CMD_OPT_TEXT, .usage = " -p <string>\tRead the specification from a string\n"};
constexpr TeldCmdOptRow kOptValidation{
    .letter = 'q', .kind = TELD_CMD_OPT_FLAG, .usage = " -q\t\tPrints validation properties. \n"};
constexpr TeldCmdOptRow kOptObligations{
    .letter = 'r', .kind = TELD_CMD_OPT_FLAG, .usage = " -r\t\tPrints proof obligations. \n"};
// Checked like -o but with no default text: absent means null, no file, and not "-". Several
// commands replace this letter with a summary flag, so what 's' holds depends on the table in use.
constexpr TeldCmdOptRow kOptSystem{
    .letter = 's',
    .kind = TELD_CMD_OPT_OUTPUT,
    .usage = " -s <file>\tSet the output file for the system component [default=None]\n"};
constexpr TeldCmdOptRow kOptTimePort{.letter = 't',
                                     .kind = TELD_CMD_OPT_TEXT,
                                     .usage = " -t <id>\tSpecify the time port for kzeno algorithm [default=none]\n"};
constexpr TeldCmdOptRow kOptUnsatCores{
    .letter = 'u', .kind = TELD_CMD_OPT_FLAG, .usage = " -u\t\tCompute unsat cores\n"};
constexpr TeldCmdOptRow kOptVerbose{
    .letter = 'v', .kind = TELD_CMD_OPT_FLAG, .usage = " -v\t\tVerbosely prints formula contents.\n"};
constexpr TeldCmdOptRow kOptWhole{.letter = 'w',
                                  .kind = TELD_CMD_OPT_FLAG,
                                  .usage =
                                      " -w\t\tThe whole architecture is considered for the checks \n"
                                      " \t\t(in this case no property is added to the database)\n"};
constexpr TeldCmdOptRow kOptFaults{
    .letter = 'x', .kind = TELD_CMD_OPT_INPUT, .usage = " -x <file>\tXML file describing the fault extension.\n"};

// The fallback for letters that a command's table does not define; it holds one row per letter.
// The lookup returns the first match, so a second row for a letter would never be found. A new
// common row must be added here too, since defining the constant alone does not make it visible to
// TeldCmdOptRow_common. Meanings private to one command stay in that command's rows.
constexpr TeldCmdOptRow kCommonRows[] = {
    kOptA,          kOptC,
    kOptF,          kOptI,
    kOptL,          kOptM,
    kOptO,          kOptP,
    kOptQ,          kOptR,
    kOptS,          kOptT,
    kOptX,          kOptEngine,
    kOptBound,      kOptComponent,
    kOptD,          kOptFormat,
    kOptGuarantees, kOptHelp,
    kOptInput,      kOptConjunctions,
    kOptK,          kOptLoop,
    kOptMap,        kOptIndex,
    kOptOutput,     kOptString,
    kOptValidation, kOptObligations,
    kOptSystem,     kOptTimePort,
    kOptUnsatCores, kOptVerbose,
    kOptWhole,      kOptFaults,
};

// A flag of one command's own meaning.
constexpr TeldCmdOptRow flag(char letter, const char* usage) {
  // The fields left out keep their defaults: number 0 makes the flag false until it is given, and
  // name 0 stores it under its own letter.
  return TeldCmdOptRow{.letter = letter, .kind = TELD_CMD_OPT_FLAG, .usage = usage};
}

// The same row with the usage one command prints.
constexpr TeldCmdOptRow with_usage(TeldCmdOptRow row, const char* usage) {
  // The row came by value, so the common constant keeps its own text. Everything but the usage
  // carries over: with_usage(kOptOutput, ...) still defaults to "-" and is still checked as an
  // output file.
  row.usage = usage;
  return row;
}

// Taking the array by reference lets the compiler deduce N, so the row count cannot drift from the
// rows: kCheckConsistencyRows gives 3. Only a pointer to the rows is kept, so the array must live
// as long as the table; the constants here have static storage.
template <std::size_t N>
constexpr TeldCmdTable table(const char* synopsis, const TeldCmdOptRow (&rows)[N], int usage_status,
                             const char* failure = nullptr) {
  // The initializers are positional and must follow the order of the fields in TeldCmdTable.
  return TeldCmdTable{synopsis, rows, N, usage_status, failure};
}

// The %s receives the command's name. A failure text must contain exactly this one conversion.
constexpr const char* kProblemDuring = "Error: a problem occured during %s\n";

// ---- The commands ---------------------------------------------------------------------

constexpr TeldCmdOptRow kCheckRefinementRows[] = {
    kOptC,
    kOptHelp,
    kOptInput,
    kOptK,
    kOptEngine,
    kOptFormat,
    kOptOutput,
    kOptComponent,
    kOptO,
    kOptTimePort,
    flag('s', kSummaryUsage),
    flag('w', " -w\t\tEnable cross level refinement verification\n"),
    flag('j', " -j\t\tConsiders leaf component contracts as subcontracts during refinement verification.\n"),
};

// The -o row is written out instead of adapting kOptOutput, because with_usage would keep the
// output kind and check a name that is only the stem of the files to be written.
constexpr TeldCmdOptRow kPrintProofObligationsRows[] = {
    kOptHelp,
    kOptInput,
    // The base name of the files: it is not checked here.
    TeldCmdOptRow{.letter = 'o',
                  .kind = TELD_CMD_OPT_TEXT,
                  .usage = " -o <file>\tSet base output file name [default=<inputfile>]\n",
                  .text = "-"},
};

// The hidden rows take precedence over the common ones for a parser made from a getopt string:
// there 'c' is a flag stored under 'C', not the component name of kOptComponent. The command
// itself accepts only h, i, p and Q.
constexpr TeldCmdOptRow kCheckSyntaxRows[] = {
    kOptHelp,
    kOptInput,
    with_usage(kOptString, " -p <string>\tRead the specification from a string as an assertion\n"),
    kOptQ,
    // Parsers made from a getopt string with these letters keep them as the
    // flag -C of earlier versions of the command.
    TeldCmdOptRow{.letter = 'c', .kind = TELD_CMD_OPT_FLAG, .name = 'C', .hidden = true},
    TeldCmdOptRow{.letter = 'C', .kind = TELD_CMD_OPT_FLAG, .usage = kOptC.usage, .hidden = true},
};

// Shared by four commands: the info printer, go_teld, the contract splitter and the async
// validation. A row added here gives its option to all of them, so a command needing one more
// letter should get its own array.
constexpr TeldCmdOptRow kHelpInputRows[] = {kOptHelp, kOptInput};

constexpr TeldCmdOptRow kCheckConsistencyRows[] = {kOptHelp, kOptInput, kOptConjunctions};

// The schema letter -s is a file that must exist, the opposite of the common -s, which is written.
// The document letter -x keeps the input kind of kOptFaults, so its existence is not demanded by
// the row.
constexpr TeldCmdOptRow kValidateXmlRows[] = {
    kOptHelp,
    with_usage(kOptFaults, " -x <file>\tRead the xml doc [no defaults].\n"),
    TeldCmdOptRow{.letter = 's', .kind = TELD_CMD_OPT_READ, .usage = " -s <file>\tRead the schema [no default]\n"},
};

constexpr TeldCmdOptRow kCheckImplementationRows[] = {
    kOptComponent, kOptC, kOptFormat, kOptHelp, kOptInput, kOptI, kOptOutput, kOptK, kOptLoop, kOptEngine, kOptTimePort,
};

// The letters r and s differ from their common meanings: -r holds a text of ids instead of a flag,
// -s is a flag instead of a file. The defaults named in the usage, such as "system" for -c, are
// not in the rows: without the letter the value is null and the body must handle it.
constexpr TeldCmdOptRow kCheckValidationPropRows[] = {
    kOptHelp,
    kOptInput,
    kOptEngine,
    kOptWhole,
    with_usage(kOptP, " -P \"name\"\tChecks only the validation property with the given name \n"),
    kOptT,
    with_usage(kOptComponent,
               " -c <name>\tCheck the input validation property in the given component name [default=system]\n"
               "\t\tValid value 'ALL' to consider all components \n"),
    TeldCmdOptRow{.letter = 'r',
                  .kind = TELD_CMD_OPT_TEXT,
                  .usage = " -r <string>\tSubset of properties given as formulas id separated by comma ','\n"
                           "\t\tValid value 'ALL' to consider all contracts and all subcomponent contracts \n"},
    with_usage(kOptString, " -p <expr>\tPossibility/Assertion given as formula 'expr'\n"),
    kOptFormat,
    kOptOutput,
    kOptUnsatCores,
    flag('s', kSummaryUsage),
};

constexpr TeldCmdOptRow kDebugPropertyRows[] = {
    kOptHelp,
    with_usage(kOptIndex, " -n index\tDebugs only the property numbered \"index\"\n"),
    with_usage(kOptP, " -P \"name\"\tDebugs only the property named \"name\"\n"),
    flag('s', kSummaryUsage),
};

// Here a, t and f are flags, not the engine, time port and output format. Code shared between
// commands must not read these letters without knowing which table made the record.
constexpr TeldCmdOptRow kShowPropertyRows[] = {
    kOptHelp,
    kOptVerbose,
    with_usage(kOptComponent, " -c <name>\tPrints properties of the component with the given name.\n"),
    flag('a', " -a\t\tPrints contract assumptions.\n"),
    kOptGuarantees,
    kOptValidation,
    kOptObligations,
    flag('t', " -t\t\tPrints only those properties found to be OK.\n"),
    flag('f', " -f\t\tPrints only those properties found to be NOT OK.\n"),
    kOptIndex,
    kOptP,
    flag('s', " -s\t\tPrints the number of stored properties.\n"),
};

constexpr TeldCmdOptRow kCheckReceptivenessRows[] = {kOptComponent, kOptC, kOptHelp, kOptInput, kOptI};

// The map file has the dump kind: it is compared with the inputs but not tested for being
// writable. Having no default text, it is null when no dump is asked for.
constexpr TeldCmdOptRow kWriteAnonymizedModelsRows[] = {
    kOptHelp,
    kOptInput,
    kOptMap,
    TeldCmdOptRow{.letter = 'd',
                  .kind = TELD_CMD_OPT_DUMP,
                  .usage = " -d <file>\tDump the anonymization map onto file [default= don't dump]\n"},
};

constexpr TeldCmdOptRow kPrintImplementationTemplateRows[] = {kOptHelp,  kOptComponent, kOptF,
                                                              kOptInput, kOptL,         kOptMap};

// The value of -a is stored under 'm', so the body reads one entry whichever letter was typed: "-a
// map.txt" and "-m map.txt" both fill 'm'. Without a usage text the old letter stays out of the
// help.
constexpr TeldCmdOptRow kPrintSystemImplementationRows[] = {
    // The deprecated name of -m.
    TeldCmdOptRow{.letter = 'a', .kind = TELD_CMD_OPT_TEXT, .name = 'm'},
    kOptHelp,
    kOptInput,
    kOptL,
    kOptMap,
    kOptOutput,
};

constexpr TeldCmdOptRow kCheckCompositeImplRows[] = {
    kOptEngine, kOptC, kOptFormat, kOptHelp, kOptInput,  kOptK, kOptLoop,     kOptL,
    kOptMap,    kOptM, kOptOutput, kOptR,    kOptSystem, kOptS, kOptTimePort,
};

constexpr TeldCmdOptRow kWriteConstraint2BehaviourModelRows[] = {kOptHelp, kOptOutput};

// This -a is an enumeration over kMiterModes, not an engine option, so it yields a plain number:
// "mod_abs" gives 0, and "auto", also the default, gives 3.
constexpr TeldCmdOptRow kGenerateMiterRows[] = {
    kOptHelp,
    kOptInput,
    TeldCmdOptRow{.letter = 'a',
                  .kind = TELD_CMD_OPT_ENUM,
                  .usage = kEngineUsage,
                  .text = "auto",
                  .words = kMiterModes,
                  .word_count = 2,
                  .values = " \t\tValid values are: %N\n"},
    kOptOutput,
    kOptMap,
};

constexpr TeldCmdOptRow kInstantiateParametricArchRows[] = {
    kOptHelp,
    kOptInput,
    with_usage(kOptI, " -I <file>\tRead the parameter assignments from the file\n"),
    with_usage(kOptString, " -p <string>\tRead the parameter assignments from the string\n"),
    kOptOutput,
};

constexpr TeldCmdOptRow kInstantiateAutomaticallyArchRows[] = {
    kOptHelp,
    kOptInput,
    with_usage(kOptI, " -I <file>\tRead the parameter assignments from the file\n"),
    with_usage(kOptString, " -p <string>\tRead the parameter assignments from the string\n"),
    kOptBound,
};

// The letters of the refinement check without w and j, plus the assignment bound b, which also
// registers 'l'.
constexpr TeldCmdOptRow kCheckParamRefinementRows[] = {
    kOptC,      kOptHelp,      kOptInput, kOptK,        kOptEngine, kOptFormat,
    kOptOutput, kOptComponent, kOptO,     kOptTimePort, kOptBound,  flag('s', kSummaryUsage),
};

constexpr TeldCmdOptRow kGetRequiredArchParamsRows[] = {kOptHelp, kOptInput, kOptOutput, kOptX};

// Here -g is a text naming the approach, not the common flag. The default "w" appears only in the
// usage; the row leaves the value null when -g is absent, so the body has to apply it.
constexpr TeldCmdOptRow kTightenContractRefinementRows[] = {
    with_usage(kOptC, " -C <string>\tThe contract whose refinement is tightened\n"),
    kOptHelp,
    with_usage(kOptComponent, " -c <string>\tThe component of the contract [default=the system component]\n"),
    TeldCmdOptRow{.letter = 'g',
                  .kind = TELD_CMD_OPT_TEXT,
                  .usage = " -g <string>\tThe tightening approach: w top-down, s bottom-up [default=w]\n"},
    kOptInput,
    kOptFormat,
    with_usage(kOptOutput,
               " -o <file>\tSet the output file; the tightened specifications go to <file>N.qct "
               "[default=stdout]\n"),
    flag('s', " -s\t\tAlso keep the other contracts that share a refining subcontract correct\n"),
};

constexpr TeldCmdOptRow kGenerateTightenScriptRows[] = {
    kOptHelp,
    with_usage(kOptInput, " -i <file>\tThe specification the scripts read\n"),
    flag('s', " -s\t\tThe scripts tighten with -s\n"),
};

constexpr TeldCmdOptRow kComputeFaultTreeRows[] = {
    kOptC, kOptHelp, kOptInput, kOptK, kOptEngine, kOptMap, kOptFaults, kOptFormat, kOptOutput,
};

}  // namespace

// A const object at namespace scope has internal linkage unless declared extern before; the
// declarations in the header give these tables external linkage, so a new table needs one there.
// Since table() and its arguments are constant expressions, the tables are set before any dynamic
// initialization runs. TELD_CMD_USAGE_FAILS is a marker, not a status: after its usage this
// command counts as failed and returns 1, and the null failure text prints nothing.
const TeldCmdTable kTeldCmdCheckRefinement = table(
    "[-C <string>] [-h] [-i <file>] [-k <int>] [-a <string> [-t <id>]] [-f <string>] [-o <file>] [-s] [-w] "
    "[-j]  [-c <string>] [-O]",
    kCheckRefinementRows, TELD_CMD_USAGE_FAILS);
// Asking for help returns 2 here, while a failure prints the text with the command's name and
// returns 1, so callers can tell the two apart.
const TeldCmdTable kTeldCmdPrintProofObligations = table("[-h] [-i <file>] [-o <file>]", kPrintProofObligationsRows,
                                                         TELD_CMD_USAGE_RESULT, "Error during execution of %s\n");
// The usage status is a plain 1, the same value that a failure returns, so the status alone does
// not separate help from an error.
const TeldCmdTable kTeldCmdCheckSyntax = table("(-i <file> | -p <string>) [-Q]", kCheckSyntaxRows, 1);
const TeldCmdTable kTeldCmdPrintInfo = table("[-h] [-i <file>]", kHelpInputRows, 1);
const TeldCmdTable kTeldCmdCheckConsistency =
    table("[-h] [-i <file>] [-j]", kCheckConsistencyRows, TELD_CMD_USAGE_RESULT, kProblemDuring);
const TeldCmdTable kTeldCmdValidateXml = table("[-h] -x -s", kValidateXmlRows, 1);
// Uses the same rows as the info printer, but its usage returns 2 instead of 1; the status belongs
// to the table, not to the rows.
const TeldCmdTable kTeldCmdGoTeld = table("[-h] [-i <file>]", kHelpInputRows, TELD_CMD_USAGE_RESULT);
const TeldCmdTable kTeldCmdCheckImplementation = table(
    "-I <file> [-C <string>] [-h] [-i <file>] [-c <name>] [-k <int>] [-l <int>] [-a <string> [-t <id>]] "
    "[-f (text|xml)] [-o <file>]",
    kCheckImplementationRows, 1);
const TeldCmdTable kTeldCmdCheckValidationProp = table(
    "[-h] [-i <file>] [-a <string>] [-w] [-P <name>] [-T <type>] [-c <name>] [-r <ids>] [-p \"expr\"] "
    "[-f <string>] [-o <file>] [-u] [-s]",
    kCheckValidationPropRows, TELD_CMD_USAGE_FAILS);
const TeldCmdTable kTeldCmdDebugProperty =
    table("[-h] [-n <index> | -P <name>] [-s]", kDebugPropertyRows, TELD_CMD_USAGE_RESULT, kProblemDuring);
// Alternatives such as [-t | -f] are only synopsis text. Nothing in the table makes the letters
// exclude each other, so the body must decide when both are given.
const TeldCmdTable kTeldCmdShowProperty =
    table("[-h] [-v] [-c <name>] [-a] [-g] [-q] [-r] [-t | -f] [-n <index> | -P <name>] [-s]", kShowPropertyRows,
          TELD_CMD_USAGE_RESULT, kProblemDuring);
const TeldCmdTable kTeldCmdCheckReceptiveness =
    table("-I <file> [-C <string>] [-h] [-i <file>] [-c <name>]", kCheckReceptivenessRows, 1);
const TeldCmdTable kTeldCmdWriteAnonymizedModels =
    table("[-h] [-i <file>] [-m <file>] [-d <file>]", kWriteAnonymizedModelsRows, 1);
const TeldCmdTable kTeldCmdSplitContracts = table("[-h] [-i <file>]", kHelpInputRows, TELD_CMD_USAGE_RESULT);
const TeldCmdTable kTeldCmdPrintImplementationTemplate =
    table("[-h] [-c <name>] [-F] [-i <file>] [-L] [-m <file>]", kPrintImplementationTemplateRows, TELD_CMD_USAGE_FAILS);
const TeldCmdTable kTeldCmdPrintSystemImplementation =
    table("[-h] [-i <file>] [-L] [-m <file>] [-o <file>]", kPrintSystemImplementationRows, TELD_CMD_USAGE_FAILS);
const TeldCmdTable kTeldCmdCheckCompositeImpl = table(
    "-m <file> [-C <string>] [-h] [-a <string> [-t <id>]] [-f <string>] [-i <file>] [-k <int>] [-l <int>] "
    "[-L] [-M] [-o <file>] [-R] [-s <file>] [-S <string>]",
    kCheckCompositeImplRows, TELD_CMD_USAGE_FAILS);
const TeldCmdTable kTeldCmdWriteConstraint2BehaviourModel =
    table("[-h] [-o <fname>]", kWriteConstraint2BehaviourModelRows, TELD_CMD_USAGE_FAILS);
const TeldCmdTable kTeldCmdGenerateMiter =
    table("[-h] [-i <file>] [-o <file>] [-m <file>] [-a <string>]", kGenerateMiterRows, 1);
const TeldCmdTable kTeldCmdValidateAsync = table("[-h] [-i <file>]", kHelpInputRows, 1);
const TeldCmdTable kTeldCmdInstantiateParametricArch =
    table("(-I <file> | -p <string>) -i <file> -o <file>", kInstantiateParametricArchRows, 1);
// Differs from the parametric instantiation in its last letter: a bound -b in place of an output
// file -o.
const TeldCmdTable kTeldCmdInstantiateAutomaticallyArch =
    table("(-I <file> | -p <string>) -i <file> [-b <int>]", kInstantiateAutomaticallyArchRows, 1);
const TeldCmdTable kTeldCmdCheckParamRefinement =
    table("[-C <string>] [-h] [-i <file>] [-k <int>] [-a <string> [-t <id>]] [-f <string>] [-o <file>] [-s] [-b <int>]",
          kCheckParamRefinementRows, 1);
const TeldCmdTable kTeldCmdGetRequiredArchParams = table("-i <file> -o <file> [-X]", kGetRequiredArchParamsRows, 1);
const TeldCmdTable kTeldCmdComputeFaultTree =
    table("[-C <string>] [-h] [-i <file>] [-k <int>] [-a <string>] [-m <file>] [-x <file>] [-f <format>] [-o <file>]",
          kComputeFaultTreeRows, 1);

const TeldCmdTable kTeldCmdTightenContractRefinement =
    table("-C <string> [-h] [-c <string>] [-g <string>] [-i <file>] [-f <string>] [-o <file>] [-s]",
          kTightenContractRefinementRows, TELD_CMD_USAGE_RESULT, kProblemDuring);
const TeldCmdTable kTeldCmdGenerateTightenScript =
    table("[-h] [-i <file>]", kGenerateTightenScriptRows, TELD_CMD_USAGE_RESULT);

// The command name must not be null, since the comparison builds a string_view from it. The result
// points to a table with static storage, so it stays valid and must not be freed. A new command
// needs an entry in this list to be found by name.
const TeldCmdTable* TeldCmdTable_find(const char* command) {
  static const struct {
    // A string_view makes the comparison one of characters; comparing two const char* values would
    // only compare addresses.
    std::string_view name;
    const TeldCmdTable* table;
  } kByName[] = {
      {"teld_check_refinement", &kTeldCmdCheckRefinement},
      {"teld_print_proof_obligations", &kTeldCmdPrintProofObligations},
      {"teld_check_syntax", &kTeldCmdCheckSyntax},
      {"_teld_print_info", &kTeldCmdPrintInfo},
      {"teld_check_consistency", &kTeldCmdCheckConsistency},
      {"_teld_validate_xml", &kTeldCmdValidateXml},
      {"go_teld", &kTeldCmdGoTeld},
      {"teld_check_implementation", &kTeldCmdCheckImplementation},
      {"teld_check_validation_prop", &kTeldCmdCheckValidationProp},
      {"teld_debug_property", &kTeldCmdDebugProperty},
      {"teld_show_property", &kTeldCmdShowProperty},
      {"teld_check_receptiveness", &kTeldCmdCheckReceptiveness},
      {"teld_write_anonymized_models", &kTeldCmdWriteAnonymizedModels},
      {"_teld_split_contracts", &kTeldCmdSplitContracts},
      {"teld_print_implementation_template", &kTeldCmdPrintImplementationTemplate},
      {"teld_print_system_implementation", &kTeldCmdPrintSystemImplementation},
      {"teld_check_composite_impl", &kTeldCmdCheckCompositeImpl},
      {"_teld_write_constraint_2_behaviour_model", &kTeldCmdWriteConstraint2BehaviourModel},
      {"_teld_generate_miter", &kTeldCmdGenerateMiter},
      {"_teld_validate_async", &kTeldCmdValidateAsync},
      {"teld_instantiate_parametric_arch", &kTeldCmdInstantiateParametricArch},
      {"teld_get_required_arch_params", &kTeldCmdGetRequiredArchParams},
      {"teld_instantiate_automatically_arch", &kTeldCmdInstantiateAutomaticallyArch},
      {"teld_check_param_refinement", &kTeldCmdCheckParamRefinement},
      {"teld_compute_fault_tree", &kTeldCmdComputeFaultTree},
      {"teld_tighten_contract_refinement", &kTeldCmdTightenContractRefinement},
      {"_teld_generate_tighten_script", &kTeldCmdGenerateTightenScript},
  };
  for (const auto& entry : kByName) {
    // The match is exact, with the leading underscore part of the name: "_teld_print_info" is
    // found, "teld_print_info" is not.
    if (entry.name == command) return entry.table;
  }
  return nullptr;
}

// Gives the meaning a letter has apart from any command: 's' yields the system output file even
// though several commands use it as a flag. A caller that knows the command must therefore look in
// its table first.
const TeldCmdOptRow* TeldCmdOptRow_common(char letter) {
  for (const TeldCmdOptRow& row : kCommonRows) {
    // The loop variable is a reference, so this is the address of the element in kCommonRows,
    // which outlives the call. Iterating by value would return a pointer to a dead local.
    if (row.letter == letter) return &row;
  }
  // Reached for a letter without a common row, for example 'e' or 'z'. TeldCmdOpts_create treats a
  // letter with no meaning in either place as an internal error.
  return nullptr;
}
