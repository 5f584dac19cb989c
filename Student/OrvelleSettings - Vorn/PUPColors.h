// The pane's own colours. A new instance on every call of colors().
#pragma once

#include "UI/Color.h"

#include <memory>

class PUPColors {
public:
    static std::shared_ptr<PUPColors> colors() { return std::make_shared<PUPColors>(); }
    // The standard separator colour, light or dark with the appearance.
    vorn::ui::Color userNameEditorViewSeparatorColor() const { return vorn::ui::Color::separator(); }
};
