// The native GDI stand-ins write every call, in order and with its arguments, into
// this log, one line a call, so a test can compare a whole drawing sequence.
#pragma once

#ifndef _WIN32

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

// One recorded call, e.g. "Polygon(dc1, 3, [(0,0) (5,0) (0,5)])".
extern std::vector<std::string> gdiLog;

// Handles the stand-ins give out, named in the log as dc1, stock19 and so on. A device
// context handed out is as a new one: its text colour black.
HDC FakeDeviceContext(int number);
HGDIOBJ StockObjectHandle(int index);

}  // namespace platform

#endif
