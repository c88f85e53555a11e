/*
 * Writes the loaded memory image in the format chosen from the options. The formats written here
 * are Intel HEX, Motorola S-records, Tektronix hex, extended Tektronix hex, a record binary with a
 * running CRC, and a flat binary; the other formats go to writer functions called from the
 * dispatch. image_output is the entry point: it settles the text symbols, stores segment lists and
 * relocations when asked, applies checksums, picks the start address, checks that the addresses
 * fit the format, dispatches, and then frees the image. The record formats all use walk_records to
 * cut the image into address-ordered records, and each text line is built in a line_buf before
 * out_bytes writes it.
 */
#include "objconv/imgout.h"

#include <algorithm>
#include <cstring>

#include "common/alert.h"
#include "common/osdep.h"
#include "objfile/ihex.h"

namespace {

// Numbers passed to msg to select which report is issued.
enum {
  MSG_OUT_OF_RANGE = 411,
  MSG_NOT_AT_ZERO = 412,
  MSG_TEKX_CHAR = 416,
};

// Indexing with a nibble from 0 to 15 gives its uppercase hex digit.
const char hex_digits[] = "0123456789ABCDEF";

// One text line being built.
struct line_buf {
  // The text is never NUL-terminated; n counts the characters in use, and line_end sets it back to
  // 0 so the buffer can be reused for the next line.
  char text[1024];
  size_t n = 0;

  void ch(char c) { text[n++] = c; }
  void str(const char *s) {
    while (*s) text[n++] = *s++;
  }
};

// Writes the high nibble first, so 0x3A becomes "3A".
void hex_out_byte(line_buf *l, uint8_t b) {
  l->ch(hex_digits[b >> 4]);
  l->ch(hex_digits[b & 15]);
}

// Always writes most significant byte first, whatever the target order: 0x1234 becomes "1234".
void hex_out_word(line_buf *l, uint16_t w) {
  hex_out_byte(l, (uint8_t)(w >> 8));
  hex_out_byte(l, (uint8_t)w);
}

void hex_out_bytes(line_buf *l, const uint8_t *bytes, size_t count) {
  for (size_t i = 0; i < count; i++) hex_out_byte(l, bytes[i]);
}

// Writes the whole line, newline included, in a single out_bytes call.
void line_end(imprel_state *s, line_buf *l) {
  l->ch('\n');
  out_bytes(&s->out, l->text, l->n);
  l->n = 0;
}

// The option can only shorten records. With a cap of 16 and a default of 32 the result is 16; a
// cap of 0 (not given) or 64 gives 32.
uint32_t record_length(const imprel_state *s, uint32_t format_default) {
  uint32_t cap = s->opt.record_length;
  return cap && cap < format_default ? cap : format_default;
}

// Visits the image as records: pages in ascending order, within a page runs
// of written bytes of at most max_length bytes. With an alignment m, a page's
// first record starts at its low address rounded down to m, and every
// record's length is rounded up to m (the extra bytes carry fill contents);
// a record that the round-up carries past its page's end takes the following
// page's bytes there when they were written (they are then not visited
// again), else 0xFF. No record crosses a 64K boundary, where the 16-bit
// address fields of the text formats would wrap.
template <class Emit>
void walk_records(imprel_state *s, uint32_t max_length, Emit emit) {
  // With no alignment, m is 1, so every rounding step below changes nothing.
  uint32_t m = s->opt.record_align ? s->opt.record_align : 1;
  // This is the address up to which the previous page's last record already took this page's
  // bytes. The page walk starts at or above it so those bytes are not written twice.
  uint64_t carried = 0;
  // image_read fills the whole page; a nonzero flag marks a byte that was written.
  uint8_t data[IMAGE_PAGE_SIZE], flags[IMAGE_PAGE_SIZE];
  uint8_t record[512];
  for (uint32_t number : image_sorted_pages(&s->image)) {
    const image_page_desc *p = image_find(&s->image, number);
    uint64_t low = p->low, high = p->high;
    uint64_t base = (uint64_t)number * IMAGE_PAGE_SIZE, page_end = base + IMAGE_PAGE_SIZE;
    image_read(&s->image, base, data, flags, IMAGE_PAGE_SIZE);
    // Bytes below the low address are taken only by the page's first record.
    uint64_t pos = std::max<uint64_t>(low - low % m, carried);
    while (pos < high) {
      // Unwritten bytes at or above low are skipped one at a time. The lead-in bytes below low,
      // which come from rounding down to m, are kept whatever their flags.
      if (pos >= low && !flags[pos - base]) {
        pos++;
        continue;
      }
      uint64_t end = pos;
      while (end < high && end - pos < max_length && (end < low || flags[end - base])) end++;
      // Example: with m = 4, a run of 5 bytes becomes a record of 8.
      uint64_t length = (end - pos + m - 1) / m * m;
      // This is the next 64K multiple above pos. For pos 0x1FFF8 it is 0x20000, so a length of 12
      // is cut to 8.
      uint64_t boundary = (pos | 0xFFFF) + 1;
      if (pos + length > boundary) length = boundary - pos;
      // Only this many bytes come from the current page's buffer; any rest must be read from the
      // page that follows.
      uint64_t in_page = std::min(pos + length, page_end) - pos;
      memcpy(record, data + (pos - base), in_page);
      if (length > in_page) {
        uint8_t next[16], next_flags[16];
        uint32_t extra = (uint32_t)(length - in_page);
        // Reads the start of the following page. Bytes there that were never written become 0xFF
        // in the record.
        image_read(&s->image, page_end, next, next_flags, extra);
        for (uint32_t i = 0; i < extra; i++) record[in_page + i] = next_flags[i] ? next[i] : 0xFF;
        carried = pos + length;
      }
      emit((uint32_t)pos, record, (uint32_t)length);
      pos += length;
    }
  }
}

// ---- Intel HEX ----

// Records hold at most 32 data bytes and an alignment of at most 16 more.
void intel_line(imprel_state *s, uint8_t type, uint32_t address, const uint8_t *data, uint32_t n) {
  char line[IHEX_MAX_LINE];
  out_bytes(&s->out, line, ihex_format(line, type, (uint16_t)address, data, (uint8_t)n));
}

void intel_extended(imprel_state *s, uint8_t type, uint32_t value) {
  char line[IHEX_MAX_LINE];
  out_bytes(&s->out, line, ihex_format_extended(line, type, (uint16_t)value));
}

void intel_write(imprel_state *s, uint32_t start) {
  bool linear = s->opt.intel_linear;
  uint32_t upper = 0;
  // upper holds the upper 16 address bits last announced. It starts at 0, so records in the first
  // 64K need no extended address record.
  walk_records(s, record_length(s, 32), [&](uint32_t address, const uint8_t *data, uint32_t n) {
    uint32_t u = address & 0xFFFF0000u;
    // Each change of 64K block is announced before its data. Linear mode sends the upper 16 bits;
    // segment mode sends the address shifted right by 4, so 0x20000 is sent as segment 0x2000.
    if (u != upper) {
      if (linear)
        intel_extended(s, IHEX_LINEAR, u >> 16);
      else
        intel_extended(s, IHEX_SEGMENT, (u >> 4) & 0xFFFF);
      upper = u;
    }
    intel_line(s, IHEX_DATA, address & 0xFFFF, data, n);
  });
  // The start segment is announced only when it differs from the last announced base. In linear
  // mode a zero start segment instead resets the linear base to 0.
  if (s->start_segment * 16 != upper) {
    if (linear && s->start_segment == 0)
      intel_extended(s, IHEX_LINEAR, 0);
    else
      intel_extended(s, IHEX_SEGMENT, s->start_segment);
  }
  // The end record carries only the low 16 bits of the start address.
  intel_line(s, IHEX_END, start & 0xFFFF, nullptr, 0);
}

// ---- Motorola S-records ----

void srecord_line(imprel_state *s, char type, uint32_t address, int address_bytes,
                  const uint8_t *data, uint32_t n) {
  line_buf l;
  // The count byte covers the address bytes, the data and the checksum byte: 16 data bytes with a
  // 2-byte address give 0x13.
  unsigned count = n + (unsigned)address_bytes + 1;
  unsigned sum = count;
  l.ch('S');
  l.ch(type);
  hex_out_byte(&l, (uint8_t)count);
  // The address is written most significant byte first, using only address_bytes of its bytes.
  for (int i = address_bytes - 1; i >= 0; i--) {
    uint8_t b = (uint8_t)(address >> (8 * i));
    sum += b;
    hex_out_byte(&l, b);
  }
  for (uint32_t i = 0; i < n; i++) sum += data[i];
  hex_out_bytes(&l, data, n);
  // The checksum is the ones' complement of the low byte of the sum of the count, address and data
  // bytes.
  hex_out_byte(&l, (uint8_t)~sum);
  line_end(s, &l);
}

void motorola_write(imprel_state *s, uint32_t start) {
  // The count byte holds at most 255: the name is cut to fit. Its folder is
  // left out, so that the image is the same wherever it was made.
  const char *input = os_basename(s->opt.input);
  // 252 name bytes, plus 2 address bytes and the checksum byte, fill the 255 that the count byte
  // can hold.
  size_t name_length = std::min<size_t>(strlen(input), 252);
  srecord_line(s, '0', 0, 2, (const uint8_t *)input, (uint32_t)name_length);
  walk_records(s, record_length(s, 32), [&](uint32_t address, const uint8_t *data, uint32_t n) {
    // The address width follows the record's address: 0x12345 goes into an S2 record with three
    // address bytes.
    if (address < 0x10000)
      srecord_line(s, '1', address, 2, data, n);
    else if (address < 0x1000000)
      srecord_line(s, '2', address, 3, data, n);
    else
      srecord_line(s, '3', address, 4, data, n);
  });
  // The closing record uses the same width rule for the start address: S9, S8 or S7.
  if (start < 0x10000)
    srecord_line(s, '9', start, 2, nullptr, 0);
  else if (start < 0x1000000)
    srecord_line(s, '8', start, 3, nullptr, 0);
  else
    srecord_line(s, '7', start, 4, nullptr, 0);
}

// ---- Tektronix hex ----

unsigned nibble_sum(uint32_t value, int digits) {
  unsigned sum = 0;
  // Sums the low digits hex digits of value: 0x1A2B with 4 digits gives 1+10+2+11 = 24.
  for (int i = 0; i < digits; i++) sum += (value >> (4 * i)) & 15;
  return sum;
}

void tek_write(imprel_state *s, uint32_t start) {
  walk_records(s, record_length(s, 30), [&](uint32_t address, const uint8_t *data, uint32_t n) {
    line_buf l;
    l.ch('/');
    // Only 16 bits are written, which is why range_fits limits this format to the first 64K.
    hex_out_word(&l, (uint16_t)address);
    hex_out_byte(&l, (uint8_t)n);
    // The first checksum covers the nibbles of the address and the count; the second one covers
    // only the data nibbles.
    hex_out_byte(&l, (uint8_t)(nibble_sum(address, 4) + nibble_sum(n, 2)));
    unsigned sum = 0;
    for (uint32_t i = 0; i < n; i++) sum += nibble_sum(data[i], 2);
    hex_out_bytes(&l, data, n);
    hex_out_byte(&l, (uint8_t)sum);
    line_end(s, &l);
  });
  // The closing record has a zero count and carries the start address and its nibble checksum.
  line_buf l;
  l.ch('/');
  hex_out_word(&l, (uint16_t)start);
  hex_out_byte(&l, 0);
  hex_out_byte(&l, (uint8_t)nibble_sum(start, 4));
  line_end(s, &l);
}

// ---- Extended Tektronix hex ----

int tekx_value(char c) {
  // Gives each character its checksum value: digits 0 to 9, uppercase letters 10 to 35, '$' '%'
  // '.' '_' 36 to 39, lowercase letters 40 to 65, and -1 for anything else.
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 40;
  switch (c) {
    case '$': return 36;
    case '%': return 37;
    case '.': return 38;
    case '_': return 39;
    default: return -1;
  }
}

// One record: "%", length, type digit, checksum, body.
void tekx_record(imprel_state *s, char type, uint32_t address, const uint8_t *data, uint32_t n) {
  line_buf body;
  // The address field starts with its digit count: '4' for a 16-bit address, '8' for two 16-bit
  // halves, high half first.
  if (address < 0x10000) {
    body.ch('4');
    hex_out_word(&body, (uint16_t)address);
  } else {
    body.ch('8');
    hex_out_word(&body, (uint16_t)(address >> 16));
    hex_out_word(&body, (uint16_t)address);
  }
  hex_out_bytes(&body, data, n);
  line_buf head;
  // The length counts every character after '%': 2 for the length, 1 for the type, 2 for the
  // checksum, plus the body. A 16-bit address with no data gives a 5-character body and a length
  // of 10, written "0A".
  hex_out_byte(&head, (uint8_t)(body.n + 5));
  head.ch(type);
  unsigned sum = 0;
  // The checksum sums the character values of the length, the type and the body; its own two
  // characters are not included.
  for (size_t i = 0; i < head.n; i++) sum += (unsigned)tekx_value(head.text[i]);
  for (size_t i = 0; i < body.n; i++) {
    int v = tekx_value(body.text[i]);
    // A character without a value is reported and counted as 0.
    if (v < 0) msg(MSG_TEKX_CHAR, body.text[i]);
    sum += (unsigned)std::max(v, 0);
  }
  line_buf l;
  l.ch('%');
  l.ch(head.text[0]);
  l.ch(head.text[1]);
  l.ch(type);
  hex_out_byte(&l, (uint8_t)sum);
  memcpy(l.text + l.n, body.text, body.n);
  l.n += body.n;
  line_end(s, &l);
}

void tekx_write(imprel_state *s, uint32_t start) {
  walk_records(s, record_length(s, 32), [&](uint32_t address, const uint8_t *data, uint32_t n) {
    tekx_record(s, '6', address, data, n);
  });
  // Data records are type 6 and the start record is type 8; an empty line follows the start
  // record.
  tekx_record(s, '8', start, nullptr, 0);
  out_text(&s->out, "\n");
}

// ---- Record binary with CRC ----

void ubrof_write(imprel_state *s, uint32_t start) {
  // A length of at most 255 fits the one-byte length field in head[7].
  walk_records(s, record_length(s, 255), [&](uint32_t address, const uint8_t *data, uint32_t n) {
    uint8_t head[8] = {'Q', 0x01};
    // Bytes 2 to 5 hold the address in target byte order; the zero-initialized rest keeps the
    // record layout fixed.
    target_put32(s, head + 2, address);
    head[6] = '9';
    head[7] = (uint8_t)n;
    // ubrof_out folds every byte into s->crc, so the closing CRC covers all record bytes since
    // ubrof_ident last reset it.
    ubrof_out(s, head, sizeof head);
    ubrof_out(s, data, n);
  });
  uint8_t end[7] = {'=', 0, 0};
  target_put32(s, end + 3, start);
  ubrof_out(s, end, sizeof end);
  uint8_t tail[3];
  // The CRC and the 0xFF after it go through out_bytes, so they are not folded into the CRC
  // itself.
  target_put16(s, tail, s->crc);
  tail[2] = 0xFF;
  out_bytes(&s->out, tail, sizeof tail);
}

// ---- Binary image ----

void binary_write(imprel_state *s) {
  // The output runs from base to the larger of the image top and fill_end; unwritten bytes come
  // out as image_read supplies them. Nothing is written when neither lies above base.
  uint64_t end = std::max<uint64_t>(s->image.top, s->opt.fill_end);
  if (end > s->opt.base) image_copy_range(s, s->opt.base, end);
}

uint64_t lowest_address(const imprel_state *s) {
  std::vector<uint32_t> pages = image_sorted_pages(&s->image);
  // Returns the lowest written address in the first sorted page, or 0 for an empty image.
  return pages.empty() ? 0 : image_find(&s->image, pages.front())->low;
}

// Whether every address (and the start address) fits the chosen format.
bool range_fits(imprel_state *s, uint32_t start) {
  uint64_t top = s->image.top;
  bool empty = image_sorted_pages(&s->image).empty();
  // Here top is treated as one past the highest address, so a limit of 2^32 allows every 32-bit
  // address.
  uint64_t limit = 1ull << 32;
  switch (s->format) {
    case FMT_INTEL:
      // Type-02 segment records reach the first megabyte only.
      if (!s->opt.intel_linear) limit = 0x100000;
      break;
    case FMT_TEK:
      limit = 0x10000;
      // Tektronix hex records hold 16-bit addresses, so the start address must lie below 0x10000
      // as well.
      if (start >= limit) {
        msg(MSG_OUT_OF_RANGE, (unsigned long)start);
        return false;
      }
      break;
    case FMT_BINARY:
      // A flat binary starts at base, so written bytes below base cannot be placed.
      if (!empty && lowest_address(s) < s->opt.base) {
        msg(MSG_OUT_OF_RANGE, (unsigned long)lowest_address(s));
        return false;
      }
      break;
    case FMT_CPM86:
    case FMT_EXE:
    case FMT_M68K:
      // These formats require the image to begin at address 0.
      if (!empty && lowest_address(s) != 0) {
        msg(MSG_NOT_AT_ZERO);
        return false;
      }
      break;
    default:
      break;
  }
  // Example: in Intel segment mode, a top of 0x100001 fails and 0x100000 is reported.
  if (top > limit) {
    msg(MSG_OUT_OF_RANGE, (unsigned long)(top - 1));
    return false;
  }
  return true;
}

// A program whose text lies in the large-model psects reports it there.
void choose_text_symbols(imprel_state *s) {
  uint32_t *v = s->special;
  // When the large-model text bounds reach higher, all three of its values replace the ordinary
  // ones together, so they stay consistent.
  if (v[SPECIAL_Htext] < v[SPECIAL_H_TEXT]) {
    v[SPECIAL_Htext] = v[SPECIAL_H_TEXT];
    v[SPECIAL_Ltext] = v[SPECIAL_L_TEXT];
    v[SPECIAL_Btext] = v[SPECIAL_B_TEXT];
  }
}

}  // namespace

void image_copy_range(imprel_state *s, uint64_t from, uint64_t to) {
  uint8_t chunk[IMAGE_PAGE_SIZE];
  while (from < to) {
    // n is the smaller of the bytes still wanted and the bytes left in from's page, so each
    // image_read stays inside one page.
    uint32_t n = (uint32_t)std::min<uint64_t>(to - from, IMAGE_PAGE_SIZE - from % IMAGE_PAGE_SIZE);
    image_read(&s->image, from, chunk, nullptr, n);
    out_bytes(&s->out, chunk, n);
    from += n;
  }
}

uint32_t image_start(imprel_state *s) {
  // Without a start record, the lowest written address is used as the start.
  return s->have_start ? s->start : (uint32_t)lowest_address(s);
}

void image_output(imprel_state *s) {
  // The steps run in a fixed order. The text symbols are settled before the segment list is
  // stored, and checksums are patched into the image before any writer reads it. The image is
  // freed even when the range check fails.
  choose_text_symbols(s);
  if (s->opt.segment_list) segment_list_store(s);
  if ((s->opt.reloc || s->opt.reloc_segments) && !format_carries_relocs(s->format)) reloc_write(s);
  cksum_apply(&s->image, s->cksums);
  uint32_t start = image_start(s);
  if (range_fits(s, start)) {
    switch (s->format) {
      case FMT_INTEL: intel_write(s, start); break;
      case FMT_MOTOROLA: motorola_write(s, start); break;
      case FMT_TEK: tek_write(s, start); break;
      case FMT_TEK_EXT: tekx_write(s, start); break;
      case FMT_UBROF: ubrof_write(s, start); break;
      case FMT_BINARY: binary_write(s); break;
      case FMT_HEADER: header_image_write(s); break;
      case FMT_DEBUG: debug_image_write(s); break;
      case FMT_CPM86: cpm86_write(s); break;
      case FMT_EXE: exe_header_write(s); break;
      case FMT_M68K: m68k_header_write(s); break;
      case FMT_SEGEXE: segexe_write(s); break;
      case FMT_X386: x386_write(s); break;
      case FMT_COFF: coff_header_write(s); break;
    }
  }
  image_free(&s->image);
}
