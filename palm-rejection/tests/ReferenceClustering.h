// The clustering as it was before its greedy pass learnt to score only the
// moves that can win: every move scored exactly, and the cluster objects set
// up once more at the end. Kept for the tests that hold the library to the
// very same doubles; nothing in the library calls it.
#pragma once

#include "KalmeraAlg.h"

namespace kalmera::reference {

inline KMPathSlot* inRangeSlot(KMPathCollection* c, const KMClassificationFrame* f, int j) { return &c->slots[f->pathIds[f->inRange[j]]]; }

inline double greedySwap(KMPathCollection* c, KMClassificationFrame* f) {
    double best = 0.0;
    int bestIndex = -1;
    for (int j = 0; j < f->numInRange; ++j) {
        const double improvement = c->score - alg_SwapandScore(c, f, j);
        if (improvement > best) best = improvement, bestIndex = j;
    }
    if (bestIndex < 0) return -1.0;
    KMPathSlot* s = inRangeSlot(c, f, bestIndex);
    s->clusterBit = s->clusterBit ? 0 : 1;
    alg_GMMClusterCovInitialization(c, f);
    return best;
}

// Fewer than three paths in range never reach the greedy pass, whose code is unchanged: those go
// to the library.
inline void clustering(KMPathCollection* c, KMClassificationFrame* f, const KMPalmRejectionParams* p) {
    if (f->numInRange < 3) return alg_GaussianMixtureModelClustering(c, f, p);
    alg_GMMPathInitialization(c, f, p);
    alg_GMMClusterCovInitialization(c, f);
    for (int pass = 0; pass < 5; ++pass)
        if (greedySwap(c, f) <= 0.0) break;
    alg_GMMClusterCovInitialization(c, f);
}

}  // namespace kalmera::reference
