/*
 * Writes the symbolic debug description as text records: a header, line markers, variable and
 * type-name records, struct, union and enum records, and braces around each function's locals.
 * Every writer goes through put, which does nothing while no output is open, so the records can be
 * requested unconditionally. All of them share one state: the open output, the last file and line
 * marked, and the run-wide table of tag record names, so that tags numbered independently in each
 * source file never collide. Open the output with sdb_open, write the header, then finish with
 * sdb_close to commit it or sdb_abandon to discard it.
 */
#include "codegen/model/sdb.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "codegen/model/progstate.h"
#include "codegen/model/regs.h"
#include "codegen/model/symbols.h"
#include "codegen/model/target_services.h"
#include "codegen/model/types.h"
#include "common/osdep.h"
#include "common/vector.h"

namespace {

// Only this many leading characters of the file name are compared when deciding whether a line
// marker must name the file again.
constexpr size_t FILE_COMPARED = 255;
// Indexed by storage class in sdb_write_variable, so each storage class value used there must be
// below the string's length.
const char CLASS_LETTERS[] = "tpares";

struct sdb_state {
  FILE *file;
  os_out_file out;  // written beside its name, renamed into place by sdb_close
  std::string last_file;
  int last_line;
  bool marked;  // a line marker has been written
  // The record name of each struct, union and enum tag: every source file
  // numbers its own tags from 1, and one description holds them all.
  std::map<const symbol *, std::string> tag_keys;
  // Every record name already handed out in this run, including ones taken from the tags' own
  // keys, so that the next free number can be found.
  std::set<std::string> keys_taken;
};
sdb_state &sd() {
  // The state is allocated once and never destroyed, so it stays usable at any point during exit;
  // sdb_reset replaces its contents.
  static sdb_state &state = *new sdb_state();
  return state;
}

void put(const std::string &text) {
  if (sd().file) fputs(text.c_str(), sd().file);
}

std::string format(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char *fmt, ...) {
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  // Output longer than 511 characters is cut off by vsnprintf, and the buffer always stays
  // terminated.
  vsnprintf(buffer, sizeof buffer, fmt, args);
  va_end(args);
  return buffer;
}

symbol *member(ctype *t, uint32_t k) { return static_cast<symbol *>(vec_get(t->members, k)); }

const char *source_or_dot(const symbol *s) { return s->source_name && *s->source_name ? s->source_name : "."; }

// The basic type of a size and class, without the complaint of type_for_size.
const char *basic_name(uint32_t size, uint8_t arith) {
  vec *basics = type_basic_list();
  for (uint32_t k = 0; k < vec_size(basics); k++) {
    ctype *b = static_cast<ctype *>(vec_get(basics, k));
    if (b->size == size && b->arith == arith) return b->name;
  }
  return nullptr;
}

std::string location(symbol *s) {
  switch (s->sclass) {
    case SC_PARAM:
    case SC_AUTO:
      if (s->reg) return format("%s ]\n", register_name(s->reg));
      // The offset is narrowed to signed 16 bits before printing, so an offset stored as 0xFFFE is
      // written as -2.
      return format("%ld ]\n", long(int16_t(s->offset)));
    case SC_REGISTER:
      return format("%s ]\n", register_name(s->reg));
    case SC_EXTERN:
      if (s->flags & SYM_ABSOLUTE) return format("@%lu ]\n", (unsigned long)s->address);
      return "0 ]\n";
    case SC_STATIC:
      if (s->flags & SYM_ABSOLUTE) return format("@%lu ]\n", (unsigned long)s->address);
      return format("%s ]\n", s->label ? s->label : "0");
  }
  return "]\n";
}

symbol *alias_root(symbol *tag) {
  while (tag->alias && tag->alias != tag) tag = tag->alias;
  return tag;
}

// The tag's record name: its file's own ("S3", "E5") while no other tag of
// the run has it, else the next number free. A tag found identical to an
// earlier one is that one (the code generator gives both one type), unless
// named before it was found so.
std::string tag_key(symbol *tag) {
  sdb_state &st = sd();
  if (auto it = st.tag_keys.find(tag); it != st.tag_keys.end()) return it->second;
  // A tag whose alias chain leads elsewhere shares the root's record name; the recursion stops at
  // the root, whose alias is null or itself.
  if (symbol *root = alias_root(tag); root != tag) return tag_key(root);
  char letter = tag->kind == SK_ENUM_TAG ? 'E' : 'S';
  std::string key = tag->key && tag->key[0] == letter ? tag->key : "";
  // The loop tries S1, S2 and so on only while the tag's own key is empty or already taken. For
  // example, if "S3" was taken by an earlier file, the key becomes the first free name starting
  // from "S1".
  for (unsigned number = 1; key.empty() || st.keys_taken.count(key); number++) key = format("%c%u", letter, number);
  st.keys_taken.insert(key);
  st.tag_keys[tag] = key;
  return key;
}

void write_struct(symbol *tag, ctype *t) {
  // An identical tag of an earlier file has its record already.
  if (alias_root(tag) != tag && !sd().tag_keys.count(tag)) return;
  std::string key = tag_key(tag);
  std::string text = format("[%c %s %s %ld ", t->is_union ? 'u' : 's', key.c_str(), source_or_dot(tag), long(type_size(t)));
  for (uint32_t k = 0; k < vec_size(t->members); k++) {
    symbol *m = member(t, k);
    text += sdb_type_text(m->type);
    text += format("1 %s %ld %ld ", source_or_dot(m), long(type_size(m->type)), long(m->offset));
    // Only bitfield members end with a line break, carrying their width and bit offset.
    if (m->bitfield) text += format(":%d:%d \n", m->bf_width, m->bf_offset);
  }
  put(text + "]\n");
}

void write_enum(symbol *tag, ctype *t) {
  std::string text = format("[e %s %s", tag_key(tag).c_str(), source_or_dot(tag));
  // The underlying type is named only when some basic type has the enum's size and arithmetic
  // class; otherwise it is omitted.
  if (const char *base = basic_name(t->size, t->arith)) text += format(" `%s", base);
  text += "\n";
  for (uint32_t k = 0; k < vec_size(t->members); k++) {
    symbol *e = member(t, k);
    text += format("%s %ld\n", source_or_dot(e), long(int64_t(e->address)));
  }
  put(text + "]\n");
}

}  // namespace

bool sdb_open(const char *path) {
  // Any output still open is discarded first, so a second open never leaves a stale file behind.
  sdb_abandon();
  sd().file = os_out_open(&sd().out, path, "w");
  return sd().file != nullptr;
}

bool sdb_close() {
  // Nothing open counts as success. The file pointer is cleared before the commit, so no further
  // records are written whether or not the commit succeeds.
  if (!sd().file) return true;
  sd().file = nullptr;
  return os_out_commit(&sd().out);
}

void sdb_abandon() {
  sd().file = nullptr;
  os_out_abandon(&sd().out);
}

bool sdb_is_open() { return sd().file != nullptr; }

std::string sdb_path() { return sd().out.path ? sd().out.path : ""; }

void sdb_write_header() {
  std::string modes = "[p ";
  for (int bit = 0; bit < MODE_BITS; bit++)
    if ((mode_word & (1u << bit)) && mode_names[bit]) modes += std::string(mode_names[bit]) + " ";
  put(modes + "]\n");
  put("[d version 1.1 ]\n");
  put("[d edition pro ]\n");
  put(format("[d chip %s ]\n", emit_processor_name()));
}

void sdb_line_marker() {
  const char *file = sym_current_file();
  int line = sym_current_line();
  // The first marker, or a change of file, writes both the line and the file. A new line in the
  // same file writes the line alone. The same line writes nothing and leaves the state untouched.
  if (!sd().marked || strncmp(sd().last_file.c_str(), file, FILE_COMPARED) != 0) {
    put(format("\"%d %s\n", line, file));
    sd().last_file = file;
  } else if (line != sd().last_line) {
    put(format("\"%d\n", line));
  } else {
    return;
  }
  sd().last_line = line;
  sd().marked = true;
}

std::string sdb_type_text(ctype *t) {
  std::string text = "`";
  // The chain is walked from the outermost derivation inward, adding one mark per pointer,
  // function, array or qualifier, and stops at the base. For example, a pointer with no pointer
  // kind to an array of 4 of a base named int gives "`*[4]int ".
  for (; t; t = t->sub) {
    switch (t->kind) {
      case TY_POINTER: {
        text += "*";
        if (char kind = emit_pointer_kind(t->ptr_data)) text += std::string(".") + kind;
        continue;
      }
      case TY_FUNCTION:
        text += "(";
        continue;
      case TY_ARRAY:
        text += format("[%lu]", (unsigned long)t->count);
        continue;
      case TY_QUALIFIED: {
        char letters[TYPE_QUALIFIER_LETTERS + 1];
        type_qualifier_letters(t->quals, letters);
        text += letters;
        continue;
      }
    }
    if ((t->kind == TY_STRUCT || t->kind == TY_ENUM) && t->tag)
      text += tag_key(t->tag) + " ";
    else
      text += std::string(t->name ? t->name : "") + " ";
    break;
  }
  return text;
}

void sdb_write_variable(symbol *s) {
  if (!sd().file || (s->flags & SYM_COMPILER_MADE)) return;
  bool local = s->sclass == SC_PARAM || s->sclass == SC_AUTO || s->sclass == SC_REGISTER;
  // A local gets a record only if it ended up in a register or in memory.
  if (local && !(s->flags2 & (SYM2_REG_ALLOCATED | SYM2_REG_HELD | SYM2_IN_MEMORY))) return;
  if (!local && s->sclass != SC_EXTERN && s->sclass != SC_STATIC) return;
  s->flags |= SYM_DEBUG_WRITTEN;
  sym_set_position(s->file, s->line);
  sdb_line_marker();
  char letter = CLASS_LETTERS[s->sclass];
  // An automatic variable flagged as a parameter held in memory is written with the parameter
  // letter instead.
  if (s->sclass == SC_AUTO && (s->flags & SYM_PARAM_IN_MEMORY)) letter = 'p';
  put(format("[v %s ", sym_asm_name(s)) + sdb_type_text(s->type) +
      format(" 1 %c %ld ", letter, long(type_size(s->type))) + location(s));
}

void sdb_write_type_name(symbol *s) {
  if (!sd().file) return;
  s->flags |= SYM_DEBUG_WRITTEN;
  sym_set_position(s->file, s->line);
  sdb_line_marker();
  ctype *t = type_unqual(s->type);
  // An array type name records its element count; anything else records a count of 1.
  std::string count = t && t->kind == TY_ARRAY ? format(" %lda ", long(t->count)) : " 1 ";
  put(format("[v %s ", s->name) + sdb_type_text(s->type) + count + format("t %ld ]\n", long(type_size(s->type))));
}

void sdb_write_tag(symbol *tag) {
  if (!sd().file || !tag->type) return;
  tag->flags |= SYM_DEBUG_WRITTEN;
  // No position is set here, so the marker reflects whatever position is current.
  sdb_line_marker();
  ctype *t = type_unqual(tag->type);
  if (t->kind == TY_STRUCT)
    write_struct(tag, t);
  else if (t->kind == TY_ENUM)
    write_enum(tag, t);
}

void sdb_open_function(symbol *f) {
  if (!sd().file) return;
  sdb_write_variable(f);
  put("{\n");
}

void sdb_close_function(symbol *f, int end_line, uint32_t autos_size) {
  if (!sd().file) return;
  sym_set_position(f->file, end_line);
  sdb_line_marker();
  // The closing brace carries the size of the function's automatic storage.
  put(format("} %d\n", int(autos_size)));
}

void sym_write_feature_list() {
  // A printf-like function the program defines itself keeps the library's
  // own from joining (its name is not listed), but the formats it was
  // called with still reach the library functions it passes them on to.
  unsigned long passed_on = 0;
  std::vector<symbol *> listed;
  for (uint32_t k = 0; k < SYM_TABLE_BUCKETS; k++) {
    for (symbol *s = sym_bucket(k); s; s = s->hash_next) {
      if (s->level != 0 || s->kind != SK_OBJECT || s->features == 0) continue;
      // Features of every defined file-level function are merged and added to each undefined one
      // that is listed.
      if (s->flags & SYM_DEFINED) passed_on |= s->features;
      else listed.push_back(s);
    }
  }
  for (symbol *s : listed) {
    unsigned long word = s->features | passed_on;
    // Sets an extra bit in the printed word for functions flagged as never used.
    if (s->flags & SYM_NEVER_USED) word |= 0x1000000;
    printf("%s\t%lu\n", sym_asm_name(s), word);
  }
}

std::vector<std::string> sym_feature_names() {
  std::vector<std::string> names;
  for (uint32_t k = 0; k < SYM_TABLE_BUCKETS; k++)
    for (symbol *s = sym_bucket(k); s; s = s->hash_next)
      if (s->features) names.push_back(sym_asm_name(s));
  return names;
}

void sdb_reset() {
  sdb_abandon();
  // Resetting the state also clears the tag names, so numbering starts again from the beginning.
  sd() = sdb_state();
}
