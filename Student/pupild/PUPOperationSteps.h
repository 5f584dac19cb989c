// The check every late callback of an operation makes first: nothing when the
// operation no longer runs, Quendle error 404 when it runs but was cancelled.
//
//   void PUPPauseMediaOperation::askOperationDidFinish(PUPAskOperation& ask) {
//       if (!pupOperationMayContinue(*this)) return;
//       ...
#pragma once

#include "Quendle/QNDError.h"
#include "Quendle/QNDOperation.h"

inline bool pupOperationMayContinue(QNDOperation& operation) {
    if (!operation.isExecuting() || operation.isEnded()) return false;
    if (operation.isCancelled()) {
        operation.endOperationWithError(QNDErrorWithCodeAndUserInfo(QNDErrorCodeCancelled));
        return false;
    }
    return true;
}
