// Our accessibility onto Qt's: every view's widget answers Qt's
// accessibility with the view's label, hint, value, traits (as roles and
// states), element order and actions (the default "press" runs
// accessibilityActivate; custom actions by name). Installed by Application.
#pragma once

namespace vorn::ui {

class Accessibility {
public:
    static void install();  // once per process
};

}  // namespace vorn::ui
