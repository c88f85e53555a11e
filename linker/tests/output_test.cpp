// The map file, the symbol file in its forms, the symbol-only object, the
// address-space map and relocated listings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>
#include <string>
#include <vector>

#include "linker/tests/link_fixture.h"

namespace {

using namespace fixture;

// True when piece occurs anywhere in text.
bool contains(const std::string &text, const std::string &piece) { return text.find(piece) != std::string::npos; }

// Splits on newlines; getline drops the newline from each line.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// One psect holding size zero bytes and the given symbols; no xpsect, so the psect has no class.
module labels(const std::string &psect, std::vector<sym_entry> symbols, uint32_t size = 4) {
  module m;
  m.ident().psect(psect).text(psect, 0, bytes(size, 0)).sym(symbols).end();
  return m;
}

TEST(JointaMap, ModuleLinesAndTheirColumns) {
  workdir d;
  d.put("a_very_long_module_name.obj", labels("text", {def("_a", "text", 0)}));
  module bits;
  // The bit psect gets no bytes but a text record at offset 12, and the map shows its length as C.
  bits.ident().psect("flags", IO_PSECT_GLOBAL | IO_PSECT_BIT).text("flags", 12, {}).sym({def("_f", "flags", 3)});
  bits.start("flags", 0).end();
  d.put("b.obj", bits);
  // One -P option places text at 10h and then flags at 20h.
  link_result r = link(d, {"-Mm.map", "-Ptext=10h,flags=20h", "a_very_long_module_name.obj", "b.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string map = read_file(d / "m.map");
  // A long name stands on its own line; its psect lines begin 16 columns in.
  EXPECT_TRUE(contains(map, "a_very_long_module_name.obj\n                text            10       10        4"
                            "      10     0\n"))
      << map;
  // A bit psect: its length in bits, and its scale.
  EXPECT_TRUE(contains(map, "b.obj           flags           20       20        C      20     0    8\n")) << map;
  // The driver finds the class totals under the TOTAL heading.
  EXPECT_TRUE(contains(map, "TOTAL           Name          Link     Load   Length  Space\n")) << map;
  // The same row that psect_table in the placement tests reads: 16 blanks, name, link, load,
  // length and space.
  EXPECT_TRUE(contains(map, "        NON-CLASSED\n                text            10       10        4     0\n"))
      << map;
}

TEST(JointaMap, SymbolListingWidthsAndUndefinedSymbols) {
  workdir d;
  std::vector<sym_entry> many;
  // 30 definitions, _symbol0 to _symbol29 at values 0 to 29, and one reference that stays
  // undefined.
  for (int i = 0; i < 30; i++) many.push_back(def("_symbol" + std::to_string(i), "text", (uint32_t)i));
  many.push_back(ref("_nowhere"));
  d.put("m.obj", labels("text", many, 32));
  // Links with the optional width option and counts how many _symbol names share the line two
  // below the Symbol Table heading; gives 0 if no heading is found.
  auto columns = [&](const char *width) {
    std::vector<std::string> args = {"-I", "-Mm.map", "-Ptext=0", "m.obj"};
    if (width) args.insert(args.begin(), width);
    link(d, args);
    std::vector<std::string> lines = lines_of(read_file(d / "m.map"));
    for (size_t i = 0; i < lines.size(); i++)
      if (lines[i].find("Symbol Table") != std::string::npos) {
        std::string first = lines[i + 2];
        size_t n = 0;
        // Each match restarts the search one character on, so every occurrence is counted once.
        for (size_t at = first.find("_symbol"); at != std::string::npos; at = first.find("_symbol", at + 1)) n++;
        return n;
      }
    return (size_t)0;
  };
  // The default width against -W132; the wider listing must fit more columns on a line.
  size_t narrow = columns(nullptr), wide = columns("-W132");
  EXPECT_GT(narrow, 0u);
  EXPECT_GT(wide, narrow);
  // An undefined symbol shows its name only.
  std::string map = read_file(d / "m.map");
  // _nowhere is 8 characters long, so at + 8 is just past it and after holds the rest of its line.
  size_t at = map.find("_nowhere");
  ASSERT_NE(at, std::string::npos);
  // Blanks follow it up to the next column or the line's end.
  std::string after = map.substr(at + 8, map.find('\n', at) - at - 8);
  size_t next = after.find_first_not_of(' ');
  // Either only blanks follow, or the next non-blank is another _symbol column, so no value is
  // printed for the undefined symbol.
  EXPECT_TRUE(next == std::string::npos || after.compare(next, 7, "_symbol") == 0) << after;
}

TEST(JointaMap, UnusedRangesJoinWhenContiguous) {
  workdir d;
  d.put("m.obj", labels("text", {def("_a", "text", 0)}));
  // XRAM's two ranges meet at 100h and must print as one, 000-1FF; XROM is given as 400h-4FFh-5FFh
  // and prints as 400-4FF+100.
  link_result r = link(d, {"-Mm.map", "-Ptext=800h", "-AXRAM=0-0FFh,100h-1FFh", "-AXROM=400h-4FFh-5FFh", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string map = read_file(d / "m.map");
  // Addresses as wide as the widest symbol value (__Htext = 804h).
  EXPECT_TRUE(contains(map, "\nUNUSED ADDRESS RANGES\n\n        XRAM             000-1FF\n        XROM             "
                            "400-4FF+100\n"))
      << map;
}

TEST(JointaSymbolFile, LineFormsOfTheFullForm) {
  workdir d;
  // fast_interrupt_1 is defined like _x but must be kept out of the symbol file.
  d.put("m.obj", labels("x", {def("_x", "x", 0), def("fast_interrupt_1", "x", 1), ref("_undef")}));
  d.put("c.obj", labels("c", {def("_c", "c", 0)}));
  module cls;
  // cls.obj only gives psect c the class CODE; c.obj holds its bytes and _c.
  cls.ident().psect("c").xpsect("c", "CODE").end();
  d.put("cls.obj", cls);
  // x links at 100h and loads at 80h; c also links at 100h.
  link_result r = link(d, {"-I", "-Hm.sym", "-Px=100h/80h,c=100h", "m.obj", "c.obj", "cls.obj"});
  // These two message numbers, in this order, and the symbol file is still written.
  ASSERT_EQ(r.messages, (std::vector<unsigned>{594, 528})) << r.err;
  std::string sym = read_file(d / "m.sym");
  // The third field here is -80 for x, which loads at 80h and links at 100h, and 0 for c, which
  // loads where it links.
  EXPECT_TRUE(contains(sym, "_x 100 -80\n")) << sym;
  EXPECT_TRUE(contains(sym, "_c 100 0\n")) << sym;
  // An undefined reference is listed with value 0.
  EXPECT_TRUE(contains(sym, "_undef 0 0\n")) << sym;
  EXPECT_FALSE(contains(sym, "fast_interrupt")) << sym;
  EXPECT_TRUE(contains(sym, "%locals\n")) << sym;
  // The symbol still reaches the object.
  EXPECT_FALSE(lines_with(dump(d / "l.obj"), "SYM fast_interrupt_1").empty());

  // -H+ adds each symbol's class, ABS where the psect has none, and a %segments table before
  // %locals.
  r = link(d, {"-I", "-H+m.sym", "-Px=100h/80h,c=100h", "m.obj", "c.obj", "cls.obj"});
  sym = read_file(d / "m.sym");
  EXPECT_TRUE(contains(sym, "_c 100 0 CODE\n")) << sym;
  EXPECT_TRUE(contains(sym, "_x 100 -80 ABS\n")) << sym;
  EXPECT_TRUE(contains(sym, "_undef 0 0 ABS\n")) << sym;
  // A segment row gives name, first and last link address (100h-103h for 4 bytes), the class, left
  // empty for x and hence two blanks, then the load address.
  EXPECT_TRUE(contains(sym, "%segments\nx 100 103  80\nc 100 103 CODE 100\n%locals\n")) << sym;
}

TEST(JointaSymbolFile, LocalsFollowThePathOfTheirInput) {
  workdir d;
  module m;
  m.ident().psect("text").text("text", 0, bytes(8, 0));
  // One local of each kind: a plain local, a file name, a line number, a stack slot, a register
  // and an L12 label.
  m.sym({def("_g", "text", 0), {2, IO_SYM_DEFINE, "text", "local"}, {0, IO_SYM_FILE, "", "main.c"},
         {4, IO_SYM_LINE, "text", "12"}, {0xFFFFFFFE, IO_SYM_STACK, "", "sp"}, {5, IO_SYM_REGISTER, "", "r"},
         {6, IO_SYM_DEFINE, "text", "L12"}});
  m.end();
  d.put("m.obj", m);
  link_result r = link(d, {"-W1", "-Hm.sym", "-Ptext=20h", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Locals come under the module's file name; offsets are relocated by text's 20h, so 2, 4 and 6
  // give 22, 24 and 26; the stack value 0xFFFFFFFE prints as -2 and the register as its number.
  EXPECT_TRUE(contains(read_file(d / "m.sym"),
                       "%locals\nm.obj\nlocal 22 0\nmain.c\n12 24 0\nsp stk -2\nr reg 5\nL12 26 0\n"))
      << read_file(d / "m.sym");
  // -Z leaves out the compiler's labels, -X every local.
  link(d, {"-W1", "-Z", "-Hm.sym", "-Ptext=20h", "m.obj"});
  // -Z drops L12.
  EXPECT_FALSE(contains(read_file(d / "m.sym"), "L12"));
  link(d, {"-W1", "-X", "-Hm.sym", "-Ptext=20h", "m.obj"});
  // -X drops the plain local.
  EXPECT_FALSE(contains(read_file(d / "m.sym"), "local 22"));
  // _g is global, so -X keeps it.
  EXPECT_TRUE(contains(read_file(d / "m.sym"), "_g 20 0\n"));
}

TEST(JointaSymbolFile, ShortAndSpaceQualifiedForms) {
  workdir d;
  d.put("m.obj", labels("text", {def("_s", "text", 0x1A)}, 0x20));
  // -D writes the short form: a 4-digit hex value, then the name, and no %locals.
  link_result r = link(d, {"-W1", "-Dshort.sym", "-Ptext=0", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(contains(read_file(d / "short.sym"), "001A _s\n")) << read_file(d / "short.sym");
  EXPECT_FALSE(contains(read_file(d / "short.sym"), "%locals"));

  // The address-space map: a # comment line, a line giving PIC18's text the space CODESPACE, a
  // line beginning with a tab, and a line with a lower-case machine.
  std::string avmap = "# spaces of the PIC18\nPIC18 text CODESPACE\n\t-\tDATASPACE\npic18 text OTHER\n";
  write_file(d / "av.map", bytes(avmap.begin(), avmap.end()));
  r = link(d, {"-W1", "-Hq.sym", "-Vav.map", "-Ptext=0", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string q = read_file(d / "q.sym");
  // With -V, each SY line qualifies the value with the space name; the psect's __Ltext at 0
  // appears too.
  EXPECT_TRUE(contains(q, "SY _s CODESPACE:1A\n")) << q;
  EXPECT_TRUE(contains(q, "SY __Ltext CODESPACE:0\n")) << q;
  EXPECT_FALSE(contains(q, "%locals")) << q;
}

TEST(JointaSymbolFile, AddressSpaceMapProblems) {
  workdir d;
  d.put("m.obj", labels("text", {def("_s", "text", 0)}));
  // A map whose first line begins with a tab, a line for MIPS, and a PIC18 line with no space
  // name.
  std::string avmap = "\tstray\tLINE\nMIPS text CODE\nPIC18 text\n";
  write_file(d / "av.map", bytes(avmap.begin(), avmap.end()));
  link_result r = link(d, {"-W1", "-Hq.sym", "-Vav.map", "-Ptext=0", "m.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{463}));
  // Only a MIPS line, while the module's ident names PIC18.
  avmap = "MIPS text CODE\n";
  write_file(d / "av.map", bytes(avmap.begin(), avmap.end()));
  r = link(d, {"-W1", "-Hq.sym", "-Vav.map", "-Ptext=0", "m.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{464}));
  // A map file that does not exist.
  r = link(d, {"-W1", "-Hq.sym", "-Vnone.map", "-Ptext=0", "m.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{141}));
}

TEST(JointaSymbolOnly, ASymbolObjectCarriesAbsoluteSymbolsToAnotherLink) {
  workdir d;
  module lib;
  lib.ident().psect("text").text("text", 0, bytes(4, 0x77));
  // _service at offset 2 in text, a common symbol, and a signature for _service.
  lib.sym({def("_service", "text", 2), {0, IO_SYM_COMMON | IO_SYM_GLOBAL, "text", "_ignored"}}).signat("_service", 0x4242);
  lib.end();
  d.put("lib.obj", lib);
  // -F with -O writes lib.syf, the symbols of the link without its text.
  link_result r = link(d, {"-F", "-Olib.syf", "-Ptext=300h", "lib.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string syf = dump(d / "lib.syf");
  // text at 300h plus offset 2 gives 302h, and the symbol is written with no psect.
  EXPECT_EQ(lines_with(syf, "SYM _service"), (std::vector<std::string>{"SYM _service value 0x302 kind 0 global psect -"}));
  EXPECT_EQ(lines_with(syf, "SIGNAT"), (std::vector<std::string>{"SIGNAT _service 0x4242"}));
  // No text, start or __L symbols, and exactly one END.
  EXPECT_TRUE(lines_with(syf, "TEXT").empty());
  EXPECT_TRUE(lines_with(syf, "START").empty());
  EXPECT_TRUE(lines_with(syf, "SYM __L").empty());
  EXPECT_EQ(lines_with(syf, "END").size(), 1u);

  module app;
  app.ident().psect("text").text("text", 0, {0, 0}).reloc({{0, 0x22, "_service", {}}}).sym({ref("_service")});
  app.start("text", 0).end();
  d.put("app.obj", app);
  // lib.syf is given as an input and supplies _service.
  r = link(d, {"-Ptext=0", "app.obj", "lib.syf"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The relocation at offset 0 takes 302h, stored low byte first as 02 03.
  EXPECT_EQ(lines_with(dump(d / "l.obj"), "TEXT"), (std::vector<std::string>{"TEXT text offset 0x0 bytes 2 02 03"}));
}

// A relocatable listing: text, a field the link fills in, and text that a
// condition hides.
module relocatable_listing() {
  // Each record goes straight into the module: text, the field, a newline, then text after each of
  // two constant conditions, and an END record.
  module listing;
  listing.ident();
  listing.record(IO_LISTTEXT, {'a', 'd', 'd', 'r', ' '});
  bytes field = {0, 0, 0, 0, 0, 0x12, 4};  // 2-byte expression field, 4 digits
  bytes e = expr().named(IO_OP_SYM, "_target").end();
  field.insert(field.end(), e.begin(), e.end());
  // The field's expression names _target, which listing_object defines at 1234h in text.
  listing.record(IO_LISTFIELD, field);
  listing.record(IO_LISTTEXT, {'\n'});
  // The expected listings below drop the text after the constant-1 condition and keep the text
  // after the constant-0 one.
  listing.condexpr(expr().constant(1).end());
  listing.record(IO_LISTTEXT, {'h', 'i', 'd', 'd', 'e', 'n', '\n'});
  listing.condexpr(expr().constant(0).end());
  listing.record(IO_LISTTEXT, {'s', 'h', 'o', 'w', 'n', '\n'});
  listing.record(IO_END, {0, 0});
  return listing;
}

module listing_object(const std::string &final_name) {
  module m;
  // One byte at offset 1234h, and a record naming prog.rlf and the final listing's name.
  m.ident().psect("text").text("text", 0x1234, {0}).listreloc("prog.rlf", final_name);
  // With text placed at 0, _target's 1234h fills the field with 1234.
  m.sym({def("_target", "text", 0x1234)}).start("text", 0).end();
  return m;
}

TEST(JointaListing, RelocatedListingsTakeTheLinkedValues) {
  workdir d;
  // The object and its listing sit in objs/, away from the link's folder.
  ASSERT_EQ(system(("mkdir -p '" + d.path + "/objs'").c_str()), 0);
  d.put("objs/prog.rlf", relocatable_listing());
  d.put("objs/prog.obj", listing_object("prog.lst"));
  // With no -O the output goes in the work folder, so prog.lst is expected there.
  link_result r = link(d, {"-Ptext=0", "objs/prog.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The relocatable listing is found beside the object; the final one goes
  // beside the link's output.
  EXPECT_EQ(read_file(d / "prog.lst"), "addr 1234\nshown\n");
  r = link(d, {"-Ptext=0", "-Oout/l.obj", "objs/prog.obj"});
  EXPECT_NE(r.status, 0);  // no folder out yet: nothing is written
  // Once out/ exists, the same link succeeds and writes out/prog.lst.
  ASSERT_EQ(system(("mkdir -p '" + d.path + "/out'").c_str()), 0);
  r = link(d, {"-Ptext=0", "-Oout/l.obj", "objs/prog.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_file(d / "out/prog.lst"), "addr 1234\nshown\n");
  // Without listings: a warning, and no file.
  remove((d / "prog.lst").c_str());
  // --norlf turns listings off for this link.
  r = link(d, {"--norlf", "-Ptext=0", "objs/prog.obj"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.messages, (std::vector<unsigned>{586}));
  EXPECT_FALSE(file_exists(d / "prog.lst"));
  // With the relocatable listing gone, a different message is reported.
  remove((d / "objs/prog.rlf").c_str());
  r = link(d, {"-Ptext=0", "objs/prog.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{524}));
}

// An object names the final listing: whatever the name, the link writes
// only its file name beside its own output, never over what it reads or
// writes, and leaves every other file as it was.
TEST(JointaListing, AListingNamedByAnObjectIsWrittenOnlyBesideTheOutput) {
  workdir d;
  // objs holds the relocatable listing, home holds files that must never change, and out takes the
  // link's outputs.
  for (const char *folder : {"objs", "home", "out"})
    ASSERT_EQ(system(("mkdir -p '" + d.path + "/" + folder + "'").c_str()), 0);
  d.put("objs/prog.rlf", relocatable_listing());
  const std::string kept = "the user's own text\n";
  struct {
    std::string named;        // the final listing's name in the record
    std::string written;      // where the listing lands, empty for nowhere
    std::vector<unsigned> messages;
  } cases[] = {
      {"../home/notes.txt", "out/notes.txt", {}},
      {d / "home/notes.txt", "out/notes.txt", {}},
      {"objs/../../home/x.lst", "out/x.lst", {}},
      {"..", "", {524}},
      {"", "", {524}},
      {"prog.obj", "", {587}},    // the object itself, read from out/
      {"m.map", "", {587}},       // the link's map
      {"prog.rlf", "", {587}},    // the relocatable listing
  };
  for (const auto &c : cases) {
    // The home files are rewritten before each case so that a change made in one case cannot pass
    // into the next.
    write_file(d / "home/notes.txt", bytes(kept.begin(), kept.end()));
    write_file(d / "home/x.lst", bytes(kept.begin(), kept.end()));
    // Each case's object, naming c.named, goes into out/ with a copy of prog.rlf, so the object,
    // the listing it reads, the map and the output all share out/.
    d.put("out/prog.obj", listing_object(c.named));
    ASSERT_EQ(system(("cp '" + d.path + "/objs/prog.rlf' '" + d.path + "/out/prog.rlf'").c_str()), 0);
    // The map goes to out/m.map, so a record naming m.map points at it.
    link_result r = link(d, {"-Ptext=0", "-Oout/l.obj", "-Mout/m.map", "out/prog.obj"});
    EXPECT_EQ(r.messages, c.messages) << c.named << "\n" << r.err;
    EXPECT_EQ(read_file(d / "home/notes.txt"), kept) << c.named;
    EXPECT_EQ(read_file(d / "home/x.lst"), kept) << c.named;
    if (!c.written.empty()) {
      EXPECT_EQ(read_file(d / c.written), "addr 1234\nshown\n") << c.named;
      remove((d / c.written).c_str());
    }
    // The object read by the link must still hold exactly the bytes written.
    EXPECT_EQ(read_bytes(d / "out/prog.obj"), listing_object(c.named).data) << c.named;
  }
  // Two records naming one file: the second is refused.
  module twice = listing_object("same.lst");
  d.put("out/prog.obj", twice);
  // The copy gives again.obj the same record naming same.lst.
  ASSERT_EQ(system(("cp '" + d.path + "/out/prog.obj' '" + d.path + "/out/again.obj'").c_str()), 0);
  link_result r = link(d, {"-Ptext=0", "-Oout/l.obj", "out/prog.obj", "out/again.obj"});
  EXPECT_TRUE(r.has(587)) << r.err;
}

TEST(JointaListing, ARelocatableListingThatIsNoFileIsNotRead) {
  workdir d;
  // prog.rlf is a named pipe where the relocatable listing would be read.
  ASSERT_EQ(mkfifo((d / "prog.rlf").c_str(), 0600), 0);
  d.put("prog.obj", listing_object("prog.lst"));
  link_result r = link(d, {"-Ptext=0", "prog.obj"});  // would wait for a writer for ever
  EXPECT_EQ(r.messages, (std::vector<unsigned>{524})) << r.err;
  // No final listing is written either.
  EXPECT_FALSE(file_exists(d / "prog.lst"));
}

}  // namespace

namespace {

using namespace fixture;

TEST(JointaMap, SymbolsGroupedByClassOrSpaceAndSelectorAddresses) {
  workdir d;
  module m;
  // text in CODE, and vars in RAM in space 1.
  m.ident().psect("text").xpsect("text", "CODE").psect("vars").xpsect("vars", "RAM", 0, 0, 1);
  m.text("text", 0, bytes(4, 0)).text("vars", 2, {}).sym({def("_code", "text", 2), def("_var", "vars", 1)});
  m.start("text", 0).end();
  d.put("m.obj", m);
  // -Nc groups the symbols under class headings.
  link_result r = link(d, {"-Mc.map", "-Nc", "-Ptext=10h,vars=20h", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string map = read_file(d / "c.map");
  EXPECT_TRUE(contains(map, "\nCLASS   CODE           \n")) << map;
  EXPECT_LT(map.find("\nCLASS   CODE"), map.find("        _code"));
  EXPECT_LT(map.find("        _code"), map.find("\nCLASS   RAM"));
  EXPECT_LT(map.find("\nCLASS   RAM"), map.find("        _var"));
  // -Ns groups them under space headings instead.
  r = link(d, {"-Ms.map", "-Ns", "-Ptext=10h,vars=20h", "m.obj"});
  map = read_file(d / "s.map");
  EXPECT_LT(map.find("\nSPACE   0\n"), map.find("        _code")) << map;
  EXPECT_LT(map.find("\nSPACE   1\n"), map.find("        _var")) << map;
  // -8: the selector and the offset.
  r = link(d, {"-M8.map", "-8", "-Ptext=10h,vars=20h", "m.obj"});
  // text is placed at 10h and _code is at offset 2, so the map shows 0010:12.
  EXPECT_TRUE(contains(read_file(d / "8.map"), " text 0010:12")) << read_file(d / "8.map");
}

TEST(JointaOutput, SelectorsGiveSegmentRecordsAndSelectedSymbols) {
  workdir d;
  module m;
  // text in CODE with 0x10 bytes, and _c at offset 4.
  m.ident().psect("text").xpsect("text", "CODE").text("text", 0, bytes(0x10, 1)).sym({def("_c", "text", 4)});
  m.start("text", 0).end();
  d.put("m.obj", m);
  // CODE starts at 100h, so text goes to 100h, and -GA/10h gives it selector 0x10.
  link_result r = link(d, {"-Mm.map", "-GA/10h", "-ACODE=100h-1FFh", "-Ptext=CODE", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string out = dump(d / "l.obj");
  EXPECT_EQ(lines_with(out, "SEGMENT"),
            (std::vector<std::string>{"SEGMENT text length 0x10 load 0x100 selector 0x10 zero 0 link 0x100"}));
  // 100h + 4 = 104h, with the selector alongside.
  EXPECT_EQ(lines_with(out, "XSYM _c"),
            (std::vector<std::string>{"XSYM _c value 0x104 kind 0 global psect text selector 0x10"}));
  // With /z in place of /10h, the first message reported is 435.
  r = link(d, {"-GA/z", "-ACODE=100h-1FFh", "-Ptext=CODE", "m.obj"});
  EXPECT_EQ(r.messages[0], 435u);
}

TEST(JointaMap, ClassDeltasShowInTheSegmentTable) {
  workdir d;
  module m;
  // text gets delta 2 in its xpsect, and -DCODE=2 gives the class the same delta.
  m.ident().psect("text").xpsect("text", "CODE", 0, 0, 0, 2).text("text", 0, bytes(8, 1)).sym({def("_c", "text", 2)});
  m.start("text", 0).end();
  d.put("m.obj", m);
  link_result r = link(d, {"-Mm.map", "-Hm.sym", "-DCODE=2", "-ACODE=100h-1FFh", "-Ptext=CODE", "m.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string map = read_file(d / "m.map");
  EXPECT_TRUE(contains(map, "Class Delta\n")) << map;
  // Units of two bytes: the psect's 8 bytes are 4 units at unit 100h.
  EXPECT_TRUE(contains(map, "text            000100  000004  000104")) << map;
  // The symbol file lists _c at 102h.
  EXPECT_TRUE(contains(read_file(d / "m.sym"), "_c 102 0\n")) << read_file(d / "m.sym");
}

TEST(JointaPlacementBounds, AbsoluteExtentsOfAllModulesAreKeptFree) {
  workdir d;
  // Builds a PSECTBOUND body by hand: a leading byte 11, the psect flags, low and high as 32-bit
  // values, all little-endian, then the name; the psect is global, overlaid and absolute.
  auto bounded = [](uint32_t low, uint32_t high, std::string name = "absv") {
    module m;
    bytes b = {11};
    uint8_t f[4];
    io_put16(&io_little_endian, f, IO_PSECT_GLOBAL | IO_PSECT_OVRLD | IO_PSECT_ABS);
    b.insert(b.end(), f, f + 2);
    io_put32(&io_little_endian, f, low);
    b.insert(b.end(), f, f + 4);
    io_put32(&io_little_endian, f, high);
    b.insert(b.end(), f, f + 4);
    b.insert(b.end(), name.begin(), name.end());
    b.push_back(0);
    m.ident().psect(name, IO_PSECT_GLOBAL | IO_PSECT_OVRLD | IO_PSECT_ABS).record(IO_PSECTBOUND, b).end();
    return m;
  };
  // Both modules use the name absv, so their extents combine into 10h-40h.
  d.put("a.obj", bounded(0x10, 0x20));
  d.put("b.obj", bounded(0x30, 0x40));
  module v;
  // vars is in RAM and 30h bytes long, from an empty text record at offset 30h.
  v.ident().psect("vars").xpsect("vars", "RAM").text("vars", 0x30, {}).sym({def("_v", "vars", 0)}).start("vars", 0);
  v.end();
  d.put("v.obj", v);
  link_result r = link(d, {"-Hm.sym", "-ARAM=0-0FFh", "-Pvars=RAM", "a.obj", "b.obj", "v.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Both extents stay out of RAM: 10h..3Fh is in use, so 30h bytes fit from 40h.
  EXPECT_TRUE(contains(read_file(d / "m.sym"), "_v 40 0\n")) << read_file(d / "m.sym");
  // __Labsv is the lower low of the two extents and __Habsv the higher high.
  EXPECT_TRUE(contains(read_file(d / "m.sym"), "__Labsv 10 0\n")) << read_file(d / "m.sym");
  EXPECT_TRUE(contains(read_file(d / "m.sym"), "__Habsv 40 0\n")) << read_file(d / "m.sym");
  // Another absolute psect over the same addresses.
  d.put("w.obj", bounded(0x18, 0x28, "absw"));
  r = link(d, {"-ARAM=0-0FFh", "-Pvars=RAM", "a.obj", "b.obj", "v.obj", "w.obj"});
  // One message for the two absolute psects over the same addresses.
  EXPECT_EQ(r.messages, (std::vector<unsigned>{596}));
}

}  // namespace
