// PUPDaemon's school-roster side: the roster provider, the course library with
// its certificate conduit and event handler, and the certificate exchange's
// handler on the message broadcaster.
#include "PUPDaemon.h"

#include "OrvelleKit/OVKConcreteQMXAddressTranslator.h"
#include "OrvelleKit/OVKHelpers.h"
#include "OrvelleKit/OVKRSVConcreteRosterProvider.h"
#include "OrvelleKit/OVKRSVRosterBackedQuorvinIDProvider.h"

std::shared_ptr<OVKRSVRosterProviding> PUPDaemon::makeRosterProvider() {
    if (ovk_isBeingTested()) return nullptr;
    return OVKRSVConcreteRosterProvider::studentRosterProvider();
}

void PUPDaemon::startRoster() {
    auto rosterProvider = options_.rosterProvider ? options_.rosterProvider : makeRosterProvider();
    std::shared_ptr<OVKCertificateConduit> conduit = options_.certificateConduit;
    if (!conduit) {
        // Without messaging every fetch fails at once: nobody can be reached.
        certificateConduit_ = OVKPrimitiveBackedCertificateConduit::make(qmxPrimitives_, std::make_shared<OVKConcreteQMXAddressTranslator>());
        if (qmxBroadcaster_) qmxBroadcaster_->addBroadcastHandler(certificateConduit_);  // its answers
        conduit = certificateConduit_;
    }
    courseLibrary_ = PUPRSVCourseLibrary::make(rosterProvider, conduit);
    RSVEventHandler_ = std::make_shared<PUPRSVEventHandler>(courseLibrary_);
    certificateExchangeBroadcastHandler_ = std::make_shared<OVKCertificateExchangeBroadcastHandler>(
        qmxPrimitives_, std::make_shared<OVKRSVRosterBackedQuorvinIDProvider>(rosterProvider));
    certificateExchangeBroadcastHandler_->setDelegate(courseLibrary_);
    if (qmxBroadcaster_) qmxBroadcaster_->addBroadcastHandler(certificateExchangeBroadcastHandler_);
}
