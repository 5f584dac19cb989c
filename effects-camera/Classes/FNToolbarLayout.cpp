#include "FNToolbarLayout.h"

std::vector<FNToolbarItemSpec> FNToolbarLayout::itemsForMode(int mode, double screenScale) {
    using K = FNToolbarItemSpec::Kind;
    double pixel = screenScale > 0 ? 1.0 / screenScale : 1.0;
    switch (mode) {
    case kCaptureMode:
        return {{K::FixedSpace, 13}, {K::Filter}, {K::FlexibleSpace}, {K::Shutter}, {K::FlexibleSpace}, {K::Flip},
                {K::FixedSpace, 13}};
    case kSelectionMode:
        return {{K::FixedSpace, 13},        {K::Filter}, {K::FixedSpace, 37 + pixel}, {K::Share},
                {K::FixedSpace, 47 + pixel}, {K::Delete}, {K::FlexibleSpace},          {K::Shutter},
                {K::FlexibleSpace}};
    case kEditMode:
        return {{K::FixedSpace, 22 + pixel}, {K::Delete},       {K::FixedSpace, 47 + pixel},
                {K::Share},                  {K::FlexibleSpace}, {K::SelectionLabel},
                {K::FlexibleSpace},          {K::Cancel},        {K::FixedSpace, 13}};
    default: return {};
    }
}

int FNToolbarLayout::rotationOptionMask(int mode, bool statusBarShown, bool shelfVisible) {
    if (mode == kSelectionMode || mode == kEditMode) return 15;
    if (mode == kCaptureMode) return (statusBarShown ? 8 : 0) + (shelfVisible ? 4 : 0);
    return 0;
}
