// The threads that carry stream transports' socket and TLS record work, so the
// main thread only sees whole messages. A few threads (one per spare core, at
// most four), each its own run loop; transports are spread over them in turn.
//
//   vorn::RunLoop& loop = QNDNetworkThreads::next();   // a thread's loop
//   QNDNetworkThreads::post(loop, [] { ... });        // false in a forked child
//
// Started at the first use; they serve until the process ends. A forked child
// has none of them: there post() refuses and runs nothing, so a caller does the
// work itself. Nothing here touches daemon state: what runs on these loops is
// the transports' own.
#pragma once

#include "Foundation/RunLoop.h"

class QNDNetworkThreads {
public:
    static vorn::RunLoop& next();
    static bool post(vorn::RunLoop& loop, vorn::Task task);
};
