// A tiny PIC18 interpreter for the straight-line code and simple loops the
// target macros write: it runs the lines on named byte cells, W, C and Z,
// and counts instruction cycles. Operand texts are the cells' names with
// their access suffix (",c" or "&0ffh,b").
#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

struct pic_interp {
  std::map<std::string, uint32_t> cells;
  uint32_t w = 0;
  bool c = false, z = false;
  uint64_t cycles = 0;
  std::string error;

  // Strips spaces and tabs from both ends; a text of only blanks comes back empty.
  static std::string trim(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t start = s.find_first_not_of(" \t");
    return start == std::string::npos ? "" : s.substr(start);
  }
  // The cell a register operand names, without its access suffix or parentheses.
  static std::string cell_name(std::string s) {
    // Removes the first occurrence of each suffix, then every parenthesis. For example,
    // "(x+1)&0ffh,b" loses "&0ffh", then ",b", then its parentheses, leaving "x+1". An operand
    // reparsed from "status,2,c" arrives as "status,c" and becomes "status".
    for (const char *suffix : {"&0ffh", ",c", ",b"}) {
      size_t at = s.find(suffix);
      if (at != std::string::npos) s.erase(at, std::string(suffix).size());
    }
    std::string out;
    for (char ch : s)
      if (ch != '(' && ch != ')') out += ch;
    return trim(out);
  }
  // Decimal, or hexadecimal with a trailing "h"; "a ^ b" as the compare chain writes it.
  static uint32_t number(const std::string &text) {
    // Splits at the first caret and XORs the two halves recursively, so "5^3" gives 6. "0FFh"
    // reads its digits before the "h" in base 16, giving 255. Any other text goes to std::stol in
    // base 10, which stops at the first non-digit, so "0x0" reads as 0.
    size_t caret = text.find('^');
    if (caret != std::string::npos) return number(text.substr(0, caret)) ^ number(text.substr(caret + 1));
    std::string t = trim(text);
    if (!t.empty() && (t.back() == 'h' || t.back() == 'H')) return uint32_t(std::stoul(t.substr(0, t.size() - 1), nullptr, 16));
    return uint32_t(std::stol(t, nullptr, 10));
  }
  // "wreg" aliases W, so file operations on WREG change W. Any other name is created as 0 on its
  // first use through the map's operator[].
  uint32_t &cell(const std::string &name) { return name == "wreg" ? w : cells[name]; }
  // An object of `bytes` bytes, its bytes under both names code gives them
  // ("_x+1" and "1+_x").
  void set_object(const std::string &name, uint32_t bytes, uint32_t value) {
    // Each byte gets two independent cells. For example, set_object("_x", 2, 0x1234) sets "_x" and
    // "0+_x" to 0x34, and "_x+1" and "1+_x" to 0x12. A run updates only the spelling its code
    // uses.
    for (uint32_t i = 0; i < bytes; i++) {
      cells[i ? name + "+" + std::to_string(i) : name] = (value >> (8 * i)) & 0xFF;
      cells[std::to_string(i) + "+" + name] = (value >> (8 * i)) & 0xFF;
    }
  }
  // The object's value, its bytes named as `code` names them.
  uint32_t object(const std::string &code, const std::string &name, uint32_t bytes) {
    // Reads the "i+name" cells when `code` contains "+name" anywhere, otherwise the "name+i"
    // cells, with byte 0 under the bare name.
    bool prefixed = code.find("+" + name) != std::string::npos;
    uint32_t v = 0;
    for (uint32_t i = 0; i < bytes; i++)
      v |= cells[prefixed ? std::to_string(i) + "+" + name : i ? name + "+" + std::to_string(i) : name] << (8 * i);
    return v;
  }

  // Runs `text` from its first line until it falls off the end; false on an unknown line.
  bool run(const std::string &text, uint64_t step_limit = 100000000) {
    // The first pass drops text after ';' and blank lines. Each label maps to the index of the
    // instruction after it, so a label at the end maps to lines.size(), and jumping there ends the
    // run.
    std::vector<std::string> lines;
    std::map<std::string, size_t> labels;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
      size_t semi = l.find(';');
      if (semi != std::string::npos) l.erase(semi);
      l = trim(l);
      if (l.empty()) continue;
      if (l.back() == ':') {
        labels[l.substr(0, l.size() - 1)] = lines.size();
        continue;
      }
      lines.push_back(l);
    }
    auto words_of = [](const std::string &l, std::string *mnemonic) {
      size_t gap = l.find_first_of(" \t");
      *mnemonic = l.substr(0, gap);
      return gap == std::string::npos ? std::string() : trim(l.substr(gap));
    };
    // goto, movff and call are two words, so a skip over one costs an extra cycle.
    auto is_two_words = [&](size_t at) {
      std::string m;
      if (at >= lines.size()) return false;
      words_of(lines[at], &m);
      return m == "goto" || m == "movff" || m == "call";
    };
    for (size_t pc = 0; pc < lines.size();) {
      // The comma expression records the reason in `error` and returns false. The same pattern is
      // used for every failure below.
      if (step_limit-- == 0) return error = "runs away", false;
      std::string m, args = words_of(lines[pc], &m);
      // The operand and what follows it (",w", ",f" or a bit number); an
      // access designator may come last ("wreg,f,c").
      std::string operand = args, tail;
      // Moves a w/f designator out from before an access designator. For "wreg,f,c", operand
      // becomes "wreg,c" and tail becomes "f". Clearing `last` stops the second check from
      // reparsing. In "status,2,c" the middle word is not w or f, so this leaves it alone.
      size_t last = args.rfind(',');
      if (last != std::string::npos && (trim(args.substr(last + 1)) == "c" || trim(args.substr(last + 1)) == "b")) {
        size_t before = args.rfind(',', last - 1);
        std::string d = before == std::string::npos ? "" : trim(args.substr(before + 1, last - before - 1));
        if (d == "w" || d == "f") {
          operand = args.substr(0, before) + args.substr(last);
          tail = d;
          last = std::string::npos;
        }
      }
      if (last != std::string::npos) {
        std::string after = trim(args.substr(last + 1));
        // "x,w" splits into operand "x" and tail "w". "(f@c+1),c,7" keeps "(f@c+1),c" with tail
        // "7"; the bit operations reparse args themselves.
        if (after == "w" || after == "f" || (!after.empty() && isdigit(uint8_t(after[0])))) {
          operand = args.substr(0, last);
          tail = after;
        }
      }
      auto literal = [&]() { return number(args) & 0xFF; };
      // Masks to 8 bits and sets Z from the result. The value goes to W only for tail "w"; tail
      // "f", an empty tail or a bit number all write the file.
      auto store = [&](uint32_t v) {
        v &= 0xFF;
        z = v == 0;
        if (tail == "w") w = v;
        else cell(cell_name(operand)) = v;
      };
      uint32_t f = 0;
      static const std::set<std::string> no_file = {"movlw", "andlw", "iorlw", "addlw", "xorlw", "goto", "bra",
                                                     "bcf",   "bsf",   "btg",   "btfsc", "btfss", "movlb",
                                                     "mullw", "movff", "bc",    "bnc",   "bz",    "bnz"};
      // The file is read before the operation runs. Mnemonics whose operand is a literal, label,
      // bit or movff pair skip the read, so no cell is created for them.
      if (!operand.empty() && !no_file.count(m)) f = cell(cell_name(operand));
      // Each line costs one cycle, and pc moves past it first. Branches then overwrite pc, and
      // skips add one more step.
      cycles++;
      pc++;
      if (m == "nop") {
      } else if (m == "nop2") {
        cycles++;
      } else if (m == "movlb") {
      } else if (m == "movlw") {
        w = literal();
      } else if (m == "movwf") {
        cell(cell_name(operand)) = w;
      } else if (m == "clrf") {
        cell(cell_name(operand)) = 0;
        z = true;
      } else if (m == "setf") {
        cell(cell_name(operand)) = 0xFF;
      } else if (m == "movf") {
        store(f);
      } else if (m == "andwf") {
        store(f & w);
      } else if (m == "iorwf") {
        store(f | w);
      } else if (m == "xorwf") {
        store(f ^ w);
      } else if (m == "xorlw") {
        w = (w ^ number(args)) & 0xFF;
        z = w == 0;
      } else if (m == "decf") {
        // Carry means no borrow: f = 0 clears C and stores 0xFF.
        c = f != 0;  // no borrow
        store(f - 1);
      } else if (m == "incf") {
        c = f == 0xFF;
        store(f + 1);
      } else if (m == "swapf") {
        // The mask drops the nibble shifted past bit 7: 0x12 becomes 0x21.
        store(((f << 4) | (f >> 4)) & 0xFF);
      } else if (m == "rrcf" || m == "rlcf") {
        // The bit carried out is taken before C changes. For rlcf with f = 0x81 and C clear, v is
        // 0x102; store keeps 0x02 and C becomes 1.
        bool out = m == "rrcf" ? f & 1 : f & 0x80;
        uint32_t v = m == "rrcf" ? (f >> 1) | (c ? 0x80 : 0) : (f << 1) | (c ? 1 : 0);
        c = out;
        store(v);
      } else if (m == "bcf" || m == "bsf" || m == "btg" || m == "btfsc" || m == "btfss") {
        // The bit number is the operand's numeric word: "x,c,3", "status,2,c".
        std::vector<std::string> words;
        std::istringstream parts(args);
        // The first word starting with a digit is the bit number. The other words rejoin as the
        // register name, so "status,2,c" gives name "status,c" and bit 2. Bit stays 8 when no
        // number is found.
        for (std::string word; std::getline(parts, word, ',');) words.push_back(trim(word));
        std::string name;
        uint32_t bit = 8;
        for (const std::string &word : words) {
          if (!word.empty() && isdigit(uint8_t(word[0]))) bit = uint32_t(std::stoul(word));
          else name += (name.empty() ? "" : ",") + word;
        }
        if (bit > 7) return error = "no bit number: " + lines[pc - 1], false;
        bool is_status = cell_name(name) == "status";
        // Only C (bit 0) and Z (bit 2) are modelled.
        if (is_status && bit != 0 && bit != 2) return error = "a status bit not kept: " + lines[pc - 1], false;
        bool &flag = bit == 0 ? c : z;
        bool set = is_status ? flag : (cell(cell_name(name)) >> bit) & 1;
        if (m == "btfsc" || m == "btfss") {
          // btfsc skips when the bit is clear and btfss when it is set. Otherwise execution falls
          // through to the next line.
          if (set != (m == "btfss")) continue;
          cycles += is_two_words(pc) ? 2 : 1;
          pc++;
          continue;
        }
        bool now = m == "bsf" ? true : m == "bcf" ? false : !set;
        if (is_status) flag = now;
        else cell(cell_name(name)) = (cell(cell_name(name)) & ~(1u << bit)) | (uint32_t(now) << bit);
      } else if (m == "rlncf" || m == "rrncf") {
        // Rotates without carry, leaving C alone; store masks the result to 8 bits.
        store(m == "rlncf" ? (f << 1) | (f >> 7) : (f >> 1) | (f << 7));
      } else if (m == "andlw" || m == "iorlw" || m == "addlw") {
        uint32_t k = literal();
        // Only addlw sets carry. andlw and iorlw change Z alone.
        if (m == "addlw") c = w + k > 0xFF;
        w = (m == "andlw" ? w & k : m == "iorlw" ? w | k : w + k) & 0xFF;
        z = w == 0;
      } else if (m == "addwf") {
        c = f + w > 0xFF;
        store(f + w);
      } else if (m == "subwf") {
        // With f = 3 and W = 5, C is cleared for the borrow and 0xFE is stored.
        c = f >= w;  // no borrow
        store(f - w);
      } else if (m == "addwfc") {
        uint32_t sum = f + w + (c ? 1 : 0);
        c = sum > 0xFF;
        store(sum);
      } else if (m == "subwfb") {
        // A clear carry borrows one more. With f = 0, W = 0 and C clear, C stays clear and 0xFF is
        // stored, the high byte of a word stepped down through 0.
        uint32_t take = w + (c ? 0 : 1);
        c = f >= take;  // no borrow
        store(f - take);
      } else if (m == "negf") {
        c = f == 0;
        store(0 - f);
      } else if (m == "comf") {
        store(~f);
      } else if (m == "mullw" || m == "mulwf") {
        // W and the literal are each at most 0xFF, so prodh takes the high byte exactly. No flags
        // change.
        uint32_t product = w * (m == "mullw" ? literal() : f);
        cells["prodl"] = product & 0xFF;
        cells["prodh"] = product >> 8;
      } else if (m == "movff") {
        size_t comma = args.find(',');
        // Source and destination split at the first comma. The copy sets no flag, and the
        // instruction's second word costs a cycle.
        cell(cell_name(args.substr(comma + 1))) = cell(cell_name(args.substr(0, comma)));
        cycles++;
      } else if (m == "bc" || m == "bnc" || m == "bz" || m == "bnz") {
        bool taken = m == "bc" ? c : m == "bnc" ? !c : m == "bz" ? z : !z;
        if (taken) {
          if (!labels.count(args)) return error = "no label " + args, false;
          pc = labels[args];
          cycles++;
        }
      } else if (m == "bra") {
        if (!labels.count(args)) return error = "no label " + args, false;
        pc = labels[args];
        cycles++;
      } else if (m == "decfsz" || m == "incfsz" || m == "dcfsnz" || m == "infsnz") {
        // These set no flag. The result is masked before the test, so incfsz on 0xFF gives 0 and
        // skips.
        uint32_t v = (m == "decfsz" || m == "dcfsnz" ? f - 1 : f + 1) & 0xFF;
        if (tail == "w") w = v;
        else cell(cell_name(operand)) = v;
        if ((v == 0) == (m[2] == 'c')) {  // decfsz, incfsz skip on 0; dcfsnz, infsnz on not 0
          cycles += is_two_words(pc) ? 2 : 1;
          pc++;
        }
      } else if (m == "goto") {
        if (!labels.count(args)) return error = "no label " + args, false;
        pc = labels[args];
        cycles++;
      } else {
        // pc has already moved past the line, so the failing line is at pc - 1.
        return error = "unknown line: " + lines[pc - 1], false;
      }
    }
    // Reached only by falling past the last line, or by jumping to a label that ends the text.
    return true;
  }
};
