#include "DGHIDServicePair.h"

#include "DGEventCombinator.h"
#include "DGLogging.h"

#include "Kernel/KernelTrace.h"

#include <cstdio>

namespace digitra {

using vorn::KernelTrace;
using vorn::Value;

std::shared_ptr<DGHIDServicePair> DGHIDServicePair::pairWithTouchService(std::shared_ptr<DGHIDTouchService> touch,
                                                                         std::shared_ptr<DGHIDLumbrelService> lumbrel) {
    if (!touch || !lumbrel) return nullptr;
    auto pair = std::make_shared<DGHIDServicePair>(std::move(touch), std::move(lumbrel));
    pair->lumbrelService_->setDelegate(pair);
    return pair;
}

DGHIDServicePair::DGHIDServicePair(std::shared_ptr<DGHIDTouchService> touch,
                                   std::shared_ptr<DGHIDLumbrelService> lumbrel)
    : touchService_(std::move(touch)), lumbrelService_(std::move(lumbrel)) {}

DGHIDServicePair::~DGHIDServicePair() { removeAllFiltersNow(); }

void DGHIDServicePair::addFilter(std::unique_ptr<DGFilterInterface> filter) {
    if (filter) filters_.push_back(std::move(filter));
}

void DGHIDServicePair::removeFilter(DGFilterInterface* filter) {
    for (auto it = filters_.begin(); it != filters_.end(); ++it) {
        if (it->get() == filter) {
            (*it)->flush();
            filters_.erase(it);
            return;
        }
    }
}

namespace {
void flushAndDestroy(std::vector<std::unique_ptr<DGFilterInterface>>& filters) {
    for (auto& f : filters) {
        f->flush();
        f.reset();
    }
    filters.clear();
}
}  // namespace

void DGHIDServicePair::removeAllFilters() {
    if (filters_.empty()) return;
    auto filters = std::make_shared<std::vector<std::unique_ptr<DGFilterInterface>>>(std::move(filters_));
    filters_.clear();
    vorn::DispatchQueue::global().async([filters] { flushAndDestroy(*filters); });
}

void DGHIDServicePair::removeAllFiltersNow() { flushAndDestroy(filters_); }

EventRef DGHIDServicePair::filter(const ServiceRef& service, EventRef event) {
    if (!service || !event) return event;
    if (!touchService_->isEqualToService(service.get()) && !lumbrelService_->isEqualToService(service.get()))
        return event;
    for (auto& f : filters_) event = f->filter(service, std::move(event));
    return event;
}

void DGHIDServicePair::lumbrelServiceDidChangePressureMin(DGHIDLumbrelService& s, const Value& v) {
    pressureChanged(Bound::Min, s, v);
}
void DGHIDServicePair::lumbrelServiceDidChangePressureMax(DGHIDLumbrelService& s, const Value& v) {
    pressureChanged(Bound::Max, s, v);
}
void DGHIDServicePair::lumbrelServiceDidChangePressureUnit(DGHIDLumbrelService& s, const Value& v) {
    pressureChanged(Bound::Unit, s, v);
}

void DGHIDServicePair::pressureChanged(Bound bound, DGHIDLumbrelService& service, const Value& value) {
    const char* what = bound == Bound::Min ? "min" : bound == Bound::Max ? "max" : "unit";
    const auto& log = DGLoggingHIDServicePair();
    char format[160];
    if (&service != lumbrelService_.get()) {
        KernelTrace::emit(kDGTraceError);
        std::snprintf(format, sizeof format,
                      "Service (0x%%llX) that has an updated pressure %s (%%@) does not matchthe lumbrel service in "
                      "this pair (0x%%llX)",
                      what);
        log.error(format, service.senderID(), value, lumbrelService_->senderID());
        return;
    }
    Value v = value;
    if (v.isNull()) {
        KernelTrace::emit(kDGTraceError);
        std::snprintf(format, sizeof format, "Pressure %s is changed to nil. Set to 0 instead (LM=0x%%llX)", what);
        log.error(format, lumbrelService_->senderID());
        v = Value(0);
    }
    if (bound != Bound::Unit) {
        char text[128];
        const Value& stored = bound == Bound::Min ? lumbrelService_->pressureMin() : lumbrelService_->pressureMax();
        std::snprintf(text, sizeof text,
                      bound == Bound::Min ? "Set pressure min to %f as property on DG (0x%llX)"
                                          : "Set pressure max to %f for as property on DG (0x%llX)",
                      v.doubleValue(), static_cast<unsigned long long>(touchService_->senderID()));
        if (bound == Bound::Min) {
            touchService_->dispatch(DGHIDServiceReport::reportWithType(0, "MinDigitizerPressureValue", stored, text));
        } else {
            touchService_->dispatch(DGHIDServiceReport::reportWithType(0, "MaxDigitizerPressureValue", stored, text));
            touchService_->dispatch(
                DGHIDServiceReport::reportWithType(0, "AccurateMaxDigitizerPressureValue", stored, text));
        }
    }
    bool found = false;
    for (auto& f : filters_) {
        auto* combinator = dynamic_cast<DGEventCombinator*>(f.get());
        if (!combinator) continue;
        found = true;
        const float x = static_cast<float>(v.doubleValue());
        if (bound == Bound::Min) combinator->setPressureMin(x);
        else if (bound == Bound::Max) combinator->setPressureMax(x);
        else combinator->setPressureUnit(x);
        std::snprintf(format, sizeof format,
                      "Updated pressure %s to %%f in the event combinator of pair(DG=0x%%llX, LM=0x%%llX)", what);
        log.notice(format, static_cast<double>(x), touchService_->senderID(), lumbrelService_->senderID());
    }
    if (!found) {
        KernelTrace::emit(kDGTraceError);
        std::snprintf(format, sizeof format,
                      "Failed to update pressure %s to %%@ in the event combinator of pair(DG=0x%%llX, LM=0x%%llX)",
                      what);
        log.error(format, v, touchService_->senderID(), lumbrelService_->senderID());
    }
}

}  // namespace digitra
