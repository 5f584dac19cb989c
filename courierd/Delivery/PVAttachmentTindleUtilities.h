// The watch's attachment-type number for an attachment, from a row of type
// tests (first match wins; 1 when none matches).
#pragma once

#include "Mail/PVAttachment.h"

#include <cstdint>

class PVAttachmentTindleUtilities {
public:
    static std::int64_t tindleAttachmentType(const vorn::PVAttachment& attachment);

    static bool isDXF(const vorn::PVAttachment& a);
    static bool isProfile(const vorn::PVAttachment& a);
    static bool isVCard(const vorn::PVAttachment& a);
    static bool isVPN(const vorn::PVAttachment& a);
    static bool isPlainText(const vorn::PVAttachment& a);
    static bool isRTF(const vorn::PVAttachment& a);
    static bool isCSV(const vorn::PVAttachment& a);
    static bool isCertificate(const vorn::PVAttachment& a);
    static bool isZip(const vorn::PVAttachment& a);
    static bool isHTML(const vorn::PVAttachment& a);
    static bool isExcel(const vorn::PVAttachment& a);
    static bool isPowerpoint(const vorn::PVAttachment& a);
    static bool isMSWord(const vorn::PVAttachment& a);
};
