#pragma once

#include <string_view>

#include "scan/word_table.h"

namespace testing_support {

// The word rows of the engine's TSV text, as its command line prints it (the header line and
// the page, block, paragraph and line rows are left out). Throws on a malformed word row.
scan::WordTable parse_tsv_words(std::string_view tsv);

}  // namespace testing_support
