# Structures of more than four bytes, copied as a whole: both addresses in
# FSRs, the bytes moved through POSTINC in a loop counted in W. (Smaller
# ones move as the values of their size do.) A structure is returned in
# `structret`, from which the caller takes it at once.
#
# W counts at most 256 bytes: it is loaded with the size's low byte, and
# 0 counts 256. A larger object is moved in passes counted in PRODL: the
# first pass moves the low byte's count, every further pass 256 bytes, so
# high(size + 255) passes move the whole. Each copy has both forms; the
# single loop stays for the sizes one byte can count.

goal struct_fsr

rule struct_id_address
  goals struct_fsr
  op ID
  pred STRUCTURE ISRAM
  result class7
  kind xreg
  flags xreg_used
  code
  | lfsr ~XN,SN
  text X0N

rule struct_at_pointer
  goals struct_fsr
  op *U
  pred STRUCTURE
  left fsr_ptr
  kind left
  text L

rule struct_returned
  goals struct_fsr
  op (
  pred STRUCTURE
  left func_name
  right stmt
  result class7
  kind xreg
  flags call xreg_used
  clobber structret
  code
  | call L
  | lfsr ~XN,structret
  text X0N

# The same through a function pointer: the callee leaves it in the one
# structure return area either way.
rule struct_returned_through_pointer
  goals struct_fsr
  op (
  pred STRUCTURE
  left code_ptr
  right stmt
  result class7
  kind xreg
  flags call xreg_used
  clobber structret
  code
  | rcall uNN1
  | bra uNN2
  : uNN1:
  | E35Lmovff ~1/2L,pclath
  | E1Lmovf (~0/2L)E2L,w
  | movwf pcl,c
  : uNN2:
  | lfsr ~XN,structret
  text X0N

rule copy_struct_over_256
  goals stmt
  op =
  pred STRUCTURE OVER_256_BYTES
  left struct_fsr
  right struct_fsr
  kind none
  clobber wreg status prod
  code
  | movlw high(255+ZN)
  | movwf prodl,c
  | movlw low(ZN)
  : uNN1:
  | movff R+5,L+5
  | decfsz wreg,f,c
  | bra uNN1
  | decfsz prodl,f,c
  | bra uNN1

rule copy_struct
  goals stmt
  op =
  pred STRUCTURE !OVER_256_BYTES
  left struct_fsr
  right struct_fsr
  kind none
  clobber wreg status
  code
  | movlw low(ZN)
  : uNN1:
  | movff R+5,L+5
  | decfsz wreg,f,c
  | bra uNN1

# From program memory: the source read through TBLPTR.
goal code_object

rule code_object_id
  goals code_object
  op ID
  pred ISCODE
  kind none
  text SN

rule copy_struct_from_code_over_256
  goals stmt
  op =
  pred STRUCTURE OVER_256_BYTES
  left struct_fsr
  right code_object
  kind none
  clobber wreg status prod tblptr
  code
  | movlw low(SR)
  | movwf tblptrl,c
  | movlw high(SR)
  | movwf tblptrh,c
  | E27R
  | movlw high(255+ZN)
  | movwf prodl,c
  | movlw low(ZN)
  : uNN1:
  | tblrd *+
  | movff tablat,L+5
  | decfsz wreg,f,c
  | bra uNN1
  | decfsz prodl,f,c
  | bra uNN1
  | E10N

rule copy_struct_from_code
  goals stmt
  op =
  pred STRUCTURE !OVER_256_BYTES
  left struct_fsr
  right code_object
  kind none
  clobber wreg status tblptr
  code
  | movlw low(SR)
  | movwf tblptrl,c
  | movlw high(SR)
  | movwf tblptrh,c
  | E27R
  | movlw low(ZN)
  : uNN1:
  | tblrd *+
  | movff tablat,L+5
  | decfsz wreg,f,c
  | bra uNN1
  | E10N

# Through a pointer (an element of a const array) the same way, the
# address in TBLPTR.
goal code_object_at

rule code_object_at_pointer
  goals code_object_at
  op *U
  left rom_ptr
  kind left
  text L

rule copy_struct_from_code_pointer_over_256
  goals stmt
  op =
  pred STRUCTURE OVER_256_BYTES
  left struct_fsr
  right code_object_at
  kind none
  clobber wreg status prod tblptr
  code
  | movlw high(255+ZN)
  | movwf prodl,c
  | movlw low(ZN)
  : uNN1:
  | tblrd *+
  | movff tablat,L+5
  | decfsz wreg,f,c
  | bra uNN1
  | decfsz prodl,f,c
  | bra uNN1
  | E10N

rule copy_struct_from_code_pointer
  goals stmt
  op =
  pred STRUCTURE !OVER_256_BYTES
  left struct_fsr
  right code_object_at
  kind none
  clobber wreg status tblptr
  code
  | movlw low(ZN)
  : uNN1:
  | tblrd *+
  | movff tablat,L+5
  | decfsz wreg,f,c
  | bra uNN1
  | E10N

# Through a pointer that may point to RAM or to program memory: its value
# tells which (as for one byte, in 48-tables.pat), and the bytes come
# through a third FSR or through TBLPTR. The value is looked at in TBLPTR:
# an FSR keeps only 12 bits of it.
goal mixed_object_at

rule mixed_object_at_pointer
  goals mixed_object_at
  op *U
  left mixed_ptr
  kind left
  text L

rule copy_struct_from_mixed_pointer_over_256
  goals stmt
  op =
  pred STRUCTURE OVER_256_BYTES
  left struct_fsr
  right mixed_object_at
  second class7
  kind none
  clobber wreg status prod tblptr
  code
  | movff ~0/2R,tblptrl
  | movff ~1/2R,tblptrh
  | movlw high(255+ZN)
  | movwf prodl,c
  | movlw E34N
  | subwf tblptrh,w,c
  | movlw low(ZN)
  | bc uNN2
  | movff tblptrl,Y0N
  | movff tblptrh,Y1N
  : uNN1:
  | movff Y0N+5,L+5
  | decfsz wreg,f,c
  | bra uNN1
  | decfsz prodl,f,c
  | bra uNN1
  | bra uNN3
  : uNN2:
  | tblrd *+
  | movff tablat,L+5
  | decfsz wreg,f,c
  | bra uNN2
  | decfsz prodl,f,c
  | bra uNN2
  | E10N
  : uNN3:

rule copy_struct_from_mixed_pointer
  goals stmt
  op =
  pred STRUCTURE !OVER_256_BYTES
  left struct_fsr
  right mixed_object_at
  second class7
  kind none
  clobber wreg status tblptr
  code
  | movff ~0/2R,tblptrl
  | movff ~1/2R,tblptrh
  | movlw E34N
  | subwf tblptrh,w,c
  | movlw low(ZN)
  | bc uNN2
  | movff tblptrl,Y0N
  | movff tblptrh,Y1N
  : uNN1:
  | movff Y0N+5,L+5
  | decfsz wreg,f,c
  | bra uNN1
  | bra uNN3
  : uNN2:
  | tblrd *+
  | movff tablat,L+5
  | decfsz wreg,f,c
  | bra uNN2
  | E10N
  : uNN3:

rule return_struct_over_256
  goals stmt
  op )
  pred STRUCTURE OVER_256_BYTES
  left struct_fsr
  result class7
  kind xreg
  flags xreg_used
  clobber wreg status prod structret
  code
  | E7N
  | lfsr ~XN,structret
  | movlw high(255+ZN)
  | movwf prodl,c
  | movlw low(ZN)
  : uNN1:
  | movff L+5,X0N+5
  | decfsz wreg,f,c
  | bra uNN1
  | decfsz prodl,f,c
  | bra uNN1

rule return_struct
  goals stmt
  op )
  pred STRUCTURE !OVER_256_BYTES
  left struct_fsr
  result class7
  kind xreg
  flags xreg_used
  clobber wreg status structret
  code
  | E7N
  | lfsr ~XN,structret
  | movlw low(ZN)
  : uNN1:
  | movff L+5,X0N+5
  | decfsz wreg,f,c
  | bra uNN1

# A structure returned from program memory: read through TBLPTR into
# `structret`.
rule return_struct_from_code_over_256
  goals stmt
  op )
  pred STRUCTURE OVER_256_BYTES
  left code_object
  result class7
  kind xreg
  flags xreg_used
  clobber wreg status prod structret tblptr
  code
  | E7N
  | lfsr ~XN,structret
  | movlw low(SL)
  | movwf tblptrl,c
  | movlw high(SL)
  | movwf tblptrh,c
  | E27L
  | movlw high(255+ZN)
  | movwf prodl,c
  | movlw low(ZN)
  : uNN1:
  | tblrd *+
  | movff tablat,X0N+5
  | decfsz wreg,f,c
  | bra uNN1
  | decfsz prodl,f,c
  | bra uNN1
  | E10N

rule return_struct_from_code
  goals stmt
  op )
  pred STRUCTURE !OVER_256_BYTES
  left code_object
  result class7
  kind xreg
  flags xreg_used
  clobber wreg status structret tblptr
  code
  | E7N
  | lfsr ~XN,structret
  | movlw low(SL)
  | movwf tblptrl,c
  | movlw high(SL)
  | movwf tblptrh,c
  | E27L
  | movlw low(ZN)
  : uNN1:
  | tblrd *+
  | movff tablat,X0N+5
  | decfsz wreg,f,c
  | bra uNN1
  | E10N
