#include "Mail/PVAttachment.h"

#include <algorithm>
#include <cctype>

namespace vorn {
namespace {
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}
bool startsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }
}  // namespace

bool PVAttachment::isPDFFile() const { return lower(mimeType) == "application/pdf" || contentType == "public.pdf"; }
bool PVAttachment::isImageFile() const { return startsWith(lower(mimeType), "image/") || startsWith(contentType, "public.image") || contentType == "public.jpeg" || contentType == "public.png"; }
bool PVAttachment::isMedia() const {
    auto m = lower(mimeType);
    return startsWith(m, "audio/") || startsWith(m, "video/") || contentType == "public.movie" || contentType == "public.audio";
}
bool PVAttachment::isRFC822() const { return lower(mimeType) == "message/rfc822"; }
bool PVAttachment::isCalendarFile() const { return lower(mimeType) == "text/calendar" || contentType == "public.calendar-event"; }
bool PVAttachment::isPass() const { return lower(mimeType) == "application/vnd.quorvin.pkpass"; }
bool PVAttachment::isPlainTextContentType() const { return contentType == TypeIdentifier::PlainText; }

}  // namespace vorn
