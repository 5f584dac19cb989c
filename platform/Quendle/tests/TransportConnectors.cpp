#include "TransportConnectors.h"

namespace qndtest {

std::unique_ptr<Connector> makeConnector(const std::string&) { return std::make_unique<LoopbackConnector>(); }

}  // namespace qndtest
