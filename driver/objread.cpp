/*
 * Reads object files and object libraries into one shared reader state: each module's defined and
 * referenced global symbols, the psects it names or bounds, its FNINFO entries and the first
 * FNCONF stack psect. obj_read_file sends a plain object through read_object, which hands each
 * record body to a parser for its kind through a bounds-checked body_cursor. A library goes
 * through read_library, which reads the directory and seeks to each member. Every parser fills the
 * single static `st`, whose tables ensure_tables creates on demand and obj_reset frees. link_order
 * resets that state, reads every path, links each module to the definers of the symbols it
 * references and rewrites the path list from that graph.
 */
#include "driver/objread.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/dag.h"
#include "common/hash.h"
#include "common/memspace.h"
#include "common/vector.h"
#include "driver/files.h"
#include "driver/memory.h"
#include "driver/outpass.h"
#include "objfile/io.h"
#include "objfile/lib.h"

namespace {

// Flag bits of symbol and psect records. A new symbol starts with SYMBOL_UNDEFINED, whose 6 bits
// are the ones obj_symbol_defined tests, so a fresh record counts as undefined until read_sym
// clears them. psect_note uses the overlaid and absolute bits to decide how a later sighting
// changes a psect's size.
enum : uint32_t {
  SYMBOL_UNDEFINED = 0x16,
  PSECT_REFERENCED = 0x100000,  // code 2 (high byte) after the psect in an expression
  PSECT_NAMED = 0x200000,       // named by code 16 in an expression
  PSECT_OVERLAID = 0x40,
  PSECT_ABSOLUTE = 0x80,
};

// One record per object module and one per library container. is_library marks a container,
// `library` points a member at its container, and link_order sets `visited` so that no module is
// placed twice.
struct module {
  std::string path;  // file, or module name inside a library
  std::vector<obj_symbol *> defines;
  std::vector<obj_symbol *> references;  // without repeats
  // This module's vertex in the dependency graph; the vertex's item points back to this record.
  dag_node *node = nullptr;
  module *library = nullptr;  // owning library container
  bool is_library = false;
  bool visited = false;
  std::vector<std::string> module_order;  // a container's modules in the new order
};

// Everything read so far, shared by the parsers and the public accessors; obj_reset frees its
// contents and assigns a fresh value.
struct reader_state {
  hash_table *symbols = nullptr;  // name -> obj_symbol
  hash_table *psects = nullptr;   // name -> obj_psect
  vec *symbol_list = nullptr;     // in creation order
  vec *psect_list = nullptr;
  vec *pairs = nullptr;
  vec *triples = nullptr;
  // Byte order for every u16 and u32 read; little-endian until the first IDENT record replaces it.
  io_maps maps = io_little_endian;
  // The first 6 bytes of the first IDENT body, compared against every later IDENT record.
  uint8_t ident[6] = {};
  bool have_ident = false;
  std::string stack_psect;  // of the first FNCONF record
  vec *universe = nullptr;
  // Owns the module records, so that pointers held by symbols, graph vertices and the libraries
  // vec stay valid until obj_reset.
  std::vector<std::unique_ptr<module>> modules;
};

reader_state st;

void ensure_tables() {
  // The four containers are created together, so testing one of them covers all four.
  if (st.symbols) return;
  st.symbols = hash_new(100, hash_string, hash_string_equal);
  st.psects = hash_new(100, hash_string, hash_string_equal);
  st.symbol_list = vec_new_default();
  st.psect_list = vec_new_default();
}

// Returns the one record for a name and creates an undefined one on first use. A reference met
// before its definition therefore shares the record that read_sym later fills in. The hash key is
// the record's own copy of the name.
obj_symbol *symbol_record(const char *name) {
  ensure_tables();
  if (void *found = hash_lookup(st.symbols, name)) return static_cast<obj_symbol *>(found);
  obj_symbol *s = static_cast<obj_symbol *>(xalloc(sizeof(obj_symbol)));
  s->name = str_dup(name);
  s->flags = SYMBOL_UNDEFINED;
  hash_insert(st.symbols, s->name, s);
  vec_push(st.symbol_list, s);
  return s;
}

// The psect counterpart of symbol_record; `created` tells the caller whether the name is new, so
// that psect_note can tell a first sighting from a merge.
obj_psect *psect_record(const char *name, bool *created = nullptr) {
  ensure_tables();
  if (created) *created = false;
  if (void *found = hash_lookup(st.psects, name)) return static_cast<obj_psect *>(found);
  obj_psect *p = static_cast<obj_psect *>(xalloc(sizeof(obj_psect)));
  p->name = str_dup(name);
  hash_insert(st.psects, p->name, p);
  vec_push(st.psect_list, p);
  if (created) *created = true;
  return p;
}

// A first sighting takes the given class, flags, start and length as they are; later sightings OR
// in the flags and grow the size.
void psect_note(const char *name, const char *class_name, uint32_t flags, uint32_t start, uint32_t length) {
  bool created;
  obj_psect *p = psect_record(name, &created);
  if (created) {
    p->class_name = class_name && *class_name ? str_dup(class_name) : nullptr;
    p->flags = flags;
    p->start = start;
    p->size = length;
    return;
  }
  p->flags |= flags;
  // Absolute and overlaid: the end of the range can move. Example: a psect at 0x100 with size
  // 0x20, then a sighting at 0x110 of length 0x30, gives extent 0x110+0x30-0x100 = 0x40, so the
  // size becomes 0x40.
  if ((flags & PSECT_ABSOLUTE) && (flags & PSECT_OVERLAID)) {
    int64_t extent = int64_t(start) + length - p->start;
    if (extent > int64_t(p->size)) p->size = uint32_t(extent);
    if (start < p->start) p->start = start;
  } else if (flags & PSECT_OVERLAID) {
    p->size = std::max(p->size, length);
  } else {
    p->size += length;
  }
}

// A body walker: every read is checked against the body's length.
struct body_cursor {
  // Points into the record body, as does every string that text() returns; they stay valid only
  // while that body does.
  const uint8_t *body;
  uint32_t length;
  uint32_t pos = 0;
  bool ok = true;

  // Also stops after the first failed read, so a truncated record ends its parser's loop.
  bool more() const { return ok && pos < length; }
  uint32_t byte() {
    if (pos >= length) return fail();
    return body[pos++];
  }
  uint32_t u16() {
    // Testing pos > length first keeps length - pos from wrapping around as unsigned.
    if (pos > length || length - pos < 2) return fail();
    pos += 2;
    return io_get16(&st.maps, body + pos - 2);
  }
  uint32_t u32() {
    if (pos > length || length - pos < 4) return fail();
    pos += 4;
    return io_get32(&st.maps, body + pos - 4);
  }
  // io_skip_string gives the offset just past the string, or a negative value when no terminated
  // string fits. On failure the result is "", so callers can read several fields and then check ok
  // once.
  const char *text() {
    long after = io_skip_string(body, length, pos);
    if (after < 0) return fail(), "";
    const char *t = reinterpret_cast<const char *>(body + pos);
    pos = uint32_t(after);
    return t;
  }
  uint32_t fail() {
    ok = false;
    return 0;
  }
};

// A linear search keeps each symbol at most once in a module's references.
void add_reference(module *m, obj_symbol *s) {
  if (std::find(m->references.begin(), m->references.end(), s) == m->references.end()) m->references.push_back(s);
}

// Each entry is a 32-bit value, 16-bit flags, a psect name and a symbol name. Only entries with
// bit 0x10 and kind 0 or 6 matter. Kind 6 (flags 0x16) has the 6 bits set, so it creates the
// record but leaves it undefined. Kind 0 (flags 0x10) defines it.
void read_sym(module *m, body_cursor c) {
  while (c.more()) {
    uint32_t value = c.u32();
    uint32_t flags = c.u16();
    const char *psect = c.text();
    const char *name = c.text();
    if (!c.ok) return;
    uint32_t kind = flags & 0x0F;
    if (!(flags & 0x10) || (kind != 0 && kind != 6)) continue;
    obj_symbol *s = symbol_record(name);
    // A symbol is taken only while it is still undefined, so the first module that defines it
    // keeps it and later duplicates are ignored.
    if ((s->flags & 6) && (flags & 6) == 0) {
      m->defines.push_back(s);
      s->module = m;
      xfree(s->psect);
      s->psect = str_dup(psect);
      // The stored flags now have both 6 bits clear, so obj_symbol_defined reports the symbol as
      // defined from here on.
      s->entry_flags = s->flags = flags & 0x1F;
      s->value = value;
    }
  }
}

// The expression after a relocation type byte, up to code 0 or 18. Symbol
// references count once a range key has been seen in the item.
void read_reloc_expression(module *m, body_cursor &c) {
  // References count only after code 19 has been seen in this item.
  bool counting = false;
  // The psect last named by code 16; a following code 2 marks it as referenced.
  obj_psect *named = nullptr;
  while (c.more()) {
    uint32_t code = c.byte();
    switch (code) {
      case 0:
      case 18:
        return;
      // Codes with no operand.
      case 1: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
      case 14: case 15: case 17: case 21: case 22: case 23:
        break;
      case 2:
        if (named) named->flags |= PSECT_REFERENCED;
        break;
      case 3:
        c.u32();
        break;
      case 16:
        named = psect_record(c.text());
        named->flags |= PSECT_NAMED;
        break;
      case 19:
        c.text();
        counting = true;
        break;
      // Codes followed by a string that is not needed here.
      case 20: case 80: case 96: case 144: case 160:
        c.text();
        break;
      case 32: {
        const char *name = c.text();
        if (c.ok && counting) add_reference(m, symbol_record(name));
        break;
      }
      // An unknown code is reported and parsing goes on with the next byte.
      default:
        msg(512, code);
        break;
    }
  }
}

// Each item is a 16-bit field and a type byte, then a string or an expression.
void read_reloc(module *m, body_cursor c) {
  while (c.more()) {
    c.u16();
    uint32_t type = c.byte();
    if (!c.ok) return;
    // The high nibble chooses: type 0x21 is followed by a string, while 0x35, 0x72 and anything
    // from 0xF0 up are followed by an expression.
    uint32_t high = type >> 4;
    if (type < 0xF0 && high != 3 && high != 7)
      c.text();
    else
      read_reloc_expression(m, c);
  }
}

// The first IDENT record fixes the byte order for every later read, later files included. A later
// one whose first 6 bytes differ is reported, and the first order stays.
void read_ident(body_cursor c) {
  io_ident ident;
  if (!io_ident_parse(c.body, c.length, &ident)) return;
  if (!st.have_ident) {
    st.maps = ident.maps;
    memcpy(st.ident, c.body, 6);
    st.have_ident = true;
  } else if (memcmp(st.ident, c.body, 6) != 0) {
    msg(503);
  }
}

// Sub-code 1 holds a name and a text, sub-code 5 a name and two 32-bit numbers. The strings are
// copied because they point into the record body.
void read_fninfo(body_cursor c) {
  while (c.more()) {
    uint32_t code = c.byte();
    if (code == 1) {
      const char *name = c.text();
      const char *text = c.text();
      if (!c.ok) return;
      obj_fninfo_pair *p = static_cast<obj_fninfo_pair *>(xalloc(sizeof(obj_fninfo_pair)));
      p->name = str_dup(name);
      p->text = str_dup(text);
      vec_push(obj_fninfo_pairs(), p);
    } else if (code == 5) {
      const char *name = c.text();
      uint32_t first = c.u32(), second = c.u32();
      if (!c.ok) return;
      obj_fninfo_triple *t = static_cast<obj_fninfo_triple *>(xalloc(sizeof(obj_fninfo_triple)));
      t->name = str_dup(name);
      t->first = first;
      t->second = second;
      vec_push(obj_fninfo_triples(), t);
    } else {
      return;  // the other entries are of no use here; the rest is skipped
    }
  }
}

// Layout: the offset of the name strings as one byte, 16-bit flags, then the low and high
// addresses; the name and class are read at that offset.
void read_psect_bounds(body_cursor c) {
  uint32_t name_at = c.byte();
  uint32_t flags = c.u16();
  uint32_t low = c.u32(), high = c.u32();
  if (!c.ok || name_at >= c.length) return;
  c.pos = name_at;
  const char *name = c.text();
  const char *class_name = c.text();
  // The size is the distance between the bounds: low 0x100 and high 0x180 give 0x80.
  if (c.ok) psect_note(name, class_name, flags, low, high - low);
}

module *new_module(const std::string &path, module *library) {
  st.modules.push_back(std::make_unique<module>());
  module *m = st.modules.back().get();
  m->path = path;
  m->library = library;
  // The graph universe is created with the first module and lives until obj_reset.
  if (!st.universe) st.universe = dag_new_universe();
  m->node = dag_node_new(st.universe, m);
  return m;
}

// One object module from the stream's position up to its END record; false
// when the file is malformed (reported) and must not be read further.
bool read_object(FILE *f, const std::string &name, module *library) {
  // The module record exists even when reading fails part way, and it keeps whatever was read
  // before the failure.
  module *m = new_module(name, library);
  io_reader r;
  io_reader_init(&r, f, IO_MAX_BODY);
  for (;;) {
    if (!read_record_header(&r) || !read_record_body(&r)) return false;
    body_cursor c{r.body, r.length};
    switch (r.kind) {
      case IO_RELOC: read_reloc(m, c); break;
      case IO_SYM: read_sym(m, c); break;
      case IO_IDENT: read_ident(c); break;
      case IO_FNINFO: read_fninfo(c); break;
      case IO_FNCONF:
        // Only the first FNCONF record that yields a non-empty name is kept.
        if (st.stack_psect.empty()) st.stack_psect = c.text();
        break;
      case IO_PSECTBOUND: read_psect_bounds(c); break;
      case IO_END: return true;
      default: break;
    }
  }
}

// The container is pushed before the directory is read, so a library that cannot be read still
// reaches link_order's list of libraries.
void read_library(FILE *f, const std::string &path, vec *libraries) {
  module *container = new_module(path, nullptr);
  container->is_library = true;
  vec_push(libraries, container);
  lib_directory dir;
  if (lib_read_directory(f, &dir) != LIB_OK) {
    msg(300);
    return;
  }
  for (const lib_module &entry : dir.modules) {
    // The first member that cannot be reached or read ends the library; later members are not
    // read.
    if (fseek(f, long(entry.offset), SEEK_SET) != 0 || !read_object(f, entry.name, container)) return;
  }
}

// A container defines nothing itself, so it sorts after every module that defines something.
size_t defined_count(const module *m) { return m->is_library ? 0 : m->defines.size(); }

// Most definitions first; the sort is stable, so ties keep their reading order.
void sort_by_defines(std::vector<module *> &list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const module *a, const module *b) { return defined_count(a) > defined_count(b); });
}

}  // namespace

vec *obj_symbols() {
  // The tables are created on demand, so the result is never null, even before any file has been
  // read.
  ensure_tables();
  return st.symbol_list;
}

// The pointer stays valid until stack_psect changes, which happens through obj_reset.
const char *obj_stack_psect() { return st.stack_psect.c_str(); }

vec *obj_psects() {
  ensure_tables();
  return st.psect_list;
}

vec *obj_fninfo_pairs() {
  if (!st.pairs) st.pairs = vec_new_default();
  return st.pairs;
}

vec *obj_fninfo_triples() {
  if (!st.triples) st.triples = vec_new_default();
  return st.triples;
}

// Defined when both bits 1 and 2 of the flags are clear; SYMBOL_UNDEFINED has them set.
bool obj_symbol_defined(const obj_symbol *s) { return (s->flags & 6) == 0; }

void obj_read_file(const char *path, vec *libraries) {
  FILE *f = fopen(path, "rb");
  if (!f) {
    msg(141, "object", path);
    return;
  }
  // Messages issued while this file is read name it; the context is cleared again afterwards.
  msg_set_context(path, nullptr, nullptr, nullptr);
  // The extension alone decides between library and single object.
  if (ends_with(path, ".lib"))
    read_library(f, path, libraries);
  else
    read_object(f, path, nullptr);
  msg_set_context(nullptr, nullptr, nullptr, nullptr);
  fclose(f);
}

// Frees each record's strings, then the record, then the containers. The module records go when
// `st` is reassigned, which also restores little-endian order and clears the IDENT copy.
void obj_reset() {
  for (uint32_t i = 0; st.symbol_list && i < vec_size(st.symbol_list); i++) {
    obj_symbol *s = static_cast<obj_symbol *>(vec_get(st.symbol_list, i));
    xfree(s->name);
    xfree(s->psect);
    xfree(s);
  }
  for (uint32_t i = 0; st.psect_list && i < vec_size(st.psect_list); i++) {
    obj_psect *p = static_cast<obj_psect *>(vec_get(st.psect_list, i));
    xfree(p->name);
    xfree(p->class_name);
    xfree(p);
  }
  for (uint32_t i = 0; st.pairs && i < vec_size(st.pairs); i++) {
    obj_fninfo_pair *p = static_cast<obj_fninfo_pair *>(vec_get(st.pairs, i));
    xfree(p->name);
    xfree(p->text);
    xfree(p);
  }
  for (uint32_t i = 0; st.triples && i < vec_size(st.triples); i++) {
    obj_fninfo_triple *t = static_cast<obj_fninfo_triple *>(vec_get(st.triples, i));
    xfree(t->name);
    xfree(t);
  }
  hash_free(st.symbols);
  hash_free(st.psects);
  for (vec *v : {st.symbol_list, st.psect_list, st.pairs, st.triples}) vec_free(v);
  if (st.universe) dag_free_universe(st.universe);
  st = reader_state{};
}

// A module compiled from C (an object library's) placed its objects at
// fixed RAM addresses, in the ranges its __L<kind><n> and __H<kind><n>
// labels bound: this build's code generator must place nothing there. Only
// the classes it places in lose them: the link knows the module's
// addresses itself, and a bank's class stays for the psects it links there.
static void reserve_placed_ram() {
  // For each kind, label pairs are looked up from number 0 until either label of a pair is
  // missing. An undefined, empty or reversed pair is skipped and the search goes on. Example:
  // __Ldata0 = 0x60 and __Hdata0 = 0x80 mark 0x60 to 0x7F used in each of the two classes that
  // exists.
  for (const char *kind : {"absbss", "data"}) {
    for (int n = 0;; n++) {
      std::string number = std::string(kind) + std::to_string(n);
      void *lo = hash_lookup(st.symbols, ("__L" + number).c_str());
      void *hi = hash_lookup(st.symbols, ("__H" + number).c_str());
      if (!lo || !hi) break;
      const obj_symbol *l = static_cast<const obj_symbol *>(lo), *h = static_cast<const obj_symbol *>(hi);
      if (!obj_symbol_defined(l) || !obj_symbol_defined(h) || h->value <= l->value) continue;
      for (const char *name : {"RAM", "COMRAM"})
        if (mem_class *cls = ms_find_class(mem_spaces, name)) cls_add_range(cls, RNG_USED, l->value, h->value - 1, 0);
    }
  }
}

void link_order(std::vector<std::string> &paths) {
  // Starts from empty state, so symbols from an earlier call cannot leak in.
  obj_reset();
  vec *libraries = vec_new_default();
  for (const std::string &p : paths) obj_read_file(p.c_str(), libraries);

  // Absolute psects keep their addresses; nothing else may be placed there.
  vec *psects = obj_psects();
  for (uint32_t i = 0; i < vec_size(psects); i++) {
    const obj_psect *p = static_cast<const obj_psect *>(vec_get(psects, i));
    if (p->class_name) mark_absolute_range(p->class_name, p->start, p->size);
  }
  // Creates the tables if no file read any, so reserve_placed_ram can look symbols up.
  ensure_tables();
  reserve_placed_ram();

  std::vector<module *> order;
  for (const auto &m : st.modules) {
    order.push_back(m.get());
    for (obj_symbol *s : m->references) {
      module *definer = static_cast<module *>(s->module);
      // An edge runs from the referencing module to the definer. Undefined symbols and a module's
      // references to itself add nothing.
      if (obj_symbol_defined(s) && definer && definer != m.get()) dag_add_edge(m->node, definer->node, 0, 0);
    }
  }
  sort_by_defines(order);

  // Each module that needs others is followed by what it reaches, the most
  // defining modules nearest the middle of its group.
  std::vector<std::string> placed;
  for (module *start : order) {
    // Only modules that depend on others start a group; already visited ones and containers are
    // skipped.
    if (start->visited || start->is_library || vec_size(start->node->edges) == 0) continue;
    vec *walk = dag_walk(start->node, 2, 0);
    std::vector<module *> reached;
    for (uint32_t i = 0; i < vec_size(walk); i++)
      reached.push_back(static_cast<module *>(static_cast<dag_node *>(vec_get(walk, i))->item));
    vec_free(walk);
    sort_by_defines(reached);
    std::vector<module *> working;
    bool front = true;
    // The reached modules, most-defining first, go alternately to the front and the back. a, b, c,
    // d become a; a b; c a b; c a b d, so the ones that define most end up in the middle.
    for (module *m : reached) {
      if (m->visited) continue;
      m->visited = true;
      if (front)
        working.insert(working.begin(), m);
      else
        working.push_back(m);
      front = !front;
    }
    for (module *m : working) {
      // A library member is reordered inside its library; only plain modules go into the link
      // list.
      if (m->library)
        m->library->module_order.push_back(m->path);
      else
        placed.push_back(m->path);
    }
  }
  // The plain modules that no group reached follow in sorted order. Library members that were
  // never reached are left out of their library's order.
  for (module *m : order) {
    if (m->visited || m->is_library || m->library) continue;
    m->visited = true;
    placed.push_back(m->path);
  }

  // Each library keeps its reading order and follows every plain module. It is handed to the
  // librarian only when at least one of its members was reached.
  paths = placed;
  for (uint32_t i = 0; i < vec_size(libraries); i++) {
    module *library = static_cast<module *>(vec_get(libraries, i));
    if (!library->module_order.empty()) pass_librarian_order(library->path, library->module_order);
    paths.push_back(library->path);
  }
  vec_free(libraries);
}
