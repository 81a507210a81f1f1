// The shell's declarations: entry point, window procedure, About box.
#pragma once

#include "platform/platform.h"

// The About box's dialog procedure, handed to DialogBoxParamW by the window procedure.
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
