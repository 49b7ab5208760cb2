// Packs PNG images into one Windows icon (.ico) file, each image kept as its PNG bytes, which Windows
// Vista and later read at every size. Used by the build for the icon in the Windows program's
// resources: make_ico OUT.ico IN-16.png IN-32.png ...
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

bool ReadFile(const char* path, Bytes& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

std::uint32_t BigEndian32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 |
           b[at + 3];
}

void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8 & 0xFF));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT.ico IMAGE.png...\n", argv[0]);
        return 2;
    }
    const int count = argc - 2;
    std::vector<Bytes> images(static_cast<std::size_t>(count));
    Bytes directory;
    Put16(directory, 0);  // reserved
    Put16(directory, 1);  // an icon
    Put16(directory, static_cast<unsigned>(count));
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(count);
    for (int i = 0; i < count; ++i) {
        const char* path = argv[i + 2];
        Bytes& png = images[static_cast<std::size_t>(i)];
        static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        // The signature, then the IHDR chunk: length, type, width, height.
        if (!ReadFile(path, png) || png.size() < 24 || std::memcmp(png.data(), kSignature, 8) != 0 ||
            std::memcmp(png.data() + 12, "IHDR", 4) != 0) {
            std::fprintf(stderr, "%s: not a PNG image\n", path);
            return 1;
        }
        const std::uint32_t width = BigEndian32(png, 16);
        const std::uint32_t height = BigEndian32(png, 20);
        if (width == 0 || height == 0 || width > 256 || height > 256) {
            std::fprintf(stderr, "%s: %ux%u does not fit an icon (at most 256x256)\n", path, width, height);
            return 1;
        }
        directory.push_back(static_cast<unsigned char>(width & 0xFF));  // 256 is written as 0
        directory.push_back(static_cast<unsigned char>(height & 0xFF));
        directory.push_back(0);  // no palette
        directory.push_back(0);  // reserved
        Put16(directory, 1);     // colour planes
        Put16(directory, 32);    // bits per pixel
        Put32(directory, static_cast<std::uint32_t>(png.size()));
        Put32(directory, offset);
        offset += static_cast<std::uint32_t>(png.size());
    }
    const std::string out = argv[1];
    const std::string partial = out + ".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(directory.data()),
                   static_cast<std::streamsize>(directory.size()));
        for (const Bytes& png : images)
            file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        if (!file.flush()) {
            std::fprintf(stderr, "could not write %s\n", partial.c_str());
            return 1;
        }
    }
    if (std::rename(partial.c_str(), out.c_str()) != 0) {
        std::remove(out.c_str());  // Windows does not rename over a file
        if (std::rename(partial.c_str(), out.c_str()) != 0) {
            std::fprintf(stderr, "could not write %s\n", out.c_str());
            return 1;
        }
    }
    return 0;
}
