// The edit mode's selection label text: the "Flashnook" table's
// SELECT_PHOTOS_MESSAGE, ONE_SELECTED_MESSAGE or PLURAL_SELECTED_MESSAGE with
// the count filled in.
//
// The looked-up text is outside input (a translation): only its count
// placeholder (%d, %ld, %lu, %u, %i, %@ or a positional %1$d) is filled, once;
// every other "%" sequence is shown as written ("%%" as "%").
#pragma once

#include <functional>
#include <string>
#include <string_view>

class FNSelectionLabel {
public:
    using Lookup = std::function<std::string(const std::string& key)>;
    static std::string text(const Lookup& lookup, std::size_t count);
    static std::string fillCount(std::string_view format, std::size_t count);
};
