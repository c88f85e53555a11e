#include "codegen/target/peephole.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

enum line_kind : uint8_t {
  PL_TEXT,       // blank or comment
  PL_DIRECTIVE,  // no code and no effect on the flow (line, file, opt, equ ...)
  PL_LABEL,
  PL_INSN,
  PL_BARRIER,    // anything else: data, a psect switch, what is not known
};

constexpr uint8_t NO_INSN = 0xFF;

struct peep_line {
  const std::string *text;  // the line as it came (the caller's, moved out at the end)
  line_kind kind = PL_TEXT;
  std::string mnemonic, operand;  // PL_INSN; PL_LABEL keeps its name in operand
  uint32_t words = 0;
  uint16_t traits = 0;  // PL_INSN: its insn_trait bits
  uint8_t insn = NO_INSN;  // PL_INSN: its row of insns
  bool removed = false, changed = false;
  bool fixed = false;  // inside code whose cycles are counted: left as it stands
  std::string before;  // an instruction line written ahead of it (its words counted in `words`)
};

// What an instruction does that the passes ask about, once per line.
enum insn_trait : uint16_t {
  IT_SKIP = 1 << 0,             // may skip the next instruction
  IT_JUMP = 1 << 1,             // goto, bra
  IT_ENDS_FLOW = 1 << 2,        // the code after it is not reached by falling through
  IT_BRANCH = 1 << 3,           // goto, bra or a conditional branch to a label
  IT_WRITES_FILE = 1 << 4,      // always writes its file operand
  IT_WRITES_UNLESS_W = 1 << 5,  // writes its file operand unless the result goes to W
  IT_READS_FILE = 1 << 6,       // reads its file operand and writes no file
  IT_FORGETS_FSR = 1 << 7,      // the FSR pairs may hold anything after it
  IT_MULTIPLY = 1 << 8,         // writes PROD
  IT_IN_PLACE = 1 << 9,         // changes its file operand as a bit or a negation
  IT_MOVES_FILES = 1 << 10,     // movff: reads its first file operand, writes its second
  IT_CALL = 1 << 11,            // call, rcall
};

struct insn_info {
  const char *name;
  uint8_t words;
  uint16_t traits;
};

// Instructions with a file operand.
constexpr uint16_t FILE_OPERAND = IT_WRITES_FILE | IT_WRITES_UNLESS_W | IT_READS_FILE | IT_MOVES_FILES;
constexpr uint16_t SKIP_TEST = IT_SKIP | IT_READS_FILE;
constexpr uint16_t COUNT_SKIP = IT_SKIP | IT_WRITES_UNLESS_W;
constexpr uint16_t COND_BRANCH = IT_BRANCH;
constexpr uint16_t JUMP = IT_JUMP | IT_ENDS_FLOW | IT_BRANCH;

// The PIC18 instruction set and the assembler's nop2 (one word).
constexpr insn_info insns[] = {
    {"addlw", 1, 0},
    {"addwf", 1, IT_WRITES_UNLESS_W},
    {"addwfc", 1, IT_WRITES_UNLESS_W},
    {"andlw", 1, 0},
    {"andwf", 1, IT_WRITES_UNLESS_W},
    {"bc", 1, COND_BRANCH},
    {"bcf", 1, IT_WRITES_FILE | IT_IN_PLACE},
    {"bn", 1, COND_BRANCH},
    {"bnc", 1, COND_BRANCH},
    {"bnn", 1, COND_BRANCH},
    {"bnov", 1, COND_BRANCH},
    {"bnz", 1, COND_BRANCH},
    {"bov", 1, COND_BRANCH},
    {"bra", 1, JUMP},
    {"bsf", 1, IT_WRITES_FILE | IT_IN_PLACE},
    {"btfsc", 1, SKIP_TEST},
    {"btfss", 1, SKIP_TEST},
    {"btg", 1, IT_WRITES_FILE | IT_IN_PLACE},
    {"bz", 1, COND_BRANCH},
    {"call", 2, IT_FORGETS_FSR | IT_CALL},
    {"clrf", 1, IT_WRITES_FILE},
    {"clrwdt", 1, 0},
    {"comf", 1, IT_WRITES_UNLESS_W},
    {"cpfseq", 1, SKIP_TEST},
    {"cpfsgt", 1, SKIP_TEST},
    {"cpfslt", 1, SKIP_TEST},
    {"daw", 1, 0},
    {"dcfsnz", 1, COUNT_SKIP},
    {"decf", 1, IT_WRITES_UNLESS_W},
    {"decfsz", 1, COUNT_SKIP},
    {"goto", 2, JUMP},
    {"incf", 1, IT_WRITES_UNLESS_W},
    {"incfsz", 1, COUNT_SKIP},
    {"infsnz", 1, COUNT_SKIP},
    {"iorlw", 1, 0},
    {"iorwf", 1, IT_WRITES_UNLESS_W},
    {"lfsr", 2, IT_FORGETS_FSR},
    {"movf", 1, IT_WRITES_UNLESS_W},
    {"movff", 2, IT_MOVES_FILES},
    {"movlb", 1, 0},
    {"movlw", 1, 0},
    {"movwf", 1, IT_WRITES_FILE},
    {"mullw", 1, IT_MULTIPLY},
    {"mulwf", 1, IT_MULTIPLY | IT_READS_FILE},
    {"negf", 1, IT_WRITES_FILE | IT_IN_PLACE},
    {"nop", 1, 0},
    {"nop2", 1, 0},
    {"pop", 1, IT_FORGETS_FSR},
    {"push", 1, IT_FORGETS_FSR},
    {"rcall", 1, IT_FORGETS_FSR | IT_CALL},
    {"reset", 1, IT_ENDS_FLOW},
    {"retfie", 1, IT_ENDS_FLOW},
    {"retlw", 1, IT_ENDS_FLOW},
    {"return", 1, IT_ENDS_FLOW},
    {"rlcf", 1, IT_WRITES_UNLESS_W},
    {"rlncf", 1, IT_WRITES_UNLESS_W},
    {"rrcf", 1, IT_WRITES_UNLESS_W},
    {"rrncf", 1, IT_WRITES_UNLESS_W},
    {"setf", 1, IT_WRITES_FILE},
    {"sleep", 1, 0},
    {"subfwb", 1, IT_WRITES_UNLESS_W},
    {"sublw", 1, 0},
    {"subwf", 1, IT_WRITES_UNLESS_W},
    {"subwfb", 1, IT_WRITES_UNLESS_W},
    {"swapf", 1, IT_WRITES_UNLESS_W},
    {"tblrd", 1, 0},
    {"tblwt", 1, 0},
    {"tstfsz", 1, SKIP_TEST},
    {"xorlw", 1, 0},
    {"xorwf", 1, IT_WRITES_UNLESS_W},
};

constexpr std::string_view directives[] = {"line",    "file",    "opt",   "global", "signat", "fnsize", "fncall",
                                           "fnroot", "fnbreak", "fnalign", "fnarg", "fnconf", "fnaddr"};

bool one_of(std::string_view word, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (!word.empty() && word[0] == n[0] && word == n) return true;
  return false;
}

// Whether an instruction's name is `name`: most differ in the first letter.
bool is_insn(const std::string &mnemonic, const char *name) { return mnemonic[0] == name[0] && mnemonic == name; }

bool is_skip(const peep_line &x) { return x.traits & IT_SKIP; }
bool is_jump(const peep_line &x) { return x.traits & IT_JUMP; }
bool ends_flow(const peep_line &x) { return x.traits & IT_ENDS_FLOW; }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = char(tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) a++;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) b--;
  return s.substr(a, b - a);
}

// Where a or b first stands in s from `from` on (npos if nowhere): a set of
// two searched without a library call for each character.
size_t find_either(std::string_view s, char a, char b, size_t from = 0) {
  for (size_t k = from; k < s.size(); k++)
    if (s[k] == a || s[k] == b) return k;
  return std::string_view::npos;
}

// Whether a word is `lowered` (a name in lower case) in any case.
bool same_name(std::string_view word, std::string_view lowered) {
  if (word.size() != lowered.size()) return false;
  for (size_t k = 0; k < word.size(); k++)
    if (tolower(static_cast<unsigned char>(word[k])) != lowered[k]) return false;
  return true;
}

bool is_label_name(std::string_view s) {
  if (s.empty() || isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!isalnum(static_cast<unsigned char>(c)) && !strchr("_?@.", c)) return false;
  return true;
}

// Every function's lines pass through here once: the instruction and
// directive names are looked up by their text, lowered in a small buffer.
const insn_info *find_insn(std::string_view word) {
  static const std::unordered_map<std::string_view, const insn_info *> &table = *[] {
    auto *t = new std::unordered_map<std::string_view, const insn_info *>();
    for (const insn_info &i : insns) t->emplace(i.name, &i);
    return t;
  }();
  auto found = table.find(word);
  return found == table.end() ? nullptr : found->second;
}

bool is_directive(std::string_view word) {
  for (std::string_view d : directives)
    if (word == d) return true;
  return false;
}

// The word lowered into `buffer`; a word too long for it is no name the
// pass knows, and comes back as it is.
std::string_view lowered(std::string_view word, char *buffer, size_t size) {
  if (word.size() > size) return word;
  for (size_t k = 0; k < word.size(); k++) buffer[k] = char(tolower(static_cast<unsigned char>(word[k])));
  return std::string_view(buffer, word.size());
}

peep_line parse(const std::string &text) {
  peep_line l;
  l.text = &text;
  size_t end = text.find('\n');
  if (end != std::string::npos && end + 1 < text.size()) {
    l.kind = PL_BARRIER;  // a line that holds more than one
    return l;
  }
  std::string_view body = std::string_view(text).substr(0, end);
  std::string_view code = trim(body.substr(0, body.find(';')));
  if (code.empty()) return l;
  bool indented = body[0] == ' ' || body[0] == '\t';
  if (!indented && code.back() == ':' && is_label_name(code.substr(0, code.size() - 1))) {
    l.kind = PL_LABEL;
    l.operand = code.substr(0, code.size() - 1);
    return l;
  }
  size_t gap = find_either(code, ' ', '\t');
  char word_buffer[16], second_buffer[8];
  std::string_view word = lowered(code.substr(0, gap), word_buffer, sizeof word_buffer);
  std::string_view rest = gap == std::string_view::npos ? std::string_view() : trim(code.substr(gap));
  std::string_view second = lowered(rest.substr(0, find_either(rest, ' ', '\t')), second_buffer, sizeof second_buffer);
  l.kind = PL_BARRIER;
  if (second == "equ" || second == "set") {
    l.kind = PL_DIRECTIVE;
    return l;
  }
  if (is_directive(word)) l.kind = PL_DIRECTIVE;
  if (l.kind == PL_DIRECTIVE || !indented) return l;
  if (const insn_info *i = find_insn(word)) {
    l.kind = PL_INSN;
    l.mnemonic = word;
    l.operand = rest;
    l.words = i->words;
    l.traits = i->traits;
    l.insn = uint8_t(i - insns);
  }
  if (word == "dw") {
    l.words = 1;
    for (char c : rest) l.words += c == ',';
  }
  return l;
}

// "opt asmopt_off" (1) and "opt asmopt_on" (-1) bracket code whose cycles
// are counted, such as an in-line delay: the pass leaves it as it stands.
int fixed_mark(const peep_line &l) {
  if (l.kind != PL_DIRECTIVE) return 0;
  std::string code = lower(trim(std::string_view(*l.text).substr(0, find_either(*l.text, ';', '\n'))));
  if (code.rfind("opt", 0) != 0) return 0;
  std::string_view setting = trim(std::string_view(code).substr(3));
  return setting == "asmopt_off" ? 1 : setting == "asmopt_on" ? -1 : 0;
}

// Whether the function's code may be moved at all: a computed jump (on PCL,
// or relative to `$`) counts instructions the pass would change.
bool counts_instructions(const peep_line &l) {
  if (l.kind != PL_INSN && l.kind != PL_BARRIER) return false;
  const std::string &text = l.kind == PL_INSN ? l.operand : *l.text;
  auto name_char = [](char c) { return isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // The location counter, not the $ inside a temporary's name (_main$1).
  for (size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1))
    if (at == 0 || !name_char(text[at - 1])) return true;
  if (l.kind == PL_INSN && (is_insn(l.mnemonic, "movwf") || is_insn(l.mnemonic, "movff"))) return false;
  // Letters only: a byte or'ed with 20h is p, c or l only for that letter in either case.
  for (size_t at = 0; at + 3 <= text.size(); at++) {
    if ((text[at] | 0x20) != 'p' || (text[at + 1] | 0x20) != 'c' || (text[at + 2] | 0x20) != 'l') continue;
    bool before = at == 0 || !name_char(text[at - 1]);
    bool after = at + 3 >= text.size() || !name_char(text[at + 3]);
    if (before && after) return true;
  }
  return false;
}

// A literal as the code generator writes one (decimal, or hex with a
// trailing h), already lowered and trimmed; -1 for anything else.
long plain_literal(std::string_view t) {
  if (t.empty()) return -1;
  bool hex = t.back() == 'h';
  if (hex) t.remove_suffix(1);
  if (t.empty() || t.size() > 6) return -1;
  long value = 0;
  for (char c : t) {
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (hex && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else
      return -1;
    value = value * (hex ? 16 : 10) + digit;
  }
  return value;
}

// ---- window rules ----
//
// A window rule rewrites a few instructions that follow one another: the
// lines it matches, what it writes in their place, and what else must
// hold. The matcher checks once what every rule needs: the window's lines
// are instructions with no label among them (nothing jumps into the
// window), its first runs whenever the code before it does (the
// instruction before it skips nothing), and none of them lies in code
// whose cycles are counted.

// What a matched line's operand must be.
enum peep_operand : uint8_t {
  PO_ANY,
  PO_TO_W,     // a file operand whose result goes to W: x,w  x,c,w
  PO_NOT_W,    // no field after the file names W
  PO_ZERO,     // the literal 0
  PO_ONE,      // the literal 1
  PO_FF,       // the literal 0FFh
  PO_COUNT,    // a positive literal whose low byte is not 0
  PO_LABEL,    // a label's name
  PO_Z_FLAG,   // status,2
};

struct peep_match {
  const char *names = nullptr;  // the instructions it may be, "iorwf|xorwf"; none past the window
  peep_operand operand = PO_ANY;
};

// What becomes of a matched line: kept, dropped, or set to an instruction
// (line `from`'s own when no name is given) with line `from`'s operand.
struct peep_write {
  enum : uint8_t { KEEP, DROP, SET } what = KEEP;
  const char *name = nullptr;
  uint8_t from = 0;
};
constexpr peep_write keep{}, drop{peep_write::DROP};
constexpr peep_write set_to(const char *name, uint8_t from) { return {peep_write::SET, name, from}; }
constexpr peep_write line_of(uint8_t from) { return {peep_write::SET, nullptr, from}; }

// What must stand right after the window.
enum peep_after : uint8_t {
  PA_ANYTHING,
  PA_LABEL,   // a label: no straight-line code reads what the window did
  PA_TARGET,  // the label that line `target` jumps to
};

constexpr size_t PEEP_WINDOW = 5;

// When a rule runs.
enum peep_stage : uint8_t {
  PS_WITH_JUMPS,  // in the loop that threads and drops jumps, until nothing changes
  PS_AFTER_FSR,   // once, after the FSR pairs were followed
};

struct peep_rule {
  const char *name;
  peep_stage stage = PS_WITH_JUMPS;
  uint8_t at = 0;  // the line of the window the scan stands on
  peep_match match[PEEP_WINDOW];
  peep_write write[PEEP_WINDOW];
  peep_after after = PA_ANYTHING;
  uint8_t target = 0;
  // Two lines whose first operands name one byte only the function's own
  // code changes (a local or temporary); -1 when not asked.
  int8_t same_byte[2] = {-1, -1};
  bool free_before = false;  // the instruction before the window is outside counted code too
};

// The rules, tried in this order where more than one fits.
constexpr peep_rule peep_rules[] = {
    // A jump to the label right after it goes.
    {.name = "jump_to_next",
     .match = {{"goto|bra", PO_LABEL}},
     .write = {drop},
     .after = PA_TARGET,
     .target = 0,
     .free_before = true},
    // So does a test that only skips such a jump.
    {.name = "jump_to_next",
     .at = 1,
     .match = {{"btfsc|btfss|cpfseq|cpfsgt|cpfslt|tstfsz"}, {"goto|bra", PO_LABEL}},
     .write = {drop, drop},
     .after = PA_TARGET,
     .target = 1},
    // btfsc x / goto A / goto B / A:  becomes  btfss x / goto B / A:, and a
    // counting skip becomes its opposite the same way.
#define INVERT(test, opposite)                                                      \
  {.name = "invert_over_jump",                                                      \
   .match = {{test}, {"goto|bra", PO_LABEL}, {"goto|bra", PO_LABEL}},               \
   .write = {set_to(opposite, 0), line_of(2), drop},                                \
   .after = PA_TARGET,                                                              \
   .target = 1}
    INVERT("btfsc", "btfss"),
    INVERT("btfss", "btfsc"),
    INVERT("decfsz", "dcfsnz"),
    INVERT("dcfsnz", "decfsz"),
    INVERT("incfsz", "infsnz"),
    INVERT("infsnz", "incfsz"),
#undef INVERT
    // movlw 0FFh / andwf x,w (or movlw 0 / iorwf or xorwf x,w) leaves x in
    // W and sets Z and N by it, as movf x,w alone does.
    {.name = "keep_whole_byte", .match = {{"movlw", PO_FF}, {"andwf", PO_TO_W}}, .write = {drop, set_to("movf", 1)}},
    {.name = "keep_whole_byte",
     .match = {{"movlw", PO_ZERO}, {"iorwf|xorwf", PO_TO_W}},
     .write = {drop, set_to("movf", 1)}},
    // xorlw 0 (or iorlw 0) right after an operation that left its result
    // in W and set Z and N by it tests nothing new.
    {.name = "retest_of_w", .at = 1, .match = {{"andlw|iorlw|xorlw"}, {"xorlw|iorlw", PO_ZERO}}, .write = {keep, drop}},
    {.name = "retest_of_w",
     .at = 1,
     .match = {{"movf|andwf|iorwf|xorwf", PO_TO_W}, {"xorlw|iorlw", PO_ZERO}},
     .write = {keep, drop}},
    // movf x,w / addlw 0FFh (or 1) is decf x,w (incf x,w): the same value
    // and the same flags, in one instruction.
    {.name = "step_into_w", .match = {{"movf", PO_TO_W}, {"addlw", PO_FF}}, .write = {set_to("decf", 0), drop}},
    {.name = "step_into_w", .match = {{"movf", PO_TO_W}, {"addlw", PO_ONE}}, .write = {set_to("incf", 0), drop}},
    // decf x,f (or incf) then movf x,f: the second sets Z and N as the
    // first already did, and leaves the other flags as the first left them.
    // Only for a byte that reading again cannot change.
    {.name = "drop_repeated_flag_tests",
     .stage = PS_AFTER_FSR,
     .match = {{"decf|incf", PO_NOT_W}, {"movf", PO_NOT_W}},
     .write = {keep, drop},
     .same_byte = {0, 1}},
    // A value worked out into W (read, or masked) then stored: the flags
    // already tell of it, and movwf leaves them, so testing the stored byte
    // again adds nothing. After the pairs were followed, where a read
    // through a pair and its step became one.
    {.name = "retest_of_stored_w",
     .stage = PS_AFTER_FSR,
     .match = {{"movf|andwf|iorwf|xorwf", PO_TO_W}, {"movwf"}, {"movf", PO_NOT_W}},
     .write = {keep, keep, drop},
     .same_byte = {1, 2}},
    {.name = "retest_of_stored_w",
     .stage = PS_AFTER_FSR,
     .match = {{"andlw|iorlw|xorlw"}, {"movwf"}, {"movf", PO_NOT_W}},
     .write = {keep, keep, drop},
     .same_byte = {1, 2}},
    // movlw K / movwf x / movf x,f then a jump taken on Z: with K not 0
    // the jump never goes (a count set before its loop's first test).
    {.name = "drop_tests_of_known_counts",
     .stage = PS_AFTER_FSR,
     .match = {{"movlw", PO_COUNT}, {"movwf"}, {"movf"}, {"bz"}},
     .write = {keep, keep, drop, drop},
     .after = PA_LABEL,
     .same_byte = {1, 2}},
    {.name = "drop_tests_of_known_counts",
     .stage = PS_AFTER_FSR,
     .match = {{"movlw", PO_COUNT}, {"movwf"}, {"movf"}, {"btfsc", PO_Z_FLAG}, {"goto|bra", PO_LABEL}},
     .write = {keep, keep, drop, drop, drop},
     .after = PA_LABEL,
     .same_byte = {1, 2}},
};

constexpr size_t INSNS = std::size(insns), RULES = std::size(peep_rules);

constexpr size_t window_size(const peep_rule &r) {
  size_t n = 0;
  while (n < PEEP_WINDOW && r.match[n].names) n++;
  return n;
}

// Calls `each` with every name of "a|b|c" until it gives false.
template <typename visitor>
constexpr bool each_name(const char *names, visitor &&each) {
  std::string_view all(names);
  for (size_t at = 0; at <= all.size();) {
    size_t bar = all.find('|', at);
    if (bar == std::string_view::npos) bar = all.size();
    if (!each(all.substr(at, bar - at))) return false;
    at = bar + 1;
  }
  return true;
}

constexpr long insn_row(std::string_view name) {
  for (size_t k = 0; k < INSNS; k++)
    if (name == insns[k].name) return long(k);
  return -1;
}

// The first row that names an instruction the pass does not know, or
// reaches past its window; -1 when every row is sound.
constexpr long first_unsound_rule() {
  for (size_t k = 0; k < RULES; k++) {
    const peep_rule &r = peep_rules[k];
    size_t n = window_size(r);
    bool sound = n > 0 && r.at < n && (r.after != PA_TARGET || r.target < n) &&
                 ((r.same_byte[0] < 0 && r.same_byte[1] < 0) ||
                  (r.same_byte[0] >= 0 && r.same_byte[1] >= 0 && size_t(r.same_byte[0]) < n && size_t(r.same_byte[1]) < n));
    for (size_t line = 0; line < PEEP_WINDOW && sound; line++) {
      const peep_write &w = r.write[line];
      if (line >= n) {
        sound = !r.match[line].names && w.what == peep_write::KEEP;
        continue;
      }
      sound = each_name(r.match[line].names, [](std::string_view name) { return insn_row(name) >= 0; });
      if (w.what == peep_write::SET) sound = sound && w.from < n && (!w.name || insn_row(w.name) >= 0);
    }
    if (!sound) return long(k);
  }
  return -1;
}
static_assert(first_unsound_rule() == -1, "a window rule names an unknown instruction or a line past its window");
static_assert(RULES <= 64, "rule_tables::tried holds 64 rules");

struct rule_tables {
  bool names[RULES][PEEP_WINDOW][INSNS] = {};
  // By stage and instruction, the rules whose scan line it may be.
  uint64_t tried[2][INSNS] = {};
};

constexpr rule_tables make_rule_tables() {
  rule_tables t;
  for (size_t k = 0; k < RULES; k++) {
    const peep_rule &r = peep_rules[k];
    for (size_t line = 0; line < window_size(r); line++)
      each_name(r.match[line].names, [&](std::string_view name) {
        size_t row = size_t(insn_row(name));
        t.names[k][line][row] = true;
        if (line == r.at) t.tried[r.stage][row] |= uint64_t(1) << k;
        return true;
      });
  }
  return t;
}
constexpr rule_tables rules_by_insn = make_rule_tables();

struct peephole;
// Applies the first window rule of the stage that fits with the scan on
// instruction i; whether one did.
bool window_rules_at(peephole &p, peep_stage stage, size_t i);
// Moves the instructions both ways out of the bit test at i begin with in
// front of it; whether it did.
bool hoist_common_head(peephole &p, size_t i);

struct peephole {
  std::vector<peep_line> &l;
  std::unordered_map<std::string, size_t> labels;

  bool live(size_t i) const { return !l[i].removed; }
  bool free(size_t i) const { return i < l.size() && !l[i].fixed; }
  bool transparent(size_t i) const { return l[i].kind == PL_TEXT || l[i].kind == PL_DIRECTIVE; }

  // The next instruction or barrier after i (l.size() at the end); `label`
  // tells whether a label lies between.
  size_t next_code(size_t i, bool *label = nullptr) const {
    if (label) *label = false;
    for (size_t j = i + 1; j < l.size(); j++) {
      if (!live(j) || transparent(j)) continue;
      if (l[j].kind != PL_LABEL) return j;
      if (label) *label = true;
    }
    return l.size();
  }
  // The instruction before i, through labels; -1 when none is known.
  long prev_insn(size_t i, bool *label = nullptr) const {
    if (label) *label = false;
    for (size_t j = i; j-- > 0;) {
      if (!live(j) || transparent(j)) continue;
      if (l[j].kind == PL_LABEL) {
        if (label) *label = true;
        continue;
      }
      return l[j].kind == PL_INSN ? long(j) : -1;
    }
    return -1;
  }
  // i always runs when the code before it falls through to it: it follows
  // an instruction that skips nothing.
  bool not_skipped(size_t i) const {
    long p = prev_insn(i);
    return p >= 0 && !is_skip(l[size_t(p)]);
  }
  bool jump_to_label(size_t i) const {
    return i < l.size() && l[i].kind == PL_INSN && is_jump(l[i]) && is_label_name(l[i].operand);
  }
  // Whether label `name` stands between i and the next instruction.
  bool label_follows(size_t i, const std::string &name) const {
    for (size_t j = i + 1; j < l.size(); j++) {
      if (!live(j) || transparent(j)) continue;
      if (l[j].kind != PL_LABEL) return false;
      if (l[j].operand == name) return true;
    }
    return false;
  }
  void remove(size_t i) { l[i].removed = true; }
  void set(size_t i, const std::string &mnemonic, const std::string &operand) {
    l[i].mnemonic = mnemonic;
    l[i].operand = operand;
    l[i].changed = true;
    l[i].traits = 0;
    l[i].insn = NO_INSN;
    if (const insn_info *n = find_insn(mnemonic)) {
      l[i].words = n->words;
      l[i].traits = n->traits;
      l[i].insn = uint8_t(n - insns);
    }
  }

  // A jump to a label whose code is another jump goes to that one's target.
  bool thread(size_t i) {
    if (!free(i)) return false;
    std::string target = l[i].operand;
    for (int hops = 0; hops < 8; hops++) {
      auto found = labels.find(target);
      if (found == labels.end()) break;
      size_t j = next_code(found->second);
      if (!jump_to_label(j) || l[j].operand == target) break;
      target = l[j].operand;
    }
    if (target == l[i].operand) return false;
    // The new target may lie beyond a branch's reach (or outside the
    // function: the jump to `start` that ends main): a threaded jump is a
    // goto, which the shortening at the end makes a branch again where the
    // distance allows.
    set(i, "goto", target);
    return true;
  }

  // Instructions that write nothing but W and STATUS, nor step an FSR:
  // TBLPTR, TABLAT and the bytes TBLPTR was loaded from keep their values.
  bool keeps_table_state(const peep_line &x) const {
    const std::string operand = lower(x.operand);
    for (const char *indirect : {"postinc", "postdec", "preinc", "tbl", "tablat"})
      if (operand.find(indirect) != std::string::npos && !(is_insn(x.mnemonic, "movf") && operand.rfind("tablat", 0) == 0))
        return false;
    if (one_of(x.mnemonic, {"movlw", "addlw", "andlw", "iorlw", "xorlw", "sublw", "nop", "bz", "bnz",
                            "bc", "bnc", "bn", "bnn", "bov", "bnov", "btfsc", "btfss", "cpfseq", "cpfsgt", "cpfslt",
                            "tstfsz"}))
      return true;
    return one_of(x.mnemonic, {"movf", "addwf", "addwfc", "andwf", "iorwf", "xorwf", "subwf", "subwfb", "subfwb",
                               "comf", "incf", "decf", "rlcf", "rrcf", "rlncf", "rrncf", "swapf"}) &&
           to_w(x.operand);
  }
  // movff a,tblptrl / movff b,tblptrh: a and b, or false.
  bool table_pointer_load(size_t i, size_t *second, std::string *low, std::string *high) const {
    auto source = [&](size_t k, const char *target, std::string *from) {
      if (k >= l.size() || l[k].kind != PL_INSN || !is_insn(l[k].mnemonic, "movff") || !free(k)) return false;
      size_t comma = l[k].operand.find(',');
      if (comma == std::string::npos || !same_name(trim(std::string_view(l[k].operand).substr(comma + 1)), target))
        return false;
      *from = std::string(trim(std::string_view(l[k].operand).substr(0, comma)));
      return true;
    };
    bool label = false;
    if (!source(i, "tblptrl", low)) return false;
    *second = next_code(i, &label);
    return !label && source(*second, "tblptrh", high);
  }
  // Straight code that loads TBLPTR again from the bytes it loaded it from,
  // with nothing written since but W and the flags, loads nothing; the
  // table read after it goes too while TABLAT holds the byte read.
  bool reuse_table_pointer() {
    bool changed = false, known = false, read = false;
    std::string low, high;
    for (size_t i = 0; i < l.size(); i++) {
      if (!live(i) || transparent(i)) continue;
      size_t second = 0;
      std::string from_low, from_high;
      if (l[i].kind == PL_INSN && table_pointer_load(i, &second, &from_low, &from_high)) {
        bool runs = not_skipped(i);
        if (runs && known && from_low == low && from_high == high) {
          remove(i);
          remove(second);
          changed = true;
          bool label = false;
          size_t k = next_code(second, &label);
          if (read && !label && k < l.size() && l[k].kind == PL_INSN && is_insn(l[k].mnemonic, "tblrd") && free(k) &&
              trim(l[k].operand) == "*") {
            remove(k);
            second = k;
          }
        } else {
          known = runs;
          read = false;
          low = from_low;
          high = from_high;
        }
        i = second;
        continue;
      }
      if (l[i].kind == PL_INSN && is_insn(l[i].mnemonic, "tblrd") && trim(l[i].operand) == "*" && free(i)) {
        read = known && not_skipped(i);
        continue;
      }
      // A jump a test skips is a branch: the code after it runs with what
      // the code before it left.
      if (!known && !read) continue;
      long before = l[i].kind == PL_INSN ? prev_insn(i) : -1;
      bool branch = is_jump(l[i]) && before >= 0 && is_skip(l[size_t(before)]);
      if (l[i].kind != PL_INSN || !(branch || keeps_table_state(l[i]))) known = read = false;
    }
    return changed;
  }
  // A register operand whose result goes to W: "f,w", "f,b,w", "f,c,w".
  static bool to_w(const std::string &operand) {
    size_t comma = operand.find(',');
    if (comma == std::string::npos) return false;
    bool w = false;
    for (size_t at = comma; at != std::string::npos;) {
      size_t next = operand.find(',', at + 1);
      std::string field = lower(trim(std::string_view(operand).substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1)));
      if (field == "w") w = true;
      else if (field != "b" && field != "c") return false;
      at = next;
    }
    return w;
  }
  // A literal written as the code generator writes one (decimal, or hex with
  // a trailing h); -1 for anything else.
  static long literal(const std::string &text) { return plain_literal(lower(trim(text))); }

  // What follows a jump or return up to the next label never runs.
  bool unreachable_after(size_t i) {
    if (!ends_flow(l[i]) || !not_skipped(i)) return false;
    bool any = false;
    for (size_t j = i + 1; j < l.size(); j++) {
      if (!live(j) || transparent(j)) continue;
      if (l[j].kind != PL_INSN || !free(j)) break;
      remove(j);
      any = true;
    }
    return any;
  }

  void index_labels() {
    labels.clear();
    for (size_t i = 0; i < l.size(); i++)
      if (live(i) && l[i].kind == PL_LABEL) labels.emplace(l[i].operand, i);
  }

  void rewrite() {
    for (bool again = true; again;) {
      again = reuse_table_pointer();
      index_labels();
      for (size_t i = 0; i < l.size(); i++) {
        if (!live(i) || l[i].kind != PL_INSN) continue;
        if (jump_to_label(i) && thread(i)) again = true;
        // Not after a rule fitted: the code after a jump it took out stays.
        if (window_rules_at(*this, PS_WITH_JUMPS, i) || unreachable_after(i)) again = true;
        else if (hoist_common_head(*this, i)) again = true;
      }
    }
  }

  // Jumps within the function become branches where the offset fits; the
  // offsets are measured before any jump shrinks, and shrinking only brings
  // the ends of a jump closer together.
  void shorten() {
    std::vector<long> position(l.size(), 0);
    std::unordered_map<std::string, long> at;
    long pos = 0;
    for (size_t i = 0; i < l.size(); i++) {
      position[i] = pos;
      if (!live(i)) continue;
      if (l[i].kind == PL_LABEL) at.emplace(l[i].operand, pos);
      pos += l[i].words;
    }
    auto offset = [&](size_t i, const std::string &target, long *n) {
      auto found = at.find(target);
      if (found == at.end()) return false;
      *n = found->second - (position[i] + 1);
      return true;
    };
    // A flag test and its jump: one conditional branch.
    static const struct {
      const char *test, *flag, *branch;
    } flag_branches[] = {
        {"btfsc", "status,0", "bc"}, {"btfss", "status,0", "bnc"}, {"btfsc", "status,2", "bz"},
        {"btfss", "status,2", "bnz"}, {"btfsc", "status,3", "bov"}, {"btfss", "status,3", "bnov"},
        {"btfsc", "status,4", "bn"}, {"btfss", "status,4", "bnn"},
    };
    for (size_t i = 0; i < l.size(); i++) {
      if (!live(i) || l[i].kind != PL_INSN || !(is_insn(l[i].mnemonic, "btfsc") || is_insn(l[i].mnemonic, "btfss")) ||
          !not_skipped(i))
        continue;
      std::string flag = lower(l[i].operand);
      flag.erase(std::remove_if(flag.begin(), flag.end(), [](char c) { return c == ' ' || c == '\t' || c == '(' || c == ')'; }),
                 flag.end());
      if (flag.size() > 2 && flag.compare(flag.size() - 2, 2, ",c") == 0) flag.resize(flag.size() - 2);
      bool label = false;
      size_t j = next_code(i, &label);
      long n = 0;
      if (label || !jump_to_label(j) || !free(i) || !free(j) || !offset(i, l[j].operand, &n) || n < -128 || n > 127)
        continue;
      for (const auto &b : flag_branches)
        if (l[i].mnemonic == b.test && flag == b.flag) {
          set(i, b.branch, l[j].operand);
          remove(j);
          break;
        }
    }
    for (size_t i = 0; i < l.size(); i++) {
      long n = 0;
      if (live(i) && free(i) && jump_to_label(i) && is_insn(l[i].mnemonic, "goto") && offset(i, l[i].operand, &n) && n >= -1024 &&
          n <= 1023)
        set(i, "bra", l[i].operand);
    }
  }
};


// What an FSR pair is known to hold, so that code loading it again with the
// same address can go: the shared address of an element, reached member by
// member in neighbouring statements, stays in the pair.

// A byte of data memory as an operand names it: a symbol and an offset, or
// (symbol empty) the address of a special function register.
struct ram_cell {
  std::string base;
  long offset = 0;
};

const struct {
  const char *name;
  long address;
} sfr_cells[] = {
    {"status", 0xFD8},  {"fsr2l", 0xFD9},   {"fsr2", 0xFD9},    {"fsr2h", 0xFDA},   {"plusw2", 0xFDB},
    {"preinc2", 0xFDC}, {"postdec2", 0xFDD}, {"postinc2", 0xFDE}, {"indf2", 0xFDF},  {"bsr", 0xFE0},
    {"fsr1l", 0xFE1},   {"fsr1", 0xFE1},    {"fsr1h", 0xFE2},   {"plusw1", 0xFE3},  {"preinc1", 0xFE4},
    {"postdec1", 0xFE5}, {"postinc1", 0xFE6}, {"indf1", 0xFE7},  {"wreg", 0xFE8},    {"fsr0l", 0xFE9},
    {"fsr0", 0xFE9},    {"fsr0h", 0xFEA},   {"plusw0", 0xFEB},  {"preinc0", 0xFEC}, {"postdec0", 0xFED},
    {"postinc0", 0xFEE}, {"indf0", 0xFEF},   {"prod", 0xFF3},    {"prodl", 0xFF3},   {"prodh", 0xFF4},
    {"tablat", 0xFF5},  {"tblptr", 0xFF6},  {"tblptrl", 0xFF6}, {"tblptrh", 0xFF7}, {"tblptru", 0xFF8},
    {"pcl", 0xFF9},     {"pclath", 0xFFA},  {"pclatu", 0xFFB},  {"stkptr", 0xFFC},  {"tosl", 0xFFD},
    {"tosh", 0xFFE},    {"tosu", 0xFFF},
};

const long fsr_low[3] = {0xFE9, 0xFE1, 0xFD9};

// The address of the special function register a name stands for; 0 if none.
long sfr_address(std::string_view name) {
  // Every name of the table starts with one of these: most symbols are not looked up.
  if (name.empty() || !strchr("sfpibwt", name[0])) return 0;
  static const std::unordered_map<std::string_view, long> &table = *[] {
    auto *t = new std::unordered_map<std::string_view, long>();
    for (const auto &s : sfr_cells) t->emplace(s.name, s.address);
    return t;
  }();
  auto found = table.find(name);
  return found == table.end() ? 0 : found->second;
}

// Each field of an operand as it stands, split at the commas outside
// parentheses, to `visit(index, field)` until it gives false.
template <typename visitor>
void each_field(std::string_view operand, visitor &&visit) {
  int depth = 0;
  size_t start = 0, index = 0;
  for (size_t k = 0; k <= operand.size(); k++) {
    char c = k < operand.size() ? operand[k] : ',';
    if (c == '(') depth++;
    if (c == ')') depth--;
    if (c == ',' && (depth == 0 || k == operand.size())) {
      if (!visit(index++, operand.substr(start, k - start))) return;
      start = k + 1;
    }
  }
}

// A field that starts as a symbol of the program does (_x, ?_f, ??_f), which
// no special function register's name does.
bool program_symbol(std::string_view field) {
  for (char c : field)
    if (c != ' ' && c != '\t' && c != '(' && c != ')') return c == '_' || c == '?';
  return false;
}

// The fields of an operand, lowered and without blanks.
std::vector<std::string> operand_fields(const std::string &operand) {
  std::vector<std::string> fields;
  fields.reserve(3);  // f, d, a: one allocation for an instruction's operand
  each_field(operand, [&](size_t, std::string_view field) {
    std::string &out = fields.emplace_back();
    for (char c : field)
      if (c != ' ' && c != '\t') out += char(tolower(static_cast<unsigned char>(c)));
    return true;
  });
  return fields;
}

// Whether a field after the first is W, as operand_fields would give it.
bool names_w(const std::string &operand) {
  bool w = false;
  each_field(operand, [&](size_t index, std::string_view field) {
    std::string_view name = trim(field);
    w = index > 0 && name.size() == 1 && (name[0] | 0x20) == 'w';
    return !w;
  });
  return w;
}

using equ_names = std::unordered_map<std::string, std::string>;

// The characters of a symbol as the code generator writes one (and NUL,
// which the C string of them holds).
constexpr std::array<bool, 256> name_chars = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; c++)
    t[size_t(c)] = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '?' ||
                   c == '@' || c == '$' || c == '.' || c == 0;
  return t;
}();
bool name_char(char c) { return name_chars[static_cast<unsigned char>(c)]; }

// The byte a file operand names, through the function's equ names; false
// for what the pass does not read (a number, an expression).
bool cell_of(std::string_view text, const equ_names &equs, ram_cell *out) {
  std::string unwrapped;  // the text without its parentheses, made only when it has some
  for (int hops = 0; hops < 8; hops++) {
    if (find_either(text, '(', ')') != std::string_view::npos) {
      std::string bare;
      for (char c : text)
        if (c != '(' && c != ')') bare += c;
      unwrapped.swap(bare);
      text = unwrapped;
    }
    if (text.size() > 5 && text.substr(text.size() - 5) == "&0ffh") text.remove_suffix(5);
    size_t end = 0;
    while (end < text.size() && name_char(text[end])) end++;
    if (end == 0 || isdigit(static_cast<unsigned char>(text[0]))) return false;
    std::string base(text.substr(0, end));
    long offset = out->offset;
    for (size_t at = end; at < text.size();) {
      if (text[at] != '+' && text[at] != '-') return false;
      size_t next = find_either(text, '+', '-', at + 1);
      long n = plain_literal(text.substr(at + 1, next == std::string_view::npos ? std::string_view::npos : next - at - 1));
      if (n < 0) return false;
      offset += text[at] == '+' ? n : -n;
      at = next == std::string_view::npos ? text.size() : next;
    }
    auto alias = equs.empty() ? equs.end() : equs.find(base);
    if (alias != equs.end()) {
      out->offset = offset;
      text = alias->second;
      continue;
    }
    if (long address = sfr_address(base)) {
      *out = {"", address + offset};
      return true;
    }
    *out = {std::move(base), offset};
    return true;
  }
  return false;
}

std::string cell_text(const ram_cell &c) { return c.base + "+" + std::to_string(c.offset); }

// The pair (0 to 2) whose registers the cell is, and which of them: 0 the
// low byte, 1 the high, 2 PLUSW, 3 PREINC, 4 POSTDEC, 5 POSTINC, 6 INDF.
bool fsr_register(const ram_cell &c, int *pair, int *which) {
  if (!c.base.empty()) return false;
  for (int n = 0; n < 3; n++)
    if (c.offset >= fsr_low[n] && c.offset <= fsr_low[n] + 6) {
      *pair = n;
      *which = int(c.offset - fsr_low[n]);
      return true;
    }
  return false;
}

// A byte whose value only the function's own code changes: a local or
// temporary, or PROD or an FSR byte holding one.
bool private_cell(const ram_cell &c) {
  if (c.base.empty()) {
    int pair, which;
    return c.offset == 0xFF3 || c.offset == 0xFF4 || (fsr_register(c, &pair, &which) && which <= 1);
  }
  return c.base.find('@') != std::string::npos || c.base.find('$') != std::string::npos || c.base.rfind("??", 0) == 0;
}

// A local whose address may be taken, and so may change by a store through
// a pointer.
bool exposed_cell(const std::string &cell) { return cell.find('@') != std::string::npos; }

// name equ value: the function's own names for its locals' bytes.
void note_equ(const peep_line &line, equ_names &equs) {
  std::string_view t = trim(std::string_view(*line.text).substr(0, find_either(*line.text, ';', '\n')));
  size_t gap = find_either(t, ' ', '\t');
  if (gap == std::string_view::npos) return;
  std::string_view rest = trim(t.substr(gap));
  if (lower(rest.substr(0, 3)) != "equ" || rest.size() < 4 || !isspace(static_cast<unsigned char>(rest[3]))) return;
  std::string value = lower(trim(rest.substr(3)));
  value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == ' ' || c == '\t'; }), value.end());
  equs[lower(t.substr(0, gap))] = value;
}

struct fsr_value {
  bool known = false;
  std::string key;
  long offset = 0;
  std::vector<std::string> cells;  // what the key reads
};

bool same_value(const fsr_value &a, const fsr_value &b) {
  return a.known && b.known && a.key == b.key && a.offset == b.offset;
}

using fsr_state = std::array<fsr_value, 3>;

bool is_branch(const peep_line &x) { return x.traits & IT_BRANCH; }

struct fsr_pass {
  peephole &p;
  equ_names equs{};
  std::vector<size_t> code{};  // live instructions, labels and barriers, in order

  bool insn(size_t k, const char *m) const {
    if (k >= code.size() || p.l[code[k]].kind != PL_INSN) return false;
    return is_insn(p.l[code[k]].mnemonic, m);
  }
  // Operands split and their fields read as RAM bytes, once per
  // instruction: the pass asks for them many times. reuse() clears the
  // entries of the lines it rewrites.
  struct split_operand {
    bool done = false;
    std::vector<std::string> fields;
    // The first two fields as bytes (the pass reads no other): 0 not read
    // yet, 1 a byte, -1 none.
    std::array<signed char, 2> cell_known{};
    std::array<ram_cell, 2> cells{};
  };
  mutable std::vector<split_operand> split{};
  split_operand &entry(size_t k) const {
    split_operand &e = split[k];
    if (!e.done) {
      e.done = true;
      e.fields = operand_fields(p.l[code[k]].operand);
    }
    return e;
  }
  const std::vector<std::string> &fields(size_t k) const { return entry(k).fields; }
  bool cell(size_t k, size_t field, ram_cell *out) const {
    split_operand &e = entry(k);
    *out = {};
    if (field >= e.fields.size()) return false;
    if (field >= e.cells.size()) {
      ram_cell c;
      if (!cell_of(e.fields[field], equs, &c)) return false;
      *out = c;
      return true;
    }
    if (!e.cell_known[field]) e.cell_known[field] = cell_of(e.fields[field], equs, &e.cells[field]) ? 1 : -1;
    if (e.cell_known[field] < 0) return false;
    *out = e.cells[field];
    return true;
  }
  // The pair whose register `which` field `field` of instruction k names; -1 if none.
  int names_fsr(size_t k, size_t field, int which) const {
    ram_cell c;
    int pair, w;
    return cell(k, field, &c) && fsr_register(c, &pair, &w) && w == which ? pair : -1;
  }
  bool field_is(size_t k, size_t field, const char *text) const {
    const std::vector<std::string> &f = fields(k);
    return field < f.size() && f[field] == text;
  }
  bool to_w(size_t k) const {
    insn_facts &e = facts_of[k];
    if (!e.to_w_known) {
      e.to_w_known = true;
      e.to_w = names_w(p.l[code[k]].operand);
    }
    return e.to_w;
  }
  // Whether field `field` of instruction k may name a special function
  // register: not when it starts as a symbol of the program does, and the
  // function gives no symbol another name.
  bool may_name_sfr(size_t k, size_t field) const {
    if (!equs.empty()) return true;
    bool may = true;
    each_field(p.l[code[k]].operand, [&](size_t index, std::string_view text) {
      if (index == field) may = !program_symbol(text);
      return index < field;
    });
    return may;
  }
  long literal_at(size_t k) const { return peephole::literal(p.l[code[k]].operand); }
  // The pair lfsr k loads (its first field, 0 to 2); -1 for another.
  int lfsr_pair(size_t k) const {
    const std::vector<std::string> &f = fields(k);
    return !f.empty() && f[0].size() == 1 && f[0][0] >= '0' && f[0][0] <= '2' ? f[0][0] - '0' : -1;
  }

  // A load of an FSR pair the code generator writes: where it starts, how
  // many instructions, the first of them that may go (those before set W
  // to an index and stay), the pair and the value it leaves.
  struct load {
    size_t first = 0, count = 0, keep = 0;
    int pair = -1;
    fsr_value value;
    bool w_free = false;  // W and STATUS are the load's own: an adjustment may use them
  };

  // movff B,fsrNl / movff B+1,fsrNh, or lfsr N,SYM: the base of a load.
  bool base_at(size_t k, int *pair, size_t *count, fsr_value *v) const {
    if (insn(k, "lfsr")) {
      const std::vector<std::string> &f = fields(k);
      if (f.size() != 2 || (*pair = lfsr_pair(k)) < 0) return false;
      *count = 1;
      *v = {true, "A" + f[1], 0, {}};
      return true;
    }
    ram_cell lo, hi;
    // Most movff pairs pass arguments: their destinations, symbols of the
    // program, rule them out before any operand is split.
    if (!insn(k, "movff") || !insn(k + 1, "movff") || !may_name_sfr(k, 1)) return false;
    int n = names_fsr(k, 1, 0);
    if (n < 0 || names_fsr(k + 1, 1, 1) != n) return false;
    if (!cell(k, 0, &lo) || !cell(k + 1, 0, &hi) || !private_cell(lo) || hi.base != lo.base ||
        hi.offset != lo.offset + 1)
      return false;
    *pair = n;
    *count = 2;
    *v = {true, "M" + cell_text(lo), 0, {cell_text(lo), cell_text(hi)}};
    return true;
  }

  // addwf fsrNl,f / btfsc status,0 / incf fsrNh,f (an unsigned byte in W),
  // or btfsc wreg,7 / decf fsrNh,f / addwf fsrNl,f / movlw 0 / addwfc fsrNh,f
  // (a signed one): the index added to a base.
  size_t index_at(size_t k, int pair, bool *is_signed) const {
    if (insn(k, "addwf") && names_fsr(k, 0, 0) == pair && !to_w(k) && insn(k + 1, "btfsc") &&
        names_fsr(k + 2, 0, 1) == pair && insn(k + 2, "incf") && !to_w(k + 2)) {
      ram_cell s;
      if (cell(k + 1, 0, &s) && s.base.empty() && s.offset == 0xFD8 && field_is(k + 1, 1, "0")) {
        *is_signed = false;
        return 3;
      }
    }
    ram_cell w;
    if (insn(k, "btfsc") && cell(k, 0, &w) && w.base.empty() && w.offset == 0xFE8 && field_is(k, 1, "7") &&
        insn(k + 1, "decf") && names_fsr(k + 1, 0, 1) == pair && !to_w(k + 1) && insn(k + 2, "addwf") &&
        names_fsr(k + 2, 0, 0) == pair && !to_w(k + 2) && insn(k + 3, "movlw") && literal_at(k + 3) == 0 &&
        insn(k + 4, "addwfc") && names_fsr(k + 4, 0, 1) == pair && !to_w(k + 4)) {
      *is_signed = true;
      return 5;
    }
    return 0;
  }

  bool load_at(size_t k, load *out) const {
    ram_cell b, b1, j;
    // movlw K0 / addwf B,w / movwf fsrNl / movlw K1 / addwfc B+1,w / movwf fsrNh:
    // B + K; or movf J,w first in place of movlw K0 and movlw 0 for K1: B + J.
    bool constant = insn(k, "movlw"), indexed = insn(k, "movf") && to_w(k) && cell(k, 0, &j) && private_cell(j);
    if ((constant || indexed) && insn(k + 1, "addwf") && to_w(k + 1) && cell(k + 1, 0, &b) && private_cell(b) &&
        insn(k + 2, "movwf") && insn(k + 3, "movlw") && insn(k + 4, "addwfc") && to_w(k + 4) && cell(k + 4, 0, &b1) &&
        b1.base == b.base && b1.offset == b.offset + 1 && insn(k + 5, "movwf")) {
      int n = names_fsr(k + 2, 0, 0);
      long k0 = constant ? literal_at(k) : 0, k1 = literal_at(k + 3);
      if (n >= 0 && names_fsr(k + 5, 0, 1) == n && k0 >= 0 && k0 < 256 && k1 >= 0 && k1 < 256 && (constant || k1 == 0)) {
        out->first = k;
        out->count = 6;
        out->keep = constant ? 0 : 1;
        out->pair = n;
        out->w_free = constant;
        out->value = {true, "M" + cell_text(b), constant ? k1 * 256 + k0 : 0, {cell_text(b), cell_text(b1)}};
        if (indexed) {
          out->value.key += "+u" + cell_text(j);
          out->value.cells.push_back(cell_text(j));
        }
        return true;
      }
    }
    // movf J,w [addlw K] (or incf J,w, decf J,w) then a base and an index
    // added to it.
    bool step = insn(k, "incf") || insn(k, "decf");
    if ((insn(k, "movf") || step) && to_w(k) && cell(k, 0, &j) && private_cell(j)) {
      size_t at = k + 1;
      long add = step ? (insn(k, "incf") ? 1 : 0xFF) : -1;
      if (!step && insn(at, "addlw")) {
        add = literal_at(at);
        if (add < 0) return false;
        at++;
      }
      int n;
      size_t base_count;
      fsr_value v;
      bool is_signed = false;
      if (!base_at(at, &n, &base_count, &v)) return false;
      size_t index_count = index_at(at + base_count, n, &is_signed);
      if (!index_count) return false;
      out->first = k;
      out->keep = at - k;
      out->count = at - k + base_count + index_count;
      out->pair = n;
      v.key += (is_signed ? "+s" : "+u") + cell_text(j) + ":" + std::to_string(add);
      v.cells.push_back(cell_text(j));
      out->value = v;
      return true;
    }
    int n;
    size_t base_count;
    fsr_value v;
    if (!base_at(k, &n, &base_count, &v)) return false;
    *out = {k, base_count, 0, n, v, false};
    return true;
  }

  static void forget_cell(fsr_state &s, const std::string &c) {
    for (fsr_value &v : s)
      if (v.known && std::find(v.cells.begin(), v.cells.end(), c) != v.cells.end()) v = {};
  }
  static void forget_pair(fsr_state &s, int n) {
    s[size_t(n)] = {};
    forget_cell(s, cell_text({"", fsr_low[n]}));
    forget_cell(s, cell_text({"", fsr_low[n] + 1}));
  }
  // Whether a value is worked out from pair n's own bytes, which loading
  // or stepping the pair changes.
  static bool reads_own_pair(const fsr_value &v, int n) {
    return std::count(v.cells.begin(), v.cells.end(), cell_text({"", fsr_low[n]})) ||
           std::count(v.cells.begin(), v.cells.end(), cell_text({"", fsr_low[n] + 1}));
  }
  static void forget_exposed(fsr_state &s) {
    for (fsr_value &v : s)
      if (v.known && std::any_of(v.cells.begin(), v.cells.end(), exposed_cell)) v = {};
  }

  // What an instruction the pass does not take as a load does to the pairs.
  void step(size_t k, fsr_state &s) const {
    const peep_line &line = p.l[code[k]];
    if (line.traits & IT_FORGETS_FSR) {
      s = {};
      return;
    }
    // With no pair known there is nothing to forget.
    if (!s[0].known && !s[1].known && !s[2].known) return;
    if (line.traits & IT_MULTIPLY) {
      forget_cell(s, cell_text({"", 0xFF3}));
      forget_cell(s, cell_text({"", 0xFF4}));
    }
    if (!(line.traits & FILE_OPERAND)) return;
    bool movff = line.traits & IT_MOVES_FILES;
    const std::vector<std::string> &f = fields(k);
    for (size_t field = 0; field < (movff ? 2u : 1u) && field < f.size(); field++) {
      ram_cell c;
      if (!cell(k, field, &c)) {
        s = {};
        return;
      }
      bool written = movff ? field == 1 : writes_file(k);
      int pair, which;
      if (fsr_register(c, &pair, &which)) {
        if (which <= 1) {
          if (written) forget_pair(s, pair);
          continue;
        }
        // PREINC, POSTDEC and POSTINC step the pair by one.
        long step_by = which == 3 || which == 5 ? 1 : which == 4 ? -1 : 0;
        if (step_by) {
          fsr_value kept = s[size_t(pair)];
          forget_pair(s, pair);
          if (kept.known && !reads_own_pair(kept, pair)) {
            kept.offset += step_by;
            s[size_t(pair)] = kept;
          }
        }
        if (written) forget_exposed(s);
        continue;
      }
      if (written) forget_cell(s, cell_text(c));
    }
  }

  // A one-operand file instruction k writes its file operand.
  bool writes_file(size_t k) const {
    uint16_t traits = p.l[code[k]].traits;
    return (traits & IT_WRITES_FILE) || ((traits & IT_WRITES_UNLESS_W) && !to_w(k));
  }

  std::array<bool, 3> read_since_load{};

  // What an instruction does to the pairs, and whether its result goes to
  // W: asked of every instruction, worked out once.
  struct insn_facts {
    bool done = false, to_w_known = false, to_w = false;
    // Bit n for pair n: writes the pair's own bytes; moves a byte through
    // the pair; changes a byte through it in place.
    uint8_t writes = 0, moves = 0, changes = 0;
  };
  mutable std::vector<insn_facts> facts_of{};
  // What instruction k does to the pairs, worked out once.
  const insn_facts &effects(size_t k) const {
    insn_facts &e = facts_of[k];
    if (e.done) return e;
    e.done = true;
    const peep_line &line = p.l[code[k]];
    if (line.kind != PL_INSN) return e;
    if (is_insn(line.mnemonic, "lfsr")) {
      if (int pair = lfsr_pair(k); pair >= 0) e.writes |= uint8_t(1u << pair);
      return e;
    }
    // What names no file (a literal, a label) neither reads nor writes a pair.
    if (!(line.traits & FILE_OPERAND)) return e;
    bool movff = line.traits & IT_MOVES_FILES;
    if (equs.empty() && names_only_symbols(line.operand, movff)) return e;
    const std::vector<std::string> &f = fields(k);
    // A byte moved or changed through a pair: its first file operand that
    // is PLUSW, PREINC, POSTDEC, POSTINC or INDF of the pair.
    bool rmw = (line.traits & IT_IN_PLACE) || ((line.traits & IT_WRITES_UNLESS_W) && !to_w(k));
    uint8_t through = 0;
    for (size_t field = 0; field < (movff ? f.size() : std::min<size_t>(f.size(), 1)); field++) {
      ram_cell c;
      int pair, which;
      if (!cell(k, field, &c) || !fsr_register(c, &pair, &which) || which < 2) continue;
      through |= uint8_t(1u << pair);
    }
    // A pair is moved through once per instruction, by its first field
    // naming any of the pairs' indirect registers.
    for (int n = 0; n < 3; n++) {
      if (!(through >> n & 1)) continue;
      (rmw ? e.changes : e.moves) |= uint8_t(1u << n);
    }
    // The pair's own bytes written: the destination of movff, or the file
    // operand of an instruction that writes it.
    bool written = movff || writes_file(k);
    ram_cell c;
    int pair, which;
    if (written && !f.empty() && cell(k, movff && f.size() > 1 ? 1 : 0, &c) && fsr_register(c, &pair, &which) &&
        which <= 1)
      e.writes |= uint8_t(1u << pair);
    return e;
  }
  // Whether the file operand (every field of movff's) is a symbol of the
  // program, not a special function register: most are, and the pass need
  // not split them to know they name no pair.
  static bool names_only_symbols(const std::string &operand, bool every_field) {
    bool all = true;
    each_field(operand, [&](size_t, std::string_view field) {
      all = program_symbol(field);
      return all && every_field;
    });
    return all;
  }
  void note_reads(size_t k, bool skipped) {
    const insn_facts &e = effects(k);
    for (int n = 0; n < 3; n++) {
      if ((e.writes >> n & 1) && !skipped) read_since_load[size_t(n)] = false;
      if (e.moves >> n & 1) read_since_load[size_t(n)] = true;
    }
  }
  // The position in `code` of line i, which code holds in order.
  size_t code_at(size_t i) const { return size_t(std::lower_bound(code.begin(), code.end(), i) - code.begin()); }
  mutable std::vector<uint32_t> seen_in{};  // the search that last reached each instruction
  mutable uint32_t search = 0;
  // Whether some way on from instruction k changes a byte through pair n in
  // place before the pair is written again (or the pass cannot tell).
  bool changes_through(size_t k, int n) const {
    std::vector<size_t> ways{k};
    if (seen_in.size() != code.size()) seen_in.assign(code.size(), 0);
    search++;
    int budget = 200;
    while (!ways.empty()) {
      size_t q = ways.back();
      ways.pop_back();
      for (; q < code.size(); q++) {
        if (seen_in[q] == search || --budget < 0) {
          if (budget < 0) return true;
          break;
        }
        seen_in[q] = search;
        const peep_line &line = p.l[code[q]];
        if (line.kind == PL_LABEL) continue;
        if (line.kind != PL_INSN) return true;
        const insn_facts &e = effects(q);
        if (e.changes >> n & 1) return true;
        long before = p.prev_insn(code[q]);
        bool skipped = before >= 0 && is_skip(p.l[size_t(before)]);
        if ((e.writes >> n & 1) && !skipped) break;
        if (line.traits & IT_CALL) return true;
        if (is_branch(line)) {
          auto target = p.labels.find(line.operand);
          if (target == p.labels.end()) return true;
          size_t at = code_at(target->second);
          if (at == code.size() || code[at] != target->second) return true;
          ways.push_back(at);
          if (is_jump(line) && !skipped) break;
          continue;
        }
        if (ends_flow(line) && !skipped) break;
      }
    }
    return false;
  }

  // Every load starts the pair with lfsr, or with a movwf or movff into
  // its low byte: a function with none has nothing for the pass to keep.
  bool any_load() const {
    for (size_t k = 0; k < code.size(); k++) {
      if (insn(k, "lfsr")) return true;
      bool movff = insn(k, "movff");
      if ((movff || insn(k, "movwf")) && names_fsr(k, movff ? 1 : 0, 0) >= 0) return true;
    }
    return false;
  }

  // A label the code generator made for a jump within the function: l and digits.
  static bool is_local_label(std::string_view name) {
    return name.size() > 1 && name[0] == 'l' &&
           std::all_of(name.begin() + 1, name.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); });
  }

  void run() {
    p.index_labels();
    for (size_t i = 0; i < p.l.size(); i++) {
      const peep_line &line = p.l[i];
      if (!p.live(i)) continue;
      if (line.kind == PL_DIRECTIVE) {
        note_equ(line, equs);
        continue;
      }
      if (line.kind == PL_INSN || line.kind == PL_LABEL || line.kind == PL_BARRIER) code.push_back(i);
    }
    split.assign(code.size(), {});
    facts_of.assign(code.size(), {});
    if (!any_load()) return;
    // How many branches reach each label; a label named anywhere else may be
    // reached from anywhere.
    std::unordered_map<std::string, size_t> branches;
    std::unordered_map<std::string, bool> named_elsewhere;
    for (size_t k = 0; k < code.size(); k++) {
      const peep_line &line = p.l[code[k]];
      if (line.kind == PL_LABEL) continue;
      if (line.kind == PL_INSN && is_branch(line) && p.labels.count(line.operand)) {
        branches[line.operand]++;
        continue;
      }
      const std::string &text = line.kind == PL_INSN ? line.operand : *line.text;
      for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && name_char(text[end])) end++;
        if (end == at) {
          at++;
          continue;
        }
        // Only a local label's state is carried to it: the others need not be noted.
        std::string_view word = std::string_view(text).substr(at, end - at);
        if (is_local_label(word) && p.labels.count(std::string(word))) named_elsewhere[std::string(word)] = true;
        at = end;
      }
    }
    std::unordered_map<std::string, std::vector<fsr_state>> arriving;
    fsr_state s{};
    read_since_load = {true, true, true};
    bool falls = true;  // the code before reaches this point by falling through
    for (size_t k = 0; k < code.size(); k++) {
      const peep_line &line = p.l[code[k]];
      if (line.kind == PL_LABEL) {
        const std::string &name = line.operand;
        bool local = is_local_label(name);
        std::vector<fsr_state> &in = arriving[name];
        if (!local || named_elsewhere.count(name) || in.size() != branches[name]) {
          s = {};
        } else {
          if (falls) in.push_back(s);
          fsr_state merged{};
          if (!in.empty()) merged = in[0];
          for (const fsr_state &other : in)
            for (size_t n = 0; n < 3; n++)
              if (!same_value(merged[n], other[n])) merged[n] = {};
          s = merged;
        }
        falls = true;
        read_since_load = {true, true, true};
        continue;
      }
      if (line.kind == PL_BARRIER) {
        s = {};
        falls = true;
        continue;
      }
      long before = p.prev_insn(code[k]);
      bool skipped = before >= 0 ? is_skip(p.l[size_t(before)]) : false;
      load ld;
      if (!skipped && load_at(k, &ld)) {
        bool movable = true;
        for (size_t q = ld.first; q < ld.first + ld.count; q++) movable = movable && p.free(code[q]);
        // The simulator gives a read-modify-write through a pair the last
        // byte moved through it (read or written), until the pair itself is
        // written again: a load stays between such a move and such a change.
        bool may_go = !read_since_load[size_t(ld.pair)] || !changes_through(ld.first + ld.count, ld.pair);
        if (!movable || reuse(ld, s, may_go)) read_since_load[size_t(ld.pair)] = false;
        fsr_value v = ld.value;
        forget_pair(s, ld.pair);
        if (!reads_own_pair(v, ld.pair)) s[size_t(ld.pair)] = v;
        k = ld.first + ld.count - 1;
        continue;
      }
      fsr_state old;
      if (skipped) old = s;
      step(k, s);
      note_reads(k, skipped);
      if (skipped)
        for (size_t n = 0; n < 3; n++)
          if (!same_value(old[n], s[n])) s[n] = {};
      if (line.kind == PL_INSN && is_branch(line) && p.labels.count(line.operand))
        arriving[line.operand].push_back(s);
      if (ends_flow(line) && !skipped) {
        falls = false;
        s = {};
      }
    }
  }

  // The load leaves the pair as it is, or as another pair or a step of the
  // pair would make it: what it can do without is taken out.
  // Whether the pair is still written there (the load, or what stands in
  // for it); false when it went.
  bool reuse(const load &ld, const fsr_state &s, bool may_go) {
    size_t from = ld.first + ld.keep, to = ld.first + ld.count;
    uint32_t words = 0;
    for (size_t q = from; q < to; q++) words += p.l[code[q]].words;
    const fsr_value &now = s[size_t(ld.pair)];
    // What the pass knew of the lines it rewrites or removes is read again.
    auto drop = [&](size_t q0) {
      for (size_t q = q0; q < to; q++) p.remove(code[q]);
      for (size_t q = from; q < to; q++) {
        split[q] = {};
        facts_of[q] = {};
      }
    };
    std::string low = "fsr" + std::to_string(ld.pair) + "l";
    if (may_go && now.known && now.key == ld.value.key && now.offset == ld.value.offset) {
      drop(from);
      return false;
    }
    if (now.known && now.key == ld.value.key && ld.w_free && words > 4) {
      long by = (ld.value.offset - now.offset) & 0xFFFF;
      p.set(code[from], "movlw", hex_literal(by & 0xFF));
      p.set(code[from + 1], "addwf", low + ",f,c");
      p.set(code[from + 2], "movlw", hex_literal(by >> 8));
      p.set(code[from + 3], "addwfc", low + "+1,f,c");
      drop(from + 4);
      return true;
    }
    for (int other = 0; other < 3; other++) {
      const fsr_value &v = s[size_t(other)];
      if (other == ld.pair || !v.known || v.key != ld.value.key || v.offset != ld.value.offset || words <= 4) continue;
      std::string source = "fsr" + std::to_string(other) + "l";
      p.set(code[from], "movff", source + "," + low);
      p.set(code[from + 1], "movff", source + "+1," + low + "+1");
      drop(from + 2);
      return true;
    }
    return true;
  }

  // A byte as the code generator writes a literal: 04h, 0FCh.
  static std::string hex_literal(long v) {
    char text[8];
    snprintf(text, sizeof text, "%s%02lXh", (v & 0xFF) >= 0xA0 ? "0" : "", v & 0xFF);
    return text;
  }
};


// ---- both ways out of a bit test that begin alike ----
//
// btfss x,7 / bra L / A / ... / bra E / L: A / E:  runs A once, before the
// test. A may only touch W, STATUS, PROD and the function's own locals and
// temporaries, which nothing else sees change earlier, and must leave x as
// it was, but for a last rlcf x,f (rrcf for bit 0): that shifts the tested
// bit into the carry, which the test then reads.

// The byte a field names, also where a byte of a wide value is written
// offset first: (3+f@x).
bool field_cell(std::string_view field, ram_cell *c) {
  *c = {};
  // A byte of a wide value may be written offset first: (3+f@x), 3+f@x.
  std::string turned;
  bool open = !field.empty() && field[0] == '(';
  size_t start = open ? 1 : 0, digits = field.find_first_not_of("0123456789", start);
  if (digits != std::string_view::npos && digits > start && field[digits] == '+') {
    size_t end = open ? field.find(')') : field.size();
    if (end == std::string_view::npos) return false;
    turned = std::string(field.substr(digits + 1, end - digits - 1)) + "+" + std::string(field.substr(start, digits - start));
    field = turned;
  }
  return cell_of(field, {}, c);
}

// A byte hoisted code may touch.
bool hoistable_cell(std::string_view field, ram_cell *c) {
  if (!field_cell(field, c)) return false;
  if (c->base.empty()) return c->offset == 0xFE8 || c->offset == 0xFD8 || c->offset == 0xFF3 || c->offset == 0xFF4;
  return private_cell(*c);
}

bool same_cell(const ram_cell &a, const ram_cell &b) { return a.base == b.base && a.offset == b.offset; }

// Whether instruction k may run before the test of `tested` (a local's
// byte), and whether it writes that byte.
bool hoistable(const peephole &p, size_t k, const ram_cell &tested, bool *writes_tested) {
  const peep_line &x = p.l[k];
  *writes_tested = false;
  if (x.kind != PL_INSN || !p.free(k) || (x.traits & (IT_SKIP | IT_BRANCH | IT_ENDS_FLOW | IT_CALL | IT_FORGETS_FSR)))
    return false;
  if (one_of(x.mnemonic, {"movlw", "addlw", "andlw", "iorlw", "xorlw", "sublw", "mullw", "nop"})) return true;
  if (!(x.traits & (FILE_OPERAND | IT_IN_PLACE))) return false;
  std::vector<std::string> fields = operand_fields(x.operand);
  bool movff = is_insn(x.mnemonic, "movff");
  ram_cell c;
  for (size_t f = 0; f < (movff ? 2u : 1u); f++)
    if (f >= fields.size() || !hoistable_cell(fields[f], &c)) return false;
  bool writes = movff || (x.traits & IT_WRITES_FILE) || ((x.traits & IT_WRITES_UNLESS_W) && !names_w(x.operand));
  *writes_tested = writes && same_cell(c, tested);
  return true;
}

// How many lines name `name` as an operand or in their text.
size_t label_uses(const peephole &p, const std::string &name) {
  size_t uses = 0;
  for (size_t k = 0; k < p.l.size(); k++) {
    if (!p.live(k) || p.l[k].kind == PL_LABEL || p.l[k].kind == PL_TEXT) continue;
    const std::string &text = p.l[k].kind == PL_INSN ? p.l[k].operand : *p.l[k].text;
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
      bool before = at == 0 || !name_char(text[at - 1]), after = at + name.size() >= text.size() || !name_char(text[at + name.size()]);
      if (before && after) uses++;
    }
  }
  return uses;
}

bool hoist_common_head(peephole &p, size_t i) {
  static constexpr long BTFSS = insn_row("btfss"), BTFSC = insn_row("btfsc");
  const peep_line &test = p.l[i];
  if ((test.insn != BTFSS && test.insn != BTFSC) || !p.free(i) || !p.not_skipped(i)) return false;
  std::vector<std::string> fields = operand_fields(test.operand);
  ram_cell tested;
  long bit = fields.size() >= 2 ? plain_literal(fields.back()) : -1;
  if (bit < 0 || bit > 7 || !field_cell(fields[0], &tested) || tested.base.empty() || !private_cell(tested)) return false;
  bool label = false;
  size_t jump = p.next_code(i, &label);
  if (label || !p.jump_to_label(jump) || !p.free(jump)) return false;
  auto target = p.labels.find(p.l[jump].operand);
  if (target == p.labels.end()) return false;
  // The other way is reached only by the jump: no fall-through into it, no
  // other label there.
  size_t other = target->second;
  long before = p.prev_insn(other, &label);
  bool other_label = false;
  size_t b = p.next_code(other, &other_label);
  if (before < 0 || label || other_label || !ends_flow(p.l[size_t(before)]) || !p.not_skipped(size_t(before)) ||
      size_t(before) <= jump)
    return false;
  std::vector<size_t> heads, others;
  size_t a = p.next_code(jump, &label);
  bool carry = false;
  while (!label && !other_label && a < p.l.size() && b < p.l.size() && !carry) {
    const peep_line &x = p.l[a], &y = p.l[b];
    if (x.kind != PL_INSN || y.kind != PL_INSN || x.mnemonic != y.mnemonic || lower(x.operand) != lower(y.operand) ||
        !p.free(b))
      break;
    bool writes = false;
    if (!hoistable(p, a, tested, &writes)) break;
    if (writes) {
      // Only the shift that carries the tested bit out, last.
      bool out = (is_insn(x.mnemonic, "rlcf") && bit == 7) || (is_insn(x.mnemonic, "rrcf") && bit == 0);
      if (!out || names_w(x.operand)) break;
      carry = true;
    }
    heads.push_back(a);
    others.push_back(b);
    a = p.next_code(a, &label);
    b = p.next_code(b, &other_label);
  }
  if (heads.empty() || label_uses(p, p.l[jump].operand) != 1) return false;
  // The test, its jump and the heads change places: the heads first.
  std::vector<size_t> at = {i, jump};
  at.insert(at.end(), heads.begin(), heads.end());
  std::vector<peep_line> moved;
  for (size_t k : heads) moved.push_back(p.l[k]);
  moved.push_back(p.l[i]);
  moved.push_back(p.l[jump]);
  if (carry) moved[heads.size()].operand = "status,0";
  for (size_t k = 0; k < at.size(); k++) {
    p.l[at[k]] = moved[k];
    p.l[at[k]].changed = true;
  }
  for (size_t k : others) p.remove(k);
  return true;
}

// ---- what W and the flags hold ----

enum flag_bits : uint8_t { FL_C = 1, FL_DC = 2, FL_Z = 4, FL_OV = 8, FL_N = 16, FL_ALL = 31 };
constexpr long STATUS_ADDRESS = 0xFD8, WREG_ADDRESS = 0xFE8, PRODL_ADDRESS = 0xFF3, PRODH_ADDRESS = 0xFF4;

bool is_sfr(const ram_cell &c, long address) { return c.base.empty() && c.offset == address; }
// INDF, POSTINC, POSTDEC, PREINC or PLUSW of a pair: a byte only the pair knows.
bool indirect(const ram_cell &c) {
  int pair, which;
  return fsr_register(c, &pair, &which) && which >= 2;
}
bool plusw(const ram_cell &c) {
  int pair, which;
  return fsr_register(c, &pair, &which) && which == 2;
}

// What each instruction does to W and the flags by its name alone.
struct w_insn {
  bool reads_w = false;     // W is an operand
  bool literal_w = false;   // leaves a value in W made without reading it (movlw)
  bool result_w = false;    // a result that goes to W unless the operand says f
  bool droppable = false;   // into W, it does nothing else: it may go where its result is dead
  uint8_t sets = 0, reads = 0;  // flags
};

const std::array<w_insn, INSNS> &w_insns() {
  static const std::array<w_insn, INSNS> table = [] {
    std::array<w_insn, INSNS> t{};
    auto row = [&](const char *name) -> w_insn & { return t[size_t(insn_row(name))]; };
    for (const char *n : {"movwf", "cpfseq", "cpfsgt", "cpfslt", "mulwf", "addwf", "addwfc", "andwf", "iorwf", "xorwf",
                          "subwf", "subwfb", "subfwb", "addlw", "andlw", "iorlw", "xorlw", "sublw", "mullw", "daw"})
      row(n).reads_w = true;
    row("movlw").literal_w = true;
    for (const char *n : {"movf", "incf", "decf", "comf", "swapf", "rlncf", "rrncf"}) row(n).droppable = true;
    for (const char *n : {"addlw", "andlw", "iorlw", "xorlw", "sublw", "daw"}) row(n).result_w = true;
    for (const char *n : {"addwf", "addwfc", "addlw", "subwf", "subwfb", "subfwb", "sublw", "incf", "decf", "negf"})
      row(n).sets = FL_ALL;
    for (const char *n : {"andwf", "andlw", "iorwf", "iorlw", "xorwf", "xorlw", "movf", "comf", "rlncf", "rrncf"})
      row(n).sets = FL_Z | FL_N;
    row("rlcf").sets = row("rrcf").sets = FL_C | FL_Z | FL_N;
    row("clrf").sets = FL_Z;
    row("daw").sets = FL_C;
    for (const char *n : {"addwfc", "subwfb", "subfwb", "rlcf", "rrcf"}) row(n).reads = FL_C;
    row("daw").reads = FL_C | FL_DC;
    row("bc").reads = row("bnc").reads = FL_C;
    row("bz").reads = row("bnz").reads = FL_Z;
    row("bn").reads = row("bnn").reads = FL_N;
    row("bov").reads = row("bnov").reads = FL_OV;
    return t;
  }();
  return table;
}

// An instruction's operand as the W pass reads it, once per line: the
// bytes its first two fields name and whether its result goes to W.
struct w_line {
  bool parsed = false, to_w = false;
  bool has[2] = {false, false};
  ram_cell cell[2];
  long bit = -1;  // the last field, a bit number, where it is a literal
};

struct w_pass {
  peephole &p;
  std::vector<w_line> lines;

  const w_line &at(size_t k) {
    w_line &w = lines[k];
    if (w.parsed) return w;
    w.parsed = true;
    const peep_line &x = p.l[k];
    if (!(x.traits & (FILE_OPERAND | IT_IN_PLACE | IT_SKIP))) return w;
    // Each field lowered and without blanks, in a buffer of its own: most
    // lines are read here once and never again.
    char buffer[64];
    size_t count = 0;
    each_field(x.operand, [&](size_t index, std::string_view field) {
      size_t n = 0;
      for (char ch : field)
        if (ch != ' ' && ch != '\t' && n < sizeof buffer) buffer[n++] = char(tolower(static_cast<unsigned char>(ch)));
      std::string_view text(buffer, n);
      if (index < 2) w.has[index] = n < sizeof buffer && field_cell(text, &w.cell[index]);
      if (index > 0 && text == "w") w.to_w = true;
      w.bit = index > 0 ? plain_literal(text) : -1;
      count = index + 1;
      return true;
    });
    if (count < 2) w.bit = -1;
    return w;
  }
  // The byte an instruction writes as its file: movff's second, others' first.
  const ram_cell *written(size_t k) {
    const peep_line &x = p.l[k];
    const w_line &w = at(k);
    size_t f = (x.traits & IT_MOVES_FILES) ? 1 : 0;
    bool writes = (x.traits & (IT_WRITES_FILE | IT_MOVES_FILES)) || ((x.traits & IT_WRITES_UNLESS_W) && !w.to_w);
    return writes && w.has[f] ? &w.cell[f] : nullptr;
  }
  bool writes_file(size_t k) {
    const peep_line &x = p.l[k];
    return (x.traits & (IT_WRITES_FILE | IT_MOVES_FILES)) || ((x.traits & IT_WRITES_UNLESS_W) && !at(k).to_w);
  }

  uint8_t flags_set(size_t k) {
    const peep_line &x = p.l[k];
    uint8_t flags = w_insns()[x.insn].sets;
    if (!writes_file(k) || (x.traits & IT_SKIP)) return flags;
    // Only a write known to hit STATUS counts: what sets no flag for sure
    // leaves them live.
    const ram_cell *c = written(k);
    if (!c || !is_sfr(*c, STATUS_ADDRESS)) return flags;
    long bit = (x.traits & IT_IN_PLACE) && !is_insn(x.mnemonic, "negf") ? at(k).bit : -1;
    return flags | (bit >= 0 && bit < 5 ? uint8_t(1 << bit) : uint8_t(FL_ALL));
  }
  uint8_t flags_read(size_t k) {
    const peep_line &x = p.l[k];
    uint8_t flags = w_insns()[x.insn].reads;
    const w_line &w = at(k);
    // STATUS read as a byte (a flag test); what C reads of it through a
    // pointer is whatever the code before left there.
    if ((x.traits & (FILE_OPERAND | IT_IN_PLACE | IT_SKIP)) && w.has[0] && is_sfr(w.cell[0], STATUS_ADDRESS) &&
        !one_of(x.mnemonic, {"bcf", "bsf"}))
      flags = FL_ALL;
    return flags;
  }
  // Whether an instruction reads W: as an operand, as PLUSW's index, or as
  // a file it names.
  bool reads_w(size_t k) {
    const peep_line &x = p.l[k];
    if (w_insns()[x.insn].reads_w) return true;
    const w_line &w = at(k);
    for (size_t f = 0; f < 2; f++)
      if (w.has[f] && (is_sfr(w.cell[f], WREG_ADDRESS) || plusw(w.cell[f]))) return true;
    return false;
  }
  // Whether an instruction leaves in W a value of its own, without reading W.
  bool sets_w(size_t k) {
    const peep_line &x = p.l[k];
    if (reads_w(k)) return false;
    if (w_insns()[x.insn].literal_w) return true;
    if ((x.traits & IT_WRITES_UNLESS_W) && at(k).to_w) return true;
    const ram_cell *c = written(k);
    return c && !(x.traits & IT_IN_PLACE) && is_sfr(*c, WREG_ADDRESS);
  }
  // Whether an instruction may change W: by its result, by writing WREG as a
  // file, or through a pair that might point at it.
  bool may_write_w(size_t k) {
    const peep_line &x = p.l[k];
    const w_insn &i = w_insns()[x.insn];
    if ((x.traits & (IT_CALL | IT_ENDS_FLOW)) || i.literal_w || i.result_w) return true;
    if (!writes_file(k)) return (x.traits & IT_WRITES_UNLESS_W) && at(k).to_w;
    const ram_cell *c = written(k);
    return !c || is_sfr(*c, WREG_ADDRESS) || indirect(*c);
  }
  // Whether an instruction may change byte `c` (a local or temporary).
  bool may_write_cell(size_t k, const ram_cell &c) {
    const peep_line &x = p.l[k];
    if (x.traits & (IT_CALL | IT_ENDS_FLOW)) return true;
    if ((x.traits & IT_MULTIPLY) && (is_sfr(c, PRODL_ADDRESS) || is_sfr(c, PRODH_ADDRESS))) return true;
    if (!writes_file(k)) return false;
    const ram_cell *w = written(k);
    return !w || same_cell(*w, c) || (indirect(*w) && exposed_cell(c.base));
  }

  // Whether W (when `w`) and the flags in `flags` are dead after instruction
  // k: every way on from it sets each before anything reads it. Ways are
  // followed through labels, jumps, branches and skips; a call, a return or
  // what the pass does not know keeps them live.
  bool dead_after(size_t k, bool w, uint8_t flags) {
    struct way {
      size_t at;
      bool w;
      uint8_t flags;
      bool may_skip;  // the line at `at` may be stepped over
    };
    std::vector<way> ways{{p.next_code(k), w, flags, false}};
    int budget = 64;
    while (!ways.empty()) {
      way v = ways.back();
      ways.pop_back();
      for (size_t j = v.at;;) {
        if (--budget < 0 || j >= p.l.size() || p.l[j].kind != PL_INSN || p.l[j].insn >= INSNS) return false;
        const peep_line &y = p.l[j];
        if ((v.w && reads_w(j)) || (v.flags & flags_read(j)) || (y.traits & IT_CALL)) return false;
        if (ends_flow(y) && !is_jump(y)) return false;
        if (!v.may_skip) {
          if (v.w && sets_w(j)) v.w = false;
          v.flags &= uint8_t(~flags_set(j));
        }
        if (!v.w && !v.flags) break;
        if (is_branch(y)) {
          auto target = p.labels.find(y.operand);
          if (target == p.labels.end()) return false;
          size_t to = p.next_code(target->second);
          if (is_jump(y) && !v.may_skip) {
            j = to;
            continue;
          }
          ways.push_back({to, v.w, v.flags, false});
        }
        v.may_skip = is_skip(y);
        j = p.next_code(j);
      }
    }
    return true;
  }

  // A local or temporary read as it is: no pair's step, no special register.
  bool plain_cell(size_t k, ram_cell *c) {
    const w_line &w = at(k);
    if (!w.has[0] || !private_cell(w.cell[0]) || indirect(w.cell[0]) || is_sfr(w.cell[0], WREG_ADDRESS)) return false;
    *c = w.cell[0];
    return true;
  }

  // Straight code from a load of W: movlw K where W holds K goes; so does
  // movf x,w where W holds x (stored there or read from it) and nothing
  // reads the flags the read would set. Where W's value is dead (set again
  // before anything reads it, the flags the load sets too), the load goes.
  // A load a skip may step over stays.
  void run() {
    p.index_labels();
    lines.assign(p.l.size(), {});
    bool literal_known = false, cell_known = false;
    std::string literal;
    ram_cell held;
    for (size_t k = 0; k < p.l.size(); k++) {
      if (!p.live(k) || p.transparent(k)) continue;
      const peep_line &x = p.l[k];
      if (x.kind != PL_INSN || x.insn >= INSNS) {
        literal_known = cell_known = false;
        continue;
      }
      long before = p.prev_insn(k);
      bool skipped = before >= 0 && is_skip(p.l[size_t(before)]);
      bool may_go = !skipped && p.free(k);
      static constexpr long MOVLW = insn_row("movlw"), MOVF = insn_row("movf"), MOVWF = insn_row("movwf");
      if (x.insn == MOVLW) {
        bool same = literal_known && same_literal(literal, x.operand);
        if (may_go && (same || dead_after(k, true, 0))) {
          p.remove(k);
          continue;
        }
        literal_known = skipped ? same : true;
        literal = x.operand;
        cell_known = false;
        continue;
      }
      // Nothing known and nothing to drop: the line need not be read.
      bool candidate = w_insns()[x.insn].droppable || x.insn == MOVWF;
      if (!literal_known && !cell_known && !candidate) continue;
      ram_cell c;
      bool plain = candidate && plain_cell(k, &c);
      int pair, which;
      if (x.insn == MOVF && plain && at(k).to_w) {
        bool same = cell_known && same_cell(held, c);
        if (may_go && ((same && dead_after(k, false, FL_Z | FL_N)) || dead_after(k, true, FL_Z | FL_N))) {
          p.remove(k);
          continue;
        }
        // An FSR byte also moves with every step through its pair: not kept.
        cell_known = (!skipped || same) && !fsr_register(c, &pair, &which);
        held = c;
        literal_known = false;
        continue;
      }
      if (plain && at(k).to_w && x.insn != MOVF && w_insns()[x.insn].droppable && may_go &&
          dead_after(k, true, flags_set(k))) {
        p.remove(k);
        continue;
      }
      if (cell_known && may_write_cell(k, held)) cell_known = false;
      if (may_write_w(k)) literal_known = cell_known = false;
      if (x.insn == MOVWF && plain && !fsr_register(c, &pair, &which) && !skipped) {
        cell_known = true;
        held = c;
      }
    }
  }

  // A literal's value as the code generator writes it (decimal, 0FFh,
  // 0x0F), or -1 where it is an expression.
  static long w_literal(const std::string &operand) {
    std::string t = lower(trim(operand));
    if (t.size() > 2 && t[0] == '0' && t[1] == 'x') {
      long v = plain_literal(t.substr(2) + "h");
      return v < 0 ? -1 : v & 0xFF;
    }
    long v = plain_literal(t);
    return v < 0 ? -1 : v & 0xFF;
  }
  static bool same_literal(const std::string &a, const std::string &b) {
    long x = w_literal(a), y = w_literal(b);
    if (x >= 0 || y >= 0) return x == y;
    return lower(trim(a)) == lower(trim(b));
  }
};

// Whether an operand field the pass cannot read as a byte may still name
// an FSR pair's register: the code generator names them only so.
bool may_name_pair(const std::string &field) {
  for (const char *name : {"fsr", "indf", "postinc", "postdec", "preinc", "plusw"})
    if (field.find(name) != std::string::npos) return true;
  return false;
}

// A pointer kept in an FSR pair and stepped by one next to an access
// through the pair: the access steps it (POSTINC, POSTDEC, PREINC), and the
// step goes. A word read or written low byte through POSTINC and high byte
// through POSTDEC, then stepped by two, ends on POSTINC instead.
struct pair_steps {
  peephole &p;
  equ_names equs{};

  // The pair (0 to 2) and register (as fsr_register numbers them) that
  // field `field` of line i names; false for anything else.
  bool names_pair(size_t i, size_t field, int *pair, int *which) const {
    std::vector<std::string> f = operand_fields(p.l[i].operand);
    ram_cell c;
    return field < f.size() && cell_of(f[field], equs, &c) && fsr_register(c, pair, which);
  }
  // How line i reaches pair n: -1 not at all, else the register of the one
  // field naming it; -2 when it names the pair otherwise or twice, or may
  // (a call, lfsr, what the pass cannot read).
  int reach(size_t i, int n) const {
    const peep_line &x = p.l[i];
    if (x.kind != PL_INSN) return -2;
    if (x.traits & (IT_FORGETS_FSR | IT_CALL)) return -2;
    if (!(x.traits & FILE_OPERAND)) return -1;
    bool movff = x.traits & IT_MOVES_FILES;
    std::vector<std::string> f = operand_fields(x.operand);
    int found = -1;
    for (size_t field = 0; field < (movff ? 2u : 1u) && field < f.size(); field++) {
      ram_cell c;
      if (!cell_of(f[field], equs, &c)) {
        if (may_name_pair(f[field])) return -2;
        continue;
      }
      int pair, which;
      if (!fsr_register(c, &pair, &which) || pair != n) continue;
      if (found != -1) return -2;
      found = which;
    }
    return found;
  }
  // The step of pair n that starts at line i: +1, -1 or +2 with its lines
  // (the last in *end); 0 for none. `w` is set when it loads W.
  int step_at(size_t i, int n, std::vector<size_t> *lines, bool *w) const {
    lines->clear();
    *w = false;
    auto next = [&](size_t at) {
      bool label = false;
      size_t j = p.next_code(at, &label);
      return label || j >= p.l.size() || p.l[j].kind != PL_INSN || !p.free(j) ? p.l.size() : j;
    };
    auto is = [&](size_t at, const char *m, int which, bool to_w_wanted) {
      int pair, w2;
      return at < p.l.size() && is_insn(p.l[at].mnemonic, m) && names_pair(at, 0, &pair, &w2) && pair == n &&
             w2 == which && peephole::to_w(p.l[at].operand) == to_w_wanted;
    };
    auto literal = [&](size_t at, long v) {
      return at < p.l.size() && is_insn(p.l[at].mnemonic, "movlw") && peephole::literal(p.l[at].operand) == v;
    };
    // infsnz fsrNl,f / incf fsrNh,f
    if (is(i, "infsnz", 0, false)) {
      size_t j = next(i);
      if (!is(j, "incf", 1, false)) return 0;
      *lines = {i, j};
      return 1;
    }
    // decf fsrNl,f / movlw 0 / subwfb fsrNh,f
    if (is(i, "decf", 0, false)) {
      size_t j = next(i), k = j < p.l.size() ? next(j) : p.l.size();
      if (!literal(j, 0) || !is(k, "subwfb", 1, false)) return 0;
      *lines = {i, j, k};
      *w = true;
      return -1;
    }
    // movlw 0FFh / addwf fsrNl,f / [movlw 0FFh] / addwfc fsrNh,f
    if (literal(i, 0xFF)) {
      size_t j = next(i), k = j < p.l.size() ? next(j) : p.l.size();
      if (!is(j, "addwf", 0, false)) return 0;
      *lines = {i, j};
      if (literal(k, 0xFF)) {
        lines->push_back(k);
        k = next(k);
      }
      if (!is(k, "addwfc", 1, false)) return 0;
      lines->push_back(k);
      *w = true;
      return -1;
    }
    // movlw 2 / addwf fsrNl,f / movlw 0 / addwfc fsrNh,f
    if (literal(i, 2)) {
      size_t j = next(i), k = j < p.l.size() ? next(j) : p.l.size(), m = k < p.l.size() ? next(k) : p.l.size();
      if (!is(j, "addwf", 0, false) || !literal(k, 0) || !is(m, "addwfc", 1, false)) return 0;
      *lines = {i, j, k, m};
      *w = true;
      return 2;
    }
    return 0;
  }
  std::unordered_map<std::string, size_t> labels{};

  // Whether W's value after line i is never read: every way on from it,
  // through branches to the function's own labels, writes it before
  // anything reads it (a call, a return, what the pass cannot read, or a
  // long way: not known).
  bool w_dead_after(size_t i) const {
    int budget = 48;
    std::vector<size_t> seen;
    return w_dead_from(i, budget, seen);
  }
  bool w_dead_from(size_t i, int &budget, std::vector<size_t> &seen) const {
    bool skipped = false;  // the line before may skip this one
    for (size_t j = p.next_code(i); j < p.l.size(); j = p.next_code(j)) {
      if (budget-- <= 0) return false;
      const peep_line &x = p.l[j];
      if (x.kind != PL_INSN || !p.free(j) || (x.traits & IT_CALL)) return false;
      long row = insn_row(lower(x.mnemonic));
      if (row < 0) return false;
      const w_insn &w = w_insns()[size_t(row)];
      if (w.reads_w || lower(x.operand).find("wreg") != std::string::npos) return false;
      bool writes_w = w.literal_w || w.result_w || ((x.traits & (IT_WRITES_UNLESS_W | IT_READS_FILE)) &&
                                                    !(x.traits & IT_SKIP) && peephole::to_w(x.operand));
      if (writes_w && !skipped) return true;
      if (x.traits & IT_BRANCH) {
        if (!is_label_name(x.operand)) return false;
        auto at = labels.find(x.operand);
        if (at == labels.end()) return false;
        if (std::find(seen.begin(), seen.end(), at->second) == seen.end()) {
          seen.push_back(at->second);
          if (!w_dead_from(at->second, budget, seen)) return false;
        }
        if ((x.traits & IT_ENDS_FLOW) && !skipped) return true;
      } else if (x.traits & IT_ENDS_FLOW) {
        return false;
      }
      skipped = is_skip(x);
    }
    return false;
  }
  // Sets field `field` of line i to register `which` of pair n.
  void name_register(size_t i, size_t field, int n, int which) {
    static const char *names[] = {"", "", "plusw", "preinc", "postdec", "postinc", "indf"};
    std::vector<std::string> f;
    each_field(p.l[i].operand, [&](size_t, std::string_view text) {
      f.emplace_back(trim(text));
      return true;
    });
    f[field] = std::string(names[which]) + char('0' + n);
    // The pair's registers are in the access bank: any bank operand goes.
    std::string operand;
    for (size_t k = 0; k < f.size(); k++) {
      std::string low = lower(f[k]);
      if (k > 0 && (low == "c" || low == "b")) continue;
      if (!operand.empty()) operand += ",";
      operand += f[k];
    }
    p.set(i, p.l[i].mnemonic, operand);
  }
  // The field of line i that names pair n.
  size_t field_naming(size_t i, int n) const {
    std::vector<std::string> f = operand_fields(p.l[i].operand);
    for (size_t k = 0; k < f.size(); k++) {
      ram_cell c;
      int pair, which;
      if (cell_of(f[k], equs, &c) && fsr_register(c, &pair, &which) && pair == n) return k;
    }
    return 0;
  }
  // The last line before i that reaches pair n on the straight way back,
  // with nothing between that jumps, is jumped to or leaves it; npos when none.
  size_t reached_before(size_t i, int n) const {
    size_t at = i;
    for (int budget = 64; budget-- > 0;) {
      bool label = false;
      long j = p.prev_insn(at, &label);
      if (label || j < 0) return std::string::npos;
      const peep_line &x = p.l[size_t(j)];
      if (!p.free(size_t(j)) || (x.traits & (IT_BRANCH | IT_ENDS_FLOW))) return std::string::npos;
      int r = reach(size_t(j), n);
      if (r == -2) return std::string::npos;
      if (r >= 0) return size_t(j);
      at = size_t(j);
    }
    return std::string::npos;
  }
  size_t reached_after(size_t i, int n) const {
    size_t at = i;
    for (int budget = 64; budget-- > 0;) {
      bool label = false;
      size_t j = p.next_code(at, &label);
      if (label || j >= p.l.size()) return std::string::npos;
      const peep_line &x = p.l[j];
      if (x.kind != PL_INSN || !p.free(j) || (x.traits & (IT_BRANCH | IT_ENDS_FLOW))) return std::string::npos;
      int r = reach(j, n);
      if (r == -2) return std::string::npos;
      if (r >= 0) return j;
      at = j;
    }
    return std::string::npos;
  }

  void run() {
    for (size_t i = 0; i < p.l.size(); i++) {
      if (p.live(i) && p.l[i].kind == PL_DIRECTIVE) note_equ(p.l[i], equs);
      if (p.live(i) && p.l[i].kind == PL_LABEL) labels.emplace(p.l[i].operand, i);
    }
    // A step that goes may let W's load in the one before it go too.
    while (sweep()) continue;
  }
  bool sweep() {
    bool changed = false;
    for (size_t i = 0; i < p.l.size(); i++) {
      if (!p.live(i) || p.l[i].kind != PL_INSN || !p.free(i) || !p.not_skipped(i)) continue;
      for (int n = 0; n < 3; n++) {
        std::vector<size_t> lines;
        bool loads_w = false;
        int by = step_at(i, n, &lines, &loads_w);
        if (!by || (loads_w && !w_dead_after(lines.back()))) continue;
        size_t before = reached_before(i, n);
        int was = before == std::string::npos ? -1 : reach(before, n);
        bool done = false;
        if (was >= 0 && p.not_skipped(before)) {
          if (was == 6 && (by == 1 || by == -1)) {
            name_register(before, field_naming(before, n), n, by == 1 ? 5 : 4);
            done = true;
          } else if (was == 4 && by == 2) {
            // The word's high byte through POSTDEC after its low byte through POSTINC.
            size_t low = reached_before(before, n);
            if (low != std::string::npos && reach(low, n) == 5 && p.not_skipped(low)) {
              name_register(before, field_naming(before, n), n, 5);
              done = true;
            }
          }
        }
        if (!done && by == 1) {
          size_t after = reached_after(lines.back(), n);
          if (after != std::string::npos && reach(after, n) == 6 && p.not_skipped(after)) {
            name_register(after, field_naming(after, n), n, 3);
            done = true;
          }
        }
        if (!done) continue;
        for (size_t k : lines) p.remove(k);
        changed = true;
        break;
      }
    }
    return changed;
  }
};

// The simulator the tests run in gives ADDWF through INDFn, POSTINCn,
// POSTDECn or PREINCn the byte last read or written through the pair (or
// the byte at the pair when it was last written), not the byte the pair
// points at; the chip does not. Where the way back to the last use of the
// pair does not show them to be one byte, the sum clears the carry and
// adds with it instead, which gives the same result and flags everywhere.
struct simulator_safe_sums {
  peephole &p;
  equ_names equs{};

  // How line i uses pair n: -1 not at all, 0 or 1 its own bytes written,
  // 2 to 6 through its registers (fsr_register's numbers), 7 anything else.
  int use(size_t i, int n) const {
    const peep_line &x = p.l[i];
    if (x.kind != PL_INSN) return 7;
    if (is_insn(x.mnemonic, "lfsr")) {
      std::vector<std::string> f = operand_fields(x.operand);
      return !f.empty() && f[0] == std::string(1, char('0' + n)) ? 0 : -1;
    }
    if (x.traits & (IT_FORGETS_FSR | IT_CALL)) return 7;
    if (!(x.traits & FILE_OPERAND)) return -1;
    bool movff = x.traits & IT_MOVES_FILES;
    std::vector<std::string> f = operand_fields(x.operand);
    int found = -1;
    for (size_t field = 0; field < (movff ? 2u : 1u) && field < f.size(); field++) {
      ram_cell c;
      if (!cell_of(f[field], equs, &c)) {
        if (may_name_pair(f[field])) return 7;
        continue;
      }
      int pair, which;
      if (!fsr_register(c, &pair, &which) || pair != n) continue;
      if (found != -1) return 7;
      found = which;
    }
    return found;
  }
  // Whether the byte last moved through pair n, seen from line i back, is
  // the one it points at: the pair written, or reached through INDF or
  // PREINC, on the straight way back.
  bool last_use_here(size_t i, int n) const {
    size_t at = i;
    for (int budget = 64; budget-- > 0;) {
      bool label = false;
      long j = p.prev_insn(at, &label);
      if (label || j < 0) return false;
      const peep_line &x = p.l[size_t(j)];
      if (x.traits & (IT_BRANCH | IT_ENDS_FLOW)) return false;
      int u = use(size_t(j), n);
      // What a test may skip settles nothing: the way on is looked at too.
      bool skipped = !p.not_skipped(size_t(j));
      if (u == 0 || u == 1 || u == 3 || u == 6) {
        if (!skipped) return true;
      } else if (u >= 2) {
        return false;
      }
      at = size_t(j);
    }
    return false;
  }
  void run() {
    for (size_t i = 0; i < p.l.size(); i++)
      if (p.live(i) && p.l[i].kind == PL_DIRECTIVE) note_equ(p.l[i], equs);
    for (size_t i = 0; i < p.l.size(); i++) {
      if (!p.live(i) || p.l[i].kind != PL_INSN || !is_insn(p.l[i].mnemonic, "addwf") || !p.free(i)) continue;
      std::vector<std::string> f = operand_fields(p.l[i].operand);
      ram_cell c;
      int pair, which;
      if (f.empty() || !cell_of(f[0], equs, &c) || !fsr_register(c, &pair, &which) || which < 3) continue;
      if (which != 3 && last_use_here(i, pair)) continue;
      // A test that skips the sum would skip only the carry's clearing.
      if (!p.not_skipped(i)) continue;
      p.set(i, "addwfc", p.l[i].operand);
      p.l[i].before = "\tbcf\tstatus,0,c\n";
      p.l[i].words++;
    }
  }
};

// ---- the window rules at work ----

bool operand_fits(peep_operand what, const std::string &operand) {
  switch (what) {
    case PO_ANY: return true;
    case PO_TO_W: return peephole::to_w(operand);
    case PO_NOT_W: return !names_w(operand);
    case PO_ZERO: return peephole::literal(operand) == 0;
    case PO_ONE: return peephole::literal(operand) == 1;
    case PO_FF: return peephole::literal(operand) == 0xFF;
    case PO_COUNT: {
      long k = peephole::literal(operand);
      return k > 0 && (k & 0xFF) != 0;
    }
    case PO_LABEL: return is_label_name(operand);
    case PO_Z_FLAG: {
      std::string flag = lower(operand);
      flag.erase(std::remove_if(flag.begin(), flag.end(), [](char c) { return c == ' ' || c == '\t'; }), flag.end());
      return flag == "status,2" || flag == "status,2,c";
    }
  }
  return false;
}

// Whether two instructions' first operands name one byte, a local or
// temporary only the function's own code changes.
bool same_private_byte(const std::string &a, const std::string &b) {
  std::vector<std::string> x_fields = operand_fields(a), y_fields = operand_fields(b);
  ram_cell x, y;
  return !x_fields.empty() && !y_fields.empty() && cell_of(x_fields[0], {}, &x) && cell_of(y_fields[0], {}, &y) &&
         x.base == y.base && x.offset == y.offset && private_cell(x);
}

// Rule k with the scan on line i: its window's lines into `lines`, or false.
bool window_fits(const peephole &p, size_t k, size_t i, size_t *lines) {
  const peep_rule &r = peep_rules[k];
  size_t n = window_size(r);
  bool label = false;
  lines[r.at] = i;
  for (size_t line = r.at; line-- > 0;) {
    long before = p.prev_insn(lines[line + 1], &label);
    if (before < 0 || label) return false;
    lines[line] = size_t(before);
  }
  for (size_t line = r.at + 1; line < n; line++) {
    size_t after = p.next_code(lines[line - 1], &label);
    if (label || after >= p.l.size() || p.l[after].kind != PL_INSN) return false;
    lines[line] = after;
  }
  for (size_t line = 0; line < n; line++) {
    const peep_line &x = p.l[lines[line]];
    if (x.insn >= INSNS || !rules_by_insn.names[k][line][x.insn] || !operand_fits(r.match[line].operand, x.operand) ||
        !p.free(lines[line]))
      return false;
  }
  if (!p.not_skipped(lines[0])) return false;
  if (r.free_before && !p.free(size_t(p.prev_insn(lines[0])))) return false;
  if (r.same_byte[0] >= 0 &&
      !same_private_byte(p.l[lines[size_t(r.same_byte[0])]].operand, p.l[lines[size_t(r.same_byte[1])]].operand))
    return false;
  switch (r.after) {
    case PA_ANYTHING: return true;
    case PA_LABEL:
      p.next_code(lines[n - 1], &label);
      return label;
    case PA_TARGET: return p.label_follows(lines[n - 1], p.l[lines[r.target]].operand);
  }
  return false;
}

bool window_rules_at(peephole &p, peep_stage stage, size_t i) {
  uint8_t insn = p.l[i].insn;
  if (insn >= INSNS) return false;
  for (uint64_t tried = rules_by_insn.tried[stage][insn]; tried; tried &= tried - 1) {
    size_t k = size_t(std::countr_zero(tried)), lines[PEEP_WINDOW];
    if (!window_fits(p, k, i, lines)) continue;
    const peep_rule &r = peep_rules[k];
    size_t n = window_size(r);
    // What the lines were: a line set from another reads it as it stood.
    std::string names[PEEP_WINDOW], operands[PEEP_WINDOW];
    for (size_t line = 0; line < n; line++) {
      names[line] = p.l[lines[line]].mnemonic;
      operands[line] = p.l[lines[line]].operand;
    }
    for (size_t line = 0; line < n; line++) {
      const peep_write &w = r.write[line];
      if (w.what == peep_write::DROP) p.remove(lines[line]);
      if (w.what == peep_write::SET) p.set(lines[line], w.name ? w.name : names[w.from], operands[w.from]);
    }
    return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> peep_window_rule_names() {
  std::vector<std::string> names;
  for (const peep_rule &r : peep_rules)
    if (std::find(names.begin(), names.end(), r.name) == names.end()) names.push_back(r.name);
  return names;
}

void peep_function(std::vector<std::string> &lines) {
  std::vector<peep_line> parsed;
  parsed.reserve(lines.size());
  bool can_shorten = true, fixed = false;
  for (const std::string &text : lines) {
    parsed.push_back(parse(text));
    if (int mark = fixed_mark(parsed.back())) fixed = mark > 0;
    parsed.back().fixed = fixed;
    if (counts_instructions(parsed.back())) return;
    const peep_line &l = parsed.back();
    if (l.kind == PL_BARRIER && lower(trim(*l.text)).rfind("dw", 0) != 0) can_shorten = false;
  }
  peephole p{parsed, {}};
  p.rewrite();
  fsr_pass{p}.run();
  pair_steps{p}.run();
  for (size_t i = 0; i < parsed.size(); i++)
    if (p.live(i) && parsed[i].kind == PL_INSN) window_rules_at(p, PS_AFTER_FSR, i);
  w_pass{p, {}}.run();
  simulator_safe_sums{p}.run();
  if (can_shorten) p.shorten();
  // Lines the pass left as they were are moved, not copied.
  std::vector<std::string> kept;
  kept.reserve(parsed.size());
  for (size_t k = 0; k < parsed.size(); k++) {
    const peep_line &l = parsed[k];
    if (l.removed) continue;
    if (!l.before.empty()) kept.push_back(l.before);
    if (l.changed)
      kept.push_back("\t" + l.mnemonic + "\t" + l.operand + "\n");
    else
      kept.push_back(std::move(lines[k]));
  }
  lines.swap(kept);
}
