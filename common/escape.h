// C escape sequences, the text after a backslash: the letters a b f n r t v,
// octal of one to three digits, hexadecimal after "x". Any other character
// stands for itself and nothing is reported. The parser reads bytes and the
// preprocessor 16-bit units, and they take hexadecimal digits and cut values
// differently, so each caller gives its rules.
#pragma once
#include <cstdint>
#include <string>

struct escape_rules {
  int hex_digits;       // most digits taken after "x"; 0 takes every one that follows
  uint32_t value_mask;  // a numeric escape's value is cut to these bits
};

// Decodes the escape at p, leaving p after it. The first unit is read
// whatever end says (the caller has seen it); the digits that follow stop
// at end.
uint32_t escape_decode(const char *&p, const char *end, const escape_rules &rules);
uint32_t escape_decode(const uint16_t *&p, const uint16_t *end, const escape_rules &rules);

// The text with each control character as \ooo, so that it stays on one line
// of a text file (a newline in a file name would end an assembler comment or
// directive and start a line of its own). Other bytes stand as they are.
std::string escape_controls(const std::string &text);
