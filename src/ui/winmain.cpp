// The program's entry: hands over to the global application object.
#include <windows.h>

#include "ui/win_app.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return tessival::CWinAppBase::Run(); }
