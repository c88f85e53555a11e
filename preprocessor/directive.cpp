/*
 * Handles preprocessor directive lines. pp_directive reads the word after "#", treating a leading
 * digit as #line, and dispatches it. While dir.active is false only #if, #ifdef, #ifndef, #elif,
 * #else and #endif are acted on, so nested groups in skipped text are still counted. A stack of
 * cond_entry records, one per open conditional, notes whether the enclosing text was active,
 * whether a branch was taken and whether #else was seen. #endif uses it to restore dir.active.
 * #include builds candidate paths, opens the first that succeeds and records each opened path in
 * dir.included.
 */
#include "preprocessor/directive.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "common/alert.h"
#include "common/alloc.h"
#include "common/hash.h"
#include "common/osdep.h"
#include "preprocessor/eval.h"
#include "preprocessor/macro.h"
#include "preprocessor/messages.h"
#include "preprocessor/output.h"
#include "preprocessor/prevo.h"

// The included-file set used by open_candidate is created by pp_directives_begin, which must run
// before the first #include.
pp_directive_state dir = {{}, nullptr, true};

namespace {

// When an include folder's length plus the name's reaches this, that folder is skipped with a
// message.
constexpr size_t PATH_LIMIT = 32767;
// Only PP_IN_FILE inputs on the reader stack count toward this; macro inputs do not.
constexpr int MAX_FILE_DEPTH = 200;  // open files, the source among them

enum directive_id {
  D_UNKNOWN,
  D_UNDEF,
  D_PRAGMA,
  D_LINE,
  D_INCLUDE,
  D_IFNDEF,
  D_IDENT,
  D_IFDEF,
  D_IF,
  D_WARNING,
  D_ERROR,
  D_ENDIF,
  D_ENDASM,
  D_ELSE,
  D_ELIF,
  D_DEFINE,
  D_ASM,
  D_ASSERT,
};

struct directive_name {
  const char *name;
  directive_id id;
};
const directive_name directive_names[] = {
    {"undef", D_UNDEF},     {"pragma", D_PRAGMA}, {"line", D_LINE},   {"include", D_INCLUDE},
    {"ifndef", D_IFNDEF},   {"ident", D_IDENT},   {"ifdef", D_IFDEF}, {"if", D_IF},
    {"warning", D_WARNING}, {"error", D_ERROR},   {"endif", D_ENDIF}, {"endasm", D_ENDASM},
    {"else", D_ELSE},       {"elif", D_ELIF},     {"define", D_DEFINE}, {"asm", D_ASM},
    {"assert", D_ASSERT},
};

// Conditional stack entry flags.
enum { COND_OUTER_ACTIVE = 1, COND_ELSE_SEEN = 2, COND_TAKEN = 4 };

// `line` is the reader line of the opening directive, reported by pp_open_conditional_line.
struct cond_entry {
  int flags;
  int line;
};
// The innermost open conditional is at the back and the outermost at the front.
std::vector<cond_entry> conds;

directive_id lookup_directive() {
  for (const directive_name &d : directive_names)
    if (pp_id_is(d.name)) return d.id;
  return D_UNKNOWN;
}

// The rest of the line as written (comments gone), blanks cut at both ends.
std::string rest_of_line() {
  wtext t;
  wch c = pp_getc_nonblank();
  for (; c != '\n' && c != 0; c = pp_getc()) t.push_back(c);
  while (!t.empty() && pp_is_blank(t.back())) t.pop_back();
  return wide_to_narrow(t.data(), t.size());
}

// An unevaluated entry, pushed inside skipped text, leaves dir.active false and has
// COND_OUTER_ACTIVE clear, so none of its #elif or #else branches can become active. At
// PP_MAX_CONDITIONALS a message is given, but the entry is still pushed.
void push_conditional(bool evaluate_it, bool value) {
  if (conds.size() == PP_MAX_CONDITIONALS) msg(MSG_CONDITIONALS_TOO_DEEP);
  cond_entry e = {dir.active ? COND_OUTER_ACTIVE : 0, rd.line};
  if (evaluate_it) {
    dir.active = value;
    if (value) e.flags |= COND_TAKEN;
  }
  conds.push_back(e);
}

// Without a usable name the line is skipped and false is returned, so #ifdef takes its false
// branch and #ifndef its true one.
bool read_defined_name() {
  wch c = pp_getc_nonblank();
  if (pp_class(c) != CC_IDENT || c == PP_NOEXPAND) {
    msg(MSG_IFDEF_WITHOUT_NAME);
    pp_skip_line_from(c);
    return false;
  }
  pp_read_ident(c);
  bool found = macro_find(pp_id.text.data(), pp_id.text.size()) != nullptr;
  pp_end_of_directive();
  return found;
}

// ---- #include ----

uint32_t included_hash(const void *key) {
  // Hashing stops where exactly ".h" remains, so "ab" and "ab.h" both hash to 97*4+98 = 486; the
  // equality test still compares whole strings. Bytes are taken as signed char, so bytes above 127
  // add negative amounts.
  const char *s = static_cast<const char *>(key);
  uint32_t h = 0;
  for (; *s && strcmp(s, ".h") != 0; s++) h = h * 4 + uint32_t(int32_t(static_cast<signed char>(*s)));
  return h;
}

int file_depth() {
  int n = 0;
  for (pp_input *in = rd.top; in; in = in->below)
    if (in->kind == PP_IN_FILE) n++;
  return n;
}

// Absolute means a leading slash or backslash, or a drive prefix such as "C:".
bool starts_absolute(const std::string &name) {
  return (!name.empty() && (name[0] == '/' || name[0] == '\\')) ||
         (name.size() > 1 && isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':');
}

// Opens a candidate path: as built, else lower-cased. The file becomes the
// current input and joins the included-file set.
bool open_candidate(const std::string &path) {
  if (path.empty() || os_is_dir(path.c_str())) return false;
  std::string opened = path;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    // Only after the exact path fails is the lower-cased copy tried, and its use is reported.
    char *lower = str_lower(str_dup(path.c_str()));
    if (!os_is_dir(lower)) f = fopen(lower, "rb");
    if (f) {
      msg(MSG_INCLUDE_LOWER_CASE, path.c_str());
      opened = lower;
    }
    xfree(lower);
    if (!f) return false;
  }
  if (!os_exists_exact_case(opened.c_str())) msg(MSG_INCLUDE_CASE_DIFFERS, opened.c_str());
  // The set is keyed by the path actually opened. With output off, a file already in the set is
  // closed unread but still counts as found. With output on, every inclusion is read again.
  bool known = hash_lookup(dir.included, opened.c_str()) != nullptr;
  if (!known) {
    char *key = str_dup(opened.c_str());
    hash_insert(dir.included, key, key);
  }
  if (known && !out.on) {
    fclose(f);
    return true;
  }
  rd_push_file(f, true, opened, opened);
  return true;
}

// Offers each path an #include tries, in order (beside the including file
// for a quoted name, then in each include folder), until `take` accepts one;
// false when none was.
template <class Take>
bool each_include_candidate(const std::string &name, bool quoted, Take take) {
  if (quoted) {
    std::string candidate = name;
    if (!starts_absolute(name)) {
      // A quoted relative name is looked for in the current file's folder, cut at its last
      // backslash or, failing that, its last slash. From "inc/sub/x.h", the name "y.h" gives
      // "inc/sub/y.h". With no separator the name is tried as it stands.
      pp_input *file = rd_file();
      const std::string &path = file ? file->path : std::string();
      size_t cut = path.find_last_of('\\');
      if (cut == std::string::npos) cut = path.find_last_of('/');
      if (cut != std::string::npos) candidate = path.substr(0, cut + 1) + name;
    }
    if (take(candidate)) return true;
  }
  for (const std::string &d : dir.include_dirs) {
    if (d.size() + name.size() >= PATH_LIMIT) {
      msg(MSG_INCLUDE_PATH_TOO_LONG, d.c_str(), name.c_str());
      continue;
    }
    std::string path;
    // A name starting with a separator is used unchanged for every folder. Otherwise it is joined
    // with "/" unless the folder already ends in a separator.
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
      path = name;
    else if (!d.empty() && (d.back() == '/' || d.back() == '\\'))
      path = d + name;
    else
      path = d + "/" + name;
    if (take(path)) return true;
  }
  return false;
}

// Past the nesting limit: when the file that would be opened is open
// already, it includes itself.
void include_too_deep(const std::string &name, bool quoted) {
  std::string target;
  // Candidates are only tested for existence here, not opened; the first regular file found is
  // compared with each open file.
  each_include_candidate(name, quoted, [&](const std::string &path) {
    if (path.empty() || !os_file_exists(path.c_str()) || os_is_dir(path.c_str())) return false;
    target = path;
    return true;
  });
  for (pp_input *in = rd.top; in && !target.empty(); in = in->below)
    if (in->kind == PP_IN_FILE && in->file && os_same_file(in->file, target.c_str())) {
      msg(MSG_INCLUDES_ITSELF, target.c_str(), MAX_FILE_DEPTH);
      return;
    }
  msg(MSG_INCLUDES_TOO_DEEP, name.c_str(), MAX_FILE_DEPTH);
}

void include_directive() {
  wch c = pp_getc_nonblank();
  wtext text;
  if (c == '"' || c == '<') {
    // A header name is not scanned for comments.
    rd.raw = true;
    text.push_back(c);
    for (c = pp_getc(); c != '\n' && c != 0; c = pp_getc()) text.push_back(c);
    rd.raw = false;
  } else {
    // The non-header form is macro-replaced to the end of the line; c is then set to '\n' because
    // the line has been consumed.
    if (c) pp_ungetc();
    macro_expand_to(text, false);
    c = '\n';
  }
  if (c != '\n' && c != 0) pp_skip_line();

  const wch *p = text.data(), *e = p + text.size();
  while (p < e && (*p == PP_ENDEXP || pp_is_blank(*p))) p++;
  if (p == e || (*p != '"' && *p != '<')) {
    msg(MSG_INCLUDE_FAILED);
    return;
  }
  wch close = *p == '<' ? wch('>') : wch('"');
  bool quoted = *p == '"';
  // The name runs to the matching close character or the end of the text; markers are dropped,
  // each character keeps only its low byte, and anything after the close is ignored.
  std::string name;
  for (p++; p < e && *p != close; p++)
    if (!pp_is_marker(*p)) name.push_back(char(*p & 0xFF));

  // The depth is checked before any candidate is opened, so a too-deep include only reports.
  if (file_depth() >= MAX_FILE_DEPTH) {
    include_too_deep(name, quoted);
    return;
  }
  if (!each_include_candidate(name, quoted, open_candidate)) {
    // errno is set so the can't-open message reports a missing file rather than whatever the last
    // failed open left.
    errno = ENOENT;
    msg(MSG_CANT_OPEN, "include", name.c_str());
    msg(MSG_INCLUDE_FAILED);
  }
}

// ---- #line ----

void line_directive() {
  // The operand is macro-replaced first (#line LINE, #line 10 NAME).
  wtext expanded, t;
  macro_expand_to(expanded, false);
  for (wch c : expanded)
    if (!pp_is_marker(c)) t.push_back(c);
  const wch *p = t.data(), *e = p + t.size();
  long number = 0;
  // Digits stop adding once the number reaches INT_MAX, and the result is clamped to INT_MAX
  // below.
  for (; p < e && pp_class(*p) == CC_DIGIT; p++)
    if (number < INT_MAX) number = number * 10 + (*p - '0');
  while (p < e && pp_is_blank(*p)) p++;
  pp_input *file = rd_file();
  // A quoted name runs from after the opening quote to the last quote on the line: for "a.c" x it
  // is a.c. Without a closing quote it runs to the end. An unquoted name is the rest with trailing
  // blanks cut. The name is stored null-terminated and set only when a file input exists.
  if (p < e && file) {
    const wch *q = e;
    if (*p == '"') {
      const wch *last = e;
      while (last > p + 1 && last[-1] != '"') last--;
      if (last > p + 1) q = last - 1;
      p++;
    } else {
      while (q > p && pp_is_blank(q[-1])) q--;
    }
    file->line_name.assign(p, q);
    file->line_name.push_back(0);
  }
  rd.line = int(number > INT_MAX ? INT_MAX : number) - 1;
  out.marker_pending = true;
}

// ---- output-bearing directives ----

int pragma_directive() {
  if (!out.on) {
    pp_skip_line();
    return 0;
  }
  out_begin_line();
  out_str("#pragma ");
  out.in_blank = true;
  wch c = pp_getc_nonblank();
  // The pragma's own word is the toolchain's, not the program's: a macro of
  // that name (-Dinline= for C99 code) leaves it be. Its operands are
  // macro-replaced.
  if (pp_class(c) == CC_IDENT && c != PP_NOEXPAND) {
    pp_read_ident(c);
    for (wch w : pp_id.text) out_put(w);
    c = pp_getc();
  }
  pp_copy_line(c, false);
  return 0;
}

int asm_directive(int pending) {
  // A nested #asm is refused and the existing block continues.
  if (out.in_asm) {
    msg(MSG_ASM_INSIDE_ASM);
    pp_skip_line();
    return pending + 1;
  }
  pp_skip_line();
  if (out.on) {
    // The line marker is written ahead of "#asm", so the block is tied to its source position.
    out_marker();
    out_str("#asm\n");
  }
  out.in_asm = true;
  return 0;
}

int endasm_directive(int pending) {
  if (!out.in_asm) {
    msg(MSG_ENDASM_WITHOUT_ASM);
    pp_skip_line();
    return pending + 1;
  }
  // A marker owed here is still wrapped for the block it stands in.
  if (out.on) {
    out_begin_line();
    out_str("#endasm ");
  }
  // The asm state ends even with output off; the rest of the line follows "#endasm " on the same
  // output line.
  out.in_asm = false;
  wch c = pp_getc_nonblank();
  for (; c != '\n' && c != 0; c = pp_getc()) out_raw(c);
  out_newline();
  return 0;
}

}  // namespace

void pp_directives_begin() {
  // The set is created once, with 237 buckets, and kept across later calls.
  if (!dir.included) dir.included = hash_new(237, included_hash, hash_string_equal);
}

bool pp_id_names_directive() { return lookup_directive() != D_UNKNOWN; }

// The line of the outermost open conditional, or 0 when none is open.
int pp_open_conditional_line() { return conds.empty() ? 0 : conds.front().line; }

int pp_directive(int pending) {
  // The flag holds only while this directive is handled; the destructor of `restore` clears it on
  // every return path.
  pp_line_bounded = true;
  struct unbound {
    ~unbound() { pp_line_bounded = false; }
  } restore;

  wch c = pp_getc_nonblank();
  directive_id id;
  if (c == '\n' || c == 0) return pending + 1;  // a "#" alone
  // A line such as "# 12 "x.c"" is handled as #line: the digit is pushed back and pp_id is
  // cleared.
  if (pp_class(c) == CC_DIGIT) {
    pp_ungetc();
    id = D_LINE;
    pp_id.text.clear();
  } else if (pp_class(c) == CC_IDENT && c != PP_NOEXPAND) {
    pp_read_ident(c);
    id = lookup_directive();
  } else {
    // Any other character becomes pp_id, so the unknown-directive message can show it.
    pp_id.text.assign(1, c);
    pp_ungetc();
    id = D_UNKNOWN;
  }

  if (!dir.active) {
    switch (id) {
      case D_IF:
      case D_IFDEF:
      case D_IFNDEF:
        push_conditional(false, false);
        pp_skip_line();
        return pending + 1;
      case D_ELIF:
      case D_ELSE:
      case D_ENDIF:
        // These three go on to the main switch even in skipped text, since they can end the
        // skipping.
        break;
      default:
        // Skipped text, unknown directives included, as C has it.
        pp_skip_line();
        return pending + 1;
    }
  }

  switch (id) {
    case D_IF:
      push_conditional(true, pp_eval());
      break;
    case D_IFDEF:
      push_conditional(true, read_defined_name());
      break;
    case D_IFNDEF:
      push_conditional(true, !read_defined_name());
      break;
    case D_ELIF: {
      if (conds.empty()) {
        msg(MSG_CONDITIONAL_WITHOUT_IF);
        pp_skip_line();
        break;
      }
      cond_entry &e = conds.back();
      if (e.flags & COND_ELSE_SEEN) {
        msg(MSG_ELSE_AFTER_ELSE);
        dir.active = false;
        pp_skip_line();
        break;
      }
      // #elif is evaluated only when the enclosing text is active and no earlier branch was taken.
      // For "#if 1 / #elif 1" the #elif line is skipped and its branch stays inactive.
      if ((e.flags & COND_OUTER_ACTIVE) && !(e.flags & COND_TAKEN)) {
        dir.active = pp_eval();
        if (dir.active) e.flags |= COND_TAKEN;
      } else {
        dir.active = false;
        pp_skip_line();
      }
      break;
    }
    case D_ELSE: {
      if (conds.empty()) {
        msg(MSG_CONDITIONAL_WITHOUT_IF);
        pp_end_of_directive();
        break;
      }
      cond_entry &e = conds.back();
      if (e.flags & COND_ELSE_SEEN) msg(MSG_ELSE_AFTER_ELSE);
      e.flags |= COND_ELSE_SEEN;
      if (e.flags & COND_OUTER_ACTIVE) {
        // For "#if 0 / #elif 1 / #else", the #elif sets active and TAKEN, so #else computes !true
        // and ends up inactive. With the enclosing text inactive, dir.active stays false.
        dir.active = !dir.active && !(e.flags & COND_TAKEN);
        if (dir.active) e.flags |= COND_TAKEN;
      }
      pp_end_of_directive();
      break;
    }
    case D_ENDIF: {
      if (conds.empty()) {
        msg(MSG_CONDITIONAL_WITHOUT_IF);
        pp_end_of_directive();
        break;
      }
      cond_entry e = conds.back();
      conds.pop_back();
      // When skipped text ends and the enclosing text is active, a marker is requested so the
      // output notes the lines left out.
      if (!dir.active && (e.flags & COND_OUTER_ACTIVE)) out.marker_pending = true;
      dir.active = e.flags & COND_OUTER_ACTIVE;
      pp_end_of_directive();
      break;
    }
    case D_INCLUDE:
      include_directive();
      break;
    case D_DEFINE:
      macro_define();
      break;
    case D_UNDEF:
      macro_undef();
      break;
    case D_LINE:
      line_directive();
      break;
    case D_PRAGMA:
      // These three return their own counts: 0, or pending + 1 when refused.
      return pragma_directive();
    case D_ASM:
      return asm_directive(pending);
    case D_ENDASM:
      return endasm_directive(pending);
    case D_ERROR:
      msg(MSG_ERROR_DIRECTIVE, rest_of_line().c_str());
      break;
    case D_WARNING:
      msg(MSG_WARNING_DIRECTIVE, rest_of_line().c_str());
      break;
    case D_ASSERT:
      if (!pp_eval()) msg(MSG_ASSERTION_FALSE);
      break;
    // #ident is accepted; only the end-of-directive handling is applied to it.
    case D_IDENT:
      pp_end_of_directive();
      break;
    case D_UNKNOWN:
      msg(MSG_UNKNOWN_DIRECTIVE, wide_to_narrow(pp_id.text.data(), pp_id.text.size()).c_str());
      pp_skip_line();
      break;
  }
  return pending + 1;
}
