/*
 * Reads JPEG data from an ImageSource into packed pixels, and writes such pixels to a JPEG file,
 * both through libjpeg. The library reports fatal errors through a callback that must not return,
 * so the callback jumps back to the setjmp in ReadJpeg or WriteJpeg, which then return false. The
 * public functions own the objects with destructors and the libjpeg structs, and release them
 * after either outcome. Input passes through PakSource, which refills a fixed buffer whenever the
 * library runs out of bytes.
 */
#include "framework/imagelib/jpeg_codec.h"
#include "platform/file_names.h"

#include <csetjmp>
#include <cstdio>
#include <memory>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace Quib::ImageLib {

namespace {

constexpr size_t kSourceBufferSize = 4096;

struct ErrorManager {
  // Must stay the first member, because the error callback casts the library's pointer to this
  // base back to the whole struct.
  jpeg_error_mgr base;
  jmp_buf jump;
};

// Returns to the reader's or writer's jump point instead of ending the process.
void JPEGErrorExit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  // The jump skips every frame in between, so no object with a destructor may live in them.
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Messages are not shown.
void SilentOutput(j_common_ptr) {}

struct PakSource {
  // Must stay first, as the callbacks cast cinfo->src back to PakSource.
  jpeg_source_mgr base;
  ImageSource* source;
  JOCTET* buffer;
  bool startOfFile;
};

void InitSource(j_decompress_ptr cinfo) {
  reinterpret_cast<PakSource*>(cinfo->src)->startOfFile = true;
}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<PakSource*>(cinfo->src);
  size_t got = src->source->Read(src->buffer, kSourceBufferSize);
  if (got == 0) {
    // No data at all is an error, and ERREXIT does not return. Running out later is only a
    // warning, so a picture that was cut short still decodes to its full size.
    if (src->startOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    // An inserted end-of-image marker ends the data.
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->base.next_input_byte = src->buffer;
  src->base.bytes_in_buffer = got;
  src->startOfFile = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  auto* src = reinterpret_cast<PakSource*>(cinfo->src);
  // A skip can span several blocks: with 4096 bytes buffered, a skip of 6000 uses them up,
  // refills, and passes over 1904 bytes of the next block. At the end of the data each refill
  // still supplies two bytes, so the loop finishes.
  while (count > static_cast<long>(src->base.bytes_in_buffer)) {
    count -= static_cast<long>(src->base.bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->base.next_input_byte += count;
  src->base.bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

void SetPakJPEGSource(j_decompress_ptr cinfo, ImageSource* source) {
  // Both blocks come from the permanent pool, so jpeg_destroy_decompress frees them, also after an
  // error jump.
  auto* src = static_cast<PakSource*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(PakSource)));
  src->buffer = static_cast<JOCTET*>((*cinfo->mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kSourceBufferSize));
  src->source = source;
  src->startOfFile = true;
  src->base.init_source = InitSource;
  src->base.fill_input_buffer = FillInputBuffer;
  src->base.skip_input_data = SkipInputData;
  src->base.resync_to_restart = jpeg_resync_to_restart;
  src->base.term_source = TermSource;
  // An empty buffer makes the library call FillInputBuffer for its first byte.
  src->base.bytes_in_buffer = 0;
  src->base.next_input_byte = nullptr;
  cinfo->src = &src->base;
}

// libjpeg's part of the reading; only plain data lives across the jump point.
bool ReadJpeg(jpeg_decompress_struct& cinfo, ErrorManager& err, ImageSource& source, Image& image) {
  // setjmp gives 0 when first called and 1 when an error jumps back here. It must run before any
  // library call that can fail.
  if (setjmp(err.jump)) return false;
  jpeg_create_decompress(&cinfo);
  SetPakJPEGSource(&cinfo, &source);
  jpeg_read_header(&cinfo, TRUE);
  // Tested on the header alone, before the library sets up its decoding buffers, with the product
  // formed in 64 bits.
  if (static_cast<uint64_t>(cinfo.image_width) * cinfo.image_height > kMaxImagePixels) return false;
#ifdef JCS_EXTENSIONS
  // Colour rows come out as B, G, R, 0xFF bytes: the pixels themselves.
  if (cinfo.out_color_space == JCS_RGB) cinfo.out_color_space = JCS_EXT_BGRA;
#endif
  jpeg_start_decompress(&cinfo);
  const int components = cinfo.output_components;
  // One component is grey and three are red, green, blue. Four are accepted only as ready-made
  // pixels, so CMYK output is refused.
  if (components != 1 && components != 3 && !(components == 4 && cinfo.out_color_space != JCS_CMYK))
    return false;
  if (cinfo.output_width > 0x7FFFFFFF || cinfo.output_height > 0x7FFFFFFF) return false;
  if (!image.Allocate(static_cast<int>(cinfo.output_width), static_cast<int>(cinfo.output_height)))
    return false;
  JSAMPARRAY row =
      (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                 cinfo.output_width * static_cast<JDIMENSION>(components), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    uint32_t* out = image.bits + static_cast<size_t>(cinfo.output_scanline) * cinfo.output_width;
    if (components == 4) {
      // The row is decoded straight into the image. The library advances output_scanline itself,
      // so continue does not skip a step.
      JSAMPROW direct = reinterpret_cast<JSAMPROW>(out);
      if (jpeg_read_scanlines(&cinfo, &direct, 1) != 1) return false;
      continue;
    }
    if (jpeg_read_scanlines(&cinfo, row, 1) != 1) return false;
    const JSAMPLE* p = row[0];
    if (components == 1) {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
        out[x] = 0xFF000000u | p[x] << 16 | p[x] << 8 | p[x];
    } else {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x, p += 3)
        out[x] = 0xFF000000u | p[0] << 16 | p[1] << 8 | p[2];
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

bool WriteJpeg(jpeg_compress_struct& cinfo, ErrorManager& err, const Image& image, int quality,
               FILE* file, JSAMPLE* row) {
  // The row buffer belongs to the caller, because an error jump to this point would not release
  // one allocated here. It needs three samples for each pixel of the width.
  if (setjmp(err.jump)) return false;
  jpeg_create_compress(&cinfo);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set before and the quality after.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_stdio_dest(&cinfo, file);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    const uint32_t* in =
        image.bits + static_cast<size_t>(cinfo.next_scanline) * static_cast<size_t>(image.width);
    for (int x = 0; x < image.width; ++x) {
      // The top byte is never copied: 0x80FF4020 is written as FF, 40, 20.
      row[x * 3] = static_cast<JSAMPLE>(in[x] >> 16);
      row[x * 3 + 1] = static_cast<JSAMPLE>(in[x] >> 8);
      row[x * 3 + 2] = static_cast<JSAMPLE>(in[x]);
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  return true;
}

void UseErrorManager(ErrorManager& err) {
  // Fills in the whole table, so the two replacements have to follow it.
  jpeg_std_error(&err.base);
  err.base.error_exit = JPEGErrorExit;
  err.base.output_message = SilentOutput;
}

}  // namespace

Image* DecodeJPEG(ImageSource& source) {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  UseErrorManager(err);
  // Set before the struct is created, since creation itself can already report an error.
  cinfo.err = &err.base;
  auto image = std::make_unique<Image>();
  const bool ok = ReadJpeg(cinfo, err, source, *image);
  jpeg_destroy_decompress(&cinfo);
  return ok ? image.release() : nullptr;
}

Image* LoadJPEGImage(const std::string& fileName) {
  PakImageSource source(fileName.c_str());
  if (!source.IsOpen()) return nullptr;
  return DecodeJPEG(source);
}

bool WriteJPEGImage(const std::string& fileName, const Image& image, int quality) {
  // Tested before the file is opened, so a refused image does not empty an existing file.
  if (image.bits == nullptr || image.width <= 0 || image.height <= 0) return false;
  FILE* file = platform::OpenFile(fileName, "wb");
  if (file == nullptr) return false;
  std::unique_ptr<JSAMPLE[]> row(new JSAMPLE[static_cast<size_t>(image.width) * 3]);
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  UseErrorManager(err);
  cinfo.err = &err.base;
  const bool ok = WriteJpeg(cinfo, err, image, quality, file, row.get());
  jpeg_destroy_compress(&cinfo);
  // fclose stands first so that the file is closed even when encoding failed. Its result counts
  // too, because the last buffered bytes may fail to reach the disk.
  return std::fclose(file) == 0 && ok;
}

}  // namespace Quib::ImageLib
