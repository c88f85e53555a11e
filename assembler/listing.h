// The listing a user reads: each statement with its address and code beside
// its text, and the C source line that the "file" and "line" directives name
// (read from that source) above the code made for it. The "file" and "line"
// directives themselves, the code generator's rule comments and the
// compiler's copies of source lines as comments are left out.
//
// The addresses and the relocated fields are known only once linked: the
// relocatable listing holds them as LISTFIELD records that the final link
// fills in (LISTTEXT for the rest), and the object names it with its final
// name in a LISTRELOC record. Without an object (assembly output), the
// listing is written as text at once, with offsets within each psect and
// the fields as they stand before the link.
#pragma once
#include <cstdio>
#include <string>

#include "assembler/asm.h"

// The relocatable listing; false when a write failed or a record could not
// be made (reported).
bool asm_listing_write_relocatable(asm_state *st, FILE *fp, const char *name, const char *version,
                                   const std::string &title);
// The listing as text, the fields unrelocated; false when a write failed.
bool asm_listing_write_text(asm_state *st, FILE *fp, const char *version, const std::string &title);
