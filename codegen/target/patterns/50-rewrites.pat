# Operations done by run-time routines become calls of them.

# Byte multiplication has code of its own (the hardware multiplier); floats
# have rules of their own (52-floats.pat).
rule mul_byte_native
  goals rewrite
  op *
  pred ISBYTE
  kind none

# A word product of two unsigned bytes widened is one MULWF (55-words.pat).
goal ubyte_wide

rule ubyte_wide_opnd
  goals ubyte_wide
  op ->
  pred UNSCONV LUNSBYTE
  left byte_opnd
  kind left
  text L

rule mul_widened_bytes_native
  goals rewrite
  op *
  pred WORD
  left wreg_index
  right ubyte_wide
  kind none

# And an unsigned byte widened times a constant below 100h: one MULLW.
goal ubyte_const_wide

rule ubyte_const_wide_leaf
  goals ubyte_const_wide
  op CONST
  pred SMALLCONST POSITIVE
  kind none
  text VN

rule mul_widened_byte_const_native
  goals rewrite
  op *
  pred WORD
  left wreg_index
  right ubyte_const_wide
  kind none

# A word times a constant below 100h, in line (55-words.pat).
rule mul_word_byte_const_native
  goals rewrite
  op *
  pred WORD
  left word_opnd
  right ubyte_const_wide
  kind none

# Two words: three byte products in line (55-words.pat).
rule mul_words_native
  goals rewrite
  op *
  pred WORD
  left word_opnd
  right word_opnd
  kind none

rule mul_words_assign_native
  goals rewrite
  op =*
  pred LWORD
  left word_mem
  right word_opnd
  kind none

# Multiplication of two bytes and more: the low part of the product is the
# same for signed and unsigned operands, so one routine per width serves.
# The routines' operands have fixed types, so the operands are converted,
# and the product goes back to the node's type: a signed product read as
# unsigned would shift and compare as unsigned.

rule mul_word_call
  goals rewrite
  op *
  pred WORD
  kind none
  code
  | [v ___WNON `(ui 0 ef2`ui`ui ] 
  text -> ( ___WNON (2 , -> L `ui -> R `ui `W9N

rule mul_word_assign_call
  goals rewrite
  op =*
  pred LWORD
  kind none
  code
  | [v ___WLON `(ui 0 ef2`ui`ui ] 
  text = L ( ___WLON (2 , -> L `ui -> R `ui ]

rule mul_triword_call
  goals rewrite
  op *
  pred TRIWORD NOTFLOAT
  kind none
  code
  | [v ___WNON `(um 0 ef2`um`um ] 
  text -> ( ___WNON (2 , -> L `um -> R `um `W9N

rule mul_triword_assign_call
  goals rewrite
  op =*
  pred LTRIWORD NOTFLOAT
  kind none
  code
  | [v ___WLON `(um 0 ef2`um`um ] 
  text = L ( ___WLON (2 , -> L `um -> R `um ]

# Two words widened to longs: their whole product from four byte products
# in line (57-longs.pat) in place of the ten of a long product; so too a
# word widened times a constant its word holds (for a signed word 1 to
# 255, which needs no predicate of its own). Words of different signedness
# take the long routine.
goal sword_wide uword_wide sword_const_wide uword_const_wide

rule sword_wide_opnd
  goals sword_wide
  op ->
  pred SIGNWORD_TO_LONG
  left word_opnd
  kind left
  text L

rule uword_wide_opnd
  goals uword_wide
  op ->
  pred UNSWORD_TO_LONG
  left word_opnd
  kind left
  text L

# A signed word known never to be negative (a sum of unsigned bytes and
# constants, say) widens as an unsigned one.
rule uword_wide_nonneg_opnd
  goals uword_wide
  op ->
  pred SIGNWORD_TO_LONG LNONNEG
  left word_opnd
  kind left
  text L

rule sword_const_wide_leaf
  goals sword_const_wide
  op CONST
  pred WORDCONST SMALLCONST
  kind none
  text VN

rule uword_const_wide_leaf
  goals uword_const_wide
  op CONST
  pred WORDCONST
  kind none
  text VN

rule mul_widened_sword_const_native
  goals rewrite
  op *
  pred LONG
  left sword_wide
  right sword_const_wide
  kind none

rule mul_widened_uword_const_native
  goals rewrite
  op *
  pred LONG
  left uword_wide
  right uword_const_wide
  kind none

rule mul_widened_swords_native
  goals rewrite
  op *
  pred LONG
  left sword_wide
  right sword_wide
  kind none

rule mul_widened_uwords_native
  goals rewrite
  op *
  pred LONG
  left uword_wide
  right uword_wide
  kind none

# A long times a constant of magnitude below 100h: four byte products in
# line (57-longs.pat).
rule mul_long_byte_factor_native
  goals rewrite
  op *
  pred LONG BYTEFACTOR
  kind none

rule mul_long_byte_factor_assign_native
  goals rewrite
  op =*
  pred LONG BYTEFACTOR
  left long_mem
  kind none

rule mul_long_call
  goals rewrite
  op *
  pred LONG
  kind none
  code
  | [v ___WNON `(ul 0 ef2`ul`ul ] 
  text -> ( ___WNON (2 , -> L `ul -> R `ul `W9N

rule mul_long_assign_call
  goals rewrite
  op =*
  pred LLONG NOTFLOAT
  kind none
  code
  | [v ___WLON `(ul 0 ef2`ul`ul ] 
  text = L ( ___WLON (2 , -> L `ul -> R `ul ]

# Quotients and remainders of bytes and words by constants are worked out
# in line from the divisor's reciprocal (macro 40, arith.cpp): no call. An
# assignment form keeps its call where its target is no byte or word in
# memory that the sequence can read and then store.
rule div_mod_byte_const_native
  goals rewrite
  op / %
  pred ISBYTE DIVCONST
  kind none

rule div_mod_byte_const_assign_native
  goals rewrite
  op =/ =%
  pred ISBYTE DIVCONST
  left byte_lval
  kind none

rule div_mod_word_const_native
  goals rewrite
  op / %
  pred WORD DIVCONST
  kind none

rule div_mod_word_const_assign_native
  goals rewrite
  op =/ =%
  pred WORD DIVCONST
  left word_mem
  kind none

# Quotients and remainders, by signedness and width; the assignment forms
# store the routine's result back.

# Unsigned words and longs by ten, as decimal output divides them: routines
# without a division loop (div10.h), for a dividend that needs no rewriting
# itself. Other constants take the general routines.
goal const_ten

rule const_ten_leaf
  goals const_ten
  op CONST
  pred ISTEN
  kind none
  text VN

rule div_uword_ten_call
  goals rewrite
  op /
  pred UNSWORD
  left word_opnd
  right const_ten
  kind none
  code
  | [v ___lwdiv10 `(ui 0 ef1`ui ] 
  text ( ___lwdiv10 (1 -> L `ui ]

rule mod_uword_ten_call
  goals rewrite
  op %
  pred UNSWORD
  left word_opnd
  right const_ten
  kind none
  code
  | [v ___lwmod10 `(ui 0 ef1`ui ] 
  text ( ___lwmod10 (1 -> L `ui ]

rule div_ulong_ten_call
  goals rewrite
  op /
  pred UNSLONG
  left long_opnd
  right const_ten
  kind none
  code
  | [v ___lldiv10 `(ul 0 ef1`ul ] 
  text ( ___lldiv10 (1 -> L `ul ]

rule mod_ulong_ten_call
  goals rewrite
  op %
  pred UNSLONG
  left long_opnd
  right const_ten
  kind none
  code
  | [v ___llmod10 `(ul 0 ef1`ul ] 
  text ( ___llmod10 (1 -> L `ul ]

rule div_uword_ten_assign_call
  goals rewrite
  op =/
  pred LUNSWORD
  left word_opnd
  right const_ten
  kind none
  code
  | [v ___lwdiv10 `(ui 0 ef1`ui ] 
  text = L ( ___lwdiv10 (1 -> L `ui ]

rule mod_uword_ten_assign_call
  goals rewrite
  op =%
  pred LUNSWORD
  left word_opnd
  right const_ten
  kind none
  code
  | [v ___lwmod10 `(ui 0 ef1`ui ] 
  text = L ( ___lwmod10 (1 -> L `ui ]

rule div_ulong_ten_assign_call
  goals rewrite
  op =/
  pred LUNSLONG
  left long_opnd
  right const_ten
  kind none
  code
  | [v ___lldiv10 `(ul 0 ef1`ul ] 
  text = L ( ___lldiv10 (1 -> L `ul ]

rule mod_ulong_ten_assign_call
  goals rewrite
  op =%
  pred LUNSLONG
  left long_opnd
  right const_ten
  kind none
  code
  | [v ___llmod10 `(ul 0 ef1`ul ] 
  text = L ( ___llmod10 (1 -> L `ul ]

# Longs by other constants: the quotient from the divisor's reciprocal by
# ___lldivk (the high word of x m and a shift; signed: of |x|, the sign set
# again), the remainder x - q d by ___llmodk. Macro M of the rewrite text
# gives the constants: 0 the reciprocal, 1 its shift and signs, 2 the
# divisor's magnitude.
rule div_long_const_call
  goals rewrite
  op /
  pred LONG DIVCONST
  kind none
  code
  | [v ___lldivk `(ul 0 ef3`ul`ul`uc ] 
  text -> ( ___lldivk (3 , , -> L `ul -> M0N `ul -> M1N `uc `W9N

rule mod_long_const_call
  goals rewrite
  op %
  pred LONG DIVCONST
  kind none
  code
  | [v ___llmodk `(ul 0 ef4`ul`ul`uc`ul ] 
  text -> ( ___llmodk (4 , , , -> L `ul -> M0N `ul -> M1N `uc -> M2N `ul `W9N

rule div_long_const_assign_call
  goals rewrite
  op =/
  pred LLONG DIVCONST
  kind none
  code
  | [v ___lldivk `(ul 0 ef3`ul`ul`uc ] 
  text = L -> ( ___lldivk (3 , , -> L `ul -> M0N `ul -> M1N `uc `W9L

rule mod_long_const_assign_call
  goals rewrite
  op =%
  pred LLONG DIVCONST
  kind none
  code
  | [v ___llmodk `(ul 0 ef4`ul`ul`uc`ul ] 
  text = L -> ( ___llmodk (4 , , , -> L `ul -> M0N `ul -> M1N `uc -> M2N `ul `W9L

rule div_mod_ubyte_call
  goals rewrite
  op / %
  pred UNSBYTE
  kind none
  code
  | [v ___ANWNON `(uc 0 ef2`uc`uc ] 
  text ( ___ANWNON (2 , -> L `uc -> R `uc ]

rule div_mod_ubyte_assign_call
  goals rewrite
  op =/ =%
  pred LUNSBYTE
  kind none
  code
  | [v ___ALWLON `(uc 0 ef2`uc`uc ] 
  text = L ( ___ALWLON (2 , -> L `uc -> R `uc ]

rule div_mod_sbyte_call
  goals rewrite
  op / %
  pred SIGNBYTE
  kind none
  code
  | [v ___ANWNON `(c 0 ef2`c`c ] 
  text ( ___ANWNON (2 , -> L `c -> R `c ]

rule div_mod_sbyte_assign_call
  goals rewrite
  op =/ =%
  pred LSIGNBYTE
  kind none
  code
  | [v ___ALWLON `(c 0 ef2`c`c ] 
  text = L ( ___ALWLON (2 , -> L `c -> R `c ]

rule div_mod_uword_call
  goals rewrite
  op / %
  pred UNSWORD
  kind none
  code
  | [v ___ANWNON `(ui 0 ef2`ui`ui ] 
  text ( ___ANWNON (2 , -> L `ui -> R `ui ]

rule div_mod_uword_assign_call
  goals rewrite
  op =/ =%
  pred LUNSWORD
  kind none
  code
  | [v ___ALWLON `(ui 0 ef2`ui`ui ] 
  text = L ( ___ALWLON (2 , -> L `ui -> R `ui ]

rule div_mod_sword_call
  goals rewrite
  op / %
  pred SIGNWORD
  kind none
  code
  | [v ___ANWNON `(i 0 ef2`i`i ] 
  text ( ___ANWNON (2 , -> L `i -> R `i ]

rule div_mod_sword_assign_call
  goals rewrite
  op =/ =%
  pred LSIGNWORD
  kind none
  code
  | [v ___ALWLON `(i 0 ef2`i`i ] 
  text = L ( ___ALWLON (2 , -> L `i -> R `i ]

rule div_mod_utri_call
  goals rewrite
  op / %
  pred UNSIGNED TRIWORD
  kind none
  code
  | [v ___ANWNON `(um 0 ef2`um`um ] 
  text ( ___ANWNON (2 , -> L `um -> R `um ]

rule div_mod_utri_assign_call
  goals rewrite
  op =/ =%
  pred LUNSTRIWORD
  kind none
  code
  | [v ___ALWLON `(um 0 ef2`um`um ] 
  text = L ( ___ALWLON (2 , -> L `um -> R `um ]

rule div_mod_stri_call
  goals rewrite
  op / %
  pred SIGNED TRIWORD
  kind none
  code
  | [v ___ANWNON `(m 0 ef2`m`m ] 
  text ( ___ANWNON (2 , -> L `m -> R `m ]

rule div_mod_stri_assign_call
  goals rewrite
  op =/ =%
  pred LSIGNTRIWORD
  kind none
  code
  | [v ___ALWLON `(m 0 ef2`m`m ] 
  text = L ( ___ALWLON (2 , -> L `m -> R `m ]

rule div_mod_ulong_call
  goals rewrite
  op / %
  pred UNSLONG
  kind none
  code
  | [v ___ANWNON `(ul 0 ef2`ul`ul ] 
  text ( ___ANWNON (2 , -> L `ul -> R `ul ]

rule div_mod_ulong_assign_call
  goals rewrite
  op =/ =%
  pred LUNSLONG
  kind none
  code
  | [v ___ALWLON `(ul 0 ef2`ul`ul ] 
  text = L ( ___ALWLON (2 , -> L `ul -> R `ul ]

rule div_mod_slong_call
  goals rewrite
  op / %
  pred SIGNLONG
  kind none
  code
  | [v ___ANWNON `(l 0 ef2`l`l ] 
  text ( ___ANWNON (2 , -> L `l -> R `l ]

rule div_mod_slong_assign_call
  goals rewrite
  op =/ =%
  pred LSIGNLONG
  kind none
  code
  | [v ___ALWLON `(l 0 ef2`l`l ] 
  text = L ( ___ALWLON (2 , -> L `l -> R `l ]
