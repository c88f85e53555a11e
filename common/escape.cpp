/*
 * Decodes one C escape, for byte and 16-bit text alike through one template, and quotes control
 * characters so that text stays on one line.
 */
#include "common/escape.h"

#include <cstdio>
#include <type_traits>

namespace {

// The value of an ASCII hexadecimal digit, or -1.
int hex_value(uint32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}

bool is_octal(uint32_t c) { return c >= '0' && c <= '7'; }

template <typename Unit>
uint32_t decode(const Unit *&p, const Unit *end, const escape_rules &rules) {
  auto unit = [](Unit u) { return uint32_t(std::make_unsigned_t<Unit>(u)); };
  uint32_t c = unit(*p++);
  switch (c) {
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case 'x': {
      uint32_t v = 0;
      // Digits stop at end or at a non-hex character; an "x" followed by no digits gives 0.
      for (int k = 0; (rules.hex_digits == 0 || k < rules.hex_digits) && p < end && hex_value(unit(*p)) >= 0; k++)
        v = v * 16 + uint32_t(hex_value(unit(*p++)));
      return v & rules.value_mask;
    }
  }
  // The first digit is c itself, so at most two more are read: "101" gives 65, which value_mask
  // then cuts.
  if (is_octal(c)) {
    uint32_t v = c - '0';
    for (int k = 1; k < 3 && p < end && is_octal(unit(*p)); k++) v = v * 8 + (unit(*p++) - '0');
    return v & rules.value_mask;
  }
  return c;
}

}  // namespace

uint32_t escape_decode(const char *&p, const char *end, const escape_rules &rules) {
  return decode(p, end, rules);
}

uint32_t escape_decode(const uint16_t *&p, const uint16_t *end, const escape_rules &rules) {
  return decode(p, end, rules);
}

std::string escape_controls(const std::string &text) {
  std::string shown;
  for (char c : text) {
    // The cast lets bytes 0x80 and above through unchanged; those below a space, and 0x7F, become
    // \ooo, so a newline becomes \012.
    if ((unsigned char)c >= ' ' && c != 0x7F) {
      shown += c;
      continue;
    }
    char octal[5];
    snprintf(octal, sizeof octal, "\\%03o", (unsigned char)c);
    shown += octal;
  }
  return shown;
}
