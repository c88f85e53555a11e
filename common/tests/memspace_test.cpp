/*
 * Tests the memory-space module through its C interface: sorted range lists, and classes that keep
 * defined, used and reserved lists inside a named space. It also covers the option texts that
 * classes parse and print, allocation from free space, and psect usage records. Helpers turn a
 * linked list into a vector of (lo, hi) pairs and back, so each table row states its expected list
 * directly. space_fixture owns a one-space list for a test. Bad option texts are checked through
 * the message module's output hook, and fatal paths through death tests, which run in a child
 * process.
 */
#include "common/memspace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/alert.h"
#include "common/alloc.h"

namespace {

// Expected list contents as inclusive (lo, hi) pairs in list order, so vector equality checks both
// the order and the node boundaries.
typedef std::vector<std::pair<uint32_t, uint32_t>> ranges;

// Gives one pair per node, so merged or split nodes show up as fewer or more pairs.
ranges ranges_of(const mem_range *list) {
  ranges out;
  for (; list; list = list->next) out.emplace_back(list->lo, list->hi);
  return out;
}

// Each pair is added with no chunking and no joining, so adjacent pairs such as {0,0xFF} and
// {0x100,0x1FF} stay two nodes, as the tables expect.
mem_range *list_of(const ranges &rs) {
  mem_range *list = nullptr;
  for (auto [lo, hi] : rs) rng_add(&list, lo, hi, 0, 0);
  return list;
}

// Copies a string the module allocated and releases it with xfree. A null result becomes "(null)"
// so that a failed comparison still prints readably.
std::string taken(char *text) {
  std::string s = text ? text : "(null)";
  xfree(text);
  return s;
}

// A space with classes whose defined and used lists are given.
struct space_fixture {
  // Head of the list that ms_new appends to; the destructor frees it through ms_free_list.
  mem_space *spaces = nullptr;
  mem_space *space;
  explicit space_fixture(const char *name = "data") { space = ms_new(&spaces, name, "Data space", 2); }
  ~space_fixture() { ms_free_list(spaces); }
  // ms_class_find_or_add returns an existing class of the same name, so a second add with that
  // name adds to the first class. Defined pairs are added chunked to their own length, which keeps
  // adjacent ones as separate nodes. Used pairs are added unchunked, and adjacent ones join, as
  // ClassListsJoinOnlyUnchunkedRanges shows.
  mem_class *add(const char *name, const ranges &defined, const ranges &used = {}) {
    mem_class *cls = ms_class_find_or_add(space, name, UNIT_BYTE, -1, 0);
    for (auto [lo, hi] : defined) cls_add_range(cls, RNG_DEFINED, lo, hi, hi - lo + 1);
    for (auto [lo, hi] : used) cls_add_range(cls, RNG_USED, lo, hi, 0);
    return cls;
  }
};

// ---- Range lists ----

TEST(MemRange, AddMergesOverlapsAndJoinsAdjacentOnlyWhenAsked) {
  // lo..hi is inclusive and is added with the given chunk size; a chunk of 0 adds the whole range
  // as one piece. join asks for merging with adjacent nodes, and after is the list expected.
  struct row {
    const char *what;
    ranges before;
    uint32_t lo, hi, chunk;
    int join;
    ranges after;
  } rows[] = {
      {"chunked into an empty list", {}, 0x000, 0x3FF, 0x100, 0,
       {{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x300, 0x3FF}}},
      {"chunk larger than the range", {}, 0x10, 0x1F, 0x100, 0, {{0x10, 0x1F}}},
      {"adjacent before, joined", {{0x100, 0x1FF}}, 0x000, 0x0FF, 0, 1, {{0x000, 0x1FF}}},
      {"adjacent before, kept apart", {{0x100, 0x1FF}}, 0x000, 0x0FF, 0, 0,
       {{0x000, 0x0FF}, {0x100, 0x1FF}}},
      {"adjacent after, joined", {{0x000, 0x0FF}}, 0x100, 0x1FF, 0, 1, {{0x000, 0x1FF}}},
      {"inside an existing node", {{0x00, 0x3F}}, 0x10, 0x1F, 0, 1, {{0x00, 0x3F}}},
      {"bridging two nodes", {{0x00, 0x1F}, {0x28, 0x3F}}, 0x10, 0x2F, 0, 0, {{0x00, 0x3F}}},
      {"covering a node", {{0x10, 0x1F}}, 0x00, 0x3F, 0, 0, {{0x00, 0x3F}}},
      {"inserted between nodes", {{0x00, 0x0F}, {0x40, 0x4F}}, 0x20, 0x2F, 0, 0,
       {{0x00, 0x0F}, {0x20, 0x2F}, {0x40, 0x4F}}},
      {"pieces after a covered one are still added", {{0x100, 0x1FF}}, 0x000, 0x3FF, 0x100, 0,
       {{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x300, 0x3FF}}},
      {"a piece overlapping a node is laid down again", {{0x180, 0x27F}}, 0x000, 0x3FF, 0x100, 0,
       {{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x300, 0x3FF}}},
      {"joined pieces merge whatever the chunk", {}, 0x000, 0x3FF, 0x100, 1, {{0x000, 0x3FF}}},
      {"the whole address space", {}, 0, 0xFFFFFFFF, 0, 1, {{0, 0xFFFFFFFF}}},
      {"nothing joins past the top", {{0xFFFFFF00, 0xFFFFFFFF}}, 0x0, 0xFF, 0, 1,
       {{0x0, 0xFF}, {0xFFFFFF00, 0xFFFFFFFF}}},
      {"joined below the top", {{0xFFFFFF00, 0xFFFFFFFF}}, 0xFFFFFE00, 0xFFFFFEFF, 0, 1,
       {{0xFFFFFE00, 0xFFFFFFFF}}},
      {"an empty range adds nothing", {{0x10, 0x1F}}, 0x40, 0x3F, 0, 0, {{0x10, 0x1F}}},
  };
  // Each row builds its own list, so rows cannot affect each other. Example: 0x000-0x3FF with
  // chunk 0x100 gives four nodes of 0x100 bytes; with join set, the same pieces merge into one
  // node. The rows at the top of the space check that the end-plus-one arithmetic does not wrap:
  // 0x0-0xFF is not joined to a node ending at 0xFFFFFFFF.
  for (const row &r : rows) {
    mem_range *list = list_of(r.before);
    rng_add(&list, r.lo, r.hi, r.chunk, r.join);
    EXPECT_EQ(ranges_of(list), r.after) << r.what;
    rng_free(list);
  }
}

TEST(MemRangeDeath, ProgrammingErrorsNameTheExpression) {
  mem_range *list = nullptr;
  // lo one above hi is an empty range and is accepted, as the table shows. hi further below lo
  // gives a negative size, which trips the assertion; the death message must name the expression
  // and then match "lists".
  EXPECT_DEATH(rng_add(&list, 0x20, 0x10, 0, 0), "size >= 0.*lists");
  // A null head pointer is an assertion failure too, not a no-op.
  EXPECT_DEATH(rng_add(nullptr, 0, 1, 0, 0), "mrp.*lists");
}

TEST(MemRange, SubtractAndOverlapKeepNodeBoundaries) {
  // minus is the expected a less b, and both is the expected overlap of a and b.
  struct row {
    const char *what;
    ranges a, b, minus, both;
  } rows[] = {
      {"b empty", {{0, 0xFF}}, {}, {{0, 0xFF}}, {}},
      {"a empty", {}, {{0, 0xFF}}, {}, {}},
      {"holes in the middle and at the ends", {{0x00, 0xFF}}, {{0x00, 0x0F}, {0x40, 0x4F}, {0xF0, 0xFF}},
       {{0x10, 0x3F}, {0x50, 0xEF}}, {{0x00, 0x0F}, {0x40, 0x4F}, {0xF0, 0xFF}}},
      {"adjacent banks stay separate", {{0x000, 0x0FF}, {0x100, 0x1FF}}, {{0x080, 0x17F}},
       {{0x000, 0x07F}, {0x180, 0x1FF}}, {{0x080, 0x0FF}, {0x100, 0x17F}}},
      {"b spans several ranges of a", {{0x00, 0x0F}, {0x20, 0x2F}, {0x40, 0x4F}}, {{0x08, 0x47}},
       {{0x00, 0x07}, {0x48, 0x4F}}, {{0x08, 0x0F}, {0x20, 0x2F}, {0x40, 0x47}}},
      {"at the top of the address space", {{0xFFFFFF00, 0xFFFFFFFF}}, {{0xFFFFFFF0, 0xFFFFFFFF}},
       {{0xFFFFFF00, 0xFFFFFFEF}}, {{0xFFFFFFF0, 0xFFFFFFFF}}},
  };
  // Node edges of a survive in both results. Subtracting 0x080-0x17F from two adjacent banks
  // leaves 0x000-0x07F and 0x180-0x1FF as two nodes, and the overlap stays split at 0x0FF/0x100.
  for (const row &r : rows) {
    mem_range *a = nullptr, *b = nullptr;
    for (auto [lo, hi] : r.a) rng_add(&a, lo, hi, 0, 0);
    for (auto [lo, hi] : r.b) rng_add(&b, lo, hi, 0, 0);
    // Both results are new lists: the test frees them and the two inputs separately.
    mem_range *minus = rng_subtract(a, b), *both = rng_overlap(a, b);
    EXPECT_EQ(ranges_of(minus), r.minus) << r.what;
    EXPECT_EQ(ranges_of(both), r.both) << r.what;
    rng_free(minus);
    rng_free(both);
    rng_free(a);
    rng_free(b);
  }
  // The inclusive lengths add up: 0x100 for 0-0xFF plus 0x10 for 0x200-0x20F is 0x110.
  mem_range *total = list_of({{0, 0xFF}, {0x200, 0x20F}});
  EXPECT_EQ(rng_free_total(total), 0x110u);
}

TEST(MemRange, EmitsBoundarySymbolsWithTheEndPlusOne) {
  mem_range *list = list_of({{0x60, 0x7F}});
  // rng_emit_bounds writes to standard output, so the output is captured. Node i becomes
  // __L<name>i for lo and __H<name>i for hi plus one, both in decimal: 0x60-0x7F gives 96 and 128.
  testing::internal::CaptureStdout();
  rng_emit_bounds(list, "data");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\tGLOBAL\t__Ldata0\n__Ldata0\tEQU\t96\n\tGLOBAL\t__Hdata0\n__Hdata0\tEQU\t128\n");
  rng_free(list);

  // The second node ends at 0xFFFFFFFF, so its end plus one is 4294967296. That does not fit in 32
  // bits, and the expected text shows it printed without wrapping to 0.
  list = list_of({{0x10, 0x1F}, {0xFFFFFF00, 0xFFFFFFFF}});
  char *text = nullptr;
  size_t size = 0;
  // open_memstream collects the output in a malloc'd buffer that is only settled at fclose. That
  // is why text is read after fclose and released with free rather than xfree.
  FILE *out = open_memstream(&text, &size);
  rng_emit_bounds_to(out, list, "absbss");
  fclose(out);
  EXPECT_EQ(std::string(text),
            "\tGLOBAL\t__Labsbss0\n__Labsbss0\tEQU\t16\n\tGLOBAL\t__Habsbss0\n__Habsbss0\tEQU\t32\n"
            "\tGLOBAL\t__Labsbss1\n__Labsbss1\tEQU\t4294967040\n"
            "\tGLOBAL\t__Habsbss1\n__Habsbss1\tEQU\t4294967296\n");
  free(text);
  rng_free(list);
}

TEST(MemRange, ReadsNumbersInEveryRadixForm) {
  // malformed is the expected return, nonzero for bad input. rest is where the cursor must point
  // afterwards.
  struct row {
    const char *text;
    int malformed;
    uint32_t value;
    const char *rest;
  } rows[] = {
      {"0FFh-", 0, 255, "-"},      {"0x1F,", 0, 31, ","},   {"0X1fh", 0, 31, ""},
      {"377q", 0, 255, ""},        {"17O", 0, 15, ""},      {"100d", 0, 100, ""},
      {"100", 0, 100, ""},         {"1D", 0, 1, ""},        {"12AB", 1, 0, ""},
      {"FFh", 1, 0, ""},           {"8q", 1, 0, ""},        {"h", 1, 0, ""},
      {"", 1, 0, ""},              {"0x", 1, 0, ""},        {"-5", 1, 0, "-5"},
      {"0FFFFFFFFh", 0, 0xFFFFFFFF, ""},
  };
  // Trailing h means hex and needs a leading digit, so "FFh" is malformed while "0FFh" is 255. A
  // 0x or 0X prefix may also end in h ("0X1fh" is 31). q or O means octal, and d or no suffix
  // means decimal ("1D" is 1). The cursor stops at the first character past the number ("0FFh-"
  // leaves "-"). With "-5" it does not move at all.
  for (const row &r : rows) {
    const char *cursor = r.text;
    uint32_t value = 0;
    EXPECT_EQ(rng_parse_number(&cursor, &value), r.malformed) << r.text;
    if (!r.malformed) {
      EXPECT_EQ(value, r.value) << r.text;
    }
    EXPECT_STREQ(cursor, r.rest) << r.text;
  }
}

// Every class text read by rng_parse_spec prints back through cls_spec_string.
TEST(MemClassText, RangeOptionsPrintBackAsClassTexts) {
  // option is parsed into an empty class, defined is the list expected, and text is what
  // cls_spec_string must print back.
  struct row {
    const char *option;
    ranges defined;
    const char *text;
  } rows[] = {
      {"CODE=0-0FFhx4", {{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x300, 0x3FF}},
       "-ACODE=00h-0FFhx4"},
      {"CODE=0-0FFh*2,200h-2FFh", {{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}},
       "-ACODE=00h-0FFhx3"},
      {"CODE=0-7Fh,100h-1FFh", {{0x00, 0x7F}, {0x100, 0x1FF}}, "-ACODE=00h-07Fh,0100h-01FFh"},
      {"CODE=16-31", {{0x10, 0x1F}}, "-ACODE=010h-01Fh"},
      {"CODE=0x10-0x1F,20h-2Fh,30h-3Fh,40h-4Fh,60h-7Fh",
       {{0x10, 0x1F}, {0x20, 0x2F}, {0x30, 0x3F}, {0x40, 0x4F}, {0x60, 0x7F}},
       "-ACODE=010h-01Fhx4,060h-07Fh"},
      {"CODE=0-0FFhx0,300h-3FFh", {{0x300, 0x3FF}}, "-ACODE=0300h-03FFh"},
      {"CODE=0-0FFhx1", {{0x0, 0xFF}}, "-ACODE=00h-0FFh"},
  };
  // Printing uses hex with an h suffix and a leading zero. Consecutive equal-sized banks fold into
  // the first range plus xN. Example: "0-0FFh*2,200h-2FFh" makes three 0x100 banks, printed as
  // 00h-0FFhx3. The 060h-07Fh range stays apart because a gap precedes it. On input, x0 adds
  // nothing and x1 adds one copy.
  for (const row &r : rows) {
    space_fixture f("code");
    mem_class *cls = f.add("CODE", {});
    rng_parse_spec(cls, r.option);
    EXPECT_EQ(ranges_of(cls_list(cls, RNG_DEFINED)), r.defined) << r.option;
    EXPECT_EQ(taken(cls_spec_string(cls, "-A", "CODE")), r.text) << r.option;
  }
}

// Only free space is printed, meaning defined less used. With bank 0x100-0x1FF used, the three
// free banks print as 00h-0FFh,0200h-02FFhx2.
TEST(MemClassText, WritesFreeRangesWithLoadValueAndPageSize) {
  space_fixture f("code");
  mem_class *banks = f.add("RAM", {{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x300, 0x3FF}},
                           {{0x100, 0x1FF}});
  EXPECT_EQ(taken(cls_spec_string(banks, "-A", "RAM")), "-ARAM=00h-0FFh,0200h-02FFhx2");
  // The prefix goes before the name and may be null or empty.
  EXPECT_EQ(taken(cls_spec_string(banks, nullptr, "RAM")), "RAM=00h-0FFh,0200h-02FFhx2");

  // A load value other than -1 is printed after the range as /value, before any repeat count.
  banks->load = 0x40;
  EXPECT_EQ(taken(cls_spec_string(banks, "", "RAM")), "RAM=00h-0FFh,0200h-02FFh/040hx2");
  mem_class *single = f.add("ONE", {{0x10, 0x1F}});
  single->load = 0x8000;
  EXPECT_EQ(taken(cls_spec_string(single, "", "ONE")), "ONE=010h-01Fh/08000h");

  mem_class *paged = f.add("PAGED", {{0x000, 0x3FF}, {0x800, 0x9FF}});
  // A page size prints each range as lo, end of its first page, hi: 0x000-0x3FF with pages of
  // 0x100 gives 00h-0FFh-03FFh.
  paged->page_size = 0x100;
  EXPECT_EQ(taken(cls_spec_string(paged, "", "PAGED")), "PAGED=00h-0FFh-03FFh,0800h-08FFh-09FFh");

  mem_class *full = f.add("FULL", {{0x0, 0xF}}, {{0x0, 0xF}});
  // A class with no free space prints an empty text, even with a prefix.
  EXPECT_EQ(taken(cls_spec_string(full, "-A", "FULL")), "");
}

// Prints the defined space inside the window lo..hi that is not used. Window 0x100-0x1FF less used
// 0x120-0x12F gives two pieces, and a window outside every defined range gives an empty text. The
// class's own lists are checked afterwards and are unchanged: six 0x100 chunks and the one used
// range.
TEST(MemClassText, BankTextTakesTheWindowLessUsedAndLeavesTheClass) {
  space_fixture f;
  mem_class *ram = f.add("RAM", {}, {{0x120, 0x12F}});
  cls_add_range(ram, RNG_DEFINED, 0x000, 0x5FF, 0x100);
  EXPECT_EQ(taken(bank_spec_string(ram, "-A", "BANK1", 0x100, 0x1FF)),
            "-ABANK1=0100h-011Fh,0130h-01FFh");
  EXPECT_EQ(taken(bank_spec_string(ram, "-A", "BANK9", 0x900, 0x9FF)), "");
  EXPECT_EQ(ranges_of(cls_list(ram, RNG_DEFINED)).size(), 6u);
  EXPECT_EQ(ranges_of(cls_list(ram, RNG_USED)), (ranges{{0x120, 0x12F}}));
}

// Message lines reported while a callback runs.
std::vector<std::string> reported;
// Output hook for the message module; it keeps each reported line in order.
void keep_line(const char *line) { reported.push_back(line); }

std::vector<std::string> messages_of(const std::function<void()> &run) {
  // The message file is loaded once per test program, through a static that is set on the first
  // call; numbered messages need it.
  static bool loaded = msg_load_file(TOVRA_SOURCE_DIR "/dat/en_msgs.txt") != 0;
  EXPECT_TRUE(loaded);
  // Rows in several tests add to one process-wide error count, which row checks read before and
  // after. The limit is set high each time.
  msg_set_error_limit(1000);
  reported.clear();
  msg_set_output_hook(keep_line);
  run();
  msg_set_output_hook(nullptr);
  return reported;
}

TEST(MemRangeOption, BadItemsAreReportedAndWhatCameBeforeIsKept) {
  // number is the text expected in the message line, and kept is the defined list expected
  // afterwards.
  struct row {
    const char *option;
    const char *number;
    ranges kept;
  } rows[] = {
      {"C=G-10h", "(443)", {}},
      {"C=0-0FFh,", "(443)", {{0, 0xFF}}},
      {"C=10h", "(444)", {}},
      {"C=10h+20h", "(444)", {}},
      {"C=10h-G", "(445)", {}},
      {"C=20h-10h", "(445)", {}},
      {"C=0-0FFhxZ", "(448)", {}},
      {"C=0-0FFFFFFFFhx2", "(448)", {}},
      {"C=0-0FFh;1", "(449)", {{0, 0xFF}}},
  };
  // Each bad option gives exactly one message, which contains the expected number, and adds one
  // error to the count. Ranges parsed before the bad item remain: "C=0-0FFh," keeps 0-0xFF, while
  // a bad first item keeps nothing. A count that would run past 0xFFFFFFFF is reported the same
  // way as an unreadable count.
  for (const row &r : rows) {
    space_fixture f;
    mem_class *cls = f.add("C", {});
    uint32_t errors = msg_error_count();
    auto lines = messages_of([&] { rng_parse_spec(cls, r.option); });
    ASSERT_EQ(lines.size(), 1u) << r.option;
    EXPECT_NE(lines[0].find(r.number), std::string::npos) << r.option << ": " << lines[0];
    EXPECT_EQ(msg_error_count(), errors + 1) << r.option;
    EXPECT_EQ(ranges_of(cls_list(cls, RNG_DEFINED)), r.kept) << r.option;
  }
  // The message for text after a range quotes that text, here ";1".
  space_fixture f;
  mem_class *cls = f.add("C", {});
  auto lines = messages_of([&] { rng_parse_spec(cls, "C=0-0FFh;1"); });
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(";1"), std::string::npos) << lines[0];
}

// An option with no addresses is not reported and counted; it ends the process with status 1, so
// it runs as a death test.
TEST(MemRangeOptionDeath, OptionWithoutAddressesIsFatal) {
  space_fixture f;
  mem_class *cls = f.add("C", {});
  EXPECT_EXIT(rng_parse_spec(cls, "C"), testing::ExitedWithCode(1), "Bad spec in memory range");
  EXPECT_EXIT(rng_parse_spec(cls, "C="), testing::ExitedWithCode(1), "Missing address");
}

// ---- Spaces and classes ----

TEST(MemSpace, FindsSpacesAndClassesByName) {
  // ms_new appends, so the first space stays the head. ms_find ignores case ("DATA" finds data),
  // while ms_find_class does not.
  mem_space *spaces = nullptr;
  mem_space *code = ms_new(&spaces, "code", "Program space", 2);
  mem_space *data = ms_new(&spaces, "data", "Data space", 2);
  EXPECT_EQ(spaces, code);
  EXPECT_EQ(code->next, data);
  EXPECT_EQ(ms_find(spaces, "DATA"), data);
  EXPECT_EQ(ms_find(spaces, "eedata"), nullptr);

  mem_class *ram = ms_class_find_or_add(data, "RAM", UNIT_BYTE, -1, 0);
  mem_class *comram = ms_class_find_or_add(data, "COMRAM", UNIT_BYTE, -1, 0);
  // Finding an existing class returns it unchanged: the unit, load and page arguments of the
  // second call are ignored.
  EXPECT_EQ(ms_class_find_or_add(data, "RAM", UNIT_WORD, 5, 0x100), ram);
  EXPECT_EQ(ram->unit, UNIT_BYTE);
  EXPECT_EQ(ram->load, -1);
  EXPECT_EQ(ram->next, comram);
  EXPECT_EQ(ram->space, data);
  EXPECT_EQ(ms_find_class(spaces, "COMRAM"), comram);
  EXPECT_EQ(ms_find_class(spaces, "comram"), nullptr);
  ms_free_list(spaces);
}

TEST(MemSpace, ClassListsJoinOnlyUnchunkedRanges) {
  space_fixture f;
  mem_class *ram = f.add("RAM", {});
  // Chunked additions never join: these two adds give three nodes, even though 0x1FF and 0x200
  // meet.
  cls_add_range(ram, RNG_DEFINED, 0x000, 0x1FF, 0x100);
  cls_add_range(ram, RNG_DEFINED, 0x200, 0x2FF, 0x100);
  EXPECT_EQ(ranges_of(cls_list(ram, RNG_DEFINED)),
            (ranges{{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}}));
  // Unchunked used ranges that meet are merged into one node.
  cls_add_range(ram, RNG_USED, 0x10, 0x1F, 0);
  cls_add_range(ram, RNG_USED, 0x20, 0x2F, 0);
  EXPECT_EQ(ranges_of(cls_list(ram, RNG_USED)), (ranges{{0x10, 0x2F}}));
  // List selectors outside the known ones, 3 and -1 here, are accepted without failing. cls_top
  // still gives the highest defined address, 0x2FF.
  cls_add_range(ram, 3, 0x0, 0xF, 0);
  cls_add_range(ram, -1, 0x0, 0xF, 0);
  EXPECT_EQ(cls_top(ram), 0x2FFu);
  EXPECT_TRUE(rng_contains(0x180, ram));
  EXPECT_FALSE(rng_contains(0x300, ram));
}

TEST(MemSpace, RepeatedRangesCoverEveryPageUpToTheTop) {
  space_fixture f("code");
  mem_class *medium = f.add("MEDIUMCONST", {});
  cls_add_range(medium, RNG_DEFINED, 0x00000, 0x3FFFF, 0x10000);
  // The used range is copied at each 0x10000 step that lies within the defined space. Defined runs
  // to 0x3FFFF, so the copies start at 0, 0x10000, 0x20000 and 0x30000.
  cls_add_ranges_repeated(medium, RNG_USED, 0x0, 0x5FF, 0x10000);
  EXPECT_EQ(ranges_of(cls_list(medium, RNG_USED)),
            (ranges{{0x00000, 0x005FF}, {0x10000, 0x105FF}, {0x20000, 0x205FF}, {0x30000, 0x305FF}}));

  // Stepping 0x8000 from 0xFFFF0000 gives a copy at 0xFFFF8000. The next step would wrap past zero
  // and is not taken.
  mem_class *top = f.add("TOP", {{0xFFFF0000, 0xFFFFFFFF}});
  cls_add_ranges_repeated(top, RNG_USED, 0xFFFF0000, 0xFFFF00FF, 0x8000);
  EXPECT_EQ(ranges_of(cls_list(top, RNG_USED)),
            (ranges{{0xFFFF0000, 0xFFFF00FF}, {0xFFFF8000, 0xFFFF80FF}}));
}

// The defined node that starts at the first address is moved to start at the second. A zero end
// keeps its length, so 0x200-0x2FF becomes 0x300-0x3FF. A nonzero end is used as given. A start
// that matches no node changes nothing.
TEST(MemSpace, MovedRangeKeepsItsSizeOrTakesTheNewEnd) {
  space_fixture f;
  mem_class *cls = f.add("C", {{0x000, 0x0FF}, {0x200, 0x2FF}});
  cls_move_range(cls, 0x200, 0x300, 0);
  EXPECT_EQ(ranges_of(cls_list(cls, RNG_DEFINED)), (ranges{{0x000, 0x0FF}, {0x300, 0x3FF}}));
  cls_move_range(cls, 0x000, 0x400, 0x47F);
  EXPECT_EQ(ranges_of(cls_list(cls, RNG_DEFINED)), (ranges{{0x300, 0x3FF}, {0x400, 0x47F}}));
  cls_move_range(cls, 0x123, 0x0, 0);
  EXPECT_EQ(ranges_of(cls_list(cls, RNG_DEFINED)).size(), 2u);
}

TEST(MemSpace, RestrictedClassSharesTheOtherUsedList) {
  space_fixture f;
  mem_class *big = f.add("BIGRAM", {{0x000, 0x5FF}}, {{0x50, 0x5F}});
  mem_class *small = f.add("SMALL", {{0x100, 0x7FF}}, {{0x700, 0x70F}});
  // With 0, small's defined space is trimmed to what big defines, so 0x100-0x7FF becomes
  // 0x100-0x5FF, and its own used list is kept.
  cls_restrict(small, big, 0);
  EXPECT_EQ(ranges_of(cls_list(small, RNG_DEFINED)), (ranges{{0x100, 0x5FF}}));
  EXPECT_EQ(ranges_of(cls_list(small, RNG_USED)), (ranges{{0x700, 0x70F}}));

  // With 1, small's used list is replaced by big's, and the two classes then share it.
  cls_restrict(small, big, 1);
  EXPECT_EQ(ranges_of(cls_list(small, RNG_USED)), (ranges{{0x50, 0x5F}}));
  // A node added in front of the shared list, or merging its head away,
  // must be seen through both classes.
  cls_add_range(small, RNG_USED, 0x00, 0x0F, 0);
  // This fills the gap between 0x00-0x0F and 0x50-0x5F, so the three merge into one node. Both
  // classes must still see the same head.
  cls_add_range(big, RNG_USED, 0x10, 0x4F, 0);
  EXPECT_EQ(ranges_of(cls_list(big, RNG_USED)), (ranges{{0x00, 0x5F}}));
  EXPECT_EQ(ranges_of(cls_list(small, RNG_USED)), (ranges{{0x00, 0x5F}}));
  cls_add_range(big, RNG_USED, 0x100, 0x1FF, 0);
  // small defines 0x100-0x5FF, which is 0x500 bytes. The shared used list covers 0x100-0x1FF of
  // it, leaving 0x400 free.
  EXPECT_EQ(cls_free_size(small), 0x400u);

  // Clearing big empties the shared list for small too. Once small is cleared, the sharing ends,
  // so an add to small no longer reaches big.
  cls_clear_ranges(big);
  EXPECT_EQ(cls_list(small, RNG_USED), nullptr);
  cls_clear_ranges(small);
  cls_add_range(small, RNG_USED, 0x0, 0x1, 0);
  EXPECT_EQ(cls_list(big, RNG_USED), nullptr);
}

TEST(MemSpace, FreeSpaceQueries) {
  space_fixture f;
  mem_class *cls = f.add("C", {{0x000, 0x0FF}, {0x100, 0x1FF}}, {{0x10, 0x1F}});
  // Defined 0x000-0x1FF, less used 0x10-0x1F and reserved 0x180-0x1FF, leaves free pieces at
  // 0x00-0x0F, 0x20-0xFF and 0x100-0x17F. Node edges are kept, so the largest piece is 0x20-0xFF,
  // not 0x20-0x17F.
  cls_add_range(cls, RNG_RESERVED, 0x180, 0x1FF, 0);
  mem_range largest = cls_largest_free(cls);
  EXPECT_EQ(std::make_pair(largest.lo, largest.hi), std::make_pair(0x20u, 0xFFu));
  EXPECT_EQ(cls_lowest_free(cls), 0x0u);
  // cls_free_top gives 0x1FF and cls_free_size gives 0x200 less the 0x10 used. So these two count
  // reserved space as free, while cls_free_chunks does not.
  EXPECT_EQ(cls_free_top(cls), 0x1FFu);
  EXPECT_EQ(cls_free_size(cls), 0x1F0u);
  mem_range *chunks = cls_free_chunks(cls);
  EXPECT_EQ(ranges_of(chunks), (ranges{{0x00, 0x0F}, {0x20, 0xFF}, {0x100, 0x17F}}));
  rng_free(chunks);

  // When two free pieces are the same size, the lower one is chosen.
  mem_class *equal = f.add("EQ", {{0x00, 0x0F}, {0x20, 0x2F}});
  largest = cls_largest_free(equal);
  EXPECT_EQ(largest.lo, 0x00u);
  // ms_free_size adds up every class in the space: 0x1F0 from C and 0x20 from EQ.
  EXPECT_EQ(ms_free_size(f.space), 0x1F0u + 0x20u);

  // A class with nothing defined gives a largest range of 0..0xFFFFFFFF, a lowest free address of
  // 0xFFFFFFFF and a top of 0. A null class has a free size of 0.
  mem_class *none = f.add("NONE", {});
  largest = cls_largest_free(none);
  EXPECT_EQ(std::make_pair(largest.lo, largest.hi), std::make_pair(0u, 0xFFFFFFFFu));
  EXPECT_EQ(cls_lowest_free(none), 0xFFFFFFFFu);
  EXPECT_EQ(cls_free_top(none), 0u);
  EXPECT_EQ(cls_free_size(nullptr), 0u);
  // percent gives 0 for a zero total instead of dividing by it.
  EXPECT_EQ(percent(25, 200), 12.5);
  EXPECT_EQ(percent(25, 0), 0.0);
}

// free lists the class's defined ranges, all of them free.
TEST(MemSpace, AllocationPrefersAnExactFitAndMarksEveryClass) {
  struct row {
    const char *what;
    ranges free;
    uint32_t size;
    int action, from_top;
    bool found;
    uint32_t lo, hi;
  } rows[] = {
      {"exact fit", {{0x20, 0x2F}, {0x40, 0x7F}}, 16, ALLOC_USE, 0, true, 0x20, 0x2F},
      {"exact fit after a larger range", {{0x00, 0x3F}, {0x40, 0x4F}}, 16, ALLOC_USE, 0, true, 0x40, 0x4F},
      {"low end of the first larger", {{0x00, 0x07}, {0x40, 0x7F}}, 16, ALLOC_RESERVE, 0, true, 0x40, 0x4F},
      {"high end when asked", {{0x00, 0x07}, {0x40, 0x7F}}, 16, ALLOC_USE, 1, true, 0x70, 0x7F},
      {"query returns the range found", {{0x00, 0x07}, {0x40, 0x7F}}, 16, ALLOC_QUERY, 0, true, 0x40, 0x7F},
      {"nothing large enough", {{0x00, 0x07}, {0x40, 0x4F}}, 17, ALLOC_USE, 0, false, 0, 0},
  };
  // A free range of exactly the size asked for wins, even over a larger one found first. Otherwise
  // the first larger range gives the block from its low end, or from its high end when from_top is
  // set. ALLOC_QUERY returns the whole range found and marks nothing.
  for (const row &r : rows) {
    space_fixture f;
    mem_class *cls = f.add("RAM", r.free);
    mem_class *other = f.add("BIGRAM", {{0x00, 0xFF}});
    mem_range *block = cls_allocate(f.space, cls, r.size, r.action, r.from_top);
    ASSERT_EQ(block != nullptr, r.found) << r.what;
    if (!block) continue;
    EXPECT_EQ(std::make_pair(block->lo, block->hi), std::make_pair(r.lo, r.hi)) << r.what;
    ranges marked = r.action == ALLOC_QUERY ? ranges{} : ranges{{r.lo, r.hi}};
    // USE and RESERVE mark the block in the list selected by the action's own value, and they do
    // so in every class of the space, including the unrelated BIGRAM.
    int list = r.action == ALLOC_QUERY ? RNG_USED : r.action;
    for (mem_class *c : {cls, other})
      EXPECT_EQ(ranges_of(cls_list(c, list)), marked) << r.what << " " << c->name;
    rng_free(block);
  }

  space_fixture f;
  mem_class *cls = f.add("RAM", {{0x20, 0x2F}});
  // A zero-size request still returns a block at the start of free space, but it marks nothing.
  mem_range *empty = cls_allocate_simple(f.space, cls, 0, ALLOC_USE);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->lo, 0x20u);
  EXPECT_EQ(cls_list(cls, RNG_USED), nullptr);
  rng_free(empty);
  // Reservations count against later requests: two 8-byte reservations fill 0x20-0x2F, the second
  // at 0x28, and a further 1-byte request finds nothing.
  mem_range *first = cls_allocate_simple(f.space, cls, 8, ALLOC_RESERVE);
  mem_range *second = cls_allocate_simple(f.space, cls, 8, ALLOC_RESERVE);
  EXPECT_EQ(second->lo, 0x28u);
  EXPECT_EQ(cls_allocate_simple(f.space, cls, 1, ALLOC_USE), nullptr);
  rng_free(first);
  rng_free(second);
}

// An action value outside the known ones ends the process with status 1.
TEST(MemSpaceDeath, UnknownAllocationActionIsFatal) {
  space_fixture f;
  mem_class *cls = f.add("RAM", {{0x20, 0x2F}});
  EXPECT_EXIT(cls_allocate(f.space, cls, 1, 4, 0), testing::ExitedWithCode(1), "Illegal action");
}

TEST(MemSpace, ReservedRangesAreReleasedAsUsedOrDropped) {
  space_fixture f;
  mem_class *a = f.add("A", {{0x00, 0xFF}});
  mem_class *b = f.add("B", {{0x00, 0xFF}}, {{0x80, 0x8F}});
  cls_add_range(a, RNG_RESERVED, 0x10, 0x1F, 0);
  cls_add_range(b, RNG_RESERVED, 0x90, 0x9F, 0);
  // Every class's reserved ranges become used in all classes of the space, and the reserved lists
  // are emptied. A gets B's 0x90-0x9F as well as its own range. In B, 0x90-0x9F merges with its
  // used 0x80-0x8F.
  ms_release_reserved(f.space);
  EXPECT_EQ(ranges_of(cls_list(a, RNG_USED)), (ranges{{0x10, 0x1F}, {0x90, 0x9F}}));
  EXPECT_EQ(ranges_of(cls_list(b, RNG_USED)), (ranges{{0x10, 0x1F}, {0x80, 0x9F}}));
  EXPECT_EQ(cls_list(a, RNG_RESERVED), nullptr);
  EXPECT_EQ(cls_list(b, RNG_RESERVED), nullptr);

  cls_add_range(a, RNG_RESERVED, 0x40, 0x4F, 0);
  // ms_clear_list2 drops the reserved ranges without adding them to the used lists, so A keeps its
  // two used nodes.
  ms_clear_list2(f.space);
  EXPECT_EQ(cls_list(a, RNG_RESERVED), nullptr);
  EXPECT_EQ(ranges_of(cls_list(a, RNG_USED)).size(), 2u);

  // Every list of every class is emptied, from RNG_DEFINED through RNG_RESERVED, and the space's
  // reset flag is set.
  ms_reset(f.space);
  EXPECT_TRUE(f.space->reset);
  for (mem_class *c : {a, b})
    for (int list = RNG_DEFINED; list <= RNG_RESERVED; list++) EXPECT_EQ(cls_list(c, list), nullptr);
}

TEST(MemSpace, CopiesAreIndependentAndEntriesCanBeReplaced) {
  mem_space *spaces = nullptr;
  mem_space *code = ms_new(&spaces, "code", "Program space", 2);
  mem_space *data = ms_new(&spaces, "data", "Data space", 2);
  mem_space *eedata = ms_new(&spaces, "eedata", "EEPROM space", 2);
  mem_class *ram = ms_class_find_or_add(data, "RAM", UNIT_BYTE, 7, 0x100);
  cls_add_range(ram, RNG_DEFINED, 0x00, 0xFF, 0);
  cls_add_range(ram, RNG_USED, 0x10, 0x1F, 0);
  psect_set(data, "bss", UNIT_BYTE, "RAM", 0x20, 0x20, 4);

  // The copy is deep: each copied class points at its copied space and keeps its load and page
  // size, and the psect records come along too. Adding to a copied list leaves the original
  // unchanged.
  mem_space *copy = ms_copy_list(spaces);
  mem_class *ram_copy = ms_find_class(copy, "RAM");
  ASSERT_NE(ram_copy, nullptr);
  EXPECT_EQ(ram_copy->space, copy->next);
  EXPECT_EQ(ram_copy->load, 7);
  EXPECT_EQ(ram_copy->page_size, 0x100u);
  EXPECT_STREQ(copy->next->psects->class_text, "RAM");
  cls_add_range(ram_copy, RNG_USED, 0x80, 0x8F, 0);
  EXPECT_EQ(ranges_of(cls_list(ram, RNG_USED)), (ranges{{0x10, 0x1F}}));

  // A class chain can also be copied on its own, with its range lists, and freed separately.
  mem_class *chain = cls_copy_chain(data->classes);
  EXPECT_EQ(ranges_of(cls_list(chain, RNG_USED)), (ranges{{0x10, 0x1F}}));
  cls_free_chain(chain);

  // Put the copied data space back in place of the original one.
  mem_space *data_copy = copy->next;
  // The copy is unlinked from its own list first, so spaces and copy share no nodes when each list
  // is freed.
  copy->next = data_copy->next;
  data_copy->next = nullptr;
  // data_copy is spliced in where data was, and it takes over data's link to eedata.
  ms_replace_entry(&spaces, data, data_copy);
  EXPECT_EQ(spaces->next, data_copy);
  EXPECT_EQ(data_copy->next, eedata);
  EXPECT_EQ(ms_find_class(spaces, "RAM"), ram_copy);
  // Removing the head moves spaces on to the next entry.
  ms_remove_entry(&spaces, code);
  EXPECT_EQ(spaces, data_copy);
  ms_free_list(spaces);
  ms_free_list(copy);
}

// ---- Psect usage records ----

struct psect_row {
  // One psect record reduced to the fields compared; a null class text shows as "-".
  std::string name, class_text;
  uint32_t link, length;
};

std::vector<psect_row> psects_of(const mem_space *space) {
  std::vector<psect_row> out;
  for (const psect_usage *p = space->psects; p; p = p->next)
    out.push_back({p->name, p->class_text ? p->class_text : "-", p->link, p->length});
  return out;
}

// gtest uses this equality to compare psect_row vectors.
bool operator==(const psect_row &a, const psect_row &b) {
  return a.name == b.name && a.class_text == b.class_text && a.link == b.link && a.length == b.length;
}

// gtest finds PrintTo through argument-dependent lookup and uses it to print rows in failure
// messages.
void PrintTo(const psect_row &r, std::ostream *os) {
  *os << r.name << "/" << r.class_text << "@" << r.link << "+" << r.length;
}

// A record of length 0 is filled by the next call with the same name. A name whose record already
// has a length gets a second record right after it, ahead of bss. A zero-length call changes only
// the class text, so bss keeps UNIT_BYTE. A null class text takes the class of the record named by
// the stem before trailing digits, so text12 gets CODE.
TEST(PsectUsage, RecordsAreUpdatedOrAddedAfterTheirNamesake) {
  space_fixture f;
  psect_set(f.space, "text", UNIT_BYTE, "CODE", 0, 0, 0);
  psect_set(f.space, "bss", UNIT_BYTE, "RAM", 0x60, 0x60, 0x10);
  psect_set(f.space, "text", 0, nullptr, 0x100, 0x100, 0x40);  // fills the empty record
  psect_set(f.space, "text", 0, nullptr, 0x200, 0x200, 0x20);  // a second part
  psect_set(f.space, "bss", UNIT_BIT, "COMRAM", 0, 0, 0);      // renames the class only
  psect_set(f.space, "text12", 0, nullptr, 0x300, 0x300, 8);   // class from its stem
  psect_set(f.space, "data_2", 0, nullptr, 0x80, 0x80, 2);     // "_2" is no number suffix
  EXPECT_EQ(psects_of(f.space), (std::vector<psect_row>{{"text", "CODE", 0x100, 0x40},
                                                        {"text", "CODE", 0x200, 0x20},
                                                        {"bss", "COMRAM", 0x60, 0x10},
                                                        {"text12", "CODE", 0x300, 8},
                                                        {"data_2", "-", 0x80, 2}}));
  // ms_value_of gives a record's unit, and 0 for an unknown name.
  EXPECT_EQ(ms_value_of(f.space, "bss"), UNIT_BYTE);
  EXPECT_EQ(ms_value_of(f.space, "text12"), 0);
  EXPECT_EQ(ms_value_of(f.space, "nothing"), 0);
  // Trailing digits are dropped before the lookup: bss7 finds bss. rbss has no such record.
  EXPECT_STREQ(psect_stem_text(f.space->psects, "bss7"), "COMRAM");
  EXPECT_EQ(psect_stem_text(f.space->psects, "rbss"), nullptr);
}

TEST(PsectUsage, SortIsStableAndUnitsRoundUp) {
  space_fixture f;
  psect_set(f.space, "a", UNIT_BYTE, "X", 0x30, 0x300, 10);
  psect_set(f.space, "b", UNIT_WORD, "X", 0x10, 0x100, 1);
  psect_set(f.space, "c", UNIT_BIT, "X", 0x20, 0x100, 2);
  psect_set(f.space, "d", UNIT_NIBBLE, "X", 0x10, 0x200, 1);
  auto names = [&] {
    std::string s;
    for (const psect_usage *p = f.space->psects; p; p = p->next) s += p->name;
    return s;
  };
  // Ties keep their current order. By link, b and d are both 0x10 and stay in insertion order. By
  // length, b and d tie at 1 and keep the order the load sort left.
  psect_sort(f.space, PSECT_BY_LINK);
  EXPECT_EQ(names(), "bdca");
  psect_sort(f.space, PSECT_BY_LOAD);
  EXPECT_EQ(names(), "bcda");
  psect_sort(f.space, PSECT_BY_LENGTH);
  EXPECT_EQ(names(), "bdca");
  // 10 bytes, 2 bits, 1 nibble, and 1 address of words counting as a word.
  EXPECT_EQ(psect_units_total(f.space), 10u + 2u + 1u + 1u);
  psect_set(f.space, "e", UNIT_WORD, "X", 0, 0, 2);  // 3 addresses: still one word
  EXPECT_EQ(psect_units_total(f.space), 10u + 2u + 1u + 1u);
  psect_set(f.space, "f", UNIT_WORD, "X", 0, 0, 1);
  EXPECT_EQ(psect_units_total(f.space), 10u + 2u + 1u + 2u);
}

}  // namespace
