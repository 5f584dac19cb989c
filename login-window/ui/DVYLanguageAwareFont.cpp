#include "DVYLanguageAwareFont.h"

#include "Foundation/LocalizedStrings.h"

#include <QFontMetricsF>
#include <QString>

#include <algorithm>
#include <string>

namespace {
// Sample text of the scripts whose marks leave the line: the tallest stacks and deepest tails they write.
std::string_view sampleForLanguage(std::string_view language) {
    const std::string_view code = language.substr(0, language.find_first_of("_-"));
    if (code == "th") return "\u0E1B\u0E34\u0E4C\u0E0E\u0E39\u0E24";                          // Thai
    if (code == "lo") return "\u0E9B\u0EB4\u0EC9\u0E8D\u0EBB";                                // Lao
    if (code == "vi") return "\u1ED6\u1EEA\u1EF8\u1EA0\u1EF4";                                // Vietnamese
    if (code == "hi" || code == "mr" || code == "ne") return "\u0915\u093F\u0902\u0926\u094D\u0930\u0941";  // Devanagari
    if (code == "ar" || code == "fa" || code == "ur") return "\u0625\u0650\u0644\u0651\u064E\u0649";       // Arabic
    if (code == "my") return "\u1000\u103B\u102D\u102F\u1036";                                // Myanmar
    return {};
}
}  // namespace

DVYEdgeInsets DVYLanguageAwareOutsets(const vorn::ui::Font& font, std::string_view language) {
    const std::string_view sample = sampleForLanguage(language);
    if (sample.empty()) return {};
    const QFontMetricsF metrics(font.toQFont());
    const QString text = QString::fromUtf8(sample.data(), static_cast<qsizetype>(sample.size()));
    const QRectF ink = metrics.tightBoundingRect(text);  // y grows downwards from the baseline
    const double advance = metrics.horizontalAdvance(text);
    return {std::max(0.0, -ink.top() - metrics.ascent()), std::max(0.0, -ink.left()),
            std::max(0.0, ink.bottom() - metrics.descent()), std::max(0.0, ink.right() - advance)};
}

DVYEdgeInsets DVYLanguageAwareOutsets(const vorn::ui::Font& font) {
    const auto languages = vorn::LocalizedStrings::processLanguages();
    return languages.empty() ? DVYEdgeInsets{} : DVYLanguageAwareOutsets(font, languages.front());
}
