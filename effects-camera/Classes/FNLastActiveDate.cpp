#include "FNLastActiveDate.h"

#include "FNLog.h"

#include "Foundation/KeyedArchiver.h"
#include "Foundation/KeyedUnarchiver.h"
#include "Foundation/UserDefaults.h"

using namespace vorn;

void FNLastActiveDate::update(UserDefaults& defaults, Date now) {
    auto archive = KeyedArchiver::archivedDataWithValue(Value(now));
    if (!archive) {
        fnLog().error("Cannot archive the last active date: %@", archive.error());
        return;
    }
    if (auto written = defaults.setObject(Value(std::move(*archive)), kKey); !written)
        fnLog().error("Cannot store the last active date: %@", written.error());
}

bool FNLastActiveDate::shouldResetEffects(UserDefaults& defaults, Date now) {
    auto data = defaults.dataForKey(kKey);
    if (!data) return false;
    auto value = KeyedUnarchiver::unarchivedValue(*data);
    if (!value || !value->asDate()) return false;
    return now.timeIntervalSinceDate(*value->asDate()) > kResetInterval;
}
