// Writes a picture the tests took (32-bit 0x00RRGGBB pixels, row 0 at the top) as a
// .bmp file that any viewer opens, for a person to look at after a failed run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

// False if the file cannot be opened or written whole.
inline bool WriteBmp(std::FILE* file, int width, int height, const std::uint32_t* topDown) {
    if (!file) return false;
    const std::uint32_t rowBytes = static_cast<std::uint32_t>(width) * 4;
    BITMAPFILEHEADER header = {};
    header.bfType = 0x4d42;  // "BM"
    header.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
    header.bfSize = header.bfOffBits + rowBytes * height;
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;  // bottom-up: the layout every viewer reads
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biCompression = BI_RGB;
    info.biSizeImage = rowBytes * height;
    bool ok = std::fwrite(&header, sizeof header, 1, file) == 1 &&
              std::fwrite(&info, sizeof info, 1, file) == 1;
    for (int row = height - 1; ok && row >= 0; --row)
        ok = rowBytes == 0 ||
             std::fwrite(topDown + static_cast<std::size_t>(row) * width, rowBytes, 1, file) == 1;
    return std::fclose(file) == 0 && ok;
}

inline bool WriteBmp(const std::string& path, int width, int height, const std::uint32_t* topDown) {
    return WriteBmp(std::fopen(path.c_str(), "wb"), width, height, topDown);
}

inline bool WriteBmp(const std::wstring& path, int width, int height,
                     const std::uint32_t* topDown) {
    return WriteBmp(_wfopen(path.c_str(), L"wb"), width, height, topDown);
}
