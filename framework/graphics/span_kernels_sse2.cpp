// The SSE2 span kernels (the x86-64 baseline).
#if defined(__x86_64__)
#define SPAN_VECTOR_BYTES 16
#define SPAN_FORM_TABLE kSse2Table
#define SPAN_FORM_NAME "sse2"
#include "framework/graphics/span_kernels_simd.inc"
#endif
