// Resource identifiers of Glimwax, by family. Plain #defines: the resource
// compiler reads this file too.
#pragma once

#define IDS_APP_TITLE 103  // "Glimwax": the window title
#define IDD_ABOUTBOX 103   // the About box template
#define IDM_ABOUT 104      // Help, About and both accelerators
#define IDM_EXIT 105       // File, Exit
#define IDI_GLIMWAX 107    // the class icon
#define IDI_SMALL 108      // the small class icon
#define IDC_GLIMWAX 109    // the class name string, the menu and the accelerators
