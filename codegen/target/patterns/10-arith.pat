# Byte arithmetic in W.

rule add_w_const
  goals wreg_byte
  op +
  pred ISBYTE
  left wreg_byte
  right byte_const
  kind left
  flags left_into_wanted
  code
  | addlw R
  text L

# A constant plus a byte read through a pair: the byte into W, then the
# constant, where movlw / addwf would read the byte through the pair.
rule const_plus_held_offset
  goals wreg_byte
  op +
  pred ISBYTE
  left byte_const
  right held_offset_byte
  result wreg
  kind xreg
  flags xreg_used
  clobber status
  code
  | movlw low(VJ101)
  | movf SJ100+2,w
  | addlw L
  text XN

rule const_plus_fsr_byte
  goals wreg_byte
  op +
  pred ISBYTE
  left byte_const
  right fsr_byte
  result wreg
  kind xreg
  flags xreg_used right_uses_xy
  clobber status
  code
  | movf R,w
  | addlw L
  text XN

rule add_w_mem
  goals wreg_byte
  op +
  pred ISBYTE
  left wreg_byte
  right byte_opnd
  kind left
  flags left_into_wanted
  clobber status
  code
  | E1Raddwf (R)E2R,w
  text L

# A byte stepped by one as a statement: one instruction.
rule add_one_mem
  goals stmt
  op =+
  pred ISBYTE
  left byte_mem
  right @one
  kind none
  clobber status
  code
  | E1Lincf (L)E2L,f

rule sub_one_mem
  goals stmt
  op =-
  pred ISBYTE
  left byte_mem
  right @one
  kind none
  clobber status
  code
  | E1Ldecf (L)E2L,f

rule add_mem_w
  goals stmt
  op =+
  pred ISBYTE
  left byte_mem
  right wreg_byte
  kind none
  clobber status
  code
  | E1Laddwf (L)E2L,f

rule inc_mem
  goals stmt
  op ++
  pred ISBYTE
  left byte_mem
  right @one
  kind none
  clobber status
  code
  | E1Lincf (L)E2L,f

# A byte shifted in place by a constant count.
rule shift_right_byte
  goals stmt
  op =>>
  pred LBYTE
  left byte_mem
  right byte_const
  kind none
  clobber status
  code
  | E1LE16N

rule shift_left_byte
  goals stmt
  op =<<
  pred LBYTE
  left byte_mem
  right byte_const
  kind none
  clobber status
  code
  | E1LE16N

# Quotients and remainders by constants from the divisor's reciprocal
# (macro 40, arith.cpp), in W; the dividend is read where it is, so its
# own code may use W.
rule div_mod_byte_const
  goals wreg_byte
  op / %
  pred ISBYTE DIVCONST
  left byte_opnd
  right byte_const
  result wreg
  kind xreg
  flags xreg_used left_uses_xy
  clobber status prod
  code
  | E40N
  text XN

rule div_mod_byte_const_in_place
  goals stmt
  op =/ =%
  pred ISBYTE DIVCONST
  left byte_lval
  right byte_const
  kind none
  clobber status wreg prod
  code
  | E40N
  | E1Lmovwf (L)E2L
