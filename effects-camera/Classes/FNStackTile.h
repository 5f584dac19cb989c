// A shelf tile for the stack: the same tile with its badge off.
#pragma once

#include "FNShelfTile.h"

class FNStackTile : public FNShelfTile {
public:
    explicit FNStackTile(vorn::ui::Rect frame = {}) : FNShelfTile(frame) { setShowsBadge(false); }
};
