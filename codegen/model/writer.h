// The output of phase 6, function by function and for the whole program:
// each function with its entry, its code block by block with the loads and
// stores the register allocation asks for (each statement through code
// selection, cgen_statement), its exit and its FNSIZE, FNBREAK and signat
// lines; then the lines that hand the call graph to the linker (pointer
// areas, FNALIGN, FNCALL, FNROOT, FNARG) and the debug records in the side
// file's order.
#pragma once
#include <vector>

#include "codegen/model/optim.h"

struct func_ctx;
struct symbol;

// The output of one function at the current level.
void write_function(symbol *f);
// A function's code block by block: RA_OUTPUT (regalloc.h) writes it, the
// other modes run it silently to track bank selection.
void write_function_code(func_ctx *ctx, int mode);

// Register-held variables: load into and store from the register the symbol
// lives in (with "-S" comments).
void sym_load_reg(symbol *s);
void sym_store_reg(symbol *s);

// Before the functions: the parameter areas of calls through pointers and
// the FNALIGN lines of the functions that share one.
void write_fnalign_lines();
// The debug side file's records of the functions (in allocation order) and
// the global objects, by file and line.
void write_debug_records(const std::vector<allocation_entry> &order);
// After the functions: FNCALL and FNROOT lines of every level, then FNARG.
void write_call_graph();
void write_argument_edges();
