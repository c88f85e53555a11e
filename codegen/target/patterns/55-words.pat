# Words: sums and differences built in PROD, stores of PROD, compound
# assignments in place, and compares. A word compare subtracts with the
# borrow through both bytes, so the carry and, with OV folded in, N hold the
# unsigned and signed results as for bytes; equality ORs the bytes' XORs.

goal word_reg

rule add_word_const
  goals word_reg
  op +
  pred WORD
  left word_opnd
  right word_imm
  result prod
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Laddwf (~0/2L)E2L,w
  | movwf prodl,c
  | movlw ~1/2R
  | E1Laddwfc (~1/2L)E2L,w
  | movwf prodh,c
  text XN

rule add_words
  goals word_reg
  op +
  pred WORD
  left word_opnd
  right word_opnd
  result prod
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Laddwf (~0/2L)E2L,w
  | movwf prodl,c
  | E1Rmovf (~1/2R)E2R,w
  | E1Laddwfc (~1/2L)E2L,w
  | movwf prodh,c
  text XN

rule sub_words
  goals word_reg
  op -
  pred WORD
  left word_opnd
  right word_opnd
  result prod
  kind xreg
  flags xreg_used
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lsubwf (~0/2L)E2L,w
  | movwf prodl,c
  | E1Rmovf (~1/2R)E2R,w
  | E1Lsubwfb (~1/2L)E2L,w
  | movwf prodh,c
  text XN

rule store_word_reg
  goals stmt
  op =
  pred WORD
  left word_mem
  right word_reg
  kind none
  code
  | movff ~0/2R,~0/2L
  | movff ~1/2R,~1/2L

rule add_one_word
  goals stmt
  op =+
  pred WORD
  left word_mem
  right @one
  kind none
  clobber status
  code
  | E1Linfsnz (~0/2L)E2L,f
  | E1Lincf (~1/2L)E2L,f

# The borrow of the low byte's step comes off the high byte.
rule sub_one_word
  goals stmt
  op =-
  pred WORD
  left word_mem
  right @one
  kind none
  clobber status wreg
  code
  | E1Ldecf (~0/2L)E2L,f
  | movlw 0
  | E1Lsubwfb (~1/2L)E2L,f

# An unsigned byte added to a word in place: the carry into the high byte.
rule add_ubyte_word_in_place
  goals stmt
  op =+
  pred WORD
  left word_mem
  right wreg_index
  kind none
  clobber status wreg
  code
  | E1Laddwf (~0/2L)E2L,f
  | movlw 0
  | E1Laddwfc (~1/2L)E2L,f

# A signed byte added to a word in place: a negative one takes one off the
# high byte first (adds one for a difference), so that the low byte's carry
# can still be added after it, and no sign byte is made.
rule add_sbyte_word_in_place
  goals stmt
  op =+
  pred WORD
  left word_mem
  right sext_wreg
  kind none
  clobber status wreg
  code
  | E1Lbtfsc wreg,7,c
  | decf (~1/2L)E2L,f
  | addwf (~0/2L)E2L,f
  | movlw 0
  | addwfc (~1/2L)E2L,f

rule sub_sbyte_word_in_place
  goals stmt
  op =-
  pred WORD
  left word_mem
  right sext_wreg
  kind none
  clobber status wreg
  code
  | E1Lbtfsc wreg,7,c
  | incf (~1/2L)E2L,f
  | subwf (~0/2L)E2L,f
  | movlw 0
  | subwfb (~1/2L)E2L,f

rule add_word_const_in_place
  goals stmt
  op =+
  pred WORD
  left word_mem
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Laddwf (~0/2L)E2L,f
  | movlw ~1/2R
  | E1Laddwfc (~1/2L)E2L,f

rule add_word_mem_in_place
  goals stmt
  op =+
  pred WORD
  left word_mem
  right word_mem
  kind none
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Laddwf (~0/2L)E2L,f
  | E1Rmovf (~1/2R)E2R,w
  | E1Laddwfc (~1/2L)E2L,f

rule sub_word_const_in_place
  goals stmt
  op =-
  pred WORD
  left word_mem
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Lsubwf (~0/2L)E2L,f
  | movlw ~1/2R
  | E1Lsubwfb (~1/2L)E2L,f

rule sub_word_mem_in_place
  goals stmt
  op =-
  pred WORD
  left word_mem
  right word_mem
  kind none
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lsubwf (~0/2L)E2L,f
  | E1Rmovf (~1/2R)E2R,w
  | E1Lsubwfb (~1/2L)E2L,f

rule inc_word
  goals stmt
  op ++
  pred WORD
  left word_mem
  right @one
  kind none
  clobber status
  code
  | E1Linfsnz (~0/2L)E2L,f
  | E1Lincf (~1/2L)E2L,f

rule uword_lt_const
  goals c_clear
  op <
  pred LUNSWORD
  left word_opnd
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Lsubwf (~0/2L)E2L,w
  | movlw ~1/2R
  | E1Lsubwfb (~1/2L)E2L,w
  text status,0

rule uword_lt_mem
  goals c_clear
  op <
  pred LUNSWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lsubwf (~0/2L)E2L,w
  | E1Rmovf (~1/2R)E2R,w
  | E1Lsubwfb (~1/2L)E2L,w
  text status,0

rule uword_ge_const
  goals c_set
  op >=
  pred LUNSWORD
  left word_opnd
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Lsubwf (~0/2L)E2L,w
  | movlw ~1/2R
  | E1Lsubwfb (~1/2L)E2L,w
  text status,0

rule uword_ge_mem
  goals c_set
  op >=
  pred LUNSWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lsubwf (~0/2L)E2L,w
  | E1Rmovf (~1/2R)E2R,w
  | E1Lsubwfb (~1/2L)E2L,w
  text status,0

rule uword_gt_mem
  goals c_clear
  op >
  pred LUNSWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Lmovf (~0/2L)E2L,w
  | E1Rsubwf (~0/2R)E2R,w
  | E1Lmovf (~1/2L)E2L,w
  | E1Rsubwfb (~1/2R)E2R,w
  text status,0

rule uword_le_mem
  goals c_set
  op <=
  pred LUNSWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Lmovf (~0/2L)E2L,w
  | E1Rsubwf (~0/2R)E2R,w
  | E1Lmovf (~1/2L)E2L,w
  | E1Rsubwfb (~1/2R)E2R,w
  text status,0

rule sword_lt_const
  goals n_set
  op <
  pred LSIGNWORD
  left word_opnd
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Lsubwf (~0/2L)E2L,w
  | movlw ~1/2R
  | E1Lsubwfb (~1/2L)E2L,w
  | btfsc status,3
  | xorlw 080h
  text status,4

rule sword_lt_mem
  goals n_set
  op <
  pred LSIGNWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lsubwf (~0/2L)E2L,w
  | E1Rmovf (~1/2R)E2R,w
  | E1Lsubwfb (~1/2L)E2L,w
  | btfsc status,3
  | xorlw 080h
  text status,4

rule sword_ge_const
  goals n_clear
  op >=
  pred LSIGNWORD
  left word_opnd
  right word_imm
  kind none
  clobber status wreg
  code
  | movlw ~0/2R
  | E1Lsubwf (~0/2L)E2L,w
  | movlw ~1/2R
  | E1Lsubwfb (~1/2L)E2L,w
  | btfsc status,3
  | xorlw 080h
  text status,4

rule sword_ge_mem
  goals n_clear
  op >=
  pred LSIGNWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lsubwf (~0/2L)E2L,w
  | E1Rmovf (~1/2R)E2R,w
  | E1Lsubwfb (~1/2L)E2L,w
  | btfsc status,3
  | xorlw 080h
  text status,4

rule sword_gt_mem
  goals n_set
  op >
  pred LSIGNWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Lmovf (~0/2L)E2L,w
  | E1Rsubwf (~0/2R)E2R,w
  | E1Lmovf (~1/2L)E2L,w
  | E1Rsubwfb (~1/2R)E2R,w
  | btfsc status,3
  | xorlw 080h
  text status,4

rule sword_le_mem
  goals n_clear
  op <=
  pred LSIGNWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg
  code
  | E1Lmovf (~0/2L)E2L,w
  | E1Rsubwf (~0/2R)E2R,w
  | E1Lmovf (~1/2L)E2L,w
  | E1Rsubwfb (~1/2R)E2R,w
  | btfsc status,3
  | xorlw 080h
  text status,4

# A word against zero: its bytes ORed together set Z.
rule word_eq_zero
  goals z_set
  op ==
  pred LWORD
  left word_opnd
  right @zero
  kind none
  clobber status wreg
  code
  | E1Lmovf (~0/2L)E2L,w
  | E1Liorwf (~1/2L)E2L,w
  text status,2

rule word_ne_zero
  goals z_clear
  op !=
  pred LWORD
  left word_opnd
  right @zero
  kind none
  clobber status wreg
  code
  | E1Lmovf (~0/2L)E2L,w
  | E1Liorwf (~1/2L)E2L,w
  text status,2

rule word_eq_const
  goals z_set
  op ==
  pred LWORD
  left word_opnd
  right word_imm
  kind none
  clobber status wreg prod
  code
  | movlw ~0/2R
  | E1Lxorwf (~0/2L)E2L,w
  | movwf prodl,c
  | movlw ~1/2R
  | E1Lxorwf (~1/2L)E2L,w
  | iorwf prodl,w,c
  text status,2

rule word_eq_mem
  goals z_set
  op ==
  pred LWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg prod
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lxorwf (~0/2L)E2L,w
  | movwf prodl,c
  | E1Rmovf (~1/2R)E2R,w
  | E1Lxorwf (~1/2L)E2L,w
  | iorwf prodl,w,c
  text status,2

rule word_ne_const
  goals z_clear
  op !=
  pred LWORD
  left word_opnd
  right word_imm
  kind none
  clobber status wreg prod
  code
  | movlw ~0/2R
  | E1Lxorwf (~0/2L)E2L,w
  | movwf prodl,c
  | movlw ~1/2R
  | E1Lxorwf (~1/2L)E2L,w
  | iorwf prodl,w,c
  text status,2

rule word_ne_mem
  goals z_clear
  op !=
  pred LWORD
  left word_opnd
  right word_opnd
  kind none
  clobber status wreg prod
  code
  | E1Rmovf (~0/2R)E2R,w
  | E1Lxorwf (~0/2L)E2L,w
  | movwf prodl,c
  | E1Rmovf (~1/2R)E2R,w
  | E1Lxorwf (~1/2L)E2L,w
  | iorwf prodl,w,c
  text status,2

# x = -x, in place.
rule negate_word_in_place
  goals stmt
  op =
  pred WORD SAMEID
  left word_mem
  right @negated_word
  kind none
  clobber status
  code
  | E1Lnegf (~0/2L)E2L
  | comf (~1/2L)E2L,f
  | btfsc status,0,c
  | incf (~1/2L)E2L,f


# Two unsigned bytes widened to words: the whole product in PROD. The
# left may use PROD (a call's value): only the MULWF, after it, writes it.
rule mul_widened_bytes
  goals word_reg
  op *
  pred WORD
  left wreg_index
  right ubyte_wide
  result prod
  kind xreg
  flags xreg_used left_uses_xy
  code
  | E1Rmulwf (R)E2R
  text XN

# A signed byte widened, in W, times a word constant or another word
# (macro 48): the products of the byte read unsigned, less the word's low
# byte from the high byte where the byte is negative; ahead of the rule
# for constants below 100h, which would widen the byte into a temporary.
rule mul_widened_sbyte_word_const
  goals word_tmp
  op *
  pred WORD
  left sext_wreg
  right word_const
  result TEMP5
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E48N
  text XN

rule mul_widened_sbyte_word
  goals word_tmp
  op *
  pred WORD
  left sext_wreg
  right word_opnd
  result TEMP5
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E48N
  text XN

# A word times a constant below 100h: two byte products, the high byte's
# added into the high byte of the low byte's. The operand is read whole
# before the first product, so that it may be the one in PROD.
rule mul_word_byte_const
  goals word_tmp
  op *
  pred WORD
  left word_opnd
  right ubyte_const_wide
  result TEMP2
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | movff ~0/2L,~0/2XN
  | E1Lmovf (~1/2L)E2L,w
  | mullw R
  | movff prodl,~1/2XN
  | E1Nmovf (~0/2XN)E2N,w
  | mullw R
  | movff prodl,~0/2XN
  | movf prodh,w
  | E1Naddwf (~1/2XN)E2N,f
  text XN

# An unsigned byte widened, in W, times a word constant or another word
# (macro 47): its high byte is 0, so two byte products at most, a high
# byte of 0, 1 or 0FFh none. A word in PROD is read out first.
rule mul_widened_byte_word_const
  goals word_tmp
  op *
  pred WORD
  left wreg_index
  right word_const
  result TEMP2
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E47N
  text XN

rule mul_widened_byte_word
  goals word_tmp
  op *
  pred WORD
  left wreg_index
  right word_opnd
  result TEMP4
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E47N
  text XN

# The low word of the product of two words (macro 46): a0 b0 with the low
# bytes of a0 b1 and a1 b0 added into its high byte; x *= y stores it.
rule mul_words
  goals word_tmp
  op *
  pred WORD
  left word_opnd
  right word_opnd
  result TEMP4
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E46N
  text XN

rule mul_words_in_place
  goals stmt
  op =*
  pred LWORD
  left word_mem
  right word_opnd
  result TEMP4
  kind none
  flags xreg_used
  clobber status wreg prod
  code
  | E46N
  | movff ~0/2XN,~0/2L
  | movff ~1/2XN,~1/2L

# The same by a constant.
rule mul_widened_byte_const
  goals word_reg
  op *
  pred WORD
  left wreg_index
  right ubyte_const_wide
  result prod
  kind xreg
  flags xreg_used left_uses_xy
  code
  | mullw R
  text XN

# Quotients and remainders by constants from the divisor's reciprocal
# (macro 40, arith.cpp): the word in the node's temporary, whose bytes past
# the word are the sequence's own; the dividend is read where it is, so it
# may not be the product in PROD.
rule div_mod_uword_const_mem
  goals word_tmp
  op / %
  pred UNSWORD DIVCONST
  left word_mem
  right word_const
  result TEMP3
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E40N
  text XN

rule div_mod_uword_const_tmp
  goals word_tmp
  op / %
  pred UNSWORD DIVCONST
  left word_tmp
  right word_const
  result TEMP3
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E40N
  text XN

rule div_mod_uword_const_in_place
  goals stmt
  op =/ =%
  pred LUNSWORD DIVCONST
  left word_mem
  right word_const
  result TEMP3
  kind none
  flags xreg_used
  clobber status wreg prod
  code
  | E40N
  | movff ~0/2XN,~0/2L
  | movff ~1/2XN,~1/2L

rule div_mod_sword_const_mem
  goals word_tmp
  op / %
  pred SIGNWORD DIVCONST
  left word_mem
  right word_const
  result TEMP5
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E40N
  text XN

rule div_mod_sword_const_tmp
  goals word_tmp
  op / %
  pred SIGNWORD DIVCONST
  left word_tmp
  right word_const
  result TEMP5
  kind xreg
  flags xreg_used
  clobber status wreg prod
  code
  | E40N
  text XN

rule div_mod_sword_const_in_place
  goals stmt
  op =/ =%
  pred LSIGNWORD DIVCONST
  left word_mem
  right word_const
  result TEMP5
  kind none
  flags xreg_used
  clobber status wreg prod
  code
  | E40N
  | movff ~0/2XN,~0/2L
  | movff ~1/2XN,~1/2L

# A constant combined with the object in place byte by byte as its bytes
# ask (macro 43): bytes it leaves as they are skipped, clrf, setf, comf,
# incf or decf where they do it, W loaded only with a new byte.
rule word_op_literal_in_place
  goals stmt
  op =+ =- =& =| =^
  pred WORD
  left word_mem
  right word_const
  kind none
  clobber status wreg
  code
  | E43N
