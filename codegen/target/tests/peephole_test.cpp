// The improvements made to a function's assembly before it is written, each
// case a small function as the code generator writes it, and the cases
// where a change would alter what the code does.
#include "codegen/target/peephole.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
  return lines;
}

std::string improved(const std::string &text) {
  std::vector<std::string> lines = lines_of(text);
  peep_function(lines);
  std::string out;
  for (const std::string &l : lines) out += l;
  return out;
}

struct peep_case {
  const char *what, *in, *out;
};

// The cases of each window rule, where it applies and where it must not.
struct rule_case {
  const char *rule;
  bool applies;
  const char *what, *in, *out;
};

const rule_case window_cases[] = {
    {"jump_to_next", true, "a jump to the next instruction goes, through comments and line records",
     "\tmovlw\t1\n\tgoto\tl2\n\t; comment\n\tline\t4\nl2:\n\treturn\n",
     "\tmovlw\t1\n\t; comment\n\tline\t4\nl2:\n\treturn\n"},
    {"jump_to_next", true, "a flag test that only skips that jump goes with it",
     "\tmovlw\t1\n\tbtfsc\tstatus,0\n\tgoto\tl2\nl2:\n\treturn\n", "\tmovlw\t1\nl2:\n\treturn\n"},
    {"jump_to_next", false, "a counting skip stays, and so does its jump",
     "\tmovlw\t1\n\tdecfsz\tx,f\n\tgoto\tl2\nl2:\n\treturn\n",
     "\tmovlw\t1\n\tdecfsz\tx,f\n\tbra\tl2\nl2:\n\treturn\n"},
    {"jump_to_next", false, "nor a jump right after code whose cycles are counted",
     "\topt\tasmopt_off\n\tnop\n\topt\tasmopt_on\n\tgoto\tl2\nl2:\n\treturn\n",
     "\topt\tasmopt_off\n\tnop\n\topt\tasmopt_on\n\tbra\tl2\nl2:\n\treturn\n"},
    {"invert_over_jump", true, "a test that skips a jump over a jump is turned round",
     "\tmovf\tx,w\n\tbtfsc\ta,3\n\tgoto\tl1\n\tgoto\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n",
     "\tmovf\tx,w\n\tbtfss\ta,3\n\tbra\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n"},
    {"invert_over_jump", true, "a count down over a jump over a jump becomes the opposite count",
     "\tmovf\tx,w\nl1:\n\tdecfsz\tn,f\n\tgoto\tl2\n\tgoto\tl3\nl2:\n\tclrf\ty\n\tgoto\tl1\nl3:\n\treturn\n",
     "\tmovf\tx,w\nl1:\n\tdcfsnz\tn,f\n\tbra\tl3\nl2:\n\tclrf\ty\n\tbra\tl1\nl3:\n\treturn\n"},
    {"invert_over_jump", false, "not when the test is itself skipped: the pair must stay two",
     "\tbtfsc\tb,1\n\tbtfsc\ta,3\n\tgoto\tl1\n\tgoto\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n",
     "\tbtfsc\tb,1\n\tbtfsc\ta,3\n\tbra\tl1\n\tbra\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n"},
    {"keep_whole_byte", true, "a mask byte that keeps the byte whole is a move into W, in each form a mask takes",
     "\tmovlb\t0\n\tmovlw\t0FFh\n\tandwf\t(x+1)&0ffh,b,w\n\tmovwf\ty\n\tmovlw\t0\n\tiorwf\tx,w\n\tmovwf\ty\n"
     "\tmovlw\t00h\n\txorwf\t(fsr0l),c,w\n\treturn\n",
     "\tmovlb\t0\n\tmovf\t(x+1)&0ffh,b,w\n\tmovwf\ty\n\tmovf\tx,w\n\tmovwf\ty\n\tmovf\t(fsr0l),c,w\n\treturn\n"},
    {"keep_whole_byte", false, "not a mask that changes the byte, one written back, a skipped load or a labelled operation",
     "\tmovlb\t0\n\tmovlw\t7Fh\n\tandwf\tx,w\n\tmovlw\t0FFh\n\tandwf\tx,f\n\tbtfsc\ta,1\n\tmovlw\t0\n\tiorwf\tx,w\n"
     "\tmovlw\t0\nl1:\n\txorwf\tx,w\n\tbra\tl1\n",
     "\tmovlb\t0\n\tmovlw\t7Fh\n\tandwf\tx,w\n\tmovlw\t0FFh\n\tandwf\tx,f\n\tbtfsc\ta,1\n\tmovlw\t0\n\tiorwf\tx,w\n"
     "\tmovlw\t0\nl1:\n\txorwf\tx,w\n\tbra\tl1\n"},
    {"retest_of_w", true, "a test of W against 0 after an operation that set Z and N by W goes",
     "\tclrf\tz\n\tmovf\t(x),c,w\n\txorlw\t0\n\tbz\tl2\n\tandlw\t7\n\tiorlw\t0\n\tbnz\tl2\n\tiorwf\ty,w\n\txorlw\t00h\n"
     "\tbz\tl2\n\treturn\nl2:\n\treturn\n",
     "\tclrf\tz\n\tmovf\t(x),c,w\n\tbz\tl2\n\tandlw\t7\n\tbnz\tl2\n\tiorwf\ty,w\n\tbz\tl2\n\treturn\nl2:\n\treturn\n"},
    {"retest_of_w", false, "not after a move that sets no flag, a skipped load, a result written back or before a labelled test",
     "\tmovlw\t5\n\txorlw\t0\n\tbtfsc\ta,1\n\tmovf\tx,w\n\txorlw\t0\n\tmovf\tx,f\n\txorlw\t0\n\tmovf\tx,w\nl1:\n"
     "\tiorlw\t0\n\tbz\tl1\n\treturn\n",
     "\tmovlw\t5\n\txorlw\t0\n\tbtfsc\ta,1\n\tmovf\tx,w\n\txorlw\t0\n\tmovf\tx,f\n\txorlw\t0\n\tmovf\tx,w\nl1:\n"
     "\tiorlw\t0\n\tbz\tl1\n\treturn\n"},
    {"retest_of_w", false, "nor after an operation in code whose cycles are counted",
     "\tclrf\tz\n\topt\tasmopt_off\n\tandlw\t7\n\topt\tasmopt_on\n\txorlw\t0\n\treturn\n",
     "\tclrf\tz\n\topt\tasmopt_off\n\tandlw\t7\n\topt\tasmopt_on\n\txorlw\t0\n\treturn\n"},
    {"step_into_w", true, "a byte moved into W and stepped by one is one step into W",
     "\tclrf\tz\n\tmovf\t(x),c,w\n\taddlw\t0FFh\n\tandwf\t(x),c,f\n\tmovf\ty,w\n\taddlw\t1\n\tmovwf\tz\n\treturn\n",
     "\tclrf\tz\n\tdecf\t(x),c,w\n\tandwf\t(x),c,f\n\tincf\ty,w\n\tmovwf\tz\n\treturn\n"},
    {"step_into_w", false, "not another step, a skipped move, a move written back or a labelled step",
     "\tclrf\tz\n\tmovf\tx,w\n\taddlw\t2\n\tbtfsc\ta,1\n\tmovf\tx,w\n\taddlw\t1\n\tmovf\tx,f\n\taddlw\t1\n"
     "\tmovf\tx,w\nl1:\n\taddlw\t0FFh\n\tbra\tl1\n",
     "\tclrf\tz\n\tmovf\tx,w\n\taddlw\t2\n\tbtfsc\ta,1\n\tmovf\tx,w\n\taddlw\t1\n\tmovf\tx,f\n\taddlw\t1\n"
     "\tmovf\tx,w\nl1:\n\taddlw\t0FFh\n\tbra\tl1\n"},
    {"drop_repeated_flag_tests", true, "a local or temporary stepped then tested is tested once",
     "l1:\n\tclrf\ty\n\tdecf\t(f@k),c,f\n\tmovf\t(f@k),c,f\n\tbnz\tl1\n\tincf\t(??f+1),c,f\n\tmovf\t(??f+1),c,f\n"
     "\tbz\tl1\n\treturn\n",
     "l1:\n\tclrf\ty\n\tdecf\t(f@k),c,f\n\tbnz\tl1\n\tincf\t(??f+1),c,f\n\tbz\tl1\n\treturn\n"},
    {"drop_repeated_flag_tests", false, "not a global, a move into W, another byte, a skipped step or a labelled test",
     "l1:\n\tclrf\ty\n\tdecf\tx,f\n\tmovf\tx,f\n\tdecf\t(f@k),c,f\n\tmovf\t(f@k),c,w\n\tdecf\t(f@k),c,f\n"
     "\tmovf\t(f@j),c,f\n\tbtfsc\ta,1\n\tdecf\t(f@k),c,f\n\tmovf\t(f@k),c,f\n\tdecf\t(f@k),c,f\nl2:\n"
     "\tmovf\t(f@k),c,f\n\tbnz\tl2\n\treturn\n",
     "l1:\n\tclrf\ty\n\tdecf\tx,f\n\tmovf\tx,f\n\tdecf\t(f@k),c,f\n\tmovf\t(f@k),c,w\n\tdecf\t(f@k),c,f\n"
     "\tmovf\t(f@j),c,f\n\tbtfsc\ta,1\n\tdecf\t(f@k),c,f\n\tmovf\t(f@k),c,f\n\tdecf\t(f@k),c,f\nl2:\n"
     "\tmovf\t(f@k),c,f\n\tbnz\tl2\n\treturn\n"},
    {"retest_of_stored_w", true, "a byte read or masked into W and stored is not tested again where it lies",
     "l1:\n\tclrf\ty\n\tmovf\tpostinc1,w\n\tmovwf\t(prodh),c\n\tmovf\t(prodh),c,f\n\tbnz\tl1\n\tandlw\t7\n"
     "\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbz\tl1\n\treturn\n",
     "l1:\n\tclrf\ty\n\tmovf\tpostinc1,w\n\tmovwf\t(prodh),c\n\tbnz\tl1\n\tandlw\t7\n\tmovwf\t(f@k),c\n\tbz\tl1\n"
     "\treturn\n"},
    {"retest_of_stored_w", false,
     "not a global, another byte, a skipped read, a move that sets no flag or a labelled test",
     "l1:\n\tclrf\ty\n\tmovf\ta,w\n\tmovwf\tg\n\tmovf\tg,f\n\tbnz\tl1\n\tmovf\tb,w\n\tmovwf\t(f@k),c\n"
     "\tmovf\t(f@j),c,f\n\tbnz\tl1\n\tbtfsc\tq,1\n\tmovf\tc,w\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbnz\tl1\n"
     "\tmovlw\t5\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbnz\tl1\n\tmovf\td,w\n\tmovwf\t(f@k),c\nl2:\n"
     "\tmovf\t(f@k),c,f\n\tbnz\tl2\n\treturn\n",
     "l1:\n\tclrf\ty\n\tmovf\ta,w\n\tmovwf\tg\n\tmovf\tg,f\n\tbnz\tl1\n\tmovf\tb,w\n\tmovwf\t(f@k),c\n"
     "\tmovf\t(f@j),c,f\n\tbnz\tl1\n\tbtfsc\tq,1\n\tmovf\tc,w\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbnz\tl1\n"
     "\tmovlw\t5\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbnz\tl1\n\tmovf\td,w\n\tmovwf\t(f@k),c\nl2:\n"
     "\tmovf\t(f@k),c,f\n\tbnz\tl2\n\treturn\n"},
    // A count set to a constant right before its loop's first test.
    {"drop_tests_of_known_counts", true, "the test of a count just set to a constant not 0 goes",
     "\tclrf\tz\n\tmovlw\t08h\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbtfsc\tstatus,2\n\tgoto\tl2\nl1:\n\tclrf\ty\n"
     "\tdecf\t(f@k),c,f\n\tbtfss\tstatus,2\n\tgoto\tl1\nl2:\n\treturn\n",
     "\tclrf\tz\n\tmovlw\t08h\n\tmovwf\t(f@k),c\nl1:\n\tclrf\ty\n\tdecf\t(f@k),c,f\n\tbnz\tl1\nl2:\n\treturn\n"},
    {"drop_tests_of_known_counts", false, "a count of 0 keeps its test",
     "\tclrf\tz\n\tmovlw\t0\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbz\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n",
     "\tclrf\tz\n\tmovlw\t0\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbz\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n"},
    {"drop_tests_of_known_counts", false, "so does one whose flags the next instruction reads, or a byte of another's",
     "\tclrf\tz\n\tmovlw\t3\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbz\tl2\n\tbn\tl2\n\tmovlw\t4\n\tmovwf\tx\n"
     "\tmovf\tx,f\n\tbz\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n",
     "\tclrf\tz\n\tmovlw\t3\n\tmovwf\t(f@k),c\n\tmovf\t(f@k),c,f\n\tbz\tl2\n\tbn\tl2\n\tmovlw\t4\n\tmovwf\tx\n"
     "\tmovf\tx,f\n\tbz\tl2\nl1:\n\tclrf\ty\nl2:\n\treturn\n"},
};

// The flow passes: threading, unreachable code, shortening, TBLPTR, and
// what stops the pass.
const peep_case cases[] = {
    {"a jump to a jump goes straight to its target; what follows a jump unlabelled goes",
     "\tmovf\tx,w\n\tgoto\tl1\n\tclrf\tz\nl1:\n\tgoto\tl2\n\tclrf\ty\nl2:\n\treturn\n",
     "\tmovf\tx,w\nl1:\nl2:\n\treturn\n"},
    {"a flag test and its jump become one conditional branch",
     "\tmovf\tx,w\nl1:\n\tdecf\tx,f\n\tbtfss\tstatus,2\n\tgoto\tl1\n\treturn\n",
     "\tmovf\tx,w\nl1:\n\tdecf\tx,f\n\tbnz\tl1\n\treturn\n"},
    {"the flag may name the access bank",
     "l1:\n\tdecf\tx,f\n\tbtfsc\tstatus,2,c\n\tgoto\tl1\n\treturn\n",
     "l1:\n\tdecf\tx,f\n\tbz\tl1\n\treturn\n"},
    {"a jump out of the function stays a jump",
     "\tmovf\tx,w\n\tgoto\tstart\n", "\tmovf\tx,w\n\tgoto\tstart\n"},
    {"a branch to a jump out of the function becomes that jump",
     "\trcall\tu1\n\tbra\tu2\nu1:\n\tmovwf\tpcl,c\nu2:\n\tgoto\tstart\n",
     "\trcall\tu1\n\tgoto\tstart\nu1:\n\tmovwf\tpcl,c\nu2:\n\tgoto\tstart\n"},
    {"a computed jump leaves the function as it is",
     "\tmovf\tx,w\n\taddwf\tpcl,f\n\tgoto\tl1\n\tgoto\tl2\nl1:\n\treturn\nl2:\n\treturn\n",
     "\tmovf\tx,w\n\taddwf\tpcl,f\n\tgoto\tl1\n\tgoto\tl2\nl1:\n\treturn\nl2:\n\treturn\n"},
    {"code whose cycles are counted stays as written; the jumps round it still change",
     "\tmovlw\t1\n\tgoto\tl2\nl2:\n\topt\tasmopt_off\nl1:\n\tdecfsz\twreg,f\n\tgoto\tl1\n\tgoto\tl3\nl3:\n\topt\tasmopt_on\n"
     "\tbtfss\tstatus,2\n\tgoto\tl1\n\treturn\n",
     "\tmovlw\t1\nl2:\n\topt\tasmopt_off\nl1:\n\tdecfsz\twreg,f\n\tgoto\tl1\n\tgoto\tl3\nl3:\n\topt\tasmopt_on\n\tbnz\tl1\n"
     "\treturn\n"},
    {"TBLPTR loaded again from the same pointer in straight code is not loaded; the byte read stays in TABLAT",
     "\tclrf\tz\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n\ttblrd\t*\n\tmovf\ttablat,w,c\n\txorlw\t020h\n"
     "\tbtfsc\tstatus,2\n\tgoto\tl2\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n\ttblrd\t*\n\tmovf\ttablat,w,c\n\tmovff\tq,tblptrl\n\tmovff\tq+1,tblptrh\n"
     "\tmovf\tx,w\n\tmovff\tq,tblptrl\n\tmovff\tq+1,tblptrh\n\ttblrd\t*\n\treturn\nl2:\n\treturn\n",
     "\tclrf\tz\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n\ttblrd\t*\n\tmovf\ttablat,w,c\n\txorlw\t020h\n\tbz\tl2\n"
     "\tmovf\ttablat,w,c\n\tmovff\tq,tblptrl\n\tmovff\tq+1,tblptrh\n\tmovf\tx,w\n\ttblrd\t*\n\treturn\nl2:\n\treturn\n"},
    {"not after a store, a stepped table read, a label, an FSR stepped, a call, or from another pointer",
     "\tclrf\tz\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n\ttblrd\t*\n\tincf\tp,f\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n"
     "\ttblrd\t*+\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\nl1:\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n"
     "\tmovf\tpostinc0,w\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n\tcall\tf\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n"
     "\tmovff\tq,tblptrl\n\tmovff\tp+1,tblptrh\n\tbra\tl1\n",
     "\tclrf\tz\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n\ttblrd\t*\n\tincf\tp,f\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n"
     "\ttblrd\t*+\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\nl1:\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n"
     "\tmovf\tpostinc0,w\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n\tcall\tf\n\tmovff\tp,tblptrl\n\tmovff\tp+1,tblptrh\n"
     "\tmovff\tq,tblptrl\n\tmovff\tp+1,tblptrh\n\tbra\tl1\n"},
    {"a psect switch keeps jumps long, and the jump across it",
     "\tmovf\tx,w\n\tgoto\tl1\n\tpsect\tother\nl1:\n\treturn\n",
     "\tmovf\tx,w\n\tgoto\tl1\n\tpsect\tother\nl1:\n\treturn\n"},
};

// W loaded with the literal it holds already: the load goes, however the
// literal is written; not where something between may change W, or where
// a skip may step over one of the loads.
const peep_case w_cases[] = {
    {"straight stores of one literal load it once",
     "\tmovlw\t0\n\tmovwf\t(f@a),c\n\tmovlw\t0\n\tmovwf\t(f@a+1),c\n\tmovlw\t0FFh\n\tmovwf\t_x\n\tclrf\t_y\n"
     "\tmovff\t_x,_z\n\tmovlw\t255\n\tmovwf\t_y\n\tmovlw\t0x0\n\tmovwf\t_y\n\tbtfsc\t_x,0\n\tincf\t_x,f\n\tmovlw\t0\n"
     "\tmovwf\t_z\n\treturn\n",
     "\tmovlw\t0\n\tmovwf\t(f@a),c\n\tmovwf\t(f@a+1),c\n\tmovlw\t0FFh\n\tmovwf\t_x\n\tclrf\t_y\n\tmovff\t_x,_z\n"
     "\tmovwf\t_y\n\tmovlw\t0x0\n\tmovwf\t_y\n\tbtfsc\t_x,0\n\tincf\t_x,f\n\tmovwf\t_z\n\treturn\n"},
    {"a literal set again before anything reads it is not loaded, past a skip, a label and a jump",
     "\tmovlw\t1\n\tbtfsc\t_x,0\n\tincf\t_y,f\n\tbra\tl1\nl1:\n\tmovlw\t2\n\tmovwf\t_y\n\treturn\n",
     "\tbtfsc\t_x,0\n\tincf\t_y,f\nl1:\n\tmovlw\t2\n\tmovwf\t_y\n\treturn\n"},
    {"a local read back right after its store, its flags set again before they are read, is not read",
     "\tmovwf\t(f@t),c\n\tmovf\t(f@t),c,w\n\tmovwf\t_y\n\taddwf\t_z,f\n\treturn\n",
     "\tmovwf\t(f@t),c\n\tmovwf\t_y\n\taddwf\t_z,f\n\treturn\n"},
    {"a local read into W, or stepped into W, for nothing goes",
     "\tmovf\t(f@a),c,w\n\tmovlw\t3\n\tmovwf\t_y\n\tincf\t(f@a),c,w\n\tmovf\t(f@b),c,w\n\taddwf\t_z,f\n\treturn\n",
     "\tmovlw\t3\n\tmovwf\t_y\n\tmovf\t(f@b),c,w\n\taddwf\t_z,f\n\treturn\n"},
    {"a local W holds is not read back past moves into other locals' bytes written offset first",
     "\tmovwf\t(f@n),c\n\tmovff\t0+f@x,0+f@t\n\tmovff\t3+f@x,3+f@t\n\tmovf\t(f@n),c,w\n\tmulwf\t(f@b),c\n"
     "\taddwf\t_z,f\n\treturn\n",
     "\tmovwf\t(f@n),c\n\tmovff\t0+f@x,0+f@t\n\tmovff\t3+f@x,3+f@t\n\tmulwf\t(f@b),c\n\taddwf\t_z,f\n\treturn\n"},
};

// Where W may hold something else by the second load, it stays; so does
// a read whose flags are tested, or that may do more than load W.
const char *const w_read_kept[] = {
    "\tmovwf\t(f@t),c\n\tmovf\t(f@t),c,w\n\tbz\tl1\n\tmovwf\t_y\nl1:\n\treturn\n",
    "\tmovwf\t(f@t),c\n\tincf\t(f@t),c,f\n\tmovf\t(f@t),c,w\n\tmovwf\t_y\n\taddwf\t_z,f\n\treturn\n",
    "\tmovwf\t_g\n\tmovf\t_g,w\n\tmovwf\t_y\n\taddwf\t_z,f\n\treturn\n",
    "\tmovwf\tprodl,c\n\tmullw\t3\n\tmovf\tprodl,w\n\tmovwf\t_y\n\taddwf\t_z,f\n\treturn\n",
    "\tmovf\t_g,w\n\tmovlw\t3\n\tmovwf\t_y\n\treturn\n",
    "\tmovf\tpostinc0,w\n\tmovlw\t3\n\tmovwf\t_y\n\treturn\n",
    "\tmovf\t(f@a),c,w\n\tmovwf\t_y\n\tmovlw\t3\n\treturn\n",
    "\tmovwf\t(f@n),c\n\tmovff\t_x,0+f@n\n\tmovf\t(f@n),c,w\n\tmovwf\t_y\n\taddwf\t_z,f\n\treturn\n",
};

// Where W may hold something else by the second load, it stays.
const char *const w_kept[] = {
    "\tmovlw\t1\n\tmovwf\t_x\nl1:\n\tmovlw\t1\n\tmovwf\t_y\n\tbra\tl1\n",  // a label
    "\tmovlw\t1\n\tcall\t_f\n\tmovlw\t1\n\treturn\n",                                // a call
    "\tmovlw\t1\n\tmovwf\t_y\n\tmovf\t_x,w\n\tmovlw\t1\n\treturn\n",                // a read into W
    "\tmovlw\t1\n\taddlw\t0\n\tmovlw\t1\n\treturn\n",                                // a literal operation
    "\tmovlw\t1\n\tnegf\twreg,c\n\tmovlw\t1\n\treturn\n",                            // WREG as a file
    "\tmovlw\t1\n\tdecfsz\twreg,f\n\tmovlw\t1\n\treturn\n",
    "\tmovlw\t1\n\tmovff\t_x,wreg\n\tmovlw\t1\n\treturn\n",
    "\tmovlw\t1\n\tmovwf\tindf0,c\n\tmovlw\t1\n\treturn\n",                          // a pair that may point at WREG
    "\tmovlw\t1\n\tmovwf\t_y\n\tbtfsc\t_x,0\n\tmovlw\t2\n\tmovlw\t1\n\tmovwf\t_y\n\treturn\n",  // a load a skip may step over
    "\tmovlw\t1\n\tbtfsc\t_x,0\n\tmovlw\t1\n\tmovwf\t_y\n\treturn\n",
    // W read where a branch goes, or by a call, or returned
    "\tmovlw\t1\n\tbtfsc\t_x,0\n\tbra\tl1\n\tmovlw\t2\nl1:\n\tmovwf\t_y\n\treturn\n",
    "\tmovlw\t1\n\tcall\t_f\n\tmovlw\t2\n\treturn\n",
    "\tmovlw\t1\n\treturn\n",
};

TEST(Peephole, WHoldsItsLiteral) {
  for (const peep_case &c : w_cases) EXPECT_EQ(improved(c.in), c.out) << c.what;
  for (const char *text : w_kept) EXPECT_EQ(improved(text), text);
  for (const char *text : w_read_kept) EXPECT_EQ(improved(text), text);
}

// Both ways out of a bit test that begin alike: the common head runs once,
// before the test; a shift that moves the tested bit into the carry makes
// the test one of the carry.
#define ARMS(test, a, b) \
  "\tclrf\t(f@k),c\nl1:\n\tbtfss\t" test "\n\tgoto\tl2\n" a "\tmovlw\t021h\n\txorwf\t(f@c),c,f\n\tgoto\tl3\nl2:\n" b \
  "l3:\n\tdecf\t(f@k),c,f\n\tbtfss\tstatus,2\n\tgoto\tl1\n\treturn\n"
#define SHIFT "\tbcf\tstatus,0\n\trlcf\t(f@c),c,f\n\trlcf\t(f@c+1),c,f\n"
const peep_case head_cases[] = {
    {"a shift of the tested word in both arms goes first; the test reads the carry",
     ARMS("(f@c+1),c,7", SHIFT, SHIFT),
     "\tclrf\t(f@k),c\nl1:\n" SHIFT "\tbnc\tl2\n\tmovlw\t021h\n\txorwf\t(f@c),c,f\nl2:\nl3:\n\tdecf\t(f@k),c,f\n\tbnz\tl1\n\treturn\n"},
    {"a head that leaves the tested byte alone goes first, the test as it was",
     ARMS("(f@c),c,0", "\tmovlw\t5\n\tmovwf\t(f@t),c\n\tclrf\t(f@k),c\n", "\tmovlw\t5\n\tmovwf\t(f@t),c\n\tincf\t(f@k),c,f\n"),
     "\tclrf\t(f@k),c\nl1:\n\tmovlw\t5\n\tmovwf\t(f@t),c\n\tbtfss\t(f@c),c,0\n\tbra\tl2\n\tclrf\t(f@k),c\n\tmovlw\t021h\n"
     "\txorwf\t(f@c),c,f\n\tbra\tl3\nl2:\n\tincf\t(f@k),c,f\nl3:\n\tdecf\t(f@k),c,f\n\tbnz\tl1\n\treturn\n"},
};

// Where both arms must keep their heads: the line each begins with is
// still written twice.
const struct {
  const char *what, *text, *head;
} head_kept[] = {
    {"the second arm reached from elsewhere too", "\tbtfsc\t(f@k),c,1\n\tgoto\tl2\n" ARMS("(f@c+1),c,7", SHIFT, SHIFT),
     "\tbcf\t"},
    {"the second arm reached by falling into it",
     "\tclrf\t(f@k),c\nl1:\n\tbtfss\t(f@c+1),c,7\n\tgoto\tl2\n" SHIFT "\tmovlw\t021h\n\txorwf\t(f@c),c,f\nl2:\n" SHIFT "\treturn\n",
     "\tbcf\t"},
    {"a head that changes the tested byte otherwise",
     ARMS("(f@c+1),c,7", "\tmovwf\t(f@c+1),c\n", "\tmovwf\t(f@c+1),c\n"), "\tmovwf\t"},
    {"a shift that carries out another bit than the tested one", ARMS("(f@c+1),c,0", SHIFT, SHIFT),
     "\trlcf\t(f@c+1)"},
    {"a global the head touches: its order against other code may show",
     ARMS("(f@c+1),c,7", "\tclrf\t(_g),c\n", "\tclrf\t(_g),c\n"), "\tclrf\t(_g)"},
    {"a global the test reads",
     ARMS("(_g+1),c,7", "\tbcf\tstatus,0\n\trlcf\t(_g),c,f\n\trlcf\t(_g+1),c,f\n",
          "\tbcf\tstatus,0\n\trlcf\t(_g),c,f\n\trlcf\t(_g+1),c,f\n"),
     "\tbcf\t"},
};

size_t occurrences(const std::string &text, const std::string &what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST(Peephole, ArmsThatBeginAlikeRunTheirHeadOnce) {
  for (const peep_case &c : head_cases) EXPECT_EQ(improved(c.in), c.out) << c.what;
  for (const auto &c : head_kept) {
    std::string out = improved(c.text);
    EXPECT_EQ(occurrences(out, c.head), 2u) << c.what << "\n" << out;
  }
}

// Loads of an FSR pair with what it already holds. P is a pointer
// temporary (p$1 equ ??f+2), J a byte local; each load is written as the
// code generator writes it.
#define PTR_LOAD "\tmovff\tp$1,fsr0l\n\tmovff\tp$1+1,fsr0h\n"
#define PTR_PLUS(k) "\tmovlw\t" k "\n\taddwf\t(p$1),c,w\n\tmovwf\tfsr0l\n\tmovlw\t0\n\taddwfc\t(p$1+1),c,w\n\tmovwf\tfsr0h\n"
#define DATA_AT_J(n) "\tmovf\t(f@j),c,w\n\tlfsr\t" n ",_data\n\taddwf\tfsr" n "l,f\n\tbtfsc\tstatus,0\n\tincf\tfsr" n "l+1,f\n"
#define EQU "p$1\tequ\t??f+2\n"
const peep_case fsr_cases[] = {
    {"a pointer loaded again into the pair it is in goes; a word read through POSTINC then POSTDEC leaves it",
     EQU PTR_LOAD "\tmovff\tfsr0l+5,x\n\tmovff\tfsr0l+4,x+1\n" PTR_LOAD "\tclrf\tindf0,c\n\treturn\n",
     EQU PTR_LOAD "\tmovff\tfsr0l+5,x\n\tmovff\tfsr0l+4,x+1\n\tclrf\tindf0,c\n\treturn\n"},
    {"the same member again goes; another member of the element is a step from the one in the pair",
     EQU PTR_PLUS("04h") "\tnegf\tindf0,c\n" PTR_PLUS("04h") "\tmovwf\tindf0,c\n" PTR_PLUS("02h") "\tclrf\tindf0,c\n\treturn\n",
     EQU PTR_PLUS("04h") "\tnegf\tindf0,c\n\tmovwf\tindf0,c\n\tmovlw\t0FEh\n\taddwf\tfsr0l,f,c\n\tmovlw\t0FFh\n\taddwfc\tfsr0l+1,f,c\n"
     "\tclrf\tindf0,c\n\treturn\n"},
    {"an element at a byte index loaded again goes, the index still read into W",
     DATA_AT_J("0") "\tmovf\tindf0,w\n" DATA_AT_J("0") "\tmovwf\tx\n\treturn\n",
     DATA_AT_J("0") "\tmovf\tindf0,w\n\tmovf\t(f@j),c,w\n\tmovwf\tx\n\treturn\n"},
    {"an address another pair holds is copied from it (the index read into W for nothing goes too)",
     DATA_AT_J("1") DATA_AT_J("0") "\tmovf\tindf1,w\n\tmovwf\tindf0\n\treturn\n",
     DATA_AT_J("1") "\tmovff\tfsr1l,fsr0l\n\tmovff\tfsr1l+1,fsr0l+1\n\tmovf\tindf1,w\n\tmovwf\tindf0\n\treturn\n"},
    {"an index one past a byte, stepped into W, is the same index each time",
     "\tincf\t(f@j),c,w\n\tlfsr\t1,_data\n\tbtfsc\twreg,7,c\n\tdecf\tfsr1l+1,f,c\n\taddwf\tfsr1l,f,c\n\tmovlw\t0\n"
     "\taddwfc\tfsr1l+1,f,c\n\tmovf\tindf1,w\n\tincf\t(f@j),c,w\n\tlfsr\t1,_data\n\tbtfsc\twreg,7,c\n\tdecf\tfsr1l+1,f,c\n"
     "\taddwf\tfsr1l,f,c\n\tmovlw\t0\n\taddwfc\tfsr1l+1,f,c\n\tmovwf\tindf1\n\treturn\n",
     "\tincf\t(f@j),c,w\n\tlfsr\t1,_data\n\tbtfsc\twreg,7,c\n\tdecf\tfsr1l+1,f,c\n\taddwf\tfsr1l,f,c\n\tmovlw\t0\n"
     "\taddwfc\tfsr1l+1,f,c\n\tmovf\tindf1,w\n\tincf\t(f@j),c,w\n\tmovwf\tindf1\n\treturn\n"},
    {"a label every way to which holds the same address keeps it",
     EQU PTR_LOAD "\tbtfsc\tindf0,7\n\tbra\tl2\n\tclrf\tindf0,c\nl2:\n" PTR_LOAD "\treturn\n",
     EQU PTR_LOAD "\tbtfsc\tindf0,7\n\tbra\tl2\n\tclrf\tindf0,c\nl2:\n\treturn\n"},
};

// Where the pair may hold something else the load stays.
const char *const fsr_kept[] = {
    // the pointer written, the index changed, PROD (the index) by a multiply
    EQU PTR_LOAD "\tmovwf\t(??f+2),c\n" PTR_LOAD "\treturn\n",
    DATA_AT_J("0") "\tincf\t(f@j),c,f\n" DATA_AT_J("0") "\treturn\n",
    "\tmovf\tprodl,w\n\tlfsr\t0,_data\n\taddwf\tfsr0l,f\n\tbtfsc\tstatus,0\n\tincf\tfsr0l+1,f\n\tmullw\t3\n"
    "\tmovf\tprodl,w\n\tlfsr\t0,_data\n\taddwf\tfsr0l,f\n\tbtfsc\tstatus,0\n\tincf\tfsr0l+1,f\n\treturn\n",
    // a call; a store through a pair to a local whose address may be taken
    EQU PTR_LOAD "\tcall\t_g\n" PTR_LOAD "\treturn\n",
    DATA_AT_J("0") "\tlfsr\t1,_q\n\tclrf\tindf1,c\n" DATA_AT_J("0") "\treturn\n",
    // a byte read or written through the pair, then one changed in place
    // through it: the simulator would change the byte moved last
    EQU PTR_LOAD "\tmovf\tindf0,w\n" PTR_LOAD "\tincf\tindf0,f\n\treturn\n",
    EQU PTR_LOAD "\tmovff\tx,fsr0l+5\n\tmovff\tx+1,fsr0l+4\n" PTR_LOAD "\taddwf\tfsr0l+5,f,c\n\treturn\n",
    EQU PTR_LOAD "\tmovf\tindf0,w\n" PTR_LOAD "\tbtfsc\tx,1\n\tbra\tl2\n\treturn\nl2:\n\tnegf\tindf0,c\n\treturn\n",
    // the pair stepped once, or loaded after a skip, or at a label reached with another address
    EQU PTR_LOAD "\tmovf\tpostinc0,w\n" PTR_LOAD "\treturn\n",
    EQU PTR_LOAD "\tbtfsc\tx,1\n" PTR_LOAD "\treturn\n",
    EQU PTR_LOAD "\tbtfsc\tindf0,7\n\tbra\tl2\n\tlfsr\t0,_q\nl2:\n" PTR_LOAD "\treturn\n",
    EQU "l1:\n" PTR_LOAD "\tclrf\tindf0,c\n\tmovf\tpostinc0,w\n\tbra\tl1\n",
};

// A pointer the allocator keeps in a pair, stepped next to an access
// through it: the access steps it.
#define STEP_UP(n) "\tinfsnz\t(fsr" n "),c,f\n\tincf\t(fsr" n "+1),c,f\n"
#define STEP_DOWN(n) "\tdecf\t(fsr" n "),c,f\n\tmovlw\t0\n\tsubwfb\t(fsr" n "+1),c,f\n"
#define STEP_TWO(n) "\tmovlw\t02h\n\taddwf\t(fsr" n "),c,f\n\tmovlw\t0\n\taddwfc\t(fsr" n "+1),c,f\n"
const peep_case step_cases[] = {
    {"a byte read, then the pair stepped up: POSTINC",
     "\tclrf\ts\nl1:\n\tmovf\tfsr1+6,w\n\taddwf\t(s),c,f\n" STEP_UP("1") "\tdecfsz\tn,f\n\tbra\tl1\n\treturn\n",
     "\tclrf\ts\nl1:\n\tmovf\tpostinc1,w\n\taddwf\t(s),c,f\n\tdecfsz\tn,f\n\tbra\tl1\n\treturn\n"},
    {"stepped down with W loaded again after: POSTDEC, and a store through the other pair POSTINC",
     "\tclrf\ts\n\tmovf\tfsr1+6,w\n\tmovwf\tfsr2+6\n" STEP_DOWN("1") STEP_UP("2") "l2:\n\tmovlw\t1\n\treturn\n",
     "\tclrf\ts\n\tmovf\tpostdec1,w\n\tmovwf\tpostinc2\nl2:\n\tmovlw\t1\n\treturn\n"},
    {"a word written low byte up, high byte down, then stepped by two: both bytes up",
     "\tclrf\ts\n\tmovff\tx,fsr1+5\n\tmovff\tx+1,fsr1+4\n" STEP_TWO("1") "\tmovf\ty,w\n\treturn\n",
     "\tclrf\ts\n\tmovff\tx,fsr1+5\n\tmovff\tx+1,postinc1\n\tmovf\ty,w\n\treturn\n"},
    {"stepped up before a read: PREINC",
     "\tclrf\ts\n" STEP_UP("2") "\tmovf\ty,w\n\tsubwf\t(fsr2+6),c,w\n\treturn\n",
     "\tclrf\ts\n\tmovf\ty,w\n\tsubwf\tpreinc2,w\n\treturn\n"},
};

// Where the step must stay as it is.
const char *const steps_kept[] = {
    // a label between the access and the step: another way reaches it
    "\tclrf\ts\n\tmovf\tfsr1+6,w\nl1:\n" STEP_UP("1") "\treturn\n",
    // the pair used between, through PLUSW, or a call
    "\tclrf\ts\n\tmovf\tfsr1+6,w\n\tmovf\tplusw1,w\n" STEP_UP("1") "\treturn\n",
    "\tclrf\ts\n\tmovf\tfsr1+6,w\n\tcall\t_g\n" STEP_UP("1") "\treturn\n",
    // the step or the access skipped by a test
    "\tclrf\ts\n\tmovf\tfsr1+6,w\n\tbtfsc\tx,1\n" STEP_UP("1") "\treturn\n",
    "\tclrf\ts\n\tbtfsc\tx,1\n\tmovf\tfsr1+6,w\n" STEP_UP("1") "\treturn\n",
    // W's 0 read after a step down
    "\tclrf\ts\n\tmovf\tfsr1+6,w\n" STEP_DOWN("1") "\tmovwf\ty\n\treturn\n",
    // POSTINC already: a second step is a step by two
    "\tclrf\ts\n\tmovf\tpostinc1,w\n" STEP_UP("1") "\treturn\n",
};

// ADDWF through a pair reads what the simulator moved through it last: where
// the way back does not show that to be the byte the pair points at, the
// sum clears the carry and adds with it.
const peep_case sum_cases[] = {
    {"after a read that stepped the pair",
     "\tclrf\ts\n\tmovf\tpostinc0,w\n\taddwf\tindf0,f\n\treturn\n",
     "\tclrf\ts\n\tmovf\tpostinc0,w\n\tbcf\tstatus,0,c\n\taddwfc\tindf0,f\n\treturn\n"},
    {"at a label, and through PREINC always",
     "\tclrf\ts\n\tlfsr\t1,_x\nl1:\n\taddwf\tpostinc1,f\n\tdecfsz\tn,f\n\tbra\tl1\n\tlfsr\t2,_y\n\taddwf\tpreinc2,w\n\treturn\n",
     "\tclrf\ts\n\tlfsr\t1,_x\nl1:\n\tbcf\tstatus,0,c\n\taddwfc\tpostinc1,f\n\tdecfsz\tn,f\n\tbra\tl1\n\tlfsr\t2,_y\n"
     "\tbcf\tstatus,0,c\n\taddwfc\tpreinc2,w\n\treturn\n"},
};

const char *const sums_kept[] = {
    // the pair just written, or last reached at the byte it points at
    "\tclrf\ts\n\tlfsr\t0,_x\n\taddwf\tindf0,f\n\treturn\n",
    "\tclrf\ts\n\tmovff\tp,fsr0l\n\tmovff\tp+1,fsr0h\n\tmovf\ty,w\n\taddwf\tpostinc0,f\n\treturn\n",
    "\tclrf\ts\n\tmovf\tindf1,w\n\taddwf\tpostdec1,f\n\treturn\n",
    // through PLUSW the simulator is right
    "\tclrf\ts\n\tmovf\tpostinc0,w\n\taddwf\tplusw0,f\n\treturn\n",
};

TEST(Peephole, PointersKeptInPairsStepWithTheirAccesses) {
  for (const peep_case &c : step_cases) EXPECT_EQ(improved(c.in), c.out) << c.what;
  for (const char *text : steps_kept) EXPECT_EQ(improved(text), text);
  for (const peep_case &c : sum_cases) EXPECT_EQ(improved(c.in), c.out) << c.what;
  for (const char *text : sums_kept) EXPECT_EQ(improved(text), text);
}

TEST(Peephole, PairsKeepTheirAddresses) {
  for (const peep_case &c : fsr_cases) EXPECT_EQ(improved(c.in), c.out) << c.what;
  for (const char *text : fsr_kept) EXPECT_EQ(improved(text), text);
}

TEST(Peephole, SmallFunctions) {
  for (const peep_case &c : cases) EXPECT_EQ(improved(c.in), c.out) << c.what;
}

TEST(Peephole, WindowRules) {
  for (const rule_case &c : window_cases) EXPECT_EQ(improved(c.in), c.out) << c.rule << ": " << c.what;
}

// A rule added to the table comes with a case where it rewrites and one
// where it must leave the code alone.
TEST(Peephole, EveryWindowRuleHasCasesBothWays) {
  for (const std::string &rule : peep_window_rule_names()) {
    bool applies = false, stays = false;
    for (const rule_case &c : window_cases)
      if (rule == c.rule) (c.applies ? applies : stays) = true;
    EXPECT_TRUE(applies) << rule << " has no case where it applies";
    EXPECT_TRUE(stays) << rule << " has no case where it must not";
  }
}

// The offsets are checked against the branches' reach: a flag branch reaches
// 128 words back, a relative jump 1024.
TEST(Peephole, BranchesOnlyWhereTheyReach) {
  auto function = [](int fill) {
    std::string text = "l1:\n\tdecf\tx,f\n";
    for (int k = 0; k < fill; k++) text += "\tnop\n";
    return text + "\tbtfss\tstatus,2\n\tgoto\tl1\n\treturn\n";
  };
  // The branch at word 1 + fill goes back to word 0: offset -(fill + 2).
  EXPECT_NE(improved(function(126)).find("\tbnz\tl1\n"), std::string::npos);
  std::string far = improved(function(127));
  EXPECT_EQ(far.find("bnz"), std::string::npos);
  EXPECT_NE(far.find("\tbtfss\tstatus,2\n\tbra\tl1\n"), std::string::npos);
  EXPECT_NE(improved(function(1100)).find("\tgoto\tl1\n"), std::string::npos);

  // A branch to a jump is threaded to the jump's target: a far one takes a
  // goto, a near one stays a branch.
  auto threaded = [](int fill) {
    std::string text = "l9:\n\tdecf\ty,f\n";
    for (int k = 0; k < fill; k++) text += "\tnop\n";
    return text + "\tmovf\tx,w\n\tbz\tu1\n\tbra\tu2\nu1:\n\tincf\tx,f\nu2:\n\tgoto\tl9\n";
  };
  EXPECT_NE(improved(threaded(10)).find("\tbra\tl9\n"), std::string::npos) << improved(threaded(10));
  std::string beyond = improved(threaded(1100));
  EXPECT_EQ(beyond.find("\tbra\tl9\n"), std::string::npos) << beyond;
}

}  // namespace
