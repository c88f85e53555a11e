; float.c (built with --double=32, float as IEEE single) by hand: 32
; steps of the low-pass y += (100 - y) * 0.125, y / 10 through poly()
; (Horner: ((0.002 x - 0.05) x + 1.5) x + 20, a called routine), the
; product with 10 turned into an integer. The float routines are called
; as the C's library routines are: fadd, fsub, fmul and fdiv take A and B
; (B is destroyed) and leave A, rounded to the nearest (ties to even);
; ftoi turns A into a 16-bit integer, truncating. They take 0 as 0 and
; treat denormals as 0, and do not make infinities or NaNs (the kernel
; reaches none), as a control program's float routines commonly do. The
; constants are the IEEE single values of the C's literals; the results
; go to filtered, linearised and reading as the C writes them.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
wreg	equ	0FE8h
prodl	equ	0FF3h
prodh	equ	0FF4h

	psect	rbss,class=COMRAM,space=1
	global	_filtered, _linearised, _reading
_filtered: ds	4
_linearised: ds	4
_reading: ds	2
fa0:	ds	1		; A: operand and result
fa1:	ds	1
fa2:	ds	1
fa3:	ds	1
fb0:	ds	1		; B: the other operand
fb1:	ds	1
fb2:	ds	1
fb3:	ds	1
ma0:	ds	1		; the working mantissa: ma3:ma2:ma1, ma0 the
ma1:	ds	1		; bits below it (rounding, the sticky bit in
ma2:	ds	1		; bit 0); fmul's product p5..p2 is the same
ma3:	ds	1		; four bytes
mb0:	ds	1		; fadd's aligned second mantissa
mb1:	ds	1
mb2:	ds	1
mb3:	ds	1
p0:	ds	1		; fmul's product, low bytes
p1:	ds	1
r0:	ds	1		; fdiv's remainder
r1:	ds	1
r2:	ds	1
r3:	ds	1
t0:	ds	1
t1:	ds	1
t2:	ds	1
ea:	ds	1		; A's exponent, then the result's
eh:	ds	1		; its high byte in fmul and fdiv
eb:	ds	1
st:	ds	1		; bits shifted out in fadd's alignment
cnt:	ds	1
px0:	ds	1		; poly's x
px1:	ds	1
px2:	ds	1
px3:	ds	1
y0:	ds	1		; main's y
y1:	ds	1
y2:	ds	1
y3:	ds	1
i:	ds	1

p2	equ	ma0
p3	equ	ma1
p4	equ	ma2
p5	equ	ma3

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	clrf	y0, c		; y = 0
	clrf	y1, c
	clrf	y2, c
	clrf	y3, c
	movlw	32
	movwf	i, c
filter:
	movlw	000h		; y += (100 - y) * 0.125
	movwf	fa0, c
	movlw	000h
	movwf	fa1, c
	movlw	0C8h
	movwf	fa2, c
	movlw	042h
	movwf	fa3, c
	movff	y0, fb0
	movff	y1, fb1
	movff	y2, fb2
	movff	y3, fb3
	call	fsub
	movlw	000h
	movwf	fb0, c
	movlw	000h
	movwf	fb1, c
	movlw	000h
	movwf	fb2, c
	movlw	03Eh
	movwf	fb3, c
	call	fmul
	movff	y0, fb0
	movff	y1, fb1
	movff	y2, fb2
	movff	y3, fb3
	call	fadd
	movff	fa0, y0
	movff	fa1, y1
	movff	fa2, y2
	movff	fa3, y3
	decfsz	i, f, c
	bra	filter
	movff	y0, _filtered
	movff	y1, _filtered+1
	movff	y2, _filtered+2
	movff	y3, _filtered+3
	movff	y0, fa0
	movff	y1, fa1
	movff	y2, fa2
	movff	y3, fa3
	movlw	000h		; linearised = poly(y / 10)
	movwf	fb0, c
	movlw	000h
	movwf	fb1, c
	movlw	020h
	movwf	fb2, c
	movlw	041h
	movwf	fb3, c
	call	fdiv
	call	poly
	movff	fa0, _linearised
	movff	fa1, _linearised+1
	movff	fa2, _linearised+2
	movff	fa3, _linearised+3
	movff	_linearised, fa0
	movff	_linearised+1, fa1
	movff	_linearised+2, fa2
	movff	_linearised+3, fa3
	movlw	000h		; reading = (int)(linearised * 10)
	movwf	fb0, c
	movlw	000h
	movwf	fb1, c
	movlw	020h
	movwf	fb2, c
	movlw	041h
	movwf	fb3, c
	call	fmul
	call	ftoi
	movff	fa0, _reading
	movff	fa1, _reading+1
	call	_bench_done
	goto	$

; A = poly(A) = ((0.002 x - 0.05) x + 1.5) x + 20
poly:
	movff	fa0, px0
	movff	fa1, px1
	movff	fa2, px2
	movff	fa3, px3
	movlw	06Fh
	movwf	fb0, c
	movlw	012h
	movwf	fb1, c
	movlw	003h
	movwf	fb2, c
	movlw	03Bh
	movwf	fb3, c
	call	fmul
	movlw	0CDh
	movwf	fb0, c
	movlw	0CCh
	movwf	fb1, c
	movlw	04Ch
	movwf	fb2, c
	movlw	03Dh
	movwf	fb3, c
	call	fsub
	movff	px0, fb0
	movff	px1, fb1
	movff	px2, fb2
	movff	px3, fb3
	call	fmul
	movlw	000h
	movwf	fb0, c
	movlw	000h
	movwf	fb1, c
	movlw	0C0h
	movwf	fb2, c
	movlw	03Fh
	movwf	fb3, c
	call	fadd
	movff	px0, fb0
	movff	px1, fb1
	movff	px2, fb2
	movff	px3, fb3
	call	fmul
	movlw	000h
	movwf	fb0, c
	movlw	000h
	movwf	fb1, c
	movlw	0A0h
	movwf	fb2, c
	movlw	041h
	movwf	fb3, c
	call	fadd
	return

fadd_b:				; (fadd: A is 0) A = B
	movff	fb0, fa0
	movff	fb1, fa1
	movff	fb2, fa2
	movff	fb3, fa3
	return

; A = A - B
fsub:
	btg	fb3, 7, c
; A = A + B
fadd:
	rlcf	fb2, w, c	; B's exponent
	rlcf	fb3, w, c
	movwf	eb, c
	btfsc	status, 2, c
	return			; B is 0: A
	rlcf	fa2, w, c	; A's exponent
	rlcf	fa3, w, c
	movwf	ea, c
	bz	fadd_b		; A is 0: B
	subwf	eb, w, c	; eb - ea
	bnc	fadd_order	; ea > eb
	bz	fadd_order
	movf	fa0, w, c	; eb > ea: A and B exchanged
	xorwf	fb0, w, c
	xorwf	fa0, f, c
	xorwf	fb0, f, c
	movf	fa1, w, c
	xorwf	fb1, w, c
	xorwf	fa1, f, c
	xorwf	fb1, f, c
	movf	fa2, w, c
	xorwf	fb2, w, c
	xorwf	fa2, f, c
	xorwf	fb2, f, c
	movf	fa3, w, c
	xorwf	fb3, w, c
	xorwf	fa3, f, c
	xorwf	fb3, f, c
	movf	ea, w, c
	xorwf	eb, w, c
	xorwf	ea, f, c
	xorwf	eb, f, c
fadd_order:
	movf	eb, w, c	; cnt = ea - eb, B's shift
	subwf	ea, w, c
	movwf	cnt, c
	movlw	26		; B below a quarter of A's last place: A
	cpfslt	cnt, c
	return
	movf	fa2, w, c	; the mantissas with their leading 1
	iorlw	80h
	movwf	ma3, c
	movff	fa1, ma2
	movff	fa0, ma1
	clrf	ma0, c
	movf	fb2, w, c
	iorlw	80h
	movwf	mb3, c
	movff	fb1, mb2
	movff	fb0, mb1
	clrf	mb0, c
	clrf	st, c
	movlw	8
fadd_bytes:
	cpfslt	cnt, c		; B shifted right by whole bytes
	bra	fadd_byte
	bra	fadd_bits
fadd_byte:
	movf	mb0, w, c
	iorwf	st, f, c
	movff	mb1, mb0
	movff	mb2, mb1
	movff	mb3, mb2
	clrf	mb3, c
	movlw	8
	subwf	cnt, f, c
	bra	fadd_bytes
fadd_bits:
	movf	cnt, f, c	; then by the bits left
	bz	fadd_aligned
fadd_bit:
	bcf	status, 0, c
	rrcf	mb3, f, c
	rrcf	mb2, f, c
	rrcf	mb1, f, c
	rrcf	mb0, f, c
	btfsc	status, 0, c
	bsf	st, 0, c
	decfsz	cnt, f, c
	bra	fadd_bit
fadd_aligned:
	movf	st, f, c	; what was shifted out, as the sticky bit
	btfss	status, 2, c
	bsf	mb0, 0, c
	movf	fa3, w, c	; signs alike: add, else subtract
	xorwf	fb3, w, c
	andlw	80h
	bnz	fadd_sub
	movf	mb0, w, c
	addwf	ma0, f, c
	movf	mb1, w, c
	addwfc	ma1, f, c
	movf	mb2, w, c
	addwfc	ma2, f, c
	movf	mb3, w, c
	addwfc	ma3, f, c
	bnc	round
	rrcf	ma3, f, c	; a carry out: one place right
	rrcf	ma2, f, c
	rrcf	ma1, f, c
	rrcf	ma0, f, c
	btfsc	status, 0, c
	bsf	ma0, 0, c
	incf	ea, f, c
	bra	round
fadd_sub:
	movf	mb0, w, c
	subwf	ma0, f, c
	movf	mb1, w, c
	subwfb	ma1, f, c
	movf	mb2, w, c
	subwfb	ma2, f, c
	movf	mb3, w, c
	subwfb	ma3, f, c
	bc	fadd_norm
	comf	ma3, f, c	; |B| > |A| (same exponents): negated, B's sign
	comf	ma2, f, c
	comf	ma1, f, c
	negf	ma0, c
	movlw	0
	addwfc	ma1, f, c
	addwfc	ma2, f, c
	addwfc	ma3, f, c
	btg	fa3, 7, c
fadd_norm:
	movf	ma0, w, c	; an exact 0
	iorwf	ma1, w, c
	iorwf	ma2, w, c
	iorwf	ma3, w, c
	bz	fzero
fadd_left:
	btfsc	ma3, 7, c	; shifted left until the leading 1 is on top
	bra	round
	bcf	status, 0, c
	rlcf	ma0, f, c
	rlcf	ma1, f, c
	rlcf	ma2, f, c
	rlcf	ma3, f, c
	decf	ea, f, c
	bra	fadd_left

; Rounding to the nearest, ties to even, by ma0; then A packed from the
; sign in fa3's bit 7, ea and ma3:ma2:ma1.
round:
	movlw	80h
	cpfslt	ma0, c		; below half: down
	bra	round_half
	bra	pack
round_half:
	cpfseq	ma0, c		; above half: up
	bra	round_up
	btfss	ma1, 0, c	; half: up when odd
	bra	pack
round_up:
	incf	ma1, f, c
	bnz	pack
	incf	ma2, f, c
	bnz	pack
	incf	ma3, f, c
	bnz	pack
	bsf	ma3, 7, c	; the mantissa doubled
	incf	ea, f, c
pack:
	movff	ma1, fa0
	movff	ma2, fa1
	movf	ma3, w, c
	andlw	7Fh
	btfsc	ea, 0, c
	iorlw	80h
	movwf	fa2, c
	rrcf	ea, w, c
	andlw	7Fh
	btfsc	fa3, 7, c
	iorlw	80h
	movwf	fa3, c
	return

fzero:
	clrf	fa0, c
	clrf	fa1, c
	clrf	fa2, c
	clrf	fa3, c
	return

; A = A * B
fmul:
	rlcf	fb2, w, c	; B's exponent
	rlcf	fb3, w, c
	movwf	eb, c
	bz	fzero
	rlcf	fa2, w, c	; A's exponent
	rlcf	fa3, w, c
	movwf	ea, c
	bz	fzero
	movf	fb3, w, c	; the sign
	xorwf	fa3, f, c
	clrf	eh, c		; eh:ea = ea + eb - 127
	movf	eb, w, c
	addwf	ea, f, c
	rlcf	eh, f, c
	movlw	127
	subwf	ea, f, c
	movlw	0
	subwfb	eh, f, c
	bn	fzero		; too small: 0
	movf	ea, w, c
	iorwf	eh, w, c
	bz	fzero
	bsf	fa2, 7, c	; the leading 1s
	bsf	fb2, 7, c
	movf	fa0, w, c	; p5..p0 = fa2:fa1:fa0 * fb2:fb1:fb0
	mulwf	fb0, c
	movff	prodl, p0
	movff	prodh, p1
	movf	fa1, w, c
	mulwf	fb1, c
	movff	prodl, p2
	movff	prodh, p3
	movf	fa2, w, c
	mulwf	fb2, c
	movff	prodl, p4
	movff	prodh, p5
	movf	fa0, w, c
	mulwf	fb1, c
	movf	prodl, w, c
	addwf	p1, f, c
	movf	prodh, w, c
	addwfc	p2, f, c
	movlw	0
	addwfc	p3, f, c
	addwfc	p4, f, c
	addwfc	p5, f, c
	movf	fa1, w, c
	mulwf	fb0, c
	movf	prodl, w, c
	addwf	p1, f, c
	movf	prodh, w, c
	addwfc	p2, f, c
	movlw	0
	addwfc	p3, f, c
	addwfc	p4, f, c
	addwfc	p5, f, c
	movf	fa0, w, c
	mulwf	fb2, c
	movf	prodl, w, c
	addwf	p2, f, c
	movf	prodh, w, c
	addwfc	p3, f, c
	movlw	0
	addwfc	p4, f, c
	addwfc	p5, f, c
	movf	fa2, w, c
	mulwf	fb0, c
	movf	prodl, w, c
	addwf	p2, f, c
	movf	prodh, w, c
	addwfc	p3, f, c
	movlw	0
	addwfc	p4, f, c
	addwfc	p5, f, c
	movf	fa1, w, c
	mulwf	fb2, c
	movf	prodl, w, c
	addwf	p3, f, c
	movf	prodh, w, c
	addwfc	p4, f, c
	movlw	0
	addwfc	p5, f, c
	movf	fa2, w, c
	mulwf	fb1, c
	movf	prodl, w, c
	addwf	p3, f, c
	movf	prodh, w, c
	addwfc	p4, f, c
	movlw	0
	addwfc	p5, f, c
	btfsc	p5, 7, c	; the product in [2, 4): one more in the exponent
	bra	fmul_top
	bcf	status, 0, c	; else the leading 1 shifted to the top
	rlcf	p0, f, c
	rlcf	p1, f, c
	rlcf	p2, f, c
	rlcf	p3, f, c
	rlcf	p4, f, c
	rlcf	p5, f, c
	decf	ea, f, c
fmul_top:
	incf	ea, f, c
	movf	p0, w, c	; p1:p0 as the sticky bit
	iorwf	p1, w, c
	btfss	status, 2, c
	bsf	p2, 0, c
	bra	round

; A = A / B (B not 0)
fdiv:
	rlcf	fa2, w, c	; A's exponent
	rlcf	fa3, w, c
	movwf	ea, c
	btfsc	status, 2, c
	bra	fzero
	rlcf	fb2, w, c	; B's exponent
	rlcf	fb3, w, c
	movwf	eb, c
	movf	fb3, w, c	; the sign
	xorwf	fa3, f, c
	clrf	eh, c		; eh:ea = ea - eb + 127
	movf	eb, w, c
	subwf	ea, f, c
	btfss	status, 0, c
	setf	eh, c
	movlw	127
	addwf	ea, f, c
	movlw	0
	addwfc	eh, f, c
	movf	fa2, w, c	; r3:r2:r1:r0 = A's mantissa, fb2:fb1:fb0 B's
	iorlw	80h
	movwf	r2, c
	movff	fa1, r1
	movff	fa0, r0
	clrf	r3, c
	bsf	fb2, 7, c
	movf	fb0, w, c	; A's mantissa below B's: doubled, the exponent less one
	subwf	r0, w, c
	movf	fb1, w, c
	subwfb	r1, w, c
	movf	fb2, w, c
	subwfb	r2, w, c
	bc	fdiv_range
	bcf	status, 0, c
	rlcf	r0, f, c
	rlcf	r1, f, c
	rlcf	r2, f, c
	rlcf	r3, f, c
	decf	ea, f, c
	movlw	0
	subwfb	eh, f, c
fdiv_range:
	btfsc	eh, 7, c	; too small: 0
	bra	fzero
	movf	ea, w, c
	iorwf	eh, w, c
	btfsc	status, 2, c
	bra	fzero
	movlw	25		; 24 quotient bits and the rounding bit
	movwf	cnt, c
fdiv_bit:
	movf	fb0, w, c	; r - B
	subwf	r0, w, c
	movwf	t0, c
	movf	fb1, w, c
	subwfb	r1, w, c
	movwf	t1, c
	movf	fb2, w, c
	subwfb	r2, w, c
	movwf	t2, c
	movlw	0
	subwfb	r3, w, c
	bnc	fdiv_shift	; B does not go: a 0 bit
	movwf	r3, c		; it goes: a 1 bit, r less B
	movff	t0, r0
	movff	t1, r1
	movff	t2, r2
fdiv_shift:
	rlcf	ma0, f, c	; the bit into ma3:ma2:ma1:ma0
	rlcf	ma1, f, c
	rlcf	ma2, f, c
	rlcf	ma3, f, c
	bcf	status, 0, c
	rlcf	r0, f, c
	rlcf	r1, f, c
	rlcf	r2, f, c
	rlcf	r3, f, c
	decfsz	cnt, f, c
	bra	fdiv_bit
	movlw	7		; the rounding bit to ma0's top
	movwf	cnt, c
fdiv_align:
	bcf	status, 0, c
	rlcf	ma0, f, c
	rlcf	ma1, f, c
	rlcf	ma2, f, c
	rlcf	ma3, f, c
	decfsz	cnt, f, c
	bra	fdiv_align
	movf	r0, w, c	; a remainder left as the sticky bit
	iorwf	r1, w, c
	iorwf	r2, w, c
	iorwf	r3, w, c
	btfss	status, 2, c
	bsf	ma0, 0, c
	bra	round

; fa1:fa0 = (int)A, truncated (A within the range of an int)
ftoi:
	rlcf	fa2, w, c	; the exponent
	rlcf	fa3, w, c
	movwf	ea, c
	movlw	127		; below 1: 0
	subwf	ea, w, c
	bnc	ftoi_zero
	sublw	23		; shifted right by 23 - (e - 127) places
	movwf	cnt, c
	bsf	fa2, 7, c
	movlw	8
	cpfslt	cnt, c
	bra	ftoi_byte
	bra	ftoi_bits
ftoi_byte:
	movff	fa1, fa0	; a whole byte first
	movff	fa2, fa1
	clrf	fa2, c
	subwf	cnt, f, c
ftoi_bits:
	movf	cnt, f, c
	bz	ftoi_sign
ftoi_bit:
	bcf	status, 0, c
	rrcf	fa2, f, c
	rrcf	fa1, f, c
	rrcf	fa0, f, c
	decfsz	cnt, f, c
	bra	ftoi_bit
ftoi_sign:
	btfss	fa3, 7, c
	return
	comf	fa1, f, c	; negative: the two's complement
	negf	fa0, c
	movlw	0
	addwfc	fa1, f, c
	return
ftoi_zero:
	clrf	fa0, c
	clrf	fa1, c
	return

_bench_done:
	bra	$
