// The loopback vocabulary of bounded model checking.
#include "checker/core/bmc/bmcUtils.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/core/utils/utils.h"

namespace {
// Both reserved values sit close to INT_MIN, far below the small negative numbers that serve as
// relative loopbacks.
constexpr int kNoLoopback = INT_MIN + 2;
constexpr int kAllLoopbacks = INT_MIN + 3;
}  // namespace

int Bmc_Utils_GetNoLoopback() { return kNoLoopback; }
int Bmc_Utils_GetAllLoopbacks() { return kAllLoopbacks; }
bool Bmc_Utils_IsNoLoopback(int l) { return l == kNoLoopback; }
bool Bmc_Utils_IsAllLoopbacks(int l) { return l == kAllLoopbacks; }
// Excludes just the two reserved values; whether l fits a bound is the business of
// Bmc_Utils_Check_k_l.
bool Bmc_Utils_IsSingleLoopback(int l) { return l != kNoLoopback && l != kAllLoopbacks; }
bool Bmc_Utils_IsNoLoopbackString(const char* s) { return s != nullptr && std::strcmp(s, "X") == 0; }
bool Bmc_Utils_IsAllLoopbacksString(const char* s) { return s != nullptr && std::strcmp(s, "*") == 0; }
const char* Bmc_Utils_GetAllLoopbacksString() { return "*"; }

// Callers have to read the outcome: null text returns 0, which is also a valid loop start. The
// number -2147483646, which is INT_MIN + 2, comes back as the no-loopback value but with the error
// code.
int Bmc_Utils_ConvertLoopFromString(const char* s, int* outcome) {
  int result = 0;
  int code = BMC_UTILS_OUTCOME_SUCCESS;
  if (s == nullptr) {
    code = BMC_UTILS_OUTCOME_ERROR;
  } else if (Bmc_Utils_IsAllLoopbacksString(s)) {
    result = kAllLoopbacks;
  } else if (Bmc_Utils_IsNoLoopbackString(s)) {
    result = kNoLoopback;
  } else if (util_str2int(s, &result) != 0) {
    code = BMC_UTILS_OUTCOME_ERROR;
  } else if (!Bmc_Utils_IsSingleLoopback(result)) {
    code = BMC_UTILS_OUTCOME_ERROR;  // a reserved value is only written "*" or "X"
  }
  if (outcome != nullptr) *outcome = code;
  return result;
}

std::string Bmc_Utils_ConvertLoopFromInteger(int l) {
  if (Bmc_Utils_IsAllLoopbacks(l)) return "*";
  if (Bmc_Utils_IsNoLoopback(l)) return "X";
  return std::to_string(l);
}

bool Bmc_Utils_ConvertLoopFromInteger(int l, char* buf, int size) {
  if (buf == nullptr || size <= 0) return false;
  const std::string text = Bmc_Utils_ConvertLoopFromInteger(l);
  // The terminator counts too: "12" needs a buffer of 3 bytes.
  if (text.size() + 1 > static_cast<size_t>(size)) {
    buf[0] = '\0';
    return false;
  }
  std::memcpy(buf, text.c_str(), text.size() + 1);
  return true;
}

// For k = 10, l = -1 becomes 9. The result is not checked: l = -12 becomes -2, which
// Bmc_Utils_Check_k_l then refuses.
int Bmc_Utils_RelLoop2AbsLoop(int l, int k) { return (l < 0 && Bmc_Utils_IsSingleLoopback(l)) ? l + k : l; }

// Relative loopbacks must be made absolute first, as a negative l fails here. For k = 0 only the
// reserved values pass, since no l satisfies 0 <= l < 0.
int Bmc_Utils_Check_k_l(int k, int l) {
  if (k >= 0 && (!Bmc_Utils_IsSingleLoopback(l) || (l >= 0 && l < k))) {
    return BMC_UTILS_OUTCOME_SUCCESS;
  }
  return BMC_UTILS_OUTCOME_ERROR;
}

// On a loop, state k is state l again, so k-1 is the last time of its own: with k = 5 and l = 2,
// time 3 leads to 4 and 4 back to 2. Without a loop, 4 leads to 5, and 5 to the no-loopback value.
int Bmc_Utils_GetSuccTime(int t, int k, int l) {
  if (Bmc_Utils_IsNoLoopback(l)) return t < k ? t + 1 : l;
  return t < k - 1 ? t + 1 : l;
}

namespace {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// The entry's value printed with its format, as long as it takes.
template <typename V>
std::string printed(const char* format, V value) {
  // The first call only measures, the second prints. The format must suit the type V, which the
  // compiler cannot check here.
  const int n = std::snprintf(nullptr, 0, format, value);
  if (n <= 0) return std::string();
  // snprintf also writes a terminator, so the string gets one byte more and gives it back
  // afterwards.
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, value);
  out.resize(static_cast<size_t>(n));
  return out;
}
#pragma GCC diagnostic pop

std::string macro_value(const StringMacroSubst& m) {
  switch (m.kind) {
    case 1:
      // The cast matters: the value travels as a variable argument, and an int conversion in the
      // format needs exactly an int.
      return printed(m.format, static_cast<int>(m.value.integer));
    case 2:
      return printed(m.format, m.value.real);
    default:
      return printed(m.format, m.value.text);
  }
}

}  // namespace

// Symbols are found by plain text search, so "@k" also matches the start of "@kx"; in such a pair
// the longer symbol must come earlier in the table. A null template counts as empty.
std::string Bmc_Utils_ExpandMacrosInFilename(const char* templ, const StringMacroSubst* table, size_t table_len) {
  std::string s = templ != nullptr ? templ : "";
  for (size_t e = 0; e < table_len; ++e) {
    const StringMacroSubst& m = table[e];
    // An empty symbol would match at every position, and the replacement loop would never end.
    if (m.kind == 4 || m.name == nullptr || m.name[0] == '\0') continue;
    const size_t name_len = std::strlen(m.name);
    size_t pos = s.find(m.name);
    // An entry whose symbol does not occur is left before its value is printed, so its format is
    // not used at all.
    if (pos == std::string::npos) continue;
    const std::string value = macro_value(m);
    // The search resumes after the inserted text: an entry never expands
    // its own output.
    while (pos != std::string::npos) {
      // With "@k" printed as "10", "a@k@k" becomes "a10@k"; the search goes on at position 3 and
      // gives "a1010".
      s.replace(pos, name_len, value);
      pos = s.find(m.name, pos + value.size());
    }
  }
  return s;
}

bool Bmc_Utils_ExpandMacrosInFilename(const char* templ, const StringMacroSubst* table, size_t table_len, char* out,
                                      size_t out_size) {
  if (out == nullptr || out_size == 0) return false;
  const std::string name = Bmc_Utils_ExpandMacrosInFilename(templ, table, table_len);
  if (name.size() + 1 > out_size) {
    out[0] = '\0';
    return false;
  }
  std::memcpy(out, name.c_str(), name.size() + 1);
  return true;
}
