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
    // Posted in order once the box has initialised and set its focus. A null window
    // means the control that has the keyboard focus.
    struct Step {
        bool toFocus;
        UINT message;
        WPARAM wParam;
    };
    std::vector<Step> steps;

    INT_PTR initResult = -1;
    int focusId = 0;
    std::vector<std::pair<WORD, INT_PTR>> commands;  // command, AboutDialogProc's result
};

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
