// How many GDI objects a process holds, read where it works: the system's own counter
// (GetGuiResources) on Windows, or under Wine, whose GetGuiResources answers 0, a
// count of the live entries of the process's GDI handle table.
//
// Why the table and not the index of a fresh probe object: Wine keeps the freed
// entries of its handle table on a stack and hands out the most recently freed one
// first, the never-used entries after it only once the stack is empty. A probe
// object made and deleted after a paint therefore takes the entry the paint freed
// last (its memory DC's), and a leak inside the paint only takes an entry from
// further down the stack: the probe's index does not move. It moves for objects
// leaked outside the paint, and so misses exactly the fault a paint test is for.
//
// The table: the process environment block points to it (GdiSharedHandleTable);
// Wine makes one per process, 65536 entries of 24 bytes in 32-bit and 64-bit
// processes alike, an entry's type byte at offset 14 and 0 for a free entry. A
// handle's low 16 bits are its entry's index. Callers check the count against
// objects they make themselves (see GdiObjectsCanCount), so a Wine that lays the
// table out differently fails loudly instead of counting nothing.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace gdi_objects {

constexpr std::size_t tableEntries = 0x10000;
constexpr std::size_t entrySize = 24;
constexpr std::size_t typeOffset = 14;

// Where the environment block keeps the table's address.
#ifdef _WIN64
constexpr std::size_t tableFieldOffset = 0xF8;
#else
constexpr std::size_t tableFieldOffset = 0x94;
#endif

// The live entries of a copy of the whole table.
inline long CountLiveEntries(const unsigned char* table) {
    long live = 0;
    for (std::size_t i = 0; i < tableEntries; ++i) live += table[i * entrySize + typeOffset] != 0;
    return live;
}

// The table's address in `process`, or 0.
inline std::uintptr_t TableAddress(HANDLE process) {
    PROCESS_BASIC_INFORMATION basic = {};
    ULONG length = 0;
    using Query = NTSTATUS(WINAPI*)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
    if (!query || query(process, ProcessBasicInformation, &basic, sizeof basic, &length) != 0)
        return 0;
    void* table = nullptr;
    SIZE_T read = 0;
    const char* field = reinterpret_cast<const char*>(basic.PebBaseAddress) + tableFieldOffset;
    if (!ReadProcessMemory(process, field, &table, sizeof table, &read) || read != sizeof table)
        return 0;
    return reinterpret_cast<std::uintptr_t>(table);
}

// Which of the two counts a figure came from.
enum class Source { none, system, table };

inline const char* Name(Source source) {
    switch (source) {
        case Source::system: return "GetGuiResources";
        case Source::table: return "handle table";
        default: return "none";
    }
}

// The GDI objects `process` holds, or -1 if neither count is available. `process`
// needs PROCESS_QUERY_INFORMATION and, for the table, PROCESS_VM_READ.
inline long Count(HANDLE process, Source* source = nullptr) {
    if (source) *source = Source::none;
    DWORD system = GetGuiResources(process, GR_GDIOBJECTS);
    if (system != 0) {
        if (source) *source = Source::system;
        return static_cast<long>(system);
    }
    std::uintptr_t address = TableAddress(process);
    if (!address) return -1;
    long live = 0;
    if (process == GetCurrentProcess()) {
        live = CountLiveEntries(reinterpret_cast<const unsigned char*>(address));
    } else {
        std::vector<unsigned char> table(tableEntries * entrySize);
        SIZE_T read = 0;
        if (!ReadProcessMemory(process, reinterpret_cast<const void*>(address), table.data(),
                               table.size(), &read) ||
            read != table.size())
            return -1;
        live = CountLiveEntries(table.data());
    }
    if (source) *source = Source::table;
    return live;
}

// A probe that Windows counts as one GDI object for as long as it lives, and frees when
// it is deleted: a bitmap or a memory DC. Not a brush or a pen, which Windows may keep
// in a small per-process cache after their deletion, where they still count.
class Probe {
  public:
    explicit Probe(int i) {
        if (i % 2)
            dc_ = CreateCompatibleDC(nullptr);
        else
            bitmap_ = CreateBitmap(4 + i, 4, 1, 1, nullptr);
    }
    ~Probe() {
        if (dc_) DeleteDC(dc_);
        if (bitmap_) DeleteObject(bitmap_);
    }
    Probe(const Probe&) = delete;
    Probe& operator=(const Probe&) = delete;
    bool made() const { return dc_ || bitmap_; }

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
};

// True if the count in this process rises by exactly one for each of a few probes
// made here and falls back when they are deleted: the count can see a leak.
inline bool GdiObjectsCanCount() {
    constexpr int probes = 7;
    long before = Count(GetCurrentProcess());
    if (before < 0) return false;
    long during = 0;
    bool made = true;
    {
        std::vector<std::unique_ptr<Probe>> madeHere;
        for (int i = 0; i < probes; ++i) {
            madeHere.push_back(std::make_unique<Probe>(i));
            made = made && madeHere.back()->made();
        }
        during = Count(GetCurrentProcess());
    }
    long after = Count(GetCurrentProcess());
    return made && during == before + probes && after == before;
}

}  // namespace gdi_objects
