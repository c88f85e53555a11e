; fixfilt.c by hand: 40 inputs set up ((i & 8) ? 3000 - i * 50 :
; -2000 + i * 75, the products from the multiplier), each passed to fir()
; (a called routine: the delay line moved up by one, 7 moves as the C's
; loop, the input put in delay[0], then the 8 taps read from program
; memory, each times its delay as a signed 16x16 product, the data sheet's
; four 8x8 products with the sign corrections, summed in 32 bits; the top
; half returned); the outputs summed in 32 bits, the Q8.8 low-pass
; lp += ((y - lp) * 45) >> 8 (a 16x8 product, as 45 fits a byte) and the
; peak kept with a signed compare.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
wreg	equ	0FE8h
postinc0 equ	0FEEh
postdec0 equ	0FEDh
postdec1 equ	0FE5h
postinc2 equ	0FDEh
prodl	equ	0FF3h
prodh	equ	0FF4h
tablat	equ	0FF5h
tblptrl	equ	0FF6h
tblptrh	equ	0FF7h
tblptru	equ	0FF8h

	psect	rbss,class=COMRAM,space=1
	global	_fir_sum, _lp_last, _peak, _input, _delay
_fir_sum: ds	4
_lp_last: ds	2
_peak:	ds	2
_delay:	ds	16
x:	ds	2		; fir's argument
acc:	ds	4		; fir's sum; its top half is the result
tap:	ds	2
d:	ds	2		; a delay, the other factor
res:	ds	4		; one product
k:	ds	1
i:	ds	1
sum:	ds	4
lp:	ds	2
top:	ds	2
diff:	ds	2
step:	ds	3

	psect	bss,class=RAM,space=1
_input:	ds	80

	psect	smallconst,class=SMALLCONST,delta=1,reloc=2
	global	_taps
_taps:	dw	-2400, 4600, 10400, 18200, 18200, 10400, 4600, -2400

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	lfsr	0, _input	; input[i]
	clrf	i, c
setup:
	movf	i, w, c
	btfss	i, 3, c
	bra	setup_rise
	mullw	50		; 3000 - i * 50
	movf	prodl, w, c
	sublw	low 3000
	movwf	postinc0, c
	movlw	high 3000
	subfwb	prodh, w, c
	movwf	postinc0, c
	bra	setup_next
setup_rise:
	mullw	75		; -2000 + i * 75
	movlw	low -2000
	addwf	prodl, w, c
	movwf	postinc0, c
	movlw	high -2000
	addwfc	prodh, w, c
	movwf	postinc0, c
setup_next:
	incf	i, f, c
	movlw	40
	cpfseq	i, c
	bra	setup

	clrf	sum, c
	clrf	sum+1, c
	clrf	sum+2, c
	clrf	sum+3, c
	clrf	lp, c
	clrf	lp+1, c
	clrf	top, c		; -32768
	movlw	80h
	movwf	top+1, c
	clrf	tblptru, c
	lfsr	2, _input
	movlw	40
	movwf	i, c
filter:
	movff	postinc2, x	; y = fir(input[i]), in acc+2
	movff	postinc2, x+1
	call	fir
	movf	acc+2, w, c	; sum += y
	addwf	sum, f, c
	movf	acc+3, w, c
	addwfc	sum+1, f, c
	movlw	0
	btfsc	acc+3, 7, c
	movlw	0FFh
	addwfc	sum+2, f, c
	addwfc	sum+3, f, c
	movf	lp, w, c	; diff = y - lp
	subwf	acc+2, w, c
	movwf	diff, c
	movf	lp+1, w, c
	subwfb	acc+3, w, c
	movwf	diff+1, c
	movf	diff, w, c	; step = diff * 45, signed 16 by 8
	mullw	45
	movff	prodl, step
	movff	prodh, step+1
	movf	diff+1, w, c
	mullw	45
	movf	prodl, w, c
	addwf	step+1, f, c
	movlw	0
	addwfc	prodh, w, c
	btfsc	diff+1, 7, c
	addlw	-45
	movwf	step+2, c
	movf	step+1, w, c	; lp += step >> 8
	addwf	lp, f, c
	movf	step+2, w, c
	addwfc	lp+1, f, c
	movf	lp, w, c	; if (lp > top) top = lp: top - lp below 0
	subwf	top, w, c
	movf	lp+1, w, c
	subwfb	top+1, w, c
	bov	filter_ov
	bnn	filter_next
	bra	filter_top
filter_ov:
	bn	filter_next
filter_top:
	movff	lp, top
	movff	lp+1, top+1
filter_next:
	decfsz	i, f, c
	bra	filter

	movff	sum, _fir_sum
	movff	sum+1, _fir_sum+1
	movff	sum+2, _fir_sum+2
	movff	sum+3, _fir_sum+3
	movff	lp, _lp_last
	movff	lp+1, _lp_last+1
	movff	top, _peak
	movff	top+1, _peak+1
	call	_bench_done
	goto	$

; acc+3:acc+2 = fir(x)
fir:
	clrf	acc, c
	clrf	acc+1, c
	clrf	acc+2, c
	clrf	acc+3, c
	lfsr	0, _delay+15	; delay[k] = delay[k - 1], k = 7 down to 1
	lfsr	1, _delay+13
	movlw	7
	movwf	k, c
fir_move:
	movff	postdec1, postdec0
	movff	postdec1, postdec0
	decfsz	k, f, c
	bra	fir_move
	movff	x, _delay	; delay[0] = x
	movff	x+1, _delay+1
	movlw	low _taps	; acc += taps[k] * delay[k], k = 0..7
	movwf	tblptrl, c
	movlw	high _taps
	movwf	tblptrh, c
	lfsr	0, _delay
	movlw	8
	movwf	k, c
fir_tap:
	tblrd	*+
	movff	tablat, tap
	tblrd	*+
	movff	tablat, tap+1
	movff	postinc0, d
	movff	postinc0, d+1
	movf	tap, w, c	; res = tap * d, signed
	mulwf	d, c
	movff	prodl, res
	movff	prodh, res+1
	movf	tap+1, w, c
	mulwf	d+1, c
	movff	prodl, res+2
	movff	prodh, res+3
	movf	tap, w, c
	mulwf	d+1, c
	movf	prodl, w, c
	addwf	res+1, f, c
	movf	prodh, w, c
	addwfc	res+2, f, c
	movlw	0
	addwfc	res+3, f, c
	movf	tap+1, w, c
	mulwf	d, c
	movf	prodl, w, c
	addwf	res+1, f, c
	movf	prodh, w, c
	addwfc	res+2, f, c
	movlw	0
	addwfc	res+3, f, c
	btfss	d+1, 7, c
	bra	fir_d_positive
	movf	tap, w, c
	subwf	res+2, f, c
	movf	tap+1, w, c
	subwfb	res+3, f, c
fir_d_positive:
	btfss	tap+1, 7, c
	bra	fir_add
	movf	d, w, c
	subwf	res+2, f, c
	movf	d+1, w, c
	subwfb	res+3, f, c
fir_add:
	movf	res, w, c
	addwf	acc, f, c
	movf	res+1, w, c
	addwfc	acc+1, f, c
	movf	res+2, w, c
	addwfc	acc+2, f, c
	movf	res+3, w, c
	addwfc	acc+3, f, c
	decfsz	k, f, c
	bra	fir_tap
	return

_bench_done:
	bra	$
