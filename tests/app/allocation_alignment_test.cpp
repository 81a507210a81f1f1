// The program's own allocation functions (app/allocation.cpp), linked into this test
// program as into glimwax.exe, with the real C runtime underneath: every block is
// aligned as the compiler takes for granted, over-aligned types get their alignment,
// and a request that cannot be met with std::nothrow gives null.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

bool AlignedTo(const void* block, std::size_t alignment) {
    return reinterpret_cast<std::uintptr_t>(block) % alignment == 0;
}

// Sizes that fall in every size class of the heap, several blocks of each kept at
// once so that they do not all reuse one freed block.
const std::size_t kSizes[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 20, 24, 31, 32, 33,
                              40, 48, 56, 63, 64, 65, 100, 127, 128, 129, 255, 256, 1000, 4096,
                              5000, 65536, 100000, 1 << 20};
constexpr int kBlocksPerSize = 8;

TEST(Allocation, EveryBlockHasTheDefaultNewAlignment) {
    constexpr std::size_t alignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    std::vector<void*> single, array;
    for (std::size_t size : kSizes) {
        for (int i = 0; i < kBlocksPerSize; ++i) {
            SCOPED_TRACE(std::to_string(size) + " bytes, block " + std::to_string(i));
            void* one = ::operator new(size);
            void* many = ::operator new[](size);
            void* quiet = ::operator new(size, std::nothrow);
            ASSERT_NE(one, nullptr);
            ASSERT_NE(many, nullptr);
            ASSERT_NE(quiet, nullptr);
            EXPECT_TRUE(AlignedTo(one, alignment)) << one;
            EXPECT_TRUE(AlignedTo(many, alignment)) << many;
            EXPECT_TRUE(AlignedTo(quiet, alignment)) << quiet;
            single.push_back(one);
            single.push_back(quiet);
            array.push_back(many);
        }
    }
    for (void* block : single) ::operator delete(block);
    for (void* block : array) ::operator delete[](block);
}

template <std::size_t Alignment>
struct alignas(Alignment) OverAligned {
    unsigned char bytes[Alignment];
};

template <std::size_t Alignment>
void CheckOverAligned() {
    static_assert(Alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__, "takes the aligned functions");
    SCOPED_TRACE("alignas(" + std::to_string(Alignment) + ")");
    std::vector<OverAligned<Alignment>*> singles;
    std::vector<OverAligned<Alignment>*> arrays;
    for (int i = 0; i < kBlocksPerSize; ++i) {
        singles.push_back(new OverAligned<Alignment>);
        arrays.push_back(new OverAligned<Alignment>[3]);
        auto* quiet = new (std::nothrow) OverAligned<Alignment>;
        ASSERT_NE(quiet, nullptr);
        EXPECT_TRUE(AlignedTo(quiet, Alignment)) << quiet;
        delete quiet;
    }
    for (auto* block : singles) {
        EXPECT_TRUE(AlignedTo(block, Alignment)) << block;
        delete block;
    }
    for (auto* block : arrays) {
        EXPECT_TRUE(AlignedTo(block, Alignment)) << block;
        delete[] block;
    }
}

TEST(Allocation, OverAlignedTypesGetTheirAlignment) {
    CheckOverAligned<2 * __STDCPP_DEFAULT_NEW_ALIGNMENT__>();
    CheckOverAligned<64>();
    CheckOverAligned<4096>();
}

TEST(Allocation, ARequestThatCannotBeMetGivesNullWithNothrow) {
    // Larger than the address space a program gets, on either architecture.
    volatile std::size_t huge = std::numeric_limits<std::size_t>::max() / 2;
    const struct {
        const char* name;
        void* block;
    } cases[] = {
        {"new", ::operator new(huge, std::nothrow)},
        {"new[]", ::operator new[](huge, std::nothrow)},
        {"aligned new", ::operator new(huge, std::align_val_t{64}, std::nothrow)},
        {"aligned new[]", ::operator new[](huge, std::align_val_t{64}, std::nothrow)},
    };
    for (const auto& c : cases) EXPECT_EQ(c.block, nullptr) << c.name;
}

}  // namespace
