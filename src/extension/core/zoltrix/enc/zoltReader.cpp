// The entry of the native-syntax reader: one scanner and one parser state
// per call, released on every way out.
#include "extension/core/zoltrix/enc/zoltReader.h"

#include <new>
#include <stdexcept>

#include "extension/core/zoltrix/enc/zoltReaderState.h"
#include "zoltparser.hpp"

typedef struct yy_buffer_state* YY_BUFFER_STATE;
int zolt_zoltrixlex_init_extra(ZoltReaderState* extra, void** scanner);
int zolt_zoltrixlex_destroy(void* scanner);
YY_BUFFER_STATE zolt_zoltrix_scan_string(const char* text, void* scanner);

zolt_term zolt_from_zolt_string_ext(zolt_env env, const char* text, std::string* message) {
  ZoltReaderState state;
  state.env = env;
  void* scanner = nullptr;
  if (text == nullptr) {
    state.fail("syntax error");
  } else if (zolt_zoltrixlex_init_extra(&state, &scanner) != 0) {
    state.fail("memory exhausted");
  } else {
    try {
      // The buffer belongs to the scanner and goes with it.
      zolt_zoltrix_scan_string(text, scanner);
      if (zolt_zoltrixparse(scanner, &state) != 0) state.fail("syntax error");
    } catch (const std::bad_alloc&) {
      state.fail("memory exhausted");
    } catch (const std::runtime_error& e) {
      state.fail(e.what());
    }
    zolt_zoltrixlex_destroy(scanner);
  }
  if (!state.error.empty()) {
    if (message != nullptr) *message = state.error;
    return zolt_error_term;
  }
  if (message != nullptr) message->clear();
  return state.result;
}

zolt_term zolt_from_zolt_string(zolt_env env, const char* text) {
  return zolt_from_zolt_string_ext(env, text, nullptr);
}
