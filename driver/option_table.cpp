/*
 * Builds the driver's option table: value rows for options with named choices, the handlers and
 * hooks run when an option is taken, and driver_options itself. option_table.def is included twice
 * with different macros, first to define one help-text constant per option, then to build one
 * entry per row. A value entry points at a drv field and its rows. An action entry or a hook entry
 * points at one of the functions here. Handlers write into drv, the message system, environment
 * variables and the memory spaces. Memory options are checked against the chip's memory before
 * anything changes. options_apply_defaults resets the choice options to their rows' defaults, then
 * overrides some of them with fixed values.
 */
#include "driver/option_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/memspace.h"
#include "common/osdep.h"
#include "common/registry.h"
#include "driver/chipinfo.h"
#include "driver/memory.h"
#include "driver/options.h"
#include "driver/state.h"

// -O and -M values that name no file a user would want.
enum { MSG_OUTPUT_NAMES_FOLDER = 3293, MSG_OUTPUT_LIKE_OPTIMISATION = 3294, MSG_MAP_LIKE_DEPENDENCIES = 3295 };

void (*memmap_printer)(const char *path);

// Sub-option rows, named by the value rows of option_table.def.
static opt_row ide_rows[] = {
    {IDE_MORVEL, "morvel", "Quenlor Software Morvel", nullptr, 0},
    {IDE_STUDIO, "studio", "Chipmaker Studio", nullptr, 0},
    {},
};

// Each row holds a value, ';'-separated names, a description, an unused pointer and a default
// mark; the empty row ends the table.
static opt_row debugger_rows[] = {
    {DEBUGGER_NONE, "none", "No debugger", nullptr, 1},
    {DEBUGGER_ICD2, "icd2", "ICD 2", nullptr, 0},
    {DEBUGGER_ICD3, "icd3", "ICD 3", nullptr, 0},
    {DEBUGGER_REALICE, "realice", "REAL ICE", nullptr, 0},
    {DEBUGGER_PICKIT2, "pickit2", "PICkit 2", nullptr, 0},
    {DEBUGGER_PICKIT3, "pickit3", "PICkit 3", nullptr, 0},
    {},
};

// Negative levels are stored as wrapped unsigned values; warn_hook casts them back, so "-9" gives
// -9.
static opt_row warn_rows[] = {
    {uint32_t(-9), "-9", "Level -9", nullptr, 0}, {uint32_t(-8), "-8", "Level -8", nullptr, 0},
    {uint32_t(-7), "-7", "Level -7", nullptr, 0}, {uint32_t(-6), "-6", "Level -6", nullptr, 0},
    {uint32_t(-5), "-5", "Level -5", nullptr, 0}, {uint32_t(-4), "-4", "Level -4", nullptr, 0},
    {uint32_t(-3), "-3", "Level -3", nullptr, 0}, {uint32_t(-2), "-2", "Level -2", nullptr, 0},
    {uint32_t(-1), "-1", "Level -1", nullptr, 0}, {0, "0", "Level 0", nullptr, 1},
    {1, "1", "Level 1", nullptr, 0},              {2, "2", "Level 2", nullptr, 0},
    {3, "3", "Level 3", nullptr, 0},              {4, "4", "Level 4", nullptr, 0},
    {5, "5", "Level 5", nullptr, 0},              {6, "6", "Level 6", nullptr, 0},
    {7, "7", "Level 7", nullptr, 0},              {8, "8", "Level 8", nullptr, 0},
    {9, "9", "Level 9", nullptr, 0},              {},
};

static opt_row summary_rows[] = {
    {SUMMARY_PSECT, "psect", "Displays memory psect usage", nullptr, 0},
    {SUMMARY_CLASS, "class", "Displays memory class usage", nullptr, 0},
    {SUMMARY_MEM, "mem", "Displays overall memory usage", nullptr, 1},
    {SUMMARY_HEX, "hex", "Displays HEX file usage", nullptr, 0},
    {SUMMARY_FILE, "file", "Summary information is put into a file as well as on screen", nullptr, 0},
    {},
};

// chip_hook matches the chip's errata names against these rows to build the default errata bits.
static opt_row errata_rows[] = {
    {ERRATA_4000, "4000", "Address 4000h boundary", nullptr, 0},
    {ERRATA_FASTINTS, "fastints", "Corrupted fast interrupt shadow registers", nullptr, 0},
    {ERRATA_LFSR, "lfsr", "LFSR instruction memory corruption", nullptr, 0},
    {ERRATA_MINUS40, "minus40", "Faulty table reads at -40 degrees C", nullptr, 0},
    {ERRATA_RESET, "reset", "GOTO instruction at reset vector must be preceded by NOP", nullptr, 0},
    {ERRATA_BSR15, "bsr15", "Peripherals can misbehave if BSR = 15", nullptr, 0},
    {ERRATA_DAW, "daw", "DAW instruction may improperly clear CARRY bit", nullptr, 0},
    {ERRATA_EEDAT, "eedat", "Read EEDAT immediately after setting RD bit", nullptr, 0},
    {ERRATA_EEADR, "eeadr", "Don't set RD immediately after loading EEADR", nullptr, 0},
    {ERRATA_EELVD, "eelvd", "Internal VRef must be enabled to write EEPROM", nullptr, 0},
    {ERRATA_FLLVD, "fllvd", "Internal VRef must be enabled to write flash", nullptr, 0},
    {ERRATA_TBLWTINT, "tblwtint", "Specifically disable interrupt sources during tblwt instruction", nullptr, 0},
    {ERRATA_FW4000, "FW4000", "Writes to flash must target opposite side of 4000h boundary", nullptr, 0},
    {ERRATA_RESETRAM, "resetram", "Data in RAM location can be corrupted if async. reset occurs during write",
     nullptr, 0},
    {},
};

// Each level is its own bit; level 9, asm and space are marked as defaults.
static opt_row opt_rows[] = {
    {0x100, "1", "level 1", nullptr, 0},
    {0x200, "2", "level 2", nullptr, 0},
    {0x400, "3", "level 3", nullptr, 0},
    {0x800, "4", "level 4", nullptr, 0},
    {0x1000, "5", "level 5", nullptr, 0},
    {0x2000, "6", "level 6", nullptr, 0},
    {0x4000, "7", "level 7", nullptr, 0},
    {0x8000, "8", "level 8", nullptr, 0},
    {0x10000, "9", "level 9", nullptr, 1},
    {OPT_ASM, "asm", "Optimize asm code generated from C", nullptr, 1},
    {OPT_ASMFILE, "asmfile", "Optimize assembler files", nullptr, 0},
    {OPT_SPEED, "speed", "Favor code generation for speed over space", nullptr, 0},
    {OPT_SPACE, "space", "Favor code generation for space over speed", nullptr, 1},
    {},
};

// Names separated by ';' are aliases: "s19" selects the same row as "mot".
static opt_row output_rows[] = {
    {OUT_INTEL, "intel;inhx32", "Intel Hex", nullptr, 1},
    {OUT_TEK, "tek;tektronic", "Tektronic Hex", nullptr, 0},
    {OUT_AAHEX, "aahex", "American Automation Hex", nullptr, 0},
    {OUT_MOTOROLA, "mot;motorola;s19", "Motorola Hex", nullptr, 0},
    {OUT_UBROF, "ubrof", "UBROF", nullptr, 0},
    {OUT_BINARY, "bin;binary", "Binary", nullptr, 0},
    {OUT_ELF, "elf", "ELF/DWARF", nullptr, 0},
    {OUT_COD, "cod", ".COD", nullptr, 0},
    {OUT_MCOF, "mcof;mcoff;mpcoff", "PIC COFF", nullptr, 1},
    {OUT_COFF, "cof;coff", "Common Object File Format", nullptr, 0},
    {OUT_LIB, "lib", "library file", nullptr, 0},
    {OUT_LPP, "lpp", "p-code library file", nullptr, 0},
    {OUT_INHX032, "inhx032", "Intel Hex, extend address zero", nullptr, 0},
    {},
};

static opt_row char_rows[] = {
    {1, "unsigned", "char type is unsigned", nullptr, 0},
    {2, "signed", "char type is signed", nullptr, 0},
    {},
};

static opt_row callgraph_rows[] = {
    {CALLGRAPH_STD, "std", "Short form", nullptr, 1},
    {CALLGRAPH_CRIT, "crit", "Critical paths only", nullptr, 0},
    {CALLGRAPH_FULL, "full", "Fully expanded", nullptr, 0},
    {CALLGRAPH_NONE, "none", "None", nullptr, 0},
    {},
};

static opt_row double_rows[] = {
    {DOUBLE_24, "24", "Double type is 24-bits", nullptr, 1},
    {DOUBLE_32, "32", "Double type is 32-bits", nullptr, 0},
    {},
};

// The table marks plib and config as defaults; the fixed defaults then
// replace them with stackwarn.
static opt_row runtime_rows[] = {
    {RUNTIME_INIT, "init", "Initialization of data psects", nullptr, 1},
    {RUNTIME_CLEAR, "clear", "Clearing of bss psects", nullptr, 1},
    {RUNTIME_CLIB, "clib", "Link in C Libraries", nullptr, 1},
    {RUNTIME_KEEP, "keep", "Keep generated runtime startup code", nullptr, 1},
    {RUNTIME_NO_STARTUP, "no_startup", "Do not link in default startup module", nullptr, 0},
    {RUNTIME_STACKWARN, "stackwarn", "Enable stack checking", nullptr, 0},
    {RUNTIME_DOWNLOAD, "download", "Compile a program that will be downloaded via a bootloader", nullptr, 0},
    {RUNTIME_PLIB, "plib", "Link in Peripheral Libraries", nullptr, 1},
    {RUNTIME_CONFIG, "config", "Program the device with default config words", nullptr, 1},
    {},
};

static opt_row emi_rows[] = {
    {1, "bytewrite", "byte write mode", nullptr, 0},
    {2, "byteselect", "byte select mode", nullptr, 0},
    {4, "wordwrite", "word write mode", nullptr, 1},
    {},
};

static opt_row model_rows[] = {
    {1, "s;small", "Small memory model", nullptr, 0},
    {2, "l;large", "Large memory model", nullptr, 1},
    {},
};

static opt_row pointer_rows[] = {
    {1, "16", "16 bit", nullptr, 1},
    {2, "24", "24 bit", nullptr, 0},
    {},
};

// Handlers and hooks, named by the rows of option_table.def.

static void lang_handler(opt_entry *, const char *value) { msg_open_language(lang_lookup(value ? value : "")); }

// With no value it prints the install folder held in the registry. With a value it stores that
// folder's absolute path and exits with status 8 if that fails. It then loads the message file
// from the new folder.
static void setup_handler(opt_entry *, const char *value) {
  show_banner();
  if (!value) {
    reg_result r = reg_get_string_default(REG_ROOT_MACHINE, reg_version_key, "instdir");
    if (r.data) printf("%s\n", static_cast<const char *>(r.data));
    xfree(r.data);
    return;
  }
  bool stored = false;
  // A value that is not a directory leaves `stored` false, so the run exits below.
  if (!os_is_dir(value)) {
    msg(1180, value);
  } else {
    char *folder = os_abs_path(value);
    stored = reg_set_install_dir(folder) == 0;
    xfree(folder);
  }
  if (!stored) {
    msg(883);
    prog_exit(8);
  }
  char *messages = reg_install_path(REG_DIR_DAT, "en_msgs.txt");
  msg_load_file(messages);
  xfree(messages);
  msg(881, value);
}

static void init_hook(opt_entry *, const char *) { driver_init(); }

// Sets the environment variables as well as the driver's own formats, so later passes use the same
// formats.
static void set_formats(const char *error, const char *warning, const char *message) {
  drv.formats_in_force = true;
  os_setenv("ZVQ_ERR_FORMAT", error);
  os_setenv("ZVQ_WARN_FORMAT", warning);
  os_setenv("ZVQ_MSG_FORMAT", message);
  msg_set_formats(error, warning, message);
  msg_set_format_mode(1);
}

static void ide_hook(opt_entry *, const char *) {
  // Any other IDE value leaves the formats as they are.
  if (drv.ide == IDE_MORVEL)
    set_formats("Error #%n: %f; %l: %s", "Warning #%n: %f; %l: %s", "Advisory #%n: %f; %l: %s");
  else if (drv.ide == IDE_STUDIO)
    set_formats("Error[%n] %f %l : %s", "Warning[%n] %f %l : %s", "Advisory[%n] %f %l : %s");
}

// The file is opened once the inputs are known, so that naming a source
// cannot empty it (check_output_names).
static void error_file_handler(opt_entry *, const char *value) {
  drv.formats_in_force = true;
  // A leading '+' means append; a lone "+" names no file and is ignored.
  bool append = value[0] == '+';
  if (append && !value[1]) return;
  drv.error_file_name = append ? value + 1 : value;
  drv.error_file_append = append;
}

static void help_handler(opt_entry *, const char *value) { opt_help(driver_options, value); }

static void msgdisable_handler(opt_entry *entry, const char *value) {
  if (!value) {
    msg(906, opt_display_name(entry));
    return;
  }
  drv.msgdisable = value;
  drv.msgdisable_given = true;
  msg_disable_list(value);
}

static void format_handler(opt_entry *entry, const char *value) {
  drv.formats_in_force = true;
  if (!value) return;
  // The option's id chooses which of the three environment variables gets the value.
  const char *variable = entry->id == OPTID_ERRFORMAT    ? "ZVQ_ERR_FORMAT"
                         : entry->id == OPTID_WARNFORMAT ? "ZVQ_WARN_FORMAT"
                                                         : "ZVQ_MSG_FORMAT";
  os_setenv(variable, value);
  msg_set_format_mode(1);
  msg_set_formats(nullptr, nullptr, nullptr);
}

// Each repetition of the option raises the level by one.
static void verbose_handler(opt_entry *, const char *) { drv.verbose++; }

static void warn_hook(opt_entry *, const char *) { msg_set_warn_level(int32_t(drv.warn)); }

static int print_chip(void *, chip_record *chip) {
  // One "name:romsize:ramsize" line per chip, both sizes in hex, matching the header line that
  // chipinfo_handler prints.
  printf("%s:%lX:%lX\n", chip->name, (unsigned long)chip->rom_size, (unsigned long)chip->ram_size);
  return 0;
}

static void chipinfo_handler(opt_entry *, const char *) {
  printf(";name:romsize:ramsize\n");
  chipinfo_enum(drv.chip_db.c_str(), nullptr, print_chip);
  fflush(stdout);
}

static void ver_handler(opt_entry *, const char *) {
  show_banner();
  print_product_banner();
  fflush(stdout);
}

// The summaries need the chip's memory classes, which exist only once every
// option has been taken: the run ends after they are printed
// (driver_check_options).
static void memmap_handler(opt_entry *, const char *value) { drv.memmap_file = value; }

// --getoption=APP,file and --setoption=APP,file name a pass by a part of its
// name; the cross-reference lister (the last pass) has nothing to set.
static void pass_option_handler(opt_entry *entry, const char *value) {
  // The text before the first comma names the pass, the rest is the file.
  const char *comma = strchr(value, ',');
  if (!comma) {
    msg(904, opt_display_name(entry));
    return;
  }
  std::string app(value, comma);
  bool get = entry->id == OPTID_GETOPTION;
  // Getting may pick any pass, setting every pass but the last.
  int last = get ? PASS_COUNT - 1 : PASS_COUNT - 2;
  int pass = -1;
  // The first pass, in table order, whose name contains the text ignoring case wins; an empty name
  // matches no pass.
  for (int i = 0; i <= last && pass < 0 && !app.empty(); i++)
    if (strcasestr(pass_names[i], app.c_str())) pass = i;
  if (pass < 0) {
    msg(905, app.c_str(), opt_display_name(entry));
    return;
  }
  drv.pass_option_files[pass] = comma + 1;
  // Getting also silences the run's normal output.
  if (get) {
    drv.getoption = true;
    drv.quiet = 1;
  } else {
    drv.setoption = true;
  }
}

static void chip_handler(opt_entry *, const char *value) {
  // The old chip's memory and record go before the lookup, so no earlier chip survives a change of
  // chip.
  memory_reset();
  chip_free(drv.chip);
  drv.chip = chipinfo_find(drv.chip_db.c_str(), value);
  // Nothing can be built for an unknown chip.
  if (!drv.chip) prog_exit(1);
}

// No chip ends the run; the chip's errata become --errata's defaults.
static void chip_hook(opt_entry *, const char *) {
  if (!drv.chip) {
    msg(902, "TOVRA18");
    prog_exit(1);
  }
  if (!drv.chip->errata) return;
  uint32_t bits = 0;
  std::string list = drv.chip->errata;
  // Names are separated by ',' or ';'. "lfsr;daw" sets ERRATA_LFSR | ERRATA_DAW, and a name
  // matching no row adds nothing.
  for (size_t start = 0; start <= list.size();) {
    size_t end = list.find_first_of(",;", start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    for (const opt_row *r = errata_rows; r->names; r++)
      if (opt_name_matches(r->names, name.c_str())) bits |= r->value;
    start = end + 1;
  }
  // These bits become the errata option's value.
  opt_set_value(opt_find(driver_options, OPTID_ERRATA), bits);
}

static void program_classes_hook(opt_entry *, const char *) { build_program_classes(); }

// Copies the named space's ranges into this space's classes.
static void take_space_ranges(mem_space *to, mem_space *from, bool keep) {
  // Merges every defined range of every class in `from` into one list. Each class of `to` then
  // receives the whole list, after its own defined ranges are dropped unless `keep` is set.
  mem_range *ranges = nullptr;
  for (mem_class *c = from->classes; c; c = c->next)
    for (mem_range *r = c->ranges[RNG_DEFINED]; r; r = r->next) rng_add(&ranges, r->lo, r->hi, 0, 1);
  for (mem_class *c = to->classes; c; c = c->next) {
    if (!keep) {
      rng_free(c->ranges[RNG_DEFINED]);
      c->ranges[RNG_DEFINED] = nullptr;
    }
    for (mem_range *r = ranges; r; r = r->next) cls_add_range(c, RNG_DEFINED, r->lo, r->hi, 0);
  }
  rng_free(ranges);
}

// Every range of a memory option is checked against the chip's memory.
struct range_check {
  mem_option which;
  bool fits;
};

// The &= means one range outside the chip's memory spoils the whole value.
static void check_range(void *target, uint32_t lo, uint32_t hi) {
  range_check *check = static_cast<range_check *>(target);
  check->fits &= memory_range_check(check->which, lo, hi);
}

// A value is checked before it empties the space, so that a mistyped one
// leaves the chip's memory as it was.
static void rom_ram_handler(opt_entry *entry, const char *value) {
  bool rom = entry->id == OPTID_ROM;
  // --rom works on the "code" space, --ram on the "data" space.
  mem_space *own = ms_find(mem_spaces, rom ? "code" : "data");
  void *option = reinterpret_cast<void *>(intptr_t(rom ? MEMOPT_ROM : MEMOPT_RAM));
  std::string rest = value;
  bool keep = false;
  // "default" alone leaves the chip's memory as it is; "default,..." and "+..." add to it instead
  // of replacing it.
  if (strncasecmp(value, "default", 7) == 0) {
    if (value[7] == 0) return;
    if (value[7] != ',') {
      msg(906, opt_display_name(entry));
      return;
    }
    keep = true;
    rest = value + 8;
  } else if (value[0] == '+') {
    keep = true;
    rest = value + 1;
  }
  mem_space *named = nullptr;
  // A '-' marks a list of ranges; otherwise the value names another memory space.
  bool ranges = rest.find('-') != std::string::npos;
  // An empty value or "none" empties the space, unless `keep` is set, in which case nothing
  // changes.
  bool none = rest.empty() || strcasecmp(rest.c_str(), "none") == 0;
  // The first parse, with no callbacks, only checks the syntax.
  if (!none && ranges && !range_list_parse(rest.c_str(), nullptr, nullptr, nullptr)) {
    msg(906, opt_display_name(entry));
    return;
  }
  range_check check{rom ? MEMOPT_ROM : MEMOPT_RAM, true};
  // The second parse checks each range against the chip before anything is changed.
  if (!none && ranges) range_list_parse(rest.c_str(), &check, check_range, check_range);
  if (!check.fits) return;
  if (!none && !ranges) {
    named = ms_find(mem_spaces, rest.c_str());
    if (!named) {
      msg(907, rest.c_str(), opt_display_name(entry));
      return;
    }
    // Copying a space into itself, or into a space the chip lacks, is refused.
    if (named == own || !own) {
      msg(906, opt_display_name(entry));
      return;
    }
  }
  // The space is emptied only after every check has passed.
  if (!keep && own) ms_reset(own);
  if (none) return;
  if (ranges) {
    // The third parse applies the ranges.
    range_list_parse(rest.c_str(), option, rom_ram_add, rom_ram_reserve);
    return;
  }
  // Both spaces stay: the rest of the build needs its program and data space.
  take_space_ranges(own, named, keep);
}

static void error_limit_hook(opt_entry *, const char *) {
  // A limit of zero leaves the message system's limit as it is.
  if (drv.errors) msg_set_error_limit(drv.errors);
}

static void symbols_handler(opt_entry *, const char *value) {
  // "off" turns the symbol file off and clears its name; another value names the file; no value
  // leaves it off and unnamed.
  drv.symbol_off = value && strcasecmp(value, "off") == 0;
  drv.symbol_file = value && !drv.symbol_off ? value : "";
}

static void pass1_handler(opt_entry *, const char *) { drv.pass1 = drv.compile_only = 1; }

static void pre_handler(opt_entry *, const char *) { drv.pre_only = drv.compile_only = 1; }

static void cross_ref_handler(opt_entry *, const char *value) {
  drv.cross_ref = 1;
  if (value) drv.cross_ref_file = value;
}

// The match is exact and case-sensitive.
static bool one_of(const char *value, std::initializer_list<const char *> words) {
  for (const char *w : words)
    if (strcmp(value, w) == 0) return true;
  return false;
}

// -O names the output file here; a GCC user's -O2 would quietly name it
// 2.hex, so what it does here is said.
static void output_name_handler(opt_entry *, const char *value) {
  const char *name = os_basename(value);
  // A value whose last part is empty, "." or "..", such as "out/", names a folder and is refused.
  if (!*name || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
    msg(MSG_OUTPUT_NAMES_FOLDER, value);
    return;
  }
  set_output_name(value);
  // The name is still used: -O2 sets the output name to "2" and then warns.
  if (one_of(value, {"0", "1", "2", "3", "s", "fast", "g", "z"}))
    msg(MSG_OUTPUT_LIKE_OPTIMISATION, value, drv.out_name.c_str());
}

static void outdir_handler(opt_entry *, const char *value) { set_output_dir(value); }

static void objdir_handler(opt_entry *, const char *value) {
  if (!os_is_dir(value)) {
    msg(1180, value);
    return;
  }
  // The folder is stored as an absolute path.
  char *folder = os_abs_path(value);
  drv.obj_dir = folder;
  drv.obj_dir_set = true;
  xfree(folder);
}

static void strict_handler(opt_entry *entry, const char *) {
  msg(913, opt_display_name(entry));
  drv.strict = 1;
}

static void linker_handler(opt_entry *, const char *value) {
  if (!value) return;
  // A value starting with '-' is passed to the linker; anything else is both a link input and a
  // library for the code generator.
  if (value[0] == '-') {
    drv.linker_options.push_back(value);
  } else {
    drv.link_inputs.push_back(value);
    drv.cg_libraries.push_back(value);
  }
}

static void user_pp_arg(const std::string &arg) {
  // Records where the user's argument sits in pp_args, so it can be told apart from the arguments
  // the driver adds.
  drv.user_pp_args.push_back(drv.pp_args.size());
  drv.pp_args.push_back(arg);
}

static void define_handler(opt_entry *, const char *value) {
  user_pp_arg(std::string("-D") + value);
  // Any name starting with __DEBUG, such as "__DEBUG=1", marks a debug build.
  if (strncmp(value, "__DEBUG", 7) == 0) drv.debug_build = true;
}

static void include_handler(opt_entry *, const char *value) { user_pp_arg(std::string("-I") + value); }

static void undefine_handler(opt_entry *, const char *value) { user_pp_arg(std::string("-U") + value); }

// -M names the map file here; GCC's dependency options (-MMD, -MD, -MF
// ...) would name one "MD", "D" or "F".
static void map_handler(opt_entry *, const char *value) {
  // The map is wanted even without a name; a value that looks like a dependency option still
  // becomes the map file's name, with a warning.
  drv.map_wanted = true;
  if (value) drv.map_file = value;
  if (value && one_of(value, {"M", "D", "MD", "F", "T", "Q", "P", "G"}))
    msg(MSG_MAP_LIKE_DEPENDENCIES, value, value);
}

// --fill=code[@start-end[,data]]: a range given goes to the hex merger as
// it stands, so it is checked here.
static void fill_handler(opt_entry *entry, const char *value) {
  // A value without '@' is taken unchecked. Otherwise, in "FF@100-1FF,...", the range 0x100 to
  // 0x1FF must be followed by nothing or a ',' and must fit in the chip's memory.
  if (const char *at = strchr(value, '@')) {
    const char *p = at + 1;
    uint32_t lo, hi;
    if (!hex_read(p, lo) || *p++ != '-' || !hex_read(p, hi) || (*p && *p != ',')) {
      msg(906, opt_display_name(entry));
      return;
    }
    if (!memory_range_check(MEMOPT_FILL, lo, hi)) return;
  }
  drv.fill_given = true;
  drv.fill = value;
}

// The hex merger's serial code, code[+|-step]@address[+|-interval][rN]:
// the bytes it writes and the addresses its copies span.
struct serial_code {
  // address and length describe the first copy; lo and hi are the span of all copies, 64-bit so
  // that spans below zero or past 32 bits can still be checked.
  uint32_t address, length;
  int64_t lo, hi;
};

static bool serial_parse(const char *value, serial_code &out) {
  // Counts the code's hex digits; a step after the code is read only to check its syntax.
  const char *p = value;
  uint32_t digits = 0;
  while (isxdigit(uint8_t(*p))) p++, digits++;
  uint32_t step;
  if ((*p == '+' || *p == '-') && !hex_read(++p, step)) return false;
  if (digits == 0 || *p++ != '@' || !hex_read(p, out.address)) return false;
  // Two digits per byte, rounded up: 4 digits give 2 bytes, 3 digits also give 2.
  out.length = (digits + 1) / 2;
  // Without an interval the copies follow each other directly.
  int64_t interval = out.length;
  if (*p == '+' || *p == '-') {
    bool down = *p++ == '-';
    uint32_t n;
    if (!hex_read(p, n)) return false;
    interval = down ? -int64_t(n) : int64_t(n);
  }
  long copies = 1;
  if (*p == 'r' || *p == 'R') {
    char *end;
    errno = 0;
    // Decimal, or hexadecimal after "0x", as the hex merger reads it.
    int base = p[1] == '0' && (p[2] == 'x' || p[2] == 'X') ? 16 : 10;
    copies = strtol(p + 1, &end, base);
    // No digits, overflow, or fewer than one copy is refused.
    if (end == p + 1 || errno || copies < 1) return false;
    p = end;
  }
  if (*p) return false;
  // Past 2^31 copies of a step of at least 1 the span leaves every space,
  // and the product stays within 64 bits.
  int64_t last = int64_t(out.address) + std::min<int64_t>(copies - 1, INT64_C(1) << 31) * interval;
  out.lo = std::min<int64_t>(out.address, last);
  out.hi = std::max<int64_t>(out.address, last) + out.length - 1;
  return true;
}

// The first copy's addresses are taken from program memory.
static void serial_handler(opt_entry *entry, const char *value) {
  serial_code code;
  if (!serial_parse(value, code)) {
    msg(906, opt_display_name(entry));
    return;
  }
  // At most 8 bytes, that is 16 hex digits, are accepted.
  if (code.length > 8) {
    msg(1204, opt_display_name(entry), 8);
    return;
  }
  if (!memory_range_check(MEMOPT_SERIAL, code.lo, code.hi)) return;
  drv.serial_given = true;
  drv.serial = value;
  drv.serial_address = code.address;
  // Only the first copy's bytes are reserved.
  rom_ram_reserve(reinterpret_cast<void *>(intptr_t(MEMOPT_SERIAL)), code.address,
                  code.address + code.length - 1);
}

static void codeoffset_handler(opt_entry *, uint32_t value) {
  if (!memory_range_check(MEMOPT_CODEOFFSET, value, value)) return;
  drv.code_offset = value;
  if (drv.chip) drv.chip->code_offset = value;
  // An offset of 0x200 marks 0 to 0x1FF used in the CODE class; an offset of zero reserves
  // nothing.
  if (mem_class *code = ms_find_class(mem_spaces, "CODE"); code && value) cls_add_range(code, RNG_USED, 0, value - 1, 0);
}

// An empty text and trailing characters are refused; base 0 lets strtol accept a 0x prefix or a
// leading 0 for octal.
static bool whole_number(const std::string &text, int base, long &out) {
  if (text.empty()) return false;
  char *end;
  errno = 0;
  out = strtol(text.c_str(), &end, base);
  return *end == 0 && errno == 0;
}

// A hexadecimal number of 32 bits and nothing else.
static bool whole_hex(const std::string &text, uint32_t &out) {
  const char *p = text.c_str();
  return hex_read(p, out) && *p == 0;
}

// --checksum=start-end@destination[,width=n][,algorithm=n][,offset=x]
static void checksum_handler(opt_entry *, const char *value) {
  checksum_spec spec{false, 0, 0, 0, -2, 1, 0};
  const char *p = value;
  // Each missing or malformed part of the range has its own message.
  if (!hex_read(p, spec.start)) {
    msg(1241, "--checksum");
    return;
  }
  if (*p++ != '-' || !hex_read(p, spec.end)) {
    msg(1242, "--checksum");
    return;
  }
  if (*p++ != '@' || !hex_read(p, spec.destination)) {
    msg(1243, "--checksum");
    return;
  }
  std::string rest = p;
  // Comma-separated items; empty ones are skipped, and an unknown or out-of-range item is reported
  // while parsing goes on.
  for (size_t start = 0; start < rest.size();) {
    size_t end = rest.find(',', start);
    if (end == std::string::npos) end = rest.size();
    std::string item = rest.substr(start, end - start);
    start = end + 1;
    if (item.empty()) continue;
    long number;
    uint32_t offset;
    // The hex merger stores results of 1 to 4 bytes.
    if (strncasecmp(item.c_str(), "width=", 6) == 0 && whole_number(item.substr(6), 10, number) && number >= -4 &&
        number <= 4)
      spec.width = int(number);
    else if (strncasecmp(item.c_str(), "algorithm=", 10) == 0 && whole_number(item.substr(10), 0, number) &&
             number >= INT_MIN && number <= INT_MAX)
      spec.algorithm = uint32_t(number);
    else if (strncasecmp(item.c_str(), "offset=", 7) == 0 && whole_hex(item.substr(7), offset))
      spec.offset = offset;
    else
      msg(1236, "--checksum", item.c_str());
  }
  if (!memory_range_check(MEMOPT_CHECKSUM, spec.start, spec.end)) return;
  // The width's sign does not change the byte count: -2 and 2 both reserve 2 bytes.
  uint32_t bytes = uint32_t(spec.width < 0 ? -spec.width : spec.width);
  // The result's bytes must fit too: destination 0x7FFE with width 2 reserves 0x7FFE and 0x7FFF. A
  // width of zero reserves nothing.
  if (bytes && !memory_range_check(MEMOPT_CHECKSUM, spec.destination, int64_t(spec.destination) + bytes - 1))
    return;
  spec.given = true;
  drv.checksum = spec;
  if (bytes)
    rom_ram_reserve(reinterpret_cast<void *>(intptr_t(MEMOPT_CHECKSUM)), spec.destination,
                    spec.destination + bytes - 1);
}

// Short names for the flag columns of option_table.def.
enum { R = OPT_ARG_REQUIRED, O = OPT_ARG_OPTIONAL, T = OPT_TERMINAL };

// First inclusion: one help-text constant per value or action row; hooks have none.
#define DRIVER_VALUE(ID, name, order, flags, kind, field, rows, short_help, long_help) \
  static constexpr opt_help_text help_##ID = {short_help, long_help};
#define DRIVER_ACTION(ID, name, order, flags, kind, handler, short_help, long_help) \
  static constexpr opt_help_text help_##ID = {short_help, long_help};
#define DRIVER_HOOK(ID, order, hook)
#include "driver/option_table.def"

// An option without help texts stays out of the listing.
static constexpr const opt_help_text *help_or_none(const opt_help_text &help) {
  // Help is shown when either text exists.
  return help.short_text || help.long_text ? &help : nullptr;
}

// The handler's type says where the framework finds it.
static constexpr opt_entry action_entry(uint32_t id, const char *name, int32_t order, uint32_t flags, uint32_t kind,
                                        opt_handler_fn handler, const opt_help_text *help) {
  // Overload resolution puts a string handler in one slot and a hex-number handler in the next.
  return {id, name, order, flags, kind, nullptr, handler, nullptr, nullptr, nullptr, nullptr, help, 0};
}
static constexpr opt_entry action_entry(uint32_t id, const char *name, int32_t order, uint32_t flags, uint32_t kind,
                                        opt_hex_fn handler, const opt_help_text *help) {
  return {id, name, order, flags, kind, nullptr, nullptr, handler, nullptr, nullptr, nullptr, help, 0};
}

// Second inclusion: value rows point at their drv field and rows, actions at their handler, and
// hooks carry no name and no help. options_apply_defaults stops at the first entry with order 0,
// so the empty closing entry ends the table.
constinit opt_entry driver_options[] = {
#define DRIVER_VALUE(ID, name, order, flags, kind, field, rows, short_help, long_help) \
  {OPTID_##ID, name, order, flags, kind, &drv.field, nullptr, nullptr, nullptr, nullptr, rows, help_or_none(help_##ID), 0},
#define DRIVER_ACTION(ID, name, order, flags, kind, handler, short_help, long_help) \
  action_entry(OPTID_##ID, name, order, flags, kind, handler, help_or_none(help_##ID)),
#define DRIVER_HOOK(ID, order, hook) action_entry(OPTID_##ID, nullptr, order, 0, OPT_HANDLER, hook, nullptr),
#include "driver/option_table.def"
    {},
};

void options_apply_defaults() {
  // Only bit-set and one-of options have row defaults to restore.
  for (opt_entry *e = driver_options; e->order != 0; e++)
    if (e->kind == OPT_BITS || e->kind == OPT_BITS_PLAIN || e->kind == OPT_ONE) opt_reset_default(e);
  static const struct {
    uint32_t id;
    uint32_t value;
  } fixed[] = {
      {OPTID_DOUBLE, DOUBLE_24},
      {OPTID_OUTPUT, OUT_INTEL | OUT_MCOF},
      {OPTID_POINTER_SIZE, 1},
      {OPTID_MODEL, 2},
      {OPTID_EMI, 4},
      {OPTID_RUNTIME, RUNTIME_INIT | RUNTIME_CLEAR | RUNTIME_CLIB | RUNTIME_KEEP | RUNTIME_STACKWARN},
      {OPTID_DEBUGGER, DEBUGGER_NONE},
  };
  // The fixed values replace the row defaults. For the runtime option, plib and config drop out
  // and stackwarn comes in.
  for (const auto &f : fixed) opt_set_value(opt_find(driver_options, f.id), f.value);
}
