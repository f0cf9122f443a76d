#include "output/PngFile.h"

#include <png.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/HostError.h"

namespace umbra {

namespace {

// The canvas's pixels as libpng's simplified reader names their bytes.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr png_uint_32 kCanvasFormat = PNG_FORMAT_BGRA;
#else
constexpr png_uint_32 kCanvasFormat = PNG_FORMAT_ARGB;
#endif

// `begin` opens the image from wherever it is; `name` is for the messages.
template <class Begin>
Canvas read_png_with(const std::string& name, Begin begin) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  auto fail = [&](const std::string& cause) {
    png_image_free(&image);
    return failure("cannot read picture " + name + ": " + cause);
  };
  if (!begin(&image)) throw fail(image.message);
  if (image.width < 1 || image.height < 1 || image.width > 16384 || image.height > 16384)
    throw fail("size " + std::to_string(image.width) + "x" + std::to_string(image.height) +
               " is out of range (1 to 16384 per side)");
  image.format = kCanvasFormat;
  Canvas canvas(static_cast<int32>(image.width), static_cast<int32>(image.height));
  pixel_t* const pixels = canvas.WritablePixels();
  if (!png_image_finish_read(&image, nullptr, pixels, 0, nullptr)) throw fail(image.message);
  // Drawn opaque, over black.
  const size_t count = static_cast<size_t>(canvas.width()) * canvas.height();
  for (size_t i = 0; i < count; ++i) {
    const rgb_color c = unpack(pixels[i]);
    if (c.alpha == 255) continue;
    auto over_black = [&](uint8 v) { return static_cast<uint8>((v * c.alpha + 127) / 255); };
    pixels[i] = pack_opaque(rgb_color{over_black(c.red), over_black(c.green), over_black(c.blue), 255});
  }
  return canvas;
}

}  // namespace

Canvas read_png(const std::filesystem::path& file) {
  return read_png_with(file.string(),
                       [&](png_image* image) { return png_image_begin_read_from_file(image, file.c_str()); });
}

Canvas read_png(std::FILE* in, const std::string& name) {
  return read_png_with(name, [&](png_image* image) { return png_image_begin_read_from_stdio(image, in); });
}

namespace {

// What went wrong, for the one line that reports it.
struct WriteState {
  std::FILE* out;
  int error = 0;
};

void write_data(png_structp png, png_bytep data, size_t length) {
  WriteState* state = static_cast<WriteState*>(png_get_io_ptr(png));
  if (std::fwrite(data, 1, length, state->out) != length) {
    state->error = errno ? errno : EIO;
    png_error(png, "write failed");
  }
}

void flush_data(png_structp) {}

// libpng's own handlers print to standard error; the caller says it once.
[[noreturn]] void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Kept free of C++ objects: libpng reports errors by longjmp.
bool write_rows(WriteState* state, png_uint_32 width, png_uint_32 height, const pixel_t* pixels) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, state, write_data, flush_data);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The canvas keeps its channels as the number 0xAARRGGBB: libpng reads the
  // bytes as blue, green, red and a fourth it drops (little-endian), or
  // that fourth then red, green, blue.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
#else
  png_set_filler(png, 0, PNG_FILLER_BEFORE);
#endif
  for (png_uint_32 y = 0; y < height; ++y) {
    png_write_row(png, reinterpret_cast<png_const_bytep>(pixels + static_cast<size_t>(y) * width));
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_png(std::FILE* out, const Canvas& canvas, int* error) {
  WriteState state{out};
  errno = 0;
  const bool written = write_rows(&state, static_cast<png_uint_32>(canvas.width()),
                                  static_cast<png_uint_32>(canvas.height()), canvas.pixels());
  if (written && std::ferror(out) == 0) return true;
  // A failed write says why; libpng failing by itself can only be memory.
  if (error) *error = state.error ? state.error : std::ferror(out) ? (errno ? errno : EIO) : ENOMEM;
  return false;
}

}  // namespace umbra
