/*
 * Writes the program model's symbols and line numbers as COFF for one of a fixed list of targets,
 * and identifies, reads and dumps such files. Each row of the targets table gives a target's
 * magic, header flags, byte order, entry layout (its flavour) and the bytes per address unit. When
 * reading, the row is found from the magic. When writing, it is the row an identified input left
 * in chosen_target, or else the row matched by the processor name. Writing walks the debug records
 * depth first into entries through the shared coff_out writer and records each function on the
 * way. It then adds leftover model symbols as labels, gathers each function's lines and appends
 * the line tables before the image is finished. The global byte_order is set from the row before
 * any multi-byte field is parsed or put.
 */
#include "symconv/coff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/vector.h"
#include "symconv/coffcore.h"
#include "symconv/encdec.h"
#include "symconv/model.h"
#include "symconv/sdb.h"
#include "symconv/type.h"

namespace {

// FILE_HEADER and AOUT_HEADER are the byte sizes of the file header and of the optional header the
// dump shows. MAX_SECTIONS bounds the section count an input may claim. FP_VALUE is the value
// given to the ___FP register entry in dsPIC functions.
enum {
  FILE_HEADER = 20,
  AOUT_HEADER = 28,
  MAX_SECTIONS = 1000,
  DSPIC_MAGIC = 0x3612,
  PIC_MAGIC = 0x3412,
  FLAGS_WRITTEN = 3,  // stripped, executable
  FP_VALUE = 15,
  MSG_NO_CLASSES = 599,
  MSG_NO_TARGET = 601,
};

// Sizes by base type 0-16: null, void, char, short, int, long, float,
// double, struct, union, enum, moe, uchar, ushort, uint, ulong, 16.
const uint8_t pic_sizes[] = {0, 0, 1, 2, 2, 4, 3, 4, 0, 0, 0, 0, 1, 2, 2, 4, 8};
// h8_sizes differs from pic_sizes only in float, which is 4 bytes rather than 3; wide_sizes also
// makes int, unsigned int and double 4, 4 and 8 bytes.
const uint8_t h8_sizes[] = {0, 0, 1, 2, 2, 4, 4, 4, 0, 0, 0, 0, 1, 2, 2, 4, 8};
const uint8_t wide_sizes[] = {0, 0, 1, 2, 4, 4, 4, 8, 0, 0, 0, 0, 1, 2, 4, 4, 8};

// Integers of 1, 2 and 4 bytes: char, short, long, and their unsigned
// kinds.
#define PLAIN_FLAVOUR(sizes, pointer, line)                                                                    \
  {false, 18, line, 4, sizes, sizeof sizes, pointer, {0, 2, 3, 0, 5}, {0, 12, 13, 0, 15}, COFF_SECTION_DEBUG, \
   COFF_SECTION_ABSOLUTE, false}

// The plain flavours differ only in their base sizes, their pointer size and the line argument, 6
// or 8.
const coff_flavour wide_6 = PLAIN_FLAVOUR(wide_sizes, 4, 6);
const coff_flavour h8_8 = PLAIN_FLAVOUR(h8_sizes, 2, 8);
const coff_flavour wide_8 = PLAIN_FLAVOUR(wide_sizes, 4, 8);
const coff_flavour pic_8 = PLAIN_FLAVOUR(pic_sizes, 4, 8);

// Its flavour fixes the layout of every entry, and its order the byte order of every field except
// the magic.
struct coff_target {
  const char *name;
  uint32_t magic;  // the first two bytes, most significant first
  uint32_t flags;
  int order;  // 0 little-endian, 1 big-endian
  const coff_flavour *flavour;
  // Bytes of the data blocks per unit of the addresses in the file, which
  // are the program counter's: PIC18 counts bytes, the others words.
  uint32_t code_unit;
};

// Row 0 stands for none chosen.
const coff_target targets[] = {
    {"", 0, 0, 0, nullptr, 1},
    {"Motorola 68K", 0x0150, 0x200, 1, &wide_6, 1},
    {"Tower", 0x0198, 0x200, 1, &wide_6, 1},
    {"Hitachi H8/300", 0x8300, 0x200, 1, &h8_8, 1},
    {"Hitachi H8/300H", 0x8301, 0x200, 1, &wide_8, 1},
    {"Hitachi SH", 0x0500, 0x200, 1, &wide_8, 1},
    {"PIC30", DSPIC_MAGIC, 0x100, 0, &wide_8, 2},
    {"PIC24", DSPIC_MAGIC, 0x100, 0, &wide_8, 2},
    {"PIC12", PIC_MAGIC, 0x100, 0, &pic_8, 2},
    {"PIC14", PIC_MAGIC, 0x100, 0, &pic_8, 2},
    {"PIC16", PIC_MAGIC, 0x100, 0, &pic_8, 2},
    {"PIC18", PIC_MAGIC, 0x100, 0, &pic_8, 1},
};
// Counts row 0 too, so valid target rows are 1 to TARGET_COUNT - 1.
constexpr int TARGET_COUNT = int(sizeof targets / sizeof targets[0]);

// Row of the last input coff_identify accepted; it is 0 before that and after coff_reset.
// write_target prefers it, so a COFF input is written back for the same target.
int chosen_target;

// The first row whose magic begins the file; 0 when none.
int target_of(const uint8_t *header) {
  // The magic is read most significant byte first, before byte_order is known. Rows that share a
  // magic resolve to the first of them: PIC30 for the dsPIC magic and PIC12 for the PIC one.
  uint32_t magic = uint32_t(header[0]) << 8 | header[1];
  for (int k = 1; k < TARGET_COUNT; k++)
    if (targets[k].magic == magic) return k;
  return 0;
}

// ---- writing ----

struct plain_function {
  // The function's debug record, whose source and first and last lines gather_lines uses.
  const sdb_record *scope;
  // Index of the function's own symbol entry from variable_entry, or 0 when none was written; it
  // heads the function's run in the line table.
  uint32_t symbol_index;
  // Section number under which write_lines files the function's lines.
  int section;
  uint32_t address;
  // Stays empty until gather_lines runs after the whole walk.
  std::vector<const model_line *> lines;
};

// State of one coff_write call, reached through the global writer.
struct plain_writer {
  const coff_target *target = nullptr;
  std::vector<plain_function> functions;
  // Filled by variable_entry so that function can reuse the entry index and section of the
  // variable that names it. A function whose variable has not been walked yet finds nothing and
  // gets index 0.
  std::map<const sdb_record *, std::pair<uint32_t, int>> written;  // a variable's entry and section
  // Aux index of the latest .bf; function points its offset-12 field at the next .bf entry. any_bf
  // says whether there is a .bf yet.
  uint32_t last_bf_aux = 0;
  bool any_bf = false;
};

// Exists only inside coff_write, which creates it and deletes it before returning.
plain_writer *writer;

// An address in no section is absolute.
int section_of(uint32_t address, uint32_t segment) {
  int s = coff_section_of(address, segment);
  // coff_section_of gives 0 for an address in no block or segment section, and such an address is
  // written as absolute.
  return s ? s : COFF_SECTION_ABSOLUTE;
}

// dsPIC targets get the ___FP entry, backslashed file paths, and pruned, deduplicated line tables.
bool dspic() { return writer->target->magic == DSPIC_MAGIC; }

void variable_entry(sdb_record *var, sdb_record *scope) {
  uint32_t address = 0, segment = 0;
  // A variable that mach_resolve can't place gets no entry.
  if (!mach_resolve(var, scope, &address, &segment)) return;
  // Tag entries of any structure the type reaches go first, so the type's aux can carry the tag
  // index.
  coff_emit_tags(var->type);
  coff_type t = coff_type_of(var->type);
  // Fills aux entries, written earlier, that were waiting for tags just emitted.
  coff_patch_pending();
  // Marks the model symbol, under its label for a static that has one, so coff_write does not add
  // it again as a bare label.
  coff_mark_written(var->kind == SDB_STATIC && var->label ? var->label : var->name);
  int cls = COFF_C_STAT;
  // An extern with nonzero size_flags is written as COFF_C_EXT and any other extern as
  // COFF_C_EXTDEF; statics stay COFF_C_STAT.
  if (var->kind == SDB_EXTERN) cls = var->size_flags ? COFF_C_EXT : COFF_C_EXTDEF;
  int section = section_of(address, segment);
  uint32_t index = coff_add_entry(var->name ? var->name : "", address, section, t.word, cls, t.aux.present ? 1 : 0);
  if (t.aux.present) {
    coff_add_type_aux(t.aux);
    // Any tag the new aux still waits for is filled now if it exists; otherwise it is left for a
    // later patch.
    coff_patch_pending();
  }
  writer->written[var] = {index, section};
}

void local_entry(sdb_record *var, sdb_record *scope) {
  uint32_t address = 0, segment = 0;
  if (!mach_resolve(var, scope, &address, &segment)) return;
  coff_emit_tags(var->type);
  coff_type t = coff_type_of(var->type);
  coff_patch_pending();
  // Autos and parameters keep their own classes; the remaining local kind from walk, SDB_REG, is a
  // register.
  int cls = var->kind == SDB_AUTO ? COFF_C_AUTO : var->kind == SDB_PARAM ? COFF_C_ARG : COFF_C_REG;
  // Locals lie in no section, so their address goes out as absolute. They are not marked written.
  coff_add_entry(var->name ? var->name : "", address, COFF_SECTION_ABSOLUTE, t.word, cls, t.aux.present ? 1 : 0);
  if (t.aux.present) {
    coff_add_type_aux(t.aux);
    coff_patch_pending();
  }
}

// Declared ahead because block and function recurse into it.
void walk(sdb_record *scope);

// A block's end index names the entry after its .eb, as readers of the
// layout expect.
void block(sdb_record *b) {
  // Each block entry returns the index of its aux, whose offset 4 holds the line.
  uint32_t begin = coff_add_block_entry(".bb", 0, COFF_SECTION_DEBUG, COFF_C_BLOCK, b->first_line);
  walk(b);
  uint32_t end = coff_add_block_entry(".eb", 0, COFF_SECTION_DEBUG, COFF_C_BLOCK, b->last_line);
  // end is the .eb's aux index, so end + 1, stored at offset 12 of the .bb aux, names the first
  // entry after the block.
  put32(coff_entry(begin) + 12, end + 1);
}

// The function's last address: that of its end line, else just before
// the first line past it (in the file's line order); one unit past its
// start when there is none.
uint32_t function_end(const sdb_record *func, uint32_t address) {
  int64_t unit = writer->target->code_unit;
  const model_file *file = func->source ? model_find_file(func->source) : nullptr;
  for (uint32_t k = 0; file && k < file->line_count; k++) {
    const model_line *l = file->lines[k];
    if (int(l->line) < func->last_line) continue;
    int64_t end = int(l->line) == func->last_line ? int64_t(l->start) : int64_t(l->start) - unit;
    // Only the first line at or past last_line counts. An end of 0, or one before the start, falls
    // back to one unit past the start.
    if (end > 0 && end >= int64_t(address)) return uint32_t(end);
    break;
  }
  return address + uint32_t(unit);
}

void function(sdb_record *func) {
  sdb_record *var = func->function;
  uint32_t address = 0, segment = 0;
  // func->function is the variable that names the function; without one, or if it can't be
  // resolved, the function writes nothing.
  if (!var || !mach_resolve(var, func->parent, &address, &segment)) return;
  auto found = writer->written.find(var);
  uint32_t index = found != writer->written.end() ? found->second.first : 0;
  int section = found != writer->written.end() ? found->second.second : section_of(address, segment);
  // The .bf symbol's own index is taken before it is added, since coff_add_block_entry returns the
  // index of its aux.
  uint32_t bf_entry = uint32_t(coff_out->entries.size());
  uint32_t bf = coff_add_block_entry(".bf", address, COFF_SECTION_DEBUG, COFF_C_FCN, func->first_line);
  // Chains the functions: the previous .bf's aux points at this .bf entry.
  if (writer->any_bf) put32(coff_entry(writer->last_bf_aux) + 12, bf_entry);
  writer->last_bf_aux = bf;
  writer->any_bf = true;
  if (dspic()) coff_add_entry("___FP", FP_VALUE, COFF_SECTION_ABSOLUTE, COFF_T_INT, COFF_C_REG, 0);
  walk(func);
  coff_add_block_entry(".ef", function_end(func, address), COFF_SECTION_DEBUG, COFF_C_FCN, func->last_line);
  // The lines stay empty here; gather_lines fills them after the walk.
  writer->functions.push_back({func, index, section, address, {}});
}

void file_entry(const char *name) {
  std::string text = name ? name : "";
  if (dspic()) {
    // On dsPIC the path is remapped and written with backslashes; path_remap's copy is freed once
    // it has been taken.
    char *mapped = path_remap(text.c_str());
    text = mapped;
    xfree(mapped);
    std::replace(text.begin(), text.end(), '/', '\\');
  }
  // A .file entry with one aux, whose first bytes hold the name inline or by string-table offset.
  uint32_t index = coff_add_entry(".file", 0, COFF_SECTION_DEBUG, 0, COFF_C_FILE, 1);
  coff_put_name(coff_entry(coff_add_aux()), text);
  // The entry's index is kept on the model file.
  if (model_file *f = name ? model_find_file(name) : nullptr) f->coff_file_index = index;
}

void walk(sdb_record *scope) {
  for (uint32_t k = 0; k < vec_size(scope->items); k++) {
    sdb_record *item = static_cast<sdb_record *>(vec_get(scope->items, k));
    // Other record kinds add nothing.
    switch (item->kind) {
      case SDB_EXTERN:
      case SDB_STATIC:
        variable_entry(item, scope);
        break;
      case SDB_AUTO:
      case SDB_PARAM:
      case SDB_REG:
        local_entry(item, scope);
        break;
      case SDB_BLOCK:
        block(item);
        break;
      case SDB_FUNC:
        function(item);
        break;
      case SDB_FILENAME:
        file_entry(item->name);
        break;
      default:
        break;
    }
  }
}

bool in_class(const char *name, uint32_t address) {
  const model_class *c = model_find_class(name);
  // Inclusive at both ends; an unknown class holds nothing.
  return c && address >= c->low && address <= c->high;
}

// The function's lines in program memory; on dsPIC rows without those of
// the initialised-data classes, one per line number, by address.
void gather_lines(plain_function *f) {
  const sdb_record *scope = f->scope;
  const model_file *file = scope->source ? model_find_file(scope->source) : nullptr;
  for (uint32_t k = 0; file && k < file->line_count; k++) {
    const model_line *l = file->lines[k];
    // Keeps only lines in program segments whose numbers fall between the function's first and
    // last lines.
    if (!segment_is_program(l->segment) || int(l->line) < scope->first_line || int(l->line) > scope->last_line)
      continue;
    if (dspic()) {
      bool data = false;
      // On dsPIC an address inside any of these classes is skipped, even in a program segment.
      for (const char *cls : {"idata", "nearidata", "yidata", "nearyidata", "ctext"}) data |= in_class(cls, l->start);
      if (data) continue;
    }
    f->lines.push_back(l);
  }
  if (!dspic()) return;
  std::stable_sort(f->lines.begin(), f->lines.end(), [](const model_line *a, const model_line *b) {
    return a->line != b->line ? a->line < b->line : a->start < b->start;
  });
  f->lines.erase(std::unique(f->lines.begin(), f->lines.end(),
                             [](const model_line *a, const model_line *b) { return a->line == b->line; }),
                 f->lines.end());
  std::stable_sort(f->lines.begin(), f->lines.end(),
                   [](const model_line *a, const model_line *b) { return a->start < b->start; });
}

void put_line(std::vector<uint8_t> *image, uint32_t word, uint32_t line) {
  // An 8-byte scratch covers both entry sizes. Only line_entry bytes are appended, with a 32-bit
  // line when entries are 8 bytes and a 16-bit line otherwise.
  uint8_t e[8] = {};
  put32(e, word);
  if (writer->target->flavour->line_entry == 8)
    put32(e + 4, line);
  else
    put16(e + 4, line);
  image->insert(image->end(), e, e + writer->target->flavour->line_entry);
}

void write_lines(std::vector<uint8_t> *image) {
  // Only block sections, numbered from first_block_section, get lines. Each takes the current
  // image offset even when it gets none.
  for (uint32_t s = coff_out->first_block_section; s <= coff_out->sections.size(); s++) {
    coff_section &section = coff_out->sections[s - 1];
    section.line_offset = uint32_t(image->size());
    uint32_t count = 0;
    for (const plain_function &f : writer->functions) {
      if (f.lines.empty() || f.section != int(s)) continue;
      // Each function's run opens with a line-0 entry holding its symbol index, which
      // coff_read_model and the dump read as a function switch.
      put_line(image, f.symbol_index, 0);
      for (const model_line *l : f.lines) put_line(image, l->start, l->line);
      count += uint32_t(1 + f.lines.size());
    }
    section.line_count = count;
  }
}

// The row a write uses: the one an input chose, else the first whose
// name holds the processor's second field (or its name); 0 when none.
int write_target() {
  if (chosen_target) return chosen_target;
  const char *text = settings.extra_count >= 1 ? settings.extra_names[0] : settings.processor;
  if (!text) text = "";
  // The first row whose name contains the text wins: a processor of H8/300 finds Hitachi H8/300
  // before the H8/300H row. An empty text is not searched and ends with the message.
  for (int k = 1; *text && k < TARGET_COUNT; k++)
    if (stristr(targets[k].name, text)) return k;
  msg(MSG_NO_TARGET, text);
  return 0;
}

}  // namespace

// Forgets the row an input chose, so the next write picks its row by processor name.
void coff_reset() { chosen_target = 0; }

bool coff_write(FILE *out, const char *name) {
  int row = write_target();
  if (!row) return false;
  const coff_target &target = targets[row];
  // The row's byte order is set first, for every field written after it.
  byte_order = target.order;
  // A missing class list is only warned about. With no classes, no segment counts as program, so
  // no lines are gathered.
  if (!settings.class_count) msg(MSG_NO_CLASSES);
  coff_writer_open(target.flavour);
  coff_out->code_unit = target.code_unit;
  delete writer;
  writer = new plain_writer;
  writer->target = &target;
  // No ABS section here. Non-program segments become BSS sections and each data block a text
  // section, as the walk's section lookups need.
  coff_make_sections(false);
  // No optional header. The headers stay zeroed and the data blocks follow them.
  std::vector<uint8_t> image = coff_image_start(0);
  if (model.sdb_root)
    for (uint32_t k = 0; k < vec_size(model.sdb_root->items); k++) {
      sdb_record *module = static_cast<sdb_record *>(vec_get(model.sdb_root->items, k));
      // Only top-level modules are walked.
      if (module->kind == SDB_MODULE) walk(module);
    }
  for (uint32_t k = 0; k < vec_size(model.files); k++) {
    // model_file_at counts from 1.
    const model_file *file = model_file_at(k + 1);
    for (uint32_t j = 0; j < file->symbol_count; j++) {
      const model_symbol *s = file->symbols[j];
      // Local symbols and those the walk already wrote are skipped; the rest go out as absolute
      // labels without a type.
      if (!s || (s->flags & (uint32_t(MSYM_LOCAL) | COFF_SYM_WRITTEN))) continue;
      coff_add_entry(s->name, s->value, COFF_SECTION_ABSOLUTE, 0, COFF_C_LABEL, 0);
    }
  }
  // Lines come after the walk, once every function's section and symbol index are known.
  for (plain_function &f : writer->functions) gather_lines(&f);
  write_lines(&image);
  // FLAGS_WRITTEN adds the stripped and executable bits to the row's flags.
  bool ok = coff_image_finish(out, name, &image, target.magic, 0, target.flags | FLAGS_WRITTEN);
  coff_writer_close();
  delete writer;
  writer = nullptr;
  return ok;
}

bool coff_identify(FILE *in) {
  uint8_t header[FILE_HEADER];
  // A file shorter than the header is not COFF.
  if (fread(header, 1, FILE_HEADER, in) != FILE_HEADER) return false;
  int row = target_of(header);
  if (!row) return false;
  // The row's byte order must be in force before the multi-byte checks below.
  byte_order = targets[row].order;
  // Plausibility checks: at most MAX_SECTIONS sections, and a symbol offset and count below 2^31.
  if (get16(header + 2) > MAX_SECTIONS || int32_t(get32(header + 8)) < 0 || int32_t(get32(header + 12)) < 0)
    return false;
  // Only an accepted file sets the row that later writes reuse.
  chosen_target = row;
  return true;
}

namespace {

// The file, its row and its string table; the failure reported.
bool read_image(FILE *in, coff_image *f, int *row) {
  if (!coff_read_header(in, f)) return false;
  *row = target_of(f->bytes.data());
  if (!*row) return coff_cant_read("COFF header");
  byte_order = targets[*row].order;
  coff_header_fields(f->bytes.data(), f);
  f->flavour = targets[*row].flavour;
  return true;
}

}  // namespace

bool coff_read(FILE *in, const char *name) {
  coff_image f;
  int row = 0;
  // The string table must be read before the model is built, because long names point into it.
  if (!read_image(in, &f, &row) || !coff_read_strings(&f)) return false;
  // code_unit turns section addresses into byte addresses.
  return coff_read_model(f, name, targets[row].code_unit);
}

bool coff_dump(FILE *in) {
  coff_image f;
  int row = 0;
  if (!read_image(in, &f, &row)) return false;
  const coff_target &target = targets[row];
  printf("COFF header:\n\tMagic:\t\t0x%X (%s)\n\tSections:\t%u\n\tDated:\t\t%s\tSymptr:\t\t0x%lX\n\tNsyms:\t\t%ld\n"
         "\tOpthdr:\t\t%u\n\tFlags:\t\t0x%X",
         target.magic, target.name, f.sections, coff_date(f.time_stamp).c_str(), (unsigned long)f.symbol_offset,
         long(f.symbol_count), f.opt_size, f.flags);
  // Each set bit from 0 to 12 prints its name from coff_file_flag_names.
  for (int bit = 0; bit <= 12; bit++)
    if (f.flags & (1u << bit)) printf(" %s", coff_file_flag_names[bit]);
  printf("\n\n");
  // The optional header is shown only for the PIC magics, and only when it is exactly AOUT_HEADER
  // bytes.
  if ((target.magic == PIC_MAGIC || target.magic == DSPIC_MAGIC) && f.opt_size == AOUT_HEADER) {
    if (!coff_has(f, FILE_HEADER, AOUT_HEADER)) return coff_cant_read("AOUT optional header");
    const uint8_t *o = f.bytes.data() + FILE_HEADER;
    printf("AOUT optional header:\n\tMagic:\t\t0x%X\n\tVersion:\t0x%X\n\tText size:\t0x%lX\n\tInit. data:\t0x%lX\n"
           "\tUninit. data:\t0x%lX\n\tEntry point:\t0x%lX\n\tText base:\t0x%lX\n\tData base:\t0x%lX\n",
           unsigned(get16(o)), unsigned(get16(o + 2)), (unsigned long)get32(o + 4), (unsigned long)get32(o + 8),
           (unsigned long)get32(o + 12), (unsigned long)get32(o + 16), (unsigned long)get32(o + 20),
           (unsigned long)get32(o + 24));
  }
  // Strings are read after the headers, so a broken string table still leaves the headers printed.
  if (!coff_read_strings(&f)) return false;
  return coff_dump_body(f, true);
}
