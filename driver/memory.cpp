/*
 * Holds the list of memory spaces the linker options are built from, and fills their classes with
 * address ranges. The chip description arrives through chip_size_hook and chip_range_hook, which
 * add RAM, COMRAM and EEDATA ranges and keep the ROM range and the debugger ranges in file-level
 * lists. --rom and --ram ranges are checked by memory_range_check and applied by rom_ram_add or
 * rom_ram_reserve. build_program_classes and build_memory_classes derive the remaining classes
 * (program-space classes, banks, NVRAM, ID and configuration) from the classes those calls filled.
 * memory_reset empties all of it for the next chip.
 */
#include "driver/memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/memspace.h"
#include "driver/chipinfo.h"
#include "driver/state.h"

// Head of the linked list of spaces; linkpass.cpp looks up "code" and "data" in it.
mem_space *mem_spaces;

// The PIC18's address limits: a 21-bit program counter, 12-bit file
// register addresses; the image holds ID locations, configuration words and
// EEPROM data above the program space.
static const uint32_t PROGRAM_SPACE_TOP = 0x1FFFFF;
static const uint32_t DATA_SPACE_TOP = 0xFFF;
static const uint32_t IDLOC_LO = 0x200000, IDLOC_HI = 0x200007;
static const uint32_t CONFIG_LO = 0x300000, CONFIG_HI = 0x30000D;
static const uint32_t EEPROM_LO = 0xF00000;

// The chip's ROM range list (ROMSIZE) and the debugger ranges by selector.
static mem_range *chip_rom;
// Indexed by chip range selector; chip_range_hook fills only indexes above 0.
static mem_range *debug_ranges[CHIP_RANGE_REALICE_RAM + 1];

static mem_space *space(const char *name) { return ms_find(mem_spaces, name); }

static mem_class *class_in(const char *space_name, const char *name) {
  return ms_class_find_or_add(space(space_name), name, UNIT_BYTE, -1, 0);
}

static mem_class *existing(const char *name) { return ms_find_class(mem_spaces, name); }

// Adds lo..hi in pieces that never cross a multiple of the boundary; with no
// boundary the range goes in whole and joins its neighbours.
static void add_split(mem_class *cls, int list, uint32_t lo, uint32_t hi, uint32_t boundary) {
  // A missing class or a reversed range adds nothing. The loop counts in 64 bits so that a = end +
  // 1 cannot wrap at 0xFFFFFFFF. With lo 0x3F00, hi 0x4100 and boundary 0x100 it adds 3F00-3FFF,
  // 4000-40FF and 4100-4100. a | (boundary - 1) finds a block end only for powers of two, which is
  // what every caller here passes.
  if (!cls || hi < lo) return;
  if (!boundary) {
    cls_add_range(cls, list, lo, hi, 0);
    return;
  }
  for (uint64_t a = lo; a <= hi;) {
    uint64_t end = a | (boundary - 1);
    if (end > hi) end = hi;
    cls_add_range(cls, list, uint32_t(a), uint32_t(end), boundary);
    a = end + 1;
  }
}

// Under ERRATA_4000, CODE pieces never cross a multiple of 0x4000.
static uint32_t code_split() { return (drv.errata & ERRATA_4000) ? 0x4000 : 0; }

static bool has_ranges(const mem_class *cls) { return cls && cls->ranges[RNG_DEFINED]; }

mem_space *eeprom_space_new() { return ms_new(&mem_spaces, "eedata", "EEPROM space", 2); }

void memory_spaces_new() {
  ms_new(&mem_spaces, "code", "Program space", 2);
  ms_new(&mem_spaces, "data", "Data space", 2);
  eeprom_space_new();
}

// The spaces themselves stay on the list; only their contents and the file-level ROM and debugger
// lists are cleared.
void memory_reset() {
  for (mem_space *s = mem_spaces; s; s = s->next) ms_reset(s);
  rng_free(chip_rom);
  chip_rom = nullptr;
  for (mem_range *&list : debug_ranges) {
    rng_free(list);
    list = nullptr;
  }
}

void chip_size_hook(chip_record *, int selector, uint32_t size) {
  // A zero size adds nothing, which also keeps size - 1 from wrapping to 0xFFFFFFFF.
  if (size == 0) return;
  switch (selector) {
    case CHIP_SIZE_ROM:
      rng_free(chip_rom);
      chip_rom = nullptr;
      // Each ROM size replaces the earlier list, so chip_rom holds one range.
      rng_add(&chip_rom, 0, size - 1, 0, 1);
      break;
    case CHIP_SIZE_RAM:
      // A RAM size of 0x600 gives RAM the pieces 0-FF up to 500-5FF, while BIGRAM gets 0-5FF
      // whole.
      add_split(class_in("data", "RAM"), RNG_DEFINED, 0, size - 1, 0x100);
      add_split(class_in("data", "BIGRAM"), RNG_DEFINED, 0, size - 1, 0);
      break;
    case CHIP_SIZE_EEPROM:
      add_split(class_in("eedata", "EEDATA"), RNG_DEFINED, EEPROM_LO, EEPROM_LO + size - 1, 0);
      break;
  }
}

void chip_range_hook(chip_record *, int selector, uint32_t lo, uint32_t hi) {
  // Common ranges go into COMRAM; debugger ranges pile up in their selector's list.
  if (selector == CHIP_RANGE_COMMON)
    add_split(class_in("data", "COMRAM"), RNG_DEFINED, lo, hi, 0);
  else if (selector > 0 && selector <= CHIP_RANGE_REALICE_RAM)
    rng_add(&debug_ranges[selector], lo, hi, 0, 1);
}

// The program-space classes of one ROM range.
static void add_rom_range(uint32_t lo, uint32_t hi, uint32_t smallconst_lo) {
  // SMALLCONST starts at smallconst_lo in 256-byte pieces, and MEDIUMCONST is cut at 64K
  // boundaries.
  add_split(class_in("code", "CODE"), RNG_DEFINED, lo, hi, code_split());
  add_split(class_in("code", "CONST"), RNG_DEFINED, lo, hi, 0);
  add_split(class_in("code", "SMALLCONST"), RNG_DEFINED, smallconst_lo, hi, 0x100);
  add_split(class_in("code", "MEDIUMCONST"), RNG_DEFINED, lo, hi, 0x10000);
}

// A --ram range from this address on lies above the program memory: RAM on
// the external bus, in program space. The largest 64-bit value when there is
// no program memory to be above.
static uint64_t external_ram_start() {
  mem_class *code = existing("CODE");
  // With CODE's free top at 0x7FFF, external RAM starts at 0x8000.
  return has_ranges(code) ? uint64_t(cls_free_top(code)) + 1 : UINT64_MAX;
}

struct address_extent {
  int64_t lo, hi;
};

static const char *const option_names[] = {"--rom", "--ram", "--serial", "--checksum", "--fill", "--codeoffset"};

static std::vector<address_extent> option_extents(mem_option which) {
  switch (which) {
    case MEMOPT_ROM:
    case MEMOPT_CODEOFFSET:
      return {{0, PROGRAM_SPACE_TOP}};
    case MEMOPT_RAM: {
      std::vector<address_extent> extents{{0, DATA_SPACE_TOP}};
      // The max keeps the external extent above the data space; UINT64_MAX exceeds
      // PROGRAM_SPACE_TOP, so a chip without CODE ranges gets no second extent.
      uint64_t external = std::max<uint64_t>(external_ram_start(), DATA_SPACE_TOP + 1);
      if (external <= PROGRAM_SPACE_TOP) extents.push_back({int64_t(external), PROGRAM_SPACE_TOP});
      return extents;
    }
    default: {
      std::vector<address_extent> extents{{0, PROGRAM_SPACE_TOP}, {IDLOC_LO, IDLOC_HI}, {CONFIG_LO, CONFIG_HI}};
      if (drv.chip && drv.chip->eeprom_size)
        extents.push_back({EEPROM_LO, EEPROM_LO + int64_t(drv.chip->eeprom_size) - 1});
      return extents;
    }
  }
}

static std::string address_text(int64_t address) {
  char text[24];
  // The magnitude is taken in unsigned arithmetic, so even INT64_MIN prints; -16 gives "-10h".
  unsigned long long magnitude = address < 0 ? 0ULL - (unsigned long long)address : (unsigned long long)address;
  snprintf(text, sizeof text, "%s%llXh", address < 0 ? "-" : "", magnitude);
  return text;
}

static std::string range_text(int64_t lo, int64_t hi) {
  return lo == hi ? address_text(lo) : address_text(lo) + "-" + address_text(hi);
}

// A range passes when it lies wholly inside one extent. With CODE's free top at 0x7FFF, --ram
// 100h-1100h fits neither 0h-FFFh nor 8000h-1FFFFFh, and message 932 lists both.
bool memory_range_check(mem_option which, int64_t lo, int64_t hi) {
  const char *option = option_names[which];
  if (hi < lo) {
    msg(933, option, range_text(lo, hi).c_str());
    return false;
  }
  std::vector<address_extent> extents = option_extents(which);
  std::string allowed;
  for (const address_extent &e : extents) {
    if (e.lo <= lo && hi <= e.hi) return true;
    allowed += (allowed.empty() ? "" : ", ") + range_text(e.lo, e.hi);
  }
  msg(932, option, range_text(lo, hi).c_str(), allowed.c_str());
  return false;
}

uint32_t block_last(uint32_t start, uint32_t length) {
  // The last address of a block, capped at UINT32_MAX: start 0x1000 with length 0x20 gives 0x101F.
  // The callers shown skip zero lengths.
  return uint32_t(std::min<uint64_t>(uint64_t(start) + length - 1, UINT32_MAX));
}

void rom_ram_add(void *option, uint32_t lo, uint32_t hi) {
  mem_option which = mem_option(reinterpret_cast<intptr_t>(option));
  if (which == MEMOPT_ROM) {
    // A ROM range of at least 256 bytes starts SMALLCONST at lo + 0xFF; for a shorter one hi + 1
    // makes the range reversed, so SMALLCONST gets nothing from it.
    add_rom_range(lo, hi, hi - lo >= 0xFF ? lo + 0xFF : hi + 1);
    mem_class *bigram = existing("BIGRAM");
    // The RAM-addressed stretch 0..top of BIGRAM is marked used again in every 64K block of
    // MEDIUMCONST, now covering the new range.
    if (has_ranges(bigram))
      cls_add_ranges_repeated(class_in("code", "MEDIUMCONST"), RNG_USED, 0, cls_top(bigram), 0x10000);
    return;
  }
  if (which != MEMOPT_RAM) return;
  // Only a range above the data space and at or past the end of CODE is external RAM; it needs a
  // chip with has_extmem. Anything else goes into BIGRAM whole and into RAM in 256-byte banks.
  if (lo > DATA_SPACE_TOP && lo >= external_ram_start()) {
    // Above program memory: RAM on the external bus.
    if (!drv.chip || !drv.chip->has_extmem) {
      msg(1211, "FARRAM");
      return;
    }
    add_split(class_in("code", "FARRAM"), RNG_DEFINED, lo, hi, 0);
    return;
  }
  add_split(class_in("data", "BIGRAM"), RNG_DEFINED, lo, hi, 0);
  add_split(class_in("data", "RAM"), RNG_DEFINED, lo, hi, 0x100);
}

void rom_ram_reserve(void *option, uint32_t lo, uint32_t hi) {
  mem_option which = mem_option(reinterpret_cast<intptr_t>(option));
  if (which == MEMOPT_RAM) {
    ms_add_range_all(space("data"), RNG_USED, lo, hi, 0);
    // FARRAM is reduced only for reserved RAM from 0x20000 up.
    if (mem_class *far = existing("FARRAM"); far && lo >= 0x20000) cls_add_range(far, RNG_USED, lo, hi, 0);
    return;
  }
  ms_add_range_all(space("code"), RNG_USED, lo, hi, 0);
}

void build_program_classes() {
  // Without a ROM size from the chip there are no program classes; SMALLCONST starts at the ROM's
  // first address here.
  if (!chip_rom) return;
  add_rom_range(chip_rom->lo, chip_rom->hi, chip_rom->lo);
}

static bool chip_name_has_j(const chip_record *chip) {
  return chip->name && (strchr(chip->name, 'J') || strchr(chip->name, 'j'));
}

// The free part of RAM within each 256-byte bank becomes class BANKi.
static void build_bank_classes(int bank_count) {
  mem_class *ram = existing("RAM");
  if (!ram) return;
  // Banks are cut from RAM's free part: the defined ranges minus the used ones. The list is freed
  // at the end.
  mem_range *free = rng_subtract(ram->ranges[RNG_DEFINED], ram->ranges[RNG_USED]);
  for (int i = 0; i < bank_count; i++) {
    // Bank 2 covers 0x200-0x2FF; a BANKi class is created only when its bank has free bytes.
    uint32_t lo = uint32_t(i) * 0x100, hi = lo + 0xFF;
    mem_class *bank = nullptr;
    for (mem_range *r = free; r; r = r->next) {
      uint32_t a = r->lo > lo ? r->lo : lo, b = r->hi < hi ? r->hi : hi;
      if (a > b) continue;
      if (!bank) bank = class_in("data", ("BANK" + std::to_string(i)).c_str());
      cls_add_range(bank, RNG_DEFINED, a, b, 0);
    }
  }
  rng_free(free);
}

static void add_debugger_macros() {
  switch (drv.debugger) {
    // These go into drv.pp_args, beside the macros pp_target_args adds to each preprocessor run.
    case DEBUGGER_ICD2: drv.pp_args.push_back("-D__STUDIO_ICD2__=1"); break;
    case DEBUGGER_ICD3: drv.pp_args.push_back("-D__STUDIO_ICD3__=1"); break;
    case DEBUGGER_PICKIT2: drv.pp_args.push_back("-D__STUDIO_PICKIT2__=1"); break;
    case DEBUGGER_PICKIT3: drv.pp_args.push_back("-D__STUDIO_PICKIT3__=1"); break;
    case DEBUGGER_REALICE:
      drv.pp_args.push_back("-D__STUDIO_REALICE__=1");
      drv.pp_args.push_back("-D__IT=0x101");
      break;
  }
}

// The debug executive's memory is taken from every class, and it uses one
// level of the return stack.
static void reserve_debugger_resources(chip_record *chip) {
  // ICD2 and both PICkits take the ICD ranges, and REALICE and ICD3 the REAL ICE ranges; any other
  // debugger returns before the stack depth is touched.
  mem_range *ram = nullptr, *rom = nullptr;
  switch (drv.debugger) {
    case DEBUGGER_ICD2:
    case DEBUGGER_PICKIT2:
    case DEBUGGER_PICKIT3:
      ram = debug_ranges[CHIP_RANGE_ICD_RAM];
      rom = debug_ranges[CHIP_RANGE_ICD_ROM];
      break;
    case DEBUGGER_REALICE:
    case DEBUGGER_ICD3:
      ram = debug_ranges[CHIP_RANGE_REALICE_RAM];
      rom = debug_ranges[CHIP_RANGE_REALICE_ROM];
      break;
    default:
      return;
  }
  chip->stack_depth--;
  for (mem_range *r = ram; r; r = r->next) ms_add_range_all(space("data"), RNG_USED, r->lo, r->hi, 0);
  for (mem_range *r = rom; r; r = r->next) ms_add_range_all(space("code"), RNG_USED, r->lo, r->hi, 0);
}

void build_memory_classes() {
  chip_record *chip = drv.chip;
  if (!chip) return;
  if (chip->ram_size) add_split(class_in("data", "ABS1"), RNG_DEFINED, 0, chip->ram_size - 1, 0);

  mem_class *bigram = existing("BIGRAM");
  bool bigram_free = bigram && cls_free_size(bigram);
  // A BIGRAM free top of 0x5FF gives 5 + 1 = 6 banks; with no free BIGRAM the count is 0.
  chip->bank_count = bigram_free ? int(cls_free_top(bigram) >> 8) + 1 : 0;

  if (chip_rom && has_ranges(bigram)) {
    // Const pointers below the top of RAM address RAM, so those program
    // addresses cannot hold small or medium constants.
    uint32_t top = ((uint64_t(cls_top(bigram)) + 0x100) & ~uint64_t(0xFF)) - 1;
    // The top is rounded up to the end of its 256-byte block: cls_top 0x5F3 gives 0x5FF.
    if (mem_class *small = existing("SMALLCONST")) cls_add_range(small, RNG_USED, 0, top, 0);
    if (mem_class *medium = existing("MEDIUMCONST")) cls_add_ranges_repeated(medium, RNG_USED, 0, top, 0x10000);
  }

  build_bank_classes(chip->bank_count);
  add_debugger_macros();
  reserve_debugger_resources(chip);

  if (bigram && cls_free_size(bigram)) {
    uint32_t top = cls_free_top(bigram);
    // NVRAM runs from the start of the 256-byte block holding BIGRAM's free top up to that top:
    // top 0x5F0 gives 500-5F0.
    add_split(class_in("data", "NVRAM"), RNG_DEFINED, top & ~0xFFu, top, 0);
  }
  // The ID and configuration spaces are created once and reused on later calls.
  if (!space("idloc")) ms_new(&mem_spaces, "idloc", "ID Location space", 4);
  if (!space("config")) ms_new(&mem_spaces, "config", "Configuration bits", 3);
  add_split(class_in("idloc", "IDLOC"), RNG_DEFINED, IDLOC_LO, IDLOC_HI, 0);
  // J chips keep their configuration words in the last bytes of flash: eight,
  // or sixteen on the parts with eight words.
  if (chip_name_has_j(chip)) {
    // The configuration class takes 8 bytes, or twice the number of the highest set word when that
    // is larger; with word 8 set it covers rom_size to rom_size + 15.
    uint32_t bytes = 8;
    for (unsigned n = 1; n <= CHIP_CONFIG_WORDS; n++)
      if (chip->config[n - 1].set && 2 * n > bytes) bytes = 2 * n;
    add_split(class_in("config", "CONFIG"), RNG_DEFINED, chip->rom_size, chip->rom_size + bytes - 1, 0);
  }
  else
    add_split(class_in("config", "CONFIG"), RNG_DEFINED, CONFIG_LO, CONFIG_HI, 0);
}

struct psect_description {
  const char *psect;
  const char *cls;
  uint8_t unit;
  const char *text;
};

// describe_psects uses a row only when its class exists; names such as "intsave_r" and "eeprom_da"
// are matched as they stand.
static const psect_description psect_descriptions[] = {
    {"rdata", "COMRAM", UNIT_BYTE, "Near RAM initialized data"},
    {"irdata", "CODE", UNIT_BYTE, "Near RAM initialized data (ROM image)"},
    {"rbss", "COMRAM", UNIT_BYTE, "Near RAM variables"},
    {"bss", "RAM", UNIT_BYTE, "RAM variables"},
    {"idata", "CODE", UNIT_BYTE, "RAM initialized data (ROM image)"},
    {"data", "RAM", UNIT_BYTE, "RAM initialized data"},
    {"rbit", "COMRAM", UNIT_BIT, "Bit variables"},
    {"text", "CODE", UNIT_BYTE, "Program and library code"},
    {"ftext0", "CODE", UNIT_BYTE, "Arithmetic routine code"},
    {"init", "CODE", UNIT_BYTE, "Initialization code"},
    {"end_init", "CODE", UNIT_BYTE, "Initialization code"},
    {"intentry", "CODE", UNIT_BYTE, "Interrupt context entry code"},
    {"intcode", "CODE", UNIT_BYTE, "Interrupt service routine"},
    {"intret", "CODE", UNIT_BYTE, "Interrupt context return code"},
    {"ctext", "CODE", UNIT_BYTE, "Program and library code"},
    {"powerup", "CODE", UNIT_BYTE, "Power on reset code"},
    {"vectors", "CODE", UNIT_BYTE, "Rest vector"},
    {"clrtext", "CODE", UNIT_BYTE, "Memory clearing code"},
    {"const", "CODE", UNIT_BYTE, "Strings and constant data"},
    {"struct", "BIGRAM", UNIT_BYTE, "Structure return area"},
    {"intsave_r", "BIGRAM", UNIT_BYTE, "Registers saved on interrupt"},
    {"temp", "COMRAM", UNIT_BYTE, "Temporary RAM data"},
    {"eeprom_da", "EEDATA", UNIT_BYTE, "User-programmed EEPROM data"},
    {"config", "CONFIG", UNIT_WORD, "Device configuration words"},
    {"idloc", "IDLOC", UNIT_NIBBLE, "User ID registers"},
    {"nvram", "NVRAM", UNIT_BYTE, "Persistent RAM variables"},
    {"nvbit", "COMRAM", UNIT_BIT, "Persistent bit variables"},
    {"nvrram", "COMRAM", UNIT_BYTE, "Persistent Near RAM variables"},
    {"bigbss", "BIGRAM", UNIT_BYTE, "Large RAM variables"},
    {"bigdata", "BIGRAM", UNIT_BYTE, "Large initialized RAM variables"},
    {"ibigdata", "CODE", UNIT_BYTE, "Large initialized RAM variables (ROM image)"},
    {"ifardata", "CODE", UNIT_BYTE, "Off-chip initialized variables (ROM image)"},
    {"farbss", "FARRAM", UNIT_BYTE, "Off-chip variables"},
    {"fardata", "FARRAM", UNIT_BYTE, "Off-chip initialized variables"},
};

void describe_psects() {
  for (const psect_description &d : psect_descriptions)
    if (mem_class *cls = existing(d.cls)) psect_set(cls->space, d.psect, d.unit, d.text, 0, 0, 0);
}

bool comram_covers(uint32_t address) {
  mem_class *comram = existing("COMRAM");
  // Only the top of COMRAM is compared, so any address at or below it counts as covered.
  return has_ranges(comram) && cls_top(comram) >= address;
}

// Returns false when no such class exists. A zero length marks nothing but still returns true, and
// a non-zero one is marked used in every class of that class's space.
bool mark_absolute_range(const char *class_name, uint32_t start, uint32_t length) {
  mem_class *cls = existing(class_name);
  if (!cls) return false;
  if (length) ms_add_range_all(cls->space, RNG_USED, start, block_last(start, length), 0);
  return true;
}
