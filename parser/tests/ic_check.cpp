/*
 * Checks text in the parser's intermediate-code format and reports each place that breaks its
 * grammar. Tokens come from splitting on whitespace. Signature tokens are checked by a recursive
 * descent over their characters. Expressions are checked by a prefix-order parser that the record
 * checkers also use to measure dimensions, case values and whole statements. The checker reads
 * line by line, chooses a check from each record's opening characters, and tracks brace depth,
 * whether the current function has had its [f, and whether string records have begun; a second
 * pass then checks typedef order. Findings carry 1-based line numbers, and an empty list means the
 * text passed.
 */
#include "ic_check.h"

#include <cctype>
#include <regex>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> split(const std::string &s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string t; in >> t;) out.push_back(t);
  return out;
}

bool all_digits(const std::string &s, size_t from = 0) {
  if (s.size() <= from) return false;
  for (size_t i = from; i < s.size(); i++)
    if (!isdigit((unsigned char)s[i])) return false;
  return true;
}

// One leading minus is allowed, so "-5" is a number, while "-" alone is not and reaches the binary
// operator of that name.
bool is_number(const std::string &t) { return all_digits(t, t[0] == '-' ? 1 : 0); }

bool is_name(const std::string &t) {
  static const std::regex name(R"(^(_[A-Za-z0-9_]+|F\d+)$)");
  return std::regex_match(t, name);
}

bool is_float(const std::string &t) {
  // A literal starts with a dot; a second dot may follow the digits, so ".1.5" matches as ".1"
  // then ".5", and an exponent may close it.
  static const std::regex f(R"(^\.\d+(\.\d*)?([eE][+-]?\d+)?$)");
  return std::regex_match(t, f);
}

// part := "("? "*"* qualifiers (basic | part)
bool signature_part(const std::string &s, size_t &p, int depth) {
  // The cap bounds recursion on tokens built from many nested parentheses or pointer groups.
  if (depth > 32) return false;
  if (p < s.size() && s[p] == '(') p++;
  while (p < s.size() && s[p] == '*') p++;
  // Upper-case letters are taken as qualifiers unless a digit follows, which makes them a tag such
  // as S12 or F25, or unless the letter is an E ending the token. In `Ci7 the C is taken, and "i7"
  // then fails the base pattern.
  while (p < s.size() && isupper((unsigned char)s[p]) && !(p + 1 < s.size() && isdigit((unsigned char)s[p + 1])) &&
         !(s[p] == 'E' && (p + 1 == s.size())))
    p++;
  // Running out here, as in `* or `C, means no base was given.
  if (p >= s.size()) return false;
  // A parenthesis or star after the qualifiers starts a new part, as in `C*c or `I(v.
  if (s[p] == '(' || s[p] == '*') return signature_part(s, p, depth + 1);
  std::string rest = s.substr(p);
  static const std::regex base(R"(^(E\d*|S\d+|\.\.\.|_[A-Za-z0-9_]+|F\d+|u?[bcsimloxfdv])$)");
  if (!std::regex_match(rest, base)) return false;
  // The whole remainder is consumed, which ic_check_signature relies on when it compares p with
  // the length.
  p = s.size();
  return true;
}

const std::set<std::string> &unary_ops() {
  static const std::set<std::string> s = {"*U", "&U", "-U", "+U", "!", "~", "#", ")", "$U", "$UE", "(.", "#T"};
  return s;
}

const std::set<std::string> &binary_ops() {
  static const std::set<std::string> s = {
      ".", "*", "/", "%", "+", "-", "<<", ">>", "&", "^", "|", "<", ">", "<=", ">=", "==", "!=",
      "&&", "||", "?", ":", "=", "=+", "=-", "=*", "=/", "=%", "=>>", "=<<", "=&", "=^", "=|",
      "++", "--", ",", ";", "$", ":="};
  return s;
}

// Parses a token vector in prefix order; i is the next token to read.
struct parser {
  const std::vector<std::string> &t;
  size_t i;
  std::string error;

  bool fail(const std::string &why) {
    // Only the first failure is kept, so callers see the innermost cause rather than the failures
    // returned above it.
    if (error.empty()) error = why + " at token " + std::to_string(i);
    return false;
  }
  bool more() const { return i < t.size(); }

  bool expr(int depth = 0) {
    // Capping depth keeps a long chain of operators from exhausting the stack.
    if (depth > 2000) return fail("expression too deep");
    if (!more()) return fail("expression ends early");
    const std::string &x = t[i++];
    // A conversion is its operand followed by a signature token for the target type, as in "-> 1
    // `i".
    if (x == "->") {
      if (!expr(depth + 1)) return false;
      if (!more() || !ic_check_signature(t[i])) return fail("conversion without type");
      i++;
      return true;
    }
    if (x == ":s") {
      static const std::regex s(R"(^\d+[A-Z]*$)");
      if (!more() || !std::regex_match(t[i], s)) return fail("bad string reference");
      i++;
      return true;
    }
    // A call is the callee, an optional marker "(1" to "(4", then exactly one argument expression,
    // which may be a comma tree or a leaf such as "..".
    if (x == "(") {
      if (!expr(depth + 1)) return false;
      if (more() && (t[i] == "(1" || t[i] == "(2" || t[i] == "(3" || t[i] == "(4")) i++;
      return expr(depth + 1);
    }
    // Leaves are tried before operators, so a negative literal such as -5 is read as one number.
    if (is_name(x) || is_number(x) || is_float(x) || x == ".." || ic_check_signature(x)) return true;
    if (unary_ops().count(x)) return expr(depth + 1);
    if (binary_ops().count(x)) return expr(depth + 1) && expr(depth + 1);
    // Stepping back makes the error give the position of the unknown token itself.
    i--;
    return fail("unknown token \"" + x + "\"");
  }
};

bool expression_tokens(const std::vector<std::string> &t, size_t from, size_t to, std::string &why) {
  std::vector<std::string> part(t.begin() + (long)from, t.begin() + (long)to);
  parser p{part, 0, ""};
  if (!p.expr()) {
    why = p.error;
    return false;
  }
  // A valid expression followed by more tokens is rejected, as with "_x _y".
  if (p.i != part.size()) {
    why = "tokens left after an expression";
    return false;
  }
  return true;
}

// Length (in tokens) of the expression starting at `from`, or 0.
size_t expression_length(const std::vector<std::string> &t, size_t from) {
  // The slice runs to the end of t, so parsing stops where the expression completes and leaves
  // tokens such as ] unread. A successful parse reads at least one token, so 0 cannot be a real
  // length.
  std::vector<std::string> part(t.begin() + (long)from, t.end());
  parser p{part, 0, ""};
  return p.expr() ? p.i : 0;
}

bool class_field(const std::string &c) {
  // A class letter in either case, optional digits, an optional f with digits, an optional v, an
  // optional @ with a number or a name plus offset, then any number of backtick sections; ef1`i
  // and tf1`*S1 both match.
  static const std::regex cls(R"(^[aeprstAEPRST]\d*f?\d*v?(@(\d+|(_[A-Za-z0-9_]+|F\d+)\+\d+))?(`[^`]+)*$)");
  if (!std::regex_match(c, cls)) return false;
  // Each backtick section, up to the next backtick, is checked as a full signature together with
  // its own backtick.
  for (size_t p = c.find('`'); p != std::string::npos;) {
    size_t q = c.find('`', p + 1);
    if (!ic_check_signature(c.substr(p, q == std::string::npos ? std::string::npos : q - p))) return false;
    p = q;
  }
  return true;
}

// Collects findings; depth counts open braces, and strings turns on at the first [a record, after
// which only [a records may follow.
struct checker {
  std::vector<std::string> findings;
  int depth = 0;
  bool strings = false;

  void find(size_t line, const std::string &why) {
    findings.push_back("line " + std::to_string(line + 1) + ": " + why);
  }

  void symbol(size_t n, const std::vector<std::string> &t) {
    // A [v record needs at least six tokens: the head, name, signature, one dimension token, class
    // field and bracket.
    if (t.size() < 6 || t.back() != "]") return find(n, "short [v record");
    if (!is_name(t[1])) return find(n, "bad name in [v");
    if (!ic_check_signature(t[2])) return find(n, "bad signature in [v");
    // The dimension's length is measured so the class field can be found after it; for "[v _x `i 1
    // e ]" the length is 1 and the class is token 4.
    size_t len = expression_length(t, 3);
    if (!len) return find(n, "bad dimension in [v");
    size_t c = 3 + len;
    if (c >= t.size() - 1 || !class_field(t[c])) return find(n, "bad class field in [v");
    size_t end = c + 1;
    // Only a record whose name starts with F may carry one more word before the bracket.
    if (end < t.size() - 1) {
      if (!(t[1][0] == 'F' && end == t.size() - 2)) return find(n, "extra words in [v");
    }
  }

  void aggregate(size_t n, const std::vector<std::string> &t) {
    static const std::regex tag(R"(^S\d+$)");
    if (t.size() < 3 || !std::regex_match(t[1], tag) || t.back() != "]") return find(n, "bad structure record");
    size_t i = 2;
    // Each member is a signature and a dimension expression, optionally led by a :width token. In
    // "[s S1 :3 `uc 1 `i -> 4 `ux ]" the walk reads :3, `uc and 1, then `i and the three-token
    // conversion, and ends on the bracket.
    while (i < t.size() - 1) {
      if (t[i][0] == ':') {
        if (!all_digits(t[i], 1)) return find(n, "bad bit-field width");
        i++;
      }
      if (i >= t.size() - 1 || !ic_check_signature(t[i])) return find(n, "bad member signature");
      size_t len = expression_length(t, i + 1);
      if (!len) return find(n, "bad member dimension");
      i += 1 + len;
    }
  }

  void names(size_t n, const std::vector<std::string> &t) {
    static const std::regex tag(R"(^[SE]\d+$)");
    if (t.size() < 4 || !std::regex_match(t[1], tag) || t.back() != "]") find(n, "bad names record");
  }

  void enumeration(size_t n, const std::vector<std::string> &t) {
    static const std::regex tag(R"(^E\d+$)");
    // The values must end with ".." just before the bracket, and every token from the tag to that
    // ".." must be a number, as in "[c E2 0 5 6 .. ]".
    if (t.size() < 4 || !std::regex_match(t[1], tag) || t[t.size() - 2] != ".." || t.back() != "]")
      return find(n, "bad enumeration record");
    for (size_t i = 2; i + 2 < t.size(); i++)
      if (!is_number(t[i])) return find(n, "bad enumeration value");
  }

  void directive(size_t n, const std::string &line) {
    static const std::regex p(R"(^\[p ([abcefgiklnoprsuvwy]\S*|mainexit)( .*)? \]$)");
    if (!std::regex_match(line, p)) find(n, "bad directive");
  }

  void statement(size_t n, const std::vector<std::string> &t) {
    // An [e outside braces is reported, but its contents are still checked.
    if (depth <= 0) find(n, "[e outside a function");
    if (t.size() < 3 || t.back() != "]") return find(n, "[e without closing bracket");
    std::string why;
    // Label records have exactly four tokens; :U takes a number or a name, and :UE takes only a
    // number.
    if (t[1] == ":U" || t[1] == ":UE") {
      if (t.size() != 4 || !(all_digits(t[2]) || (t[1] == ":U" && is_name(t[2]))))
        find(n, "bad label record");
      return;
    }
    if (t[1] == "[\\") {
      size_t len = expression_length(t, 2);
      if (!len) return find(n, "bad switch expression");
      size_t i = 2 + len;
      while (i + 1 < t.size() && t[i] == "," && t[i + 1] == "$") {
        size_t l = expression_length(t, i + 2);
        if (!l) return find(n, "bad case value");
        i += 2 + l;
        if (i >= t.size() || !all_digits(t[i])) return find(n, "case without label");
        i++;
      }
      if (i + 2 != t.size() || !all_digits(t[i])) find(n, "bad switch default");
      return;
    }
    if (!expression_tokens(t, 1, t.size() - 1, why)) find(n, "bad expression: " + why);
  }

  void string_record(size_t n, const std::vector<std::string> &t) {
    static const std::regex head(R"(^\d+[A-Z]*$)");
    if (t.size() < 3 || !std::regex_match(t[1], head) || t.back() != "]") return find(n, "bad string record");
    // Every token between the number and the bracket must be a decimal byte no larger than 255, so
    // "[a 1 300 ]" fails.
    for (size_t i = 2; i + 1 < t.size(); i++)
      if (!all_digits(t[i]) || std::stoi(t[i]) > 255) return find(n, "bad string byte");
  }

  void run(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // A missing final newline is recorded but does not stop the check.
    if (!text.empty() && text.back() != '\n') find(lines.size() - 1, "file does not end with a newline");
    if (lines.empty() || lines[0] != "Version 3.2 Quenlor Software Intermediate Code")
      return find(0, "bad version line");
    bool in_function = false;
    for (size_t n = 1; n < lines.size(); n++) {
      const std::string &line = lines[n];
      std::vector<std::string> t = split(line);
      // Once string records have begun, any other line is reported and skipped.
      if (strings && line.compare(0, 3, "[a ") != 0) {
        find(n, "record after the string records");
        continue;
      }
      if (line.empty()) {
        find(n, "empty line");
      } else if (line[0] == '"') {
        static const std::regex marker(R"(^"\d+( \S.*)?$)");
        if (!std::regex_match(line, marker)) find(n, "bad line record");
      } else if (line == "{") {
        depth++;
      } else if (line == "}") {
        // Depth is left negative after a stray }, so later statements count as outside a function
        // and the final balance check also reports it.
        if (--depth < 0) find(n, "unbalanced }");
        if (depth == 0) in_function = false;
      } else if (line.compare(0, 3, "[v ") == 0) {
        symbol(n, t);
      } else if (line.compare(0, 3, "[s ") == 0 || line.compare(0, 3, "[u ") == 0) {
        aggregate(n, t);
      } else if (line.compare(0, 3, "[n ") == 0) {
        names(n, t);
      } else if (line.compare(0, 3, "[c ") == 0) {
        enumeration(n, t);
      } else if (line.compare(0, 3, "[p ") == 0) {
        directive(n, line);
      } else if (line == "[f ]") {
        if (depth <= 0) find(n, "[f outside a function");
        if (in_function) find(n, "second [f in a function");
        in_function = true;
      } else if (line.compare(0, 3, "[e ") == 0) {
        std::string record = line;
        // An [e record may span lines, so lines are joined until the text ends with " ]". Because
        // n advances with them, findings point at the record's last line and the loop resumes
        // after it.
        while ((record.size() < 2 || record.compare(record.size() - 2, 2, " ]") != 0) && n + 1 < lines.size())
          record += "\n" + lines[++n];
        statement(n, split(record));
      } else if (line.compare(0, 3, "[i ") == 0) {
        if (t.size() != 2 || !is_name(t[1])) find(n, "bad [i head");
        // Each ":U .." line opens a nested list and each ".." closes one; every other line up to a
        // lone ] must be one complete expression.
        int level = 0;
        bool closed = false;
        while (n + 1 < lines.size()) {
          const std::string &l = lines[++n];
          if (l == "]") {
            closed = true;
            break;
          }
          if (l == ":U ..") level++;
          else if (l == "..") {
            if (--level < 0) find(n, "unbalanced .. in [i");
          } else {
            std::string why;
            std::vector<std::string> et = split(l);
            if (et.empty() || !expression_tokens(et, 0, et.size(), why)) find(n, "bad initialiser element: " + why);
          }
        }
        if (!closed) find(n, "[i without closing ]");
        if (level != 0) find(n, "unbalanced :U in [i");
      } else if (line.compare(0, 3, "[; ") == 0) {
        static const std::regex comment(R"(^\[; ;[^:]*: \d+: .*$)");
        // Lines ending " ;#" are accepted as they are; other [; lines must have the form "[;
        // ;file: number: text".
        bool asm_line = line.size() >= 6 && line.compare(line.size() - 3, 3, " ;#") == 0;
        if (!asm_line && !std::regex_match(line, comment)) find(n, "bad [; line");
      } else if (line.compare(0, 3, "[a ") == 0) {
        strings = true;
        string_record(n, t);
      } else {
        find(n, "unknown record \"" + line.substr(0, 20) + "\"");
      }
    }
    if (depth != 0) find(lines.size(), "scopes not balanced");
    // Typedef order needs every earlier line, so it is checked in a separate pass after the main
    // one.
    typedef_order(lines);
  }

  // The reader takes a typedef in a type only after the typedef's record.
  void typedef_order(const std::vector<std::string> &lines) {
    // Captures the F name when a signature's base is a typedef, after any parentheses, stars and
    // qualifiers.
    static const std::regex named(R"(^[(*A-Z]*(F\d+)$)");
    std::set<std::string> written;
    for (size_t n = 1; n < lines.size(); n++) {
      const std::string &line = lines[n];
      // Skipping line markers and [; lines keeps backticks in their free text from being read as
      // signatures.
      if (line.empty() || line[0] == '"' || line.compare(0, 3, "[; ") == 0) continue;
      std::vector<std::string> t = split(line);
      for (const std::string &w : t)
        for (size_t p = w.find('`'); p != std::string::npos;) {
          size_t q = w.find('`', p + 1);
          std::string signature = w.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1);
          std::smatch m;
          if (std::regex_match(signature, m, named) && !written.count(m[1].str()))
            find(n, "typedef " + m[1].str() + " named before its record");
          p = q;
        }
      // A typedef's name is recorded only after its own record is scanned, so it counts from the
      // next line on, as when [v F3 precedes [s S1 `*F3 1 ].
      if (t.size() > 1 && t[0] == "[v" && t[1][0] == 'F') written.insert(t[1]);
    }
  }
};

}  // namespace

bool ic_check_signature(const std::string &token) {
  if (token.size() < 2 || token[0] != '`') return false;
  size_t p = 1;
  return signature_part(token, p, 0) && p == token.size();
}

bool ic_check_expression(const std::string &text) {
  std::vector<std::string> t = split(text);
  std::string why;
  // Text with no tokens is rejected instead of being parsed.
  return !t.empty() && expression_tokens(t, 0, t.size(), why);
}

std::vector<std::string> ic_check(const std::string &text) {
  // Each call gets a fresh checker, so no findings or scope state carry over between texts.
  checker c;
  c.run(text);
  return c.findings;
}
