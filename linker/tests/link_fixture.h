// Small object modules and libraries built record by record, and a runner
// that links them with the staged jointa and collects what it wrote.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "objfile/io.h"
#include "objfile/lib.h"
#include "objfile/tests/objdump.h"
#include "tests/support/test_support.h"

namespace fixture {

using bytes = std::vector<uint8_t>;

// Expression pieces: operators with their operands, in target order.
struct expr {
  // The encoded operators so far, without the closing IO_OP_END.
  bytes b;
  expr &op(uint8_t o) {
    b.push_back(o);
    return *this;
  }
  // The operator, then the value as four bytes in the given byte order, little-endian unless
  // another is passed.
  expr &constant(uint32_t v, const io_maps &m = io_little_endian) {
    b.push_back(IO_OP_CONST);
    uint8_t f[4];
    io_put32(&m, f, v);
    b.insert(b.end(), f, f + 4);
    return *this;
  }
  // The operator, then the name and a terminating NUL.
  expr &named(uint8_t o, const std::string &name) {
    b.push_back(o);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    return *this;
  }
  // Returns a copy with IO_OP_END appended, so b stays open and end() can be called more than
  // once.
  bytes end() const {
    bytes r = b;
    r.push_back(IO_OP_END);
    return r;
  }
};

// Written into a SYM entry in the order value, flags, psect, name; see sym().
struct sym_entry {
  uint32_t value;
  uint16_t flags;
  std::string psect;
  std::string name;
};

// The type decides whether name or expression is written; the other field is ignored.
struct reloc_entry {
  uint16_t offset;
  uint8_t type;
  std::string name;  // or an expression
  bytes expression;
};

// One object module, record by record.
struct module {
  // The byte order of multi-byte fields inside bodies; record headers do not use it.
  io_maps maps = io_little_endian;
  bytes data;

  // The header is the body's length, low byte first and cut to 16 bits, then the kind byte, then
  // the body.
  module &record(uint8_t kind, const bytes &body) {
    data.push_back((uint8_t)body.size());
    data.push_back((uint8_t)(body.size() >> 8));
    data.push_back(kind);
    data.insert(data.end(), body.begin(), body.end());
    return *this;
  }
  bytes u16(uint32_t v) const {
    uint8_t f[2];
    io_put16(&maps, f, v);
    return bytes(f, f + 2);
  }
  bytes u32(uint32_t v) const {
    uint8_t f[4];
    io_put32(&maps, f, v);
    return bytes(f, f + 4);
  }
  static void add(bytes &b, const bytes &more) { b.insert(b.end(), more.begin(), more.end()); }
  static void add(bytes &b, const std::string &s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  }

  module &ident(const std::string &machine = "PIC18", int major = 3, int minor = 5) {
    // The byte-order marks come from maps: the four bytes of m32, then the first two of m16.
    bytes b(maps.m32, maps.m32 + 4);
    b.push_back(maps.m16[0]);
    b.push_back(maps.m16[1]);
    add(b, machine);
    // A negative major leaves out both version bytes.
    if (major >= 0) {
      b.push_back((uint8_t)major);
      b.push_back((uint8_t)minor);
    }
    return record(IO_IDENT, b);
  }
  module &psect(const std::string &name, uint16_t flags = IO_PSECT_GLOBAL) {
    bytes b = u16(flags);
    add(b, name);
    return record(IO_PSECT, b);
  }
  module &xpsect(const std::string &name, const std::string &cls, uint32_t max = 0, uint16_t boundary = 0,
                 uint8_t space = 0, uint8_t delta = 1, const std::string &parent = "", uint16_t selector = 0,
                 uint8_t attribute = 0) {
    // A fixed part of 12 bytes, holding max, boundary, selector, space, delta, a zero byte and the
    // attribute, comes before the name.
    bytes b = u32(max);
    add(b, u16(boundary));
    add(b, u16(selector));
    b.push_back(space);
    b.push_back(delta);
    b.push_back(0);
    b.push_back(attribute);
    add(b, name);
    // The class is written, even when empty, whenever a parent follows, so the parent is always
    // the third string after name and class.
    if (!cls.empty() || !parent.empty()) add(b, cls);
    if (!parent.empty()) add(b, parent);
    return record(IO_XPSECT, b);
  }
  module &text(const std::string &psect, uint32_t offset, const bytes &code) {
    bytes b = u32(offset);
    add(b, psect);
    add(b, code);
    return record(IO_TEXT, b);
  }
  // Entries go into as many records as their bodies need.
  module &entries(uint8_t kind, const std::vector<bytes> &items) {
    bytes b;
    for (const bytes &item : items) {
      // A new record starts when the item would push the body past IO_MAX_BODY; an item is never
      // split, and a record's first item goes in whatever its size.
      if (!b.empty() && b.size() + item.size() > IO_MAX_BODY) {
        record(kind, b);
        b.clear();
      }
      add(b, item);
    }
    // The last record is always written, so an empty list still yields one record with an empty
    // body.
    return record(kind, b);
  }
  module &reloc(const std::vector<reloc_entry> &list) {
    std::vector<bytes> items;
    for (const reloc_entry &e : list) {
      bytes b = u16(e.offset);
      b.push_back(e.type);
      // io_reloc_has_expr on the type picks the expression bytes or the NUL-terminated name.
      if (io_reloc_has_expr(e.type))
        add(b, e.expression);
      else
        add(b, e.name);
      items.push_back(b);
    }
    return entries(IO_RELOC, items);
  }
  module &sym(const std::vector<sym_entry> &list) {
    std::vector<bytes> items;
    for (const sym_entry &e : list) {
      bytes b = u32(e.value);
      add(b, u16(e.flags));
      add(b, e.psect);
      add(b, e.name);
      items.push_back(b);
    }
    return entries(IO_SYM, items);
  }
  module &start(const std::string &psect, uint32_t offset, uint8_t kind = IO_START) {
    bytes b = u32(offset);
    add(b, psect);
    return record(kind, b);
  }
  // The expression's bytes are the whole body.
  module &condexpr(const bytes &expression) { return record(IO_CONDEXPR, expression); }
  module &signat(const std::string &name, uint16_t signature) {
    bytes b = u16(signature);
    add(b, name);
    return record(IO_SIGNAT, b);
  }
  module &fnconf(const std::string &psect, const std::string &autos, const std::string &args, int depth = -1) {
    bytes b;
    add(b, psect);
    add(b, autos);
    add(b, args);
    // A negative depth leaves the depth field out.
    if (depth >= 0) add(b, u16((uint32_t)depth));
    return record(IO_FNCONF, b);
  }
  // FNINFO entries: each a code and its operands, already encoded.
  module &fninfo(const std::vector<bytes> &items) { return entries(IO_FNINFO, items); }
  // One FNINFO entry: the code byte, then one or two NUL-terminated names; an empty second name is
  // left out.
  bytes fn(uint8_t code, const std::string &a, const std::string &b = "") const {
    bytes e = {code};
    add(e, a);
    if (!b.empty()) add(e, b);
    return e;
  }
  bytes fn_size(const std::string &f, uint32_t autos, uint32_t args) const {
    bytes e = fn(IO_FN_SIZE, f);
    add(e, u32(autos));
    add(e, u32(args));
    return e;
  }
  module &absrange(uint8_t space, uint32_t address, uint32_t length) {
    bytes b = {space};
    add(b, u32(address));
    add(b, u32(length));
    return record(IO_ABSRANGE, b);
  }
  module &psectlim(const std::string &psect, uint32_t limit) {
    bytes b = u32(limit);
    // The limit fills the first 4 bytes; resize pads with zeros to 16 before the name.
    b.resize(16);
    add(b, psect);
    return record(IO_PSECTLIM, b);
  }
  module &listreloc(const std::string &listing, const std::string &final_name) {
    bytes b;
    add(b, listing);
    add(b, final_name);
    return record(IO_LISTRELOC, b);
  }
  // The END body is two zero bytes.
  module &end() { return record(IO_END, u16(0)); }
};

// Globals, definitions and references in SYM entries.
inline sym_entry def(const std::string &name, const std::string &psect, uint32_t value) {
  // A global definition whose value is an offset into the psect.
  return {value, IO_SYM_DEFINE | IO_SYM_GLOBAL, psect, name};
}
// A global reference with no psect and value 0.
inline sym_entry ref(const std::string &name) { return {0, IO_SYM_REF | IO_SYM_GLOBAL, "", name}; }

inline bytes read_bytes(const std::string &path) {
  std::string s = read_file(path);
  return bytes(s.begin(), s.end());
}

// A library of (module name, module) pairs; the directory lists each
// module's global definitions and references.
struct lib_part {
  std::string name;
  module m;
  std::vector<std::string> defines;
  std::vector<std::string> refers;
};

inline bytes library(const std::vector<lib_part> &parts) {
  std::vector<lib_module> modules;
  for (const lib_part &p : parts) {
    lib_module lm;
    lm.name = p.name;
    for (const std::string &s : p.defines) lm.symbols.push_back({s, LIB_FLAG_DEFINES});
    for (const std::string &s : p.refers) lm.symbols.push_back({s, LIB_FLAG_REFERS});
    lm.contents = p.m.data;
    modules.push_back(lm);
  }
  char *buf = nullptr;
  size_t size = 0;
  // open_memstream grows buf as lib_write writes; buf and size are valid only after fclose
  // flushes, so they are read after it.
  FILE *fp = open_memstream(&buf, &size);
  lib_write(fp, modules);
  fclose(fp);
  bytes b(buf, buf + size);
  // After fclose the buffer belongs to the caller, so it is freed once copied.
  free(buf);
  return b;
}

// A scratch folder per test.
struct workdir {
  std::string path;
  workdir() {
    char templ[] = "/tmp/jointa_test_XXXXXX";
    // mkdtemp replaces the XXXXXX and creates the folder; it writes into templ, so the template
    // must be a writable array.
    path = mkdtemp(templ);
  }
  ~workdir() {
    // The single quotes make the path one shell word.
    std::string cmd = "rm -rf '" + path + "'";
    if (system(cmd.c_str())) {
    }
  }
  std::string operator/(const std::string &name) const { return path + "/" + name; }
  // Both forms write the bytes to the name inside the folder.
  void put(const std::string &name, const module &m) const { write_file(*this / name, m.data); }
  void put(const std::string &name, const bytes &b) const { write_file(*this / name, b); }
};

// A jointa run, with the numbers of the messages it reported.
struct link_result : run_result {
  std::vector<unsigned> messages;
  // True if any reported message has the number; repeats make no difference.
  bool has(unsigned number) const {
    for (unsigned n : messages)
      if (n == number) return true;
    return false;
  }
};

// Runs jointa in the folder with the arguments.
inline link_result link(const workdir &dir, const std::vector<std::string> &args) {
  std::string cmd = "'" + staged_program("jointa") + "'";
  // Each argument is wrapped in single quotes so that blanks and shell characters reach jointa as
  // part of one argument.
  for (const std::string &a : args) cmd += " '" + a + "'";
  link_result r{run_in(dir.path, cmd), {}};
  // The numbers message_numbers finds in stderr, in the order it returns them.
  r.messages = message_numbers(r.err);
  return r;
}

inline std::string dump(const std::string &path) {
  std::string text;
  // objdump_path puts its text dump of the object at path into text.
  objdump_path(path.c_str(), &text);
  return text;
}

// The lines of a dump that begin with the prefix.
inline std::vector<std::string> lines_with(const std::string &text, const std::string &prefix) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line;
  // rfind from position 0 matches only a prefix at the start of the line.
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) found.push_back(line);
  return found;
}

}  // namespace fixture
