// The smallest enrollment record the daemon core needs until the full record
// (dictionary form, certificates, identities) replaces this file.
#include "PUPControlGroupEnrollmentRecord.h"

PUPControlGroupEnrollmentRecord::PUPControlGroupEnrollmentRecord(RKMControlGroupIdentifier groupIdentifier, Type type,
                                                                 bool hidden)
    : groupIdentifier_(std::move(groupIdentifier)), type_(type), hidden_(hidden) {}

std::shared_ptr<PUPControlGroupEnrollmentRecord> PUPControlGroupEnrollmentRecord::managedKIPEnrollmentRecord() {
    // Hidden: the built-in course of local clients is never shown to teachers.
    return std::make_shared<PUPControlGroupEnrollmentRecord>(RKMControlGroupIdentifier::ovk_managedKIPGroupIdentifier(),
                                                             Managed, true);
}

std::string PUPControlGroupEnrollmentRecord::description() const {
    return "<PUPControlGroupEnrollmentRecord " + groupIdentifier_.stringValue() + " type " +
           std::to_string(std::uint64_t(type_)) + (hidden_ ? " hidden>" : ">");
}
