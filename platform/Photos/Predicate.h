// A fetch predicate in the photo library's format language, turned into a
// statement with bound values: the text never becomes SQL.
//
//   auto p = Predicate::make("savedAssetType = %d", {Value(1)});
//   p->sqlCondition();   // "savedAssetType = ?"   (column names from a fixed list)
//   p->bindings();       // {1}
//
// Grammar: comparison (AND comparison)*, a comparison being KEY OP VALUE with
// KEY one of savedAssetType, creationDate, uuid, pixelWidth, pixelHeight; OP
// one of = == != < <= > >=; VALUE a placeholder (%d %ld %i %@ %f, one argument
// each, of a matching type) or an integer literal. Anything else is an
// InvalidPredicate error.
#pragma once

#include "Foundation/Error.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class PhotoAsset;

class Predicate {
public:
    static Expected<Predicate> make(std::string_view format, std::vector<Value> arguments = {});

    const std::string& format() const { return format_; }
    const std::string& sqlCondition() const { return sql_; }
    const std::vector<Value>& bindings() const { return bindings_; }
    // The same test applied to an asset in memory.
    bool evaluate(const PhotoAsset& asset) const;

private:
    struct Comparison {
        std::string key;
        std::string op;
        Value value;
    };
    std::string format_;
    std::string sql_;
    std::vector<Value> bindings_;
    std::vector<Comparison> comparisons_;
};

}  // namespace vorn
