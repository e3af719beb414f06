// iconpack: reads a square PNG with an alpha channel and writes a C++ header holding its pixels as straight
// (not premultiplied) RGBA bytes, row by row, so the program carries its window icon without a decoder.
//   iconpack <image.png> <size> <header> <constant> <namespace>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: iconpack <image.png> <size> <header> <constant> <namespace>\n");
    return 2;
  }
  const int size = std::atoi(argv[2]);
  GError* error = nullptr;
  GdkPixbuf* image = gdk_pixbuf_new_from_file(argv[1], &error);
  if (!image) {
    std::fprintf(stderr, "iconpack: %s: %s\n", argv[1], error->message);
    return 1;
  }
  if (gdk_pixbuf_get_width(image) != size || gdk_pixbuf_get_height(image) != size || !gdk_pixbuf_get_has_alpha(image) ||
      gdk_pixbuf_get_n_channels(image) != 4 || gdk_pixbuf_get_bits_per_sample(image) != 8) {
    std::fprintf(stderr, "iconpack: %s is not a %dx%d RGBA image\n", argv[1], size, size);
    return 1;
  }
  const int stride = gdk_pixbuf_get_rowstride(image);
  const guchar* pixels = gdk_pixbuf_read_pixels(image);

  std::ostringstream out;
  out << "// Generated at build time from the program's icon; not edited by hand.\n#pragma once\n\n"
      << "namespace " << argv[5] << " {\n\n"
      << "inline constexpr int " << argv[4] << "Size = " << size << ";\n"
      << "inline constexpr unsigned char " << argv[4] << "[" << size * size * 4 << "] = {";
  for (int y = 0; y < size; ++y) {
    out << "\n   ";
    for (int x = 0; x < size * 4; ++x) out << ' ' << static_cast<int>(pixels[y * stride + x]) << ',';
  }
  out << "\n};\n\n}  // namespace " << argv[5] << "\n";
  g_object_unref(image);

  std::ofstream file(argv[3], std::ios::binary);
  file << out.str();
  return file.good() ? 0 : 1;
}
