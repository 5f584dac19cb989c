// Inside Foundation: the binary writer with data values that are borrowed
// spans standing in for placeholders in the tree (the keyed archiver's
// encodeData of a span). The bytes are those of the same tree with each
// placeholder holding a copy of its span.
#pragma once

#include "Foundation/PropertyList.h"

#include <cstdint>
#include <span>

namespace vorn::detail {

struct BorrowedData {
    const Value* placeholder;  // an empty Data value in the tree
    std::span<const std::uint8_t> bytes;
};

// borrowed sorted by placeholder address, each once.
Expected<Data> encodeFieldsBorrowing(std::span<const PropertyList::Field> fields, std::span<const BorrowedData> borrowed);

}  // namespace vorn::detail
