#include "Bluetooth/SimulationScenario.h"

#include "Foundation/FileUtilities.h"

#include <cctype>

namespace vorn {

namespace {

inline constexpr const char* kScenarioErrorDomain = "com.quorvin.bluetooth.scenario";

Error invalid(const std::string& field, const std::string& why) {
    return Error(kScenarioErrorDomain, 1, {{kLocalizedDescriptionKey, "Invalid scenario field " + field + ": " + why}});
}

Expected<Data> dataField(const Dictionary& d, const char* key, const std::string& where) {
    const Value* v = d.find(key);
    if (!v) return Data{};
    if (const Data* bytes = v->asData()) return *bytes;
    const std::string* text = v->asString();
    if (!text || text->size() % 2 != 0) return makeUnexpected(invalid(where + key, "expected data or an even number of hex digits"));
    Data out;
    for (std::size_t i = 0; i < text->size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>((*text)[i])) || !std::isxdigit(static_cast<unsigned char>((*text)[i + 1]))) {
            return makeUnexpected(invalid(where + key, "not hexadecimal"));
        }
        out.push_back(static_cast<std::uint8_t>(std::stoul(text->substr(i, 2), nullptr, 16)));
    }
    return out;
}

Expected<UUID> uuidField(const Dictionary& d, const std::string& where) {
    auto text = d.string("Identifier");
    auto uuid = text ? UUID::fromString(*text) : std::nullopt;
    if (!uuid) return makeUnexpected(invalid(where + "Identifier", "expected a UUID string"));
    return *uuid;
}

const Array* arrayField(const Dictionary& d, const char* key) {
    static const Array empty;
    const Array* a = d.array(key);
    return a ? a : &empty;
}

}  // namespace

Expected<SimulationScenario> SimulationScenario::fromValue(const Value& value) {
    const Dictionary* root = value.asDictionary();
    if (!root) return makeUnexpected(invalid("(root)", "expected a dictionary"));

    SimulationScenario scenario;
    scenario.bluetooth = SimulatedBluetoothStack::make(static_cast<BluetoothState>(root->number("BluetoothState").value_or(5)));
    auto powerOn = root->number("PowerOnState").value_or(5);
    scenario.bluetooth->setPowerOnState(powerOn < 0 ? std::nullopt : std::optional(static_cast<BluetoothState>(powerOn)));
    scenario.accessories = std::make_shared<SimulatedAccessoryService>();
    scenario.alerts = std::make_shared<RecordingAlertService>();

    std::size_t index = 0;
    for (const Value& item : *arrayField(*root, "Peripherals")) {
        std::string where = "Peripherals[" + std::to_string(index++) + "].";
        const Dictionary* p = item.asDictionary();
        if (!p) return makeUnexpected(invalid(where, "expected a dictionary"));
        auto id = uuidField(*p, where);
        if (!id) return makeUnexpected(id.error());
        SimulatedPeripheralScript script;
        script.peripheral = BluetoothPeripheral(*id, p->string("Name").value_or(""));
        script.localName = p->string("LocalName").value_or("");
        script.advertises = p->boolean("Advertises").value_or(true);
        script.connects = p->boolean("Connects").value_or(true);
        script.pairingRequestType = p->number("PairingRequestType").value_or(1);
        if (auto passkey = p->number("Passkey")) script.passkey = static_cast<std::uint32_t>(*passkey);
        script.pairingSucceeds = p->boolean("PairingSucceeds").value_or(true);
        scenario.bluetooth->addPeripheral(std::move(script));
    }

    index = 0;
    for (const Value& item : *arrayField(*root, "PairedPeers")) {
        std::string where = "PairedPeers[" + std::to_string(index++) + "].";
        const Dictionary* p = item.asDictionary();
        if (!p) return makeUnexpected(invalid(where, "expected a dictionary"));
        auto id = uuidField(*p, where);
        if (!id) return makeUnexpected(id.error());
        std::set<std::string> tags;
        for (const Value& tag : *arrayField(*p, "Tags")) {
            if (const std::string* t = tag.asString()) tags.insert(*t);
        }
        scenario.bluetooth->addPairedPeer(BluetoothPeripheral(*id, p->string("Name").value_or("")), tags);
    }

    index = 0;
    for (const Value& item : *arrayField(*root, "Accessories")) {
        std::string where = "Accessories[" + std::to_string(index++) + "].";
        const Dictionary* a = item.asDictionary();
        if (!a) return makeUnexpected(invalid(where, "expected a dictionary"));
        SimulatedAccessoryScript script;
        auto id = a->number("ConnectionID");
        if (!id || *id == 0) return makeUnexpected(invalid(where + "ConnectionID", "expected a non-zero integer"));
        script.connectionID = static_cast<std::uint64_t>(*id);
        auto accessoryID = dataField(*a, "AccessoryID", where);
        if (!accessoryID) return makeUnexpected(accessoryID.error());
        script.accessoryID = *accessoryID;
        if (a->contains("PairingTypes")) {
            auto types = dataField(*a, "PairingTypes", where);
            if (!types) return makeUnexpected(types.error());
            script.pairingTypes = *types;
        }
        script.manufacturer = a->string("Manufacturer").value_or(script.manufacturer);
        script.model = a->string("Model").value_or(script.model);
        script.pairInfoMode = static_cast<int>(a->number("PairingMode").value_or(0));
        for (const Value& token : *arrayField(*a, "Tokens")) {
            Dictionary holder{{"Token", token}};
            auto bytes = dataField(holder, "Token", where);
            if (!bytes) return makeUnexpected(bytes.error());
            script.tokens.push_back(*bytes);
        }
        script.passkey = static_cast<std::uint32_t>(a->number("Passkey").value_or(0));
        script.pairingStateAnswer = static_cast<int>(a->number("PairingState").value_or(0));
        scenario.accessories->attach(std::move(script));
    }

    if (auto response = root->string("AlertResponse")) {
        if (*response == "approve") {
            scenario.alerts->setAutomaticResponse(kSystemAlertAlternateResponse);
        } else if (*response == "decline") {
            scenario.alerts->setAutomaticResponse(kSystemAlertDefaultResponse);
        } else if (*response != "none") {
            return makeUnexpected(invalid("AlertResponse", "expected approve, decline or none"));
        }
    }
    return scenario;
}

Expected<SimulationScenario> SimulationScenario::load(const std::string& path) {
    auto value = readPropertyListFile(path);
    if (!value) return makeUnexpected(value.error());
    return fromValue(*value);
}

}  // namespace vorn
