// jointa end to end: command line, passes, symbols, relocation, libraries,
// output forms and bad input, on objects built record by record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linker/link.h"
#include "linker/tests/link_fixture.h"

namespace {

using namespace fixture;

const std::vector<unsigned> none;

// Checks presence only, through access with F_OK, so a test can tell whether a failed link left an
// output file behind.
bool exists(const std::string &path) { return access(path.c_str(), F_OK) == 0; }

// main calls _f in another module through a 2-byte symbol field.
module caller() {
  // The 4-byte text A1 A2 00 00 has one relocation at offset 2 naming _f; when _f lands at 0x104
  // the field becomes 04 01, low byte first.
  module m;
  m.ident().psect("text").text("text", 0, {0xA1, 0xA2, 0, 0}).reloc({{2, 0x22, "_f", {}}});
  m.sym({def("_main", "text", 0), ref("_f")}).start("text", 0).end();
  return m;
}

// The name and fill byte can be changed so that several callee modules can be told apart by the
// bytes they leave in a dump.
module callee(const std::string &name = "_f", uint8_t fill = 0xB1) {
  module m;
  m.ident().psect("text").text("text", 0, {fill, fill}).sym({def(name, "text", 0)}).end();
  return m;
}

TEST(JointaLink, ModulesAreLaidOutInOrderAndCrossReferencesResolved) {
  workdir d;
  d.put("a.obj", caller());
  d.put("b.obj", callee());
  // With text at 100h, a.obj's 4 bytes take 0x100 to 0x103 and b.obj's 2 bytes follow at 0x104,
  // which is the value given to _f and patched into the caller.
  link_result r = link(d, {"-Ptext=100h", "a.obj", "b.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.messages, none);
  std::string out = dump(d / "l.obj");
  EXPECT_EQ(lines_with(out, "TEXT"), (std::vector<std::string>{"TEXT text offset 0x100 bytes 4 A1 A2 04 01",
                                                                "TEXT text offset 0x104 bytes 2 B1 B1"}));
  EXPECT_EQ(lines_with(out, "START"), (std::vector<std::string>{"START text offset 0x100"}));
  EXPECT_EQ(lines_with(out, "SYM _f "), (std::vector<std::string>{"SYM _f value 0x104 kind 0 global psect text"}));
  // __Htext marks text's end: 0x100 + 4 + 2 = 0x106.
  EXPECT_EQ(lines_with(out, "SYM __Htext"), (std::vector<std::string>{"SYM __Htext value 0x106 kind 0 global psect text"}));
  // Two inputs still give one IDENT record and one END record.
  EXPECT_EQ(lines_with(out, "IDENT").size(), 1u);
  EXPECT_EQ(lines_with(out, "END").size(), 1u);
}

// One command line, the messages it should raise and the exit status it should end with.
struct option_case {
  std::vector<std::string> args;
  std::vector<unsigned> messages;
  int status;
};

TEST(JointaCommandLine, BadOptionsAreReported) {
  workdir d;
  d.put("a.obj", caller());
  d.put("b.obj", callee());
  // Each case is a separate link in the same directory, reusing a.obj and b.obj unchanged.
  const option_case cases[] = {
      {{"-M"}, {397}, 1},
      {{"-Cnx", "a.obj", "b.obj"}, {168}, 1},
      {{"-C0", "-R", "a.obj"}, {616}, 1},
      {{"-C0", "-L", "a.obj"}, {616}, 1},
      {{"-O", "a.obj", "b.obj"}, {389}, 1},
      {{"-Ox.obj", "-Oy.obj", "a.obj", "b.obj"}, {389}, 1},
      {{"-P", "a.obj", "b.obj"}, {390}, 1},
      {{"-Q", "a.obj", "b.obj"}, {391}, 1},
      {{"-U", "a.obj", "b.obj"}, {392}, 1},
      {{"-Wx", "a.obj", "b.obj"}, {393}, 1},
      {{"-Jx", "a.obj", "b.obj"}, {395}, 1},
      {{"-W-10", "a.obj", "b.obj"}, {523}, 1},
      {{"--bogus", "a.obj", "b.obj"}, {168}, 1},
      {{"-Y", "a.obj", "b.obj"}, {168}, 1},
      {{"-Gx", "-Gy", "a.obj", "b.obj"}, {387}, 1},
      {{"-Ma.map", "-Mb.map", "a.obj", "b.obj"}, {388}, 1},
      {{"-Ha.sym", "-Hb.sym", "a.obj", "b.obj"}, {394}, 1},
      // Letters without values run together; -B is ignored with its rest.
      {{"-XZ", "-Bwhatever", "-Ptext=0", "a.obj", "b.obj"}, {}, 0},
      {{"-cs", "-z", "-w9", "--norlf", "-ptext=0", "a.obj", "b.obj"}, {}, 0},
  };
  // The joined arguments label every failed expectation, so a broken case can be found from the
  // test output.
  for (const option_case &c : cases) {
    link_result r = link(d, c.args);
    std::string text;
    for (const std::string &a : c.args) text += a + " ";
    // The option's own message comes first; the link may add its own after it.
    if (c.messages.empty()) {
      EXPECT_EQ(r.messages, none) << text << r.err;
    } else {
      ASSERT_FALSE(r.messages.empty()) << text;
      EXPECT_EQ(r.messages[0], c.messages[0]) << text << r.err;
    }
    EXPECT_EQ(r.status, c.status) << text;
  }
}

TEST(JointaCommandLine, AnInputThatIsTheOutputIsNeitherReadNorOverwritten) {
  workdir d;
  d.put("a.obj", caller());
  bytes before = read_bytes(d / "a.obj");
  // Naming a.obj as both output and input is expected to fail with one message and leave the
  // file's bytes exactly as they were.
  link_result r = link(d, {"-Oa.obj", "a.obj"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.messages, (std::vector<unsigned>{398}));
  EXPECT_EQ(read_bytes(d / "a.obj"), before);
  // The same file spelled with a leading ./ is still caught, so the check does not rest on the two
  // names being the same text.
  r = link(d, {"-O./a.obj", "a.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{398}));
  EXPECT_EQ(read_bytes(d / "a.obj"), before);
}

TEST(JointaCommandLine, ArgumentsComeFromAnAtFileOrStandardInput) {
  workdir d;
  d.put("a.obj", caller());
  d.put("b.obj", callee());
  // The words in the file are split on spaces and newlines alike, as the mix here shows.
  std::string words = "-Ptext=0 -Ofrom_file.obj a.obj\nb.obj\n";
  write_file(d / "cmd", bytes(words.begin(), words.end()));
  link_result r = link(d, {"@cmd"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(exists(d / "from_file.obj"));
  words = "-Ptext=0 -Ofrom_stdin.obj a.obj b.obj\n";
  write_file(d / "stdin", bytes(words.begin(), words.end()));
  // Runs the staged binary with no arguments and the file named stdin on standard input; the
  // shell's exit code is checked next.
  std::string cmd = "cd '" + d.path + "' && '" TOVRA_STAGE "/bin/jointa' < stdin >/dev/null 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0);
  EXPECT_TRUE(exists(d / "from_stdin.obj"));
  // A missing @file fails with the same first message as a missing input object.
  r = link(d, {"@nofile"});
  EXPECT_EQ(r.messages[0], 141u);
  EXPECT_EQ(r.status, 1);
}

TEST(JointaCommandLine, AWideMapWidthIsNotAWarningLevel) {
  workdir d;
  d.put("a.obj", caller());
  d.put("b.obj", callee());
  // -W12 is given together with a map, whose copy of the command line is wrapped as the next
  // comment describes.
  link_result r = link(d, {"-W12", "-Mm.map", "-Ptext=0", "a.obj", "b.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string map = read_file(d / "m.map");
  // Each argument that would reach the narrow margin starts a continued line.
  EXPECT_NE(map.find("-W12 \\\n  -Mm.map \\\n  -Ptext=0 \\\n  a.obj \\\n  b.obj \n"), std::string::npos) << map;
  // The warning level is untouched: 528 (level 0) still shows.
  d.put("nostart.obj", callee());
  // nostart.obj is the plain callee, which carries no start record.
  r = link(d, {"-W12", "-Ptext=0", "nostart.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{528}));
  // -W1 hides the 528 that -W12 left showing, so the two values are not read the same way.
  r = link(d, {"-W1", "-Ptext=0", "nostart.obj"});
  EXPECT_EQ(r.messages, none);
}

TEST(JointaPasses, AnObjectFileContributesOnlyItsFirstModule) {
  workdir d;
  // The second module, appended to the first in one file, defines _g and is filled with EE bytes.
  module two = caller();
  module second = callee("_g", 0xEE);
  two.data.insert(two.data.end(), second.data.begin(), second.data.end());
  d.put("two.obj", two);
  d.put("b.obj", callee());
  // -U_g makes _g needed; it stays undefined even though the file's second module defines it, and
  // no EE byte reaches the output.
  link_result r = link(d, {"-Ptext=0", "-U_g", "two.obj", "b.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{499}));
  EXPECT_EQ(dump(d / "l.obj").find("EE"), std::string::npos);
}

TEST(JointaPasses, AFalseConditionSkipsTheRestOfItsModuleOnly) {
  workdir d;
  module skipped;
  // The condition 1 - 1 is zero, so this module's text and _gone are dropped; kept's condition, 2,
  // is nonzero.
  skipped.ident().psect("text").condexpr(expr().constant(1).constant(1).op(IO_OP_SUB).end());
  skipped.text("text", 0, {0x55}).sym({def("_gone", "text", 0)}).end();
  module kept;
  kept.ident().psect("text").condexpr(expr().constant(2).end()).text("text", 0, {0x66});
  kept.sym({def("_here", "text", 0)}).start("text", 0).end();
  d.put("skipped.obj", skipped);
  d.put("kept.obj", kept);
  // The skipped module takes no room, so kept's byte 66 sits at 0x10, text's start, and so does
  // _here.
  link_result r = link(d, {"-Ptext=10h", "skipped.obj", "kept.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = dump(d / "l.obj");
  EXPECT_EQ(lines_with(out, "TEXT"), (std::vector<std::string>{"TEXT text offset 0x10 bytes 1 66"}));
  EXPECT_TRUE(lines_with(out, "SYM _gone").empty());
  EXPECT_EQ(lines_with(out, "SYM _here"), (std::vector<std::string>{"SYM _here value 0x10 kind 0 global psect text"}));
}

TEST(JointaSymbols, UndefinedAndDoublyDefinedSymbolsFailTheLink) {
  workdir d;
  d.put("a.obj", caller());
  d.put("b.obj", callee());
  d.put("c.obj", callee());
  module refs;
  refs.ident().psect("text").sym({ref("_x"), ref("_y")}).end();
  d.put("refs.obj", refs);
  // a.obj alone leaves _f undefined; refs.obj adds _x and _y; -I repeats those two links and
  // expects other messages and status 0; c.obj defines _f a second time.
  struct {
    std::vector<std::string> args;
    std::vector<unsigned> messages;
    int status;
  } cases[] = {
      {{"-Ptext=0", "a.obj"}, {499}, 1},
      {{"-Ptext=0", "a.obj", "b.obj", "refs.obj"}, {500}, 1},
      {{"-I", "-Ptext=0", "a.obj"}, {594}, 0},
      {{"-I", "-Ptext=0", "a.obj", "b.obj", "refs.obj"}, {595}, 0},
      {{"-Ptext=0", "a.obj", "b.obj", "c.obj"}, {482}, 1},
  };
  for (const auto &c : cases) {
    // Removed first, so the existence check below sees only what this run left.
    remove((d / "l.obj").c_str());
    link_result r = link(d, c.args);
    EXPECT_EQ(r.messages, c.messages) << r.err;
    EXPECT_EQ(r.status, c.status);
    // A failed link leaves no object behind.
    EXPECT_EQ(exists(d / "l.obj"), c.status == 0);
  }
}

TEST(JointaSymbols, EquatesAndCommonsAreResolved) {
  workdir d;
  module a;
  // Four zero bytes with two 2-byte fields: the one at offset 0 takes _alias and the one at offset
  // 2 takes _buf.
  a.ident().psect("text").psect("bss").text("text", 0, {0, 0, 0, 0});
  a.reloc({{0, 0x22, "_alias", {}}, {2, 0x22, "_buf", {}}});
  // _base is text offset 2, so 0x102; the equate builds _alias from _base and 3; _buf is declared
  // as a common in bss with 4.
  a.sym({def("_base", "text", 2), {3, IO_SYM_EQUATE | IO_SYM_GLOBAL, "_base", "_alias"},
         {4, IO_SYM_COMMON | IO_SYM_GLOBAL, "bss", "_buf"}});
  a.start("text", 0).end();
  module b;
  // b declares _buf again with 8, and bss becomes 0x200 to 0x208, so the larger declaration wins.
  b.ident().psect("bss").sym({{8, IO_SYM_COMMON | IO_SYM_GLOBAL, "bss", "_buf"}}).end();
  d.put("a.obj", a);
  d.put("b.obj", b);
  link_result r = link(d, {"-Ptext=100h,bss=200h", "a.obj", "b.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = dump(d / "l.obj");
  // _alias = _base + 3 = 0x105; _buf: the larger common, at bss's start.
  EXPECT_EQ(lines_with(out, "TEXT"), (std::vector<std::string>{"TEXT text offset 0x100 bytes 4 05 01 00 02"}));
  EXPECT_EQ(lines_with(out, "SYM __Hbss"), (std::vector<std::string>{"SYM __Hbss value 0x208 kind 0 global psect bss"}));
}

TEST(JointaRelocation, ValuesThatDoNotFitTheirFieldsAreReported) {
  workdir d;
  module far;
  // The first field names _f, which lands in data at 0x300.
  far.ident().psect("text").text("text", 0, {0, 0, 0}).reloc({{0, 0x21, "_f", {}}});
  far.reloc({}).text("text", 3, {0});
  // The second field lies in a one-byte record at text offset 3 and takes the constant 0x1FF; both
  // values exceed 0xFF and each raises its own message, in this order.
  far.reloc({{0, 0x31, "", expr().constant(0x1FF).end()}}).start("text", 0).end();
  d.put("far.obj", far);
  module f;
  f.ident().psect("data").text("data", 0, {1}).sym({def("_f", "data", 0)}).end();
  d.put("f.obj", f);
  link_result r = link(d, {"-Ptext=0,data=300h", "far.obj", "f.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{1267, 1268}));
  EXPECT_EQ(r.status, 1);
  // Neither error leaves l.obj behind.
  EXPECT_FALSE(exists(d / "l.obj"));
}

TEST(JointaRelocation, PsectSelectorAndPcRelativeKinds) {
  workdir d;
  module m;
  m.ident().psect("text").text("text", 0, {0, 0, 0, 0, 0, 0});
  // 0x42: the distance from the field to text's start; 0x62 to _t; 0x11 text's low byte.
  m.reloc({{0, 0x42, "text", {}}, {2, 0x62, "_t", {}}, {4, 0x11, "text", {}}, {5, 0x01, "", {}}});
  m.sym({def("_t", "text", 6)}).start("text", 0).end();
  d.put("m.obj", m);
  // The entry at offset 5 names nothing, and its byte comes out as 00.
  link_result r = link(d, {"-Ptext=20h", "m.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  // At 0x20: 0x20 - 0x20 - 0 = 0; at 0x22: 0x26 - 0x20 - 2 = 4; low byte 0x20.
  EXPECT_EQ(lines_with(dump(d / "l.obj"), "TEXT"),
            (std::vector<std::string>{"TEXT text offset 0x20 bytes 6 00 00 04 00 20 00"}));
}

TEST(JointaRelocation, RelocationsCanBeKeptInAFinalLink) {
  workdir d;
  d.put("a.obj", caller());
  d.put("b.obj", callee());
  // -L keeps the caller's reference to _f as one against psect text, with type 0x02 where the
  // input had 0x22.
  link_result r = link(d, {"-L", "-Ptext=100h", "a.obj", "b.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = dump(d / "l.obj");
  EXPECT_EQ(lines_with(out, "RELOC"), (std::vector<std::string>{"RELOC 0x2 type 0x02 name text"}));
  // The RELOC record follows the TEXT record it belongs to.
  EXPECT_LT(out.find("TEXT text offset 0x100"), out.find("RELOC"));
}

TEST(JointaLibraries, ModulesArePulledForUndefinedSymbolsOnly) {
  workdir d;
  d.put("main.obj", caller());
  // b also defines _f, with fill B0; unused defines _u, which nothing refers to.
  module b = callee("_f", 0xB0);
  module unused = callee("_u", 0xCC);
  // C comes first but is needed only by A (refers _g): pulled in round two.
  module c = callee("_g", 0xC0);
  module a2;
  a2.ident().psect("text").text("text", 0, {0xA0, 0xA0}).sym({def("_f", "text", 0), ref("_g")}).end();
  // Each member lists its name, the module, the symbols it defines and the symbols it refers to.
  d.put("lib1.lib", library({{"c.obj", c, {"_g"}, {}},
                             {"a.obj", a2, {"_f"}, {"_g"}},
                             {"b.obj", b, {"_f"}, {}},
                             {"unused.obj", unused, {"_u"}, {}}}));
  // main needs _f and a is the first member defining it, so _f becomes 6 and the field reads 06
  // 00; neither b nor unused shows up in the output.
  link_result r = link(d, {"-Ptext=0", "main.obj", "lib1.lib"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Pulled members are laid out in library order: c at 4 comes before a at 6, even though a was
  // pulled first.
  EXPECT_EQ(lines_with(dump(d / "l.obj"), "TEXT"),
            (std::vector<std::string>{"TEXT text offset 0x0 bytes 4 A1 A2 06 00", "TEXT text offset 0x4 bytes 2 C0 C0",
                                      "TEXT text offset 0x6 bytes 2 A0 A0"}));

  // A library before the object that needs it contributes nothing.
  r = link(d, {"-Ptext=0", "lib1.lib", "main.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{499}));
  // A library nothing needs is passed over in every pass.
  d.put("b.obj", callee());
  r = link(d, {"-Ptext=0", "main.obj", "b.obj", "lib1.lib"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(lines_with(dump(d / "l.obj"), "TEXT").size(), 2u);
}

TEST(JointaOutput, ARawImageHoldsTheCodeAtItsAddressLessTheBase) {
  workdir d;
  module m;
  m.ident().psect("text").text("text", 4, {0x11, 0x22}).sym({def("_x", "text", 0)}).end();
  d.put("m.obj", m);
  // -C1000h asks for a raw image based at 0x1000; the two bytes at text offset 4 land at 0x1004,
  // which is file offset 4, with zeros before them.
  link_result r = link(d, {"-C1000h", "-Ptext=1000h", "m.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(read_bytes(d / "l.bin"), (bytes{0, 0, 0, 0, 0x11, 0x22}));
  // Text at 0xFF8 puts the data at 0xFFC, below the base; the base is written here with a 0x
  // prefix.
  r = link(d, {"-C0x1000", "-Ptext=0FF8h", "m.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{989}));
}

TEST(JointaOutput, RelocatableOutputKeepsPiecesAndTheirRelocations) {
  workdir d;
  // Two fields: the record is written whole, followed by one RELOC record.
  module small;
  small.ident().psect("text").text("text", 0, {0, 0, 0, 0}).reloc({{0, 0x12, "text", {}}, {2, 0x22, "_ext", {}}});
  small.sym({ref("_ext")}).end();
  d.put("small.obj", small);
  // -R writes relocatable output to x.obj; no -P placement is given.
  link_result r = link(d, {"-R", "-Ox.obj", "small.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string out = dump(d / "x.obj");
  EXPECT_EQ(lines_with(out, "TEXT text offset 0x0 bytes 4").size(), 1u);
  EXPECT_EQ(lines_with(out, "RELOC"), (std::vector<std::string>{"RELOC 0x0 type 0x12 name text",
                                                               "RELOC 0x2 type 0x22 name _ext"}));

  // Entries that overflow one RELOC record split the data into pieces.
  module big;
  // 400 bytes with a 2-byte field at every even offset from 0 to 398, all naming one long
  // external, so the entries cannot fit in one RELOC record.
  bytes code(400, 0);
  std::vector<reloc_entry> entries;
  for (uint16_t i = 0; i < 200; i++) entries.push_back({(uint16_t)(2 * i), 0x22, "_a_long_external_name", {}});
  big.ident().psect("text").text("text", 0, code).reloc(entries).sym({ref("_a_long_external_name")}).end();
  d.put("big.obj", big);
  r = link(d, {"-R", "-Oy.obj", "big.obj"});
  EXPECT_EQ(r.status, 0) << r.err;
  out = dump(d / "y.obj");
  // Records without data carry the psect sizes for the next link.
  std::vector<std::string> texts;
  // TEXT records with zero bytes are set aside; the rest must cover 0 to 400 with no gap or
  // overlap.
  for (const std::string &t : lines_with(out, "TEXT text"))
    if (t.find(" bytes 0") == std::string::npos) texts.push_back(t);
  ASSERT_GE(texts.size(), 2u);
  uint32_t expected_offset = 0, total = 0;
  for (const std::string &t : texts) {
    unsigned offset, count;
    // The offset is read as hex and the count as decimal; any other shape stops the test.
    ASSERT_EQ(sscanf(t.c_str(), "TEXT text offset 0x%X bytes %u", &offset, &count), 2) << t;
    EXPECT_EQ(offset, expected_offset);
    expected_offset += count;
    total += count;
  }
  EXPECT_EQ(total, 400u);
  // Each piece's entries count from the piece's own start.
  std::vector<std::string> relocs = lines_with(out, "RELOC 0x0 ");
  EXPECT_EQ(relocs.size(), texts.size());
}

TEST(JointaOutput, StartRecords) {
  workdir d;
  module both;
  // One module with two start records, one marked IO_SEGSTART, raises 501.
  both.ident().psect("text").text("text", 0, {1}).start("text", 0, IO_SEGSTART).start("text", 0).end();
  d.put("both.obj", both);
  link_result r = link(d, {"-Ptext=0", "both.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{501}));

  d.put("none.obj", callee());
  // callee has no start record: 528 is reported, the status stays 0, and START is written with no
  // psect at 0.
  r = link(d, {"-Ptext=0", "none.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{528}));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(lines_with(dump(d / "l.obj"), "START"), (std::vector<std::string>{"START - offset 0x0"}));
  // Relocatable output needs no start address.
  r = link(d, {"-R", "none.obj"});
  EXPECT_EQ(r.messages, none);
}

// A label for failures, the raw file bytes and the expected messages, of which only the first is
// compared.
struct bad_case {
  const char *what;
  bytes data;
  std::vector<unsigned> messages;
};

TEST(JointaBadInput, CorruptObjectsAreReportedAndLeaveNoOutput) {
  workdir d;
  module good = caller();
  // caller's image with its last four bytes cut off.
  bytes truncated(good.data.begin(), good.data.end() - 4);
  module bad_kind;
  // A record of kind 40 with a two-byte body.
  bad_kind.ident().record(40, {1, 2});
  module long_body;
  long_body.ident();
  // A record header followed by 510 zero bytes, expected to be reported as a body that is too
  // long.
  long_body.data.insert(long_body.data.end(), {0xFE, 0x01, IO_SYM});
  long_body.data.resize(long_body.data.size() + 510);
  module sym_cut;
  // A SYM body that stops partway through its name.
  sym_cut.ident().record(IO_SYM, {1, 0, 0, 0, 0x10, 0, 't', 'e'}).end();
  module text_short;
  // A TEXT body that holds its header bytes and name but no data after them.
  text_short.ident().psect("text").record(IO_TEXT, {0, 0, 0, 0, 't', 'e', 'x', 't'}).end();
  module unknown_psect;
  // Text for the psect nowhere, which no psect record declares.
  unknown_psect.ident().text("nowhere", 0, {1}).end();
  module bad_kind_sym;
  bad_kind_sym.ident().sym({{0, 9 | IO_SYM_GLOBAL, "", "_k"}}).end();
  module bad_ident;
  // An IDENT record written directly, without the usual ident call.
  bad_ident.record(IO_IDENT, {0, 0, 0, 0, 0, 0, 'x', 0}).end();
  module reloc_type;
  reloc_type.ident().psect("text").text("text", 0, {0}).reloc({{0, 0xB1, "text", {}}}).end();
  // Entry-kind bits in a record's flags, and an equate on a name the module
  // keeps locally, would each leave a psect without its psect record.
  constexpr uint16_t psect_bit = LS_PSECT, class_bit = LS_CLASS;
  module sym_as_psect;
  sym_as_psect.ident().psect("text").sym({{0, psect_bit | IO_SYM_EQUATE | IO_SYM_GLOBAL, "_x", "text"}});
  sym_as_psect.text("text", 0, {1}).end();
  module psect_as_class;
  psect_as_class.ident().sym({ref("_f")}).psect("_f", class_bit | IO_PSECT_GLOBAL).end();
  module bound_as_class;
  bound_as_class.ident().sym({ref("_f")});
  bytes bound = {11};
  // The PSECTBOUND body is assembled field by field with the module's encoders: a leading byte,
  // flags with the class bit set, two 32-bit values and the name _f.
  module::add(bound, bound_as_class.u16(class_bit | IO_PSECT_ABS | IO_PSECT_OVRLD));
  module::add(bound, bound_as_class.u32(0));
  module::add(bound, bound_as_class.u32(1));
  module::add(bound, std::string("_f"));
  bound_as_class.record(IO_PSECTBOUND, bound).end();
  module local_equate;
  // _q is first a plain reference in the module; then a global equate names it as its base.
  local_equate.ident().sym({{0, IO_SYM_REF, "", "_q"}, {0, IO_SYM_EQUATE | IO_SYM_GLOBAL, "_f", "_q"}}).end();
  const bad_case cases[] = {
      {"truncated", truncated, {505}},
      {"unknown kind", bad_kind.data, {380}},
      {"body too long", long_body.data, {506}},
      {"SYM entry cut short", sym_cut.data, {517}},
      {"TEXT without data room", text_short.data, {516}},
      {"TEXT of an unknown psect", unknown_psect.data, {519}},
      {"symbol kind above 8", bad_kind_sym.data, {515}},
      {"IDENT maps that are no permutation", bad_ident.data, {517}},
      {"relocation type not allowed", reloc_type.data, {514}},
      {"SYM entry flagged as a psect", sym_as_psect.data, {517}},
      {"PSECT flagged as a class", psect_as_class.data, {517}},
      {"PSECTBOUND flagged as a class", bound_as_class.data, {517}},
      {"global equate on a local name", local_equate.data, {517}},
      {"empty file", {}, {3330}},  // said as such, before any record is read
  };
  // b.obj defines _f, so with -U_f each link needs _f and has one good module beside the bad one.
  d.put("b.obj", callee());
  for (const bad_case &c : cases) {
    d.put("bad.obj", c.data);
    remove((d / "l.obj").c_str());
    link_result r = link(d, {"-Ptext=0", "-U_f", "bad.obj", "b.obj"});
    ASSERT_FALSE(r.messages.empty()) << c.what;
    EXPECT_EQ(r.messages[0], c.messages[0]) << c.what << "\n" << r.err;
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_FALSE(exists(d / "l.obj")) << c.what;
  }
}

TEST(JointaBadInput, MissingInputsAndBrokenLibraries) {
  workdir d;
  d.put("a.obj", caller());
  d.put("b.obj", callee());
  // A missing input in the middle of the list gives 141 and fails the link.
  link_result r = link(d, {"-Ptext=0", "a.obj", "missing.obj", "b.obj"});
  EXPECT_EQ(r.messages, (std::vector<unsigned>{141}));
  EXPECT_EQ(r.status, 1);
  bytes lib = library({{"b.obj", callee(), {"_f"}, {}}});
  // Only the first 10 bytes of a one-member library.
  d.put("short.lib", bytes(lib.begin(), lib.begin() + 10));
  r = link(d, {"-Ptext=0", "a.obj", "short.lib"});
  EXPECT_EQ(r.messages[0], 507u);
  EXPECT_EQ(r.status, 1);
  // A module whose records run past its length ends at its own end.
  bytes cut = library({{"b.obj", callee(), {"_f"}, {}}});
  // The records stay whole while the length shrinks by 3; only failure and some message are
  // required.
  cut[4 + 4] -= 3;  // the module's length
  d.put("cut.lib", cut);
  r = link(d, {"-Ptext=0", "a.obj", "cut.lib"});
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(r.messages.empty());
}

TEST(JointaBadInput, ModulesThatDisagreeAboutAPsect) {
  workdir d;
  module a, b;
  // Both modules declare data in class RAM with the same first values but different last two.
  a.ident().psect("data").xpsect("data", "RAM", 0, 0, 1, 1).sym({def("_a", "data", 0)}).end();
  b.ident().psect("data").xpsect("data", "RAM", 0, 0, 2, 2).sym({def("_b", "data", 0)}).end();
  d.put("a.obj", a);
  d.put("b.obj", b);
  link_result r = link(d, {"-R", "a.obj", "b.obj"});
  // Both disagreements are reported, in this order, and the -R link fails.
  EXPECT_EQ(r.messages, (std::vector<unsigned>{488, 489}));
  EXPECT_EQ(r.status, 1);
}

}  // namespace

namespace {

using namespace fixture;

// PIC18 instruction fields as an assembler would relocate them: word
// addresses split over two instruction words, 11-bit branch distances,
// 12-bit file registers.
expr word_address_low(const std::string &s) { return expr().constant(1).named(IO_OP_SYM, s).op(IO_OP_SHR).op(IO_OP_LOW); }
// With _func at 0x16, the low form gives 0x16 >> 1 = 0x0B and this one gives 0x16 >> 9 = 0, which
// shows in the listing as ec0b.
expr word_address_high(const std::string &s) { return expr().constant(9).named(IO_OP_SYM, s).op(IO_OP_SHR); }
expr branch_distance(const std::string &s) {
  // For _near at 0x12 and a bra at 8: 0x12 - 8 - 2 = 8, and the arithmetic shift halves it to 4,
  // which shows as d004.
  return expr().constant(1).constant(2).named(IO_OP_SYM_PCREL, s).op(IO_OP_SUB).op(IO_OP_ASR);
}

TEST(JointaPic18, CrossModuleInstructionsDisassembleToTheirTargets) {
  // The test is skipped, not failed, when either external tool is absent.
  if (!have_tool("gpdasm") || !have_tool("srec_cat")) GTEST_SKIP() << "gputils or srecord missing";
  workdir d;
  module main;
  main.ident().psect("text").psect("bss");
  main.text("text", 0, {0x00, 0xEC, 0x00, 0xF0,    // call _func
                        0x00, 0xEF, 0x00, 0xF0,    // goto _loop
                        0x00, 0xD0,                // bra _near
                        0x10, 0xEE, 0x00, 0xF0,    // lfsr 1, _buffer
                        0x00, 0xC0, 0x00, 0xF0});  // movff _src, _dst
  // Each field reaches its target through an expression, with an empty symbol name in the entry.
  main.reloc({{0, 0x31, "", word_address_low("_func").end()},
              {2, 0xFC, "", word_address_high("_func").end()},
              {4, 0x31, "", word_address_low("_loop").end()},
              {6, 0xFC, "", word_address_high("_loop").end()},
              {8, 0xFB, "", branch_distance("_near").end()},
              {10, 0xF4, "", expr().constant(8).named(IO_OP_SYM, "_buffer").op(IO_OP_SHR).end()},
              {12, 0x31, "", expr().named(IO_OP_SYM, "_buffer").op(IO_OP_LOW).end()},
              {14, 0xFC, "", expr().named(IO_OP_SYM, "_src").end()},
              {16, 0xFC, "", expr().named(IO_OP_SYM, "_dst").end()}});
  main.sym({def("_main", "text", 0), ref("_func"), ref("_loop"), ref("_near"), ref("_buffer"), ref("_src"),
            ref("_dst")});
  main.start("text", 0).end();
  module other;
  other.ident().psect("text").psect("bss");
  // other's text starts at 0x12, right after main's 18 bytes, so _near is 0x12, _func 0x16 and
  // _loop 0x18.
  other.text("text", 0, {0x00, 0x00, 0x00, 0x00, 0x12, 0x00, 0x12, 0x00});
  // bss holds no data: a TEXT record without bytes gives its size.
  other.text("bss", 18, {});
  // _buffer is bss's start at 0x100; _src and _dst, at bss offsets 16 and 17, become 0x110 and
  // 0x111.
  other.sym({def("_near", "text", 0), def("_func", "text", 4), def("_loop", "text", 6), def("_buffer", "bss", 0),
             def("_src", "bss", 16), def("_dst", "bss", 17)});
  other.end();
  d.put("main.obj", main);
  d.put("other.obj", other);
  // -C0 writes the raw image l.bin based at 0, which srec_cat turns into Intel hex for gpdasm.
  link_result r = link(d, {"-C0", "-Ptext=0", "-Pbss=100h", "main.obj", "other.obj"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string cmd = "cd '" + d.path + "' && srec_cat l.bin -binary -o l.hex -intel >/dev/null 2>&1 && "
                    "gpdasm -p p18f452 l.hex > l.dis 2>&1";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::string listing = read_file(d / "l.dis");
  // goto gets 0x18 >> 1 = 0x0C as ef0c; lfsr takes 0x100 >> 8 = 1, which shows in ee11, plus the
  // low byte 00; movff carries 0x110 and 0x111 whole.
  for (const char *line : {"000000:  ec0b  call    0x000016, 0x0", "000004:  ef0c  goto    0x000018",
                           "000008:  d004  bra     0x000012", "00000a:  ee11  lfsr    0x1, 0x100",
                           "00000e:  c110  movff   0x110, 0x111"})
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
}

}  // namespace
