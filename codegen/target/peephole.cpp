#include "codegen/target/peephole.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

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
    if (word == n) return true;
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
