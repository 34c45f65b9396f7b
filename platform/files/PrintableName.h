// A file name's bytes as UTF-8 text for a message: the bytes that are not UTF-8 show as U+FFFD,
// one for each maximal part of a broken sequence, as Qt's decoder shows them in the window.
#pragma once

#include <string>

std::string PrintableName(const std::string& bytes);
