/*
 * Serializes the assembled module as object records through one writer, which holds the state, an
 * io_writer and a success flag. Each write_ step builds record bodies in an io_builder. It passes
 * each body either to record, which writes it whole, or to entry, which adds it to a record that a
 * later flush_record closes. A body that overflowed is never written: it is reported and clears
 * ok. asm_write_object runs the steps in a fixed order, which is the record order, and succeeds
 * only when ok is still set and the io_writer has not failed.
 */
#include "assembler/objwrite.h"

#include <algorithm>
#include <map>
#include <set>

#include "assembler/expr.h"
#include "common/alert.h"
#include "objfile/io.h"

namespace {

// Every body is built with these maps; ident_body also copies 4 bytes of m32 and 2 of m16 into the
// IDENT record.
const io_maps *maps = &io_little_endian;

// Shared by all write steps; ok only ever goes from true to false, so one failed step fails the
// whole object while the later steps still run.
struct writer {
  asm_state *st;
  io_writer w;
  bool ok = true;

  // A whole record of its own, written at once.
  void record(uint8_t kind, const io_builder &b) {
    if (b.overflow) {
      too_long();
      return;
    }
    write_record(&w, kind, b.length, b.data);
  }
  // One entry of a multi-entry record; the caller ends the record with flush_record after its last
  // entry.
  void entry(uint8_t kind, const io_builder &b) {
    if (b.overflow) {
      too_long();
      return;
    }
    io_add_entry(&w, kind, b.data, b.length);
  }
  // Reports the overflow and marks the object failed; the body is dropped.
  void too_long() {
    msg(ASM_MSG_TOO_LONG);
    ok = false;
  }
};

// Body: the two byte-order images, the machine name, then the bytes 3 and 5.
void ident_body(io_builder *b) {
  io_builder_init(b, maps);
  io_add_bytes(b, maps->m32, 4);
  io_add_bytes(b, maps->m16, 2);
  io_add_string(b, "PIC18");
  io_add_u8(b, 3);
  io_add_u8(b, 5);
}

void write_ident(writer &out) {
  io_builder b;
  ident_body(&b);
  out.record(IO_IDENT, b);
}

// The relocatable listing the final link turns into the listing named.
void write_listing_names(writer &out) {
  // No LISTRELOC record unless a relocatable listing is being made beside this object.
  if (out.st->listing_relocatable.empty()) return;
  io_builder b;
  io_builder_init(&b, maps);
  // The relocatable listing's name first, then the final listing name the link is to write.
  io_add_string(&b, out.st->listing_relocatable.c_str());
  io_add_string(&b, out.st->listing_final.c_str());
  out.record(IO_LISTRELOC, b);
}

void write_psects(writer &out) {
  // Psects go out in creation order, each as PSECT, then XPSECT, then PSECTLIM when it has a
  // limit.
  for (auto &p : out.st->psects) {
    io_builder b;
    io_builder_init(&b, maps);
    io_add_u16(&b, p->flags);
    io_add_string(&b, p->name.c_str());
    out.record(IO_PSECT, b);

    io_builder_init(&b, maps);
    io_add_u32(&b, p->max_size);
    io_add_u16(&b, p->boundary);
    io_add_u16(&b, 0);  // selector
    io_add_u8(&b, p->space);
    io_add_u8(&b, p->delta);
    io_add_u8(&b, 0);
    io_add_u8(&b, 0);   // attribute
    io_add_string(&b, p->name.c_str());
    io_add_string(&b, p->cls.c_str());
    // The "with" name is added only when given, so otherwise the body ends after the class name.
    if (!p->within.empty()) io_add_string(&b, p->within.c_str());
    out.record(IO_XPSECT, b);

    // A zero limit means none and writes no PSECTLIM; otherwise the limit is followed by 12 zero
    // bytes and the name.
    if (p->limit) {
      io_builder_init(&b, maps);
      io_add_u32(&b, p->limit);
      static const uint8_t unused[12] = {};
      io_add_bytes(&b, unused, sizeof unused);
      io_add_string(&b, p->name.c_str());
      out.record(IO_PSECTLIM, b);
    }
  }
}

// Bytes one RELOC entry takes: 2 for the offset, 1 for the type, then the name with its terminator
// or the raw expression bytes. For example, a field naming "abc" takes 3 + 4 = 7.
uint32_t reloc_entry_size(const asm_reloc &r) {
  return 3 + (uint32_t)(r.expr.empty() ? r.name.size() + 1 : r.expr.size());
}

// One TEXT record and the RELOC record of its fields.
void write_chunk(writer &out, asm_psect *p, const std::vector<asm_item *> &items) {
  // Chunks hold contiguous items, so each item's bytes, appended in order, land at base plus their
  // running position.
  uint32_t base = items.front()->offset;
  io_builder b;
  io_builder_init(&b, maps);
  io_add_u32(&b, base);
  io_add_string(&b, p->name.c_str());
  for (asm_item *item : items) io_add_bytes(&b, item->bytes.data(), (uint32_t)item->bytes.size());
  out.record(IO_TEXT, b);
  for (asm_item *item : items) {
    for (const asm_reloc &r : item->relocs) {
      io_builder e;
      io_builder_init(&e, maps);
      // Field offsets count from the start of the TEXT record. For example, base 0x100, an item at
      // 0x104 and a field at 1 in it give 5.
      io_add_u16(&e, item->offset - base + r.offset);
      io_add_u8(&e, r.type);
      if (r.expr.empty())
        io_add_string(&e, r.name.c_str());
      else
        io_add_bytes(&e, r.expr.data(), (uint32_t)r.expr.size());
      out.entry(IO_RELOC, e);
    }
  }
  // Closing the RELOC record here keeps it right after its own TEXT record.
  flush_record(&out.w);
}

// Contiguous items go into one TEXT record as long as its data and the
// RELOC record of their fields each fit one body.
void write_code(writer &out) {
  for (auto &p : out.st->psects) {
    std::vector<asm_item *> items = p->items;
    // Sorted by offset so an org that moves backwards still gives ascending chunks; items at the
    // same offset keep source order.
    std::stable_sort(items.begin(), items.end(), [](const asm_item *a, const asm_item *b) { return a->offset < b->offset; });
    // Data room in one TEXT body: the 4-byte base, the psect name and its terminator come first.
    uint32_t room = IO_MAX_BODY - 5 - (uint32_t)std::min<size_t>(p->name.size(), IO_MAX_BODY);
    std::vector<asm_item *> chunk;
    uint32_t data = 0, relocs = 0, end = 0;
    for (asm_item *item : items) {
      // Items without bytes add nothing to a TEXT record.
      if (item->size == 0) continue;
      uint32_t item_relocs = 0;
      for (const asm_reloc &r : item->relocs) item_relocs += reloc_entry_size(r);
      // An item joins the open chunk only when it starts where the chunk ends and both budgets
      // still hold. For example, items at 0..4 and 4..6 join, but an item at 8 after them starts a
      // new chunk.
      bool joins = !chunk.empty() && item->offset == end && data + item->size <= room &&
                   relocs + item_relocs <= IO_MAX_BODY;
      // The first item, and any that cannot join, flushes what is open and starts a new chunk.
      if (!joins && !chunk.empty()) {
        write_chunk(out, p.get(), chunk);
        chunk.clear();
        data = relocs = 0;
      }
      chunk.push_back(item);
      data += item->size;
      relocs += item_relocs;
      end = item->offset + item->size;
    }
    if (!chunk.empty()) write_chunk(out, p.get(), chunk);
    // Space reserved past the last data still counts in the psect's size.
    uint32_t data_end = 0;
    // The highest end of any item, sorted or not.
    for (asm_item *item : items) data_end = std::max(data_end, item->offset + item->size);
    // For example, data ending at 4 followed by "ds 10" leaves size 14. A TEXT record with only
    // that size and the name, and no bytes, carries it.
    if (p->size > data_end) {
      io_builder b;
      io_builder_init(&b, maps);
      io_add_u32(&b, p->size);
      io_add_string(&b, p->name.c_str());
      out.record(IO_TEXT, b);
    }
  }
}

// SYM entry layout: value, flags, psect name ("" when absolute), symbol name.
void sym_entry(writer &out, uint32_t value, uint32_t flags, const std::string &psect, const std::string &name) {
  io_builder b;
  io_builder_init(&b, maps);
  io_add_u32(&b, value);
  io_add_u16(&b, flags);
  io_add_string(&b, psect.c_str());
  io_add_string(&b, name.c_str());
  out.entry(IO_SYM, b);
}

// Names the call-graph and signature directives use: locals among them are
// entered in the linker's table of the module.
std::set<std::string> fn_names(const asm_state *st) {
  std::set<std::string> names;
  for (const asm_fninfo &f : st->fninfo) {
    names.insert(f.a);
    if (!f.b.empty()) names.insert(f.b);
  }
  for (const auto &list : st->fnalign) names.insert(list.begin(), list.end());
  for (const auto &s : st->signatures) names.insert(s.first);
  return names;
}

void write_symbols(writer &out) {
  asm_state *st = out.st;
  std::set<std::string> in_fn = fn_names(st);
  // Symbols go out in order of first mention, whether by definition, by reference or by global.
  for (const std::string &name : st->symbol_order) {
    asm_symbol &sym = st->symbols[name];
    uint32_t global = sym.global ? IO_SYM_GLOBAL : 0;
    uint32_t local_kind = in_fn.count(name) ? (uint32_t)IO_SYM_LOCAL : (uint32_t)IO_SYM_DEFINE;
    // With exclude_locals, plain locals are dropped, but globals and the call-graph names are
    // kept.
    bool keep_local = sym.global || local_kind == IO_SYM_LOCAL || !st->exclude_locals;
    switch (sym.kind) {
      case SYM_LABEL:
        if (keep_local)
          sym_entry(out, sym.offset / sym.psect->unit(), global | (sym.global ? (uint32_t)IO_SYM_DEFINE : local_kind),
                    sym.psect->name, name);
        break;
      case SYM_EQU:
      case SYM_SET: {
        // An EQU or SET whose value never became known writes no entry.
        if (!sym.value_known) break;
        const asm_value &v = sym.value;
        asm_term term;
        int64_t addend;
        uint32_t kind = sym.global ? (uint32_t)IO_SYM_DEFINE : local_kind;
        if (v.is_absolute()) {
          if (keep_local) sym_entry(out, (uint32_t)v.k, global | kind, "", name);
        } else if (expr_single_term(v, &term, &addend) && term.is_psect) {
          if (keep_local) sym_entry(out, (uint32_t)addend, global | kind, term.name, name);
        } else if (sym.global && expr_single_term(v, &term, &addend)) {
          sym_entry(out, (uint32_t)addend, IO_SYM_GLOBAL | IO_SYM_EQUATE, term.name, name);
        } else if (sym.global) {
          st->line = sym.line;
          msg(ASM_MSG_EXPORT, name.c_str());
          out.ok = false;
        }
        break;
      }
      case SYM_EXTERN:
      case SYM_UNDEFINED:
        // Only globals are written as references, with value 0 and no psect.
        if (sym.global) sym_entry(out, 0, IO_SYM_GLOBAL | IO_SYM_REF, "", name);
        break;
    }
  }
  // Debug records in the order they were noted: FILE by name, LINE at its psect offset in units.
  for (const asm_debug_symbol &d : st->debug) {
    if (d.kind == IO_SYM_FILE)
      sym_entry(out, 0, IO_SYM_FILE, "", d.name);
    else
      sym_entry(out, d.offset / d.psect->unit(), IO_SYM_LINE, d.psect->name, d.name);
  }
  flush_record(&out.w);
}

void write_signatures(writer &out) {
  for (const auto &[name, value] : out.st->signatures) {
    io_builder b;
    io_builder_init(&b, maps);
    io_add_u16(&b, value);
    io_add_string(&b, name.c_str());
    out.entry(IO_SIGNAT, b);
  }
  flush_record(&out.w);
}

void write_call_graph(writer &out) {
  asm_state *st = out.st;
  // FNCONF only when a FNCONF directive was accepted; the depth is added only when it was given.
  if (st->have_fnconf) {
    io_builder b;
    io_builder_init(&b, maps);
    io_add_string(&b, st->fnconf_psect.c_str());
    io_add_string(&b, st->fnconf_auto.c_str());
    io_add_string(&b, st->fnconf_arg.c_str());
    if (st->fnconf_depth_given) io_add_u16(&b, st->fnconf_depth);
    out.record(IO_FNCONF, b);
  }
  for (const asm_fninfo &f : st->fninfo) {
    io_builder b;
    io_builder_init(&b, maps);
    io_add_u8(&b, f.code);
    io_add_string(&b, f.a.c_str());
    // FNSIZE carries two 32-bit sizes; the other kinds carry a second name when they have one.
    if (f.code == IO_FN_SIZE) {
      io_add_u32(&b, f.n1);
      io_add_u32(&b, f.n2);
    } else if (!f.b.empty()) {
      io_add_string(&b, f.b.c_str());
    }
    out.entry(IO_FNINFO, b);
  }
  flush_record(&out.w);

  // Lines of one group that was cut into several share names: each set of
  // lines linked by a name is one group.
  std::map<std::string, std::string> parent;
  std::vector<std::string> order;
  // Follows parent links to the group's root; every name reached has an entry by then.
  auto find = [&](std::string n) {
    while (parent[n] != n) n = parent[n];
    return n;
  };
  for (const auto &list : st->fnalign) {
    for (const std::string &n : list) {
      // A name's first sighting makes it its own root, and order keeps names in first-seen order.
      if (parent.count(n)) continue;
      parent[n] = n;
      order.push_back(n);
    }
    // Each name's root is joined under the root of the list's first name. For example, {a,b},
    // {c,d} and {b,c} end as one group a, b, c, d.
    for (const std::string &n : list) parent[find(n)] = find(list.front());
  }
  std::map<std::string, std::vector<std::string>> members;
  std::vector<std::string> roots;
  // Groups are listed by the first appearance of any member, and members keep first-seen order.
  for (const std::string &n : order) {
    std::string root = find(n);
    if (!members.count(root)) roots.push_back(root);
    members[root].push_back(n);
  }
  // Groups are numbered from 1 in that order.
  uint32_t number = 0;
  for (const std::string &root : roots) {
    number++;
    io_builder b;
    io_builder_init(&b, maps);
    io_add_u16(&b, number);
    for (const std::string &n : members[root]) {
      // A group too long for one body continues in further FNGROUP records that repeat its number.
      if (b.length + n.size() + 1 > IO_MAX_BODY) {
        out.record(IO_FNGROUP, b);
        io_builder_init(&b, maps);
        io_add_u16(&b, number);
      }
      io_add_string(&b, n.c_str());
    }
    out.record(IO_FNGROUP, b);
  }
}

void write_ranges_and_start(writer &out) {
  asm_state *st = out.st;
  for (const auto &r : st->absranges) {
    io_builder b;
    io_builder_init(&b, maps);
    io_add_u8(&b, r.space);
    io_add_u32(&b, r.address);
    io_add_u32(&b, r.length);
    out.entry(IO_ABSRANGE, b);
  }
  flush_record(&out.w);
  // The start address from "end" is evaluated only now, when every name's final value is known.
  if (st->start) {
    st->line = st->start_line;
    asm_value v;
    if (expr_eval(st, st->start, EXPR_FINAL, &v)) {
      asm_term term;
      int64_t addend;
      io_builder b;
      io_builder_init(&b, maps);
      // An absolute start goes out with an empty psect name; a psect-relative one goes out with
      // its offset and psect.
      if (v.is_absolute()) {
        io_add_u32(&b, (uint32_t)v.k);
        io_add_string(&b, "");
        out.record(IO_START, b);
      } else if (expr_single_term(v, &term, &addend) && term.is_psect) {
        io_add_u32(&b, (uint32_t)addend);
        io_add_string(&b, term.name.c_str());
        out.record(IO_START, b);
      } else {
        msg(ASM_MSG_NOT_RELOCATABLE, "end", "start address");
        out.ok = false;
      }
    } else {
      out.ok = false;
    }
  }
  io_builder b;
  io_builder_init(&b, maps);
  // END is always written, even after a failure, and its body is a single zero u16.
  io_add_u16(&b, 0);
  out.record(IO_END, b);
}

}  // namespace

bool asm_write_object(asm_state *st, FILE *fp, const char *name) {
  writer out;
  out.st = st;
  io_writer_init(&out.w, fp, name);
  // Each step runs even after an earlier one cleared ok, so all problems are reported in one run.
  write_ident(out);
  write_psects(out);
  write_code(out);
  write_symbols(out);
  write_signatures(out);
  write_call_graph(out);
  write_listing_names(out);
  write_ranges_and_start(out);
  return out.ok && !out.w.failed;
}

// Writes the fixed IDENT body straight through write_record, outside any writer and its ok flag.
void asm_write_ident(io_writer *w) {
  io_builder b;
  ident_body(&b);
  write_record(w, IO_IDENT, b.length, b.data);
}

