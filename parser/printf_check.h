// Printf-style format checking of calls to functions named by
// "#pragma printf_check", and the feature masks of the formats they use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct symbol;
struct expr_node;

// Expected types the scanner returns.
enum {
  PF_NONE = 0, PF_CHAR = 4, PF_SHORT = 6, PF_INT = 8, PF_LONG = 12, PF_LONGLONG = 14,
  PF_DOUBLE = 20, PF_POINTER = 33, PF_ERROR = 127, PF_CHAR_PTR = 132, PF_SHORT_PTR = 134,
  PF_INT_PTR = 136, PF_LONG_PTR = 140,
};

// With a format, starts a new scan; with null, continues. Returns the
// expected type of the next argument. Feature bits go to `printf_features`.
int printf_format_scan(const char *format, size_t length);
extern uint32_t printf_features;

// Checks the arguments of a call (args from the first one; `fixed` is the
// number of fixed parameters, the format being the last of them).
void printf_check_call(symbol *fn, std::vector<expr_node *> &args, size_t fixed);

// Makes a function printf-like: its calls are checked, and their pointer
// arguments get the qualifiers.
void printf_mark(symbol *fn, uint32_t quals);
// A function declared with external linkage: one of the library's printf
// family (printf, sprintf, vprintf, vsprintf) is analysed whether or not
// <stdio.h> declared it, as C90 lets a program declare it itself; printf
// and sprintf are marked as that header marks them.
void printf_mark_library(symbol *fn);
// A call of one of the family that no format check sees: of vprintf or
// vsprintf, or of a function declared without prototype. Its formats are
// unknown, so the library's printf is built with every feature; inside a
// printf-like function of the program's own whose calls are checked, those
// calls give them instead.
void printf_note_unchecked_use(symbol *fn);
// The name of one of the family, or of a printf-like function, used other
// than to call it: its calls through pointers may use every feature.
void printf_note_name_use(symbol *fn);
// The "[p f" records of the family's functions this file uses.
void printf_write_library_features();
