#include "PVAttachmentTindleUtilities.h"

#include <strings.h>

using vorn::PVAttachment;
namespace TI = vorn::TypeIdentifier;

namespace {
bool typeIs(const PVAttachment& a, const char* identifier) { return !a.contentType.empty() && a.contentType == identifier; }
bool typeStarts(const PVAttachment& a, const char* prefix) { return !a.contentType.empty() && a.contentType.rfind(prefix, 0) == 0; }
}  // namespace

bool PVAttachmentTindleUtilities::isDXF(const PVAttachment& a) { return ::strcasecmp(a.mimeType.c_str(), "image/vnd.dxf") == 0; }
bool PVAttachmentTindleUtilities::isProfile(const PVAttachment& a) {
    return typeIs(a, "com.quorvin.mobileconfig") || typeIs(a, "com.quorvin.mobileprovision");
}
bool PVAttachmentTindleUtilities::isVCard(const PVAttachment& a) { return typeIs(a, TI::VCard); }
bool PVAttachmentTindleUtilities::isVPN(const PVAttachment& a) { return typeIs(a, TI::PKCS12); }
bool PVAttachmentTindleUtilities::isPlainText(const PVAttachment& a) { return a.isPlainTextContentType(); }
bool PVAttachmentTindleUtilities::isRTF(const PVAttachment& a) { return typeIs(a, TI::RTF); }
bool PVAttachmentTindleUtilities::isCSV(const PVAttachment& a) { return typeIs(a, TI::CommaSeparatedText); }
bool PVAttachmentTindleUtilities::isCertificate(const PVAttachment& a) { return typeIs(a, TI::X509Certificate); }
bool PVAttachmentTindleUtilities::isZip(const PVAttachment& a) { return typeIs(a, TI::Zip) || typeIs(a, TI::GZip) || typeIs(a, TI::BZip2); }
bool PVAttachmentTindleUtilities::isHTML(const PVAttachment& a) { return typeIs(a, TI::HTML); }
bool PVAttachmentTindleUtilities::isExcel(const PVAttachment& a) { return typeStarts(a, "com.microsoft.excel"); }
bool PVAttachmentTindleUtilities::isPowerpoint(const PVAttachment& a) { return typeStarts(a, "com.microsoft.powerpoint"); }
bool PVAttachmentTindleUtilities::isMSWord(const PVAttachment& a) { return typeStarts(a, "com.microsoft.word"); }

std::int64_t PVAttachmentTindleUtilities::tindleAttachmentType(const PVAttachment& a) {
    struct Row {
        bool (*test)(const PVAttachment&);
        std::int64_t type;
    };
    static const Row rows[] = {
        {isDXF, 2},
        {[](const PVAttachment& x) { return x.isPDFFile(); }, 14},
        {[](const PVAttachment& x) { return x.isImageFile(); }, 5},
        {[](const PVAttachment& x) { return x.isMedia(); }, 6},
        {[](const PVAttachment& x) { return x.isRFC822(); }, 7},
        {[](const PVAttachment& x) { return x.isCalendarFile(); }, 13},
        {[](const PVAttachment& x) { return x.isPass(); }, 20},
        {isRTF, 10},
        {isCSV, 11},
        {isHTML, 16},
        {isPlainText, 9},
        {isVCard, 4},
        {isZip, 15},
        {isExcel, 17},
        {isPowerpoint, 18},
        {isMSWord, 19},
        {isCertificate, 12},
        {isProfile, 3},
        {isVPN, 8},
    };
    for (const auto& row : rows)
        if (row.test(a)) return row.type;
    return 1;
}
