// Local improvements to one function's assembly before it is written, in
// this order:
// - TBLPTR loaded again from the bytes it was loaded from, with nothing
//   written since but W and the flags, is not loaded; nor is the table
//   byte read again while TABLAT holds it.
// - A jump to a jump goes to the second one's target; the code after a
//   jump or return that no label reaches goes.
// - Window rules, the rows of `peep_rules` in peephole.cpp: a few
//   instructions in a row, matched and written as the row says. A jump to
//   the next instruction goes (with a test that only skips it); a test
//   that skips a jump over another jump becomes the opposite test before
//   the second; a mask that keeps a byte whole (movlw 0FFh / andwf x,w) is
//   movf x,w; xorlw 0 after an operation that set Z and N by W goes;
//   movf x,w / addlw 0FFh (or 1) is decf x,w (incf x,w).
// - Both ways out of a bit test that begin with the same instructions run
//   them once, before the test; a shift that moves the tested bit into the
//   carry makes the test one of the carry. These run with the three above
//   until nothing changes.
// - A load of an FSR pair with the address it already holds goes (a pointer
//   temporary, plus a constant or a byte index, or an object's address
//   plus one), as the pair is followed through the function and its
//   labels; an address another pair holds is copied from it, and one a
//   constant away is stepped to.
// - Window rules run once after that: movf x,f after decf x,f or incf x,f
//   of a local goes, and so does the test of a count just set to a
//   constant not 0 before its loop.
// - In straight code, a load of W with what it holds goes (movlw K after
//   movlw K; movf x,w of a local after movwf x or movf x,w, when nothing
//   reads the flags the read would set), and so does a load of W whose
//   value and flags are set again before anything reads them.
// - Where the distances allow it, a jump within the function becomes a
//   one-word relative branch, and a test of a status flag with its jump one
//   conditional branch.
// Anything the pass does not know (data, a psect switch, an unknown
// mnemonic) stops it from moving code across that line and stops the
// branch shortening; a computed jump leaves the function as it is; code
// between "opt asmopt_off" and "opt asmopt_on" has its cycles counted and
// is left as written.
#pragma once
#include <string>
#include <vector>

// `lines` are whole lines, each with its newline.
void peep_function(std::vector<std::string> &lines);

// The names of the window rules, so that tests can hold each to its cases.
std::vector<std::string> peep_window_rule_names();
