// Psect placement end to end: -P forms, class ranges and the chain
// allocator, limits and overlaps, read back from the map's psect table and
// from the addresses of the linked image.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "linker/tests/link_fixture.h"

namespace {

using namespace fixture;

// One row of the psect table: the class heading it sits under (empty under NON-CLASSED), the psect
// name, hex link and load addresses and length, and the decimal space number.
struct map_row {
  std::string cls, name;
  unsigned long link, load, length;
  int space;
};

// The rows of the map's class totals, as the driver reads them.
std::vector<map_row> psect_table(const std::string &map) {
  std::vector<map_row> rows;
  std::istringstream in(map);
  std::string line, cls;
  // inside stays false until a line beginning TOTAL, so the per-module psect lines above that
  // heading are never read as rows.
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.rfind("TOTAL", 0) == 0) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    // Reading stops at the first line beginning SEGMENTS, because the lines after it belong to
    // another table.
    if (line.rfind("SEGMENTS", 0) == 0 || line.rfind("\n\nSEGMENTS", 0) == 0) break;
    // A class heading is 8 blanks, CLASS and 3 blanks, 16 characters in all, so the class is the
    // first word after them; it holds for every row below until the next heading.
    if (line.rfind("        CLASS   ", 0) == 0) {
      std::istringstream f(line.substr(16));
      f >> cls;
      continue;
    }
    // Rows under NON-CLASSED get an empty class.
    if (line.rfind("        NON-CLASSED", 0) == 0) {
      cls = "";
      continue;
    }
    // Rows begin with 16 blanks; shorter lines and lines indented any other way are skipped.
    if (line.size() <= 16 || line.compare(0, 16, std::string(16, ' ')) != 0) continue;
    map_row r;
    std::istringstream f(line.substr(16));
    // The three numbers are read as hex and the space as decimal, so "text 10 10 4 0" after the
    // indent gives link 0x10, load 0x10, length 4 and space 0.
    f >> r.name >> std::hex >> r.link >> r.load >> r.length >> std::dec >> r.space;
    // An indented line without these five fields leaves the stream failed, and it is dropped.
    if (f.fail()) continue;
    r.cls = cls;
    rows.push_back(r);
  }
  return rows;
}

// Keeps every row with the name in table order, so a psect given parts by several modules yields
// one row per part.
std::vector<map_row> rows_named(const std::vector<map_row> &rows, const std::string &name) {
  std::vector<map_row> found;
  for (const map_row &r : rows)
    if (r.name == name) found.push_back(r);
  return found;
}

// A module with one psect of the class holding size bytes of a fill value,
// and a global label at its start.
module part(const std::string &psect, const std::string &cls, uint32_t size, uint8_t fill, const std::string &label,
            uint16_t boundary = 0, uint8_t space = 0) {
  module m;
  // xpsect gets max 0 with the boundary and space given; an empty class leaves the class out of
  // the record.
  m.ident().psect(psect).xpsect(psect, cls, 0, boundary, space);
  // The label is defined at offset 0, so its value is the psect's start.
  m.text(psect, 0, bytes(size, fill)).sym({def(label, psect, 0)}).end();
  return m;
}

// Past the image's end this gives 0x100, which no byte equals, so a check against a missing
// address fails instead of reading out of range.
uint32_t byte_at(const bytes &image, uint32_t address) { return address < image.size() ? image[address] : 0x100; }

TEST(JointaPlacement, PsectsFollowOneAnotherOrWhereTheyAreTold) {
  workdir d;
  d.put("text.obj", part("text", "", 0x10, 0x11, "_t"));
  d.put("data.obj", part("data", "", 0x08, 0x22, "_d"));
  d.put("x.obj", part("x", "", 0x04, 0x33, "_x"));
  module uses_b;
  // b.obj adds 2 bytes to x after the 4 from x.obj, so its relocation at offset 0 lands at x's
  // offset 4 and is filled with __Bx.
  uses_b.ident().psect("x").text("x", 0, bytes(2, 0)).reloc({{0, 0x22, "__Bx", {}}}).sym({ref("__Bx")}).end();
  d.put("b.obj", uses_b);
  // For each set of placement options: the expected link addresses of text and data, then x's link
  // and load addresses.
  struct {
    std::vector<std::string> placement;
    unsigned long text, data, x_link, x_load;
  } cases[] = {
      // After text in the same option; after text's end by name; link and load apart.
      {{"-Ptext=0,data", "-Px=100h/200h"}, 0, 0x10, 0x100, 0x200},
      {{"-Ptext=40h", "-Pdata=text", "-Px=100h/200h"}, 0x40, 0x50, 0x100, 0x200},
      {{"-Pdata=20h,text", "-Px=300h/380h"}, 0x28, 0x20, 0x300, 0x380},
  };
  for (const auto &c : cases) {
    std::vector<std::string> args = c.placement;
    // Every case links the same four modules and writes the same map; only the -P options differ.
    for (const char *a : {"-C0", "-Mm.map", "text.obj", "data.obj", "x.obj", "b.obj"}) args.push_back(a);
    link_result r = link(d, args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<map_row> rows = psect_table(read_file(d / "m.map"));
    // Exactly one text row shows the table was found and parsed before the other rows are indexed
    // with [0].
    ASSERT_EQ(rows_named(rows, "text").size(), 1u) << read_file(d / "m.map");
    EXPECT_EQ(rows_named(rows, "text")[0].link, c.text);
    EXPECT_EQ(rows_named(rows, "data")[0].link, c.data);
    EXPECT_EQ(rows_named(rows, "x")[0].link, c.x_link);
    EXPECT_EQ(rows_named(rows, "x")[0].load, c.x_load);
    // The image holds every psect's bytes at its load address.
    bytes image = read_bytes(d / "l.bin");
    // The binary image is indexed by address, so each psect's first byte is its fill value at its
    // load address.
    EXPECT_EQ(byte_at(image, c.text), 0x11u);
    EXPECT_EQ(byte_at(image, c.data), 0x22u);
    EXPECT_EQ(byte_at(image, c.x_load), 0x33u);
    // __Bx is x's load address.
    EXPECT_EQ(byte_at(image, c.x_load + 4), c.x_load & 0xFF);
    EXPECT_EQ(byte_at(image, c.x_load + 5), c.x_load >> 8);
  }
}

TEST(JointaPlacement, ClassRangesTakeThePsectsWhereTheyFitFirst) {
  workdir d;
  d.put("a.obj", part("code", "CODE", 0x80, 0xAA, "_a"));
  d.put("b.obj", part("code", "CODE", 0xC0, 0xBB, "_b"));
  d.put("c.obj", part("code", "CODE", 0x40, 0xCC, "_c"));
  d.put("k.obj", part("konst", "CONST", 0x10, 0xDD, "_k"));
  // CODE has two ranges, 0-0FFh and 200h-2FFh; konst goes alone to CONST at 100h-1FFh.
  link_result r = link(d, {"-C0", "-Mm.map", "-Hm.sym", "-ACODE=0-0FFh,200h-2FFh", "-ACONST=100h-1FFh",
                          "-Pkonst=CONST", "a.obj", "b.obj", "c.obj", "k.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Each module's part is placed on its own, the largest first, each in the
  // first range where it fits.
  std::vector<map_row> code = rows_named(psect_table(read_file(d / "m.map")), "code");
  ASSERT_EQ(code.size(), 3u) << read_file(d / "m.map");
  std::vector<unsigned long> links;
  for (const map_row &row : code) links.push_back(row.link);
  // b's 0xC0 bytes go first, to 0; a's 0x80 no longer fit in the 0x40 left at C0h-FFh and go to
  // 200h; c's 0x40 then fit at C0h. The rows stay in module order a, b, c.
  EXPECT_EQ(links, (std::vector<unsigned long>{0x200, 0x00, 0xC0}));
  bytes image = read_bytes(d / "l.bin");
  EXPECT_EQ(byte_at(image, 0x000), 0xBBu);
  EXPECT_EQ(byte_at(image, 0x0C0), 0xCCu);
  EXPECT_EQ(byte_at(image, 0x100), 0xDDu);
  EXPECT_EQ(byte_at(image, 0x200), 0xAAu);
  std::string sym = read_file(d / "m.sym");
  // Each label takes its own part's address: _a at 200h, _c at C0h.
  EXPECT_NE(sym.find("_a 200 0\n"), std::string::npos) << sym;
  EXPECT_NE(sym.find("_c C0 0\n"), std::string::npos) << sym;
}

TEST(JointaPlacement, APsectThatFitsNowhereIsPlacedByDefaultAfterTheMessage) {
  workdir d;
  d.put("big.obj", part("code", "CODE", 0x120, 0xEE, "_big"));
  // The psect needs 0x120 bytes and the only CODE range holds 0x100, so no range can take it.
  link_result r = link(d, {"-Mm.map", "-ACODE=0-0FFh", "big.obj"});
  // It failed its allocation, so default placement says nothing more.
  EXPECT_EQ(r.messages, (std::vector<unsigned>{593, 528}));
  EXPECT_EQ(r.status, 1);
}

TEST(JointaPlacement, AlignmentOverlapsLimitsAndSizes) {
  workdir d;
  // p has a 0x100 boundary; q has none.
  d.put("p.obj", part("p", "", 0x10, 1, "_p", 0x100));
  d.put("q.obj", part("q", "", 0x10, 2, "_q"));
  module limited;
  // lim declares a maximum of 8 and a limit of 108h but holds 0x10 bytes.
  limited.ident().psect("lim").xpsect("lim", "", 0x8).psectlim("lim", 0x108).text("lim", 0, bytes(0x10, 3));
  limited.end();
  d.put("lim.obj", limited);
  // Each case's arguments and the message numbers expected, in the order reported; an empty list
  // means a link with no messages.
  struct {
    std::vector<std::string> args;
    std::vector<unsigned> messages;
  } cases[] = {
      {{"-Pp=80h", "-Pq=0", "p.obj", "q.obj"}, {455, 456}},
      {{"-Pp=100h", "-Pq=108h", "p.obj", "q.obj"}, {596}},
      {{"-Pp=100h", "-Pq=200h", "-Plim=100h", "p.obj", "q.obj", "lim.obj"}, {497, 498, 596}},
      {{"-Pp=100h,q", "p.obj", "q.obj"}, {}},
  };
  // p at 80h is not a multiple of its 0x100 boundary; p at 100h covers 100h-10Fh, so q at 108h
  // lies inside it; lim at 100h runs to 10Fh, past 108h, and lies over p; q after p starts at
  // 110h.
  for (const auto &c : cases) {
    std::vector<std::string> args = c.args;
    // Both inserts go at the front, so each case runs as -C0 -W1 followed by its own arguments.
    args.insert(args.begin(), "-W1");
    args.insert(args.begin(), "-C0");
    link_result r = link(d, args);
    EXPECT_EQ(r.messages, c.messages) << r.err;
  }
}

// Psects allocated one after another in a class share one segment row; a
// psect that lands inside others is named once with each it overlaps, in
// the order of the rows.
TEST(JointaPlacement, SegmentRowsJoinAndEachOverlapIsNamedOnce) {
  workdir d;
  d.put("a.obj", part("a", "CODE", 0x10, 1, "_a"));
  d.put("b.obj", part("b", "CODE", 0x10, 2, "_b"));
  d.put("c.obj", part("c", "CODE", 0x10, 3, "_c"));
  // Three 0x10-byte psects in CODE 0-0FFh go to 0, 10h and 20h, so their single segment row is
  // named after the first, a, and runs from 0 to 2Fh.
  link_result joined = link(d, {"-ACODE=0-0FFh", "-H+m.sym", "-C0", "a.obj", "b.obj", "c.obj"});
  ASSERT_EQ(joined.status, 0) << joined.err;
  std::string sym = read_file(d / "m.sym");
  // Cuts the symbol file from the %segments heading up to %locals, leaving only the segment rows.
  std::string segments = sym.substr(sym.find("%segments\n"), sym.find("%locals") - sym.find("%segments\n"));
  EXPECT_EQ(segments, "%segments\na 0 2F CODE 0\n") << sym;

  d.put("w.obj", part("w", "", 0x30, 4, "_w"));
  d.put("x.obj", part("x", "", 0x08, 5, "_x"));
  d.put("y.obj", part("y", "", 0x08, 6, "_y"));
  d.put("z.obj", part("z", "", 0x10, 7, "_z"));
  // w covers 100h-12Fh; x at 108h-10Fh lies wholly inside it, y at 12Ch-133h runs past its end,
  // and z at 200h touches nothing.
  link_result r = link(d, {"-Pw=100h", "-Pz=200h", "-Px=108h", "-Py=12Ch", "-C0", "w.obj", "x.obj", "y.obj",
                           "z.obj"});
  // One message each for x and y against w; x and y do not meet each other.
  EXPECT_EQ(r.messages, (std::vector<unsigned>{596, 596})) << r.err;
  size_t first = r.err.find("\"w\" (100h-12Fh) overlaps segment \"x\" (108h-10Fh)");
  size_t second = r.err.find("\"w\" (100h-12Fh) overlaps segment \"y\" (12Ch-133h)");
  EXPECT_NE(first, std::string::npos) << r.err;
  EXPECT_NE(second, std::string::npos) << r.err;
  EXPECT_LT(first, second) << r.err;
}

TEST(JointaPlacement, DownwardPlacementEndsAtTheAddress) {
  workdir d;
  d.put("s.obj", part("stack", "", 0x20, 5, "_s"));
  d.put("h.obj", part("heap", "", 0x10, 6, "_h"));
  // The minus sign makes 400h stack's end: 400h - 20h = 3E0h; heap follows downward below it, 3E0h
  // - 10h = 3D0h.
  link_result r = link(d, {"-Mm.map", "-Pstack=-400h,heap", "-C0", "s.obj", "h.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<map_row> rows = psect_table(read_file(d / "m.map"));
  EXPECT_EQ(rows_named(rows, "stack")[0].link, 0x3E0u);
  EXPECT_EQ(rows_named(rows, "heap")[0].link, 0x3D0u);
}

TEST(JointaPlacement, AbsoluteRangesAndBoundsAreKeptFree) {
  workdir d;
  module abs;
  // A module with no psect, only an absolute range over 0-1Fh in space 1.
  abs.ident().absrange(1, 0, 0x20).end();
  d.put("abs.obj", abs);
  // vars is in space 1, the range's space, and holds 0x10 bytes.
  d.put("v.obj", part("vars", "RAM", 0x10, 7, "_v", 0, 1));
  link_result r = link(d, {"-Mm.map", "-ARAM=0-0FFh", "-Pvars=RAM", "-C0", "abs.obj", "v.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  // RAM starts at 0, but 0-1Fh is taken, so vars goes to 20h.
  EXPECT_EQ(rows_named(psect_table(read_file(d / "m.map")), "vars")[0].link, 0x20u);
}

TEST(JointaPlacement, PsectsPlacedInsideAnotherStayInItsPage) {
  workdir d;
  module m;
  // page is CODE with max 0x100; inner, also CODE, names page as its parent, with max, boundary
  // and space 0 and delta 1.
  m.ident().psect("page").xpsect("page", "CODE", 0x100).psect("inner").xpsect("inner", "CODE", 0, 0, 0, 1, "page");
  m.text("page", 0, bytes(0xC0, 1)).text("inner", 0, bytes(0x20, 2)).sym({def("_in", "inner", 0)}).end();
  d.put("m.obj", m);
  link_result r = link(d, {"-Mm.map", "-ACODE=0-3FFh", "-C0", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<map_row> rows = psect_table(read_file(d / "m.map"));
  // Masking off the low 8 bits compares which 0x100-byte page each link address is in, e.g. 1C0h
  // and 1E0h both give 100h.
  unsigned long page = rows_named(rows, "page")[0].link, inner = rows_named(rows, "inner")[0].link;
  // The 0x100-byte page of page holds inner too.
  EXPECT_EQ(page & ~0xFFul, inner & ~0xFFul) << read_file(d / "m.map");
}

}  // namespace
