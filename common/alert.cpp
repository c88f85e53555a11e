/*
 * Reports numbered diagnostics whose text, kind and warning level come from a description file
 * that is loaded into a table indexed by number; it also handles literal reports and plain prints.
 * Every output goes through one fixed-size line buffer: line_begin clears it, layout fills it, and
 * line_flush ends it with a single newline and passes it to the output hook or stderr. msg_vmsg
 * loads the file on first use through msg_init, applies the number's state from the top of the
 * disable stack, and filters warnings by level. After printing, it counts errors, ends the program
 * once the limit is passed, and exits on fatal messages. File, line and column come from context
 * pointers set by the caller, in narrow or 16-bit form.
 */
#include "common/alert.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "common/alloc.h"
#include "common/osdep.h"
#include "common/hash.h"
#include "common/registry.h"
#include "common/vector.h"

namespace {

// Numbers above this are never looked up in a table, disabled or stored.
constexpr uint32_t NUMBER_MAX = 10000;
constexpr size_t LINE_SIZE = 2048;       // a finished line: 2047 characters and a newline
constexpr size_t BODY_SIZE = 512;        // "(%u) " and the formatted text
constexpr size_t TEXT_SIZE = 512;        // the text with "%m" replaced
constexpr size_t FILE_LINE_MAX = 255;    // characters kept of a description line
constexpr uint32_t LIMIT_BEFORE_INIT = 3;
constexpr uint32_t DEFAULT_ERROR_LIMIT = 20;
constexpr uint32_t ONCE_BUCKETS = 4099;  // prime

// Used when no name is given and the environment names no file; fopen resolves it against the
// working directory.
const char DEFAULT_FILE[] = "../dat/en_msgs.txt";
// Looked up under the installation's data directory, and only when the loaded table lacks a
// number.
const char FALLBACK_FILE[] = "en_msgs.txt";
const char NO_DESCRIPTION[] =
    "An error, warning or message was generated, but no description is available";

// Template slots, in the order of msg_set_formats.
enum layout_class { LAYOUT_ERROR = 0, LAYOUT_WARNING = 1, LAYOUT_MESSAGE = 2 };

// Indexed by layout_class and expanded by layout_template, which handles the "%f", "%l", "%n" and
// "%s" conversions.
const char *const default_formats[3] = {
    "%f: %l: (%n) %s (error)",
    "%f: %l: (%n) %s (warning)",
    "%f: %l: %s",
};
// A non-empty environment variable overrides any given or default format for its own slot only.
const char *const format_variables[3] = {"ZVQ_ERR_FORMAT", "ZVQ_WARN_FORMAT", "ZVQ_MSG_FORMAT"};

// level is the warning level (0 for other kinds), clamped to plus or minus 99999.
struct msg_desc {
  int kind;
  uint32_t number;
  char *text;
  int level;
};

struct msg_once_key {
  uint32_t number;
  uint32_t line;
  // Once stored in the hash table, this is an owned copy made by str_dup.
  char *file;
};

// All state is module-global and plain, so it is usable from exit handlers
// and static constructors alike.
struct alert_state {
  int init_state;     // 0 fresh, 1 no file loaded yet, 2 settled
  bool file_named;
  char *file_name;    // the description file in use
  vec *table;         // msg_desc * by number
  vec *fallback;      // the installation's English file, loaded on demand
  bool fallback_tried;
  // Once the stack is created, it always keeps its base entry: POP never removes the last one.
  vec *disable_stack; // of vec *, each holding a state by number
  hash_table *once;

  char line[LINE_SIZE];
  size_t line_len;
  bool continuing;

  uint32_t errors;
  uint32_t warnings;
  uint32_t lines_written;
  // The map keeps levels in ascending order, which msg_lines_shown_at relies on.
  std::map<int, uint32_t> shown_warning_levels;  // warnings shown for their level, by level
  uint32_t error_limit = LIMIT_BEFORE_INIT;  // until initialisation sets the default
  int warn_level;
  bool warn_as_error;
  // When nonzero, layout_template replaces the file/line/caret layout and the "(n) " prefix is
  // left out.
  int format_mode;
  char *formats[3];
  // msg_report_hooked reuses this value instead of reading errno.
  int saved_errno;

  // Selects the w-prefixed context pointers instead of the narrow ones; line_no is shared by both
  // forms.
  bool wide;
  const char *file;
  const int *line_no;
  // The pointer-to-pointer forms are read at each report, so the caller can move through its text
  // without setting the context again.
  const char *const *line_start;
  const char *const *position;
  const uint16_t *wfile;
  const uint16_t *const *wline_start;
  const uint16_t *const *wposition;

  msg_exit_fn exit_hook;
  msg_output_fn output_hook;
  msg_pre_fn pre_hook;
  msg_echo_fn echo_hook;
  msg_echo_wide_fn echo_wide_hook;
  char *component;
  bool exiting;
};

alert_state st;

void replace_string(char **slot, const char *text) {
  char *copy = str_dup(text);  // before freeing: text may be the old value
  xfree(*slot);
  *slot = copy;
}

// ---- line buffer ----

void line_begin() {
  st.line_len = 0;
  st.line[0] = '\0';
  st.continuing = false;
}

void line_putn(const char *s, size_t n) {
  // One byte is kept for the terminator, and whatever does not fit is dropped silently.
  size_t room = LINE_SIZE - 1 - st.line_len;
  if (n > room) n = room;
  memcpy(st.line + st.line_len, s, n);
  st.line_len += n;
  st.line[st.line_len] = '\0';
}

void line_puts(const char *s) { line_putn(s, strlen(s)); }

void line_putc(char c) { line_putn(&c, 1); }

int line_vprintf(const char *format, va_list args) {
  size_t room = LINE_SIZE - st.line_len;
  int n = vsnprintf(st.line + st.line_len, room, format, args);
  // vsnprintf answers the full length it wanted, so a cut text advances only to the last byte
  // written. With room 10 and n 15, line_len grows by 9.
  if (n > 0) st.line_len += size_t(n) < room ? size_t(n) : room - 1;
  st.line[st.line_len] = '\0';
  return n;
}

int line_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int line_printf(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int n = line_vprintf(format, args);
  va_end(args);
  return n;
}

// One message is one line: a text that already ends in a newline gets no
// second one, so a blank line never follows it.
void line_flush() {
  // A full buffer holds 2047 characters; dropping the last one lets both the newline and the
  // terminator fit.
  if (st.line_len == LINE_SIZE - 1) st.line_len--;
  if (st.line_len == 0 || st.line[st.line_len - 1] != '\n') st.line[st.line_len++] = '\n';
  st.line[st.line_len] = '\0';
  if (st.output_hook) {
    st.output_hook(st.line);
  } else {
    fputs(st.line, stderr);
    fflush(stderr);
  }
  // This counts every flushed line, including prints and continuation lines.
  st.lines_written++;
  st.line_len = 0;
  st.line[0] = '\0';
}

// ---- description files ----

void desc_free(msg_desc *d) {
  if (!d) return;
  xfree(d->text);
  xfree(d);
}

void table_empty(vec *table) {
  // desc_free accepts null, so empty slots in the table cost nothing.
  for (uint32_t i = 0; i < vec_size(table); i++) desc_free(static_cast<msg_desc *>(vec_get(table, i)));
  vec_clear(table);
}

bool is_separator(char c) { return c == ' ' || c == '\t'; }

bool all_digits(const char *s) {
  // An empty string is not digits, so the kinds "" and "-" both parse as MSG_KIND_NONE.
  if (!*s) return false;
  for (; *s; s++)
    if (!isdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

// Kind token: f/F, e/E, m/M, or a signed decimal warning level.
int parse_kind(const char *token, int *level) {
  *level = 0;
  // Only a single letter counts: "fx" is not fatal.
  if (!token[1]) {
    switch (token[0]) {
      case 'f': case 'F': return MSG_KIND_FATAL;
      case 'e': case 'E': return MSG_KIND_ERROR;
      case 'm': case 'M': return MSG_KIND_MESSAGE;
    }
  }
  // "-5" is a warning of level -5, and "123456" is clamped to level 99999.
  if (all_digits(token[0] == '-' ? token + 1 : token)) {
    long value = strtol(token, nullptr, 10);
    *level = value < -99999 ? -99999 : value > 99999 ? 99999 : int(value);
    return MSG_KIND_WARNING;
  }
  return MSG_KIND_NONE;
}

// Reads one line into buf (at most FILE_LINE_MAX characters kept, the rest of
// a longer line dropped); false at the end of the file.
bool read_desc_line(FILE *f, char *buf) {
  size_t n = 0;
  int c;
  bool any = false;
  while ((c = getc_unlocked(f)) != EOF) {  // one thread reads it: no lock
    any = true;
    if (c == '\n') break;
    // NUL bytes become spaces so they cannot cut the text short. Characters past 255 are still
    // read up to the newline and then dropped.
    if (n < FILE_LINE_MAX) buf[n++] = c ? char(c) : ' ';
  }
  while (n && buf[n - 1] == '\r') n--;
  buf[n] = '\0';
  // A last line without a newline still counts; false comes only when nothing at all was read.
  return any;
}

void report_malformed(unsigned line, const char *file) {
  // Goes through msg_report instead of the table, so a broken file can still be reported.
  msg_report(3, "M", "Malformed error information on line %u, in file %s\n", line, file);
}

void parse_desc_file(FILE *f, const char *file, vec *table) {
  char buf[FILE_LINE_MAX + 1];
  unsigned line = 0;
  while (read_desc_line(f, buf)) {
    line++;
    // Only a "#" in the first column starts a comment.
    if (buf[0] == '#') continue;
    char *p = buf;
    while (is_separator(*p)) p++;
    char *number_token = p;
    while (*p && !is_separator(*p)) p++;
    char *number_end = p;
    while (is_separator(*p)) p++;
    char *kind_token = p;
    while (*p && !is_separator(*p)) p++;
    char *kind_end = p;
    // Exactly one separator is skipped after the kind, so "12 e  Bad" stores the text " Bad".
    char *text = *p ? p + 1 : p;  // one separator, then the text
    *number_end = '\0';
    *kind_end = '\0';
    // A number token that is not all digits becomes ~0ul, which fails the range test below.
    unsigned long number = all_digits(number_token) ? strtoul(number_token, nullptr, 10) : ~0ul;
    if (number > NUMBER_MAX || !*kind_token || !*text) {
      report_malformed(line, file);
      continue;
    }
    msg_desc *d = static_cast<msg_desc *>(xalloc(sizeof(msg_desc)));
    d->number = uint32_t(number);
    d->kind = parse_kind(kind_token, &d->level);
    d->text = str_dup(text);
    // An unknown kind is reported but still stored, with kind MSG_KIND_NONE.
    if (d->kind == MSG_KIND_NONE) report_malformed(line, file);
    // A later line with the same number replaces the earlier entry and frees it.
    desc_free(static_cast<msg_desc *>(vec_get(table, d->number)));
    vec_set(table, d, d->number);
  }
}

// The table is emptied only after the open succeeds, so a missing file keeps the old descriptions.
bool load_into(const char *name, vec *table) {
  FILE *f = fopen(name, "r");
  if (!f) return false;
  table_empty(table);
  parse_desc_file(f, name, table);
  fclose(f);
  return true;
}

const msg_desc *lookup_desc(uint32_t number) {
  if (auto *d = static_cast<const msg_desc *>(vec_get(st.table, number))) return d;
  // The fallback is tried once per program, even when its load fails.
  if (!st.fallback_tried) {
    st.fallback_tried = true;
    st.fallback = vec_new_default();
    char *path = reg_install_path(REG_DIR_DAT, FALLBACK_FILE);
    if (path) load_into(path, st.fallback);
    xfree(path);
  }
  return static_cast<const msg_desc *>(vec_get(st.fallback, number));
}

// ---- initialisation ----

void set_formats(const char *error, const char *warning, const char *message) {
  const char *given[3] = {error, warning, message};
  for (int i = 0; i < 3; i++) {
    const char *env = getenv(format_variables[i]);
    // For each slot, a non-empty environment variable wins, then the given format, then the
    // default.
    const char *chosen = env && *env ? env : given[i] ? given[i] : default_formats[i];
    replace_string(&st.formats[i], chosen);
  }
}

void msg_init() {
  // If a file was already loaded by name, initialisation settles without looking for a language
  // file. Otherwise state 1 makes each later call retry until a load succeeds.
  if (st.init_state == 0) {
    st.error_limit = DEFAULT_ERROR_LIMIT;
    set_formats(nullptr, nullptr, nullptr);
    if (st.file_named) {
      st.init_state = 2;
      return;
    }
    st.init_state = 1;
    msg_open_language(255);
  } else if (st.init_state == 1) {
    msg_open_language(255);
  }
}

// ---- disable tables ----

vec *disable_top() {
  // The stack is created lazily with one empty base table; disable_state checks for it first, so
  // nothing is allocated until something is disabled.
  if (!st.disable_stack) {
    st.disable_stack = vec_new_default();
    vec_push(st.disable_stack, vec_new_default());
  }
  return static_cast<vec *>(vec_top(st.disable_stack));
}

int disable_state(uint32_t number) {
  if (!st.disable_stack) return MSG_DISABLE_NONE;
  return int(intptr_t(vec_get(disable_top(), number)));
}

// ---- layout ----

layout_class class_of_kind(int kind) {
  // Every other kind, MSG_KIND_NONE included, is laid out as a warning.
  if (kind == MSG_KIND_FATAL || kind == MSG_KIND_ERROR) return LAYOUT_ERROR;
  if (kind == MSG_KIND_MESSAGE) return LAYOUT_MESSAGE;
  return LAYOUT_WARNING;
}

layout_class class_of_letter(char c) {
  switch (c) {
    case 'F': case 'f': case 'E': case 'e': return LAYOUT_ERROR;
    case 'M': case 'm': return LAYOUT_MESSAGE;
    default: return LAYOUT_WARNING;
  }
}

// Copies a message text for formatting: "%m" becomes the system error text,
// other conversions stay. A "%n" conversion, which would write through an
// argument, is turned into literal text: description files are data.
void expand_text(char *out, const char *text, int err) {
  size_t len = 0;
  const size_t cap = TEXT_SIZE - 1;
  // With whole set, a piece that does not fit is refused entirely; otherwise it is cut to fit,
  // which only the strerror text uses.
  auto put = [&](const char *s, size_t n, bool whole) {
    if (len + n > cap) {
      if (whole) return false;
      n = cap - len;
    }
    memcpy(out + len, s, n);
    len += n;
    return true;
  };
  for (const char *p = text; *p && len < cap; p++) {
    if (*p != '%') {
      put(p, 1, true);
      continue;
    }
    if (p[1] == 'm') {
      // With errno 0, "%m" simply disappears.
      if (err) put(strerror(err), strlen(strerror(err)), false);
      p++;
      continue;
    }
    // spec covers the "%" plus flags, width, precision and length characters, so p[spec] is the
    // conversion letter: for "%ld", spec is 2 and p[2] is 'd'.
    size_t spec = 1 + strspn(p + 1, "-+ #0123456789.*'hlLqjzt");
    // "%5n" becomes "%%5n" and prints literally. "%%" is not caught here: it is copied whole below
    // and stays an escaped "%".
    if (p[1] == '\0' || p[spec] == 'n') {
      if (!put("%%", 2, true)) break;  // a lone or writing "%" prints as itself
      continue;
    }
    // Only the "%" and the next character are copied here; the rest of the spec is copied one
    // character at a time by later iterations.
    if (!put(p, 2, true)) break;
    p++;
  }
  out[len] = '\0';
}

const char *context_file(std::string &wide_copy) {
  if (!st.wide) return st.file;
  if (!st.wfile) return nullptr;
  wide_copy.clear();
  // Each 16-bit unit is narrowed to its low byte, and the copy lives in the caller's string.
  for (const uint16_t *u = st.wfile; *u; u++) wide_copy.push_back(char(*u & 0xFF));
  return wide_copy.c_str();
}

// The position within the current line, when one is set: units from the
// line start, and whether the position lies inside the line text.
bool context_column(size_t *column, bool *inside) {
  if (st.wide) {
    if (!st.wposition || !*st.wposition || !st.wline_start || !*st.wline_start) return false;
    const uint16_t *start = *st.wline_start, *pos = *st.wposition;
    // A position before the line start gives no column.
    if (pos < start) return false;
    *column = size_t(pos - start);
    size_t n = 0;
    while (start[n] && n < *column) n++;
    *inside = pos > start && n == *column;
    return true;
  }
  if (!st.position || !*st.position || !st.line_start || !*st.line_start) return false;
  const char *start = *st.line_start, *pos = *st.position;
  if (pos < start) return false;
  *column = size_t(pos - start);
  *inside = pos > start && strnlen(start, *column) == *column;
  return true;
}

// Display column of the character just before the position, tabs at every 8.
template <typename Unit>
size_t display_column(const Unit *start, size_t before) {
  size_t col = 0;
  // Steps over the characters before the one just before the position. For "\tab" with before 3,
  // the tab gives 8 and the 'a' gives 9.
  for (size_t k = 0; k + 1 < before; k++) col = start[k] == '\t' ? (col / 8 + 1) * 8 : col + 1;
  return col;
}

void layout_template(uint32_t number, layout_class cls, const char *body, int err) {
  std::string wide_copy;
  // A "%" before any character other than a, c, f, l, m, n or s prints that character, so "%%"
  // gives "%".
  for (const char *p = st.formats[cls]; *p; p++) {
    if (*p != '%') {
      line_putc(*p);
      continue;
    }
    char c = *++p;
    if (!c) break;  // a "%" at the very end is dropped
    size_t column;
    bool inside;
    const char *file;
    switch (c) {
      case 'a': line_puts(msg_component()); break;
      case 'c':
        // With no position set, "%c" prints nothing.
        if (context_column(&column, &inside)) line_printf("%u", unsigned(column));
        break;
      case 'f':
        if ((file = context_file(wide_copy))) line_puts(file);
        break;
      case 'l':
        if (st.line_no) line_printf("%u", unsigned(*st.line_no));
        break;
      case 'm':
        if (err) line_puts(strerror(err));
        break;
      case 'n': line_printf("%u", number); break;
      case 's': line_puts(body); break;
      default: line_putc(c); break;
    }
  }
}

// Echoes the source line and points at the position with a caret; false when
// the context does not allow it.
bool layout_caret(layout_class cls, const char *body) {
  // Messages never get a caret. Other kinds need the echo hook for the current width and a
  // position inside the line.
  if (cls == LAYOUT_MESSAGE) return false;
  if (st.wide ? !st.echo_wide_hook : !st.echo_hook) return false;
  size_t column;
  bool inside;
  if (!context_column(&column, &inside) || !inside) return false;
  size_t i;
  if (st.wide) {
    st.echo_wide_hook(*st.wline_start, st.wfile);
    i = display_column(*st.wline_start, column);
  } else {
    st.echo_hook(*st.line_start, st.file);
    i = display_column(*st.line_start, column);
  }
  if (i > LINE_SIZE) i = LINE_SIZE;  // the line buffer cuts it anyway
  // When the body fits before the caret, it is right-aligned so that it ends just before the "^".
  // Otherwise the caret is padded to its column and the body follows it.
  if (strlen(body) + 1 < i)
    line_printf("\t%*s ^", int(i - 1), body);
  else
    line_printf("\t%*c %s", int(i + 1), '^', body);
  if (cls == LAYOUT_WARNING) line_puts(" (warning)");
  return true;
}

void layout(uint32_t number, layout_class cls, const char *text, va_list args, int err) {
  char body[BODY_SIZE];
  int prefix = 0;
  // The "(n) " prefix appears only in the default layout, and never for messages.
  if (!st.format_mode && cls != LAYOUT_MESSAGE) prefix = snprintf(body, BODY_SIZE, "(%u) ", number);
  char copy[TEXT_SIZE];
  // expand_text runs first so that "%m" and "%n" are dealt with before vsnprintf treats the text
  // as a format.
  expand_text(copy, text, err);
  // If formatting fails, the body keeps only its prefix.
  if (vsnprintf(body + prefix, BODY_SIZE - prefix, copy, args) < 0) body[prefix] = '\0';

  if (st.format_mode) {
    layout_template(number, cls, body, err);
    return;
  }
  // The caret layout replaces the file and line prefix entirely.
  if (layout_caret(cls, body)) return;
  std::string wide_copy;
  const char *file = context_file(wide_copy);
  if (file && *file) {
    line_puts(file);
    line_puts(": ");
  }
  if (st.line_no) line_printf("%u: ", unsigned(*st.line_no));
  line_puts(body);
  if (cls == LAYOUT_WARNING) line_puts(" (warning)");
}

// ---- reporting ----

// Counts an error; past the limit reports it and ends the program.
void count_error() {
  // The count before the increment is compared, so with a limit of 20 the 21st error prints "too
  // many errors (21)" and exits. Kind "M" keeps that report from counting itself.
  uint32_t before = st.errors++;
  if (before >= st.error_limit) {
    msg_report(1, "M", "too many errors (%u)", st.errors);
    msg_exit_failure(1);
  }
}

int report_literal(unsigned number, const char *kind, const char *format, va_list args, int err) {
  if (!kind) kind = "";
  // Letter kinds use level 10. A kind starting with digits, or "-" and a digit, is a warning level
  // instead.
  int level = 10;
  if (isdigit(static_cast<unsigned char>(kind[0])) ||
      (kind[0] == '-' && isdigit(static_cast<unsigned char>(kind[1]))))
    level = atoi(kind);
  // Errors are counted before the level filter, so an error hidden by a warning level above 10
  // still counts.
  if (kind[0] == 'e' || kind[0] == 'E') count_error();
  if (level < st.warn_level) return 0;
  // Every shown literal report is counted under its level, errors and messages included.
  st.shown_warning_levels[level]++;
  line_begin();
  layout(number, class_of_letter(kind[0]), format, args, err);
  line_flush();
  if (kind[0] == 'f' || kind[0] == 'F') msg_exit_failure(1);
  return 1;
}

uint32_t once_hash(const void *p) {
  const msg_once_key *k = static_cast<const msg_once_key *>(p);
  uint32_t acc = 0;
  // For file "ab", acc becomes 97 and then 98 + 194 = 292, so the hash is 292000 + line * 100 +
  // number.
  for (const char *s = k->file; s && *s; s++) acc = uint32_t(static_cast<unsigned char>(*s)) + 2 * acc;
  return acc * 1000 + k->line * 100 + k->number;
}

int once_equal(const void *pa, const void *pb) {
  const msg_once_key *a = static_cast<const msg_once_key *>(pa);
  const msg_once_key *b = static_cast<const msg_once_key *>(pb);
  // 0 means the keys are the same; nonzero means they differ.
  if (a->number != b->number || a->line != b->line) return 1;
  if (!a->file || !b->file) return a->file == b->file ? 0 : 1;
  return strcmp(a->file, b->file) ? 1 : 0;
}

}  // namespace

int msg(unsigned number, ...) {
  va_list args;
  va_start(args, number);
  int r = msg_vmsg(number, args);
  va_end(args);
  return r;
}

int msg_vmsg(unsigned number, va_list args) {
  // errno is captured first because loading files and looking up descriptions can change it.
  int err = errno;
  msg_init();
  int kind = MSG_KIND_ERROR, level = 0;
  std::string text = NO_DESCRIPTION;
  // Numbers above NUMBER_MAX, or missing from both tables, print NO_DESCRIPTION as an error.
  if (const msg_desc *d = number <= NUMBER_MAX ? lookup_desc(number) : nullptr) {
    kind = d->kind;
    level = d->level;
    text = d->text;
  }

  bool check_level = true;
  bool demoted = false;  // an error made a warning, of the level in force: any level shows it
  switch (disable_state(number)) {
    case MSG_DISABLE_HIDE:
      // HIDE drops warnings and messages, but errors and fatal messages still show.
      if (kind == MSG_KIND_WARNING || kind == MSG_KIND_MESSAGE) return 0;
      break;
    case MSG_DISABLE_TO_WARNING:
      if (kind == MSG_KIND_ERROR) {
        kind = MSG_KIND_WARNING;
        // Taking the current warn level means the level test below always lets a demoted error
        // through.
        level = st.warn_level;
        demoted = true;
      }
      break;
    case MSG_DISABLE_TO_ERROR:
      if (kind == MSG_KIND_WARNING) {
        kind = MSG_KIND_ERROR;
        // A promoted warning skips the level test, so it shows even below the warn level.
        check_level = false;
      }
      break;
    case MSG_DISABLE_OFF:
      // OFF drops everything except fatal messages.
      if (kind != MSG_KIND_FATAL) return 0;
      break;
  }
  if (check_level && kind == MSG_KIND_WARNING && level < st.warn_level) return 0;
  // Demoted errors are left out of the per-level counts.
  if (kind == MSG_KIND_WARNING && !demoted) st.shown_warning_levels[level]++;

  // The hook runs before layout so the context pointers are current when they are read.
  if (st.pre_hook) st.pre_hook();
  st.saved_errno = err;
  line_begin();
  layout(number, class_of_kind(kind), text.c_str(), args, err);
  line_flush();
  // Counting comes after the flush, so "too many errors" follows the message that caused it.
  switch (kind) {
    case MSG_KIND_ERROR: count_error(); break;
    case MSG_KIND_WARNING: st.warnings++; break;
    case MSG_KIND_FATAL: msg_exit_failure(1);
  }
  return 1;
}

int msg_once(unsigned number, ...) {
  // The key must see the position the message is about, which the program's
  // pre-message hook keeps current.
  if (st.pre_hook) st.pre_hook();
  std::string wide_copy;
  const char *file = context_file(wide_copy);
  // Without a file, the key uses "". The const_cast is only for the key type; the stored copy gets
  // its own string.
  msg_once_key key = {number, st.line_no ? uint32_t(*st.line_no) : 0, const_cast<char *>(file ? file : "")};
  // A prime count of buckets: the key's hash is a multiple of 100 apart
  // from its number, so 100 buckets put every line's copy of one message
  // in a single chain, searched in full at each call.
  if (!st.once) st.once = hash_new(ONCE_BUCKETS, once_hash, once_equal);
  // The key is stored before msg_vmsg runs, so a message that was hidden or filtered still counts
  // as seen at this file, line and number.
  if (hash_lookup(st.once, &key)) return 0;
  msg_once_key *stored = static_cast<msg_once_key *>(xalloc(sizeof(msg_once_key)));
  *stored = key;
  stored->file = str_dup(key.file);
  hash_insert(st.once, stored, stored);

  va_list args;
  va_start(args, number);
  int r = msg_vmsg(number, args);
  va_end(args);
  return r;
}

int msg_report(unsigned number, const char *kind, const char *format, ...) {
  // msg_report saves errno itself. msg_report_hooked runs the pre hook and reuses the errno saved
  // last, reporting as number 0.
  st.saved_errno = errno;
  va_list args;
  va_start(args, format);
  int r = report_literal(number, kind, format, args, st.saved_errno);
  va_end(args);
  return r;
}

int msg_report_hooked(const char *kind, const char *format, ...) {
  if (st.pre_hook) st.pre_hook();
  va_list args;
  va_start(args, format);
  int r = report_literal(0, kind, format, args, st.saved_errno);
  va_end(args);
  return r;
}

int msg_print(const char *format, ...) {
  va_list args;
  va_start(args, format);
  int r = msg_vprint(format, args);
  va_end(args);
  return r;
}

// Prints the text as a line of its own, with no prefix and no counting.
int msg_vprint(const char *format, va_list args) {
  st.saved_errno = errno;
  line_begin();
  line_vprintf(format, args);
  line_flush();
  return 1;
}

int msg_continue(int end, const char *format, ...) {
  // The first call starts a tab-indented line and later calls append to it. Any other report calls
  // line_begin, which throws the partial line away.
  if (!st.continuing) {
    line_begin();
    line_putc('\t');
  }
  va_list args;
  va_start(args, format);
  int n = line_vprintf(format, args);
  va_end(args);
  st.continuing = true;
  // The call with end 1 flushes the line and answers 0; other calls answer vsnprintf's count.
  if (end == 1) {
    line_flush();
    st.continuing = false;
    return 0;
  }
  return n;
}

// With warn_as_error set, any counted warning is also a failure.
bool msg_failed() { return st.errors > 0 || (st.warn_as_error && st.warnings > 0); }
uint32_t msg_error_count() { return st.errors; }
uint32_t msg_warning_count() { return st.warnings; }

// lines_written and the per-level counts are not reset.
void msg_reset_counts() {
  st.errors = 0;
  st.warnings = 0;
}

uint32_t msg_lines_shown_at(int level) {
  uint32_t lines = st.lines_written;
  // Subtracts the lines of warnings shown at levels below `level`. With 10 lines, 2 at level 1 and
  // 3 at level 5, level 5 gives 8.
  for (const auto &[shown, count] : st.shown_warning_levels) {
    if (shown >= level) break;
    lines -= count;
  }
  return lines;
}

int msg_load_file(const char *name) {
  // With no name, the environment's file is used, then DEFAULT_FILE.
  if (!name) {
    name = getenv("ZVQ_ERR_FILE");
    if (!name || !*name) name = DEFAULT_FILE;
  }
  // The name is recorded and file_named set even when the open then fails.
  replace_string(&st.file_name, name);
  st.file_named = true;
  if (!st.table) st.table = vec_new_default();
  if (!load_into(st.file_name, st.table)) return 0;
  if (st.init_state == 1) st.init_state = 2;  // a loaded file ends the retries
  return 1;
}

int msg_open_language(uint32_t language_id) {
  // 255 means the default file. Any other id tries "<code>_msgs.txt" in the installation's data
  // directory.
  if (language_id != 255) {
    char *name = strfmt("%s_msgs.txt", lang_code(language_id));
    char *path = reg_install_path(REG_DIR_DAT, name);
    bool loaded = path && msg_load_file(path);
    xfree(path);
    xfree(name);
    if (loaded) {
      st.init_state = 2;
      return 2;
    }
  } else if (msg_load_file(nullptr)) {
    st.init_state = 2;
    return 2;
  }

  uint32_t language;
  // If the registry has no language value, the platform default language is used.
  if (reg_product_dword("language", &language) != 0) language = lang_default_id();
  char *name = strfmt("%s_msgs.txt", lang_code(language));
  char *path = reg_install_path(REG_DIR_DAT, name);
  // Tries, in order: the language file in the installation, the default file, and the bare name in
  // the working directory.
  bool loaded = (path && msg_load_file(path)) || msg_load_file(nullptr) || msg_load_file(name);
  xfree(path);
  if (loaded) {
    xfree(name);
    st.init_state = 2;
    return 2;
  }
  // A failure before initialisation settles answers 0, so msg_init can retry. After it has
  // settled, a failure prints a notice and exits.
  if (st.init_state != 2) {
    xfree(name);
    return 0;
  }
  msg_print("Could not open message file %s\n", name);
  xfree(name);
  msg_exit_failure(1);
}

const char *msg_file_name() { return st.file_name ? st.file_name : ""; }

uint32_t msg_set_error_limit(uint32_t limit) {
  // msg_init runs first so that initialisation cannot later overwrite this limit with the default.
  msg_init();
  uint32_t previous = st.error_limit;
  st.error_limit = limit;
  return previous;
}

int msg_set_warn_level(int level) {
  int previous = st.warn_level;
  st.warn_level = level;
  return previous;
}

void msg_set_warn_as_error(int flag) { st.warn_as_error = flag != 0; }

void msg_set_format_mode(int flag) { st.format_mode = flag; }

void msg_set_formats(const char *error, const char *warning, const char *message) {
  // msg_init runs first so that initialisation cannot later replace these formats with the
  // defaults.
  msg_init();
  set_formats(error, warning, message);
}

void msg_set_context(const char *file, const int *line, const char *const *line_start,
                     const char *const *position) {
  st.wide = false;
  st.file = file;
  st.line_no = line;
  st.line_start = line_start;
  st.position = position;
}

void msg_set_context_wide(const uint16_t *file, const int *line, const uint16_t *const *line_start,
                          const uint16_t *const *position) {
  st.wide = true;
  st.wfile = file;
  st.line_no = line;
  st.wline_start = line_start;
  st.wposition = position;
}

void msg_set_output_hook(msg_output_fn fn) { st.output_hook = fn; }
void msg_set_pre_hook(msg_pre_fn fn) { st.pre_hook = fn; }
void msg_set_echo_hook(msg_echo_fn fn) { st.echo_hook = fn; }
void msg_set_echo_hook_wide(msg_echo_wide_fn fn) { st.echo_wide_hook = fn; }

void msg_disable_op(unsigned number, int operation) {
  vec *top = disable_top();
  switch (operation) {
    case MSG_DISABLE_NONE:
    case MSG_DISABLE_HIDE:
    case MSG_DISABLE_TO_WARNING:
    case MSG_DISABLE_TO_ERROR:
    case MSG_DISABLE_OFF:
      // A NONE for a number past the table's size is skipped, which keeps the table from growing
      // to record it.
      if (number > NUMBER_MAX) return;
      if (operation == MSG_DISABLE_NONE && number >= vec_size(top)) return;
      vec_set(top, reinterpret_cast<void *>(intptr_t(operation)), number);
      break;
    case MSG_DISABLE_PUSH:
      // disable_top above has already created the stack, and the pushed level starts as a copy of
      // the current states.
      vec_push(st.disable_stack, vec_dup(top));
      break;
    case MSG_DISABLE_POP:
      if (vec_size(st.disable_stack) > 1) vec_free(static_cast<vec *>(vec_pop(st.disable_stack)));
      break;
    case MSG_DISABLE_ALL_WARNINGS:
      // The warnings are those of the loaded file, so load it first.
      msg_init();
      // Only warnings of the loaded table are hidden; the fallback file is not consulted.
      for (uint32_t n = 0; n < vec_size(st.table); n++) {
        auto *d = static_cast<const msg_desc *>(vec_get(st.table, n));
        if (d && d->kind == MSG_KIND_WARNING)
          vec_set(top, reinterpret_cast<void *>(intptr_t(MSG_DISABLE_HIDE)), n);
      }
      break;
    case MSG_DISABLE_CLEAR:
      vec_clear(top);
      break;
  }
}

void msg_disable_list(const char *list) {
  if (!list || !*list) return;
  // A leading '0' hides all warnings, whatever else the list holds, "0,12" included.
  if (list[0] == '0') {
    msg_disable_op(0, MSG_DISABLE_ALL_WARNINGS);
    return;
  }
  const char *p = list;
  while (*p) {
    size_t n = strcspn(p, ",");
    std::string item(p, n);
    p += n;
    if (*p) p++;
    // Items are separated by commas: "123" hides, "123:off" (any case) turns off, and anything
    // else is skipped. "5,7:OFF,x" hides 5, turns off 7 and ignores x.
    size_t digits = strspn(item.c_str(), "0123456789");
    if (!digits) continue;
    unsigned long number = strtoul(item.c_str(), nullptr, 10);
    const char *rest = item.c_str() + digits;
    int state;
    if (!*rest)
      state = MSG_DISABLE_HIDE;
    else if (!strcasecmp(rest, ":off"))
      state = MSG_DISABLE_OFF;
    else
      continue;
    if (number <= NUMBER_MAX) msg_disable_op(unsigned(number), state);
  }
}

void msg_set_component(const char *word) { replace_string(&st.component, word); }

const char *msg_component() { return st.component ? st.component : ""; }

void msg_set_exit_hook(msg_exit_fn prog_exit) { st.exit_hook = prog_exit; }

void msg_exit_failure(int status) {
  // A message raised while the program is already ending must not re-enter it.
  if (st.exit_hook && !st.exiting) {
    st.exiting = true;
    st.exit_hook(status);
  }
  // exit runs even when the hook returns.
  exit(status);
}

namespace {

struct common_option {
  const char *prefix;
  void (*apply)(const char *value);
};

void option_edf(const char *value) {
  // A missing file only prints a notice; the program goes on.
  if (!msg_load_file(value)) msg_print("Could not open error description file %s\n", value);
}
// A value that is not a number gives limit 0, so the first error then ends the program.
void option_emax(const char *value) { msg_set_error_limit(uint32_t(strtoul(value, nullptr, 10))); }

const common_option common_options[] = {
    {"--edf=", option_edf},
    {"--emax=", option_emax},
    {"--msgdisable=", msg_disable_list},
    {"--disl=", msg_disable_list},
};

}  // namespace

int msg_common_option(const char *word) {
  if (!word) return 0;
  for (const common_option &o : common_options) {
    size_t n = strlen(o.prefix);
    // Only the first matching prefix applies, and the text after it is passed on as the value.
    if (!strncmp(word, o.prefix, n)) {
      o.apply(word + n);
      return 1;
    }
  }
  return 0;
}

bool msg_input_readable(const char *path) {
  enum { MSG_INPUT_IS_DIR = 3282, MSG_INPUT_IS_DEVICE = 3283 };
  // Directories and devices are reported and refused; every other kind of path, a missing one
  // included, passes.
  switch (os_path_kind_of(path)) {
    case OS_PATH_DIR:
      msg(MSG_INPUT_IS_DIR, path);
      return false;
    case OS_PATH_DEVICE:
      msg(MSG_INPUT_IS_DEVICE, path);
      return false;
    default:
      return true;
  }
}

bool msg_input_not_empty(const char *path) {
  enum { MSG_INPUT_IS_EMPTY = 3330 };
  if (!msg_input_readable(path)) return false;
  // The readable check runs first, so a directory is reported as a directory, not as an empty
  // file.
  if (os_path_kind_of(path) != OS_PATH_EMPTY_FILE) return true;
  msg(MSG_INPUT_IS_EMPTY, path);
  return false;
}

void msg_warn_if_empty(const char *path) {
  enum { MSG_SOURCE_IS_EMPTY = 3331 };
  if (path && os_path_kind_of(path) == OS_PATH_EMPTY_FILE) msg(MSG_SOURCE_IS_EMPTY, path);
}

bool msg_output_not_input(const char *output, const char *const *inputs, size_t count) {
  enum { MSG_OUTPUT_IS_INPUT = 3260 };
  for (size_t k = 0; k < count; k++)
    if (inputs[k] && (!strcmp(output, inputs[k]) || os_same_path(output, inputs[k]))) {
      msg(MSG_OUTPUT_IS_INPUT, output, inputs[k]);
      return false;
    }
  return true;
}
