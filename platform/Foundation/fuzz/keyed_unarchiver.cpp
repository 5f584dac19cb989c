// Secure unarchiving of arbitrary bytes into a small class graph.
#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace {

class Leaf : public vorn::Coding {
public:
    VORN_CODABLE(Leaf)
    explicit Leaf(vorn::KeyedUnarchiver& coder)
        : name(coder.decodeString("name")), count(coder.decodeInteger("count")), when(coder.decodeDate("when")),
          blob(coder.decodeData("blob")), info(coder.decodeDictionary("info")), ratio(coder.decodeDouble("ratio")) {}
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override {
        if (name) coder.encodeString("name", *name);
        if (count) coder.encodeInteger("count", *count);
    }
    std::optional<std::string> name;
    std::optional<std::int64_t> count;
    std::optional<vorn::Date> when;
    std::optional<vorn::Data> blob;
    std::optional<vorn::Dictionary> info;
    std::optional<double> ratio;
};

class Node : public vorn::Coding {
public:
    VORN_CODABLE(Node)
    static std::shared_ptr<Node> makeWithCoder(vorn::KeyedUnarchiver& coder) {
        auto node = std::make_shared<Node>();
        node->leaf = coder.decodeObject<Leaf>("leaf");
        node->next = coder.decodeObject<Node>("next");
        node->leaves = coder.decodeObjects<Leaf>("leaves");
        node->byName = coder.decodeObjectDictionary<Node>("byName");
        if (coder.decodeBool("refuse").value_or(false)) return nullptr;
        return node;
    }
    void encodeWithCoder(vorn::KeyedArchiver& coder) const override {
        coder.encodeObject("leaf", leaf);
        coder.encodeObject("next", next);
    }
    std::shared_ptr<Leaf> leaf;
    std::shared_ptr<Node> next;
    std::optional<std::vector<std::shared_ptr<Leaf>>> leaves;
    std::optional<std::map<std::string, std::shared_ptr<Node>>> byName;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> bytes(data, size);
    vorn::KeyedUnarchiver coder(bytes, vorn::CodingClasses().add<Leaf>(), {.maxObjectDepth = 16, .maxObjects = 2000});
    if (auto node = coder.decodeRootObject<Node>()) (void)vorn::KeyedArchiver::archivedData(*node);
    (void)vorn::KeyedUnarchiver::unarchivedObject(bytes, vorn::CodingClasses().add<Leaf>().add<Node>());
    (void)vorn::KeyedUnarchiver::unarchivedValue(bytes);
    return 0;
}
