// The built glimwax.exe, loaded as a data file: its resources without its code.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace resources {

// English (United States), the one language every resource of the program uses.
constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

// The program's path, as Windows opens it.
std::wstring ProgramPath();

// The program loaded for its resources only, once per test run; null if it failed.
HMODULE ProgramModule();

// The bytes of one resource under kEnglishUs; empty if there is none.
std::vector<std::uint8_t> ResourceBytes(LPCWSTR type, LPCWSTR name);

// A bounds-checked cursor over a resource's bytes, little-endian as resources are.
// Reading past the end yields zeros and marks the reader as overrun.
class Reader {
  public:
    explicit Reader(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint8_t Byte();
    std::uint16_t Word();
    std::uint32_t Dword();
    std::int16_t Short() { return static_cast<std::int16_t>(Word()); }
    // A null-terminated UTF-16 string.
    std::wstring String();
    // Skips to the next multiple of `alignment` from the start of the resource.
    void Align(std::size_t alignment);

    std::size_t Offset() const { return offset_; }
    std::size_t Remaining() const { return overrun_ ? 0 : bytes_.size() - offset_; }
    bool Overrun() const { return overrun_; }

  private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t offset_ = 0;
    bool overrun_ = false;
};

// A name field of a dialog template: an ordinal (0xFFFF then the number), a string,
// or empty (a single zero word).
struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::wstring text;
};

NameOrOrdinal ReadNameOrOrdinal(Reader& reader);

}  // namespace resources
