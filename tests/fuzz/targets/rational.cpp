// Fuzz target: the readers of integers of the rational and big numbers.
// The first byte picks the base; a text that reads is printed in that base
// and read back, and must give the same number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "checker/core/utils/QNumber.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int kBases[] = {2, 8, 10, 16, 36};
  const int base = kBases[data[0] % 5];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  QNumber q = QNumber_from_nothing();
  if (QNumber_integer_from_string(text.c_str(), nullptr, base, &q) == 0) {
    char* printed = QNumber_print_integer(&q, base);
    QNumber again = QNumber_from_nothing();
    if (QNumber_integer_from_string(printed, nullptr, base, &again) != 0) std::abort();
    if (!QNumber_operator_equals(&q, &again)) std::abort();
    std::free(printed);
    QNumber_clean_gmp(&again);
  }
  QNumber_clean_gmp(&q);

  BigNumber b = BigNumber_make_number_from_long(0);
  if (BigNumber_assign_number_from_string(text.c_str(), nullptr, base, &b)) {
    char* printed = BigNumber_print_as_number(&b, base);
    BigNumber again = BigNumber_make_number_from_long(0);
    if (!BigNumber_assign_number_from_string(printed, nullptr, base, &again)) std::abort();
    if (!BigNumber_equal(&b, &again)) std::abort();
    std::free(printed);
    BigNumber_free_number(&again);
  }
  BigNumber_free_number(&b);
  return 0;
}
