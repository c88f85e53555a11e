#include "codegen/target/peephole.h"

#include <algorithm>
#include <array>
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

struct peep_line {
  const std::string *text;  // the line as it came (the caller's, moved out at the end)
  line_kind kind = PL_TEXT;
  std::string mnemonic, operand;  // PL_INSN; PL_LABEL keeps its name in operand
  uint32_t words = 0;
  bool removed = false, changed = false;
  bool fixed = false;  // inside code whose cycles are counted: left as it stands
};

struct insn_info {
  const char *name;
  uint8_t words;
};

// The PIC18 instruction set and the assembler's nop2 (one word).
const insn_info insns[] = {
    {"addlw", 1},  {"addwf", 1},  {"addwfc", 1}, {"andlw", 1},  {"andwf", 1},  {"bc", 1},     {"bcf", 1},
    {"bn", 1},     {"bnc", 1},    {"bnn", 1},    {"bnov", 1},   {"bnz", 1},    {"bov", 1},    {"bra", 1},
    {"bsf", 1},    {"btfsc", 1},  {"btfss", 1},  {"btg", 1},    {"bz", 1},     {"call", 2},   {"clrf", 1},
    {"clrwdt", 1}, {"comf", 1},   {"cpfseq", 1}, {"cpfsgt", 1}, {"cpfslt", 1}, {"daw", 1},    {"dcfsnz", 1},
    {"decf", 1},   {"decfsz", 1}, {"goto", 2},   {"incf", 1},   {"incfsz", 1}, {"infsnz", 1}, {"iorlw", 1},
    {"iorwf", 1},  {"lfsr", 2},   {"movf", 1},   {"movff", 2},  {"movlb", 1},  {"movlw", 1},  {"movwf", 1},
    {"mullw", 1},  {"mulwf", 1},  {"negf", 1},   {"nop", 1},    {"nop2", 1},   {"pop", 1},    {"push", 1},
    {"rcall", 1},  {"reset", 1},  {"retfie", 1}, {"retlw", 1},  {"return", 1}, {"rlcf", 1},   {"rlncf", 1},
    {"rrcf", 1},   {"rrncf", 1},  {"setf", 1},   {"sleep", 1},  {"subfwb", 1}, {"sublw", 1},  {"subwf", 1},
    {"subwfb", 1}, {"swapf", 1},  {"tblrd", 1},  {"tblwt", 1},  {"tstfsz", 1}, {"xorlw", 1},  {"xorwf", 1},
};

const char *const directives[] = {"line", "file", "opt", "global", "signat", "fnsize", "fncall", "fnroot",
                                  "fnbreak", "fnalign", "fnarg", "fnconf", "fnaddr"};

bool one_of(std::string_view word, std::initializer_list<const char *> names) {
  for (const char *n : names)
    if (!word.empty() && word[0] == n[0] && word == n) return true;
  return false;
}

bool is_skip(const std::string &m) {
  return one_of(m, {"btfsc", "btfss", "cpfseq", "cpfsgt", "cpfslt", "tstfsz", "decfsz", "incfsz", "dcfsnz", "infsnz"});
}
// A skip with no effect but the skip itself.
bool is_pure_skip(const std::string &m) { return one_of(m, {"btfsc", "btfss", "cpfseq", "cpfsgt", "cpfslt", "tstfsz"}); }
bool is_jump(const std::string &m) { return m == "goto" || m == "bra"; }
bool ends_flow(const std::string &m) { return one_of(m, {"goto", "bra", "return", "retfie", "retlw", "reset"}); }

std::string lower(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = char(tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view s) {
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string_view::npos ? std::string_view() : s.substr(a, b - a + 1);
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
  for (const char *d : directives)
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
  size_t gap = code.find_first_of(" \t");
  char word_buffer[16], second_buffer[8];
  std::string_view word = lowered(code.substr(0, gap), word_buffer, sizeof word_buffer);
  std::string_view rest = gap == std::string_view::npos ? std::string_view() : trim(code.substr(gap));
  std::string_view second = lowered(rest.substr(0, rest.find_first_of(" \t")), second_buffer, sizeof second_buffer);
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
  std::string code = lower(trim(l.text->substr(0, l.text->find_first_of(";\n"))));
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
  if (l.kind == PL_INSN && (l.mnemonic == "movwf" || l.mnemonic == "movff")) return false;
  for (size_t at = 0; at + 3 <= text.size(); at++) {
    if (tolower(static_cast<unsigned char>(text[at])) != 'p' || tolower(static_cast<unsigned char>(text[at + 1])) != 'c' ||
        tolower(static_cast<unsigned char>(text[at + 2])) != 'l')
      continue;
    bool before = at == 0 || !name_char(text[at - 1]);
    bool after = at + 3 >= text.size() || !name_char(text[at + 3]);
    if (before && after) return true;
  }
  return false;
}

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
    return p >= 0 && !is_skip(l[size_t(p)].mnemonic);
  }
  bool jump_to_label(size_t i) const {
    return i < l.size() && l[i].kind == PL_INSN && is_jump(l[i].mnemonic) && is_label_name(l[i].operand);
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
    for (const insn_info &n : insns)
      if (mnemonic == n.name) l[i].words = n.words;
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

  bool jump_to_next(size_t i) {
    if (!free(i) || !label_follows(i, l[i].operand)) return false;
    long p = prev_insn(i);
    if (p < 0 || !free(size_t(p))) return false;
    if (!is_skip(l[size_t(p)].mnemonic)) {
      remove(i);
      return true;
    }
    // A test that only skips this jump goes with it, unless it is skipped itself.
    bool label = false;
    prev_insn(i, &label);
    if (!is_pure_skip(l[size_t(p)].mnemonic) || label || !not_skipped(size_t(p))) return false;
    remove(size_t(p));
    remove(i);
    return true;
  }

  // btfsc x / goto A / goto B / A:  becomes  btfss x / goto B / A:
  // (and a counting skip becomes its opposite the same way).
  bool invert_over_jump(size_t i) {
    static const char *const opposites[][2] = {
        {"btfsc", "btfss"}, {"btfss", "btfsc"}, {"decfsz", "dcfsnz"},
        {"dcfsnz", "decfsz"}, {"incfsz", "infsnz"}, {"infsnz", "incfsz"},
    };
    const char *opposite = nullptr;
    for (const auto &o : opposites)
      if (l[i].mnemonic == o[0]) opposite = o[1];
    if (!opposite || !not_skipped(i)) return false;
    bool label = false;
    size_t j = next_code(i, &label);
    if (label || !jump_to_label(j) || !free(i) || !free(j)) return false;
    size_t k = next_code(j, &label);
    if (label || !jump_to_label(k) || !free(k) || !label_follows(k, l[j].operand)) return false;
    set(i, opposite, l[i].operand);
    set(j, l[k].mnemonic, l[k].operand);
    remove(k);
    return true;
  }

  // movlw 0FFh / andwf x,w (or movlw 0 / iorwf or xorwf x,w) leaves x in
  // W and sets Z and N by it, as movf x,w alone does: the byte of a mask
  // that keeps it whole. The movlw must not be skipped, nor the second
  // reached from elsewhere.
  bool keep_whole_byte(size_t i) {
    if (l[i].mnemonic != "movlw" || !free(i) || !not_skipped(i)) return false;
    bool label = false;
    size_t j = next_code(i, &label);
    if (label || j >= l.size() || l[j].kind != PL_INSN || !free(j) || !to_w(l[j].operand)) return false;
    long k = literal(l[i].operand);
    const std::string &m = l[j].mnemonic;
    if (!((m == "andwf" && k == 0xFF) || ((m == "iorwf" || m == "xorwf") && k == 0))) return false;
    remove(i);
    set(j, "movf", l[j].operand);
    return true;
  }
  // xorlw 0 (or iorlw 0) right after an operation that left its result in
  // W and set Z and N by it tests nothing new. The operation must not be
  // skipped, nor the test reached from elsewhere.
  bool retest_of_w(size_t i) {
    if ((l[i].mnemonic != "xorlw" && l[i].mnemonic != "iorlw") || literal(l[i].operand) != 0 || !free(i)) return false;
    bool label = false;
    long p = prev_insn(i, &label);
    if (p < 0 || label || !not_skipped(size_t(p))) return false;
    const std::string &m = l[size_t(p)].mnemonic;
    bool sets_by_w = one_of(m, {"andlw", "iorlw", "xorlw"}) ||
                     (one_of(m, {"movf", "andwf", "iorwf", "xorwf"}) && to_w(l[size_t(p)].operand));
    if (!sets_by_w) return false;
    remove(i);
    return true;
  }
  // movf x,w / addlw 0FFh (or 1) is decf x,w (incf x,w): the same value
  // and the same flags, in one instruction. Nothing may reach the addlw
  // but the movf, and nothing may skip the movf alone.
  bool step_into_w(size_t i) {
    if (l[i].mnemonic != "movf" || !free(i) || !to_w(l[i].operand) || !not_skipped(i)) return false;
    bool label = false;
    size_t j = next_code(i, &label);
    if (label || j >= l.size() || l[j].kind != PL_INSN || l[j].mnemonic != "addlw" || !free(j)) return false;
    long k = literal(l[j].operand);
    if (k != 0xFF && k != 1) return false;
    set(i, k == 1 ? "incf" : "decf", l[i].operand);
    remove(j);
    return true;
  }
  // Instructions that write nothing but W and STATUS, nor step an FSR:
  // TBLPTR, TABLAT and the bytes TBLPTR was loaded from keep their values.
  bool keeps_table_state(const peep_line &x) const {
    const std::string operand = lower(x.operand);
    for (const char *indirect : {"postinc", "postdec", "preinc", "tbl", "tablat"})
      if (operand.find(indirect) != std::string::npos && !(x.mnemonic == "movf" && operand.rfind("tablat", 0) == 0))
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
      if (k >= l.size() || l[k].kind != PL_INSN || l[k].mnemonic != "movff" || !free(k)) return false;
      size_t comma = l[k].operand.find(',');
      if (comma == std::string::npos || lower(trim(std::string_view(l[k].operand).substr(comma + 1))) != target)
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
          if (read && !label && k < l.size() && l[k].kind == PL_INSN && l[k].mnemonic == "tblrd" && free(k) &&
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
      if (l[i].kind == PL_INSN && l[i].mnemonic == "tblrd" && trim(l[i].operand) == "*" && free(i)) {
        read = known && not_skipped(i);
        continue;
      }
      // A jump a test skips is a branch: the code after it runs with what
      // the code before it left.
      long before = l[i].kind == PL_INSN ? prev_insn(i) : -1;
      bool branch = is_jump(l[i].mnemonic) && before >= 0 && is_skip(l[size_t(before)].mnemonic);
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
  static long literal(const std::string &text) {
    std::string t = lower(trim(text));
    if (t.empty()) return -1;
    bool hex = t.back() == 'h';
    if (hex) t.pop_back();
    if (t.empty() || !std::all_of(t.begin(), t.end(), [&](char c) { return hex ? isxdigit(static_cast<unsigned char>(c)) != 0 : isdigit(static_cast<unsigned char>(c)) != 0; }))
      return -1;
    if (t.size() > 6) return -1;
    return std::stol(t, nullptr, hex ? 16 : 10);
  }

  // What follows a jump or return up to the next label never runs.
  bool unreachable_after(size_t i) {
    if (!ends_flow(l[i].mnemonic) || !not_skipped(i)) return false;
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
        if (jump_to_label(i) && jump_to_next(i)) {
          again = true;
          continue;
        }
        if (invert_over_jump(i) || unreachable_after(i) || keep_whole_byte(i) || retest_of_w(i) || step_into_w(i))
          again = true;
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
      if (!live(i) || l[i].kind != PL_INSN || !not_skipped(i)) continue;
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
      if (live(i) && free(i) && jump_to_label(i) && l[i].mnemonic == "goto" && offset(i, l[i].operand, &n) && n >= -1024 &&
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

// The fields of an operand, split at the commas outside parentheses.
std::vector<std::string> operand_fields(const std::string &operand) {
  std::vector<std::string> fields(1);
  int depth = 0;
  for (char c : operand) {
    if (c == '(') depth++;
    if (c == ')') depth--;
    if (c == ',' && depth == 0) {
      fields.emplace_back();
      continue;
    }
    if (c != ' ' && c != '\t') fields.back() += char(tolower(static_cast<unsigned char>(c)));
  }
  return fields;
}

using equ_names = std::unordered_map<std::string, std::string>;

// The byte a file operand names, through the function's equ names; false
// for what the pass does not read (a number, an expression).
bool cell_of(std::string text, const equ_names &equs, ram_cell *out) {
  for (int hops = 0; hops < 8; hops++) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '(' || c == ')'; }), text.end());
    if (text.size() > 5 && text.compare(text.size() - 5, 5, "&0ffh") == 0) text.resize(text.size() - 5);
    size_t end = 0;
    while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || strchr("_?@$.", text[end]))) end++;
    if (end == 0 || isdigit(static_cast<unsigned char>(text[0]))) return false;
    std::string base = text.substr(0, end);
    long offset = out->offset;
    for (size_t at = end; at < text.size();) {
      if (text[at] != '+' && text[at] != '-') return false;
      size_t next = text.find_first_of("+-", at + 1);
      long n = peephole::literal(text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
      if (n < 0) return false;
      offset += text[at] == '+' ? n : -n;
      at = next == std::string::npos ? text.size() : next;
    }
    auto alias = equs.find(base);
    if (alias != equs.end()) {
      out->offset = offset;
      text = alias->second;
      continue;
    }
    for (const auto &s : sfr_cells)
      if (base == s.name) {
        *out = {"", s.address + offset};
        return true;
      }
    *out = {base, offset};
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

const char *const branch_mnemonics[] = {"bra", "goto", "bc", "bnc", "bz", "bnz", "bn", "bnn", "bov", "bnov"};

bool is_branch(const std::string &m) {
  for (const char *b : branch_mnemonics)
    if (m == b) return true;
  return false;
}

bool writes_file_always(const std::string &m) {
  return one_of(m, {"movwf", "clrf", "setf", "negf", "bcf", "bsf", "btg"});
}
bool writes_file_unless_w(const std::string &m) {
  return one_of(m, {"addwf", "addwfc", "andwf", "comf", "decf", "decfsz", "dcfsnz", "incf", "incfsz", "infsnz", "iorwf",
                    "movf", "rlcf", "rlncf", "rrcf", "rrncf", "subfwb", "subwf", "subwfb", "swapf", "xorwf"});
}
bool reads_file_only(const std::string &m) {
  return one_of(m, {"cpfseq", "cpfsgt", "cpfslt", "tstfsz", "btfsc", "btfss", "mulwf"});
}

struct fsr_pass {
  peephole &p;
  equ_names equs;
  std::vector<size_t> code;  // live instructions, labels and barriers, in order

  bool insn(size_t k, const char *m) const {
    if (k >= code.size() || p.l[code[k]].kind != PL_INSN) return false;
    // The first letter rules most out without measuring the name.
    const std::string &mnemonic = p.l[code[k]].mnemonic;
    return !mnemonic.empty() && mnemonic[0] == m[0] && mnemonic == m;
  }
  // Operands split, and their fields read as RAM bytes, once per
  // instruction: the pass asks for them many times. An entry holds the
  // operand it was made from, so a line the pass rewrote is read again.
  struct split_operand {
    bool done = false;
    std::string operand;
    std::vector<std::string> fields;
    std::vector<signed char> cell_known;  // 0 not read yet, 1 a byte, -1 none
    std::vector<ram_cell> cells;
  };
  mutable std::vector<split_operand> split;
  split_operand &entry(size_t k) const {
    if (split.size() < code.size()) split.resize(code.size());
    split_operand &e = split[k];
    const std::string &operand = p.l[code[k]].operand;
    if (!e.done || e.operand != operand) {
      e.done = true;
      e.operand = operand;
      e.fields = operand_fields(operand);
      e.cell_known.assign(e.fields.size(), 0);
      e.cells.assign(e.fields.size(), {});
    }
    return e;
  }
  const std::vector<std::string> &fields(size_t k) const { return entry(k).fields; }
  bool cell(size_t k, size_t field, ram_cell *out) const {
    split_operand &e = entry(k);
    *out = {};
    if (field >= e.fields.size()) return false;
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
    const std::vector<std::string> &f = fields(k);
    return std::find(f.begin() + 1, f.end(), "w") != f.end();
  }
  long literal_at(size_t k) const { return peephole::literal(p.l[code[k]].operand); }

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
      if (f.size() != 2 || f[0].size() != 1 || f[0][0] < '0' || f[0][0] > '2') return false;
      *pair = f[0][0] - '0';
      *count = 1;
      *v = {true, "A" + f[1], 0, {}};
      return true;
    }
    ram_cell lo, hi;
    if (!insn(k, "movff") || !insn(k + 1, "movff") || !cell(k, 0, &lo) || !cell(k + 1, 0, &hi) || !private_cell(lo) ||
        hi.base != lo.base || hi.offset != lo.offset + 1)
      return false;
    int n = names_fsr(k, 1, 0);
    if (n < 0 || names_fsr(k + 1, 1, 1) != n) return false;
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
  static void forget_exposed(fsr_state &s) {
    for (fsr_value &v : s)
      if (v.known && std::any_of(v.cells.begin(), v.cells.end(), exposed_cell)) v = {};
  }

  // What an instruction the pass does not take as a load does to the pairs.
  void step(size_t k, fsr_state &s) const {
    const peep_line &line = p.l[code[k]];
    const std::string &m = line.mnemonic;
    if (m == "call" || m == "rcall" || m == "lfsr" || m == "push" || m == "pop") {
      s = {};
      return;
    }
    if (m == "mullw" || m == "mulwf") {
      forget_cell(s, cell_text({"", 0xFF3}));
      forget_cell(s, cell_text({"", 0xFF4}));
    }
    bool file_insn = writes_file_always(m) || writes_file_unless_w(m) || reads_file_only(m) || m == "movff";
    if (!file_insn) return;
    const std::vector<std::string> &f = fields(k);
    for (size_t field = 0; field < (m == "movff" ? 2u : 1u) && field < f.size(); field++) {
      ram_cell c;
      if (!cell(k, field, &c)) {
        s = {};
        return;
      }
      bool written = m == "movff" ? field == 1 : writes_file_always(m) || (writes_file_unless_w(m) && !to_w(k));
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
          if (kept.known && !std::count(kept.cells.begin(), kept.cells.end(), cell_text({"", fsr_low[pair]})) &&
              !std::count(kept.cells.begin(), kept.cells.end(), cell_text({"", fsr_low[pair] + 1}))) {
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

  std::array<bool, 3> read_since_load{};

  // Instruction k moves a byte through pair n, or changes one through it in place.
  bool reads_through(size_t k, int n, bool *in_place) const {
    const peep_line &line = p.l[code[k]];
    const std::string &m = line.mnemonic;
    *in_place = false;
    if (line.kind != PL_INSN) return false;
    bool rmw = (writes_file_unless_w(m) && !to_w(k)) || one_of(m, {"negf", "bcf", "bsf", "btg"});
    const std::vector<std::string> &f = fields(k);
    for (size_t field = 0; field < (m == "movff" ? f.size() : std::min<size_t>(f.size(), 1)); field++) {
      ram_cell c;
      int pair, which;
      if (!cell(k, field, &c) || !fsr_register(c, &pair, &which) || pair != n || which < 2) continue;
      *in_place = rmw;
      return true;
    }
    return false;
  }
  // Instruction k writes pair n itself.
  bool writes_pair(size_t k, int n) const {
    const peep_line &line = p.l[code[k]];
    if (line.kind != PL_INSN) return false;
    const std::string &m = line.mnemonic;
    const std::vector<std::string> &f = fields(k);
    if (m == "lfsr") return !f.empty() && f[0] == std::to_string(n);
    bool written = writes_file_always(m) || (writes_file_unless_w(m) && !to_w(k)) || m == "movff";
    if (!written || f.empty()) return false;
    ram_cell c;
    int pair, which;
    return cell(k, m == "movff" && f.size() > 1 ? 1 : 0, &c) && fsr_register(c, &pair, &which) && pair == n &&
           which <= 1;
  }
  void note_reads(size_t k, bool skipped) {
    for (int n = 0; n < 3; n++) {
      bool in_place;
      if (writes_pair(k, n) && !skipped) read_since_load[size_t(n)] = false;
      if (reads_through(k, n, &in_place) && !in_place) read_since_load[size_t(n)] = true;
    }
  }
  // Whether some way on from instruction k changes a byte through pair n in
  // place before the pair is written again (or the pass cannot tell).
  bool changes_through(size_t k, int n) const {
    std::vector<size_t> ways{k};
    std::vector<bool> seen(code.size(), false);
    int budget = 200;
    while (!ways.empty()) {
      size_t q = ways.back();
      ways.pop_back();
      for (; q < code.size(); q++) {
        if (seen[q] || --budget < 0) {
          if (budget < 0) return true;
          break;
        }
        seen[q] = true;
        const peep_line &line = p.l[code[q]];
        if (line.kind == PL_LABEL) continue;
        if (line.kind != PL_INSN) return true;
        const std::string &m = line.mnemonic;
        bool in_place;
        if (reads_through(q, n, &in_place) && in_place) return true;
        long before = p.prev_insn(code[q]);
        bool skipped = before >= 0 && is_skip(p.l[size_t(before)].mnemonic);
        if (writes_pair(q, n) && !skipped) break;
        if (m == "call" || m == "rcall") return true;
        if (is_branch(m)) {
          auto target = p.labels.find(line.operand);
          if (target == p.labels.end()) return true;
          size_t at = std::find(code.begin(), code.end(), target->second) - code.begin();
          if (at == code.size()) return true;
          ways.push_back(at);
          if ((m == "bra" || m == "goto") && !skipped) break;
          continue;
        }
        if (ends_flow(m) && !skipped) break;
      }
    }
    return false;
  }

  void run() {
    p.index_labels();
    for (size_t i = 0; i < p.l.size(); i++) {
      const peep_line &line = p.l[i];
      if (!p.live(i)) continue;
      if (line.kind == PL_DIRECTIVE) {
        // name equ value: the function's own names for its locals' bytes.
        std::string_view t = trim(std::string_view(*line.text).substr(0, line.text->find_first_of(";\n")));
        size_t gap = t.find_first_of(" \t");
        if (gap == std::string_view::npos) continue;
        std::string_view rest = trim(t.substr(gap));
        if (lower(rest.substr(0, 3)) != "equ" || rest.size() < 4 || !isspace(static_cast<unsigned char>(rest[3]))) continue;
        std::string value = lower(trim(rest.substr(3)));
        value.erase(std::remove_if(value.begin(), value.end(), [](char c) { return c == ' ' || c == '\t'; }), value.end());
        equs[lower(t.substr(0, gap))] = value;
        continue;
      }
      if (line.kind == PL_INSN || line.kind == PL_LABEL || line.kind == PL_BARRIER) code.push_back(i);
    }
    // How many branches reach each label; a label named anywhere else may be
    // reached from anywhere.
    std::unordered_map<std::string, size_t> branches;
    std::unordered_map<std::string, bool> named_elsewhere;
    for (size_t k = 0; k < code.size(); k++) {
      const peep_line &line = p.l[code[k]];
      if (line.kind == PL_LABEL) continue;
      if (line.kind == PL_INSN && is_branch(line.mnemonic) && p.labels.count(line.operand)) {
        branches[line.operand]++;
        continue;
      }
      const std::string &text = line.kind == PL_INSN ? line.operand : *line.text;
      for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && (isalnum(static_cast<unsigned char>(text[end])) || strchr("_?@$.", text[end]))) end++;
        if (end == at) {
          at++;
          continue;
        }
        std::string word(text, at, end - at);
        if (p.labels.count(word)) named_elsewhere[word] = true;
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
        bool local = name.size() > 1 && name[0] == 'l' &&
                     std::all_of(name.begin() + 1, name.end(), [](char c) { return isdigit(static_cast<unsigned char>(c)); });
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
      bool skipped = before >= 0 ? is_skip(p.l[size_t(before)].mnemonic) : false;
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
        if (!std::count(v.cells.begin(), v.cells.end(), cell_text({"", fsr_low[ld.pair]})) &&
            !std::count(v.cells.begin(), v.cells.end(), cell_text({"", fsr_low[ld.pair] + 1})))
          s[size_t(ld.pair)] = v;
        k = ld.first + ld.count - 1;
        continue;
      }
      fsr_state old = s;
      step(k, s);
      note_reads(k, skipped);
      if (skipped)
        for (size_t n = 0; n < 3; n++)
          if (!same_value(old[n], s[n])) s[n] = {};
      if (line.kind == PL_INSN && is_branch(line.mnemonic) && p.labels.count(line.operand))
        arriving[line.operand].push_back(s);
      if (ends_flow(line.mnemonic) && !skipped) {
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
    auto drop = [&](size_t q0) {
      for (size_t q = q0; q < to; q++) p.remove(code[q]);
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


// Whether two instructions' first operands name one byte, a local or
// temporary only the function's own code changes.
bool same_private_byte(const std::vector<std::string> &a, const std::vector<std::string> &b) {
  ram_cell x, y;
  return !a.empty() && !b.empty() && cell_of(a[0], {}, &x) && cell_of(b[0], {}, &y) && x.base == y.base &&
         x.offset == y.offset && private_cell(x);
}

// decf x,f (or incf) then movf x,f: the second sets Z and N as the first
// already did, and leaves the other flags as the first left them. Only for
// a local or temporary, which reading again cannot change.
void drop_repeated_flag_tests(peephole &p) {
  for (size_t i = 0; i < p.l.size(); i++) {
    if (!p.live(i) || p.l[i].kind != PL_INSN || !p.free(i) || (p.l[i].mnemonic != "decf" && p.l[i].mnemonic != "incf"))
      continue;
    bool label = false;
    size_t j = p.next_code(i, &label);
    if (label || j >= p.l.size() || p.l[j].kind != PL_INSN || p.l[j].mnemonic != "movf" || !p.free(j) || !p.not_skipped(i))
      continue;
    std::vector<std::string> a = operand_fields(p.l[i].operand), b = operand_fields(p.l[j].operand);
    auto to_file = [](const std::vector<std::string> &f) { return std::find(f.begin() + 1, f.end(), "w") == f.end(); };
    if (!same_private_byte(a, b) || !to_file(a) || !to_file(b)) continue;
    p.remove(j);
  }
}

// movlw K / movwf x / movf x,f then a jump taken on Z: with K not 0 the
// jump never goes (a count set before its loop's first test). The test
// goes; a label must follow it, so no straight-line code reads its flags.
void drop_tests_of_known_counts(peephole &p) {
  auto flag_z = [](std::string operand) {
    operand = lower(operand);
    operand.erase(std::remove_if(operand.begin(), operand.end(), [](char c) { return c == ' ' || c == '\t'; }),
                  operand.end());
    return operand == "status,2" || operand == "status,2,c";
  };
  for (size_t i = 0; i < p.l.size(); i++) {
    if (!p.live(i) || p.l[i].kind != PL_INSN || p.l[i].mnemonic != "movlw" || !p.free(i) || !p.not_skipped(i))
      continue;
    long k = peephole::literal(p.l[i].operand);
    if (k <= 0 || (k & 0xFF) == 0) continue;
    bool label = false;
    size_t store = p.next_code(i, &label);
    if (label || store >= p.l.size() || p.l[store].kind != PL_INSN || p.l[store].mnemonic != "movwf") continue;
    size_t test = p.next_code(store, &label);
    if (label || test >= p.l.size() || p.l[test].kind != PL_INSN || p.l[test].mnemonic != "movf" || !p.free(test))
      continue;
    if (!same_private_byte(operand_fields(p.l[store].operand), operand_fields(p.l[test].operand))) continue;
    size_t jump = p.next_code(test, &label);
    if (label || jump >= p.l.size() || p.l[jump].kind != PL_INSN || !p.free(jump)) continue;
    std::vector<size_t> gone = {test, jump};
    if (p.l[jump].mnemonic == "btfsc" && flag_z(p.l[jump].operand)) {
      size_t to = p.next_code(jump, &label);
      if (label || !p.jump_to_label(to) || !p.free(to)) continue;
      gone.push_back(to);
    } else if (p.l[jump].mnemonic != "bz") {
      continue;
    }
    p.next_code(gone.back(), &label);
    if (!label) continue;
    for (size_t g : gone) p.remove(g);
  }
}

}  // namespace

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
  fsr_pass{p, {}, {}, {}}.run();
  drop_repeated_flag_tests(p);
  drop_tests_of_known_counts(p);
  if (can_shorten) p.shorten();
  // Lines the pass left as they were are moved, not copied.
  std::vector<std::string> kept;
  kept.reserve(parsed.size());
  for (size_t k = 0; k < parsed.size(); k++) {
    const peep_line &l = parsed[k];
    if (l.removed) continue;
    if (l.changed)
      kept.push_back("\t" + l.mnemonic + "\t" + l.operand + "\n");
    else
      kept.push_back(std::move(lines[k]));
  }
  lines.swap(kept);
}
