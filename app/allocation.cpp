// glimwax.exe's own allocation functions, linked into the program itself rather than
// the shell library. The C++ runtime's versions report failure by throwing, and that
// brings in all of exception handling, the thread library under it and a symbol
// demangler for the terminate message: more than the rest of the program together.
// The program throws and catches nothing. The tick asks for glyph storage with
// std::nothrow and drops the click when there is none; any other failed request ends
// the program.
#include <cstdlib>
#include <new>

namespace {

// malloc(0) may give null, and operator new must give a distinct pointer.
void* Obtain(std::size_t size) {
    return std::malloc(size ? size : 1);
}

void* ObtainOrEnd(std::size_t size) {
    void* block = Obtain(size);
    if (!block) std::abort();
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
