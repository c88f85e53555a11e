/* Structures of 300 bytes used as values: a member of a returned one, an
   assignment's value assigned again, and ?: choosing between two. */
struct S { unsigned char b[300]; };
struct S s1, s2, s3;
volatile unsigned char k, r[4];
struct S make(unsigned char v) { struct S x; unsigned int i; for (i = 0; i < 300; i++) x.b[i] = (unsigned char)(v + i); return x; }
void main(void) {
    unsigned int i;
    for (i = 0; i < 300; i++) s1.b[i] = (unsigned char)(i * 3);
    r[0] = make(5).b[k + 299];
    s3 = (s2 = s1);
    r[1] = s3.b[k + 299];
    r[2] = s2.b[k + 298];
    s2 = k ? s1 : make(1);
    r[3] = s2.b[k + 299];
    for (;;) continue;
}
