/*
 * Builds and runs the command lines of the passes that follow the link: the object-to-hex
 * converter, the hex merger, the symbol-file converter, the librarian and the cross-reference
 * lister. Each pass starts a stage and makes an arglist tagged with its pass number. It then adds
 * switches chosen from the format bits and from drv, and returns what pass_run gives for that
 * list. pass_tohex chains into pass_hexmerge for Intel and INHX032 output: the converter writes a
 * work file in the staging folder, and the merger writes the final output from it. Paths for logs
 * and converter outputs come from stage_work and stage_output, so they are placed only when the
 * staging code installs them.
 */
#include "driver/outpass.h"

#include <cstring>

#include "common/alert.h"
#include "common/memspace.h"
#include "driver/arglist.h"
#include "driver/build.h"
#include "driver/chipinfo.h"
#include "driver/files.h"
#include "driver/memory.h"
#include "driver/outputs.h"
#include "driver/state.h"

// Pass numbers given to arglist_new, one for each external program run from this file.
enum { PASS_TOHEX = 6, PASS_HEXMERGE = 7, PASS_SYMCONVERT = 8, PASS_LIBRARIAN = 9, PASS_XREF = 10 };

// Format bit for tsk output, used both in the extension table and in the converter's switch
// choice.
enum { OUT_TSK = 0x20040 };

// Rows are tried in order and the first whose bits overlap format_bits wins, so with several
// formats set the earlier row decides; e.g. OUT_INTEL|OUT_BINARY gives "hex". Zero or unmatched
// bits fall back to "hex".
const char *output_extension(uint32_t format_bits) {
  static const struct {
    uint32_t bits;
    const char *extension;
  } extensions[] = {
      {OUT_INTEL, "hex"},    {OUT_TEK, "tek"},   {OUT_AAHEX, "aahex"}, {OUT_MOTOROLA, "s19"},
      {OUT_UBROF, "ubr"},    {OUT_BINARY, "bin"}, {OUT_TSK, "tsk"},
  };
  for (const auto &e : extensions)
    if (e.bits & format_bits) return e.extension;
  return "hex";
}

static bool chip_name_has_j() { return strchr(drv.chip->name, 'J') || strchr(drv.chip->name, 'j'); }

// Only binary output gets a fill switch. Without --FILL the fixed default is used. Otherwise at
// most the first 8 characters of drv.fill are kept and then cut at any '@', so "1234@0-FF" gives
// "1234@0-F", then "-F01234h". With no '@' the whole 8 characters stay.
void tohex_fill_args(arglist *list, uint32_t format_bits) {
  if (!(format_bits & OUT_BINARY)) return;
  if (!drv.fill_given) {
    arglist_add_copy(list, "-F0FFFFh");
    return;
  }
  std::string value = drv.fill.substr(0, 8);
  value = value.substr(0, value.find('@'));
  arglist_addf(list, "-F0%sh", value.c_str());
}

bool pass_tohex(const std::string &output, uint32_t format_bits) {
  stage_begin("Output file conversion");
  arglist *list = arglist_new(PASS_TOHEX);
  // The first matching format picks the converter mode, and a ".ubr" output name forces UBROF even
  // without its bit. When nothing matches, Intel is chosen and recorded both locally and in
  // drv.output, so the merge below and later code treat the output as Intel.
  if ((format_bits & OUT_UBROF) || ends_with(output.c_str(), ".ubr")) {
    arglist_add_copy(list, "-ub");
  } else if (format_bits & OUT_TEK) {
    arglist_add_copy(list, "-t");
  } else if (format_bits & OUT_AAHEX) {
    arglist_add_copy(list, "-ma");
  } else if (format_bits & OUT_MOTOROLA) {
    arglist_add_copy(list, "-m");
  } else if (format_bits & OUT_TSK) {
    arglist_add_copy(list, "-h");
  } else if (format_bits & OUT_BINARY) {
    arglist_add_copy(list, "-b");
  } else {
    arglist_add_copy(list, "-i");
    format_bits |= OUT_INTEL;
    drv.output |= OUT_INTEL;
  }
  // Binary, TEK, UBROF and tsk output do not get this record switch.
  if (format_bits & (OUT_INTEL | OUT_AAHEX | OUT_MOTOROLA | OUT_INHX032)) arglist_add_copy(list, "-16,2");
  tohex_fill_args(list, format_bits);
  arglist_add_copy(list, drv.linked_object.c_str());
  // The hex merger reads the image as it comes and writes the merged one.
  bool merged = (format_bits & (OUT_INTEL | OUT_INHX032)) != 0;
  // With merging, the converter writes the work file "l.hex" in the staging folder and the merger
  // produces `output` from it; otherwise the converter writes `output` directly.
  std::string image = merged ? stage_work("l.hex") : output;
  arglist_add_copy(list, image.c_str());
  arglist_output(list, image);
  bool ok = pass_run(list);
  // The merge runs only after a successful conversion, and its failure becomes the result.
  if (ok && merged) ok = pass_hexmerge(image, output, format_bits);
  // The log names the image the user gets, not the unmerged one.
  if (ok && merged) stage_rename_in_text(stage_output(out_file("hxl")), image, out_file("hex"));
  return ok;
}

// top is the last address covered by the errata find and download fill switches. It is normally
// rom_size-1, raised to the CODE class's free top when that lies above the ROM size; e.g. rom_size
// 0x8000 with free top 0x8100 gives 0x8100. The -break address is the ROM size for chip names
// containing J, and a fixed value otherwise.
void hexmerge_errata_args(arglist *list) {
  const chip_record *chip = drv.chip;
  unsigned long top = chip->rom_size - 1;
  if (mem_class *code = ms_find_class(mem_spaces, "CODE"); code && cls_free_top(code) > chip->rom_size)
    top = cls_free_top(code);
  if (drv.errata & ERRATA_BSR15) arglist_addf(list, "-find=0F01@0-0x%X/2wt\"Movlb_15\"", unsigned(top));
  if (drv.runtime & RUNTIME_DOWNLOAD) arglist_addf(list, "-FILL=FF@0-%lX,data", top);
  if (chip_name_has_j())
    arglist_addf(list, "-break=%lX", (unsigned long)chip->rom_size);
  else
    arglist_add_copy(list, "-break=300000");
}

bool pass_hexmerge(const std::string &image, const std::string &hex_file, uint32_t format_bits) {
  if (hex_file.empty()) return true;
  stage_begin("Output file conversion");
  arglist *list = arglist_new(PASS_HEXMERGE);
  // The converter's image goes first, then each extra hex input in order, then the switches.
  arglist_add_copy(list, image.c_str());
  for (const std::string &h : drv.hex_inputs) arglist_add_copy(list, h.c_str());
  if (drv.formats_in_force) arglist_add_copy(list, "-E1");
  arglist_addf(list, "-O%s", hex_file.c_str());
  arglist_addf(list, "-logfile=%s", stage_output(out_file("hxl")).c_str());
  if (format_bits & OUT_INHX032) arglist_add_copy(list, "-format=INHX032");
  arglist_add_copy(list, "-addressing=1");
  if (drv.serial_given) arglist_addf(list, "-serial=%s", drv.serial.c_str());
  // A fill of "off" in any case turns filling off. A value that already carries an '@' range is
  // passed as it is. Otherwise one switch is made for each defined code range: FF with ranges
  // 0-7FF and 1000-1FFF gives -fill=FF@0-7FF and -fill=FF@1000-1FFF. With no code space or no
  // ranges, message 941 is raised and no fill switch is added.
  if (drv.fill_given && strcasecmp(drv.fill.c_str(), "off") != 0) {
    if (drv.fill.find('@') != std::string::npos) {
      arglist_addf(list, "-fill=%s", drv.fill.c_str());
    } else {
      mem_space *code = ms_find(mem_spaces, "code");
      const mem_range *r = code && code->classes ? cls_list(code->classes, RNG_DEFINED) : nullptr;
      if (!r) msg(941, "--FILL", "--FILL", "=hexcode@start-end");
      for (; r; r = r->next)
        arglist_addf(list, "-fill=%s@%lX-%lX", drv.fill.c_str(), (unsigned long)r->lo, (unsigned long)r->hi);
    }
  }
  if (drv.checksum.given) {
    const checksum_spec &ck = drv.checksum;
    // Checksum layout: start-end@destination+offset, all in hex, followed by the width after w and
    // the algorithm number after g.
    arglist_addf(list, "-ck=%lX-%lX@%lX+%lXw%ig%i", (unsigned long)ck.start, (unsigned long)ck.end,
                 (unsigned long)ck.destination, (unsigned long)ck.offset, ck.width, int(ck.algorithm));
  }
  hexmerge_errata_args(list);
  return pass_run(list);
}

namespace {
// One debug format: the bit it answers to, the key passed as -o, and the flags that pick its extra
// switches.
struct symconvert_format {
  uint32_t bit;
  const char *key;
  const char *extension;  // of the file the converter names after the image
  bool omf;   // "-e" and an output file of its own
  bool mcof;  // "-k" first and the processor identifier
};

// Lookups compare whole bits for equality, so a mask holding several formats matches no row and
// the conversion is skipped as a success.
const symconvert_format symconvert_formats[] = {
    {OUT_COD, "cod", "cod", false, false},  {OUT_COFF, "cof", "cof", false, false},
    {OUT_MCOF, "mcof", "cof", false, true}, {OUT_ELF, "elf", "elf", false, false},
    {0x8000, "omf", "omf", true, false},    {0x10000, "eomf", "omf", true, false},
    {0x20000, "htk", "dbg", false, false},
};

const symconvert_format *symconvert_format_of(uint32_t bit) {
  for (const symconvert_format &f : symconvert_formats)
    if (f.bit == bit) return &f;
  return nullptr;
}
}  // namespace

// OMF formats get only -e. The others get -m, then a -P switch with the chip name (plus, for MCOF,
// the processor id, or empty when the chip has none) and the architecture name. Last comes -N with
// every class name of the code space joined by commas: classes CODE and CONST give -NCODE,CONST,
// and no code space gives a bare -N.
void symconvert_extra_args(arglist *list, uint32_t format_bit) {
  const symconvert_format *format = symconvert_format_of(format_bit);
  if (!format) return;
  if (format->omf) {
    arglist_add_copy(list, "-e");
    return;
  }
  arglist_add_copy(list, "-m");
  if (format->mcof)
    arglist_addf(list, "-P%s,%s,%s", drv.chip->name, drv.chip->procid ? drv.chip->procid : "",
                 chip_arch_name(CHIP_ARCH_PIC18));
  else
    arglist_addf(list, "-P%s,%s", drv.chip->name, chip_arch_name(CHIP_ARCH_PIC18));
  std::string names;
  if (mem_space *code = ms_find(mem_spaces, "code"))
    for (mem_class *c = code->classes; c; c = c->next) names += (names.empty() ? "" : ",") + std::string(c->name);
  arglist_addf(list, "-N%s", names.c_str());
}

bool pass_symconvert(const std::string &hex_file, const std::string &symbol_file, uint32_t format_bit) {
  const symconvert_format *format = symconvert_format_of(format_bit);
  if (!format) return true;
  stage_begin("Output file conversion");
  arglist *list = arglist_new(PASS_SYMCONVERT);
  // For MCOF, -k has to come before every other switch, so it is added ahead of the shared extras.
  if (format->mcof) arglist_add_copy(list, "-k");
  symconvert_extra_args(list, format_bit);
  arglist_add_copy(list, hex_file.c_str());
  arglist_add_copy(list, symbol_file.c_str());
  arglist_addf(list, "-o%s", format->key);
  if (drv.formats_in_force) arglist_add_copy(list, "-E1");
  // Made beside the staged image, put in place with it.
  std::string made = stage_output(out_file(format->extension));
  // Only OMF names its output on the command line. The other formats' files are named by the
  // converter after the image, and registering the staged path above is what gets them installed.
  if (format->omf) arglist_add_copy(list, made.c_str());
  return pass_run(list);
}

bool pass_librarian(bool pcode) {
  stage_begin("Library builder");
  arglist *list = arglist_new(PASS_LIBRARIAN);
  arglist_add_copy(list, "r");
  // The library path is both an argument and the pass's recorded output; members follow in list
  // order.
  arglist_add_copy(list, out_file(pcode ? "lpp" : "lib").c_str());
  arglist_output(list, out_file(pcode ? "lpp" : "lib"));
  for (const std::string &file : pcode ? drv.intermediates : drv.objects) arglist_add_copy(list, file.c_str());
  return pass_run(list);
}

// Runs the librarian's "o" command on an existing library with the modules in the order given; an
// empty list still runs the pass.
bool pass_librarian_order(const std::string &library, const std::vector<std::string> &modules) {
  stage_begin("Library builder");
  arglist *list = arglist_new(PASS_LIBRARIAN);
  arglist_add_copy(list, "o");
  arglist_add_copy(list, library.c_str());
  for (const std::string &m : modules) arglist_add_copy(list, m.c_str());
  return pass_run(list);
}

bool pass_xref() {
  stage_begin("Cross reference");
  arglist *list = arglist_new(PASS_XREF);
  // The listing goes to the staged path of drv.cross_ref_file, -h gets BASE.crf, and the raw data
  // is read from drv.cross_ref_temp.
  arglist_addf(list, "-o%s", stage_output(drv.cross_ref_file).c_str());
  arglist_addf(list, "-h%s", out_file("crf").c_str());
  arglist_add_copy(list, drv.cross_ref_temp.c_str());
  return pass_run(list);
}
