/*
 * Reads hex input files into a shared hex_image and writes an image back out as hex records.
 * hex_read_input reads a whole file and decodes each colon-started record through ihex_decode. It
 * stores the data bytes inside the input's range, shifted by its offset and tagged with an
 * attribute that carries the input's number and forced flag. hex_write walks the image's pages in
 * address order and groups consecutive used bytes into records. It passes the records to
 * hex_writer, which buffers the text and writes an extended linear address record when the upper
 * 16 address bits change. Given a null file, hex_write only counts the bytes.
 */
#include "hexmerge/hexfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/alert.h"
#include "common/osdep.h"
#include "objfile/ihex.h"

enum {
  MSG_CANT_OPEN = 141,
  MSG_BAD_SUM = 636,
  MSG_BAD_DIGIT = 942,
  MSG_UNKNOWN_TYPE = 960,
  MSG_NO_END = 966,
};

// The file is read in 64 KiB chunks; a read error gives false.
static bool read_whole(FILE *f, std::vector<char> *data) {
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data->insert(data->end(), buf, buf + n);
  return !ferror(f);
}

static void store_data(hex_image *img, const hex_input *in, uint32_t address,
                       const uint8_t *data, int count, uint8_t attr) {
  // The range is tested on the file's address, and the offset is added afterwards. With range
  // 0-1FF and offset 1F00, a byte at 10 is stored at 1F10, and a byte at 200 is dropped.
  for (int i = 0; i < count; i++, address++)
    if (address >= in->range_start && address <= in->range_end)
      image_set(img, data[i], address + in->offset, attr);
}

void hex_read_input(hex_image *img, hex_input *in, int number) {
  std::vector<char> data;
  bool read_ok = read_whole(in->file, &data);
  // The file is closed and its pointer nulled whether or not the read succeeded, so tessik_free
  // does not close it again.
  fclose(in->file);
  in->file = nullptr;
  if (!read_ok) {
    msg(MSG_CANT_OPEN, "input", in->name);
    return;
  }
  const uint8_t attr = (uint8_t)((KIND_INPUT + number) | (in->forced ? ATTR_FORCED : 0));
  const char *text = data.data();
  const size_t size = data.size();
  size_t pos = 0;
  uint32_t upper = 0;
  for (;;) {
    // The search for the next ':' starts after the previous record, so text between records is
    // skipped. Running out of colons before an end record gives MSG_NO_END.
    const char *colon = size > pos ? (const char *)memchr(text + pos, ':', size - pos) : nullptr;
    if (!colon) {
      msg(MSG_NO_END, in->name);
      return;
    }
    // The count goes up before decoding, so every message for this record quotes its 1-based
    // number.
    in->records++;
    size_t start = (size_t)(colon - text) + 1;
    size_t end = start;
    while (end < size && text[end] != '\n' && text[end] != '\r' && text[end] != ':') end++;
    pos = end;
    // A record cut short (by the end of its line or of the file) is dropped
    // whole: its digits cannot be told from the next line's. A stranger
    // among the digits counts as 0.
    ihex_record r;
    bool whole = ihex_decode(text + start, end - start, &r);
    for (unsigned i = 0; i < r.bad_digits; i++) msg(MSG_BAD_DIGIT, in->name, in->records);
    if (!whole) {
      msg(MSG_BAD_DIGIT, in->name, in->records);
      continue;
    }
    // A bad checksum is reported, but the record is still used.
    if (!r.sum_ok) msg(MSG_BAD_SUM, in->name, in->records);
    switch (r.type) {
      case IHEX_DATA:
        // The upper 16 bits from the last linear record are joined to the 16-bit record address:
        // upper 1 and address 0010 give 10010.
        store_data(img, in, (upper << 16) + r.address, r.data, r.count, attr);
        break;
      case IHEX_END:
        // The end record stops reading; anything after it is ignored.
        return;
      case IHEX_LINEAR:
        // The two data bytes form the upper address, high byte first, with a missing byte read as
        // 0: data 00 02 gives upper 2.
        upper = (uint32_t)((r.count > 0 ? r.data[0] : 0) << 8 | (r.count > 1 ? r.data[1] : 0));
        break;
      default:
        msg(MSG_UNKNOWN_TYPE, (unsigned)r.type, in->records, in->name);
        break;
    }
  }
}

namespace {

// Builds the output text; records are written in blocks.
struct hex_writer {
  // A null file makes the writer count bytes only.
  FILE *f;
  std::string buf;
  // This starts at 0, so for formats other than INHX032 no extended record is written while
  // addresses stay below 10000.
  uint32_t last_upper;
  bool first;
  int format;
  unsigned long written;

  void put(const char *line, size_t length) {
    buf.append(line, length);
    // Flushing at 60000 bytes keeps the buffer bounded.
    if (buf.size() >= 60000) flush();
  }
  void data(uint32_t address, const uint8_t *bytes, int count) {
    if (!count) return;
    // The bytes are counted before f is tested, so a count-only run still returns the total.
    written += (unsigned long)count;
    if (!f) return;
    uint32_t upper = address >> 16;
    char line[IHEX_MAX_LINE];
    // INHX032 writes an extended address record before its first data record even when the upper
    // bits are 0.
    if (upper != last_upper || (format == INHX032 && first)) {
      put(line, ihex_format_extended(line, IHEX_LINEAR, (uint16_t)upper));
      last_upper = upper;
    }
    first = false;
    put(line, ihex_format(line, IHEX_DATA, (uint16_t)address, bytes, (uint8_t)count));
  }
  void flush() {
    if (f && !buf.empty()) fwrite(buf.data(), 1, buf.size(), f);
    buf.clear();
  }
};

}  // namespace

// Takes the address off the break list when a record must end before it.
static bool take_break(hex_output *out, uint32_t address) {
  for (int i = 0; i < out->break_count; i++)
    if (out->breaks[i] == address) {
      // The last break is moved into the freed slot, so each break ends one record once; the
      // list's order is not kept.
      out->breaks[i] = out->breaks[--out->break_count];
      return true;
    }
  return false;
}

unsigned long hex_write(hex_image *img, const hex_output *format, FILE *f) {
  // Working on a copy keeps the caller's break list whole, so the same format can be written more
  // than once; merge_write writes twice.
  hex_output breaks = *format;  // each break is used up once
  hex_output *out = &breaks;
  hex_writer w{f, {}, 0, true, out->format, 0};
  uint8_t record[MAX_RECORD_LENGTH];
  int count = 0;
  uint32_t record_start = 0;
  // This is 64-bit so that the byte after FFFFFFFF does not wrap to 0.
  uint64_t next = 0;  // address that would extend the open record
  for (const auto &entry : img->pages) {
    const image_page *page = entry.second;
    for (int i = 0; i < PAGE_SIZE; i++) {
      const image_slot &s = page->slot[i];
      int kind = s.attr & ATTR_KIND;
      if (s.attr == 0 || kind == KIND_DELETED) continue;
      uint32_t address = page->base + (uint32_t)i;
      // INHX8M has no extended records. Writing stops at the first byte above FFFF, after the goto
      // writes the open record.
      if (out->format == INHX8M && address > 0xFFFF) goto done;
      // A record closes on a gap, when it is full, at each 64K boundary (so no record crosses one)
      // or at a break. With record_length 16, bytes 0 to 14 make records at 0 (16 bytes) and 10 (5
      // bytes). Breaks are looked up only while a record is open.
      if (count && (address != next || count == out->record_length || (address & 0xFFFF) == 0 ||
                    (out->break_count && take_break(out, address)))) {
        w.data(record_start, record, count);
        count = 0;
      }
      if (!count) record_start = address;
      record[count++] = s.value;
      next = (uint64_t)address + 1;
    }
  }
done:
  // The record still open is written; data ignores a count of 0.
  w.data(record_start, record, count);
  if (f) {
    char line[IHEX_MAX_LINE];
    w.put(line, ihex_format(line, IHEX_END, 0, nullptr, 0));
    w.flush();
  }
  return w.written;
}

bool hex_write_file(hex_image *img, const hex_output *out, const char *path) {
  os_out_file file;
  FILE *f = os_out_open(&file, path, "w");
  if (!f) return false;
  hex_write(img, out, f);
  // Success depends on the commit; the byte count is not needed here.
  return os_out_commit(&file);
}
