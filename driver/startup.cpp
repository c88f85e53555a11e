/*
 * Writes the assembly source of the runtime startup module for one link stage. startup_write
 * drives a writer over the output FILE in a fixed order: psect declarations, then (at final link)
 * configuration words, then register equates. After those it writes the code at start, which
 * copies initialised data from ROM images, clears uninitialised RAM and jumps to _main. Psect
 * sizes and addresses are read from the linker symbol table, so that table must be filled before
 * writing. While code is emitted, the writer counts uses of the shared copy_data and clear_ram
 * routines and appends each one at the end only if it was used. startup_header writes a banner
 * that startup_written_here later recognises.
 */
#include "driver/startup.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "common/alert.h"
#include "common/escape.h"
#include "common/memspace.h"
#include "common/vector.h"
#include "driver/chipinfo.h"
#include "driver/memory.h"
#include "driver/state.h"
#include "driver/symtab.h"

namespace {

// A family of RAM psects: whether start-up clears them, copies them from ROM or leaves them, how
// their names are formed, and whether they are counted in bits.
struct startup_kind {
  const char *name;
  enum { NONE, CLEAR, COPY } action;
  enum { ONE, NUMBERED, PARTS } psects;  // NAME; NAME0, NAME1, ...; NAME_ and a part name
  bool bits;  // sized and addressed in bits
};

// Numbered psects are ranges of objects placed at fixed addresses, the
// program's numbered from 0, those of an object compiled on its own by
// their addresses. Parts are what the link placed of objects compiled on
// their own, each "sdata_" part loaded from its own "isdata_" image.
const startup_kind startup_kinds[] = {
    {"bss", startup_kind::CLEAR, startup_kind::ONE, false},
    {"rbss", startup_kind::CLEAR, startup_kind::ONE, false},
    {"rbit", startup_kind::CLEAR, startup_kind::ONE, true},
    {"bigbss", startup_kind::CLEAR, startup_kind::ONE, false},
    {"absbss", startup_kind::CLEAR, startup_kind::NUMBERED, false},
    {"sbss", startup_kind::CLEAR, startup_kind::PARTS, false},
    {"bigdata", startup_kind::COPY, startup_kind::ONE, false},
    {"data", startup_kind::COPY, startup_kind::NUMBERED, false},
    {"sdata", startup_kind::COPY, startup_kind::PARTS, false},
    {"nvbit", startup_kind::NONE, startup_kind::ONE, true},
    {"nvram", startup_kind::NONE, startup_kind::ONE, false},
};

// Written in this order as psect directives; an empty string stands for a blank line.
const char *const psect_declarations[] = {
    "config,class=CONFIG,delta=1",
    "idloc,class=IDLOC,delta=1",
    "eeprom_data,class=EEDATA,delta=1",
    "const,class=CODE,delta=1,reloc=2",
    "smallconst,class=SMALLCONST,delta=1,reloc=2",
    "mediumconst,class=MEDIUMCONST,delta=1,reloc=2",
    "rbss,class=COMRAM,space=1",
    "bss,class=RAM,space=1",
    "rdata,class=COMRAM,space=1",
    "irdata,class=CODE,space=0,reloc=2",
    "bss,class=RAM,space=1",
    "data,class=RAM,space=1",
    "idata,class=CODE,space=0,reloc=2",
    "nvram,class=NVRAM,space=1",
    "nvrram,class=COMRAM,space=1",
    "nvbit,class=COMRAM,bit,space=1",
    "temp,ovrld,class=COMRAM,space=1",
    "struct,ovrld,class=BIGRAM,space=1",
    "rbit,class=COMRAM,bit,space=1",
    "bigbss,class=BIGRAM,space=1",
    "bigdata,class=BIGRAM,space=1",
    "ibigdata,class=CODE,space=0,reloc=2",
    "farbss,class=FARRAM,space=0,reloc=2,delta=1",
    "fardata,class=FARRAM,space=0,reloc=2,delta=1",
    "ifardata,class=CODE,space=0,reloc=2,delta=1",
    "",
    "reset_vec,class=CODE,delta=1,reloc=2",
    "powerup,class=CODE,delta=1,reloc=2",
    "intcode,class=CODE,delta=1,reloc=2",
    "intcodelo,class=CODE,delta=1,reloc=2",
    "intret,class=CODE,delta=1,reloc=2",
    "intentry,class=CODE,delta=1,reloc=2",
    "",
    "intsave_regs,class=BIGRAM,space=1",
    "init,class=CODE,delta=1,reloc=2",
    "text,class=CODE,delta=1,reloc=2",
};

// Register addresses written as EQU lines so the emitted code can use these names.
const struct {
  const char *name;
  const char *value;
} register_equates[] = {
    {"wreg", "0FE8h"},     {"fsr0l", "0FE9h"},    {"fsr0h", "0FEAh"},    {"fsr1l", "0FE1h"},
    {"fsr1h", "0FE2h"},    {"fsr2l", "0FD9h"},    {"fsr2h", "0FDAh"},    {"postinc0", "0FEEh"},
    {"postdec0", "0FEDh"}, {"postinc1", "0FE6h"}, {"postdec1", "0FE5h"}, {"postinc2", "0FDEh"},
    {"postdec2", "0FDDh"}, {"tblptrl", "0FF6h"},  {"tblptrh", "0FF7h"},  {"tblptru", "0FF8h"},
};

// Holds the output and the counts gathered while writing. copy_users and clear_users decide
// whether copy_data and clear_ram are appended and also change the loop tests. init_count decides
// whether end_init is entered and whether the reset NOP goes before goto _main.
struct writer {
  FILE *out;
  bool no_lfsr;  // the lfsr erratum: no LFSR instructions
  int copy_users = 0;
  int clear_users = 0;
  int init_count = 0;

  void put(const char *text) { fputs(text, out); }
  void printf(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    vfprintf(out, format, args);
    va_end(args);
  }

  // FSR n := a number.
  void fsr_number(int n, unsigned long value) {
    // Without the erratum a single LFSR loads the pair. With it, each byte goes through W: 0x123
    // into FSR1 becomes movlw low(291), movwf fsr1l, movlw high(291), movwf fsr1h.
    if (!no_lfsr) return printf("\tlfsr\t%d,%lu\n", n, value);
    printf("\tmovlw\tlow(%lu)\n\tmovwf\tfsr%dl\n\tmovlw\thigh(%lu)\n\tmovwf\tfsr%dh\n", value, n, value, n);
  }
  // FSR0 := a symbol.
  void fsr0_symbol(const char *symbol) {
    if (!no_lfsr) return printf("\tlfsr\t0,%s\n", symbol);
    printf("\tmovlw\tlow(%s)\n\tmovwf\tfsr0l\n\tmovlw\thigh(%s)\n\tmovwf\tfsr0h\n", symbol, symbol);
  }
  // FSR n := a loop count.
  void fsr_count(int n, int count) {
    if (!no_lfsr) return printf("\tlfsr\t%d,%d\t; loop variable\n", n, count);
    printf("\tmovlw\tlow(%d)\t; loop variable\n\tmovwf\tfsr%dl\n", count, n);
    // A count below 256 has a zero high byte, so the high register is cleared instead of loaded.
    if (count < 256)
      printf("\tclrf\tfsr%dh\n", n);
    else
      printf("\tmovlw\thigh(%d)\n\tmovwf\tfsr%dh\n", count, n);
  }
  // TBLPTR := a symbol "__L" + psect; gives the psect's address.
  uint32_t tblptr(const char *symbol) {
    printf("\t; load TBLPTR registers with %s\n", symbol);
    printf("\tmovlw\tlow (%s)\n\tmovwf\ttblptrl\n\tmovlw\thigh(%s)\n\tmovwf\ttblptrh\n", symbol, symbol);
    // The psect name is the symbol minus its three-character prefix, so "__Lidata" gives "idata".
    // An unknown psect returns 0 and leaves TBLPTRU alone. TBLPTRU is loaded only for a psect
    // above 0xFFFF or when pointers are two bytes wide.
    const char *psect = strlen(symbol) > 3 ? symbol + 3 : "";
    if (!symt_psect_known(psect)) return 0;
    uint32_t address = symt_psect_low(psect);
    if (address > 0xFFFF || drv.pointer_size == 2) printf("\tmovlw\tlow highword(%s)\n\tmovwf\ttblptru\n", symbol);
    return address;
  }
  void reset_nop() {
    if (drv.errata & ERRATA_RESET) put("\tnop\t; NOP for reset vector (precedes GOTO instruction)\n");
  }
  void errata_4000_nop() {
    if (drv.errata & ERRATA_4000) put("\tdw 0xffff\t; NOP required for 4000/FETCH errata workaround\n");
  }

  // The loop is needed when size exceeds items, or when the routine already has users and size
  // exceeds items less 8 (floored at 0).
  bool copy_loop_needed(uint32_t items, uint32_t size) const {
    return items < size || (copy_users && (items > 8 ? items - 8 : 0) < size);
  }
  // Worked example: clear_loop_needed(8, 7) is false with no users but true with one, since 8-6=2
  // is below 7.
  bool clear_loop_needed(uint32_t items, uint32_t size) const {
    return items < size || (clear_users && (items > 6 ? items - 6 : 0) < size);
  }
};

// Unknown psects read as size 0 and address 0; present means known and of nonzero size.
uint32_t psect_size(const char *name) { return symt_psect_known(name) ? symt_psect_size(name) : 0; }
uint32_t psect_address(const char *name) { return symt_psect_known(name) ? symt_psect_low(name) : 0; }
bool psect_present(const char *name) { return symt_psect_known(name) && symt_psect_size(name) != 0; }

bool chip_name_has_j() { return strchr(drv.chip->name, 'J') || strchr(drv.chip->name, 'j'); }

// 0 when the chip has no COMRAM class, which makes __accesstop 1.
uint32_t comram_top() {
  mem_class *comram = ms_find_class(mem_spaces, "COMRAM");
  return comram ? cls_top(comram) : 0;
}

void write_declarations(writer &w) {
  w.put("\tGLOBAL\t_main,start,_exit\n\tFNROOT\t_main\n\n\tpic18cxx\tequ\t1\n\n");
  // J-named chips get one extra jflash_buffer psect ahead of the shared list.
  if (chip_name_has_j()) w.put("\tpsect\tjflash_buffer,class=CODE,reloc=0x400,space=0\n");
  for (const char *d : psect_declarations) {
    if (*d)
      w.printf("\tpsect\t%s\n", d);
    else
      w.put("\n");
  }
  w.put("GLOBAL\tintlevel0,intlevel1,intlevel2\nintlevel0:\nintlevel1:\nintlevel2:\nGLOBAL\tintlevel3\nintlevel3:\n");
  w.put("\tpsect\tend_init,class=CODE,delta=1,reloc=2\n\tpsect\tclrtext,class=CODE,delta=1,reloc=2\n\n");
}

// A setting the configuration pragma named, found in the chip's list: its
// byte of configuration memory, the bits it owns and the bits it sets there.
struct config_choice {
  std::string text;  // NAME=VALUE, for messages
  unsigned byte;
  uint32_t mask;
  uint32_t bits;
};

// The chip's "CONFIG" lines of a setting: NAME,byte,mask,VALUE/bits,...; a
// setting with many values goes on over several lines of the same name.
bool config_find(const char *name, const char *value, config_choice *choice) {
  // Each line is split at every comma, keeping empty fields. Lines with fewer than three fields,
  // or naming another setting (case ignored), are skipped. On a match, byte and mask are read as
  // hex and the VALUE/bits fields are searched for the value, case ignored, with the bits masked.
  // E.g. "WDT,1,0C,ON/0C,OFF/00" with WDT=OFF gives byte 1, mask 0x0C, bits 0. A matching line
  // without the value moves on to later lines. Message 1356 means no line named the setting; 1357
  // means one did but no line had the value.
  vec *lines = chip_key_values(drv.chip, "CONFIG");
  std::string known;  // the setting's name as the chip spells it
  for (uint32_t i = 0; lines && i < vec_size(lines); i++) {
    std::string line = static_cast<const char *>(vec_get(lines, i));
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
      size_t comma = line.find(',', at);
      fields.push_back(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
    if (fields.size() < 3 || strcasecmp(fields[0].c_str(), name) != 0) continue;
    known = fields[0];
    choice->byte = unsigned(strtoul(fields[1].c_str(), nullptr, 16));
    choice->mask = uint32_t(strtoul(fields[2].c_str(), nullptr, 16));
    for (size_t f = 3; f < fields.size(); f++) {
      size_t slash = fields[f].find('/');
      if (slash == std::string::npos || strcasecmp(fields[f].substr(0, slash).c_str(), value) != 0) continue;
      choice->bits = uint32_t(strtoul(fields[f].c_str() + slash + 1, nullptr, 16)) & choice->mask;
      return true;
    }
  }
  if (known.empty())
    msg(1356, name, drv.chip->name);
  else
    msg(1357, known.c_str(), value, drv.chip->name);
  return false;
}

// Every "__cfg$NAME$VALUE" symbol of the program, checked against the chip
// and against each other: two settings that give the same bits different
// values conflict.
std::vector<config_choice> config_choices() {
  static const char prefix[] = "__cfg$";
  std::vector<config_choice> choices;
  // The iterator is reset so every symbol is seen. The text after the prefix splits at its first
  // '$', so "__cfg$WDT$OFF" gives WDT and OFF; a symbol with no second '$' is ignored.
  symt_next_symbol(SYMT_ITER_RESET);
  while (const char *symbol = symt_next_symbol(SYMT_ITER_NEXT)) {
    if (strncmp(symbol, prefix, sizeof prefix - 1) != 0) continue;
    std::string setting = symbol + sizeof prefix - 1;
    size_t dollar = setting.find('$');
    if (dollar == std::string::npos) continue;
    std::string name = setting.substr(0, dollar), value = setting.substr(dollar + 1);
    config_choice choice{name + "=" + value, 0, 0, 0};
    if (!config_find(name.c_str(), value.c_str(), &choice)) continue;
    bool clash = false;
    for (const config_choice &other : choices) {
      // Two settings meet only in the same byte, on mask bits both own, and clash when their bits
      // differ there. E.g. byte 1 mask 0x0C bits 0x08 against byte 1 mask 0x04 bits 0 share 0x04,
      // and 0x08^0 masked to 0x04 is 0, so there is no clash. A clashing setting gets message 1358
      // against the first earlier one found and is dropped.
      uint32_t both = other.byte == choice.byte ? other.mask & choice.mask : 0;
      if ((other.bits ^ choice.bits) & both) {
        msg(1358, other.text.c_str(), choice.text.c_str(), drv.chip->name);
        clash = true;
        break;
      }
    }
    if (!clash) choices.push_back(choice);
  }
  return choices;
}

void write_config_words(writer &w) {
  std::vector<config_choice> choices = config_choices();
  for (unsigned n = 1; n <= CHIP_CONFIG_WORDS; n++) {
    const chip_config_word &word = drv.chip->config[n - 1];
    char symbol[32];
    snprintf(symbol, sizeof symbol, "__config%u", n);
    bool given = symt_sym_defined(symbol);
    // Each 0 in the low 16 bits of __configN flips the matching unprogrammed bit: unprogrammed
    // 0xFFFF with symbol 0xFFFE gives 0xFFFF ^ 0x0001 = 0xFFFE.
    uint32_t value = given ? word.unprogrammed ^ (~symt_sym_value(symbol) & 0xFFFF) : word.unprogrammed;
    bool named = false;
    for (const config_choice &c : choices) {
      // Byte b belongs to word b/2+1, with odd bytes in the upper 8 bits; byte 3 goes into word 2
      // shifted by 8. Named settings override whatever __configN set there.
      if (c.byte / 2 + 1 != n) continue;
      unsigned shift = 8 * (c.byte % 2);
      value = (value & ~(c.mask << shift)) | (c.bits << shift);
      named = true;
    }
    // A word the chip marks as set is written at its offset when given or named. Failing that,
    // with RUNTIME_CONFIG, the chip's current value is written under message 1311. Settings aimed
    // at an unmarked word give message 1354 and nothing is written.
    if (word.set && (given || named)) {
      w.printf("\n; User config settings for word %d\n;", n);
      w.printf("\n\tpsect config\n\torg %u\n\tdw 0x%X\n", unsigned(word.offset), unsigned(value));
    } else if (word.set && (drv.runtime & RUNTIME_CONFIG)) {
      msg(1311, n);
      w.printf("\n; Default config settings for word %d\n;\n", n);
      w.printf("\n\tpsect config\n\torg %u\n\tdw 0x%X\n", unsigned(word.offset), unsigned(word.current));
    } else if (!word.set && (given || named)) {
      msg(1354, n);
    }
  }
}

// Data EEPROM contents on a chip without data EEPROM have no class to go
// to: the link would place them by default, over the program.
void check_eeprom_data() {
  if (drv.chip->eeprom_size == 0 && psect_present("eeprom_data"))
    msg(1360, (unsigned long)psect_size("eeprom_data"), drv.chip->name);
}

void write_equates(writer &w) {
  w.put("\tpsect\trparam,class=COMRAM,space=1\n");
  // One param psect per bank, numbered 0 to bank_count-1; __accesstop below is one past the top of
  // COMRAM.
  for (int i = 0; i < drv.chip->bank_count; i++) w.printf("\tpsect\tparam%d,class=BANK%d,space=1\n", i, i);
  for (const auto &e : register_equates) w.printf("%s\tEQU\t%s\n", e.name, e.value);
  w.put("tablat\t\tEQU\t0FF5h\n\n");
  w.printf("\tGLOBAL __accesstop\n__accesstop EQU %lu\n", (unsigned long)comram_top() + 1);
  w.put("\tPSECT\tramtop,class=RAM\n\tGLOBAL\t__S1\t\t\t; top of RAM usage\n\tGLOBAL\t__ramtop\n"
        "\tGLOBAL\t__LRAM,__HRAM\n__ramtop:\n\n");
  // The checksum and serial labels exist only when those options were given, as do the hex
  // merger's -ck and -serial switches.
  if (drv.checksum.given) w.put("\tPSECT\tchecksum,class=CODE,space=0\n\tGLOBAL\t__checksum0\n__checksum0:\n\n");
  if (drv.serial_given) w.put("\tPSECT\tserial,class=CODE,space=0\n\tGLOBAL\t__serial0\n__serial0:\n\n");
}

// Far data goes through the near-RAM buffer between rbss and nvram, since
// table writes reach external memory only from RAM.
void write_far_data_copy(writer &w, uint32_t far_size) {
  w.printf("; fardata psect  - %d bytes to load\n", int(far_size));
  // The buffer is the gap from rbss to nvram. A zero or negative gap, for example when either
  // psect is unknown, leaves only the header comment.
  int32_t buffer = int32_t(psect_address("nvram") - psect_address("rbss"));
  // Without a buffer there is nothing to copy through.
  if (far_size && buffer > 0) {
    uint32_t n = far_size, b = uint32_t(buffer);
    w.init_count++;
    w.put("GLOBAL\t__Lfardata,__Hfardata,__Lifardata,__Lrbss\n");
    w.tblptr("__Lifardata");
    w.fsr0_symbol("__Lrbss");
    // When the data exceeds the buffer, FSR2 counts whole buffer loads (n/b) around the outer
    // loop, and FSR1 gets the remainder n%b for the first copy_data call. E.g. 600 bytes through a
    // 256-byte buffer give FSR2=2 and FSR1=88.
    if (b < n) {
      w.fsr_count(2, int(n / b));
      w.put("far_copy_loop_2:\n");
    }
    w.fsr_count(1, int(n % b));
    w.put("\tcall\tcopy_data\n\t; At this point data image is held in RAM\n\t; now copy this image to external memory\n");
    w.tblptr("__Lfardata");
    if (uint32_t rbss = psect_address("rbss")) w.fsr_count(1, int(rbss));
    w.put("far_copy_loop:\n\tmovff\tpostinc1,tablat\n\ttblwt\t*+\n\tmovf\tfsr1l,w\n\txorwf\tfsr0l,w\n"
          "\tbnz\tfar_copy_loop\n");
    // The high-byte comparison is emitted only for a buffer over 255 bytes, where the low bytes
    // alone could match early.
    if (b > 255) w.put("\tmovf\tfsr1h,w\n\txorwf\tfsr0h,w\n\tbnz\tfar_copy_loop\n");
    if (b < n) {
      w.fsr_count(1, int(b));
      w.put("\tmovf\tpostdec2,w\t; decrement counter\n\tmovf\tfsr2l,w\t; check if end-limit reached\n"
            "\tbnz\tfar_copy_loop_2\n");
      // Likewise, the counter's high byte is tested only when more than 255 buffer loads are
      // needed.
      if (n / b > 255) w.put("\tmovf\tfsr2h,w\n\tbnz\tfar_copy_loop_2\n\n");
    }
  }
  w.put("\n");
}

void write_far_bss_clear(writer &w) {
  uint32_t m = psect_size("farbss"), r = drv.chip->ram_size;
  w.printf("; farbss psect  - %d bytes to clear\n", int(m));
  if (m) {
    w.init_count++;
    w.put("GLOBAL\t__Lfarbss,__Hfarbss\n");
    w.tblptr("__Lfarbss");
    w.put("\tclrf\ttablat\n");
    // Unrolled into one tblwt per byte when clear_loop_needed allows it, e.g. 5 bytes with no
    // clear_ram users give five lines. Otherwise FSR1 counts m%r and, for m above the RAM size r,
    // FSR2 holds m/r. With ram_size 0 only the table pointer setup and tablat clear are emitted.
    if (!w.clear_loop_needed(8, m)) {
      for (uint32_t i = 0; i < m; i++) w.put("\ttblwt *+\n");
    } else if (r) {  // the counters split the size by the RAM size
      if (r < m) w.fsr_count(2, int(m / r));
      w.fsr_count(1, int(m % r));
      w.put("far_clear_loop:\n\ttblwt *+\n\tmovf\tpostdec1,w\t; check if end-limit reached\n\tmovf\tfsr1l,w\n"
            "\tbnz\tfar_clear_loop\n");
      if (m > 255) w.put("\tmovf\tfsr1h,w\n\tbnz\tfar_clear_loop\n");
      if (r < m) {
        w.put("\tmovf\tpostdec2,w\t; decrement counter\n\tmovf\tfsr2l,w\t; check if end-limit reached\n"
              "\tbnz\tfar_clear_loop\n");
        if (m / r > 255) w.put("\tmovf\tfsr2h,w\n\tbnz\tfar_clear_loop\n\n");
      }
    }
  }
  w.put("\n");
}

// The psects of a kind: its name; or every NAME and number known, in the
// order of the numbers; or every NAME_ and part name known, in name order.
template <typename F>
void each_psect(const startup_kind &kind, F action) {
  if (kind.psects == startup_kind::ONE) return action(std::string(kind.name));
  std::string prefix = std::string(kind.name) + (kind.psects == startup_kind::PARTS ? "_" : "");
  std::vector<std::pair<unsigned long, std::string>> found;
  symt_next_psect(SYMT_ITER_RESET);
  for (const char *name; (name = symt_next_psect(SYMT_ITER_NEXT));) {
    // A name must start with the prefix and have more after it. For numbered kinds the rest must
    // be all digits: "data12" is kept as 12, while "datax" and a bare "data" are skipped. Parts
    // all get key 0, so they sort by full name; numbered psects sort by number, so data2 comes
    // before data10.
    if (strncmp(name, prefix.c_str(), prefix.size()) != 0 || !name[prefix.size()]) continue;
    const char *rest = name + prefix.size();
    if (kind.psects == startup_kind::PARTS)
      found.push_back({0, name});
    else if (strspn(rest, "0123456789") == strlen(rest))
      found.push_back({strtoul(rest, nullptr, 10), name});
  }
  std::sort(found.begin(), found.end());
  for (const auto &f : found) action(f.second);
}

// The psects of a kind share one ROM image, laid out in their order: the
// first loads TBLPTR with the image's start, the others go on from where the
// one before left it. `end` is the running end of the image read so far.
void write_copy(writer &w, const startup_kind &kind, const std::string &psect, bool &first, uint32_t &end) {
  uint32_t size = psect_size(psect.c_str());
  w.printf("; %s psect - %lu bytes to load\n", psect.c_str(), (unsigned long)size);
  if (size) {
    // A part has an image of its own; the others share their kind's.
    if (kind.psects == startup_kind::PARTS) first = true;
    std::string image = std::string("__Li") + (kind.psects == startup_kind::PARTS ? psect.c_str() : kind.name);
    w.printf("GLOBAL\t__L%s,%s\n", psect.c_str(), image.c_str());
    w.fsr0_symbol(("__L" + psect).c_str());
    // TBLPTR is loaded only for the first psect of a shared image, or for each part. Later psects
    // rely on the previous table reads having left TBLPTR at their data. end tracks that: an image
    // at 0x1000 with psects of 16 and 8 bytes gives end 0x1010, then 0x1018.
    if (first) end = w.tblptr(image.c_str());
    first = false;
    end += size;
    // A single byte is read inline instead of through copy_data, so it does not count toward
    // needing copy_data's loop count.
    if (size > 1) {
      w.fsr_count(1, int(size));
      w.put("\tcall\tcopy_data\n");
    } else {
      w.put("\ttblrd\t*+\n\tmovff\ttablat,postinc0\n");
    }
    // With one-byte pointers, once the running end passes 0xFFFF, TBLPTRU is cleared and end
    // wraps; 0x10004 becomes 0x0004.
    if (end > 0xFFFF && drv.pointer_size == 1) {
      w.put("\tclrf\ttblptru\t; Upper address will now be non-zero, maintain clear in cp16 mode\n");
      end %= 0x10000;
    }
    w.copy_users++;
    w.init_count++;
  }
  w.put("\n");
}

// Chooses a form by size and placement. Up to 6 bytes within one 256-byte block, not leaving
// COMRAM, use direct clrf, access or after movlb. Up to 6 bytes that cross use FSR1 with postinc.
// Up to 255 use an inline FSR0 loop labelled clear_j, counted in W. Larger ranges call clear_ram
// with FSR0 at the start and FSR1 holding the count. E.g. 0x100-0x103 outside COMRAM gives movlb
// 1, then clrf 3,b down to clrf 0,b.
void write_clear_range(writer &w, int j, uint32_t lo, uint32_t hi) {
  uint32_t count = hi - lo + 1;
  bool access = comram_covers(lo);
  bool crossing = (lo >> 8) != (hi >> 8) || (access && !comram_covers(hi));
  w.init_count++;
  if (count <= 6 && !crossing) {
    if (!access) w.printf("\tmovlb\t%lu\n", (unsigned long)(lo / 256));
    for (uint32_t k = count; k-- > 0;) w.printf("\tclrf\t%lu,%c\n", (unsigned long)((lo + k) % 256), access ? 'c' : 'b');
  } else if (count <= 6) {
    w.fsr_number(1, lo);
    for (uint32_t k = 0; k < count; k++) w.put("\tclrf\tpostinc1,c\n");
  } else if (count <= 255) {
    w.fsr_number(0, lo);
    w.printf("\tmovlw\t%u\t; loop counter\n", unsigned(count));
    w.printf("clear_%d:\n\tclrf\tpostinc0,c\t; clear, increment FSR0\n\tdecf\twreg,c\t; decrement loop counter\n"
             "\tbnz\tclear_%d\n",
             j, j);
  } else {
    w.fsr_number(0, lo);
    w.fsr_number(1, count);
    w.put("\tcall\tclear_ram\n");
    w.clear_users++;
  }
}

// Copies each initialised psect from its ROM image and collects the
// uninitialised ones, merged, to clear them afterwards.
void write_copy_and_clear(writer &w) {
  // A temporary memory space holds the CLEAR class so that ranges can be collected and listed
  // through the memspace routines; it is freed at the end.
  mem_space *spaces = nullptr;
  mem_space *own = ms_new(&spaces, "startup", "start-up module", 0);
  mem_class *clear = ms_class_find_or_add(own, "CLEAR", UNIT_BYTE, -1, 0);
  ms_class_find_or_add(own, "COPY", UNIT_BYTE, -1, 0);
  for (const startup_kind &kind : startup_kinds) {
    if (kind.action == startup_kind::CLEAR && (drv.runtime & RUNTIME_CLEAR)) {
      each_psect(kind, [&](const std::string &psect) {
        uint32_t address = psect_address(psect.c_str()), size = psect_size(psect.c_str());
        // Bit psects are turned into bytes by rounding address and size up: bit address 9 with
        // size 3 becomes byte 2 with size 1.
        if (kind.bits) address = (address + 7) / 8, size = (size + 7) / 8;
        if (size) cls_add_range(clear, RNG_DEFINED, address, block_last(address, size), 0);
      });
    } else if (kind.action == startup_kind::COPY && (drv.runtime & RUNTIME_INIT)) {
      // first and end restart for each kind, so only psects of one kind share an image position.
      bool first = true;
      uint32_t end = 0;
      each_psect(kind, [&](const std::string &psect) { write_copy(w, kind, psect, first, end); });
    }
  }
  int j = 1;
  // Clearing follows all copies; j gives each inline clear loop a distinct label.
  for (const mem_range *r = cls_list(clear, RNG_DEFINED); r; r = r->next) write_clear_range(w, j++, r->lo, r->hi);
  ms_free_list(spaces);
}

void write_tblptr_setting(writer &w) {
  // __activetblptr selects how TBLPTR is left for _main. 1 loads the upper and high bytes from
  // smallconst, 2 loads only the upper byte from mediumconst, 0 and 3 emit nothing, and any other
  // value gives message 1283.
  if (!symt_sym_defined("__activetblptr")) return;
  uint32_t value = symt_sym_value("__activetblptr");
  if (value == 1)
    w.put("\tGLOBAL\t__Lsmallconst\n\tmovlw\tlow highword(__Lsmallconst)\n\tmovwf\ttblptru\n"
          "\tmovlw\thigh(__Lsmallconst)\n\tmovwf\ttblptrh\n");
  else if (value == 2)
    w.put("\tGLOBAL\t__Lmediumconst\n\tmovlw\tlow highword(__Lmediumconst)\n\tmovwf\ttblptru\n");
  else if (value != 0 && value != 3)
    msg(1283, (unsigned long)value);
}

}  // namespace

bool startup_written_here(const char *path) {
  FILE *f = fopen(path, "rb");
  if (!f) return false;
  char head[512];
  size_t n = fread(head, 1, sizeof head - 1, f);
  fclose(f);
  head[n] = '\0';
  std::string banner = std::string("\n\t; ") + product_line + " V";
  return strncmp(head, banner.c_str(), banner.size()) == 0 &&
         strstr(head, "\n\t; Auto-generated runtime startup code for ") != nullptr;
}

void startup_header(FILE *out, int stage) {
  fprintf(out, "\n\t; %s V%s\n", product_line, version_text);
  fprintf(out, "\n\t; Auto-generated runtime startup code for %s stage.\n\n\t;\n\t; Compiler options:\n\t;\n\t;",
          stage == STARTUP_PRELINK ? "prelink" : "final link");
  // Command words after the first are wrapped into comment lines. When the running width passes
  // 70, the line ends with a backslash, a new ';' line starts, and the width restarts from the
  // word that caused the break.
  size_t width = 0;
  for (size_t i = 1; i < drv.command_words.size(); i++) {
    // A control character (a newline in a file name) would end the comment
    // and have the assembler read the rest as source.
    std::string word = escape_controls(drv.command_words[i]);
    width += word.size() + 1;
    if (width > 70) {
      fputs(" \\\n\t;", out);
      width = word.size() + 1;
    }
    fprintf(out, " %s", word.c_str());
  }
  fputs("\n\t;\n\n\n", out);
}

void startup_write(FILE *out, int stage) {
  // no_lfsr comes from the lfsr erratum; every counter starts at zero.
  writer w{out, (drv.errata & ERRATA_LFSR) != 0};
  bool powerup = psect_present("powerup");
  // Stored in drv: bit 0 for intcode, bit 1 for intcodelo.
  drv.interrupt_flags = (psect_present("intcode") ? 1u : 0u) | (psect_present("intcodelo") ? 2u : 0u);
  bool interrupts = drv.interrupt_flags != 0;

  write_declarations(w);
  // Configuration words and the EEPROM check are written only at final link.
  if (stage == STARTUP_FINAL_LINK) {
    write_config_words(w);
    check_eeprom_data();
  }
  write_equates(w);

  uint32_t far_size = psect_size("fardata");
  // copy_users is still 0 here, so this marks copy_data as used exactly when fardata holds more
  // than one byte.
  if (far_size && w.copy_loop_needed(1, far_size)) w.copy_users++;

  w.put("\tPSECT\treset_vec\nreset_pos:\n");
  // The reset vector goes to powerup when that psect is present, otherwise to start only when
  // interrupt code exists; with neither, reset_vec holds just its label.
  if (powerup) {
    w.put("\tGLOBAL\tpowerup\n");
    w.reset_nop();
    w.put("\tgoto\tpowerup\n");
  } else if (interrupts) {
    w.reset_nop();
    w.put("\tgoto\tstart\n");
  }
  w.put("\n\tPSECT\tinit\nstart:\n_exit:\n");
  w.errata_4000_nop();
  if (drv.runtime & RUNTIME_DOWNLOAD) w.put("\tclrf\ttblptru ; bootloader safety check\n");

  if (drv.runtime & RUNTIME_INIT) write_far_data_copy(w, far_size);
  if (drv.runtime & RUNTIME_CLEAR) write_far_bss_clear(w);
  write_copy_and_clear(w);

  // end_init is entered only when some initialisation code was written.
  if (w.init_count) w.put("\tPSECT\tend_init\n");
  write_tblptr_setting(w);
  // The reset erratum NOP goes before goto _main only when no reset-vector goto and no
  // initialisation code come before it.
  if (!powerup && !interrupts && !w.init_count) w.reset_nop();
  w.put("\tgoto\t_main\t\t;go do the main stuff\n");
  // clear_ram is appended only when a range of more than 255 bytes called it.
  if (w.clear_users)
    w.put("; Clear these memory locations\nclear_ram:\n\tclrf\tpostinc0\t;clear, increment FSR0\n"
          "\tmovf\tpostdec1,w\t;decrement loop variable\n\tmovf\tfsr1l,w\n\tbnz\tclear_ram\n\tmovf\tfsr1h,w\n"
          "\tbnz\tclear_ram\n\treturn\n");
  if (w.copy_users) {
    w.put("; Copy the ROM data image to destination in RAM\ncopy_data:\n\ttblrd\t*+\n\tmovff\ttablat,postinc0\n");
    // Chips with more than 256 bytes of RAM need a 16-bit count in copy_data, testing both FSR1
    // bytes; smaller ones decrement FSR1L alone.
    if (drv.chip->ram_size > 256)
      w.put("\tmovf\tpostdec1,w\t;decrement loop variable\n\tmovf\tfsr1l,w\n\tbnz\tcopy_data\n\tmovf\tfsr1h,w\n"
            "\tbnz\tcopy_data\n");
    else
      w.put("\tdecf\tfsr1l,f\t;decrement loop variable\n\tbnz\tcopy_data\n");
    w.put("\treturn\n");
  }
  w.put("\n\tEND\treset_pos\n");
}
