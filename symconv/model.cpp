/*
 * Keeps the one global model of a build and the run's settings, with the helpers the format
 * modules share. Each add function allocates a record and pushes it onto its vector; symbols,
 * files and classes also go into hash tables. Files and segments are then named by their 1-based
 * vector position, with 0 meaning none. model_init first calls model_free, which releases every
 * record with the strings it owns, the tables and also the settings, so options must be stored
 * after model_init. The rest are lookups, place sorting, path rewriting, case-insensitive search,
 * hex dumping, verbose messages and line reading.
 */
#include "symconv/model.h"

#include <algorithm>

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/hash.h"
#include "common/osdep.h"
#include "common/vector.h"

// Both globals are shared by every reader and writer; model_free returns both to their
// value-initialized state, and model_init calls it first.
model_state model;
forvane_settings settings;

namespace {

// The tables serve look-ups only: chains stay short for the tens of
// thousands of symbols of a large program.
enum { TABLE_BUCKETS = 16411, FILE_NAME_ROOM = 255 };

// Null for a null vector or for an index at or past the end, which is what gives the _at and _nth
// accessors their null results when the index is out of range.
template <typename T>
T *nth(vec *v, uint32_t k) {
  return v && k < vec_size(v) ? static_cast<T *>(vec_get(v, k)) : nullptr;
}

// The key is the symbol value itself stored as a pointer, so its hash is just that value in 32
// bits: value 0x1234 hashes to 0x1234.
uint32_t value_hash(const void *key) { return uint32_t(reinterpret_cast<uintptr_t>(key)); }
// Like strcasecmp below, 0 means the keys match: two values are equal exactly when their pointer
// forms are.
int value_equal(const void *a, const void *b) { return a != b; }
int name_equal_nocase(const void *a, const void *b) {
  return strcasecmp(static_cast<const char *>(a), static_cast<const char *>(b));
}

// The name as files are kept: without its extension under -e.
char *file_key(const char *name) {
  // Returns a new string the caller owns. Under -e the copy is cut to 255 characters and then at
  // its last dot, so "main.c" and "main.obj" both become "main" and share one file record.
  char *copy = str_dup(name);
  if (settings.strip_extensions) {
    if (strlen(copy) > FILE_NAME_ROOM) copy[FILE_NAME_ROOM] = 0;
    if (char *dot = strrchr(copy, '.')) *dot = 0;
  }
  return copy;
}

// Frees each record of the vector after what it owns.
template <typename T, typename F>
void free_records(vec *v, F owned) {
  // owned releases the strings or arrays the record holds while the record is still valid; the
  // record itself goes after.
  for (uint32_t k = 0; k < vec_size(v); k++) {
    T *record = nth<T>(v, k);
    owned(record);
    xfree(record);
  }
}

// Frees every string the option parser stored, using the counts to know how many array slots are
// live.
void free_settings() {
  xfree(settings.processor);
  for (int k = 0; k < settings.extra_count; k++) xfree(settings.extra_names[k]);
  for (int k = 0; k < settings.class_count; k++) xfree(settings.classes[k]);
  xfree(settings.path_from);
  xfree(settings.path_to);
  for (int k = 0; k < settings.input_count; k++) xfree(settings.inputs[k]);
  for (int k = 0; k < settings.output_count; k++) xfree(settings.outputs[k].name);
  // Value-initializing sets every pointer to null and every count to 0, so a second call frees
  // nothing twice.
  settings = forvane_settings();
}

}  // namespace

// Skips one leading underscore unless it is the whole name, so "_main" and "main" share a hash
// while the table's equality still tells them apart. Characters are folded from last to first as h
// = c + 4*h, wrapping modulo 2^32: for "ab", h = 98, then 97 + 4*98 = 489.
uint32_t name_hash(const void *key) {
  const char *name = static_cast<const char *>(key);
  if (name[0] == '_' && name[1]) name++;
  uint32_t h = 0;
  for (size_t k = strlen(name); k > 0; k--) h = uint8_t(name[k - 1]) + 4 * h;
  return h;
}

// Lower-cases a private copy so that names differing only in case hash alike, matching the
// strcasecmp equality of the file table.
uint32_t name_hash_nocase(const void *key) {
  char *lower = str_lower(str_dup(static_cast<const char *>(key)));
  uint32_t h = name_hash(lower);
  xfree(lower);
  return h;
}

// Releases whatever an earlier run left, settings included, before making the empty vectors and
// tables; the vector sizes are starting sizes only.
void model_init() {
  model_free();
  model.files = vec_new(25);
  model.symbols = vec_new(100);
  model.classes = vec_new(30);
  model.segments = vec_new(25);
  model.data = vec_new(100);
  model.lines = vec_new(100);
  // Symbols are found by exact name, files case-insensitively, and classes with the library's
  // string hash; by_value is keyed on the symbol value itself.
  model.by_name = hash_new(TABLE_BUCKETS, name_hash, hash_string_equal);
  model.by_value = hash_new(TABLE_BUCKETS, value_hash, value_equal);
  model.files_by_name = hash_new(TABLE_BUCKETS, name_hash_nocase, name_equal_nocase);
  model.classes_by_name = hash_new(TABLE_BUCKETS, hash_string, hash_string_equal);
}

// File records own only their name and their two pointer arrays; the symbols and lines those
// arrays point at belong to model.symbols and model.lines and are freed there.
void model_free() {
  free_records<model_file>(model.files, [](model_file *f) {
    xfree(f->name);
    xfree(f->symbols);
    xfree(f->lines);
  });
  free_records<model_symbol>(model.symbols, [](model_symbol *s) { xfree(s->name); });
  free_records<model_class>(model.classes, [](model_class *c) { xfree(c->name); });
  free_records<model_segment>(model.segments, [](model_segment *s) { xfree(s->name); });
  free_records<model_data>(model.data, [](model_data *d) { xfree(d->bytes); });
  free_records<model_line>(model.lines, [](model_line *) {});
  vec_free(model.files);
  vec_free(model.symbols);
  vec_free(model.classes);
  vec_free(model.segments);
  vec_free(model.data);
  vec_free(model.lines);
  hash_free(model.by_name);
  hash_free(model.by_value);
  hash_free(model.files_by_name);
  hash_free(model.classes_by_name);
  // Also clears entry_address, machine and input_name. The sdb tree under sdb_root is not released
  // here; sdb_reset frees it.
  model = model_state();
  // Settings are released too, so a fresh model_init also starts with default settings.
  free_settings();
}

// Files are deduplicated by key. A second add of the same name, or under -e of a name differing
// only in extension or case, returns the first record's index and drops the new key.
uint32_t model_add_file(const char *name) {
  char *key = file_key(name);
  if (model_file *f = static_cast<model_file *>(hash_lookup(model.files_by_name, key))) {
    xfree(key);
    return f->index;
  }
  model_file *f = static_cast<model_file *>(xalloc(sizeof(model_file)));
  // The record takes ownership of the key, and the table uses that same string as its key.
  f->name = key;
  // vec_push gives the 0-based position; adding 1 keeps 0 free to mean no file, so the first file
  // is index 1.
  f->index = vec_push(model.files, f) + 1;
  hash_insert(model.files_by_name, f->name, f);
  return f->index;
}

// Every symbol enters the vector and the name table whatever its name. Its file only has its count
// raised here; the file's symbols array is filled later.
model_symbol *model_add_symbol(const char *name, uint32_t value, uint32_t segment, uint32_t file, uint32_t flags) {
  model_symbol *s = static_cast<model_symbol *>(xalloc(sizeof(model_symbol)));
  s->name = str_dup(name);
  s->value = value;
  s->segment = segment;
  s->file = file;
  s->flags = flags;
  vec_push(model.symbols, s);
  hash_insert(model.by_name, s->name, s);
  // Names beginning with 'F' are kept out of the value table, so model_symbol_at never returns
  // them.
  if (name[0] != 'F') hash_insert(model.by_value, reinterpret_cast<void *>(uintptr_t(value)), s);
  // A file index of 0, or one out of range, is counted nowhere.
  if (model_file *f = model_file_at(file)) f->symbol_count++;
  return s;
}

model_line *model_add_line(uint32_t line, uint32_t address, uint32_t segment, uint32_t file, uint32_t kind) {
  model_line *l = static_cast<model_line *>(xalloc(sizeof(model_line)));
  l->line = line;
  // Start and end both begin at the address, giving a range of no width that other code may widen.
  l->start = l->end = address;
  l->segment = segment;
  l->file = file;
  l->kind = kind;
  vec_push(model.lines, l);
  if (model_file *f = model_file_at(file)) f->line_count++;
  return l;
}

// Segments are not deduplicated, and model_segment_index finds the first of a name. Returns the
// 1-based index.
uint32_t model_add_segment(const char *name, uint32_t start, uint32_t size, uint32_t load, uint32_t space) {
  model_segment *s = static_cast<model_segment *>(xalloc(sizeof(model_segment)));
  s->name = str_dup(name);
  s->start = start;
  s->size = size;
  s->load = load;
  s->space = space;
  return vec_push(model.segments, s) + 1;
}

model_class *model_add_class(const char *name, uint32_t low, uint32_t high, uint32_t base, uint32_t init) {
  model_class *c = static_cast<model_class *>(xalloc(sizeof(model_class)));
  c->name = str_dup(name);
  c->low = low;
  c->high = high;
  c->base = base;
  c->init = init;
  vec_push(model.classes, c);
  hash_insert(model.classes_by_name, c->name, c);  // the first of a name is the one found
  return c;
}

model_data *model_add_data(uint32_t address, uint32_t length, const uint8_t *bytes, uint32_t segment) {
  model_data *d = static_cast<model_data *>(xalloc(sizeof(model_data)));
  d->address = address;
  d->length = length;
  // At least one byte is allocated, so bytes is never null even for a zero-length block. The copy
  // is skipped then, so the source pointer may be null when length is 0.
  d->bytes = static_cast<uint8_t *>(xalloc(length ? length : 1));
  if (length) memcpy(d->bytes, bytes, length);
  d->segment = segment;
  vec_push(model.data, d);
  return d;
}

model_symbol *model_find_symbol(const char *name) {
  return static_cast<model_symbol *>(hash_lookup(model.by_name, name));
}

// Keyed on the value alone, so when several symbols share one value the table decides which is
// found.
model_symbol *model_symbol_at(uint32_t value) {
  return static_cast<model_symbol *>(hash_lookup(model.by_value, reinterpret_cast<void *>(uintptr_t(value))));
}

// On false the outputs are left untouched.
bool model_symbol_addr(const char *name, uint32_t *value, uint32_t *segment) {
  model_symbol *s = model_find_symbol(name);
  if (!s) return false;
  *value = s->value;
  *segment = s->segment;
  return true;
}

// Expects a name already in key form. model_find_file applies file_key first, so under -e "main.c"
// finds the record kept as "main".
model_file *model_lookup_file(const char *name) {
  return static_cast<model_file *>(hash_lookup(model.files_by_name, name));
}

model_file *model_find_file(const char *name) {
  char *key = file_key(name);
  model_file *f = model_lookup_file(key);
  xfree(key);
  return f;
}

// Scans the file's symbols array by exact name, passing over null slots. While that array is still
// null, nothing is found.
model_symbol *model_file_symbol(const char *file_name, const char *symbol_name) {
  model_file *f = model_find_file(file_name);
  if (!f || !f->symbols) return nullptr;
  for (uint32_t k = 0; k < f->symbol_count; k++)
    if (f->symbols[k] && !strcmp(f->symbols[k]->name, symbol_name)) return f->symbols[k];
  return nullptr;
}

bool model_file_symbol_addr(const char *file_name, const char *symbol_name, uint32_t *value, uint32_t *segment) {
  model_symbol *s = model_file_symbol(file_name, symbol_name);
  if (!s) return false;
  *value = s->value;
  *segment = s->segment;
  return true;
}

model_class *model_find_class(const char *name) {
  return static_cast<model_class *>(hash_lookup(model.classes_by_name, name));
}

// A strict order by file, then segment, then address, as std::stable_sort needs; places equal in
// all three compare neither way.
bool model_place_before(const model_place &a, const model_place &b) {
  if (a.file != b.file) return a.file < b.file;
  if (a.segment != b.segment) return a.segment < b.segment;
  return a.address < b.address;
}

// Appends to both vectors without clearing them. The stable sort keeps equal places in the order
// their records were added. The places point into the model's records, so they are valid only
// until model_free.
void model_places(std::vector<model_place> *symbols, std::vector<model_place> *lines) {
  for (uint32_t k = 0; k < vec_size(model.symbols); k++) {
    const model_symbol *s = model_symbol_nth(k);
    symbols->push_back({s->file, s->segment, s->value, s, nullptr});
  }
  for (uint32_t k = 0; k < vec_size(model.lines); k++) {
    const model_line *l = model_line_nth(k);
    lines->push_back({l->file, l->segment, l->start, nullptr, l});
  }
  std::stable_sort(symbols->begin(), symbols->end(), model_place_before);
  std::stable_sort(lines->begin(), lines->end(), model_place_before);
}

// Linear search by exact name, giving the first match's 1-based index, or 0 when there is none.
uint32_t model_segment_index(const char *name) {
  for (uint32_t k = 0; k < vec_size(model.segments); k++)
    if (!strcmp(nth<model_segment>(model.segments, k)->name, name)) return k + 1;
  return 0;
}

// Null for an unknown name, since index 0 maps to null.
model_segment *model_find_segment(const char *name) { return model_segment_at(model_segment_index(name)); }

uint32_t model_segment_of(uint32_t space, uint32_t address, uint32_t unit) {
  // The address times unit is formed in 64 bits so a large word address cannot wrap. Address
  // 0x9000 with unit 2 gives 0x12000, which lies in a segment of that space with start 0x10000 and
  // size 0x4000. The first match in segment order wins.
  uint64_t at = uint64_t(address) * unit;
  for (uint32_t k = 0; k < vec_size(model.segments); k++) {
    model_segment *s = nth<model_segment>(model.segments, k);
    if (s->space == space && s->start <= at && at < uint64_t(s->start) + s->size) return k + 1;
  }
  return space;
}

model_segment *model_segment_at(uint32_t index) {
  // The index is 1-based; 0 and indexes past the end give null.
  return index ? nth<model_segment>(model.segments, index - 1) : nullptr;
}
model_file *model_file_at(uint32_t index) { return index ? nth<model_file>(model.files, index - 1) : nullptr; }
model_symbol *model_symbol_nth(uint32_t k) { return nth<model_symbol>(model.symbols, k); }
model_line *model_line_nth(uint32_t k) { return nth<model_line>(model.lines, k); }
model_data *model_data_nth(uint32_t k) { return nth<model_data>(model.data, k); }
model_class *model_class_nth(uint32_t k) { return nth<model_class>(model.classes, k); }

void input_context() { msg_set_context(model.input_name, nullptr, nullptr, nullptr); }

char *path_remap(const char *path) {
  // Only the first occurrence is replaced, and a null or empty --pathspec source returns a plain
  // copy. With from "old" and to "new", "lib/old/a.c" becomes "lib/new/a.c".
  if (!settings.path_from || !*settings.path_from) return str_dup(path);
  const char *at = strstr(path, settings.path_from);
  if (!at) return str_dup(path);
  std::string text(path, size_t(at - path));
  text += settings.path_to;
  text += at + strlen(settings.path_from);
  return str_dup(text.c_str());
}

const char *strichr(const char *text, int c) {
  // Case-insensitive strchr, except that c == 0 is never found, since the loop stops before the
  // terminator.
  for (; *text; text++)
    if (tolower(uint8_t(*text)) == tolower(c)) return text;
  return nullptr;
}

const char *stristr(const char *text, const char *part) {
  // Case-insensitive strstr. An empty part matches at once and returns text, even when text is
  // empty.
  size_t n = strlen(part);
  for (; *text; text++)
    if (!strncasecmp(text, part, n)) return text;
  return n == 0 ? text : nullptr;
}

void hex_dump_lines(FILE *out, uint32_t address, unsigned per_row, const uint8_t *bytes, uint32_t count,
                    const char *address_format, bool with_text) {
  // A row width of 0 would never advance the loop, so nothing is written.
  if (per_row == 0) return;
  for (uint32_t row = 0; row < count; row += per_row) {
    // The last row may be short: 20 bytes at 16 per row give a row of 16 and a row of 4.
    uint32_t n = count - row < per_row ? count - row : per_row;
    fprintf(out, address_format, (unsigned long)(address + row));
    for (uint32_t k = 0; k < n; k++) fprintf(out, " %02X", bytes[row + k]);
    if (with_text) {
      // Each missing byte of a short row is padded with three blanks, so the text column lines up
      // with full rows.
      for (uint32_t k = n; k < per_row; k++) fputs("   ", out);
      fputc(' ', out);
      // Unprintable bytes show as '.'.
      for (uint32_t k = 0; k < n; k++) fputc(isprint(bytes[row + k]) ? bytes[row + k] : '.', out);
    }
    fputc('\n', out);
  }
}

void verbose_log(const char *format, ...) {
  if (settings.verbosity < 1) return;
  // Flushing standard output first keeps already-written output ahead of this message when both
  // streams reach one terminal.
  fflush(stdout);
  va_list args;
  va_start(args, format);
  fputs("==> ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
}

bool read_text_line(FILE *in, std::string *line, size_t room, bool *too_long) {
  // Returns false only when the file ends before any character, so a last line without a line end
  // still counts. Characters past room are read and dropped, so the next call starts on the next
  // line.
  line->clear();
  *too_long = false;
  // One thread reads the file: no lock for each character.
  int c = getc_unlocked(in);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = getc_unlocked(in)) {
    if (line->size() < room)
      *line += char(c);
    else
      *too_long = true;
  }
  // Only one carriage return is stripped, and only if it was kept within room.
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}
