// Person names as text, and the order a name's parts are shown in.
//
//   PersonNameComponents names{.givenName = "Ada", .familyName = "Lovelace"};
//   PersonNameFormatter::localizedString(names, PersonNameStyle::Long);    // "Ada Lovelace"
//   if (PersonNameFormatter::nameOrderForComponents(names, true) == PersonNameOrder::FamilyNameFirst) ...
//
// The order is, first to last: the user's override (the preference
// "PersonNameOrder" of the domain "com.quorvin.Contacts" in the system
// preferences: 1 given name first, 2 family name first; anything else: none),
// then the script of the names (Han, kana or Hangul names put the family name
// first), then the locale's custom (ja, ko, zh, vi, hu and mn put it first).
// The locale is the environment's (DSLocale) unless one is given.
// Thread-safe; the override is read at each call.
#pragma once

#include "Contacts/PersonNameComponents.h"

#include <string>
#include <string_view>

namespace vorn::contacts {

enum class PersonNameStyle { Default = 0, Short = 1, Medium = 2, Long = 3, Abbreviated = 4, GivenNameWithFamilyInitial = 31 };
// The forms of localizedShortName.
enum class PersonShortNameFormat { Default = 0, GivenNameWithFamilyInitial = 1 };
enum class PersonNameOrder { Default = 0, GivenNameFirst = 1, FamilyNameFirst = 2 };
const char* toString(PersonNameOrder order);

inline constexpr const char* kContactsPreferencesDomain = "com.quorvin.Contacts";
inline constexpr const char* kPersonNameOrderPreferenceKey = "PersonNameOrder";

class PersonNameFormatter {
public:
    // Long: prefix, given, middle, family, suffix in name order (no spaces
    // between Han, kana or Hangul parts); Medium: given and family;
    // Short: the given name, else the family name; Abbreviated: the initials;
    // GivenNameWithFamilyInitial: "Ada L." (in family-first order "Lovelace A."), for
    // Han, kana or Hangul names the medium form.
    static std::string localizedString(const PersonNameComponents& names, PersonNameStyle style,
                                       std::string_view localeIdentifier = {});

    // A short name that still tells people of one given name apart. Default: as the Short style;
    // GivenNameWithFamilyInitial: "Ada L." for names in other scripts, the given name alone for Han,
    // kana or Hangul names (their short form), each part alone when the other is missing.
    static std::string localizedShortName(const PersonNameComponents& names, PersonShortNameFormat format,
                                          std::string_view localeIdentifier = {});

    static PersonNameOrder nameOrderForComponents(const PersonNameComponents& names, bool usingUserOverrides,
                                                  std::string_view localeIdentifier = {});
    // The locale's custom alone (never Default).
    static PersonNameOrder localeNameOrder(std::string_view localeIdentifier);
    // The user's override, or Default when none is set.
    static PersonNameOrder userNameOrderOverride();

    // True when the text's letters are all Han, kana or Hangul (and there is one).
    static bool isEastAsianScript(std::string_view text);
    // The first letter of the text (a whole character, upper-cased); empty when it starts with no letter.
    static std::string firstLetter(std::string_view text);
};

}  // namespace vorn::contacts
