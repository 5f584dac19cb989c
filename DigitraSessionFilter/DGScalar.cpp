#include "DGScalar.h"

namespace digitra {

vorn::Dictionary DGScalar::data() const { return vorn::Dictionary{{baseKey(), vorn::Value(value_)}}; }

vorn::Dictionary DGScalar::prettyData() const {
    vorn::Dictionary d{{"value", vorn::Value(value_)}};
    if (!unit_.empty()) d.set("unit", vorn::Value(unit_));
    return d;
}

}  // namespace digitra
