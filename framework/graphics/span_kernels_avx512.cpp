// The AVX2 span kernels built again for processors with AVX-512 (F, VL, BW):
// the same 256-bit code, which there has 32 vector registers instead of 16,
// so the wide kernels keep their terms in registers. This file alone is
// compiled with those options, and its table is used only where the
// processor reports them.
#if defined(__x86_64__)
#define SPAN_VECTOR_BYTES 32
#define SPAN_FORM_TABLE kAvx512Table
#define SPAN_FORM_NAME "avx512"
#include "framework/graphics/span_kernels_simd.inc"
#endif
