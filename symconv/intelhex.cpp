/*
 * Converts between Intel HEX text and the shared model's data blocks and entry address.
 * ihex_identify only checks that the first line is a record of whole bytes whose sum is zero
 * modulo 256. ihex_read decodes each line through ihex_decode and keeps two bases: one for data
 * records, set by segment or linear address records, and one for the start address. It adds each
 * data record to the model at base plus offset and stops at the end record. ihex_write walks the
 * model's blocks in rows, emits a linear address record whenever the upper 16 address bits change,
 * and finishes with an end record.
 */
#include "symconv/intelhex.h"

#include <cctype>
#include <cstring>

#include "common/alert.h"
#include "common/vector.h"
#include "objfile/ihex.h"
#include "symconv/encdec.h"
#include "symconv/model.h"

enum {
  MSG_NOT_A_RECORD = 635,
  MSG_BAD_CHECKSUM = 636,
  MSG_RECORD_TYPE = 618,
  MSG_MALFORMED_RECORD = 619,
  IHEX_START_SEGMENT = 0x03,
  IHEX_START_LINEAR = 0x05,
};

// Reads one line of at most IMAGE_LINE_ROOM characters and strips trailing whitespace; returns
// false when read_text_line does.
bool image_first_line(FILE *in, std::string *line) {
  bool too_long;
  if (!read_text_line(in, line, IMAGE_LINE_ROOM, &too_long)) return false;
  while (!line->empty() && isspace(uint8_t(line->back()))) line->pop_back();
  return true;
}

bool ihex_identify(FILE *in) {
  std::string line;
  if (!image_first_line(in, &line) || line.empty() || line[0] != ':') return false;
  // Each byte takes two digits after the colon, so the length must be odd, as with ":00000001FF"
  // at 11 characters.
  if (line.size() % 2 == 0) return false;
  unsigned sum = 0;
  for (size_t k = 1; k < line.size(); k += 2) {
    unsigned b = hex_byte(&line[k]);
    // A value above 0xFF marks a digit pair that is not hex.
    if (b > 0xFF) return false;
    sum += b;
  }
  // The checksum byte brings the total to a multiple of 256: 00+00+00+01+FF = 0x100.
  return sum % 256 == 0;
}

bool ihex_read(FILE *in, const char *name) {
  // data_base applies to data records and start_base to the entry address; both start at 0.
  uint32_t data_base = 0, start_base = 0;
  std::string line;
  bool too_long;
  ihex_record r;
  for (unsigned number = 1; read_text_line(in, &line, IHEX_MAX_LINE, &too_long); number++) {
    while (!line.empty() && isspace(uint8_t(line.back()))) line.pop_back();
    if (line.empty() || line[0] != ':') {
      msg(MSG_NOT_A_RECORD, name, number);
      return false;
    }
    // The line must hold the colon plus two digits for each of the five fixed bytes and the count
    // data bytes, so 16 data bytes need 43 characters.
    if (too_long || !ihex_decode(line.c_str() + 1, line.size() - 1, &r) || r.bad_digits ||
        line.size() != 1 + 2 * (5 + size_t(r.count))) {
      msg(MSG_MALFORMED_RECORD, name, number);
      return false;
    }
    // The first two data bytes read big-endian, so 02 00 gives 0x0200; with fewer than two bytes
    // the value is 0.
    unsigned value = r.count >= 2 ? unsigned(r.data[0]) << 8 | r.data[1] : 0;
    switch (r.type) {
      case IHEX_DATA:
        break;
      case IHEX_END:
        // The start address is what the start records gave, plus the
        // data of an end record that carries one.
        model.entry_address = start_base + value;
        return true;
      case IHEX_SEGMENT:
        // A segment value is scaled by 16: 0x1000 gives a base of 0x10000.
        data_base = value * 16;
        break;
      case IHEX_LINEAR:
        // A linear value is the upper 16 bits: 0x0001 gives a base of 0x10000.
        data_base = value * 65536;
        break;
      case IHEX_START_SEGMENT:
        // CS:IP when the record has both.
        start_base = value * 16 + (r.count >= 4 ? (unsigned(r.data[2]) << 8 | r.data[3]) : 0);
        break;
      case IHEX_START_LINEAR:
        // Four bytes give the full 32-bit start address; with fewer, the first two are taken as
        // its upper half.
        start_base = r.count >= 4 ? uint32_t(get32_be(r.data)) : value * 65536;
        break;
      default:
        msg(MSG_RECORD_TYPE, name, number, unsigned(r.type));
        return false;
    }
    // An end record has already returned before this check, and an unknown type is reported ahead
    // of a bad checksum.
    if (!r.sum_ok) {
      msg(MSG_BAD_CHECKSUM, name, number);
      return false;
    }
    // The 16-bit record address is an offset from the current base.
    if (r.type == IHEX_DATA) model_add_data(data_base + r.address, r.count, r.data, 0);
  }
  // Input that ends without an end record still succeeds and leaves entry_address as it was.
  return true;
}

bool ihex_write(FILE *out, const char *) {
  char text[IHEX_MAX_LINE + 1];
  uint32_t upper = 0;
  for (uint32_t k = 0; k < vec_size(model.data); k++) {
    const model_data *d = model_data_nth(k);
    for (uint32_t done = 0; done < d->length;) {
      uint32_t address = d->address + done;
      // Each row holds at most IMAGE_ROW_BYTES bytes.
      uint32_t n = d->length - done < IMAGE_ROW_BYTES ? d->length - done : IMAGE_ROW_BYTES;
      // A row never crosses a 64K boundary: its addresses would wrap.
      uint32_t room = 0x10000 - (address & 0xFFFF);
      if (n > room) n = room;
      // upper starts at 0, so data below 64K gets no extended address record.
      if ((address >> 16) != upper) {
        upper = address >> 16;
        fwrite(text, 1, ihex_format_extended(text, IHEX_LINEAR, uint16_t(upper)), out);
      }
      fwrite(text, 1, ihex_format(text, IHEX_DATA, uint16_t(address), d->bytes + done, uint8_t(n)), out);
      done += n;
    }
  }
  // The fixed end-of-file record, with no start address.
  fputs(":00000001FF\n", out);
  return true;
}
