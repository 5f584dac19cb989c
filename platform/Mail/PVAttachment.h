// An attachment of a message as the library describes it: its MIME type, its
// content type identifier and the library's own type tests.
#pragma once

#include <string>

namespace vorn {

class PVAttachment {
public:
    std::string fileName;
    std::string mimeType;     // e.g. "application/pdf"
    std::string contentType;  // type identifier, e.g. "com.adobe.pdf"; empty when unknown

    bool isPDFFile() const;
    bool isImageFile() const;
    bool isMedia() const;
    bool isRFC822() const;
    bool isCalendarFile() const;
    bool isPass() const;
    bool isPlainTextContentType() const;
};

// Type identifiers the platform defines.
namespace TypeIdentifier {
inline constexpr const char* RTF = "public.rtf";
inline constexpr const char* CommaSeparatedText = "public.comma-separated-values-text";
inline constexpr const char* HTML = "public.html";
inline constexpr const char* VCard = "public.vcard";
inline constexpr const char* Zip = "public.zip-archive";
inline constexpr const char* GZip = "org.gnu.gnu-zip-archive";
inline constexpr const char* BZip2 = "public.bzip2-archive";
inline constexpr const char* X509Certificate = "public.x509-certificate";
inline constexpr const char* PKCS12 = "com.rsa.pkcs-12";
inline constexpr const char* PlainText = "public.plain-text";
}  // namespace TypeIdentifier

}  // namespace vorn
