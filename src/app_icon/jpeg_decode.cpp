#include "app_icon/jpeg_decode.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace quelto {
namespace {

// A progressive file can ask for an unbounded number of scans over the same pixels; real ones use
// a handful.
constexpr int kMaxScans = 256;

struct JpegErrors {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

struct JpegProgress {
  jpeg_progress_mgr base;
  JpegErrors* errors;
};

[[noreturn]] void fail_with(JpegErrors& errors) { std::longjmp(errors.jump, 1); }

[[noreturn]] void on_error(j_common_ptr info) {
  auto& errors = *reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors.message);
  fail_with(errors);
}

void ignore_message(j_common_ptr) {}  // warnings about damaged data are not printed

void on_progress(j_common_ptr info) {
  const auto& decompress = *reinterpret_cast<j_decompress_ptr>(info);
  if (decompress.input_scan_number <= kMaxScans) return;
  auto& errors = *reinterpret_cast<JpegProgress*>(info->progress)->errors;
  std::snprintf(errors.message, sizeof errors.message, "too many scans");
  fail_with(errors);
}

// The decoding proper. Nothing here may own memory or need a destructor: a library error leaves
// it by longjmp. `out` lives in the caller.
bool decode_into(jpeg_decompress_struct& info, JpegErrors& errors, std::string_view bytes, RgbaImage& out,
                 char (&size_error)[JMSG_LENGTH_MAX]) {
  if (setjmp(errors.jump) != 0) return false;
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (auto size = check_image_size(info.image_width, info.image_height); !size) {
    std::snprintf(size_error, sizeof size_error, "%s", size.error().c_str());
    return false;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  out.width = info.output_width;
  out.height = info.output_height;
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = out.pixels.data() + static_cast<std::size_t>(info.output_scanline) * out.width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

bool looks_like_jpeg(std::string_view bytes) { return bytes.starts_with("\xff\xd8\xff"); }

std::expected<RgbaImage, std::string> decode_jpeg(std::string_view bytes) {
  jpeg_decompress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.output_message = ignore_message;
  JpegProgress progress{};
  progress.base.progress_monitor = on_progress;
  progress.errors = &errors;
  info.progress = &progress.base;

  RgbaImage image;
  char size_error[JMSG_LENGTH_MAX] = "";
  const bool decoded = decode_into(info, errors, bytes, image, size_error);
  jpeg_destroy_decompress(&info);
  if (decoded) return image;
  return std::unexpected(std::string(size_error[0] != '\0' ? size_error : errors.message));
}

}  // namespace quelto
