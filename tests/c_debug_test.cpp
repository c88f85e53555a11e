// A C program built by tovra18 with its debugger files: every statement has
// its own line record, gputils' dumpers read the PIC COFF and COD files,
// gpsim, loading the COD file, stops at a C source line and reads a variable
// by its name, and binutils and libdwarf read the ELF file's DWARF.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e.h"

namespace {

const char program_source[] = R"(volatile unsigned char sum, b1, b2;

void add(void)
{
	sum += b2;
}

void main(void)
{
	b1 = 40;
	b2 = 2;
	sum = b1;
	add();
	for (;;)
		continue;
}
)";

// Each test gets a fresh folder because SetUp runs again before every TEST_F. The build there
// writes prog.c's hex, COD, COFF (mcof) and ELF outputs beside its symbol file.
class CDebugFiles : public ::testing::Test {
 protected:
  e2e::folder dir;
  // The text of prog.sym. line_address looks up line records in it by their decimal line number,
  // and the tests look up C names with a leading underscore.
  std::string symbols;

  void SetUp() override {
    dir.write("prog.c", program_source);
    // The empty registry file and the variable naming it give each build its own registry inside
    // the folder. The path is quoted in single quotes for the shell.
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    // A fatal failure here ends SetUp, and gtest then skips the test body, so no test reads
    // outputs from a failed build.
    ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel,cod,mcof,elf prog.c"), 0)
        << dir.read("out") << dir.read("err");
    symbols = dir.read("prog.sym");
  }

  // The address of the first line record of a source line.
  unsigned line_address(int line) {
    // symbol_value gives a negative value when the name is absent. EXPECT_GE records that without
    // stopping, so the calling test carries on and reports its own checks too.
    long value = e2e::symbol_value(symbols, std::to_string(line));
    EXPECT_GE(value, 0) << "no line record for line " << line << "\n" << symbols;
    return unsigned(value);
  }
};

TEST_F(CDebugFiles, EveryStatementHasALineRecordInOrder) {
  unsigned previous = 0;
  for (int line : {10, 11, 12, 13}) {
    unsigned address = line_address(line);
    EXPECT_GT(address, previous) << line;
    previous = address;
  }
  EXPECT_GE(e2e::symbol_value(symbols, "5"), e2e::symbol_value(symbols, "_add")) << symbols;
}

TEST_F(CDebugFiles, GputilsReadTheCoffAndCodFiles) {
  if (!e2e::have_tool("gpvo") || !e2e::have_tool("gpvc")) GTEST_SKIP() << "gputils missing; bash scripts/deps installs it";
  ASSERT_EQ(dir.run("gpvo prog.cof"), 0) << dir.read("err");
  std::string coff = dir.read("out");
  // The spaces around each name match it only as a whole field in gpvo's symbol listing, so `sum`
  // cannot match inside a longer name.
  for (const char *name : {" sum ", " main ", " add "}) EXPECT_NE(coff.find(name), std::string::npos) << name;
  char row[64];
  // This copies gpvo's line-table row layout: the line number, a fixed run of spaces, the address
  // in lowercase hex with 0x, then the file name. A change in column spacing makes the search
  // fail.
  snprintf(row, sizeof row, "12       0x%x   prog.c", line_address(12));
  EXPECT_NE(coff.find(row), std::string::npos) << row << "\n" << coff;
  ASSERT_EQ(dir.run("gpvc prog.cod"), 0) << dir.read("err");
  // gpvc lists COD symbols under their assembler names, hence the underscore.
  EXPECT_NE(dir.read("out").find("_sum"), std::string::npos);
}

TEST_F(CDebugFiles, GpsimStopsAtACSourceLineAndReadsAVariable) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing; bash scripts/deps installs it";
  // Stopping where the call on line 13 begins: line 12 has copied b1 to sum.
  char commands[96];
  snprintf(commands, sizeof commands, "break e 0x%X\nrun\nreg(_sum)\nquit\n", line_address(13));
  dir.write("steps.stc", commands);
  // timeout bounds a run that never reaches the breakpoint, and stdin from /dev/null keeps gpsim
  // from waiting on the terminal.
  ASSERT_EQ(dir.run("timeout 60 gpsim -i -s prog.cod -c steps.stc < /dev/null"), 0) << dir.read("err");
  std::string session = dir.read("out");
  EXPECT_NE(session.find("Hit a Breakpoint!"), std::string::npos) << session;
  EXPECT_NE(session.find("12: \tsum = b1;"), std::string::npos) << session;
  EXPECT_NE(session.find("] = $28"), std::string::npos) << session;
}

TEST_F(CDebugFiles, ReadelfAndDwarfdumpReadTheElfFile) {
  if (!e2e::have_tool("readelf") || !e2e::have_tool("dwarfdump")) GTEST_SKIP() << "binutils or dwarfdump missing";
  ASSERT_EQ(dir.run("readelf -a --debug-dump=info,abbrev,line prog.elf"), 0) << dir.read("err");
  // Any warning readelf writes about the DWARF fails the test, even though readelf exits with 0.
  EXPECT_EQ(dir.read("err"), "");
  ASSERT_EQ(dir.run("dwarfdump -a prog.elf"), 0) << dir.read("err");
  EXPECT_EQ(dir.read("err"), "");
  std::string dwarf = dir.read("out");
  for (const char *name : {"_main", "_add", "_sum", "unsigned char"}) EXPECT_NE(dwarf.find(name), std::string::npos) << name;
  char row[64];
  // dwarfdump's line-table row is the address as eight hex digits, then the line and column.
  // Column 0 is expected because the compiler records no columns.
  snprintf(row, sizeof row, "0x%08x  [  13, 0]", line_address(13));
  EXPECT_NE(dwarf.find(row), std::string::npos) << row << "\n" << dwarf;
}

// An interrupt's entry sits in its vector's psect and its body in another:
// each psect's lines belong in the section of that psect, and psects placed
// apart are no gap between lines worth a warning.
const char interrupt_source[] = R"(#include <tovra18.h>
volatile unsigned char g, h;
void interrupt isr(void)
{
	if (TMR0IF) {
		TMR0IF = 0;
		h++;
	}
}
void main(void)
{
	g = 3;
	for (;;)
		g = g * g;
}
)";

TEST(CDebugInterrupt, EveryLineEntryLiesInItsOwnSection) {
  if (!e2e::have_tool("gpvo") || !e2e::have_tool("gpvc")) GTEST_SKIP() << "gputils missing; bash scripts/deps installs it";
  e2e::folder dir;
  dir.write("prog.c", interrupt_source);
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F4520 --output=intel,cod,mcof prog.c"), 0)
      << dir.read("out") << dir.read("err");
  std::string messages = dir.read("out") + dir.read("err");
  // No message numbered 1289, the warning about a gap between lines, may appear in either stream.
  EXPECT_EQ(messages.find("(1289)"), std::string::npos) << messages;
  ASSERT_EQ(dir.run("gpvo prog.cof"), 0) << dir.read("err");
  std::istringstream dump(dir.read("out"));
  // base and size hold the last section header seen. The check at 158 relies on gpvo printing each
  // section's header before that section's line table.
  unsigned long base = 0, size = 0;
  std::string section;
  bool in_table = false;
  std::vector<unsigned> lines_seen;
  // This is a small parser over gpvo's dump. "Name" records the section, "Physical" gives its base
  // (hex, via base 0) and "Size of" gives its decimal size. "Line Address" opens a line table, and
  // a blank line or a new Section/Symbol header closes it. For example, a section at 0x8 of size 4
  // accepts addresses 0x8 to 0xb.
  for (std::string l; std::getline(dump, l);) {
    std::istringstream fields(l);
    std::string a, b, c, d;
    fields >> a >> b >> c >> d;
    if (a == "Name") section = b;
    if (a == "Section" || a == "Symbol") in_table = false;
    if (a == "Physical") base = std::stoul(c, nullptr, 0);
    if (a == "Size" && b == "of") size = std::stoul(d);
    if (a == "Line" && b == "Address") in_table = true;
    // Rows of a line table are "line address file". Only rows for prog.c count, and their line
    // numbers are collected for the check below.
    if (in_table && c == "prog.c") {
      unsigned long address = std::stoul(b, nullptr, 0);
      EXPECT_TRUE(address >= base && address < base + size) << l << " in " << section << "\n" << dir.read("out");
      lines_seen.push_back(unsigned(std::stoul(a)));
    }
    if (l.empty()) in_table = false;
  }
  // Each line is in interrupt_source's own numbering: 4 to 7 are the isr's brace, test, clear and
  // increment, and 12 and 14 are main's statements. Each must appear at least once in some
  // section.
  for (unsigned line : {4u, 5u, 6u, 7u, 12u, 14u})
    EXPECT_NE(std::find(lines_seen.begin(), lines_seen.end(), line), lines_seen.end()) << line;
  ASSERT_EQ(dir.run("gpvc prog.cod"), 0) << dir.read("err");
  EXPECT_NE(dir.read("out").find("h++;"), std::string::npos) << dir.read("out");
}

// Every named structure, union and enumeration shows its members in each
// debugger file, as do an unnamed structure and one that points to itself.
const char tagged_source[] = R"(struct pair { unsigned char v; unsigned int w; } pair;
union word { unsigned char b[2]; unsigned int i; } word;
enum colour { RED, GREEN = 5, BLUE } colour;
struct { int p, q; } plain;
struct node { struct node *next; unsigned char val; } first, second;

void main(void)
{
	pair.v = 1;
	pair.w = 2;
	word.i = 3;
	colour = BLUE;
	plain.q = 4;
	first.next = &second;
	second.val = pair.v + word.b[0] + colour + plain.p + first.next->val;
	for (;;)
		continue;
}
)";

class CDebugTags : public ::testing::Test {
 protected:
  e2e::folder dir;

  void SetUp() override {
    dir.write("prog.c", tagged_source);
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F4620 --output=intel,cod,mcof,elf prog.c"), 0)
        << dir.read("out") << dir.read("err");
  }
};

TEST_F(CDebugTags, DwarfHoldsTheMembers) {
  if (!e2e::have_tool("readelf") || !e2e::have_tool("dwarfdump")) GTEST_SKIP() << "binutils or dwarfdump missing";
  ASSERT_EQ(dir.run("readelf --debug-dump=info prog.elf"), 0) << dir.read("err");
  EXPECT_EQ(dir.read("err"), "");
  ASSERT_EQ(dir.run("dwarfdump -i prog.elf"), 0) << dir.read("err");
  std::string dwarf = dir.read("out");
  // Each tag's entry, its size and its members, in order.
  struct {
    const char *tag, *name, *size;
    std::vector<const char *> members;
  } tags[] = {
      {"DW_TAG_structure_type", "pair", "0x00000003", {"v", "w"}},
      {"DW_TAG_union_type", "word", "0x00000002", {"b", "i"}},
      {"DW_TAG_enumeration_type", "colour", "0x00000001", {"RED", "GREEN", "BLUE"}},
      {"DW_TAG_structure_type", nullptr, "0x00000004", {"p", "q"}},
      {"DW_TAG_structure_type", "node", "0x00000004", {"next", "val"}},
  };
  for (const auto &t : tags) {
    size_t at = 0;
    for (;;) {
      // The loop walks occurrences of the tag until one matches. If none is left, find returns
      // npos and the ASSERT ends the test.
      at = dwarf.find(t.tag, at);
      ASSERT_NE(at, std::string::npos) << t.tag << " " << (t.name ? t.name : "(unnamed)") << "\n" << dwarf;
      // An entry runs up to the next depth-1 DIE marker, so it covers the type's own attributes
      // and its member children.
      size_t end = dwarf.find("< 1>", at);
      std::string entry = dwarf.substr(at, end == std::string::npos ? std::string::npos : end - at);
      // The type's own name comes before its byte size, while member names come after it. When the
      // type has no name, find gives npos for DW_AT_name, so named is false.
      bool named = entry.find("DW_AT_name") < entry.find("DW_AT_byte_size");
      at = end;
      // A named type must match the exact padded name line, with its newline, so "pair" cannot
      // match a longer name. For the unnamed row, any entry that has its own name is skipped.
      if (t.name ? entry.find(std::string("DW_AT_name                  ") + t.name + "\n") == std::string::npos : named)
        continue;
      EXPECT_NE(entry.find(std::string("DW_AT_byte_size             ") + t.size), std::string::npos) << entry;
      size_t last = 0;
      for (const char *m : t.members) {
        // Each search starts where the previous member was found, which enforces the order. A
        // missing member makes every later search fail as well.
        size_t found = entry.find(std::string("DW_AT_name                  ") + m + "\n", last);
        EXPECT_NE(found, std::string::npos) << m << "\n" << entry;
        last = found;
      }
      break;
    }
  }
}

// gputils' gpvo lists each tag and then its members, each line "index,
// name, section, value, type, derivation, class".
TEST_F(CDebugTags, CoffHoldsTheMembers) {
  if (!e2e::have_tool("gpvo")) GTEST_SKIP() << "gputils missing; bash scripts/deps installs it";
  ASSERT_EQ(dir.run("gpvo prog.cof"), 0) << dir.read("err");
  std::string coff = dir.read("out");
  struct {
    const char *tag, *tag_class, *member_class;
    std::vector<const char *> members;
    const char *variable, *variable_type;
  } tags[] = {
      {"pair", "C_STRTAG", "C_MOS", {"v", "w"}, "pair", "T_STRUCT"},
      {"word", "C_UNTAG", "C_MOU", {"b", "i"}, "word", "T_UNION"},
      {"colour", "C_ENTAG", "C_MOE", {"RED", "GREEN", "BLUE"}, "colour", "T_ENUM"},
      {"node", "C_STRTAG", "C_MOS", {"next", "val"}, "second", "T_STRUCT"},
  };
  // This returns the offset in coff of the first line at or after from whose second field is name
  // and whose seventh is cls. It keeps an absolute offset by adding each line's length plus its
  // newline.
  auto row = [&](const std::string &name, const std::string &cls, size_t from) {
    std::istringstream in(coff.substr(from));
    size_t at = from;
    for (std::string line; std::getline(in, line); at += line.size() + 1) {
      std::istringstream fields(line);
      std::vector<std::string> f{std::istream_iterator<std::string>(fields), std::istream_iterator<std::string>()};
      if (f.size() >= 7 && f[1] == name && f[6] == cls) return at;
    }
    return std::string::npos;
  };
  for (const auto &t : tags) {
    size_t at = row(t.tag, t.tag_class, 0);
    ASSERT_NE(at, std::string::npos) << t.tag << "\n" << coff;
    for (const char *m : t.members) {
      // Each member is searched for from the previous row onward, so members must follow their tag
      // in listed order.
      at = row(m, t.member_class, at);
      EXPECT_NE(at, std::string::npos) << t.tag << "." << m << "\n" << coff;
    }
    // For node, the variable checked is second. The type is read only from that variable's own
    // row.
    size_t variable = row(t.variable, "C_EXT", 0);
    ASSERT_NE(variable, std::string::npos) << t.variable << "\n" << coff;
    EXPECT_NE(coff.substr(variable, coff.find('\n', variable) - variable).find(t.variable_type), std::string::npos)
        << t.variable;
  }
}

// COD has no structure or enumeration types: gpvc lists each member as an
// entry of its own and each enumerator as a constant.
TEST_F(CDebugTags, CodHoldsTheMembers) {
  if (!e2e::have_tool("gpvc")) GTEST_SKIP() << "gputils missing; bash scripts/deps installs it";
  ASSERT_EQ(dir.run("gpvc prog.cod"), 0) << dir.read("err");
  std::string cod = dir.read("out");
  long pair = e2e::symbol_value(dir.read("prog.sym"), "_pair");
  ASSERT_GE(pair, 0);
  char first[64];
  // The first member shares the structure's address, printed in lowercase hex without 0x.
  snprintf(first, sizeof first, "_pair.v = %lx,", pair);
  EXPECT_NE(cod.find(first), std::string::npos) << first << "\n" << cod;
  for (const char *name : {"_pair.w = ", "_word.b = ", "_word.i = ", "_plain.p = ", "_plain.q = ", "_second.next = ",
                           "_second.val = ", "colour.RED = 0,", "colour.GREEN = 5,", "colour.BLUE = 6,"})
    EXPECT_NE(cod.find(name), std::string::npos) << name << "\n" << cod;
}

// The COD file of every part gpsim models loads in gpsim, which stops at a
// C line and shows it. On the parts of 3968 bytes of RAM __ramtop lies one
// past the data space, and a const char lies in program memory above
// 0x1000: as registers, either made gpsim fail while loading the file.
const char every_part_source[] = R"(struct pair { unsigned char v; unsigned int w; } pair;
const signed char step = -3;
const signed char *from;
volatile signed char got;

void take(void)
{
	got = *from + pair.v;
}

void main(void)
{
	from = &step;
	pair.v = 3;
	take();
	for (;;)
		continue;
}
)";

// Blank lines and lines starting with '#' in the list file are skipped. A missing file yields an
// empty list, which the count check then fails.
std::vector<std::string> gpsim_parts() {
  std::ifstream in(std::string(TOVRA_TEST_DIR) + "/gpsim_pic18_parts.txt");
  std::vector<std::string> parts;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') parts.push_back(line);
  return parts;
}

// failure stays empty on success. Otherwise it gets the first failed step's message.
void load_cod_in_gpsim(const std::string &part, std::string &failure) {
  e2e::folder dir;
  dir.write("prog.c", every_part_source);
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  if (dir.run(env + e2e::program("tovra18") + " --chip=" + part + " --output=intel,cod prog.c") != 0) {
    failure = part + ": build failed\n" + dir.read("out") + dir.read("err");
    return;
  }
  long line = e2e::symbol_value(dir.read("prog.sym"), "15");
  char commands[96];
  // gpsim's `list` prints the source around the stop, marking the current line with "==>".
  snprintf(commands, sizeof commands, "break e 0x%lX\nrun\nlist\nquit\n", line);
  dir.write("steps.stc", commands);
  int status = dir.run("timeout 60 gpsim -i -s prog.cod -c steps.stc < /dev/null");
  std::string session = dir.read("out");
  // A missing line record is checked only here, after gpsim has already run with the bad address.
  if (line < 0 || status != 0 || session.find("Hit a Breakpoint!") == std::string::npos ||
      session.find("==>\ttake();") == std::string::npos) {
    failure = part + ": gpsim exit status " + std::to_string(status) + "\n" + session + dir.read("err");
    return;
  }
  // gputils' reader as a second opinion.
  if (e2e::have_tool("gpvc") && (dir.run("gpvc prog.cod") != 0 || dir.read("out").find("_pair") == std::string::npos))
    failure = part + ": gpvc cannot read the file\n" + dir.read("out") + dir.read("err");
}

TEST(CDebugCod, GpsimLoadsTheCodFileOfEveryPartItModels) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing; bash scripts/deps installs it";
  std::vector<std::string> parts = gpsim_parts();
  // The list file must hold exactly 32 parts.
  ASSERT_EQ(parts.size(), 32u);
  std::map<std::string, std::string> failures;
  std::mutex lock;
  // `next++` is an atomic fetch-and-increment, so four workers share the parts and each index goes
  // to exactly one of them. Each build runs in its own folder.
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t k; (k = next++) < parts.size();) {
      std::string failure;
      load_cod_in_gpsim(parts[k], failure);
      // The lock guards the shared map. Failures are reported after every thread has joined, from
      // this thread, in part-name order.
      std::lock_guard<std::mutex> hold(lock);
      if (!failure.empty()) failures[parts[k]] = failure;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) threads.emplace_back(worker);
  for (std::thread &t : threads) t.join();
  for (const auto &[part, failure] : failures) ADD_FAILURE() << failure;
}

}  // namespace
