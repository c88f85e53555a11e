/*
 * Tests the tallik cross-reference lister, first through xref_pattern_match and then by running
 * the staged program in a scratch directory on hand-written raw reference files. The end-to-end
 * tests check the exit status, stderr, stdout and any written listing. The fixture writes two raw
 * files and a stop list before each test and passes fixed switches, so each test adds only its own
 * options. Expected pages are built with header(), whose text must match the program's page
 * heading byte for byte.
 */
#include "listing/tallik.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/test_support.h"

namespace {

// The cases show that a digit in the pattern stands for any one digit and that the name need only
// start with the pattern, so "LBL7x" matches while the shorter "LBL" and an empty pattern match
// nothing.
TEST(TallikPattern, DigitsMatchAnyDigitAndThePatternIsAPrefix) {
  struct {
    const char *pattern;
    const char *name;
    bool match;
  } cases[] = {
      {"LBL0", "LBL0", true},   {"LBL0", "LBL7x", true}, {"LBL0", "LBLx", false},
      {"LBL0", "LBL", false},   {"", "anything", false}, {"_", "_main", true},
      {"a1b", "a9b_c", true},   {"a1b", "a9c", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(xref_pattern_match(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// Two raw files as the parser appends them: one source with an include and
// a return to the source, a file left out with -F, a second translation unit.
const char *const first_raw =
    "~main.c\n"
    "main 3\n"
    "x 5\n"
    "#x 2\n"
    "foo 7\n"
    "~util.h\n"
    "#foo 1\n"
    "x 4\n"
    "main 8\n"
    "~main.c\n"
    "foo 9\n"
    "#main 3\n"
    "~skip/sys.h\n"
    "x 1\n"
    "#hidden 2\n"
    "foo 40\n";
// LBL1 and LBL22 match the -XLBL0 pattern and are left out of the listing, while LBLx has a letter
// where the digit should be and stays.
const char *const second_raw =
    "~util.c\n"
    "#foo 2\n"
    "foo 2\n"
    "x 10\n"
    "LBL1 3\n"
    "LBL22 4\n"
    "LBLx 5\n";

// For "xref" at width 80, pad is 80-4-38 = 38, so "Page" is right-justified in 38 columns; the two
// leading and three trailing newlines are the five header lines the page-length tests count.
std::string header(const std::string &heading, int page, int width = 80) {
  char buf[256];
  int pad = width - (int)heading.size() - 38;
  snprintf(buf, sizeof buf, "\n\nCross reference listing: %s%*s %3d\n\n\n", heading.c_str(),
           pad, "Page", page);
  return buf;
}

class TallikListing : public testing::Test {
 protected:
  std::string dir = make_scratch_dir("listing-");
  void SetUp() override {
    write_file(dir + "/a.crf", first_raw);
    write_file(dir + "/b.crf", second_raw);
    // Leading blanks and the blank tab-only line are ignored, so only x is stopped and it never
    // appears in any listing.
    write_file(dir + "/stop", "  x\n\t\n");
  }
  run_result tallik(const std::string &options) {
    return run_in(dir, staged_program("tallik") + " -Fskip/ -XLBL0 -Sstop -Hxref " + options +
                           " a.crf b.crf");
  }
};

// Symbols sort by byte value (LBLx before foo), files under a symbol by name, and both inputs
// merge; a definition and a reference on the same line collapse into one entry marked '#', as with
// "#foo 2"/"foo 2" giving "2#". x is stopped, and everything from skip/ (hidden, foo 40) is left
// out.
TEST_F(TallikListing, SortsMergesMarksAndLeavesOut) {
  run_result r = tallik("");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, header("xref", 1) +
                       "LBLx    util.c      5 \n"
                       "\n"
                       "foo     main.c      7     9 \n"
                       "        util.c      2#\n"
                       "        util.h      1#\n"
                       "\n"
                       "main    main.c      3#\n"
                       "        util.h      8 \n"
                       "\f");
}

TEST_F(TallikListing, BreaksPagesAtTheLengthGiven) {
  // Length 12 leaves room for the five header lines and two more.
  run_result r = tallik("-L12");
  EXPECT_EQ(r.status, 0) << r.err;
  // Each page takes two listing lines, counting the blank separators; foo's three file lines
  // continue onto page 3 without its name, and the last symbol has no trailing blank line.
  EXPECT_EQ(r.out, header("xref", 1) + "LBLx    util.c      5 \n\n\f" +
                       header("xref", 2) + "foo     main.c      7     9 \n        util.c      2#\n\f" +
                       header("xref", 3) + "        util.h      1#\n\n\f" +
                       header("xref", 4) + "main    main.c      3#\n        util.h      8 \n\f");
}

// Name and file take 16 columns and each number 6, so one number fills 22 columns and a second
// would need 28 > 24; 9 moves to a continuation line indented to the number column. header() is
// not used because its pad would be 24-4-38 = -18.
TEST_F(TallikListing, WrapsLineNumbersAtThePageWidth) {
  run_result r = tallik("-p24 -O" + dir + "/out.lst");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  std::string page = read_file(dir + "/out.lst");
  EXPECT_NE(page.find("Cross reference listing: xref Page   1\n"), std::string::npos) << page;
  EXPECT_NE(page.find("foo     main.c      7 \n"
                      "                    9 \n"
                      "        util.c      2#\n"),
            std::string::npos)
      << page;
}

TEST_F(TallikListing, HeadingDefaultsToTheFirstInputName) {
  run_result r = run_in(dir, staged_program("tallik") + " b.crf");
  EXPECT_EQ(r.status, 0) << r.err;
  // Without -H the heading is the first input's name.
  EXPECT_EQ(r.out.substr(0, header("b.crf", 1).size()), header("b.crf", 1));
}

TEST(TallikPages, AFullPageCarriesSixtyOneLines) {
  std::string dir = make_scratch_dir("listing-");
  std::string raw = "~f.c\n";
  for (int i = 0; i < 100; i++) raw += "sym" + std::to_string(1000 + i) + " " + std::to_string(i + 1) + "\n";
  write_file(dir + "/x.crf", raw);
  run_result r = run_in(dir, staged_program("tallik") + " x.crf");
  ASSERT_EQ(r.status, 0) << r.err;
  // 100 symbols with blank lines between them make 199 lines over four pages.
  std::vector<int> lines_per_page;
  int lines = 0;
  // The count includes the header's five newlines and resets at each form feed; ending at zero
  // shows the output ends with a form feed.
  for (char c : r.out) {
    if (c == '\n') lines++;
    if (c == '\f') {
      lines_per_page.push_back(lines);
      lines = 0;
    }
  }
  EXPECT_EQ(lines, 0);
  // 199 lines at 56 listing lines per page (61 minus the header) fill three pages and leave 31,
  // which is 36 with the header.
  EXPECT_EQ(lines_per_page, (std::vector<int>{61, 61, 61, 36}));
  EXPECT_EQ(r.out.find(header("x.crf", 4)) != std::string::npos, true);
}

TEST(TallikInput, DamagedRecordsAreSkippedWithoutHarm) {
  std::string dir = make_scratch_dir("listing-");
  std::string raw = std::string("orphan 4\n\n#\n# 5\nnoline\nname x12\n") +
                    "~f.c\r\nok 7\r\n" + std::string("bin\0ary 3\n", 11) + "\xff\xfe 9\n" +
                    "big 99999999999999999999\n" + std::string(5000, 'L') + " 1\n";
  write_file(dir + "/bad.crf", raw);
  run_result r = run_in(dir, staged_program("tallik") + " -Hh -P30000 bad.crf");
  EXPECT_EQ(r.status, 0) << r.err;
  // A reference before any file line still lists, the CR is stripped from the file name and a
  // 5000-character name survives; names with a NUL, with no line number or with an overflowing
  // line number are dropped.
  EXPECT_NE(r.out.find("orphan"), std::string::npos);
  EXPECT_NE(r.out.find("f.c"), std::string::npos);
  EXPECT_EQ(r.out.find("f.c\r"), std::string::npos);
  EXPECT_NE(r.out.find(std::string(5000, 'L')), std::string::npos);
  EXPECT_EQ(r.out.find("bin"), std::string::npos);
  EXPECT_EQ(r.out.find("noline"), std::string::npos);
  EXPECT_EQ(r.out.find("big"), std::string::npos);
}

TEST(TallikInput, ManyReferencesToOneNameAreWarnedAboutAndKept) {
  std::string dir = make_scratch_dir("listing-");
  std::string raw = "~f.c\n";
  for (int i = 1; i <= 5500; i++) raw += "hot " + std::to_string(i) + "\n";
  write_file(dir + "/hot.crf", raw);
  run_result r = run_in(dir, staged_program("tallik") + " -P60000 -L100000 hot.crf");
  EXPECT_EQ(r.status, 0) << r.err;
  // Message 674 is raised, yet every reference stays, down to the last two.
  EXPECT_NE(r.err.find(msg_tag(674)), std::string::npos) << r.err;
  EXPECT_NE(r.out.find(" 5499  5500 \n"), std::string::npos);
}

TEST(TallikProgram, CommandLineOutcomes) {
  struct {
    const char *args;
    int status;
    const char *in_err;
  } cases[] = {
      {"", 1, "Usage: tallik [-Ooutfile] [-Sstoplist] input_file ...\n"},
      {"-W3 ok.crf", 0, "Unrecognized switch -W3\n"},
      {"-Snostop ok.crf", 0, "Can't open stoplist file nostop\n"},
      {"missing.crf", 1, "(141)"},
      {"ok.crf missing.crf", 1, "(141)"},
      {"-Onodir/out ok.crf", 1, "(141)"},
      {"-O/dev/full ok.crf", 1, "(3261)"},
      {"-Ook.crf ok.crf", 1, "(3260)"},  // the listing would empty its own input
      {"/dev/full", 1, "(3283)"},  // endless zeros: refused, not read for ever
  };
  std::string dir = make_scratch_dir("listing-");
  write_file(dir + "/ok.crf", "~a.c\nv 1\n");
  for (const auto &c : cases) {
    // The timeout bounds any run that keeps reading an endless input such as /dev/full.
    run_result r = run_in(dir, "timeout 20 " + staged_program("tallik") + " " + c.args);
    EXPECT_EQ(r.status, c.status) << c.args;
    EXPECT_NE(r.err.find(c.in_err), std::string::npos) << c.args << ": " << r.err;
  }
  // The refused -Ook.crf run must leave its input untouched.
  EXPECT_EQ(read_file(dir + "/ok.crf"), "~a.c\nv 1\n");
  run_result r = run_in(dir, staged_program("tallik") + " --ver");
  EXPECT_EQ(r.status, 0);
}

}  // namespace
