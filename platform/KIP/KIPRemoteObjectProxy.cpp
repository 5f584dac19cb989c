#include "KIP/KIPRemoteObjectProxy.h"

#include "KIP/KIPConnection.h"

namespace vorn {

KIPRemoteObjectProxy::KIPRemoteObjectProxy(std::shared_ptr<KIPConnection> connection, ErrorHandler errorHandler)
    : connection_(std::move(connection)), errorHandler_(std::move(errorHandler)) {}

void KIPRemoteObjectProxy::call(std::string operation, Dictionary arguments,
                                std::function<void(const Dictionary&)> reply) const {
    connection_->call(std::move(operation), std::move(arguments),
                      [reply = std::move(reply), onError = errorHandler_](Expected<Dictionary> result) {
                          if (result) {
                              if (reply) reply(*result);
                          } else if (onError) {
                              onError(result.error());
                          }
                      });
}

void KIPRemoteObjectProxy::send(std::string message, Dictionary arguments) const {
    connection_->send(std::move(message), std::move(arguments), errorHandler_);
}

}  // namespace vorn
