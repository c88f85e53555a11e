// PIC COFF: the writer's layout from hand-made models, the reader on what
// the writer wrote and on objects gpasm assembles, and the dump.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/alloc.h"
#include "common/vector.h"
#include "symconv/coffcore.h"
#include "symconv/encdec.h"
#include "symconv/mcoff.h"
#include "symconv/tests/forvane_fixture.h"

namespace {

using ForvaneCoff = ForvaneTest;

// Runs the writer on the current model into a captured stream and returns every byte it wrote; the
// failing processor cases expect an empty result when the writer gives up.
std::string written() {
  return stream_text([&](FILE *out) { mcoff_write(out, "out.cof"); });
}

// Any function with the reader's signature can replace mcoff_read, which lets the identification
// test pass a wrapper around mcoff_identify.
bool read_image(const std::string &bytes, bool (*read)(FILE *, const char *) = mcoff_read) {
  // The const is cast away only because fmemopen takes a non-const buffer; mode "rb" opens the
  // image for reading.
  FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
  bool ok = read(in, "in.cof");
  fclose(in);
  return ok;
}

// The dump prints to stdout, so stdout is pointed at the capture stream for the length of the call
// and then restored.
std::string dumped(const std::string &bytes) {
  return stream_text([&](FILE *out) {
    FILE *saved = stdout;
    stdout = out;
    FILE *in = fmemopen(const_cast<char *>(bytes.data()), bytes.size(), "rb");
    mcoff_dump(in);
    fclose(in);
    // Flushing before stdout is restored makes sure text still buffered by the dump reaches the
    // captured stream.
    fflush(out);
    stdout = saved;
  });
}

// The name and each extra field are duplicated into the global settings in order; in the first
// test the first field is the header's processor id in hex and the second the family, and an
// unreadable id or unknown family makes the writer refuse.
void set_processor(const char *name, const std::vector<const char *> &fields = {}) {
  settings.processor = str_dup(name);
  for (const char *f : fields) settings.extra_names[settings.extra_count++] = str_dup(f);
}

// Segments of a listed class are program memory; with no class set the writer reports 599, as the
// empty-model test shows.
void set_classes(const std::vector<const char *> &names) {
  for (const char *n : names) settings.classes[settings.class_count++] = str_dup(n);
}

const uint8_t *bytes_of(const std::string &image) { return reinterpret_cast<const uint8_t *>(image.data()); }
// Little-endian reads at a byte offset into an image, widened to 32 bits so results compare
// directly with unsigned literals.
uint32_t u16(const std::string &image, size_t at) { return uint32_t(get16_le(bytes_of(image) + at)); }
uint32_t u32(const std::string &image, size_t at) { return uint32_t(get32_le(bytes_of(image) + at)); }

// Section headers follow the two headers.
size_t section_at(int k) { return 38 + 40 * size_t(k); }

// A name longer than eight characters is stored as four zero bytes and an offset into the string
// table, which starts right after the symbol table (pointer at byte 8, count of 20-byte entries at
// byte 12); e.g. a table at 0x100 with 3 entries puts the strings at 0x13C. Otherwise the name is
// inline, NUL-padded but unterminated when all eight bytes are used, hence strnlen.
std::string section_name(const std::string &image, int k) {
  size_t at = section_at(k);
  if (u32(image, at) == 0 && u32(image, at + 4) != 0) {
    size_t strings = u32(image, 8) + 20 * size_t(u32(image, 12));
    return image.c_str() + strings + u32(image, at + 4);
  }
  return std::string(image.data() + at, strnlen(image.data() + at, 8));
}

// Each case runs on a fresh model holding four bytes at 0x200: a failing case must write nothing
// and report 600, a passing one must show its processor id, ROM width and the start address of the
// data's section.
TEST_F(ForvaneCoff, ProcessorFieldsChooseWidthsAndUnits) {
  struct {
    const char *name;
    std::vector<const char *> fields;
    bool ok;
    // block_address is 0x200 halved for the 16F877 cases and kept for the 18F452 ones, so the name
    // alone, even without a family field, selects word addressing.
    uint32_t id, rom_width, block_address;
  } cases[] = {
      {"18F452", {"452F", "PIC18"}, true, 0x452F, 8, 0x200},
      {"16F877", {"877", "PIC16"}, true, 0x877, 16, 0x100},
      {"16F877", {}, true, 0, 0, 0x100},  // no family: only the name tells
      {"18F452", {""}, true, 0, 8, 0x200},
      {"18F452", {"zz"}, false, 0, 0, 0},
      {"18F452", {"1", "PIC20"}, false, 0, 0, 0},
      {"", {}, false, 0, 0, 0},
  };
  uint8_t code[4] = {1, 2, 3, 4};
  for (const auto &c : cases) {
    forvane_reset();
    model_init();
    set_processor(c.name, c.fields);
    set_classes({"CODE"});
    model_add_data(0x200, 4, code, 0);
    // Messages are captured before writing so the failure cases can check that 600 was raised.
    capture_messages();
    std::string image = written();
    if (!c.ok) {
      EXPECT_TRUE(image.empty()) << c.name;
      EXPECT_TRUE(captured(600)) << c.name;
      continue;
    }
    // The 20-byte file header, the 18-byte optional header and two 40-byte section headers must
    // all be present before any field is read.
    ASSERT_GE(image.size(), 38u + 80u) << c.name;
    // Byte 0 is the magic, 16 the optional header size and 18 the flags; the processor id, ROM
    // width and RAM width sit at 26, 30 and 34, after the optional header's two-byte magic and
    // four-byte version.
    EXPECT_EQ(u16(image, 0), 0x1240u);
    EXPECT_EQ(u16(image, 16), 18u);
    EXPECT_EQ(u16(image, 18), 2u);
    EXPECT_EQ(u32(image, 26), c.id) << c.name;
    EXPECT_EQ(u32(image, 30), c.rom_width) << c.name;
    EXPECT_EQ(u32(image, 34), 8u);
    // Section 0 is the absolute section, so the one data block gets the second header.
    EXPECT_EQ(section_name(image, 1), "_text0");
    // Byte 8 of a section header is its physical address.
    EXPECT_EQ(u32(image, section_at(1) + 8), c.block_address) << c.name;
    // Data follows the section headers.
    uint32_t data = u32(image, section_at(1) + 20);
    // A data pointer equal to where a third header would begin shows the raw bytes follow the two
    // section headers directly.
    EXPECT_EQ(data, section_at(2));
    EXPECT_EQ(image.substr(data, 4), std::string("\1\2\3\4"));
  }
}

// Headers come out as the absolute section, then the RAM segments in the order they were added;
// repeated names gain ".1", ".2" suffixes, and the two program segments, which hold no data, add
// no section.
TEST_F(ForvaneCoff, SectionsNamesAndTheStringTable) {
  set_processor("18F452", {"452F", "PIC18"});
  set_classes({"CODE"});
  capture_messages();
  model_add_segment("CODE", 0, 0, 0, 1);
  uint32_t ram = model_add_segment("RAM", 0, 0, 0, 2);
  model_add_segment("N", 0x10, 4, 0x10, ram);
  model_add_segment("N", 0x20, 4, 0x20, ram);
  model_add_segment("twelve_chars", 0x30, 4, 0x30, ram);
  model_add_segment("N", 0x40, 4, 0x40, ram);
  model_add_segment("code", 0x100, 8, 0x100, 1);  // of class CODE: program memory
  uint32_t file = model_add_file("prog.c");
  model_add_symbol("exactly8", 0x10, 3, file, 0);
  model_add_symbol("nine_char", 0x11, 3, file, 0);
  model_add_symbol("nine_char", 0x12, 3, file, 0);
  forvane_complete();
  std::string image = written();
  ASSERT_FALSE(image.empty());
  std::vector<std::string> names = {"ABS", "RAM", "N", "N.1", "twelve_chars", "N.2"};
  ASSERT_EQ(u16(image, 2), names.size());
  for (size_t k = 0; k < names.size(); k++) EXPECT_EQ(section_name(image, int(k)), names[k]);
  // Byte 36 is the flags field: 0x1000 on the absolute section, 0x80 on a RAM section such as N.1,
  // whose address 0x20 is its segment's start.
  EXPECT_EQ(u32(image, section_at(0) + 36), 0x1000u);
  EXPECT_EQ(u32(image, section_at(3) + 8), 0x20u);
  EXPECT_EQ(u32(image, section_at(3) + 36), 0x80u);
  // Labels: the 8-character name inline, the longer one stored once.
  size_t symbols = u32(image, 8), count = u32(image, 12);
  // Three labels and no auxiliary entries, so each 20-byte entry is one symbol.
  ASSERT_EQ(count, 3u);
  // Eight characters fill the name field exactly and stay inline with no NUL.
  EXPECT_EQ(image.substr(symbols, 8), "exactly8");
  // The value sits at entry offset 8 and the section number at 12.
  EXPECT_EQ(image.substr(symbols + 8, 4), std::string("\x10\0\0\0", 4));
  EXPECT_EQ(u16(image, symbols + 12), 3u);  // the first "N" section holds 0x10
  // The second entry's name begins with four zero bytes, so its name is a string-table offset held
  // at entry offset 4.
  EXPECT_EQ(u32(image, symbols + 20), 0u);
  // Entries two and three, both nine_char, hold the same offset, so the name was stored once.
  EXPECT_EQ(u32(image, symbols + 24), u32(image, symbols + 44));
  size_t strings = symbols + 20 * count;
  // 4 size bytes + 13 for "twelve_chars" + 10 for "nine_char" = 27; "exactly8" and the short
  // section names add nothing.
  EXPECT_EQ(u32(image, strings), 4u + strlen("twelve_chars") + 1 + strlen("nine_char") + 1);
  EXPECT_TRUE(captured_numbers().empty());
}

// With no segments or data the image is the file header, the optional header, the absolute
// section's header and a string table holding only its size.
TEST_F(ForvaneCoff, AnEmptyModelStillGivesAValidFile) {
  set_processor("18F452");
  capture_messages();
  std::string image = written();
  // Writing still succeeds but reports 599 because no program class was set.
  EXPECT_TRUE(captured(599));  // no program classes
  // 20 + 18 + 40 + 4 = 82 bytes.
  ASSERT_EQ(image.size(), 38u + 40u + 4u);
  EXPECT_EQ(u16(image, 2), 1u);
  EXPECT_EQ(u32(image, 12), 0u);
  // The string table at byte 78 declares size 4, counting only its own size field.
  EXPECT_EQ(u32(image, 38 + 40), 4u);
}

// A program address lies in the section of the block that holds it,
// however the blocks were made; where blocks overlap, the first made holds
// the bytes they share.
TEST_F(ForvaneCoff, AProgramAddressLiesInItsBlocksSection) {
  set_classes({"CODE"});
  uint32_t code = model_add_segment("CODE", 0, 0, 0, 1);
  const uint8_t bytes[8] = {};
  model_add_data(0x200, 8, bytes, code);  // block 0
  model_add_data(0x100, 4, bytes, code);  // block 1
  model_add_data(0x104, 0, bytes, code);  // block 2 holds nothing
  model_add_data(0x104, 2, bytes, code);  // block 3, just after block 1
  // A zero-initialised flavour is passed; only the section layout is exercised, no image is
  // written.
  const coff_flavour flavour{};
  coff_writer_open(&flavour);
  coff_make_sections(false);
  // Data blocks get consecutive sections from first_block_section on, in the order they were made,
  // so block k is section first + k, the empty block 2 included.
  int first = int(coff_out->first_block_section);
  // Each case names the block expected to hold an address; coff_section_of returns 0 when no block
  // does.
  struct {
    uint32_t address;
    int block;  // -1: none
  } cases[] = {{0xFF, -1}, {0x100, 1}, {0x103, 1}, {0x104, 3}, {0x105, 3}, {0x106, -1},
               {0x1FF, -1}, {0x200, 0}, {0x207, 0}, {0x208, -1}, {0xFFFFF, -1}};
  // Ends are exclusive: 0x106 is just past block 3 and 0x208 just past block 0, and 0x104 goes to
  // block 3 because block 2 holds no bytes.
  for (const auto &c : cases)
    EXPECT_EQ(coff_section_of(c.address, code), c.block < 0 ? 0 : first + c.block) << std::hex << c.address;
  // Sections are made again so the new block counts; it spans 0x102-0x105, but blocks 1 and 3 made
  // earlier already hold every one of those addresses.
  model_add_data(0x102, 4, bytes, code);  // block 4 overlaps blocks 1 and 3
  coff_make_sections(false);
  EXPECT_EQ(coff_section_of(0x103, code), first + 1);
  EXPECT_EQ(coff_section_of(0x105, code), first + 3);
  EXPECT_EQ(coff_section_of(0x106, code), 0);
  coff_writer_close();
}

// The model is written, cleared and read back; the reader must take the writer's image without
// raising any message.
TEST_F(ForvaneCoff, TheReaderReadsWhatTheWriterWrote) {
  set_processor("18F452", {"452F", "PIC18"});
  set_classes({"CODE"});
  uint32_t code = model_add_segment("CODE", 0, 0, 0, 1);
  uint32_t ram = model_add_segment("RAM", 0, 0, 0, 2);
  uint32_t bss = model_add_segment("bss", 0x20, 0x10, 0x20, ram);
  std::vector<uint8_t> big(20000), small = {0x12, 0x00};
  // Each byte is k*3 truncated to eight bits, so a piece placed at the wrong offset fails the
  // memcmp below.
  for (size_t k = 0; k < big.size(); k++) big[k] = uint8_t(k * 3);
  model_add_data(0x0, 2, small.data(), code);
  model_add_data(0x1000, uint32_t(big.size()), big.data(), code);
  uint32_t file = model_add_file("prog.sym");
  model_add_symbol("_counter", 0x24, bss, file, 0);
  model_add_symbol("_start", 0x1000, code, file, 0);
  // MSYM_LOCAL marks _local, which must not come back from the read.
  model_add_symbol("_local", 0x1002, code, file, MSYM_LOCAL);
  forvane_complete();
  std::string image = written();

  // Resetting and reinitialising empties the model, so everything found afterwards came from the
  // image.
  forvane_reset();
  model_init();
  capture_messages();
  ASSERT_TRUE(read_image(image));
  EXPECT_TRUE(captured_numbers().empty());
  // Sections become segments; raw data comes back in pieces of 16K.
  ASSERT_EQ(vec_size(model.segments), 5u);
  // Sections come back as five segments, bss at index 3 with the start and size it was written
  // with.
  EXPECT_STREQ(model_segment_at(3)->name, "bss");
  EXPECT_EQ(model_segment_at(3)->start, 0x20u);
  EXPECT_EQ(model_segment_at(3)->size, 0x10u);
  // The 20000 bytes at 0x1000 return as 16384 + 3616, after the two-byte block at 0, giving three
  // data entries.
  ASSERT_EQ(vec_size(model.data), 3u);
  // The two-byte block at 0 lands in segment 4.
  EXPECT_EQ(model_data_nth(0)->segment, 4u);
  EXPECT_EQ(model_data_nth(1)->address, 0x1000u);
  EXPECT_EQ(model_data_nth(1)->length, 16384u);
  EXPECT_EQ(model_data_nth(2)->address, 0x1000u + 16384u);
  // Only the tail piece is compared; it must hold bytes 16384 onward of the source.
  EXPECT_EQ(memcmp(model_data_nth(2)->bytes, big.data() + 16384, big.size() - 16384), 0);
  model_symbol *counter = model_find_symbol("_counter");
  ASSERT_TRUE(counter);
  EXPECT_EQ(counter->value, 0x24u);
  EXPECT_STREQ(model_segment_at(counter->segment)->name, "bss");
  model_symbol *start = model_find_symbol("_start");
  ASSERT_TRUE(start);
  // _start lies in the second data block, whose section is named _text1.
  EXPECT_STREQ(model_segment_at(start->segment)->name, "_text1");
  EXPECT_FALSE(model_find_symbol("_local"));
}

// A hand-made image: headers, sections, symbols with auxiliary entries,
// line numbers and a string table, laid out as the format says.
struct coff_builder {
  // strings starts with four zero bytes reserved for the table's size, so the first string added
  // gets offset 4.
  std::string head, sections, data, lines, symbols, strings = std::string(4, '\0');
  // symbol_count counts auxiliary entries too, as the file header's symbol count does.
  int section_count = 0, symbol_count = 0;
  // 18 writes the optional header, 0 leaves it out.
  uint16_t opt_size = 18;
  // Widths go into the optional header; the edge-case test sets rom_width to 14 to make the reader
  // use word units.
  uint32_t rom_width = 8, ram_width = 8;

  // Little-endian encoders matching get16_le and get32_le.
  static std::string u16s(uint32_t v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
  static std::string u32s(uint32_t v) { return u16s(v & 0xFFFF) + u16s(v >> 16); }
  // Pads with NULs or cuts to exactly eight bytes.
  static std::string name8(const std::string &n) { return (n + std::string(8, '\0')).substr(0, 8); }

  // Appends one 40-byte header and the section's bytes. The data and line pointers are unknown
  // until every header exists, so they hold a tag (0xA... for data, 0xB... for lines) plus the
  // offset inside data or lines, replaced in image(); an empty section or one with no lines gets
  // 0. A section's line entries must be added after it and before the next section's.
  void section(const std::string &name, uint32_t address, const std::string &bytes, uint32_t flags,
               uint32_t line_count = 0) {
    sections += name8(name) + u32s(address) + u32s(address) + u32s(uint32_t(bytes.size()));
    sections += u32s(bytes.empty() ? 0 : 0xA0000000u + uint32_t(data.size()));  // patched in image()
    sections += u32s(0) + u32s(line_count ? 0xB0000000u + uint32_t(lines.size()) : 0) + u16s(0) +
                u16s(line_count) + u32s(flags);
    data += bytes;
    section_count++;
  }
  // A 16-byte entry: source symbol index, line number, address, two zero flag bytes, zero function
  // index. With number 0 the tests put a symbol index in the address field to switch the current
  // file.
  void line(uint32_t source, uint32_t number, uint32_t address) {
    lines += u32s(source) + u16s(number) + u32s(address) + u16s(0) + u32s(0);
  }
  // Returns the main entry's index; aux entries follow it, each the first 20 bytes of aux_bytes
  // padded with zeros, so a symbol with one aux entry uses two indices. section is signed so -2
  // fits.
  int symbol(const std::string &name, uint32_t value, int16_t section, int cls, int aux = 0,
             const std::string &aux_bytes = "") {
    int index = symbol_count;
    symbols += name8(name) + u32s(value) + u16s(uint16_t(section)) + u32s(0) + char(cls) + char(aux);
    symbol_count++;
    for (int k = 0; k < aux; k++, symbol_count++) symbols += (aux_bytes + std::string(20, '\0')).substr(0, 20);
    return index;
  }
  // Returns where s starts, counting the four size bytes.
  uint32_t string(const std::string &s) {
    uint32_t at = uint32_t(strings.size());
    strings += s + '\0';
    return at;
  }
  // A non-zero string_size is written as the table's size in place of the real one, to make a
  // table too small.
  std::string image(uint32_t string_size = 0) {
    // Raw data starts after the 20-byte file header, the optional header and every section header:
    // one section with the optional header gives 20 + 18 + 40 = 78.
    size_t base = 20 + opt_size + sections.size();
    std::string s = sections;
    for (int k = 0; k < section_count; k++) {
      size_t at = size_t(k) * 40;
      uint32_t d = uint32_t(get32_le(reinterpret_cast<const uint8_t *>(s.data()) + at + 20));
      uint32_t l = uint32_t(get32_le(reinterpret_cast<const uint8_t *>(s.data()) + at + 28));
      // The mask drops the tag; line tables are placed after all raw data.
      if (d) s.replace(at + 20, 4, u32s(uint32_t(base + (d & 0xFFFFFFF))));
      if (l) s.replace(at + 28, 4, u32s(uint32_t(base + data.size() + (l & 0xFFFFFFF))));
    }
    std::string strs = strings;
    strs.replace(0, 4, u32s(string_size ? string_size : uint32_t(strings.size())));
    // File header: magic, section count, a zero timestamp, the symbol table's offset after data
    // and lines, the entry count, the optional header size and flags 2.
    std::string out = u16s(0x1240) + u16s(uint32_t(section_count)) + u32s(0) +
                      u32s(uint32_t(base + data.size() + lines.size())) + u32s(uint32_t(symbol_count)) +
                      u16s(opt_size) + u16s(2);
    // Optional header with fixed magic, version and processor id, then the two widths.
    if (opt_size == 18) out += u16s(0x5678) + u32s(96303) + u32s(0x452F) + u32s(rom_width) + u32s(ram_width);
    return out + s + data + lines + symbols + strs;
  }
};

// Several hand-made images, each read into a freshly reset model, probe file switches in line
// tables, unknown and tag classes, a short string table, a missing optional header, word units and
// truncation.
TEST_F(ForvaneCoff, ReaderEdgeCases) {
  coff_builder b;
  b.section("text", 0x100, "\x01\x02\x03\x04", 0x20, 4);
  b.section("bss", 0x20, std::string(6, '\0'), 0x80);
  // A .file entry has section -2, class 103 and one aux entry whose first four bytes are its
  // name's string-table offset.
  int first = b.symbol(".file", 0, -2, 103, 1, coff_builder::u32s(b.string("a.c")));
  b.symbol("_in_a", 0x100, 1, 2);
  int second = b.symbol(".file", 0, -2, 103, 1, coff_builder::u32s(b.string("b.c")));
  // Class 127 is one the reader does not know; the symbol is kept and reported.
  b.symbol("_weak", 0x102, 1, 127);
  b.symbol("_tag", 0, 0, 10, 1);  // tags are not symbols
  // The lines: two of a.c, a switch to b.c, one to an index naming no file.
  b.line(0, 0, uint32_t(first));
  b.line(0, 7, 0x100);
  b.line(0, 0, uint32_t(second));
  b.line(0, 9, 0x102);
  capture_messages();
  ASSERT_TRUE(read_image(b.image()));
  // An unknown class is kept and said so.
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{633}));
  ASSERT_TRUE(model_find_symbol("_weak"));
  EXPECT_FALSE(model_find_symbol("_tag"));
  // Each symbol takes the file of the last .file entry before it.
  EXPECT_STREQ(model_file_at(model_find_symbol("_in_a")->file)->name, "a.c");
  EXPECT_STREQ(model_file_at(model_find_symbol("_weak")->file)->name, "b.c");
  ASSERT_EQ(vec_size(model.lines), 2u);
  EXPECT_STREQ(model_file_at(model_line_nth(0)->file)->name, "a.c");
  EXPECT_STREQ(model_file_at(model_line_nth(1)->file)->name, "b.c");
  // The bss section has a segment but no data.
  EXPECT_EQ(vec_size(model.segments), 2u);
  ASSERT_EQ(vec_size(model.data), 1u);
  // Only the text section's bytes become data, at its address 0x100.
  EXPECT_EQ(model_data_nth(0)->address, 0x100u);

  // A line switching to an index that names no .file keeps the current file.
  forvane_reset();
  model_init();
  coff_builder c;
  c.section("text", 0, "\x01\x02", 0x20, 3);
  first = c.symbol(".file", 0, -2, 103, 1, coff_builder::u32s(c.string("a.c")));
  c.symbol("_x", 0, 1, 2);
  c.line(0, 0, uint32_t(first));
  c.line(0, 0, 1);  // the auxiliary entry of .file, not a .file
  c.line(0, 3, 0);
  ASSERT_TRUE(read_image(c.image()));
  // Only the line-3 entry is kept, and it stays with a.c.
  ASSERT_EQ(vec_size(model.lines), 1u);
  EXPECT_STREQ(model_file_at(model_line_nth(0)->file)->name, "a.c");

  // Too small a string table fails the read.
  forvane_reset();
  model_init();
  capture_messages();
  coff_builder d;
  // A declared size of 3 is less than the four bytes the size field itself takes; the read fails
  // with 1038.
  EXPECT_FALSE(read_image(d.image(3)));
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{1038}));

  // Without the optional header (and so without widths) the units are 1.
  forvane_reset();
  model_init();
  capture_messages();
  coff_builder e;
  e.opt_size = 0;
  e.section("text", 0x80, "\xAA", 0x20);
  ASSERT_TRUE(read_image(e.image()));
  // Both messages are raised yet the read succeeds, and the address 0x80 is kept as is.
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{1043, 639}));
  ASSERT_EQ(vec_size(model.data), 1u);
  EXPECT_EQ(model_data_nth(0)->address, 0x80u);

  // A PIC16 file counts program memory in words.
  forvane_reset();
  model_init();
  coff_builder w;
  // A 14-bit ROM width makes the reader count in words, so the section address 0x80 becomes byte
  // address 0x100.
  w.rom_width = 14;
  w.section("text", 0x80, "\xAA\xBB", 0x20);
  ASSERT_TRUE(read_image(w.image()));
  EXPECT_EQ(model_data_nth(0)->address, 0x100u);

  // A file cut short names the structure it could not read.
  forvane_reset();
  model_init();
  capture_messages();
  // Ten bytes end inside the 20-byte file header, so the read fails with 1037.
  std::string cut = b.image().substr(0, 10);
  EXPECT_FALSE(read_image(cut));
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{1037}));
}

// The dump must contain each fragment; section and line table offsets depend on layout and are
// left out of the fragments.
TEST_F(ForvaneCoff, TheDumpListsEveryStructure) {
  coff_builder b;
  b.section("text", 0x100, "\x01\x02", 0x1020, 2);
  int file = b.symbol(".file", 0, -2, 103, 1, coff_builder::u32s(b.string("prog.c")));
  b.symbol("_main", 0x100, 1, 2);
  // Byte 4 of the .bf aux entry holds 10, the line the dump reports.
  b.symbol(".bf", 0x100, 1, 101, 1, std::string("\0\0\0\0\x0a\0", 6));
  b.symbol("_odd", 1, 1, 42);
  b.line(0, 0, uint32_t(file));
  b.line(uint32_t(file), 10, 0x100);
  settings.verbosity = 2;
  capture_messages();
  std::string dump = dumped(b.image());
  // Entries are numbered by table index, aux entries included: .file 0, _main 2, .bf 3, _odd 5;
  // the string table is 4 + 7 bytes for "prog.c".
  std::vector<std::string> expected = {
      "COFF header:\n\tMagic:\t\t0x1240\n\tSections:\t1\n",
      "\tFlags:\t\t0x2 Executable\n\n",
      "Optional header:\n\tMagic:\t\t0x5678\n\tVersion:\t96303\n\tProcessor:\t0x452F\n\tROM width:\t8\n",
      "Section 1: text: @100 scnptr 0x",
      " size 0x2 lines 2 relocs 0 flags 0x1020 ( absolute, text )\n",
      "String table: 11 bytes",
      "    4:\tprog.c\n",
      "    0:\t               file name 1 0[1]\tprog.c [4]\n",
      "    2:\t         external symbol 0 0[1]\t_main = 100: text null\n",
      "    3:\t              .bf or .ef 1 0[1]\t.bf = 100: text: line 10, index 0\n",
      "    5:\t          ??Unknown (42) 0 0[1]\t_odd = 1: text\n",
      "Section 1 line numbers: 2, file offset 0x",
      "Symbol: .file (0)\n",
      "00010:\tsrcndx: 0, paddr: 0x100, flags 0x0, fcnndx: 0\n",
  };
  // Fragments are searched anywhere in the dump, so their order is not checked.
  for (const std::string &text : expected) EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
  EXPECT_TRUE(captured_numbers().empty());
}

// A section that claims more line entries than the file holds: the reader
// and the dump both stop at the first entry past the end and say so, the
// dump after listing the entries that are there.
TEST_F(ForvaneCoff, ALineTablePastTheEndOfTheFileIsReported) {
  coff_builder b;
  // The section claims 0xFFFF line entries while only one is in the image.
  b.section("text", 0x100, "\x01\x02", 0x20, 0xFFFF);
  b.line(0, 10, 0x100);
  std::string image = b.image();
  capture_messages();
  // The reader rejects the image with 1037.
  EXPECT_FALSE(read_image(image));
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{1037}));

  // Model and messages are reset before the dump runs on the same image.
  forvane_reset();
  model_init();
  capture_messages();
  settings.verbosity = 2;
  std::string dump = dumped(image);
  // The dump prints the claimed count and the one real entry, then raises 1037 as well.
  EXPECT_NE(dump.find("Section 1 line numbers: 65535, file offset 0x"), std::string::npos) << dump;
  EXPECT_NE(dump.find("00010:\tsrcndx: 0, paddr: 0x100, flags 0x0, fcnndx: 0\n"), std::string::npos) << dump;
  EXPECT_EQ(captured_numbers(), (std::vector<unsigned>{1037}));
}

// mcoff_identify accepts the builder's image with no sections and rejects a section count of 1001,
// a 19-byte file shorter than a file header, and magic 0x1241.
TEST_F(ForvaneCoff, IdentificationLooksAtTheHeader) {
  coff_builder b;
  std::string good = b.image();
  std::string many = good;
  // Bytes 2-3 are the little-endian section count: 0x03E9 = 1001.
  many[2] = char(0xE9), many[3] = 0x03;  // 1001 sections
  struct {
    std::string bytes;
    bool yes;
  } cases[] = {{good, true}, {many, false}, {good.substr(0, 19), false}, {"\x41\x12" + good.substr(2), false}};
  // A capture-free lambda converts to the plain function pointer read_image takes.
  for (const auto &c : cases) EXPECT_EQ(read_image(c.bytes, [](FILE *in, const char *) { return mcoff_identify(in); }), c.yes);
}

TEST_F(ForvaneCoff, TheReaderReadsAnObjectGpasmWrote) {
  if (!have_tool("gpasm")) GTEST_SKIP() << "gpasm (gputils) is not installed; bash scripts/deps installs it";
  write("t.asm",
        "\tlist p=18f452\n"
        "\tglobal start, counter\n"
        "vars\tudata 0x20\n"
        "counter\tres 2\n"
        "prog\tcode 0x200\n"
        "start\tmovlw 1\n"
        "\tmovwf counter\n"
        "\tgoto start\n"
        "\tend\n");
  // gpasm -c writes the relocatable object t.o in the test directory.
  run_result r = run_in(dir, "gpasm -c t.asm");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string image = read("t.o");
  capture_messages();
  ASSERT_TRUE(read_image(image));
  for (unsigned n : captured_numbers()) EXPECT_EQ(n, 638u);  // gpasm's own version stamp
  model_symbol *start = model_find_symbol("start");
  ASSERT_TRUE(start);
  // Sections keep the names of their udata and code directives, with the addresses given there.
  EXPECT_STREQ(model_segment_at(start->segment)->name, "prog");
  EXPECT_EQ(model_segment_at(start->segment)->start, 0x200u);
  model_symbol *counter = model_find_symbol("counter");
  ASSERT_TRUE(counter);
  EXPECT_STREQ(model_segment_at(counter->segment)->name, "vars");
  model_data *code = nullptr;
  for (uint32_t k = 0; k < vec_size(model.data); k++)
    if (model_data_nth(k)->address == 0x200) code = model_data_nth(k);
  ASSERT_TRUE(code);
  // movlw and movwf take one two-byte word each and goto two, giving 8 bytes at 0x200.
  EXPECT_EQ(code->length, 8u);
  EXPECT_EQ(code->bytes[0], 0x01);  // movlw 1
  // Words are stored low byte first.
  EXPECT_EQ(code->bytes[1], 0x0E);
  // One line per instruction word, in t.asm.
  std::vector<uint32_t> lines;
  for (uint32_t k = 0; k < vec_size(model.lines); k++) {
    EXPECT_STREQ(model_file_at(model_line_nth(k)->file)->name, "t.asm");
    lines.push_back(model_line_nth(k)->line);
  }
  EXPECT_EQ(lines, (std::vector<uint32_t>{6, 7, 8, 8}));
}

// The symbol entries of a written image, auxiliary entries beside their
// symbols.
struct coff_symbol {
  // index is the position in the table counting auxiliary entries, section is signed so -2 stays
  // negative, and aux holds the first auxiliary entry only.
  uint32_t index;
  std::string name;
  uint32_t value;
  int section;
  uint32_t type;
  int cls;
  std::string aux;
};

// Walks the table a symbol at a time, skipping its auxiliary entries through k, so indices match
// those in aux fields and line entries; long names come from the string table as in section_name.
std::vector<coff_symbol> symbols_of(const std::string &image) {
  std::vector<coff_symbol> out;
  size_t table = u32(image, 8), count = u32(image, 12), strings = table + 20 * count;
  for (size_t k = 0; k < count; k++) {
    size_t at = table + 20 * k;
    coff_symbol s;
    s.index = uint32_t(k);
    if (u32(image, at) == 0 && u32(image, at + 4))
      s.name = image.c_str() + strings + u32(image, at + 4);
    else
      s.name = std::string(image.data() + at, strnlen(image.data() + at, 8));
    s.value = u32(image, at + 8);
    s.section = int16_t(u16(image, at + 12));
    s.type = u32(image, at + 14);
    s.cls = uint8_t(image[at + 18]);
    int aux = uint8_t(image[at + 19]);
    if (aux) s.aux = image.substr(at + 20, 20);
    out.push_back(s);
    k += size_t(aux);
  }
  return out;
}

// Collects every entry with exactly this name, so tests can check a name appears once or not at
// all.
std::vector<coff_symbol> named(const std::vector<coff_symbol> &all, const std::string &name) {
  std::vector<coff_symbol> found;
  for (const coff_symbol &s : all)
    if (s.name == name) found.push_back(s);
  return found;
}

// Offsets are within the first auxiliary entry.
uint32_t aux32(const coff_symbol &s, size_t at) { return uint32_t(get32_le(bytes_of(s.aux) + at)); }
uint32_t aux16(const coff_symbol &s, size_t at) { return uint32_t(get16_le(bytes_of(s.aux) + at)); }

// A debug description as the code generator writes one: a source file
// that produces nothing, a structure used twice, an empty array, three bit
// variables (two at one address) and a function with a local.
const char debug_sdb[] = R"([p GLOBOPT SPEEDOPT ]
"1 a.c
"3 b.c
[s S1 point 4 `i 1 x 2 0 `i 1 y 2 2 ]
[v _pt `S1  1 e 4 0 ]
[v _pt2 `*S1  1 e 2 0 ]
[v _empty `[0]uc  1 e 0 0 ]
[v _flag0 `b  1 e 0 0 ]
[v _flag3 `b  1 e 0 0 ]
[v _dup `b  1 e 0 0 ]
"5
[v _f `(v  1 e 2 0 ]
{
[v _k `uc  1 a 1 0 ]
"6
} 0
)";

// Labels from prog.sym, a code block and two b.c lines are combined with debug_sdb, written, and
// the image's symbol and line tables are checked entry by entry.
TEST_F(ForvaneCoff, DebugTreeEntries) {
  set_processor("18F452", {"452F", "PIC18"});
  set_classes({"CODE"});
  uint32_t code = model_add_segment("CODE", 0, 0, 0, 1);
  uint32_t ram = model_add_segment("RAM", 0, 0, 0, 2);
  uint32_t bss = model_add_segment("bss", 0, 0x200, 0, ram);
  std::vector<uint8_t> text(16, 0xFF);
  model_add_data(0x100, 16, text.data(), code);
  uint32_t sym = model_add_file("prog.sym");
  struct {
    const char *name;
    uint32_t value, segment;
  } symbols[] = {{"_f", 0x100, code},     {"__end_of_f", 0x108, code}, {"_pt", 0x10, bss},
                 {"_pt2", 0x14, bss},     {"_empty", 0x20, bss},       {"_flags", 0x30, bss},
                 {"_flag0", 0x180, bss},  {"_flag3", 0x183, bss},      {"_dup", 0x180, bss},
                 {"??_f", 0x40, bss}};
  for (const auto &s : symbols) model_add_symbol(s.name, s.value, s.segment, sym, 0);
  uint32_t b = model_add_file("b.c");
  model_add_line(5, 0x100, code, b, 0);
  model_add_line(6, 0x106, code, b, 0);
  ASSERT_TRUE(load_sdb("prog", debug_sdb));
  forvane_complete();
  capture_messages();
  std::string image = written();
  EXPECT_TRUE(captured_numbers().empty());
  std::vector<coff_symbol> all = symbols_of(image);

  // a.c produced nothing, so only b.c has a .file entry.
  std::vector<coff_symbol> files = named(all, ".file");
  ASSERT_EQ(files.size(), 1u);
  size_t strings = u32(image, 8) + 20 * size_t(u32(image, 12));
  // The .file aux entry's first word is the string-table offset of "b.c".
  EXPECT_STREQ(image.c_str() + strings + aux32(files[0], 0), "b.c");
  // One tag serves both uses of the structure.
  std::vector<coff_symbol> tags = named(all, "point");
  ASSERT_EQ(tags.size(), 1u);
  // Class 10 marks a structure tag.
  EXPECT_EQ(tags[0].cls, 10);
  std::vector<coff_symbol> pt = named(all, "_pt"), pt2 = named(all, "_pt2");
  ASSERT_EQ(pt.size(), 1u);
  ASSERT_EQ(pt2.size(), 1u);
  EXPECT_EQ(pt[0].type, 8u);
  // _pt2's type is _pt's with 0x20 added; both aux entries point back at the one tag.
  EXPECT_EQ(pt2[0].type, 8u | 0x20u);
  EXPECT_EQ(aux32(pt[0], 0), tags[0].index);
  EXPECT_EQ(aux32(pt2[0], 0), tags[0].index);
  // Aux bytes 6-7 give the structure's size, 4.
  EXPECT_EQ(aux16(pt[0], 6), 4u);
  EXPECT_EQ(pt[0].cls, 2);
  EXPECT_EQ(pt[0].section, 3);  // ABS, RAM, bss
  // The empty array is neither a variable nor a label.
  EXPECT_TRUE(named(all, "_empty").empty());
  // Bits 0 and 3 of one byte, the first named twice, and a filler.
  std::vector<coff_symbol> both = named(all, "_dup/_flag0"), filler = named(all, "-"), three = named(all, "_flag3");
  ASSERT_EQ(both.size(), 1u);
  ASSERT_EQ(filler.size(), 1u);
  ASSERT_EQ(three.size(), 1u);
  // Bit values are offsets in the byte group: 0x180 = 0x30 * 8 is bit 0 and 0x183 is bit 3; names
  // sharing a bit are joined with "/", and "-" fills bits 1-2, size 2.
  EXPECT_EQ(both[0].value, 0u);
  EXPECT_EQ(filler[0].value, 1u);
  EXPECT_EQ(aux16(filler[0], 6), 2u);
  EXPECT_EQ(three[0].value, 3u);
  // Class 18 marks each bit member.
  EXPECT_EQ(three[0].cls, 18);
  std::vector<coff_symbol> group = named(all, "__flagsbits");
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group[0].value, 0x30u);
  // _flag0 appears only in the joined name.
  EXPECT_TRUE(named(all, "_flag0").empty());
  // The function: .bf, the local, .ef at its end symbol less one.
  std::vector<coff_symbol> f = named(all, "_f"), ef = named(all, ".ef"), k = named(all, "_k");
  ASSERT_EQ(f.size(), 1u);
  ASSERT_EQ(ef.size(), 1u);
  ASSERT_EQ(k.size(), 1u);
  // _f's type is 1 with 0x40 added.
  EXPECT_EQ(f[0].type, 1u | 0x40u);
  EXPECT_EQ(f[0].section, 4);  // the data block's section
  // .ef sits at __end_of_f less one, 0x108 - 1 = 0x107, with the last line, 6, in aux bytes 4-5.
  EXPECT_EQ(ef[0].value, 0x107u);
  EXPECT_EQ(aux16(ef[0], 4), 6u);
  EXPECT_EQ(k[0].value, 0x40u);
  EXPECT_EQ(k[0].cls, 3);
  EXPECT_TRUE(named(all, "__end_of_f").size() == 1u);  // as a label
  // Line 5 covers 0x100-0x105 in steps of two; line 6, the function's last,
  // its first instruction only.
  size_t text_section = section_at(3);
  ASSERT_EQ(section_name(image, 3), "_text0");
  ASSERT_EQ(u16(image, text_section + 34), 4u);
  size_t lines = u32(image, text_section + 28);
  const uint32_t addresses[] = {0x100, 0x102, 0x104, 0x106}, numbers[] = {5, 5, 5, 6};
  for (size_t n = 0; n < 4; n++) {
    size_t at = lines + 16 * n;
    // Every 16-byte entry names b.c's .file entry as source and _f as function.
    EXPECT_EQ(u32(image, at), files[0].index);
    EXPECT_EQ(u16(image, at + 4), numbers[n]);
    EXPECT_EQ(u32(image, at + 6), addresses[n]);
    EXPECT_EQ(u32(image, at + 12), f[0].index);
  }
  // When gpvo is present it must read the image with status 0 and nothing on stderr.
  if (!have_tool("gpvo")) GTEST_SKIP() << "gpvo (gputils) is not installed; bash scripts/deps installs it";
  write("prog.cof", image);
  run_result r = run_in(dir, "gpvo prog.cof");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// A union is typed as one, and an enumeration is a tag with its members
// and size, as a structure is: a debugger shows what each holds.
const char tagged_sdb[] = R"([p GLOBOPT ]
"1 t.c
[u S1 word 2 `[2]uc 1 b 2 0 `ui 1 i 2 0 ]
[e E2 colour `ui
RED 0
BLUE 300
]
[v _w `S1  1 e 2 0 ]
[v _c `E2  1 e 2 0 ]
)";

TEST_F(ForvaneCoff, UnionsAndEnumerationsAreTaggedWithTheirMembers) {
  set_processor("18F452", {"452F", "PIC18"});
  set_classes({"CODE"});
  model_add_segment("CODE", 0, 0, 0, 1);
  uint32_t ram = model_add_segment("RAM", 0, 0, 0, 2);
  uint32_t bss = model_add_segment("bss", 0, 0x200, 0, ram);
  uint32_t sym = model_add_file("prog.sym");
  model_add_symbol("_w", 0x10, bss, sym, 0);
  model_add_symbol("_c", 0x12, bss, sym, 0);
  ASSERT_TRUE(load_sdb("prog", tagged_sdb));
  forvane_complete();
  std::vector<coff_symbol> all = symbols_of(written());
  std::vector<coff_symbol> word = named(all, "word"), w = named(all, "_w");
  ASSERT_EQ(word.size(), 1u);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(word[0].cls, 12);  // union tag
  EXPECT_EQ(w[0].type, 9u);    // union
  EXPECT_EQ(aux32(w[0], 0), word[0].index);
  std::vector<coff_symbol> colour = named(all, "colour"), c = named(all, "_c");
  ASSERT_EQ(colour.size(), 1u);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(colour[0].cls, 15);  // enumeration tag
  // Aux bytes 6-7 hold the enumeration's size, 2, on both the tag and the variable.
  EXPECT_EQ(aux16(colour[0], 6), 2u);
  EXPECT_EQ(c[0].type, 10u);  // enumeration
  EXPECT_EQ(aux32(c[0], 0), colour[0].index);
  EXPECT_EQ(aux16(c[0], 6), 2u);
  struct {
    const char *name;
    uint32_t value;
  } members[] = {{"RED", 0}, {"BLUE", 300}};
  for (const auto &m : members) {
    std::vector<coff_symbol> e = named(all, m.name);
    ASSERT_EQ(e.size(), 1u) << m.name;
    EXPECT_EQ(e[0].cls, 16) << m.name;  // member of an enumeration
    EXPECT_EQ(e[0].type, 11u) << m.name;
    EXPECT_EQ(e[0].value, m.value) << m.name;
    // Each member entry follows its tag in the table.
    EXPECT_GT(e[0].index, colour[0].index) << m.name;
  }
}

}  // namespace
