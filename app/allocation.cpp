// glimwax.exe's own allocation functions, linked into the program itself rather than
// the shell library. The C++ runtime's versions report failure by throwing, and that
// brings in all of exception handling, the thread library under it and a symbol
// demangler for the terminate message: more than the rest of the program together.
// The program throws and catches nothing. The tick asks for glyph storage with
// std::nothrow and drops the click when there is none; any other failed request ends
// the program, silently and with exit code 3: Glimwax shows no error message, and the
// C runtime's abort() may show one in a GUI program.
#include <malloc.h>

#include <cstdlib>
#include <new>

// operator new is malloc, which the Windows C runtime aligns to 8 bytes in a 32-bit
// program and to 16 in a 64-bit one; the compiler must not take more for granted (the
// 32-bit build says -faligned-new=8). Types that need more get the aligned family below.
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ <= 2 * sizeof(void*),
              "the default new alignment exceeds what malloc gives");

namespace {

[[noreturn]] void End() {
    std::_Exit(3);
}

// malloc(0) may give null, and operator new must give a distinct pointer.
void* Obtain(std::size_t size) {
    return std::malloc(size ? size : 1);
}

void* ObtainOrEnd(std::size_t size) {
    void* block = Obtain(size);
    if (!block) End();
    return block;
}

void* ObtainAligned(std::size_t size, std::align_val_t alignment) {
    return _aligned_malloc(size ? size : 1, static_cast<std::size_t>(alignment));
}

void* ObtainAlignedOrEnd(std::size_t size, std::align_val_t alignment) {
    void* block = ObtainAligned(size, alignment);
    if (!block) End();
    return block;
}

}  // namespace

void* operator new(std::size_t size) {
    return ObtainOrEnd(size);
}
void* operator new[](std::size_t size) {
    return ObtainOrEnd(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Obtain(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Obtain(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

// Over-aligned types: the runtime's aligned blocks, released by its aligned free.
void* operator new(std::size_t size, std::align_val_t alignment) {
    return ObtainAlignedOrEnd(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return ObtainAlignedOrEnd(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return ObtainAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
    return ObtainAligned(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
