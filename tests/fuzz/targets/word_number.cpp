// Fuzz target: the reader of word-constant tokens. The reader is handed
// what the scanners match, so inputs of another shape are skipped. A token
// that reads is printed in every base and read back: it must give the same
// word, since words are unique per width and value.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/core/utils/WordNumber.h"
#include "fuzz_env.h"

namespace {

// 0[us]?[bBoOdDhH][0-9]*_[0-9a-fA-F][0-9a-fA-F_]*, the scanners' rule.
bool is_token(const std::string& t) {
  size_t i = 0;
  if (t.size() < 4 || t[i++] != '0') return false;
  if (t[i] == 'u' || t[i] == 's') ++i;
  if (std::string("bBoOdDhH").find(t[i]) == std::string::npos || t[i] == '\0') return false;
  ++i;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
  if (i >= t.size() || t[i++] != '_') return false;
  if (i >= t.size() || !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  for (; i < t.size(); ++i) {
    if (t[i] != '_' && !std::isxdigit(static_cast<unsigned char>(t[i]))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::CoreEnv& core = fuzz::CoreEnv::get();
  auto mgr = static_cast<WordNumberMgr_ptr>(MarvoEnv_get_value(core.env(), ENV_WORD_NUMBER_MGR));
  const std::string token(reinterpret_cast<const char*>(data), size);
  if (!is_token(token)) return 0;
  const char* error = nullptr;
  WordNumber_ptr word = WordNumberMgr_parsed_string_to_word_number(mgr, token.c_str(), &error);
  if (word == nullptr) {
    if (error == nullptr) std::abort();  // a refusal always says why
    return 0;
  }
  for (int base : {2, 8, 10, 16}) {
    // The signed decimal form of a negative word carries a minus sign,
    // which is never part of a token.
    for (bool is_signed : {false, true}) {
      if (is_signed && base == 10 && WordNumber_get_sign(word)) continue;
      const std::string printed = WordNumber_to_based_string(word, base, is_signed);
      WordNumber_ptr again = WordNumberMgr_parsed_string_to_word_number(mgr, printed.c_str(), nullptr);
      if (again != word) std::abort();
    }
  }
  return 0;
}
