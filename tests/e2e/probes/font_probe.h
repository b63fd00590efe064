/* The request that the DPI test hands to font_probe.dll inside the running program. */
#pragma once

#include <windows.h>

typedef struct {
    HWND control;  /* in: a control of the program */
    LOGFONTA font; /* out: the font the control draws with */
    LONG read;     /* out: nonzero when the font was read */
} FONT_PROBE;
