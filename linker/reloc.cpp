/*
 * Applies the relocations of the pending TEXT data. reloc_apply walks a RELOC record's entries,
 * each a 16-bit offset, a type byte and either a name or an expression, and hands them on: to
 * apply_relocatable under -R, to apply_final otherwise, or to reloc_eval for expressions. Every
 * path ends in patch_checked. It adds the value into the field through reloc_patch and reports an
 * overflow unless the psect concerned is still unplaced. reloc_eval is a stack machine over
 * operator bytes and also serves CONDEXPR records and listing fields. Kept entries reach the
 * output's RELOC record through keep_entry.
 */
#include "linker/reloc.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/alert.h"
#include "linker/options.h"
#include "linker/sym.h"
#include "linker/text.h"

enum {
  MSG_RANGE_CHECK = 478,
  MSG_BEYOND_DATA = 508,
  MSG_BAD_FIELD_SIZE = 509,
  MSG_EXPR_KEPT = 510,
  MSG_RANGE_OPERANDS = 511,
  MSG_BAD_OPERATOR = 512,
  MSG_STACK_DEPTH = 513,
  MSG_BAD_TYPE = 514,
  MSG_UNKNOWN_NAME = 519,
  MSG_DIVIDE_BY_ZERO = 527,
  MSG_NAMED_OVERFLOW = 1267,
  MSG_OVERFLOW = 1268,
};

namespace {

// An expression that would hold more than 64 values on the stack stops with a stack-depth message.
enum { STACK_SIZE = 64 };

// A missing psect, missing info or a zero delta count as delta 1, so the divisions below never
// divide by zero.
uint32_t delta_of(const link_symbol *psect) {
  return psect && psect->info && psect->info->delta ? psect->info->delta : 1;
}

// (link address + the module's offset within the psect) / delta.
uint32_t psect_value(const link_symbol *psect) {
  // For example, link 0x200, module offset 0x10 and delta 2 give 0x108.
  return (psect->info->link + text_module_offset(psect)) / delta_of(psect);
}

// A symbol's value in its psect's units; the plain value without a psect.
uint32_t symbol_value(const link_symbol *sym) {
  return sym->base ? sym->value / delta_of(sym->base) : sym->value;
}

// The psect a symbol's value belongs to (equates resolve to their target's).
link_symbol *symbol_psect(const link_symbol *sym) {
  // Only a base flagged as a psect counts; any other base yields null.
  link_symbol *p = sym->base;
  return p && (p->flags & LS_PSECT) ? p : nullptr;
}

link_symbol *find_psect(const char *name, const char *record) {
  link_symbol *p = sym_find(name, LS_PSECT | LS_GLOBAL);
  if (!p) msg(MSG_UNKNOWN_NAME, "psect", name, record);
  return p;
}

link_symbol *find_symbol(const char *name, const char *record) {
  link_symbol *s = sym_find(name, 0);
  if (!s) msg(MSG_UNKNOWN_NAME, "symbol", name, record);
  return s;
}

void mark_selector(link_symbol *psect) {
  if (psect) psect->flags |= LS_SELECTOR;
}

// Without a reader, the record is taken as a RELOC record.
uint8_t current_kind() { return lpos.reader ? lpos.reader->kind : (uint8_t)IO_RELOC; }

const char *record_name() {
  // Listing fields name their own record in messages.
  if (lpos.listing) return "LISTFIELD";
  const char *name = io_kind_name(current_kind());
  return name ? name : "RELOC";
}

// Overflow reports are dropped for psects still flagged unplaced.
bool unplaced(const link_symbol *psect) { return psect && (psect->state & ST_UNPLACED); }

// Shows the source line of an address, when line records know it, with the
// next message.
void line_context(uint32_t address) {
  if (const line_record *l = sym_line_at(address)) link_set_line_context(l->file, (int)l->line);
}

}  // namespace

uint32_t reloc_field_size(uint8_t type) { return io_reloc_field_size(type); }

// Encodes a value as an 8-bit part with a rotation count from bit 8 up. It returns 0xFFFF when the
// set bits do not fit in 8 consecutive bits, and 0xFFFFFFFF when making an odd shift even would
// widen them past 8 bits. Values below 256 pass unchanged. Example 0x3F00: 8 trailing zeros leave
// 0x3F, the count is (32-8)/2 = 12, and the result is 0xC3F. Example 0x180: 7 trailing zeros leave
// 3, which is doubled to 6, the count is (33-7)/2 = 13, and the result is 0xD06.
uint32_t reloc_rot8(uint32_t v) {
  if (v < 256) return v;
  // v is at least 256 here, so it has a set bit and the count is defined.
  uint32_t z = (uint32_t)__builtin_ctz(v);
  if (v & ~(uint32_t)(0xFFull << z)) return 0xFFFF;
  v >>= z;
  if (z & 1) {
    v <<= 1;
    if (v > 0xFF) return 0xFFFFFFFF;
    return v | (((33 - z) >> 1) << 8);
  }
  return v | (((32 - z) >> 1) << 8);
}

// Reads one operator byte at a time; an operator with a 32-bit or name operand reads it right
// after the byte. After any error the machine computes nothing more and only skips to the
// expression's end, so the cursor lands behind the expression unless the body is broken. The
// result has a value only when IO_OP_END finds exactly one value on the stack.
reloc_expr_result reloc_eval(body_cursor *c, uint32_t base, uint32_t offset) {
  reloc_expr_result result = {false, 0, nullptr, false};
  uint32_t stack[STACK_SIZE];
  int depth = 0;
  std::string range_text;
  bool failed = false;  // an error ended the evaluation: no value
  for (;;) {
    if (body_at_end(c)) {
      link_bad_record(current_kind());
      result.broken = true;
      return result;
    }
    // Kept so that the skip below can restart the walk at this operator.
    uint32_t start = c->pos;
    uint8_t op = (uint8_t)body_u8(c);
    io_operand operand = io_expr_operand(op);
    if (operand == IO_OPND_BAD) {
      msg(MSG_BAD_OPERATOR, (unsigned)op);
      result.broken = true;
      return result;
    }
    // The operator byte was read and checked before this point, so a bad operator byte still ends
    // the record as broken.
    if (failed) {
      // Walk to the end of the expression without evaluating.
      c->pos = start;
      long end = io_skip_expr(c->body, c->length, start);
      if (end < 0) {
        link_bad_record(current_kind());
        result.broken = true;
        c->pos = c->length;
      } else {
        c->pos = (uint32_t)end;
      }
      return result;
    }
    if (op == IO_OP_END) {
      // A leftover or missing value yields no value; the cursor is already behind the end.
      if (depth != 1) {
        msg(MSG_STACK_DEPTH);
        return result;
      }
      result.has_value = true;
      result.value = stack[0];
      return result;
    }
    uint32_t constant = 0;
    const char *name = nullptr;
    if (operand == IO_OPND_U32) constant = body_u32(c);
    if (operand == IO_OPND_NAME) name = body_string(c);
    if (c->bad) {
      link_bad_record(current_kind());
      result.broken = true;
      return result;
    }

    // Unary operators pop one value and binary operators two; every other operator pops none.
    int pops = 0;
    switch (op) {
      case IO_OP_LOW: case IO_OP_HIGH: case IO_OP_NOT: case IO_OP_NEG: case IO_OP_ROT8:
      case IO_OP_ABS:
        pops = 1;
        break;
      case IO_OP_ADD: case IO_OP_SUB: case IO_OP_MUL: case IO_OP_DIV: case IO_OP_MOD:
      case IO_OP_SHL: case IO_OP_SHR: case IO_OP_AND: case IO_OP_OR: case IO_OP_XOR:
      case IO_OP_BITCLR: case IO_OP_ASR:
        pops = 2;
        break;
      default:
        break;
    }
    // Compares the top (left) with the value below it as signed numbers and reports when left is
    // smaller. Either way the expression then yields no value and its rest is skipped.
    if (op == IO_OP_RANGE) {
      if (depth != 2) {
        msg(MSG_RANGE_OPERANDS);
      } else {
        uint32_t left = stack[1], right = stack[0];
        if ((int32_t)left < (int32_t)right)
          msg(MSG_RANGE_CHECK, range_text.c_str(), (unsigned long)(base + offset), (unsigned long)base,
              (unsigned long)offset, (unsigned long)right, (unsigned long)left);
      }
      failed = true;
      continue;
    }
    if (depth < pops) {
      msg(MSG_STACK_DEPTH);
      failed = true;
      continue;
    }
    // An operator with an operand pushes one value, except the range text, which only records its
    // string.
    bool pushes = operand != IO_OPND_NONE && op != IO_OP_RANGETEXT;
    if (pushes && depth == STACK_SIZE) {
      msg(MSG_STACK_DEPTH);
      failed = true;
      continue;
    }

    // For unary operators depth is at least 1 here; for a push at depth 0 this reference goes
    // unused.
    uint32_t &top = stack[depth ? depth - 1 : 0];
    if (pops == 2) {
      // The top of the stack is the left operand and the value below it the right one; the result
      // replaces both.
      uint32_t left = stack[depth - 1], right = stack[depth - 2];
      uint32_t r = 0;
      switch (op) {
        case IO_OP_ADD: r = left + right; break;
        case IO_OP_SUB: r = left - right; break;
        case IO_OP_MUL: r = left * right; break;
        case IO_OP_DIV:
        case IO_OP_MOD:
          // A zero divisor ends the evaluation without a value.
          if (right == 0) {
            msg(MSG_DIVIDE_BY_ZERO);
            failed = true;
            break;
          }
          r = op == IO_OP_DIV ? left / right : left % right;
          break;
        // Shift counts use only the low 5 bits, so a count of 33 shifts by 1.
        case IO_OP_SHL: r = left << (right & 31); break;
        case IO_OP_SHR: r = left >> (right & 31); break;
        case IO_OP_AND: r = left & right; break;
        case IO_OP_OR: r = left | right; break;
        case IO_OP_XOR: r = left ^ right; break;
        // The right operand packs two counts: its low 5 bits shift left down, and bits 16 to 20
        // pick the bit then cleared. For example, right 0x30002 shifts by 2 and clears bit 3.
        case IO_OP_BITCLR: r = (left >> (right & 31)) & ~(1u << ((right >> 16) & 31)); break;
        case IO_OP_ASR: r = (uint32_t)((int32_t)left >> (right & 31)); break;
      }
      if (failed) continue;
      depth -= 1;
      stack[depth - 1] = r;
      continue;
    }
    switch (op) {
      case IO_OP_LOW: top &= 0xFF; break;
      case IO_OP_HIGH: top = (top >> 8) & 0xFF; break;
      case IO_OP_NOT: top = ~top; break;
      case IO_OP_NEG: top = 0u - top; break;
      case IO_OP_ROT8: top = reloc_rot8(top); break;
      // The absolute value in two's complement: 0xFFFFFFFE becomes 2.
      case IO_OP_ABS: top = (int32_t)top < 0 ? 0u - top : top; break;
      case IO_OP_CONST: stack[depth++] = constant; break;
      case IO_OP_RANGETEXT: range_text = name; break;
      case IO_OP_DEFINED: {
        link_symbol *s = sym_find(name, 0);
        // Pushes 1 when the name is known as anything but a plain reference, otherwise 0.
        stack[depth++] = s && (s->flags & LS_KIND) != IO_SYM_REF;
        break;
      }
      case IO_OP_PSECT:
      case IO_OP_PSECT_PCREL:
      case IO_OP_PSECT_SEL: {
        link_symbol *p = find_psect(name, record_name());
        if (!p) {
          failed = true;
          break;
        }
        // last_psect feeds the overflow suppression for unplaced psects.
        result.last_psect = p;
        uint32_t v;
        if (op == IO_OP_PSECT_SEL) {
          v = p->info->selector;
          mark_selector(p);
        } else {
          v = psect_value(p);
          // A PC-relative value is the distance from the field's link address, base + offset.
          if (op == IO_OP_PSECT_PCREL) v = v - base - offset;
        }
        stack[depth++] = v;
        break;
      }
      case IO_OP_SYM:
      case IO_OP_SYM_PCREL:
      case IO_OP_SYM_SEL: {
        link_symbol *s = find_symbol(name, record_name());
        if (!s) {
          failed = true;
          break;
        }
        link_symbol *p = symbol_psect(s);
        if (p) result.last_psect = p;
        uint32_t v;
        if (op == IO_OP_SYM_SEL) {
          v = p ? p->info->selector : 0;
          mark_selector(p);
        } else {
          v = symbol_value(s);
          // A symbol without a psect keeps its plain value, with no distance taken.
          if (op == IO_OP_SYM_PCREL && s->base) v = v - base - offset;
        }
        stack[depth++] = v;
        break;
      }
    }
    if (failed) continue;
    // An operator that leaves the stack empty, such as one with no operand and no pops, ends the
    // evaluation.
    if (depth < 1 && op != IO_OP_RANGETEXT) {
      msg(MSG_STACK_DEPTH);
      failed = true;
    }
  }
}

// Reads the field in the byte order of lmaps, adds value to its addend and writes back only the
// bits under the mask; bits outside the mask keep their contents.
bool reloc_patch(uint8_t *data, uint32_t length, uint32_t offset, uint8_t type, uint32_t value,
                 bool byte_cut, bool *overflow, uint32_t *sum_out) {
  *overflow = false;
  uint32_t size = reloc_field_size(type);
  if (size == 0 || size > 4) {
    msg(MSG_BAD_FIELD_SIZE, (unsigned)type);
    return false;
  }
  if ((uint64_t)offset + size > length) {
    msg(MSG_BEYOND_DATA, (unsigned)offset, (unsigned)length, (unsigned long)ltext.base);
    return false;
  }
  uint8_t *f = data + offset;
  uint32_t mask;
  // Types from 0xC0 up give a bit width in their low nibble, so 0xCA masks 10 bits (0x3FF); the
  // other types mask the field's whole bytes.
  if (type >= 0xC0)
    mask = (1u << (type & 0x0F)) - 1;
  else
    mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
  uint32_t field;
  switch (size) {
    case 1: field = f[0]; break;
    case 2: field = io_get16(&lmaps, f); break;
    case 3: field = io_get24(&lmaps, f); break;
    default: field = io_get32(&lmaps, f); break;
  }
  uint32_t addend = field & mask;
  // The addend is sign-extended from the mask's top bit: a 2-byte field holding 0xFFFE counts as
  // -2, and adding 0x10 gives 0xE.
  uint32_t top_bit = mask & ~(mask >> 1);
  if (addend & top_bit) addend |= ~mask;
  uint32_t sum = addend + value;
  // Byte and bit psects cut 1-byte sums to 8 bits, so those fields never overflow.
  if (size == 1 && byte_cut) sum &= 0xFF;
  // Overflow means the bits above the mask are neither all zero nor all one. In 2 bytes, 0x8000
  // fits, 0x10000 does not, and 0xFFFFFFFF fits.
  uint32_t above = sum & ~mask;
  *overflow = above != 0 && above != ~mask;
  *sum_out = sum;
  field = (field & ~mask) | (sum & mask);
  switch (size) {
    case 1: f[0] = (uint8_t)field; break;
    case 2: io_put16(&lmaps, f, field); break;
    case 3: io_put24(&lmaps, f, field); break;
    default: io_put32(&lmaps, f, field); break;
  }
  return true;
}

namespace {

// Adds an entry to the output's RELOC record, its offset counted from the
// TEXT piece it will follow.
void keep_entry(uint32_t offset, uint8_t type, const char *name) {
  // The entry holds the offset (2 bytes), the type byte and the name with its terminating zero.
  uint32_t size = 3 + (uint32_t)strlen(name) + 1;
  uint8_t *at = begin_entry(&lout, IO_RELOC, size);
  if (!at) return;
  // Offsets that fall before the data already written count as 0.
  uint32_t rebased = offset >= ltext.written ? offset - ltext.written : 0;
  io_put16(&lmaps, at, rebased);
  at[2] = type;
  memcpy(at + 3, name, size - 3);
  lout.pos += size;
}

void report_overflow(bool named, const char *what, const char *name, uint32_t sum, uint32_t offset,
                     uint8_t type) {
  uint32_t size = reloc_field_size(type);
  uint32_t address = ltext.base + offset;
  std::string where = lpos.module ? link_module_text(lpos.module) : std::string();
  unsigned record = lpos.reader ? lpos.reader->record_no : 0;
  // The line context applies only to this message and is cleared after it.
  line_context(address);
  if (named)
    msg(MSG_NAMED_OVERFLOW, what, name, (unsigned long)sum, (unsigned)size, size == 1 ? "" : "s",
        (unsigned long)address, where.c_str(), record, (unsigned)offset);
  else
    msg(MSG_OVERFLOW, (unsigned long)sum, (unsigned)size, size == 1 ? "" : "s", (unsigned long)address,
        where.c_str(), record, (unsigned)offset);
  link_set_line_context(nullptr, 0);
}

// One field patch with the overflow check of a final link.
void patch_checked(uint32_t offset, uint8_t type, uint32_t value, const char *what, const char *name,
                   const link_symbol *concerned) {
  bool byte_cut = ltext.psect && (ltext.psect->flags & (LS_BYTE | LS_BIT));
  bool overflow;
  uint32_t sum;
  if (!reloc_patch(ltext.body + ltext.data_pos, ltext.length, offset, type, value, byte_cut, &overflow,
                   &sum))
    return;
  // write_end grows to cover every patched field; a 2-byte field at offset 6 makes it at least 8.
  uint32_t end = offset + reloc_field_size(type);
  if (end > ltext.write_end) ltext.write_end = end;
  if (overflow && !unplaced(concerned)) report_overflow(what != nullptr, what, name, sum, offset, type);
}

// True when bit 0x20 of the type is set and bit 0x10 is clear.
bool is_symbol_kind(uint8_t type) {
  uint8_t high = type & 0xF0;
  return high == 0x20 || high == 0x60 || high == 0xA0 || high == 0xE0;
}

// -R: defined symbols become psect relocations of their psect, and every
// entry that a later link needs is kept; fields get only what this link knows.
void apply_relocatable(uint32_t offset, uint8_t type, const char *name) {
  uint8_t high = type & 0xF0;
  link_symbol *sym = nullptr;
  if (is_symbol_kind(type)) {
    sym = find_symbol(name, "RELOC");
    if (!sym) return;
    // A defined symbol becomes a psect entry; a reference stays a symbol entry for the later link.
    if ((sym->flags & LS_KIND) != IO_SYM_REF) {
      link_symbol *psect = symbol_psect(sym);
      bool absolute = (sym->flags & LS_ABS) || !psect || (psect->flags & LS_ABS);
      // Bits 0x30 are cleared, and 0x10 is set for a psect-relative symbol: 0x60 becomes 0x50, or
      // 0x40 when the symbol is absolute.
      uint8_t converted = (uint8_t)((type & ~0x30) | (absolute ? 0 : 0x10));
      // A converted type below 0x10 is not kept.
      if (converted >= 0x10) keep_entry(offset, converted, psect ? psect->name : "");
      patch_checked(offset, converted, symbol_value(sym), "symbol", name, psect);
      return;
    }
  }
  if (type >= 0x10) keep_entry(offset, type, name);
  switch (high) {
    case 0x10:
    case 0x40:
    case 0x50: {
      link_symbol *psect = find_psect(name, "RELOC");
      // Only the module's offset within the psect is added here; the later link adds the psect's
      // address.
      if (psect) patch_checked(offset, type, text_module_offset(psect), "psect", name, psect);
      return;
    }
    case 0x00:
    case 0x20:
    case 0x60:
    case 0x80:
    case 0x90:
    case 0xA0:
      // Adding 0 changes no field but still runs the overflow check and grows write_end. The label
      // is "symbol" for a found reference, "psect" for another name and none for an empty name.
      patch_checked(offset, type, 0, name[0] ? (sym ? "symbol" : "psect") : nullptr, name, nullptr);
      return;
    default:
      msg(MSG_BAD_TYPE, (unsigned)type);
  }
}

// Adds the final address, distance or selector to the field, and keeps an entry as well when the
// keep options ask for one.
void apply_final(uint32_t offset, uint8_t type, const char *name) {
  uint8_t high = type & 0xF0;
  link_symbol *psect = nullptr;  // the psect concerned
  uint32_t value = 0;
  const char *what = nullptr;
  switch (high) {
    // Nibbles 0x00 and 0x80 add 0 and name nothing in an overflow report.
    case 0x00:
    case 0x80:
      break;
    case 0x10:
    case 0xD0:
    case 0x40:
    case 0x50:
    case 0x90:
      psect = find_psect(name, "RELOC");
      if (!psect) return;
      what = "psect";
      if (high == 0x90) {
        value = psect->info->selector;
        mark_selector(psect);
      } else {
        value = psect_value(psect);
        // Nibbles 0x40 and 0x50 make the value a distance from the field's link address.
        if (high == 0x40 || high == 0x50) value = value - ltext.base - offset;
      }
      break;
    case 0x20:
    case 0xE0:
    case 0x60:
    case 0xA0: {
      link_symbol *sym = find_symbol(name, "RELOC");
      if (!sym) return;
      psect = symbol_psect(sym);
      // A symbol without a psect leaves the field as it is.
      if (!sym->base) return;
      what = "symbol";
      if (high == 0xA0) {
        value = psect ? psect->info->selector : 0;
        mark_selector(psect);
      } else {
        value = symbol_value(sym);
        if (high == 0x60) value = value - ltext.base - offset;
      }
      break;
    }
    default:
      msg(MSG_BAD_TYPE, (unsigned)type);
      return;
  }
  // keep_reloc_low governs types below 0x80 and keep_reloc_high the rest; nothing is kept for an
  // absolute psect or for an entry with no psect.
  bool keep = (type < 0x80 && lopt.keep_reloc_low) || (type >= 0x80 && lopt.keep_reloc_high);
  // The kept type keeps only bit 0x80 and the low nibble: 0x62 becomes 0x02 and 0xA2 becomes 0x82.
  if (keep && psect && !(psect->flags & LS_ABS)) keep_entry(offset, type & 0x8F, psect->name);
  patch_checked(offset, type, value, what, name, psect);
}

void apply_expression(uint32_t offset, uint8_t type, body_cursor *c, bool *broken) {
  // Message 510 is given whenever the output keeps relocations, through -R or a keep option.
  if (lopt.relocatable || lopt.keep_reloc_low || lopt.keep_reloc_high) msg(MSG_EXPR_KEPT);
  reloc_expr_result r = reloc_eval(c, ltext.base, offset);
  *broken = r.broken;
  // Without a value the field stays untouched; a broken body is passed up through *broken.
  if (!r.has_value) return;
  if (!ltext.active) {
    msg(MSG_BEYOND_DATA, (unsigned)offset, 0u, 0ul);
    return;
  }
  // Nibble 0x70 turns the value into a distance from the field.
  uint32_t value = (type & 0xF0) == 0x70 ? r.value - ltext.base - offset : r.value;
  patch_checked(offset, type, value, nullptr, "", r.last_psect);
}

}  // namespace

// Entries follow one another until the body ends; a bad entry header or name ends the whole
// record.
void reloc_apply() {
  body_cursor c = body_of(lpos.reader);
  while (!body_at_end(&c)) {
    uint32_t offset = body_u16(&c);
    uint8_t type = (uint8_t)body_u8(&c);
    if (c.bad) return link_bad_record(IO_RELOC);
    if (io_reloc_has_expr(type)) {
      bool broken;
      apply_expression(offset, type, &c, &broken);
      // After a broken expression the cursor cannot reach the next entry, so the rest of the
      // record is dropped.
      if (broken) return;
      continue;
    }
    const char *name = body_string(&c);
    if (c.bad) return link_bad_record(IO_RELOC);
    // Without active TEXT data the entry is reported and skipped; its name is already consumed, so
    // the walk goes on.
    if (!ltext.active) {
      msg(MSG_BEYOND_DATA, (unsigned)offset, 0u, 0ul);
      continue;
    }
    if (lopt.relocatable)
      apply_relocatable(offset, type, name);
    else
      apply_final(offset, type, name);
  }
}

void reloc_condexpr() {
  body_cursor c = body_of(lpos.reader);
  // Without active TEXT data the base is 0.
  reloc_expr_result r = reloc_eval(&c, ltext.active ? ltext.base : 0, 0);
  // Only a value of 0 sets skip; no value, or a nonzero one, leaves it as it was.
  if (r.has_value && r.value == 0) lpos.skip = true;
}

bool reloc_listing_field(uint8_t *field, uint32_t offset, uint8_t type, body_cursor *expr) {
  if (lopt.relocatable || lopt.keep_reloc_low || lopt.keep_reloc_high) msg(MSG_EXPR_KEPT);
  reloc_expr_result r = reloc_eval(expr, ltext.base, offset);
  if (!r.has_value) return false;
  uint32_t value = r.value;
  // Here nibbles 0x40, 0x50, 0x60 and 0x70 all make distances, while apply_expression does so only
  // for 0x70.
  if ((type & 0xF0) == 0x70 || (type & 0xF0) == 0x40 || (type & 0xF0) == 0x50 || (type & 0xF0) == 0x60)
    value = value - ltext.base - offset;
  bool overflow;
  uint32_t sum;
  if (!reloc_patch(field, 4, offset, type, value, false, &overflow, &sum)) return false;
  // Overflows found here are reported unnamed.
  if (overflow && !unplaced(r.last_psect)) report_overflow(false, nullptr, "", sum, offset, type);
  return true;
}
