#ifndef ZOLT_API_CONFIGURATIONSETTER_H
#define ZOLT_API_CONFIGURATIONSETTER_H

// The configuration setter: the option keys of the solver configuration on
// an option parser, the sections of configuration text read from files, and
// the writing of a record back as configuration text.

#include "smt/terms/utils/configuration.h"
#include "smt/terms/utils/exception.h"
#include "smt/terms/utils/hashtable.h"
#include "smt/terms/utils/optparse.h"
#include "smt/terms/utils/tokenizer.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace zolt {

// The built-in default configuration text: pieces joined in order, ended by
// a null pointer.
extern const char* const zolt_default_config[];

namespace str {

// A tokenizer over a copy of text that yields the pieces between characters
// of delimiters; after max_splits splits (0: no limit) the rest of the text
// is the last piece.
std::unique_ptr<TokenizerBase> get_tokenizer(const std::string& text, const char* delimiters, uint64_t max_splits);

}  // namespace str

class ConfigurationSetter {
 public:
  // Failed configuration entries, thrown after every valid one was applied.
  class warning : public Exception {
   public:
    explicit warning(const std::string& message) : Exception(message) {}
  };

  struct OptEntry {
    std::string key;
    std::string value;
    int priority;
  };

  // Writes one setting of a record.
  class ConfigEntryPrinter {
   public:
    virtual ~ConfigEntryPrinter() = default;
    virtual void operator()(std::ostream& out, const std::string& key, bool value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& key, int value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& key, unsigned value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& key, double value) const = 0;
    virtual void operator()(std::ostream& out, const std::string& key, const std::string& value) const = 0;
  };

  ConfigurationSetter();
  virtual ~ConfigurationSetter();

  ConfigurationSetter(const ConfigurationSetter&) = delete;
  ConfigurationSetter& operator=(const ConfigurationSetter&) = delete;

  // Declares every option key; called once on an empty option parser.
  void initialize_options();

  // Hands the value to the option parser; a value held with a smaller
  // priority number is kept.
  void set_option(const std::string& key, const std::string& value, int priority);

  // Applies the configuration entries, then every key that holds a value,
  // to config. Values written before a failing key stay written.
  void update_config(Configuration* config);

  // Reads configuration text and appends its entries to their sections.
  void load(std::istream& in, int priority);
  void load_default();
  void set_active_config(const std::string& name);

  void dump(const Configuration* config, std::ostream& out, const ConfigEntryPrinter& printer) const;
  void dump(const Configuration* config, std::ostream& out, const std::string& section) const;

  const OptionParser& option_parser() const { return parser_; }

 protected:
  void parse_active_config();

  OptionParser parser_;
  hsh::HashMap<std::string, std::vector<OptEntry>> sections_;
  std::string active_;
};

}  // namespace zolt

#endif
