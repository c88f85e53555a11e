/*
 * Handles the code records of the link and the output they produce. Pass 2 grows each psect's
 * contribution from its TEXT records; in pass 3 text_copy loads a record into the shared ltext
 * piece with its link and output addresses, and text_write_piece writes the span patched so far,
 * as a TEXT record or at its offset in a raw image. text_open_output must come first; text_finish
 * flushes, adds START and END, and text_close_output then commits or drops the file.
 */
#include "linker/text.h"

#include <cstring>

#include "common/alert.h"
#include "common/osdep.h"
#include "linker/options.h"
#include "linker/pass.h"
#include "linker/sym.h"

enum {
  MSG_CANT_CREATE = 378,
  MSG_WRITE_FAILED = 413,
  MSG_OUTPUT_FAILED = 3261,
  MSG_SECOND_START = 501,
  MSG_SHORT_TEXT = 516,
  MSG_UNKNOWN_NAME = 519,
  MSG_NO_START = 528,
  MSG_BELOW_BASE = 989,
};

text_piece ltext;
io_writer lout;
bool ltext_stopped;

namespace {

// The output, written beside its name and renamed into place when whole.
os_out_file out_file;

FILE *out_fp;
const char *out_name;
// Set by START or SEGSTART: a second START is refused, and text_finish writes a zero START only
// while it is clear.
bool start_seen;

// Adapts text_write_piece to the writer's before_reloc hook.
void before_reloc(void *) { text_write_piece(); }

struct text_header {
  uint32_t offset;
  const char *name;
  uint32_t data_pos;
  uint32_t data_length;
  link_symbol *psect;
};

// The fixed part of a TEXT body; false after a message.
bool read_header(const io_reader *r, text_header *h) {
  if (r->length < 4) {
    msg(MSG_SHORT_TEXT, (unsigned)r->length, 4u, 0u);
    return false;
  }
  h->offset = io_get32(&lmaps, r->body);
  h->name = (const char *)r->body + 4;
  // The name is searched only within the body; unless a NUL ends it there, the length is below
  // name_length + 5 (four offset bytes, name, NUL). For a 9-byte body with name "ab", data starts
  // at 7 and holds 2 bytes.
  uint32_t name_length = (uint32_t)strnlen(h->name, r->length - 4);
  if (r->length < name_length + 5) {
    msg(MSG_SHORT_TEXT, (unsigned)r->length, 4u, (unsigned)name_length);
    return false;
  }
  h->data_pos = name_length + 5;
  h->data_length = r->length - h->data_pos;
  h->psect = sym_find(h->name, LS_PSECT | LS_GLOBAL);
  if (!h->psect) {
    msg(MSG_UNKNOWN_NAME, "psect", h->name, "TEXT");
    return false;
  }
  return true;
}

// The current module's contribution to the psect reaches the data's end.
void size_contribution(const text_header *h) {
  psect_info *p = h->psect->info;
  uint32_t end = h->offset + h->data_length;
  // An absolute psect's offsets are addresses, so its link is taken off: offset 0x1010 with 0x10
  // bytes and link 0x1000 ends at 0x20; an end below the link counts as 0.
  if (h->psect->flags & LS_ABS) end = end > p->link ? end - p->link : 0;
  if (end > p->contribution) p->contribution = end;
  sym_note_contribution(p);
}

void write_bytes(const uint8_t *bytes, uint32_t count) {
  // lout.failed latches, so only the first failed write is reported.
  if (fwrite(bytes, 1, count, out_fp) != count && !lout.failed) {
    msg(MSG_WRITE_FAILED, out_name);
    lout.failed = true;
  }
}

void write_start_record(uint8_t kind, uint32_t value, const char *name) {
  io_builder b;
  io_builder_init(&b, &lmaps);
  io_add_u32(&b, value);
  io_add_string(&b, name);
  if (!b.overflow) write_record(&lout, kind, b.length, b.data);
}

}  // namespace

bool text_open_output(const char *name) {
  out_name = name;
  out_fp = os_out_open(&out_file, name, "wb");
  if (!out_fp) {
    msg(MSG_CANT_CREATE, "output", name);
    return false;
  }
  // Static because the stream keeps using it until closed.
  static char buffer[0x7000];
  setvbuf(out_fp, buffer, _IOFBF, sizeof buffer);
  io_writer_init(&lout, out_fp, name);
  lout.before_reloc = before_reloc;
  lout.symbols_only = lopt.symbols_only;
  // A raw image holds code bytes only.
  if (lopt.raw) lout.stopped = true;
  memset(&ltext, 0, sizeof ltext);
  ltext_stopped = false;
  start_seen = false;
  return true;
}

bool text_output_sound() {
  // Returns false with no new message when a write already failed and true when no output is open;
  // only a failed flush is reported here.
  if (!out_fp || lout.failed || os_out_flush(&out_file)) return !lout.failed;
  msg(MSG_OUTPUT_FAILED, "output", out_name);
  lout.failed = true;
  return false;
}

void text_close_output(bool keep) {
  if (!out_fp) return;
  // Cleared first so a second call does nothing.
  out_fp = nullptr;
  if (!keep || lout.failed) {
    os_out_abandon(&out_file);
  } else if (!os_out_commit(&out_file)) {
    msg(MSG_OUTPUT_FAILED, "output", out_name);
    lout.failed = true;
  }
}

void text_write_always(uint8_t kind, uint32_t length, const uint8_t *body) {
  bool symbols_only = lout.symbols_only;
  // Cleared only for this record and then restored, so symbol-only output keeps it.
  lout.symbols_only = false;
  write_record(&lout, kind, length, body);
  lout.symbols_only = symbols_only;
}

void text_stop_output() {
  ltext_stopped = true;
  lout.stopped = true;
}

uint32_t text_module_offset(const link_symbol *psect) {
  // Modules of an overlaid psect all start at offset 0.
  return (psect->flags & LS_OVRLD) ? 0 : psect->info->size;
}

void text_size() {
  text_header h;
  if (read_header(lpos.reader, &h)) size_contribution(&h);
}

void text_write_piece() {
  text_piece &t = ltext;
  // Nothing is written while inactive, in symbol-only output, after output was stopped, or for an
  // empty span.
  if (!t.active || lopt.symbols_only || ltext_stopped || t.write_end <= t.write_start) return;
  uint32_t count = t.write_end - t.write_start;
  const uint8_t *data = t.body + t.data_pos + t.write_start;
  if (lopt.raw) {
    // A raw image holds each byte at its address minus raw_base; bytes below the base are reported
    // and not written, though the address still advances.
    if (t.address < lopt.raw_base) {
      msg(MSG_BELOW_BASE, (unsigned long)lopt.raw_base);
    } else if (fseek(out_fp, (long)(t.address - lopt.raw_base), SEEK_SET) != 0) {
      msg_report_hooked("E", "Seek error: %s", out_name);
    } else {
      write_bytes(data, count);
    }
  } else {
    uint32_t name_length = (uint32_t)strlen(t.psect_name);
    uint8_t header[IO_HEADER_SIZE + 4];
    // Address, name with its NUL, then data: 16 bytes in psect "text" give 16 + 4 + 5 = 25.
    uint32_t length = count + name_length + 5;
    header[0] = (uint8_t)length;
    header[1] = (uint8_t)(length >> 8);
    header[2] = IO_TEXT;
    io_put32(&lmaps, header + 3, t.address);
    write_bytes(header, sizeof header);
    write_bytes((const uint8_t *)t.psect_name, name_length + 1);
    write_bytes(data, count);
  }
  t.address += count;
  t.written += count;
  // A later call resumes here, in a new record at the following address.
  t.write_start = t.write_end;
}

void text_flush() {
  if (ltext.active) {
    ltext.write_end = ltext.length;
    text_write_piece();
  }
  flush_record(&lout);
}

void text_copy() {
  // The previous record's remaining data goes out before its body is overwritten.
  text_flush();
  ltext.active = false;
  const io_reader *r = lpos.reader;
  text_header h;
  if (!read_header(r, &h)) return;
  size_contribution(&h);
  text_piece &t = ltext;
  memcpy(t.body, r->body, r->length);
  t.data_pos = h.data_pos;
  t.length = h.data_length;
  t.psect = h.psect;
  t.psect_name = (const char *)t.body + 4;
  t.written = 0;
  t.write_start = t.write_end = 0;
  psect_info *p = h.psect->info;
  uint32_t address = h.offset + text_module_offset(h.psect);
  // Relocatable output and LS_BOUNDS psects keep the module-relative address; otherwise data is
  // labelled by link address and written at load address: offset 0x10 after a module offset of
  // 0x20, link 0x1000 and load 0x8000 give base 0x1030 and address 0x8030.
  if (lopt.relocatable || (h.psect->flags & LS_BOUNDS)) {
    t.base = t.address = address;
  } else {
    t.base = address + p->link;
    t.address = address + p->load;
  }
  t.active = true;
}

void text_start() {
  body_cursor c = body_of(lpos.reader);
  uint32_t offset = body_u32(&c);
  const char *name = body_string(&c);
  if (c.bad) return link_bad_record(IO_START);
  if (start_seen) {
    msg(MSG_SECOND_START);
    return;
  }
  start_seen = true;
  // start_seen is still set for raw output, so text_finish asks for no START.
  if (lopt.raw) return;
  link_symbol *psect = sym_find(name, LS_PSECT | LS_GLOBAL);
  if (!psect) {
    msg(MSG_UNKNOWN_NAME, "psect", name, "START");
    return;
  }
  // Values are in units of the psect's delta, with 0 read as 1: offset 0x20 at module offset 0 in
  // a psect linked at 0x100 with delta 2 gives 0x10 + 0x80 = 0x90.
  uint32_t delta = psect->info->delta ? psect->info->delta : 1;
  uint32_t value = (offset + text_module_offset(psect)) / delta;
  if (!lopt.relocatable) value += psect->info->link / delta;
  write_start_record(IO_START, value, name);
}

void text_segstart() {
  body_cursor c = body_of(lpos.reader);
  uint32_t offset = body_u32(&c);
  const char *name = body_string(&c);
  if (c.bad) return link_bad_record(IO_SEGSTART);
  // Unlike START, a repeated SEGSTART is not refused.
  start_seen = true;
  if (lopt.raw) return;
  link_symbol *psect = sym_find(name, LS_PSECT | LS_GLOBAL);
  if (!psect) {
    msg(MSG_UNKNOWN_NAME, "psect", name, "SEGSTART");
    return;
  }
  uint32_t value = offset;
  if (!lopt.relocatable) value += psect->info->selector;
  psect->flags |= LS_SELECTOR;
  write_start_record(IO_SEGSTART, value, name);
}

void text_finish() {
  text_flush();
  ltext.active = false;
  // Only linked object output needs a start address; lacking one it gets message 528 and a START
  // of 0 with an empty name.
  if (!start_seen && !lopt.relocatable && !lopt.raw && !lopt.symbols_only) {
    msg(MSG_NO_START);
    write_start_record(IO_START, 0, "");
  }
  if (!lopt.raw) {
    uint8_t body[2];
    io_put16(&lmaps, body, 0);
    // Written always, so symbol-only output also ends with END.
    text_write_always(IO_END, 2, body);
  }
}
