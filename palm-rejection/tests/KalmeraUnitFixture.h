// A filter object made and initialised for family 24, as the host does, for
// the tests that look into its records. The log stays off stderr meanwhile.
//
//   struct Identification : KalmeraUnitFixture {};
//   TEST_F(Identification, ...) { filter->paths.slots[3] ... }
#pragma once

#include "KalmeraAlg.h"
#include "Log/Log.h"

#include <gtest/gtest.h>

#include <memory>

struct KalmeraUnitFixture : ::testing::Test {
    void SetUp() override {
        vorn::LogSystem::setStderrEnabled(false);
        filter.reset(DGCreateBinaryFilter());
        const int32_t config[2] = {24, 0};
        int32_t echo;
        KMBinaryFilterInit(filter.get(), config, &echo);
    }
    void TearDown() override { vorn::LogSystem::setStderrEnabled(true); }

    std::unique_ptr<KMBinaryFilter, int (*)(KMBinaryFilter*)> filter{nullptr, KMBinaryFilterFree};
};
