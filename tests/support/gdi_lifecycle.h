// The GDI objects of a stretch of drawing held to Windows' rules, which Wine enforces
// less: every object made is deleted exactly once and never while it is selected into
// a DC, every DC made is deleted holding only what it started with (or stock objects),
// a DC the drawing was handed ends as it was handed over, nothing is deleted that was
// not made (stock objects included), and no handle is used after its deletion.
//
// While a Recorder lives, every GDI call of this program that makes, selects, deletes
// or draws with an object goes through it: its slot in the import table points at a
// recording function that checks the call against what GDI itself says at that moment
// (GetCurrentObject, before the real call), then makes the real call. It sees the calls
// the program makes itself, in any function of it; not the objects GDI makes inside
// itself, nor a call reached by GetProcAddress. Any gdi32 import that it neither
// records nor knows as reading only is listed by Unrecorded(), so a new call cannot
// slip past unseen.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/import_table.h"

namespace gdi_lifecycle {

// What a DC holds: one object of each of these kinds at a time.
constexpr UINT heldKinds[] = {OBJ_PEN, OBJ_BRUSH, OBJ_FONT, OBJ_BITMAP};
constexpr std::size_t heldCount = sizeof heldKinds / sizeof heldKinds[0];

inline const char* KindName(UINT kind) {
    switch (kind) {
        case OBJ_PEN: return "pen";
        case OBJ_BRUSH: return "brush";
        case OBJ_FONT: return "font";
        case OBJ_BITMAP: return "bitmap";
        case OBJ_DC:
        case OBJ_MEMDC: return "DC";
        default: return "object";
    }
}

struct Held {
    HGDIOBJ object[heldCount];
};

inline Held HeldBy(HDC dc) {
    Held held;
    for (std::size_t k = 0; k < heldCount; ++k) held.object[k] = GetCurrentObject(dc, heldKinds[k]);
    return held;
}

// gdi32 calls this program may import that neither make, select nor delete anything.
inline const char* const readingOnly[] = {"GetCurrentObject", "GetObjectType", "GdiFlush",
                                          "GetStockObject"};

class Recorder {
  public:
    Recorder();
    ~Recorder() { active = nullptr; }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    // Ends the record: the DCs it was handed must hold what they held at first, and
    // every object and DC made must have been deleted. Every fault seen, in call order.
    std::vector<std::string> Finish();

    // How many objects and DCs the record saw made.
    int MadeCount() const { return madeCount_; }

    // The calls that could not be redirected, and gdi32 imports it does not know.
    std::vector<std::string> Unrecorded() const;

    // ---- called by the recording functions
    static Recorder* active;
    void Begin(const char* call) {
        call_ = call;
        ++calls_;
    }
    void Use(HGDIOBJ handle);
    void Made(const char* call, HGDIOBJ object);
    void MadeDc(const char* call, HDC dc);
    void Deleting(HGDIOBJ object);
    void DeletingDc(HDC dc);

  private:
    struct Object {
        std::string name;
        int made = 0, deleted = 0;
    };
    struct Dc {
        std::string name;
        bool madeHere = false, deleted = false;
        Held start;
    };
    void Fault(const std::string& what) {
        faults_.push_back("call " + std::to_string(calls_) + ": " + what);
    }
    bool IsStock(HGDIOBJ object) const { return stock_.count(object) != 0; }
    std::string NameOf(HGDIOBJ handle) const;
    Dc& DcOf(HDC dc);

    std::map<HGDIOBJ, std::string> stock_;
    std::map<HGDIOBJ, Object> objects_;
    std::map<HDC, Dc> dcs_;
    std::vector<std::string> faults_;
    std::vector<std::unique_ptr<import_table::Redirect>> redirects_;
    std::vector<std::string> notRedirected_;
    const char* call_ = "";
    int calls_ = 0;
    int madeCount_ = 0, handedCount_ = 0;
};

inline Recorder* Recorder::active = nullptr;

// ---- The hooked calls: one table of each call's name, the real function (read from the
// import table at start-up, before any slot points at us) and the recording function
// that checks the call and then makes the real one.

struct Hook {
    const char* name;
    std::size_t index;  // its place in the table, which its recording function reads
    void* real;
    void* recording;
    bool deletes;  // hands its handle back to GDI instead of using it
};

template <std::size_t index, typename Result, typename... Args>
Result WINAPI Record(Args... args);

template <std::size_t index, typename Result, typename... Args>
Hook Hooked(const char* name, Result(WINAPI* real)(Args...), bool deletes = false) {
    return {name, index, reinterpret_cast<void*>(real),
            reinterpret_cast<void*>(&Record<index, Result, Args...>), deletes};
}

constexpr bool deletes = true;

inline const Hook hooks[] = {
    Hooked<0>("CreateCompatibleDC", &::CreateCompatibleDC),
    Hooked<1>("CreateCompatibleBitmap", &::CreateCompatibleBitmap),
    Hooked<2>("CreateDIBSection", &::CreateDIBSection),
    Hooked<3>("CreateSolidBrush", &::CreateSolidBrush),
    Hooked<4>("SelectObject", &::SelectObject),
    Hooked<5>("DeleteObject", &::DeleteObject, deletes),
    Hooked<6>("DeleteDC", &::DeleteDC, deletes),
    Hooked<7>("BitBlt", &::BitBlt),
    Hooked<8>("FillRect", &::FillRect),
    Hooked<9>("SetDCPenColor", &::SetDCPenColor),
    Hooked<10>("SetDCBrushColor", &::SetDCBrushColor),
    Hooked<11>("Polygon", &::Polygon),
    Hooked<12>("SetBkMode", &::SetBkMode),
    Hooked<13>("TextOutW", &::TextOutW),
    Hooked<14>("MoveToEx", &::MoveToEx),
    Hooked<15>("LineTo", &::LineTo),
    Hooked<16>("SetTextColor", &::SetTextColor),
    Hooked<17>("GetTextColor", &::GetTextColor),
};

// Every handle a call is handed is checked, in argument order, before the real call;
// what it makes is noted after it. A handle's type says what it is; a file mapping
// handed to CreateDIBSection has HGDIOBJ's type too, and the paint hands it none.
template <typename T>
void Handed(T value) {
    Recorder& record = *Recorder::active;
    if constexpr (std::is_same_v<T, HBRUSH>) {
        // A system colour index plus one is no handle.
        if (reinterpret_cast<ULONG_PTR>(value) > COLOR_MENUBAR + 1) record.Use(value);
    } else if constexpr (std::is_same_v<T, HDC> || std::is_same_v<T, HGDIOBJ> ||
                         std::is_same_v<T, HBITMAP> || std::is_same_v<T, HPEN> ||
                         std::is_same_v<T, HFONT>) {
        record.Use(value);
    }
}

template <typename T>
void HandedBack(T value) {
    if constexpr (std::is_same_v<T, HDC>)
        Recorder::active->DeletingDc(value);
    else if constexpr (std::is_same_v<T, HGDIOBJ>)
        Recorder::active->Deleting(value);
}

template <typename T>
void Returned(const char* call, T value) {
    if constexpr (std::is_same_v<T, HDC>)
        Recorder::active->MadeDc(call, value);
    else if constexpr (std::is_same_v<T, HBITMAP> || std::is_same_v<T, HBRUSH> ||
                       std::is_same_v<T, HPEN> || std::is_same_v<T, HFONT>)
        Recorder::active->Made(call, value);
}

template <std::size_t index, typename Result, typename... Args>
Result WINAPI Record(Args... args) {
    const Hook& hook = hooks[index];
    Recorder::active->Begin(hook.name);
    if (hook.deletes)
        (HandedBack(args), ...);
    else
        (Handed(args), ...);
    const Result result = reinterpret_cast<Result(WINAPI*)(Args...)>(hook.real)(args...);
    Returned(hook.name, result);
    return result;
}

// ---- The recorder

inline Recorder::Recorder() {
    // The stock objects, and the bitmap every new memory DC starts with, which GDI
    // shares among them and never frees.
    for (int i = 0; i <= DC_PEN; ++i)
        if (HGDIOBJ object = GetStockObject(i))
            stock_[object] = "stock object " + std::to_string(i);
    HDC probe = CreateCompatibleDC(nullptr);
    stock_[GetCurrentObject(probe, OBJ_BITMAP)] = "the stock 1 by 1 bitmap";
    DeleteDC(probe);

    active = this;
    for (const Hook& hook : hooks) {
        redirects_.push_back(std::make_unique<import_table::Redirect>(hook.real, hook.recording));
        if (!redirects_.back()->found()) notRedirected_.push_back(hook.name);
    }
}

inline std::vector<std::string> Recorder::Unrecorded() const {
    std::vector<std::string> unknown = notRedirected_;
    std::vector<std::string> known(std::begin(readingOnly), std::end(readingOnly));
    for (std::size_t i = 0; i < std::size(hooks); ++i) {
        known.push_back(hooks[i].name);
        // Its recording function would make another call's real one.
        if (hooks[i].index != i)
            unknown.push_back(std::string(hooks[i].name) + " out of its place");
    }
    for (const std::string& name : import_table::ImportedNames("gdi32.dll"))
        if (std::find(known.begin(), known.end(), name) == known.end())
            unknown.push_back("gdi32's " + name);
    return unknown;
}

inline std::string Recorder::NameOf(HGDIOBJ handle) const {
    auto dc = dcs_.find(static_cast<HDC>(handle));
    if (dc != dcs_.end()) return dc->second.name;
    auto object = objects_.find(handle);
    if (object != objects_.end()) return object->second.name;
    auto stock = stock_.find(handle);
    if (stock != stock_.end()) return stock->second;
    return std::string("a ") + KindName(GetObjectType(handle)) + " made before the record";
}

inline Recorder::Dc& Recorder::DcOf(HDC dc) {
    auto found = dcs_.find(dc);
    if (found != dcs_.end()) return found->second;
    // Handed to the drawing: it must end holding what it holds now.
    Dc& handed = dcs_[dc];
    handed.name = "the DC handed over (#" + std::to_string(++handedCount_) + ")";
    handed.start = HeldBy(dc);
    return handed;
}

inline void Recorder::Use(HGDIOBJ handle) {
    if (!handle) return;
    UINT kind = GetObjectType(handle);
    auto dc = dcs_.find(static_cast<HDC>(handle));
    if (dc != dcs_.end() && dc->second.deleted) {
        Fault(std::string(call_) + " uses " + dc->second.name + " after its DeleteDC");
        return;
    }
    auto object = objects_.find(handle);
    if (object != objects_.end() && object->second.deleted >= object->second.made &&
        !IsStock(handle)) {
        Fault(std::string(call_) + " uses " + object->second.name + " after its DeleteObject");
        return;
    }
    if (kind == OBJ_DC || kind == OBJ_MEMDC) DcOf(static_cast<HDC>(handle));
}

inline void Recorder::Made(const char* call, HGDIOBJ object) {
    if (!object) return;
    Object& made = objects_[object];
    if (made.made == made.deleted || IsStock(object))
        made.name = std::string("the ") + KindName(GetObjectType(object)) + " of " + call + " #" +
                    std::to_string(++madeCount_) + (IsStock(object) ? " (a stock object)" : "");
    ++made.made;
}

inline void Recorder::MadeDc(const char* call, HDC dc) {
    if (!dc) return;
    Dc& made = dcs_[dc];
    made = Dc{};
    made.name = std::string("the DC of ") + call + " #" + std::to_string(++madeCount_);
    made.madeHere = true;
    made.start = HeldBy(dc);
}

inline void Recorder::Deleting(HGDIOBJ object) {
    UINT kind = GetObjectType(object);
    if (kind == OBJ_DC || kind == OBJ_MEMDC) {
        Fault("DeleteObject of " + NameOf(object) + ": a DC is DeleteDC's to delete");
        return;
    }
    auto found = objects_.find(object);
    if (found == objects_.end()) {
        Fault("DeleteObject of " + NameOf(object) + ", which was not made here");
        return;
    }
    Object& made = found->second;
    if (made.deleted >= made.made) {
        Fault("DeleteObject of " + made.name + " a second time");
        return;
    }
    ++made.deleted;
    if (IsStock(object)) return;  // GDI never frees those: nothing leaks
    for (auto& [dc, record] : dcs_)
        if (!record.deleted && GetCurrentObject(dc, kind) == object)
            Fault("DeleteObject of " + made.name + " while it is selected into " + record.name +
                  ": Windows refuses it and the " + KindName(kind) + " leaks");
}

inline void Recorder::DeletingDc(HDC dc) {
    auto found = dcs_.find(dc);
    if (found == dcs_.end() || !found->second.madeHere) {
        Fault("DeleteDC of " + (found == dcs_.end() ? NameOf(dc) : found->second.name) +
              ", which was not made here");
        return;
    }
    Dc& record = found->second;
    if (record.deleted) {
        Fault("DeleteDC of " + record.name + " a second time");
        return;
    }
    Held now = HeldBy(dc);
    for (std::size_t k = 0; k < heldCount; ++k)
        if (now.object[k] != record.start.object[k] && !IsStock(now.object[k]))
            Fault("DeleteDC of " + record.name + " while it holds " + NameOf(now.object[k]) +
                  ", not the " + KindName(heldKinds[k]) + " it started with");
    record.deleted = true;
}

inline std::vector<std::string> Recorder::Finish() {
    ++calls_;
    for (auto& [dc, record] : dcs_) {
        if (record.madeHere) {
            if (!record.deleted) Fault(record.name + " is never deleted");
            continue;
        }
        Held now = HeldBy(dc);
        for (std::size_t k = 0; k < heldCount; ++k)
            if (now.object[k] != record.start.object[k])
                Fault(record.name + " ends holding " + NameOf(now.object[k]) + " in place of its " +
                      KindName(heldKinds[k]));
    }
    for (auto& [object, made] : objects_)
        if (made.deleted < made.made && !IsStock(object)) Fault(made.name + " is never deleted");
    return faults_;
}

}  // namespace gdi_lifecycle
