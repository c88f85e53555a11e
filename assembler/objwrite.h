// Writes the assembled module as an object file.
//
// Records, in this order: IDENT (little-endian maps, machine "PIC18",
// version 3.5); per psect PSECT, XPSECT and, with a limit, PSECTLIM; the code
// and data as TEXT records, each followed by the RELOC record of its fields;
// SYM; SIGNAT; FNCONF; FNINFO; FNGROUP; LISTRELOC (with a listing);
// ABSRANGE; START; END.
#pragma once
#include <cstdio>

#include "assembler/asm.h"
#include "objfile/io.h"

// False after a message.
bool asm_write_object(asm_state *st, FILE *fp, const char *name);
// The IDENT record alone (a relocatable listing begins with it).
void asm_write_ident(io_writer *w);
