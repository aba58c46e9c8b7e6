// Fuzz target: SMT solver configuration text. The first byte picks the
// active section. Loading fails only on a malformed section head and
// update_config only with an invalid value or the warning of failed
// entries. Once a record has been written and read back, writing it again
// gives the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "smt/terms/utils/configurationsetter.h"

namespace {

// Loads text into a fresh setter and updates rec; false when load refused it.
bool load_into(const std::string& text, const std::string& active, zolt::Configuration* rec) {
  zolt::ConfigurationSetter s;
  s.initialize_options();
  std::istringstream in(text);
  try {
    s.load(in, 2);
  } catch (const zolt::OptionParser::error& e) {
    if (e.get_msg().rfind("bad format of configuration file: ", 0) != 0) std::abort();
    return false;
  }
  s.set_active_config(active);
  try {
    s.update_config(rec);
  } catch (const zolt::ConfigurationSetter::warning&) {
  } catch (const zolt::OptionParser::error& e) {
    if (e.get_msg().rfind("invalid value for option ", 0) != 0) std::abort();
  }
  return true;
}

std::string dump_of(const zolt::Configuration& rec) {
  zolt::ConfigurationSetter s;
  std::ostringstream out;
  s.dump(&rec, out, "");
  return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const kActive[] = {"", "a", "x", "default"};
  const std::string active = kActive[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  zolt::Configuration first;
  if (!load_into(text, active, &first)) return 0;
  zolt::Configuration second;
  zolt::Configuration third;
  if (!load_into(dump_of(first), "", &second)) std::abort();
  const std::string written = dump_of(second);
  if (!load_into(written, "", &third)) std::abort();
  if (dump_of(third) != written) std::abort();
  return 0;
}
