// The driver's option table: every option of tovra18 and the hooks that run
// at fixed points of the processing order, one row each in option_table.def
// (name, order, argument rules, kind, field or handler, help texts), with the
// sub-option rows and the handlers that give them their effect.
#pragma once
#include <cstdint>

struct opt_entry;

// OPTID_<ID> of every row of option_table.def, in its order.
enum driver_option_id {
#define DRIVER_VALUE(ID, ...) OPTID_##ID,
#define DRIVER_ACTION(ID, ...) OPTID_##ID,
#define DRIVER_HOOK(ID, ...) OPTID_##ID,
#include "driver/option_table.def"
};

extern opt_entry driver_options[];

// Every bits and one option takes the sum of its default rows, then the
// fixed defaults replace some of them.
void options_apply_defaults();

// Prints the --memmap summaries of an open map file; set by the summary code.
extern void (*memmap_printer)(const char *path);
