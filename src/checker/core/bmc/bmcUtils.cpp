// The loopback vocabulary of bounded model checking.
#include "checker/core/bmc/bmcUtils.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checker/core/utils/utils.h"

namespace {
constexpr int kNoLoopback = INT_MIN + 2;
constexpr int kAllLoopbacks = INT_MIN + 3;
}  // namespace

int Bmc_Utils_GetNoLoopback() { return kNoLoopback; }
int Bmc_Utils_GetAllLoopbacks() { return kAllLoopbacks; }
bool Bmc_Utils_IsNoLoopback(int l) { return l == kNoLoopback; }
bool Bmc_Utils_IsAllLoopbacks(int l) { return l == kAllLoopbacks; }
bool Bmc_Utils_IsSingleLoopback(int l) { return l != kNoLoopback && l != kAllLoopbacks; }
bool Bmc_Utils_IsNoLoopbackString(const char* s) { return s != nullptr && std::strcmp(s, "X") == 0; }
bool Bmc_Utils_IsAllLoopbacksString(const char* s) { return s != nullptr && std::strcmp(s, "*") == 0; }
const char* Bmc_Utils_GetAllLoopbacksString() { return "*"; }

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

void Bmc_Utils_ConvertLoopFromInteger(int l, char* buf, int size) {
  buf[size - 1] = '\0';
  const int limit = size - 2;  // the terminator included
  const bool reserved = !Bmc_Utils_IsSingleLoopback(l);
  bool fits = false;
  if (reserved) {
    fits = limit > 1 && std::snprintf(buf, static_cast<size_t>(limit), "%s",
                                      Bmc_Utils_IsAllLoopbacks(l) ? "*" : "X") > 0;
  } else if (limit > 0) {
    const int needed = std::snprintf(buf, static_cast<size_t>(limit), "%d", l);
    fits = needed >= 0 && needed < limit;
  }
  if (!fits) {
    std::fprintf(stderr, "%s:%d:%s: String buffer overflow\n", "core/bmc/bmcUtils", __LINE__, __func__);
    std::exit(5);
  }
}

int Bmc_Utils_RelLoop2AbsLoop(int l, int k) {
  return (l < 0 && Bmc_Utils_IsSingleLoopback(l)) ? l + k : l;
}

int Bmc_Utils_Check_k_l(int k, int l) {
  if (k >= 0 && (!Bmc_Utils_IsSingleLoopback(l) || (l >= 0 && l < k))) {
    return BMC_UTILS_OUTCOME_SUCCESS;
  }
  return BMC_UTILS_OUTCOME_ERROR;
}
