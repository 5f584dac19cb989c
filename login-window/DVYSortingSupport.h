// How the login window sorts users: by contact name in the order the
// localization asks for, with a comparator that puts names beginning with a
// non-letter last, and by date.
//
//   auto byDate = DVYSortingSupport::sharedInstance().sortDescriptorWithKey("lastLoginDate", 3);
//   std::ranges::sort(users, [&](auto& a, auto& b) { return byDate.compare(a, b) < 0; });
#pragma once

#include "Foundation/Value.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class DVYContactSortOrder { GivenName, FamilyName };

struct DVYSortDescriptor {
    std::string key;
    bool ascending = true;
    // Negative, zero or positive, already in the descriptor's direction.
    std::function<int(const vorn::Value&, const vorn::Value&)> compare;
};

class DVYSortingSupport {
public:
    static DVYSortingSupport& sharedInstance();
    // Type 0: contacts ({"givenName", "familyName"}) by the localized name order;
    // 1: the special-character comparator; 2: natural ascending; 3: natural descending.
    DVYSortDescriptor sortDescriptorWithKey(std::string key, std::int64_t comparatorType) const;

    static bool isSpecialCharacter(char16_t unit);
    // a before b: < 0; the rules that put names starting with a non-letter last.
    static int compareSpecialCharacters(std::string_view a, std::string_view b);
    // "<bygivenname>" or "<byfamilyname>" in the localized "SORT_ORDER_TYPE".
    static DVYContactSortOrder contactSortOrderForText(std::string_view text);
    DVYContactSortOrder contactSortOrder() const;
    void setSortOrderText(std::string text) { sortOrderText_ = std::move(text); }

private:
    std::string sortOrderText_ = "<bygivenname>";
};
