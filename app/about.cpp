// The About box: the dialog manager does all the work, the procedure only closes it.
#include "app/shell.h"

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    switch (message) {
        case WM_INITDIALOG:
            // Non-zero: the dialog manager focuses the first tab stop, the OK button.
            return 1;
        case WM_COMMAND: {
            // OK and Enter arrive as IDOK; Escape and the close box as IDCANCEL.
            const WORD command = LOWORD(wParam);
            if (command == IDOK || command == IDCANCEL) {
                EndDialog(dialog, command);
                return 1;
            }
            return 0;
        }
        default: return 0;
    }
}
