/*
 * Reads and writes the linker's text symbol file. symfile_read takes the input line by line:
 * "%segments" and "%locals" switch mode, and a line naming a source or object file sets the
 * current file. For an object, that line also loads its .sdb description through sdb_load. Every
 * other line goes to read_entry, which makes it a segment, a source line, a class bound or a
 * symbol, and classes are attached to symbols only after the whole file is read. symfile_write
 * merges the model's sorted lines and symbols and prints each file's name as its index is reached.
 */
#include "symconv/quenlor.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <queue>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/vector.h"
#include "symconv/model.h"
#include "symconv/sdb.h"

enum {
  MSG_LINE_TOO_LONG = 617,
  // Far beyond any line the linker writes (paths and names included).
  LINE_ROOM = 16383,
};

namespace {

// An optional sign followed by one or more hex digits; a lone sign or an empty string is not a
// number.
bool hex_number(const std::string &t) {
  size_t k = (!t.empty() && (t[0] == '+' || t[0] == '-')) ? 1 : 0;
  if (k == t.size()) return false;
  for (; k < t.size(); k++)
    if (!isxdigit(uint8_t(t[k]))) return false;
  return true;
}

// Base 16, and a leading minus wraps, so "-1" gives 0xFFFFFFFF.
uint32_t hex_value(const std::string &t) { return uint32_t(strtoul(t.c_str(), nullptr, 16)); }

// Fields at single blanks, so that an empty field (a segment without a
// class) keeps the place of the ones after it.
std::vector<std::string> fields_of(const std::string &line) {
  // For example, "main 10  ABS" yields "main", "10", "" and "ABS". Trailing empty fields are
  // dropped, so an empty line gives no fields.
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t blank = line.find_first_of(" \t", start);
    fields.push_back(line.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}

std::vector<std::string> tokens_of(const std::string &line) {
  // The same split with empty fields removed, for a line whose field positions do not matter.
  std::vector<std::string> tokens;
  for (const std::string &f : fields_of(line))
    if (!f.empty()) tokens.push_back(f);
  return tokens;
}

bool names_file(const std::string &line) {
  // A line holding any of these marks anywhere, in either listed case, is taken as a file name
  // before read_entry can see it.
  static const char *const marks[] = {".obj", ".OBJ", ".c", ".C", ".as", ".AS"};
  for (const char *m : marks)
    if (line.find(m) != std::string::npos) return true;
  return false;
}

bool names_object(const std::string &line) {
  return line.find(".obj") != std::string::npos || line.find(".OBJ") != std::string::npos;
}

uint32_t segment_named(const std::string &name) {
  // Finds a segment by name, or creates a placeholder with zero start, size and load whose space
  // is its own 1-based index: with two segments, the new one is index 3 with space 3.
  uint32_t index = model_segment_index(name.c_str());
  if (index) return index;
  return model_add_segment(name.c_str(), 0, 0, 0, vec_size(model.segments) + 1);
}

void class_bound(const std::string &name, uint32_t value) {
  // A name like "__Ltext" sets the low bound of class "text". The third character picks the field,
  // and anything other than L, H or B sets init. The caller has already checked the length.
  std::string class_name = name.substr(3);
  model_class *c = model_find_class(class_name.c_str());
  if (!c) c = model_add_class(class_name.c_str(), 0, 0, 0, 0);
  switch (name[2]) {
    case 'L':
      c->low = value;
      break;
    case 'H':
      c->high = value;
      break;
    case 'B':
      c->base = value;
      break;
    default:
      c->init = value;
      break;
  }
}

// Reading state for one input: the current file index, which section is active, and the debug
// module of the last object named.
struct reader {
  const char *input;
  uint32_t file;
  bool segments, locals;
  sdb_record *debug_module;
};

void read_entry(reader &r, const std::string &line) {
  // Entries before any file line belong to a file named after the input itself.
  if (!r.file) r.file = model_add_file(r.input);
  std::vector<std::string> f = fields_of(line);
  // Lines with fewer than two fields, or with an empty name, are ignored.
  if (f.size() < 2 || f[0].empty()) return;
  const std::string &name = f[0];
  // Stack offsets (signed decimal) and registers (hex) of the linker's
  // "stk" and "reg" lines belong to no segment.
  if (!r.segments && f.size() >= 3 && (f[1] == "stk" || f[1] == "reg")) {
    // "stk" values are signed decimal, so -4 becomes 0xFFFFFFFC; "reg" values are hex.
    uint32_t value = f[1] == "stk" ? uint32_t(strtol(f[2].c_str(), nullptr, 10)) : hex_value(f[2]);
    model_add_symbol(name.c_str(), value, 0, r.file, MSYM_ABSOLUTE | (r.locals ? uint32_t(MSYM_LOCAL) : 0u));
    return;
  }
  uint32_t value = hex_value(f[1]);
  // A segment name is taken from the fourth field only when the third is hex. A missing, empty or
  // "ABS" name leaves the entry absolute in segment 0.
  bool third = f.size() >= 3 && hex_number(f[2]);
  bool absolute = true;
  uint32_t segment = 0;
  if (third && f.size() >= 4 && !f[3].empty() && f[3] != "ABS") {
    segment = segment_named(f[3]);
    absolute = false;
  }
  if (r.segments) {
    // Size is end - start + 1, so start 0x100 and end 0x1FF give size 0x100. Without an end, end
    // is start - 1 and the size comes out 0. The segment named in the fourth field becomes the new
    // segment's space.
    uint32_t end = third ? hex_value(f[2]) : value - 1;
    uint32_t load = f.size() >= 5 && hex_number(f[4]) ? hex_value(f[4]) : value;
    model_add_segment(name.c_str(), value, end - value + 1, load, segment);
    return;
  }
  // A name starting with a digit is a decimal source line number, recorded with kind 2.
  if (isdigit(uint8_t(name[0]))) {
    model_add_line(uint32_t(strtoul(name.c_str(), nullptr, 10)), value, segment, r.file, 2);
    return;
  }
  // __L, __H, __B and __I names set class bounds instead of becoming symbols.
  if (name.size() >= 3 && name[0] == '_' && name[1] == '_' && strchr("LHBI", name[2])) {
    class_bound(name, value);
    return;
  }
  uint32_t flags = (absolute ? uint32_t(MSYM_ABSOLUTE) : 0u) | (r.locals ? uint32_t(MSYM_LOCAL) : 0u);
  model_add_symbol(name.c_str(), value, segment, r.file, flags);
}

// Each symbol takes the last class (in the model's order) whose range holds
// its value. The symbols are swept by value against the classes by their
// low bound, so that a program of thousands of psects is not read once per
// symbol.
void assign_classes() {
  // Index vectors are sorted rather than the records, so the model's own vectors keep their order.
  std::vector<uint32_t> classes(vec_size(model.classes)), symbols(vec_size(model.symbols));
  for (uint32_t c = 0; c < classes.size(); c++) classes[c] = c;
  for (uint32_t k = 0; k < symbols.size(); k++) symbols[k] = k;
  std::sort(classes.begin(), classes.end(),
            [](uint32_t a, uint32_t b) { return model_class_nth(a)->low < model_class_nth(b)->low; });
  std::sort(symbols.begin(), symbols.end(),
            [](uint32_t a, uint32_t b) { return model_symbol_nth(a)->value < model_symbol_nth(b)->value; });
  // The classes begun at or below the value, the last in order on top; one
  // that ends below the value ends below every later value too.
  std::priority_queue<uint32_t> open;
  size_t next = 0;
  for (uint32_t k : symbols) {
    model_symbol *s = model_symbol_nth(k);
    while (next < classes.size() && model_class_nth(classes[next])->low <= s->value) open.push(classes[next++]);
    while (!open.empty() && model_class_nth(open.top())->high < s->value) open.pop();
    // A larger index is later in the model's order, so the top is the last open class. Ended
    // classes below it are dropped only when they reach the top. A symbol inside no class keeps
    // the cls it had.
    if (!open.empty()) s->cls = model_class_nth(open.top());
  }
}

void write_segment_name(FILE *out, uint32_t segment) {
  // Nothing is written for segment 0 or for an unknown index.
  if (model_segment *s = model_segment_at(segment)) fprintf(out, " %s", s->name);
}

}  // namespace

bool symfile_identify(FILE *in) {
  std::string line;
  bool too_long;
  // Accepts a first line that is a section marker, or one whose second and third tokens are hex,
  // such as "main 100 1FF". The line is consumed from the stream.
  if (!read_text_line(in, &line, LINE_ROOM, &too_long)) return false;
  if (line == "%locals" || line == "%segments") return true;
  std::vector<std::string> t = tokens_of(line);
  return t.size() >= 3 && hex_number(t[1]) && hex_number(t[2]);
}

bool symfile_read(FILE *in, const char *name) {
  reader r = {name, 0, false, false, nullptr};
  std::string line;
  bool too_long;
  for (unsigned number = 1; read_text_line(in, &line, LINE_ROOM, &too_long); number++) {
    // Lines are counted from 1 for the message, and an over-long line is reported and skipped
    // whole.
    if (too_long) {
      msg(MSG_LINE_TOO_LONG, name, number, unsigned(LINE_ROOM));
      continue;
    }
    if (line == "%segments") {
      r.segments = true;
    } else if (line == "%locals") {
      // %locals also ends the segment section, and entries after it are flagged local.
      r.segments = false;
      r.locals = true;
    } else if (names_file(line)) {
      r.file = model_add_file(line.c_str());
      // An object name loads its .sdb description, which may be null. A later source name under an
      // empty module is added to it as a file name record, so its source is still known.
      if (names_object(line)) {
        r.debug_module = sdb_load(line.c_str());
      } else if (r.debug_module && r.debug_module->kind == SDB_EMPTY_MODULE) {
        sdb_record *f = sdb_new_record(SDB_FILENAME, line.c_str());
        sdb_scope_add(r.debug_module, f);
      }
    } else {
      read_entry(r, line);
    }
  }
  // Run after every line, so bounds given after the symbols still apply.
  assign_classes();
  return true;
}

bool symfile_write(FILE *out, const char *) {
  std::vector<model_place> symbols, lines;
  model_places(&symbols, &lines);
  std::vector<model_place> all;
  size_t s = 0, l = 0;
  while (s < symbols.size() || l < lines.size()) {
    // A line goes first only when it is strictly before the symbol, so at equal places the symbol
    // is written first.
    if (l < lines.size() && (s == symbols.size() || model_place_before(lines[l], symbols[s])))
      all.push_back(lines[l++]);
    else
      all.push_back(symbols[s++]);
  }
  uint32_t files_written = 0, previous_file = 0;
  for (size_t k = 0; k < all.size(); k++) {
    const model_place &r = all[k];
    // Written only before the first entry, so an empty model writes nothing.
    if (k == 0) fputs("%locals\n", out);
    // When the file index rises, every file up to it not yet written is printed in index order,
    // including files with no entries. Entries of file 0 print none, and since the merged list
    // ascends by file, each name appears once.
    if (r.file != previous_file)
      for (; files_written < r.file && files_written < vec_size(model.files); files_written++)
        fprintf(out, "%s\n", model_file_at(files_written + 1)->name);
    previous_file = r.file;
    if (r.line) {
      fprintf(out, "%ld %lX %X", long(r.line->line), (unsigned long)r.line->start, unsigned(r.line->segment));
      write_segment_name(out, r.line->segment);
    } else if (r.symbol->flags & MSYM_ABSOLUTE) {
      fprintf(out, "%s %lX", r.symbol->name, (unsigned long)r.symbol->value);
    } else {
      fprintf(out, "%s %lX %X", r.symbol->name, (unsigned long)r.symbol->value, unsigned(r.symbol->segment));
      write_segment_name(out, r.symbol->segment);
    }
    fputc('\n', out);
  }
  return true;
}
