/* Loaded into the running Tessival.exe by the DPI test and called on a thread of its own there:
   reads the font a control draws with. Under Wine a font handle means something only inside the
   process that made it, so the test cannot read it from its own. */
#include "font_probe.h"

__declspec(dllexport) DWORD WINAPI ReadControlFont(LPVOID param) {
    FONT_PROBE* probe = (FONT_PROBE*)param;
    DWORD_PTR font = 0;
    probe->read = 0;
    if (!SendMessageTimeoutA(probe->control, WM_GETFONT, 0, 0, SMTO_ABORTIFHUNG, 5000, &font) || !font) return 0;
    probe->read = GetObjectA((HFONT)font, sizeof probe->font, &probe->font) == sizeof probe->font;
    return (DWORD)probe->read;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)instance;
    (void)reason;
    (void)reserved;
    return TRUE;
}
