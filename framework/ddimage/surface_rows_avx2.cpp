// The AVX2 row walks; this file alone is compiled with -mavx2, and its table
// is used only on processors that report AVX2.
#if defined(__x86_64__)
#define SURFACE_ROWS_TABLE kAvx2Rows
#define SURFACE_ROWS_NAME "avx2"
#include "framework/ddimage/surface_rows.inc"
#endif
