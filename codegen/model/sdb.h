// The two side files of codrel: the debug description file ("sdb") that the
// symbol converter reads for the program's types, variables, functions and
// source positions, and the printf feature list the driver reads to build
// the library's printf with only the features the program uses.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ctype;
struct symbol;

// Opens the debug file for writing; false when it cannot be created.
bool sdb_open(const char *path);
// Renames it into place when every write and the close succeeded; false
// (errno set, nothing left behind) otherwise.
bool sdb_close();
// Drops what was written: the old file stays.
void sdb_abandon();
bool sdb_is_open();
// The name it is being written under at last.
std::string sdb_path();

// The mode, version, edition and chip records.
void sdb_write_header();
// A line marker for the current position when it changed.
void sdb_line_marker();
// The type text of a type, from its back-quote to its closing blank.
std::string sdb_type_text(ctype *t);
// An object's or function's record (nothing for compiler-made symbols, or
// for locals not yet placed).
void sdb_write_variable(symbol *s);
// A typedef's record.
void sdb_write_type_name(symbol *s);
// A struct, union or enum tag's record, with its members or enumerators.
void sdb_write_tag(symbol *tag);
// A function's scope: its record and "{"; at its end "}" with its autos size.
void sdb_open_function(symbol *f);
void sdb_close_function(symbol *f, int end_line, uint32_t autos_size);

// One line "name<tab>word" per object or function with printf features.
void sym_write_feature_list();
// The symbols of the table with a feature word, whatever their kind or
// level: every name the feature list could hold.
std::vector<std::string> sym_feature_names();

void sdb_reset();
