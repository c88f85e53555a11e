// The C corpus: small programs under tests/c, one area of C each, compiled
// by tovra18 for an 18F452 and run in gpsim. The same program built by the
// host's C compiler, stopped by a timer in its final loop, gives the values
// its volatile objects must hold: both runs must agree byte for byte.
// Programs keep to what both compilers read alike: int as the target's 16
// bits (the host build renames it short), long as its 32 bits (the host
// build reads it as a type of 32 bits), main declared void. A program of
// what the host does not have (bit objects, a chip's registers) gives the
// values its objects must hold instead. A program may be built again with
// options of tovra18's and the host defines that say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

struct object {
  const char *name;  // as in C
  unsigned size;     // bytes
};

struct corpus_case {
  const char *file;  // under tests/c; a program of several files names them all, main's first
  unsigned cycles;   // enough for the program to reach its final loop
  std::vector<object> objects;
  const char *chip = "18F452";
  std::vector<unsigned> expected = {};  // the objects' bytes, when the host cannot build the program
  const char *options = "";             // tovra18's, for a build of its own
  const char *host_defines = "";        // the host build's, to match it
  const char *sim = nullptr;            // the chip gpsim runs it as; null: the chip built for
  bool from_objects = true;             // also run from an object library of its own (below)
};

const std::vector<object> float_results = {{"hash", 24}, {"fr", 102}, {"dr", 24}, {"cmp", 6},
                                           {"ints", 40}, {"small", 4}, {"out", 120}};

const std::vector<object> const_results = {{"ri", 48}, {"rl", 12}, {"rb", 8}};
const std::vector<object> value_results = {{"ri", 20}, {"rl", 8}, {"rb", 12}, {"rs", 14}, {"rt", 20}};
const std::vector<unsigned> typename_values = {2, 0, 2, 0, 3, 0, 9, 0, 2, 0, 4, 0, 2, 0, 0, 0, 10, 0, 21, 0, 5, 0, 27, 0};
const std::vector<object> library_results = {{"lens", 24},  {"ends", 10},  {"errs", 10}, {"signs", 10},
                                             {"small", 20}, {"counts", 8}, {"out", 112}};

// What C gives library.c (the host's headers cannot be read with a 16-bit
// int): each value as the program's objects hold it.
std::vector<unsigned> library_values() {
  std::vector<unsigned> v = {2, 1, 0, 0, 0, 4, 3, 2, 1, 0, 1, 0, 0, 0, 0,  // strlen into grid
                             4, 3, 2, 1, 0, 1,                             // into rom_grid
                             5, 4, 3};                                     // wide and grid + 1
  for (unsigned end : {5, 5, 4, 3, 1, 20, 21, 21, 5, 2}) v.push_back(end);
  for (unsigned err : {0, 0, 0, 0, 0, 34, 34, 34, 0, 0}) v.push_back(err);  // ERANGE on overflow
  for (unsigned sign : {1, 2, 1, 1, 1, 1, 2, 1, 1, 0}) v.push_back(sign);
  for (unsigned small : {12345u, 0xFFB3u, 0x1Fu, 077u, 35u, 0xFFFFu, 0u, 0xFFFFu, 32767u, 0u}) {
    v.push_back(small & 0xFF);
    v.push_back(small >> 8);
  }
  for (unsigned count : {9, 16, 17, 11, 19, 16, 102, 0}) v.push_back(count);
  std::string out = "+5| 6|-7|0xff|010|BEEF|0|ab|    42|43    |  007||%|Q|65535|-32767|-0012|     abc|x  |xy|"
                    "0,111,222,333,";
  out.resize(112, '\0');
  for (char c : out) v.push_back(uint8_t(c));
  return v;
}
// What ownprintf.c leaves (the host has a printf of its own).
const std::vector<unsigned> ownprintf_values = [] {
  std::string text = "x=-42,00017";
  text.resize(16, '\0');
  std::string more = "7-q";
  more.resize(8, '\0');
  std::vector<unsigned> v(text.begin(), text.end());
  v.insert(v.end(), more.begin(), more.end());
  v.push_back(11);
  v.push_back(3);
  return v;
}();
// What oldlib.c leaves (the host's string.h does not take a 16-bit int).
const std::vector<object> oldlib_results = {{"r", 12}, {"lens", 4}, {"line", 4}, {"written", 1}};
const std::vector<unsigned> oldlib_values = {'p', 'i', 'c', '1', '8', '-', '-', '-', '-', '-', 0, 0,
                                             5,   0,   5,   0,   'n', '=', '5', 0,   3};
const char *const cmdmacros_defines = "'-DTWICE(x)=((x)*2)' '-DSUM(a,b)=((a)+(b))' '-DONE(x)'";
// Cases passed per group, then the first wrong output (none).
const std::vector<object> printfrt_results = {{"passed", 6}, {"bad", 24}};
const std::vector<unsigned> printfrt_values = [] {
  std::vector<unsigned> v = {51, 15, 12, 12, 6, 5};
  v.resize(30, 0);
  return v;
}();
const std::vector<unsigned> printfrt_float_values = [] {
  std::vector<unsigned> v = {29, 2, 6};
  v.resize(30, 0);
  return v;
}();
const std::vector<unsigned> printfwrap_values = [] {
  std::vector<unsigned> v = {5};
  v.resize(17, 0);
  return v;
}();
const std::vector<object> oldcalls_results = {{"r", 16}, {"ri", 10}};
// What mixedstores.c leaves: the host would fault on its stores into
// const objects, which the target skips.
const std::vector<object> mixedstore_results = {{"rc", 8}, {"ri", 24}, {"rl", 16}, {"ram", 4}, {"longs", 8}};
const std::vector<unsigned> mixedstore_values = {
    'a', 'y', 'z', 'a', 'q', 'v', 'e', 'q',                               // rc
    10,  0,   1,   0,   123, 0,   7,   0,   21, 0, 119, 0,                // ri, from program memory
    15,  0,   15,  0,   123, 0,   5,   0,   56, 0, 118, 0,                // ri, from RAM
    6,   0,   0,   0,   8,   0,   0,   0,   5,  0, 1,   0, 5, 0, 1, 0,    // rl
    'q', 'v', 'e', 0,                                                     // ram
    4,   0,   1,   0,   5,   0,   1,   0};                                // longs
const std::vector<unsigned> oldcalls_values = {1,  'z', 'a', 'b', 0, 'm', 'm', 0, 'A', 'b', 'x', 1, 1,
                                               1,  'b', 1,   20, 0, 30, 0, 10, 0,   2,   0, 5,   0};
const std::vector<object> cover_results = {{"rb", 32}, {"rw", 40}, {"rl", 52}, {"rc", 6}};
// sizeof over each operator's result, then truth values used as numbers.
const std::vector<object> sizeof_results = {{"sizes", 56}, {"truth", 16}};
const std::vector<unsigned> sizeof_values = {
    2, 2, 2, 2, 2, 2, 4, 5, 1, 4, 2,                    // unary
    2, 2, 2, 2, 2, 2, 2,                                // comparisons, logical
    2, 4, 2, 4, 2, 3, 2, 2,                             // arithmetic
    2, 4, 2, 5,                                         // conditionals
    1, 2, 1, 4, 1,                                      // commas, assignments
    1, 4, 1, 3,                                         // casts
    1, 4, 5,                                            // calls
    4, 1, 1,                                            // string literals
    5, 12, 12, 4, 15, 4, 1, 1, 4, 22, 55,               // arrays, constants, count
    0xFE, 0xFF, 0xFF, 0xFF, 8, 0, 1, 0, 2, 0, 0xFF, 0xFF, 44, 1, 1, 1};
const std::vector<object> bigrom_results = {{"r", 8}, {"cmp", 8}, {"calls", 16}, {"text", 8}, {"words", 8}, {"steps", 5}, {"more", 12}};

const corpus_case corpus[] = {
    {"fib.c", 5000, {{"fib", 12}}},
    {"compare.c", 20000,
     {{"eq", 1}, {"ne", 1}, {"lt", 1}, {"le", 1}, {"gt", 1}, {"ge", 1}, {"slt", 1}, {"sle", 1}, {"sgt", 1},
      {"sge", 1}, {"sgt5", 1}, {"uge128", 1}, {"truth", 6}}},
    {"ranges.c", 100000, {{"rc", 7}, {"ru", 7}, {"ri", 7}, {"rui", 7}, {"rl", 7}, {"rul", 7}}},
    {"ops.c", 5000,
     {{"r_sub", 1}, {"r_and", 1}, {"r_or", 1}, {"r_xor", 1}, {"r_not", 1}, {"r_shl", 1}, {"r_shr", 1},
      {"r_neg", 1}, {"r_sar", 1}, {"c_and", 1}, {"c_or", 1}, {"c_not", 1}, {"c_mix", 1}}},
    {"words.c", 5000, {{"usum", 2}, {"udiff", 2}, {"ucount", 2}, {"ssum", 2}, {"sdiff", 2}, {"scount", 2}}},
    {"ptr.c", 5000, {{"dst", 6}, {"total", 1}}},
    {"calls.c", 5000, {{"b1", 1}, {"b2", 1}, {"b3", 1}, {"b4", 1}, {"steps", 1}, {"wr", 4}, {"first", 2}, {"sg", 4}}},
    {"args.c", 40000, {{"r1", 1}, {"r2", 1}, {"r3", 1}, {"w1", 2}, {"w2", 2}, {"w3", 2}, {"w4", 2}}},
    {"shifts.c", 20000, {{"w", 20}, {"s", 10}, {"b", 4}, {"bc", 6}, {"pw", 6}}},
    {"wideshifts.c", 200000,
     {{"ul", 128}, {"sl", 128}, {"ll", 128}, {"il", 128}, {"uw", 32}, {"sw", 32}, {"lw", 32}, {"rot", 96}}},
    {"rotations.c", 200000,
     {{"lv", 124}, {"rv", 124}, {"cl", 124}, {"cr", 124}, {"own", 16}, {"odd", 16}, {"wl", 30}, {"wr", 30},
      {"wc", 30}, {"bl", 7}, {"br", 7}, {"bc", 2}}},
    // Rotations written back into elements, members and objects reached
    // through pointers, at every width, each checked by the program itself.
    {"rotplaces.c", 400000, {{"ok", 20}}, "18F452", std::vector<unsigned>(20, 1)},
    {"rotplaces.c", 400000, {{"ok", 20}}, "18F4620", std::vector<unsigned>(20, 1)},
    {"muldiv.c", 100000, {{"w", 8}, {"s", 8}, {"b", 4}, {"c", 2}, {"p", 4}, {"q", 8}}},
    // Every pair of bytes and a few thousand wider pairs: about two seconds
    // of gpsim.
    {"arith_exact.c", 150000000, {{"h8", 12}, {"h16", 20}, {"h24", 20}, {"h32", 20}, {"zero", 40}}},
    {"rom.c", 20000,
     {{"s", 1}, {"t", 1}, {"kk", 1}, {"ws", 2}, {"wb", 2}, {"wp", 2}, {"len_rom", 1}, {"len_ram", 1}}},
    {"romstep.c", 20000, {{"r", 12}, {"b", 3}}},
    {"romstep.c", 20000, {{"r", 12}, {"b", 3}}, "18F4620"},
    {"pointers.c", 50000, {{"r1", 2}, {"r2", 2}, {"r3", 1}, {"r4", 1}, {"r5", 1}}},
    {"fsr.c", 20000, {{"r", 1}, {"r2", 1}, {"r3", 1}}},
    {"globals.c", 20000, {{"r_gu8_0", 1}, {"r_gu8_1", 1}}},
    {"compound.c", 100000, {{"b", 6}, {"w", 8}}},
    {"longs.c", 40000, {{"r", 48}, {"s", 24}, {"b", 4}, {"w", 4}, {"m", 16}, {"p", 16}}},
    {"structs.c", 40000, {{"r8", 8}, {"r16", 4}, {"rl", 4}}},
    {"floats.c", 20000000, float_results},
    {"floats.c", 20000000, float_results, "18F452", {}, "--double=32", "-DDOUBLE32"},
    {"joins.c", 200000, {{"r_trace", 1}}, "18F452", {}, "--double=32", "-DDOUBLE32"},
    {"bitfields.c", 40000, {{"s", 4}, {"r", 20}}},
    {"bits.c", 20000,
     {{"r", 28}, {"seen_ram", 1}, {"seen_banked", 1}, {"seen_lat", 1}},
     "18F452",
     {1, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 21, 5, 2, 2, 1, 5, 1, 1, 0, 1, 1, 0x08, 0x0D, 0x81}},
    // A three-byte integer made a bit, a volatile bit's ^= &= |= read, pointers
    // stepped in the array elements that hold them: on two chips.
    {"closure.c", 40000, {{"r", 18}, {"w", 12}}, "18F452",
     {1, 0, 1, 7, 1, 0, 0, 0, 1, 1, 7, 7, 60, 60, 0, 0, 1, 1, 177, 0, 177, 0, 255, 0, 22, 0, 22, 0, 22, 0}},
    {"closure.c", 40000, {{"r", 18}, {"w", 12}}, "18F4620",
     {1, 0, 1, 7, 1, 0, 0, 0, 1, 1, 7, 7, 60, 60, 0, 0, 1, 1, 177, 0, 177, 0, 255, 0, 22, 0, 22, 0, 22, 0}},
    // Signs of bit objects, on two chips.
    {"bitsigns.c", 50000, {{"r", 16}}, "18F452", {255, 255, 255, 255, 1, 0, 5, 0, 255, 255, 1, 0, 0, 0, 254, 255}},
    {"bitsigns.c", 50000, {{"r", 16}}, "18F4620", {255, 255, 255, 255, 1, 0, 5, 0, 255, 255, 1, 0, 0, 0, 254, 255}},
    // Cycles of __delay(1, 2, 5, 6, 7, 100, 1792, 1793, 50000, 0x30300,
    // 0x30300 + 1000) modulo 65536, then of __delay3(1) with loading W, and
    // of __delay3(10) and __delay3(0) past that.
    {"delay.c", 600000,
     {{"cycles", 28}},
     "18F452",
     {1, 0, 2, 0, 5, 0, 6, 0, 7, 0, 100, 0, 0, 7, 1, 7, 0x50, 0xC3, 0, 3, 0xE8, 6, 4, 0, 27, 0, 0xFD, 2}},
    // Cycles of __delay(7, 8, 9, 10, 100, 255, 769, 1000, 1792, 1793, 1794,
    // 2000, 4999, 5000, 50001, 0x302FF, 0x30300, 0x30301, 100000, 400000)
    // modulo 65536, each in a function whose other jumps become branches,
    // then of __delay3(100) and __delay3(0) against __delay3(1).
    {"delay_calls.c", 3000000,
     {{"cycles", 44}},
     "18F452",
     {7, 0, 8, 0, 9, 0, 10, 0, 100, 0, 255, 0, 1, 3, 0xE8, 3, 0, 7, 1, 7, 2, 7, 0xD0, 7, 0x87, 0x13,
      0x88, 0x13, 0x51, 0xC3, 0xFF, 2, 0, 3, 1, 3, 0xA0, 0x86, 0x80, 0x1A, 0x29, 1, 0xFD, 2}},
    // "main.c: 32: assertion failed: x == 4\n" through putch, and no further;
    // the assertion under NDEBUG never evaluated its operand.
    {"assert.c", 100000, {{"out", 40}, {"n", 1}, {"reached", 1}, {"evaluated", 1}}, "18F452",
     {'m', 'a', 'i', 'n', '.', 'c', ':', ' ', '3', '2', ':', ' ', 'a', 's', 's', 'e', 'r', 't', 'i', 'o', 'n',
      ' ', 'f', 'a', 'i', 'l', 'e', 'd', ':', ' ', 'x', ' ', '=', '=', ' ', '4', '\n', 0, 0, 0, 37, 1, 0}},
    // setjmp's results 0, 300, -2 and 1 (for 0); main's auto at each return.
    {"setjmp.c", 20000, {{"results", 8}, {"trail", 8}, {"depth", 1}, {"steps", 1}, {"done", 1}}, "18F452",
     {0, 0, 0x2C, 1, 0xFE, 0xFF, 1, 0, 0x5A, 2, 0x5A, 2, 0x5A, 2, 0x5A, 0, 2, 7, 1}},
    // A routine written in assembly outside any function, called from C.
    {"toplevel_asm.c", 5000, {{"r", 1}}, "18F452", {8}},
    {"bitsirq.c", 60000, {{"r", 9}}, "18F452", {3, 12, 5, 0, 1, 4, 1, 1, 0}},
    {"bitsirq.c", 60000, {{"r", 9}}, "18F4520", {3, 12, 5, 0, 1, 4, 1, 1, 0}},
    // Port B and timer 0 through the chip header's registers, bits and fields.
    {"sfr.c", 20000, {{"r", 11}}, "18F452", {0xA3, 0x51, 3, 0x4D, 5, 1, 0x48, 0x81, 1, 1, 0}},
    {"sfr.c", 20000, {{"r", 11}}, "18F4520", {0xA3, 0x51, 3, 0x4D, 5, 1, 0x48, 0x81, 1, 1, 0}},
    // Main, the low-priority and the high-priority interrupt each run their
    // own copy of what they share: no errors, every tick seen, main ran on.
    {"levels.c", 1500000, {{"r", 7}}, "18F452", {0, 0, 0, 0, 1, 1, 1}},
    {"levels.c", 1500000, {{"r", 7}}, "18F4520", {0, 0, 0, 0, 1, 1, 1}},
    // Objects larger than a bank, on a chip of six banks and one of sixteen.
    {"bigobjects.c", 300000, {{"r", 16}}, "18F452"},
    {"bigobjects.c", 300000, {{"r", 16}}, "18F4620"},
    // Initialised variables of more than a bank, loaded in runs that keep
    // each variable within one bank.
    {"idata.c", 300000, {{"r", 25}}, "18F452"},
    {"idata.c", 300000, {{"r", 25}}, "18F4620"},
    // Initialised variables that no free run holds together, put in the
    // rooms the zeroed arrays at the banks' starts leave.
    {"idatagaps.c", 300000, {{"r", 12}}, "18F4620"},
    // A compiled stack of several banks, on a chip of six banks and one of sixteen.
    {"bigstack.c", 2000000, {{"r", 10}}, "18F4520"},
    {"bigstack.c", 2000000, {{"r", 10}}, "18F4620"},
    // Such a stack grown once code is chosen, the bytes after it taken.
    {"bigstackgrow.c", 2000000, {{"r", 4}, {"rb", 6}}, "18F4520"},
    {"bigstackgrow.c", 2000000, {{"r", 4}, {"rb", 6}}, "18F4620"},
    // A compiled stack in the access bank that grows once the final code
    // is chosen, with small globals placed right after it: on two chips.
    {"stackroom.c", 2000000, {{"dc", 2}, {"energy", 4}, {"weighted", 2}}},
    {"stackroom.c", 2000000, {{"dc", 2}, {"energy", 4}, {"weighted", 2}}, "18F4620"},
    // Such a stack shared by main and an interrupt, each with its own copy.
    {"bigstackirq.c", 6000000, {{"r", 5}}, "18F4520", {0, 0, 1, 1, 30}},
    {"bigstackirq.c", 6000000, {{"r", 5}}, "18F4620", {0, 0, 1, 1, 30}},
    // Such a stack with calls through a pointer whose targets lie at different depths.
    {"bigstackfp.c", 2000000, {{"r", 8}}, "18F4520"},
    {"bigstackfp.c", 2000000, {{"r", 8}}, "18F4620"},
    // Bank states across the blocks of a function whose stack spans three banks.
    {"bankstates.c", 100000, {{"r", 4}}, "18F4620"},
    // Such a stack above an object whose fixed address leaves too little below it.
    {"bigstackabs.c", 2000000, {{"r", 3}}, "18F4520", {4, 175, 0x3C}},
    {"bigstackabs.c", 2000000, {{"r", 3}}, "18F4620", {4, 175, 0x3C}},
    // Call areas that are live together, returns over the parameters,
    // function pointers declared in bodies and pointers to volatile
    // objects, on a small and a large chip.
    {"results.c", 2000000, {{"ok", 16}, {"lr", 4}}},
    {"results.c", 2000000, {{"ok", 16}, {"lr", 4}}, "18F4620"},
    {"floatcalls.c", 1000000, {{"ok", 2}}},
    {"floatcalls.c", 1000000, {{"ok", 2}}, "18F4620"},
    {"returns.c", 100000, {{"r", 12}, {"rl", 4}}},
    {"returns.c", 100000, {{"r", 12}, {"rl", 4}}, "18F4620"},
    // Returns of a comma expression, through the return area.
    {"commaret.c", 100000, {{"ri", 6}, {"rl", 8}, {"n", 1}}, "18F452"},
    {"commaret.c", 100000, {{"ri", 6}, {"rl", 8}, {"n", 1}}, "18F4620"},
    // A byte parameter from W kept among autos that begin past access RAM.
    {"wparam_edge.c", 200000, {{"r", 24}}, "18F452"},
    {"wparam_edge.c", 200000, {{"r", 24}}, "18F4620"},
    // No object at address 0, the null pointer.
    {"null0.c", 100000, {{"r", 4}}, "18F452"},
    {"null0.c", 100000, {{"r", 4}}, "18F4620"},
    {"null0stack.c", 100000, {{"r", 3}}, "18F452"},
    {"null0stack.c", 100000, {{"r", 3}}, "18F4620"},
    // Jumps on truth values joined by & or |, taken apart again after a store went first.
    {"jumpfold.c", 100000, {{"r", 8}}, "18F452"},
    {"jumpfold.c", 100000, {{"r", 8}}, "18F4620"},
    // Numbers under a logical not, from a logical operator compared with zero.
    {"notnum.c", 100000, {{"rl", 16}, {"ri", 8}, {"rc", 4}}, "18F452"},
    {"notnum.c", 100000, {{"rl", 16}, {"ri", 8}, {"rc", 4}}, "18F4620"},
    // Stores through pointers that reach only program memory, left out.
    {"romstores.c", 100000, {{"r", 5}}, "18F452", {8, 2, 4, 1, 'b'}},
    // Old-style definitions called with promoted arguments, both double sizes.
    {"oldstyle.c", 200000, {{"r", 12}, {"rl", 4}}, "18F452"},
    {"oldstyle.c", 200000, {{"r", 12}, {"rl", 4}}, "18F452", {}, "--double=32", "-DDOUBLE32"},
    // Library functions called without their header, and a printf of the
    // program's own renamed on the command line beside the library's.
    {"oldlib.c", 400000, oldlib_results, "18F452", oldlib_values, "-Dprintf=report"},
    {"oldlib.c", 400000, oldlib_results, "18F4620", oldlib_values, "-Dprintf=report"},
    // Initialisers pass over unnamed bit-fields, zero-width or not.
    {"unnamedbits.c", 100000, {{"r", 12}}, "18F452"},
    {"unnamedbits.c", 100000, {{"r", 12}}, "18F4620"},
    // The toolchain's words as names, under --strict.
    {"keywordnames.c", 100000, {{"r", 4}}, "18F452", {}, "--strict"},
    {"keywordnames.c", 100000, {{"r", 4}}, "18F4620", {}, "--strict"},
    // bank1 to bank3 taken and ignored (the host has no such words, nor "using").
    {"bankwords.c", 100000, {{"r", 6}}, "18F452", {6, 1, 88, 5, 1, 9}},
    {"bankwords.c", 100000, {{"r", 6}}, "18F4620", {6, 1, 88, 5, 1, 9}},
    // Function-like macros of the command line.
    {"cmdmacros.c", 100000, {{"r", 8}}, "18F452", {}, cmdmacros_defines, cmdmacros_defines},
    {"cmdmacros.c", 100000, {{"r", 8}}, "18F4620", {}, cmdmacros_defines, cmdmacros_defines},
    // Truth values taken into temporaries, which are bytes.
    {"truthtemps.c", 200000, {{"r", 6}}, "18F452"},
    {"truthtemps.c", 200000, {{"r", 6}}, "18F4620"},
    // Objects stepped through volatile pointers, their values used.
    {"volsteps.c", 200000, {{"rb", 4}, {"rw", 8}, {"rl", 16}}, "18F452"},
    {"volsteps.c", 200000, {{"rb", 4}, {"rw", 8}, {"rl", 16}}, "18F4620"},
    // Labels of the source reached only by jumps.
    {"labels.c", 100000, {{"r", 7}}, "18F452"},
    {"loopbounds.c", 200000, {{"out", 16}, {"count", 26}}, "18F452"},
    // Element addresses reused while their index holds, and where it changes.
    {"elemaddr.c", 400000, {{"out", 54}, {"ob", 8}}, "18F452"},
    {"elemaddr.c", 400000, {{"out", 54}, {"ob", 8}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    // Loops counted down where the counter only counts; element members
    // reached through a pair kept from statement to statement.
    {"countdown.c", 400000, {{"out", 12}, {"count", 20}}, "18F452"},
    // Element addresses stepped with their loop's counter.
    {"steploops.c", 30000000, {{"rb", 24}, {"rw", 32}}, "18F452"},
    {"steploops.c", 30000000, {{"rb", 24}, {"rw", 32}}, "18F4620"},
    // Bytes off a pointer kept in an FSR pair: a stepped pointer and its
    // neighbours, members and member arrays indexed by bytes, stepped.
    {"heldoffsets.c", 2000000, {{"r", 50}}, "18F452"},
    {"heldoffsets.c", 2000000, {{"r", 50}}, "18F4620"},
    // Pointers walked through arrays, kept in FSR pairs.
    {"walkers.c", 3000000, {{"rb", 16}, {"rw", 32}}, "18F452"},
    {"walkers.c", 3000000, {{"rb", 16}, {"rw", 32}}, "18F4620"},
    // Two and three walked pointers in the pairs their loops' copies took.
    {"pairwalk.c", 3000000, {{"r", 20}, {"rw", 16}}, "18F452"},
    {"pairwalk.c", 3000000, {{"r", 20}, {"rw", 16}}, "18F4620"},
    // Conditions assigning a local from a value that steps a local: (c = *s++) != 0.
    {"condsteps.c", 200000, {{"r", 24}, {"rw", 16}}, "18F452"},
    {"condsteps.c", 200000, {{"r", 24}, {"rw", 16}}, "18F4620"},
    // Nested structures of one size, elements of an array of volatile pointers.
    {"nested.c", 100000, {{"r", 6}, {"rl", 4}, {"rv", 4}}, "18F452"},
    {"nested.c", 100000, {{"r", 6}, {"rl", 4}, {"rv", 4}}, "18F4620"},
    // Locals of more than a bank, none of their longs across a bank boundary.
    {"bankparams.c", 3000000, {{"r", 8}}, "18F4620"},
    {"bankautos.c", 300000, {{"r", 8}}, "18F452"},
    {"bankautos.c", 300000, {{"r", 8}}, "18F4620"},
    // Values returned through a parameter area that would straddle a bank boundary.
    {"bankreturns.c", 1000000, {{"r", 48}}, "18F452"},
    {"bankreturns.c", 1000000, {{"r", 48}}, "18F4620"},
    {"bankreturnconst.c", 100000, {{"r", 16}}, "18F452"},
    {"bankreturnconst.c", 100000, {{"r", 16}}, "18F4620"},
    // Elements of a pointer array on both sides of a bank boundary.
    {"bankstraddle.c", 100000, {{"r", 12}}, "18F4620"},
    {"bankstraddle.c", 100000, {{"r", 12}}, "18F452"},
    // A parameter that arrives in W, kept among the locals past the access bank.
    {"wparam.c", 100000, {{"r", 5}}, "18F452"},
    {"wparam.c", 100000, {{"r", 5}}, "18F4620"},
    // Bytes of variables written through their addresses, the rest kept.
    {"pun.c", 100000, {{"r", 8}, {"rl", 8}, {"rb", 3}}, "18F452"},
    {"pun.c", 100000, {{"r", 8}, {"rl", 8}, {"rb", 3}}, "18F4620"},
    {"fnptrs.c", 100000, {{"ok", 6}, {"wr", 4}, {"sx", 5}, {"sy", 5}, {"sc", 1}, {"tw", 6}}},
    {"fnptrs.c", 100000, {{"ok", 6}, {"wr", 4}, {"sx", 5}, {"sy", 5}, {"sc", 1}, {"tw", 6}}, "18F4620"},
    // Function pointers also given a null pointer: their calls pass the
    // arguments to their targets' parameters, never to address 0.
    {"nullcallbacks.c", 300000, {{"r", 28}}},
    {"nullcallbacks.c", 300000, {{"r", 28}}, "18F4620"},
    // The library's headers, which the host cannot read with a 16-bit int.
    {"autoinit.c", 300000, {{"r", 12}, {"ri", 16}, {"rl", 8}}},
    {"autoinit.c", 300000, {{"r", 12}, {"ri", 16}, {"rl", 8}}, "18F4620"},
    {"autolists.c", 100000, {{"r", 8}, {"rb", 24}, {"rw", 12}}},
    {"autolists.c", 100000, {{"r", 8}, {"rb", 24}, {"rw", 12}}, "18F4620"},
    {"bigautoinit.c", 3000000, {{"r", 8}, {"rb", 4}}, "18F4620"},
    {"bigautoinit.c", 3000000, {{"r", 8}, {"rb", 4}}, "18F26K22"},
    // Not from an object library: there its function pointers that reach no
    // function may be given one by the program, whose build alone can name
    // where their arguments go; a program that never does leaves them
    // unnamed (499) rather than called with misplaced arguments.
    {"oldcalls.c", 200000, oldcalls_results, "18F452", oldcalls_values, "", "", nullptr, false},
    {"oldcalls.c", 200000, oldcalls_results, "18F4620", oldcalls_values, "", "", nullptr, false},
    {"qualified.c", 100000, {{"ok", 5}}},
    {"qualified.c", 100000, {{"ok", 5}}, "18F4620"},
    // The address of an array points to the whole array, in every context.
    {"arrayaddr.c", 40000, {{"r", 69}}, "18F4520"},
    {"arrayaddr.c", 40000, {{"r", 69}}, "18F4620"},
    {"voidstep.c", 20000, {{"r", 10}, {"d", 4}}},
    {"voidstep.c", 20000, {{"r", 10}, {"d", 4}}, "18F4620"},
    {"stringaddr.c", 20000, {{"r", 8}}},
    {"stringaddr.c", 20000, {{"r", 8}}, "18F4620"},
    {"condquals.c", 20000, {{"r", 8}}},
    {"condquals.c", 20000, {{"r", 8}}, "18F4620"},
    {"ramconstptr.c", 20000, {{"ri", 8}, {"rl", 4}}},
    {"ramconstptr.c", 20000, {{"ri", 8}, {"rl", 4}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    {"ownprintf.c", 200000, {{"out", 16}, {"more", 8}, {"n", 2}}, "18F452", ownprintf_values},
    {"ownprintf.c", 200000, {{"out", 16}, {"more", 8}, {"n", 2}}, "18F4620", ownprintf_values},
    // Values C gives where code was wrong once, each on two chips.
    {"consts.c", 60000, const_results},
    {"consts.c", 60000, const_results, "18F4620"},
    {"mixedstores.c", 200000, mixedstore_results, "18F452", mixedstore_values},
    {"mixedstores.c", 200000, mixedstore_results, "18F4620", mixedstore_values},
    {"mixedstores.c", 200000, mixedstore_results, "18F8722", mixedstore_values, "--rom=0-FFFF,1FFFE-1FFFF", "",
     "18F4620"},
    {"tristeps.c", 100000, {{"rc", 16}}, "18F4620"},
    {"tristeps.c", 100000, {{"rc", 16}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    // Three-byte pointers to const given RAM addresses worked out at run time.
    {"consts.c", 60000, const_results, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    {"values.c", 200000, value_results},
    {"values.c", 200000, value_results, "18F4620"},
    // C90 as portable code writes it. Type names hold this target's pointer
    // sizes, which the host's are not.
    {"typenames.c", 50000, {{"r", 24}}, "18F452", typename_values},
    {"typenames.c", 50000, {{"r", 24}}, "18F4620", typename_values},
    {"counters.c", 50000, {{"r", 16}, {"gv", 8}}, "18F452"},
    {"counters.c", 50000, {{"r", 16}, {"gv", 8}}, "18F4620"},
    {"portable.c portable_b.c", 300000, {{"result", 32}, {"lresult", 16}}, "18F452"},
    {"portable.c portable_b.c", 300000, {{"result", 32}, {"lresult", 16}}, "18F4620"},
    // Structures completed late, across files: calls through their
    // function-pointer members reach their targets' parameters.
    {"latestructs.c latestructs_b.c", 300000, {{"r", 8}, {"rl", 8}}, "18F452"},
    {"latestructs.c latestructs_b.c", 300000, {{"r", 8}, {"rl", 8}}, "18F4620"},
    {"externs.c externs_b.c", 100000, {{"r", 20}}, "18F452"},
    {"externs.c externs_b.c", 100000, {{"r", 20}}, "18F4620"},
    {"ptrsteps.c", 100000, {{"r", 44}}, "18F452"},
    {"ptrsteps.c", 100000, {{"r", 44}}, "18F4620"},
    {"gfmul.c", 200000, {{"r", 4}}, "18F452"},
    {"gfmul.c", 200000, {{"r", 4}}, "18F4620"},
    // A byte parameter held in W, worked on in place beside a sibling
    // operand or a later statement that still reads it.
    {"held.c", 100000, {{"r", 35}}, "18F452"},
    {"held.c", 100000, {{"r", 35}}, "18F4620"},
    // Steps back from three-byte pointers to program memory.
    {"romback.c", 100000, {{"r", 18}, {"rb", 3}}, "18F452"},
    {"romback.c", 100000, {{"r", 18}, {"rb", 3}}, "18F4620"},
    // Differences of program-memory pointers, pointers read back from the
    // elements they were stored in and pointers read through pointers to
    // them, with one-byte and wider pointers.
    {"romptrs.c", 100000, {{"rd", 8}, {"rv", 6}, {"rw", 6}}, "18F452"},
    {"romptrs.c", 100000, {{"rd", 8}, {"rv", 6}, {"rw", 6}}, "18F4620"},
    {"romptrs.c", 100000, {{"rd", 8}, {"rv", 6}, {"rw", 6}}, "18F452", {}, "-DPAD", "-DPAD"},
    {"romptrs.c", 100000, {{"rd", 8}, {"rv", 6}, {"rw", 6}}, "18F4620", {}, "-DPAD", "-DPAD"},
    // Signed products of the multiply routines, compared, shifted and widened.
    {"products.c", 200000, {{"r", 12}, {"ri", 4}, {"rl", 12}, {"rt0", 3}, {"rt1", 3}}, "18F452", {}, "", "-DHOST"},
    {"products.c", 200000, {{"r", 12}, {"ri", 4}, {"rl", 12}, {"rt0", 3}, {"rt1", 3}}, "18F4620", {}, "", "-DHOST"},
    // Byte products widened and word products by constants, done in line:
    // operands of every kind, constants at a byte's edges, signed bytes.
    {"byteproducts.c", 200000, {{"ru", 36}, {"rs", 24}, {"rb", 4}, {"rl", 8}}},
    {"byteproducts.c", 200000, {{"ru", 36}, {"rs", 24}, {"rb", 4}, {"rl", 8}}, "18F4620"},
    // Whole products of words widened to longs, and of such words and constants.
    {"wordproducts.c", 500000, {{"uh", 8}, {"uc", 24}, {"sh", 8}, {"sc", 32}}},
    // Quotients and remainders by constants, worked out in line.
    {"constdiv.c", 30000000, {{"hu8", 24}, {"hs8", 24}, {"hu16", 32}, {"hs16", 32}}},
    {"constdivl.c", 20000000, {{"hu32", 40}, {"hs32", 40}}},
    // Longs times small constants in line; narrow values stored into and
    // added to longs.
    {"longfactors.c", 2000000, {{"hp", 16}, {"hw", 8}}},
    // Products of widened words added into and taken from longs in place.
    {"wordmac.c", 2000000, {{"hm", 24}}},
    // Division of unsigned words and longs by ten.
    {"divten.c", 100000, {{"rw", 24}, {"dw", 10}, {"rl", 40}, {"digits", 10}}},
    // x = a op b split into x = a; x op= b, and the forms that must stay whole.
    {"splits.c", 100000, {{"rw", 24}, {"rl", 16}, {"rb", 4}}},
    {"splits.c", 100000, {{"rw", 24}, {"rl", 16}, {"rb", 4}}, "18F4620"},
    // Shapes that once had no code pattern, on a chip whose program
    // pointers take two bytes and on one where they take three.
    {"cover.c", 300000, cover_results},
    {"cover.c", 300000, cover_results, "18F4620"},
    // Volatile objects read for their effect alone, and values wider than
    // a word read through pointers that may reach RAM or program memory.
    {"reads.c", 100000, {{"rb", 10}, {"rw", 12}, {"rl", 40}}},
    {"reads.c", 100000, {{"rb", 10}, {"rw", 12}, {"rl", 40}}, "18F4620"},
    // Calls through pointers whose values take three or four bytes.
    {"widecalls.c", 200000, {{"rl", 32}, {"rw", 8}, {"rb", 4}}},
    {"widecalls.c", 200000, {{"rl", 32}, {"rw", 8}, {"rb", 4}}, "18F4620"},
    // Parameters returned after they change, the first one lying under
    // the value returned.
    {"retparam.c", 200000, {{"rl", 24}, {"rw", 8}, {"ok", 5}}},
    {"retparam.c", 200000, {{"rl", 24}, {"rw", 8}, {"ok", 5}}, "18F4620", {}, "--double=32"},
    // Floating elements stepped with their old value read: the step is a
    // call, and the routine's pointer parameter is sized by it.
    {"floatsteps.c", 3000000, {{"ok", 22}}},
    {"floatsteps.c", 3000000, {{"ok", 22}}, "18F4620", {}, "--double=32", "-DDOUBLE32"},
    // Functions named by address and never called.
    {"fnnames.c", 100000, {{"ok", 8}}},
    {"fnnames.c", 100000, {{"ok", 8}}, "18F4620"},
    // Values of const structure types, and members of returned structures.
    {"constvalues.c", 100000, {{"ok", 8}}},
    {"constvalues.c", 100000, {{"ok", 8}}, "18F4620"},
    // Values of assignments read converted or compared.
    {"storevalues.c", 100000, {{"c", 6}, {"b", 6}, {"wr", 4}, {"steps", 2}}},
    {"storevalues.c", 100000, {{"c", 6}, {"b", 6}, {"wr", 4}, {"steps", 2}}, "18F4620"},
    {"indexsums.c", 100000, {{"r", 12}}},
    {"indexsums.c", 100000, {{"r", 12}}, "18F4620"},
    // Tables of structures whose function-pointer members reach one
    // another, and the same with the compiled stack at fixed addresses.
    {"statetables.c", 300000, {{"trace", 24}, {"sums", 6}}},
    {"statetables.c", 300000, {{"trace", 24}, {"sums", 6}}, "18F4620"},
    {"statetables.c", 300000, {{"trace", 24}, {"sums", 6}}, "18F452", {}, "-DBIG", "-DBIG"},
    {"statetables.c", 300000, {{"trace", 24}, {"sums", 6}}, "18F4620", {}, "-DBIG", "-DBIG"},
    // Calls through function pointers that expressions give: call values, choices.
    {"callees.c", 300000, {{"r", 30}, {"rb", 3}}},
    {"callees.c", 300000, {{"r", 30}, {"rb", 3}}, "18F4620"},
    // Const objects whose addresses are taken, read by name in divisions.
    {"constaddr.c", 200000, {{"r8", 3}, {"r16", 6}, {"r32", 8}}},
    {"constaddr.c", 200000, {{"r8", 3}, {"r16", 6}, {"r32", 8}}, "18F4620"},
    // Call values as arguments of calls whose parameter area is the inner callee's too.
    {"nestedargs.c", 300000, {{"rl", 16}, {"ri", 12}}},
    {"nestedargs.c", 300000, {{"rl", 16}, {"ri", 12}}, "18F4620"},
    // Switches on chars, enums and bit-fields promoted to int, and on bytes
    // cast wider: cases the narrower value cannot take never match.
    {"switchwidth.c", 300000, {{"r", 18}}},
    {"switchstates.c", 100000, {{"trace", 40}, {"steps", 1}, {"outer_count", 1}, {"wide_sum", 2}}},
    {"switchwidth.c", 300000, {{"r", 18}}, "18F4620"},
    // Indices added to arrays' own addresses, at the arrays' ends and
    // wrapping around in byte sums inside loops.
    {"objindex.c", 300000, {{"r", 28}}},
    {"objindex.c", 300000, {{"r", 28}}, "18F4620"},
    {"objindex.c", 300000, {{"r", 28}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    // Const tables read by an unsigned byte index, across a page of program memory.
    {"romindex.c", 300000, {{"r", 8}, {"last", 2}}},
    {"romindex.c", 300000, {{"r", 8}, {"last", 2}}, "18F4620"},
    // Bytes widened to words and shifted left by constants, alone and in pairs.
    {"widenshifts.c", 300000, {{"r", 52}, {"s", 4}}},
    {"widenshifts.c", 300000, {{"r", 52}, {"s", 4}}, "18F4620"},
    // Call values and shifts by run-time counts stored, then worked on in place.
    {"callsplits.c", 400000, {{"rw", 20}, {"rl", 12}, {"rb", 2}}},
    {"callsplits.c", 400000, {{"rw", 20}, {"rl", 12}, {"rb", 2}}, "18F4620"},
    // A pointer set to an element whose index is read from memory.
    {"ptrsums.c", 100000, {{"r", 24}, {"w", 4}}},
    {"ptrwords.c", 100000,
     {{"rs", 4}, {"ru", 4}, {"rz", 2}, {"sums", 16}, {"diffs", 16}, {"steps", 16}, {"usums", 16}, {"fixed_s", 2},
      {"fixed_u", 2}}},
    {"ptrsums.c", 100000, {{"r", 24}, {"w", 4}}, "18F4620"},
    {"choices.c", 50000, {{"r", 6}}},
    {"choices.c", 50000, {{"r", 6}}, "18F4620"},
    // Commas inside calls' arguments, each left before its right.
    {"sequences.c", 100000, {{"r", 8}}},
    {"sequences.c", 100000, {{"r", 8}}, "18F4620"},
    // Addresses of objects at fixed places in other banks, read from the
    // temporaries they were worked into.
    {"bankedaddr.c", 50000, {{"r", 6}}, "18F452", {5, 4, 1, 240, 3, 1}},
    {"bankedaddr.c", 50000, {{"r", 6}}, "18F4620", {5, 4, 1, 240, 3, 1}},
    // strlen, strtol and sprintf, with data in RAM, in program memory and
    // in a bank of its own.
    {"library.c", 3000000, library_results, "18F452", library_values()},
    {"library.c", 3000000, library_results, "18F4620", library_values()},
    // The string and general-utility functions with pointers into RAM and
    // into program memory, on chips of two- and of three-byte pointers to
    // const: every check passes, none is the first to fail.
    {"libkinds.c", 600000, {{"passed", 1}, {"first_bad", 1}}, "18F452", {44, 0}},
    {"libkinds.c", 600000, {{"passed", 1}, {"first_bad", 1}}, "18F4620", {44, 0}},
    {"libkinds.c", 600000, {{"passed", 1}, {"first_bad", 1}}, "18F8722", {44, 0}, "--rom=0-FFFF,1FFFE-1FFFF", "",
     "18F4620"},
    // Pointers to const and to RAM stored, compared and called through
    // into one another; the same on chips where they differ in size. Not
    // from an object library: there the table's function that is never
    // called is left out while the table names it (499).
    {"ptrkinds.c", 100000, {{"r", 6}, {"cmp", 7}, {"posted", 2}, {"picked", 4}}, "18F452", {}, "", "", nullptr, false},
    {"ptrkinds.c", 100000, {{"r", 6}, {"cmp", 7}, {"posted", 2}, {"picked", 4}}, "18F4620", {}, "", "", nullptr, false},
    {"ptrkinds.c", 100000, {{"r", 6}, {"cmp", 7}, {"posted", 2}, {"picked", 4}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "",
     "18F4620", false},
    // Programs whose pointers to const, of three bytes there, met pointers
    // to RAM or reached every space.
    {"null0.c", 100000, {{"r", 4}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    {"oldcalls.c", 200000, oldcalls_results, "18F8722", oldcalls_values, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620",
     false},
    {"romptrs.c", 100000, {{"rd", 8}, {"rv", 6}, {"rw", 6}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "",
     "18F4620"},
    {"cover.c", 300000, cover_results, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    {"callees.c", 300000, {{"r", 30}, {"rb", 3}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    // Statements that fit the registers only in pieces, some of them known
    // only once the callees' registers are.
    {"romderef.c", 50000, {{"r0", 2}, {"r1", 2}, {"r2", 1}}},
    {"romderef.c", 50000, {{"r0", 2}, {"r1", 2}, {"r2", 1}}, "18F4620"},
    {"gfcalls.c", 100000, {{"r", 4}}},
    {"gfcalls.c", 100000, {{"r", 4}}, "18F4620"},
    {"pieces.c", 300000, {{"r", 9}, {"rb", 6}, {"rw", 6}, {"rs", 4}}},
    {"pieces.c", 300000, {{"r", 9}, {"rb", 6}, {"rw", 6}, {"rs", 4}}, "18F4620"},
    // A placement that settles only once the order of the variables stays.
    {"placeorder.c", 50000, {{"r_gs8_0", 1}, {"r_gs16_1", 2}, {"r_vu32", 4}}},
    {"placeorder.c", 50000, {{"r_gs8_0", 1}, {"r_gs16_1", 2}, {"r_vu32", 4}}, "18F4620"},
    {"pieces.c", 300000, {{"r", 9}, {"rb", 6}, {"rw", 6}}},
    {"pieces.c", 300000, {{"r", 9}, {"rb", 6}, {"rw", 6}}, "18F4620"},
    // Pointers into program memory and function pointers of three bytes,
    // on a chip of 128 KiB whose code is kept below 64 KiB, run on the same
    // core of 64 KiB that gpsim has; and the same on that chip itself.
    {"bigrom.c", 300000, bigrom_results, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    {"bigrom.c", 300000, bigrom_results, "18F4620"},
    {"steps.c", 1000000, {{"out", 288}}, "18F452", {}, "", "-DHOST"},
    {"steps.c", 1000000, {{"out", 288}}, "18F4620", {}, "", "-DHOST"},
    {"steps.c", 1000000, {{"out", 288}}, "18F452", {}, "-DLOCALS", "-DHOST -DLOCALS"},
    {"steps.c", 1000000, {{"out", 288}}, "18F4620", {}, "-DLOCALS", "-DHOST -DLOCALS"},
    // Tentative definitions with the definitions that complete them.
    {"tentative.c", 100000, {{"r", 22}}, "18F4620"},
    // The operand of -> an array, in code and in static initialisers.
    {"arrows.c", 100000, {{"r", 24}}, "18F4620"},
    // Wide character constants and strings, with a macro named L about.
    {"widechars.c", 100000, {{"r", 20}}, "18F4620", {}, "", "-DHOST"},
    // The library's printf family declared by the program, not by stdio.h.
    {"printfdecl.c", 3000000, {{"r", 12}}, "18F4620"},
    {"printfdecl.c", 3000000, {{"r", 12}}, "18F452"},
    // printf and its kin with formats that are not literals: every flag,
    // width and precision, and the conversions of the arguments' types;
    // then the float conversions and %n.
    {"printfrt.c", 5000000, printfrt_results, "18F4520", printfrt_values},
    {"printfrt.c", 5000000, printfrt_results, "18F4620", printfrt_values},
    {"printfrt.c", 20000000, printfrt_results, "18F4520", printfrt_float_values, "-DFLOATS"},
    {"printfrt.c", 20000000, printfrt_results, "18F4620", printfrt_float_values, "-DFLOATS"},
    {"printfrt.c", 20000000, printfrt_results, "18F4620", printfrt_float_values, "-DFLOATS --double=32"},
    // vsprintf in a printf-like function whose calls are not checked: it
    // takes a va_list, or it is called only through a pointer.
    {"printfwrap.c", 3000000, {{"passed", 1}, {"bad", 16}}, "18F4520", printfwrap_values},
    {"printfwrap.c", 3000000, {{"passed", 1}, {"bad", 16}}, "18F4620", printfwrap_values},
    {"printfwrap.c", 3000000, {{"passed", 1}, {"bad", 16}}, "18F4520", printfwrap_values, "-DBYPOINTER"},
    {"printfwrap.c", 3000000, {{"passed", 1}, {"bad", 16}}, "18F4620", printfwrap_values, "-DBYPOINTER"},
    // Variadic functions called only through pointers.
    {"varptr.c", 100000, {{"r", 6}, {"rl", 4}}, "18F4520", {123, 0, 2, 0, 0xFB, 0xFF, 0xB7, 0x86, 0x01, 0x00}},
    {"varptr.c", 100000, {{"r", 6}, {"rl", 4}}, "18F4620", {123, 0, 2, 0, 0xFB, 0xFF, 0xB7, 0x86, 0x01, 0x00}},
    // Declarations that name what they declare before it is complete.
    {"decls.c", 100000, {{"r", 10}}, "18F4620"},
    // Structures and arrays of more than 256 bytes copied whole: assigned,
    // initialised, passed and returned by value, from RAM and from program
    // memory, on chips of 1.5 KB and of 3.9 KB of RAM (the largest sizes
    // only where they fit).
    {"bigassign.c", 200000, {{"r_copy", 1}, {"r_init", 1}}, "18F4520"},
    {"bigassign.c", 200000, {{"r_copy", 1}, {"r_init", 1}}, "18F4620"},
    {"bigcopies.c", 5000000, {{"sums", 32}}, "18F4520"},
    {"bigcopies.c", 5000000, {{"sums", 32}}, "18F4620"},
    {"bigcopies.c", 20000000, {{"sums", 32}}, "18F4620", {}, "-DLARGE", "-DLARGE"},
    {"bigcalls.c", 5000000, {{"sums", 24}}, "18F4520"},
    {"bigcalls.c", 5000000, {{"sums", 24}}, "18F4620"},
    {"bigcalls.c", 20000000, {{"sums", 24}}, "18F4620", {}, "-DLARGE", "-DLARGE"},
    {"bigautos.c", 5000000, {{"sums", 24}}, "18F4620"},
    {"bigautos.c", 5000000, {{"sums", 24}}, "18F6520"},
    {"bigvalues.c", 2000000, {{"r", 4}}, "18F4620"},
    {"bigvalues.c", 2000000, {{"r", 4}}, "18F6520"},
    // Structures copied through pointers to RAM or program memory, of two
    // bytes and (a chip of 128 KiB, run as in bigrom.c) of three.
    {"mixedcopies.c", 2000000, {{"sums", 8}}, "18F4520"},
    {"mixedcopies.c", 2000000, {{"sums", 8}}, "18F4620"},
    {"mixedcopies.c", 2000000, {{"sums", 8}}, "18F8722", {}, "--rom=0-FFFF,1FFFE-1FFFF", "", "18F4620"},
    // sizeof of comparisons and logical operators is sizeof(int), and of
    // every other operator's result its type's size.
    {"sizeofs.c", 100000, sizeof_results, "18F452", sizeof_values},
    {"sizeofs.c", 100000, sizeof_results, "18F4620", sizeof_values},
    // case labels inside loops within their switch: Duff's device, protothreads.
    {"caseloops.c", 600000, {{"copied", 24}, {"trail", 32}, {"thread_out", 16}, {"mixed", 12}}},
    {"caseloops.c", 600000, {{"copied", 24}, {"trail", 32}, {"thread_out", 16}, {"mixed", 12}}, "18F4620"},
    // Opaque handles: structures complete in one file and only tags in the other.
    {"opaque.c opaque_b.c", 200000, {{"r", 8}, {"rw", 8}}},
    {"opaque.c opaque_b.c", 200000, {{"r", 8}, {"rw", 8}}, "18F4620"},
};

// A host main that runs the program's own main (renamed) and, once a timer
// has let it reach its final loop, prints each object's bytes.
std::string host_main(const corpus_case &c) {
  std::string text = "#include <signal.h>\n#include <stdio.h>\n#include <sys/time.h>\n#include <unistd.h>\n";
  for (const object &o : c.objects) text += "extern volatile unsigned char " + std::string(o.name) + ";\n";
  text += "void corpus_main(void);\nstatic void dump(int sig) {\n  (void)sig;\n";
  for (const object &o : c.objects)
    text += "  for (unsigned i = 0; i < " + std::to_string(o.size) + "; i++) printf(\"%u \", (&" + o.name +
            ")[i]);\n";
  text += "  fflush(stdout);\n  _exit(0);\n}\n";
  text += "int main(void) {\n  struct itimerval t = {{0, 0}, {0, 200000}};\n  signal(SIGALRM, dump);\n"
          "  setitimer(ITIMER_REAL, &t, 0);\n  corpus_main();\n  return 1;\n}\n";
  return text;
}

// The program as the host builds it: long becomes a 32-bit type, and
// literals lose their long suffix.
std::string host_source(const std::string &source) {
  std::string text = std::regex_replace(source, std::regex(R"(\bunsigned\s+long\b)"), "host_u32");
  text = std::regex_replace(text, std::regex(R"(\b(signed\s+)?long\b)"), "host_s32");
  text = std::regex_replace(text, std::regex(R"((\d)[uU]?[lL]\b)"), "$1");
  return "typedef __typeof__(0x7fffffff) host_s32;\ntypedef __typeof__(0xffffffffu) host_u32;\n" + text;
}

std::vector<unsigned> words_of(const std::string &text) {
  std::vector<unsigned> values;
  std::istringstream in(text);
  for (unsigned v; in >> v;) values.push_back(v);
  return values;
}

// Writes the case's sources (main's file as main.c, the others under their
// own names) and the host's copies of them.
void write_sources(e2e::folder &dir, const corpus_case &c, std::vector<std::string> &files,
                   std::vector<std::string> &hosts) {
  std::istringstream names(c.file);
  for (std::string name; names >> name;) {
    std::string source = read_file(std::string(TOVRA_TEST_DIR) + "/c/" + name);
    ASSERT_FALSE(source.empty()) << name;
    files.push_back(files.empty() ? "main.c" : name);
    dir.write(files.back(), source);
    hosts.push_back("host" + std::to_string(hosts.size()));
    dir.write(hosts.back() + ".c", host_source(source));
  }
}

// The values the case's objects must hold: its own, else the host build's.
void expected_values(e2e::folder &dir, const corpus_case &c, const std::vector<std::string> &hosts,
                     std::vector<unsigned> &expected) {
  expected = c.expected;
  if (!expected.empty()) return;
  dir.write("host_main.c", host_main(c));
  // The target's int is 16 bits wide; both are little-endian.
  std::string host_build;
  for (const std::string &h : hosts)
    host_build += std::string("cc -w -Dint=short -Dmain=corpus_main ") + c.host_defines + " -c " + h + ".c && ";
  host_build += "cc -w -o host";
  for (const std::string &h : hosts) host_build += " " + h + ".o";
  ASSERT_EQ(dir.run(host_build + " host_main.c"), 0) << dir.read("err");
  ASSERT_EQ(dir.run("timeout 20 ./host"), 0) << dir.read("err");
  expected = words_of(dir.read("out"));
}

// Runs `program`.hex in gpsim and reads the case's objects by `program`.sym.
void simulated_values(e2e::folder &dir, const corpus_case &c, const std::string &program, std::vector<unsigned> &got) {
  dir.write("run.stc", "break c " + std::to_string(c.cycles) + "\nrun\ndump r\nquit\n");
  std::string sim = "p" + std::string(c.sim ? c.sim : c.chip);
  for (char &ch : sim) ch = char(tolower(uint8_t(ch)));
  ASSERT_EQ(dir.run("timeout 60 gpsim -i -p " + sim + " -c run.stc " + program + ".hex < /dev/null"), 0)
      << dir.read("err");
  std::map<unsigned, unsigned> ram = e2e::ram_dump(dir.read("out"));
  ASSERT_FALSE(ram.empty()) << dir.read("out");
  std::string symbols = dir.read(program + ".sym");
  for (const object &o : c.objects) {
    long address = e2e::symbol_value(symbols, std::string("_") + o.name);
    ASSERT_GE(address, 0) << o.name;
    for (unsigned i = 0; i < o.size; i++) got.push_back(ram[unsigned(address) + i]);
  }
}

// A case ready to build in `dir`: its sources written, the values its
// objects must hold, the names of its files, and tovra18's command for its
// chip and options.
struct prepared_case {
  std::vector<unsigned> expected;
  std::string sources, tovra;
};

void prepare_case(e2e::folder &dir, const corpus_case &c, prepared_case &p) {
  std::vector<std::string> files, hosts;
  ASSERT_NO_FATAL_FAILURE(write_sources(dir, c, files, hosts));
  ASSERT_NO_FATAL_FAILURE(expected_values(dir, c, hosts, p.expected));
  dir.write("registry", "");
  for (const std::string &f : files) p.sources += " " + f;
  p.tovra = "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + e2e::program("tovra18") + " --chip=" + c.chip + " " +
            c.options;
}

TEST(CCorpus, ProgramsAgreeWithTheHostCompiler) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  if (!e2e::have_tool("cc")) GTEST_SKIP() << "no host C compiler";
  for (const corpus_case &c : corpus) {
    SCOPED_TRACE(std::string(c.file) + " for the " + c.chip + " " + c.options);
    e2e::folder dir;
    prepared_case p;
    ASSERT_NO_FATAL_FAILURE(prepare_case(dir, c, p));
    ASSERT_EQ(dir.run(p.tovra + " --output=intel" + p.sources), 0) << dir.read("out") << dir.read("err");
    std::vector<unsigned> got;
    ASSERT_NO_FATAL_FAILURE(simulated_values(dir, c, "main", got));
    EXPECT_EQ(got, p.expected);
  }
}

// The C library's sources are compiled for the program's chip: libevery.c
// calls every function of it, on a chip whose pointers all take two bytes
// and on one whose pointers to const take three, with either double.
TEST(CCorpus, EveryLibraryFunctionBuildsForEachPointerLayout) {
  const std::string source = read_file(std::string(TOVRA_TEST_DIR) + "/c/libevery.c");
  ASSERT_FALSE(source.empty());
  for (const char *chip : {"18F4620", "18F8722"})
    for (const char *options : {"", "--double=32"}) {
      SCOPED_TRACE(std::string(chip) + " " + options);
      e2e::folder dir;
      dir.write("main.c", source);
      dir.write("registry", "");
      EXPECT_EQ(dir.run("TOVRA18_REGISTRY='" + (dir / "registry") + "' " + e2e::program("tovra18") + " --chip=" +
                        chip + " " + options + " main.c"),
                0)
          << dir.read("out") << dir.read("err");
    }
}

// Every program of the corpus as a make build would make it: each of its
// files compiled on its own (-C) into an object, the objects then linked.
// Its objects must hold what the whole program's do.
constexpr size_t SEPARATE_SHARDS = 8;
class CCorpusSeparate : public ::testing::TestWithParam<size_t> {};

// What objects compiled apart may not do that the whole program does, and
// the message the link then gives instead.
struct apart_limit {
  const char *file;
  const char *messages;  // the link's refusal names one of them; null: nothing checked
};
const apart_limit apart_limits[] = {
    // The compiled stack of objects compiled apart lies in one bank (491,
    // 593 for psect "param1"), their other objects in parts of a bank or
    // from a bank's start (593 where RAM runs short).
    {"bankautos.c", "(491) (593)"},   {"bankparams.c", "(491) (593)"}, {"bankstates.c", "(491) (593)"},
    {"bankreturns.c", "(491) (593)"}, {"bankreturnconst.c", "(491) (593)"},
    {"bankstraddle.c", "(491) (593)"}, {"bigassign.c", "(491) (593)"}, {"bigautoinit.c", "(491) (593)"},
    {"bigautos.c", "(491) (593)"},    {"bigcalls.c", "(491) (593)"},   {"bigstack.c", "(491) (593)"},
    {"bigstackabs.c", "(491) (593)"}, {"bigstackfp.c", "(491) (593)"}, {"bigstackgrow.c", "(491) (593)"},
    {"bigstackirq.c", "(491) (593)"}, {"bigvalues.c", "(491) (593)"},  {"wparam.c", "(491) (593)"},
    {"wparam_edge.c", "(491) (593)"}, {"bigcopies.c", "(593)"},        {"bigobjects.c", "(593)"},
    {"idatagaps.c", "(593)"},          {"statetables.c", "(491) (593)"},
    // Program memory: the whole program fills 82% of it, and compiled
    // apart its code is larger (593 for its text psect).
    {"constdiv.c", "(593)"},
    // A function pointer an object's function takes (or keeps where other
    // objects reach it) may be given another object's functions: its
    // argument area is left to them to name, and here none does.
    {"oldcalls.c", "(500)"}, {"portable.c portable_b.c", "(499)"}, {"latestructs.c latestructs_b.c", "(500)"},
    // Cycles counted around code whose objects' banks are selected by
    // address: the timings are the whole program's.
    {"delay.c", nullptr},
    // Compiled apart, p stays in FSR2 and FSR0 is kept from one statement
    // to the next: gpsim 0.31's addwf through POSTINC0 reads the byte the
    // pair's last access named when no write of FSR0 came between (addwfc,
    // subwf and the rest read the right one), so steps[] comes out wrong in
    // the simulator only. The whole-program build checks every value.
    {"ptrwords.c", nullptr},
};

void run_from_separate_objects(const corpus_case &c) {
  e2e::folder dir;
  prepared_case p;
  ASSERT_NO_FATAL_FAILURE(prepare_case(dir, c, p));
  std::istringstream files(p.sources);
  std::string objects;
  for (std::string file; files >> file;) {
    ASSERT_EQ(dir.run(p.tovra + " -C " + file), 0) << file << "\n" << dir.read("out") << dir.read("err");
    objects += " " + file.substr(0, file.rfind('.')) + ".obj";
  }
  const apart_limit *limit = nullptr;
  for (const apart_limit &l : apart_limits)
    if (std::string(l.file) == c.file) limit = &l;
  int status = dir.run(p.tovra + " --output=intel" + objects);
  std::string said = dir.read("out") + dir.read("err");
  if (status != 0 && limit && limit->messages) {
    bool named = false;
    std::istringstream numbers(limit->messages);
    for (std::string number; numbers >> number;) named |= said.find(number) != std::string::npos;
    EXPECT_TRUE(named) << limit->messages << "\n" << said;
    return;
  }
  ASSERT_EQ(status, 0) << said;
  if (limit && !limit->messages) return;
  std::vector<unsigned> got;
  ASSERT_NO_FATAL_FAILURE(simulated_values(dir, c, "main", got));
  EXPECT_EQ(got, p.expected);
}

TEST_P(CCorpusSeparate, ProgramsRunFromObjectsCompiledApart) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  if (!e2e::have_tool("cc")) GTEST_SKIP() << "no host C compiler";
  for (size_t k = GetParam(); k < std::size(corpus); k += SEPARATE_SHARDS) {
    const corpus_case &c = corpus[k];
    SCOPED_TRACE(std::string(c.file) + " for the " + c.chip + " " + c.options);
    run_from_separate_objects(c);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, CCorpusSeparate, ::testing::Range(size_t(0), SEPARATE_SHARDS));

// Every program of the corpus as a library: all of its files, main renamed,
// built as an object library (--output=lib) and as a p-code library
// (--output=lpp), then linked into a program whose own main calls it. Its
// objects must hold what the whole program's do. The cases run in shards,
// each a test of its own, so that they run side by side.
constexpr size_t LIBRARY_SHARDS = 8;
class CCorpusLibrary : public ::testing::TestWithParam<size_t> {};

void run_from_library(const corpus_case &c, const std::string &kind) {
  e2e::folder dir;
  prepared_case p;
  ASSERT_NO_FATAL_FAILURE(prepare_case(dir, c, p));
  ASSERT_EQ(dir.run(p.tovra + " --output=" + kind + " -Dmain=corpus_main" + p.sources), 0)
      << dir.read("out") << dir.read("err");
  dir.write("start.c", "void corpus_main(void);\nvoid main(void) { corpus_main(); }\n");
  ASSERT_EQ(dir.run(p.tovra + " --output=intel start.c main." + kind), 0) << dir.read("out") << dir.read("err");
  std::vector<unsigned> got;
  ASSERT_NO_FATAL_FAILURE(simulated_values(dir, c, "start", got));
  EXPECT_EQ(got, p.expected);
}

TEST_P(CCorpusLibrary, ProgramsRunFromLibraries) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  if (!e2e::have_tool("cc")) GTEST_SKIP() << "no host C compiler";
  for (size_t k = GetParam(); k < std::size(corpus); k += LIBRARY_SHARDS)
    for (const char *kind : {"lib", "lpp"}) {
      const corpus_case &c = corpus[k];
      if (!c.from_objects && std::string(kind) == "lib") continue;
      SCOPED_TRACE(std::string(c.file) + " for the " + c.chip + " " + c.options + " through a ." + kind);
      run_from_library(c, kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, CCorpusLibrary, ::testing::Range(size_t(0), LIBRARY_SHARDS));

// Pointers that cross from a program into a library's functions, of each
// kind: the two builds must agree on what each pointer holds and reaches.
// Each library is built as objects and as p-code, on a chip whose program
// pointers take two bytes and on one where RAM has sixteen banks.
TEST(CCorpus, PointersCrossALibraryBoundary) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  const std::string program_head =
      "unsigned char buf[4] = {1, 2, 3, 4};\nconst unsigned char tab[3] = {10, 20, 30};\n"
      "char word[6] = \"hello\";\nvolatile unsigned char r[4];\n";
  struct {
    const char *what, *library, *declarations, *body;
    std::vector<unsigned> expected;
  } cases[] = {
      {"a pointer to RAM, read and stored through",
       "void store(unsigned char *p, unsigned char v) { *p = v; }\n"
       "unsigned char second(unsigned char *p) { return p[1]; }\n",
       "void store(unsigned char *p, unsigned char v);\nunsigned char second(unsigned char *p);\n",
       "store(&buf[2], 9); r[0] = buf[2]; r[1] = second(buf); r[2] = second(&buf[2]);",
       {9, 2, 4, 0}},
      {"a pointer to const given only RAM",
       "unsigned int sum(const unsigned char *p, unsigned char n)\n"
       "{ unsigned int s = 0; while (n--) s += *p++; return s; }\n",
       "unsigned int sum(const unsigned char *p, unsigned char n);\n",
       "unsigned int s = sum(buf, 4); r[0] = s; r[1] = s >> 8;",
       {10, 0, 0, 0}},
      {"a pointer to const given only program memory",
       "unsigned int sum(const unsigned char *p, unsigned char n)\n"
       "{ unsigned int s = 0; while (n--) s += *p++; return s; }\n",
       "unsigned int sum(const unsigned char *p, unsigned char n);\n",
       "unsigned int s = sum(tab, 3); r[0] = s; r[1] = s >> 8;",
       {60, 0, 0, 0}},
      {"a pointer to const given both",
       "unsigned int sum(const unsigned char *p, unsigned char n)\n"
       "{ unsigned int s = 0; while (n--) s += *p++; return s; }\n",
       "unsigned int sum(const unsigned char *p, unsigned char n);\n",
       "r[0] = sum(buf, 4); r[1] = sum(tab, 3); r[2] = sum(\"AB\", 2); r[3] = sum(tab + 1, 2);",
       {10, 60, 131, 50}},
      {"a function pointer",
       "unsigned char apply(unsigned char (*f)(unsigned char), unsigned char v) { return f(v) + 1; }\n",
       "unsigned char apply(unsigned char (*f)(unsigned char), unsigned char v);\n"
       "unsigned char twice(unsigned char x) { return x * 2; }\n"
       "unsigned char half(unsigned char x) { return x / 2; }\n",
       "r[0] = apply(twice, 21); r[1] = apply(half, 21);",
       {43, 11, 0, 0}},
      {"pointers inside a structure",
       "struct rec { const char *name; unsigned char *slot; unsigned char n; };\n"
       "unsigned char use(const struct rec *p) { *p->slot = p->n; return p->name[1]; }\n",
       "struct rec { const char *name; unsigned char *slot; unsigned char n; };\n"
       "unsigned char use(const struct rec *p);\n",
       "struct rec a; unsigned char cell = 0; a.name = \"xyz\"; a.slot = &cell; a.n = 5;\n"
       "r[0] = use(&a); r[1] = cell; a.name = word; r[2] = use(&a);",
       {'y', 5, 'e', 0}},
      {"pointer results",
       "const unsigned char *pick(const unsigned char *a, const unsigned char *b, unsigned char which)\n"
       "{ return which ? b : a; }\nunsigned char *next(unsigned char *p) { return p + 1; }\n",
       "const unsigned char *pick(const unsigned char *a, const unsigned char *b, unsigned char which);\n"
       "unsigned char *next(unsigned char *p);\n",
       "r[0] = *pick(buf, tab, 1); r[1] = *pick(buf, tab, 0); r[2] = *next(buf); *next(buf) = 7; r[3] = buf[1];",
       {10, 1, 2, 7}},
  };
  for (const char *chip : {"18F452", "18F4620"})
    for (const char *kind : {"lib", "lpp"})
      for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what) + " on the " + chip + " through a ." + kind);
        e2e::folder dir;
        dir.write("lib.c", c.library);
        dir.write("main.c", program_head + c.declarations + "void main(void) {\n" + c.body +
                                "\n  for (;;) continue;\n}\n");
        dir.write("registry", "");
        std::string tovra =
            "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + e2e::program("tovra18") + " --chip=" + chip;
        ASSERT_EQ(dir.run(tovra + " --output=" + kind + " lib.c"), 0) << dir.read("out") << dir.read("err");
        ASSERT_EQ(dir.run(tovra + " --output=intel main.c lib." + kind), 0) << dir.read("out") << dir.read("err");
        corpus_case run{"main.c", 100000, {{"r", 4}}, chip};
        std::vector<unsigned> got;
        ASSERT_NO_FATAL_FAILURE(simulated_values(dir, run, "main", got));
        EXPECT_EQ(got, c.expected);
      }
}

// An object library compiled from C placed its objects at fixed RAM
// addresses: the program's own go elsewhere, and the start-up clears and
// loads both. Initialised objects on both sides cannot share the one
// start-up image (3325); a p-code library builds them.
TEST(CCorpus, ObjectsOfAProgramAndALibraryKeepApart) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  const char *zeroed_lib = "int lz1, lz2;\nint lib_step(void) { lz1 += 3; lz2 += lz1; return lz2; }\n";
  const char *initialised_lib = "int li1 = 5, li2 = 6;\nint lib_step(void) { li1 += 3; li2 += li1; return li2; }\n";
  const char *zeroed_main = "volatile int m1, m2;\n";
  const char *initialised_main = "volatile int m1 = 40, m2 = 2;\n";
  struct {
    const char *library, *program_objects;
    std::vector<unsigned> lib_values, lpp_values;  // empty: refused with 3325
  } cases[] = {
      {zeroed_lib, zeroed_main, {100, 0, 3, 0, 9, 0, 101, 0}, {100, 0, 3, 0, 9, 0, 101, 0}},
      {initialised_lib, zeroed_main, {100, 0, 14, 0, 25, 0, 101, 0}, {100, 0, 14, 0, 25, 0, 101, 0}},
      {zeroed_lib, initialised_main, {140, 0, 3, 0, 9, 0, 141, 0}, {140, 0, 3, 0, 9, 0, 141, 0}},
      {initialised_lib, initialised_main, {}, {140, 0, 14, 0, 25, 0, 141, 0}},
  };
  for (const char *chip : {"18F452", "18F4620"})
    for (const char *kind : {"lib", "lpp"})
      for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.library) + c.program_objects + " on the " + chip + " through a ." + kind);
        const std::vector<unsigned> &expected = std::string(kind) == "lib" ? c.lib_values : c.lpp_values;
        e2e::folder dir;
        dir.write("lib.c", c.library);
        dir.write("main.c", std::string("int lib_step(void);\n") + c.program_objects +
                                "volatile int r[4];\n"
                                "void main(void) {\n  m1 += 100; r[1] = lib_step(); r[2] = lib_step();\n"
                                "  r[0] = m1; r[3] = m1 + 1;\n  for (;;) continue;\n}\n");
        dir.write("registry", "");
        std::string tovra =
            "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + e2e::program("tovra18") + " --chip=" + chip;
        ASSERT_EQ(dir.run(tovra + " --output=" + kind + " lib.c"), 0) << dir.read("out") << dir.read("err");
        int status = dir.run(tovra + " --output=intel main.c lib." + kind);
        if (expected.empty()) {
          EXPECT_EQ(status, 1);
          EXPECT_NE((dir.read("out") + dir.read("err")).find("(3325)"), std::string::npos) << dir.read("out");
          continue;
        }
        ASSERT_EQ(status, 0) << dir.read("out") << dir.read("err");
        corpus_case run{"main.c", 100000, {{"r", 8}}, chip};
        std::vector<unsigned> got;
        ASSERT_NO_FATAL_FAILURE(simulated_values(dir, run, "main", got));
        EXPECT_EQ(got, expected);
      }
}

// A function pointer of a library that the program sets: through a p-code
// library it is called as in one program; an object library cannot know
// where its target takes its arguments, and the program's build does not
// say, so the link names the pointer's area undefined (499) rather than
// letting the call put them elsewhere.
TEST(CCorpus, ALibraryCallsAPointerTheProgramSets) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  for (const char *kind : {"lib", "lpp"}) {
    SCOPED_TRACE(std::string("through a .") + kind);
    e2e::folder dir;
    dir.write("lib.c", "void (*hook)(int);\nvoid fire(void) { if (hook) hook(3); }\n");
    dir.write("main.c",
              "extern void (*hook)(int);\nvoid fire(void);\nvolatile int r;\nvoid h(int x) { r = x; }\n"
              "void main(void) { hook = h; fire(); for (;;) continue; }\n");
    dir.write("registry", "");
    std::string tovra =
        "TOVRA18_REGISTRY='" + (dir / "registry") + "' " + e2e::program("tovra18") + " --chip=18F452";
    ASSERT_EQ(dir.run(tovra + " --output=" + kind + " lib.c"), 0) << dir.read("out") << dir.read("err");
    int status = dir.run(tovra + " --output=intel main.c lib." + kind);
    if (std::string(kind) == "lib") {
      std::string said = dir.read("out") + dir.read("err");
      EXPECT_NE(status, 0);
      EXPECT_NE(said.find("(499)"), std::string::npos) << said;
      EXPECT_NE(said.find("?_hook"), std::string::npos) << said;
      continue;
    }
    ASSERT_EQ(status, 0) << dir.read("out") << dir.read("err");
    corpus_case run{"main.c", 100000, {{"r", 2}}, "18F452"};
    std::vector<unsigned> got;
    ASSERT_NO_FATAL_FAILURE(simulated_values(dir, run, "main", got));
    EXPECT_EQ(got, (std::vector<unsigned>{3, 0}));
  }
}

// A library build whose stack layout once never settled (a function called
// through a pointer from main and, being external, from outside) ends: it
// builds, or says why it cannot.
TEST(CCorpus, ALibraryBuildEnds) {
  e2e::folder dir;
  dir.write("libhang.c",
            "long rl[8];\nfloat half(float a, float b) { return a / 2; }\nfloat (*pf2)() = half;\nlong l(void);\n"
            "void main(void) { rl[5] = (long)(pf2() * 0) + l(); }\n");
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  int status = dir.run(env + "timeout 120 " + e2e::program("tovra18") + " --chip=18F4620 -Q --output=lib libhang.c");
  ASSERT_NE(status, 124) << "still running after two minutes";
  if (status != 0) {
    EXPECT_TRUE(std::regex_search(dir.read("out") + dir.read("err"), std::regex(R"(\(\d+\) )")));
  }
}

// What has no sound code is refused with a message, never built: a delay
// whose count is not known, a bit with no bit address of its own, a call
// no one copy serves, what RAM cannot hold.
TEST(CCorpus, ProgramsWithoutSoundCodeAreRefused) {
  struct {
    const char *what, *source, *message;
  } cases[] = {
      {"a delay of a variable count",
       "#include <tovra18.h>\nunsigned char n;\nvoid main(void) { __delay(n); for (;;) continue; }\n",
       "the count of __delay must be a constant"},
      {"a bit parameter", "bit b;\nvoid f(bit v) { b = v; }\nvoid main(void) { f(1); for (;;) continue; }\n", "(698)"},
      {"a bit auto", "bit b;\nvoid main(void) { bit v; v = 1; b = v; for (;;) continue; }\n", "(698)"},
      // One address in a pointer, or no C body: no copy for each level.
      {"a function called through a pointer from main and an interrupt",
       "void f(void) { }\nvoid (*fp)(void) = f;\nvoid interrupt isr(void) { fp(); }\n"
       "void main(void) { for (;;) fp(); }\n",
       "main.c: 1: (693) \"_f\" is called through a pointer at level 0 and at level 2"},
      {"a function without a body called from main and a low-priority interrupt",
       "void ext(void);\nvoid interrupt low_priority isr(void) { ext(); }\nvoid main(void) { for (;;) ext(); }\n",
       "main.c: 1: (694) \"_ext\" has no C body to copy for each level and is called at level 0 and at level 1"},
      // Across banks it may go, but not beyond the chip's RAM. No one source
      // line is to blame: the message names no file.
      {"a compiled stack larger than all of RAM",
       "unsigned char r;\nunsigned char f(unsigned char k) { unsigned char b[800]; b[k] = k; return b[k + 1]; }\n"
       "void main(void) { unsigned char a[800]; a[r] = f(r); r = a[3]; for (;;) continue; }\n",
       "\n(1253) no room for the compiled stack"},
      {"a variable larger than all of RAM, at its definition",
       "volatile unsigned char r;\nvolatile unsigned char huge[2000];\n"
       "void main(void) { huge[r] = 1; for (;;) continue; }\n",
       "main.c: 2: (1250) no room for 2000 bytes"},
      {"a word whose bytes lie in two banks",
       "volatile unsigned w @ 0x1FF;\nvoid main(void) { w = 0x1234; for (;;) continue; }\n",
       "main.c: 2: (1256)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    e2e::folder dir;
    dir.write("main.c", c.source);
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    EXPECT_NE(dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel main.c"), 0);
    EXPECT_NE((dir.read("out") + dir.read("err")).find(c.message), std::string::npos) << dir.read("out") << dir.read("err");
    EXPECT_FALSE(dir.exists("main.hex"));
  }
}

// A call of a function that neither the program nor the library defines
// (C99's round, which the library has not) is an undefined symbol at the
// link, named for the user, whether or not the compiled stack is laid out
// at fixed addresses (locals past the access bank) and whether the name is
// declared or only called.
TEST(CCorpus, FunctionsNoLibraryDefinesAreUndefinedSymbols) {
  const char *big_locals = "double f(double a) { volatile char big[200]; big[0] = 1; return acos(a) + big[0]; }\n"
                           "void main(void) { volatile char buf[150]; buf[3] = 2; r = f(x) + buf[3];";
  struct {
    const char *what, *declaration, *body;
  } cases[] = {
      {"called undeclared", "", "void main(void) {"},
      {"called undeclared, the stack at fixed addresses", "", big_locals},
      {"declared, the stack at fixed addresses", "double round(double);\n", big_locals},
  };
  for (const char *chip : {"18F452", "18F4620"})
    for (const auto &c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on the " + chip);
      e2e::folder dir;
      dir.write("main.c", std::string("#include <math.h>\n") + c.declaration +
                              "volatile double r;\ndouble x = 2.5;\nvolatile int ri;\n" + c.body +
                              " ri = round(x);\n  for (;;) continue;\n}\n");
      dir.write("registry", "");
      std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
      EXPECT_NE(dir.run(env + e2e::program("tovra18") + " --chip=" + chip + " --output=intel main.c"), 0);
      std::string said = dir.read("out") + dir.read("err");
      EXPECT_NE(said.find("(499) 1 undefined symbol:"), std::string::npos) << said;
      EXPECT_NE(said.find("_round(main.obj)"), std::string::npos) << said;
      EXPECT_EQ(said.find("(3205)"), std::string::npos) << said;
      EXPECT_FALSE(dir.exists("main.hex"));
    }
}

// A function declared without a prototype in one file (or called with no
// declaration at all) and defined with one in the other is one function
// when a call through either passes the same bytes: no parameter that the
// default promotions change, no ellipsis. Otherwise the whole-program check
// names the definition.
TEST(CCorpus, DeclarationsWithoutPrototypeMeetDefinitionsInOtherFiles) {
  struct {
    const char *what, *first, *second;
    bool compatible;
  } cases[] = {
      {"a pointer result and an unsigned parameter", "extern char *m();\nchar *p;\nvoid use(void) { p = m(3u); }\n",
       "char buf[4];\nchar *m(unsigned n) { return buf + n; }\n", true},
      {"a pointer parameter", "long f();\nlong l;\nvoid use(void) { l = f(&l); }\n",
       "long f(long *p) { return *p; }\n", true},
      {"int, long, double and pointer parameters", "int k();\nint i;\nvoid use(void) { i = k(1, 2L, 3.0, &i); }\n",
       "int k(int a, long b, double c, int *d) { return a + (int)b + (int)c + *d; }\n", true},
      {"an implicit declaration", "int i;\nvoid use(void) { i = later(3); }\n",
       "int later(int x) { return x * 2; }\n", true},
      {"a library function returning int, called without its header",
       "int i;\nchar a[] = \"ab\", b[] = \"ac\";\nvoid use(void) { i = strcmp(a, b); }\n", "int j;\n", true},
      {"an unsigned char parameter", "extern char *m();\nchar *p;\nvoid use(void) { p = m(3); }\n",
       "char *m(unsigned char n) { return (char *)0 + n; }\n", false},
      {"a float parameter", "int n();\nint i;\nvoid use(void) { i = n(2.0); }\n", "int n(float a) { return a > 1; }\n",
       false},
      {"a short parameter", "int n();\nint i;\nvoid use(void) { i = n(2); }\n", "int n(short a) { return a; }\n",
       false},
      {"an ellipsis", "int n();\nint i;\nvoid use(void) { i = n(2); }\n", "int n(int a, ...) { return a; }\n", false},
      {"an implicit declaration and a char parameter", "int i;\nvoid use(void) { i = later(3); }\n",
       "int later(char c) { return c; }\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    e2e::folder dir;
    dir.write("main.c", std::string(c.first) + "void main(void) { use(); for (;;) continue; }\n");
    dir.write("b.c", c.second);
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    int status = dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel main.c b.c");
    std::string text = dir.read("out") + dir.read("err");
    if (c.compatible) {
      EXPECT_EQ(status, 0) << text;
      EXPECT_EQ(text.find("(1098)"), std::string::npos) << text;
    } else {
      EXPECT_NE(status, 0) << text;
      EXPECT_NE(text.find("b.c: 1: (1098)"), std::string::npos) << text;
      EXPECT_FALSE(dir.exists("main.hex"));
    }
  }
}

// The assembler's messages about in-line assembly, inside a function or
// outside any, name the C source and its line, never the compiler's
// temporary file.
TEST(CCorpus, AssemblyMessagesNameTheCSource) {
  e2e::folder dir;
  dir.write("main.c",
            "asm(\"\\tmovwf\\t1,2,3,4\");\n#asm\n\tpsect\tasmtext,class=CODE,reloc=2\n\tbogus\n#endasm\n"
            "void main(void)\n{\n\tasm(\"\\tmovlw\\t(\");\n\tfor (;;) continue;\n}\n");
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  EXPECT_NE(dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel main.c"), 0);
  std::string text = dir.read("out") + dir.read("err");
  for (const char *expected : {"main.c: 1: (3208)", "main.c: 4: (3201)", "main.c: 8: (3202)"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_FALSE(std::regex_search(text, std::regex(R"(tov\w+: \d+: \(3)"))) << text;
}

// The code generator's warnings about a statement come once each, at the
// line of the statement (for if, while, do, for and switch the line of
// their condition, not the line the parser had read on to), in line order.
TEST(CCorpus, WarningsComeOnceAtTheirLines) {
  struct {
    const char *source;
    std::vector<std::pair<int, int>> expected;  // line, message number
  } cases[] = {
      {"volatile int r1, r2;\n\nvoid main(void)\n{\n\tr2 = 1;\n\tif (r1 = 3)\n\t\tr2 = 2;\n\tfor (;;);\n}\n",
       {{6, 758}}},
      {"struct flags { unsigned one : 1; unsigned three : 3; } fl;\n"
       "volatile int r1, r2;\nvolatile unsigned char uc;\nvolatile signed char sc;\n\n"
       "int helper(int a)\n{\n"
       "\twhile (a && 1)\n\t\ta--;\n"                           // 8
       "\tif (fl.one == 2)\n\t\tr1 = 1;\n"                      // 10
       "\tfor (a = 0; uc < 256; a++)\n\t\tif (a > 3)\n\t\t\tbreak;\n"  // 12
       "\tdo\n\t\tr2++;\n\twhile (sc > 200);\n"               // 17
       "\tswitch (r1 / 0) {\n\tcase 1:\n\t\tr2 = 3;\n\t}\n"  // 18
       "\tfl.three = 9;\n"                                         // 22
       "\treturn a << 40;\n}\n\n"                                // 23
       "void main(void)\n{\n\tr2 = fl.three;\n"
       "\tif (r1 = 4)\n\t\tr2 = helper(5);\n"                   // 29
       "\twhile (r2 = 7)\n\t\tr1++;\n"                          // 31
       "\tfor (;;)\n\t\t;\n}\n",
       {{8, 750}, {10, 754}, {12, 765}, {17, 766}, {18, 755}, {22, 762}, {23, 753}, {29, 758}, {31, 758}}},
  };
  for (const auto &c : cases) {
    e2e::folder dir;
    dir.write("main.c", c.source);
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    EXPECT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel main.c"), 0) << dir.read("err");
    std::string text = dir.read("out") + dir.read("err");
    std::vector<std::pair<int, int>> got;
    std::regex warning(R"(main\.c: (\d+): \((\d+)\))");
    for (auto m = std::sregex_iterator(text.begin(), text.end(), warning); m != std::sregex_iterator(); ++m)
      got.push_back({std::stoi((*m)[1]), std::stoi((*m)[2])});
    EXPECT_EQ(got, c.expected) << c.source << "\n" << text;
  }
}

// RAM is the scarcest thing: the initial values of a local aggregate stay
// in program memory, so the local costs its own size and no more.
TEST(CCorpus, AnInitialisedLocalCostsItsOwnSizeOfRam) {
  e2e::folder dir;
  dir.write("main.c",
            "volatile unsigned char r;\nunsigned char k;\n"
            "void f(void) { unsigned char t[200] = {1, 2, 3}; t[k] += 4; r = t[k + 1]; }\n"
            "void main(void) { f(); for (;;) continue; }\n");
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F452 main.c"), 0) << dir.read("err");
  std::smatch used;
  std::string out = dir.read("out");
  ASSERT_TRUE(std::regex_search(out, used, std::regex(R"(Data space\s+used\s+\w+h \(\s*(\d+)\))"))) << out;
  EXPECT_GE(std::stoi(used[1]), 200);
  EXPECT_LT(std::stoi(used[1]), 220) << out;
}

// A p-code library cut short is named in the message, not the source that
// was being read when it was opened.
// gpsim has no chip beyond 64 KiB, so the bigrom.c runs keep PCLATU and
// TBLPTRU at 0: the upper bytes a three-byte pointer loads are checked in
// the assembly instead, and a two-byte pointer's code must not load them.
TEST(CCorpus, ThreeBytePointersLoadTheUpperAddressByte) {
  const char *source =
      "const unsigned char k[2] = {1, 2};\nconst unsigned char *pk = k;\nstatic int f(int x) { return x; }\n"
      "int (*pfn)(int) = f;\nvolatile int r;\n"
      "void main(void) { r = pfn(2) + pk[r]; for (;;) continue; }\n";
  struct {
    const char *chip;
    bool wide;
  } cases[] = {{"18F8722", true}, {"18F4620", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.chip);
    e2e::folder dir;
    dir.write("main.c", source);
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=" + c.chip + " -S main.c"), 0) << dir.read("err");
    std::string text = dir.read("main.as");
    bool call = std::regex_search(text, std::regex(R"(movff\s+2\+_pfn,pclatu\s+movff\s+1\+_pfn,pclath)"));
    bool read = std::regex_search(text, std::regex(R"(movff\s+2\+_pk,tblptru)"));
    EXPECT_EQ(call, c.wide) << text;
    EXPECT_EQ(read, c.wide) << text;
    EXPECT_NE(text.find("pclath"), std::string::npos);
  }
}

// A pointer that reaches both RAM and program memory reads RAM below the top
// of RAM (600h on an 18F452). Code of nearly 16K fills the holes the linker
// finds under that address: string literals must still land above it.
TEST(CCorpus, StringLiteralsStayAboveTheTopOfRam) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  std::string source =
      "volatile unsigned char out[8];\nchar ram[4] = {'x', 'y', 'z', 0};\n"
      "unsigned char len(const char *s) { unsigned char n = 0; while (*s++) n++; return n; }\n";
  std::string calls;
  for (int i = 0; i < 500; i++) {
    std::string n = std::to_string(i);
    source += "void f" + n + "(void) { out[3] = " + std::to_string(i & 255) + "; out[4] = " +
              std::to_string(i * 7 & 255) + "; out[5] = " + std::to_string(i * 3 & 255) + "; out[6] = " +
              std::to_string(i * 5 & 255) + "; out[7] = " + std::to_string(i * 11 & 255) + "; }\n";
    calls += "f" + n + "(); ";
  }
  source += "void main(void) { " + calls +
            "out[0] = len(\"hello\"); out[1] = len(ram); out[2] = len(\"ab\"); for (;;) continue; }\n";
  e2e::folder dir;
  dir.write("main.c", source);
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel main.c"), 0) << dir.read("err");
  dir.write("run.stc", "break c 400000\nrun\ndump r\nquit\n");
  ASSERT_EQ(dir.run("timeout 60 gpsim -i -p p18f452 -c run.stc main.hex < /dev/null"), 0) << dir.read("err");
  std::map<unsigned, unsigned> ram = e2e::ram_dump(dir.read("out"));
  long out = e2e::symbol_value(dir.read("main.sym"), "_out");
  ASSERT_GE(out, 0);
  EXPECT_EQ(ram[unsigned(out)], 5u);
  EXPECT_EQ(ram[unsigned(out) + 1], 3u);
  EXPECT_EQ(ram[unsigned(out) + 2], 2u);
}

// A library function called with no declaration is taken as returning int.
// When only that differs from the library's function, the library's is
// called, with a warning that names the header, as long as no call uses a
// value an int cannot stand for; a function of the program's own gets no
// such grace.
TEST(CCorpus, LibraryFunctionsCalledWithoutTheirHeader) {
  struct {
    const char *what, *first, *second;
    const char *message;  // null: builds without a warning of either kind
    bool builds;
  } cases[] = {
      {"pointer results dropped", "char a[8];\nvoid use(void) { strcpy(a, \"ab\"); memset(a, 0, 2); }\n", "",
       "main.c: 3: (3320) \"strcpy\" is called without a declaration: the library's own is used; include <string.h>",
       true},
      {"an unsigned result of int's size used", "unsigned n;\nvoid use(void) { n = strlen(\"abc\"); }\n", "",
       "main.c: 3: (3320) \"strlen\"", true},
      {"dropped by a cast to void or a comma",
       "char a[8];\nint k;\nvoid use(void) { (void)strcpy(a, \"ab\"); strcat(a, \"c\"), k = 1; }\n", "",
       "(3320) \"strcat\"", true},
      {"an int result: the library's function as declared", "int d;\nvoid use(void) { d = strcmp(\"a\", \"b\"); }\n",
       "", nullptr, true},
      {"the header included by the file read first",
       "#include <string.h>\nchar b[8], *e;\nvoid more(void) { e = strcpy(b, \"x\"); }\n",
       "char a[8];\nvoid use(void) { strcpy(a, \"ab\"); }\n", "b.c: 2: (3320) \"strcpy\"", true},
      {"a pointer result used", "char a[8], *e;\nvoid use(void) { e = strcpy(a, \"ab\"); }\n", "", "(1098)", false},
      {"a pointer result used, the header included by the file read first",
       "#include <string.h>\nchar *f;\nvoid more(void) { f = strchr(\"ab\", 'b'); }\n",
       "char a[8];\nvoid use(void) { if (strchr(a, 'b')) a[0] = 1; }\n", "(1098)", false},
      {"a function of the program's own returning a pointer", "void use(void) { later(3); }\n",
       "char *later(int x) { return (char *)0 + x; }\n", "b.c: 1: (1098)", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    e2e::folder dir;
    dir.write("main.c", std::string("void use(void);\n") + c.first + "void main(void) { use(); for (;;) continue; }\n");
    dir.write("b.c", c.second);
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    int status = dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel main.c b.c");
    std::string text = dir.read("out") + dir.read("err");
    EXPECT_EQ(status == 0, c.builds) << text;
    if (c.message) {
      EXPECT_NE(text.find(c.message), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("(3320)"), std::string::npos) << text;
    }
    if (c.builds) {
      EXPECT_EQ(text.find("(1098)"), std::string::npos) << text;
    }
  }
}

// The library's printf source, compiled with the program, is read with the
// toolchain's own headers and macros: the user's -D, -U and -I are for the
// user's sources. Either program below gets the library's printf or
// vprintf compiled.
TEST(CCorpus, LibrarySourcesKeepToTheToolchainsHeadersAndMacros) {
  struct {
    const char *what, *options, *source, *header;
  } cases[] = {
      {"a printf of the program's own, renamed by -D, beside the library's", "-Dprintf=report -UNULL",
       "#include <stdio.h>\n"
       "unsigned char calls;\n"
       "void putch(char c) { calls += c != 0; }\n"
       "int printf(const char *format, ...) { calls++; return format[0]; }\n"
       "#undef printf\n"
       "extern int printf(const char *format, ...);\n"
       "void main(void) { report(\"x\"); printf(\"%d\", 42); for (;;) continue; }\n",
       nullptr},
      {"an include folder with a stdio.h of the program's own", "-Iinc",
       "#include <stdarg.h>\n"
       "#include <stdio.h>\n"
       "unsigned char calls;\n"
       "void putch(char c) { calls += c != 0; }\n"
       "int report(const char *format, ...)\n"
       "{\n  va_list ap;\n  int n;\n  va_start(ap, format);\n  n = vprintf(format, ap);\n  va_end(ap);\n  return n;\n}\n"
       "void main(void) { report(\"%d\", 42); for (;;) continue; }\n",
       "/* The program's own: what it uses of the library's, and more. */\n"
       "#include <stdarg.h>\n"
       "extern int vprintf(const char *format, va_list args);\n"
       "extern int report(const char *format, ...);\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    e2e::folder dir;
    dir.write("main.c", c.source);
    if (c.header) {
      ASSERT_EQ(dir.run("mkdir inc"), 0);
      dir.write("inc/stdio.h", c.header);
    }
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    EXPECT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel " + c.options + " main.c"), 0)
        << dir.read("out") << dir.read("err");
    EXPECT_TRUE(dir.exists("main.hex"));
  }
}

// Every header of the toolchain holds under any macro a program may define:
// the words its pragma lines begin with (-Dinline= for C99 code), the names
// of parameters and of members, header guards, directive names. A program
// that includes them all and uses them is built with each such word defined
// empty and defined as 1, and run.
TEST(CCorpus, HeadersHoldUnderTheProgramsMacros) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  const char *words[] = {
      // Pragma words, then what a header once named its parameters and members.
      "inline", "printf_check", "pragma", "include", "define", "ifndef", "endif", "undef",
      "c", "n", "p", "s", "j", "x", "y", "s1", "s2", "to", "from", "find", "accept", "reject", "delimiters",
      "errnum", "base", "count", "size", "key", "compare", "numer", "denom", "endptr", "seed", "format", "args",
      "env", "value", "iptr", "quadrant", "bytes", "low", "exp_low", "sign_exp", "expression", "file", "line",
      "cycles", "ap", "last", "type", "member", "e",
      // Guards, and words a program is likely to define.
      "TOVRA18_H", "TOVRA18_18F452_H", "TOVRA18_18F4620_H", "ON", "OFF", "TRUE", "FALSE", "data", "length", "index"};
  std::string includes;
  std::vector<std::string> headers;
  for (const auto &entry : std::filesystem::directory_iterator(std::string(TOVRA_STAGE) + "/include")) {
    std::string name = entry.path().filename().string();
    // The chip headers come through tovra18.h.
    if (name.size() > 2 && name.substr(name.size() - 2) == ".h" && name.rfind("tovra18_", 0) != 0)
      headers.push_back(name);
  }
  std::sort(headers.begin(), headers.end());
  ASSERT_GE(headers.size(), 14u);
  for (const std::string &h : headers) includes += "#include <" + h + ">\n";
  const std::string source =
      includes +
      "struct pair { char a; int b; };\n"
      "volatile int r[10];\nchar text[12];\njmp_buf jb;\nvoid putch(char ch) { text[11] = ch; }\n"
      "static int add(int k, ...)\n{\n\tva_list list;\n\tint t = 0;\n\tva_start(list, k);\n"
      "\twhile (k--)\n\t\tt += va_arg(list, int);\n\tva_end(list);\n\treturn t;\n}\n"
      "void main(void)\n{\n"
      "\tr[0] = add(3, 10, 20, 30);\n"
      "\tr[1] = sprintf(text, \"%d-%s\", 42, \"ab\");\n"
      "\tr[2] = (int)strlen(text) + abs(-7) + (isdigit('5') != 0) + atoi(\"100\");\n"
      "\tr[3] = HUGE_VAL > 1.0e30 && fabs(-2.0) == 2.0;\n"
      "\tr[4] = (int)offsetof(struct pair, b) + (NULL == 0);\n"
      "\tif (setjmp(jb) == 0) {\n\t\tr[5] = 1;\n\t\tlongjmp(jb, 9);\n\t} else\n\t\tr[5] += 10;\n"
      "\tassert(r[0] == 60);\n"
      "\tr[6] = INT_MAX == 32767 && CHAR_BIT == 8 && FLT_RADIX == 2 && EDOM == 33 && EOF == -1;\n"
      "\t__delay3(2);\n\tTRISB = 0x5A;\n\tr[7] = TRISB;\n"
      "\tr[8] = div(17, 5).rem + RAND_MAX / 32767;\n"
      "\tr[9] = sizeof(USB_descriptor_table) != 0;\n"
      "\tfor (;;)\n\t\t;\n}\n";
  const std::vector<unsigned> expected = {60, 0, 5, 0, 113, 0, 1, 0, 2, 0, 11, 0, 1, 0, 0x5A, 0, 3, 0, 1, 0};
  for (const char *chip : {"18F452", "18F4620"})
    for (const char *as : {"", "1"}) {
      std::string defines;
      for (const char *w : words) defines += std::string(" -D") + w + "=" + as;
      SCOPED_TRACE(std::string(chip) + ", each word defined as '" + as + "'");
      e2e::folder dir;
      dir.write("main.c", source);
      dir.write("registry", "");
      std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
      ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=" + chip + " --output=intel" + defines + " main.c"), 0)
          << dir.read("out") << dir.read("err");
      corpus_case c{"main.c", 300000, {{"r", 20}}, chip};
      std::vector<unsigned> got;
      ASSERT_NO_FATAL_FAILURE(simulated_values(dir, c, "main", got));
      EXPECT_EQ(got, expected);
    }
}

// Sources as editors and other tools leave them: a UTF-8 byte-order mark
// before a file's text and a header's, and #line whose operand is a macro
// (the number, then the number and a file name). __LINE__ and the names in
// messages follow.
TEST(CCorpus, ByteOrderMarksAndLineDirectivesWithMacros) {
  if (!e2e::have_tool("gpsim")) GTEST_SKIP() << "gpsim missing";
  e2e::folder dir;
  dir.write("main.c",
            "\xEF\xBB\xBF#include \"h.h\"\n#define LINE 1000\n#define NAME \"renamed.c\"\n#define AT(n) n NAME\n"
            "volatile int lines[4];\nvoid main(void)\n{\n"
            "\tlines[0] = __LINE__ + H;\n"  // line 8
            "#line LINE\n\tlines[1] = __LINE__;\n"
            "#line AT(2000)\n\tlines[2] = __LINE__;\n#warning here\n\tlines[3] = __LINE__;\n"
            "\tfor (;;)\n\t\t;\n}\n");
  dir.write("h.h", "\xEF\xBB\xBF#define H 40\n");
  dir.write("registry", "");
  std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
  ASSERT_EQ(dir.run(env + e2e::program("tovra18") + " --chip=18F452 --output=intel main.c"), 0)
      << dir.read("out") << dir.read("err");
  std::string text = dir.read("out") + dir.read("err");
  EXPECT_NE(text.find("renamed.c:\n  2001:\t#warning here"), std::string::npos) << text;
  corpus_case c{"main.c", 100000, {{"lines", 8}}, "18F452"};
  std::vector<unsigned> got;
  ASSERT_NO_FATAL_FAILURE(simulated_values(dir, c, "main", got));
  EXPECT_EQ(got, (std::vector<unsigned>{48, 0, 1000 & 0xFF, 1000 >> 8, 2000 & 0xFF, 2000 >> 8, 2002 & 0xFF, 2002 >> 8}));
}

TEST(CCorpus, ADamagedLibraryIsNamed) {
  std::string library = read_file(std::string(TOVRA_STAGE) + "/lib/pic80l-c.lpp");
  ASSERT_GT(library.size(), 200u);
  for (size_t cut : {size_t(100), library.size() / 2}) {
    SCOPED_TRACE(cut);
    e2e::folder dir;
    // A library in the current folder is taken before the installed one.
    dir.write("pic80l-c.lpp", library.substr(0, cut));
    dir.write("t.c", "unsigned int g;\n\n\n\nvoid main(void) {\n\tg = g * g;\n\tfor (;;) continue;\n}\n");
    dir.write("registry", "");
    std::string env = "TOVRA18_REGISTRY='" + (dir / "registry") + "' ";
    EXPECT_NE(dir.run(env + e2e::program("tovra18") + " --chip=18F452 t.c"), 0);
    std::string text = dir.read("out") + dir.read("err");
    EXPECT_NE(text.find("pic80l-c.lpp: (300)"), std::string::npos) << text;
    EXPECT_NE(text.find("(908) the codrel pass ended"), std::string::npos) << text;
    EXPECT_EQ(text.find("t.c:"), std::string::npos) << text;
  }
}

}  // namespace
