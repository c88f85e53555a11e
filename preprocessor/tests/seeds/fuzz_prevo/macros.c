#define STR(x) #x
#define CAT(a, b) a ## b
#define F(x, ...) x + __VA_ARGS__
#if defined(FUZZ) && FUZZ > 0 && sizeof(int) == 2
int CAT(va, r) = F(1, 2, 3);
#elif 1 ? 2 : 3
char *s = STR(hello /* c */ world);
#else
#error no
#endif
#line 100 "other.c"
#pragma interrupt_level 1
#asm
  movlw 3
#endasm
??= define T 1
int x = __LINE__; /* comment
spanning */ int y;
