// This program's own import address table: every call it makes into a system DLL goes
// through one slot of it, so pointing a slot elsewhere puts a function of ours in the
// system's place for every caller inside the program (the shell and the core linked in
// with it), and for no caller inside the DLLs themselves.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

namespace import_table {

inline std::uint8_t* ImageBase() {
    return reinterpret_cast<std::uint8_t*>(GetModuleHandleW(nullptr));
}

inline const IMAGE_NT_HEADERS* NtHeaders() {
    std::uint8_t* base = ImageBase();
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(
        base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

// The slot that holds `real`, the address the loader bound an import to, or null.
inline void** FindSlot(void* real) {
    const IMAGE_DATA_DIRECTORY& table =
        NtHeaders()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IAT];
    void** first = reinterpret_cast<void**>(ImageBase() + table.VirtualAddress);
    void** last = first + table.Size / sizeof(void*);
    void** slot = std::find(first, last, real);
    return slot == last ? nullptr : slot;
}

inline void Write(void** slot, void* value) {
    DWORD protection;
    VirtualProtect(slot, sizeof(void*), PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof(void*), protection, &protection);
}

// The names of the functions this program imports by name from `dll` (any case).
inline std::vector<std::string> ImportedNames(const char* dll) {
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    std::vector<std::string> names;
    std::uint8_t* base = ImageBase();
    const IMAGE_DATA_DIRECTORY& directory =
        NtHeaders()->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!directory.VirtualAddress) return names;
    for (auto* module =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         module->Name; ++module) {
        if (lower(reinterpret_cast<const char*>(base + module->Name)) != lower(dll)) continue;
        auto* thunk = reinterpret_cast<const IMAGE_THUNK_DATA*>(
            base + (module->OriginalFirstThunk ? module->OriginalFirstThunk : module->FirstThunk));
        for (; thunk->u1.AddressOfData; ++thunk) {
            if (IMAGE_SNAP_BY_ORDINAL(thunk->u1.Ordinal)) continue;
            auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + thunk->u1.AddressOfData);
            names.push_back(reinterpret_cast<const char*>(byName->Name));
        }
    }
    return names;
}

// Points the slot of `real` at `replacement` while it lives, and back at `real` after.
class Redirect {
  public:
    Redirect(void* real, void* replacement) : real_(real), slot_(FindSlot(real)) {
        if (slot_) Write(slot_, replacement);
    }
    ~Redirect() {
        if (slot_) Write(slot_, real_);
    }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    // False when the program does not import `real`: nothing was redirected.
    bool found() const { return slot_ != nullptr; }

  private:
    void* real_;
    void** slot_;
};

}  // namespace import_table
