#pragma once
// GDI+ as mingw ships it: its headers use min and max unqualified, and the
// build defines NOMINMAX, so the std versions stand in.
#include <windows.h>

#include <algorithm>
using std::max;
using std::min;
#include <gdiplus.h>
