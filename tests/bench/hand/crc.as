; crc.c by hand: the 64-byte buffer filled with i * 7 + 3 (a running sum in
; W), then crc8 (polynomial 07h) and crc16 (CCITT, 1021h) over it, each a
; called routine that takes the pointer in FSR0 and the count in W, reads
; one byte a step and runs the eight-step bit loop of the C: shift left,
; then the polynomial added when the bit shifted out was set. crc8 returns
; in W, crc16 in crc16_lo:crc16_hi; main stores them in the results.
	processor 18F452
	FNCONF	rparam,??,?

status	equ	0FD8h
postinc0 equ	0FEEh

	psect	rbss,class=COMRAM,space=1
	global	_buffer, _crc8_result, _crc16_result
_buffer: ds	64
_crc8_result: ds 1
_crc16_result: ds 2
count:	ds	1		; bytes left
bits:	ds	1		; k counted down
crc:	ds	1		; crc8's value
crc16_lo: ds	1		; crc16's value
crc16_hi: ds	1

	psect	text,class=CODE,delta=1,reloc=2
	global	_main, _bench_done
_main:
	lfsr	0, _buffer	; buffer[i] = i * 7 + 3
	movlw	64
	movwf	count, c
	movlw	3
fill:
	movwf	postinc0, c
	addlw	7
	decfsz	count, f, c
	bra	fill

	lfsr	0, _buffer
	movlw	64
	call	crc8
	movwf	_crc8_result, c
	lfsr	0, _buffer
	movlw	64
	call	crc16
	movff	crc16_lo, _crc16_result
	movff	crc16_hi, _crc16_result+1
	call	_bench_done
	goto	$

; W = crc8(FSR0, W): n is not 0 here, but the C tests it first as well.
crc8:
	movwf	count, c
	clrf	crc, c
	movf	count, f, c	; while (n != 0)
	bz	crc8_end
crc8_byte:
	movf	postinc0, w, c	; crc ^= *p++
	xorwf	crc, f, c
	movlw	8
	movwf	bits, c
	movlw	07h		; the polynomial, in W for the whole byte
crc8_bit:
	bcf	status, 0, c	; crc <<= 1, the old bit 7 in carry
	rlcf	crc, f, c
	btfsc	status, 0, c
	xorwf	crc, f, c
	decfsz	bits, f, c
	bra	crc8_bit
	decfsz	count, f, c
	bra	crc8_byte
crc8_end:
	movf	crc, w, c
	return

; crc16_hi:crc16_lo = crc16(FSR0, W)
crc16:
	movwf	count, c
	setf	crc16_lo, c
	setf	crc16_hi, c
	movf	count, f, c	; while (n != 0)
	bz	crc16_end
crc16_byte:
	movf	postinc0, w, c	; crc ^= *p++ << 8
	xorwf	crc16_hi, f, c
	movlw	8
	movwf	bits, c
crc16_bit:
	bcf	status, 0, c	; crc <<= 1, the old bit 15 in carry
	rlcf	crc16_lo, f, c
	rlcf	crc16_hi, f, c
	bnc	crc16_next
	movlw	21h		; crc ^= 1021h
	xorwf	crc16_lo, f, c
	movlw	10h
	xorwf	crc16_hi, f, c
crc16_next:
	decfsz	bits, f, c
	bra	crc16_bit
	decfsz	count, f, c
	bra	crc16_byte
crc16_end:
	return

_bench_done:
	bra	$
