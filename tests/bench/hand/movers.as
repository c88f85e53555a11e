; movers.c by hand: twelve 9-byte structures { s16 x, y; s8 dx, dy; u8
; colour; u16 turns } set up as the C does (x = i * 17, y = 150 - i * 11,
; dx = i * 3 - 17, dy = 5 - i, colour = i, turns = 0; the values kept as
; running sums), then 100 ticks of: x += dx, and when x < 0 || x > 200
; (one unsigned test: the high byte not 0, or the low byte above 200)
; dx = -dx, x += dx, turns++; the same for y, dy and 150; then the sums.
; In the tick loop FSR0 walks x and y, FSR1 dx and dy, and turns is
; reached at a constant distance from FSR1. All objects lie in the access
; bank, so stepping the FSRs never carries into their high bytes.
; gpsim 0.31 gives ADDWF through INDFn, POSTINCn, POSTDECn or PREINCn the
; byte last read or written through that FSR (or at the FSR when it was
; last written), not the byte at the new address: an ADDWF through an FSR
; follows a write of the FSR here, and y's low byte is added with ADDWFC
; after clearing the carry (one cycle an element that the chip would not
; need).
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
fsr1l	equ	0FE1h
plusw1	equ	0FE3h
preinc1	equ	0FE4h
postinc1 equ	0FE6h
indf1	equ	0FE7h
fsr0l	equ	0FE9h
plusw0	equ	0FEBh
preinc0	equ	0FECh
postinc0 equ	0FEEh
indf0	equ	0FEFh

MOVERS	equ	12
SIZE	equ	9		; x 0, y 2, dx 4, dy 5, colour 6, turns 7

	psect	rbss,class=COMRAM,space=1
	global	_o, _x_sum, _y_sum, _turns
_o:	ds	MOVERS * SIZE
_x_sum:	ds	2
_y_sum:	ds	2
_turns:	ds	2
left:	ds	1		; elements left
ticks:	ds	1		; ticks left
vx:	ds	1		; the set-up's running values
vy:	ds	1
vdx:	ds	1
vdy:	ds	1
col:	ds	1

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	lfsr	0, _o
	clrf	vx, c		; i * 17
	movlw	150		; 150 - i * 11
	movwf	vy, c
	movlw	-17		; i * 3 - 17
	movwf	vdx, c
	movlw	5		; 5 - i
	movwf	vdy, c
	clrf	col, c		; i
	movlw	MOVERS
	movwf	left, c
setup:
	movff	vx, postinc0	; x, 0 to 187
	clrf	postinc0, c
	movff	vy, postinc0	; y, 150 down to 29
	clrf	postinc0, c
	movff	vdx, postinc0
	movff	vdy, postinc0
	movff	col, postinc0
	clrf	postinc0, c	; turns
	clrf	postinc0, c
	movlw	17
	addwf	vx, f, c
	movlw	11
	subwf	vy, f, c
	movlw	3
	addwf	vdx, f, c
	decf	vdy, f, c
	incf	col, f, c
	decfsz	left, f, c
	bra	setup

	movlw	100
	movwf	ticks, c
tick:
	lfsr	0, _o		; FSR0 at o[i].x
	lfsr	1, _o+4		; FSR1 at o[i].dx
	movlw	MOVERS
	movwf	left, c
element:
	movf	indf1, w, c	; x += dx
	addwf	postinc0, f, c
	movlw	0
	btfsc	indf1, 7, c
	movlw	0FFh
	addwfc	indf0, f, c	; Z when x's high byte is 0
	bnz	turn_x		; x < 0 or x > 255
	movlw	-1
	movf	plusw0, w, c	; x's low byte
	sublw	200		; borrow when above 200
	bc	move_y
turn_x:
	negf	indf1, c	; dx = -dx
	decf	fsr0l, f, c	; back to x
	movf	indf1, w, c	; x += dx
	addwf	postinc0, f, c
	movlw	0
	btfsc	indf1, 7, c
	movlw	0FFh
	addwfc	indf0, f, c
	movlw	3		; turns++, three bytes past dx
	incf	plusw1, f, c
	movlw	4
	btfsc	status, 2, c
	incf	plusw1, f, c
move_y:
	movf	preinc1, w, c	; FSR1 at dy; y += dy
	bcf	status, 0, c	; (ADDWF would read x's high byte: see above)
	addwfc	preinc0, f, c	; FSR0 at y
	movlw	0
	btfsc	indf1, 7, c
	movlw	0FFh
	addwfc	preinc0, f, c	; Z when y's high byte is 0
	bnz	turn_y		; y < 0 or y > 255
	movlw	-1
	movf	plusw0, w, c
	sublw	150
	bc	next
turn_y:
	negf	indf1, c	; dy = -dy
	decf	fsr0l, f, c
	movf	indf1, w, c	; y += dy
	addwf	postinc0, f, c
	movlw	0
	btfsc	indf1, 7, c
	movlw	0FFh
	addwfc	indf0, f, c
	movlw	2		; turns++, two bytes past dy
	incf	plusw1, f, c
	movlw	3
	btfsc	status, 2, c
	incf	plusw1, f, c
next:
	movlw	SIZE - 3	; FSR0 from y's high byte to the next x
	addwf	fsr0l, f, c
	movlw	SIZE - 1	; FSR1 to the next dx
	addwf	fsr1l, f, c
	decfsz	left, f, c
	bra	element
	decfsz	ticks, f, c
	bra	tick

	clrf	vx, c		; sx, sy and n, kept in the set-up's registers
	clrf	vy, c
	clrf	vdx, c
	clrf	vdy, c
	clrf	col, c
	clrf	ticks, c
	lfsr	0, _o
	movlw	MOVERS
	movwf	left, c
sum:
	movf	postinc0, w, c	; sx += x
	addwf	vx, f, c
	movf	postinc0, w, c
	addwfc	vy, f, c
	movf	postinc0, w, c	; sy += y
	addwf	vdx, f, c
	movf	postinc0, w, c
	addwfc	vdy, f, c
	movf	postinc0, w, c	; past dx, dy and colour
	movf	postinc0, w, c
	movf	postinc0, w, c
	movf	postinc0, w, c	; n += turns
	addwf	col, f, c
	movf	postinc0, w, c
	addwfc	ticks, f, c
	decfsz	left, f, c
	bra	sum
	movff	vx, _x_sum
	movff	vy, _x_sum+1
	movff	vdx, _y_sum
	movff	vdy, _y_sum+1
	movff	col, _turns
	movff	ticks, _turns+1
	call	_bench_done
	goto	$

_bench_done:
	bra	$
