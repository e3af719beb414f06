// iconpack: reads square PNGs with an alpha channel, one per size of the icon set, and writes a C++ header
// holding each one's pixels as straight (not premultiplied) RGBA bytes, row by row, and a table of them by
// size, so the program carries its window icon at every size without a decoder.
//   iconpack <header> <constant> <namespace> <size> <image.png> [<size> <image.png> …]
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 6 || (argc - 4) % 2 != 0) {
    std::fprintf(stderr, "usage: iconpack <header> <constant> <namespace> <size> <image.png> [<size> <image.png> …]\n");
    return 2;
  }
  const std::string constant = argv[2], space = argv[3];
  // kWindowIcon → WindowIconImage
  const std::string type = (constant.size() > 1 && constant[0] == 'k' ? constant.substr(1) : constant) + "Image";
  std::ostringstream out;
  out << "// Generated at build time from the program's icon; not edited by hand.\n#pragma once\n\n"
      << "namespace " << space << " {\n\n"
      << "struct " << type << " {\n  int size;\n  const unsigned char* rgba;  // size * size * 4 bytes\n};\n";
  std::vector<int> sizes;
  for (int i = 4; i + 1 < argc; i += 2) {
    const int size = std::atoi(argv[i]);
    const char* path = argv[i + 1];
    GError* error = nullptr;
    GdkPixbuf* image = gdk_pixbuf_new_from_file(path, &error);
    if (!image) {
      std::fprintf(stderr, "iconpack: %s: %s\n", path, error->message);
      return 1;
    }
    if (gdk_pixbuf_get_width(image) != size || gdk_pixbuf_get_height(image) != size ||
        !gdk_pixbuf_get_has_alpha(image) || gdk_pixbuf_get_n_channels(image) != 4 ||
        gdk_pixbuf_get_bits_per_sample(image) != 8) {
      std::fprintf(stderr, "iconpack: %s is not a %dx%d RGBA image\n", path, size, size);
      return 1;
    }
    const int stride = gdk_pixbuf_get_rowstride(image);
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    out << "\ninline constexpr unsigned char " << constant << size << "[" << size * size * 4 << "] = {";
    for (int y = 0; y < size; ++y) {
      out << "\n   ";
      for (int x = 0; x < size * 4; ++x) out << ' ' << static_cast<int>(pixels[y * stride + x]) << ',';
    }
    out << "\n};\n";
    g_object_unref(image);
    sizes.push_back(size);
  }
  out << "\ninline constexpr " << type << " " << constant << "s[] = {";
  for (int size : sizes) out << "{" << size << ", " << constant << size << "}, ";
  out << "};\n\n}  // namespace " << space << "\n";

  std::ofstream file(argv[1], std::ios::binary);
  file << out.str();
  return file.good() ? 0 : 1;
}
