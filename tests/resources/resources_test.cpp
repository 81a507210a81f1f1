// The resources of the built glimwax.exe, read back the way the system reads them:
// through LoadStringW, LoadMenuW, LoadAcceleratorsW and FindResourceExW, and, where no
// call shows a field, by parsing the documented binary layout ourselves.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <cwctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/resource.h"
#include "tests/resources/program_module.h"

namespace {

using resources::kEnglishUs;
using resources::NameOrOrdinal;
using resources::ProgramModule;
using resources::Reader;
using resources::ResourceBytes;

// MAKELANGID shifts the sublanguage left by 10 bits: 1 << 10 | 9 is 1033, or 0x0409, the first
// half of the block name 040904B0 in VersionString.
static_assert(kEnglishUs == 1033, "the program's resources are English (United States)");

// Hands the tests the shared module. A fatal failure in SetUp makes gtest skip the test's body, so
// the bodies use module without checking it. ProgramModule keeps one handle for the whole run, so
// a test must not free it.
class ProgramResources : public ::testing::Test {
  protected:
    void SetUp() override {
        module = ProgramModule();
        ASSERT_NE(module, nullptr)
            << "cannot load the program as a data file, error " << GetLastError();
    }
    HMODULE module = nullptr;
};

// --- Every resource, by type, name and language.

// A resource type or name as the enumeration hands it: a number or a string.
std::wstring KeyOf(LPCWSTR name) {
    // A numeric name is a pointer whose value is the number, not an address, so it must not be
    // read as text. RT_ICON, for example, becomes #3.
    if (IS_INTRESOURCE(name)) return L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name));
    return name;
}

// Cuts each character down to one char without conversion, which suits ASCII text in test
// messages.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Makes one wide character of each char, with no decoding, so it fits ASCII text.
std::wstring Widen(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Filled by the three callbacks below, which nest: each type starts an enumeration of its names,
// and each name one of its languages. They all get the inventory's address through the context
// parameter.
struct Inventory {
    // type -> name -> languages
    std::map<std::wstring, std::map<std::wstring, std::set<WORD>>> resources;
};

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language,
                              LONG_PTR context) {
    // The indexing creates the entries for type and name when they are first met. KeyOf returns
    // strings of its own, so nothing here depends on the pointers after the callback.
    reinterpret_cast<Inventory*>(context)->resources[KeyOf(type)][KeyOf(name)].insert(language);
    // TRUE goes on with the enumeration; FALSE would end it after the first language.
    return TRUE;
}

BOOL CALLBACK CollectName(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR context) {
    EnumResourceLanguagesW(module, type, name, CollectLanguage, context);
    return TRUE;
}

BOOL CALLBACK CollectType(HMODULE module, LPWSTR type, LONG_PTR context) {
    EnumResourceNamesW(module, type, CollectName, context);
    return TRUE;
}

TEST_F(ProgramResources, HoldsExactlyTheProgramsResourcesAllInEnglishUs) {
    Inventory inventory;
    // The enumeration has finished when the call returns, so a local inventory is enough. The
    // call's result is not checked: a failed run leaves types missing, and the comparison below
    // shows that.
    EnumResourceTypesW(module, CollectType, reinterpret_cast<LONG_PTR>(&inventory));

    // The names of every type but the icon images, which the groups below account for.
    const std::map<std::wstring, std::set<std::wstring>> expected = {
        {L"#4", {L"#109"}},            // menu
        {L"#5", {L"#103"}},            // dialog
        {L"#6", {L"#7"}},              // string block 7: ids 96 to 111
        {L"#9", {L"#109"}},            // accelerator table
        {L"#14", {L"#107", L"#108"}},  // icon groups
        {L"#16", {L"#1"}},             // version
        {L"#24", {L"#1"}},             // manifest
    };
    std::set<std::wstring> types;
    for (const auto& type : inventory.resources) types.insert(type.first);
    // Type 3, the icon images, has no row in the table above and so is added here by hand.
    std::set<std::wstring> expectedTypes = {L"#3"};
    for (const auto& type : expected) expectedTypes.insert(type.first);
    EXPECT_EQ(types, expectedTypes);

    for (const auto& type : expected) {
        SCOPED_TRACE("type " + Narrow(type.first));
        std::set<std::wstring> names;
        // Indexing a type that is absent adds an empty one, so it fails as a difference of names
        // and not as an exception.
        for (const auto& name : inventory.resources[type.first]) names.insert(name.first);
        EXPECT_EQ(names, type.second);
    }
    for (const auto& type : inventory.resources) {
        for (const auto& name : type.second) {
            SCOPED_TRACE("type " + Narrow(type.first) + " name " + Narrow(name.first));
            // Comparing the whole set fails a resource stored under another language, and also one
            // that has a second language beside the right one.
            EXPECT_EQ(name.second, std::set<WORD>{kEnglishUs});
        }
    }
}

// --- String table.

TEST_F(ProgramResources, LoadsTheTitleAndTheClassName) {
    const struct {
        UINT id;
        const wchar_t* text;
    } cases[] = {
        {IDS_APP_TITLE, L"Glimwax"},
        {IDC_GLIMWAX, L"GLIMWAX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("string " + std::to_string(c.id));
        // The program loads both with a buffer of 100 characters.
        wchar_t buffer[100] = {};
        // Returns the length without the terminating null, or 0 when there is no such string, so a
        // missing string shows as length 0.
        const int length = LoadStringW(module, c.id, buffer, 100);
        EXPECT_EQ(length, static_cast<int>(wcslen(c.text)));
        EXPECT_STREQ(buffer, c.text);
    }
}

BOOL CALLBACK CollectBlock(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR context) {
    // For a numbered block the pointer is the number itself, so it stays good after the callback
    // returns.
    reinterpret_cast<std::vector<LPCWSTR>*>(context)->push_back(name);
    return TRUE;
}

TEST_F(ProgramResources, StringTableHoldsNoOtherStrings) {
    std::vector<LPCWSTR> blocks;
    EnumResourceNamesW(module, RT_STRING, CollectBlock, reinterpret_cast<LONG_PTR>(&blocks));
    ASSERT_FALSE(blocks.empty());

    // Each block holds 16 counted strings; block b holds the ids (b - 1) * 16 to b * 16 - 1.
    std::map<UINT, std::wstring> strings;
    for (LPCWSTR block : blocks) {
        ASSERT_TRUE(IS_INTRESOURCE(block)) << Narrow(block);
        const UINT number = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(block));
        SCOPED_TRACE("string block " + std::to_string(number));
        const std::vector<std::uint8_t> bytes = ResourceBytes(RT_STRING, block);
        // Reader keeps a reference to the vector, so the bytes need a variable that outlives it;
        // the result of ResourceBytes passed in directly would be gone by the first read.
        Reader reader(bytes);
        for (UINT i = 0; i < 16; ++i) {
            // A slot is a length word and then that many characters, with no terminating null. An
            // unused slot is a lone zero word and is passed over, so the map holds only strings
            // that have text.
            const std::uint16_t length = reader.Word();
            std::wstring text;
            for (std::uint16_t k = 0; k < length; ++k) text += static_cast<wchar_t>(reader.Word());
            if (length != 0) strings[(number - 1) * 16 + i] = text;
        }
        EXPECT_FALSE(reader.Overrun());
        // The 16 slots must use up the block to the last byte, which also shows that the lengths
        // were read in step.
        EXPECT_EQ(reader.Remaining(), 0u);
    }
    const std::map<UINT, std::wstring> expected = {
        {IDS_APP_TITLE, L"Glimwax"},
        {IDC_GLIMWAX, L"GLIMWAX"},
    };
    EXPECT_EQ(strings, expected);
}

// --- Menu.

struct MenuItem {
    std::wstring text;
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    // Null unless the item opens a drop-down menu. The handle belongs to the menu that holds the
    // item and goes when that menu is destroyed.
    HMENU submenu = nullptr;
};

// Reads one item by its place in the menu. ASSERT cannot be used in a function that returns a
// value, so a failed call is recorded with ADD_FAILURE and a blank item comes back; its null
// submenu then stops the test before it looks inside a drop-down.
MenuItem ItemOf(HMENU menu, UINT position) {
    wchar_t text[64] = {};
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    info.dwTypeData = text;
    // The buffer's size in characters, null included, so a text of more than 63 would come back
    // cut and fail the comparison.
    info.cch = 64;
    MenuItem item;
    if (!GetMenuItemInfoW(menu, position, TRUE, &info)) {
        ADD_FAILURE() << "no menu item at position " << position;
        return item;
    }
    item.text = text;
    item.type = info.fType;
    item.state = info.fState;
    item.id = info.wID;
    item.submenu = info.hSubMenu;
    return item;
}

TEST_F(ProgramResources, MenuBarHasFileExitAndHelpAbout) {
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(IDC_GLIMWAX));
    ASSERT_NE(menu, nullptr);
    const struct {
        const wchar_t* popup;
        const wchar_t* item;
        UINT command;
    } cases[] = {
        {L"&File", L"E&xit", IDM_EXIT},
        {L"&Help", L"&About ...", IDM_ABOUT},
    };
    // Fatal, since the loop below reads exactly these two positions, one for each row of the
    // table.
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    for (UINT position = 0; position < 2; ++position) {
        const auto& c = cases[position];
        SCOPED_TRACE("drop-down menu " + std::to_string(position));
        const MenuItem popup = ItemOf(menu, position);
        EXPECT_EQ(popup.text, c.popup);
        // MFT_STRING and MFS_ENABLED are both 0, so equality here means that no flag is set at
        // all: not a separator, not owner-drawn, not greyed, not checked.
        EXPECT_EQ(popup.type, static_cast<UINT>(MFT_STRING));
        EXPECT_EQ(popup.state, static_cast<UINT>(MFS_ENABLED));
        ASSERT_NE(popup.submenu, nullptr);
        ASSERT_EQ(GetMenuItemCount(popup.submenu), 1);

        const MenuItem item = ItemOf(popup.submenu, 0);
        EXPECT_EQ(item.text, c.item);
        EXPECT_EQ(item.id, c.command);
        EXPECT_EQ(item.type, static_cast<UINT>(MFT_STRING));
        EXPECT_EQ(item.state, static_cast<UINT>(MFS_ENABLED));
        EXPECT_EQ(item.submenu, nullptr);
    }
    // Takes the drop-down menus with it. No window owns this menu, so the system would not destroy
    // it along with one.
    DestroyMenu(menu);
}

// --- Accelerators.

TEST_F(ProgramResources, AcceleratorsAreAltQuestionMarkAndAltSlashOnTheTypedCharacter) {
    HACCEL table = LoadAcceleratorsW(module, MAKEINTRESOURCEW(IDC_GLIMWAX));
    ASSERT_NE(table, nullptr);
    ACCEL entries[8] = {};
    // With no destination the call only counts the entries. The full count is checked first
    // because the copy below stops at the buffer's 8, which by itself could hide a longer table.
    ASSERT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 2);
    ASSERT_EQ(CopyAcceleratorTableW(table, entries, 8), 2);

    // Alt alone: no FVIRTKEY, so the key is a character, not a virtual-key code.
    const ACCEL expected[] = {
        {FALT, '?', IDM_ABOUT},
        {FALT, '/', IDM_ABOUT},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE("accelerator " + std::to_string(i));
        // Compared whole, so an added Shift, Control or FVIRTKEY flag fails as well.
        EXPECT_EQ(entries[i].fVirt, expected[i].fVirt);
        EXPECT_EQ(entries[i].key, expected[i].key);
        EXPECT_EQ(entries[i].cmd, expected[i].cmd);
    }
    DestroyAcceleratorTable(table);
}

// --- Icon groups and their images.

struct GroupEntry {
    // Kept as stored: a width or height of 0 stands for 256, which does not fit in a byte. The
    // tests turn it into 256 where they compare sizes.
    unsigned width, height, colourCount, reserved, planes, bitCount;
    // The size of the image's own RT_ICON resource, whose name is the id below.
    std::uint32_t bytes;
    std::uint16_t id;
};

// Parses a group's directory: three header words, then 14 bytes an entry, ending in the image's
// resource id where an .ico file has an offset. Nine entries take 6 + 9 * 14 = 132 bytes.
// Mismatches are recorded but do not stop the reading, so callers check the number of entries or
// their ids themselves.
std::vector<GroupEntry> ReadGroup(const std::vector<std::uint8_t>& bytes) {
    Reader reader(bytes);
    EXPECT_EQ(reader.Word(), 0u) << "reserved";
    EXPECT_EQ(reader.Word(), 1u) << "resource type: icon";
    const unsigned count = reader.Word();
    std::vector<GroupEntry> entries;
    // Without the overrun test, a wrong count could add up to 65535 entries of zeros.
    for (unsigned i = 0; i < count && !reader.Overrun(); ++i) {
        GroupEntry e;
        e.width = reader.Byte();
        e.height = reader.Byte();
        e.colourCount = reader.Byte();
        e.reserved = reader.Byte();
        e.planes = reader.Word();
        e.bitCount = reader.Word();
        e.bytes = reader.Dword();
        e.id = reader.Word();
        entries.push_back(e);
    }
    EXPECT_FALSE(reader.Overrun());
    EXPECT_EQ(reader.Remaining(), 0u);
    return entries;
}

// What an image's own header says about it.
struct ImageHeader {
    bool png = false;
    unsigned width = 0, height = 0, bitsPerPixel = 0;
    std::size_t expectedBytes = 0;  // bitmaps: header, palette, colour rows and mask
};

// PNG numbers are stored high byte first, unlike the resource fields that Reader handles: 00 00 01
// 00 is 256. Nothing is checked here, so the caller must make sure that four bytes follow from the
// given place.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// Tells the two image formats apart by the PNG signature and takes anything else for a bitmap.
// Faults in a field are recorded without stopping, so the caller still gets a header to compare
// with the directory entry.
ImageHeader ReadImageHeader(const std::vector<std::uint8_t>& bytes) {
    ImageHeader h;
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // 33 bytes are the signature (8) and the whole first chunk: length (4), name (4), data (13)
    // and checksum (4). The size is tested first, so the comparison and the fixed offsets up to 25
    // stay within the data.
    if (bytes.size() >= 33 && std::equal(signature, signature + 8, bytes.begin())) {
        h.png = true;
        // The first chunk is IHDR: 13 bytes of width, height, bit depth, colour type...
        EXPECT_EQ(BigEndian(bytes, 8), 13u);
        EXPECT_EQ(std::string(bytes.begin() + 12, bytes.begin() + 16), "IHDR");
        h.width = BigEndian(bytes, 16);
        h.height = BigEndian(bytes, 20);
        const unsigned depth = bytes[24], colourType = bytes[25];
        // Samples per pixel for each PNG colour type. At depth 8, type 6 (colour with alpha) gives
        // 8 * 4 = 32 bits, and type 3 (palette) gives 8 * 1 = 8.
        const std::map<unsigned, unsigned> channels = {{0, 1}, {2, 3}, {3, 1}, {4, 2}, {6, 4}};
        EXPECT_EQ(channels.count(colourType), 1u) << "PNG colour type " << colourType;
        // An unknown type gives 0 bits, which fails the caller's comparison; calling at for it
        // would throw.
        h.bitsPerPixel = channels.count(colourType) ? depth * channels.at(colourType) : 0;
        // A PNG's length does not follow from its header, so its actual size is handed back, and
        // the caller's size comparison tells something about bitmaps only.
        h.expectedBytes = bytes.size();
        return h;
    }
    Reader reader(bytes);
    // An icon's bitmap starts right at its 40-byte information header, without the file header
    // that a .bmp file has.
    EXPECT_EQ(reader.Dword(), 40u) << "BITMAPINFOHEADER size";
    h.width = reader.Dword();
    const std::uint32_t doubledHeight = reader.Dword();  // colour rows and mask rows
    EXPECT_EQ(doubledHeight % 2, 0u);
    h.height = doubledHeight / 2;
    EXPECT_EQ(reader.Word(), 1u) << "planes";
    h.bitsPerPixel = reader.Word();
    EXPECT_EQ(reader.Dword(), static_cast<std::uint32_t>(BI_RGB)) << "compression";
    reader.Dword();  // image size: may be 0 for BI_RGB
    // This field and the next are the resolution, read only to reach the colour count. The
    // header's last field, after that count, stays unread; the size below counts it within the 40
    // bytes.
    reader.Dword();
    reader.Dword();
    const std::uint32_t coloursUsed = reader.Dword();
    EXPECT_FALSE(reader.Overrun());
    // Up to 8 bits a pixel there is a palette of 4-byte entries, and a count of 0 means a full
    // one: 1 << 8 = 256 entries at 8 bits. Deeper images are taken to have none.
    const std::size_t paletteEntries =
        h.bitsPerPixel <= 8 ? (coloursUsed != 0 ? coloursUsed : 1u << h.bitsPerPixel) : 0;
    // Rows are padded to a multiple of 4 bytes, so the division must come before the
    // multiplication. At 48 pixels and 8 bits, (384 + 31) / 32 * 4 is 48 bytes; the mask, at one
    // bit a pixel, takes (48 + 31) / 32 * 4 = 8.
    const std::size_t colourStride = (h.width * h.bitsPerPixel + 31) / 32 * 4;
    const std::size_t maskStride = (h.width + 31) / 32 * 4;
    // For the 48 x 48 image at 8 bits with a full palette: 40 + 256 * 4 + (48 + 8) * 48 = 3752
    // bytes.
    h.expectedBytes = 40 + paletteEntries * 4 + (colourStride + maskStride) * h.height;
    return h;
}

// Whether the AND mask lets the background through at pixel (x, y), y from the top.
bool MaskedAt(const std::vector<std::uint8_t>& bytes, const ImageHeader& h, unsigned x,
              unsigned y) {
    const std::size_t maskStride = (h.width + 31) / 32 * 4;
    // The mask is the last part of the bitmap, so it is found by counting back from the end,
    // whatever palette comes before. This holds only when the data has exactly the expected size.
    // At 16 x 16 and 32 bits, 1128 - 4 * 16 puts it at 1064.
    const std::size_t maskStart = bytes.size() - maskStride * h.height;
    const std::size_t row = h.height - 1 - y;  // bottom row first
    // The leftmost pixel is the highest bit of its byte: x = 10 is byte 1, bit 0x80 >> 2 = 0x20.
    return (bytes[maskStart + row * maskStride + x / 8] & (0x80 >> (x % 8))) != 0;
}

TEST_F(ProgramResources, IconGroupsHoldTheNineImagesEachTrueToItsEntry) {
    const struct {
        unsigned size, bitsPerPixel;
        bool png;
    } images[] = {
        {256, 8, true},  {48, 8, false},  {32, 8, false},  {16, 8, false},  {256, 32, true},
        {64, 32, false}, {48, 32, false}, {32, 32, false}, {16, 32, false},
    };
    for (WORD group : {IDI_GLIMWAX, IDI_SMALL}) {
        SCOPED_TRACE("icon group " + std::to_string(group));
        const std::vector<std::uint8_t> bytes =
            ResourceBytes(RT_GROUP_ICON, MAKEINTRESOURCEW(group));
        ASSERT_FALSE(bytes.empty());
        const std::vector<GroupEntry> entries = ReadGroup(bytes);
        ASSERT_EQ(entries.size(), 9u);

        for (const auto& image : images) {
            SCOPED_TRACE(std::to_string(image.size) + " x " + std::to_string(image.size) + " at " +
                         std::to_string(image.bitsPerPixel) + " bits");
            // Counts the entries that fit this row by size and depth; the other checks in the loop
            // run only for those.
            int matches = 0;
            for (const GroupEntry& e : entries) {
                const unsigned width = e.width == 0 ? 256 : e.width;
                if (width != image.size || e.bitCount != image.bitsPerPixel) continue;
                ++matches;
                // Both are the raw bytes, so a 256-pixel image compares 0 with 0.
                EXPECT_EQ(e.height, e.width);
                EXPECT_EQ(e.colourCount, 0u);  // 0: 256 colours or more
                EXPECT_EQ(e.reserved, 0u);
                EXPECT_EQ(e.planes, 1u);

                const std::vector<std::uint8_t> data =
                    ResourceBytes(RT_ICON, MAKEINTRESOURCEW(e.id));
                // Fatal, so data of the wrong length, or none at all, does not get as far as the
                // header parser.
                ASSERT_EQ(data.size(), e.bytes) << "image " << e.id;
                const ImageHeader h = ReadImageHeader(data);
                EXPECT_EQ(h.png, image.png);
                EXPECT_EQ(h.width, image.size);
                EXPECT_EQ(h.height, image.size);
                EXPECT_EQ(h.bitsPerPixel, e.bitCount);
                EXPECT_EQ(h.expectedBytes, data.size());

                // MaskedAt works back from the end of the data, so the size has to be right first;
                // a PNG has no such mask.
                if (!h.png && h.expectedBytes == data.size()) {
                    // A glyph in the middle on a clear background.
                    EXPECT_TRUE(MaskedAt(data, h, 0, 0));
                    EXPECT_TRUE(MaskedAt(data, h, image.size - 1, image.size - 1));
                    EXPECT_FALSE(MaskedAt(data, h, image.size / 2, image.size / 2));
                }

                // The platform itself makes an icon of it, at its own size.
                HICON icon = CreateIconFromResourceEx(
                    const_cast<PBYTE>(data.data()), static_cast<DWORD>(data.size()), TRUE,
                    0x00030000, image.size, image.size, LR_DEFAULTCOLOR);
                ASSERT_NE(icon, nullptr);
                // GetIconInfo makes new bitmaps for the mask and the colours. They belong to the
                // caller and are deleted below, apart from the icon itself.
                ICONINFO info = {};
                ASSERT_TRUE(GetIconInfo(icon, &info));
                BITMAP mask = {};
                GetObjectW(info.hbmMask, sizeof(mask), &mask);
                EXPECT_EQ(static_cast<unsigned>(mask.bmWidth), image.size);
                if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
                DeleteObject(info.hbmMask);
                DestroyIcon(icon);
            }
            // A missing image gives 0 and a repeated one 2. As there are nine entries and nine
            // different rows, this also rules out an entry that fits no row.
            EXPECT_EQ(matches, 1);
        }
    }
}

TEST_F(ProgramResources, BothGroupsShareOneSetOfNineImages) {
    std::map<WORD, std::set<std::wstring>> referenced;
    for (WORD group : {IDI_GLIMWAX, IDI_SMALL}) {
        for (const GroupEntry& e :
             ReadGroup(ResourceBytes(RT_GROUP_ICON, MAKEINTRESOURCEW(group)))) {
            // KeyOf gives the ids the same form as the enumerated names, such as #3 for 3, so the
            // sets can be compared directly.
            referenced[group].insert(KeyOf(MAKEINTRESOURCEW(e.id)));
        }
    }
    Inventory inventory;
    EnumResourceTypesW(module, CollectType, reinterpret_cast<LONG_PTR>(&inventory));
    std::set<std::wstring> images;
    for (const auto& name : inventory.resources[L"#3"]) images.insert(name.first);
    // Each image is stored once, and each group names every one of them.
    EXPECT_EQ(images.size(), 9u);
    // Equality works both ways: it fails on an image that no group entry names and on an entry
    // whose image is not stored.
    EXPECT_EQ(referenced[IDI_GLIMWAX], images);
    EXPECT_EQ(referenced[IDI_SMALL], images);
}

// The platform picks an image from each group by size, as it does for the class icons,
// the caption and the About box, and makes an icon of that size from it.
TEST_F(ProgramResources, EachGroupGivesAnIconOfEverySizeItHolds) {
    for (WORD group : {IDI_GLIMWAX, IDI_SMALL}) {
        // Not const, since LookupIconIdFromDirectoryEx takes a pointer to writable bytes.
        std::vector<std::uint8_t> directory =
            ResourceBytes(RT_GROUP_ICON, MAKEINTRESOURCEW(group));
        ASSERT_FALSE(directory.empty()) << "icon group " << group;
        std::map<std::uint16_t, GroupEntry> byId;
        for (const GroupEntry& e : ReadGroup(directory)) byId[e.id] = e;

        for (int size : {16, 32, 48, 64, 256}) {
            SCOPED_TRACE("icon group " + std::to_string(group) + ", " + std::to_string(size) +
                         " x " + std::to_string(size));
            // Gives the id of the image that fits best, or 0 on failure. The check below stops on
            // an id that the group does not hold, before the map is indexed and would add an empty
            // entry for it.
            const int id = LookupIconIdFromDirectoryEx(directory.data(), TRUE, size, size,
                                                       LR_DEFAULTCOLOR);
            ASSERT_EQ(byId.count(static_cast<std::uint16_t>(id)), 1u) << "picked image " << id;
            const GroupEntry& picked = byId[static_cast<std::uint16_t>(id)];
            EXPECT_EQ(picked.width == 0 ? 256 : static_cast<int>(picked.width), size);

            // Loaded without LR_SHARED, so the icon is the test's own and has to be destroyed
            // below.
            HICON icon = static_cast<HICON>(
                LoadImageW(module, MAKEINTRESOURCEW(group), IMAGE_ICON, size, size, 0));
            ASSERT_NE(icon, nullptr) << "LoadImageW, error " << GetLastError();
            ICONINFO info = {};
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP mask = {};
            GetObjectW(info.hbmMask, sizeof(mask), &mask);
            // LoadImageW scales to the size asked for, so this check alone would not tell whether
            // an image of that size exists; the lookup above does.
            EXPECT_EQ(mask.bmWidth, size);
            // A monochrome icon's mask holds the AND and the XOR rows one above the other.
            EXPECT_EQ(mask.bmHeight, info.hbmColor != nullptr ? size : 2 * size);
            EXPECT_NE(info.hbmColor, nullptr) << "a colour icon";
            if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
            DestroyIcon(icon);
        }
    }
}

// --- Manifest.

// The names of the elements of a small XML text, in order; declarations, comments and
// closing tags are skipped.
std::vector<std::string> ElementNames(const std::string& xml) {
    std::vector<std::string> names;
    for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
        // A bracket at the very end of the text has no next character; the null takes its place
        // and keeps the index in range.
        const char next = at + 1 < xml.size() ? xml[at + 1] : '\0';
        if (next == '/' || next == '?' || next == '!') continue;
        const std::size_t end = xml.find_first_of(" \t\r\n/>", at + 1);
        // The name runs from after the bracket to the first blank, slash or closing bracket. If
        // none follows, end is npos and substr takes the rest of the text.
        names.push_back(xml.substr(at + 1, end - at - 1));
    }
    return names;
}

// The attributes of the first element named `element`, name to value.
std::map<std::string, std::string> AttributesOf(const std::string& xml,
                                                const std::string& element) {
    std::map<std::string, std::string> attributes;
    const std::size_t start = xml.find("<" + element);
    if (start == std::string::npos) return attributes;
    const std::size_t end = xml.find('>', start);
    std::size_t at = start + 1 + element.size();
    // Each round takes one name and its quoted value, then goes on after the closing quote. An
    // equals sign past the tag's closing bracket belongs to a later element and ends the loop. It
    // relies on double quotes, no blank before the equals sign, and no closing bracket inside a
    // value.
    while (true) {
        const std::size_t equals = xml.find('=', at);
        if (equals == std::string::npos || equals > end) break;
        const std::size_t nameStart = xml.find_first_not_of(" \t\r\n", at);
        const std::size_t open = xml.find('"', equals);
        const std::size_t close = xml.find('"', open + 1);
        attributes[xml.substr(nameStart, equals - nameStart)] =
            xml.substr(open + 1, close - open - 1);
        at = close + 1;
    }
    return attributes;
}

TEST_F(ProgramResources, ManifestRequestsAsInvokerAndDeclaresNothingElse) {
    const std::vector<std::uint8_t> bytes = ResourceBytes(RT_MANIFEST, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(bytes.empty());
    const std::string xml(bytes.begin(), bytes.end());
    // Searching backwards from position 0 can match only there, so this asks whether the text
    // starts with the declaration; a byte order mark before it would fail.
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;

    const std::vector<std::string> expected = {"assembly", "trustInfo", "security",
                                               "requestedPrivileges", "requestedExecutionLevel"};
    // The full list in document order, so an added element, such as a dependency, fails as much as
    // a missing one.
    EXPECT_EQ(ElementNames(xml), expected) << xml;

    const std::map<std::string, std::string> assembly = {
        {"xmlns", "urn:schemas-microsoft-com:asm.v1"}, {"manifestVersion", "1.0"}};
    // A namespace declaration looks like any other attribute to AttributesOf, so xmlns is listed
    // with the rest.
    EXPECT_EQ(AttributesOf(xml, "assembly"), assembly);
    const std::map<std::string, std::string> trust = {
        {"xmlns", "urn:schemas-microsoft-com:asm.v3"}};
    EXPECT_EQ(AttributesOf(xml, "trustInfo"), trust);
    const std::map<std::string, std::string> level = {{"level", "asInvoker"},
                                                      {"uiAccess", "false"}};
    EXPECT_EQ(AttributesOf(xml, "requestedExecutionLevel"), level);
}

// --- The About box template, parsed from the extended dialog template layout.

bool SameName(const NameOrOrdinal& field, const wchar_t* name) {
    // The lengths are compared first, which keeps name[i] in range below. Case is ignored, as
    // Windows ignores it in window class names.
    if (field.isOrdinal || field.text.size() != wcslen(name)) return false;
    for (std::size_t i = 0; i < field.text.size(); ++i) {
        if (std::towlower(field.text[i]) != std::towlower(name[i])) return false;
    }
    return true;
}

std::string Describe(const NameOrOrdinal& field) {
    // For failure messages: the ordinal 0x0082 shows as #130, and an empty field as a bare pair of
    // quotes.
    if (field.isOrdinal) return "#" + std::to_string(field.ordinal);
    return "\"" + Narrow(field.text) + "\"";
}

TEST_F(ProgramResources, AboutBoxTemplateIsTheExtendedTemplateOfTheBox) {
    const std::vector<std::uint8_t> bytes =
        ResourceBytes(RT_DIALOG, MAKEINTRESOURCEW(IDD_ABOUTBOX));
    ASSERT_FALSE(bytes.empty());
    // Every read moves the cursor on, so the calls below must keep the order and the widths of the
    // layout; a single wrong width would shift all the fields after it.
    Reader reader(bytes);
    EXPECT_EQ(reader.Word(), 1u) << "template version";
    // This word is what tells an extended template from the older kind, which starts with its
    // style instead.
    EXPECT_EQ(reader.Word(), 0xFFFFu) << "extended template signature";
    EXPECT_EQ(reader.Dword(), 0u) << "help id";
    EXPECT_EQ(reader.Dword(), 0u) << "extended style";
    EXPECT_EQ(reader.Dword(), static_cast<std::uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU |
                                                         DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS))
        << "style";
    // Kept for the check before the control loop, as the number stands in the middle of the
    // header.
    const unsigned controls = reader.Word();
    EXPECT_EQ(reader.Short(), 0) << "x";
    EXPECT_EQ(reader.Short(), 0) << "y";
    EXPECT_EQ(reader.Short(), 170) << "width";
    EXPECT_EQ(reader.Short(), 62) << "height";
    // Menu and class can each be an ordinal, a string or a single zero word, so their length
    // varies and they must be read even when empty. The title after them is a plain string.
    const NameOrOrdinal menu = ReadNameOrOrdinal(reader);
    EXPECT_TRUE(!menu.isOrdinal && menu.text.empty()) << "menu " << Describe(menu);
    const NameOrOrdinal dialogClass = ReadNameOrOrdinal(reader);
    EXPECT_TRUE(!dialogClass.isOrdinal && dialogClass.text.empty())
        << "class " << Describe(dialogClass);
    EXPECT_EQ(reader.String(), L"About Glimwax");
    // DS_SETFONT: point size, weight, italic, character set, typeface.
    EXPECT_EQ(reader.Word(), 8u) << "point size";
    EXPECT_EQ(reader.Word(), 0u) << "weight";
    EXPECT_EQ(reader.Byte(), 0u) << "italic";
    EXPECT_EQ(reader.Byte(), 1u) << "character set";
    EXPECT_EQ(reader.String(), L"MS Shell Dlg");

    constexpr DWORD child = WS_CHILD | WS_VISIBLE;
    const struct {
        const char* name;
        // The number that stands for a predefined class in a template: 0x0080 for Button and
        // 0x0082 for Static.
        std::uint16_t classOrdinal;
        const wchar_t* className;
        DWORD style;
        short x, y, width, height;
        // A full 32 bits in the extended layout, so the id -1 of controls that need none reads as
        // 0xFFFFFFFF.
        std::uint32_t id;
        bool textIsOrdinal;
        // For the icon control the text field holds the number of the icon to show, not a caption.
        std::uint16_t textOrdinal;
        const wchar_t* text;
    } expected[] = {
        {"icon", 0x0082, L"Static", child | SS_ICON, 14, 14, 21, 20, 0xFFFFFFFF, true, IDI_GLIMWAX,
         L""},
        {"version line", 0x0082, L"Static", child | SS_LEFT | SS_NOPREFIX | WS_GROUP, 42, 14, 114,
         8, 0xFFFFFFFF, false, 0, L"Glimwax, Version 1.1"},
        {"second line", 0x0082, L"Static", child | SS_LEFT | WS_GROUP, 42, 26, 114, 8, 0xFFFFFFFF,
         false, 0, L"Left click releases a glyph."},
        {"OK button", 0x0080, L"Button", child | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 113, 41,
         50, 14, IDOK, false, 0, L"OK"},
    };
    ASSERT_EQ(controls, 4u);
    std::vector<std::wstring> texts;
    for (const auto& c : expected) {
        SCOPED_TRACE(c.name);
        // A control starts on a multiple of 4 from the start of the template, while the field
        // before it may end on any even offset, so 0 or 2 bytes are skipped: 70 becomes 72.
        reader.Align(4);
        EXPECT_EQ(reader.Dword(), 0u) << "help id";
        EXPECT_EQ(reader.Dword(), 0u) << "extended style";
        EXPECT_EQ(reader.Dword(), c.style) << "style";
        EXPECT_EQ(reader.Short(), c.x) << "x";
        EXPECT_EQ(reader.Short(), c.y) << "y";
        EXPECT_EQ(reader.Short(), c.width) << "width";
        EXPECT_EQ(reader.Short(), c.height) << "height";
        EXPECT_EQ(reader.Dword(), c.id) << "id";
        // The predefined classes go by ordinal, or by name where the script spells one out.
        const NameOrOrdinal controlClass = ReadNameOrOrdinal(reader);
        EXPECT_TRUE((controlClass.isOrdinal && controlClass.ordinal == c.classOrdinal) ||
                    SameName(controlClass, c.className))
            << "class " << Describe(controlClass);
        const NameOrOrdinal text = ReadNameOrOrdinal(reader);
        EXPECT_EQ(text.isOrdinal, c.textIsOrdinal) << "text " << Describe(text);
        if (c.textIsOrdinal) {
            EXPECT_EQ(text.ordinal, c.textOrdinal);
        } else {
            EXPECT_EQ(text.text, c.text);
        }
        // Kept for the check after the loop, which builds the version line from the project's
        // version. The table above spells the same line out, so a new version has to change the
        // table too.
        texts.push_back(text.text);
        // Anything but 0 would mean that extra data follows, which this loop does not skip, and
        // the next control would be read from the wrong place.
        EXPECT_EQ(reader.Word(), 0u) << "creation data size";
    }
    EXPECT_FALSE(reader.Overrun());
    EXPECT_EQ(reader.Remaining(), 0u);
    // The version line comes from the project's version, as the package name does.
    EXPECT_EQ(texts[1], L"Glimwax, Version " + Widen(GLIMWAX_PROJECT_VERSION));
}

// --- Version resource: what the system shows in the file's properties.

// One string of the version resource's English (United States), Unicode block.
std::wstring VersionString(const std::vector<std::uint8_t>& info, const wchar_t* name) {
    // The block's name is the language and the code page in hexadecimal: 0409 is 1033 and 04B0 is
    // 1200, the same pair that the translation check below expects.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    void* value = nullptr;
    UINT length = 0;
    // On success the value points into info, so it is copied into a string before returning. A
    // missing entry gives a text that matches none of the expected values, and the failure message
    // shows it.
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || value == nullptr) {
        return L"(none)";
    }
    return std::wstring(static_cast<const wchar_t*>(value));
}

TEST_F(ProgramResources, VersionResourceCarriesTheProjectVersionAndTheLicencesCopyright) {
    const std::wstring path = resources::ProgramPath();
    DWORD ignored = 0;
    // Both calls read the file by its path and do not use the module loaded by the fixture.
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << "no version resource, error " << GetLastError();
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    void* fixedValue = nullptr;
    UINT fixedLength = 0;
    // The root block is the fixed, binary part of the resource. The pointer leads into info, which
    // has to stay alive and unchanged while it is used.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixedValue, &fixedLength));
    ASSERT_EQ(fixedLength, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(fixedValue);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, so the minor number comes before the major one: version
    // 1.2 would be 0x00010002. The lower halves, checked against 0 below, hold the third and
    // fourth numbers.
    const DWORD versionHigh = MAKELONG(GLIMWAX_PROJECT_VERSION_MINOR, GLIMWAX_PROJECT_VERSION_MAJOR);
    EXPECT_EQ(fixed->dwFileVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwFileVersionLS, 0u);
    EXPECT_EQ(fixed->dwProductVersionMS, versionHigh);
    EXPECT_EQ(fixed->dwProductVersionLS, 0u);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // The one translation: English (United States), Unicode.
    void* translation = nullptr;
    UINT translationLength = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &translation,
                               &translationLength));
    // One language and code page pair is two words, or 4 bytes; a second translation would make it
    // 8.
    ASSERT_EQ(translationLength, 4u);
    EXPECT_EQ(static_cast<const WORD*>(translation)[0], kEnglishUs);
    EXPECT_EQ(static_cast<const WORD*>(translation)[1], 1200u);

    const std::wstring version = Widen(GLIMWAX_PROJECT_VERSION);
    const struct {
        const wchar_t* name;
        std::wstring value;
    } cases[] = {
        {L"FileDescription", L"Glimwax"},
        {L"FileVersion", version},
        {L"InternalName", L"glimwax"},
        {L"LegalCopyright", Widen(GLIMWAX_LICENSE_COPYRIGHT)},
        {L"OriginalFilename", L"glimwax.exe"},
        {L"ProductName", L"Glimwax"},
        {L"ProductVersion", version},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        // A string missing from the block comes back as the placeholder of VersionString, so it
        // fails here under its own name and the loop goes on to the others.
        EXPECT_EQ(VersionString(info, c.name), c.value);
    }
}

}  // namespace
