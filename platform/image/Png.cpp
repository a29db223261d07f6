/*
 * Converts between 8-bit RGBA pixels and PNG bytes in memory with libpng. The vector overload
 * works out the row size and calls the pitch overload, which prepares libpng and the row pointers
 * and leaves the calls that may long-jump to a helper. Callbacks append to the caller's vector and
 * note failures in a struct, which become exceptions after libpng's structures are freed. Decoding
 * uses libpng's simplified interface and reports failure by its return value.
 */
#include "platform/image/Png.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>

namespace Platform::Image {

namespace {

// libpng holds a pointer to this both for output and for errors, so it has to outlive the write
// structure.
struct Output {
  std::vector<uint8_t>* bytes;
  bool outOfMemory;
  char error[200];
};

// No exception may cross the encoder's C frames: a failed append is noted
// and reported once the encoder has returned.
void WriteBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  // After one failed append the remaining output is dropped, while libpng runs on to its normal
  // end.
  if (out->outOfMemory) return;
  try {
    out->bytes->insert(out->bytes->end(), data, data + length);
  } catch (...) {
    out->outOfMemory = true;
  }
}

void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  auto* out = static_cast<Output*>(png_get_error_ptr(png));
  std::snprintf(out->error, sizeof(out->error), "%s", message ? message : "unknown error");
  // libpng does not allow an error handler to return; this jumps back to the setjmp in Encode, so
  // the message has to be copied first.
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// The libpng calls; nothing with a destructor lives in this frame, since an
// error leaves it by a long jump. Returns false on an error.
bool Encode(png_structp png, png_infop info, uint32_t width, uint32_t height, png_bytep* rows,
            const PngOptions& options) {
  // Returns 0 when the jump point is set and 1 when an error jumps back, so it must precede the
  // libpng calls below.
  if (setjmp(png_jmpbuf(png))) return false;
  // A negative level keeps libpng's default, and one above 9 is capped: 12 becomes 9.
  if (options.CompressionLevel >= 0) png_set_compression_level(png, options.CompressionLevel > 9 ? 9 : options.CompressionLevel);
  if (options.Fast) {
    // Storing each byte as the difference from the pixel to its left turns even areas into runs of
    // zeros, which the run-length strategy packs quickly.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_set_IHDR(png, info, width, height, 8, options.Opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The fourth byte of each pixel is left out.
  if (options.Opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

void EncodePngRgba(int32_t width, int32_t height, const uint8_t* rgba, int32_t pitch, const PngOptions& options,
                   std::vector<uint8_t>& bytes) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("A PNG image needs at least one pixel");
  // The pitch may exceed the row for padded data: 100 pixels need at least 400 bytes. The 64-bit
  // product can't overflow, and a negative pitch is refused too.
  if (rgba == nullptr || int64_t(pitch) < int64_t(width) * 4) throw std::invalid_argument("Too little pixel data for the image");
  bytes.clear();
  Output out{&bytes, false, {0}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, OnError, OnWarning);
  if (!png) throw std::runtime_error("Can't start the PNG encoder");
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("Can't start the PNG encoder");
  }
  // Kept in this frame, not in Encode, so that a long jump can't skip the vector's destructor.
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(rgba + y * size_t(pitch));
  png_set_write_fn(png, &out, WriteBytes, Flush);
  const bool ok = Encode(png, info, uint32_t(width), uint32_t(height), rows.data(), options);
  // Freed before either throw below, so a failed encoding leaves no libpng memory behind.
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error(std::string("Can't encode the PNG image: ") + out.error);
  if (out.outOfMemory) throw std::bad_alloc();
}

std::vector<uint8_t> EncodePngRgba(int32_t width, int32_t height, const std::vector<uint8_t>& rgba) {
  if (width <= 0 || height <= 0) throw std::invalid_argument("A PNG image needs at least one pixel");
  const size_t stride = size_t(width) * 4;
  if (rgba.size() < stride * size_t(height)) throw std::invalid_argument("Too little pixel data for the image");
  // The stride is passed on as an int32_t pitch: 536870911 pixels make 2147483644 bytes and fit,
  // one pixel more does not.
  if (stride > size_t(INT32_MAX)) throw std::invalid_argument("A PNG row of more than 2 GiB");
  std::vector<uint8_t> bytes;
  EncodePngRgba(width, height, rgba.data(), int32_t(stride), PngOptions{}, bytes);
  return bytes;
}

bool DecodePngRgba(const uint8_t* bytes, size_t size, int32_t& width, int32_t& height, std::vector<uint8_t>& rgba,
                   std::string& error, int32_t maxSide) {
  // Reset first, so a failure leaves a size of 0 x 0 and no pixels.
  width = height = 0;
  rgba.clear();
  if (bytes == nullptr || size == 0) {
    error = "no bytes";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes, size) == 0) {
    error = image.message;
    png_image_free(&image);
    return false;
  }
  // The sides come from the header and are checked before memory is reserved for them; a side
  // equal to `maxSide` is accepted.
  if (image.width < 1 || image.height < 1 || image.width > static_cast<png_uint_32>(maxSide) ||
      image.height > static_cast<png_uint_32>(maxSide)) {
    error = "an image of " + std::to_string(image.width) + "x" + std::to_string(image.height) + " pixels";
    png_image_free(&image);
    return false;
  }
  // Has libpng convert whatever colour type the image holds to four bytes per pixel.
  image.format = PNG_FORMAT_RGBA;
  try {
    rgba.resize(PNG_IMAGE_SIZE(image));
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    png_image_free(&image);
    return false;
  }
  // A row stride of 0 means rows packed without gaps, which matches the buffer size reserved
  // above.
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) {
    error = image.message;
    rgba.clear();
    png_image_free(&image);
    return false;
  }
  // Set only after the whole image was read. A successful finish has already released libpng's
  // state, so no free is needed here.
  width = static_cast<int32_t>(image.width);
  height = static_cast<int32_t>(image.height);
  return true;
}

}  // namespace Platform::Image
