// The report of a command-line run: to standard output when a script redirected it (a file or a
// pipe), else to the console of the program that started the tool, when it has one.
#pragma once

#include <string>

namespace tessival {

// True when standard output is a file or a pipe: whoever started the tool reads it there, and
// no one may be waiting in front of a box.
bool StdOutputRedirected();

// Writes text (CP932 bytes, lines ended by "\n") where the report goes: to redirected standard
// output as the bytes themselves with CR LF line ends, else to the parent's console, converted
// from the ANSI code page so that it shows whatever the console's code page. Nothing when there
// is neither.
void WriteReport(const std::string& text);

// The same for text that must be readable whatever the system's code page (UTF-16, lines ended
// by "\n"): to redirected standard output as UTF-8 with CR LF line ends, else to the parent's
// console as it is.
void WriteWideReport(const std::wstring& text);

} // namespace tessival
