; table.c by hand: sine(phase) for phase 0..63, a called routine taking
; the phase in W and returning in W: the quadrant's bit 0 folds the index
; (16 - i), the table in program memory is read through TBLPTR, and the
; quadrant's bit 1 negates the value (256 - v). main adds each value to
; wave_sum and keeps wave_min and wave_max, all three updated in memory as
; volatiles are.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
wreg	equ	0FE8h
tablat	equ	0FF5h
tblptrl	equ	0FF6h
tblptrh	equ	0FF7h
tblptru	equ	0FF8h

	psect	rbss,class=COMRAM,space=1
	global	_wave_sum, _wave_min, _wave_max
_wave_sum: ds	2
_wave_min: ds	1
_wave_max: ds	1
phase:	ds	1
v:	ds	1
ph:	ds	1		; sine's phase

	psect	smallconst,class=SMALLCONST,delta=1,reloc=2
	global	_quarter
_quarter:
	db	128, 140, 152, 165, 176, 188, 198, 208, 218, 226, 234, 240, 245, 250, 253, 254, 255

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	clrf	tblptru, c
	clrf	phase, c
	setf	_wave_min, c	; wave_min = 255
wave:
	movf	phase, w, c	; v = sine(phase)
	call	sine
	movwf	v, c
	addwf	_wave_sum, f, c	; wave_sum += v
	movlw	0
	addwfc	_wave_sum+1, f, c
	movf	_wave_min, w, c	; if (v < wave_min) wave_min = v
	cpfslt	v, c
	bra	no_min
	movff	v, _wave_min
no_min:
	movf	_wave_max, w, c	; if (v > wave_max) wave_max = v
	cpfsgt	v, c
	bra	no_max
	movff	v, _wave_max
no_max:
	incf	phase, f, c	; while (++phase < 64)
	movlw	63
	cpfsgt	phase, c
	bra	wave
	call	_bench_done
	goto	$

; W = sine(W)
sine:
	movwf	ph, c
	andlw	0Fh		; i = phase & 15
	btfsc	ph, 4, c	; if (q & 1) i = 16 - i
	sublw	16
	addlw	low _quarter	; quarter[i]
	movwf	tblptrl, c
	movlw	high _quarter
	btfsc	status, 0, c
	addlw	1
	movwf	tblptrh, c
	tblrd	*
	movf	tablat, w, c
	btfsc	ph, 5, c	; if (q & 2) 256 - quarter[i]
	negf	wreg, c
	return

_bench_done:
	bra	$
