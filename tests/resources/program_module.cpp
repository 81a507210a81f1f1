/*
 * Loads the program once as a data file, copies single resources out of it and reads the copies
 * through a cursor. Word, Dword and String all advance through Byte, so its one range check covers
 * them, and an overrun, once marked, stays marked.
 */
#include "tests/resources/program_module.h"

#include "tests/support/windows_path.h"

namespace resources {

std::wstring ProgramPath() {
    return WindowsPathOf(GLIMWAX_EXE_PATH);
}

HMODULE ProgramModule() {
    // Loaded on the first call and kept; a failure is kept too, as null, and is not tried again.
    static const HMODULE module = LoadLibraryExW(
        ProgramPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    return module;
}

std::vector<std::uint8_t> ResourceBytes(LPCWSTR type, LPCWSTR name) {
    HMODULE module = ProgramModule();
    if (module == nullptr) return {};
    HRSRC found = FindResourceExW(module, type, name, kEnglishUs);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const DWORD size = SizeofResource(module, found);
    const auto* data = static_cast<const std::uint8_t*>(LockResource(loaded));
    if (data == nullptr) return {};
    return std::vector<std::uint8_t>(data, data + size);
}

std::uint8_t Reader::Byte() {
    if (overrun_ || offset_ >= bytes_.size()) {
        overrun_ = true;
        return 0;
    }
    return bytes_[offset_++];
}

std::uint16_t Reader::Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
}

std::uint32_t Reader::Dword() {
    const std::uint32_t low = Word();
    return low | (static_cast<std::uint32_t>(Word()) << 16);
}

std::wstring Reader::String() {
    std::wstring text;
    // A lone last byte 0x41 still gives the word 0x41, but with the overrun marked; the second
    // test keeps that half character out.
    for (std::uint16_t c = Word(); c != 0 && !overrun_; c = Word()) {
        text += static_cast<wchar_t>(c);
    }
    return text;
}

void Reader::Align(std::size_t alignment) {
    while (offset_ % alignment != 0) Byte();
}

NameOrOrdinal ReadNameOrOrdinal(Reader& reader) {
    NameOrOrdinal result;
    const std::uint16_t first = reader.Word();
    if (first == 0xFFFF) {
        result.isOrdinal = true;
        result.ordinal = reader.Word();
        return result;
    }
    // Word has already consumed the first character, so it is put in front of the rest.
    if (first != 0) result.text = static_cast<wchar_t>(first) + reader.String();
    return result;
}

}  // namespace resources
