#include "OrvelleKit/OVKEventLog.h"

OVKEventLog OVKEventLog::initWithEvents(vorn::Date start, vorn::Date end, std::vector<std::shared_ptr<OVKLogEvent>> events) {
    OVKEventLog log;
    log.startDate_ = start;
    log.endDate_ = end;
    log.events_ = std::move(events);
    return log;
}

OVKEventLog OVKEventLog::initWithEventDatas(vorn::Date start, vorn::Date end, std::vector<vorn::Data> eventDatas) {
    OVKEventLog log;
    log.startDate_ = start;
    log.endDate_ = end;
    log.eventDatas_ = std::move(eventDatas);
    return log;
}

std::vector<std::shared_ptr<OVKLogEvent>> OVKEventLog::decodedEvents() const {
    std::vector<std::shared_ptr<OVKLogEvent>> out = events_;
    for (const auto& bytes : eventDatas_) {
        auto event = vorn::KeyedUnarchiver::unarchivedObject<OVKLogEvent>(bytes);
        if (event) out.push_back(*event);
    }
    return out;
}
