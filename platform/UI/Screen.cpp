#include "UI/Screen.h"

namespace vorn::ui {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

}  // namespace vorn::ui
