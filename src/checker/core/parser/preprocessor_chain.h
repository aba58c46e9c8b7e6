// The chain of model preprocessors (option "pp_list") that a reader puts
// between an input file and its scanner, shared by the model-language and
// the contract-language readers.
//
// Each preprocessor runs as a child process started without a shell (the
// words of its command line, then the input file, or "-" for standard
// input). Every stage but the last writes into a temporary file made with
// mkstemp beside the input ("MarvoXXXXXX"), which the next stage reads;
// the last stage writes into a pipe that the scanner reads. The chain
// object owns the pipe, the last child and the one temporary file still
// needed: its destructor closes, waits for and removes them, on every path
// out of the reader (also when a report ends the read half-way).
#ifndef TELD_CHECKER_CORE_PARSER_PREPROCESSOR_CHAIN_H
#define TELD_CHECKER_CORE_PARSER_PREPROCESSOR_CHAIN_H

#include <sys/types.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "checker/core/cinit/MarvoEnv.h"
#include "checker/core/utils/utils.h"

class ParserPreprocessorChain {
 public:
  // What differs between the readers: the fatal message when the input
  // (or an intermediate file) cannot be read, with one "%s" for its name;
  // the environment key of the logger of the verbose lines (the core's
  // logger when the key holds none); the scanner line set to 1 before
  // each stage.
  struct Reader {
    const char* unreadable_format;
    const char* logger_key;
    int* line;
  };

  // filename null reads standard input.
  ParserPreprocessorChain(MarvoEnv_ptr env, const char* filename, const Reader& reader);
  ~ParserPreprocessorChain();
  ParserPreprocessorChain(const ParserPreprocessorChain&) = delete;
  ParserPreprocessorChain& operator=(const ParserPreprocessorChain&) = delete;

  // Runs the preprocessors named in pp_list (blank-separated, at least
  // one), in order; every name is checked before anything runs. Returns
  // the stream of the last stage's output, owned by the chain. Failures
  // are fatal reports: "error executing command \"%s\"", the unknown
  // preprocessor, "Unable to generate unique temporary file. ...".
  std::FILE* start(const char* pp_list);

 private:
  void log(int above, const char* fmt, const char* arg) const;

  MarvoEnv_ptr env_;
  Reader reader_;
  std::optional<std::string> filename_;
  std::unique_ptr<UtilsTempFile> last_input_;
  std::FILE* pipe_ = nullptr;
  pid_t child_ = -1;
};

#endif
