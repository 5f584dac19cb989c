// Objects that encode their fields by key for KeyedArchiver, and decode them
// again from a KeyedUnarchiver (secure coding: the unarchiver only makes the
// classes it is told).
//
//   class RKMOpenURLRequest : public vorn::Coding {
//   public:
//       VORN_CODABLE(RKMOpenURLRequest)
//       RKMOpenURLRequest() = default;
//       explicit RKMOpenURLRequest(vorn::KeyedUnarchiver& coder)
//           : url_(coder.decodeString("url").value_or("")) {}
//       void encodeWithCoder(vorn::KeyedArchiver& coder) const override { coder.encodeString("url", url_); }
//   private:
//       std::string url_;
//   };
//
// A class is decodable when it has a constructor taking KeyedUnarchiver& or a
// static makeWithCoder(KeyedUnarchiver&) returning shared_ptr (nullptr refuses
// the archive). The class name is what the archive records: keep it stable.
#pragma once

#include <string>

namespace vorn {

class KeyedArchiver;
class KeyedUnarchiver;

class Coding {
public:
    virtual ~Coding() = default;
    virtual std::string className() const = 0;
    virtual void encodeWithCoder(KeyedArchiver& coder) const = 0;
};

}  // namespace vorn

// Declares the archived class name (the C++ class name) and className().
#define VORN_CODABLE(Name)                                   \
    static constexpr const char* kClassName = #Name;         \
    std::string className() const override { return kClassName; }
