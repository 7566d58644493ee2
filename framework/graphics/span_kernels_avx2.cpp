// The AVX2 span kernels; this file alone is compiled with -mavx2, and its
// table is used only on processors that report AVX2.
#if defined(__x86_64__)
#define SPAN_VECTOR_BYTES 32
#define SPAN_FORM_TABLE kAvx2Table
#define SPAN_FORM_NAME "avx2"
#include "framework/graphics/span_kernels_simd.inc"
#endif
