#include "PVProcessTransaction.h"

namespace {
std::atomic<int> active{0};
}

PVProcessTransaction::PVProcessTransaction(std::string description)
    : description_(std::move(description)), keepAlive_(description_) {
    ++active;
}

PVProcessTransaction::~PVProcessTransaction() { invalidate(); }

void PVProcessTransaction::invalidate() {
    if (!valid_) return;
    valid_ = false;
    --active;
    keepAlive_.invalidate();
}

int PVProcessTransaction::activeCount() { return active.load(); }
