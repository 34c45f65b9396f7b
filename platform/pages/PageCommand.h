// "Copy as command": the batch tool's command line that rebuilds a page, byte for byte, from
// the file its source page was read from.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pages/PageRecord.h"

// `text` as one sh word, whatever bytes it holds: in single quotes, each ' written as '\''.
std::string ShellQuoted(std::string_view text);

// "dipdesk-cli run SRC OUT STEP...": the steps from the page back through the pages they read
// (a grey step reads the source page, so the chain restarts there), SRC made absolute so the
// line works from any folder. None for the source page itself (the batch tool has no step that
// copies a picture) and when that source page was read from no file.
std::optional<std::string> RebuildCommand(const TPageRecord& page, std::string_view outFile);

// A file name for the page, without its extension: the words of the steps its command runs,
// joined by "-" ("gray-equalize"; a filter by its type and size, "filter-blur-3x3"; a stretch
// "stretch"), "source" for the source page. Letters, digits and "-" only.
std::string PageFileStem(const TPageRecord& page);

// PageFileStem of each page, in the order given (the tabs'), a number added ("-2", "-3", ...)
// to a page whose stem an earlier page has, so no two pages share a name.
std::vector<std::string> PageFileStems(std::span<const TPageRecord* const> pages);
