// AboutDialogProc under the real dialog manager, with the program's own template: what
// closes the box, with which result, and what leaves it open.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/resource.h"
#include "app/shell.h"
#include "tests/resources/program_module.h"

namespace {

using resources::ResourceBytes;

TEST(AboutDialogProc, AnswersTheMessagesItDoesNotCloseOn) {
    const struct {
        const char* name;
        UINT message;
        WPARAM wParam;
        INT_PTR result;
    } cases[] = {
        {"WM_INITDIALOG", WM_INITDIALOG, 0, 1},
        {"WM_COMMAND, File Exit's command", WM_COMMAND, IDM_EXIT, 0},
        {"WM_COMMAND, the About command", WM_COMMAND, IDM_ABOUT, 0},
        {"WM_COMMAND, IDOK in the high word only", WM_COMMAND, MAKEWPARAM(0, IDOK), 0},
        {"WM_COMMAND, IDCANCEL in the high word only", WM_COMMAND, MAKEWPARAM(0, IDCANCEL), 0},
        {"WM_CLOSE", WM_CLOSE, 0, 0},
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"WM_KEYDOWN, Escape", WM_KEYDOWN, VK_ESCAPE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AboutDialogProc(nullptr, c.message, c.wParam, 0), c.result);
    }
}

// What one run of the box does: the messages to post once it is up, and what came back.
struct Script {
    // Posted in order once the box has initialised and set its focus, to the box or
    // to the control that has the keyboard focus.
    struct Step {
        bool toFocus;
        UINT message;
        WPARAM wParam;
    };
    std::vector<Step> steps;

    INT_PTR initResult = -1;
    int focusId = 0;
    std::vector<std::pair<WORD, INT_PTR>> commands;  // command, AboutDialogProc's result

    // The box as it stood when the script started.
    POINT origin = {};  // its client area's top-left corner, in screen coordinates
    struct Control {
        std::wstring className;
        std::wstring text;
        bool hasIcon = false;
        SIZE textExtent = {};  // in its own font
        RECT client = {};
    };
    std::vector<Control> controls;  // in z-order
};

// Notes what each control of the box shows.
void Inspect(HWND dialog, Script& script) {
    script.origin = {0, 0};
    ClientToScreen(dialog, &script.origin);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        Script::Control control;
        wchar_t text[128] = {};
        GetClassNameW(child, text, 128);
        control.className = text;
        GetWindowTextW(child, text, 128);
        control.text = text;
        control.hasIcon = SendMessageW(child, STM_GETICON, 0, 0) != 0;
        GetClientRect(child, &control.client);
        HDC dc = GetDC(child);
        HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageW(child, WM_GETFONT, 0, 0));
        HGDIOBJ previous = SelectObject(dc, font);
        GetTextExtentPoint32W(dc, control.text.c_str(), static_cast<int>(control.text.size()),
                              &control.textExtent);
        SelectObject(dc, previous);
        ReleaseDC(child, dc);
        script.controls.push_back(control);
    }
}

constexpr UINT kStart = WM_APP + 1;  // sent to the box after it has set the focus
constexpr UINT_PTR kSafetyTimer = 1;
constexpr INT_PTR kTimedOut = -7;

// Hands every message to AboutDialogProc and notes its answers; starts the script once
// the dialog manager has finished with WM_INITDIALOG. A timer ends a box that would
// otherwise never close, so a fault fails the test instead of hanging it.
INT_PTR CALLBACK ScriptedProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* script = reinterpret_cast<Script*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (message == WM_INITDIALOG) {
        script = reinterpret_cast<Script*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        script->initResult = AboutDialogProc(dialog, message, wParam, 0);
        SetTimer(dialog, kSafetyTimer, 5000, nullptr);
        PostMessageW(dialog, kStart, 0, 0);
        return script->initResult;
    }
    if (script == nullptr) return AboutDialogProc(dialog, message, wParam, lParam);
    if (message == WM_TIMER && wParam == kSafetyTimer) {
        EndDialog(dialog, kTimedOut);
        return 1;
    }
    if (message == kStart) {
        HWND focus = GetFocus();
        script->focusId = focus != nullptr ? GetDlgCtrlID(focus) : 0;
        Inspect(dialog, *script);
        for (const Script::Step& step : script->steps) {
            PostMessageW(step.toFocus ? focus : dialog, step.message, step.wParam, 0);
        }
    }
    const INT_PTR result = AboutDialogProc(dialog, message, wParam, lParam);
    if (message == WM_COMMAND) script->commands.emplace_back(LOWORD(wParam), result);
    return result;
}

TEST(AboutBox, ClosesOnOkAndCancelInEveryFormAndNotOnOtherCommands) {
    std::vector<std::uint8_t> dialogTemplate =
        ResourceBytes(RT_DIALOG, MAKEINTRESOURCEW(IDD_ABOUTBOX));
    ASSERT_FALSE(dialogTemplate.empty()) << "the program's About box template";

    using Commands = std::vector<std::pair<WORD, INT_PTR>>;
    const struct {
        const char* name;
        std::vector<Script::Step> steps;
        INT_PTR result;
        Commands commands;
    } cases[] = {
        {"the OK button's command",
         {{false, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)}},
         IDOK,
         {{IDOK, 1}}},
        {"IDOK from an accelerator", {{false, WM_COMMAND, MAKEWPARAM(IDOK, 1)}}, IDOK, {{IDOK, 1}}},
        {"IDCANCEL", {{false, WM_COMMAND, IDCANCEL}}, IDCANCEL, {{IDCANCEL, 1}}},
        {"Enter on the focused button", {{true, WM_KEYDOWN, VK_RETURN}}, IDOK, {{IDOK, 1}}},
        {"Escape", {{true, WM_KEYDOWN, VK_ESCAPE}}, IDCANCEL, {{IDCANCEL, 1}}},
        {"the close command of the caption", {{false, WM_CLOSE, 0}}, IDCANCEL, {{IDCANCEL, 1}}},
        {"other commands first, then OK",
         {{false, WM_COMMAND, IDM_EXIT}, {false, WM_COMMAND, 0}, {false, WM_COMMAND, IDOK}},
         IDOK,
         {{IDM_EXIT, 0}, {0, 0}, {IDOK, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.steps = c.steps;
        const INT_PTR result = DialogBoxIndirectParamW(
            GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
            nullptr, ScriptedProc, reinterpret_cast<LPARAM>(&script));
        ASSERT_NE(result, -1) << "the box could not be created, error " << GetLastError();
        ASSERT_NE(result, kTimedOut) << "the box did not close";
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(script.initResult, 1);
        EXPECT_EQ(script.focusId, IDOK) << "the keyboard focus starts on the OK button";
        EXPECT_EQ(script.commands, c.commands);
    }
}

}  // namespace

namespace {

// The box made as the window procedure makes it: from the program's own module (here
// loaded as a data file, which serves the icon as well), over an owner window.
TEST(AboutBox, OpensOverTheOwnersClientCornerShowingTheIconAndBothLinesWhole) {
    HMODULE program = resources::ProgramModule();
    ASSERT_NE(program, nullptr);
    HWND owner = CreateWindowExW(0, L"Static", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 120, 80,
                                 500, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    Script script;
    script.steps = {{false, WM_COMMAND, IDOK}};
    const INT_PTR result = DialogBoxParamW(program, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner,
                                           ScriptedProc, reinterpret_cast<LPARAM>(&script));
    POINT corner = {0, 0};
    ClientToScreen(owner, &corner);
    DestroyWindow(owner);
    ASSERT_NE(result, -1) << "the box could not be created, error " << GetLastError();
    ASSERT_NE(result, kTimedOut) << "the box did not close";

    // No centring style: the template's 0, 0 puts the box's client area at the owner's
    // client corner; its frame and caption stand out above and to the left.
    EXPECT_EQ(script.origin.x, corner.x);
    EXPECT_EQ(script.origin.y, corner.y);

    ASSERT_EQ(script.controls.size(), 4u);
    EXPECT_TRUE(script.controls[0].hasIcon) << "the icon control shows the program's icon";
    for (std::size_t i : {1u, 2u}) {
        const Script::Control& line = script.controls[i];
        SCOPED_TRACE("text line " + std::to_string(i) + ", " + std::to_string(line.text.size()) +
                     " characters");
        EXPECT_FALSE(line.text.empty());
        EXPECT_LE(line.textExtent.cx, line.client.right - line.client.left)
            << "cut off at the right";
        EXPECT_LE(line.textExtent.cy, line.client.bottom - line.client.top) << "cut off below";
    }
    EXPECT_EQ(script.controls[3].text, L"OK");
}

}  // namespace
