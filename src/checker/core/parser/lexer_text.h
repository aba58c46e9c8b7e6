// The text of a token as a lexer's message shows it: printable ASCII as
// itself, any other byte (a NUL, a control byte, half of a UTF-8 sequence)
// as \xHH, so that a report never carries raw bytes to the terminal.
#ifndef TELD_CHECKER_CORE_PARSER_LEXER_TEXT_H
#define TELD_CHECKER_CORE_PARSER_LEXER_TEXT_H

#include <cstdio>
#include <string>

inline std::string Parser_shown_token(const char* text, int length) {
  std::string shown;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (const unsigned char* p = bytes; p < bytes + length; ++p) {
    if (*p >= 0x20 && *p < 0x7f) {
      shown += static_cast<char>(*p);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", *p);
      shown += hex;
    }
  }
  return shown;
}

#endif
