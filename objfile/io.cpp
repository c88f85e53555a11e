/*
 * Reads, walks and writes object file records. A reader takes each 3-byte header (16-bit
 * little-endian body length, then the kind byte) and then the body. The io_frame_* functions
 * return a status, and the read_record_* wrappers turn faults into numbered messages. The
 * io_skip_* functions step over strings, expressions and entries inside a body and give -1 once an
 * item would pass its length. A writer packs entries of one kind into a pending buffer that is
 * flushed when the kind changes or the buffer is full. A builder lays out fields in the byte order
 * given by io_maps, taken from IDENT.
 */
#include "objfile/io.h"

#include <cstring>

#include "common/alert.h"

namespace {

// Slot 0 is null so that a kind number indexes the table directly.
const char *const kind_names[] = {
    nullptr,
#define IO_KIND_NAME(number, name) #name,
    IO_RECORD_KINDS(IO_KIND_NAME)
#undef IO_KIND_NAME
};

struct expr_op_info {
  uint8_t op;
  io_operand operand;
  const char *name;
};

const expr_op_info expr_ops[] = {
#define IO_EXPR_INFO(number, name, operand, text) {number, IO_OPND_##operand, text},
    IO_EXPR_OPS(IO_EXPR_INFO)
#undef IO_EXPR_INFO
};

// Linear search, because operator numbers are not contiguous (23 is followed by 32, 80, 96, 144,
// 160). Null for an unknown byte.
const expr_op_info *find_op(uint8_t op) {
  for (const expr_op_info &info : expr_ops)
    if (info.op == op) return &info;
  return nullptr;
}

// The three positions of a 24-bit field, taken from the 32-bit map.
const uint8_t *map24(const io_maps *maps) {
  // Uses the positions from m32[0] when the low byte sits at position 0, otherwise those from
  // m32[1]. Little-endian {0,1,2,3} gives {0,1,2}; big-endian {3,2,1,0} gives {2,1,0}.
  return maps->m32[0] == 0 ? &maps->m32[0] : &maps->m32[1];
}

}  // namespace

const char *io_kind_name(unsigned kind) {
  // Kind 0 and anything above IO_KIND_LAST give null instead of reading outside the table.
  return kind >= 1 && kind <= IO_KIND_LAST ? kind_names[kind] : nullptr;
}

bool io_reloc_has_expr(uint8_t type) {
  uint8_t high = type >> 4;
  // High nibbles 3, 7 and F are the EXPR, EXPR_PCREL and EXPR_BITS kinds.
  return high == 0x3 || high == 0x7 || high == 0xF;
}

uint32_t io_reloc_field_size(uint8_t type) {
  // From IO_RELOC_BITS on, the low nibble is a bit width rounded up to whole bytes: 0xD5 (5 bits)
  // gives (5+7)/8 = 1 and 0xCC (12 bits) gives 2. Below that value, 0x12 gives 2 directly.
  if (type >= IO_RELOC_BITS) return ((type & 0x0F) + 7u) / 8u;
  return type & 0x0Fu;
}

io_operand io_expr_operand(uint8_t op) {
  const expr_op_info *info = find_op(op);
  return info ? info->operand : IO_OPND_BAD;
}

const char *io_expr_op_name(uint8_t op) {
  const expr_op_info *info = find_op(op);
  return info ? info->name : nullptr;
}

const io_maps io_little_endian = {{0, 1, 2, 3}, {0, 1}};
const io_maps io_big_endian = {{3, 2, 1, 0}, {1, 0}};

bool io_maps_valid(const io_maps *maps) {
  // Each map sets one bit per in-range position it names. A permutation sets all bits (0xF, 0x7,
  // 0x3), while a repeated or out-of-range position leaves a bit clear: {0,0,2,3} gives 0xD and
  // fails.
  unsigned seen32 = 0, seen24 = 0, seen16 = 0;
  for (uint8_t position : maps->m32)
    if (position < 4) seen32 |= 1u << position;
  const uint8_t *m24 = map24(maps);
  for (int n = 0; n < 3; n++)
    if (m24[n] < 3) seen24 |= 1u << m24[n];
  for (uint8_t position : maps->m16)
    if (position < 2) seen16 |= 1u << position;
  return seen32 == 0xF && seen24 == 0x7 && seen16 == 0x3;
}

uint32_t io_get16(const io_maps *maps, const uint8_t *field) {
  return field[maps->m16[0]] | (uint32_t)field[maps->m16[1]] << 8;
}

uint32_t io_get24(const io_maps *maps, const uint8_t *field) {
  const uint8_t *m = map24(maps);
  return field[m[0]] | (uint32_t)field[m[1]] << 8 | (uint32_t)field[m[2]] << 16;
}

uint32_t io_get32(const io_maps *maps, const uint8_t *field) {
  uint32_t value = 0;
  // Adding the shifted bytes equals or-ing them, since each byte lands in its own 8 bits.
  for (int n = 3; n >= 0; n--) value += (uint32_t)field[maps->m32[n]] << (8 * n);
  return value;
}

void io_put16(const io_maps *maps, uint8_t *field, uint32_t value) {
  field[maps->m16[0]] = (uint8_t)value;
  field[maps->m16[1]] = (uint8_t)(value >> 8);
}

void io_put24(const io_maps *maps, uint8_t *field, uint32_t value) {
  const uint8_t *m = map24(maps);
  for (int n = 0; n < 3; n++) field[m[n]] = (uint8_t)(value >> (8 * n));
}

void io_put32(const io_maps *maps, uint8_t *field, uint32_t value) {
  for (int n = 0; n < 4; n++) field[maps->m32[n]] = (uint8_t)(value >> (8 * n));
}

bool io_ident_parse(const uint8_t *body, uint32_t length, io_ident *out) {
  // Six map bytes plus at least the NUL of the machine name.
  if (length < 7) return false;
  // The maps are copied into out before they are validated, so out holds them even when false is
  // returned.
  memcpy(out->maps.m32, body, 4);
  memcpy(out->maps.m16, body + 4, 2);
  long after_name = io_skip_string(body, length, 6);
  if (after_name < 0 || !io_maps_valid(&out->maps)) return false;
  out->machine = (const char *)body + 6;
  out->major = out->minor = 0;
  // The two version bytes after the name are optional; with fewer than two left the version reads
  // as 0.0.
  if (length - (uint32_t)after_name >= 2) {
    out->major = body[after_name];
    out->minor = body[after_name + 1];
  }
  return true;
}

bool io_version_supported(uint8_t major, uint8_t minor) {
  // Anything up to 3.10 passes: 2.200 and 3.10 yes, 3.11 and 4.0 no.
  return major < 3 || (major == 3 && minor <= 10);
}

int io_ident_accept(io_maps *kept, bool *have_kept, const io_ident *ident) {
  if (!*have_kept) {
    *kept = ident->maps;
    *have_kept = true;
    // Only the first IDENT of a run has its version checked. The 3 and 10 passed to the message
    // are the highest version accepted.
    if (!io_version_supported(ident->major, ident->minor)) msg(504, 3, 10);
    return 1;
  }
  // One message 503 per differing map byte; the kept maps are not replaced.
  for (int n = 0; n < 4; n++)
    if (kept->m32[n] != ident->maps.m32[n]) msg(503);
  for (int n = 0; n < 2; n++)
    if (kept->m16[n] != ident->maps.m16[n]) msg(503);
  return 0;
}

long io_skip_string(const uint8_t *body, uint32_t length, uint32_t pos) {
  if (pos >= length) return -1;
  const void *nul = memchr(body + pos, 0, length - pos);
  // The result is the offset one past the NUL, where the next item starts.
  return nul ? (const uint8_t *)nul - body + 1 : -1;
}

long io_skip_expr(const uint8_t *body, uint32_t length, uint32_t pos) {
  // Walks operator by operator until IO_OP_END. For bytes {3, x, x, x, x, 0} starting at 0, CONST
  // skips four bytes to 5 and END returns 6. Running out of bytes before END gives -1.
  while (pos < length) {
    uint8_t op = body[pos++];
    switch (io_expr_operand(op)) {
      case IO_OPND_BAD:
        return -1;
      case IO_OPND_NONE:
        if (op == IO_OP_END) return pos;
        break;
      case IO_OPND_U32:
        // pos is at most length after the increment, so the subtraction cannot wrap.
        if (length - pos < 4) return -1;
        pos += 4;
        break;
      case IO_OPND_NAME: {
        long next = io_skip_string(body, length, pos);
        if (next < 0) return -1;
        pos = (uint32_t)next;
        break;
      }
    }
  }
  return -1;
}

namespace {

// Skips a run of n strings starting at pos.
long skip_strings(const uint8_t *body, uint32_t length, long pos, int n) {
  while (n-- > 0 && pos >= 0) pos = io_skip_string(body, length, (uint32_t)pos);
  // A negative pos from an earlier step passes straight through, so callers chain skip_fixed and
  // skip_strings without checking in between.
  return pos;
}

// Skips count fixed bytes.
long skip_fixed(uint32_t length, long pos, uint32_t count) {
  // Also passes a negative pos from a previous step on as -1. Comparing against length - pos
  // avoids the overflow that pos + count could cause.
  if (pos < 0 || (uint32_t)pos > length || length - (uint32_t)pos < count) return -1;
  return pos + count;
}

long skip_fninfo(const uint8_t *body, uint32_t length, uint32_t pos) {
  // io_skip_entry has already checked pos < length, so the code byte is inside the body.
  uint8_t code = body[pos];
  long next = pos + 1;
  switch (code) {
    case IO_FN_CALL:
    case IO_FN_ARGCALL:
    case IO_FN_ROOTOF:
      // Each case skips the names and fixed numbers listed for its code in io.h: two names for
      // CALL, ARGCALL and ROOTOF; a name and 2 bytes for the indirect codes; a name and 8 bytes
      // for SIZE.
      return skip_strings(body, length, next, 2);
    case IO_FN_INDIRECT:
    case IO_FN_ARGINDIRECT:
      return skip_fixed(length, skip_strings(body, length, next, 1), 2);
    case IO_FN_MEMBER:
    case IO_FN_ROOT:
      return skip_strings(body, length, next, 1);
    case IO_FN_SIZE:
      return skip_fixed(length, skip_strings(body, length, next, 1), 8);
    case IO_FN_GROUPCALL:
      return skip_fixed(length, pos, 4);
    default:
      return -1;
  }
}

}  // namespace

long io_skip_entry(uint8_t kind, const uint8_t *body, uint32_t length, uint32_t pos) {
  if (pos >= length) return -1;
  switch (kind) {
    case IO_RELOC: {
      // A relocation entry starts with three fixed bytes. The third is the type byte, which
      // decides whether a name or an expression follows.
      long next = skip_fixed(length, pos, 3);
      if (next < 0) return -1;
      if (io_reloc_has_expr(body[pos + 2])) return io_skip_expr(body, length, (uint32_t)next);
      return io_skip_string(body, length, (uint32_t)next);
    }
    case IO_SYM:
      // SYM has 6 fixed bytes before its two strings and XSYM has 8. A -1 from skip_fixed carries
      // through skip_strings.
      return skip_strings(body, length, skip_fixed(length, pos, 6), 2);
    case IO_XSYM:
      return skip_strings(body, length, skip_fixed(length, pos, 8), 2);
    case IO_SIGNAT:
      return skip_strings(body, length, skip_fixed(length, pos, 2), 1);
    case IO_FNINFO:
      return skip_fninfo(body, length, pos);
    case IO_ABSRANGE:
      return skip_fixed(length, pos, 9);
    default:
      return -1;
  }
}

void io_reader_init(io_reader *r, FILE *fp, uint32_t max_body) {
  memset(r, 0, sizeof *r);
  r->fp = fp;
  // Capped at the buffer size so that any accepted body length fits in body.
  r->max_body = max_body > (uint32_t)IO_BUFFER_SIZE ? (uint32_t)IO_BUFFER_SIZE : max_body;
  r->count_bytes = true;
}

io_frame io_frame_header(io_reader *r, unsigned max_kind) {
  // After an END record, numbering starts again for the next module. record_no is counted before
  // the read, so a failed header still has a number.
  if (r->kind == IO_END) r->record_no = 0;
  r->record_no++;
  uint8_t header[IO_HEADER_SIZE];
  size_t got = fread(header, 1, IO_HEADER_SIZE, r->fp);
  if (got != IO_HEADER_SIZE) {
    r->kind = 0;
    r->length = 0;
    // No byte at all is a clean end of file; one or two bytes form a partial header.
    return got == 0 ? IO_FRAME_END_OF_FILE : IO_FRAME_PARTIAL_HEADER;
  }
  // The length is always little-endian, whatever the target maps say.
  r->length = header[0] | (uint32_t)header[1] << 8;
  r->kind = header[2];
  // On BAD_KIND and TOO_LONG, kind and length keep the header's values for the caller's message,
  // and the body is left unread.
  if (r->kind == 0 || r->kind > max_kind) return IO_FRAME_BAD_KIND;
  if (r->length > r->max_body) return IO_FRAME_TOO_LONG;
  return IO_FRAME_RECORD;
}

io_frame io_frame_body(io_reader *r) {
  // Expects the header just read to have returned IO_FRAME_RECORD, so that length is at most
  // max_body and fits in body. bytes_read grows only after a complete body, by header plus body.
  if (fread(r->body, 1, r->length, r->fp) != r->length) return IO_FRAME_SHORT_BODY;
  if (r->count_bytes) r->bytes_read += r->length + IO_HEADER_SIZE;
  return IO_FRAME_RECORD;
}

io_frame io_next_record(io_reader *r, unsigned max_kind) {
  io_frame frame = io_frame_header(r, max_kind);
  return frame == IO_FRAME_RECORD ? io_frame_body(r) : frame;
}

int read_record_header(io_reader *r) {
  // Takes every kind up to IO_KIND_LAST. Faults are reported as 380 with the kind, as 506 with the
  // header size and length, and as 505 for an end of file before or inside a header, a clean end
  // included.
  switch (io_frame_header(r, IO_KIND_LAST)) {
    case IO_FRAME_RECORD:
      return 1;
    case IO_FRAME_BAD_KIND:
      msg(380, r->kind);
      return 0;
    case IO_FRAME_TOO_LONG:
      msg(506, IO_HEADER_SIZE, r->length);
      return 0;
    default:  // the file ends before or inside a header
      msg(505);
      return 0;
  }
}

int read_record_body(io_reader *r) {
  if (io_frame_body(r) != IO_FRAME_RECORD) {
    msg(1044);
    return 0;
  }
  return 1;
}

int skip_record(io_reader *r) {
  // Reading the body into the buffer is what moves the stream past it; the contents are left
  // unused.
  return read_record_body(r);
}

void io_writer_init(io_writer *w, FILE *fp, const char *name) {
  memset(w, 0, sizeof *w);
  w->fp = fp;
  w->name = name;
  // Starts past the 3 header bytes, which flush_record fills in last; kind starts at 0 from the
  // memset.
  w->pos = IO_HEADER_SIZE;
}

namespace {

bool writes_kind(const io_writer *w, uint8_t kind) {
  if (w->stopped) return false;
  // A suppressed kind is dropped, yet the writers report success, so callers carry on unchanged.
  return !w->symbols_only || kind == IO_SYM || kind == IO_XSYM || kind == IO_SIGNAT;
}

int put_bytes(io_writer *w, const uint8_t *bytes, size_t count) {
  if (fwrite(bytes, 1, count, w->fp) == count) return 1;
  // Only the first failure is reported; failed stays set and each later failing write still
  // returns 0.
  if (!w->failed) msg(413, w->name ? w->name : "");
  w->failed = true;
  return 0;
}

}  // namespace

int write_record(io_writer *w, uint8_t kind, uint32_t length, const uint8_t *body) {
  // 509 body bytes plus the 3-byte header fill the 512-byte record buffer exactly.
  if (length > IO_MAX_BODY) return 0;
  if (!writes_kind(w, kind)) return 1;
  uint8_t record[IO_BUFFER_SIZE];
  record[0] = (uint8_t)length;
  record[1] = (uint8_t)(length >> 8);
  record[2] = kind;
  if (length) memcpy(record + IO_HEADER_SIZE, body, length);
  return put_bytes(w, record, length + IO_HEADER_SIZE);
}

int flush_record(io_writer *w) {
  uint32_t length = w->pos - IO_HEADER_SIZE;
  // pos is reset before the checks, so a pending record of a suppressed kind is discarded rather
  // than kept.
  w->pos = IO_HEADER_SIZE;
  if (length == 0) return 1;
  if (!writes_kind(w, w->kind)) return 1;
  // before_reloc runs just before a RELOC record reaches the file, letting the caller write its
  // pending data first.
  if (w->kind == IO_RELOC && w->before_reloc) w->before_reloc(w->context);
  w->buf[0] = (uint8_t)length;
  w->buf[1] = (uint8_t)(length >> 8);
  w->buf[2] = w->kind;
  return put_bytes(w, w->buf, length + IO_HEADER_SIZE);
}

uint8_t *begin_entry(io_writer *w, uint8_t kind, uint32_t size) {
  if (size > IO_MAX_BODY) return nullptr;
  // Flushes when the kind changes or the entry would pass the buffer end: with pos 500, an entry
  // of 20 gives 520 > 512 and starts a new record. pos is not advanced here; the caller advances
  // it after storing the entry.
  if (w->kind != kind || w->pos + size > IO_HEADER_SIZE + IO_MAX_BODY) {
    flush_record(w);
    w->kind = kind;
  }
  return w->buf + w->pos;
}

int io_add_entry(io_writer *w, uint8_t kind, const uint8_t *entry, uint32_t size) {
  uint8_t *at = begin_entry(w, kind, size);
  if (!at) return 0;
  memcpy(at, entry, size);
  w->pos += size;
  return 1;
}

void io_builder_init(io_builder *b, const io_maps *maps) {
  b->maps = maps;
  b->length = 0;
  b->overflow = false;
}

namespace {

uint8_t *builder_room(io_builder *b, uint32_t count) {
  // overflow is sticky: after one dropped field every later field is dropped too, so no field
  // lands at a shifted offset. The test uses a subtraction because length never exceeds
  // IO_MAX_BODY.
  if (b->overflow || count > IO_MAX_BODY - b->length) {
    b->overflow = true;
    return nullptr;
  }
  uint8_t *at = b->data + b->length;
  b->length += count;
  return at;
}

}  // namespace

void io_add_u8(io_builder *b, uint32_t value) {
  if (uint8_t *at = builder_room(b, 1)) *at = (uint8_t)value;
}

void io_add_u16(io_builder *b, uint32_t value) {
  if (uint8_t *at = builder_room(b, 2)) io_put16(b->maps, at, value);
}

void io_add_u32(io_builder *b, uint32_t value) {
  if (uint8_t *at = builder_room(b, 4)) io_put32(b->maps, at, value);
}

void io_add_string(io_builder *b, const char *text) {
  // The count includes the terminating NUL, which is copied with the text.
  uint32_t count = (uint32_t)strlen(text) + 1;
  if (uint8_t *at = builder_room(b, count)) memcpy(at, text, count);
}

void io_add_bytes(io_builder *b, const uint8_t *bytes, uint32_t count) {
  // A zero-length add returns before builder_room, so it neither reserves room nor calls memcpy.
  if (count == 0) return;
  if (uint8_t *at = builder_room(b, count)) memcpy(at, bytes, count);
}
