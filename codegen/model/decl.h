// The declaration records of the intermediate code: "[v" (objects,
// functions, parameters, autos, typedefs), "[s" and "[u" (structs and
// unions), "[c" (enumerations) and "[n" (source names of a tag and its
// members). Each handler is called after its opening token and reads up to
// and including the closing "]".
#pragma once

struct lex_stream;

void decl_var(lex_stream *s);
void decl_struct(lex_stream *s, bool is_union);
void decl_enum(lex_stream *s);
void decl_names(lex_stream *s);
// Forgets the structs read (a fresh program).
void decl_reset();
// An input file (or library module) begins: its structs without a tag may
// stand for those of earlier ones.
void decl_begin_unit();
