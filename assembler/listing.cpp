#include "assembler/listing.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "assembler/objwrite.h"
#include "common/alert.h"
#include "common/osdep.h"
#include "objfile/io.h"

namespace {

const io_maps *maps = &io_little_endian;

enum {
  ADDRESS_DIGITS = 6,
  CODE_WIDTH = 20,  // the code column; longer code pushes the rest right
  KIND_MASK = 0xF0, // the kind of a relocation type; the low nibble is its size
};

// A field whose value only the link knows: the bytes as they stand, the
// field's place and type within them, the digits shown, and the expression
// that gives the value.
struct listing_field {
  uint8_t value[4];
  uint8_t offset;
  uint8_t type;
  uint8_t digits;
  std::vector<uint8_t> expr;
};

// Where the listing goes: text, or the records of a relocatable listing.
struct listing_sink {
  FILE *fp;
  bool relocatable;
  io_writer w;
  std::string pending;  // text not yet in a LISTTEXT record
  bool ok;
};

void put_text(listing_sink *out, const std::string &text) {
  if (!out->relocatable) {
    if (fwrite(text.data(), 1, text.size(), out->fp) != text.size()) out->ok = false;
    return;
  }
  out->pending += text;
}

void flush_text(listing_sink *out) {
  for (size_t at = 0; at < out->pending.size(); at += IO_MAX_BODY) {
    size_t n = std::min<size_t>(IO_MAX_BODY, out->pending.size() - at);
    if (!write_record(&out->w, IO_LISTTEXT, (uint32_t)n, (const uint8_t *)out->pending.data() + at)) out->ok = false;
  }
  out->pending.clear();
}

// The field as the link would print it, from the bytes given.
std::string field_text(const uint8_t *value, uint32_t digits) {
  char text[16];
  uint32_t v16 = value[0] | value[1] << 8;
  uint32_t v32 = v16 | (uint32_t)value[2] << 16 | (uint32_t)value[3] << 24;
  uint32_t shown = digits <= 2 ? value[0] : digits <= 4 ? v16 : v32;
  if (digits < 8) shown &= (1u << (4 * digits)) - 1;
  snprintf(text, sizeof text, "%0*X", (int)digits, shown);
  return text;
}

void put_field(listing_sink *out, const listing_field &f) {
  if (out->relocatable) {
    io_builder b;
    io_builder_init(&b, maps);
    io_add_bytes(&b, f.value, 4);
    io_add_u8(&b, f.offset);
    io_add_u8(&b, f.type);
    io_add_u8(&b, f.digits);
    io_add_bytes(&b, f.expr.data(), (uint32_t)f.expr.size());
    if (!b.overflow) {
      flush_text(out);
      if (!write_record(&out->w, IO_LISTFIELD, b.length, b.data)) out->ok = false;
      return;
    }
  }
  put_text(out, field_text(f.value, f.digits));
}

void add_name(std::vector<uint8_t> *expr, uint8_t op, const std::string &name) {
  expr->push_back(op);
  expr->insert(expr->end(), name.begin(), name.end());
  expr->push_back(0);
}

void add_const(std::vector<uint8_t> *expr, uint32_t value) {
  expr->push_back(IO_OP_CONST);
  uint8_t bytes[4];
  io_put32(maps, bytes, value);
  expr->insert(expr->end(), bytes, bytes + 4);
}

// The expression and type of a LISTFIELD for a relocation: an expression
// relocation as it is; one of a psect or symbol as the expression of its
// name. False for a relocation the listing cannot show.
bool field_expr(const asm_reloc &r, std::vector<uint8_t> *expr, uint8_t *type) {
  if (!r.expr.empty()) {
    *expr = r.expr;
    *type = r.type;
    return true;
  }
  uint8_t kind = r.type & KIND_MASK;
  bool bits = r.type >= IO_RELOC_BITS;
  if (kind == IO_RELOC_PSECT || kind == IO_RELOC_PSECT_BITS)
    add_name(expr, IO_OP_PSECT, r.name);
  else if (kind == IO_RELOC_SYM || kind == IO_RELOC_SYM_BITS)
    add_name(expr, IO_OP_SYM, r.name);
  else
    return false;
  expr->push_back(IO_OP_END);
  *type = (uint8_t)((bits ? IO_RELOC_EXPR_BITS : IO_RELOC_EXPR) | (r.type & 0x0F));
  return true;
}

// The code of one item: words for instructions and "dw", bytes otherwise;
// a unit holding one relocated field shows the linked value. Returns the
// number of characters shown.
size_t put_code(listing_sink *out, const asm_item *item) {
  size_t shown = 0;
  uint32_t unit = (item->insn || item->data_size == 2) && item->bytes.size() % 2 == 0 ? 2 : 1;
  for (uint32_t at = 0; at + unit <= item->bytes.size(); at += unit) {
    const asm_reloc *inside = nullptr;
    int count = 0;
    for (const asm_reloc &r : item->relocs)
      if (r.offset >= at && r.offset + io_reloc_field_size(r.type) <= at + unit) {
        inside = &r;
        count++;
      }
    listing_field f = {{0, 0, 0, 0}, 0, 0, (uint8_t)(2 * unit), {}};
    memcpy(f.value, item->bytes.data() + at, unit);
    if (count == 1 && field_expr(*inside, &f.expr, &f.type)) {
      f.offset = (uint8_t)(inside->offset - at);
      put_field(out, f);
    } else {
      put_text(out, field_text(f.value, f.digits));
    }
    put_text(out, " ");
    shown += 2 * unit + 1;
  }
  return shown;
}

// The address where a line's statement begins: the psect's linked address
// plus the offset (an absolute psect's offsets are addresses already).
void put_address(listing_sink *out, const asm_line_info &info) {
  uint32_t units = info.offset / info.psect->unit();
  listing_field f = {{0, 0, 0, 0}, 0, IO_RELOC_EXPR | 4, ADDRESS_DIGITS, {}};
  if (info.psect->is_abs()) {
    io_put32(maps, f.value, units);
    put_text(out, field_text(f.value, f.digits));
    return;
  }
  add_name(&f.expr, IO_OP_PSECT, info.psect->name);
  add_const(&f.expr, units);
  f.expr.push_back(IO_OP_ADD);
  f.expr.push_back(IO_OP_END);
  if (out->relocatable) {
    put_field(out, f);
  } else {
    io_put32(maps, f.value, units);
    put_text(out, field_text(f.value, f.digits));
  }
}

// A comment of the code generator's statement trace: "; OP" and then
// ";<tab>OP{rule}(...)", the pattern that covered the statement.
bool is_rule_description(const std::string &text) {
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos || text[at] != ';' || at + 1 >= text.size() || text[at + 1] != '\t') return false;
  size_t brace = text.find('{', at + 2);
  if (brace == std::string::npos || brace == at + 2) return false;
  for (size_t k = at + 2; k < brace; k++)
    if (isspace((unsigned char)text[k])) return false;
  size_t close = text.find('}', brace);
  if (close == std::string::npos || close == brace + 1) return false;
  for (size_t k = brace + 1; k < close; k++)
    if (!isalnum((unsigned char)text[k]) && text[k] != '_') return false;
  return true;
}

bool is_rule_operator(const std::string &text, const std::string *next) {
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos || text.compare(at, 2, "; ") != 0) return false;
  std::string op = text.substr(at + 2);
  if (op.empty() || op.find_first_of(" \t") != std::string::npos || !next || !is_rule_description(*next)) return false;
  size_t start = next->find(';') + 2;
  return next->compare(start, op.size(), op) == 0 && (*next)[start + op.size()] == '{';
}

struct generator {
  asm_state *st;
  listing_sink *out;
  std::map<int, std::vector<std::string>> sources;  // the C source lines, by origin file
  int shown_file = -1;
  int shown_line = 0;
};

const std::vector<std::string> &source_lines(generator &g, int file) {
  auto found = g.sources.find(file);
  if (found != g.sources.end()) return found->second;
  std::vector<std::string> &lines = g.sources[file];
  // A source that cannot be read (a device, a folder, gone) shows no lines.
  const std::string &path = g.st->origin_files[(size_t)file];
  if (os_path_kind_of(path.c_str()) != OS_PATH_FILE) return lines;
  if (FILE *fp = fopen(path.c_str(), "rb")) {
    std::string line;
    int c;
    while ((c = fgetc(fp)) != EOF) {
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        line.clear();
      } else {
        line += (char)c;
      }
    }
    if (!line.empty()) lines.push_back(line);
    fclose(fp);
  }
  return lines;
}

// The C lines begin where the statements' text does.
const std::string blank_columns(ADDRESS_DIGITS + 2 + CODE_WIDTH + 5 + 1, ' ');

void put_source_line(generator &g, int file, int line) {
  if (file == g.shown_file && line == g.shown_line) return;
  g.shown_file = file;
  g.shown_line = line;
  const std::vector<std::string> &lines = source_lines(g, file);
  if (line < 1 || (size_t)line > lines.size()) return;
  put_text(g.out, blank_columns + g.st->origin_files[(size_t)file] + ": " + std::to_string(line) + ": " +
                      lines[(size_t)line - 1] + "\n");
}

// The compiler's copy of a source line, ";NAME: N: text": the listing
// shows the lines the code was made for, from the source itself.
bool is_source_comment(const std::string &text) {
  size_t at = text.find_first_not_of(" \t");
  if (at == std::string::npos || text[at] != ';') return false;
  size_t colon = text.find(": ", at + 1);
  if (colon == std::string::npos || colon == at + 1) return false;
  for (size_t k = at + 1; k < colon; k++)
    if (isspace((unsigned char)text[k])) return false;
  size_t digits = colon + 2, end = digits;
  while (end < text.size() && isdigit((unsigned char)text[end])) end++;
  return end > digits && text.compare(end, 1, ":") == 0;
}

bool generate(asm_state *st, listing_sink *out, const char *version, const std::string &title) {
  std::vector<std::vector<const asm_item *>> by_line(st->lines.size());
  for (const asm_item &item : st->items)
    if (item.statement >= 0) by_line[(size_t)item.statement].push_back(&item);
  generator g{st, out, {}, -1, 0};
  put_text(out, std::string("quelm ") + (version ? version : "") + "  " + title + "\n\n");
  char heading[128];
  snprintf(heading, sizeof heading, "%-*s  %-*s%5s %s\n", (int)ADDRESS_DIGITS, "Addr", (int)CODE_WIDTH, "Code", "Line",
           "Source");
  put_text(out, heading);
  for (size_t i = 0; i < st->lines.size(); i++) {
    const asm_line_info &info = st->lines[i];
    const std::string &text = i < st->line_texts.size() ? st->line_texts[i] : std::string();
    const std::string *next = i + 1 < st->line_texts.size() ? &st->line_texts[i + 1] : nullptr;
    if (info.trace || is_rule_description(text) || is_rule_operator(text, next) || is_source_comment(text)) continue;
    if (info.placed && info.origin_file >= 0 && info.origin_line > 0)
      put_source_line(g, info.origin_file, info.origin_line);
    size_t column = 0;
    if (info.placed) {
      put_address(out, info);
      column = ADDRESS_DIGITS;
    }
    put_text(out, std::string(ADDRESS_DIGITS + 2 - column, ' '));
    size_t code = 0;
    for (const asm_item *item : by_line[i]) code += put_code(out, item);
    char rest[32];
    snprintf(rest, sizeof rest, "%*s%5d ", (int)(code < CODE_WIDTH ? CODE_WIDTH - code : 0), "", info.line);
    put_text(out, rest + text + "\n");
  }
  return out->ok;
}

}  // namespace

bool asm_listing_write_relocatable(asm_state *st, FILE *fp, const char *name, const char *version,
                                   const std::string &title) {
  listing_sink out{fp, true, {}, std::string(), true};
  io_writer_init(&out.w, fp, name);
  asm_write_ident(&out.w);
  generate(st, &out, version, title);
  flush_text(&out);
  uint8_t end[2] = {0, 0};
  if (!write_record(&out.w, IO_END, sizeof end, end)) out.ok = false;
  return out.ok && !out.w.failed;
}

bool asm_listing_write_text(asm_state *st, FILE *fp, const char *version, const std::string &title) {
  listing_sink out{fp, false, {}, std::string(), true};
  return generate(st, &out, version, title) && !ferror(fp);
}
