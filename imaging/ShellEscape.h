// Names and arguments as the batch tool's messages show them: as GNU ls shows a name with
// --quoting-style=shell-escape-always in a UTF-8 locale, so that what is shown can be pasted
// into bash and gives back the same bytes, and a name holding a newline is still one line.
#pragma once

#include <string>
#include <string_view>

// 'a b', "it's", 'a'$'\n''b', 'x'$'\377' (a byte that is not UTF-8); a plain name too is
// quoted: 'photo.jpg'.
std::string ShellEscaped(std::string_view bytes);
